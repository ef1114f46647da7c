// SPDX-License-Identifier: MIT
#include "ArchiveDecoder.h"

#include "GzipReader.h"
#include "StreamReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// Decodes one compressed log source, either a single compressed stream or the wanted entries of a
// zip, into text regions that a parser can read while they are still being filled. Run does the
// decoding and hands each slot over through Begin. Take waits for its slot and moves the text out.
// FLock and FChanged guard that handover, and EndAll wakes waiters whose slot never began. Inside
// DecodeEntry, inputs are stacked as layers that each read from the one below, and FillRegions
// copies the top one into memory.
constexpr std::size_t DecodeBlock = std::size_t{1} << 20; // fits the cache for the scans after it
// A stored entry's size is known: a little more lets its end be read without a second region.
constexpr std::size_t KnownSizeSlack = 256;
// Logs shrink about ten times; a text that turns out larger goes on in another region.
constexpr std::size_t GuessedRatio = 10;
// Compression inside compression is decoded up to this depth, as libarchive does.
constexpr std::size_t MostLayers = 25;
// The most address space one region takes at first when nothing bounds it.
constexpr std::size_t LargestFirstRegion = std::size_t{1} << 40;

std::string ArchiveError(struct archive* Reader)
{
    // libarchive may have no message set, and a std::string must not be built from null.
    const char* text = archive_error_string(Reader);
    return text != nullptr ? text : "the archive is damaged";
}

// The data of the zip entry the reader stands at.
class TZipEntryInput : public TByteInput {
public:
    // The reader is borrowed: Run creates and frees it, and this input is valid only until the
    // next header is read.
    explicit TZipEntryInput(struct archive* Reader) : FReader(Reader) {}
    ssize_t Read(char* Buffer, std::size_t Size) override
    {
        // Every negative result counts as damage, libarchive's warning code included. Zero is the
        // end of the entry.
        const la_ssize_t got = archive_read_data(FReader, Buffer, Size);
        return got < 0 ? Fail(TLoadFailureKind::lfDamaged, ArchiveError(FReader)) : static_cast<ssize_t>(got);
    }

private:
    struct archive* FReader;
};

// The two gzip magic bytes choose the gzip reader and every other stream goes to TStreamReader.
// The size test comes first so that a one-byte head is not read past its end.
std::unique_ptr<TByteInput> StreamDecoder(const THeadedInput& Head, TByteInput& Stored)
{
    if (Head.HeadSize() >= 2 && Head.Head()[0] == 0x1F && Head.Head()[1] == 0x8B)
        return std::make_unique<TGzipReader>(Stored);
    return std::make_unique<TStreamReader>(Stored);
}

} // namespace

// Slot order is the index Take uses: a plain stream has slot 0 alone, a zip has one slot per
// wanted entry in the order of Source.Entries. EntryBytes may be shorter than Entries; a missing
// size counts as 0.
TArchiveDecoder::TArchiveDecoder(const TLogSource& Source, TTextMemory Memory)
    : FPath(Source.Path), FZip(Source.Compression == TCompression::cmZip), FMemory(Memory)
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

// No exception leaves this function, and every path reaches EndAll, because a thread blocked in
// Take for a slot that never began is released only by FEnded.
void TArchiveDecoder::Run(std::stop_token Stop) noexcept
{
    struct archive* reader = nullptr;
    try {
        if (FZip) {
            reader = archive_read_new();
            if (reader == nullptr)
                throw std::bad_alloc();
            DecodeZip(reader, Stop);
        } else {
            DecodeStream(Stop);
        }
    } catch (const std::bad_alloc&) {
        FOutOfMemory = true;
    } catch (...) {
        NoteFailure(FPath, {TLoadFailureKind::lfDamaged, "the archive cannot be decoded", 0});
    }
    if (reader != nullptr)
        archive_read_free(reader);
    EndAll();
}

void TArchiveDecoder::DecodeStream(std::stop_token Stop)
{
    TFileInput file;
    if (!file.Open(FPath)) {
        // The slot is left unbegun here, so Take returns null once Run has ended.
        NoteFailure(FPath, file.Failure());
        return;
    }
    DecodeEntry(file, FSlots[0], FPath, Stop);
}

void TArchiveDecoder::DecodeZip(struct archive* Reader, std::stop_token Stop)
{
    archive_read_support_format_zip(Reader);
    if (archive_read_open_filename(Reader, FPath.c_str(), DecodeBlock) != ARCHIVE_OK) {
        NoteFailure(FPath, {TLoadFailureKind::lfDamaged, ArchiveError(Reader), 0});
        return;
    }
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // A header read with a warning still describes a usable entry. End of archive and real errors
    // both leave the loop and are told apart after it.
    while ((status = archive_read_next_header(Reader, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (Stop.stop_requested() || FAbandoned.load(std::memory_order_relaxed))
            return;
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        const std::string name = archive_entry_pathname(entry);
        // Skipping begun slots lets entries that share a name fill their slots in order: with two
        // slots named a.log, the first such entry takes the earlier slot and the second takes the
        // later.
        const auto found =
            std::find_if(FSlots.begin(), FSlots.end(), [&](const TSlot& Slot) { return Slot.Name == name && !Slot.Begun; });
        if (found == FSlots.end())
            continue; // the next header skips its data
        TZipEntryInput stored(Reader);
        if (!DecodeEntry(stored, *found, FPath + ":" + name, Stop) || stored.Failed())
            return; // the archive itself is damaged past here
    }
    if (status != ARCHIVE_EOF)
        NoteFailure(FPath, {TLoadFailureKind::lfDamaged, ArchiveError(Reader), 0});
}

// Returns whether the walk through the archive may go on. A failure confined to this entry gives
// true, while a stop, exhausted memory or, when the entry is skipped, a failed Stored gives false.
bool TArchiveDecoder::DecodeEntry(TByteInput& Stored, TSlot& Slot, const std::string& Name, std::stop_token Stop)
{
    auto stored = std::make_unique<THeadedInput>(Stored);
    // Beginning the slot with a null text lets Take return at once instead of waiting for the
    // whole archive.
    const auto skip = [&](const TInputFailure& Failure) {
        NoteFailure(Name, Failure);
        Begin(Slot, nullptr);
        return !Stored.Failed();
    };
    if (stored->Failed())
        return skip(stored->Failure());
    const TInputFailure nested{TLoadFailureKind::lfNestedArchive, "an archive inside an archive is not read", 0};
    if (CompressionOf(stored->Head(), stored->HeadSize()) == TCompression::cmZip)
        return skip(nested);
    if (CompressionOf(stored->Head(), stored->HeadSize()) == TCompression::cmNone) {
        const TFileText::TStatus status = FillText(*stored, Slot, static_cast<std::size_t>(Slot.Bytes) + KnownSizeSlack,
                                                   static_cast<std::size_t>(Slot.Hint), Stop);
        if (stored->Failed())
            NoteFailure(Name, stored->Failure());
        return status != TFileText::TStatus::Stopped && status != TFileText::TStatus::OutOfMemory;
    }
    // Compressed: decoded layer after layer while the text is compressed once more (a .gz of a
    // .gz), as libarchive's filters stack; an archive inside is not read.
    std::vector<std::unique_ptr<TByteInput>> layers;
    // Points at the topmost layer, whose text is read. The vector owns all layers, and they must
    // live until FillText returns because each reads through a reference to the one below.
    THeadedInput* text = stored.get();
    layers.push_back(std::move(stored));
    while (CompressionOf(text->Head(), text->HeadSize()) == TCompression::cmStream) {
        // The vector starts with one input and grows by two per pass, so after 25 decoded layers
        // it holds 51, which exceeds 50, and a text that is still compressed is refused.
        if (layers.size() > 2 * MostLayers)
            return skip(nested);
        auto decoder = StreamDecoder(*text, *text);
        auto decoded = std::make_unique<THeadedInput>(*decoder);
        text = decoded.get();
        layers.push_back(std::move(decoder));
        layers.push_back(std::move(decoded));
        if (text->Failed())
            return skip(text->Failure());
    }
    if (CompressionOf(text->Head(), text->HeadSize()) == TCompression::cmZip)
        return skip(nested);
    // In a zip the slot's size is that of the still compressed entry, so it is no hint for the
    // text: a 3 MiB entry is guessed at 30 MiB. For a lone stream an expected 800 bytes gives a
    // guess of 900.
    const std::size_t expected = FZip ? 0 : static_cast<std::size_t>(Slot.Hint);
    const std::size_t guess = expected > 0 ? expected + expected / 8 : static_cast<std::size_t>(Slot.Bytes) * GuessedRatio;
    const TFileText::TStatus status = FillText(*text, Slot, BoundedCapacity(guess + DecodeBlock), expected, Stop);
    if (text->Failed())
        NoteFailure(Name, text->Failure());
    return status != TFileText::TStatus::Stopped && status != TFileText::TStatus::OutOfMemory;
}

// Limits a region to what the budget has left plus one block, and never returns less than one
// block. Wanting 31 MiB with 8 MiB left gives 9 MiB; with nothing left it gives 1 MiB, and
// ChargeText then decides.
std::size_t TArchiveDecoder::BoundedCapacity(std::size_t Wanted) const
{
    std::size_t bound = LargestFirstRegion;
    if (FMemory.Budget != nullptr)
        bound = static_cast<std::size_t>(std::min<std::uint64_t>(bound, FMemory.Budget->Left() + DecodeBlock));
    return std::max(std::min(Wanted, bound), DecodeBlock);
}

TFileText::TStatus TArchiveDecoder::FillText(TByteInput& Input, TSlot& Slot, std::size_t Capacity, std::size_t Hint,
                                             std::stop_token Stop)
{
    auto owned = std::make_unique<TFileText>(FMemory);
    TFileText& text = *owned;
    const TFileText::TStatus begun = text.BeginFilling(Capacity, Hint);
    // Handing the region over before it is filled lets parsing overlap decoding. From here the
    // taker may own it, so it must stay alive until EndFilling. Even a region that got no memory
    // is handed over, so that the taker sees its status.
    Begin(Slot, std::move(owned));
    if (begun == TFileText::TStatus::OutOfMemory) {
        text.EndFilling(TFileText::TStatus::OutOfMemory, ENOMEM);
        FOutOfMemory = true;
        return begun;
    }
    return FillRegions(Input, text, Capacity, Stop);
}

// Copies what Input gives into the text and the regions it goes on in, until Input ends or
// fails, the parser needs no more, the load is stopped, or the memory runs out. However it
// ends, the last region is ended: the parser waits for that.
TFileText::TStatus TArchiveDecoder::FillRegions(TByteInput& Input, TFileText& First, std::size_t Capacity,
                                                std::stop_token Stop)
{
    TFileText* text = &First;
    std::size_t capacity = Capacity;
    // Captures the pointer by reference, so it ends whichever region is current when it is called.
    const auto end = [&](TFileText::TStatus Status, int Error) {
        text->EndFilling(Status, Error);
        FOutOfMemory = FOutOfMemory || Status == TFileText::TStatus::OutOfMemory;
        return Status;
    };
    try {
        while (true) {
            if (Stop.stop_requested() || FAbandoned.load(std::memory_order_relaxed))
                return end(TFileText::TStatus::Stopped, 0);
            if (text->FillRoom() == 0) {
                // A larger region, which takes the line being written: the parser may point
                // into this one already, so it never moves.
                const std::size_t unfinished = text->UnfinishedBytes();
                // Doubling keeps the number of regions small, but the budget may cap it. The
                // second operand guarantees room for the carried line plus one block: a 5 MiB
                // unfinished line gets at least 6 MiB.
                capacity = std::max(BoundedCapacity(2 * capacity), unfinished + DecodeBlock);
                auto next = std::make_unique<TFileText>(FMemory);
                if (next->BeginFilling(capacity, 0) == TFileText::TStatus::OutOfMemory)
                    return end(TFileText::TStatus::OutOfMemory, ENOMEM);
                // The old region takes ownership of the new one, so the raw pointer is saved
                // before the move. If BeginFilling fails above, text is still the old region and
                // that one is ended.
                TFileText* continued = next.get();
                text->ContinueIn(std::move(next));
                text = continued;
                continue;
            }
            // Reading at most one block at a time bounds the wait before the next stop check.
            const ssize_t got = Input.Read(text->FillPosition(), std::min(text->FillRoom(), DecodeBlock));
            if (got < 0)
                return end(TFileText::TStatus::ReadFailed, Input.Failure().Error);
            if (got == 0)
                return end(TFileText::TStatus::Read, 0);
            // Charged before Fill, while FillPosition still points at the bytes just read.
            if (FMemory.Budget != nullptr && !FMemory.Budget->ChargeText(text->FillPosition(), static_cast<std::size_t>(got)))
                return end(TFileText::TStatus::OutOfMemory, ENOMEM);
            if (!text->Fill(static_cast<std::size_t>(got))) // a Ctrl-Z, or the parser needs no more
                return end(TFileText::TStatus::Read, 0);
        }
    } catch (...) {
        // The region must be ended before rethrowing, or the parser would keep waiting for more
        // text. Run catches the exception.
        end(TFileText::TStatus::OutOfMemory, ENOMEM);
        throw;
    }
}

void TArchiveDecoder::NoteFailure(const std::string& Name, const TInputFailure& Failure)
{
    // Appended without FLock, so another thread must not read the list until Run has finished.
    FFailures.push_back({Name, Failure.Detail, Failure.Error, false, Failure.Kind});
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
    // The flags are tested under the lock, so a notification sent before this wait is not lost.
    FChanged.wait(lock, [&] { return slot.Begun || FEnded; });
    if (!slot.Begun || slot.Taken)
        return nullptr;
    slot.Taken = true;
    return std::move(slot.Text);
}
