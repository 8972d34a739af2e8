#pragma once

// "ViModN: VintageMod N": one vintage-drift modulator of the main circuit. It binds one
// target parameter ("Dest") and adds, per voice, a deviation of up to "Range" per cent of
// the target's span, scaled by its group's amount on the vintage knob's voice:
//   mode 0  Voice Offsets  a fixed offset per voice, a seeded permutation of 16 values
//   mode 1  Random         a new random value at each note start (and retrigger)
//   mode 2  Drift          a random walk, 8 new targets a second, linear in between
// The framework adds the value to the target's cell in the voice's parameter block
// while the target module runs (audio thread; constant work, no allocation).

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"

class VintageKnobImpl;
class VintageKnob_Voice;

class AM_VintageMod final : public AM_ParameterProcessor
{
public:
    static constexpr std::int32_t kVoices = 16;
    static constexpr std::uint32_t kWalkIncrement = 859219139u; // 0x3336A4C3
    static constexpr std::uint32_t kWalkMix = 0x8C52Fu;

    enum Parameter : std::int32_t
    {
        kActive = 0,
        kDest = 1,
        kRange = 2,
    };

    struct Parameters
    {
        std::int32_t active;
        std::int32_t dest;
        float range;
    };
    static_assert(sizeof(Parameters) == 12);

    // A 64-bit xorshift generator.
    struct Random
    {
        std::uint64_t state = 0;
        float scale = 5.42101086e-20f; // 2^-64

        std::uint64_t step()
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        }
    };

    AM_VintageMod(AM_IAudioObjectEngine* engine, const char* name, AM_ParameterProcessor* previous);
    ~AM_VintageMod() override;

    std::int32_t getParameterBlockSize() override { return 12; }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    // "Active" reads "Off" and "On".
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** names) override;
    void reset() override;
    void prepareSlots(AM_ProcessRecord* record) override;
    std::int32_t getSlotTarget(std::int32_t slot) override;
    std::int32_t getNumSlots() override { return 1; }
    // Inactive, or a target held at its minimum that the drift skips: the cell stays.
    bool mayModulate(std::int32_t slot, float value) override;
    float computeModulation(AM_AudioObject* target, std::int32_t stateIndex, std::int32_t slot,
                            std::int32_t sourcePosition, AM_ProcessRecord* sources, float* targetValue,
                            const Block& ownBlock) override;
    bool applySlot(SlotRecord* record, std::int32_t stateIndex, std::int32_t sourcePosition,
                   AM_ProcessRecord* sources, void* block, std::int32_t depth) override;
    SlotRecord* applyRecords(SlotRecord* record, std::int32_t& applied, std::int32_t stateIndex,
                             std::int32_t sourcePosition, AM_ProcessRecord* sources, void* block,
                             bool& changed) override;
    void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                           AM_ProcessRecord* record) override;

    virtual void setVoiceOffsetIndex(std::int32_t index);
    virtual void handleGateEvent(std::int32_t voice, std::int32_t action);

    // [-1, 1) from the low 23 bits of a walk state.
    static float convert(std::uint32_t a);

    float currentOffset[kVoices] = {};
    float voiceOffset[kVoices] = {};
    float walkPhase[kVoices] = {};
    float walkFrom[kVoices] = {};
    float walkTo[kVoices] = {};
    std::uint32_t walkState[kVoices] = {};
    std::uint32_t walkStep[kVoices] = {};
    bool newValueDue[kVoices] = {};
    // Voice Offsets runs of the voice were silent (see leaveIfSilent), so currentOffset does not
    // hold the voice's offset yet; the Random mode's held value works it out when it reads it.
    bool offsetPending[kVoices] = {};
    bool retrigger = true;
    bool skipAtMinimum = false;
    VintageKnobImpl* vintageKnob = nullptr;
    std::int32_t knobGroup = 0;
    Random noteRandom;
    Random offsetRandom;
    std::int32_t voiceOffsetIndex = 0;

private:
    // The tag of the processors whose records applyRecords runs (every drift modulator).
    static constexpr char kRunner = 0;
    // The amount for voice v (already clamped), with the knob's figures of that voice (null
    // where the knob has none, and always where the modulator answers to no knob), and the
    // slot's target record (slots[0].targetInfo).
    [[gnu::always_inline]] inline float amountAt(std::int32_t v, const VintageKnob_Voice* knob,
                                                 AM_ProcessRecord* sources, const AM_ParamInfo* target,
                                                 const float* targetValue);
    // Voice v's run of slot 0 on a block adds nothing and moves none of the modulator's state
    // where its knob is in Voice Offsets mode and scales the modulator's group by zero. Such a
    // run leaves its target's cell as it is, with nothing to restore, and marks the voice's
    // offset as pending; answers whether it did, so a knob at zero costs the render only this
    // test per record.
    [[gnu::always_inline]] inline bool leaveIfSilent(const SlotRecord& r, std::int32_t v,
                                                     const VintageKnob_Voice* knob, const void* processedBlock);
    // The knob's figures for voice v (null where there are none), and the scale of this
    // modulator's group among them (null where the modulator answers to no group).
    [[gnu::always_inline]] inline const VintageKnob_Voice* knobFor(std::int32_t v) const;
    [[gnu::always_inline]] inline const float* groupAmountOf(const VintageKnob_Voice* knob) const;
    // The record's slot run the whole way (runSlot), for the cases the list walk's short way
    // leaves; out of line, so that the walk's loop stays small.
    [[gnu::noinline]] void runSlotFully(SlotRecord* r, std::int32_t v, const VintageKnob_Voice* knob,
                                        std::int32_t sourcePosition, AM_ProcessRecord* sources,
                                        void* processedBlock);
    const Parameters& parameters() const;
    Parameters ownParameters{1, -1, 0.0f}; // before the engine assigns the block
};
