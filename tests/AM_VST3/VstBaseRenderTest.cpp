// The VST2-style render step: pins onto the engine's channels, host time onto its record.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AM_VST3/AM_VST_base.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "Vst3TestHost.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
using namespace vst3test;

struct Shell : AM_VST_base
{
    std::int32_t getCurrentProcessLevel() override { return level; }
    const AM_VST_TimeInfo* getTimeInfo(std::int32_t mask) override
    {
        // The mask is stored before the null check, so a test can see which fields were requested
        // even when no time is returned.
        askedMask = mask;
        return hasTime ? &time : nullptr;
    }
    std::int32_t level = 2;
    bool hasTime = false;
    AM_VST_TimeInfo time;
    std::int32_t askedMask = 0;
};

struct Pins
{
    // The outer vector gets its full size before any data pointer is taken, so the pointers stay
    // valid for the object's life. Each pin holds 64 samples, the longest block used here, and n =
    // 0 gives an empty pointer list.
    explicit Pins(int n) : buffers(static_cast<std::size_t>(n), std::vector<float>(64))
    {
        for (auto& b : buffers)
            pointers.push_back(b.data());
    }
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
};

TEST(VstBaseRender, PinsMapOntoMainSideChainAndOutputs)
{
    Plugin plugin;
    AM_ProcessRecord* record = plugin.processor->getEngine()->getProcessRecord();
    // Expected pins follow from the counts. With four inputs and two per bus, pins 0 and 1 are
    // main and 2 and 3 side chain. With two inputs and one per bus, pin 0 feeds both main channels
    // and pin 1 both side channels. A single output pin serves left and right alike.
    const struct
    {
        const char* what;
        bool surround;
        int inputs, maxPerBus, outputs;
        int main0, main1, side0, side1, out0, out1; // pin numbers, -1 null
    } cases[] = {
        {"stereo + side chain", false, 4, 2, 2, 0, 1, 2, 3, 0, 1},
        {"surround stereo + side chain", true, 4, 2, 2, 0, 1, 2, 3, 0, 1},
        {"surround mono + mono side", true, 2, 1, 2, 0, 0, 1, 1, 0, 1},
        {"one output pin", false, 0, 2, 1, -1, -1, -1, -1, 0, 0},
        {"surround one output pin", true, 2, 2, 1, 0, 1, -1, -1, 0, 0},
    };
    for (const auto& c : cases)
    {
        // A new shell for each row keeps callCount at exactly 1, while the engine and its record
        // are shared, so each row must also overwrite the pointers the previous row left there.
        Shell shell;
        shell.engine = plugin.processor->getEngine();
        shell.surroundAware = c.surround;
        shell.noInputs = c.inputs == 0;
        shell.numInputPins = c.inputs;
        shell.numOutputPins = c.outputs;
        shell.maxChannelsPerBus = c.maxPerBus;
        Pins in(c.inputs), out(c.outputs);
        shell.processReplacing23941(in.pointers.data(), out.pointers.data(), 64);
        auto pin = [](Pins& p, int i) { return i < 0 ? nullptr : p.pointers[static_cast<std::size_t>(i)]; };
        EXPECT_EQ(record->inputs[0], pin(in, c.main0)) << c.what;
        EXPECT_EQ(record->inputs[1], pin(in, c.main1)) << c.what;
        EXPECT_EQ(record->sideChainInputs[0], pin(in, c.side0)) << c.what;
        EXPECT_EQ(record->sideChainInputs[1], pin(in, c.side1)) << c.what;
        EXPECT_EQ(record->outputs[0], pin(out, c.out0)) << c.what;
        EXPECT_EQ(record->outputs[1], pin(out, c.out1)) << c.what;
        EXPECT_EQ(shell.callCount, 1);
        EXPECT_EQ(shell.askedMask, 0xAE06);
    }
}

TEST(VstBaseRender, HostTimeAndProcessLevel)
{
    Plugin plugin;
    AM_AudioMan& engine = *plugin.processor->getEngine();
    AM_ProcessRecord* record = engine.getProcessRecord();
    Shell shell;
    shell.engine = &engine;
    shell.numOutputPins = 2;
    Pins out(2);

    // A pending check makes this block read the process level: 4 switches the engine to render
    // mode 1, and the check is used up.
    shell.processLevelCheck = 1;
    shell.level = 4;
    shell.processReplacing23941(nullptr, out.pointers.data(), 64);
    EXPECT_EQ(engine.getRenderMode(), 1);
    EXPECT_EQ(shell.processLevelCheck, 0);
    // Offline mode asks again each block: the host went back to real time.
    shell.level = 2;
    shell.processReplacing23941(nullptr, out.pointers.data(), 64);
    EXPECT_EQ(engine.getRenderMode(), 0);
    // Without time information: 4/4 at 120 from the start.
    EXPECT_DOUBLE_EQ(record->tempo, 120.0);
    EXPECT_FLOAT_EQ(record->quartersPerBar, 4.0f);
    EXPECT_NEAR(record->quarterPosition, 0.0, 0.01);

    // The tempo of 0 must be replaced by 120, while the other fields pass through. A 7/8 bar lasts
    // 7 * 4 / 8 = 3.5 quarters.
    shell.hasTime = true;
    shell.time.tempo = 0.0;
    shell.time.timeSigNumerator = 7;
    shell.time.timeSigDenominator = 8;
    shell.time.ppqPos = 12.5;
    shell.time.barStartPos = 10.5;
    shell.time.flags = AM_VST_TimeInfo::kTransportPlaying | AM_VST_TimeInfo::kTransportCycleActive;
    // A block of 48 instead of 64 makes the new sample count visible in the record.
    shell.processReplacing23941(nullptr, out.pointers.data(), 48);
    EXPECT_DOUBLE_EQ(record->tempo, 120.0);
    EXPECT_FLOAT_EQ(record->quartersPerBar, 3.5f);
    EXPECT_NEAR(record->quarterPosition, 12.5, 0.01);
    EXPECT_DOUBLE_EQ(record->barStartPosition, 10.5);
    EXPECT_EQ(record->numSamples, 48);
    EXPECT_TRUE(shell.cycleActive);
    // A tempo no host can mean plays at 120, as in every format.
    shell.time.tempo = std::nan("");
    shell.processReplacing23941(nullptr, out.pointers.data(), 48);
    EXPECT_DOUBLE_EQ(record->tempo, 120.0);

    // No engine, or no samples: counted, nothing else.
    Shell idle;
    idle.processReplacing23941(nullptr, out.pointers.data(), 64);
    // An empty block must leave the record alone, so numSamples still reads 48 from the block
    // before.
    shell.processReplacing23941(nullptr, out.pointers.data(), 0);
    EXPECT_EQ(idle.callCount, 1);
    EXPECT_EQ(record->numSamples, 48);
}

} // namespace
