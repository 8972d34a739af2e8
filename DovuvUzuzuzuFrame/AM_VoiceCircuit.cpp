/*
 * Runs a circuit's modules voice by voice and ties the voice core to the engine's parameters,
 * events and process record. A slice enters through the kernel, which applies the routes,
 * processes the voices and undoes the routes. Before a voice's modules run, its source rows are
 * written into the record that all voices share. A voice may stop at a module that groups voices;
 * its rows are then saved, and a second pass renders the group and finishes each voice. Memory
 * must be assigned before slices run, since that step places the voice parameters in the block and
 * connects the note counter.
 */
#include "DovuvUzuzuzuFrame/AM_VoiceCircuit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "DovuvUzuzuzuFrame/AM_TuningClient.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace P = AM_VoiceCircuitParams;

namespace
{
struct SourceDescriptor
{
    const char* name;
    std::uint32_t flags;
};
// The position in this table is the source number: the same number picks the row that
// startVoiceModules copies to firstModSourceValue + s, so reordering entries would give rows the
// wrong names.
constexpr SourceDescriptor kSourceNames[AM_VoiceCircuitCore::kSources] = {
    {"Gate", 0x410002},  {"Velocity", 0x30000}, {"Pressure", 0x4000a}, {"KeyFollow", 0x20009},
    {"KeyFollow2", 0x9}, {"Alternate", 0x1},    {"Random", 0xa0002},   {"StackVoice", 0x1}};

constexpr std::size_t kScratchFloats = 16 * 1536;

// A voice's row ticks; a whole slice (the usual case) is one fixed-size copy the compiler
// writes out in place of a library call.
inline void copyTicks(float* dst, const float* src, std::int32_t ticks)
{
    if (ticks == AM_VoiceCircuitCore::kTicksPerSlice)
        std::memcpy(dst, src, sizeof(float) * AM_VoiceCircuitCore::kTicksPerSlice);
    else
        std::memcpy(dst, src, sizeof(float) * static_cast<std::size_t>(ticks));
}

// A voice's row ticks set to one value, the whole slice again in one fixed-size run.
inline void fillTicks(float* dst, float value, std::int32_t ticks)
{
    if (ticks == AM_VoiceCircuitCore::kTicksPerSlice)
        for (std::int32_t t = 0; t < AM_VoiceCircuitCore::kTicksPerSlice; ++t)
            dst[t] = value;
    else
        for (std::int32_t t = 0; t < ticks; ++t)
            dst[t] = value;
}
} // namespace

AM_VoiceCircuit::AM_VoiceCircuit(AM_IAudioObjectEngine* owner, std::int32_t channels, std::int32_t base)
    : AM_CircuitObject(owner, "VCC: VoiceCircuit", channels, base)
{
    addFlags(kAM_GateChainMember);
    numVoiceCopies = kVoices;
    // The circuit owns the client through this pointer, while setTuningClient passes on a plain
    // one; the destructor therefore clears the plain one before it releases the client.
    tuning = AM_TuningClient::create();
    setTuningClient(tuning.get());
    scratchArea =
        static_cast<float*>(AM_MemoryRecord::alloc(kScratchFloats * sizeof(float), "AM_VoiceCircuit", 40));
    // One block of rows for each voice, found by voice index. Allocating them all here means that
    // deferring a voice on the audio thread is only a copy.
    savedRows = static_cast<float*>(
        AM_MemoryRecord::alloc(kVoices * kSavedRowFloats * sizeof(float), "AM_VoiceCircuit", 41));
    savedValues = static_cast<float*>(
        AM_MemoryRecord::alloc(kVoices * kMaxModBuffers * sizeof(float), "AM_VoiceCircuit", 42));
}

AM_VoiceCircuit::~AM_VoiceCircuit()
{
    // The engine deletes its tree from its own destructor, while it is still whole.
    if (owningAudioMan && owningAudioMan->getEventSink() == &noteCounting().counter)
        owningAudioMan->setEventSink(nullptr);
    AM_STD::logPrintf("alignedBuffers256 dealloced from %X",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(scratchArea)));
    AM_MemoryRecord::free(scratchArea, "AM_VoiceCircuit", 47);
    AM_MemoryRecord::free(savedRows, "AM_VoiceCircuit", 48);
    AM_MemoryRecord::free(savedValues, "AM_VoiceCircuit", 49);
    setTuningClient(nullptr);
    tuning.reset();
}

std::int32_t AM_VoiceCircuit::useFullParameterSet()
{
    // The guard makes repeated calls harmless: the voice parameters are added to the total once,
    // and later calls just return it.
    if (ownParameterCount == 0)
    {
        ownParameterCount = P::kCount;
        numParameters += P::kCount;
        numModSources = kSources;
        numModSourceValues = kSources;
    }
    return numParameters;
}

void AM_VoiceCircuit::setContinuousEnvelopeDefault(std::uint8_t on)
{
    AM_VoiceCircuitCore::setContinuousEnvelopeDefault(on);
}

void AM_VoiceCircuit::add(AM_Tree* node)
{
    // The base refuses modules that need more channels than the circuit has.
    AM_CircuitObject::add(node);
}

// --- parameters ------------------------------------------------------------------------------

const AM_ParamInfo* AM_VoiceCircuit::getLocalParameterInfo(std::int32_t localIndex)
{
    // Local indices below numActiveParameters belong to the plain circuit and the voice parameters
    // follow. With 10 active parameters, index 12 is voice parameter 2. The other parameter
    // methods use the same split.
    if (localIndex < numActiveParameters) return AM_CircuitObject::getLocalParameterInfo(localIndex);
    return P::info(localIndex - numActiveParameters);
}

std::int32_t AM_VoiceCircuit::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    if (localIndex < numActiveParameters) return AM_CircuitObject::getValueNames(localIndex, table);
    return P::valueNames(localIndex - numActiveParameters, table);
}

AM_ValueToString::ValueString AM_VoiceCircuit::valueToString(std::int32_t localIndex, float value,
                                                             std::int32_t option)
{
    const std::int32_t own = localIndex - numActiveParameters;
    const auto flags = static_cast<std::uint32_t>(option);
    // Infinities and NaN go to the base class, since rounding them to an integer below would have
    // no defined result.
    if (localIndex >= numActiveParameters && std::isfinite(value))
    {
        // The value is limited to a million either way before rounding, so the cast to 32 bits
        // cannot overflow.
        if (own == P::kTranspose)
            return AM_ValueToString::convertInt(
                AM_ValueToString::SemitoneConverter(),
                static_cast<std::int32_t>(std::lround(std::clamp(value, -1.0e6f, 1.0e6f))), flags);
        if (own == P::kFineTune)
            return AM_ValueToString::convertFloat(AM_ValueToString::CentConverter(), value, flags);
        // Each stack voice's offset is a pitch in semitones.
        if (own >= P::kVoice1 && own < P::kVoice1 + 8)
            return AM_ValueToString::convertFloat(AM_ValueToString::SemitoneConverter(), value, flags);
        // The second glide is added to the glide's own amount, in percent of its range.
        if (own == P::kGlide2)
            return AM_ValueToString::convertFloat(AM_ValueToString::PercentConverter(), value, flags);
        // The pitch moves over t^3 / 4 seconds (t = glide / 100); with constant-rate glide
        // that is the time an octave takes. Three significant digits down to the shortest
        // times (at most 250 ms), so each text reads back to its own value.
        if (own == P::kGlide)
        {
            // A glide of 100 gives 250 ms and one of 50 gives 250 * 0.125 = 31.25 ms; negative
            // values count as 0.
            const double t = std::max(0.0, static_cast<double>(value) * 0.01);
            const double ms = 250.0 * t * t * t;
            return AM_ValueToString::ValueString(AM_STD::toStringDigits(ms, 3, 6), "ms",
                                                 AM_ValueToString::kTemplate);
        }
    }
    return AM_CircuitObject::valueToString(localIndex, value, option);
}

void* AM_VoiceCircuit::getParameterPointer(std::int32_t localIndex)
{
    if (localIndex < numActiveParameters) return AM_CircuitObject::getParameterPointer(localIndex);
    VoiceParameters& p = parameters();
    const std::int32_t i = localIndex - numActiveParameters;
    // The eight stack offsets are consecutive parameters backed by one array, so they are resolved
    // by subtraction before the switch.
    if (i >= P::kVoice1 && i < P::kVoice1 + 8) return &p.stackOffset[i - P::kVoice1];
    switch (i)
    {
    case P::kVoices:
        return &p.voices;
    case P::kVoicing:
        return &p.stack;
    case P::kMode:
        return &p.modeIndex;
    case P::kGlideMode:
        return &p.glideMode;
    case P::kGlide:
        return &p.glide;
    case P::kGlide2:
        return &p.glide2;
    case P::kGlideRange:
        return &p.glideRange;
    case P::kBendUp:
        return &p.bendUp;
    case P::kBendDown:
        return &p.bendDown;
    case P::kDrift:
        return &p.drift;
    case P::kTuningMode:
        return &p.tuningMode;
    case P::kTuningName:
        return p.tuningName;
    case P::kTuningTable:
        return p.tuningTable;
    case P::kTranspose:
        return &p.transpose;
    case P::kFineTune:
        return &p.fineTune;
    case P::kPriority:
        return &p.priority;
    case P::kMultiCore:
        return &p.multiCore;
    case P::kContinuousEnv:
        return &p.continuousEnv;
    case P::kInternalNote:
        return &p.internalNote;
    case P::kInternalVel:
        return &p.internalVel;
    case P::kKeyPressed:
        return p.keyPressed;
    case P::kInternalModWheel:
        // The two wheels and their meters are members of the circuit itself, not of the voice
        // parameter block, so they stay where they are when the block's storage is moved.
        return &internalModWheel;
    case P::kModWheelMeter:
        return &modWheelMeter;
    case P::kInternalPitchWheel:
        return &internalPitchWheel;
    case P::kPitchWheelMeter:
        return &pitchWheelMeter;
    case P::kQuantizeKeys:
        return &p.scaleMask;
    default:
        return nullptr;
    }
}

void* AM_VoiceCircuit::getParameterData(std::int32_t localIndex)
{
    const std::int32_t i = localIndex - numActiveParameters;
    // These three are arrays, so their data is the storage itself, and setParameterComplex is the
    // matching way to write them.
    if (i == P::kTuningName || i == P::kTuningTable || i == P::kKeyPressed)
        return getParameterPointer(localIndex);
    return AM_CircuitObject::getParameterData(localIndex);
}

void AM_VoiceCircuit::setParameterComplex(std::int32_t& localIndex, const void* bytes, std::int32_t count)
{
    const std::int32_t i = localIndex - numActiveParameters;
    VoiceParameters& p = parameters();
    // A negative count has to be turned away here: cast to an unsigned size below, it would become
    // huge and lift the limit to the full storage size whatever the source holds.
    if (!bytes || count < 0) return;
    switch (i)
    {
    case P::kTuningName:
    {
        // The text is cut to what the storage holds and always terminated.
        const auto* text = static_cast<const char*>(bytes);
        const std::size_t n =
            strnlen(text, std::min<std::size_t>(static_cast<std::size_t>(count), sizeof p.tuningName - 1));
        // Clearing the whole field removes the tail of a longer earlier name and supplies the
        // terminator, as at most size - 1 characters are copied.
        std::memset(p.tuningName, 0, sizeof p.tuningName);
        std::memcpy(p.tuningName, text, n);
        break;
    }
    case P::kTuningTable:
        // The count is in bytes. A shorter block replaces only the start of the table and leaves
        // the rest as it was; a longer one is cut.
        std::memcpy(p.tuningTable, bytes,
                    std::min<std::size_t>(static_cast<std::size_t>(count), sizeof p.tuningTable));
        break;
    case P::kKeyPressed:
        std::memcpy(p.keyPressed, bytes,
                    std::min<std::size_t>(static_cast<std::size_t>(count), sizeof p.keyPressed));
        break;
    default:
        AM_CircuitObject::setParameterComplex(localIndex, bytes, count);
        break;
    }
}

void AM_VoiceCircuit::parameterChanged(AM_ParameterUpdate& change)
{
    if (change.localIndex < numActiveParameters)
    {
        AM_CircuitObject::parameterChanged(change);
        return;
    }
    VoiceParameters& p = parameters();
    switch (change.localIndex - numActiveParameters)
    {
    case P::kVoices:
    case P::kVoicing:
    case P::kMode:
    case P::kPriority:
        // The four settings are passed on together, so a change to one of them applies the current
        // values of the other three as well.
        setVoiceConfiguration(p.voices, p.stack, p.modeIndex, p.priority);
        break;
    // Setting the velocity is what sends the note. A change of the internal note alone falls to
    // the default case and sends nothing, so the note has to be set before its velocity.
    case P::kInternalVel:
        // The note's cell takes its sets on the main thread while this hook runs on the audio thread.
        sendEngineEvent(AMET_Note, static_cast<float>(AM_SharedCell::load(p.internalNote)),
                        static_cast<float>(AM_SharedCell::load(p.internalVel)));
        break;
    case P::kInternalModWheel:
        // The wheel is kept in percent and sent as a fraction: 50 goes out as 0.5. The pitch wheel
        // below is scaled the same way.
        sendEngineEvent(AMET_ModWheel, 1.0f, internalModWheel * 0.01f);
        break;
    case P::kInternalPitchWheel:
        sendEngineEvent(AMET_PitchBend, 0.0f, internalPitchWheel * 0.01f);
        break;
    default:
        break;
    }
}

void AM_VoiceCircuit::executeCommand(const char* command, const char* argument)
{
    // Only a flag is set here; the next slice's kernel takes it and stops the notes there, so
    // voices are not touched from the calling thread. Several requests before that slice act as
    // one.
    if (command && std::strcmp(command, "StopAllNotes") == 0)
        stopAllNotesRequested.store(true, std::memory_order_release);
    else
        AM_CircuitObject::executeCommand(command, argument);
}

// Each channel's all-notes-off also lifts its sustain, so nothing the pedal holds stays.
void AM_VoiceCircuit::stopAllNotesNow()
{
    for (std::int32_t channel = 0; channel < kChannels; ++channel)
        processEvent(AMET_AllNotesOff, channel, 123.0f, 0.0f, 0, -1);
}

void AM_VoiceCircuit::sendEngineEvent(std::int32_t type, float key, float value)
{
    // The record of the latest slice or memory assignment comes first; before either, the engine
    // is asked for its own. With no record or an empty chain the event goes straight to this
    // circuit.
    AM_ProcessRecord* r = record ? record : (engine ? engine->getProcessRecord() : nullptr);
    AM_MidiEventChain* head = r ? r->midiChainHead : nullptr;
    AM_MidiEvent event;
    event.setFields(type, 0, key, value, 0);
    std::uint32_t time = 0;
    // Delivered as the engine delivers: the fields follow when no link took the record.
    if (!head)
        receiveEventFields(type, 0, key, value, 0);
    else if (!head->processEvent(event, time))
        head->processEventFields(type, 0, key, value, 0);
}

void AM_VoiceCircuit::getModulationSourceName(std::int32_t source, AM_ModSourceName* out)
{
    if (!out) return;
    // Cleared before the range check, so an unknown source leaves an empty name and set at 0
    // rather than old contents.
    std::memset(out, 0, sizeof *out);
    if (source < 0 || source >= kSources) return;
    std::snprintf(out->name, sizeof out->name, "%s", kSourceNames[source].name);
    out->flags = kSourceNames[source].flags;
    out->set = 1;
}

// The voice parameters sit behind the plain circuit's block, so a modulation list can
// address them as offsets into the block.
std::int32_t AM_VoiceCircuit::getParameterBlockSize()
{
    // The size is rounded up to a multiple of 16: 100 bytes take 112.
    return circuitBlockSize() + static_cast<std::int32_t>((sizeof(VoiceParameters) + 15) & ~std::size_t{15});
}

// --- life cycle --------------------------------------------------------------------------------

void AM_VoiceCircuit::memoryAssigned(AM_ProcessRecord* processRecordIn)
{
    AM_CircuitObject::memoryAssigned(processRecordIn);
    record = processRecordIn;
    // The voice parameters start where the plain circuit's part ends, the same layout
    // getParameterBlockSize counts. This has to come before parameters() is used below, or the
    // values would be written to the earlier storage.
    if (auto* bytes = static_cast<std::uint8_t*>(getParameterBlock()))
        useParameterStorage(reinterpret_cast<VoiceParameters*>(bytes + circuitBlockSize()));
    prepareVoices();
    VoiceParameters& p = parameters();
    p.sourceBase = firstModSourceValue;
    p.voiceSlots = kVoices;
    std::int32_t stride = 0;
    // Adds up the state of one voice across the child modules, each rounded up to 16 bytes: states
    // of 20 and 40 bytes give 32 + 48 = 80.
    for (AM_AudioObject* m = firstChildModule(); m; m = m->nextModule())
        stride += (m->getStateSize() + 15) & ~15;
    p.voiceStride = stride;
    setOwnSourceBase(firstModSourceValue);
    // The circuit's own sources take the first kSources buffers from firstModSourceValue on, and
    // the modules get what follows. Without a record the upper end falls back to kSources.
    setModuleBufferRange(firstModSourceValue + kSources, record ? record->modSourceValueCount : kSources);
    if (record) setSampleRate(record->sampleRate, record->numSamples);
    noteCounting().attach(this);
    // The engine counts the notes it schedules into this circuit's counter.
    owningAudioMan = dynamic_cast<AM_AudioMan*>(engine);
    // The sink points into this object, which is why the destructor takes it back if it is still
    // the one in use.
    if (owningAudioMan) owningAudioMan->setEventSink(&noteCounting().counter);
    std::memset(endedFlags, 0, sizeof endedFlags);
}

void AM_VoiceCircuit::findControllerBuffers()
{
    VoiceParameters& p = parameters();
    // Zero means not looked up yet. A found index is kept, so the search by name runs once for a
    // parameter block.
    if (p.modWheelBuffer != 0) return;
    auto* audioMan = dynamic_cast<AM_AudioMan*>(engine);
    const std::int32_t index = audioMan ? audioMan->findModSourceIndex("ModWheel") : 0;
    // An unknown name falls back to buffer 1, which is not zero and so also ends later searches.
    p.modWheelBuffer = index > 0 ? index : 1;
}

void AM_VoiceCircuit::reset()
{
    auto* audioMan = dynamic_cast<AM_AudioMan*>(engine);
    resetVoices(audioMan && audioMan->isInPresetMorph());
    // During a preset morph the controller buffers are left as they are, and resetVoices is told
    // of the morph too.
    if (!(audioMan && audioMan->isInPresetMorph())) findControllerBuffers();
    if (record && record->modSourceValues)
    {
        const std::int32_t wheel = parameters().modWheelBuffer;
        // The wheel's buffer and the three after it are the four controller buffers that
        // startVoiceModules fills for each voice. Each index is checked because the wheel may sit
        // near the end of the record.
        for (std::int32_t k = 0; k < 4; ++k)
            if (wheel + k < record->modSourceValueCount) record->modSourceValues[wheel + k] = 0.0f;
        const std::int32_t pressure = firstModSourceValue + kSrcPressure;
        if (pressure < record->modSourceValueCount) record->modSourceValues[pressure] = 0.0f;
    }
}

std::int32_t AM_VoiceCircuit::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                             void* data)
{
    const std::int32_t result = AM_CircuitObject::receiveMessage(sender, message, value, data);
    // This circuit sends messages to all through notifyBossMessage, so it may be their receiver as
    // well. Only another sender's activity may suppress its own.
    const bool fromOther = sender != static_cast<AM_Object*>(this);
    switch (message)
    {
    case kMsg_ResetControllers:
        resetControllers();
        break;
    case kMsg_VoicesActive:
        if (fromOther) setActivitySuppressed(true);
        break;
    case kMsg_VoicesIdle:
        if (fromOther) setActivitySuppressed(false);
        break;
    case kMsg_PresetRead:
        if (value >= 1)
        {
            auto* audioMan = dynamic_cast<AM_AudioMan*>(engine);
            // For values from 1 to 2405 the fine tune just read is doubled, so 12 becomes 24,
            // unless the parameter is locked. Higher values keep it as read.
            if (value <= 2405 && audioMan)
            {
                const std::int32_t id =
                    audioMan->findParameterIndex(moduleIndex, numActiveParameters + P::kFineTune);
                const AM_ParamInfo* info = id >= 0 ? audioMan->getParamInfo(id, false) : nullptr;
                if (info && (info->flags & kParam_Locked) == 0)
                    audioMan->setParameterValue(id, parameters().fineTune * 2.0f, false);
            }
            std::int32_t voicesValue = parameters().voices;
            const std::int32_t wanted = getClusterSize();
            // Raises the voices setting until its count covers the cluster size, stopping at index
            // 7. It never lowers the setting, and the parameter is written only when the index has
            // moved.
            while (voicesValue < 7 && P::kVoiceCounts[voicesValue] < wanted)
                ++voicesValue;
            if (voicesValue != parameters().voices && audioMan)
            {
                const std::int32_t id =
                    audioMan->findParameterIndex(moduleIndex, numActiveParameters + P::kVoices);
                if (id >= 0) audioMan->setParameterValue(id, static_cast<float>(voicesValue), false);
            }
        }
        break;
    default:
        break;
    }
    return result;
}

// --- events ------------------------------------------------------------------------------------

void AM_VoiceCircuit::receiveEventFields(std::int32_t type, std::int32_t id, float field1, float field2,
                                         std::uint32_t time)
{
    processEvent(type, id, field1, field2, static_cast<std::int32_t>(time), -1);
}

bool AM_VoiceCircuit::receiveGate(AM_GateRecord& gate, AM_ProcessRecord*)
{
    gateEvent(gate.voice, gate.kind);
    return true;
}

void AM_VoiceCircuit::sendVoiceEvent(AM_GateRecord& gate)
{
    // With a gate chain the record is handed to its head; without one the circuit takes the gate
    // at once, by the same gateEvent call that receiveGate makes.
    AM_ProcessRecord* r = record ? record : (engine ? engine->getProcessRecord() : nullptr);
    if (r && r->gateChainHead)
        r->gateChainHead->processGate(gate, r);
    else
        gateEvent(gate.voice, gate.kind);
}

void AM_VoiceCircuit::hostCallback(std::int32_t opcode, std::intptr_t value)
{
    if (auto* audioMan = dynamic_cast<AM_AudioMan*>(engine)) audioMan->callHost(opcode, value);
}

void AM_VoiceCircuit::hostNoteEnded(std::intptr_t packed, std::int32_t noteId)
{
    if (!owningAudioMan) return;
    // The note's last voice has ended: its id names no sounding note from here on.
    owningAudioMan->forgetEndedNoteId(noteId);
    // The note id travels in the callback's last argument as id + 1: other messages, and
    // callers that know no id, leave it 0.
    owningAudioMan->callHost(AM_AudioMan::kHost_NoteEnded, packed,
                             noteId >= 0 ? static_cast<std::intptr_t>(noteId) + 1 : 0);
}

void AM_VoiceCircuit::notifyBossMessage(std::uint32_t message)
{
    if (getBoss()) notifyBoss(kMsgToAll, message, 0, nullptr);
}

void AM_VoiceCircuit::storeEngineMpeRange(float semitones)
{
    if (auto* audioMan = dynamic_cast<AM_AudioMan*>(engine)) audioMan->mpePitchBendRange = semitones;
}

// The specifier in the text decides which arguments are posted, because a variadic format must get
// the type it names: %f takes the MPE bend range as a double, %X the module index as unsigned, and
// any other text the two integers. In the first two cases a and b reach only the core's own call.
void AM_VoiceCircuit::diagnostic(const char* text, std::int32_t a, std::int32_t b)
{
    AM_VoiceCircuitCore::diagnostic(text, a, b);
    // The audio thread writes no log itself: the lines go through the render's ring.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    if (std::strstr(text, "%f"))
        AM_RealtimeLog::post(text, static_cast<double>(parameters().mpeBendRange));
    else if (std::strstr(text, "%X"))
        AM_RealtimeLog::post(text, static_cast<unsigned>(moduleIndex));
    else
        AM_RealtimeLog::post(text, a, b);
#pragma GCC diagnostic pop
}

bool AM_VoiceCircuit::getVoiceIds(std::int32_t v, std::int32_t& channel, std::int32_t& key,
                                  std::int32_t& gate)
{
    // The outputs are set for a bad index too, so a caller that ignores the result still reads
    // defined values: -1, -1 and 0.
    if (v < 0 || v >= kVoices)
    {
        channel = -1;
        key = -1;
        gate = 0;
        return false;
    }
    channel = voice(v).channel;
    key = voice(v).keyA;
    gate = voice(v).gate;
    return true;
}

// Applies the modulation list to the shared parameter block for one voice. When it returns true
// the caller has to call endVoiceModulation before another voice uses the block, or that voice
// would start from this one's modulated values.
bool AM_VoiceCircuit::beginVoiceModulation(voiceData& v, std::int32_t lastTick)
{
    voiceModulator = nullptr;
    void* list = getModulationList();
    if (!list || !isSmoothing()) return false;
    if (!AM_ParameterProcessor::applyList(static_cast<AM_ParameterProcessor::SlotRecord*>(list), v.index, lastTick,
                                          record, getParameterBlock()))
        return false;
    auto* latest = static_cast<AM_ParameterProcessor::SlotRecord*>(getLatestModulationList());
    // The owner is remembered because the restoring step needs it once the voice's modules have
    // run.
    voiceModulator = latest ? latest->owner : nullptr;
    return voiceModulator != nullptr;
}

void AM_VoiceCircuit::endVoiceModulation(voiceData&)
{
    voiceRestore.run(voiceModulator, this);
    voiceModulator = nullptr;
}

// --- running (audio thread) --------------------------------------------------------------------

AM_ProcessKernel AM_VoiceCircuit::getProcessFunction(AM_ProcessRecord*)
{
    return &AM_VoiceCircuit::processVoicesKernel;
}

void AM_VoiceCircuit::processVoicesKernel(std::int32_t* sliceStart, std::int32_t* sliceLength,
                                          CircuitModule* entry, AM_ProcessRecord* processRecordIn)
{
    if (!entry || !sliceStart || !sliceLength) return;
    // This kernel is only ever handed out for a voice circuit's own entry.
    auto* circuit = static_cast<AM_VoiceCircuit*>(entry->module);
    auto* b = static_cast<CircuitBlock*>(entry->parameters);
    if (!circuit || !b) return;
    // Refreshed on each slice, since the methods called below read the record from the member and
    // not from an argument.
    circuit->record = processRecordIn;
    // The exchange reads and clears the flag in one step, so a request that arrives at that moment
    // is either taken now or kept for the next slice. It comes before the voices run, so the stop
    // already counts in this slice.
    if (circuit->stopAllNotesRequested.exchange(false, std::memory_order_acq_rel)) circuit->stopAllNotesNow();
    storeSlice(entry, *sliceStart, *sliceLength);
    // The routes stay applied only while the voices run; undoRoutes below has to stay paired with
    // this call.
    applyRoutes(b->circuitIndex, *sliceStart, *sliceLength, processRecordIn);
    circuit->processVoices(*sliceStart, *sliceLength);
    undoRoutes(b->circuitIndex, processRecordIn);
}

bool AM_VoiceCircuit::runVoiceModules(voiceData& v, std::int32_t start, std::int32_t length, bool idleRender)
{
    // Deferring is switched off here, so the voice runs through to its last module and the result
    // can only be ended or not.
    return startVoiceModules(v, start, length, idleRender, false) == ModulesRun::kEnded;
}

// Runs one voice's modules over a slice. kDeferred means that the voice stopped at a grouping
// module and must be completed by finishDeferredVoices; otherwise the voice is complete, and
// kEnded tells that a module reported its end. Without a block or record nothing runs and the
// result is kRan.
AM_VoiceCircuit::ModulesRun AM_VoiceCircuit::startVoiceModules(voiceData& v, std::int32_t start,
                                                               std::int32_t length, bool idleRender, bool mayDefer)
{
    CircuitBlock* b = block();
    AM_ProcessRecord* r = record;
    if (!b || !r) return ModulesRun::kRan;
    // Four ticks belong to each unit of start and length, in rows of 16 floats for each buffer:
    // start 1 and length 2 cover ticks 4 to 11.
    const std::int32_t firstTick = 4 * start;
    const std::int32_t ticks = 4 * length;
    const std::int32_t lastTick = firstTick + ticks - 1;
    float* rows = r->modSourceBuffer;
    float* current = r->modSourceValues;
    const std::int32_t count = std::min(r->modSourceValueCount, static_cast<std::int32_t>(kMaxModBuffers));

    if (rows)
    {
        // The circuit's own sources and the voice's controllers for this voice.
        for (std::int32_t s = 0; s < kSources; ++s)
        {
            const std::int32_t buffer = firstModSourceValue + s;
            if (buffer < 0 || buffer >= r->modSourceValueCount) continue;
            copyTicks(rows + 16 * buffer + firstTick, sourceRow(s) + firstTick, ticks);
            // The current value of a source is its row's value at the last tick of this range.
            if (current) current[buffer] = sourceRow(s)[lastTick];
        }
        const std::int32_t wheel = parameters().modWheelBuffer;
        for (std::int32_t c = 0; c < 4; ++c)
        {
            const std::int32_t buffer = wheel + c;
            if (wheel <= 0 || buffer >= r->modSourceValueCount) continue;
            copyTicks(rows + 16 * buffer + firstTick, controllerRow(c) + firstTick, ticks);
            if (current) current[buffer] = controllerRow(c)[lastTick];
        }
        // The modules' sources start from this voice's own last values.
        std::uint32_t inUse[2] = {0, 0};
        if (engine) engine->getModSourcesInUse(r, inUse);
        for (std::int32_t buffer = firstModSourceValue + kSources; buffer < count; ++buffer)
        {
            bool active = false;
            // The two words mark the buffers in use, 23 in each: buffers 1 to 23 are bits 0 to 22
            // of the first and 24 to 46 the same bits of the second, so buffer 30 is bit 6 of the
            // second. Rows not in use are not filled, but their current value is still set.
            if (buffer >= 1 && buffer <= 23)
                active = (inUse[0] >> (buffer - 1)) & 1u;
            else if (buffer >= 24 && buffer <= 46)
                active = (inUse[1] >> (buffer - 24)) & 1u;
            const float value = v.modValues[buffer];
            if (active) fillTicks(rows + 16 * buffer + firstTick, value, ticks);
            if (current) current[buffer] = value;
        }
    }

    // The second pass reads the voice's rows back from its own copy, which holds every row
    // the modules may read only while the record has no more rows than the copy.
    const bool group = mayDefer && !skipGrouping && rows && current && savedRows && savedValues &&
                       r->modSourceValueCount <= static_cast<std::int32_t>(kMaxModBuffers);
    bool ended = false;
    const std::int32_t stopped = runSlots(v, start, length, 0, idleRender, group, ended);
    if (stopped >= 0)
    {
        // Keeps what the second pass needs to go on: the range, whether a module has already ended
        // the voice, and the stopping place as a position in the run order, not a module index.
        // The rows are saved now because the next voice overwrites the record.
        DeferredVoice& d = deferred[v.index];
        d.start = start;
        d.length = length;
        d.slot = stopped;
        d.ended = ended;
        saveRows(v.index, count);
        return ModulesRun::kDeferred;
    }
    endModules(v, lastTick, count, ended);
    return ended ? ModulesRun::kEnded : ModulesRun::kRan;
}

// Runs the modules from one position in the run order onward. It returns the position where a
// module kept the voice for its group, or -1 once all are done. The ended flag is carried in and
// out, so the second pass can resume with what the first one found.
std::int32_t AM_VoiceCircuit::runSlots(voiceData& v, std::int32_t start, std::int32_t length, std::int32_t from,
                                       bool idleRender, bool mayDefer, bool& ended)
{
    CircuitBlock* b = block();
    AM_ProcessRecord* r = record;
    std::int32_t s = start;
    std::int32_t n = length;
    const std::int32_t entries = std::min(b->numEntries, kMaxEntries);
    for (std::int32_t slot = from; slot < b->runCount; ++slot)
    {
        const std::int32_t index = b->runOrder[slot];
        if (index < 0 || index >= entries) continue;
        CircuitModule& e = b->entries[index];
        AM_AudioObject* m = e.module;
        if (!m) continue;
        // An idle render exists only to keep modulation sources moving, so modules without any are
        // passed over.
        if (idleRender && !m->hasModulationSources()) continue;
        placeVoice(e, v);
        // All voices share the module entry, so its ended bit is loaded for this voice before each
        // run and stored back afterwards. The bit is also set once an earlier module has ended the
        // voice, which tells the later ones in the same run.
        AM_SharedCell::store(e.flags, (e.flags & ~kEndedFlag) | endedFlags[v.index][index] |
                                          (ended ? kEndedFlag : 0u));
        // A crossfade mixes the kernel's output with its input at once, and a module with
        // sources of its own delivers them right after its kernel: neither can wait.
        const bool keep = mayDefer && !e.fading && !m->hasModulationSources() && m->groupsVoices();
        // Recording is on only around this one call, so a later run of the same module renders
        // normally.
        m->setRecordingVoices(keep);
        runModule(this, &s, &n, &e, r);
        m->setRecordingVoices(false);
        endedFlags[v.index][index] = e.flags & kEndedFlag;
        ended = ended || (e.flags & kEndedFlag) != 0;
        // The module may still have rendered the voice itself despite the request; then nothing
        // was recorded and the run goes on to the next module.
        if (keep && m->voiceRecorded(e.state)) return slot;
    }
    return -1;
}

void AM_VoiceCircuit::placeVoice(CircuitModule& e, const voiceData& v)
{
    AM_AudioObject* m = e.module;
    // State for voice 0 is the base and the others follow at the copy stride, cut to a multiple of
    // 4 bytes: with a stride of 64, voice 3 starts at byte 192. A module without state memory gets
    // a null state.
    auto* base = static_cast<std::uint8_t*>(m->getStateMemory(0));
    e.state = base ? base + static_cast<std::ptrdiff_t>(v.index) * (m->copyStride & ~3) : nullptr;
    e.voice = static_cast<std::uint8_t>(v.index);
}

void AM_VoiceCircuit::endModules(voiceData& v, std::int32_t lastTick, std::int32_t count, bool ended)
{
    // Keeps each module source's last value with the voice; startVoiceModules fills the rows from
    // it in the next slice, so voices do not pick up each other's values.
    if (const float* rows = record ? record->modSourceBuffer : nullptr)
        for (std::int32_t buffer = firstModSourceValue + kSources; buffer < count; ++buffer)
            v.modValues[buffer] = rows[16 * buffer + lastTick];
    // An ended voice drops its flags, or the next note on it would begin with its modules marked
    // as ended.
    if (ended)
        for (std::int32_t i = 0; i < kMaxEntries; ++i)
            endedFlags[v.index][i] = 0;
}

void AM_VoiceCircuit::saveRows(std::int32_t slot, std::int32_t count)
{
    // Copies the first count rows of 16 floats. The count must not exceed kMaxModBuffers, which
    // both callers ensure by taking the smaller of the two numbers.
    std::memcpy(savedRows + static_cast<std::ptrdiff_t>(slot) * kSavedRowFloats, record->modSourceBuffer,
                sizeof(float) * 16 * static_cast<std::size_t>(count));
    std::memcpy(savedValues + static_cast<std::ptrdiff_t>(slot) * kMaxModBuffers, record->modSourceValues,
                sizeof(float) * static_cast<std::size_t>(count));
}

void AM_VoiceCircuit::loadRows(std::int32_t slot, std::int32_t count)
{
    std::memcpy(record->modSourceBuffer, savedRows + static_cast<std::ptrdiff_t>(slot) * kSavedRowFloats,
                sizeof(float) * 16 * static_cast<std::size_t>(count));
    std::memcpy(record->modSourceValues, savedValues + static_cast<std::ptrdiff_t>(slot) * kMaxModBuffers,
                sizeof(float) * static_cast<std::size_t>(count));
}

void AM_VoiceCircuit::aimRowsAt(std::int32_t slot)
{
    // Nothing is copied: the record's pointers are turned to the voice's copy, so modules write
    // there too. The caller has to put the record's own pointers back.
    record->modSourceBuffer = savedRows + static_cast<std::ptrdiff_t>(slot) * kSavedRowFloats;
    record->modSourceValues = savedValues + static_cast<std::ptrdiff_t>(slot) * kMaxModBuffers;
}

// Completes the voices that startVoiceModules deferred, first rendering the groups and then
// running the remaining modules of each voice. The list must name deferred voices of the current
// slice, and ended must have room for count results, in the order of the list.
void AM_VoiceCircuit::finishDeferredVoices(const std::int32_t* voices, std::int32_t count, bool* ended,
                                           bool keepLastRows)
{
    CircuitBlock* b = block();
    AM_ProcessRecord* r = record;
    // Cleared before the early return below, so the results are defined even when nothing can run.
    for (std::int32_t k = 0; k < count; ++k)
        ended[k] = false;
    if (!b || !r || count <= 0) return;
    const std::int32_t rows = std::min(r->modSourceValueCount, static_cast<std::int32_t>(kMaxModBuffers));

    // Each run of voices that stopped at the same module over the same range renders as one
    // group, in the order the voices came.
    bool grouped[kVoices] = {};
    const std::int32_t entries = std::min(b->numEntries, kMaxEntries);
    for (std::int32_t k = 0; k < count; ++k)
    {
        // The first voice not yet in a group leads the next one. If voices 0, 2 and 5 stopped at
        // positions 3, 4 and 3 over the same range, the groups are 0 with 5, then 2 alone.
        if (grouped[k]) continue;
        const DeferredVoice& lead = deferred[voices[k]];
        const std::int32_t index = b->runOrder[lead.slot];
        if (index < 0 || index >= entries || !b->entries[index].module) continue;
        AM_AudioObject* m = b->entries[index].module;
        auto* base = static_cast<std::uint8_t*>(m->getStateMemory(0));
        void* states[kVoices];
        const float* modulation[kVoices];
        std::int32_t size = 0;
        for (std::int32_t j = k; j < count; ++j)
        {
            const DeferredVoice& d = deferred[voices[j]];
            if (grouped[j] || d.slot != lead.slot || d.start != lead.start || d.length != lead.length) continue;
            // Marked by place in the list, not by voice number, so each deferred voice is rendered
            // in one group only.
            grouped[j] = true;
            states[size] = base ? base + static_cast<std::ptrdiff_t>(voices[j]) * (m->copyStride & ~3) : nullptr;
            // Each voice brings its own saved rows, because the record by now holds those of
            // whichever voice ran last.
            modulation[size] = savedRows + static_cast<std::ptrdiff_t>(voices[j]) * kSavedRowFloats;
            ++size;
        }
        if (!base) continue;
        // The first pass only kept each voice's slice: the module's work is done here, and
        // its load figures would miss it if only the kernel's calls were timed.
        const std::int64_t before = m->timingEnabled ? AM_StopWatch::now() : 0;
        m->renderRecordedVoices(states, modulation, rows, size, lead.start, lead.length, r);
        // The work is reported as group size times length, since one call rendered that much for
        // all its voices.
        if (m->timingEnabled) fileTiming(m, AM_StopWatch::now() - before, 0, size * lead.length, r);
    }

    // The second pass: each voice's rows as its first pass left them, its modulation of
    // the circuit's own parameters again, its channels as the grouping module's own
    // process would have left them, then the modules after it. Every row the modules may
    // read lies in the voice's own copy (the record has no more rows than a copy holds), so
    // the record points at that copy for the voice's run instead of taking it in: the
    // record's own rows stay as the slice's last render left them.
    float* const ownRows = r->modSourceBuffer;
    float* const ownValues = r->modSourceValues;
    for (std::int32_t k = 0; k < count; ++k)
    {
        voiceData& v = voice(voices[k]);
        const DeferredVoice& d = deferred[v.index];
        const std::int32_t lastTick = 4 * (d.start + d.length) - 1;
        // Has to come before the modulation is applied, which takes its source values from the
        // record.
        aimRowsAt(v.index);
        const bool modulated = beginVoiceModulation(v, lastTick);
        const std::int32_t index = b->runOrder[d.slot];
        if (index >= 0 && index < entries && b->entries[index].module)
        {
            CircuitModule& e = b->entries[index];
            // The entry still points at the state of the voice placed last, so it is set to this
            // one before the module restores its output.
            placeVoice(e, v);
            AM_AudioObject* m = e.module;
            const std::int64_t before = m->timingEnabled ? AM_StopWatch::now() : 0;
            m->restoreRecordedVoice(&e, r);
            if (m->timingEnabled) fileTiming(m, AM_StopWatch::now() - before, 0, d.length, r);
        }
        bool voiceEnded = d.ended;
        // Starts one place after the grouping module, whose work is already done, and with
        // deferring off, so the voice cannot stop a second time.
        runSlots(v, d.start, d.length, d.slot + 1, false, false, voiceEnded);
        if (modulated) endVoiceModulation(v);
        endModules(v, lastTick, rows, voiceEnded);
        ended[k] = voiceEnded;
    }
    // The record's own pointers must be back before loadRows, which copies into whatever they
    // point at; left as they were, the last voice's copy would be copied onto itself and the
    // record's own rows would not change.
    r->modSourceBuffer = ownRows;
    r->modSourceValues = ownValues;
    // Unless the slice's last render is to stay, the record ends with the last voice's rows,
    // as it would had every voice run on the record itself.
    if (!keepLastRows) loadRows(voices[count - 1], rows);
}
