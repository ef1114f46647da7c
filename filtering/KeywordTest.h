// SPDX-License-Identifier: MIT
#pragma once

#include "DecodedUrl.h"
#include "KeywordFinder.h"
#include "SmartSearch.h"
#include "logstore/LogRecord.h"
#include "text/CaseFold.h"

#include <string>
#include <vector>

// The keyword condition of one smart search on a record: the status, date, time or address
// equal to the keyword, the method equal in capitals, or the keyword as free text in the
// record text "|uri|query|user agent|cookie|host|referer|". The search box's text without
// column terms is one; so is each bare word of an expression. Free text is also found in the
// URLs' decoded text (DecodedUrl.h). Matches allocates nothing in UTF-8 except scratch texts
// that grow to the longest record text or URL and stay: each thread needs its own.
class TKeywordTest {
public:
    // Search.Keyword is in the bytes of Encoding, the encoding of the records it will test.
    TKeywordTest(const TSmartSearch& Search, TTextEncoding Encoding);

    TSearchKind Kind() const { return FKind; }
    // The column the test reads first, for fetching ahead; -1 for skNone.
    int ColumnReadFirst() const;

    bool Matches(const TLogRecord& Record)
    {
        switch (FKind) {
        case skNone: return true;
        case skStatus: return SameBytes(Record.Fields[colStatus], FKeyword);
        case skDate: return SameBytes(Record.Fields[colDate], FKeyword);
        case skTime: return SameBytes(Record.Fields[colTime], FKeyword);
        case skMethod: return EqualsInCapitals(Record.Fields[colMethod], FKeyword);
        case skIP: return SameBytes(Record.Fields[colClientIP], FKeyword);
        case skKeyword: return FreeTextMatches(Record);
        }
        return false;
    }

private:
    // Byte-for-byte equality written out: fields are a few bytes long and mostly differ in
    // their first bytes, where a call to memcmp would cost more than the comparison.
    static bool SameBytes(std::string_view Field, std::string_view Keyword)
    {
        if (Field.size() != Keyword.size())
            return false;
        for (std::size_t i = 0; i < Field.size(); ++i)
            if (Field[i] != Keyword[i])
                return false;
        return true;
    }

    static bool EqualsInCapitals(std::string_view Field, std::string_view UpperKeyword)
    {
        if (Field.size() != UpperKeyword.size())
            return false;
        for (std::size_t i = 0; i < Field.size(); ++i)
            if (AsciiUpper(Field[i]) != UpperKeyword[i])
                return false;
        return true;
    }

    bool FreeTextMatches(const TLogRecord& Record);
    // The keyword in "|uri|query|...|" of the raw fields, or of the URLs decoded.
    bool RecordTextMatches(const TLogRecord& Record, bool Decoded);

    TSearchKind FKind;
    std::string FKeyword;
    TKeywordFinder FFinder;
    bool FKeywordHasSeparator;
    bool FKeywordHasBlank; // a + in a query, a blank decoded, can matter
    bool FSearchesDecoded; // the keyword may be found in a decoded URL only (SearchesDecodedText)
    TTextEncoding FEncoding;
    TDecodedUrl FDecoded;
    std::vector<char> FRecordText;
};
