/*
 * Checks AM_ParaMod in two layers: the list of amounts a modulator keeps per key and channel, and
 * the processor base that adds an amount to a cell of a target module and takes it back. The list
 * tests talk to one modulator directly. The tests that look at cells share one order of calls:
 * register a parameter, make it the target, add an amount, call prepareSlots, run applyModulation,
 * read the cell, and call restoreAll where the base value has to return. The rig's engine supplies
 * the process record and the parameter table that both layers read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "AM_FrameLogCapture.h"
#include "AM_ParaModTestRig.h"
#include "DovuvUzuzuzuFrame/AM_ParaMod.h"

namespace
{
// Stands in for the voice allocator. A test writes channel and key of a voice into the arrays, and
// the modulator reads them back through getVoiceIds. The voice number indexes arrays of 16, so it
// has to stay below 16.
class FakeVoices : public iProcessableParamVoiceManager
{
public:
    bool getVoiceIds(std::int32_t voice, std::int32_t& channel, std::int32_t& key,
                     std::int32_t& noteId) override
    {
        // A negative voice is answered with false, the case in which the modulator has no note to
        // compare its entries with.
        if (voice < 0)
        {
            channel = key = -1;
            noteId = 0;
            return false;
        }
        channel = channels[voice];
        key = keys[voice];
        noteId = 100 + voice;
        return true;
    }
    std::int32_t channels[16] = {};
    std::int32_t keys[16] = {};
};

// Two modulators chained one behind the other, with one target module. The engine is declared
// first because the other members take its address; members are destroyed in reverse order, so it
// also outlives them.
struct Rig
{
    Rig()
    {
        // The order of registration fixes the module indices: target 0, first 1, second 2.
        // addParameter copies that index into the parameter record, so a module has to be
        // registered before it gets parameters.
        engine.addModule(&target);
        engine.addModule(&first);
        engine.addModule(&second);
    }
    ModTestEngine engine;
    ModTargetModule target{&engine, "VCF: Filter"};
    AM_ParaMod first{&engine, "PMod1: ParaMod 1", nullptr};
    AM_ParaMod second{&engine, "PMod2: ParaMod 2", &first};
    // A processor needs its block before setTargetParameter is called, since the target id is
    // written there as well as into the slot.
    ProcessorBlock firstBlock{first};
    ProcessorBlock secondBlock{second};
};
} // namespace

// The entry that fits the note most closely decides alone; amounts are not summed. With 0.2 for
// everything and 0.5 for key 60 on channel 0, a note 0/60 gets 0.5 and not 0.7, while 0/61 falls
// back to 0.2 although 0.5 is newer. If nothing fits, the amount is 0.
TEST(AM_ParaMod, BestMatchingEntryPerVoice)
{
    Rig rig;
    FakeVoices voices;
    rig.first.setVoiceInfoProvider(&voices);
    struct Case
    {
        std::vector<AM_ParaMod::ModValue> entries; // value, key, channel
        std::int32_t channel, key;
        float expected;
    };
    const Case cases[] = {
        {{{0.2f, -1, -1}, {0.5f, 60, 0}}, 0, 60, 0.5f},
        {{{0.2f, -1, -1}, {0.5f, 60, 0}}, 1, 61, 0.2f},
        {{{0.2f, -1, -1}, {0.5f, 60, 0}}, 0, 61, 0.2f},
        // A note's own amount refines the amount for its key on any channel.
        {{{0.3f, 60, -1}, {0.7f, 60, 0}}, 0, 60, 0.7f},
        {{{0.3f, 60, -1}, {0.7f, 60, 0}}, 2, 60, 0.3f},
        // The channel's amount refines the amount for every channel.
        {{{0.1f, -1, -1}, {0.4f, -1, 3}}, 3, 10, 0.4f},
        {{{0.4f, -1, 3}}, 4, 10, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Without the reset, entries of the case before would stay in the list and could match
        // this case's note.
        rig.first.reset();
        // ModValue lists value, key, channel, while addModValue takes channel, key, value, so the
        // fields are passed by name. Entries go in from wide to narrow, because a wider amount
        // added later would remove the narrower ones.
        for (const auto& e : c.entries)
            rig.first.addModValue(e.channel, e.key, e.value, 1);
        // The computation below asks for voice 2, so its channel and key are set here.
        voices.channels[2] = c.channel;
        voices.keys[2] = c.key;
        float cell = 0.0f;
        EXPECT_FLOAT_EQ(
            rig.first.computeModulation(&rig.target, 2, 0, 0, &rig.engine.record, &cell, rig.firstBlock.b),
            c.expected)
            << c.channel << "/" << c.key;
    }
    // Without voice information the newest amount counts.
    rig.first.setVoiceInfoProvider(nullptr);
    // The list still holds the last case's entry, 0.4 for channel 3. With the provider in place a
    // note on channel 4 got 0.0 from it; without one the channel is not compared and 0.4 comes
    // back.
    float cell = 0.0f;
    EXPECT_FLOAT_EQ(
        rig.first.computeModulation(&rig.target, 2, 0, 0, &rig.engine.record, &cell, rig.firstBlock.b), 0.4f);
    // The provider is back, but voice -1 makes getVoiceIds return false, which has to lead to the
    // same fallback as having no provider.
    rig.first.setVoiceInfoProvider(&voices);
    EXPECT_FLOAT_EQ(
        rig.first.computeModulation(&rig.target, -1, 0, 0, &rig.engine.record, &cell, rig.firstBlock.b),
        0.4f);
}

// -1 is the wildcard for channel or key. A new amount removes the entries it covers and is
// appended at the end, so the list stays ordered by age and holds no two entries for the same
// channel and key.
TEST(AM_ParaMod, NewAmountsReplaceTheAmountsTheyCover)
{
    Rig rig;
    AM_ParaMod& m = rig.first;
    m.addModValue(0, 60, 1.0f, 5);
    m.addModValue(1, 60, 2.0f, 5);
    m.addModValue(0, 61, 3.0f, 5);
    m.addModValue(1, 62, 4.0f, 5);
    EXPECT_EQ(m.getNumValues(), 4);

    // Covers 0/60 and 1/60, so the count goes from 4 to 2 and then to 3 with the new entry.
    m.addModValue(-1, 60, 5.0f, 6); // every entry of key 60
    ASSERT_EQ(m.getNumValues(), 3);
    EXPECT_FLOAT_EQ(m.valueAt(0).value, 3.0f); // order of the rest kept
    EXPECT_FLOAT_EQ(m.valueAt(1).value, 4.0f);
    EXPECT_FLOAT_EQ(m.valueAt(2).value, 5.0f);

    // Removes 4.0 at 1/62, but not 5.0: that entry holds for key 60 on every channel, which is
    // wider than channel 1. The list is now 3.0, 5.0, 6.0.
    m.addModValue(1, -1, 6.0f, 7); // every entry of channel 1
    ASSERT_EQ(m.getNumValues(), 3);
    EXPECT_FLOAT_EQ(m.valueAt(2).value, 6.0f);

    // Replaces 3.0 and leaves the two wider entries alone, giving 5.0, 6.0, 7.0. These are one
    // entry for a key, one for a channel and one for a single note, which is why just the query
    // for an entry with neither channel nor key fails below.
    m.addModValue(0, 61, 7.0f, 8); // the same note
    EXPECT_EQ(m.getNumValues(), 3);
    EXPECT_TRUE(m.hasValueOfKind(true, true));
    EXPECT_TRUE(m.hasValueOfKind(false, true));
    EXPECT_TRUE(m.hasValueOfKind(true, false));
    EXPECT_FALSE(m.hasValueOfKind(false, false));

    // With both wildcards the new amount covers the whole list and is the one entry left. The last
    // stamp follows the newest amount, from 8 to 9.
    m.addModValue(-1, -1, 8.0f, 9);
    ASSERT_EQ(m.getNumValues(), 1);
    EXPECT_EQ(m.getLastStamp(), 9u);
}

// purgeZeroValues drops entries with amount 0 and answers true when that leaves a used modulator
// empty. A modulator that never had an amount answers false, so an empty list alone is not enough.
TEST(AM_ParaMod, TargetChangeEmptiesAndPurgeReportsIdleModulators)
{
    Rig rig;
    AM_ParaMod& m = rig.first;
    EXPECT_FALSE(m.purgeZeroValues()); // never used
    m.setTargetParameter(7);
    EXPECT_EQ(rig.firstBlock.b.v[AM_ParameterProcessor::kTarget].i, 7);
    EXPECT_EQ(m.getSlotTarget(0), 7);
    m.addModValue(0, 60, 0.5f, 3);
    // Setting the same target again must keep the amounts. A different id empties the list,
    // because the amounts were meant for the old parameter.
    m.setTargetParameter(7);
    EXPECT_EQ(m.getNumValues(), 1);
    m.setTargetParameter(8);
    EXPECT_EQ(m.getNumValues(), 0);

    m.addModValue(0, 60, 0.0f, 3);
    EXPECT_TRUE(m.purgeZeroValues());
    // Zeros lie on both sides of the amount that stays, so removal has to work at the start and at
    // the end of the list.
    m.addModValue(0, 60, 0.0f, 4);
    m.addModValue(0, 61, 0.25f, 4);
    m.addModValue(0, 62, 0.0f, 4);
    EXPECT_FALSE(m.purgeZeroValues());
    ASSERT_EQ(m.getNumValues(), 1);
    EXPECT_FLOAT_EQ(m.valueAt(0).value, 0.25f);

    // Reset clears the stamp together with the entries; otherwise it would still name an amount
    // that is gone.
    m.reset();
    EXPECT_EQ(m.getNumValues(), 0);
    EXPECT_EQ(m.getLastStamp(), 0u);
}

TEST(AM_ParaMod, EntryArrayHasAFixedSizeAndKeepsTheNewestAmounts)
{
    Rig rig;
    AM_ParaMod& m = rig.first;
    // Every channel and key with the wildcards fits.
    for (std::int32_t channel = -1; channel < 16; ++channel)
        for (std::int32_t key = -1; key < 128; ++key)
            if (channel != -1 || key != -1) m.addModValue(channel, key, 1.0f, 1);
    // The loop above leaves 17 * 129 - 1 = 2192 entries, as it goes from wide to narrow and no
    // entry covers an earlier one. This amount covers them all and leaves one. The 2048 notes that
    // follow are narrower and do not remove it, hence 1 + 16 * 128.
    m.addModValue(-1, -1, 1.0f, 1);
    for (std::int32_t channel = 0; channel < 16; ++channel)
        for (std::int32_t key = 0; key < 128; ++key)
            m.addModValue(channel, key, 1.0f, 1);
    EXPECT_EQ(m.getNumValues(), 1 + 16 * 128);

    // Channels beyond MIDI's: the array stays at its size, the newest amount is kept.
    for (std::int32_t channel = 100; channel < 120; ++channel)
        for (std::int32_t key = 0; key < 128; ++key)
            m.addModValue(channel, key, static_cast<float>(channel), 2);
    EXPECT_EQ(m.getNumValues(), AM_ParaMod::kCapacity);
    // The note added last, 119/127, has to be at the end, so a full array gives up some other
    // entry and does not refuse the new one.
    EXPECT_EQ(m.valueAt(m.getNumValues() - 1).channel, 119);
    EXPECT_EQ(m.valueAt(m.getNumValues() - 1).key, 127);
}

// --- the processor base, through two parameter modulators --------------------------------

TEST(AM_ParameterProcessor, AmountsAddUpDuringTheRunAndTheBaseComesBack)
{
    Rig rig;
    // Local index 3 is the cell the slots will write; the range 0 to 100 gives the limits for
    // clamping.
    const std::int32_t id =
        rig.engine.addParameter(&rig.target, 3, kParamKind_Float, 0, 100, kParam_ModTarget, 90);
    // addParameter stores the value in the engine's table only, so the module's cell is set by
    // hand.
    rig.target.cells[3] = 90.0f;
    rig.first.setTargetParameter(id);
    rig.second.setTargetParameter(id);
    rig.first.addModValue(-1, -1, 10.0f, 1);
    rig.second.addModValue(-1, -1, 5.0f, 1);
    rig.engine.record.subBlockCount = 40;
    // prepareSlots looks up the target and enters the slot in the target's list. applyModulation
    // walks that list, so without this step the cell would stay unchanged.
    rig.first.prepareSlots(&rig.engine.record);
    rig.second.prepareSlots(&rig.engine.record);
    EXPECT_TRUE(rig.target.isSmoothing());

    applyModulation(rig.target, rig.target.cells, 0, 0, &rig.engine.record);
    // The first processor makes 90 + 10 = 100, the second 100 + 5 = 105, which is cut to the
    // parameter's maximum.
    EXPECT_FLOAT_EQ(rig.target.cells[3], 100.0f); // 105 clamped
    EXPECT_FLOAT_EQ(rig.first.getLastAmount(0), 10.0f);
    // The second processor saved what it found, which is the 100 left by the first and not the
    // base of 90.
    EXPECT_FLOAT_EQ(rig.second.getSavedValue(0), 100.0f);
    // The restore has to run from last to first: the second puts back 100, then the first puts
    // back 90. In the opposite order the cell would end at 100 and the modulation would remain in
    // the base.
    restoreAll(&rig.second, rig.target);
    EXPECT_FLOAT_EQ(rig.target.cells[3], 90.0f);

    // Unclamped below the top: base + 15.
    rig.target.cells[3] = 50.0f;
    rig.engine.record.subBlockCount = 44;
    rig.first.prepareSlots(&rig.engine.record);
    rig.second.prepareSlots(&rig.engine.record);
    applyModulation(rig.target, rig.target.cells, 0, 0, &rig.engine.record);
    // 50 + 10 + 5 stays inside the range, so both amounts arrive in full.
    EXPECT_FLOAT_EQ(rig.target.cells[3], 65.0f);
    restoreAll(&rig.second, rig.target);
    EXPECT_FLOAT_EQ(rig.target.cells[3], 50.0f);

    // A new target releases the old module.
    rig.first.setTargetParameter(-1);
    rig.second.setTargetParameter(-1);
    // The change of target reaches the module's list through prepareSlots, so both processors run
    // it again before the module is asked.
    rig.first.prepareSlots(&rig.engine.record);
    rig.second.prepareSlots(&rig.engine.record);
    EXPECT_FALSE(rig.target.isSmoothing());
}

// A target must be a float parameter that permits modulation, either by kParam_ModTarget or by
// kParam2_HostModulatable. Force stands in for a missing permission, but kParam2_CoreAutomatable
// rules a parameter out even then. In these cases the alert's first number is 1 when the id has no
// record, the second when the kind is not float, and the third when no permission is found.
TEST(AM_ParameterProcessor, TargetAcceptance)
{
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t flags;
        std::uint32_t flags2;
        bool force;
        bool accepted;
        const char* alert; // expected log, null for none
    };
    const Case cases[] = {
        {kParamKind_Float, kParam_ModTarget, 0, false, true, nullptr},
        {kParamKind_Float, kParam_Automatable, kParam2_HostModulatable, false, true, nullptr},
        {kParamKind_Float, kParam_Automatable, 0, false, false, "AM_ParameterProcessor 0 0 1"},
        {kParamKind_Float, kParam_Automatable, 0, true, true, nullptr},
        {kParamKind_Float, kParam_ModTarget, kParam2_CoreAutomatable, true, false,
         "AM_ParameterProcessor 0 0 0"},
        {kParamKind_Int, kParam_ModTarget, 0, false, false, "AM_ParameterProcessor 0 1 0"},
    };
    for (const Case& c : cases)
    {
        // A new rig and log per case keep an earlier target or alert from counting here.
        Rig rig;
        AM_FrameLogCapture log;
        const std::int32_t id = rig.engine.addParameter(&rig.target, 1, c.kind, 0, 10, c.flags, 0);
        // addParameter has no argument for flags2, so it is written into the stored record before
        // assignTarget reads it.
        rig.engine.infos[static_cast<std::size_t>(id)].flags2 = c.flags2;
        rig.first.assignTarget(&rig.engine, id, 0, c.force);
        EXPECT_EQ(rig.first.slotRecord(0).targetModule == &rig.target, c.accepted)
            << c.flags << " " << c.force;
        if (c.alert)
            EXPECT_EQ(log.count(std::string("ALERT! - Wrong parameter for ") + c.alert), 1);
        else
            EXPECT_EQ(log.count("Wrong parameter"), 0);
    }
    // Ids 0 and -1 mean that no target is wanted and are accepted silently. Id 77 names a
    // parameter, but the table has none, so it is reported.
    Rig rig;
    AM_FrameLogCapture log;
    rig.first.assignTarget(&rig.engine, 0, 0, false);
    rig.first.assignTarget(&rig.engine, -1, 0, false);
    EXPECT_EQ(log.count("Wrong parameter"), 0);
    rig.first.assignTarget(&rig.engine, 77, 0, false);
    EXPECT_EQ(log.count("Wrong parameter for AM_ParameterProcessor 1 0 1"), 1);

    // isModulationTarget does not look at the kind: this int parameter passes, whereas
    // assignTarget refuses an int. kParam2_CoreAutomatable outweighs kParam2_HostModulatable here
    // too.
    AM_ParamInfo editor{};
    editor.kind = kParamKind_Int;
    editor.flags = kParam_Automatable;
    editor.flags2 = kParam2_HostModulatable;
    EXPECT_TRUE(AM_ParameterProcessor::isModulationTarget(&editor));
    editor.flags2 |= kParam2_CoreAutomatable;
    EXPECT_FALSE(AM_ParameterProcessor::isModulationTarget(&editor));
}

// The scale is the range divided by 100, and a range symmetric around 0 counts half. -50 to 50
// gives 50 / 100 = 0.5, while -24 to 48 is not symmetric and gives 72 / 100 = 0.72.
TEST(AM_ParameterProcessor, RangeScaleCountsSymmetricRangesFromTheCentre)
{
    struct Case
    {
        float lo, hi, scale;
    };
    for (const Case c : {Case{-50, 50, 0.5f}, Case{0, 100, 1.0f}, Case{-24, 48, 0.72f}})
    {
        Rig rig;
        const std::int32_t id =
            rig.engine.addParameter(&rig.target, 0, kParamKind_Float, c.lo, c.hi, kParam_ModTarget, 0);
        rig.first.setTargetParameter(id);
        rig.first.prepareSlots(&rig.engine.record);
        // No amount has been added; the pass runs so that the slot is worked through before its
        // scale is read.
        applyModulation(rig.target, rig.target.cells, 0, 0, &rig.engine.record);
        EXPECT_FLOAT_EQ(rig.first.getRangeScale(0), c.scale);
    }
}

TEST(AM_ParameterProcessor, NotANumberNeverReachesTheModule)
{
    Rig rig;
    AM_FrameLogCapture log;
    const std::int32_t id =
        rig.engine.addParameter(&rig.target, 2, kParamKind_Float, 0, 100, kParam_ModTarget, 0);
    rig.target.cells[2] = 30.0f;
    rig.first.setTargetParameter(id);
    rig.first.addModValue(-1, -1, std::numeric_limits<float>::quiet_NaN(), 1);
    // Three passes show two things: the cell keeps its 30 in each, and the message is logged once
    // and not once per pass.
    for (std::uint64_t slice = 0; slice < 3; ++slice)
    {
        rig.engine.record.subBlockCount = 4 * slice;
        rig.first.prepareSlots(&rig.engine.record);
        applyModulation(rig.target, rig.target.cells, 0, 0, &rig.engine.record);
        EXPECT_FLOAT_EQ(rig.target.cells[2], 30.0f);
        restoreAll(&rig.first, rig.target);
    }
    EXPECT_EQ(log.count("isnan PMod1: ParaMod 1 AM_ModMatrix::performSlot VCF: Filter"), 1);
    // This amount has the same wildcards as the NaN and so replaces it. The slot has to work again
    // at once: 30 + 5 = 35.
    rig.first.addModValue(-1, -1, 5.0f, 2);
    rig.first.prepareSlots(&rig.engine.record);
    applyModulation(rig.target, rig.target.cells, 0, 0, &rig.engine.record);
    EXPECT_FLOAT_EQ(rig.target.cells[2], 35.0f);
}

// Local index 99 makes the target answer with the address of a float outside its cells. The slot
// compares the address with the block of 16 * 4 = 64 bytes, logs it and writes nothing. No restore
// may be pending either, since no base value was saved.
TEST(AM_ParameterProcessor, TargetOutsideTheBlockIsLoggedAndLeftAlone)
{
    Rig rig;
    AM_FrameLogCapture log;
    const std::int32_t id =
        rig.engine.addParameter(&rig.target, 99, kParamKind_Float, 0, 100, kParam_ModTarget, 0);
    rig.first.setTargetParameter(id);
    rig.first.addModValue(-1, -1, 5.0f, 1);
    rig.first.prepareSlots(&rig.engine.record);
    applyModulation(rig.target, rig.target.cells, 0, 0, &rig.engine.record);
    EXPECT_EQ(log.count("is outside param data struct"), 1);
    EXPECT_EQ(log.count("paramSize 64"), 1);
    EXPECT_FALSE(rig.first.isRestorePending(0));
    EXPECT_FLOAT_EQ(rig.target.outside, 0.0f);
}

namespace
{
// A target whose cells lie at fixed places in its parameter block; `shift` moves every cell,
// as a new layout after a memory assignment would.
class FixedCellTarget : public ModTargetModule
{
public:
    using ModTargetModule::ModTargetModule;
    // Tells a processor that the cells keep their places in the block, so a cell once found may be
    // used again. The test below changes block, layout and target to see that it is looked up anew
    // when needed.
    bool hasFixedParameterCells() override { return true; }
    void* getParameterPointer(std::int32_t i) override
    {
        // Goes through parameterBlock and not through the module's own array, so moving the block
        // moves the cells with it. The shifted index is the one checked against 16: with shift 3,
        // index 5 is cell 8 and index 13 gives null.
        auto* block = reinterpret_cast<float*>(parameterBlock);
        return block && i >= 0 && i + shift < 16 ? &block[i + shift] : nullptr;
    }
    std::int32_t shift = 0;
};

// A circuit member: its cells are its own block's, and that block lies inside its circuit's,
// so a slot finds the cell by its offset from the circuit's block.
class CircuitMember : public FixedCellTarget
{
public:
    CircuitMember(AM_IAudioObjectEngine* engine, const char* name) : FixedCellTarget(engine, name)
    {
        // Marks the module as part of a circuit. Its slots are then reached through the circuit's
        // modulation list.
        flags |= kAM_InCircuit;
    }
};
} // namespace

TEST(AM_ParameterProcessor, AKeptCellFollowsEveryChangeOfTargetBlockAndLayout)
{
    ModTestEngine engine;
    // One array holds the blocks of the three modules, so offsets between them are well defined.
    // The member's block starts at float 8, inside the 16 floats of its circuit.
    alignas(16) float arena[40] = {};
    const auto at = [&](std::int32_t i) { return reinterpret_cast<std::uint8_t*>(arena + i); };
    FixedCellTarget a{&engine, "VCO: A"};
    FixedCellTarget b{&engine, "VCF: B"};
    auto* member = new CircuitMember(&engine, "Mix: Member"); // the circuit owns it
    engine.addModule(&a);
    engine.addModule(&b);
    engine.addModule(member);
    a.add(member);
    AM_ParaMod mod{&engine, "PMod1: ParaMod 1", nullptr};
    engine.addModule(&mod);
    ProcessorBlock modBlock{mod};
    // The wide range keeps clamping out of the way: the largest value written below is 150 + 5.
    const std::int32_t a2 = engine.addParameter(&a, 2, kParamKind_Float, -1000, 1000, kParam_ModTarget, 0);
    const std::int32_t a5 = engine.addParameter(&a, 5, kParamKind_Float, -1000, 1000, kParam_ModTarget, 0);
    const std::int32_t b2 = engine.addParameter(&b, 2, kParamKind_Float, -1000, 1000, kParam_ModTarget, 0);
    const std::int32_t m1 =
        engine.addParameter(member, 1, kParamKind_Float, -1000, 1000, kParam_ModTarget, 0);
    // Replaces the addresses of the modules' own cells, which their constructors had set.
    a.parameterBlock = at(0);
    b.parameterBlock = at(20);
    member->parameterBlock = at(8);

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other, and each keeps what the ones before it set. Those that change
    // nothing check that a kept cell stays right when it is used again.
    const Step steps[] = {
        {"first run", [&] { mod.setTargetParameter(a2); }},
        {"same again", [] {}},
        {"block moved", [&] { a.parameterBlock = at(4); }},
        {"other parameter", [&] { mod.setTargetParameter(a5); }},
        {"new layout, same block",
         [&]
         {
             // The block's address stays the same while index 5 moves from cell 5 to cell 8, so
             // comparing addresses would not reveal the change. The memory assignment is the event
             // that announces it.
             a.shift = 3;
             std::uint8_t* cursor = a.parameterBlock;
             std::uint8_t* state = nullptr;
             a.assignMemory(&state, &cursor, nullptr);
         }},
        {"other module", [&] { mod.setTargetParameter(b2); }},
        {"circuit member",
         [&]
         {
             a.shift = 0;
             a.parameterBlock = at(0);
             mod.setTargetParameter(m1);
         }},
        {"member's block moved in its circuit", [&] { member->parameterBlock = at(12); }},
        {"circuit's block moved under the member", [&] { a.parameterBlock = at(6); }},
        {"member again", [] {}},
    };
    std::uint64_t slice = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        // Added in each round because a change of target empties the list. Where the target stays,
        // it replaces the equal entry of the round before, so the sum is 5 and not 10.
        mod.addModValue(-1, -1, 5.0f, slice + 1);
        engine.record.subBlockCount = 4 * ++slice;
        mod.prepareSlots(&engine.record);
        AM_AudioObject* target = mod.slotRecord(0).targetModule;
        ASSERT_NE(target, nullptr);
        AM_AudioObject* owner = target == member ? static_cast<AM_AudioObject*>(&a) : target;
        // The block the circuit hands over is a copy of the owner's; the cell is found in it
        // by its offset from the owner's block.
        alignas(16) float copy[16];
        // Distinct values, 0 to 150, so that a write to a wrong cell shows in the comparison.
        for (std::int32_t i = 0; i < 16; ++i)
            copy[i] = static_cast<float>(10 * i);
        const auto* cell =
            static_cast<std::uint8_t*>(target->getParameterPointer(mod.slotRecord(0).targetInfo->localIndex));
        // Byte distance divided by the size of a float. For the member it is counted from the
        // circuit's block: its cell at float 9 gives 9, at float 13 it gives 13, and with the
        // circuit moved to float 6 it gives 13 - 6 = 7.
        const std::ptrdiff_t expected = (cell - owner->parameterBlock) / 4;
        ASSERT_GE(expected, 0);
        ASSERT_LT(expected, 16);

        applyModulation(*owner, copy, 0, 0, &engine.record); // a member's list is its circuit's
        for (std::int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(copy[i], static_cast<float>(10 * i) + (i == expected ? 5.0f : 0.0f)) << i;
        // The restore takes the module the slot names, which is the member itself, although the
        // slot was applied through its circuit's list.
        restoreAll(&mod, *target);
        for (std::int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(copy[i], static_cast<float>(10 * i)) << i;
    }
}

// A processor built behind one that already has a successor does not displace it: a keeps b, and c
// merely points back to a. The base's reset then moves c to the end, giving a, b, c.
TEST(AM_ParameterProcessor, ChainRepairAndAnnouncement)
{
    ModTestEngine engine;
    RecordingHost host;
    AM_ParaMod a{&engine, "PMod1: ParaMod 1", nullptr};
    AM_ParaMod b{&engine, "PMod2: ParaMod 2", &a};
    AM_ParaMod c{&engine, "PMod3: ParaMod 3", &a}; // a already has a successor
    EXPECT_EQ(a.getNextProcessor(), &b);
    EXPECT_EQ(c.findFirstProcessor(), &a);
    c.setBoss(&host);
    // The qualified name runs the base's version directly, without going through an override.
    c.AM_ParameterProcessor::reset();
    EXPECT_EQ(b.getNextProcessor(), &c);
    EXPECT_EQ(c.getPreviousProcessor(), &b);
    // The chain is already in order, so this second reset must not announce the processor again;
    // message 28 is counted once over both.
    c.AM_ParameterProcessor::reset();
    std::int32_t announcements = 0;
    for (const auto& [message, value] : host.messages)
        announcements += message == 28 ? 1 : 0;
    EXPECT_EQ(announcements, 1);
    c.setBoss(nullptr);
}
