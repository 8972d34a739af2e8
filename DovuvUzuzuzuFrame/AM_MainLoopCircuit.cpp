/*
 * Turns raw controller values into ramped modulation sources and then runs the circuit's listed
 * entries, once per slice. receiveEventFields stores each incoming value in the state memory,
 * where processKernel picks it up, ramps it and writes it to the process record. Messages can
 * reset these values or convert their range, and must then change the raw value, the ramp and the
 * published copy together. The parameter methods serve three parameters of their own and hand
 * higher indices, lowered by three, to AM_CircuitObject. Block and state are reached through
 * accessors that return null while the memory is missing, so their users test the result.
 */
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// An entry without this bit gets no direct kernel call in processKernel.
constexpr std::uint32_t kEntryActive = 0x1;

const AM_ParamInfo* mainParameters()
{
    // The lambda runs on the first call only. Its records are static too, so the returned pointer
    // stays valid.
    static const AM_ParamInfo* table = []
    {
        static AM_ParamInfo records[AM_MainLoopCircuit::kNumMainParameters] = {};
        // The output level is a percentage of unity gain (200 = twice the level).
        AM_ParamInfo::init(records[0], "CcOp", "Output", kParamKind_Float, 0.0f, 200.0f, 100.0f,
                           kUnit_Percent);
        records[0].flags = kParam_Continuous | kParam_Smoothed | kParam_Automatable;
        // The randomisation amount, in per cent of each parameter's range.
        AM_ParamInfo::init(records[1], "RnDm", "Random", kParamKind_Float, 0.0f, 100.0f, 10.0f,
                           kUnit_Percent);
        records[1].flags = kParam_Continuous | kParam_Smoothed | kParam_DisplayOnly;
        AM_ParamInfo::init(records[2], "RnDmB", "Randomize", kParamKind_Int, 0.0f, 1.0f, 0.0f, kUnit_Generic);
        records[2].flags = kParam_AlwaysCallHook | kParam_DisplayOnly | 0x2000u;
        // A record's position is its local index, and the other methods rely on it: records[2] is
        // the trigger that parameterChanged and getValueNames test for as index 2.
        for (std::int32_t i = 0; i < AM_MainLoopCircuit::kNumMainParameters; ++i)
        {
            records[i].ParamID = i;
            records[i].curvation = 0.5f;
            records[i].ownerIndex = -1;
            records[i].localIndex = i;
            records[i].hostIndex = -1;
        }
        return records;
    }();
    return table;
}

struct SourceRow
{
    const char* name;
    // Goes into the flags of AM_ModSourceName; getModulationSourceName adds bit 0 for a bipolar
    // control.
    std::uint32_t descriptor;
};
// The row order is also the order of rawValues and the smoothers. Controls start at row 2, so
// control 1 (CtrlB) is row 3; the code converts with + 2 and - 2.
constexpr SourceRow kSources[AM_MainLoopCircuit::kMaxGlobalSources] = {
    {"ModWhl", 0x6000a}, {"PitchW", 0x5000b}, {"CtrlA", 0x7000a},
    {"CtrlB", 0x7000a},  {"CtrlC", 0x7000a},  {"CtrlD", 0x7000a},
};
} // namespace

// The source count is either 4 or 6: a request for 5 gives 6, a request for 2 gives 4.
AM_MainLoopCircuit::AM_MainLoopCircuit(AM_IAudioObjectEngine* owningEngine, const char* circuitName,
                                       std::int32_t channels, std::int32_t globalSources)
    : AM_CircuitObject(owningEngine, circuitName, channels, 0),
      numGlobalSources(globalSources > 4 ? kMaxGlobalSources : 4), paraModRegistry(new ParaModRegistry())
{
    numParameters = kNumMainParameters;
    numModSources = numGlobalSources;
    numModSourceValues = numGlobalSources;
}

// Frees the registry made by the constructor, but not the modulators, which it holds as plain
// pointers.
AM_MainLoopCircuit::~AM_MainLoopCircuit()
{
    delete paraModRegistry;
    paraModRegistry = nullptr;
}

std::int32_t AM_MainLoopCircuit::getNumMainParameters()
{
    return kNumMainParameters;
}

float AM_MainLoopCircuit::getOutputLevel()
{
    // The render reads it outside the ramps' owned section, while a set from the main thread
    // that owns the ramps may write it.
    return AM_SharedCell::load(outputLevel);
}

AM_MainLoopCircuit::ParaModRegistry& AM_MainLoopCircuit::getParaModRegistry()
{
    return *paraModRegistry;
}

// The first AM_ParaMan among the children decides. Bit n of its mask belongs to control n, so a
// mask of 5 makes controls A and C bipolar. Without such a child every control counts as unipolar.
bool AM_MainLoopCircuit::isControlBipolar(std::int32_t control)
{
    for (AM_Tree* c = getFirstChild(); c; c = c->getNext())
        if (auto* core = dynamic_cast<AM_ParaMan*>(c)) return ((core->bipolarMask >> control) & 1u) != 0;
    return false;
}

bool AM_MainLoopCircuit::isControlABipolar()
{
    return isControlBipolar(0);
}
bool AM_MainLoopCircuit::isControlBBipolar()
{
    return isControlBipolar(1);
}
bool AM_MainLoopCircuit::isControlCBipolar()
{
    return isControlBipolar(2);
}
bool AM_MainLoopCircuit::isControlDBipolar()
{
    return isControlBipolar(3);
}

// --- layout and parameters ---------------------------------------------------------------------

std::int32_t AM_MainLoopCircuit::getStateSize()
{
    return kStateSize;
}

std::int32_t AM_MainLoopCircuit::getParameterBlockSize()
{
    return circuitBlockSize() + static_cast<std::int32_t>(sizeof(Extension));
}

AM_MainLoopCircuit::Extension* AM_MainLoopCircuit::extensionBlock()
{
    CircuitBlock* b = block();
    return b ? static_cast<Extension*>(b->extension) : nullptr;
}

AM_MainLoopCircuit::StateData* AM_MainLoopCircuit::stateData()
{
    auto* state = static_cast<CircuitState*>(getStateMemory(0));
    return state ? static_cast<StateData*>(state->data) : nullptr;
}

void AM_MainLoopCircuit::memoryAssigned(AM_ProcessRecord* record)
{
    AM_CircuitObject::memoryAssigned(record);
    if (Extension* x = extensionBlock())
    {
        std::memset(x, 0, sizeof *x);
        // Must follow the memset, which would wipe it. The kernel takes the index from the block,
        // not from the object.
        x->firstModSourceValue = firstModSourceValue;
    }
    if (StateData* s = stateData()) std::memset(static_cast<void*>(s), 0, sizeof *s);
}

const AM_ParamInfo* AM_MainLoopCircuit::getLocalParameterInfo(std::int32_t localIndex)
{
    if (localIndex < 0) return nullptr;
    if (localIndex < kNumMainParameters) return &mainParameters()[localIndex];
    // Index 3 is the base class's index 0.
    return AM_CircuitObject::getLocalParameterInfo(localIndex - kNumMainParameters);
}

// The output level lives in the object and is always reachable; the other two live in the
// parameter block, so their pointers are null until it exists.
void* AM_MainLoopCircuit::getParameterPointer(std::int32_t localIndex)
{
    switch (localIndex)
    {
    case 0:
        return &outputLevel;
    case 1:
        return extensionBlock() ? &extensionBlock()->random : nullptr;
    case 2:
        return extensionBlock() ? &extensionBlock()->randomize : nullptr;
    default:
        return localIndex < 0 ? nullptr
                              : AM_CircuitObject::getParameterPointer(localIndex - kNumMainParameters);
    }
}

std::int32_t AM_MainLoopCircuit::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    if (localIndex >= 0 && localIndex < kNumMainParameters)
    {
        // The randomize trigger reads "Off" and "On".
        static const AM_Name32 offOn[2] = {AM_Name32("Off"), AM_Name32("On")};
        // The table is optional. Parameters 0 and 1 have no value names and report a null table
        // with a count of 0.
        if (table) *table = localIndex == 2 ? offOn : nullptr;
        return localIndex == 2 ? 2 : 0;
    }
    return AM_CircuitObject::getValueNames(localIndex - kNumMainParameters, table);
}

void AM_MainLoopCircuit::parameterChanged(AM_ParameterUpdate& change)
{
    if (change.localIndex >= kNumMainParameters)
    {
        // The base class works on a copy with its own numbering, index 5 becoming 2. The value is
        // copied back in case it was altered, while the caller's index stays as it was.
        AM_ParameterUpdate shifted = change;
        shifted.localIndex -= kNumMainParameters;
        AM_CircuitObject::parameterChanged(shifted);
        change.value = shifted.value;
        return;
    }
    if (change.localIndex != 2) return;
    Extension* x = extensionBlock();
    // The trigger is read from the block, not from the change record, so the new value must be
    // stored there before this call. Returning to 0 does nothing.
    if (!x || x->randomize == 0) return;
    // A parameter change may arrive on the audio thread: the real-time log takes it.
    AM_RealtimeLog::post("randomizing...");
    randomizeAll(x->random);
}

void AM_MainLoopCircuit::getModulationSourceName(std::int32_t source, AM_ModSourceName* out)
{
    if (!out) return;
    std::memset(out->name, 0, sizeof out->name);
    out->set = 1;
    if (source >= 0 && source < numGlobalSources)
    {
        std::snprintf(out->name, sizeof out->name, "%s", kSources[source].name);
        out->flags = kSources[source].descriptor;
        // Sources 0 and 1 are the wheels and have no control number. For a bipolar control 0x7000a
        // becomes 0x7000b.
        if (source >= 2 && isControlBipolar(source - 2)) out->flags |= 1u;
        return;
    }
    // Sources past the global ones are named after the circuit plus their number. snprintf cuts a
    // long name and still terminates it; a negative result leaves the name empty.
    if (std::snprintf(out->name, sizeof out->name, "%s %d", getName(), source) < 0) out->name[0] = '\0';
    out->flags = kSource_BaseGroup;
}

AM_ProcessKernel AM_MainLoopCircuit::getProcessFunction(AM_ProcessRecord*)
{
    return &AM_MainLoopCircuit::processKernel;
}

// --- controllers -------------------------------------------------------------------------------

void AM_MainLoopCircuit::receiveEventFields(std::int32_t type, std::int32_t, float, float field2,
                                            std::uint32_t)
{
    // Only the raw value is written here; the ramp towards it starts in the next kernel call.
    // Events that arrive before the state exists are dropped.
    StateData* s = stateData();
    if (!s) return;
    switch (type)
    {
    case AMET_ModWheel:
        s->rawValues[0] = field2;
        break;
    case AMET_PitchBend:
        s->rawValues[1] = field2;
        break;
    case AMET_ControlA:
        s->rawValues[2] = field2;
        break;
    case AMET_ControlB:
        s->rawValues[3] = field2;
        break;
    case AMET_ControlC:
        // With four global sources, Control C and D have no source to feed, so their events are
        // ignored.
        if (numGlobalSources > 4) s->rawValues[4] = field2;
        break;
    case AMET_ControlD:
        if (numGlobalSources > 5) s->rawValues[5] = field2;
        break;
    default:
        break;
    }
}

void AM_MainLoopCircuit::resetControllers()
{
    // All six slots are cleared, whatever the source count. The ramps are zeroed as well, so the
    // values drop at once instead of gliding down from the old ones.
    if (StateData* s = stateData())
        for (std::int32_t j = 0; j < kMaxGlobalSources; ++j)
        {
            s->rawValues[j] = 0.0f;
            s->smoothedValues[j] = 0.0f;
            ParamSmoother& r = s->smoothers[j];
            r.current = r.target = r.step = 0.0f;
            r.remaining = 0;
        }
    AM_ProcessRecord* record = getCircuitProcessRecord();
    if (!record) return;
    // The published copies are cleared too, so readers see zero before the next kernel call. Each
    // source value owns 16 floats: value 3 fills 48 to 63.
    for (std::int32_t j = 0; j < numGlobalSources; ++j)
    {
        const std::int32_t v = firstModSourceValue + j;
        if (v < 0 || v >= record->modSourceValueCount) continue;
        if (record->modSourceBuffer) std::fill_n(record->modSourceBuffer + 16 * v, 16, 0.0f);
        if (record->modSourceValues) record->modSourceValues[v] = 0.0f;
    }
}

void AM_MainLoopCircuit::convertPolarity(std::int32_t control, bool bipolar)
{
    const std::int32_t i = control + 2;
    // Control 2 maps to source 4, which is refused when there are only four sources.
    if (control < 0 || i >= numGlobalSources) return;
    // Maps 0..1 to -1..1 or back: 0.75 becomes 0.5, and 0.5 becomes 0.75 again. The clamp keeps
    // values that were already outside the expected range within the new one.
    const auto convert = [bipolar](float v) {
        return bipolar ? std::clamp((v - 0.5f) * 2.0f, -1.0f, 1.0f) : std::clamp(v * 0.5f + 0.5f, 0.0f, 1.0f);
    };
    StateData* s = stateData();
    if (!s) return;
    s->rawValues[i] = convert(s->rawValues[i]);
    s->smoothedValues[i] = convert(s->smoothedValues[i]);
    ParamSmoother& r = s->smoothers[i];
    // A running ramp has its target and step in the old range, so it is stopped at the converted
    // value. The converted raw value is given to setTarget in the next slice.
    r.current = r.target = s->smoothedValues[i];
    r.step = 0.0f;
    r.remaining = 0;
    AM_ProcessRecord* record = getCircuitProcessRecord();
    const std::int32_t v = firstModSourceValue + i;
    if (!record || v < 0 || v >= record->modSourceValueCount) return;
    // The section may hold the points of a ramp, so each of the 16 is converted by itself.
    if (record->modSourceBuffer)
        for (std::int32_t k = 0; k < 16; ++k)
            record->modSourceBuffer[16 * v + k] = convert(record->modSourceBuffer[16 * v + k]);
    if (record->modSourceValues) record->modSourceValues[v] = s->smoothedValues[i];
}

std::int32_t AM_MainLoopCircuit::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                                void* data)
{
    // These two go to the circuit's own handling. The rest, including the two handled below, go
    // straight to AM_AudioObject and bypass AM_CircuitObject.
    if (message == kMsg_ParameterBlockChanged || message == kMsg_ProcessorChainHead)
        return AM_CircuitObject::receiveMessage(sender, message, value, data);
    if (message == kMsg_ResetControllers)
        resetControllers();
    else if (message == kMsg_ControlPolarity)
        convertPolarity(value / 2, (value & 1) != 0);
    return AM_AudioObject::receiveMessage(sender, message, value, data);
}

// --- the slice (audio thread) ------------------------------------------------------------------

void AM_MainLoopCircuit::processKernel(std::int32_t* sliceStart, std::int32_t* sliceLength,
                                       CircuitModule* entry, AM_ProcessRecord* record)
{
    if (!entry || !sliceStart || !sliceLength || !record) return;
    auto* circuit = static_cast<AM_MainLoopCircuit*>(entry->module);
    auto* b = static_cast<CircuitBlock*>(entry->parameters);
    if (!circuit || !b) return;
    // Copies, because the kernels below receive the pointers; the later calls here keep the
    // original bounds whatever a kernel writes there.
    const std::int32_t start = *sliceStart;
    const std::int32_t length = *sliceLength;
    storeSlice(entry, start, length);

    auto* state = static_cast<CircuitState*>(entry->state);
    auto* s = state ? static_cast<StateData*>(state->data) : nullptr;
    const auto* x = static_cast<const Extension*>(b->extension);
    if (s && x)
    {
        // The ramps tick once per four samples, which is 12000 times a second at 48 kHz.
        const double rate = static_cast<double>(record->sampleRate) * 0.25;
        for (std::int32_t j = 0; j < circuit->numGlobalSources; ++j)
        {
            ParamSmoother& r = s->smoothers[j];
            r.setTarget(s->rawValues[j], record->smoothingMode, rate);
            const std::int32_t v = x->firstModSourceValue + j;
            const bool valid = v >= 0 && v < record->modSourceValueCount;
            float* section = valid && record->modSourceBuffer ? record->modSourceBuffer + 16 * v : nullptr;
            // Each slice unit covers four control points: start 1 and length 2 write points 4 to
            // 11. The limit of 16 keeps the index inside the section.
            for (std::int32_t k = 4 * start; k < 4 * (start + length) && k < 16; ++k)
            {
                // Ticks even without a section to write to, so that the ramp still advances and
                // the current value below is right.
                const float value = r.tick();
                if (section) section[k] = value;
            }
            s->smoothedValues[j] = r.current;
            if (valid && record->modSourceValues) record->modSourceValues[v] = r.current;
        }
    }

    // The controllers are published first, so the record holds this slice's values when the routes
    // go on. Do not return between here and undoRoutes, or the routes would stay applied.
    applyRoutes(b->circuitIndex, start, length, record);
    for (std::int32_t n = 0; n < b->runCount && n < CircuitBlock::kMaxListed + 1; ++n)
    {
        const std::uint8_t index = b->listedEntries[n];
        // An index of 128 or more ends the list early, even if runCount is larger, whereas one
        // past numEntries is merely skipped.
        if (index >= 128) break;
        if (index >= b->numEntries) continue;
        CircuitModule& e = b->entries[index];
        // The entry takes its channels and output map from the circuit's own entry, anew in each
        // slice and before it runs.
        e.runChannels = entry->runChannels;
        e.outputMap = entry->outputMap;
        // A value of 1 leaves the whole job to runModule, so the steps below, including collecting
        // the modulation sources, are passed over.
        if (b->listedFullPath[n] == 1)
        {
            runModule(circuit, sliceStart, sliceLength, &e, record);
            continue;
        }
        // A fading entry goes to the crossfade without a test of its active bit. Otherwise the
        // kernel pointer is loaded once, so the pointer tested is the one called.
        if (e.fading)
            circuit->runCrossfade(sliceStart, sliceLength, &e, record);
        else if (const AM_ProcessKernel kernel = AM_SharedCell::load(e.kernel);
                 (e.flags & kEntryActive) != 0 && kernel)
            kernel(sliceStart, sliceLength, &e, record);
        // Also reached when no kernel ran, so an inactive entry's sources are still collected.
        if (e.module) collectModSources(e.module, start, length, record);
    }
    undoRoutes(b->circuitIndex, record);
}
