// SPDX-License-Identifier: MIT
#include "RequestKind.h"

#include "text/CaseFold.h"

#include <array>
#include <cstring>

const std::string_view PageExtensions =
    " .txt .htm .html .shtm .shtml .xhtml .cgi .xml .asp .aspx .php .jsp .php3 .php4 .php5 ";
const std::string_view ResourceExtensions = " .gif .bmp .jpg .jpeg .png .ico .css .js ";
const std::string_view MediaExtensions = " .mp3 .mp4 .wav .mid .mpg .asf .wma .rm .ram .rmvb .ra .swf "
                                         ".flv .zip .rar .exe .dll .ocx .pdf .ppt .mdb .xls .doc ";

namespace {

// Whole-entry lookup of a lower-cased extension. Looking up " .ext " as a substring of a
// blank-separated list is the same as matching one entry exactly, so the lists are turned
// once into a small hash table of extensions packed into 64-bit keys.
class TExtensionTable {
public:
    TExtensionTable()
    {
        Add(PageExtensions, rkPage);
        Add(ResourceExtensions, rkResource);
        Add(MediaExtensions, rkMedia);
    }

    std::size_t LongestEntry() const { return FLongest; }

    std::uint8_t Find(std::uint64_t Key) const
    {
        for (std::size_t slot = SlotOf(Key);; slot = (slot + 1) % SlotCount) {
            if (FKeys[slot] == Key)
                return FKinds[slot];
            if (FKeys[slot] == 0)
                return rkOther;
        }
    }

    // Up to seven bytes and the length, so that a NUL byte cannot stand in for a shorter entry.
    static constexpr std::size_t MaxKeyBytes = 7;
    static std::uint64_t Pack(std::string_view LowerExtension)
    {
        std::uint64_t key = 0;
        std::memcpy(&key, LowerExtension.data(), LowerExtension.size());
        return key | (static_cast<std::uint64_t>(LowerExtension.size()) << 56);
    }

private:
    static constexpr std::size_t SlotCount = 128;

    static std::size_t SlotOf(std::uint64_t Key)
    {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ULL) >> 57) % SlotCount;
    }

    void Add(std::string_view List, std::uint8_t Kind)
    {
        std::size_t begin = 0;
        while ((begin = List.find_first_not_of(' ', begin)) != std::string_view::npos) {
            const std::size_t end = List.find(' ', begin);
            const std::string_view entry = List.substr(begin, end - begin);
            begin = end;
            if (entry.size() > MaxKeyBytes)
                continue; // cannot happen with the lists above; kept safe all the same
            const std::uint64_t key = Pack(entry);
            std::size_t slot = SlotOf(key);
            while (FKeys[slot] != 0 && FKeys[slot] != key)
                slot = (slot + 1) % SlotCount;
            if (FKeys[slot] == key)
                continue; // an earlier list has it: the first list wins
            FKeys[slot] = key;
            FKinds[slot] = Kind;
            FLongest = std::max(FLongest, entry.size());
        }
    }

    std::array<std::uint64_t, SlotCount> FKeys{};
    std::array<std::uint8_t, SlotCount> FKinds{};
    std::size_t FLongest = 0;
};

const TExtensionTable& ExtensionTable()
{
    static const TExtensionTable table;
    return table;
}

} // namespace

std::uint8_t GetRequestKind(std::string_view Uri)
{
    // Only a dot can start an extension, and an extension longer than every entry matches
    // none, whatever else it holds: look for the last dot, then for a stop after it.
    const std::size_t dot = Uri.rfind('.');
    if (dot == std::string_view::npos)
        return rkOther;
    const std::string_view extension = Uri.substr(dot);
    const TExtensionTable& table = ExtensionTable();
    if (extension.size() > table.LongestEntry())
        return rkOther;
    char lower[TExtensionTable::MaxKeyBytes];
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (extension[i] == '\\' || extension[i] == ':')
            return rkOther; // a backslash or colon after the last dot: the URI has no extension
        lower[i] = AsciiLower(extension[i]);
    }
    return table.Find(TExtensionTable::Pack({lower, extension.size()}));
}
