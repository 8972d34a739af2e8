#include "AM_Files/AM_RiffFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "AM_Files/AM_Exception.h"
#include "AM_Files/MsgPackChunk.h"
#include "ObjectLibrary/AM_ReplacingFile.h"

namespace
{
constexpr std::size_t kHeaderSize = 8;
constexpr AM_RiffFile::Id kRiff = AM_RiffFile::makeId("RIFF");

std::uint32_t readLE32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

AM_RiffFile::Id idAt(const std::uint8_t* p)
{
    return {static_cast<char>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2]),
            static_cast<char>(p[3])};
}

// Chunk ids of a broken file may hold anything; the message shows them printable.
std::string printable(const AM_RiffFile::Id& id)
{
    std::string text;
    for (const char c : id)
        text.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    return text;
}
} // namespace

AM_RiffFile::AM_RiffFile(Id type) : formType(type) {}

AM_RiffFile AM_RiffFile::fromBytes(const std::uint8_t* bytes, std::size_t size)
{
    if (size < kHeaderSize + 4 || idAt(bytes) != kRiff) throw FormatException("Not a RIFF file");
    const std::uint32_t riffSize = readLE32(bytes + 4);
    if (riffSize < 4 || riffSize > size - kHeaderSize)
        throw FormatException(MsgPackChunk::formatString(
            "Broken RIFF file (it claims %u bytes, but only %zu follow)", riffSize, size - kHeaderSize));

    AM_RiffFile file(idAt(bytes + 8));
    // Bytes after the RIFF size are not part of the file (some writers leave junk there).
    const std::size_t end = kHeaderSize + riffSize;
    std::size_t pos = kHeaderSize + 4;
    while (pos < end)
    {
        if (end - pos < kHeaderSize)
            throw FormatException(
                MsgPackChunk::formatString("Broken RIFF file (chunk header cut short at offset %zu)", pos));
        const Id id = idAt(bytes + pos);
        const std::uint32_t bodySize = readLE32(bytes + pos + 4);
        pos += kHeaderSize;
        if (bodySize > end - pos)
            throw FormatException(MsgPackChunk::formatString(
                "Broken RIFF file (chunk \"%s\" of %u bytes at offset %zu runs past the end)",
                printable(id).c_str(), bodySize, pos - kHeaderSize));
        Chunk& chunk = file.chunks.emplace_back();
        chunk.id = id;
        chunk.body.assign(bytes + pos, bytes + pos + bodySize);
        pos += bodySize;
        // The pad byte of an odd body; a writer that left it off the last chunk is forgiven.
        if ((bodySize & 1u) && pos < end) ++pos;
    }
    return file;
}

AM_RiffFile AM_RiffFile::open(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Could not open '" + path.string() + "'");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Could not read '" + path.string() + "'");
    return fromBytes(bytes.data(), bytes.size());
}

AM_RiffFile::Chunk* AM_RiffFile::getSubChunk(Id id)
{
    for (Chunk& chunk : chunks)
        if (chunk.id == id) return &chunk;
    return nullptr;
}

const AM_RiffFile::Chunk* AM_RiffFile::getSubChunk(Id id) const
{
    return const_cast<AM_RiffFile*>(this)->getSubChunk(id);
}

AM_RiffFile::Chunk& AM_RiffFile::addSubChunk(Id id, std::uint32_t size)
{
    Chunk& chunk = chunks.emplace_back();
    chunk.id = id;
    chunk.body.assign(size, 0);
    return chunk;
}

std::vector<std::uint8_t> AM_RiffFile::toBytes() const
{
    std::uint64_t riffSize = 4;
    for (const Chunk& chunk : chunks)
        riffSize += kHeaderSize + chunk.body.size() + (chunk.body.size() & 1u);
    // On 32-bit x86 the whole file must also fit in memory's size type.
    if (riffSize > UINT32_MAX || kHeaderSize + riffSize != static_cast<std::size_t>(kHeaderSize + riffSize))
        throw std::length_error("RIFF file larger than 4 GB");

    // Sized once and filled in place; the pad bytes of odd chunks stay the zeros it starts with.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kHeaderSize + riffSize));
    std::uint8_t* w = out.data();
    const auto putLE32 = [&w](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            *w++ = static_cast<std::uint8_t>(value >> (8 * i));
    };
    w = std::copy(kRiff.begin(), kRiff.end(), w);
    putLE32(static_cast<std::uint32_t>(riffSize));
    w = std::copy(formType.begin(), formType.end(), w);
    for (const Chunk& chunk : chunks)
    {
        w = std::copy(chunk.id.begin(), chunk.id.end(), w);
        putLE32(static_cast<std::uint32_t>(chunk.body.size()));
        w = std::copy(chunk.body.begin(), chunk.body.end(), w);
        w += chunk.body.size() & 1u;
    }
    return out;
}

void AM_RiffFile::save(const std::filesystem::path& path) const
{
    const std::vector<std::uint8_t> bytes = toBytes();
    AM_ReplacingFile file(path);
    if (!file.isOpen() || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit())
        throw std::runtime_error("Could not write '" + path.string() + "'");
}
