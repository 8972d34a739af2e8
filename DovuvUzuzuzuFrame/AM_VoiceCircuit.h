#pragma once

// AM_VoiceCircuit "VCC: VoiceCircuit": the circuit of the per-voice modules and the
// engine's voice manager.
//
// Data flow and threads
// ---------------------
//   main thread: construction, configuration (useFullParameterSet,
//     setContinuousEnvelopeDefault, setEightStepVoiceList), add, memory assignment
//     (memoryAssigned prepares the voices and the note counter), reset.
//   audio thread, per slice:
//     events   the main circuit's event chain -> receiveEvent -> processEvent: note
//              bookkeeping and allocation (AM_VoiceCircuitCore), no rendering yet
//     kernel   processVoicesKernel: parameter routes on, AM_VoiceCircuitCore::processVoices
//              (per voice: events at their sub-blocks, then renderVoice) and routes off
//     per voice renderVoice fills the circuit's eight sources and the four per-voice
//              controller rows, presets the modules' source rows from the voice's stored
//              values, then runs every module entry for this voice: the entry gets the
//              voice's state copy (module state + voice x copy stride) and the voice number;
//              a module that ends the voice sets flag 0x20 in its entry (kept per voice).
//     grouping a module that renders voices together (groupsVoices, the filter) splits each
//              voice's last render of the slice in two passes: up to and including that
//              module, which only keeps the voice's slice; once all voices are through,
//              finishDeferredVoices renders the kept voices of one range together and runs
//              each voice's later modules from its saved modulation rows.
//     voice events (start, release, choke, legato) go down the engine's gate chain before
//              the voice's modules run; the circuit is itself a member and tracks open gates.
//
// A voice module registers by being added to the circuit (add) with kAM_GateChainMember
// when it wants the voice events; the engine gives it 16 state copies, one per voice slot.

#include <atomic>
#include <cstdint>
#include <memory>

#include "DovuvUzuzuzuFrame/AM_CircuitObject.h"
#include "DovuvUzuzuzuFrame/AM_ParaMod.h"
#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"
#include "DovuvUzuzuzuFrame/AM_VoiceCircuitCore.h"

class AM_AudioMan;
class AM_TuningClient;

class AM_VoiceCircuit : public AM_CircuitObject,
                        public AM_VoiceCircuitCore,
                        public iProcessableParamVoiceManager
{
public:
    static constexpr std::int32_t kMaxEntries = 32;
    static constexpr std::uint32_t kEndedFlag = 0x20;

    // The voice channels lie behind the main circuit's own (main input and output in
    // 0 and 1, side-chain in 2 and 3), so the amplifier can sum every voice into 0 and 1.
    static constexpr std::int32_t kDefaultChannelBase = 4;

    explicit AM_VoiceCircuit(AM_IAudioObjectEngine* engine, std::int32_t numChannels = 3,
                             std::int32_t channelBase = kDefaultChannelBase);
    ~AM_VoiceCircuit() override;

    using AM_AudioObject::processEvent;
    using AM_VoiceCircuitCore::processEvent;

    // --- configuration --------------------------------------------------------------------
    std::int32_t useFullParameterSet();
    void setContinuousEnvelopeDefault(std::uint8_t on);

    // --- module-base operations --------------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    void add(AM_Tree* module) override;
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    // The transpose and the stack voices' offsets in semitones, the fine tune in cents, as the
    // pitch takes them, the glide time in milliseconds and the second glide in percent.
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    void* getParameterData(std::int32_t localIndex) override;
    void setParameterComplex(std::int32_t& localIndex, const void* bytes, std::int32_t count) override;
    void parameterChanged(AM_ParameterUpdate& change) override;
    // "StopAllNotes" (the editor's keyboards send it to every module): the next slice ends
    // every note of every channel, the host's and the keyboard's, sustained ones included.
    // It arrives on the editor's thread; the audio thread takes the request at its slice.
    void executeCommand(const char* command, const char* argument) override;
    AM_ProcessKernel getProcessFunction(AM_ProcessRecord* record) override;
    void reset() override;
    void getModulationSourceName(std::int32_t source, AM_ModSourceName* out) override;
    std::int32_t getParameterBlockSize() override;
    // The voice parameters lie at a fixed place behind the plain circuit's block from one
    // memory assignment to the next, so a slot aimed at one of them finds its cell once. The
    // few values the circuit keeps in its own fields lie outside the block and are never kept.
    bool hasFixedParameterCells() override { return true; }
    void memoryAssigned(AM_ProcessRecord* record) override;

    // --- event chains ------------------------------------------------------------------------
    // Events reach the circuit in their field form only: the record form passes by, and
    // the engine then delivers the fields (taking both would play every note twice).
    void receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                            std::uint32_t time) override;
    bool receiveGate(AM_GateRecord& gate, AM_ProcessRecord* record) override;

    // --- voice information for per-voice modulation -------------------------------------------
    bool getVoiceIds(std::int32_t voice, std::int32_t& channel, std::int32_t& key,
                     std::int32_t& gate) override;
    bool hasNotes(std::int32_t channel, std::int32_t key) { return countNotes(channel, key) > 0; }

    void updateNoteCounts() { noteCounting().updateAll(); }
    // Index of the first own parameter in the module's numbering.
    std::int32_t ownParameterBase() const { return numActiveParameters; }
    AM_TuningClient* getTuningClient() const { return tuning.get(); }

    static void processVoicesKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                    AM_ProcessRecord* record);

protected:
    void sendVoiceEvent(AM_GateRecord& gate) override;
    void hostCallback(std::int32_t opcode, std::intptr_t value) override;
    void hostNoteEnded(std::intptr_t packed, std::int32_t noteId) override;
    void notifyBossMessage(std::uint32_t message) override;
    bool runVoiceModules(voiceData& v, std::int32_t start, std::int32_t length, bool idleRender) override;
    ModulesRun startVoiceModules(voiceData& v, std::int32_t start, std::int32_t length, bool idleRender,
                                 bool mayDefer) override;
    void finishDeferredVoices(const std::int32_t* voices, std::int32_t count, bool* ended,
                              bool keepLastRows) override;
    void storeEngineMpeRange(float semitones) override;
    void diagnostic(const char* text, std::int32_t a = 0, std::int32_t b = 0) override;
    bool beginVoiceModulation(voiceData& v, std::int32_t lastTick) override;
    void endVoiceModulation(voiceData& v) override;

public:
    // On: every voice renders all its modules in one go, as if no module grouped voices
    // (the reference the grouped render is held to).
    bool skipGrouping = false;

private:
    // A voice whose modules stopped after the grouping module in run-order slot `slot`.
    struct DeferredVoice
    {
        std::int32_t start = 0;
        std::int32_t length = 0;
        std::int32_t slot = 0;
        bool ended = false;
    };
    static constexpr std::size_t kSavedRowFloats = 16 * static_cast<std::size_t>(kMaxModBuffers);

    void sendEngineEvent(std::int32_t type, float key, float value);
    void stopAllNotesNow();
    void findControllerBuffers();
    // Runs the voice's run-order slots from `from`; with mayDefer it stops after a module
    // that kept the voice's slice for a group render and answers that slot, else -1.
    std::int32_t runSlots(voiceData& v, std::int32_t start, std::int32_t length, std::int32_t from,
                          bool idleRender, bool mayDefer, bool& ended);
    void placeVoice(CircuitModule& e, const voiceData& v);
    void endModules(voiceData& v, std::int32_t lastTick, std::int32_t count, bool ended);
    // The record's modulation rows and current values to and from voice `slot`'s copy;
    // aimRowsAt points the record at that copy (the caller puts the record's own back).
    void saveRows(std::int32_t slot, std::int32_t count);
    void loadRows(std::int32_t slot, std::int32_t count);
    void aimRowsAt(std::int32_t slot);

    std::unique_ptr<AM_TuningClient> tuning;
    // The engine as the framework's AudioMan (null under another engine), found once at
    // set-up: the audio thread reaches it for every voice that ends.
    AM_AudioMan* owningAudioMan = nullptr;
    AM_ParameterProcessor* voiceModulator = nullptr;
    // The processors' slots aimed at the circuit, for the restore after each voice's run.
    AM_ParameterProcessor::ChainRestore voiceRestore;
    AM_ProcessRecord* record = nullptr;
    float internalModWheel = 0.0f;
    float internalPitchWheel = 0.0f;
    std::int32_t ownParameterCount = 0;
    bool renderingSlice = false;
    std::atomic<bool> stopAllNotesRequested{false};
    std::uint32_t endedFlags[kVoices][kMaxEntries] = {};
    float* scratchArea = nullptr;
    DeferredVoice deferred[kVoices] = {};
    // Per voice: the rows and current values of the modulation sources, kept between the
    // two passes of a grouped render (allocated with the circuit).
    float* savedRows = nullptr;
    float* savedValues = nullptr;
};
