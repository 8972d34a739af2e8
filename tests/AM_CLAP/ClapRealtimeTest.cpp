// The audio thread's work allocates nothing, takes no lock and writes nothing to the debug
// log: blocks with notes, note expressions, host parameter values and modulation, MIDI
// (RPN and MPE sequences, bank and program changes), transport, editor changes, state loads
// and resets between blocks, engine-side parameter reports and ended voices, in steady state.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "ClapTestRig.h"
#include "DovuvUzuzuzuFrame/AM_AllocationCounter.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "tests/support/TempFolder.h"

using namespace clap_test_host;

TEST(ClapRealtime, ProcessAllocatesNothing)
{
    ClapRig rig;
    rig.start(48000, 512);
    AM_CLAP_Plugin& plugin = rig.plugin();
    const clap_plugin_t* p = rig.instance->get();
    SarvoPro_AudioMan& engine = rig.engine();

    const AM_ParamInfo* target = nullptr;
    for (std::int32_t k = 0; k < engine.getNumParams(true) && !target; ++k)
    {
        const AM_ParamInfo* info = engine.getParamInfo(k, true);
        if (info && info->kindLow() != kParamKind_Complex && info->maxValue > info->minValue &&
            !(info->flags & kParam_Locked))
            target = info;
    }
    ASSERT_NE(target, nullptr);
    const clap_id hid = static_cast<clap_id>(target->hostIndex);

    // Everything the host hands over is built before counting starts.
    EventList events;
    clap_event_transport_t t{};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 128.0;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    events.transport(0, t);
    events.noteOn(0, 60, 0.8, 0, 1);
    events.noteExpression(10, CLAP_NOTE_EXPRESSION_TUNING, 60, 0.5);
    events.noteOn(20, 64, 0.8, 0, 2);
    events.paramValue(30, hid, target->minValue);
    events.paramMod(40, hid, 0.1, 60, 0);
    events.midi(50, 0xB0, 1, 64);
    events.midi(60, 0xE0, 0, 80);
    // Bank select and program change (no programs in this bank: nothing to switch to).
    events.midi(70, 0xB0, 0, 1);
    events.midi(80, 0xC0, 3, 0);
    // Pitch-bend range of 12 semitones (RPN 0), then an MPE zone of 15 channels (RPN 6) and
    // a member channel's bend, pressure and timbre.
    for (const auto& [cc, value] :
         {std::pair{101, 0}, {100, 0}, {6, 12}, {38, 0}, {101, 0}, {100, 6}, {6, 15}})
        events.midi(90, 0xB0, static_cast<std::uint8_t>(cc), static_cast<std::uint8_t>(value));
    events.noteOn(100, 67, 0.7, 2, 3);
    events.midi(110, 0xE2, 0, 72);
    events.midi(120, 0xD2, 90, 0);
    events.midi(130, 0xB2, 74, 80);
    events.noteOff(300, 60);
    events.noteOff(511, -1, -1);

    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t out{};
    out.data32 = channels;
    out.channel_count = 2;
    int pushed = 0;
    clap_output_events_t outEvents{&pushed, [](const clap_output_events_t* l, const clap_event_header_t*)
                                   {
                                       ++*static_cast<int*>(l->ctx);
                                       return true;
                                   }};
    clap_process_t proc{};
    proc.frames_count = 512;
    proc.transport = &t;
    proc.audio_outputs = &out;
    proc.audio_outputs_count = 1;
    proc.in_events = events.input();
    proc.out_events = &outEvents;

    std::vector<std::uint8_t> state;
    ASSERT_TRUE(rig.instance->saveState(state));

    rig.host.audioThread = std::this_thread::get_id();
    for (int warm = 0; warm < 4; ++warm)
        ASSERT_EQ(p->process(p, &proc), CLAP_PROCESS_CONTINUE);

    std::int64_t allocations = 0, locks = 0;
    const std::uint64_t logCalls = AM_RealtimeLog::debugLogCalls();
    for (int block = 0; block < 50; ++block)
    {
        if (block % 10 == 5)
        {
            ASSERT_TRUE(rig.instance->loadState(state)); // main thread, between blocks
        }
        // A host's reset between blocks: the next block ends every voice and starts anew.
        if (block % 10 == 7) p->reset(p);
        // Main-thread and engine-side traffic the block drains.
        plugin.editorDoor().beginGesture(target->ParamID);
        plugin.editorDoor().setValue(target->ParamID, target->maxValue);
        plugin.editorDoor().endGesture(target->ParamID);
        AM_AllocationCounter::begin();
        plugin.parameterChanged(target->ParamID, 0.25f);
        AM_CLAP_Plugin::audioManHostCallback(9, 65536 + 60, &plugin, 0);
        AM_CLAP_Plugin::audioManHostCallback(10, 16 * 65536 + 3, &plugin, 0);
        p->process(p, &proc);
        proc.frames_count = block % 3 == 0 ? 0 : 512; // empty blocks too
        allocations += AM_AllocationCounter::end();
        locks += AM_AllocationCounter::locks();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(AM_RealtimeLog::debugLogCalls() - logCalls, 0u) << "debug-log calls on the audio thread";
    EXPECT_GT(pushed, 0);
    rig.host.audioThread = {};
}

// A host processing silence is the engine at rest: with the user's log file present, a
// minute of it writes no line per block (the log would reach its cap within minutes).
TEST(ClapRealtime, AMinuteOfSilenceWritesNoLinePerBlock)
{
    TempFolder desktop;
    const std::string logFile = desktop.file("SarvoPro.log");
    std::ofstream(logFile).close();
    AM_STD::LogTesting::reset(desktop.path.string());
    const auto lines = [&]
    {
        AM_RealtimeLog::flush();
        std::ifstream in(logFile);
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    };
    {
        ClapRig rig;
        rig.start(48000, 512);
        for (int b = 0; b < 100; ++b)
            rig.instance->process(512);
        const auto before = lines();
        constexpr int kBlocks = 48000 * 60 / 512;
        for (int b = 0; b < kBlocks; ++b)
        {
            rig.instance->process(512);
            rig.instance->left.clear();
            rig.instance->right.clear();
            // The main thread hands the render's lines to the log about this often.
            if (b % 8 == 0) AM_RealtimeLog::flush();
        }
        EXPECT_LT(lines() - before, 10) << "lines written in a minute of silence";
    }
    AM_STD::LogTesting::resetToUserDesktop();
}
