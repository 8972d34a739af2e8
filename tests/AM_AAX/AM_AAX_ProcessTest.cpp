#include "tests/AM_AAX/AM_AAX_TestHost.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "AM_AAX/AM_AAX_Process.h"
#include "tests/DovuvUzuzuzuFrame/AM_AllocationCounter.h"
#include "tests/support/WaitFor.h"

namespace
{
constexpr std::int32_t kBlock = 64;

using HostBlock = AM_AAX_HostBlock<kBlock>;

TEST(AM_AAX_Process, StereoBlockPassesMidiTransportAndChannelsToTheEngine)
{
    Instance in;
    HostBlock block(in, 2);
    block.addNote(5, 0x90, 60, 100);
    block.addNote(9, 0xB1, 7, 99);
    block.transport.tempo = 90.0;
    block.transport.ticks = 960 * 10;
    block.transport.beat = 3;
    block.transport.displayTick = 480;
    block.transport.numerator = 3;
    block.transport.denominator = 4;
    block.run(AAX_eStemFormat_Stereo);

    ASSERT_EQ(block.midiOut.posted.size(), 2u);
    EXPECT_EQ(block.midiOut.posted[0].mData[1], 60);
    RecordingEngine& engine = *in.effect.recording();
    ASSERT_GE(engine.eventCount, 2);
    EXPECT_EQ(engine.events[0].type, AMET_Note);
    EXPECT_EQ(engine.events[0].field1, 60.0f);
    EXPECT_EQ(engine.events[0].field2, 100.0f);
    EXPECT_EQ(engine.events[0].timestamp, 5u);
    // Controllers go through the engine's controller handler, which scales them to 0..1.
    EXPECT_EQ(engine.events[1].type, AMET_Controller);
    EXPECT_EQ(engine.events[1].id, 1);
    EXPECT_EQ(engine.events[1].field1, 7.0f);
    EXPECT_FLOAT_EQ(engine.events[1].field2, 99.0f / 127.0f);

    const AM_ProcessRecord& r = *engine.getProcessRecord();
    EXPECT_EQ(r.inputs[0], block.hostIn(0));
    EXPECT_EQ(r.inputs[1], block.hostIn(1));
    EXPECT_EQ(r.outputs[0], block.hostOut(0));
    EXPECT_EQ(r.outputs[1], block.hostOut(1));
    EXPECT_EQ(r.outputs[2], nullptr);
    EXPECT_EQ(r.sideChainInputs[0], nullptr); // index 0: no side chain
    EXPECT_EQ(r.numSamples, kBlock);
    EXPECT_EQ(r.tempo, 90.0);
    EXPECT_FLOAT_EQ(r.quartersPerBar, 3.0f);
    // 10 quarters in; the bar began 2 beats and half a quarter earlier.
    EXPECT_DOUBLE_EQ(r.hostQuarter, 10.0);
    EXPECT_NEAR(r.prevBarStart == 0.0 ? r.barStartPosition : r.barStartPosition, 10.0 - (0.5 + 2.0), 1e-9);
}

TEST(AM_AAX_Process, MonoFeedsOneHostChannelToBothEngineSlots)
{
    Instance in;
    HostBlock block(in, 1);
    block.run(AAX_eStemFormat_Mono);
    const AM_ProcessRecord& r = *in.engine().getProcessRecord();
    EXPECT_EQ(r.inputs[0], block.hostIn(0));
    EXPECT_EQ(r.inputs[1], block.hostIn(0));
    EXPECT_EQ(r.outputs[0], block.hostOut(0));
    EXPECT_EQ(r.outputs[1], block.hostOut(0));
}

TEST(AM_AAX_Process, QuadReadsSilenceInTheCentreSlotsAndSurroundsAfterThem)
{
    Instance in;
    HostBlock block(in, 4);
    block.run(AAX_eStemFormat_Quad);
    const AM_ProcessRecord& r = *in.engine().getProcessRecord();
    ASSERT_NE(r.inputs[2], nullptr);
    ASSERT_NE(r.inputs[3], nullptr);
    for (std::int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(r.inputs[2][i] + r.inputs[3][i], 0.0f);
    EXPECT_EQ(r.inputs[4], block.hostIn(2));
    EXPECT_EQ(r.inputs[5], block.hostIn(3));
    EXPECT_EQ(r.outputs[2], nullptr);
    EXPECT_EQ(r.outputs[3], nullptr);
    EXPECT_EQ(r.outputs[4], block.hostOut(2));
    EXPECT_EQ(r.outputs[5], block.hostOut(3));
}

// Quad is 5.1 without centre and LFE in quad order: the record says so for every quad
// block, and another format's block takes the quad layout back.
TEST(AM_AAX_Process, QuadBlocksSetTheQuadSwitchesAndOtherFormatsClearTheLayout)
{
    Instance in;
    HostBlock block(in, 4);
    AM_ProcessRecord& r = *in.engine().getProcessRecord();
    r.noCentreRequest = r.noLfeRequest = 0; // as the engine leaves them once taken
    block.run(AAX_eStemFormat_Quad);
    EXPECT_EQ(r.noCentreRequest, 1);
    EXPECT_EQ(r.noLfeRequest, 1);
    EXPECT_EQ(r.quadLayout, 1);
    block.run(AAX_eStemFormat_Stereo);
    EXPECT_EQ(r.quadLayout, 0);
}

// A quad block longer than the zeros at hand reads none in its centre and LFE slots and
// allocates nothing; the main thread's next tick grows the zeros, and the next such block
// reads zeros of its whole length.
TEST(AM_AAX_Process, ALongerQuadBlockGrowsTheZerosOnTheMainThread)
{
    constexpr std::int32_t kLong = AM_AAX_Process::kSilenceLength + 4096;
    Instance in;
    auto block = std::make_unique<AM_AAX_HostBlock<kLong>>(in, 4);
    ASSERT_GE(AM_AAX_Process::silenceLength(), AM_AAX_Process::kSilenceLength) << "laid in by the reset";
    const AM_ProcessRecord& r = *in.engine().getProcessRecord();
    const bool firstTime = AM_AAX_Process::silenceLength() < kLong;
    if (firstTime)
    {
        AM_AllocationCounter::begin();
        block->run(AAX_eStemFormat_Quad);
        EXPECT_EQ(AM_AllocationCounter::end(), 0);
        EXPECT_EQ(r.inputs[2], nullptr);
        EXPECT_EQ(r.inputs[3], nullptr);
        EXPECT_GE(AM_AAX_Process::silenceWanted(), kLong);
        in.engine().timerTick(true);
    }
    EXPECT_GE(AM_AAX_Process::silenceLength(), kLong);
    block->run(AAX_eStemFormat_Quad);
    ASSERT_NE(r.inputs[2], nullptr);
    ASSERT_NE(r.inputs[3], nullptr);
    for (std::int32_t i = 0; i < kLong; ++i)
        ASSERT_EQ(r.inputs[2][i] + r.inputs[3][i], 0.0f) << i;
    EXPECT_EQ(r.inputs[4], block->hostIn(2));
}

TEST(AM_AAX_Process, TransportGapsFallBackToTheDefaults)
{
    Instance in;
    HostBlock block(in, 2);
    block.transport.tempo = 0.0;
    block.transport.ticksPerQuarter = 0;
    block.transport.ticks = 192 * 3;
    block.transport.numerator = 5;
    block.transport.denominator = 0;
    block.run(AAX_eStemFormat_Stereo);
    const AM_ProcessRecord& r = *in.engine().getProcessRecord();
    EXPECT_EQ(r.tempo, 120.0);
    EXPECT_FLOAT_EQ(r.quartersPerBar, 20.0f); // a denominator of 0 counts as 1
    EXPECT_DOUBLE_EQ(r.hostQuarter, 3.0);
}

TEST(AM_AAX_Process, BypassDelaysTheInputByTheLatencyAndStillTakesMidi)
{
    Instance in;
    HostBlock block(in, 2);
    const std::int32_t latency = in.engine().getProcessDescription()->latency;
    ASSERT_GT(latency, 0);
    ASSERT_LT(latency, kBlock);
    block.bypassWord = 1;
    block.addNote(0, 0x90, 64, 90);
    block.hostIn(0)[3] = 1.0f;
    block.hostIn(1)[7] = -0.5f;
    block.run(AAX_eStemFormat_Stereo);
    EXPECT_EQ(block.midiOut.posted.size(), 1u);
    EXPECT_EQ(in.effect.recording()->eventCount, 1);
    for (std::int32_t i = 0; i < kBlock; ++i)
    {
        EXPECT_EQ(block.hostOut(0)[i], i == 3 + latency ? 1.0f : 0.0f) << i;
        EXPECT_EQ(block.hostOut(1)[i], i == 7 + latency ? -0.5f : 0.0f) << i;
    }
}

// A block that comes while a load on another thread holds the engine touches nothing of
// it: its MIDI waits in the intake (still passed on to the MIDI output), its outputs let
// the last samples die away, and the next block plays the MIDI at its start.
TEST(AM_AAX_Process, ABlockBesideALoadKeepsItsMidiForTheNextBlock)
{
    Instance in;
    HostBlock block(in, 2);
    RecordingEngine& engine = *in.effect.recording();
    block.run(AAX_eStemFormat_Stereo);
    engine.eventCount = 0;
    std::atomic<bool> holding{false}, release{false};
    std::thread loader(
        [&]
        {
            const AM_AudioMan::RenderHold load(engine);
            holding = load.held();
            waitForFlag(release, std::chrono::seconds(3));
        });
    while (!holding)
        std::this_thread::yield();
    block.addNote(7, 0x90, 60, 100);
    block.hostOut(0)[5] = 0.25f;
    block.run(AAX_eStemFormat_Stereo);
    const std::int32_t reachedWhileHeld = engine.eventCount;
    release = true;
    loader.join();
    EXPECT_EQ(reachedWhileHeld, 0);
    EXPECT_EQ(block.midiOut.posted.size(), 1u);
    for (std::int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(block.hostOut(0)[i], 0.0f) << i; // the silent block before dies away from 0

    block.midiIn.stream.mBufferSize = 0;
    block.run(AAX_eStemFormat_Stereo);
    ASSERT_GE(engine.eventCount, 1);
    EXPECT_EQ(engine.events[0].type, AMET_Note);
    EXPECT_EQ(engine.events[0].field1, 60.0f);
    EXPECT_EQ(engine.events[0].timestamp, 0u);
}

double renderNote(Instance& in, std::int64_t* allocations)
{
    HostBlock block(in, 2);
    block.addNote(0, 0x90, 57, 110);
    double energy = 0.0;
    for (int b = 0; b < 200; ++b)
    {
        AM_AllocationCounter::begin();
        block.run(AAX_eStemFormat_Stereo);
        *allocations += AM_AllocationCounter::end();
        block.midiIn.stream.mBufferSize = 0;
        for (std::int32_t i = 0; i < kBlock; ++i)
            energy += static_cast<double>(block.hostOut(0)[i]) * block.hostOut(0)[i];
    }
    return energy;
}

TEST(AM_AAX_Process, ProcessingANoteAllocatesNothing)
{
    Instance in;
    std::int64_t allocations = 0;
    renderNote(in, &allocations);
    EXPECT_EQ(allocations, 0);
}

// A held note sounds through the native process procedure.
TEST(AM_AAX_Process, ANoteSoundsThroughTheProcessProcedure)
{
    Instance in;
    std::int64_t allocations = 0;
    EXPECT_GT(renderNote(in, &allocations), 1e-6);
}
} // namespace
