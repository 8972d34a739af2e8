/*
 * Tests reading WAV files into a float buffer and exporting wavetables, mostly with files built
 * byte by byte in memory. The put functions lay down little-endian numbers, chunk and riff wrap
 * them into a RIFF image, and a test may patch a size field before the fixture writes the image to
 * a temporary folder. Results are checked through the loader's buffer, name, error text and
 * captured log. One loader lives through a whole test, so two tests first read a good file and
 * then check that failed reads leave its buffer alone. Tests that lower process limits restore
 * them before asserting.
 */
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"

#include "DovuvUzuzuzuFrame/AM_FrameLogCapture.h"
#include "support/Sanitized.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF stores numbers. Bits above the sixteenth are dropped: 0xAC44 becomes 44
// AC.
void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// The claimed size is separate from the body so that a test can write a size the file does not
// hold. The id must have at least four characters, hence the trailing space in "fmt ". An odd body
// gets a pad byte that the size does not count, which keeps the next chunk on an even offset.
void chunk(Bytes& file, const char* id, const Bytes& body, std::uint32_t claimedSize)
{
    file.insert(file.end(), id, id + 4);
    put32(file, claimedSize);
    file.insert(file.end(), body.begin(), body.end());
    if (body.size() % 2) file.push_back(0);
}
void chunk(Bytes& file, const char* id, const Bytes& body)
{
    chunk(file, id, body, static_cast<std::uint32_t>(body.size()));
}

// The tests fill this by position, so {1, 2, 16, 6} means tag, channels, bits and block align.
// Moving a field changes those cases without a compile error. The order here is not the order of
// the bytes in the file; fmtBody sets that.
struct Format
{
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;
    std::uint16_t blockAlign = 0; // 0: the correct one
    std::uint32_t rate = 48000;
};

Bytes fmtBody(const Format& f)
{
    Bytes b;
    // Bits are rounded up to whole bytes before the channels multiply them: 24 bits mono gives (24
    // + 7) / 8 * 1 = 3, 16 bits stereo gives 4. An override also goes into the byte rate below.
    const std::uint16_t align =
        f.blockAlign ? f.blockAlign : static_cast<std::uint16_t>((f.bits + 7) / 8 * f.channels);
    put16(b, f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    put32(b, f.rate * align);
    put16(b, align);
    put16(b, f.bits);
    return b;
}

// A RIFF file image; the RIFF size is filled in last.
Bytes riff(const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    Bytes file{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [id, body] : chunks)
        chunk(file, id, body);
    // The RIFF size leaves out the id and the size field itself, 8 bytes together. A 16-byte
    // format chunk and 4 bytes of samples make a 48-byte file with a size of 40.
    const std::uint32_t size = static_cast<std::uint32_t>(file.size() - 8);
    std::memcpy(file.data() + 4, &size, 4);
    return file;
}

Bytes wave(const Format& f, const Bytes& data)
{
    return riff({{"fmt ", fmtBody(f)}, {"data", data}});
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into the result.
Bytes readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string chunkIdAt(const Bytes& b, std::size_t offset)
{
    return std::string(reinterpret_cast<const char*>(b.data() + offset), 4);
}

// The members depend on their order: dir refers to the path inside folder, so folder must be
// constructed first. Tests with several cases clear the captured lines between them, or a line
// from an earlier case could satisfy a later check.
class WavLoader : public ::testing::Test
{
protected:
    std::string write(const std::string& file, const Bytes& bytes)
    {
        // The stream is a temporary that closes at the end of its statement, so the bytes are in
        // the file before the path is handed to the loader.
        const fs::path p = dir / file;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    TempFolder folder;
    const fs::path& dir = folder.path;
    AM_FrameLogCapture log;
    AM_WavLoader loader;
};

struct DecodeCase
{
    const char* what;
    Format format;
    Bytes data;
    std::int32_t channels;
    std::int64_t frames;
    std::vector<std::vector<float>> expected; // per channel, the first samples
    const char* logLine;                      // a line the read must log, or null
};

TEST_F(WavLoader, DecodesEveryEncodingWithItsScale)
{
    // Integer samples are divided by half a step more than their negative peak: 16-bit -32768
    // becomes -32768 / 32768.5, just short of -1. 8-bit bytes are centred on 128 first, so 0
    // becomes -128 / 128.5. Stereo data is interleaved: the first case holds 32767, -32768, 1, -1,
    // so channel 0 expects 32767 and 1. A wrong block align in the header is overruled by the
    // computed one, and leftover bytes that do not fill a frame are dropped: 6 bytes at 4 per
    // frame give 1.
    const DecodeCase cases[] = {
        {"16-bit stereo",
         {1, 2, 16},
         {0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF},
         2,
         2,
         {{static_cast<float>(32767 / 32768.5), static_cast<float>(1 / 32768.5)},
          {static_cast<float>(-32768 / 32768.5), static_cast<float>(-1 / 32768.5)}},
         "numChannels: 2"},
        {"8-bit unsigned",
         {1, 1, 8},
         {128, 0, 255},
         1,
         3,
         {{0.0f, static_cast<float>(-128 / 128.5), static_cast<float>(127 / 128.5)}},
         "bitsPerSamples: 8"},
        {"24-bit sign extension",
         {1, 1, 24},
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F},
         1,
         2,
         {{static_cast<float>(-8388608 / 8388608.5), static_cast<float>(8388607 / 8388608.5)}},
         nullptr},
        {"32-bit PCM",
         {1, 1, 32},
         {0xFF, 0xFF, 0xFF, 0x7F},
         1,
         1,
         {{static_cast<float>(2147483647 / 2147483648.5)}},
         "UGH PCM32..."},
        {"32-bit float", {3, 1, 32}, {0x00, 0x00, 0x80, 0x3E}, 1, 1, {{0.25f}}, "SampleFormat: IEEE Float"},
        {"64-bit float", {3, 1, 64}, {0, 0, 0, 0, 0, 0, 0xC0, 0x3F}, 1, 1, {{0.125f}}, nullptr},
        {"16-bit float is silence", {3, 1, 16}, {0x11, 0x22, 0x33, 0x44}, 1, 2, {{0.0f, 0.0f}}, nullptr},
        {"A-law is silence", {6, 1, 8}, {0x55, 0xD5, 0x2A}, 1, 3, {{0.0f, 0.0f, 0.0f}}, "SampleFormat: ALAW"},
        {"A-law min and max", {6, 1, 8}, {0x55}, 1, 1, {{0.0f}}, "wav import min 0.00000 max 0.00000"},
        {"wrong block align",
         {1, 2, 16, 6},
         {0xFF, 0x7F, 0x00, 0x80},
         2,
         1,
         {{static_cast<float>(32767 / 32768.5)}, {static_cast<float>(-32768 / 32768.5)}},
         "ALERT! Malformed Wavefile dataBlockSize 4 != waveHeader.dataBlockSize 6"},
        {"partial frame dropped",
         {1, 2, 16},
         {0x01, 0x00, 0x02, 0x00, 0x03, 0x00},
         2,
         1,
         {{static_cast<float>(1 / 32768.5)}, {static_cast<float>(2 / 32768.5)}},
         "numSamples: 1 -> 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case writes to the same path and logs similar lines, so the lines of the previous
        // case must go first.
        TestLogCapture::lines().clear();
        ASSERT_TRUE(loader.readWave(write("case.wav", wave(c.format, c.data)).c_str()));
        ASSERT_EQ(loader.audio.getChannels(), c.channels);
        ASSERT_EQ(loader.audio.getFrames(), c.frames);
        EXPECT_EQ(loader.audio.getSampleRate(), 48000);
        for (std::size_t ch = 0; ch < c.expected.size(); ++ch)
            for (std::size_t i = 0; i < c.expected[ch].size(); ++i)
                EXPECT_EQ(loader.audio.channel(static_cast<std::int32_t>(ch))[i], c.expected[ch][i])
                    << "channel " << ch << " frame " << i;
        if (c.logLine)
        {
            EXPECT_GE(log.count(c.logLine), 1) << c.logLine;
        }
    }
}

// A RIFF size past the end is tolerated as long as the excess cannot hold another chunk header,
// which takes 8 bytes (id and size). The 48-byte file may therefore claim 4 or 7 bytes too many
// and still gives both frames, while 8 or more promise a chunk that is not there.
TEST_F(WavLoader, RiffSizePastTheEndReadsUntilAChunkHeaderWouldBeMissing)
{
    for (const std::uint32_t overshoot : {4u, 7u, 8u, 64u})
    {
        SCOPED_TRACE(overshoot);
        TestLogCapture::lines().clear();
        Bytes b = wave({1, 1, 16}, {1, 0, 2, 0});
        const std::uint32_t claim = static_cast<std::uint32_t>(b.size() - 8) + overshoot;
        std::memcpy(b.data() + 4, &claim, 4);
        const bool roomForAHeader = overshoot >= 8;
        EXPECT_EQ(loader.readWave(write("off.wav", b).c_str()), !roomForAHeader);
        if (roomForAHeader)
        {
            EXPECT_EQ(log.count("ERROR(readWave): the chunks of"), 1);
        }
        else
        {
            EXPECT_EQ(loader.audio.getFrames(), 2);
        }
    }
}

TEST_F(WavLoader, ShortFormatChunkKeepsTheDefaultsAfterIt)
{
    // 14 bytes: the bits-per-sample field is missing, so the default of 24 holds.
    const Bytes full = fmtBody({1, 1, 24});
    // Cutting 2 of the 16 bytes removes just the last field; the block align of 3 is still there.
    // The sample value below proves the depth, since a 16-bit reading of the same bytes would
    // start with 0.
    const Bytes fmt(full.begin(), full.begin() + 14);
    ASSERT_TRUE(
        loader.readWave(write("short_fmt.wav", riff({{"fmt ", fmt}, {"data", {0x00, 0x00, 0x80}}})).c_str()));
    ASSERT_EQ(loader.audio.getFrames(), 1);
    EXPECT_EQ(loader.audio.channel(0)[0], static_cast<float>(-8388608 / 8388608.5));
    EXPECT_EQ(log.count("bitsPerSamples: 24"), 1);
}

// Each file has one half of the condition: the first is PCM but not 32-bit, the second is 32-bit
// but float. The log is not cleared between the reads, so the count covers both.
TEST_F(WavLoader, OnlySignedThirtyTwoBitPcmLogsItsComplaint)
{
    ASSERT_TRUE(loader.readWave(write("a.wav", wave({1, 1, 16}, {1, 0})).c_str()));
    ASSERT_TRUE(loader.readWave(write("b.wav", wave({3, 1, 32}, {0, 0, 0, 0})).c_str()));
    EXPECT_EQ(log.count("UGH PCM32"), 0);
}

// The logged range names frame indexes, and index 1027 exists from 1028 frames on. The two lengths
// sit on either side of that edge.
TEST_F(WavLoader, MidSamplesAreLoggedFromFrame1028On)
{
    for (const std::int64_t frames : {1027, 1028})
    {
        TestLogCapture::lines().clear();
        // 128 is the zero level of unsigned 8-bit samples. The 1027-byte body also gets a pad
        // byte, which must not be counted as a frame.
        ASSERT_TRUE(loader.readWave(
            write("mid.wav", wave({1, 1, 8}, Bytes(static_cast<std::size_t>(frames), 128))).c_str()));
        EXPECT_EQ(log.count("Mid Samples 1023-1027"), frames >= 1028 ? 1 : 0) << frames;
        EXPECT_EQ(log.count("numSamples: " + std::to_string(frames) + " -> 0"), 1);
    }
}

TEST_F(WavLoader, NameChunkGivesTheNameCutTo255Characters)
{
    const std::string longName(300, 'n');
    struct
    {
        const char* what;
        bool withChunk;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"no name chunk", false, "", ""},
        {"short name", true, "Glass Bells", "Glass Bells"},
        {"300 characters", true, longName, std::string(255, 'n')},
    };
    // The case without a name chunk runs first, so it fails if a read leaves the name of an
    // earlier file in place.
    std::strcpy(loader.name, "left over");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<const char*, Bytes>> chunks;
        if (c.withChunk)
        {
            // The name starts 16 bytes into the chunk body and ends with a zero, the same place
            // where the export tests find it (60 - 44 = 16).
            Bytes body(16 + c.stored.size() + 1, 0);
            std::copy(c.stored.begin(), c.stored.end(), body.begin() + 16);
            chunks.push_back({"osWT", body});
        }
        chunks.push_back({"fmt ", fmtBody({})});
        chunks.push_back({"data", {0, 0}});
        ASSERT_TRUE(loader.readWave(write("named.wav", riff(chunks)).c_str()));
        EXPECT_EQ(std::string(loader.name), c.expected);
    }
}

TEST_F(WavLoader, BrokenFilesFailWithTheirLogLineAndKeepTheBuffer)
{
    // The buffer to be kept: three frames with the values 1, 2 and 3. Each failing read below must
    // leave the frame count and the last sample as they are here.
    ASSERT_TRUE(loader.readWave(write("good.wav", wave({1, 1, 16}, {1, 0, 2, 0, 3, 0})).c_str()));
    ::mkfifo((dir / "pipe.wav").c_str(), 0600);
    // Like the pipe above, a folder is a path that exists without being a regular file. An
    // ordinary blocking open of a pipe without a writer would wait forever, so the loader has to
    // turn it down without waiting for data.
    fs::create_directory(dir / "folder.wav");
    struct
    {
        const char* what;
        std::string path;
        const char* logLine;
    } cases[] = {
        {"no data chunk", write("nodata.wav", riff({{"fmt ", fmtBody({})}})), "File contains no data chunk"},
        {"no fmt chunk", write("nofmt.wav", riff({{"data", {0, 0}}})), "File contains no fmt chunk"},
        {"no channels", write("mute.wav", wave({1, 0, 16}, {0, 0})), "ERROR(readWave): no channels"},
        {"not RIFF", write("text.wav", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}),
         "RIFF::Exception: "},
        {"chunk list far past the end",
         write("cut.wav",
               []
               {
                   Bytes b = riff({{"fmt ", fmtBody({})}, {"data", {0, 0}}});
                   const std::uint32_t claim = 0x57000000u;
                   std::memcpy(b.data() + 4, &claim, 4);
                   return b;
               }()),
         "ERROR(readWave): the chunks of"},
        {"nested list far past the end",
         write("nested.wav",
               []
               {
                   // The RIFF layer would walk into the list and make up chunks from nothing.
                   Bytes b = riff({{"fmt ", fmtBody({})}, {"data", {0, 0}}, {"LIST", {'I', 'N', 'F', 'O'}}});
                   // The list is the last chunk, with 4 bytes of body, so its size field starts 8
                   // bytes before the end of the file. The RIFF size stays correct; only the inner
                   // claim is false.
                   const std::uint32_t claim = 0xFF800000u;
                   std::memcpy(b.data() + b.size() - 8, &claim, 4);
                   return b;
               }()),
         "ERROR(readWave): a chunk list of"},
        {"empty list under a header claiming more",
         write("emptylist.wav",
               []
               {
                   // A list too short for its type, a header claiming far more than the file
                   // and a last chunk whose claim ends the walk: the RIFF layer would make up
                   // chunks until memory runs out.
                   Bytes b = riff({{"fmt ", fmtBody({})}, {"data", {0, 0}}, {"LIST", {}}, {"junk", {}}});
                   // Both trailing chunks are empty, so the last 4 bytes of the file are the size
                   // field of "junk". The list keeps its true size of 0, less than the 4 bytes its
                   // type needs.
                   const std::uint32_t header = 0x27100034u, last = 0xE0000000u;
                   std::memcpy(b.data() + 4, &header, 4);
                   std::memcpy(b.data() + b.size() - 4, &last, 4);
                   return b;
               }()),
         "is too short to hold its type"},
        {"file header inside the chunks",
         write("flip.wav",
               []
               {
                   // At the inner "RIFX" the RIFF layer turns its byte order round and walks on
                   // past the end of the file into made-up chunks without end; in the file's
                   // own byte order the last chunk's claim ends the walk.
                   Bytes b = riff({{"fmt ", fmtBody({})},
                                   {"data", {0, 0}},
                                   {"RIFX", {'W', 'A', 'V', 'E'}},
                                   {"junk", {'a', 'b'}}});
                   // The last claim is stored as 00 00 00 01: 16777216 in the file's little-endian
                   // order, but 1 when read big-endian, as after "RIFX". Its field starts 6 bytes
                   // before the end, ahead of the two body bytes.
                   const std::uint32_t header = 0xFFFFFF00u, last = 0x01000000u;
                   std::memcpy(b.data() + 4, &header, 4);
                   std::memcpy(b.data() + b.size() - 6, &last, 4);
                   return b;
               }()),
         "holds a RIFF header inside its chunks"},
        {"header cut off", write("short.wav", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0xFA, 0xB3, 0x46}),
         "ERROR(readWave): the chunks of"},
        {"missing", (dir / "absent.wav").string(), "ERROR(readWave): "},
        {"named pipe", (dir / "pipe.wav").string(), "is not a readable file"},
        {"folder", (dir / "folder.wav").string(), "is not a readable file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestLogCapture::lines().clear();
        EXPECT_FALSE(loader.readWave(c.path.c_str()));
        EXPECT_GE(log.count(c.logLine), 1) << c.logLine;
        // A refused file must not clear or partly fill the buffer, so both the length and the last
        // sample of good.wav are compared.
        EXPECT_EQ(loader.audio.getFrames(), 3);
        EXPECT_EQ(loader.audio.channel(0)[2], static_cast<float>(3 / 32768.5));
    }
}

// Caps the address space of the process while it lives.
class AddressSpaceCap
{
public:
    // The limit is relative to what the process already uses, because an absolute one could lie
    // below the memory the test program has mapped. An allocation that needs more than the
    // headroom fails instead of succeeding unnoticed.
    explicit AddressSpaceCap(std::uint64_t headroom)
    {
        ::getrlimit(RLIMIT_AS, &saved);
        // The first number in statm is the total mapped size in pages, the same quantity that
        // RLIMIT_AS bounds.
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        rlimit cap = saved;
        // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit again,
        // so changing that one would keep the destructor from restoring the old state.
        cap.rlim_cur = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + headroom;
        ::setrlimit(RLIMIT_AS, &cap);
    }
    ~AddressSpaceCap() { ::setrlimit(RLIMIT_AS, &saved); }

private:
    rlimit saved{};
};

// The RIFF header and the data chunk both claim 0xFFFFFFF0 bytes while the file has 1044. The walk
// still ends at the data chunk, whose claim reaches beyond the claimed RIFF end, so no further
// header is expected and the read succeeds with the 1000 bytes present.
TEST_F(WavLoader, HugeDataClaimReadsOnlyWhatTheFileHolds)
{
    if (kSanitized) GTEST_SKIP() << "sanitizers reserve the address space themselves";
    Bytes file{'R', 'I', 'F', 'F'};
    put32(file, 0xFFFFFFF0u);
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    chunk(file, "fmt ", fmtBody({1, 1, 16}));
    Bytes samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(i);
    chunk(file, "data", samples, 0xFFFFFFF0u);
    const std::string path = write("huge.wav", file);
    bool ok = false;
    {
        // The cap covers the read alone; the block ends before the assertions so that they run
        // under the normal limit.
        AddressSpaceCap cap(512u << 20); // far below the 4 GB the chunk claims
        ok = loader.readWave(path.c_str());
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(loader.audio.getFrames(), 500);
    // Frame 499 is made of bytes 998 and 999. The fill pattern wraps at 256, so they hold 0xE6 and
    // 0xE7, which little-endian order joins to 0xE7E6, or -6170 as a signed value.
    EXPECT_EQ(loader.audio.channel(0)[499], static_cast<float>(static_cast<std::int16_t>(0xE7E6) / 32768.5));
    EXPECT_EQ(log.count("Actual chunk differs in size: 1000 <-> 4294967280"), 1);
}

struct LimitCase
{
    const char* what;
    Format format;
    std::uint64_t dataBytes; // zeros, a hole in the file
    AM_WaveReadLimits limits;
    const char* refusal; // none: read
};

// The header alone decides: a file past its use's bound is refused before its samples are
// read (the address-space cap would not leave room for them), and the loader keeps its
// buffer.
TEST_F(WavLoader, FilesPastTheirUsesBoundAreRefusedFromTheHeader)
{
    if (kSanitized) GTEST_SKIP() << "sanitizers reserve the address space themselves";
    const auto table = AM_WaveReadLimits::wavetableImport();
    const auto drop = AM_WaveReadLimits::dataGraphDrop();
    // Each case isolates a bound. Subtracting 64 leaves room for the headers, so the RIFF size
    // stays below 2 GiB; 2147483584 bytes / 4 are the 536870896 frames in the message. Nine
    // channels come with just 100 frames. Three minutes at 8 kHz are 1440000 frames, under the
    // frame bound, so only the 120 s can refuse them, and the data graph's limits let the same
    // file pass.
    const std::vector<LimitCase> cases = {
        {"2 GiB of 16-bit stereo",
         {1, 2, 16},
         (std::uint64_t(2) << 30) - 64,
         table,
         "536870896 frames (11184.8 s at 48000 Hz), more than the 4194304 frames or 120 s of a wavetable "
         "import"},
        {"2 GiB dropped on a data graph",
         {1, 2, 16},
         (std::uint64_t(2) << 30) - 64,
         drop,
         "of a data graph's sample"},
        {"nine channels", {1, 9, 8}, 9 * 100, table, "9 channels, more than the 8 of a wavetable import"},
        {"three minutes at 8 kHz", {1, 1, 8, 0, 8000}, 8000 * 180, table, "(180.0 s at 8000 Hz)"},
        {"three minutes at 8 kHz dropped on a data graph", {1, 1, 8, 0, 8000}, 8000 * 180, drop, nullptr},
    };
    ASSERT_TRUE(loader.readWave(write("good.wav", wave({1, 1, 16}, {1, 0, 2, 0, 3, 0})).c_str()));
    for (const LimitCase& c : cases)
    {
        Bytes head = riff({{"fmt ", fmtBody(c.format)}});
        // The header claims all the sample bytes, but none are written here; resize_file below
        // extends the file to that length with zeros, without building the data in memory.
        chunk(head, "data", {}, static_cast<std::uint32_t>(c.dataBytes));
        const std::uint32_t riffSize = static_cast<std::uint32_t>(head.size() - 8 + c.dataBytes);
        std::memcpy(head.data() + 4, &riffSize, 4);
        const std::string path = write("limit.wav", head);
        fs::resize_file(path, head.size() + c.dataBytes);
        // The log is not cleared in this loop, so a refusal shows as an increase of one over this
        // count.
        const int refusals = log.count("ERROR(readWave): refused - ");
        bool ok = false;
        {
            AddressSpaceCap cap(256u << 20);
            ok = loader.readWave(path.c_str(), c.limits);
        }
        EXPECT_EQ(ok, c.refusal == nullptr) << c.what;
        // The accepted case must stay last in the table: it replaces the three-frame buffer that
        // the check below expects after each refusal.
        if (!c.refusal) continue;
        EXPECT_NE(loader.readError.find(c.refusal), std::string::npos) << c.what << ": " << loader.readError;
        EXPECT_EQ(log.count("ERROR(readWave): refused - "), refusals + 1) << c.what;
        EXPECT_EQ(loader.audio.getFrames(), 3) << c.what;
    }
}

// The expected offsets follow from the chunk sizes: fmt takes 8 + 16 bytes from 12, osWT 8 + 272
// from 36, clm 8 + 48 from 316, so data starts at 372 and its samples at 380. With 101 * 2048 * 4
// = 827392 sample bytes the file has 827772.
TEST_F(WavLoader, ExportedWavetableHasItsChunksInOrderAndReadsBack)
{
    AM_WavetableInfo info;
    info.frameCount = 101;
    info.samplesPerFrame = 2048;
    std::vector<float> samples(101 * 2048);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 2048) / 2048.0f - 0.5f;
    const fs::path path = dir / "table.wav";
    ASSERT_TRUE(AM_WavLoader::writeWavetableMarker(info, path.c_str(), "Morph Pad", samples.data()));

    const Bytes b = readAll(path);
    ASSERT_EQ(b.size(), 827772u);
    EXPECT_EQ(chunkIdAt(b, 0), "RIFF");
    EXPECT_EQ(chunkIdAt(b, 8), "WAVE");
    EXPECT_EQ(chunkIdAt(b, 12), "fmt ");
    EXPECT_EQ(chunkIdAt(b, 36), "osWT");
    EXPECT_EQ(chunkIdAt(b, 316), "clm ");
    EXPECT_EQ(chunkIdAt(b, 372), "data");
    std::uint32_t dataSize = 0, frames = 0, perFrame = 0;
    std::memcpy(&dataSize, b.data() + 376, 4);
    std::memcpy(&frames, b.data() + 44 + 4, 4);
    std::memcpy(&perFrame, b.data() + 44 + 8, 4);
    EXPECT_EQ(dataSize, 827392u);
    EXPECT_EQ(frames, 101u);
    EXPECT_EQ(perFrame, 2048u);
    const Bytes fmt(b.begin() + 20, b.begin() + 36);
    // In little-endian order: tag 3 (float), 1 channel, 44100 Hz, 176400 bytes per second, 4 bytes
    // per frame, 32 bits.
    EXPECT_EQ(fmt, (Bytes{3, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 32, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 324), 28), "<!>2048 00000000 wavetable (");
    EXPECT_EQ(b[324 + 47], ')');

    ASSERT_TRUE(loader.readWave(path.c_str()));
    EXPECT_STREQ(loader.name, "Morph Pad");
    ASSERT_EQ(loader.audio.getFrames(), 101 * 2048);
    // Compared bit for bit: float samples must come back without scaling or rounding.
    EXPECT_EQ(std::memcmp(loader.audio.channel(0), samples.data(), samples.size() * sizeof(float)), 0);
}

TEST_F(WavLoader, ExportedNameFieldAndMarkerText)
{
    const std::string longName(300, 'x');
    struct
    {
        const char* what;
        const char* name;
        std::uint32_t samplesPerFrame;
        std::string expected;
    } cases[] = {
        {"empty name", "", 64, ""},
        {"300 characters", longName.c_str(), 2048, std::string(255, 'x')},
        {"no name at all", nullptr, 64, ""},
    };
    // Holds the marker of the previous case. The text must be the same for each of them, although
    // the frame length is 64 in two cases and 2048 in the other.
    Bytes marker;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AM_WavetableInfo info;
        info.frameCount = 2;
        info.samplesPerFrame = c.samplesPerFrame;
        const std::vector<float> samples(2 * c.samplesPerFrame, 0.25f);
        const fs::path path = dir / "named.wav";
        ASSERT_TRUE(AM_WavLoader::writeWavetableMarker(info, path.c_str(), c.name, samples.data()));
        const Bytes b = readAll(path);
        ASSERT_GE(b.size(), 372u);
        // The whole 256-byte field is compared, so stray bytes behind a short name would show. A
        // long name is cut to 255 characters, which leaves the last byte for the terminating zero.
        Bytes field(b.begin() + 60, b.begin() + 316);
        Bytes expected(c.expected.begin(), c.expected.end());
        expected.resize(256, 0);
        EXPECT_EQ(field, expected);
        const Bytes thisMarker(b.begin() + 324, b.begin() + 372);
        if (!marker.empty())
        {
            EXPECT_EQ(thisMarker, marker);
        }
        marker = thisMarker;
    }
}

TEST_F(WavLoader, FailedExportLeavesTheOldFileAndNoLitter)
{
    const Bytes old{'o', 'l', 'd', ' ', 't', 'a', 'b', 'l', 'e'};
    const std::string path = write("keep.wav", old);
    AM_WavetableInfo info;
    info.frameCount = 16;
    info.samplesPerFrame = 2048;
    const std::vector<float> samples(16 * 2048, 0.5f);

    bool ok = true;
    {
        // The disk "fills up" after 4 KB: the write fails halfway through the file.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write returns an error instead, so it stays ignored until the old
        // limit is back.
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit cap = saved;
        cap.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &cap);
        ok = AM_WavLoader::writeWavetableMarker(info, path.c_str(), "New", samples.data());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(readAll(path), old);
    // The failure may surface in the RIFF layer or in the export itself, so either line will do.
    EXPECT_GE(log.count("RIFF::Exception: ") + log.count("ERROR(writeWavetableMarker): "), 1);

    fs::create_directory(dir / "folder.wav");
    // A folder with something inside can be neither overwritten by a rename nor deleted by a plain
    // remove, so replacing it has to fail.
    fs::create_directory(dir / "folder.wav" / "inside");
    EXPECT_FALSE(
        AM_WavLoader::writeWavetableMarker(info, (dir / "folder.wav").c_str(), "New", samples.data()));
    EXPECT_TRUE(fs::is_directory(dir / "folder.wav" / "inside"));
    EXPECT_EQ(log.count("ERROR(writeWavetableMarker): cannot replace"), 1);
    // The parent folder does not exist, and its name holds printf directives: the path must reach
    // the log as an argument, not as part of the format string.
    EXPECT_FALSE(AM_WavLoader::writeWavetableMarker(info, (dir / "absent %s%n" / "t.wav").c_str(), "New",
                                                    samples.data()));
    EXPECT_EQ(log.count("ERROR(writeWavetableMarker): cannot create a file beside"), 1);

    // A table too large for 32-bit chunk sizes, or without samples, is refused up front.
    AM_WavetableInfo huge;
    // 65536 * 65536 is 2^32 samples, which wraps to 0 in 32-bit arithmetic, so the product needs a
    // wider type. The vector passed below holds only 32768 floats, so the refusal must come before
    // any sample is read.
    huge.frameCount = 0x10000;
    huge.samplesPerFrame = 0x10000;
    EXPECT_FALSE(
        AM_WavLoader::writeWavetableMarker(huge, (dir / "huge.wav").c_str(), "Huge", samples.data()));
    EXPECT_FALSE(AM_WavLoader::writeWavetableMarker(info, (dir / "null.wav").c_str(), "Null", nullptr));
    EXPECT_EQ(log.count("ERROR(writeWavetableMarker): 65536 frames of 65536 samples"), 1);

    // Counts the top level only, so "inside" is left out. A third entry would be a temporary file
    // that a failed export left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 2u) << "only keep.wav and folder.wav remain";
}
} // namespace
