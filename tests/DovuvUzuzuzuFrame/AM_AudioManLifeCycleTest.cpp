/*
 * Drives a test engine through construction, engaging, timer ticks, rendering and shutdown, and
 * checks the state it leaves at each stage. Host calls are recorded into a vector and log lines
 * are captured, so many checks count messages rather than look inside the engine. Some state
 * outlives a single engine, such as the instance records, the preference slots and the watchdog
 * flag, which is why tests reset or rearm it. In each test the tables object is declared before
 * the engines, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_AudioManTestEngine.h"
#include "AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_EngineTimer.h"
#include "DovuvUzuzuzuFrame/AM_HostIdentity.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_StandAloneParams.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_Alloc.h"

namespace
{
// Walks the host's entries by index, so the result shows their order as well as which objects are
// present.
std::vector<std::string> registeredNames(const AM_ObjectHost& host)
{
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < host.getCount(); ++i)
        names.emplace_back(host.entryAt(i).object->getName());
    return names;
}
} // namespace

TEST(AM_AudioManLifeCycle, EngageBuildsThePartsInOrder)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    engine.engage();

    // createModules runs after the parameter manager (with the main circuit) and the
    // message queue exist, and before the process record is laid out.
    EXPECT_TRUE(engine.sawParaMan);
    EXPECT_TRUE(engine.sawMainCircuit);
    EXPECT_TRUE(engine.sawInterCom);
    EXPECT_FALSE(engine.sawProcessRecord);
    EXPECT_EQ(engine.engageState, 2);

    ASSERT_NE(engine.objectHost, nullptr);
    EXPECT_STREQ(engine.objectHost->getName(), "AudioHost");
    const std::vector<std::string> expected = {"AudioMan",           "main: Main Output", "PCore: Core",
                                               "iCom: InterCom",     "CPU Rep: CPU Reporter",
                                               "FLT: Filter",        "VCA: Amplifier"};
    auto names = registeredNames(*engine.objectHost);
    // The host may hold further objects behind these seven, so the list is cut to the expected
    // length. The size check has to come first, because resize would otherwise pad a short list
    // with empty names.
    ASSERT_GE(names.size(), expected.size());
    names.resize(expected.size());
    EXPECT_EQ(names, expected);

    // The tree: "main" holds PCore first, PCore holds the queue.
    ASSERT_NE(engine.mainCircuit, nullptr);
    EXPECT_EQ(engine.mainCircuit->getFirstChild(), static_cast<AM_Tree*>(engine.paraMan));
    EXPECT_EQ(engine.interCom->getParent(), static_cast<AM_Tree*>(engine.paraMan));
    // Masking and comparing with the whole mask demands both bits, 0x100 and 0x8; a plain non-zero
    // test would pass with one.
    EXPECT_EQ(engine.interCom->getFlags() & 0x108u, 0x108u);
    EXPECT_EQ(engine.parameterInterface, engine.paraMan);
    EXPECT_NE(engine.stopWatch, nullptr);
    EXPECT_NE(engine.timerId, 0u);
    EXPECT_EQ(AM_AudioMan::engineForTimer(engine.timerId), &engine);
}

TEST(AM_AudioManLifeCycle, ProcessRecordHasTheComputedSizeAndLayout)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    engine.engage();
    AM_ProcessRecord* r = engine.processRecord;
    ASSERT_NE(r, nullptr);

    const std::int64_t parameterTotal = engine.mainCircuit->computeParameterTotal();
    const std::int64_t stateTotal = engine.mainCircuit->computeStateTotal();
    // Recomputes the size from the engine's own counts, so a change to any area of the record must
    // be made here too. With 2 outputs the parts that depend on no other count come to 2560 + 5632
    // + 1584 + 256 = 10032 bytes. The LL suffixes keep the products in 64 bits.
    const std::int64_t expected = 256LL * 10 + 2816LL * engine.processDescription.numOutputs +
                                  64LL * engine.controlLaneCount + 68LL * engine.modSourceValueCount +
                                  8LL * engine.controlLaneCount * engine.circuitCount +
                                  12LL * engine.circuitCount + 1584 + parameterTotal + stateTotal + 256;
    EXPECT_EQ(engine.processRecordSize, expected);
    EXPECT_EQ(AM_MemoryRecord::blockSize(engine.processRecordMemory), static_cast<std::uint64_t>(expected));

    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % 16, 0u);
    // The first buffer area starts right behind the 1584 bytes that the size formula above also
    // counts.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(r->modSourceBuffer), reinterpret_cast<std::uint8_t*>(r) + 1584);
    EXPECT_DOUBLE_EQ(r->tempo, 120.0);
    EXPECT_FLOAT_EQ(r->quartersPerBar, 4.0f);
    EXPECT_EQ(r->smoothingMode, 1); // the preference's default "LIGHT", applied while engaging
    EXPECT_GE(r->vectorExtension, 5);
    EXPECT_LE(r->vectorExtension, 9);
    for (std::int32_t c = 0; c < 16; ++c)
        EXPECT_EQ(r->outputs[c], nullptr);

    // Every module's memory lies inside the block, behind the buffer areas.
    const auto* begin = static_cast<std::uint8_t*>(engine.processRecordMemory);
    // One past the last byte, measured from the allocated memory and not from the aligned record
    // pointer, since the size covers the whole allocation.
    const auto* end = begin + engine.processRecordSize;
    for (AM_TestModule* m : {engine.filter, engine.amp})
    {
        EXPECT_GE(m->parameterBlock, reinterpret_cast<std::uint8_t*>(r->modSourceValues));
        EXPECT_LE(m->stateMemory + 16, end);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m->parameterBlock) % 16, 0u);
    }
    // Module table and entries: each module at its own index; the circuit lists members.
    ASSERT_GT(r->moduleCount, 0);
    // Code that looks a module up by its index relies on this match between table position and
    // index.
    for (std::int32_t i = 0; i < r->moduleCount; ++i)
        ASSERT_EQ(r->modules[i]->getModuleIndex(), i);
    const AM_ModuleTableEntry* main = engine.getModuleDescriptor(engine.mainCircuit->getModuleIndex());
    ASSERT_NE(main, nullptr);
    std::vector<std::int32_t> members;
    // Negative entries are slots without a member and must not be taken for module indices.
    for (std::int16_t m : main->members)
        if (m >= 0) members.push_back(m);
    EXPECT_NE(std::find(members.begin(), members.end(), engine.filter->getModuleIndex()), members.end());
}

TEST(AM_AudioManLifeCycle, InstanceTableCountsEnginesOfAProduct)
{
    AM_EngineTables tables;
    auto first = std::make_unique<AM_TestEngine>();
    auto second = std::make_unique<AM_TestEngine>();
    first->engage();
    second->engage();
    EXPECT_EQ(first->getInstanceCount(), 2);
    // Both engines have the same product id, so they share one record, and through it one
    // preferences object.
    ASSERT_EQ(first->getInstanceRecord(), second->getInstanceRecord());
    AM_InstanceRec* rec = first->getInstanceRecord();
    ASSERT_NE(rec->preferences, nullptr);
    EXPECT_EQ(rec->preferences, second->getAudioPreferences());

    rec->customParamTable =
        std::shared_ptr<CustomParamTable>(reinterpret_cast<CustomParamTable*>(0x10), [](auto*) {});
    rec->bankFolders = {L"Bank A"};
    AM_PreferencesAudio* prefs = rec->preferences;

    second.reset();
    EXPECT_EQ(first->getInstanceCount(), 1);
    EXPECT_NE(rec->customParamTable, nullptr); // still in use

    {
        // A capture of its own around the last engine's destruction, so that the count below
        // covers just what that destruction logs.
        AM_FrameLogCapture log;
        first.reset();
        EXPECT_EQ(log.count("AM_InstanceRecs[ i ].preferences == NULL: 0"), 1);
    }
    // The last instance releases the counted data; id and preferences stay until process end.
    EXPECT_EQ(rec->instanceCount, 0);
    EXPECT_EQ(rec->pluginId, AM_PluginDefinitions::kSarvoProId);
    EXPECT_EQ(rec->preferences, prefs);
    EXPECT_EQ(rec->customParamTable, nullptr);
    EXPECT_TRUE(rec->bankFolders.empty());

    // A new first instance finds the same preferences object again.
    AM_TestEngine again;
    again.engage();
    EXPECT_EQ(again.getInstanceCount(), 1);
    EXPECT_EQ(again.getAudioPreferences(), prefs);
}

TEST(AM_AudioManLifeCycle, FullTablesAndUnknownProductsAreLogged)
{
    AM_EngineTables tables;
    {
        AM_FrameLogCapture log;
        // A plain engine with an id the product table does not know. It keeps its default layout
        // and is still counted, since counting needs a free record and not a known product.
        AM_AudioMan engine(nullptr, 10, 0);
        engine.setPluginId(0x12345678u);
        EXPECT_EQ(log.count("ALERT! No plug-in definition for Plug-In ID 12345678"), 1);
        EXPECT_EQ(engine.processDescription.numOutputs, 2); // defaults kept
        EXPECT_EQ(engine.processDescription.numInputBuses, 1);
        EXPECT_EQ(engine.getInstanceCount(), 1);
    }
    // All 32 records taken by other products: the 33rd product is not counted.
    AM_InstanceRecs::resetForTesting();
    // Ids 1 to 32 each take a record of their own, which leaves none for the test engine's
    // product.
    for (std::uint32_t id = 1; id <= 32; ++id)
        ASSERT_NE(AM_InstanceRecs::countInstance(id), nullptr);
    {
        AM_TestEngine engine;
        EXPECT_EQ(engine.getInstanceRecord(), nullptr);
        EXPECT_EQ(engine.getInstanceCount(), 0);
        // Engaging must get through without a record; the engine then simply has no preferences.
        engine.engage();
        EXPECT_EQ(engine.getAudioPreferences(), nullptr);
    }

    // All 32 preference objects held by other plug-in names: the engine runs without any.
    AM_InstanceRecs::resetForTesting();
    // The reset above frees the records again, so this time the engine gets its record and only
    // the preference slots run out. The names Other0 to Other31 differ from the engine's own, so
    // no slot can be shared.
    AM_PreferencesAudio** slots = AM_InstanceRecs::preferenceSlots();
    for (std::int32_t i = 0; i < AM_InstanceRecs::kMaxPreferences; ++i)
    {
        AM_ParaManPluginInfo other;
        other.names.subName.assign(("Other" + std::to_string(i)).c_str());
        slots[i] = new AM_PreferencesAudio(other);
    }
    AM_FrameLogCapture log;
    AM_TestEngine engine;
    engine.engage();
    EXPECT_NE(engine.getInstanceRecord(), nullptr);
    EXPECT_EQ(engine.getAudioPreferences(), nullptr);
    EXPECT_EQ(log.count("ERROR more than 32 TestSynth AM_PreferencesAudio instances!"), 1);
    EXPECT_EQ(log.count("AudioMan::engage: No preferences yet?!?"), 1);
    EXPECT_EQ(engine.engageState, 2);
}

TEST(AM_AudioManLifeCycle, ProductTableGivesTheBusLayout)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    // The layout, latency and names are already there before engage, so a host can ask for them on
    // an engine that has built nothing yet.
    EXPECT_EQ(engine.processDescription.numInputBuses, 0);
    EXPECT_EQ(engine.processDescription.numOutputBuses, 1);
    EXPECT_EQ(engine.processDescription.numOutputs, 2);
    EXPECT_EQ(engine.processDescription.latency, 16);
    EXPECT_STREQ(engine.processDescription.maker, "ostra");
    EXPECT_STREQ(engine.processDescription.productName, "SarvoPro");
    engine.engage();
    EXPECT_EQ(engine.processDescription.isInstrument, 1);
    EXPECT_EQ(engine.processDescription.hasModSources, 1);

    ASSERT_NE(findPluginDefinitionByName("SarvoPro"), nullptr);
    EXPECT_EQ(findPluginDefinitionByName("SarvoPro")->editorWidth, 1200);
    EXPECT_EQ(findPluginDefinitionByName("Other"), nullptr);
    EXPECT_STREQ(getPlugName(0), "SarvoPro");
    EXPECT_STREQ(getPlugName(1), ""); // the installer export answers an empty text past the table
}

TEST(AM_AudioManLifeCycle, HostNamesSelectPolicies)
{
    AM_EngineTables tables;
    struct Case
    {
        const char* host;
        std::uint32_t idlePolicy;
        std::uint8_t channelLayoutReporting;
    };
    // "Cuba" already selects policy 24, so the match is on the first letters and not on a full
    // product name, and "cubase" shows that case matters. The layout flag works the other way
    // round: "Bitwig Studio" clears it, while the same name with " 5" behind it does not.
    const Case cases[] = {
        {"Cubase", 24, 1}, {"Cubase Pro 13", 24, 1}, {"Nuendo", 24, 1},
        {"Cuba", 24, 1},   {"My Cubase", 1, 1}, // the letters later in the name do not count
        {"cubase", 1, 1},  {"Bitwig Studio", 1, 0},  {"Bitwig Studio 5", 1, 1}, // only the exact name
        {"Bitwig", 1, 1},  {"Reaper", 1, 1},         {"", 1, 1},
    };
    for (const Case& c : cases)
    {
        // A new capture and a new engine for each name, so every count starts at zero and no
        // policy carries over from the row before.
        AM_FrameLogCapture log;
        AM_TestEngine engine;
        engine.setHostName(c.host);
        EXPECT_EQ(engine.idlePolicy, c.idlePolicy) << c.host;
        EXPECT_EQ(engine.channelLayoutReporting, c.channelLayoutReporting) << c.host;
        EXPECT_STREQ(engine.getHostName(), c.host);
        EXPECT_EQ(log.count(std::string("Hostname: '") + c.host + "'"), 1);
        EXPECT_EQ(log.count("Cubase/Nuendo safe reporting activated"), c.idlePolicy == 24 ? 1 : 0) << c.host;
    }
    AM_TestEngine engine;
    EXPECT_STREQ(engine.getHostName(), "unknown");
    EXPECT_STREQ(engine.getPluginAPI(), "unknown");
    // Names longer than the engine keeps are cut to 127 characters, not refused.
    const std::string longName(300, 'h');
    engine.setHostName(longName.c_str());
    EXPECT_EQ(std::strlen(engine.getHostName()), 127u);
}

TEST(AM_AudioManLifeCycle, RenderWatchdogAlertsOncePerProcess)
{
    AM_EngineTables tables;
    AM_TestEngine a;
    AM_TestEngine b;
    a.engage();
    b.engage();
    AM_FrameLogCapture log;
    const std::int64_t now = AM_EngineTimer::nowNanoseconds();

    // The start time is set back instead of waiting, so the test runs at once: 1 s lies under the
    // 2 s limit, the 3 s used below lies over it.
    a.stopWatch->startMeasurement(now - 1000000000); // 1 s: fine
    a.timerTick(true);
    EXPECT_EQ(log.count("ALERT: Render longer than 2 sec. Crash?"), 0);

    a.stopWatch->startMeasurement(now - 3000000000LL);
    b.stopWatch->startMeasurement(now - 3000000000LL);
    // Both renders are overdue, yet three ticks on two engines give one alert. The first alert
    // disarms a flag shared by all engines; with a flag for each engine, the tick of b would log a
    // second one.
    a.timerTick(true);
    a.timerTick(true);
    b.timerTick(true);
    EXPECT_EQ(log.count("ALERT: Render longer than 2 sec. Crash?"), 1);
    EXPECT_FALSE(AM_AudioMan::watchdogArmed());

    // A finished render is not watched.
    AM_AudioMan::rearmWatchdogForTesting();
    // The rearming above matters: with the watchdog still disarmed, the unchanged count would
    // prove nothing about a stopped measurement.
    a.stopWatch->stopMeasurement();
    a.timerTick(true);
    EXPECT_EQ(log.count("ALERT: Render longer than 2 sec. Crash?"), 1);
}

TEST(AM_AudioManLifeCycle, LatencyReachesTheHostThroughIdle)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    std::vector<AM_TestEngine::Call> calls;
    engine.setHostCallback(&AM_TestEngine::record, &calls);
    // Selects idle policy 24, under which a tick notices a latency change without passing it on.
    // That separates the two steps checked below.
    engine.setHostName("Cubase");
    engine.engage();
    engine.setPreference("BaseLatencyBuffer16", "NO"); // on by default
    // Settles whatever engaging left pending, so that the calls recorded from here on come from
    // the changes made below.
    engine.timerTick(true);
    calls.clear();
    // Picks the values of the latency calls, opcode 3, out of everything recorded; it reads the
    // list anew at each use.
    auto latencyReports = [&]
    {
        std::vector<std::intptr_t> v;
        for (const auto& c : calls)
            if (c.opcode == 3) v.push_back(c.value);
        return v;
    };

    engine.filter->reportedLatency = 100;
    engine.timerTick(true); // notices the change, but policy 24 does not idle on ticks
    EXPECT_EQ(engine.processDescription.latency, 100);
    EXPECT_TRUE(latencyReports().empty());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().opcode, 11); // every tick goes to the host

    // A transport change makes the next tick idle even under this policy, so the 100 noticed
    // earlier now reaches the host. The tick clears the flag again, so one change leads to one
    // report.
    engine.transportChanged = 1;
    engine.timerTick(true);
    EXPECT_EQ(latencyReports(), (std::vector<std::intptr_t>{100}));
    EXPECT_EQ(engine.transportChanged, 0);

    // A tick that is not active leaves the latency alone.
    engine.filter->reportedLatency = 50;
    engine.timerTick(false);
    EXPECT_EQ(engine.processDescription.latency, 100);

    // With base latency on, a circuit latency of 0 is reported as 16.
    engine.filter->reportedLatency = 0;
    // Forces base latency on over the preference that was switched off above.
    engine.setOverride(AM_AudioMan::kOverride_BaseLatency, 1);
    engine.timerTick(true);
    EXPECT_EQ(engine.processDescription.latency, 16);
    // The start of processing is another trigger that lets a tick report under policy 24.
    engine.processingStarted = 1;
    engine.timerTick(true);
    EXPECT_EQ(latencyReports().back(), 16);
}

TEST(AM_AudioManLifeCycle, TimerPumpDrivesTheTickUntilShutdown)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    std::vector<AM_TestEngine::Call> calls;
    engine.setHostCallback(&AM_TestEngine::record, &calls);
    engine.engage();
    // Kept in a local because the checks after the shutdown still need the id.
    const std::uint64_t id = engine.timerId;

    // The pump is given a time 60 ms ahead, which makes the tick due without sleeping. The second
    // call uses 120 ms, so that a timer still running after the shutdown would be due again.
    AM_EngineTimer::pump(AM_EngineTimer::nowNanoseconds() + 60000000);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().opcode, 11);

    engine.shutdown();
    EXPECT_FALSE(AM_EngineTimer::isRunning(id));
    const std::size_t before = calls.size();
    AM_EngineTimer::pump(AM_EngineTimer::nowNanoseconds() + 120000000);
    EXPECT_EQ(calls.size(), before);
    // An id that is not in the map finds no engine (and gets an empty entry).
    EXPECT_EQ(AM_AudioMan::engineForTimer(id), nullptr);
    // A timer call that arrives after its engine has shut down must return without touching an
    // engine.
    AM_AudioMan::timerProcedure(id);
}

TEST(AM_AudioManLifeCycle, CallHostNeedsAnEngagedEngine)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    std::vector<AM_TestEngine::Call> calls;
    engine.setHostCallback(&AM_TestEngine::record, &calls);
    // Before engage this call is dropped, while the message below reaches the callback without
    // that check.
    engine.callHost(AM_AudioMan::kHost_AllParametersChanged, 0);
    EXPECT_TRUE(calls.empty());
    engine.receiveMessage(nullptr, kMsg_MidiAssignmentsChanged, 0, nullptr); // straight to the callback
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, 8);
    engine.engage();
    engine.callHost(AM_AudioMan::kHost_AllParametersChanged, 0);
    // Engaging may record calls of its own, so the last entry is checked and not the number of
    // calls.
    EXPECT_EQ(calls.back().opcode, 2);
}

TEST(AM_AudioManLifeCycle, AStandAloneHostGetsItsParametersInTheCore)
{
    AM_EngineTables tables;
    int host = 0;
    AM_TestEngine engine;
    // Has to happen before engage, which builds the modules and decides there whether to add the
    // stand-alone parameters. The int serves only as an address to recognise.
    engine.setStandAloneHost(&host);
    engine.engage();
    // The cast gives null both when no module has this name and when one of another type does, so
    // the assertion below covers both.
    auto* params = dynamic_cast<AM_StandAloneParams*>(engine.findModuleByName("StdAlne"));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->getHost(), &host);
    EXPECT_EQ(params->getParent(), static_cast<AM_Tree*>(engine.paraMan));
    EXPECT_NE(engine.findParameter("StdAlne", "IF"), nullptr);

    // The counterpart: without a stand-alone host the module must be absent, not merely empty.
    AM_TestEngine plain;
    plain.engage();
    EXPECT_EQ(plain.findModuleByName("StdAlne"), nullptr);
}

TEST(AM_AudioManLifeCycle, EveryRenderedBlockIsFiledByTheStopWatch)
{
    AM_EngineTables tables;
    AM_TestEngine engine;
    engine.engage();
    engine.processRecord->sampleRate = 48000.0f;
    std::vector<float> out0(64), out1(64);
    // The record's output pointers are null after engaging, so the test supplies both buffers.
    // They have to stay alive for as long as blocks are rendered.
    engine.processRecord->outputs[0] = out0.data();
    engine.processRecord->outputs[1] = out1.data();
    engine.processRecord->numSamples = 64;
    for (int block = 0; block < 10; ++block)
        engine.render();
    // Ten blocks of 64 samples make 640; a block left out or filed twice would change the sum.
    EXPECT_EQ(engine.stopWatch->getTotalSamples(), 640);
    EXPECT_FALSE(engine.stopWatch->isMeasuring());
    // The load depends on how fast the machine is, so only its sign can be checked.
    EXPECT_GE(engine.stopWatch->getLastLoad(), 0.0);
}
