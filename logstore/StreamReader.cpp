// SPDX-License-Identifier: MIT
#include "StreamReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <new>

// Decodes on demand: the first Read opens the archive, and libarchive calls Supply back whenever
// it wants more compressed bytes from FInput. The raw format presents the decoded stream as a
// single entry, whose data Read passes on. FEnded latches the end or a failure, after which Read
// no longer calls libarchive. FInput is held by reference and must outlive the reader.
TStreamReader::TStreamReader(TByteInput& Input, std::size_t InputBlock)
    : FInput(Input), FBlock(std::make_unique_for_overwrite<char[]>(InputBlock)), FBlockSize(InputBlock)
{
    FReader = archive_read_new();
    if (FReader == nullptr)
        throw std::bad_alloc();
    archive_read_support_filter_bzip2(FReader);
    archive_read_support_filter_xz(FReader);
    archive_read_support_filter_zstd(FReader);
    archive_read_support_format_raw(FReader);
    archive_read_support_format_empty(FReader); // an empty stream has no entry to read
}

TStreamReader::~TStreamReader() { archive_read_free(FReader); }

ssize_t TStreamReader::Supply(struct archive* Reader, void* Self, const void** Block)
{
    auto* self = static_cast<TStreamReader*>(Self);
    const ssize_t got = self->FInput.Read(self->FBlock.get(), self->FBlockSize);
    if (got < 0) {
        archive_set_error(Reader, self->FInput.Failure().Error, "%s", self->FInput.Failure().Detail.c_str());
        return ARCHIVE_FATAL;
    }
    // A count of zero tells libarchive that the input is over; the flag later separates cut-short
    // from damaged data.
    self->FInputEnded = got == 0;
    self->FInputGiven += static_cast<std::uint64_t>(got);
    *Block = self->FBlock.get();
    return got;
}

ssize_t TStreamReader::FailFromArchive()
{
    FEnded = true;
    // The input's own failure comes first: libarchive only passes it on, and it would otherwise be
    // classed as damage.
    if (FInput.Failed())
        return Fail(FInput.Failure());
    const char* text = archive_error_string(FReader);
    return Fail(FInputEnded ? TLoadFailureKind::lfCutShort : TLoadFailureKind::lfDamaged,
                text != nullptr ? text : "the compressed data is damaged");
}

ssize_t TStreamReader::Read(char* Buffer, std::size_t Size)
{
    // Later calls repeat the outcome: -1 after a failure, 0 after the end.
    if (FEnded)
        return Failed() ? -1 : 0;
    if (!FOpened) {
        FOpened = true;
        if (archive_read_open(FReader, this, nullptr, Supply, nullptr) != ARCHIVE_OK)
            return FailFromArchive();
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(FReader, &entry);
        if (status == ARCHIVE_EOF) { // an empty stream
            FEnded = true;
            return 0;
        }
        // A warning still leaves a usable entry.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return FailFromArchive();
        // The raw format accepts any bytes, so without this check undecoded data would pass as
        // text.
        if (archive_filter_code(FReader, 0) == ARCHIVE_FILTER_NONE) { // it looked compressed, but is not
            FEnded = true;
            return Fail(TLoadFailureKind::lfDamaged, "the compressed data is damaged");
        }
    }
    const la_ssize_t got = archive_read_data(FReader, Buffer, Size);
    if (got < 0)
        return FailFromArchive();
    FEnded = got == 0;
    return static_cast<ssize_t>(got);
}
