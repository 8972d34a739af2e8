#pragma once

// "ModX: ModX": per-note expressions into per-voice modulation.
//
// Note expressions of the host (tuning, brightness, expression) and the per-note events
// of the MPE processor and the host's per-note modulation (pitch bend, pressure, timbre,
// mod wheel, pitch wheel) are stored per note. Every sub-block, for every voice, the
// value stored for the note that voice plays is added to a modulation-source row
// ("KeyFollow", "CtrlA", "Pressure", ...), so whatever those sources modulate follows the
// single note. Events, gates and voice runs all arrive on the audio thread; the stores
// and the per-voice state are fixed arrays.

#include <cstdint>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "modules/ExpressionHandler.h"
#include "simd/Ramp.h"

class AM_AudioMan;

class ModExpressionHelper;

class ModExpression
{
public:
    static constexpr std::int32_t kVoices = 32;
    static constexpr std::int32_t kNoKind = AMET_Removed;

    // The controller smoothing ramp of one voice.
    using Ramp = Simd::CountedRamp<float>;

    void resetState();

    std::int32_t eventKind = kNoKind;
    ExpressionHandler values;
    char sourceName[64] = {};
    std::int32_t sourceIndex = 0;
    double scale = 1.0;
    std::int32_t latch = 0;
    std::uint8_t retrigger[kVoices] = {};
    double held[kVoices] = {};
    Ramp ramp[kVoices];
};

class ModExpressionHelper : public AM_AudioObject
{
public:
    static constexpr std::int32_t kVoices = ModExpression::kVoices;

    struct VoiceNote
    {
        std::int32_t key = -1;
        std::int32_t channel = -1;
        std::int32_t noteId = -1;
        std::int32_t gate = -1;
    };
    struct LastNote
    {
        std::uint8_t valid = 0;
        std::int32_t channel = -1;
        std::int32_t key = -1;
        std::int32_t noteId = -1;
        std::int32_t gate = 0;
    };

    ModExpressionHelper(AM_IAudioObjectEngine* engine, const char* name);
    ~ModExpressionHelper() override;

    virtual ModExpression& addExpression(const char* sourceName, std::int32_t eventKind, double scale,
                                         std::int32_t latch);

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    void update() override; // resolves the source rows by name
    void reset() override;  // forgets every stored value and voice identity
    bool receiveEvent(AM_MidiEvent& event, std::uint32_t& time) override;
    bool receiveGate(AM_GateRecord& gate, AM_ProcessRecord* record) override;
    void process(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                 AM_ProcessRecord* record) override;

    // One voice's run: `firstGroup` and `groups` count rows of 4 values (16 per slice).
    void processVoice(std::int32_t voice, std::int32_t firstGroup, std::int32_t groups,
                      AM_ProcessRecord* record);

    std::vector<ModExpression> expressions;
    VoiceNote voiceNotes[kVoices];
    std::uint64_t voiceChangeTime[kVoices] = {};
    LastNote lastNote[kVoices];

private:
    std::uint64_t now(const AM_ProcessRecord* record) const;
    void markChanged(std::int32_t voice, std::uint64_t time);
    std::int32_t rampLength(const AM_ProcessRecord* record) const;

    AM_AudioMan* audioMan = nullptr;
};
