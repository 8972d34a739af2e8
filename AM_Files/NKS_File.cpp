/*
 * Moves a preset between the chunks of a RIFF object and an NKS_Data. Loading takes each chunk by
 * id, splits off the version word and parses the rest through a byte stream; writing packs each
 * chunk into a stream and puts the remembered version back in front. Writing only refills chunks
 * that the RIFF object already has, so it must hold all four beforehand. An exception stops either
 * direction at once, and chunks handled before it keep their new content in memory.
 */
#include "AM_Files/NKS_File.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "AM_Files/AM_Exception.h"
#include "AM_Files/NKS_Data.h"

namespace
{
constexpr std::uint32_t kVersionSize = 4;

// Shifting bytes together gives the same value on any host and needs no alignment: 01 02 00 00
// reads as 0x0201, or 513. The casts come before the shifts so that a top byte of 0x80 or more
// does not run into the sign bit of an int.
std::uint32_t readLE32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void writeLE32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string missing(const char* id)
{
    return std::string("Broken NKS file (missing ") + id + " chunk)";
}

// Version word, then the payload.
void fillBody(AM_RiffFile::Chunk& chunk, std::uint32_t version, const std::uint8_t* bytes, std::size_t size)
{
    // Checked by subtraction because the sum could wrap where size_t has 32 bits. The largest
    // payload accepted is 4294967291 bytes, which with the version word just fits a 32-bit chunk
    // size.
    if (size > UINT32_MAX - kVersionSize) throw std::length_error("NKS chunk larger than 4 GB");
    chunk.body.resize(kVersionSize + size);
    writeLE32(chunk.body.data(), version);
    if (size) std::memcpy(chunk.body.data() + kVersionSize, bytes, size);
}
} // namespace

NKS_File::NKS_File(AM_RiffFile& riff, NKS_Data& nks) : file(&riff), data(&nks)
{
    if (riff.getFormType() != AM_RiffFile::makeId("NIKS")) throw FormatException("Not a NKS file");
}

NKS_File::~NKS_File() = default;

// The returned chunk still begins with its version word, so callers skip kVersionSize bytes
// themselves. A body of exactly 4 bytes passes and leaves an empty payload.
const AM_RiffFile::Chunk& NKS_File::takeChunk(const char (&id)[5], std::uint32_t& version)
{
    const AM_RiffFile::Chunk* chunk = file->getSubChunk(AM_RiffFile::makeId(id));
    if (!chunk) throw FormatException(missing(id));
    if (chunk->body.size() < kVersionSize)
        throw FormatException(std::string("Broken NKS file (") + id +
                              " chunk shorter than its version word)");
    version = readLE32(chunk->body.data());
    return *chunk;
}

void NKS_File::load()
{
    MsgPackByteStream stream;
    const auto readInto = [&](const char(&id)[5], std::uint32_t& version, MsgPackChunk& target)
    {
        const AM_RiffFile::Chunk& chunk = takeChunk(id, version);
        const auto size = static_cast<std::uint32_t>(chunk.body.size() - kVersionSize);
        stream.assign(chunk.body.data() + kVersionSize, size);
        target.read(stream, size);
        stream.clear();
    };
    readInto("NISI", nisiVersion, data->soundInfo);
    readInto("NICA", nicaVersion, data->controllerAssignments);
    readInto("PLID", plidVersion, data->pluginInfo);
    const AM_RiffFile::Chunk& state = takeChunk("PCHK", pchkVersion);
    data->setPluginState(state.body.data() + kVersionSize,
                         static_cast<std::uint32_t>(state.body.size() - kVersionSize));
}

void NKS_File::writeChunks()
{
    const auto find = [&](const char(&id)[5]) -> AM_RiffFile::Chunk&
    {
        AM_RiffFile::Chunk* chunk = file->getSubChunk(AM_RiffFile::makeId(id));
        if (!chunk) throw FormatException(missing(id));
        return *chunk;
    };
    MsgPackByteStream stream;
    const auto writeFrom = [&](const char(&id)[5], std::uint32_t version, MsgPackChunk& source)
    {
        AM_RiffFile::Chunk& chunk = find(id);
        source.write(stream);
        fillBody(chunk, version, reinterpret_cast<const std::uint8_t*>(stream.str().data()), stream.size());
        // Writes to the stream append, so without this the next chunk's body would begin with the
        // bytes of this one.
        stream.clear();
    };
    writeFrom("NISI", nisiVersion, data->soundInfo);
    writeFrom("NICA", nicaVersion, data->controllerAssignments);
    writeFrom("PLID", plidVersion, data->pluginInfo);
    fillBody(find("PCHK"), pchkVersion, data->getPluginState(), data->getPluginStateSize());
}

void NKS_File::save(const std::string& path)
{
    writeChunks();
    // Going through u8string has the path decoded as UTF-8 instead of the platform's narrow
    // encoding.
    file->save(std::filesystem::path(std::u8string(path.begin(), path.end())));
}
