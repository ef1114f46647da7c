// SPDX-License-Identifier: MIT
#pragma once

#include "FileText.h"
#include "LogRecord.h"
#include "LogSources.h"
#include "MemoryBudget.h"
#include "PageBuffer.h"
#include "TextArena.h"
#include "text/TextEncoding.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The error a load reports to the user: a fields directive without names, or memory
// running out. Its text is shown as it stands.
class EWebLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One file of the store, or one entry of an archive: its records are FirstRecord up to the
// next file's FirstRecord (or the end).
struct TLogFile {
    std::int32_t FirstRecord = 0;
    std::string FileName;  // the path as listed
    std::string EntryName; // the entry inside a zip archive, empty otherwise
    TTextEncoding Encoding = TTextEncoding::Utf8;
    std::uint16_t DeclaredColumns = 0; // bit c: a fields directive of this file named column c

    bool Declares(int Column) const { return (DeclaredColumns >> Column & 1u) != 0; }
    // The path, and the entry inside an archive after a colon: what a file column shows.
    std::string ColumnText() const { return EntryName.empty() ? FileName : FileName + ":" + EntryName; }
};

// A run of consecutive records that came from one file (an index in TWebLog::Files). A
// loaded store has one range per file; a followed file that grows adds a range wherever
// another file's records came in between.
struct TRecordRange {
    std::int32_t FirstRecord = 0;
    std::int32_t File = 0;
};

// What following a store's files told about them (TWebLog::ReadAppended), for the front.
struct TFollowNote {
    enum class TKind : std::uint8_t {
        Reread,      // shrank or was replaced: read again from its start
        Stopped,     // no longer followed (a bad fields directive, a file that is no log)
        Disappeared, // gone: no longer followed
        OutOfMemory, // memory ran out: what was read stays, nothing is followed any more
    };
    TKind Kind;
    std::string FileName;
    std::string Message; // the loader's message where there is one
};

// The in-memory log store. It owns the text of the log files it loaded and the records
// parsed from them; records are views into those texts (see TRecordFields), so a load costs
// one copy of the text plus one small fixed-size record per data line. Record numbers run
// on across files, in file order; a table of record ranges (Files) tells which file a
// record came from. Everything handed out (record pointers, field views) stays valid until
// the next Clear, which every load begins with. A load takes no more memory than was
// available when it began (TMemoryBudget): past that it ends as memory running out does.
class TWebLog {
public:
    TWebLog();
    ~TWebLog();
    TWebLog(const TWebLog&) = delete;
    TWebLog& operator=(const TWebLog&) = delete;

    void Clear();

    // Replaces the content with the records of FileName; true when at least one record was
    // read. A missing, unreadable or directory path gives an empty store and false (the cause
    // is in FileError). Throws EWebLogError for a fields directive without names (the records
    // before it stay) and when memory runs out (the records read so far stay). A stop request
    // clears the store and gives false.
    bool LoadFromFile(const std::string& FileName, std::stop_token Stop = {});

    // Replaces the content with the records of every file of Plan, plain or compressed, one
    // after another; true when at least one record was read. A file that cannot be read, is
    // cut short or damaged, has a fields directive without names, or is an archive inside
    // an archive does not stop the others: it is kept in Failures with its cause, and its
    // records read before stay. A file listed from a folder that is no regular file, or
    // does not end, is named there and skipped. Each file starts
    // with a fresh field map and has its encoding found on its own. Throws EWebLogError when
    // memory runs out (the records read so far stay). A stop request clears the store.
    bool LoadFromFiles(const TLoadPlan& Plan, std::stop_token Stop = {});
    // The same for paths of files and folders, without a look at the memory first.
    bool LoadFromFiles(const std::vector<std::string>& Paths, std::stop_token Stop = {});

    // ---- Following: the store grows as the files are written (WebLogFollow.cpp).
    // Nothing in memory moves as it grows: the record array is then one reservation of
    // address space (see BeginFollowing) committed as it fills, and new text goes into new
    // blocks of the text arena, so every record pointer and field view handed out stays
    // valid. Records of appended lines are numbered on from the end of the store; Ranges
    // tells which file each came from.
    //
    // One thread (the follower) calls ReadAppended and AddFollowedFile; it parses into the
    // space beyond Count(), which nothing else reads. Another thread publishes what it parsed
    // with PublishAppended, while nothing reads the store. Everything below Count() and the
    // published Files and Ranges never change while following; Clear and the loads must not
    // run while the follower does.
    //
    // Starts following the plain files of the store (compressed ones are complete): each
    // from where its load ended, by its field map at that point. Call it after a load, while
    // nothing reads the store. False when the record array cannot be given its room.
    bool BeginFollowing();
    // Reads the new complete lines of every followed file (a line without its LF waits) and
    // parses them; a file that shrank or was replaced is read again from its start, unless
    // its first bytes are those read before (a copy that goes on). With Names, only the
    // files of those names (in whatever folder) are looked at. Returns what the front should
    // be told. Follower thread only.
    std::vector<TFollowNote> ReadAppended(const std::vector<std::string>* Names = nullptr);
    // Follows a file that appeared (a new log in a followed folder), read from its start as
    // a new file of the store; false when it is already followed or loaded (by its device
    // and inode, or its path). Follower thread only.
    bool AddFollowedFile(const std::string& Path);
    // The paths followed, and whether anything still is. Follower thread only.
    std::vector<std::string> FollowedPaths() const;
    bool AnyFollowed() const;
    // Records parsed and not yet published (any thread).
    std::int32_t WaitingRecords() const;
    // Makes what the follower parsed visible: Count, Files, Ranges, HasField grow. Returns
    // the count before. Call it while nothing reads the store.
    std::int32_t PublishAppended();
    // Stops following (once the follower has ended); what was parsed can still be published,
    // and BeginFollowing goes on where each file's reading got to.
    void EndFollowing();

    // Rebuilds the field map from a fields directive and adds to the declared columns;
    // false when the line yields no field names.
    bool ParseFieldsHeader(std::string_view Line);

    const TLogRecord* GetRecord(std::int32_t Index) const
    {
        return (Index >= 0 && Index < FShownCount) ? Records() + Index : nullptr;
    }
    // The published records (see PublishAppended): those a load read, and those taken in since.
    std::int32_t Count() const { return FShownCount; }
    bool HasField(int Column) const { return FHasField[static_cast<std::size_t>(Column)]; }

    // The encoding of the first file; EncodingOf tells that of a record's file.
    TTextEncoding Encoding() const { return FEncoding; }
    const std::vector<TLogFile>& Files() const { return FFiles; }
    // Which file each record came from, in record order; the first starts at record 0.
    const std::vector<TRecordRange>& Ranges() const { return FRanges; }
    // Whether any, or every, file of the store is in Encoding; with no file, the store's own.
    bool AnyFileIn(TTextEncoding Encoding) const;
    bool EveryFileIn(TTextEncoding Encoding) const;
    // The index in Files of the file that holds Record (a record number of the store).
    std::size_t FileIndexOf(std::int32_t Record) const;
    TTextEncoding EncodingOf(std::int32_t Record) const
    {
        return FFiles.empty() ? FEncoding : FFiles[FileIndexOf(Record)].Encoding;
    }
    // The files of the last LoadFromFiles that could not be read whole, in path order.
    const std::vector<TLoadFailure>& Failures() const { return FFailures; }
    const std::string& FileName() const { return FFileName; }
    // The format and field map of the last file parsed; not to be read while following.
    std::uint8_t Format() const { return FFormat; }
    const std::vector<std::int32_t>& FieldMap() const { return FFieldMap; }
    // The text the records view, without its padding (empty when nothing is loaded): for
    // checks of the views.
    std::string_view Text() const
    {
        return FText ? std::string_view(FText->Data(), FText->WaitBeyond(0).Bytes) : std::string_view();
    }
    // errno of the last load's failed open or read, 0 when the file was read to its end.
    int FileError() const { return FFileError; }
    // Changes with every Clear: what was worked out from the records (crawler flags) is
    // still good while the generation is the same.
    std::uint64_t Generation() const { return FGeneration; }

private:
    enum class TLineResult { Handled, EndOfReading, BadDirective };
    struct TShowParsedAtEnd;
    // Where and why parsing stopped; Consumed is an offset into the text buffer.
    struct TParseEnd {
        enum class TWhy { Complete, DataBeforeFields, BadDirective, OutOfMemory, Stopped };
        std::size_t Consumed;
        TWhy Why;
        std::string Line; // the directive that named no field
    };

    const TLogRecord* Records() const { return reinterpret_cast<const TLogRecord*>(FRecordPages.Data()); }
    TLogRecord* Records() { return reinterpret_cast<TLogRecord*>(FRecordPages.Data()); }

    // How the reading of one file ended.
    struct TReadEnd {
        TParseEnd Parse;
        TFileText::TStatus Status;
        int Error;
    };
    TReadEnd LoadPlainFile(const std::string& Path, bool FromFolder, std::stop_token Stop);
    void LoadArchive(const TLogSource& Source, std::stop_token Stop);
    TTextMemory TextMemory() { return {&FArena, &FBudget}; }
    // Parses a text someone else fills as the next file of the store.
    TParseEnd ParseFile(TFileText& Text, const std::string& Path, const std::string& Entry, std::stop_token Stop);
    // Files in a multi-file load: what went wrong in one, kept and the load goes on.
    void NoteFailure(const std::string& Path, const TReadEnd& End);

    // Parses one text of a file; FileStart for its first (a file that outgrew its text goes
    // on in others).
    TParseEnd ParseText(TFileText& Text, bool FileStart, std::stop_token Stop);
    TLineResult HandleLine(char* Begin, char*& End);
    // False, with no record added, when the line holds a CR: it must be dropped first.
    bool ParseLine(const char* Begin, const char* End);
    bool ParseWideLine(TLogRecord& Record, const char* Begin, const char* End);
    TLogRecord& AppendRecord();
    void ReserveRecords(std::size_t Count);
    void SettleEncoding(std::size_t ConsumedEnd);
    // Makes the records parsed so far the published ones (at the end of a load).
    void ShowParsed() { FShownCount = FCount; }
    // Adds the file being parsed, from record First, to Files and Ranges (a load).
    void AddFile(TLogFile File);

    struct TFollowedFile;
    // Reads the new bytes of one followed file; false when it is no longer followed.
    bool ReadFollowed(TFollowedFile& File, std::vector<TFollowNote>& Notes);
    // Parses the complete lines of [Begin, End) as records of File; returns the bytes used
    // (up to the last LF), or throws std::bad_alloc.
    std::size_t ParseAppended(TFollowedFile& File, char* Begin, char* End, TLineResult& Result);
    // Records from First on came from File: adds a range when they do not go on the last one.
    void NoteRange(TFollowedFile& File, std::int32_t First);
    void DropAppended();
    bool InUtf8Log(const TFileText& Text, std::size_t LineStart) const;

    std::string FFileName;
    std::uint8_t FFormat = 0;
    std::array<bool, FieldCount> FHasField{};
    std::uint16_t FFileColumns = 0; // the columns the file being parsed declares
    std::vector<std::int32_t> FFieldMap;
    int FLastMappedToken = -1; // highest token position the field map keeps

    TTextArena FArena;    // the memory of the texts, freed after them
    TMemoryBudget FBudget; // what the load may still take
    std::vector<std::unique_ptr<TFileText>> FTexts; // one or more per file, in file order
    TFileText* FText = nullptr;                     // the text being parsed
    // Parsing drops a line's CRs in place. Following knows a file by its first bytes as
    // written (a file that begins otherwise was replaced), so the first bytes of the file
    // being loaded are kept before a line among them is rewritten.
    const char* FHeadBegin = nullptr;
    const char* FHeadEnd = nullptr;
    std::string FRewrittenHead;
    std::vector<TLogFile> FFiles;
    std::vector<TRecordRange> FRanges;
    // Per file, where its load ended, for following it on from there: its text when it was
    // read whole into one (else null), the bytes read, and the parse state at its end. The
    // files of a folder nearly all end with the same field map: each distinct one is kept
    // once, in FEndFieldMaps (an allocation per file would cost a folder of small logs).
    struct TFileEnd {
        const char* Start = nullptr;
        std::size_t Bytes = 0;
        std::string Head;         // its first bytes as written where parsing rewrote them; else empty
        std::size_t FieldMap = 0; // in FEndFieldMaps
        int LastMappedToken = -1;
        std::uint8_t Format = 0;
        std::uint16_t Columns = 0;
    };
    std::vector<TFileEnd> FFileEnds;
    std::vector<std::vector<std::int32_t>> FEndFieldMaps;
    std::vector<TLoadFailure> FFailures;
    bool FHasByteOrderMark = false;
    bool FEarlierUtf8Error = false; // bad UTF-8 in an earlier text of the file being parsed
    TPageBuffer FRecordPages;
    std::int32_t FCount = 0;      // records parsed
    std::int32_t FShownCount = 0; // records published: what readers see
    std::size_t FRecordCapacity = 0;
    bool FRecordsFixed = false; // the record array is reserved whole: growing past it runs out of memory
    // Following (WebLogFollow.cpp). The follower's own state, and what it parsed for
    // PublishAppended under FFollowLock.
    std::vector<std::unique_ptr<TFollowedFile>> FFollowed;
    std::int32_t FTailFile = -1; // the file of the range that ends at FCount
    bool FFollowing = false;
    bool FFollowPrepared = false; // FFollowed was set up since the last load: it is kept
    mutable std::mutex FFollowLock;
    std::int32_t FReadyCount = 0;
    std::vector<TLogFile> FReadyFiles;
    std::vector<TRecordRange> FReadyRanges;
    std::array<bool, FieldCount> FReadyHasField{};
    std::vector<std::pair<std::int32_t, std::uint16_t>> FReadyColumns; // published files that declare more
    std::deque<TWideFields> FWideFields;
    TTextEncoding FEncoding = TTextEncoding::Utf8;
    int FFileError = 0;
    std::uint64_t FGeneration = 0;
};
