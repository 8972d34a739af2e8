#pragma once

// AM_SimpleVoiceMixer: the amplifier at the end of a voice. Per voice it multiplies the
// signal by the amplitude envelope, an optional modulation, the volume and the host's
// per-note volume, pans it with an equal-power law that follows the host's per-note pan,
// and adds it into a stereo pair. Starts ramp in over 64 samples, stolen voices die with
// the square of a linear ramp over 28 sub-blocks, and a voice whose envelope has ended
// or whose fade is done is marked silent for the voice circuit (entry flag 0x20).
//
// Control values arrive at 4-sample resolution (16 per source and slice) and are
// interpolated per sample. The kernel, the event parts and reset run on the audio thread;
// nothing allocates or locks.

#include <cstddef>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class AM_SimpleVoiceMixer : public AM_AudioObject
{
public:
    static constexpr std::int32_t kNumParameters = 9;
    static constexpr std::int32_t kVoiceNotes = 32;
    static constexpr std::uint32_t kSilentFlag = 0x20;
    static constexpr std::int32_t kStolenFadeSubBlocks = 28;

    // Per-note expression values of the host: up to 64 entries keyed by key, channel and
    // host note id (-1 = any); an entry of a single note that was not read for 16
    // sub-blocks gives way when the next value arrives. Fixed storage.
    class ExpressionHandler
    {
    public:
        static constexpr std::int32_t kCapacity = 64;
        static constexpr std::uint64_t kMaxUnused = 16;

        struct Entry
        {
            std::int32_t key;
            std::int32_t channel;
            std::int32_t noteId;
            double value;
            std::uint64_t setStamp;
            std::uint64_t usedStamp;
        };

        ExpressionHandler();
        virtual ~ExpressionHandler() = default;
        virtual void setValue(double value) { defaultValue = value; }
        virtual void reset();

        std::int32_t noteOn(std::int32_t key, std::int32_t channel, std::int32_t noteId, double value,
                            std::uint64_t stamp);
        double getValue(std::int32_t key, std::int32_t channel, std::int32_t noteId, std::uint64_t stamp);

        std::int32_t size() const { return count; }
        double getDefault() const { return defaultValue; }

    private:
        double defaultValue = 0.0;
        std::int32_t count = 0;
        Entry entries[kCapacity];
    };

    struct ParameterBlock
    {
        float pan;
        float volume;
        std::int32_t gate;
        std::int32_t vca;
        std::int32_t modSource;
        float modDepth;
        std::int32_t panSource;
        float panDepth;
        std::int32_t outputChannel;
        std::int32_t channelSetting;
        std::int32_t inputShift;
        std::int32_t attackSmooth;
        std::int32_t panDepthIsPan;
    };
    static_assert(sizeof(ParameterBlock) == 52);
    static_assert(offsetof(ParameterBlock, outputChannel) == 32);
    static_assert(offsetof(ParameterBlock, attackSmooth) == 44);
    static_assert(offsetof(ParameterBlock, panDepthIsPan) == 48);

    struct VoiceState
    {
        std::int32_t starting;
        float gainLeft;
        float gainRight;
        float level;
        std::int32_t fadeCount;
        float fade;
        float attack;
        float modDepth;
        float fadedEnvelope[16];
    };
    static_assert(sizeof(VoiceState) == 96);

    struct VoiceNote
    {
        std::int32_t key;
        std::int32_t channel;
        std::int32_t noteId;
    };

    AM_SimpleVoiceMixer(AM_IAudioObjectEngine* engine, const char* name, std::int32_t mode = 1,
                        std::int32_t outputChannel = 0);
    ~AM_SimpleVoiceMixer() override;

    std::int32_t getStateSize() override { return static_cast<std::int32_t>(sizeof(VoiceState)); }
    std::int32_t getParameterBlockSize() override
    {
        return static_cast<std::int32_t>(sizeof(ParameterBlock));
    }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    bool hasFixedParameterCells() override { return true; }
    void parameterChanged(AM_ParameterUpdate& change) override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void reset() override;
    void memoryAssigned(AM_ProcessRecord* record) override;

    bool receiveEvent(AM_MidiEvent& event, std::uint32_t& time) override;
    bool receiveGate(AM_GateRecord& gate, AM_ProcessRecord* record) override;

    // --- own operations ----------------------------------------------------------------
    virtual void linkTo(std::int32_t shift, AM_SimpleVoiceMixer* mixer);
    virtual bool isUnlinked() { return linkedMixer == nullptr; }
    virtual ParameterBlock* getLinkedParameterBlock();
    virtual std::int32_t getAttackSmooth();
    virtual void setPanDepthIsPan(bool on) { panDepthIsPan = on ? 1 : 0; }

    // The voice circuit's view of a voice's amplitude envelope: the source that carries it
    // for each VCA value (identity without a table) and whether it still runs per voice.
    // Without activity flags, a released voice whose envelope gives exactly 0 for a whole
    // run counts as ended.
    void setEnvelopeSourceTable(const std::int32_t* sources, std::int32_t count);
    // Without a table of its own the mixer takes the engine's: VCA value k is the k-th
    // source whose descriptor carries the amplitude-envelope flag 0x400000.
    void collectEnvelopeSources(const AM_ProcessRecord* record);
    void update() override;
    void setEnvelopeActivity(const std::uint8_t* perVoice) { envelopeActive = perVoice; }

    VoiceState* voiceState(std::int32_t voice);
    ParameterBlock* block() { return reinterpret_cast<ParameterBlock*>(parameterBlock); }
    const VoiceNote& voiceNote(std::int32_t voice) const { return voiceNotes[voice & (kVoiceNotes - 1)]; }
    ExpressionHandler panExpression;
    ExpressionHandler volumeExpression;

    static void processOneInput(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                AM_ProcessRecord* record);
    static void processTwoInputs(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                 AM_ProcessRecord* record);

private:
    template <std::int32_t Inputs>
    static void render(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                       AM_ProcessRecord* record);
    std::int32_t envelopeSource(std::int32_t vca) const;

    std::int32_t mode;
    std::int32_t outputChannel;
    std::int32_t inputShift = 0;
    AM_SimpleVoiceMixer* linkedMixer = nullptr;
    std::uint8_t panDepthIsPan = 0;
    VoiceNote voiceNotes[kVoiceNotes];
    std::int32_t envelopeSources[64] = {};
    std::int32_t numEnvelopeSources = 0;
    bool explicitEnvelopeTable = false;
    const std::uint8_t* envelopeActive = nullptr;
    std::uint8_t releasedVoice[kVoiceNotes] = {};
};
