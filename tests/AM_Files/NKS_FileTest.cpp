/*
 * Checks the path between NKS_Data and the bytes of a RIFF file in both directions, against
 * fixture files. NKS_File joins an AM_RiffFile and an NKS_Data: load fills the data from the
 * chunks, writeChunks puts the data into the chunks, and save also writes the file to disk.
 * NKS_PresetIO is held to the same golden bytes through the plain NKS_Preset. fillWarmPad
 * describes in code what written.nksf holds, so the two must change together.
 */
#include "AM_Files/NKS_File.h"

#include "AM_Files/AM_Exception.h"
#include "AM_Files/AM_RiffFile.h"
#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/NKS_Data.h"
#include "AM_Files/NKS_PresetIO.h"
#include "NKS_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace nks_test;
namespace fs = std::filesystem;

namespace
{
using SIP = SoundInfoChunkProperty;
using PAP = ParameterAssignmetChunkProperty;
// Set as VST_magic in fillWarmPad and seen again as pluginId in NKS_Preset.
constexpr std::int32_t kMagic = 0x764B736D;

const std::string kState = "#pgm=Warm Pad\n#AM=SarvoPro\n";

// The preset that tests/data/nks/written.nksf holds.
void fillWarmPad(NKS_Data& data)
{
    data.setSoundInfoString(&SIP::uuid, "0f8fad5b-d9cb-469f");
    data.setSoundInfoString(&SIP::deviceType, "INST");
    data.setSoundInfoString(&SIP::vendor, "ostra");
    data.setSoundInfoString(&SIP::name, "Warm Pad");
    data.setSoundInfoString(&SIP::author, "Ann");
    data.appendBankChainEntry("SarvoPro");
    data.appendBankChainEntry("Factory");
    data.appendType("Synth Pad");
    data.appendTypeWithSubType("Bass", "Sub");
    data.appendMode("Analog");
    ControllerAssignmentChunk& ca = data.controllerAssignments;
    // Pages must exist before their slots can be reached; the last table row needs the second one.
    ca.addPage();
    ca.addPage();
    // In their shortest MessagePack forms these ids differ in width: 0 and -1 fit in one byte, 200
    // and -128 take one byte after the type, 300 takes two and 65536 takes four. On page 0
    // "Filter" is followed by "Amp" across a slot without section, so the neighbouring sections
    // differ and validation passes.
    const struct
    {
        std::int32_t page, slot, id;
        const char* name;
        const char* section;
    } slots[] = {{0, 0, 0, "Cutoff", "Filter"}, {0, 1, 300, "Resonance", nullptr},
                 {0, 2, -128, "Drive", "Amp"},  {0, 3, 200, "Attack", nullptr},
                 {0, 4, -1, "Decay", nullptr},  {1, 0, 65536, "Big", nullptr}};
    for (const auto& s : slots)
    {
        ParameterAssignmetChunk& slot = ca.getParameterAssignment(s.page, s.slot);
        slot.setIntValue(&PAP::id, s.id);
        slot.setStringValue(&PAP::name, s.name);
        // A null section leaves the property unset, which is not the same as setting an empty
        // text.
        if (s.section) slot.setStringValue(&PAP::section, s.section);
    }
    ca.getParameterAssignment(0, 0).setBoolValue(&PAP::vflag, true);
    ca.getParameterAssignment(0, 0).setBoolValue(&PAP::autoname, false);
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::VST_magic, kMagic);
    data.setPluginState(reinterpret_cast<const std::uint8_t*>(kState.data()),
                        static_cast<std::uint32_t>(kState.size()));
}

// An NKS file with its four chunks in canonical order, each created with version 1. They have to
// be there before writeChunks fills them from the data.
AM_RiffFile newNKSFile()
{
    AM_RiffFile riff(AM_RiffFile::makeId("NIKS"));
    for (const char* id : {"NISI", "NICA", "PLID", "PCHK"})
        riff.addSubChunk({id[0], id[1], id[2], id[3]}, 1);
    return riff;
}

// Encodes a RIFF chunk: id, little-endian 32-bit size, body, and a zero byte if the size is odd.
// The padding is not counted: the body {1, 0, 0} gives size 3 but takes 12 bytes in total, 4 + 4 +
// 3 + 1.
std::vector<std::uint8_t> chunkBytes(const char* id, std::vector<std::uint8_t> body)
{
    std::vector<std::uint8_t> out(id, id + 4);
    const auto size = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    if (size & 1) out.push_back(0);
    return out;
}

// The RIFF size covers the form type and the chunks but not the eight bytes before them, so a file
// without chunks has size 4.
std::vector<std::uint8_t> riffBytes(const char* form, const std::vector<std::vector<std::uint8_t>>& chunks)
{
    std::vector<std::uint8_t> body(form, form + 4);
    for (const auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    const auto size = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The bodies of the golden file's chunks, by id.
std::vector<std::uint8_t> goldenBody(const char* id)
{
    // The body includes the version word, so it can go straight back into chunkBytes. The result
    // of getSubChunk is dereferenced without a check, so the id must exist in the file.
    const auto golden = readFixture("written.nksf");
    const AM_RiffFile riff = AM_RiffFile::fromBytes(golden.data(), golden.size());
    return riff.getSubChunk({id[0], id[1], id[2], id[3]})->body;
}

// Built from pointer and size, so a zero byte in the state would not cut the comparison short.
std::string stateOf(const NKS_Data& data)
{
    return {reinterpret_cast<const char*>(data.getPluginState()), data.getPluginStateSize()};
}

TEST(NKS_File, WrittenFileMatchesTheGoldenBytes)
{
    NKS_Data data;
    fillWarmPad(data);
    AM_RiffFile riff = newNKSFile();
    NKS_File file(riff, data);
    file.writeChunks();
    EXPECT_EQ(riff.toBytes(), readFixture("written.nksf"));
}

TEST(NKS_File, ReadingIgnoresOrderAndFormsAndWritesBackTheSameBytes)
{
    for (const char* name : {"written.nksf", "shuffled.nksf"})
    {
        SCOPED_TRACE(name);
        LogCapture log;
        const auto bytes = readFixture(name);
        AM_RiffFile riff = AM_RiffFile::fromBytes(bytes.data(), bytes.size());
        NKS_Data data;
        // A wrong value set beforehand, so that finding kMagic later proves load replaced it.
        data.pluginInfo.setIntValue(&PluginInfoChunkProperty::VST_magic, 1);
        NKS_File file(riff, data);
        file.load();
        EXPECT_EQ(stateOf(data), kState);
        EXPECT_EQ(data.pluginInfo.findValue(&PluginInfoChunkProperty::VST_magic)->intValue, kMagic);
        EXPECT_EQ(data.soundInfo.getStringValue(&SIP::name), "Warm Pad");
        EXPECT_EQ(data.soundInfo.types,
                  (std::vector<std::vector<std::string>>{{"Synth Pad"}, {"Bass", "Sub"}}));

        // Written again into a fresh file: the canonical form, with the versions read.
        AM_RiffFile out = newNKSFile();
        NKS_File writer(out, data);
        writer.writeChunks();
        auto expected = readFixture("written.nksf");
        const bool shuffled = std::string(name) == "shuffled.nksf";
        if (shuffled)
        {
            EXPECT_EQ(file.getNISIVersion(), 7u);
            // The unknown key is logged and skipped. It does not enter the data, which is why the
            // output below can still equal the golden file.
            EXPECT_EQ(log.text(),
                      "Error! MsgPackChunk::parseMap couldn't find definition for key \"zzz\"\n\n");
        }
        // The version stays with the RIFF file and is not part of NKS_Data. Data read from a NISI
        // chunk of version 7 goes into a new file whose chunk has version 1, so the result matches
        // the golden bytes for both inputs.
        EXPECT_EQ(out.toBytes(), expected);

        // Saved through the NKS_File that read it, the file keeps its chunk order, its
        // other chunks and its versions.
        file.writeChunks();
        const AM_RiffFile& again = riff;
        EXPECT_EQ(again.getSubChunk(AM_RiffFile::makeId("NISI"))->body[0], shuffled ? 7 : 1);
        // The shuffled file has a fifth chunk that NKS_File does not use; writing leaves it in
        // place.
        EXPECT_EQ(again.getChunks().size(), shuffled ? 5u : 4u);
    }
}

TEST(NKS_File, MissingChunksAreReportedInReadingOrder)
{
    // Prefixes a payload with its version word, 1 as a little-endian 32-bit number.
    const auto v1 = [](std::vector<std::uint8_t> payload)
    {
        payload.insert(payload.begin(), {1, 0, 0, 0});
        return payload;
    };
    const auto nisi = chunkBytes("NISI", goldenBody("NISI"));
    const auto nica = chunkBytes("NICA", goldenBody("NICA"));
    const auto plid = chunkBytes("PLID", goldenBody("PLID"));
    const auto pchk = chunkBytes("PCHK", v1({}));
    // Well-formed MessagePack that fails validation because the name is missing.
    const auto badNisi = chunkBytes("NISI", v1(cat({{0x81}, str("vendor"), str("V")})));
    // Loading goes through NISI, NICA, PLID and PCHK whatever their order in the file, and parses
    // one chunk before looking for the next. That is why an invalid NISI is reported ahead of a
    // missing NICA. assignmentsRead is true where the failure comes after NICA.
    struct Case
    {
        const char* what;
        std::vector<std::vector<std::uint8_t>> chunks;
        const char* message;
        bool assignmentsRead;
    } cases[] = {
        {"no NISI", {nica, plid, pchk}, "Broken NKS file (missing NISI chunk)", false},
        {"no NICA", {nisi, plid, pchk}, "Broken NKS file (missing NICA chunk)", false},
        {"no PLID, after the others were read",
         {pchk, nica, nisi},
         "Broken NKS file (missing PLID chunk)",
         true},
        {"no PCHK", {nisi, nica, plid}, "Broken NKS file (missing PCHK chunk)", true},
        {"invalid NISI before a missing NICA",
         {badNisi},
         "Error! doValidateState missing required property \"name\"\n\n",
         false},
        {"NISI without its version word",
         {chunkBytes("NISI", {1, 0, 0}), nica, plid, pchk},
         "Broken NKS file (NISI chunk shorter than its version word)",
         false},
        {"PCHK without its version word",
         {nisi, nica, plid, chunkBytes("PCHK", {})},
         "Broken NKS file (PCHK chunk shorter than its version word)",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto bytes = riffBytes("NIKS", c.chunks);
        AM_RiffFile riff = AM_RiffFile::fromBytes(bytes.data(), bytes.size());
        NKS_Data data;
        NKS_File file(riff, data);
        try
        {
            file.load();
            ADD_FAILURE();
        }
        catch (const AM_Exception& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A failed load keeps what it had already read: the two golden pages are present if NICA
        // was reached. The state remains empty because PCHK comes last, even where it is the first
        // chunk in the file.
        EXPECT_EQ(data.controllerAssignments.pages.size(), c.assignmentsRead ? 2u : 0u);
        EXPECT_EQ(data.getPluginStateSize(), 0u);
    }

    // A "PCHK" of just its version gives an empty state.
    const auto bytes = riffBytes("NIKS", {nisi, nica, plid, pchk});
    AM_RiffFile riff = AM_RiffFile::fromBytes(bytes.data(), bytes.size());
    NKS_Data data;
    NKS_File(riff, data).load();
    EXPECT_EQ(data.getPluginStateSize(), 0u);
    // An empty state has a null pointer, so a reader must go by the size.
    EXPECT_EQ(data.getPluginState(), nullptr);
}

TEST(NKS_File, OtherFormsAndBrokenRiffStructuresAreRefused)
{
    AM_RiffFile wave(AM_RiffFile::makeId("WAVE"));
    NKS_Data data;
    try
    {
        // The form type is checked in the constructor, before load is called.
        NKS_File file(wave, data);
        ADD_FAILURE();
    }
    catch (const FormatException& e)
    {
        EXPECT_STREQ(e.what(), "Not a NKS file");
    }

    const auto golden = readFixture("written.nksf");
    // Copies the golden file and overwrites one 32-bit word. Offset 4 is the RIFF size and offset
    // 16 the size of the first chunk, after the 12-byte file header and the 4-byte chunk id.
    // memcpy uses the byte order of the machine, so this expects a little-endian one.
    auto withSize = [&](std::size_t offset, std::uint32_t value)
    {
        auto b = golden;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    // The golden file has 584 bytes, of which 576 follow the first eight. A claim of 3 cannot hold
    // the four-byte form type, and 4 + 6 leaves six bytes of an eight-byte chunk header. For the
    // huge chunk, a 32-bit sum 20 + 4294967280 would wrap round to 4 and look valid, so the bounds
    // check must not overflow.
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "Not a RIFF file"},
        {"not RIFF", std::vector<std::uint8_t>(golden.size(), 'x'), "Not a RIFF file"},
        {"RIFF size beyond the file", withSize(4, static_cast<std::uint32_t>(golden.size())),
         "Broken RIFF file (it claims 584 bytes, but only 576 follow)"},
        {"RIFF size below the form", withSize(4, 3),
         "Broken RIFF file (it claims 3 bytes, but only 576 follow)"},
        {"chunk beyond the RIFF size", withSize(16, 0xfffffff0u),
         "Broken RIFF file (chunk \"NISI\" of 4294967280 bytes at offset 12 runs past the end)"},
        {"chunk header cut short", withSize(4, 4 + 6),
         "Broken RIFF file (chunk header cut short at offset 12)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            // In the empty case data() may be null, with size 0.
            AM_RiffFile::fromBytes(c.bytes.data(), c.bytes.size());
            ADD_FAILURE();
        }
        catch (const FormatException& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }

    // Every cut of the golden file is refused with an exception; none reads past its end
    // (the sanitizer build watches that).
    for (std::size_t n = 0; n < golden.size(); ++n)
    {
        // Copied into a vector of its own length. With a pointer into golden, a read past the cut
        // would still land in valid memory and go unnoticed.
        const std::vector<std::uint8_t> cut(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(n));
        std::string error;
        NKS_Preset preset;
        // This entry reports failure through its return value and the error text; an exception
        // escaping from it would fail the test.
        EXPECT_FALSE(NKS_PresetIO::readPreset(cut.data(), cut.size(), kMagic, preset, error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

TEST(NKS_Data, BankChainEntries)
{
    NKS_Data data;
    // The chain holds three entries, and appending a fourth drops it without an error.
    for (const char* text : {"a", "b", "c", "d"})
        data.appendBankChainEntry(text);
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"a", "b", "c"}));
    data.setBankChainEntry(1, "B");
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"a", "B", "c"}));

    NKS_Data one;
    one.appendBankChainEntry("a");
    // Index 2 lies past the end of a chain with one entry, so the text is appended at index 1 and
    // no gap appears. An index of -1 appends too, while an existing index is overwritten, as with
    // "B" above.
    one.setBankChainEntry(2, "x");
    one.setBankChainEntry(-1, "y");
    EXPECT_EQ(one.soundInfo.bankChain, (std::vector<std::string>{"a", "x", "y"}));
    try
    {
        // Unlike a surplus append, an index above the maximum of 2 throws.
        one.setBankChainEntry(3, "z");
        ADD_FAILURE();
    }
    catch (const IndexOutOfBoundsException& e)
    {
        EXPECT_STREQ(e.what(), "max index is 2");
    }
}

// Gives a test a folder named after the process id, so that test processes running side by side do
// not share files. TearDown removes it with its contents.
class NKS_FileOnDisk : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("sarvo-nks-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(NKS_FileOnDisk, SaveWritesTheFileAndAnInvalidPresetLeavesItUnchanged)
{
    const fs::path path = folder / "Warm Pad.nksf";
    {
        NKS_Data data;
        fillWarmPad(data);
        AM_RiffFile riff = newNKSFile();
        NKS_File(riff, data).save(path.string());
    }
    const AM_RiffFile saved = AM_RiffFile::open(path);
    EXPECT_EQ(saved.toBytes(), readFixture("written.nksf"));

    // Complete except for the vendor, with a bank entry and a page, so the missing vendor is the
    // reason for the refusal.
    NKS_Data noVendor;
    noVendor.setSoundInfoString(&SIP::name, "N");
    noVendor.setSoundInfoString(&SIP::deviceType, "INST");
    noVendor.appendBankChainEntry("B");
    noVendor.controllerAssignments.addPage();
    AM_RiffFile riff = newNKSFile();
    EXPECT_THROW(NKS_File(riff, noVendor).save(path.string()), ValueNotSetException);
    EXPECT_EQ(AM_RiffFile::open(path).toBytes(), readFixture("written.nksf"));
    // The failed save leaves no additional file behind: the earlier preset is the only entry in
    // the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    EXPECT_THROW(AM_RiffFile::open(folder / "missing.nksf"), std::runtime_error);
}

TEST_F(NKS_FileOnDisk, PlainEntryReadsAndWritesThePreset)
{
    const auto golden = readFixture("written.nksf");
    // The id passed in, 5, does not replace the one stored in the file, as the check of pluginId
    // shows.
    const NKS_Preset preset = NKS_PresetIO::read(golden.data(), golden.size(), 5);
    EXPECT_EQ(preset.pluginState, kState);
    EXPECT_EQ(preset.pluginId, kMagic);
    EXPECT_EQ(preset.name, "Warm Pad");
    // An absent property becomes nullopt, not an empty text. The same holds for the two flags of
    // the "Drive" slot, while "Cutoff" keeps an explicit false.
    EXPECT_EQ(preset.comment, std::nullopt);
    EXPECT_EQ(preset.bankChain, (std::vector<std::string>{"SarvoPro", "Factory"}));
    ASSERT_EQ(preset.pages.size(), 2u);
    EXPECT_EQ(preset.pages[0][2], (NKS_Preset::Slot{-128, "Drive", "Amp", std::nullopt, std::nullopt}));
    EXPECT_EQ(preset.pages[0][0], (NKS_Preset::Slot{0, "Cutoff", "Filter", false, true}));
    // Reading and writing lose nothing: fields not compared one by one here, such as the author,
    // must survive for the bytes to match.
    EXPECT_EQ(NKS_PresetIO::write(preset), golden);

    const fs::path path = folder / "copy.nksfx";
    NKS_PresetIO::writeFile(path, preset);
    EXPECT_EQ(NKS_PresetIO::readFile(path, 0), preset);

    // The hooks: the state on success, the exception's text on failure.
    std::string state, error;
    EXPECT_TRUE(NKS_PresetIO::readPluginState(golden.data(), golden.size(), kMagic, state, error));
    EXPECT_EQ(state, kState);
    const auto wave = riffBytes("WAVE", {});
    EXPECT_FALSE(NKS_PresetIO::readPluginState(wave.data(), wave.size(), kMagic, state, error));
    EXPECT_EQ(error, "Not a NKS file");

    NKS_Preset invalid = preset;
    // Two neighbouring slots on the same page get equal sections, which validation refuses on
    // writing.
    invalid.pages[1][0].section = "Amp";
    invalid.pages[1][1].section = "Amp";
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(NKS_PresetIO::writePreset(invalid, bytes, error));
    // The first 40 characters are the fixed part of the message, up to and including the opening
    // quote.
    EXPECT_EQ(error.substr(0, 40), "Two controllers with same section name \"");
    // The output vector stays empty when validation fails, so no partial file image reaches the
    // caller.
    EXPECT_TRUE(bytes.empty());
}
} // namespace
