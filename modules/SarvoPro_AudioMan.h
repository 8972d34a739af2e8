#pragma once

// SarvoPro_AudioMan: the product engine, one per plug-in instance.
//
// Every format adapter allocates it with the product's plug-in identifier, calls engage
// and later deletes it. The product fixes the main circuit's channel count, counts the
// instance under its identifier, copies the bus layout from the product table, names
// the plug-in with its version and builds its module tree in createModules (main thread,
// rendering held off). Everything else (slicing, events, parameters, state) is the
// framework's.
//
// Module tree, in the order the modules are added:
//   main:  RPNs, MPE, Hold, MIDI, VCC, MM1..MM8, PMod1..PMod16, ViMod1..ViMod38,
//          Chrs, Dly, Rev, LayMem
//   VCC:   ModX, VKnob, ENV1, ENV2, LFO1, LFO2, VCO, NSE, VCF, VCA
// The modulators run after one another in the order created; the effects run on the
// main circuit's stereo pair. MIDI enters at the RPN parser and passes the MPE
// processor before the hold and feedback modules and the voice circuit see it.
//
// Parameter set-up: once the parameter manager holds every module's records and before
// it orders the host list, configureParameters binds the drift modulators, renames,
// narrows, hides and orders parameters and records the receiver parameters that the
// host's per-note modulation turns into per-note events (audio thread,
// modulateParameterPerNote); every other per-note modulation takes one of the sixteen
// ParaMods, the least recently used one when all are busy.

#include <atomic>
#include <cstdint>
#include <string>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"

class AM_ParameterProcessor;
class AM_VintageMod;
struct AM_Name32;

class SarvoPro_AudioMan : public AM_AudioMan
{
public:
    static constexpr std::int32_t kMainChannels = 10;
    static constexpr std::uint32_t kVersionCode = 0x900;
    static constexpr std::int32_t kDetuneFixRevision = 22948;

    explicit SarvoPro_AudioMan(std::uint32_t pluginId);
    ~SarvoPro_AudioMan() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    void createModules() override;
    virtual void createModMatrixModules();
    // The product's modules of the voice circuit that run before the envelopes: the
    // per-note expression module with its ten expressions and the vintage knob.
    virtual void addVoiceModules(AM_AudioObject* voiceCircuit);
    // The records exist: the deferred attribute edits apply, then the product's set-up.
    void finishParameterSetup() override;
    virtual void configureParameters();
    // Binds "ViMod" k to one target; the modulator's "Range" record, or null.
    const AM_ParamInfo* configureVintageMod(std::int32_t k, const char* module, const char* parameter,
                                            float range, std::int32_t group, bool retrigger,
                                            bool skipAtMinimum);

    // The host's per-note modulation of one parameter (audio thread). True when it became
    // a per-note receiver event.
    bool modulateParameterPerNote(std::int32_t index, float amount, std::int32_t unused, std::int16_t channel,
                                  std::int16_t key, std::int32_t sampleOffset, std::int32_t noteId) override;
    // Semitones of the pitch-bend range list entry (index of "VCC":"PB" / "VCC":"PBD").
    float pitchBendRangeForIndex(std::int32_t index);

    // The text the initial preset loads: an author meta block when an author is given,
    // then the default preset text.
    static std::string initPresetText(const char* author);
    // The initial preset (kMsg_InitState): the text above as a complete preset.
    void setInitState(const char* authorText) override;
    // The state reload of engage's preference step, then the default preset text.
    void reloadState() override;

    // The trigger-mode lists of ENV1 (the amplifier envelope) and ENV2, built once.
    static const AM_Name32* envelopeTriggerList(bool ampEnvelope, std::int32_t& count);

    enum ReceiverId : std::int32_t
    {
        kReceiverCtrlA = 0,
        kReceiverCtrlB = 1,
        kReceiverModWheel = 2,
        kReceiverPitchWheel = 3,
        kPitchBendUp = 4,
        kPitchBendDown = 5,
    };
    std::int32_t receiverParameterIds[6] = {-1, -1, -1, -1, -1, -1};
    // Sub-block time of the ParaMods' last expiry check.
    std::uint64_t paraModLastUpdate = 0;
    // Per-note modulation assignments changed since the flag was last cleared.
    std::atomic<bool> modulationChanged{false};
    void markModulationChanged() { modulationChanged.store(true, std::memory_order_relaxed); }

protected:
    // The engine's own event input (scheduled for this block or queued).
    virtual void deliverToEngineInput(AM_MidiEvent& event);
    // Appends an alias to a module's short-name list (the amplifier also answers "VCA1").
    static void addShortNameAlias(AM_AudioObject* module, const char* alias);
    // The ParaMod pool: the one already modulating the parameter, else a free one, else
    // the least recently used; true when assignments changed.
    bool applyParaMod(std::int32_t parameter, std::int32_t channel, std::int32_t key, float amount,
                      std::uint64_t time);

private:
    AM_ParameterProcessor* lastModulator = nullptr;
};

// The built-in default preset and its length (computed once at library load).
extern const char* const defaultPresetText;
extern const std::int32_t defaultPresetLength;
// "0.9.0" once a product engine was constructed.
extern char versionText[64];
// The product's display name.
extern const char* const kProductName;
