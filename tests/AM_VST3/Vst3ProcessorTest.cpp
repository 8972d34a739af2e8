// The processor's life cycle, its engine messages to the host, parameters, MIDI mapping,
// units and programs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "AM_VST3/OstraParameter.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "Vst3TestHost.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
using namespace Steinberg;
using namespace vst3test;
using P = AM_VST3_Processor;

std::string text(const Vst::String128 s)
{
    return AM_VST3_Text::toUtf8(s, 128);
}

// The engine's MIDI bank cache as it reads a "MIDI Programs" folder: (bank, program, name).
std::shared_ptr<std::vector<AM_MidiProgram>>
midiPrograms(std::initializer_list<std::tuple<std::int32_t, std::int32_t, const char*>> entries)
{
    auto programs = std::make_shared<std::vector<AM_MidiProgram>>();
    for (const auto& [bank, program, name] : entries)
    {
        AM_MidiProgram entry;
        entry.bank = bank;
        entry.program = program;
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        programs->push_back(std::move(entry));
    }
    return programs;
}

// The parameters with the program-change flag, as a host finds them walking the list.
int programChangeParameters(P& p)
{
    int found = 0;
    for (int32 k = 0; k < p.getParameterCount(); ++k)
    {
        Vst::ParameterInfo info{};
        if (p.getParameterInfo(k, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsProgramChange))
            ++found;
    }
    return found;
}

TEST(Vst3Processor, SecondInitializeIsRefusedAndTerminateEndsTheEngine)
{
    HostApplication host;
    auto* p = new AM_VST3_Processor_vKsm(0x764B736D);
    EXPECT_EQ(p->getEngine(), nullptr);
    ASSERT_EQ(p->initialize(&host), kResultOk);
    SarvoPro_AudioMan* engine = p->getEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(p->initialize(&host), kResultFalse);
    EXPECT_EQ(p->getEngine(), engine);
    EXPECT_STREQ(engine->getPluginAPI(), "VST3");
    EXPECT_EQ(engine->getPluginId(), 0x764B736Du);
    // The fresh engine's program is named as the initial program.
    const AM_ParamInfo* file = engine->findParameter("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    EXPECT_STRNE(static_cast<const char*>(engine->getParameterValueComplex(file->ParamID)), "default.kpz");
    // The product has no gain-reduction source: no meter interface, and a reading of 0.
    void* meter = nullptr;
    EXPECT_EQ(p->queryInterface(Presonus::IGainReductionInfo::iid, &meter), kNotImplemented);
    EXPECT_EQ(meter, nullptr);
    EXPECT_EQ(p->getGainReductionValueInDb(), 0.0);
    EXPECT_TRUE(p->isA("AM_VST3_Processor"));
    EXPECT_TRUE(p->isA("FObject"));
    EXPECT_FALSE(p->isA("FObject", false));

    ASSERT_EQ(p->terminate(), kResultOk);
    EXPECT_EQ(p->getEngine(), nullptr);
    // Messages after the engine is gone change nothing.
    p->handleEngineHostMessage(AM_AudioMan::kHost_AllParametersChanged, 0);
    EXPECT_EQ(p->getPendingRestartFlags(), 0u);
    // A terminated object may be initialised again.
    EXPECT_EQ(p->initialize(&host), kResultOk);
    p->terminate();
    static_cast<Vst::IComponent*>(p)->release();
}

// Cubase gets no program parameter or list at all; other hosts get both while the engine
// has programs in its MIDI bank cache, and neither without.
TEST(Vst3Processor, CubaseHostsGetNoProgramParameter)
{
    const struct
    {
        const char* name;
        bool answersName;
        bool programs;
    } cases[] =
        {
            {"Cubase", true, false},   {"CUBASE", true, false}, {"cuba", true, false},
            {"Cubase 13", true, true}, {"Ardour", true, true},  {"", true, true},
            {"Cubase", false, true}, // no IHostApplication: "Unknown"
        };
    for (const auto& c : cases)
    {
        HostApplication host(c.name, c.answersName);
        auto* p = new AM_VST3_Processor_vKsm(0x764B736D);
        ASSERT_EQ(p->initialize(&host), kResultOk);
        const int32 engineParameters = p->getEngine()->getNumParams(true);
        EXPECT_EQ(p->hasProgramChangeSupport(), c.programs) << c.name;
        // No MIDI programs bank here: no program parameter and no program list either way.
        EXPECT_EQ(p->getParameterCount(), engineParameters + 2080) << c.name;
        EXPECT_EQ(p->getProgramListCount(), 0) << c.name;
        Vst::ProgramListInfo list{};
        EXPECT_EQ(p->getProgramListInfo(0, list), c.programs ? kInvalidArgument : kNotImplemented) << c.name;
        // With programs: both, where the host has program-change support.
        AM_InstanceRec* rec = p->getEngine()->getInstanceRecord();
        ASSERT_NE(rec, nullptr);
        rec->midiPrograms = midiPrograms({{0, 3, "Bass"}});
        EXPECT_EQ(p->getParameterCount(), engineParameters + 2080 + (c.programs ? 1 : 0)) << c.name;
        EXPECT_EQ(programChangeParameters(*p), c.programs ? 1 : 0) << c.name;
        EXPECT_EQ(p->getProgramListCount(), c.programs ? 1 : 0) << c.name;
        rec->midiPrograms.reset();
        p->terminate();
        static_cast<Vst::IComponent*>(p)->release();
    }
}

TEST(Vst3Processor, RestartFlagsReachTheHostOnlyOnTheTimerTick)
{
    Plugin plugin;
    P& p = *plugin.processor;
    p.handleEngineHostMessage(AM_AudioMan::kHost_AllParametersChanged, 0);
    p.handleEngineHostMessage(AM_AudioMan::kHost_ParameterTitlesChanged, 0);
    p.handleEngineHostMessage(AM_AudioMan::kHost_Unused7, 0);
    EXPECT_TRUE(plugin.handler.restarts.empty());
    p.handleEngineHostMessage(AM_AudioMan::kHost_TimerTick, 0);
    ASSERT_EQ(plugin.handler.restarts.size(), 1u);
    EXPECT_EQ(plugin.handler.restarts[0], 20);
    // Nothing pending: the next tick stays quiet.
    p.handleEngineHostMessage(AM_AudioMan::kHost_TimerTick, 0);
    EXPECT_EQ(plugin.handler.restarts.size(), 1u);

    p.handleEngineHostMessage(AM_AudioMan::kHost_LatencyChanged, 0);
    p.handleEngineHostMessage(AM_AudioMan::kHost_MidiAssignmentsChanged, 0);
    p.handleEngineHostMessage(AM_AudioMan::kHost_TimerTick, 0);
    ASSERT_EQ(plugin.handler.restarts.size(), 2u);
    EXPECT_EQ(plugin.handler.restarts[1], 8 | 32);

    // Without a component handler the flags wait for one.
    p.setComponentHandler(nullptr);
    p.handleEngineHostMessage(AM_AudioMan::kHost_AllParametersChanged, 0);
    p.handleEngineHostMessage(AM_AudioMan::kHost_TimerTick, 0);
    EXPECT_EQ(p.getPendingRestartFlags(), 4u);
    p.setComponentHandler(&plugin.handler);
    p.handleEngineHostMessage(AM_AudioMan::kHost_TimerTick, 0);
    EXPECT_EQ(plugin.handler.restarts.back(), 4);
}

// The start-up preset's values reach a host that has no run loop for the tick: its
// handler hears that the values changed when it activates the plug-in, and reads the
// preset's values, not the table's defaults.
TEST(Vst3Processor, HostLearnsTheStartUpPresetsValuesWhenItActivates)
{
    Plugin plugin;
    P& p = *plugin.processor;
    ASSERT_EQ(p.setActive(true), kResultOk);
    ASSERT_FALSE(plugin.handler.restarts.empty());
    EXPECT_NE(plugin.handler.restarts.back() & Vst::kParamValuesChanged, 0);
    // Some published value differs from its table default, and the host reads the engine's.
    int differing = 0;
    for (int32 k = 0; k < p.getParameterCount(); ++k)
    {
        Vst::ParameterInfo info{};
        p.getParameterInfo(k, info);
        const double engineValue = p.getEngine()->getParameterValue(static_cast<std::int32_t>(info.id), true);
        EXPECT_NEAR(p.normalizedParamToPlain(info.id, p.getParamNormalized(info.id)), engineValue, 1e-3)
            << AM_VST3_Text::toUtf8(info.title, 128);
        if (std::fabs(p.getParamNormalized(info.id) - info.defaultNormalizedValue) > 1e-6) ++differing;
    }
    EXPECT_GT(differing, 0);
}

TEST(Vst3Processor, EngineTicksOnTheHostsRunLoopAndProgramsLoadThere)
{
    RunLoop loop;
    {
        Plugin plugin("Test Host", &loop);
        AM_VST3_Processor& p = *plugin.processor;
        ASSERT_EQ(loop.timers.size(), 1u);
        EXPECT_LE(loop.timers[0].second, 50u);
        // The handler the host calls is a timer handler of its own.
        void* face = nullptr;
        ASSERT_EQ(loop.timers[0].first->queryInterface(Linux::ITimerHandler::iid, &face), kResultOk);
        static_cast<Linux::ITimerHandler*>(face)->release();
        loop.timers[0].first->onTimer();

        // A program automated on the audio thread is loaded on the main thread's tick.
        ParameterChanges changes;
        changes.set(AM_VST3_Processor::kProgramId, 10.0 / 127.0);
        AudioBlock block;
        block.data.inputParameterChanges = &changes;
        p.process(block.data);
        EXPECT_EQ(p.getCurrentProgram(), 10);
        EXPECT_TRUE(plugin.handler.restarts.empty());
        p.handleEngineHostMessage(AM_AudioMan::kHost_TimerTick, 0);
        ASSERT_EQ(plugin.handler.restarts.size(), 1u);
        EXPECT_EQ(plugin.handler.restarts[0], 4 | 16);
    }
    // Terminate takes the timer off the loop.
    EXPECT_TRUE(loop.timers.empty());
    {
        Plugin plain;
        EXPECT_TRUE(loop.timers.empty());
    }
}

TEST(Vst3Processor, NksHostHearsKeyColoursAndTheHostCheck)
{
    NksHost nks;
    Plugin plugin;
    P& p = *plugin.processor;
    p.handleEngineHostMessage(AM_AudioMan::kHost_TimerTick, 0); // the tick tells the start-up values first
    p.handleEngineHostMessage(4, 100); // no NKS host yet: nothing to tell
    plugin.host.nks = &nks;
    p.handleEngineHostMessage(AM_AudioMan::kHost_BrowserHostCheck, 0);
    EXPECT_EQ(p.getPendingRestartFlags(), static_cast<uint32>(Vst::kParamTitlesChanged));
    p.handleEngineHostMessage(4, 100);
    ASSERT_EQ(nks.keyColours.size(), 128u);
    EXPECT_EQ(nks.keyColours[60], std::make_pair(60, 15));
    plugin.host.nks = nullptr;
}

TEST(Vst3Processor, MidiControllerParametersFollowTheEngineParameters)
{
    Plugin plugin;
    P& p = *plugin.processor;
    const int32 n = p.getEngine()->getNumParams(true);
    ASSERT_GT(n, 0);

    Vst::ParameterInfo info{};
    ASSERT_EQ(p.getParameterInfo(n + 17, info), kResultOk);
    EXPECT_EQ(info.id, 200017u);
    EXPECT_EQ(text(info.title), "CC 1, CH 2");
    EXPECT_EQ(info.stepCount, 127);
    ASSERT_EQ(p.getParameterInfo(n + 2079, info), kResultOk);
    EXPECT_EQ(text(info.title), "CC 129, CH 16");
    // Without programs the MIDI controllers end the list; with them the program parameter follows.
    EXPECT_EQ(p.getParameterInfo(n + 2080, info), kInvalidArgument);
    AM_InstanceRec* rec = p.getEngine()->getInstanceRecord();
    ASSERT_NE(rec, nullptr);
    rec->midiPrograms = midiPrograms({{0, 0, "Round Bass"}});
    ASSERT_EQ(p.getParameterInfo(n + 2080, info), kResultOk);
    EXPECT_EQ(info.id, 400001u);
    EXPECT_EQ(text(info.title), "Program");
    EXPECT_EQ(text(info.shortTitle), "PRG");
    EXPECT_EQ(info.stepCount, 127);
    EXPECT_EQ(info.flags, Vst::ParameterInfo::kIsProgramChange);
    EXPECT_EQ(p.getParameterInfo(n + 2081, info), kInvalidArgument);
    rec->midiPrograms.reset();
    EXPECT_EQ(p.getParameterInfo(-1, info), kInvalidArgument);

    // Every engine parameter: its published id, its long name, automatable, a default in range.
    for (int32 i = 0; i < n; ++i)
    {
        ASSERT_EQ(p.getParameterInfo(i, info), kResultOk);
        const AM_ParamInfo* record = p.getEngine()->getParamInfo(i, true);
        EXPECT_EQ(info.id, static_cast<uint32>(i));
        EXPECT_EQ(text(info.title), std::string(record->longName, strnlen(record->longName, 60)));
        EXPECT_TRUE(info.flags & Vst::ParameterInfo::kCanAutomate);
        EXPECT_GE(info.defaultNormalizedValue, 0.0);
        EXPECT_LE(info.defaultNormalizedValue, 1.0);
        EXPECT_EQ(info.unitId, record->ownerIndex + 1);
    }
}

TEST(Vst3Processor, ValueConversionsByIdKind)
{
    Plugin plugin;
    P& p = *plugin.processor;
    const struct
    {
        Vst::ParamID id;
        double normalized;
        double plain;
    } toPlain[] = {
        {200000, 0.5, 64.0},
        {202079, 1.0, 127.0},
        {400001, 1.0, 127.0},
        {400001, 0.5, 63.5},
        // Ids that name nothing answer a neutral 0, never an error code as a number.
        {99999, 0.5, 0.0},
        {400000, 0.5, 0.0},
        {202080, 0.5, 0.0},
    };
    for (const auto& c : toPlain)
        EXPECT_DOUBLE_EQ(p.normalizedParamToPlain(c.id, c.normalized), c.plain) << c.id;
    EXPECT_DOUBLE_EQ(p.plainParamToNormalized(200005, 127.0), 1.0);
    EXPECT_DOUBLE_EQ(p.plainParamToNormalized(99999, 3.0), 0.0);
    EXPECT_DOUBLE_EQ(p.getParamNormalized(99999), 0.0);

    Vst::String128 s{};
    ASSERT_EQ(p.getParamStringByValue(200001, 0.5, s), kResultOk);
    EXPECT_EQ(text(s), "64");
    Vst::ParamValue v = -1.0;
    auto wide = AM_VST3_Text::toUtf16("100");
    ASSERT_EQ(p.getParamValueByString(200001, wide.data(), v), kResultOk);
    EXPECT_DOUBLE_EQ(v, 100.0 / 127.0);
    auto blank = AM_VST3_Text::toUtf16("  ");
    EXPECT_EQ(p.getParamValueByString(200001, blank.data(), v), kInvalidArgument);
    EXPECT_EQ(p.getParamStringByValue(99999, 0.5, s), kInvalidArgument);

    // An engine parameter set from the host reads back, and its text is the engine's.
    const int32 n = p.getEngine()->getNumParams(true);
    for (int32 id = 0; id < n; ++id)
    {
        const AM_ParamInfo* record = p.getEngine()->getParamInfo(id, true);
        if (record->kindLow() != kParamKind_Float || record->maxValue <= record->minValue) continue;
        ASSERT_EQ(p.setParamNormalized(static_cast<Vst::ParamID>(id), 0.25), kResultOk);
        EXPECT_NEAR(p.getParamNormalized(static_cast<Vst::ParamID>(id)), 0.25, 1e-4) << record->longName;
        EXPECT_NEAR(p.normalizedParamToPlain(static_cast<Vst::ParamID>(id), 0.25),
                    record->minValue + 0.25 * (record->maxValue - record->minValue), 1e-4);
        ASSERT_EQ(p.getParamStringByValue(static_cast<Vst::ParamID>(id), 0.25, s), kResultOk);
        EXPECT_FALSE(text(s).empty());
        break;
    }
}

// The audio thread converts a host change from the engine's record alone: the same value
// as the parameter's host view gives, integer steps included, for every parameter.
TEST(Vst3Processor, AutomationConvertsAsTheHostViewDoes)
{
    Plugin plugin;
    AM_AudioMan& engine = *plugin.processor->getEngine();
    int integers = 0;
    for (int32 id = 0; id < engine.getNumParams(false); ++id)
    {
        const AM_ParamInfo* record = engine.getParamInfo(id, false);
        if (!record) continue;
        integers += record->kindLow() == kParamKind_Int ? 1 : 0;
        const OstraParameter view(*record);
        for (const double n : {0.0, 0.37, 0.5, 0.999, 1.0})
            EXPECT_EQ(OstraParameter::plainOf(*record, n), view.toPlain(n))
                << record->longName << " at " << n;
    }
    EXPECT_GT(integers, 0);
}

// Every parameter's text reads back through the host's string calls: the value found
// shows the same text, and a text that is no value is refused, under either display.
TEST(Vst3Processor, EveryParameterTextReadsBack)
{
    Plugin plugin;
    P& p = *plugin.processor;
    const int32 n = p.getParameterCount();
    int wrong = 0, texts = 0;
    for (int32 k = 0; k < n; ++k)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(p.getParameterInfo(k, info), kResultOk);
        const int steps = info.stepCount > 0 && info.stepCount <= 256 ? info.stepCount : 16;
        for (int i = 0; i <= steps; ++i)
        {
            Vst::String128 shown{}, again{};
            Vst::ParamValue back = -1.0;
            if (p.getParamStringByValue(info.id, double(i) / steps, shown) != kResultOk) continue;
            ++texts;
            const bool read = p.getParamValueByString(info.id, shown, back) == kResultOk;
            if (read) p.getParamStringByValue(info.id, back, again);
            if ((!read || text(shown) != text(again)) && ++wrong <= 10)
                ADD_FAILURE() << AM_VST3_Text::toUtf8(info.title, 128) << ": '" << text(shown)
                              << "' reads back as '" << (read ? text(again) : std::string("(refused)"))
                              << "'";
        }
        Vst::ParamValue ignored = 0.0;
        auto junk = AM_VST3_Text::toUtf16("no value here");
        if (p.getParamValueByString(info.id, junk.data(), ignored) == kResultOk && ++wrong <= 10)
            ADD_FAILURE() << AM_VST3_Text::toUtf8(info.title, 128) << " accepts 'no value here'";
    }
    EXPECT_GT(texts, 1000);
    EXPECT_EQ(wrong, 0);
}

// Value -> text -> value comes back: every list entry to itself (entries that share a
// name are told apart), and a sweep of each continuous range to within half a percent of
// the range.
TEST(Vst3Processor, EveryListEntryAndSweptValueComesBackFromItsText)
{
    Plugin plugin;
    P& p = *plugin.processor;
    constexpr int kGrid = 2048, kSweepEvery = 16;
    // A value typed back from its host text lands within half a percent of the range,
    // however coarsely the editor rounds it.
    constexpr double kWithin = 0.005;
    const auto textOf = [&](Vst::ParamID id, double n)
    {
        Vst::String128 shown{};
        return p.getParamStringByValue(id, n, shown) == kResultOk ? text(shown) : std::string();
    };
    const auto readBack = [&](Vst::ParamID id, const std::string& shown) -> std::optional<double>
    {
        auto wide = AM_VST3_Text::toUtf16(shown);
        Vst::ParamValue back = -1.0;
        if (p.getParamValueByString(id, wide.data(), back) != kResultOk) return std::nullopt;
        return back;
    };
    int wrong = 0, entries = 0;
    for (int32 k = 0; k < p.getParameterCount(); ++k)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(p.getParameterInfo(k, info), kResultOk);
        const std::string title = AM_VST3_Text::toUtf8(info.title, 128);
        if (info.stepCount > 0)
        {
            for (int32 i = 0; i <= info.stepCount; ++i, ++entries)
            {
                const double n = double(i) / info.stepCount;
                const std::string shown = textOf(info.id, n);
                const std::optional<double> back = readBack(info.id, shown);
                if ((!back || std::lround(*back * info.stepCount) != i) && ++wrong <= 10)
                    ADD_FAILURE() << title << ": entry " << i << " '" << shown << "' reads back as "
                                  << (back ? std::to_string(*back * info.stepCount) : "(refused)");
            }
            continue;
        }
        for (int g = 0; g <= kGrid; g += kSweepEvery)
        {
            const std::string shown = textOf(info.id, double(g) / kGrid);
            const std::optional<double> back = readBack(info.id, shown);
            const double n = double(g) / kGrid;
            if ((!back || std::fabs(*back - n) > kWithin) && ++wrong <= 10)
                ADD_FAILURE() << title << ": " << n << " '" << shown << "' reads back as "
                              << (back ? std::to_string(*back) : "(refused)");
        }
    }
    EXPECT_GT(entries, 1000);
    EXPECT_EQ(wrong, 0);
}

// Rates and block sizes the engine cannot run are refused, and the setup before stays.
TEST(Vst3Processor, SetupProcessingRefusesWhatTheEngineCannotRun)
{
    Plugin plugin;
    P& p = *plugin.processor;
    const struct
    {
        double rate;
        int32 maxBlock;
        tresult expected;
    } cases[] = {
        {0.0, 512, kResultFalse},
        {-48000.0, 512, kResultFalse},
        {std::nan(""), 512, kResultFalse},
        {INFINITY, 512, kResultFalse},
        {48000.0, 0, kResultFalse},
        {48000.0, -1, kResultFalse},
        {1.0, 512, kResultFalse},
        {1234.5678, 512, kResultFalse},
        {4900.0, 512, kResultFalse},
        {AM_AudioMan::kLowestSampleRate - 1.0, 512, kResultFalse},
        {AM_AudioMan::kLowestSampleRate, 1, kResultOk},
        {384000.0, 4096, kResultOk},
    };
    for (const auto& c : cases)
    {
        Vst::ProcessSetup good{Vst::kRealtime, Vst::kSample32, 256, 44100.0};
        ASSERT_EQ(p.setupProcessing(good), kResultOk);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, c.maxBlock, c.rate};
        EXPECT_EQ(p.setupProcessing(setup), c.expected) << c.rate << " Hz, " << c.maxBlock;
        const double rate = p.getEngine()->getProcessRecord()->sampleRate;
        EXPECT_EQ(rate, c.expected == kResultOk ? static_cast<float>(c.rate) : 44100.0f) << c.rate;
    }
}

TEST(Vst3Processor, ProgramParameterSelectsOncePerChange)
{
    Plugin plugin;
    P& p = *plugin.processor;
    ASSERT_EQ(p.setParamNormalized(400001, 0.5), kResultOk);
    EXPECT_EQ(p.getCurrentProgram(), 64);
    EXPECT_DOUBLE_EQ(p.getParamNormalized(400001), 64.0 / 127.0);
    Vst::String128 name{};
    ASSERT_EQ(p.getProgramName(0, 5, name), kResultOk);
    EXPECT_EQ(text(name), "Program 5");
}

// Hosts list a program list as the plug-in's presets, and a program-change parameter's
// steps, named by their texts, when there is no list. Without programs of the current bank
// in the engine's MIDI bank cache there is neither (the root unit names no list); with them
// the list names the current bank's programs, numbered placeholders filling the gaps, and
// the program-change parameter selects in it.
TEST(Vst3Processor, TheProgramListIsPublishedOnlyWithProgramsAndNamesThem)
{
    Plugin plugin;
    P& p = *plugin.processor;
    AM_InstanceRec* rec = p.getEngine()->getInstanceRecord();
    ASSERT_NE(rec, nullptr);
    const auto root = [&]
    {
        Vst::UnitInfo unit{};
        EXPECT_EQ(p.getUnitInfo(0, unit), kResultOk);
        return unit.programListId;
    };
    const int32 withoutProgram = p.getParameterCount();
    rec->midiPrograms = std::make_shared<std::vector<AM_MidiProgram>>();
    EXPECT_EQ(p.getProgramListCount(), 0);
    EXPECT_EQ(root(), Vst::kNoProgramListId);
    Vst::ProgramListInfo list{};
    EXPECT_EQ(p.getProgramListInfo(0, list), kInvalidArgument);
    EXPECT_EQ(programChangeParameters(p), 0);
    EXPECT_EQ(p.getParameterCount(), withoutProgram);

    rec->midiPrograms = midiPrograms({{0, 0, "0:0 Round Bass"}, {0, 2, "0:2 Pad"}, {1, 1, "1:1 Lead"}});
    EXPECT_EQ(p.getProgramListCount(), 1);
    EXPECT_EQ(root(), 0);
    EXPECT_EQ(programChangeParameters(p), 1);
    EXPECT_EQ(p.getParameterCount(), withoutProgram + 1);
    // Selecting through it loads the program the list names.
    ASSERT_EQ(p.setParamNormalized(AM_VST3_Processor::kProgramId, 2.0 / 127.0), kResultOk);
    EXPECT_EQ(p.getCurrentProgram(), 2);
    ASSERT_EQ(p.getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, 0);
    EXPECT_EQ(list.programCount, 128);
    const struct
    {
        std::int32_t bank, index;
        const char* name;
    } cases[] = {{0, 0, "0:0 Round Bass"}, {0, 1, "Program 1"}, {0, 2, "0:2 Pad"},
                 {1, 1, "1:1 Lead"},       {1, 0, "Program 0"}, {0, 127, "Program 127"}};
    for (const auto& c : cases)
    {
        p.getEngine()->midiBank = c.bank;
        Vst::String128 name{};
        ASSERT_EQ(p.getProgramName(0, c.index, name), kResultOk);
        EXPECT_EQ(text(name), c.name) << c.bank << ":" << c.index;
    }
    // Programs of other banks only: the program parameter selects none of them.
    p.getEngine()->midiBank = 3;
    EXPECT_EQ(p.getProgramListCount(), 0);
    EXPECT_EQ(root(), Vst::kNoProgramListId);
    EXPECT_EQ(programChangeParameters(p), 0);
    p.getEngine()->midiBank = 0;
    rec->midiPrograms.reset();
    EXPECT_EQ(p.getProgramListCount(), 0);
    EXPECT_EQ(programChangeParameters(p), 0);
}

TEST(Vst3Processor, MidiMappingAnswersOnlyForControllersItMaps)
{
    Plugin plugin;
    P& p = *plugin.processor;
    const struct
    {
        int32 bus;
        int16 channel;
        int16 controller;
        tresult result;
        Vst::ParamID id;
    } cases[] = {
        {0, 0, 129, kResultOk, 202064}, {0, 1, 0, kResultOk, 200001}, {0, 15, 7, kResultOk, 200127},
        {0, 0, 128, kResultOk, 202048}, {0, 0, 130, kResultFalse, 0}, {0, 16, 1, kResultFalse, 0},
        {1, 0, 1, kResultFalse, 0},     {0, -1, 1, kResultFalse, 0},  {0, 0, -1, kResultFalse, 0},
    };
    for (const auto& c : cases)
    {
        Vst::ParamID id = 0;
        EXPECT_EQ(p.getMidiControllerAssignment(c.bus, c.channel, c.controller, id), c.result)
            << c.bus << " " << c.channel << " " << c.controller;
        if (c.result == kResultOk)
        {
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST(Vst3Processor, UnitsAreTheEngineModulesUnderOneRoot)
{
    Plugin plugin;
    P& p = *plugin.processor;
    Vst::UnitInfo unit{};
    ASSERT_EQ(p.getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(text(unit.name), "Root");
    // The unit of every engine parameter exists and hangs under the root.
    const int32 n = p.getEngine()->getNumParams(true);
    for (int32 i = 0; i < n; ++i)
    {
        Vst::ParameterInfo info{};
        p.getParameterInfo(i, info);
        ASSERT_EQ(p.getUnitInfo(info.unitId, unit), kResultOk) << i;
        EXPECT_EQ(unit.id, info.unitId);
        EXPECT_EQ(unit.parentUnitId, 0);
        EXPECT_EQ(unit.programListId, -1);
        EXPECT_FALSE(text(unit.name).empty());
    }
    EXPECT_EQ(p.getUnitInfo(p.getUnitCount(), unit), kInvalidArgument);
    EXPECT_EQ(p.selectUnit(0), kResultOk);
    EXPECT_EQ(p.selectUnit(3), kInvalidArgument);
}

TEST(Vst3Processor, SetupProcessingTakesOnly32BitSamples)
{
    Plugin plugin;
    P& p = *plugin.processor;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample64, 512, 96000.0};
    EXPECT_EQ(p.setupProcessing(setup), kResultFalse);
    EXPECT_EQ(p.canProcessSampleSize(Vst::kSample64), kResultFalse);
    EXPECT_EQ(p.canProcessSampleSize(Vst::kSample32), kResultTrue);
    for (double rate : {44100.0, 96000.0})
    {
        setup = {Vst::kRealtime, Vst::kSample32, 512, rate};
        ASSERT_EQ(p.setupProcessing(setup), kResultOk);
        EXPECT_EQ(p.getEngine()->getProcessRecord()->sampleRate, static_cast<float>(rate));
    }
    setup.processMode = Vst::kOffline;
    ASSERT_EQ(p.setupProcessing(setup), kResultOk);
    EXPECT_EQ(p.getEngine()->getRenderMode(), 1);
}

} // namespace

// What a VST3 host shows of the panel's values carries their units (or the shape's names,
// with the value where the text holds no number), and each text reads back to its value. A
// unit that stays the same over the range is the parameter's label, shown after the text.
TEST(Vst3Processor, HostTextsOfPanelValuesCarryTheirUnits)
{
    Plugin plugin;
    P& p = *plugin.processor;
    AM_AudioMan& engine = *p.getEngine();
    const struct
    {
        const char* module;
        const char* parameter;
        double value;
        const char* text;
    } cases[] = {
        {"VCO", "subWav", 4.0, "Sqr"},         {"VCO", "Wave1", 3.25, "Saw < Sqr 3.25"},
        {"VCF", "FM1Dpt", -24.0, "-24.00 st"}, {"VCF", "FFMDpt", 50.0, "9.00 st"},
        {"LFO1", "FMDpt", 1.5, "1.50 oct"},    {"Chrs", "Rate", 100.0, "5.00 Hz"},
        {"Dly", "LP", 100.0, "11.8 kHz"},      {"Dly", "HP", 25.0, "25.00 %"},
        {"NSE", "Vol", 50.0, "50.00 %"},       {"VCA", "Pan", -35.0, "-35.00 %"},
        {"Rev", "Size", 150.0, "150.00 %"},    {"MM1", "ViaDpt", 100.0, "100.00 %"},
    };
    for (const auto& c : cases)
    {
        const std::int32_t internal = engine.getParameterId(c.module, c.parameter);
        const AM_ParamInfo* info = internal >= 0 ? engine.getParamInfo(internal, false) : nullptr;
        ASSERT_NE(info, nullptr) << c.module << " " << c.parameter;
        if (!(info->flags & kParam_Automatable)) continue; // not published
        const auto id = static_cast<Vst::ParamID>(info->hostIndex);
        const double n = (c.value - info->minValue) / (info->maxValue - info->minValue);
        Vst::ParameterInfo published{};
        for (int32 k = 0; k < p.getParameterCount() && published.id != id; ++k)
            ASSERT_EQ(p.getParameterInfo(k, published), kResultOk);
        ASSERT_EQ(published.id, id) << c.parameter;
        const std::string label = text(published.units);
        Vst::String128 shown{}, again{};
        ASSERT_EQ(p.getParamStringByValue(id, n, shown), kResultOk) << c.parameter;
        EXPECT_EQ(label.empty() ? text(shown) : text(shown) + " " + label, c.text)
            << c.module << " " << c.parameter;
        Vst::ParamValue back = -1.0;
        ASSERT_EQ(p.getParamValueByString(id, shown, back), kResultOk) << text(shown);
        ASSERT_EQ(p.getParamStringByValue(id, back, again), kResultOk);
        EXPECT_EQ(text(again), text(shown)) << c.module << " " << c.parameter;
    }
}
