#pragma once

// Brindle_ADSR: the per-voice contour generator, one modulation source.
//
// Runs in the voice circuit. Each kernel call writes one value per 4 samples (four per
// 16-sample sub-block) into the module's own source row. Every stage moves the level
// exponentially toward a target that lies beyond the stage's end point, so each stage
// ends in finite time when the level crosses its threshold; stage time and target are
// derived only when the stage changes, the rate modulation and the coefficient once per
// sub-block, the level recursion per value.
//
// Trigger modes: the voice's own gate, one contour shared by all voices (voice 0's state
// is the shared one; the first voice to run at a position computes it, the others copy
// the cached values), a looping contour, or the gate messages (81/82) of another module.
//
// Kernel, handleGateEvent and receiveMessage run on the audio thread: no allocation, no
// lock; the trigger counter is the only atomic. The meters and parameter values are plain
// fields that the main thread reads while rendering goes on.

#include <atomic>
#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

struct EnvelopeParams
{
    float attack;
    float decay;
    float sustain;
    float fallRise;
    float release;
    float velocity;
    std::int32_t velocitySource;
    float rateMod;
    std::int32_t rateModSource;
    float rateMod2;
    std::int32_t rateMod2Source;
    float levelMod;
    std::int32_t levelModSource;
    std::int32_t ownRow;
    std::int32_t constantRate;
    std::int32_t snappy;
    float fallRiseRange;
    float attract;
    float lag;
    std::int32_t trigger;
    std::int32_t singleArm;
    std::int32_t triggerMode;
};
static_assert(sizeof(EnvelopeParams) == 22 * 4);

struct EnvelopeVoice
{
    float level;
    float output;
    std::int32_t stage;
    bool gate;
    float noteVelocity;
    float scale;
    std::int32_t sourceGate;
    float sourceVelocity;
    std::int32_t sourceGateSeen;
    bool resetScale;
    // The stage coefficient last worked out for this voice and the duration it came from
    // (bits); a render whose rate holds from the call before takes it again.
    bool coefficientKept;
    std::uint32_t keptDuration;
    float keptCoefficient;
    std::uint64_t triggerSequence;
};

class Brindle_ADSR : public AM_AudioObject
{
public:
    static constexpr std::int32_t kNumParameters = 25;

    enum Stage : std::int32_t
    {
        kAttack = 0,
        kDecay = 1,
        kSustain = 2,
        kRelease = 3,
        kIdle = 4,
    };
    enum TriggerMode : std::int32_t
    {
        kModeGate = 0,
        kModeSingle = 1,
        kModeLoop = 2,
        kModeExternal = 3,
        kModePattern = 4,
    };
    enum Parameter : std::int32_t
    {
        kAtk = 0,
        kDec,
        kSus,
        kFR,
        kRel,
        kVel,
        kVSrc,
        kRMod,
        kRMSrc,
        kLMod,
        kLMSrc,
        kCRate,
        kSnappy,
        kFRRng,
        kLabel,
        kAttr,
        kLag,
        kTrig,
        kRMod2,
        kRM2Src,
        kAtkMet,
        kDecMet,
        kSusMet,
        kFRMet,
        kRelMet,
    };

    Brindle_ADSR(AM_IAudioObjectEngine* engine, const char* name, bool ampEnvelope);
    ~Brindle_ADSR() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    std::int32_t getStateSize() override;
    std::int32_t getParameterBlockSize() override;
    void reset() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    // The stage times (attack, decay, release) as the time the level takes to cover 99 percent
    // of its way at rest (no rate modulation), in milliseconds or seconds; the fall-rise in percent.
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    // The stage time of a stored time value, in milliseconds.
    static double stageMilliseconds(float time);
    void* getParameterPointer(std::int32_t localIndex) override;
    bool hasFixedParameterCells() override { return true; }
    void parameterChanged(AM_ParameterUpdate& change) override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void getModulationSourceName(std::int32_t source, AM_ModSourceName* out) override;
    void memoryAssigned(AM_ProcessRecord* record) override;
    void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                           AM_ProcessRecord* record) override;

    // `names` must outlive the module (the engine passes process-wide lists).
    virtual void setTriggerModeList(const AM_Name32* names, std::int32_t count);
    // The gate-chain handler: action 0 gate ends, 1 voice starts a note, 3 a sounding
    // voice takes a new note.
    void handleGateEvent(std::int32_t voice, std::int32_t action, const float* velocity);

    // Every voice idle, trigger numbering from the start.
    void resetVoices();

    EnvelopeParams* params() { return reinterpret_cast<EnvelopeParams*>(getParameterBlock()); }
    EnvelopeVoice* voiceState(std::int32_t k);
    const char* getLabel() const { return label; }
    const float* getStageMeters() const { return stageMeters; }
    bool isAmpEnvelope() const { return ampEnvelope; }
    AM_AudioObject* getGateSource() const { return gateSource; }
    std::int32_t getTriggerModeCount() const { return triggerModeCount; }

protected:
    char label[32] = {};
    bool ampEnvelope;
    float softStartLevel = 0.0f;
    float softStartFloor = 0.05f;
    float softStartFastTime = 10.0f;
    float softStartSlowTime = 30.0f;
    AM_AudioObject* gateSource = nullptr;
    const AM_Name32* triggerModeNames = nullptr;
    std::int32_t triggerModeCount = 0;
    std::int32_t gateSideMask = 0;
    std::int64_t singleCacheEnd = 0;
    float singleCache[16] = {};
    float stageMeters[5] = {};
    std::atomic<std::uint64_t> triggerCounter{0};
    std::atomic<std::uint64_t> displayedTrigger{0};

private:
    static void kernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                       AM_ProcessRecord* record);
    void render(std::int32_t groupOffset, std::int32_t groupCount, CircuitModule* entry,
                AM_ProcessRecord* record);
    void restart(EnvelopeVoice& v, const EnvelopeParams& p);
    void retrigger(EnvelopeVoice& v, const EnvelopeParams& p);
    void rescaleVelocity(EnvelopeVoice& v, const EnvelopeParams& p, float newVelocity);
    void startNote(std::int32_t voice, float velocity, bool newNote);
    void selectTriggerMode(std::int32_t value);
    void updateMeters(const EnvelopeVoice& v, const EnvelopeParams& p, float level, float fallRiseTarget);
    std::uint64_t nextTrigger();
    AM_AudioObject* findModule(const char* shortName);

    AM_ParamInfo triggerRecord{};
};

// The product's envelope: a Timescale control with its source drives both rate
// modulations, and the amplifier envelope's attack starts softly.
class SarvoPro_Brindle_ADSR : public Brindle_ADSR
{
public:
    static constexpr std::int32_t kNumParameters = 26;
    static constexpr std::int32_t kTimescale = 7;
    static constexpr std::int32_t kTsSrc = 25;

    struct Params
    {
        EnvelopeParams base;
        std::int32_t timescaleSource;
    };

    SarvoPro_Brindle_ADSR(AM_IAudioObjectEngine* engine, const char* name, bool ampEnvelope);
    ~SarvoPro_Brindle_ADSR() override;

    std::int32_t getParameterBlockSize() override;
    void update() override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;

    // What the framework's modulation-source hook-up does: resolve "Velocity" and
    // "KeyFollow" and point the rate modulations at them.
    void connectModulationSources();

    std::int32_t velocitySourceIndex = 0;
    std::int32_t keyFollowSourceIndex = 0;

private:
    Params* productParams() { return reinterpret_cast<Params*>(getParameterBlock()); }
    bool sourcesConnected = false;
    void applyTimescaleSource();
};
