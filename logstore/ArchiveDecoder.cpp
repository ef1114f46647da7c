// SPDX-License-Identifier: MIT
#include "ArchiveDecoder.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

constexpr std::size_t DecodeBlock = std::size_t{1} << 20; // fits the cache for the scans after it
constexpr std::size_t KnownSizeSlack = std::size_t{1} << 16;

std::string ArchiveError(struct archive* Reader)
{
    const char* text = archive_error_string(Reader);
    return text != nullptr ? text : "the archive is damaged";
}

} // namespace

TArchiveDecoder::TArchiveDecoder(const TLogSource& Source, std::size_t TextLimit)
    : FPath(Source.Path), FZip(Source.Compression == TCompression::cmZip), FTextLimit(TextLimit)
{
    if (!FZip) {
        FSlots.resize(1);
        FSlots[0].Hint = Source.ExpectedBytes;
        return;
    }
    FSlots.resize(Source.Entries.size());
    for (std::size_t i = 0; i < FSlots.size(); ++i) {
        FSlots[i].Name = Source.Entries[i];
        FSlots[i].Bytes = i < Source.EntryBytes.size() ? Source.EntryBytes[i] : 0;
        FSlots[i].Hint = FSlots[i].Bytes;
    }
}

TArchiveDecoder::~TArchiveDecoder() = default;

void TArchiveDecoder::Run(std::stop_token Stop) noexcept
{
    struct archive* reader = archive_read_new();
    if (reader == nullptr) {
        FError = "out of memory";
        EndAll();
        return;
    }
    try {
        Decode(reader, Stop);
    } catch (const std::bad_alloc&) {
        FError = "out of memory";
    } catch (...) {
        FError = "the archive cannot be decoded";
    }
    archive_read_free(reader);
    EndAll();
}

void TArchiveDecoder::Decode(struct archive* Reader, std::stop_token Stop)
{
    if (FZip) {
        archive_read_support_format_zip(Reader);
    } else {
        archive_read_support_filter_gzip(Reader); // every member of a gzip file, one after another
        archive_read_support_filter_bzip2(Reader);
        archive_read_support_filter_xz(Reader);
        archive_read_support_filter_zstd(Reader);
        archive_read_support_format_raw(Reader);
    }
    if (archive_read_open_filename(Reader, FPath.c_str(), DecodeBlock) != ARCHIVE_OK) {
        FError = ArchiveError(Reader);
        return;
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(Reader, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (Stop.stop_requested() || FAbandoned.load(std::memory_order_relaxed))
            return;
        TSlot* slot = nullptr;
        if (!FZip) {
            if (archive_filter_code(Reader, 0) == ARCHIVE_FILTER_NONE) { // it looked compressed, but is not
                FError = "the compressed data is damaged";
                return;
            }
            slot = &FSlots[0];
        } else if (archive_entry_filetype(entry) == AE_IFREG) {
            const std::string name = archive_entry_pathname(entry);
            const auto found = std::find_if(FSlots.begin(), FSlots.end(),
                                            [&](const TSlot& Slot) { return Slot.Name == name && !Slot.Begun; });
            slot = found != FSlots.end() ? &*found : nullptr;
        }
        if (slot == nullptr) {
            archive_read_data_skip(Reader);
            continue;
        }
        auto text = std::make_unique<TFileText>();
        TFileText& filling = *text;
        const std::size_t capacity =
            slot->Bytes > 0 ? static_cast<std::size_t>(slot->Bytes) + KnownSizeSlack : FTextLimit;
        const TFileText::TStatus begun = filling.BeginFilling(capacity, static_cast<std::size_t>(slot->Hint));
        Begin(*slot, std::move(text));
        if (begun == TFileText::TStatus::OutOfMemory) {
            filling.EndFilling(TFileText::TStatus::OutOfMemory, ENOMEM);
            return;
        }
        if (!FillEntry(Reader, filling, Stop))
            return;
        if (!FZip)
            return; // a compressed stream is one text, however many gzip members it has
    }
    if (status != ARCHIVE_EOF)
        FError = ArchiveError(Reader);
}

// Decodes the current entry into Text and ends it; false when decoding cannot go on.
bool TArchiveDecoder::FillEntry(struct archive* Reader, TFileText& Text, std::stop_token Stop)
{
    while (true) {
        if (Stop.stop_requested() || FAbandoned.load(std::memory_order_relaxed)) {
            Text.EndFilling(TFileText::TStatus::Stopped, 0);
            return false;
        }
        const std::size_t room = Text.FillRoom();
        if (room == 0) {
            Text.EndFilling(TFileText::TStatus::OutOfMemory, ENOMEM);
            return false;
        }
        const la_ssize_t got = archive_read_data(Reader, Text.FillPosition(), std::min(room, DecodeBlock));
        if (got < 0) {
            FError = ArchiveError(Reader);
            Text.EndFilling(TFileText::TStatus::ReadFailed, 0);
            return false;
        }
        if (got == 0) {
            Text.EndFilling(TFileText::TStatus::Read, 0);
            return true;
        }
        if (!Text.Fill(static_cast<std::size_t>(got))) { // a Ctrl-Z, or the parser needs no more
            Text.EndFilling(TFileText::TStatus::Read, 0);
            return archive_read_data_skip(Reader) == ARCHIVE_OK || !FZip;
        }
    }
}

void TArchiveDecoder::Begin(TSlot& Slot, std::unique_ptr<TFileText> Text)
{
    const std::lock_guard lock(FLock);
    Slot.Text = std::move(Text);
    Slot.Begun = true;
    FChanged.notify_all();
}

void TArchiveDecoder::EndAll()
{
    const std::lock_guard lock(FLock);
    FEnded = true;
    FChanged.notify_all();
}

std::unique_ptr<TFileText> TArchiveDecoder::Take(std::size_t I)
{
    std::unique_lock lock(FLock);
    TSlot& slot = FSlots[I];
    FChanged.wait(lock, [&] { return slot.Begun || FEnded; });
    if (!slot.Begun || slot.Taken)
        return nullptr;
    slot.Taken = true;
    return std::move(slot.Text);
}
