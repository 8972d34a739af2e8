#include "modules/AM_VintageMod.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "DovuvUzuzuzuFrame/AM_CubicSpline.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/VintageKnobImpl.h"

namespace
{
const AM_ParamInfo* table()
{
    static const struct Table
    {
        AM_ParamInfo rows[3];
        Table()
        {
            AM_ParamInfo::init(rows[0], "Active", "Active", kParamKind_Int, 0, 1, 1, kUnit_Generic);
            rows[0].flags = 0x11000000;
            AM_ParamInfo::init(rows[1], "Dest", "Target", kParamKind_ParamRef, -1, 0, -1, kUnit_Generic);
            rows[1].flags = 0x11010080;
            // The deviation each voice gets: up to "Range" per cent of the target's span.
            AM_ParamInfo::init(rows[2], "Range", "Range", kParamKind_Float, 0, 100, 0, kUnit_Percent);
            rows[2].flags = 0x11000000;
            for (int i = 0; i < 3; ++i)
                rows[i].localIndex = i;
        }
    } t;
    return t.rows;
}

std::int32_t clampVoice(std::int32_t v)
{
    return std::clamp(v, 0, AM_VintageMod::kVoices - 1);
}
} // namespace

AM_VintageMod::AM_VintageMod(AM_IAudioObjectEngine* owningEngine, const char* moduleName,
                             AM_ParameterProcessor* previous)
    : AM_ParameterProcessor(owningEngine, moduleName, previous)
{
    numParameters = 3;
    numChannels = 2;
    flags |= kAM_IsAudioObject | kAM_GateChainMember;
    runnerTag = &kRunner;
    for (bool& due : newValueDue)
        due = true;
    seedFromString(noteRandom.state, moduleName ? moduleName : "");
    setVoiceOffsetIndex(0);
}

AM_VintageMod::~AM_VintageMod() = default;

const AM_ParamInfo* AM_VintageMod::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex <= 2 ? &table()[localIndex] : nullptr;
}

std::int32_t AM_VintageMod::getValueNames(std::int32_t localIndex, const AM_Name32** names)
{
    static const AM_Name32 offOn[2] = {AM_Name32("Off"), AM_Name32("On")};
    if (names) *names = localIndex == 0 ? offOn : nullptr;
    return localIndex == 0 ? 2 : 0;
}

void* AM_VintageMod::getParameterPointer(std::int32_t localIndex)
{
    if (localIndex < 0 || localIndex > 2) return nullptr;
    auto* base = parameterBlock ? parameterBlock : reinterpret_cast<std::uint8_t*>(&ownParameters);
    return base + 4 * localIndex;
}

const AM_VintageMod::Parameters& AM_VintageMod::parameters() const
{
    return parameterBlock ? *reinterpret_cast<const Parameters*>(parameterBlock) : ownParameters;
}

float AM_VintageMod::convert(std::uint32_t a)
{
    const float f = std::bit_cast<float>(0x3F800000u | (a & 0x7FFFFFu));
    return (f - 1.0f) * 2.0f - 1.0f;
}

void AM_VintageMod::setVoiceOffsetIndex(std::int32_t index)
{
    voiceOffsetIndex = index;
    // Also run when processing restarts, possibly on the audio thread: the seed text is
    // built in place.
    static constexpr char kPrefix[] = "VintageModVoiceOffsets123";
    char seedText[sizeof kPrefix + 12];
    std::memcpy(seedText, kPrefix, sizeof kPrefix - 1);
    std::size_t n = sizeof kPrefix - 1;
    char digits[12];
    std::size_t d = 0;
    std::uint32_t magnitude =
        index < 0 ? 0u - static_cast<std::uint32_t>(index) : static_cast<std::uint32_t>(index);
    do
        digits[d++] = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (index < 0) seedText[n++] = '-';
    while (d > 0)
        seedText[n++] = digits[--d];
    seedFromString(offsetRandom.state, std::string_view(seedText, n));
    for (std::int32_t i = 0; i < kVoices; ++i)
    {
        const float e = 2.0f * static_cast<float>(i) / 15.0f - 1.0f;
        voiceOffset[i] = std::copysign(std::pow(std::fabs(e), 0.5f), e);
    }
    for (std::int32_t k = kVoices - 1; k >= 1; --k)
    {
        const std::uint64_t j = offsetRandom.step() % static_cast<std::uint64_t>(k + 1);
        std::swap(voiceOffset[k], voiceOffset[j]);
    }
    for (std::int32_t v = 0; v < kVoices; ++v)
    {
        auto a = static_cast<std::uint32_t>(offsetRandom.step());
        auto b = static_cast<std::uint32_t>(offsetRandom.step());
        b += kWalkIncrement;
        a = (a ^ kWalkMix) + b;
        walkFrom[v] = convert(a);
        b += kWalkIncrement;
        a = (a ^ kWalkMix) + b;
        walkTo[v] = convert(a);
        walkState[v] = a;
        walkStep[v] = b;
        walkPhase[v] = 0.0f;
    }
}

void AM_VintageMod::reset()
{
    AM_ParameterProcessor::reset();
    for (bool& due : newValueDue)
        due = true;
    setVoiceOffsetIndex(voiceOffsetIndex);
}

void AM_VintageMod::prepareSlots(AM_ProcessRecord* record)
{
    SlotRecord& slot = slots[0];
    const std::int32_t dest = parameters().dest;
    // Only continuous parameters drift, whether or not they are offered as matrix targets.
    if (dest != slot.targetParameterId) assignTarget(engine, dest, 0, true);
    if (!slot.targetModule) return;
    const std::uint64_t key = record ? record->subBlockCount : 0;
    auto* previous = static_cast<SlotRecord*>(slot.targetModule->setModulationList(&slot, key));
    if (previous == &slot) previous = nullptr;
    slot.nextInList = nullptr;
    slot.previousInList = previous;
    if (previous) previous->nextInList = &slot;
}

std::int32_t AM_VintageMod::getSlotTarget(std::int32_t slot)
{
    return slot == 0 ? parameters().dest : -1;
}

bool AM_VintageMod::applySlot(SlotRecord* record, std::int32_t stateIndex, std::int32_t sourcePosition,
                              AM_ProcessRecord* sources, void* processedBlock, std::int32_t)
{
    // Nothing modulates a drift modulator's own values: its slot runs directly.
    if (!record) return true;
    // What performSlot does, with computeModulation's amount worked out in place (the class is
    // final, so neither can be overridden; the amount reads none of the processor block that
    // performSlot hands on). runSlot answers true whatever it did.
    const std::int32_t v = clampVoice(stateIndex);
    const VintageKnob_Voice* knob = knobFor(v);
    if (!leaveIfSilent(*record, v, knob, processedBlock))
        runSlotFully(record, v, knob, sourcePosition, sources, processedBlock);
    return true;
}

AM_ParameterProcessor::SlotRecord* AM_VintageMod::applyRecords(SlotRecord* record, std::int32_t& applied,
                                                                std::int32_t stateIndex, std::int32_t sourcePosition,
                                                                AM_ProcessRecord* sources, void* processedBlock,
                                                                bool& changed)
{
    // The drift modulators' records mostly follow each other in a list: each one's slot runs
    // here as its applySlot would run it, without a call per record. The voice is the same for
    // every record, and so, mostly, is the knob: its voice is looked up again only where a
    // record's modulator answers to another knob.
    const std::int32_t v = clampVoice(stateIndex);
    const VintageKnobImpl* knobOwner = nullptr;
    const VintageKnob_Voice* knob = nullptr;
    std::int32_t count = applied;
    SlotRecord* r = record;
    // Two copies of the walk, with a block to act on (always, in the render) and without one.
    const auto walk = [&](auto withBlock)
    {
        do
        {
            auto* mod = static_cast<AM_VintageMod*>(r->owner);
            if (mod->vintageKnob != knobOwner)
            {
                knobOwner = mod->vintageKnob;
                knob = knobOwner ? knobOwner->knobVoice(v) : nullptr;
            }
            // runSlot answers true whatever it did. A drift modulator links only its slot 0 into
            // lists; the kept target cell mostly holds.
            const auto amount = [&](const AM_ParamInfo* target, float* value)
            { return mod->amountAt(v, knob, sources, target, value); };
            if (!mod->leaveIfSilent(*r, v, knob, processedBlock) &&
                (!decltype(withBlock)::value || r->slotIndex != 0 ||
                 !mod->runKnownFirstSlot(r->targetModule, sourcePosition, processedBlock, amount)))
                mod->runSlotFully(r, v, knob, sourcePosition, sources, processedBlock);
            ++count;
            r = r->nextInList;
        } while (r && r->targetModule && count < kMaxListRecords && r->owner &&
                 r->owner->recordRunner() == &kRunner);
    };
    if (processedBlock)
        walk(std::true_type{});
    else
        walk(std::false_type{});
    applied = count;
    changed = true;
    return r;
}

const VintageKnob_Voice* AM_VintageMod::knobFor(std::int32_t v) const
{
    return vintageKnob ? vintageKnob->knobVoice(v) : nullptr;
}

const float* AM_VintageMod::groupAmountOf(const VintageKnob_Voice* knob) const
{
    return knob && knobGroup >= 0 && knobGroup < kVintageKnobGroups ? &knob->groupAmount[knobGroup] : nullptr;
}

bool AM_VintageMod::leaveIfSilent(const SlotRecord& r, std::int32_t v, const VintageKnob_Voice* knob,
                                  const void* processedBlock)
{
    const float* scale = groupAmountOf(knob);
    if (!processedBlock || r.slotIndex != 0 || !scale || knob->mode != VintageKnobImpl::kVoiceOffsets ||
        *scale != 0.0f)
        return false;
    savedValuePointer[0] = nullptr;
    lastAmount[0] = 0.0f;
    offsetPending[v] = true;
    return true;
}

void AM_VintageMod::runSlotFully(SlotRecord* r, std::int32_t v, const VintageKnob_Voice* knob,
                                 std::int32_t sourcePosition, AM_ProcessRecord* sources, void* processedBlock)
{
    runSlot(r->targetModule, r->slotIndex, sourcePosition, processedBlock,
            [&](float* value) { return amountAt(v, knob, sources, slots[0].targetInfo, value); });
}

void AM_VintageMod::receiveGateFields(std::int32_t& voice, std::int32_t& kind, float&, float&,
                                      AM_ProcessRecord*)
{
    handleGateEvent(voice, kind);
}

void AM_VintageMod::handleGateEvent(std::int32_t voice, std::int32_t action)
{
    if (voice < 0 || voice >= kVoices) return;
    if (action == kGate_Started || (action == kGate_StartedContinuing && retrigger))
        newValueDue[voice] = true;
}

bool AM_VintageMod::mayModulate(std::int32_t slot, float value)
{
    const AM_ParamInfo* target = slots[0].targetInfo;
    if (slot != 0 || !target || parameters().active == 0) return false;
    return !(skipAtMinimum && value == target->minValue);
}

float AM_VintageMod::computeModulation(AM_AudioObject*, std::int32_t stateIndex, std::int32_t, std::int32_t,
                                       AM_ProcessRecord* sources, float* targetValue, const Block&)
{
    const std::int32_t v = clampVoice(stateIndex);
    return amountAt(v, knobFor(v), sources, slots[0].targetInfo, targetValue);
}

float AM_VintageMod::amountAt(std::int32_t v, const VintageKnob_Voice* knob, AM_ProcessRecord* sources,
                              const AM_ParamInfo* target, const float* targetValue)
{
    const Parameters& p = parameters();
    if (p.active == 0 || !target) return 0.0f;
    if (skipAtMinimum && targetValue && *targetValue == target->minValue) return 0.0f;
    const float span = (target->maxValue - target->minValue) * std::clamp(p.range, 0.0f, 100.0f) * 0.01f;

    // The knob's figures are there only where the modulator answers to a knob.
    const std::int32_t mode = knob ? knob->mode : VintageKnobImpl::kRandom;
    // The Random mode holds what the voice last had, here the offset its silent runs skipped.
    if (mode == VintageKnobImpl::kVoiceOffsets ||
        (mode != VintageKnobImpl::kDrift && offsetPending[v] && !newValueDue[v]))
        currentOffset[v] = span * voiceOffset[v];
    else if (mode == VintageKnobImpl::kDrift)
    {
        const float rate = sources && sources->sampleRate > 0.0f ? sources->sampleRate : 44100.0f;
        walkPhase[v] += 8.0f / rate;
        if (walkPhase[v] >= 1.0f)
        {
            walkPhase[v] -= 1.0f;
            walkFrom[v] = walkTo[v];
            walkStep[v] += kWalkIncrement;
            walkState[v] = (walkState[v] ^ kWalkMix) + walkStep[v];
            walkTo[v] = convert(walkState[v]);
        }
        currentOffset[v] = ((walkTo[v] - walkFrom[v]) * walkPhase[v] + walkFrom[v]) * span;
    }
    else if (newValueDue[v])
    {
        newValueDue[v] = false;
        const float u = static_cast<float>(noteRandom.step()) * noteRandom.scale;
        currentOffset[v] = (2.0f * u - 1.0f) * span;
    }
    // Every way through above leaves the voice's offset in currentOffset (the held one included).
    offsetPending[v] = false;

    if (const float* scale = groupAmountOf(knob)) return currentOffset[v] * *scale;
    return currentOffset[v];
}
