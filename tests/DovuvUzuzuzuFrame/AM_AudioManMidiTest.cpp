#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include "AM_AudioManTestEngine.h"
#include "AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "platform/AM_DirectoryFinder.h"
#include "support/TempFolder.h"
#include "support/FileText.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace
{
fs::path gRoot;

// The product's folders below a temporary root: "Support", "Presets", "MIDI Programs".
std::optional<fs::path> testFinder(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                                   std::string_view, std::int32_t createMode)
{
    const char* name = type == DirectoryType::Support      ? "Support"
                       : type == DirectoryType::Presets      ? "Presets"
                       : type == DirectoryType::MidiPrograms ? "MIDI Programs"
                                                             : nullptr;
    if (!name) return std::nullopt;
    const fs::path p = gRoot / name;
    std::error_code ec;
    if (createMode == DirectoryCreateMode::Create) fs::create_directories(p, ec);
    if (createMode == DirectoryCreateMode::MustExist && !fs::is_directory(p, ec)) return std::nullopt;
    return p;
}

void writeFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Runs a step of the test's once, the moment the learning reads the learn mode (the audio
// thread, between taking the targets and writing the map).
class InterleavingEngine : public AM_TestEngine
{
public:
    float getParameterValue(std::int32_t index, bool published) override
    {
        const AM_ParamInfo* mode = findParameter("PCore", "MidiL");
        if (duringLearn && mode && index == mode->ParamID) std::exchange(duringLearn, nullptr)();
        return AM_TestEngine::getParameterValue(index, published);
    }
    std::function<void()> duringLearn;
};

// An engaged test engine over a temporary folder tree, its host callback recorded.
class MidiEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRoot = testFolderFor("sarvo-midi-");
        fs::remove_all(gRoot);
        fs::create_directories(gRoot / "Support");
        previousFinder = setDirectoryFinder(&testFinder);
        prepareFolders();
        engine = std::make_unique<InterleavingEngine>();
        engine->configure = [](AM_TestEngine& e) { e.setParameterRange("VCA", "Level", 0.0f, 12.0f, 0.0f); };
        engine->engage();
        engine->setHostCallback(&AM_TestEngine::record, &calls);
        level = id("VCA", "Level");
        cutoff = id("FLT", "Cutoff");
    }
    void TearDown() override
    {
        // What the audio thread's log still holds is this case's, not the next one's.
        AM_RealtimeLog::flush();
        engine.reset();
        setDirectoryFinder(previousFinder);
        fs::remove_all(gRoot);
    }
    virtual void prepareFolders() {}

    std::int32_t id(const char* module, const char* parameter)
    {
        const AM_ParamInfo* info = engine->findParameter(module, parameter);
        return info ? info->ParamID : -1;
    }
    float value(std::int32_t parameter) { return engine->getParameterValue(parameter, false); }
    void set(std::int32_t parameter, float v) { engine->setParameterValue(parameter, v, false); }
    AM_MIDIAssign& map()
    {
        AM_PreferencesAudio* prefs = engine->getAudioPreferences();
        if (!prefs->midiAssign()) prefs->setMidiAssign(new AM_MIDIAssign);
        return *prefs->midiAssign();
    }
    void assign(std::uint8_t controller, std::int32_t parameter, std::uint8_t mode, std::uint8_t type,
                std::uint8_t page = 0, bool pageOnly = false, std::uint8_t channel = 0)
    {
        AM_MIDIAssign::Assignment a{};
        a.channel = channel;
        a.controller = controller;
        a.parameter = parameter;
        a.mode = mode;
        a.controllerType = type;
        a.page = page;
        a.pageOnly = pageOnly ? 1 : 0;
        a.readMark[0] = 1;
        map().assignments[map().assignmentCount++] = a;
        engine->refreshMidiAssignments();
    }
    void setSeconds(double seconds)
    {
        engine->processRecord->sampleRate = 48000.0f;
        engine->processRecord->totalSamplesRendered =
            static_cast<std::uint64_t>(seconds * engine->processRecord->sampleRate);
    }

    AM_DirectoryFinder previousFinder = nullptr;
    AM_EngineTables tables;
    AM_FrameLogCapture log;
    std::unique_ptr<InterleavingEngine> engine;
    std::vector<AM_TestEngine::Call> calls;
    std::int32_t level = -1;  // 0..12, starts at 0
    std::int32_t cutoff = -1; // 20..20000, starts at 1000
};

enum : std::uint8_t
{
    kEncoder127 = 0,
    kEncoder64 = 1,
    kContinuous7 = 2,
    kContinuous14 = 3,
};
} // namespace

TEST_F(MidiEngineTest, LearnsOneAssignmentPerControllerAndSavesOnTheTimer)
{
    ASSERT_GE(level, 0);
    EXPECT_EQ(engine->setLearnTarget(level), 1);
    engine->midiController(2, 20, 64, 0);

    ASSERT_EQ(map().assignmentCount, 1);
    const AM_MIDIAssign::Assignment& a = map().assignments[0];
    EXPECT_EQ(a.channel, 3);
    EXPECT_EQ(a.controller, 20);
    EXPECT_EQ(a.parameter, level);
    EXPECT_EQ(a.mode, 1);           // "MidiL" default
    EXPECT_EQ(a.controllerType, 2); // "MidiT" default
    EXPECT_EQ(a.page, 0);
    EXPECT_EQ(engine->learnTargetCount(), 0);
    EXPECT_EQ(log.count("ch 3, cc 20, page 0, mode 1, type 2, parameter"), 1);

    // The same controller learned the same way again adds nothing.
    engine->setLearnTarget(level);
    engine->midiController(2, 20, 10, 0);
    EXPECT_EQ(map().assignmentCount, 1);
    EXPECT_EQ(log.count("MIDI assign not added because controller is already used"), 1);

    // Learning can happen on the audio thread: the file is written by the timer.
    const fs::path file = gRoot / "Support" / "com.ostra.TestSynth.midiassign.txt";
    EXPECT_FALSE(fs::exists(file));
    engine->timerTick(true);
    ASSERT_TRUE(fs::exists(file)) << [] {
        std::string names;
        for (const auto& e : fs::recursive_directory_iterator(gRoot)) names += e.path().string() + " ";
        return names;
    }();
    EXPECT_NE(fileText(file).find("VCA:Level"), std::string::npos) << fileText(file);
}

// An instance closed within a timer period of a learn: the shutdown writes the save the
// timer had not come to yet, once, and a second shutdown writes nothing more.
TEST_F(MidiEngineTest, ALearnJustBeforeTheInstanceClosesIsSavedAtShutdown)
{
    const fs::path file = gRoot / "Support" / "com.ostra.TestSynth.midiassign.txt";
    engine->setLearnTarget(level);
    engine->midiController(2, 20, 64, 0);
    ASSERT_EQ(map().assignmentCount, 1);
    ASSERT_FALSE(fs::exists(file));

    engine->shutdown();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(fileText(file).find("VCA:Level"), std::string::npos) << fileText(file);

    fs::remove(file);
    engine->shutdown();
    EXPECT_FALSE(fs::exists(file));
}

// Nothing learned since the last save: closing writes no file.
TEST_F(MidiEngineTest, ShutdownWithoutALearnWritesNoAssignments)
{
    const fs::path file = gRoot / "Support" / "com.ostra.TestSynth.midiassign.txt";
    engine->shutdown();
    EXPECT_FALSE(fs::exists(file));
}

// A host whose run loop gives the timer no tick for a while (Ardour's, under load): the
// learned controller moves its parameter from the message it was learned by on, as the
// controller's next messages do.
TEST_F(MidiEngineTest, ALearnedControllerMovesItsParameterBeforeTheTimerTicks)
{
    engine->setLearnTarget(level);
    engine->midiController(2, 20, 127, 0);
    EXPECT_EQ(value(level), 12.0f);
    engine->midiController(2, 20, 0, 0);
    EXPECT_EQ(value(level), 0.0f);
    // Another channel is another controller.
    engine->midiController(3, 20, 127, 0);
    EXPECT_EQ(value(level), 0.0f);
}

// MIDI learn while host blocks run: the editor's learn target is set on the main thread and
// the timer rewrites the controller table there, while the controller that is learned comes
// through the intake on the audio thread. The one assignment lands, and the controller then
// moves its parameter.
TEST_F(MidiEngineTest, LearnBesideRunningBlocksLandsOnce)
{
    ASSERT_GE(level, 0);
    // The fixture's recording callback is for one thread; both call the host here.
    engine->setHostCallback(nullptr, nullptr);
    AM_HostIntake& intake = engine->getHostIntake();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, held{0};
    std::thread audio(
        [&]
        {
            for (std::int32_t k = 0; !stop; ++k)
            {
                const AM_HostIntake::BlockScope block(intake);
                intake.controller(0, 20, 1 + k % 100, 0);
                if (block.entered)
                {
                    engine->processRecord->numSamples = 64;
                    engine->render();
                }
                else
                    ++held;
                ++blocks;
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        engine->setLearnTarget(level);
        engine->timerTick(true);
        for (const long until = blocks + 2; blocks < until;)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_EQ(held, 0) << "a learn dropped blocks";
    engine->timerTick(true);
    ASSERT_EQ(map().assignmentCount, 1);
    EXPECT_EQ(map().assignments[0].controller, 20);
    EXPECT_EQ(map().assignments[0].parameter, level);
    engine->hostBlocksStopped();
    engine->setLearnTarget(-1);
    engine->midiController(0, 20, 127, 0);
    EXPECT_FLOAT_EQ(value(level), 12.0f);
}

// The editor names a new target while a controller is being learned for the old one: the
// new target waits for the next controller instead of going with the old one.
TEST_F(MidiEngineTest, ATargetSetWhileAControllerIsLearnedWaitsForTheNext)
{
    ASSERT_GE(level, 0);
    ASSERT_GE(cutoff, 0);
    engine->setLearnTarget(level);
    engine->duringLearn = [this] { engine->setLearnTarget(cutoff); };
    engine->midiController(0, 20, 64, 0);
    EXPECT_EQ(engine->duringLearn, nullptr);
    EXPECT_EQ(engine->learnTargetCount(), 1);
    engine->midiController(0, 21, 64, 0);
    EXPECT_EQ(engine->learnTargetCount(), 0);
    ASSERT_EQ(map().assignmentCount, 2);
    EXPECT_EQ(map().assignments[0].parameter, level);
    EXPECT_EQ(map().assignments[0].controller, 20);
    EXPECT_EQ(map().assignments[1].parameter, cutoff);
    EXPECT_EQ(map().assignments[1].controller, 21);
}

// The editor replaces the learn target while the audio thread learns a controller for the
// old one: the new target is learned by a later controller, never dropped with the old one.
TEST_F(MidiEngineTest, LearnBesideATargetChangeKeepsTheNewTarget)
{
    ASSERT_GE(level, 0);
    ASSERT_GE(cutoff, 0);
    engine->setHostCallback(nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (std::int32_t k = 0; !stop; ++k)
                engine->midiController(0, 20, 1 + k % 100, 0);
        });
    const auto learnedCutoff = [&]
    {
        std::lock_guard lock(map().mutex);
        for (std::int32_t i = 0; i < map().assignmentCount; ++i)
            if (map().assignments[i].parameter == cutoff) return true;
        return false;
    };
    int lost = 0;
    for (int i = 0; i < 1000; ++i)
    {
        {
            std::lock_guard lock(map().mutex);
            map().assignmentCount = 0;
        }
        engine->setLearnTarget(level);
        engine->setLearnTarget(cutoff);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (engine->learnTargetCount() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (!learnedCutoff()) ++lost;
    }
    stop = true;
    audio.join();
    engine->hostBlocksStopped();
    AM_RealtimeLog::flush(); // what the audio thread logged stays with this test
    EXPECT_EQ(lost, 0);
}

// Learning rewrites the controller table on the main thread while the audio thread reads
// it for every controller: a controller that arrives during a rewrite still moves its
// parameter (a table as large as the map holds makes each rewrite long).
TEST_F(MidiEngineTest, LearnBesideControllersMissesNone)
{
    ASSERT_GE(level, 0);
    for (std::int32_t i = 0; i < 1000; ++i)
        assign(static_cast<std::uint8_t>(30 + i % 60), cutoff, 1, kContinuous7, 0, false, 5);
    assign(21, level, 1, kContinuous7);
    assign(22, cutoff, 1, kContinuous7);
    std::atomic<bool> stop{false};
    std::atomic<long> controllers{0}, missed{0};
    std::thread audio(
        [&]
        {
            for (std::int32_t k = 0; !stop; ++k)
            {
                const bool high = k % 2 == 0;
                engine->midiController(0, 21, high ? 127 : 0, 0);
                if (value(level) != (high ? 12.0f : 0.0f)) ++missed;
                ++controllers;
            }
        });
    for (int i = 0; i < 400; ++i)
    {
        {
            // Each learn adds its controller, and the next takes the place of the one before.
            std::lock_guard lock(map().mutex);
            map().assignments[1001].controller = static_cast<std::uint8_t>(22 + i % 2);
        }
        engine->refreshMidiAssignments();
        for (const long until = controllers + 20; controllers < until;)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_EQ(missed, 0) << "of " << controllers;
}

// While a block is inside the engine, the first learn target (which makes the map) and a
// change of the map go in at once, and the block's own controller already follows the
// change: neither waits for the block nor holds the next one.
TEST_F(MidiEngineTest, LearnBesideABlockInsideWaitsForNoBlock)
{
    ASSERT_GE(level, 0);
    engine->setHostCallback(nullptr, nullptr);
    AM_HostIntake& intake = engine->getHostIntake();
    std::atomic<bool> inside{false}, go{false};
    std::thread audio(
        [&]
        {
            const AM_HostIntake::BlockScope block(intake);
            inside = block.entered;
            waitForFlag(go, std::chrono::seconds(4));
            intake.controller(0, 21, 127, 0);
        });
    while (!inside)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine->setLearnTarget(cutoff), 1);
    engine->setLearnTarget(-1);
    assign(21, level, 1, kContinuous7);
    const auto took = std::chrono::steady_clock::now() - start;
    go = true;
    audio.join();
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FLOAT_EQ(value(level), 12.0f);
    engine->hostBlocksStopped();
}

TEST_F(MidiEngineTest, AFullMapKeepsNoFurtherLearnedAssignmentAndSaysNothing)
{
    for (std::int32_t i = 0; i < 1023; ++i)
        assign(static_cast<std::uint8_t>(i % 100 + 2), cutoff, 1, kContinuous7, 0, false, 5);
    engine->setLearnTarget(level);
    log.lines().clear();
    engine->midiController(0, 110, 64, 0);
    EXPECT_EQ(map().assignmentCount, 1023);
    EXPECT_EQ(log.count("updated timestamp"), 0);
    EXPECT_EQ(log.count("not added"), 0);
}

struct ApplyCase
{
    const char* name;
    bool onLevel; // Level 0..12, otherwise Cutoff 20..20000
    std::uint8_t mode;
    std::uint8_t type;
    float start;
    std::int32_t value;
    std::int32_t repeat;
    float expected;
};

class MidiApplyTest : public MidiEngineTest, public ::testing::WithParamInterface<ApplyCase>
{
};

TEST_P(MidiApplyTest, MovesTheParameterAsTheModeAndTypeSay)
{
    const ApplyCase& c = GetParam();
    const std::int32_t target = c.onLevel ? level : cutoff;
    set(target, c.start);
    assign(21, target, c.mode, c.type);
    for (std::int32_t k = 0; k < c.repeat; ++k)
        engine->midiController(0, 21, c.value, 0);
    EXPECT_NEAR(value(target), c.expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MidiApplyTest,
    ::testing::Values(
        // Range 0..12 needs ten Encoder127 ticks per step; nine do nothing yet.
        ApplyCase{"EncoderNineTicks", true, 1, kEncoder127, 0.0f, 1, 9, 0.0f},
        ApplyCase{"EncoderTenTicks", true, 1, kEncoder127, 0.0f, 1, 10, 1.0f},
        // A wide range takes every tick; 127 and 63 are one step down.
        ApplyCase{"Encoder127Down", false, 1, kEncoder127, 1000.0f, 127, 1, 999.0f},
        ApplyCase{"Encoder64Down", false, 1, kEncoder64, 1000.0f, 63, 1, 999.0f},
        // Octaves: one tick keeps the place in the octave, unless that leaves the range.
        ApplyCase{"OctaveUp", false, 4, kEncoder127, 30.0f, 1, 1, 42.0f},
        ApplyCase{"OctaveOutOfRange", true, 4, kEncoder127, 3.0f, 1, 1, 3.0f},
        ApplyCase{"FineEncoder", false, 3, kEncoder127, 1000.0f, 2, 1, 1000.02f},
        ApplyCase{"Continuous7Top", true, 1, kContinuous7, 5.0f, 127, 1, 12.0f},
        ApplyCase{"Continuous7Bottom", true, 1, kContinuous7, 5.0f, 0, 1, 0.0f},
        ApplyCase{"Continuous7Middle", true, 1, kContinuous7, 0.0f, 63, 1, 63.0f * 128 * 12 / 16128},
        ApplyCase{"IntegerRoundsToSteps", true, 2, kContinuous7, 0.0f, 63, 1, 6.0f},
        ApplyCase{"FineSevenBitSetsHundredths", false, 3, kContinuous7, 1000.3f, 127, 1, 1001.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiEngineTest, FourteenBitPairWithinTenMillisecondsBecomesOneAssignment)
{
    engine->setLearnTarget(cutoff);
    setSeconds(1.0);
    engine->midiController(0, 7, 100, 0);
    ASSERT_EQ(map().assignmentCount, 1);
    setSeconds(1.005);
    engine->midiController(0, 39, 5, 0);
    EXPECT_EQ(log.count("14 bit midi cc detected!"), 1);
    EXPECT_EQ(map().assignments[0].controllerType, kContinuous14);
    EXPECT_LT(engine->lastLearnTime, 0.0f);

    // The low half refines the value below the high half's step, with no timer tick
    // between.
    engine->midiController(0, 7, 64, 0);
    const float coarse = value(cutoff);
    engine->midiController(0, 39, 100, 0);
    EXPECT_GT(value(cutoff), coarse);
    EXPECT_LT(value(cutoff), coarse + (20000.0f - 20.0f) / 126.0f);
}

TEST_F(MidiEngineTest, APartnerAfterTheWindowIsAnOrdinaryController)
{
    engine->setLearnTarget(cutoff);
    setSeconds(1.0);
    engine->midiController(0, 7, 100, 0);
    setSeconds(1.5);
    engine->midiController(0, 39, 5, 0);
    EXPECT_EQ(log.count("stop waiting for 14 bit cc. time passed since last learn"), 1);
    EXPECT_EQ(map().assignments[0].controllerType, kContinuous7);
}

TEST_F(MidiEngineTest, PagesSwitchBeforeTheirParameterAndBindOnlyTheirOwn)
{
    map().pages[0] = {"One", 1, {0, 2, 0, 0}};
    map().pages[1] = {"Two", 2, {1, 0, 0, 0}};
    map().pageCount = 2;
    assign(30, level, 1, kContinuous7, 2, false); // switches to page 2
    assign(31, cutoff, 1, kContinuous7, 1, true); // acts only on page 1

    engine->midiController(0, 30, 127, 0);
    EXPECT_EQ(engine->getPage(), 2);
    EXPECT_FLOAT_EQ(value(level), 12.0f);
    EXPECT_FLOAT_EQ(value(id("PCore", "PAGE")), 2.0f);
    bool pageReported = false;
    for (const auto& call : calls)
        pageReported |= call.opcode == AM_AudioMan::kHost_PageChanged && call.value == 2;
    EXPECT_TRUE(pageReported);

    engine->midiController(0, 31, 0, 0);
    EXPECT_FLOAT_EQ(value(cutoff), 1000.0f);
    EXPECT_EQ(log.count("if page 1 selected - it is 2"), 1);

    // Page navigation: left of page 2 is page 1; a neighbour of 0 goes to page 1.
    assign(32, -1, 11, kContinuous7);
    engine->midiController(0, 32, 127, 0);
    EXPECT_EQ(engine->getPage(), 1);
    EXPECT_EQ(log.count("we are at page 'Two' going LEFT to 1"), 1);
}

TEST_F(MidiEngineTest, ControllerEventsAndBankSelect)
{
    engine->midiController(0, 0, 3, 0);
    EXPECT_EQ(engine->midiBank.load(), 3);
    EXPECT_EQ(log.count("MidiBankSelect 3"), 1);
    engine->midiController(4, 64, 100, 0);
    EXPECT_EQ(engine->sustainHeld[4], 1);
    engine->midiController(4, 64, 10, 0);
    EXPECT_EQ(engine->sustainHeld[4], 0);
}

TEST_F(MidiEngineTest, UnlearnAndClearRemoveAssignments)
{
    assign(40, level, 1, kContinuous7);
    assign(41, cutoff, 1, kContinuous7);
    assign(42, level, 1, kContinuous7);
    engine->unlearnParameter(level);
    ASSERT_EQ(map().assignmentCount, 1);
    EXPECT_EQ(map().assignments[0].parameter, cutoff);
    engine->clearMidiAssignments();
    EXPECT_EQ(map().assignmentCount, 0);

    engine->getAudioPreferences()->setMidiAssign(nullptr);
    engine->clearMidiAssignments();
    EXPECT_EQ(log.count("ERROR(clearMidiAssignments): boost unique_lock has no mutex"), 1);
}

// A programs folder: A.kpz and B.fxp directly, readme.txt, and X/C.kpz.
class MidiProgramTest : public MidiEngineTest
{
protected:
    void prepareFolders() override
    {
        const fs::path programs = gRoot / "MIDI Programs";
        writeFile(programs / "A.kpz", "#cm=FLT\nCutoff=100.00\n");
        writeFile(programs / "B.fxp", std::string(60, 'x') + "#cm=FLT\nCutoff=200.00\n");
        writeFile(programs / "readme.txt", "#cm=FLT\nCutoff=999.00\n");
        writeFile(programs / "X" / "C.kpz", "#cm=FLT\nCutoff=300.00\n");
    }
};

TEST_F(MidiProgramTest, BanksAreBuiltFromTheFolderAndSelectedByBankAndProgram)
{
    AM_InstanceRec* rec = engine->getInstanceRecord();
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->midiPrograms, nullptr);
    std::vector<std::string> names;
    for (const AM_MidiProgram& p : *rec->midiPrograms)
        names.emplace_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"0:0 A", "0:1 B", "1:0 C"}));
    // The engine's own state came back after the folder was read.
    EXPECT_FLOAT_EQ(value(cutoff), 1000.0f);

    char text[64] = {};
    engine->midiController(0, 0, 1, 0);
    EXPECT_TRUE(engine->setMidiProgram(0, text));
    EXPECT_STREQ(text, "1:0 C");
    EXPECT_FLOAT_EQ(value(cutoff), 300.0f);
    EXPECT_EQ(engine->PresetFadeStage, 1);
    EXPECT_FALSE(engine->setMidiProgram(5, nullptr));

    engine->midiController(0, 0, 0, 0);
    EXPECT_TRUE(engine->setMidiProgram(1, nullptr));
    EXPECT_FLOAT_EQ(value(cutoff), 200.0f); // the ".fxp" without its 60-byte header
}

// Reading the folder (done by the first instance only) loads every program into the live
// engine. Afterwards its state must load into another instance and save as the same bytes,
// and no text may still name a program or its folder.
TEST_F(MidiProgramTest, AfterReadingTheFolderSaveLoadAndSaveAgainGiveTheSameBytes)
{
    const auto save = [](AM_AudioMan& e)
    {
        std::int32_t length = 0;
        const char* text = e.getStateInfo(&length, 1, nullptr);
        return text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    };
    const std::string first = save(*engine);
    ASSERT_FALSE(first.empty());
    InterleavingEngine other;
    other.engage();
    other.setStateInfo(first.data(), static_cast<std::int32_t>(first.size()), 0);
    EXPECT_EQ(save(other), first);
    for (const char* parameter : {"PFold", "DFold", "PFile"})
    {
        const AM_ParamInfo* info = engine->findParameter("PCore", parameter);
        ASSERT_NE(info, nullptr) << parameter;
        const auto* value = static_cast<const char*>(engine->getParameterValueComplex(info->ParamID));
        const std::string text = value ? value : "";
        EXPECT_EQ(text.find("MIDI Programs"), std::string::npos) << parameter << ": " << text;
        EXPECT_EQ(text.find("0:"), std::string::npos) << parameter << ": " << text;
    }
}

TEST_F(MidiProgramTest, AProgramChangeInsideTheRenderIsReadOnTheTimer)
{
    engine->isRendering = true;
    EXPECT_TRUE(engine->setMidiProgram(0, nullptr));
    EXPECT_FLOAT_EQ(value(cutoff), 1000.0f);
    EXPECT_FLOAT_EQ(engine->presetFadeGain, 0.0f);
    engine->isRendering = false;
    engine->timerTick(true);
    EXPECT_FLOAT_EQ(value(cutoff), 100.0f);
    EXPECT_EQ(engine->PresetFadeStage, 1);
}

TEST_F(MidiProgramTest, LoadPresetReadsByExtensionAndReportsFailures)
{
    const fs::path dir = gRoot / "load";
    writeFile(dir / "p.kpz", "#cm=FLT\nCutoff=123.00\n");
    EXPECT_TRUE(engine->loadPreset((dir / "p.kpz").wstring()));
    EXPECT_FLOAT_EQ(value(cutoff), 123.0f);

    writeFile(dir / "p.txt", "#cm=FLT\nCutoff=321.00\n");
    EXPECT_FALSE(engine->loadPreset((dir / "p.txt").wstring()));
    EXPECT_FLOAT_EQ(value(cutoff), 123.0f);

    writeFile(dir / "upper.KPZ", "#cm=FLT\nCutoff=321.00\n");
    EXPECT_FALSE(engine->loadPreset((dir / "upper.KPZ").wstring()));
    EXPECT_FLOAT_EQ(value(cutoff), 123.0f);

    writeFile(dir / "short.fxp", "#cm=FLT\n");
    EXPECT_FALSE(engine->loadPreset((dir / "short.fxp").wstring()));
    EXPECT_FLOAT_EQ(value(cutoff), 123.0f);

    EXPECT_FALSE(engine->loadPreset((dir / "missing.kpz").wstring()));
    EXPECT_EQ(log.count("ERROR: Could not load preset at '" + (dir / "missing.kpz").string() + "' - "), 1);
}

// Files that would make one load read or expand far more than the product ever writes
// are refused whole, and the sound before them stays.
TEST_F(MidiProgramTest, LoadsPastTheirBoundAreRefusedAndTheSoundKept)
{
    const fs::path dir = gRoot / "large";
    const std::string settings = "#cm=FLT\nCutoff=321.00\n";
    const std::string maximal =
        AM_ChunkCodec::encode(std::vector<std::uint8_t>(32000000, 0).data(), 32000000);
    auto sections = [&](int n)
    {
        std::string text = settings;
        for (int k = 0; k < n; ++k)
            text += "\n$$$$32000000\n" + maximal + "\n";
        return text;
    };
    // The settings first, then nothing up to the size: what a 32-bit size would have read.
    auto sparse = [&](const fs::path& p, std::uint64_t size)
    {
        writeFile(p, settings);
        fs::resize_file(p, size);
    };
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"207-sections.kpz", [&](const fs::path& p) { writeFile(p, sections(207)); }, "expand past"},
        {"3-sections.kpz", [&](const fs::path& p) { writeFile(p, sections(3)); }, "expand past"},
        {"2-GiB.kpz", [&](const fs::path& p) { sparse(p, 2ull << 30); }, "larger than"},
        {"4-GiB-and-100.kpz", [&](const fs::path& p) { sparse(p, (4ull << 30) + 100); }, "larger than"},
        {"4-GiB-and-160.fxp", [&](const fs::path& p) { sparse(p, (4ull << 30) + 160); }, "larger than"},
    };
    for (const auto& c : cases)
    {
        writeFile(dir / "before.kpz", "#cm=FLT\nCutoff=123.00\n");
        ASSERT_TRUE(engine->loadPreset((dir / "before.kpz").wstring()));
        const fs::path p = dir / c.name;
        c.make(p);
        EXPECT_FALSE(engine->loadPreset(p.wstring())) << c.name;
        EXPECT_FLOAT_EQ(value(cutoff), 123.0f) << c.name;
        EXPECT_EQ(log.count("ERROR: Could not load preset at '" + p.string() + "' - "), 1) << c.name;
        EXPECT_EQ(log.count(c.reason), 1) << c.name;
        fs::remove(p);
        log.lines().clear();
    }
    // Two sections of the largest size are within the bound.
    writeFile(dir / "two.kpz", sections(2));
    EXPECT_TRUE(engine->loadPreset((dir / "two.kpz").wstring()));
    EXPECT_FLOAT_EQ(value(cutoff), 321.0f);
}

TEST_F(MidiEngineTest, SteppedParametersSelectAmongTheAllowedEntriesOfTheirList)
{
    AM_NamedValueLists::resetForTesting();
    AM_NamedValueLists::add({"ModulationMenu", "", {{0, "none"}, {-1, "-"}, {4, "four"}, {5, "five"}, {8, "eight"}}});
    const std::int32_t steps = id("FLT", "Steps"); // allowed values 0, 4 and 8
    const float top = engine->getParamInfo(steps, false)->maxValue;
    ASSERT_GT(top, 0.0f);
    assign(50, steps, 1, kContinuous7);

    engine->midiController(0, 50, 127, 0);
    EXPECT_FLOAT_EQ(value(steps), 8.0f);
    engine->midiController(0, 50, 0, 0);
    EXPECT_FLOAT_EQ(value(steps), 0.0f);
    engine->midiController(0, 50, 64, 0);
    const double position = std::min(64.0 * 128 * top / 16128, static_cast<double>(top));
    const std::int32_t pick = static_cast<std::int32_t>(std::floor(2.0 / top * position + 0.5));
    EXPECT_FLOAT_EQ(value(steps), (std::array<float, 3>{0.0f, 4.0f, 8.0f})[static_cast<std::size_t>(pick)]);
    AM_NamedValueLists::resetForTesting();
}

TEST_F(MidiProgramTest, TheBankCacheListsEveryBankFolderWithItsFileCount)
{
    writeFile(gRoot / "MIDI Programs" / "X" / ".hidden", "");
    engine->saveMidiSettings();
    const fs::path programs = gRoot / "MIDI Programs";
    EXPECT_EQ(fileText(programs / "Midi.Bank.Cache.txt"),
              "// Cache file that speeds up loading of MIDI Banks\n\n\n#Banks: up to date\nBank 0: " +
                  (programs / "X").string() + " (1)\n");
    EXPECT_EQ(log.count("WRITING midiBankCache"), 1);
}

namespace
{
// A disk with no room left below `folder`: a small tmpfs filled up, in a mount namespace
// of this process's own where it may make one; otherwise a file-size limit of zero
// bytes, so every write that would grow a file fails as it would on a full disk.
class FullDisk
{
public:
    explicit FullDisk(const fs::path& folder) : folder_(folder)
    {
        fs::create_directories(folder);
        mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("sarvo-full", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    // Everything written before this keeps its room; nothing written after it has any.
    void fill()
    {
        if (mounted_)
        {
            std::FILE* f = std::fopen((folder_ / "filler").c_str(), "wb");
            const std::string block(4096, 'f');
            while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0)
                ;
            if (f) std::fclose(f);
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &limit_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, limit_.rlim_max};
        limited_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk()
    {
        if (limited_)
        {
            ::setrlimit(RLIMIT_FSIZE, &limit_);
            std::signal(SIGXFSZ, previousSignal_);
        }
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit limit_{};
    void (*previousSignal_)(int) = SIG_DFL;
};
} // namespace

// Each file the engine rewrites, rewritten on a full disk: the old one stays byte for
// byte and the failure is logged.
TEST_F(MidiProgramTest, AFullDiskKeepsEveryRewrittenFileAsItWas)
{
    const fs::path previousRoot = gRoot;
    gRoot = previousRoot / "disk";
    {
        FullDisk disk(gRoot);
        const AM_PluginNames names = engine->getProcessDescription()->toPluginNames();
        char preferencesName[256] = {};
        std::snprintf(preferencesName, sizeof preferencesName, AM_Preferences::kFileNameFormat,
                      names.maker.c_str(), names.subName.c_str());
        AM_PreferencesAudio* prefs = engine->getAudioPreferences();
        ASSERT_NE(prefs, nullptr);
        const auto assignments = prefs->midiAssignPath();
        ASSERT_TRUE(assignments);
        const struct
        {
            fs::path path;
            const char* failure;
        } files[] = {
            {gRoot / "Support" / preferencesName, "Can't store UI Preferences"},
            {*assignments, "Can't write midiAssignFile, the previous one is kept"},
            {gRoot / "MIDI Programs" / "Midi.Bank.Cache.txt", "Can't write midiBankCacheFile"},
        };
        for (const auto& f : files)
            writeFile(f.path, "the old contents of " + f.path.filename().string() + "\n");
        disk.fill();

        AM_Preferences::store(preferencesName, nullptr, &names, "Someone");
        assign(20, cutoff, 1, kContinuous7);
        engine->saveMidiSettings();
        for (const auto& f : files)
        {
            EXPECT_EQ(fileText(f.path), "the old contents of " + f.path.filename().string() + "\n") << f.path;
            EXPECT_EQ(log.count(f.failure), 1)
                << f.failure << (disk.mounted() ? " (full tmpfs)" : " (size limit)");
        }
    }
    gRoot = previousRoot;
}

namespace
{
struct ControllerSink : AM_MidiEventChain
{
    bool receiveEvent(AM_MidiEvent& e, std::uint32_t&) override
    {
        if (e.type == AMET_Controller || e.type == AMET_ControlB) seen.push_back(e);
        return true;
    }
    std::vector<AM_MidiEvent> seen;
};
} // namespace

TEST_F(MidiProgramTest, RawControllerAndProgramBytesReachTheirHandlers)
{
    ControllerSink sink;
    engine->nextMidiLink = &sink;
    set(level, 0.0f);
    assign(74, level, 1, kContinuous7);
    const std::uint8_t controller[] = {0xB3, 74, 127};
    EXPECT_EQ(engine->processMidiBytes(controller, 0), 3);
    const std::uint8_t controlB[] = {0xB0, 11, 64}; // Control B's default controller
    EXPECT_EQ(engine->processMidiBytes(controlB, 0), 3);
    EXPECT_FLOAT_EQ(value(level), 12.0f);
    engine->processRecord->numSamples = 128;
    engine->render();
    ASSERT_EQ(sink.seen.size(), 3u);
    EXPECT_EQ(sink.seen[0].type, AMET_Controller);
    EXPECT_EQ(sink.seen[0].channel, 3);
    EXPECT_EQ(sink.seen[0].controller, 74);
    EXPECT_DOUBLE_EQ(sink.seen[0].value, 1.0);
    EXPECT_EQ(sink.seen[1].type, AMET_ControlB);
    EXPECT_NEAR(sink.seen[1].value, 64.0 / 127.0, 1e-6);

    calls.clear();
    const std::uint8_t program[] = {0xC0, 1};
    EXPECT_EQ(engine->processMidiBytes(program, 0), 2);
    EXPECT_FLOAT_EQ(value(cutoff), 200.0f);
    std::int32_t refreshes = 0;
    for (const auto& call : calls)
        refreshes += call.opcode == AM_AudioMan::kHost_AllParametersChanged ? 1 : 0;
    EXPECT_GE(refreshes, 1);
}
