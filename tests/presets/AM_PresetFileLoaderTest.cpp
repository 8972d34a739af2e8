/*
 * Checks how a preset file on disk reaches the engine, for each supported container and for
 * damaged ones. A source engine with two changed parameters supplies the state text; helpers wrap
 * it in a file format, and a loader bound to a second engine reads the file. The tests then look
 * at four places: the target's parameters and load count, the names the owner was told, the
 * dialogs of the fake view manager, and the log. Later tests cover module presets, tuning tables
 * and the notice about newer presets, which is kept once for the whole process.
 */
#include "presets/lists/AM_PresetFileLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "AM_Files/NKS_PresetIO.h"
#include "tests/presets/EngineViewInterface.h"
#include "tests/support/FakeViewMan.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace
{
namespace fs = std::filesystem;

// Notes what the loader reports to its list. Only the file name is kept, so expectations need not
// know the temporary folder.
class RecordingOwner : public PresetFileLoader::Owner
{
public:
    void fileVanished() override { ++vanished; }
    void presetFileChosen(const fs::path& file) override { chosen.push_back(file.filename().string()); }
    int vanished = 0;
    std::vector<std::string> chosen;
};

// Highest byte first: 60 becomes 00 00 00 3C. The ProTools header is built from these fields.
std::string bigEndian(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return s;
}
// Lowest byte first: 48 in eight bytes is 30 followed by seven zeros. At most eight bytes may be
// asked for, as a shift by 64 bits or more is undefined for this type.
std::string littleEndian(std::uint64_t v, int bytes)
{
    std::string s(static_cast<std::size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A VST3 preset file: header, the entries' bytes, then the chunk list naming them.
std::string vstPreset(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string body;
    std::string list = "List" + littleEndian(entries.size(), 4);
    // Entry data starts right after the header: 4 bytes of magic, 4 of version, 32 of class id and
    // 8 of list offset make 48.
    std::uint64_t at = 48;
    for (const auto& [id, bytes] : entries)
    {
        // The id goes in unpadded, so it must be four characters long. With entries of 3 and 7
        // bytes, the first starts at 48 and the second at 51.
        list += id + littleEndian(at, 8) + littleEndian(bytes.size(), 8);
        body += bytes;
        at += bytes.size();
    }
    // After the loop, at is the end of the data and thus the offset of the chunk list: 58 in the
    // example of 3 and 7 bytes.
    return "VST3" + littleEndian(1, 4) + std::string(32, 'C') + littleEndian(at, 8) + body + list;
}

std::string tfxFile(const std::string& state, std::uint32_t product)
{
    // The size field counts header and state together. The header is six four-byte fields plus 32
    // zero bytes, which is 56, so a state of 4 bytes gives 60.
    std::string header = bigEndian(static_cast<std::uint32_t>(56 + state.size())) + bigEndian(1) + "OSfX" +
                         bigEndian(product) + bigEndian(AM_PluginDefinitions::kSarvoProId) + "ostr" +
                         std::string(32, '\0');
    return header + state;
}

class PresetFileLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instance records are cleared while neither engine exists: here before both are
        // created, and in TearDown after both are destroyed.
        AM_InstanceRecs::resetForTesting();
        source = std::make_unique<EngineRig>();
        target = std::make_unique<EngineRig>();
        source->plugIn.set("ENV1", "Atk", 37.0f);
        source->plugIn.set("ENV2", "Dec", 12.0f);
        std::vector<char> out;
        source->plugIn.getStateInfo(out, "Presets");
        state.assign(out.begin(), out.end());
        ASSERT_FALSE(state.empty());
        attackBefore = target->plugIn.value("ENV1", "Atk");
        // If the target already started at 37, the tests could not tell a load from no load.
        ASSERT_NE(attackBefore, 37.0f);
    }
    void TearDown() override
    {
        source.reset();
        target.reset();
        AM_InstanceRecs::resetForTesting();
    }

    // The stream is a temporary and closes at the end of its statement, so all bytes are on disk
    // before the path is returned. Binary mode keeps line ends as given.
    fs::path write(const std::string& name, const std::string& bytes) const
    {
        const fs::path p = dir.path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The loader is handed the addresses of the target engine, the view manager and the owner, so
    // it must not be used beyond the test. The defaults describe the main preset list.
    PresetFileLoader loader(std::int32_t kind = PresetFileLoader::kPresets, const char* name = "Presets")
    {
        return PresetFileLoader(&target->plugIn, &vm, name, kind, &owner);
    }
    // Looks at two modules, so a load that reached only one of them does not pass.
    bool targetHasTheState()
    {
        return target->plugIn.value("ENV1", "Atk") == 37.0f && target->plugIn.value("ENV2", "Dec") == 12.0f;
    }

    TempFolder dir;
    FakeViewMan vm;
    RecordingOwner owner;
    std::unique_ptr<EngineRig> source, target;
    std::string state;
    float attackBefore = 0.0f;
};

struct FormatCase
{
    const char* name;
    const char* file;
    // A function rather than finished bytes, because the cases are built when the tests are
    // registered, long before SetUp has a state to wrap.
    std::function<std::string(const std::string& state)> bytes;
};

// Adds the parameter to the fixture that the plain TEST_F cases also use.
class PresetFileFormats : public PresetFileLoading, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(PresetFileFormats, SetTheEngineAsTheFileSays)
{
    const auto& c = GetParam();
    const fs::path file = write(c.file, c.bytes(state));
    auto l = loader();
    EXPECT_TRUE(l.loadPath(file));
    // One file leads to exactly one state load, whatever container it came in.
    EXPECT_EQ(target->plugIn.stateLoads, 1);
    EXPECT_TRUE(targetHasTheState());
    EXPECT_EQ(owner.chosen, std::vector<std::string>{c.file});
    EXPECT_TRUE(vm.dialogs.empty());
}

// Each case wraps the same state differently. The program header is 4 + 56 = 60 bytes and the
// wrapper header 4 + 172 = 176, the sizes that the refusal messages further down quote. In the
// "Vst3" case a "Cont" entry comes first, so the loader has to find "Comp" through the chunk list
// instead of assuming offset 48.
INSTANTIATE_TEST_SUITE_P(
    Formats, PresetFileFormats,
    ::testing::Values(
        FormatCase{"Native", "Pad.kpz", [](const std::string& s) { return s; }},
        FormatCase{"Program", "Pad.fxp", [](const std::string& s) { return "CcnK" + std::string(56, 'h') + s; }},
        FormatCase{"Vst3", "Pad.vstpreset",
                   [](const std::string& s) { return vstPreset({{"Cont", "ctl"}, {"Comp", "KSM1" + s}}); }},
        FormatCase{"Vst3ThroughWrapper", "Pad.vstpreset",
                   [](const std::string& s) { return vstPreset({{"Comp", "VstW" + std::string(172, 'w') + s}}); }},
        FormatCase{"ProTools", "Pad.tfx", [](const std::string& s) { return tfxFile(s, AM_PluginDefinitions::kSarvoProId); }},
        FormatCase{"Nks", "Pad.nksf",
                   [](const std::string& s) {
                       NKS_Preset p;
                       p.pluginState = s;
                       p.name = "Pad";
                       p.vendor = "ostra";
                       p.deviceType = "INST";
                       p.bankChain = {"SarvoPro", "", ""};
                       p.pages = {std::vector<NKS_Preset::Slot>(8)};
                       // The file comes from the library's own writer, so this case also needs
                       // writer and reader to agree.
                       const auto bytes = NKS_PresetIO::write(p);
                       return std::string(bytes.begin(), bytes.end());
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostileCase
{
    const char* name;
    const char* file;
    std::function<std::string(const std::string& state)> bytes;
    const char* logLine; // a line that names what is wrong
    bool folder = false; // a folder of that name in place of the file
};

class HostilePresetFiles : public PresetFileLoading, public ::testing::WithParamInterface<HostileCase>
{
};

// A refused file must leave three traces: no state load, one matching log line and the file name
// passed to the owner.
TEST_P(HostilePresetFiles, AreRefusedAndLeaveTheEngineAlone)
{
    const auto& c = GetParam();
    const fs::path file = c.folder ? dir.path / c.file : write(c.file, c.bytes(state));
    // The folder is made only now; for such a case write() was not called, as a file of that name
    // would be in the way.
    if (c.folder) fs::create_directory(file);
    TestLogCapture log;
    auto l = loader();
    EXPECT_FALSE(l.loadPath(file));
    EXPECT_EQ(target->plugIn.stateLoads, 0);
    EXPECT_EQ(target->plugIn.value("ENV1", "Atk"), attackBefore);
    EXPECT_EQ(log.countContaining(c.logLine), 1) << c.logLine;
    // The name still goes to the engine: the user picked that file.
    EXPECT_EQ(owner.chosen.size(), 1u);
}

// The sizes sit just past a limit or clearly over it: 59 bytes against 60, and 4 + 100 = 104
// against 176. The product code "Othr" packs its letters with the first in the highest byte,
// 0x4F746872, which is the 1333028978 in the message. The NKS string is given its length, 12,
// because it holds zero bytes that would otherwise end it.
INSTANTIATE_TEST_SUITE_P(
    Files, HostilePresetFiles,
    ::testing::Values(
        HostileCase{"TruncatedProgram", "Pad.fxp", [](const std::string&) { return std::string(59, 'x'); },
                    "59 bytes are shorter than the 60-byte program header"},
        HostileCase{"ChunkListOutsideTheFile", "Pad.vstpreset",
                    [](const std::string& s) {
                        std::string f = vstPreset({{"Comp", "KSM1" + s}});
                        // Bytes 40 to 47 hold the offset of the chunk list, after 4 + 4 + 32 bytes
                        // of header; it now points 100 bytes past the end.
                        f.replace(40, 8, littleEndian(f.size() + 100, 8));
                        return f;
                    },
                    "loading failed obviously."},
        HostileCase{"EntryOutsideTheFile", "Pad.vstpreset",
                    [](const std::string& s) {
                        std::string f = vstPreset({{"Comp", "KSM1" + s}});
                        // The last eight bytes of the file belong to the last list entry. Its data
                        // starts at 48, so a size equal to the whole file runs 48 bytes over the
                        // end.
                        f.replace(f.size() - 8, 8, littleEndian(f.size(), 8)); // its size
                        return f;
                    },
                    "loading failed obviously."},
        HostileCase{"ShortWrapperEntry", "Pad.vstpreset",
                    [](const std::string&) { return vstPreset({{"Comp", "VstW" + std::string(100, 'w')}}); },
                    "the component state of 104 bytes is shorter than the 176 bytes"},
        HostileCase{"ProToolsFileOfAnotherProduct", "Pad.tfx",
                    [](const std::string& s) { return tfxFile(s, AM_PluginDefinitions::fourCC("Othr")); },
                    "product mismatch. expected: 1984656237 header: 1333028978."},
        HostileCase{"ProToolsFileCutShort", "Pad.tfx",
                    [](const std::string& s) { return tfxFile(s, AM_PluginDefinitions::kSarvoProId).substr(0, 70); },
                    "filesize mismatch. file: 70 header:"},
        HostileCase{"NotAnNksFile", "Pad.nksf", [](const std::string&) { return std::string("RIFF\x04\0\0\0NIKX", 12); },
                    "exception while trying to load nksf:"},
        HostileCase{"FolderInPlaceOfAFile", "Pad.kpz", [](const std::string&) { return std::string(); }, "Pad.kpz", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetFileLoading, EdgesOfTheFormats)
{
    auto l = loader();
    // A program file of only its header hands the engine an empty preset.
    EXPECT_TRUE(l.loadPath(write("Empty.fxp", "CcnK" + std::string(56, 'h'))));
    EXPECT_EQ(target->plugIn.stateLoads, 1);
    // A VST3 preset without component state loads nothing, and that is no failure.
    EXPECT_TRUE(l.loadPath(write("Ctl.vstpreset", vstPreset({{"Cont", "ctl"}}))));
    // The count stays at the one load of the step before, although loadPath returned true.
    EXPECT_EQ(target->plugIn.stateLoads, 1);
    // Extensions are compared exactly.
    EXPECT_FALSE(l.loadPath(write("Pad.KPZ", state)));
    EXPECT_FALSE(l.loadPath(write("Pad.aupreset", state)));
    EXPECT_EQ(target->plugIn.stateLoads, 1);
    // The empty preset counted as a load but left the attack where it was.
    EXPECT_EQ(target->plugIn.value("ENV1", "Atk"), attackBefore);
    EXPECT_EQ(owner.chosen, (std::vector<std::string>{"Empty.fxp", "Ctl.vstpreset", "Pad.KPZ", "Pad.aupreset"}));
}

TEST_F(PresetFileLoading, MissingFilesAndDanglingLinks)
{
    auto l = loader();
    // A link whose target is gone is refused without a word.
    const fs::path link = dir.path / "Gone.kpz";
    // The link itself exists while its target does not, which sets this case apart from the
    // missing file below.
    fs::create_symlink(dir.path / "nowhere.kpz", link);
    EXPECT_FALSE(l.loadPath(link));
    EXPECT_TRUE(vm.dialogs.empty());
    EXPECT_EQ(owner.vanished, 0);
    // A file that has gone tells the user, and the next refresh rebuilds the tree.
    vm.script = {"OK"};
    // The dialog opens inside this call, so its answer has to be scripted beforehand.
    EXPECT_FALSE(l.loadPath(dir.path / "Vanished.kpz"));
    ASSERT_EQ(vm.dialogs.size(), 1u);
    EXPECT_EQ(vm.dialogs[0].caption, "Files/Folder Changed Error!");
    EXPECT_EQ(vm.dialogs[0].message, "File at '" + (dir.path / "Vanished.kpz").string() +
                                         "' could not be found. Will refresh now.");
    EXPECT_EQ(vm.dialogs[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(owner.vanished, 1);
    EXPECT_EQ(target->plugIn.stateLoads, 0);
}

TEST_F(PresetFileLoading, ModulePresetReachesItsModuleOnly)
{
    std::vector<char> out;
    source->plugIn.getStateInfo(out, "Envelope 1");
    const fs::path file = write("Env.kpz", std::string(out.begin(), out.end()));
    // 77 differs from the source's 12, so a load that spilled over into the second envelope would
    // show.
    target->plugIn.set("ENV2", "Dec", 77.0f);
    auto l = loader(PresetFileLoader::kModulePresets, "Envelope 1");
    EXPECT_TRUE(l.loadPath(file));
    EXPECT_EQ(target->plugIn.value("ENV1", "Atk"), 37.0f);
    EXPECT_EQ(target->plugIn.value("ENV2", "Dec"), 77.0f);
    const AM_ModuleTableEntry* env = target->plugIn.getModuleByName("Envelope 1");
    ASSERT_NE(env, nullptr);
    // Exactly one module is published again, and it is the one the preset belongs to.
    EXPECT_EQ(target->plugIn.republishedModules, std::vector<std::int32_t>{env->moduleIndex});
    EXPECT_TRUE(target->plugIn.resentModules.empty()) << "the host is told, not the controls";
    // A module list loads its file whatever the extension; the name is not the main list's.
    EXPECT_TRUE(owner.chosen.empty());
}

TEST_F(PresetFileLoading, TuningFileSetsTheEnginesTuningTable)
{
    // Values are in cents, a hundred to the semitone: 6050 is note 60.5. 20000 would be 200 and
    // lies beyond the table's upper limit.
    const fs::path file = write("Just.tun", "[Tuning]\nnote 60=6050\nnote 100=20000\n");
    const AM_ParamInfo* table = target->plugIn.findParameter("VCC", "MTunT");
    ASSERT_NE(table, nullptr);
    // For this parameter the maximum is the table's size in bytes, 128 floats or 512.
    ASSERT_EQ(table->maxValue, 128.0f * sizeof(float));
    TestLogCapture log;
    auto l = loader(PresetFileLoader::kTunings, "Tuning");
    // Until the loader knows which parameter holds the table, it refuses the file and logs why.
    EXPECT_FALSE(l.loadPath(file));
    EXPECT_EQ(log.countEqual("Error can't load tuning: Tune Parameter ID not set."), 1);
    l.setTuningParameter(table->ParamID);
    EXPECT_TRUE(l.loadPath(file));
    EXPECT_EQ(log.countContaining("ALERT"), 0);
    EXPECT_EQ(log.countContaining("ERROR"), 0);
    const auto* pitches = static_cast<const float*>(target->plugIn.getParameterValueComplex(table->ParamID, false));
    ASSERT_NE(pitches, nullptr);
    EXPECT_FLOAT_EQ(pitches[60], 60.5f);
    // 200 semitones are cut to 150. Notes the file does not name, such as 61 and 127, keep their
    // own number as pitch.
    EXPECT_FLOAT_EQ(pitches[100], 150.0f);
    EXPECT_FLOAT_EQ(pitches[61], 61.0f);
    EXPECT_FLOAT_EQ(pitches[127], 127.0f);
    // The table is set as a parameter and does not pass through the state loader.
    EXPECT_EQ(target->plugIn.stateLoads, 0);

    // The table travels with the instance's state, and a state saved before the table
    // existed loads as it did: its values arrive, the table keeps its equal temperament.
    std::vector<char> saved;
    target->plugIn.getStateInfo(saved, "Presets");
    const std::string text(saved.begin(), saved.end());
    ASSERT_NE(text.find("\nMTunT="), std::string::npos);
    source->plugIn.setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), "Presets", 0);
    const auto* restored = static_cast<const float*>(source->plugIn.getParameterValueComplex(table->ParamID, false));
    EXPECT_FLOAT_EQ(restored[60], 60.5f);
    EXPECT_FLOAT_EQ(restored[100], 150.0f);

    std::string old = state;
    const std::size_t line = old.find("\nMTunT=");
    ASSERT_NE(line, std::string::npos);
    // Removes the whole table line to imitate an older state. The index line is that of the
    // newline before the key, so counting from line + 1 up to and including the next newline takes
    // end - line characters: "a\nMTunT=1\nb" becomes "a\nb".
    old.erase(line + 1, old.find('\n', line + 1) - line);
    EngineRig fresh;
    fresh.plugIn.setStateInfo(old.data(), static_cast<std::int32_t>(old.size()), "Presets", 0);
    EXPECT_EQ(fresh.plugIn.value("ENV1", "Atk"), 37.0f);
    const auto* untouched = static_cast<const float*>(fresh.plugIn.getParameterValueComplex(table->ParamID, false));
    for (int k : {0, 60, 100, 127})
        EXPECT_FLOAT_EQ(untouched[k], static_cast<float>(k)) << k;
    EXPECT_EQ(log.countContaining("ALERT"), 0);
}

TEST_F(PresetFileLoading, ListsOfOtherKindsLoadNothing)
{
    // Kind 3 is handled as none of the known kinds, so even a good preset file is refused.
    auto l = loader(3, "Other");
    EXPECT_FALSE(l.loadPath(write("Pad.kpz", state)));
    EXPECT_EQ(target->plugIn.stateLoads, 0);
}

TEST_F(PresetFileLoading, NewerPresetsAreNoticedOncePerProcess)
{
    // The flag belongs to the process and outlives a single test, so it has to start cleared here.
    PresetFileLoader::resetOutdatedNoticeForTesting();
    const std::string current = "Rev=23941";
    std::string newer = state;
    const auto at = newer.find(current);
    ASSERT_NE(at, std::string::npos);
    // The replacement is as long as the original, so the rest of the state keeps its position.
    newer.replace(at, current.size(), "Rev=30000");
    const fs::path file = write("Newer.kpz", newer);
    // An up-to-date preset says nothing.
    auto first = loader();
    EXPECT_TRUE(first.loadPath(write("Current.kpz", state)));
    EXPECT_TRUE(vm.deferred.empty());
    // Two newer presets, in two instances of the process, queue the notice once.
    EXPECT_TRUE(first.loadPath(file));
    EXPECT_TRUE(first.loadPath(file));
    EngineRig other;
    FakeViewMan otherEditor;
    // This loader is given no owner and still has to load.
    PresetFileLoader second(&other.plugIn, &otherEditor, "Presets", PresetFileLoader::kPresets);
    EXPECT_TRUE(second.loadPath(file));
    EXPECT_TRUE(otherEditor.deferred.empty());
    ASSERT_EQ(vm.deferred.size(), 1u);
    // The box waits for the editor's timer, then the task is done.
    EXPECT_TRUE(vm.dialogs.empty());
    // The first tick shows the box; the second proves that the task does not run again.
    vm.tick();
    vm.tick();
    ASSERT_EQ(vm.dialogs.size(), 1u);
    EXPECT_EQ(vm.dialogs[0].caption, "Plug-In too old for Preset!");
    EXPECT_EQ(vm.dialogs[0].message.rfind("This preset (and probably more...) was created with a much newer", 0), 0u);
    EXPECT_NE(vm.dialogs[0].message.find("Please download the latest updates from https://"), std::string::npos);
    EXPECT_TRUE(PresetFileLoader::outdatedNoticeShown());
}
} // namespace
