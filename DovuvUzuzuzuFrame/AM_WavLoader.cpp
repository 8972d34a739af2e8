#include "DovuvUzuzuzuFrame/AM_WavLoader.h"

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_ReplacingFile.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <libgig/RIFF.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

// Headers and samples are copied byte for byte into native integers and floats.
static_assert(std::endian::native == std::endian::little);

namespace
{
constexpr std::uint32_t chunkId(const char (&id)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}
constexpr std::uint32_t kWave = chunkId("WAVE");
constexpr std::uint32_t kFmt = chunkId("fmt ");
constexpr std::uint32_t kName = chunkId("osWT");
constexpr std::uint32_t kMarker = chunkId("clm ");
constexpr std::uint32_t kData = chunkId("data");

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;

const char* formatName(std::uint16_t tag)
{
    switch (tag)
    {
    case 1:
        return "PCM";
    case 3:
        return "IEEE Float";
    case 6:
        return "ALAW";
    case 7:
        return "MULAW";
    case 0xFFFE:
        return "SubFormat";
    default:
        return "Unknown";
    }
}

enum class SampleKind
{
    None,
    U8,
    S16,
    S24,
    S32,
    F32,
    F64,
};

SampleKind sampleKind(const AM_WaveFormatHeader& h)
{
    if (h.formatTag == kTagPcm)
    {
        switch (h.bitsPerSample)
        {
        case 8:
            return SampleKind::U8;
        case 16:
            return SampleKind::S16;
        case 24:
            return SampleKind::S24;
        case 32:
            return SampleKind::S32;
        default:
            return SampleKind::None;
        }
    }
    if (h.formatTag == kTagFloat && h.bitsPerSample == 32) return SampleKind::F32;
    if (h.formatTag == kTagFloat && h.bitsPerSample == 64) return SampleKind::F64;
    return SampleKind::None;
}

double decodeSample(SampleKind kind, const unsigned char* p)
{
    switch (kind)
    {
    case SampleKind::U8:
        return static_cast<double>(p[0]) - 128.0;
    case SampleKind::S16:
    {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case SampleKind::S24:
    {
        // The three bytes fill the top of a 32-bit word, so the shift extends the sign.
        const std::uint32_t word = static_cast<std::uint32_t>(p[0]) << 8 |
                                   static_cast<std::uint32_t>(p[1]) << 16 |
                                   static_cast<std::uint32_t>(p[2]) << 24;
        return static_cast<std::int32_t>(word) >> 8;
    }
    case SampleKind::S32:
    {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case SampleKind::F32:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case SampleKind::F64:
    {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    case SampleKind::None:
        break;
    }
    return 0.0;
}

// The file's data bytes in one tracked block, freed on every way out.
struct RawBlock
{
    void* bytes = nullptr;
    ~RawBlock()
    {
        if (bytes) AM_MemoryRecord::free(bytes, __FILE__, __LINE__);
    }
};

// Bytes of the chunk's body that the file really holds: a size field is only a claim.
std::uint64_t bytesPresent(RIFF::File& file, RIFF::Chunk& chunk)
{
    chunk.SetPos(0);
    const std::uint64_t fileSize = file.GetCurrentFileSize();
    const std::uint64_t start = chunk.GetFilePos();
    const std::uint64_t present = start < fileSize ? fileSize - start : 0;
    return std::min<std::uint64_t>(present, chunk.GetSize());
}

void readName(RIFF::Chunk& chunk, char (&name)[256])
{
    unsigned char body[sizeof(AM_WavetableNameChunk)] = {};
    chunk.SetPos(0);
    const std::uint64_t got = chunk.Read(body, sizeof body, 1);
    const std::size_t start = offsetof(AM_WavetableNameChunk, name);
    std::size_t n = 0;
    while (start + n < got && n < sizeof name - 1 && body[start + n] != 0)
        ++n;
    std::memcpy(name, body + start, n);
    name[n] = '\0';
}

bool isRegularFile(const char* path)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::path(path), ec)) return true;
    AM_STD::logPrintf("ERROR(readWave): '%s' is not a readable file", path);
    return false;
}

std::uint32_t size32(const unsigned char* p, bool bigEndian)
{
    if (bigEndian)
        return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Walks the chunks in [pos, end). A list chunk ("LIST") is walked into by the RIFF layer as
// well, so it must lie within the file, and so must its own chunks; lists nest at most 16 deep.
bool chunksFit(std::FILE* f, const char* path, std::uint64_t pos, std::uint64_t end, std::uint64_t fileSize,
               bool bigEndian, int depth)
{
    while (end > pos && end - pos >= 8)
    {
        unsigned char chunkHeader[8];
        if (pos + 8 > fileSize || ::fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0 ||
            std::fread(chunkHeader, 1, sizeof chunkHeader, f) != sizeof chunkHeader)
        {
            logFormatted("ERROR(readWave): the chunks of '{}' run past the end of the file ({} bytes)", path,
                         fileSize);
            return false;
        }
        const std::uint64_t size = size32(chunkHeader + 4, bigEndian);
        // Meeting a "RIFX" header anywhere, the RIFF layer turns the byte order of the whole
        // file round from there on, so the rest of its walk is not ours and may run on into
        // made-up chunks. No WAV file holds a file header inside its chunks.
        if (std::memcmp(chunkHeader, "RIFF", 4) == 0 || std::memcmp(chunkHeader, "RIFX", 4) == 0)
        {
            logFormatted("ERROR(readWave): '{}' holds a RIFF header inside its chunks", path);
            return false;
        }
        if (std::memcmp(chunkHeader, "LIST", 4) == 0)
        {
            if (pos + 8 + size > fileSize || depth >= 16)
            {
                logFormatted("ERROR(readWave): a chunk list of '{}' runs past the end of the file ({} bytes)", path,
                             fileSize);
                return false;
            }
            // A list starts with its four-byte type. The RIFF layer reads that type from a
            // shorter list as well and then walks a list "size - 4" long, which wraps round
            // and has it make up chunks until memory runs out.
            if (size < 4)
            {
                logFormatted("ERROR(readWave): a chunk list of '{}' is too short to hold its type", path);
                return false;
            }
            if (!chunksFit(f, path, pos + 12, pos + 8 + size, fileSize, bigEndian, depth + 1)) return false;
        }
        pos += 8 + size + (size & 1);
    }
    return true;
}

// The RIFF layer walks the top-level chunk list as far as the RIFF header claims. Where
// that runs past the end of the file it makes up chunks from nothing, and from then on
// reads no byte of any chunk; a cut-off copy or a size field of garbage can also have it
// make up hundreds of millions of them. So the walk is tried here first on the real file,
// and a file it would run off is refused. A last chunk that claims more than the file
// holds is fine: its claim ends the walk, and only its present bytes are read.
bool chunkListFitsFile(const char* path)
{
    std::error_code ec;
    const std::uint64_t fileSize = std::filesystem::file_size(std::filesystem::path(path), ec);
    if (ec) return true; // the RIFF layer reports why it cannot open the file
    // Past 4 GB the RIFF layer switches to 64-bit sizes, which no WAV file has.
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
    {
        logFormatted("ERROR(readWave): '{}' has {} bytes, more than a RIFF file can hold", path, fileSize);
        return false;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return true;
    struct Closer
    {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};

    unsigned char header[12];
    const std::size_t got = std::fread(header, 1, sizeof header, f);
    if (got < 4) return true; // too short to be taken for a RIFF file at all
    const bool bigEndian = std::memcmp(header, "RIFX", 4) == 0;
    if (!bigEndian && std::memcmp(header, "RIFF", 4) != 0) return true; // refused with the layer's message
    const std::uint64_t end =
        got < sizeof header ? ~std::uint64_t{0} : 8 + std::uint64_t{size32(header + 4, bigEndian)};
    return chunksFit(f, path, 12, end, fileSize, bigEndian, 0);
}
} // namespace

// The host inside the parentheses is ours (19 characters); readers only look at the
// fixed text before it, so the chunk keeps its 48 bytes.
const char AM_WavLoader::kMarkerText[49] = "<!>2048 00000000 wavetable (wavetables.ostra.io)";

namespace
{
// Why a file of these dimensions is more than the use reads; empty when it is not.
std::string limitProblem(const AM_WaveReadLimits& limits, std::uint64_t frames, std::uint32_t channels,
                         std::uint32_t sampleRate)
{
    const double rate = sampleRate < 1 ? 44100.0 : static_cast<double>(sampleRate);
    const double seconds = static_cast<double>(frames) / rate;
    if (channels > static_cast<std::uint32_t>(limits.maxChannels))
        return fmt::format("{} channels, more than the {} of {}", channels, limits.maxChannels, limits.use);
    if (frames > static_cast<std::uint64_t>(limits.maxFrames) || seconds > limits.maxSeconds)
        return fmt::format("{} frames ({:.1f} s at {} Hz), more than the {} frames or {:.0f} s of {}", frames,
                           seconds, static_cast<std::uint32_t>(rate), limits.maxFrames, limits.maxSeconds,
                           limits.use);
    return {};
}
} // namespace

bool AM_WavLoader::readWave(const char* path, const AM_WaveReadLimits& limits)
{
    readError.clear();
    if (!path || !isRegularFile(path) || !chunkListFitsFile(path)) return false;
    RawBlock raw;
    try
    {
        RIFF::File file(path);
        std::memset(name, 0, sizeof name);
        if (RIFF::Chunk* chunk = file.GetSubChunk(kName)) readName(*chunk, name);

        RIFF::Chunk* fmt = file.GetSubChunk(kFmt);
        if (!fmt)
        {
            AM_STD::logPrintf("File contains no fmt chunk");
            return false;
        }
        AM_WaveFormatHeader header;
        unsigned char fmtBytes[sizeof header];
        std::memcpy(fmtBytes, &header, sizeof header);
        fmt->SetPos(0);
        fmt->Read(fmtBytes, sizeof fmtBytes, 1); // a short chunk keeps the defaults after it
        std::memcpy(&header, fmtBytes, sizeof header);
        AM_STD::logPrintf("SampleFormat: %s", formatName(header.formatTag));
        AM_STD::logPrintf("numChannels: %d", static_cast<std::int32_t>(header.channels));
        AM_STD::logPrintf("sampleRate: %d", static_cast<std::int32_t>(header.sampleRate));
        AM_STD::logPrintf("bitsPerSamples: %d", static_cast<std::int32_t>(header.bitsPerSample));
        AM_STD::logPrintf("dataBlockSize: %d", static_cast<std::int32_t>(header.blockAlign));

        // Both factors are 16-bit, so the product cannot overflow.
        const std::uint32_t bytesPerSample = (header.bitsPerSample + 7u) / 8u;
        const std::uint32_t blockSize = bytesPerSample * header.channels;
        if (blockSize != header.blockAlign)
            AM_STD::logPrintf("ALERT! Malformed Wavefile dataBlockSize %d != waveHeader.dataBlockSize %d",
                              static_cast<std::int32_t>(blockSize),
                              static_cast<std::int32_t>(header.blockAlign));
        if (blockSize == 0)
        {
            AM_STD::logPrintf("ERROR(readWave): no channels or no sample width in '%s'", path);
            return false;
        }

        RIFF::Chunk* data = file.GetSubChunk(kData);
        if (!data)
        {
            AM_STD::logPrintf("File contains no data chunk");
            return false;
        }
        const std::uint64_t claimed = data->GetSize();
        const std::uint64_t present = bytesPresent(file, *data);
        if (const std::string problem =
                limitProblem(limits, present / blockSize, header.channels, header.sampleRate);
            !problem.empty())
        {
            readError = fmt::format("'{}' holds {}", path, problem);
            logFormatted("ERROR(readWave): refused - {}", readError);
            return false;
        }
        std::uint64_t got = 0;
        if (present > 0)
        {
            raw.bytes = AM_MemoryRecord::alloc(present, __FILE__, __LINE__);
            if (!raw.bytes) throw std::bad_alloc();
            data->SetPos(0);
            got = data->Read(raw.bytes, present, 1);
        }
        if (got != claimed) logFormatted("Actual chunk differs in size: {} <-> {}", got, claimed);
        const std::uint64_t frames = got / blockSize;
        logFormatted("numSamples: {} -> {}", frames, frames / 2048);

        audio = AM_AudioBuffer(static_cast<std::int64_t>(frames), header.channels,
                               static_cast<std::int32_t>(header.sampleRate));

        const SampleKind kind = sampleKind(header);
        const double scale =
            header.formatTag == kTagFloat ? 1.0 : 1.0 / (std::ldexp(1.0, header.bitsPerSample - 1) + 0.5);
        if (kind == SampleKind::S32) AM_STD::logPrintf("UGH PCM32...");

        const auto* bytes = static_cast<const unsigned char*>(raw.bytes);
        float lowest = 1024.0f;
        float highest = -1024.0f;
        for (std::uint64_t i = 0; i < frames; ++i)
        {
            const unsigned char* frame = bytes + i * blockSize;
            for (std::uint32_t c = 0; c < header.channels; ++c)
            {
                const float v = static_cast<float>(decodeSample(kind, frame + c * bytesPerSample) * scale);
                audio.channel(static_cast<std::int32_t>(c))[i] = v;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
        AM_STD::logPrintf("wav import min %.5f max %.5f", static_cast<double>(lowest),
                          static_cast<double>(highest));
        if (frames >= 1028)
        {
            const float* left = audio.channel(0);
            AM_STD::logPrintf("Mid Samples 1023-1027 %.5f, %.5f, %.5f, %.5f, %.5f",
                              static_cast<double>(left[1023]), static_cast<double>(left[1024]),
                              static_cast<double>(left[1025]), static_cast<double>(left[1026]),
                              static_cast<double>(left[1027]));
        }
        return true;
    }
    catch (const RIFF::Exception& e)
    {
        AM_STD::logPrintf("RIFF::Exception: %s", e.Message.c_str());
    }
    catch (...)
    {
        AM_STD::logPrintf("Unknown exception while trying to parse file.");
    }
    return false;
}

namespace
{
// The file size the four chunks need: RIFF header, then each chunk's header and body.
constexpr std::uint64_t kHeaderBytes = 12 + (8 + 16) + (8 + sizeof(AM_WavetableNameChunk)) + (8 + 48) + 8;

void writeAll(RIFF::Chunk& chunk, const void* bytes, std::uint64_t size)
{
    if (size == 0) return;
    if (chunk.Write(const_cast<void*>(bytes), size, 1) != size)
        throw std::runtime_error("short write into chunk '" + chunk.GetChunkIDString() + "'");
}
} // namespace

bool AM_WavLoader::writeWavetableMarker(const AM_WavetableInfo& info, const char* path, const char* tableName,
                                        const float* samples)
{
    if (!path)
    {
        AM_STD::logPrintf("ERROR(writeWavetableMarker): no path");
        return false;
    }
    // A data chunk past 32-bit sizes would need another file layout than a WAV file has.
    const std::uint64_t dataBytes = std::uint64_t{info.frameCount} * info.samplesPerFrame * sizeof(float);
    if (dataBytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes || (dataBytes > 0 && !samples))
    {
        AM_STD::logPrintf("ERROR(writeWavetableMarker): %d frames of %d samples cannot be written to '%s'",
                          static_cast<std::int32_t>(info.frameCount),
                          static_cast<std::int32_t>(info.samplesPerFrame), path);
        return false;
    }

    AM_WaveFormatHeader format;
    format.formatTag = kTagFloat;
    format.channels = 1;
    format.sampleRate = 44100;
    format.byteRate = 44100 * sizeof(float);
    format.blockAlign = sizeof(float);
    format.bitsPerSample = 32;

    AM_WavetableNameChunk nameChunk{};
    nameChunk.checksum = info.checksum;
    nameChunk.frameCount = info.frameCount;
    nameChunk.samplesPerFrame = info.samplesPerFrame;
    if (tableName) std::memcpy(nameChunk.name, tableName, strnlen(tableName, sizeof nameChunk.name - 1));

    try
    {
        AM_ReplacingFile target{std::filesystem::path(path)};
        if (!target.isOpen())
            throw std::runtime_error("cannot create a file beside '" + std::string(path) + "'");
        {
            RIFF::File file(kWave);
            RIFF::Chunk* fmt = file.AddSubChunk(kFmt, sizeof format);
            RIFF::Chunk* name = file.AddSubChunk(kName, sizeof nameChunk);
            RIFF::Chunk* marker = file.AddSubChunk(kMarker, sizeof kMarkerText - 1);
            RIFF::Chunk* data = file.AddSubChunk(kData, dataBytes);
            file.Save(target.tempPath().string());
            writeAll(*fmt, &format, sizeof format);
            writeAll(*name, &nameChunk, sizeof nameChunk);
            writeAll(*marker, kMarkerText, sizeof kMarkerText - 1);
            writeAll(*data, samples, dataBytes);
            file.Save();
        }
        std::error_code ec;
        const std::uint64_t written = std::filesystem::file_size(target.tempPath(), ec);
        if (ec || written != kHeaderBytes + dataBytes)
            throw std::runtime_error("incomplete file for '" + std::string(path) + "'");
        if (!target.commit()) throw std::runtime_error("cannot replace '" + std::string(path) + "'");
        return true;
    }
    catch (const RIFF::Exception& e)
    {
        AM_STD::logPrintf("RIFF::Exception: %s", e.Message.c_str());
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(writeWavetableMarker): %s", e.what());
    }
    catch (...)
    {
        AM_STD::logPrintf("ERROR(writeWavetableMarker): unknown exception while writing '%s'", path);
    }
    return false;
}
