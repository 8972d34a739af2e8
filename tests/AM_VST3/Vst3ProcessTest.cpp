// The per-block processing step: automation, controller parameters, notes, transport,
// bus mapping and the meter changes reported back.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "Vst3TestHost.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
using namespace Steinberg;
using namespace vst3test;

// The first host-visible continuous parameter with a real range.
int32 continuousParameter(SarvoPro_AudioMan& engine)
{
    for (int32 id = 0; id < engine.getNumParams(true); ++id)
        if (const AM_ParamInfo* r = engine.getParamInfo(id, true);
            r->kindLow() == kParamKind_Float && r->maxValue > r->minValue)
            return id;
    return -1;
}

TEST(Vst3Process, AutomationTakesOnlyTheLastPointOfEachQueue)
{
    Plugin plugin;
    SarvoPro_AudioMan& engine = *plugin.processor->getEngine();
    const int32 id = continuousParameter(engine);
    ASSERT_GE(id, 0);
    const AM_ParamInfo* r = engine.getParamInfo(id, true);

    ParameterChanges changes;
    int32 index = 0;
    Vst::IParamValueQueue* q = changes.addParameterData(static_cast<Vst::ParamID>(id), index);
    for (int32 k = 0; k < 5; ++k)
        q->addPoint(10 * k, 0.1 * (k + 1), index);
    AudioBlock block;
    block.data.inputParameterChanges = &changes;
    EXPECT_EQ(plugin.processor->process(block.data), kResultOk);
    EXPECT_NEAR(engine.getParameterValue(id, true), r->minValue + 0.5f * (r->maxValue - r->minValue), 1e-4);

    // Values a host should never send: not a number is skipped, beyond the range is held to it.
    ParameterChanges odd;
    odd.set(static_cast<Vst::ParamID>(id), std::nan(""))
        .set(200016, 7.0)
        .set(202064, -3.0)
        .set(400001, 1e300);
    block.data.inputParameterChanges = &odd;
    plugin.processor->process(block.data);
    EXPECT_NEAR(engine.getParameterValue(id, true), r->minValue + 0.5f * (r->maxValue - r->minValue), 1e-4);
    EXPECT_DOUBLE_EQ(plugin.processor->getParamNormalized(200016), 1.0);
    EXPECT_DOUBLE_EQ(plugin.processor->getParamNormalized(202064), 0.0);
    EXPECT_EQ(plugin.processor->getCurrentProgram(), 127);
    EXPECT_EQ(plugin.processor->setParamNormalized(200017, std::nan("")), kResultOk);
    EXPECT_DOUBLE_EQ(plugin.processor->getParamNormalized(200017), 0.0);

    // A hidden parameter is reached by 100000 + its engine index; unknown ids are skipped.
    ParameterChanges hidden;
    hidden.set(AM_VST3_Processor::kHiddenIdBase + static_cast<uint32>(r->ParamID), 1.0)
        .set(99999, 1.0)
        .set(300000, 1.0);
    block.data.inputParameterChanges = &hidden;
    plugin.processor->process(block.data);
    EXPECT_NEAR(engine.getParameterValue(id, true), r->maxValue, 1e-4);
}

TEST(Vst3Process, ControllerParametersReachTheEngineOnceAndFlagBankSelect)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    p.handleEngineHostMessage(11, 0); // the tick tells the start-up values first
    ParameterChanges changes;
    changes.set(200001, 1.0).set(202048, 0.5).set(202064, 0.25);
    AudioBlock block;
    block.data.inputParameterChanges = &changes;
    p.process(block.data);
    // Controller 0 (bank select) on channel 1: the titles may change with the bank.
    EXPECT_EQ(p.getPendingRestartFlags(), static_cast<uint32>(Vst::kParamTitlesChanged));
    EXPECT_DOUBLE_EQ(p.getParamNormalized(200001), 1.0);
    EXPECT_DOUBLE_EQ(p.getParamNormalized(202048), 64.0 / 127.0);
    EXPECT_DOUBLE_EQ(p.getParamNormalized(202064), 32.0 / 127.0);
    // The host echoes the automated value: it is taken, not sent to the engine again.
    EXPECT_EQ(p.setParamNormalized(200001, 1.0), kResultOk);
    EXPECT_EQ(p.setParamNormalized(200001, 0.0), kResultOk);
    EXPECT_DOUBLE_EQ(p.getParamNormalized(200001), 0.0);
}

TEST(Vst3Process, ProgramAutomationSelectsAndRequestsRestarts)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    for (int pass = 0; pass < 2; ++pass)
    {
        ParameterChanges changes;
        changes.set(AM_VST3_Processor::kProgramId, 0.5);
        AudioBlock block;
        block.data.inputParameterChanges = &changes;
        p.process(block.data);
        EXPECT_EQ(p.getCurrentProgram(), 64);
        p.handleEngineHostMessage(11, 0);
    }
    // The same program again asks for nothing.
    ASSERT_EQ(plugin.handler.restarts.size(), 1u);
    EXPECT_EQ(plugin.handler.restarts[0], 4 | 16);
}

// A host sends the bypass switch once, when it changes: a block that a load holds off
// keeps it, and the next block that enters switches.
TEST(Vst3Process, ABypassSwitchInAHeldBlockTakesEffectInTheNextBlock)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    SarvoPro_AudioMan& engine = *p.getEngine();
    AudioBlock block;
    p.process(block.data);
    for (const bool on : {true, false})
    {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        {
            const AM_AudioMan::RenderHold load(engine);
            ASSERT_TRUE(load.held());
            ParameterChanges changes;
            changes.set(AM_VST3_Processor::kBypassId, on ? 1.0 : 0.0);
            block.data.inputParameterChanges = &changes;
            p.process(block.data);
            block.data.inputParameterChanges = nullptr;
            EXPECT_EQ(engine.hostBypass, on ? 0 : 1) << "the held block changed the engine";
        }
        p.process(block.data);
        EXPECT_EQ(engine.hostBypass, on ? 1 : 0);
    }
}

// Without a run loop a program change loads in the block: one a held block receives loads
// in the next block that enters.
TEST(Vst3Process, AProgramChangeInAHeldBlockLoadsInTheNextBlock)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    AudioBlock block;
    {
        const AM_AudioMan::RenderHold load(*p.getEngine());
        ASSERT_TRUE(load.held());
        ParameterChanges changes;
        changes.set(AM_VST3_Processor::kProgramId, 0.5);
        block.data.inputParameterChanges = &changes;
        p.process(block.data);
        block.data.inputParameterChanges = nullptr;
        EXPECT_EQ(p.getCurrentProgram(), 0) << "the held block loaded the program";
    }
    p.process(block.data);
    EXPECT_EQ(p.getCurrentProgram(), 64);
}

TEST(Vst3Process, TransportAndSignatureReachTheProcessRecord)
{
    Plugin plugin;
    AM_ProcessRecord* record = plugin.processor->getEngine()->getProcessRecord();
    const struct
    {
        bool hasContext;
        double tempo;
        int32 numerator, denominator;
        double expectTempo;
        float expectQuarters;
    } cases[] = {
        {true, 0.0, 7, 8, 120.0, 3.5f},
        {true, 97.0, 3, 4, 97.0, 3.0f},
        {true, 140.0, 0, 0, 140.0, 4.0f},
        {false, 0.0, 0, 0, 120.0, 4.0f},
    };
    for (const auto& c : cases)
    {
        Vst::ProcessContext context{};
        context.tempo = c.tempo;
        context.timeSigNumerator = c.numerator;
        context.timeSigDenominator = c.denominator;
        context.projectTimeMusic = 8.0;
        context.barPositionMusic = 6.0;
        AudioBlock block(128);
        block.data.processContext = c.hasContext ? &context : nullptr;
        plugin.processor->process(block.data);
        EXPECT_DOUBLE_EQ(record->tempo, c.expectTempo);
        EXPECT_FLOAT_EQ(record->quartersPerBar, c.expectQuarters);
        EXPECT_EQ(record->numSamples, 128);
        // The render moves the position on by the block (a repeated report keeps it running).
        EXPECT_NEAR(record->quarterPosition, c.hasContext ? 8.0 : 0.0, 0.05);
    }
}

TEST(Vst3Process, OutputBusesMapOntoTheEngineChannels)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    AM_ProcessRecord* record = p.getEngine()->getProcessRecord();

    AudioBlock stereo(64, 2);
    p.process(stereo.data);
    EXPECT_EQ(record->outputs[0], stereo.pointers[0]);
    EXPECT_EQ(record->outputs[1], stereo.pointers[1]);
    EXPECT_EQ(p.channelKindRow(2)[0], 0);
    EXPECT_EQ(p.channelKindRow(2)[1], 1);
    EXPECT_EQ(p.channelKindRow(2)[2], 8);
    EXPECT_FALSE(p.channelMapFailed());
    // The engine reads the speaker kinds from the processor's rows.
    SarvoPro_AudioMan& engine = *p.getEngine();
    for (std::int32_t bus = 0; bus < 3; ++bus)
        EXPECT_EQ(engine.getPluginInterfaceChannelMap(bus), p.channelKindRow(bus)) << bus;

    // A mono bus feeds both engine channels from its one buffer.
    Vst::SpeakerArrangement mono = Vst::kSpeakerM;
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &mono, 1), kResultOk);
    AudioBlock one(64, 1);
    p.process(one.data);
    EXPECT_EQ(record->outputs[0], one.pointers[0]);
    EXPECT_EQ(record->outputs[1], one.pointers[0]);

    // More buffers than the arrangement has speakers cannot be mapped: the engine keeps its
    // default order for that block, and the next block maps anew.
    AudioBlock three(64, 3);
    p.process(three.data);
    EXPECT_TRUE(p.channelMapFailed());
    for (std::int32_t bus = 0; bus < 3; ++bus)
        EXPECT_EQ(engine.getPluginInterfaceChannelMap(bus), nullptr) << bus;
    p.process(one.data);
    EXPECT_FALSE(p.channelMapFailed());
    EXPECT_EQ(engine.getPluginInterfaceChannelMap(2), p.channelKindRow(2));
}

// A host that asks for quad gets 5.0 without its centre: the engine renders in quad order
// from then on and is asked once to leave the centre out.
TEST(Vst3Process, AnAdaptedQuadReachesTheEngineAsQuadLayoutAndOneNoCentreRequest)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    AM_ProcessDescription& d = *p.getEngine()->getProcessDescription();
    AM_ProcessRecord* record = p.getEngine()->getProcessRecord();
    // Only an engine of five channels or more renders 5.0.
    const std::int32_t outputs = d.numOutputs;
    d.numOutputs = 6;
    Vst::SpeakerArrangement quad = 51, fivePointZero = 55;
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &quad, 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(nullptr, 0, &fivePointZero, 1), kResultOk);
    d.numOutputs = outputs;

    AudioBlock block(64, 5);
    p.process(block.data);
    EXPECT_EQ(record->quadLayout, 1);
    EXPECT_EQ(record->noCentreRequest, 1);
    EXPECT_EQ(record->noLfeRequest, 0);
    record->noCentreRequest = 0; // the engine took the request
    p.process(block.data);
    EXPECT_EQ(record->quadLayout, 1) << "the layout holds for every block";
    EXPECT_EQ(record->noCentreRequest, 0) << "the request is handed over once";
}

TEST(Vst3Process, BlockWithoutOutputRendersNothingAndKeepsTheMeterQueue)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    p.parameterChanged(0, 0.5f);
    AudioBlock block;
    block.data.numOutputs = 0;
    EXPECT_EQ(p.process(block.data), kResultOk);
    EXPECT_EQ(p.hostIntake().waitingParameterChanges(), 1);
    AM_AudioMan& engine = *p.getEngine();
    const std::uint64_t rendered = engine.getProcessRecord()->totalSamplesRendered;
    block.data.numOutputs = 1;
    block.data.numSamples = 0;
    p.process(block.data);
    EXPECT_EQ(p.hostIntake().waitingParameterChanges(), 1);
    EXPECT_EQ(engine.getProcessRecord()->totalSamplesRendered, rendered);
}

TEST(Vst3Process, MeterChangesOfHostVisibleParametersAreReportedAndCarriedPastAFullBlock)
{
    Plugin plugin;
    AM_VST3_Processor& p = *plugin.processor;
    SarvoPro_AudioMan& engine = *p.getEngine();
    const int32 visible = continuousParameter(engine);
    ASSERT_GE(visible, 0);
    const AM_ParamInfo* r = engine.getParamInfo(visible, true);
    int32 hiddenIndex = -1;
    for (int32 i = 0; i < engine.getNumParams(false) && hiddenIndex < 0; ++i)
        if (const AM_ParamInfo* h = engine.getParamInfo(i, false); h && !(h->flags & kParam_Automatable))
            hiddenIndex = i;
    ASSERT_GE(hiddenIndex, 0);

    constexpr int32 kMany = 1100; // more than four blocks of reports
    p.parameterChanged(r->ParamID, r->maxValue);
    p.parameterChanged(hiddenIndex, 1.0f);
    for (int32 k = 0; k < kMany; ++k)
        p.parameterChanged(r->ParamID, r->minValue);
    EXPECT_EQ(p.hostIntake().waitingParameterChanges(), kMany + 2);

    // Each block hands the host its share and keeps the rest for the next; none is lost.
    std::vector<double> heard;
    std::vector<std::size_t> perBlock;
    for (int b = 0; b < 6; ++b)
    {
        ParameterChanges out;
        AudioBlock block;
        block.data.outputParameterChanges = &out;
        p.process(block.data);
        perBlock.push_back(out.queues.size());
        for (const auto& q : out.queues)
        {
            // Only the visible parameter, one point at offset 0.
            EXPECT_EQ(q->id, static_cast<uint32>(visible));
            ASSERT_EQ(q->points.size(), 1u);
            EXPECT_EQ(q->points[0].first, 0);
            heard.push_back(q->points[0].second);
        }
    }
    const auto share = static_cast<std::size_t>(AM_HostIntake::kReportsPerBlock);
    EXPECT_EQ(perBlock, (std::vector<std::size_t>{share - 1, share, share, share, kMany + 2 - 4 * share, 0}));
    EXPECT_EQ(p.hostIntake().waitingParameterChanges(), 0);
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(kMany + 1));
    EXPECT_DOUBLE_EQ(heard.front(), 1.0);
    EXPECT_DOUBLE_EQ(heard.back(), 0.0);
}

TEST(Vst3Process, ExportedProcessRunsTheSameStepsAndAnswersZero)
{
    Plugin plugin;
    AudioBlock block(32);
    Vst::ProcessContext context{};
    context.tempo = 90.0;
    context.timeSigNumerator = 6;
    context.timeSigDenominator = 8;
    block.data.processContext = &context;
    EXPECT_EQ(AM_VST3_Processor::VST3Process(plugin.processor, block.data), 0);
    EXPECT_DOUBLE_EQ(plugin.processor->getEngine()->getProcessRecord()->tempo, 90.0);
    EXPECT_FLOAT_EQ(plugin.processor->getEngine()->getProcessRecord()->quartersPerBar, 3.0f);
}

} // namespace

namespace
{
using namespace Steinberg;
using namespace vst3test;

// The processor's event step alone, so the engine's intake can be read before a render.
struct EventStep : AM_VST3_Processor
{
    using AM_VST3_Processor::AM_VST3_Processor;
    void events(Vst::ProcessData& data) { processInputEvents(data); }
    void parameters(Vst::ProcessData& data) { processInputParameterChanges(data, true); }
};

TEST(Vst3Process, AutomatedControllerIsNotSentAgainWhenTheHostEchoesIt)
{
    HostApplication host;
    auto* p = new EventStep(0x764B736D);
    ASSERT_EQ(p->initialize(&host), kResultOk);
    AM_EventPool& pool = p->getEngine()->eventPool;
    // What the engine queued for itself while it started (its sustain re-sends) goes first.
    pool.swap();
    const Vst::ParamID modWheel = 200000 + 16 * 1 + 0;

    ParameterChanges changes;
    changes.set(modWheel, 1.0);
    Vst::ProcessData data{};
    data.inputParameterChanges = &changes;
    p->parameters(data);
    EXPECT_EQ(pool.pendingCount(), 1);
    p->setParamNormalized(modWheel, 1.0); // the host's echo of its own automation
    EXPECT_EQ(pool.pendingCount(), 1);
    p->setParamNormalized(modWheel, 0.5); // a change from the host's controls
    EXPECT_EQ(pool.pendingCount(), 2);
    p->setParamNormalized(200000 + 16 * 129, 0.25); // pitch bend, straight to the engine
    ASSERT_EQ(pool.pendingCount(), 3);
    pool.swap();
    EXPECT_EQ(pool.begin()[2].type, AMET_PitchBend);
    EXPECT_FLOAT_EQ(pool.begin()[2].field2, -0.5f);
    p->terminate();
    static_cast<Vst::IComponent*>(p)->release();
}

TEST(Vst3Process, NoteEventsReachTheEngineWithChannelPitchAndVelocity)
{
    HostApplication host;
    auto* p = new EventStep(0x764B736D);
    ASSERT_EQ(p->initialize(&host), kResultOk);
    EventList list;
    list.noteOn(20, 60, 0.5f, 7);                // channel out of range: 0
    list.noteOn(3, 60, 1.0f, 9, 50.0f);          // +50 cents: 60.5
    list.noteOn(3, 200, 1.0f, 0, std::nanf("")); // pitch clamped, no tuning
    list.noteOff(3, 60, 11);                     // the tuned note at key 60; no release velocity
    Vst::Event pressure{};
    pressure.type = Vst::Event::kPolyPressureEvent;
    pressure.sampleOffset = 12;
    pressure.polyPressure = {5, 64, 0.25f, -1};
    list.events.push_back(pressure);
    Vst::Event chord{};
    chord.type = Vst::Event::kChordEvent; // ignored
    list.events.push_back(chord);
    list.noteOff(3, 61, 500); // past the block: its last sample
    Vst::ProcessData data{};
    data.numSamples = 64;
    data.inputEvents = &list;
    AM_EventPool& pool = p->getEngine()->eventPool;
    // What the engine queued for itself while it started (its sustain re-sends) goes first.
    pool.swap();
    p->events(data);
    pool.swap();
    const struct
    {
        std::int32_t type, channel;
        float key, value;
        std::uint32_t time;
    } expected[] = {
        {AMET_Note, 0, 60.0f, 63.5f, 7},      {AMET_Note, 3, 60.5f, 127.0f, 9},
        {AMET_Note, 3, 127.0f, 127.0f, 0},    {AMET_Note, 3, 60.5f, 0.0f, 11},
        {AMET_Pressure, 5, 64.0f, 0.25f, 12}, {AMET_Note, 3, 61.0f, 0.0f, 63},
    };
    ASSERT_EQ(pool.size(), 6);
    // The engine schedules host events after its own fixed event delay.
    const std::uint32_t delay = pool.begin()[0].timestamp - expected[0].time;
    for (std::int32_t i = 0; i < pool.size(); ++i)
    {
        const AM_MidiEvent& e = pool.begin()[i];
        EXPECT_EQ(e.type, expected[i].type) << i;
        EXPECT_EQ(e.id, expected[i].channel) << i;
        EXPECT_FLOAT_EQ(e.field1, expected[i].key) << i;
        EXPECT_FLOAT_EQ(e.field2, expected[i].value) << i;
        EXPECT_EQ(e.timestamp, expected[i].time + delay) << i;
    }
    p->terminate();
    static_cast<Vst::IComponent*>(p)->release();
}

} // namespace
