// SPDX-License-Identifier: MIT
#pragma once

#include "Random.h"
#include "TextCursor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The byte form of the few Chinese URI stems; everything else in a generated log is ASCII.
enum class TGeneratedEncoding { Utf8, Gb18030 };

struct TLogGeneratorOptions {
    std::uint64_t SizeBytes = 0; // the log ends with the last whole line that fits
    std::uint64_t Seed = 1;
    TGeneratedEncoding Encoding = TGeneratedEncoding::Utf8;
    bool Crlf = false;
};

// Makes a synthetic IIS 7+ W3C log: header blocks as the server writes them after each
// start, and data lines with the mix of pages, resources, clients and crawlers of a busy
// public site. The same options always give the same bytes.
class TLogGenerator {
public:
    // Room one header block and one data line need at most.
    static constexpr std::size_t MaxPieceBytes = 4096;

    explicit TLogGenerator(const TLogGeneratorOptions& Options);

    // Writes whole lines into Buffer, at most Capacity bytes (at least MaxPieceBytes), and
    // gives the number written; 0 once the log is complete.
    std::size_t Fill(char* Buffer, std::size_t Capacity);

    std::uint64_t BytesWritten() const { return FBytesWritten; }
    std::uint64_t DataLines() const { return FDataLines; }
    std::uint64_t HeaderBlocks() const { return FHeaderBlocks; }

    // Single fields drawn as a data line draws them, for benchmarks of the routines that
    // look at one field. They advance the same random sequence as Fill.
    std::string SampleUserAgent();
    std::string SampleUriStem();
    std::string SampleChineseUriStem();

private:
    // What a request asks for; the first four are the request kinds of the URI stem.
    enum class TKind { Page, Resource, Media, Other, Post, Probe, CrawlerExtra };
    // One client of the site: a browser user or a crawler, with what it keeps across requests.
    struct TClient {
        std::string Address;
        std::string_view Agent;
        std::string Cookie; // "-" when the client sends none
        bool Crawler = false;
    };
    // The decisions of one request that the fields after its target depend on.
    struct TRequest {
        const TClient* Client = nullptr;
        TKind Kind = TKind::Page;
        bool Chinese = false; // the URI stem is made of Chinese words
        std::string_view Method;
        std::uint32_t Status = 200;
    };

    char* WritePiece(char* At);
    char* WriteHeaderBlock(char* At);
    char* WriteDataLine(char* At);
    void PutDateTime(TTextCursor& Out);
    void AdvanceClock();
    void NormalizeClock();
    void SetDateText();

    TRequest DrawRequest();
    void PutTarget(TTextCursor& Out, const TRequest& Request);
    void PutChineseStem(TTextCursor& Out, TKind Kind);
    void PutReferer(TTextCursor& Out, const TRequest& Request);
    void PutResponseBytes(TTextCursor& Out, const TRequest& Request);
    std::uint32_t DrawTimeTaken(const TRequest& Request);
    void EndLine(TTextCursor& Out);

    TLogGeneratorOptions FOptions;
    TRandom FRandom;
    std::vector<TClient> FBrowsers;
    std::vector<std::vector<TClient>> FCrawlerClients; // per crawler of Crawlers()
    std::uint32_t FCrawlerWeightSum = 0;

    // The clock: whole days since the first #Date and milliseconds into the day.
    std::uint32_t FDay = 0;
    std::uint32_t FMillisecond = 0;
    std::array<char, 10> FDateText{};
    std::array<std::uint32_t, 24> FMeanGap{}; // per hour of the day, in milliseconds

    std::uint64_t FBlockLength = 0;      // data lines between two server starts
    std::uint64_t FLinesLeftInBlock = 0; // 0: the next data line starts a new block
    bool FRichFields = false;            // the current block logs the larger field set

    std::uint64_t FBytesWritten = 0;
    std::uint64_t FDataLines = 0;
    std::uint64_t FHeaderBlocks = 0;
    bool FComplete = false;
};
