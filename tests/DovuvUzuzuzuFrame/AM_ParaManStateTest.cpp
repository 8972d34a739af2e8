/*
 * Checks how the parameter manager saves, restores and reports its state. A snapshot is a run of
 * records, each with a 16-bit size, a 16-bit id and data padded to 4 bytes, closed by a size of 0;
 * the tests walk that layout with their own reader. The rig builds an engine with a smoothed, an
 * integer, a complex and a plain float parameter and looks up their ids after setup. Further tests
 * cover chunks for marked complex parameters, meter reports and the order of the host's list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AM_FrameLogCapture.h"
#include "AM_ParaManTestEngine.h"

namespace
{
// Puts the value together from single bytes, low byte first, so neither alignment nor the
// machine's byte order matters.
std::uint32_t u16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

struct StateRig
{
    ParaManTestEngine engine;
    ParaManTestModule* osc = nullptr;
    std::int32_t vol = 0, mode = 0, blob = 0, tune = 0;

    // The order of the addParam calls fixes the indexes that the tests pass to cellFloat, cellInt
    // and params: Vol 0, Mode 1, Blob 2, Tune 3.
    StateRig()
    {
        osc = engine.addModule("Osc: Oscillator");
        osc->addParam("Vol", kParamKind_Float, 0, 1, 0, kParam_Smoothed | kParam_Automatable);
        osc->addParam("Mode", kParamKind_Int, 0, 5, 0, kParam_Automatable);
        osc->addParam("Blob", kParamKind_Complex, 0, 6, 0, 0);
        osc->addParam("Tune", kParamKind_Float, -12, 12, 0, kParam_Automatable);
        engine.setup();
        vol = engine.id("Osc", "Vol");
        mode = engine.id("Osc", "Mode");
        blob = engine.id("Osc", "Blob");
        tune = engine.id("Osc", "Tune");
    }
    AM_ParaMan& pm() { return *engine.paraMan; }
};

// Walks a snapshot's records; answers (id, size, offset of data).
struct Record
{
    std::uint32_t id, size;
    std::int32_t data;
};
std::vector<Record> records(const std::uint8_t* p, std::int32_t length)
{
    std::vector<Record> out;
    std::int32_t k = 0;
    while (k + 4 <= length && u16(p + k) != 0)
    {
        out.push_back({u16(p + k + 2), u16(p + k), k + 4});
        // The stored size leaves out the padding. Size 6 rounds up to 8, and with the 4-byte
        // header the walk moves on by 12.
        k += 4 + static_cast<std::int32_t>((u16(p + k) + 3) & ~3u);
    }
    return out;
}
} // namespace

TEST(ParaManSnapshot, EmptyManagerGivesProgramRecordAndEnd)
{
    ParaManTestEngine engine; // never set up: no parameters
    std::int32_t length = 0;
    const std::uint8_t* p = engine.paraMan->getStateSnapshot(&length);
    EXPECT_EQ(length, 28);
    EXPECT_EQ(u16(p), 4u);
    EXPECT_EQ(u16(p + 2), 0xFFFFu);
    // The program record takes 4 header bytes and 4 data bytes, so the closing size of 0 sits at
    // offset 8.
    EXPECT_EQ(u16(p + 8), 0u);
}

TEST(ParaManSnapshot, RoundTripKeepsLockedParametersAndPadsComplexRecords)
{
    StateRig rig;
    AM_ParaMan& pm = rig.pm();
    pm.setParam(rig.vol, 0.75f, 0.0f, false); // a running ramp saves its target
    pm.setParam(rig.mode, 4.0f, 0.0f, true);
    pm.setParam(rig.tune, -3.0f, 0.0f, true);
    const char bytes[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    pm.setParameterValueComplex(rig.blob, bytes, 6);
    pm.setProgram(7, true);

    std::int32_t length = 0;
    const std::uint8_t* p = pm.getStateSnapshot(&length);
    const std::vector<std::uint8_t> saved(p, p + length);
    const auto list = records(saved.data(), length);
    bool sawBlob = false;
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k].id == static_cast<std::uint32_t>(rig.blob))
        {
            sawBlob = true;
            EXPECT_EQ(list[k].size, 6u);
            ASSERT_LT(k + 1, list.size());
            EXPECT_EQ(list[k + 1].data - list[k].data, 12)
                << "6 bytes and 2 padding bytes, then the next header";
        }
    EXPECT_TRUE(sawBlob);
    for (const Record& r : list)
    {
        // Ids from 0xFFF1 up, such as the program record's 0xFFFF, are not looked up as
        // parameters.
        const AM_ParamInfo* info = r.id < 0xFFF1 ? pm.getParamInfo(static_cast<std::int32_t>(r.id)) : nullptr;
        if (info)
        {
            EXPECT_EQ(info->flags & (kParam_InstanceSetting | kParam_DisplayOnly | kParam_Hidden), 0u) << info->longName;
        }
    }

    pm.setParam(rig.vol, 0.0f, 0.0f, true);
    pm.setParam(rig.mode, 1.0f, 0.0f, true);
    pm.setParam(rig.tune, 5.0f, 0.0f, true);
    std::memset(rig.osc->params[2]->cell, 0, 6);
    pm.setProgram(0, true);
    // The lock comes after Tune is set to 5, while the snapshot holds -3, so a restore that
    // ignored the lock would show.
    pm.runCommand("lock Parameter", std::to_string(rig.tune).c_str());

    rig.engine.messages.clear();
    pm.setStateSnapshot(saved.data(), length);
    EXPECT_EQ(rig.osc->cellFloat(0), 0.75f);
    EXPECT_FALSE(pm.isSmoothingActive(rig.vol)) << "a snapshot applies every value at once";
    EXPECT_EQ(rig.osc->cellInt(1), 4);
    EXPECT_EQ(std::memcmp(rig.osc->params[2]->cell, bytes, 6), 0);
    EXPECT_EQ(rig.osc->cellFloat(3), 5.0f) << "locked parameters keep their values";
    EXPECT_EQ(rig.engine.processCells.programNumber, 7);
    ASSERT_GE(rig.engine.messages.size(), 2u);
    // Message 90 brackets the restore: argument 0 comes first, and 23941, the number that the Rev
    // parameter holds, comes last.
    EXPECT_EQ(rig.engine.messages.front(), (std::pair<std::uint32_t, std::int32_t>(90, 0)));
    EXPECT_EQ(rig.engine.messages.back(), (std::pair<std::uint32_t, std::int32_t>(90, 23941)));

    // The ramp step after a snapshot only resets the suspended count.
    pm.setParam(rig.vol, 0.5f, 0.0f, false);
    // Smoothing is still suspended here, so even a set without the immediate flag starts no ramp
    // until rampStep has run.
    EXPECT_FALSE(pm.isSmoothingActive(rig.vol));
    pm.rampStep();
    pm.setParam(rig.vol, 0.0f, 0.0f, false);
    EXPECT_TRUE(pm.isSmoothingActive(rig.vol));
}

TEST(ParaManSnapshot, RecordsPastTheGivenLengthAreNotRead)
{
    StateRig rig;
    AM_ParaMan& pm = rig.pm();
    pm.setParam(rig.tune, 2.0f, 0.0f, true);
    std::int32_t length = 0;
    const std::uint8_t* p = pm.getStateSnapshot(&length);
    std::vector<std::uint8_t> saved(p, p + length);
    std::int32_t tuneData = -1;
    for (const Record& r : records(saved.data(), length))
        if (r.id == static_cast<std::uint32_t>(rig.tune)) tuneData = r.data;
    ASSERT_GT(tuneData, 0);
    pm.setParam(rig.tune, 9.0f, 0.0f, true);
    AM_FrameLogCapture log;
    // The record's header is whole but its data is cut after 2 bytes. The record is dropped as a
    // unit and Tune keeps 9.
    pm.setStateSnapshot(saved.data(), tuneData + 2); // ends inside the record's data
    EXPECT_EQ(rig.osc->cellFloat(3), 9.0f);
    EXPECT_EQ(log.count("runs past the end"), 1);
}

TEST(ParaManChunks, MarkedComplexParametersInOrder)
{
    StateRig rig;
    AM_ParaMan& pm = rig.pm();
    const char bytes[6] = {1, 2, 3, 4, 5, 6};
    pm.setParameterValueComplex(rig.blob, bytes, 6);
    pm.markChunk(rig.blob);
    pm.markChunk(AM_ParaMan::kCoreN);
    std::vector<std::uint8_t> block(256, 0xEE);
    const std::int32_t n = pm.writeComplexChunks(block.data());
    // A chunk is a 16-byte header and its data. The 64 bytes of kCoreN come first although it was
    // marked second, so the blob's header starts at 80 and its data at 96. The last 6 bytes get no
    // padding: 102 in all.
    ASSERT_EQ(n, (16 + 64) + (16 + 6));
    EXPECT_EQ(std::memcmp(block.data(), "cbMA", 4), 0);
    EXPECT_EQ(block[4], 64);
    EXPECT_EQ(std::memcmp(block.data() + 80, "cbMA", 4), 0);
    EXPECT_EQ(std::memcmp(block.data() + 96, bytes, 6), 0);
    EXPECT_EQ(pm.writeComplexChunks(block.data()), 0) << "the marks are consumed";
}

TEST(ParaManMeters, ListenerHearsChangesOnce)
{
    StateRig rig;
    struct Listener : AM_ParameterChangeListener
    {
        std::vector<std::pair<std::int32_t, float>> heard;
        void parameterChanged(std::int32_t id, float value) override { heard.emplace_back(id, value); }
    } listener;
    AM_ParaMan& pm = rig.pm();
    pm.setChangeListener(&listener);
    pm.setMeterInterval(100);
    // 99 stays one short of the interval and the next tick of 1 completes it. The full interval
    // after that finds the same value and reports nothing new.
    pm.meterTick(99);
    EXPECT_TRUE(listener.heard.empty());
    rig.engine.engineCells.outVU = -6.0f;
    pm.meterTick(1);
    pm.meterTick(100);
    std::int32_t outVU = 0;
    for (const auto& [id, v] : listener.heard)
        if (id == AM_ParaMan::kOutVU)
        {
            ++outVU;
            EXPECT_EQ(v, -6.0f);
        }
    EXPECT_EQ(outVU, 1);
}

TEST(ParaManMeters, LevelsBlockAndComplexQueue)
{
    StateRig rig;
    AM_ParaMan& pm = rig.pm();
    rig.engine.levels[0][0] = 0.5f;
    rig.engine.levels[1][0] = -1.0f;
    rig.engine.levels[0][1] = 0.0005f;
    rig.engine.levels[1][1] = 2.0f;
    const auto* levels = static_cast<const std::uint8_t*>(pm.getParameterData(AM_ParaMan::kLevels));
    ASSERT_NE(levels, nullptr);
    // Two levels share a byte, levels[0] in the high half and levels[1] in the low half. 0.5 gives
    // 8 and -1 gives 0, hence 0x80; 0.0005 still shows as 1 and 2.0 stops at 15, hence 0x1F.
    EXPECT_EQ(levels[0], 0x80);
    EXPECT_EQ(levels[1], 0x1F);
    EXPECT_EQ(rig.engine.meterCountdown, 2000);

    pm.queueComplexUpdate(rig.blob);
    pm.queueComplexUpdate(rig.blob);
    // Reading kUpdCplx takes an id off the queue. The blob was queued twice but comes out once,
    // and 0 means the queue is empty.
    auto next = [&] { return *static_cast<const std::int32_t*>(pm.getParameterData(AM_ParaMan::kUpdCplx)); };
    EXPECT_EQ(next(), rig.blob);
    EXPECT_EQ(next(), 0);
}

TEST(ParaManHostList, SortedByHostOrderThenId)
{
    ParaManTestEngine engine;
    ParaManTestModule* m = engine.addModule("Flt: Filter");
    m->addParam("A", kParamKind_Float, 0, 1, 0, kParam_Automatable);
    m->addParam("B", kParamKind_Float, 0, 1, 0, kParam_Automatable);
    m->params[0]->info.automationSlot = 5;
    m->params[1]->info.automationSlot = 3;
    engine.setup();
    const std::int32_t a = engine.id("Flt", "A");
    const std::int32_t b = engine.id("Flt", "B");
    AM_ParaMan& pm = *engine.paraMan;
    // Slot 3 sorts before slot 5, so B stands directly ahead of A although it was added later.
    // SBase has no automatable flag and gets index -1.
    EXPECT_EQ(pm.getParamInfo(b)->hostIndex, pm.getParamInfo(a)->hostIndex - 1);
    EXPECT_EQ(pm.getHostList()[pm.getParamInfo(a)->hostIndex], a);
    EXPECT_EQ(pm.getParamInfo(AM_ParaMan::kSBase)->hostIndex, -1);
    pm.setParam(b, 0.5f, 0.0f, true);
    EXPECT_EQ(pm.getParamValue(pm.getParamInfo(b)->hostIndex, true), 0.5f);
}
