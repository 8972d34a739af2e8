#pragma once

// Our own reader of the ".vstpreset" container: a 48-byte header ("VST3", a version, the
// class id as 32 ASCII characters, the 64-bit offset of the chunk list) and, at that
// offset, a chunk list ("List", an entry count, then per entry a four-character id, a
// 64-bit offset and a 64-bit size). Little-endian throughout. It reads from a borrowed
// buffer and never past its end: a list or entry that points outside the file makes the
// whole list unreadable.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Steinberg::Vst
{
struct PresetChunkEntry
{
    char id[4];
    std::uint64_t offset;
    std::uint64_t size;

    bool is(const char (&other)[5]) const { return std::memcmp(id, other, 4) == 0; }
};

class PresetFileReader
{
public:
    static constexpr std::size_t kHeaderSize = 48;
    static constexpr std::size_t kClassIdSize = 32;
    static constexpr std::size_t kEntrySize = 20;

    PresetFileReader(const std::uint8_t* bytes, std::size_t size) : data(bytes), length(bytes ? size : 0) {}

    // False when the header or the chunk list is broken or leaves the file; the entries are
    // then empty.
    bool readChunkList()
    {
        entries.clear();
        if (length < kHeaderSize || std::memcmp(data, "VST3", 4) != 0) return false;
        const std::uint64_t listOffset = read64(40);
        if (listOffset > length || length - listOffset < 8 || std::memcmp(data + listOffset, "List", 4) != 0)
            return false;
        const std::uint32_t count = read32(static_cast<std::size_t>(listOffset) + 4);
        const std::uint64_t room = (length - listOffset - 8) / kEntrySize;
        if (count > room) return false;
        std::vector<PresetChunkEntry> list;
        list.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::size_t at = static_cast<std::size_t>(listOffset) + 8 + i * kEntrySize;
            PresetChunkEntry e{};
            std::memcpy(e.id, data + at, 4);
            e.offset = read64(at + 4);
            e.size = read64(at + 12);
            if (e.offset > length || e.size > length - e.offset) return false;
            list.push_back(e);
        }
        entries = std::move(list);
        return true;
    }

    const std::vector<PresetChunkEntry>& getEntries() const { return entries; }
    const PresetChunkEntry* find(const char (&id)[5]) const
    {
        for (const auto& e : entries)
            if (e.is(id)) return &e;
        return nullptr;
    }
    const std::uint8_t* bytes() const { return data; }

private:
    std::uint32_t read32(std::size_t at) const
    {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | data[at + static_cast<std::size_t>(i)];
        return v;
    }
    std::uint64_t read64(std::size_t at) const
    {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | data[at + static_cast<std::size_t>(i)];
        return v;
    }

    const std::uint8_t* data;
    std::size_t length;
    std::vector<PresetChunkEntry> entries;
};
} // namespace Steinberg::Vst
