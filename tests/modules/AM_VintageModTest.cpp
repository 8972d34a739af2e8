#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/AM_VintageMod.h"
#include "modules/VintageKnobImpl.h"

namespace
{
// A vintage knob with voices built in memory of its own.
struct KnobRig
{
    explicit KnobRig(std::int32_t voices)
    {
        const std::int32_t stride = (knob.getStateSize() + 15) & ~15;
        memory.reset(new (std::align_val_t(16)) std::uint8_t[static_cast<std::size_t>(stride * voices)]);
        knob.stateMemory = memory.get();
        knob.copyCount = voices;
        knob.copyStride = stride;
        knob.update();
    }
    void set(std::int32_t toggle, float amount, std::int32_t level, std::int32_t mode)
    {
        VintageKnobParameters p{toggle, amount, {level, level, level, level, level, level, level}, mode};
        for (std::int32_t v = 0; v < knob.getConstructedVoices(); ++v)
            static_cast<VintageKnob_Voice*>(knob.voiceAt(v))->compute(p);
    }
    struct Free
    {
        void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(16)); }
    };
    // The voices live in this memory: declared first, it is freed after the knob.
    std::unique_ptr<std::uint8_t[], Free> memory;
    VintageKnobImpl knob{nullptr, "VKnob: Vintage Knob"};
};

struct DriftRig
{
    explicit DriftRig(const char* name = "ViMod1: VintageMod 1") : mod(nullptr, name, nullptr)
    {
        AM_ParamInfo::init(target, "Cutoff", "Cutoff", kParamKind_Float, 0, 100, 50, kUnit_Generic);
        mod.slotRecord(0).targetInfo = &target;
        range(100.0f);
        record.sampleRate = 48000.0f;
    }
    void range(float r) { *static_cast<float*>(mod.getParameterPointer(AM_VintageMod::kRange)) = r; }
    float value(std::int32_t voice, float current = 50.0f)
    {
        const AM_ParameterProcessor::Block own{};
        return mod.computeModulation(nullptr, voice, 0, 0, &record, &current, own);
    }
    AM_ParamInfo target{};
    AM_ProcessRecord record{};
    AM_VintageMod mod;
};

std::vector<float> sorted(std::vector<float> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace

TEST(AM_VintageMod, VoiceOffsetsAreASeededPermutationScaledByTheKnob)
{
    KnobRig knob(16);
    knob.set(1, 100.0f, 2, VintageKnobImpl::kVoiceOffsets);
    DriftRig a, b;
    a.mod.vintageKnob = b.mod.vintageKnob = &knob.knob;
    b.mod.setVoiceOffsetIndex(17);
    std::vector<float> first, again, other, expected;
    for (std::int32_t v = 0; v < 16; ++v)
    {
        first.push_back(a.value(v));
        again.push_back(a.value(v));
        other.push_back(b.value(v));
        const float e = 2.0f * static_cast<float>(v) / 15.0f - 1.0f;
        expected.push_back(100.0f * std::copysign(std::sqrt(std::fabs(e)), e));
    }
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    const auto s = sorted(first);
    const auto t = sorted(expected);
    for (std::size_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(s[i], t[i], 1e-4f);
        EXPECT_NE(s[i], 0.0f);
    }
    EXPECT_EQ(sorted(other), s);
    EXPECT_EQ(a.value(40), a.value(15)); // voices past the last count as the last

    // Group levels: min is a quarter; off or the knob switched off gives nothing.
    struct Case
    {
        std::int32_t toggle, level;
        float scale;
    } const cases[] = {{1, 1, 0.25f}, {1, 0, 0.0f}, {0, 2, 0.0f}};
    for (const Case& c : cases)
    {
        knob.set(c.toggle, 100.0f, c.level, VintageKnobImpl::kVoiceOffsets);
        EXPECT_FLOAT_EQ(a.value(3), first[3] * c.scale);
    }
}

TEST(AM_VintageMod, RandomModeDrawsPerNote)
{
    KnobRig knob(4);
    knob.set(1, 100.0f, 2, VintageKnobImpl::kRandom);
    DriftRig rig;
    rig.mod.vintageKnob = &knob.knob;
    const float first = rig.value(1);
    EXPECT_NE(first, 0.0f);
    EXPECT_LE(std::fabs(first), 100.0f);
    EXPECT_EQ(rig.value(1), first);

    rig.mod.retrigger = false;
    rig.mod.handleGateEvent(1, kGate_StartedContinuing);
    EXPECT_EQ(rig.value(1), first);
    rig.mod.retrigger = true;
    rig.mod.handleGateEvent(1, kGate_StartedContinuing);
    const float second = rig.value(1);
    EXPECT_NE(second, first);
    rig.mod.handleGateEvent(1, kGate_Released);
    EXPECT_EQ(rig.value(1), second);
    rig.mod.reset();
    EXPECT_NE(rig.value(1), second);

    // The same seed at Range 150 drifts as at 100; no knob means full scale.
    DriftRig wide, full;
    wide.range(150.0f);
    EXPECT_EQ(wide.value(0), full.value(0));
    EXPECT_NE(full.value(0), 0.0f);
}

TEST(AM_VintageMod, DriftWalksToANewTargetEighthOfASecond)
{
    KnobRig knob(2);
    knob.set(1, 100.0f, 2, VintageKnobImpl::kDrift);
    DriftRig rig;
    rig.mod.vintageKnob = &knob.knob;
    const float from = rig.mod.walkFrom[0];
    const float to = rig.mod.walkTo[0];
    std::int32_t calls = 0;
    float previous = from * 100.0f;
    while (rig.mod.walkFrom[0] == from && calls < 10000)
    {
        const float v = rig.value(0);
        ++calls;
        if (rig.mod.walkFrom[0] == from)
        {
            EXPECT_GE(v, std::min(from, to) * 100.0f - 1e-3f);
            EXPECT_LE(v, std::max(from, to) * 100.0f + 1e-3f);
            EXPECT_EQ(to > from, v >= previous);
            previous = v;
        }
    }
    EXPECT_EQ(calls, 6001);
    EXPECT_EQ(rig.mod.walkFrom[0], to);
}

TEST(AM_VintageMod, SilentCasesAndSlots)
{
    DriftRig rig;
    rig.mod.skipAtMinimum = true;
    EXPECT_EQ(rig.value(0, 0.0f), 0.0f);
    *static_cast<std::int32_t*>(rig.mod.getParameterPointer(AM_VintageMod::kActive)) = 0;
    EXPECT_EQ(rig.value(0), 0.0f);
    rig.mod.slotRecord(0).targetInfo = nullptr;
    *static_cast<std::int32_t*>(rig.mod.getParameterPointer(AM_VintageMod::kActive)) = 1;
    EXPECT_EQ(rig.value(0), 0.0f);
    EXPECT_EQ(rig.mod.getSlotTarget(1), -1);
    EXPECT_EQ(rig.mod.getSlotTarget(0), -1);
    EXPECT_EQ(rig.mod.getNumSlots(), 1);
    EXPECT_EQ(rig.mod.getLocalParameterInfo(3), nullptr);
    EXPECT_EQ(rig.mod.getParameterPointer(3), nullptr);
}

namespace
{
// A module with 16 float cells in its parameter block, for slots to act on.
class CellTarget : public AM_AudioObject
{
public:
    explicit CellTarget(bool fixedCells = true) : AM_AudioObject(nullptr, "VCF: Filter"), fixed(fixedCells)
    {
        parameterBlock = reinterpret_cast<std::uint8_t*>(cells);
    }
    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return static_cast<std::int32_t>(sizeof cells); }
    void* getParameterPointer(std::int32_t i) override { return i >= 0 && i < 16 ? &cells[i] : nullptr; }
    bool hasFixedParameterCells() override { return fixed; }
    alignas(16) float cells[16] = {};
    bool fixed;
};

std::uint32_t bits(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& values)
{
    std::vector<std::uint32_t> out;
    for (const float f : values)
        out.push_back(bits(f));
    return out;
}
} // namespace

// A drift slot runs through applySlot with its amount asked directly; the framework's
// performSlot asks through the virtual call. Both must leave the same bits everywhere, for
// bases that the limit pulls in, signed zeros and a value that is not a number. The exception
// is a knob at zero in Voice Offsets mode: the slot is silent and leaves every cell as it was,
// with nothing to restore.
TEST(AM_VintageMod, DirectSlotRunEqualsTheFrameworksSlotRun)
{
    KnobRig knob(4);
    CellTarget targets[2];
    DriftRig rigs[2];
    for (std::int32_t r = 0; r < 2; ++r)
    {
        rigs[r].target.localIndex = 6;
        rigs[r].target.minValue = -10.0f;
        rigs[r].target.maxValue = 100.0f;
        rigs[r].mod.slotRecord(0).targetModule = &targets[r];
        rigs[r].mod.vintageKnob = &knob.knob;
        rigs[r].mod.knobGroup = 2;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bases[] = {50.0f, 0.0f, -0.0f, 150.0f, -20.0f, 100.0f, nan};
    std::int32_t position = 0;
    for (std::int32_t mode = 0; mode < 3; ++mode)
        for (const float amount : {0.0f, 40.0f, 100.0f})
        {
            knob.set(1, amount, 2, mode);
            for (const float base : bases)
                for (std::int32_t voice : {0, 3})
                {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " amount " << amount << " base "
                                                    << base << " voice " << voice);
                    ++position;
                    for (CellTarget& t : targets)
                        t.cells[6] = base;
                    float copies[2][16];
                    for (std::int32_t r = 0; r < 2; ++r)
                        std::copy(std::begin(targets[r].cells), std::end(targets[r].cells), copies[r]);
                    rigs[0].mod.applySlot(&rigs[0].mod.slotRecord(0), voice, position, &rigs[0].record,
                                          copies[0], 0);
                    if (mode == VintageKnobImpl::kVoiceOffsets && amount == 0.0f)
                    {
                        for (std::int32_t i = 0; i < 16; ++i)
                            EXPECT_EQ(bits(copies[0][i]), bits(targets[0].cells[i])) << i;
                        EXPECT_FALSE(rigs[0].mod.isRestorePending(0));
                        EXPECT_EQ(bits(rigs[0].mod.getLastAmount(0)), bits(0.0f));
                        continue;
                    }
                    const AM_ParameterProcessor::Block own{};
                    rigs[1].mod.AM_ParameterProcessor::performSlot(&targets[1], voice, 0, position,
                                                                   &rigs[1].record, copies[1], own);
                    for (std::int32_t i = 0; i < 16; ++i)
                        EXPECT_EQ(bits(copies[0][i]), bits(copies[1][i])) << i;
                    EXPECT_EQ(bits(rigs[0].mod.getSavedValue(0)), bits(rigs[1].mod.getSavedValue(0)));
                    EXPECT_EQ(bits(rigs[0].mod.getLastAmount(0)), bits(rigs[1].mod.getLastAmount(0)));
                    EXPECT_EQ(bits(rigs[0].mod.getRangeScale(0)), bits(rigs[1].mod.getRangeScale(0)));
                    EXPECT_EQ(rigs[0].mod.isRestorePending(0), rigs[1].mod.isRestorePending(0));
                    EXPECT_EQ(bits(rigs[0].mod.currentOffset[voice]), bits(rigs[1].mod.currentOffset[voice]));
                    if (amount == 100.0f && base == 50.0f)
                    {
                        EXPECT_NE(bits(copies[0][6]), bits(base)); // the slot did move the cell
                    }
                }
        }
}

namespace
{
// A processor of another kind in a modulation list: adds 7 to its cell and notes the value it
// found there, so that the order of the slots' runs shows.
class OtherProcessor : public AM_ParameterProcessor
{
public:
    OtherProcessor() : AM_ParameterProcessor(nullptr, "MM1: ModMatrix 1", nullptr) {}
    std::int32_t getSlotTarget(std::int32_t) override { return -1; }
    std::int32_t getNumSlots() override { return kMaxSlots; }
    float computeModulation(AM_AudioObject*, std::int32_t, std::int32_t, std::int32_t, AM_ProcessRecord*,
                            float* targetValue, const Block&) override
    {
        seen.push_back(*targetValue);
        return 7.0f;
    }
    std::vector<float> seen;
};

// One modulation list over the cells of a target: 'd' a drift modulator's record (each its
// own modulator), 'o' another processor's, '-' a record without an owner, '0' a drift
// modulator's record without a target (the list ends there for the walk). The modulators
// differ: a range symmetric about zero, a target held at its minimum skipped, switched off;
// the cells start with a value that is not a number, one above the range, the minimum and a
// negative zero.
struct ListRig
{
    ListRig(const char* shape, KnobRig& knob, bool fixedCells = true) : target(fixedCells)
    {
        std::int32_t drift = 0, other = 0, spare = 0;
        AM_ParameterProcessor::SlotRecord* previous = nullptr;
        for (const char* c = shape; *c; ++c)
        {
            const std::int32_t cell = static_cast<std::int32_t>(c - shape) % 5;
            AM_ParameterProcessor::SlotRecord* r = nullptr;
            if (*c == 'd' || *c == '0')
            {
                const std::string name = "ViMod" + std::to_string(drift + 1) + ": VintageMod";
                mods.push_back(std::make_unique<AM_VintageMod>(nullptr, name.c_str(), nullptr));
                AM_VintageMod& mod = *mods.back();
                infos[drift] = {};
                const bool symmetric = drift % 3 == 2;
                AM_ParamInfo::init(infos[drift], "Cutoff", "Cutoff", kParamKind_Float, symmetric ? -50 : -10,
                                   symmetric ? 50 : 100, 0, kUnit_Generic);
                infos[drift].localIndex = cell;
                mod.vintageKnob = &knob.knob;
                mod.knobGroup = 1;
                mod.skipAtMinimum = drift % 4 == 1;
                if (drift % 5 == 3)
                    *static_cast<std::int32_t*>(mod.getParameterPointer(AM_VintageMod::kActive)) = 0;
                *static_cast<float*>(mod.getParameterPointer(AM_VintageMod::kRange)) = 30.0f + 5.0f * drift;
                r = &mod.slotRecord(0);
                r->targetInfo = &infos[drift++];
            }
            else if (*c == 'o')
            {
                infosOther[other] = {};
                AM_ParamInfo::init(infosOther[other], "Res", "Res", kParamKind_Float, -10, 100, 0, kUnit_Generic);
                infosOther[other].localIndex = cell;
                r = &others.slotRecord(other);
                r->targetInfo = &infosOther[other++];
            }
            else
                r = &loose[spare++];
            r->targetModule = *c == '0' ? nullptr : &target;
            if (*c == '-') r->owner = nullptr;
            if (!first) first = r;
            if (previous) previous->nextInList = r;
            r->nextInList = nullptr;
            previous = r;
        }
        for (std::int32_t i = 0; i < 16; ++i)
            target.cells[i] = 10.0f + static_cast<float>(i);
        target.cells[1] = std::numeric_limits<float>::quiet_NaN();
        target.cells[2] = 150.0f;
        target.cells[3] = -10.0f;
        target.cells[4] = -0.0f;
        record.sampleRate = 48000.0f;
    }
    CellTarget target;
    std::vector<std::unique_ptr<AM_VintageMod>> mods;
    AM_ParamInfo infos[48] = {};
    AM_ParamInfo infosOther[4] = {};
    OtherProcessor others;
    AM_ParameterProcessor::SlotRecord loose[8];
    AM_ParameterProcessor::SlotRecord* first = nullptr;
    AM_ProcessRecord record{};
};
} // namespace

// The list walk lets a drift modulator run the drift records after its own in one go; what it
// leaves must be what applying every record through applySlot leaves, in the same order: the
// cells, each slot's saved value, amount and pending restore, each modulator's walk, and the
// other processors' runs, with records of other kinds, without owner or target in between,
// lists longer than a walk takes, and targets whose cells are kept or looked up on every run.
TEST(AM_VintageMod, ListWalkEqualsApplyingEachRecord)
{
    const char* shapes[] = {"ddddd", "ddoddod", "odddd", "dd-ddo-d", "ddd0ddd", "dodo", "d",
                            "dddddddddddddddddddddddddddddddddddddddd", "ddddddddddddddddddddddddddddddoddddd"};
    for (const char* shape : shapes)
        for (const auto& [mode, amount] : {std::pair{VintageKnobImpl::kDrift, 80.0f},
                                           {VintageKnobImpl::kVoiceOffsets, 80.0f},
                                           {VintageKnobImpl::kDrift, 0.0f},
                                           {VintageKnobImpl::kVoiceOffsets, 0.0f}})
            for (bool mixedKnobs : {false, true})
                for (bool fixedCells : {true, false})
                {
                    SCOPED_TRACE(testing::Message() << shape << " mode " << mode << " amount " << amount
                                                    << " mixed knobs " << mixedKnobs << " fixed cells "
                                                    << fixedCells);
                    KnobRig knob(4);
                    knob.set(1, amount, 2, mode);
                    // Mixed: the modulators answer in turn to this knob, to none and to a knob in the
                    // other mode with three voices (the fourth voice has no figures there).
                    KnobRig otherKnob(3);
                    otherKnob.set(1, 60.0f, 1,
                                  mode == VintageKnobImpl::kDrift ? VintageKnobImpl::kVoiceOffsets
                                                                  : VintageKnobImpl::kDrift);
                    ListRig walked(shape, knob, fixedCells), each(shape, knob, fixedCells);
                    if (mixedKnobs)
                        for (ListRig* rig : {&walked, &each})
                            for (std::size_t m = 0; m < rig->mods.size(); ++m)
                                rig->mods[m]->vintageKnob = m % 3 == 0   ? &knob.knob
                                                            : m % 3 == 1 ? nullptr
                                                                         : &otherKnob.knob;
                    for (std::int32_t position = 0; position < 8; ++position)
                    {
                        const std::int32_t voice = position % 4;
                        const bool changed = AM_ParameterProcessor::applyList(
                            walked.first, voice, position, &walked.record, walked.target.cells);
                        bool expected = false;
                        auto* r = each.first;
                        for (std::int32_t n = 0;
                             r && r->targetModule && n < AM_ParameterProcessor::kMaxListRecords;
                             ++n, r = r->nextInList)
                            if (r->owner &&
                                r->owner->applySlot(r, voice, position, &each.record, each.target.cells, 0))
                                expected = true;
                        EXPECT_EQ(changed, expected);
                        for (std::int32_t i = 0; i < 16; ++i)
                            EXPECT_EQ(bits(walked.target.cells[i]), bits(each.target.cells[i]))
                                << "cell " << i;
                        for (std::size_t m = 0; m < walked.mods.size(); ++m)
                        {
                            const AM_VintageMod& a = *walked.mods[m];
                            const AM_VintageMod& b = *each.mods[m];
                            EXPECT_EQ(bits(a.getSavedValue(0)), bits(b.getSavedValue(0)))
                                << "modulator " << m;
                            EXPECT_EQ(bits(a.getLastAmount(0)), bits(b.getLastAmount(0)))
                                << "modulator " << m;
                            EXPECT_EQ(bits(a.getRangeScale(0)), bits(b.getRangeScale(0)))
                                << "modulator " << m;
                            EXPECT_EQ(a.isRestorePending(0), b.isRestorePending(0)) << "modulator " << m;
                            EXPECT_EQ(bits(a.walkPhase[voice]), bits(b.walkPhase[voice]))
                                << "modulator " << m;
                            EXPECT_EQ(bits(a.currentOffset[voice]), bits(b.currentOffset[voice]))
                                << "modulator " << m;
                        }
                        EXPECT_EQ(bitsOf(walked.others.seen), bitsOf(each.others.seen));
                    }
                    if (amount != 0.0f)
                    {
                        EXPECT_NE(bits(walked.target.cells[0]), bits(10.0f)); // the walk did move the cells
                    }
                }
}

// A knob at zero in Voice Offsets mode silences its modulators: their cells stay as they were.
// It does not move their state either. Once the knob is turned up, or switched back to Random in
// the middle of a note (where the voice holds the offset it last had), each modulator sounds as
// one that ran all along.
TEST(AM_VintageMod, AKnobAtZeroSilencesItsModulatorsAndTurningItUpSoundsAsBefore)
{
    for (const std::int32_t lastMode : {VintageKnobImpl::kVoiceOffsets, VintageKnobImpl::kRandom})
    {
        SCOPED_TRACE(testing::Message() << "last mode " << lastMode);
        KnobRig silentKnob(4), liveKnob(4);
        ListRig silent("ddddd", silentKnob), live("ddddd", liveKnob), untouched("ddddd", liveKnob);
        // One run of every voice, with the cells put back afterwards as the framework does.
        const auto run = [](ListRig& rig)
        {
            for (std::int32_t voice = 0; voice < 4; ++voice)
            {
                AM_ParameterProcessor::applyList(rig.first, voice, voice, &rig.record, rig.target.cells);
                for (auto m = rig.mods.rbegin(); m != rig.mods.rend(); ++m)
                    (*m)->restoreTargets(&rig.target);
            }
        };
        // The notes start in Random mode, which draws each voice's value.
        silentKnob.set(1, 100.0f, 2, VintageKnobImpl::kRandom);
        liveKnob.set(1, 100.0f, 2, VintageKnobImpl::kRandom);
        run(silent);
        run(live);
        // Voice Offsets: at zero for one rig, at full scale for the other.
        silentKnob.set(1, 0.0f, 2, VintageKnobImpl::kVoiceOffsets);
        liveKnob.set(1, 100.0f, 2, VintageKnobImpl::kVoiceOffsets);
        for (std::int32_t voice = 0; voice < 4; ++voice)
        {
            AM_ParameterProcessor::applyList(silent.first, voice, voice, &silent.record, silent.target.cells);
            for (std::int32_t i = 0; i < 16; ++i)
                EXPECT_EQ(bits(silent.target.cells[i]), bits(untouched.target.cells[i])) << "cell " << i;
            for (const auto& mod : silent.mods)
                EXPECT_FALSE(mod->isRestorePending(0));
        }
        run(live);
        // Both knobs up again.
        silentKnob.set(1, 100.0f, 2, lastMode);
        liveKnob.set(1, 100.0f, 2, lastMode);
        for (std::int32_t voice = 0; voice < 4; ++voice)
        {
            AM_ParameterProcessor::applyList(silent.first, voice, voice, &silent.record, silent.target.cells);
            AM_ParameterProcessor::applyList(live.first, voice, voice, &live.record, live.target.cells);
            for (std::int32_t i = 0; i < 16; ++i)
                EXPECT_EQ(bits(silent.target.cells[i]), bits(live.target.cells[i])) << "cell " << i;
            for (std::size_t m = 0; m < silent.mods.size(); ++m)
                EXPECT_EQ(bits(silent.mods[m]->currentOffset[voice]), bits(live.mods[m]->currentOffset[voice]))
                    << "modulator " << m;
            for (ListRig* rig : {&silent, &live})
                for (auto m = rig->mods.rbegin(); m != rig->mods.rend(); ++m)
                    (*m)->restoreTargets(&rig->target);
        }
        EXPECT_NE(silent.mods[0]->getLastAmount(0), 0.0f); // the modulators are heard again
    }
}
