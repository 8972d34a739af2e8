/*
 * Runs a group of child modules as one module of the audio engine. Adding children counts the
 * entries and switches, the size of the parameter block follows from those counts, and
 * memoryAssigned then lays out the block and fills one entry per module or instance. On the audio
 * thread processCircuit applies the circuit's modulation routes, runs the entries in run order
 * through runModule, and takes the routes back. Parameter changes flip an entry's active flag and
 * start a crossfade that later slices carry out. Fields that the editor thread and the render both
 * touch are in several places read and written through AM_SharedCell.
 */
#include "DovuvUzuzuzuFrame/AM_CircuitObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_ParameterProcessor.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The variable parts of the parameter block start behind this fixed header.
constexpr std::int32_t kHeaderBytes = static_cast<std::int32_t>(sizeof(CircuitBlock));
constexpr std::uint32_t kEntryActive = 0x1;

// Rounds up to a multiple of 16: 33 becomes 48, 32 stays 32.
constexpr std::intptr_t align16(std::intptr_t v)
{
    return (v + 15) & ~std::intptr_t{15};
}

const AM_Name32 kOffOn[2] = {AM_Name32("Off"), AM_Name32("On")};

std::int32_t offOnNames(std::int32_t, const AM_Name32** table)
{
    if (table) *table = kOffOn;
    return 2;
}

// Leaves the flags at zero, so an entry counts as switched off until its caller sets them. The
// module may be null for an entry that has nothing to run.
void clearEntry(CircuitModule& e, AM_AudioObject* module)
{
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.fadeTime = AM_CircuitObject::kFadeTime;
    e.enabled = 1;
    e.module = module;
}

// Ends an entry's switch crossfade where its switch points: switched on, the kernel alone
// runs; switched off, the input passes and the kernel no longer runs.
void settleSwitch(CircuitModule& e)
{
    e.fading = 0;
    // The position is the share of the unprocessed input in the output: 1 is input only, 0 is the
    // module only. Direction 1 leads toward the input.
    e.fadePosition = e.fadeDirection == 1 ? 1.0f : 0.0f;
}

// The characters of a module name before its ":", at most `limit`.
void namePrefix(char* out, const char* name, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && name[n] != '\0' && name[n] != ':')
    {
        out[n] = name[n];
        ++n;
    }
    out[n] = '\0';
}
} // namespace

// --- ParamSmoother -------------------------------------------------------------------------

std::uint32_t ParamSmoother::rampLength(std::int32_t mode, double rate)
{
    const float t = kTimeTable[std::clamp(mode, 0, 2)];
    const double ticks = std::trunc(rate / (static_cast<double>(t) * 2.2));
    return ticks < 1.0 ? 1u : static_cast<std::uint32_t>(ticks);
}

void ParamSmoother::setTarget(float newTarget, std::int32_t newMode, double newRate)
{
    // When the speed or rate changes, the ramp still under way is planned anew from the current
    // value to the old target. Only then does the base class take the new target with the new
    // length.
    if (newMode != mode || newRate != rate)
    {
        length = rampLength(newMode, newRate);
        rate = newRate;
        mode = newMode;
        remaining = static_cast<std::int32_t>(length);
        step = (target - current) / static_cast<float>(length);
    }
    CountedRamp::setTarget(newTarget, static_cast<std::int32_t>(length));
}

// --- construction and the module list ----------------------------------------------------------

AM_CircuitObject::AM_CircuitObject(AM_IAudioObjectEngine* owningEngine, const char* circuitName,
                                   std::int32_t channels, std::int32_t base)
    : AM_AudioObject(owningEngine, circuitName), channelBase(base)
{
    flags |= kAM_IsContainer | kAM_MidiChainMember;
    numChannels = channels;
    numParameters = 0;
    numModSources = 0;
    numModSourceValues = 0;
    // One row of a full slice per channel, at least one row, set aside here so that runCrossfade
    // need not allocate on the audio thread.
    crossfadeInput.assign(static_cast<std::size_t>(std::max(channels, 1)) * kSliceSamples, 0.0f);
    linkedModules.reserve(32);
}

AM_CircuitObject::~AM_CircuitObject()
{
    if (parameterDefinitions) AM_MemoryRecord::free(parameterDefinitions, "AM_Circuit", __LINE__);
    parameterDefinitions = nullptr;
}

// Keeps numEntries, numParameters and numActiveParameters in step with the children, which the
// block size depends on. Children must therefore be in place before the memory is assigned. A node
// that is no audio object goes to the base class uncounted.
void AM_CircuitObject::add(AM_Tree* node)
{
    auto* module = node ? node->asAudioObject() : nullptr;
    if (!module)
    {
        AM_AudioObject::add(node);
        return;
    }
    const std::int32_t needed = module->getNumChannels();
    // A module that needs more channels than the circuit has is logged and not linked into the
    // tree, so the counts stay as they were.
    if (needed > numChannels)
    {
        AM_STD::logPrintf("CIRCUIT ERROR: AudioObject %s needs more Channels than available! %d vs %d",
                          module->getName(), needed, numChannels);
        return;
    }
    AM_AudioObject::add(node);

    // A split circuit with 8 channels runs a 2-channel module as 4 instances, each with its own
    // entry. The split setting is read here, so it has to be made before the children are added.
    if (splitChannels && (module->getFlags() & kAM_MultiInstance) != 0)
    {
        const std::int32_t instances = numChannels / std::max(needed, 1);
        module->numInstances = instances;
        numEntries += instances;
    }
    else
        ++numEntries;

    // One switch per module, however many instances it has.
    if ((module->getFlags() & kAM_Switchable) != 0)
    {
        ++numParameters;
        ++numActiveParameters;
    }
}

std::int32_t AM_CircuitObject::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                              void* data)
{
    if (message == kMsg_ParameterBlockChanged)
    {
        // With null data the kernels of all modules are fetched again; otherwise only those whose
        // parameter block is the one named.
        if (CircuitBlock* b = block())
            for (std::int32_t i = 0; i < b->numEntries; ++i)
            {
                CircuitModule& e = b->entries[i];
                // A parameter change on the editor thread swaps the kernel the render calls.
                // During a slice the entry may point at the slice's copy of the block, so
                // the module's own block is asked too.
                if (e.module && (data == nullptr || AM_SharedCell::load(e.parameters) == data ||
                                 e.module->getParameterBlock() == data))
                    AM_SharedCell::store(e.kernel, e.module->getProcessFunction(processRecord));
            }
    }
    else if (message == kMsg_ProcessorChainHead)
    {
        // Only a processor without a successor is kept.
        if (auto* p = dynamic_cast<AM_ParameterProcessor*>(sender); p && !p->getNextProcessor())
            parameterProcessor = p;
    }
    return AM_AudioObject::receiveMessage(sender, message, value, data);
}

// --- layout ---------------------------------------------------------------------------------

std::int32_t AM_CircuitObject::getStateSize()
{
    return static_cast<std::int32_t>(sizeof(CircuitState));
}

std::int32_t AM_CircuitObject::circuitBlockSize() const
{
    // Eight bytes per switch pair, then an entry and a four-byte run order index for each module.
    // memoryAssigned places the same parts in the same order, so the two must change together.
    const std::intptr_t end = kHeaderBytes + 8 * static_cast<std::intptr_t>(numActiveParameters) +
                              static_cast<std::intptr_t>(sizeof(CircuitModule) + 4) * numEntries;
    return static_cast<std::int32_t>(align16(end));
}

std::int32_t AM_CircuitObject::getParameterBlockSize()
{
    return circuitBlockSize();
}

// Builds the switch definitions and the parameter block from the counts made by add. It may run
// again: the old definitions are freed first and the entries are written from scratch.
void AM_CircuitObject::memoryAssigned(AM_ProcessRecord* record)
{
    const std::int32_t total = numActiveParameters;
    if (parameterDefinitions) AM_MemoryRecord::free(parameterDefinitions, "AM_Circuit", __LINE__);
    parameterDefinitions = nullptr;
    if (total > 0)
    {
        parameterDefinitions = static_cast<AM_ParamInfo*>(AM_MemoryRecord::alloc(
            sizeof(AM_ParamInfo) * static_cast<std::size_t>(total), "AM_Circuit", 132));
        for (std::int32_t k = 0; k < total; ++k)
        {
            std::memcpy(static_cast<void*>(&parameterDefinitions[k]), &activeTemplate(),
                        sizeof(AM_ParamInfo));
            parameterDefinitions[k].ParamID = k;
        }
    }

    // Kept for later calls that arrive without a record of their own, and set even if there is no
    // block yet.
    processRecord = record;
    auto* bytes = static_cast<std::uint8_t*>(getParameterBlock());
    if (!bytes) return;
    auto* b = reinterpret_cast<CircuitBlock*>(bytes);
    // Clears the header only; the entries behind it are cleared one by one as they are filled.
    std::memset(b, 0, sizeof *b);
    std::uint8_t* cursor = bytes + kHeaderBytes;
    if (total > 0)
    {
        b->activeValues = reinterpret_cast<CircuitActivePair*>(cursor);
        cursor += 8 * total;
    }
    b->entries = reinterpret_cast<CircuitModule*>(cursor);
    cursor += sizeof(CircuitModule) * static_cast<std::size_t>(numEntries);
    b->runOrder = reinterpret_cast<std::int32_t*>(cursor);
    cursor += 4 * static_cast<std::size_t>(numEntries);
    b->extension = reinterpret_cast<void*>(align16(reinterpret_cast<std::intptr_t>(cursor)));
    b->numEntries = numEntries;
    b->runCount = numEntries;
    b->circuitIndex = circuitIndex;
    // The list is empty until collectActiveModules has run.
    b->listedEntries[0] = CircuitBlock::kListEnd;
    if (auto* state = static_cast<CircuitState*>(getStateMemory(0)))
        state->data = reinterpret_cast<void*>(align16(reinterpret_cast<std::intptr_t>(state) + 32));
    // Counts up again as each switch is written, while `total` keeps the room reserved. The split
    // layout writes no switches, so there the count stays 0.
    numActiveParameters = 0;

    if (!splitChannels)
    {
        std::int32_t i = 0;
        for (AM_AudioObject* m = firstChildModule(); m && i < numEntries; m = m->nextModule(), ++i)
        {
            CircuitModule& e = b->entries[i];
            clearEntry(e, m);
            // Modules run in the order they were added until setModuleOrderLength and setModule
            // build another.
            b->runOrder[i] = i;
            e.kernel = m->getProcessFunction(record);
            e.state = m->getStateMemory(0);
            e.parameters = m->getParameterBlock();
            // Offsets are stored in one byte, so the channel base plus the module's own offset
            // must stay below 256.
            e.inputOffset = static_cast<std::uint8_t>(channelBase + m->getInputChannelOffset());
            e.outputOffset = static_cast<std::uint8_t>(channelBase + m->getOutputChannelOffset());
            e.runChannels = static_cast<std::uint8_t>(m->getNumChannels());
            // Contains kEntryActive, so a fresh entry is switched on.
            e.flags = 3;
            if ((m->getFlags() & kAM_Switchable) != 0 && parameterDefinitions && b->activeValues &&
                numActiveParameters < total)
            {
                // Switch numbers and entry numbers differ as soon as a module has no switch: with
                // switches on entries 0 and 2, the second pair is {0, 2}. parameterChanged finds
                // the entry through this pair.
                b->activeValues[numActiveParameters] = {0, i};
                AM_ParamInfo& d = parameterDefinitions[numActiveParameters];
                d.ParamID = i;
                d.localIndex = i;
                // Room for "#", six characters and the terminator. A module named "Filter:2" gets
                // "#Filter" and "Active #Filter".
                char shortText[8] = {};
                shortText[0] = '#';
                namePrefix(shortText + 1, m->getName(), 6);
                char longText[AM_ParamInfo::kMaxLongName + 1] = {};
                std::snprintf(longText, sizeof longText, "Active %s", shortText);
                AM_ParamInfo::setNames(d, shortText, longText);
                ++numActiveParameters;
            }
        }
    }
    else
    {
        // Walks modules and instances together, and `sum` is the first channel of the current
        // instance. In 8 channels a 2-channel module with 4 instances gets the offsets 0, 2, 4 and
        // 6, then the next module starts at 0.
        AM_AudioObject* m = firstChildModule();
        std::int32_t instance = 0;
        std::int32_t sum = 0;
        std::int32_t j = 0;
        for (; j < numEntries; ++j)
        {
            if (!m)
            {
                AM_STD::logPrintf("ERROR: %d CircuitModules set up, %d expected", j, numEntries);
                break;
            }
            const bool multi = (m->getFlags() & kAM_MultiInstance) != 0;
            // A module without instances counts as the full width, so `sum` reaches the channel
            // count at once and the walk moves on.
            const std::int32_t width = multi ? std::max(m->getNumChannels(), 1) : numChannels;
            CircuitModule& e = b->entries[j];
            clearEntry(e, m);
            b->runOrder[j] = j;
            e.kernel = m->getProcessFunction(record);
            e.state = m->getStateMemory(instance);
            e.parameters = m->getParameterBlock();
            e.inputOffset = static_cast<std::uint8_t>(sum);
            e.outputOffset = static_cast<std::uint8_t>(sum);
            e.runChannels = static_cast<std::uint8_t>(m->getNumChannels());
            e.flags = 3;
            sum += width;
            // A module has the instances its channels fit into the circuit's: where they do
            // not divide it, the group after the last would have no state of its own.
            if (sum < numChannels && instance + 1 < m->numInstances)
                ++instance;
            else
            {
                m = m->nextModule();
                instance = 0;
                sum = 0;
            }
        }
        // Entries left over get no module. The run order still names them, and runModule passes
        // over them.
        for (; j < numEntries; ++j)
        {
            clearEntry(b->entries[j], nullptr);
            b->runOrder[j] = j;
        }
    }
    b->numActive = numActiveParameters;
}

void AM_CircuitObject::update()
{
    if (CircuitBlock* b = block())
        for (std::int32_t i = 0; i < b->numEntries; ++i)
        {
            // Fills in only the kernels still missing; one that is set stays as it is.
            CircuitModule& e = b->entries[i];
            if (e.module && !e.kernel) e.kernel = e.module->getProcessFunction(processRecord);
        }
}

// --- parameters ------------------------------------------------------------------------------

const AM_ParamInfo& AM_CircuitObject::activeTemplate()
{
    static const AM_ParamInfo record = []
    {
        AM_ParamInfo r{};
        AM_ParamInfo::init(r, "#short", "Active %s", kParamKind_Int, 0.0f, 1.0f, 1.0f, kUnit_Generic);
        r.curvation = 0.5f;
        r.flags = kParam_Automatable | kParam_AlwaysCallHook;
        r.ownerIndex = -1;
        r.hostIndex = -1;
        r.valueNames = &offOnNames;
        return r;
    }();
    return record;
}

const AM_ParamInfo* AM_CircuitObject::getLocalParameterInfo(std::int32_t localIndex)
{
    if (localIndex < 0) return nullptr;
    // With a definition table only the switches really written are answered. Without one, the
    // template stands in for any index from 0 up.
    if (parameterDefinitions)
        return localIndex < numActiveParameters ? &parameterDefinitions[localIndex] : nullptr;
    return &activeTemplate();
}

std::int32_t AM_CircuitObject::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    // Index 0 has the Off and On names even while no switch is counted.
    if (localIndex >= 0 && localIndex < std::max(numActiveParameters, 1))
        return offOnNames(localIndex, table);
    if (table) *table = nullptr;
    return 0;
}

void* AM_CircuitObject::getParameterPointer(std::int32_t localIndex)
{
    CircuitBlock* b = block();
    if (!b || !b->activeValues || localIndex < 0 || localIndex >= numActiveParameters) return nullptr;
    // Points into the parameter block, so the address holds only as long as the block stays where
    // it is. A new value written here takes effect when parameterChanged runs.
    return &b->activeValues[localIndex].value;
}

// Starts, reverses or cancels a crossfade and sets the active flag. Callers pass withReset as
// false for linked modules.
void AM_CircuitObject::switchEntry(CircuitModule& e, bool on, bool withReset)
{
    AM_ProcessRecord* record =
        engine && engine->getProcessRecord() ? engine->getProcessRecord() : processRecord;
    // runCrossfade compares this stamp with the clock to find fades that were not rendered in
    // time.
    const std::uint64_t now = record ? record->subBlockCount : 0;
    if (on)
    {
        // A resting entry fades in from position 1. One caught in the middle of fading out keeps
        // its position and turns round, so the level does not jump. Position 0 with a fade pending
        // means that a switch off has not been heard yet, so the fade is simply dropped.
        if (!e.fading || e.fadePosition != 0.0f)
        {
            e.switchTime = now;
            if (!e.fading)
            {
                e.fadePosition = 1.0f;
                e.fading = 1;
            }
        }
        else
            e.fading = 0;
        e.fadeDirection = 0;
        AM_SharedCell::store(e.flags, AM_SharedCell::load(e.flags) | kEntryActive);
        if (withReset && e.module) e.module->reset();
    }
    else
    {
        // The mirror case: a resting entry starts at 0, a half-finished fade in turns round, and
        // one still at position 1 is dropped.
        if (!e.fading || e.fadePosition != 1.0f)
        {
            e.switchTime = now;
            if (!e.fading)
            {
                e.fadePosition = 0.0f;
                e.fading = 1;
            }
        }
        else
            e.fading = 0;
        e.fadeDirection = 1;
        // Only the flag goes now. While `fading` is set, runModule keeps running the module until
        // the crossfade has ended.
        AM_SharedCell::store(e.flags, AM_SharedCell::load(e.flags) & ~kEntryActive);
    }
    // A load's switch (the engine's first patch among them) settles at once: the output is
    // muted while the load reads and comes back with each module as the new patch has it. A
    // crossfade would lay the position before the load (in a fresh engine one nobody heard)
    // over the new patch for its length, and a module switched off would run meanwhile.
    if (e.fading && engine && engine->isLoadingState())
    {
        settleSwitch(e);
        // The crossfade would reset a module it fades in; the settled switch skips it.
        if (on && !withReset && e.module) e.module->reset();
    }
}

// The new value must already be in the block, since only the switch index comes with the change.
void AM_CircuitObject::parameterChanged(AM_ParameterUpdate& change)
{
    const std::int32_t j = change.localIndex;
    CircuitBlock* b = block();
    if (j < 0 || j >= numActiveParameters || !b || !b->activeValues)
    {
        // Host automation sets the switches on the audio thread too.
        AM_RealtimeLog::post("ALERT: AM_CircuitObject got bypass info for non-existing Module");
        return;
    }
    const CircuitActivePair pair = b->activeValues[j];
    if (pair.entryIndex < 0 || pair.entryIndex >= b->numEntries) return;
    CircuitModule& e = b->entries[pair.entryIndex];
    const bool on = pair.value != 0;
    // A repeated value ends here, so it neither restarts a fade nor resets the module.
    if (on == ((e.flags & kEntryActive) != 0)) return;
    switchEntry(e, on, true);

    if (!e.module) return;
    // Reserved at construction, so a switch from host automation does not allocate.
    linkedModules.clear();
    e.module->getLinkedModules(linkedModules);
    for (AM_AudioObject* linked : linkedModules)
    {
        CircuitModule* other = findEntry(linked);
        // A linked module without an entry is passed over, and so is the first entry, which does
        // not follow another module's switch.
        if (!other || other == &b->entries[0]) continue;
        switchEntry(*other, on, false);
    }
}

// --- circuit operations ----------------------------------------------------------------------

void AM_CircuitObject::setSplitChannels(std::int32_t on)
{
    splitChannels = on;
}

void AM_CircuitObject::setModuleOrderLength(std::int32_t length)
{
    // After the layout the run order is full. To set another order, shorten it to 0 and then call
    // setModule for each module in turn.
    if (CircuitBlock* b = block()) b->runCount = std::clamp(length, 0, b->numEntries);
}

void AM_CircuitObject::setModule(const char* moduleName, std::int32_t inputOffset, std::int32_t outputOffset)
{
    CircuitBlock* b = block();
    auto* found = moduleName ? dynamic_cast<AM_AudioObject*>(findByName(moduleName)) : nullptr;
    std::int32_t index = -1;
    if (b && found)
        for (std::int32_t i = 0; i < b->numEntries; ++i)
            if (b->entries[i].module == found)
            {
                index = i;
                break;
            }
    if (index < 0)
    {
        AM_STD::logPrintf("AM_CircuitObject::setModule( '%s' ) failed", moduleName ? moduleName : "");
        return;
    }
    // The run order has one slot per entry; an append beyond that is refused.
    if (b->runCount >= b->numEntries)
    {
        AM_STD::logPrintf("AM_CircuitObject::setModule( '%s' ) failed", moduleName);
        return;
    }
    b->runOrder[b->runCount++] = index;
    // Taken as given: the channel base that memoryAssigned adds is not added here.
    b->entries[index].inputOffset = static_cast<std::uint8_t>(inputOffset);
    b->entries[index].outputOffset = static_cast<std::uint8_t>(outputOffset);
}

// Changes the channels of an entry without touching the run order. Like setModule it stores the
// offsets as given and reaches only the first instance.
bool AM_CircuitObject::setChannelOffsets(const char* moduleName, std::int32_t inputOffset,
                                         std::int32_t auxOffset, std::int32_t outputOffset)
{
    auto* found = moduleName ? dynamic_cast<AM_AudioObject*>(findByName(moduleName)) : nullptr;
    CircuitModule* e = found ? findEntry(found) : nullptr;
    if (!e)
    {
        AM_STD::logPrintf("Error: AM_CircuitObject::setChannelOffsets() no module %s found",
                          moduleName ? moduleName : "");
        return false;
    }
    e->inputOffset = static_cast<std::uint8_t>(inputOffset);
    e->auxOffset = static_cast<std::uint8_t>(auxOffset);
    e->outputOffset = static_cast<std::uint8_t>(outputOffset);
    return true;
}

std::int32_t AM_CircuitObject::getChannelBase()
{
    return channelBase;
}

void AM_CircuitObject::setChannelBase(std::int32_t base)
{
    channelBase = base;
}

CircuitModule* AM_CircuitObject::entryAt(std::int32_t index)
{
    CircuitBlock* b = block();
    return b && index >= 0 && index < b->numEntries ? &b->entries[index] : nullptr;
}

// Answers the first entry of the module, or null if it has none.
CircuitModule* AM_CircuitObject::findEntry(AM_AudioObject* module)
{
    CircuitBlock* b = block();
    if (!b || !module) return nullptr;
    for (std::int32_t i = 0; i < b->numEntries; ++i)
        if (b->entries[i].module == module) return &b->entries[i];
    return nullptr;
}

// Writes the list of entries that are to run, closed by kListEnd, and does the same for each
// circuit inside this one. It works on the block that the given entry points to.
void AM_CircuitObject::collectActiveModules(CircuitModule* entry, AM_ProcessRecord* record)
{
    if (!entry || !entry->parameters) return;
    auto* b = static_cast<CircuitBlock*>(entry->parameters);
    std::int32_t listed = 0;
    for (std::int32_t slot = 0; slot < b->runCount; ++slot)
    {
        const std::int32_t index = b->runOrder[slot];
        if (index < 0 || index >= b->numEntries) continue;
        CircuitModule& e = b->entries[index];
        AM_AudioObject* m = e.module;
        if (!m) continue;
        // Comes before the activity test, so processors that are switched off are prepared too.
        if (auto* p = dynamic_cast<AM_ParameterProcessor*>(m)) p->prepareSlots(record);
        const bool container = m->isContainer();
        // A module fading out is listed although its flag is gone. The index is stored in one byte
        // and has to stay below the end mark.
        if (((e.flags & kEntryActive) != 0 || e.fading) && AM_SharedCell::load(e.kernel) &&
            listed < CircuitBlock::kMaxListed && index < CircuitBlock::kListEnd)
        {
            b->listedEntries[listed] = static_cast<std::uint8_t>(index);
            // Marks the modules that need modulation or timing around their kernel. Containers are
            // left out.
            b->listedFullPath[listed] = (m->isSmoothing() || m->timingEnabled) && !container ? 1 : 0;
            ++listed;
        }
        // Done for containers that are switched off as well, so their inner lists are current when
        // they come back.
        if (container)
            if (auto* inner = dynamic_cast<AM_CircuitObject*>(m)) inner->collectActiveModules(&e, record);
    }
    b->listedEntries[listed] = CircuitBlock::kListEnd;
}

AM_ParameterProcessor* AM_CircuitObject::runModulationList(std::int32_t sliceStart, std::int32_t sliceLength,
                                                           AM_AudioObject* module, void* parameterBlock,
                                                           std::int32_t voice, AM_ProcessRecord* record)
{
    // Containers are left out because the modules inside them take their own lists when they run.
    if (!module || !module->isSmoothing() || module->isContainer()) return nullptr;
    return applyModulationList(sliceStart, sliceLength, module, parameterBlock, voice, record);
}

AM_ParameterProcessor* AM_CircuitObject::applyModulationList(std::int32_t sliceStart, std::int32_t sliceLength,
                                                             AM_AudioObject* module, void* parameterBlock,
                                                             std::int32_t voice, AM_ProcessRecord* record)
{
    if (!record) record = processRecord;
    // The index of the slice's last tick, with four ticks to a sub-block: start 1 and length 2
    // give 4 * 3 - 1 = 11.
    const std::int32_t lastTick = sliceLength > 0 ? 4 * (sliceStart + sliceLength) - 1 : 0;
    auto* list = static_cast<AM_ParameterProcessor::SlotRecord*>(module->getModulationList());
    if (!AM_ParameterProcessor::applyList(list, voice, lastTick, record, parameterBlock)) return nullptr;
    // The owner is what releaseModulationList later needs. Null means that nothing was applied or
    // that there is no owner to ask.
    auto* latest = static_cast<AM_ParameterProcessor::SlotRecord*>(module->getLatestModulationList());
    return latest ? latest->owner : nullptr;
}

// Repeats the tests of runModulationList, so a module that took no list is left alone.
void AM_CircuitObject::releaseModulationList(AM_AudioObject* module, AM_ParameterProcessor* processor,
                                             AM_ProcessRecord*)
{
    if (!processor || !module || !module->isSmoothing() || module->isContainer()) return;
    processor->restoreChainTargets(module);
}

void AM_CircuitObject::reset()
{
    // The circuit starts anew with every switch at rest where it points.
    CircuitBlock* b = block();
    if (!b || !b->entries) return;
    for (std::int32_t i = 0; i < b->numEntries; ++i)
        if (b->entries[i].fading) settleSwitch(b->entries[i]);
}

// A module counts as active only if the circuit and the circuits above it are active too. Index 0
// and the circuit's own index ask about the circuit itself.
bool AM_CircuitObject::isActive(std::int32_t index)
{
    bool own = true;
    if (AM_AudioObject* owner = getParentModule()) own = owner->isActive(getModuleIndex());
    if (index == 0 || index == getModuleIndex() || !own) return own;
    CircuitBlock* b = block();
    if (!b) return false;
    // Only the run order is searched, so a module that is not part of it counts as inactive.
    for (std::int32_t slot = 0; slot < b->runCount; ++slot)
    {
        const std::int32_t i = b->runOrder[slot];
        if (i < 0 || i >= b->numEntries) continue;
        const CircuitModule& e = b->entries[i];
        // Asked on the editor thread too (source usage), while the render sets the flags.
        if (e.module && e.module->getModuleIndex() == index)
            return (AM_SharedCell::load(e.flags) & kEntryActive) != 0;
    }
    return false;
}

AM_ProcessKernel AM_CircuitObject::getProcessFunction(AM_ProcessRecord*)
{
    return &AM_CircuitObject::processCircuit;
}

// --- running (audio thread) --------------------------------------------------------------------

void AM_CircuitObject::storeSlice(CircuitModule* entry, std::int32_t sliceStart, std::int32_t sliceLength)
{
    if (auto* state = static_cast<CircuitState*>(entry->state))
    {
        state->sliceLength = sliceLength;
        state->sliceStart = sliceStart;
    }
}

// Adds the modulation straight into the target values for the length of one slice. processCircuit
// calls undoRoutes with the same index afterwards; without that the next slice would add on top of
// this one.
void AM_CircuitObject::applyRoutes(std::int32_t index, std::int32_t sliceStart, std::int32_t sliceLength,
                                   AM_ProcessRecord* record)
{
    if (!record || !record->circuitRoutes || index < 0 || index >= record->circuitCount) return;
    const AM_CircuitRoutes& list = record->circuitRoutes[index];
    if (!list.apply) return;
    const float* values = record->modSourceBuffer;
    const std::int32_t position = 4 * (sliceStart + sliceLength) - 1;
    // Takes the source's value at the last tick of the slice, from a section of 16 values per
    // source. A missing source counts as 0.
    const auto lastValue = [&](std::int32_t source) -> float
    {
        if (!values || source < 0 || source >= record->modSourceValueCount || position < 0) return 0.0f;
        return values[16 * source + position];
    };
    for (std::int32_t k = 0; k < list.applyCount; ++k)
    {
        AM_ParameterRoute* r = list.apply[k];
        if (!r || !r->target) continue;
        // Read from the target itself, so a second route to the same target builds on the result
        // of the first.
        const float base = *r->target;
        const float via = r->viaSource != 0 ? r->viaAmount * 0.01f : 0.0f;
        const float viaValue = r->viaSource != 0 ? lastValue(r->viaSource) : 0.0f;
        // The via source scales the depth. With viaAmount 50 and a via value of 0.4 the factor is
        // 1 - 0.5 + 0.2 = 0.7; with scale * depth at 10 and a source at 0.5 this adds 3.5 to the
        // base.
        float v = r->scale * r->depth * (1.0f - via + via * viaValue) * lastValue(r->source) + base;
        v = std::clamp(v, r->minimum, r->maximum);
        r->baseValue = base;
        *r->target = v;
        // Remembered so that undoRoutes can tell whether the target has been changed since.
        r->writtenValue = v;
        r->applied = 1;
    }
}

void AM_CircuitObject::undoRoutes(std::int32_t index, AM_ProcessRecord* record)
{
    if (!record || !record->circuitRoutes || index < 0 || index >= record->circuitCount) return;
    const AM_CircuitRoutes& list = record->circuitRoutes[index];
    if (!list.undo) return;
    // Runs backward so that stacked routes unwind. If two routes took a target from 1 to 3 and
    // then to 4, and stand in the list in that order, it goes back to 3 and then to 1.
    for (std::int32_t k = list.undoCount - 1; k >= 0; --k)
    {
        AM_ParameterRoute* r = list.undo[k];
        if (!r) continue;
        // The exact comparison is meant: a target that no longer holds the written value has been
        // set anew meanwhile, and the new value stays.
        if (r->applied && r->target && *r->target == r->writtenValue) *r->target = r->baseValue;
        r->applied = 0;
    }
}

// The kernel of a circuit, and so also what runs a circuit nested in another. The entry describes
// the circuit itself and its parameters are the circuit's block.
void AM_CircuitObject::processCircuit(std::int32_t* sliceStart, std::int32_t* sliceLength,
                                      CircuitModule* entry, AM_ProcessRecord* record)
{
    if (!entry || !sliceStart || !sliceLength) return;
    auto* circuit = static_cast<AM_CircuitObject*>(entry->module);
    auto* b = static_cast<CircuitBlock*>(entry->parameters);
    if (!circuit || !b) return;
    storeSlice(entry, *sliceStart, *sliceLength);
    applyRoutes(b->circuitIndex, *sliceStart, *sliceLength, record);
    for (std::int32_t slot = 0; slot < b->runCount; ++slot)
    {
        const std::int32_t index = b->runOrder[slot];
        if (index < 0 || index >= b->numEntries) continue;
        CircuitModule& e = b->entries[index];
        // The width of this run is handed down and replaces the one written by memoryAssigned.
        e.runChannels = entry->runChannels;
        runModule(circuit, sliceStart, sliceLength, &e, record);
    }
    // Comes after the last module, so all of them have seen the modulated values.
    undoRoutes(b->circuitIndex, record);
}

namespace
{
// The kernel `kernel` of the entry, timed, with its time filed into the module's load figures.
[[gnu::noinline]] void runTimedKernel(AM_ProcessKernel kernel, std::int32_t* sliceStart, std::int32_t* sliceLength,
                                      CircuitModule* entry, AM_ProcessRecord* record)
{
    const std::int64_t before = AM_StopWatch::now();
    kernel(sliceStart, sliceLength, entry, record);
    AM_CircuitObject::fileTiming(entry->module, AM_StopWatch::now() - before, *sliceLength, *sliceLength, record);
}

// runKernel's work, written out where a module runs: the timing is the rare case.
[[gnu::always_inline]] inline void callKernel(std::int32_t* sliceStart, std::int32_t* sliceLength,
                                              CircuitModule* entry, AM_ProcessRecord* record)
{
    // Loaded once, because a parameter change on another thread may swap the pointer between the
    // test and the call.
    const AM_ProcessKernel kernel = AM_SharedCell::load(entry->kernel);
    if (!kernel) return;
    if (!entry->module->timingEnabled || !record)
        kernel(sliceStart, sliceLength, entry, record);
    else
        runTimedKernel(kernel, sliceStart, sliceLength, entry, record);
}
} // namespace

void AM_CircuitObject::runKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                 AM_ProcessRecord* record)
{
    callKernel(sliceStart, sliceLength, entry, record);
}

// Adds one measurement to the module's running window and turns the window into load figures when
// it is full. `subBlocks` advances the window, `spread` is the number of sub-blocks the time is
// divided by for the peak.
void AM_CircuitObject::fileTiming(AM_AudioObject* m, std::int64_t elapsed, std::int32_t subBlocks,
                                  std::int32_t spread, AM_ProcessRecord* record)
{
    if (!m || !record) return;
    const auto spent = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed, 0));
    m->timedSubBlocks += static_cast<std::uint64_t>(std::max(subBlocks, 0));
    m->timedNanoseconds += spent;
    if (spread > 0)
        m->largestSubBlockNanoseconds =
            std::max(m->largestSubBlockNanoseconds, spent / static_cast<std::uint64_t>(spread));
    // Shows a reader when the module was last timed.
    m->timedPosition = record->subBlockCount;
    // Two seconds counted in sub-blocks of 16 samples: 6000 at 48000 Hz.
    const std::uint64_t window =
        2u * static_cast<std::uint64_t>(static_cast<std::int32_t>(record->sampleRate)) / 16u;
    if (m->timedSubBlocks > window)
    {
        // Percent of the two seconds: 100 ms are 100000000 ns, divided by 2000 that is 50000, and
        // by 10000 it is 5.0.
        m->averageLoad = static_cast<float>(m->timedNanoseconds / 2000) / 10000.0f;
        // The load if every sub-block took as long as the slowest: 6000 times 20000 ns gives 6.0
        // percent.
        m->peakLoad = static_cast<float>(window * m->largestSubBlockNanoseconds / 2000) / 10000.0f;
        m->timedSubBlocks = 0;
        m->timedNanoseconds = 0;
        m->largestSubBlockNanoseconds = 0;
    }
}

void AM_CircuitObject::publishModSources(AM_AudioObject* m, std::int32_t sliceStart, std::int32_t sliceLength,
                                         AM_ProcessRecord* record)
{
    if (!record || !record->modSourceBuffer || !record->modSourceValues) return;
    const std::int32_t position = 4 * (sliceStart + sliceLength) - 1;
    // A section holds 16 ticks, so a slice that ends outside them has no value to copy.
    if (position < 0 || position > 15) return;
    const float* sections = record->modSourceBuffer;
    float* current = record->modSourceValues;
    // Modules with this flag have the values of all sources copied, not just those of their own
    // range.
    if ((m->getFlags() & kAM_NoModSourceCopy) != 0)
    {
        const std::int32_t n = std::min(record->modSourceCount, record->modSourceValueCount);
        for (std::int32_t s = 0; s < n; ++s)
            current[s] = sections[16 * s + position];
        return;
    }
    for (std::int32_t j = 0; j < m->numModSources; ++j)
    {
        const std::int32_t s = m->firstModSource + j;
        if (s < 0 || s >= record->modSourceValueCount) continue;
        float v = sections[16 * s + position];
        if (v == -5.0f)
        {
            AM_RealtimeLog::post("ALERT! ModSource value <-> buffer section mismatch %s %d", m->getName(), s);
            v = 0.0f;
        }
        current[s] = v;
    }
}

// Runs one entry for one slice: modulate its parameters, run the kernel or the crossfade, collect
// its modulation sources, and put the parameters back.
void AM_CircuitObject::runModule(AM_CircuitObject* circuit, std::int32_t* sliceStart,
                                 std::int32_t* sliceLength, CircuitModule* entry, AM_ProcessRecord* record)
{
    AM_AudioObject* m = entry ? entry->module : nullptr;
    if (!m || !circuit) return;
    // Kept so that the entry can be pointed back at its own block at the end.
    void* live = entry->parameters;
    alignas(16) std::uint8_t snapshot[kSnapshotSize];
    bool snapped = false;
    AM_ParameterProcessor* processor = nullptr;

    // A module that is only fading out has lost its active flag and runs on unmodulated
    // parameters.
    if ((entry->flags & kEntryActive) != 0 && m->isSmoothing())
    {
        void* target = live;
        // A container's modules take their lists in their own runs.
        const bool container = m->isContainer();
        if (!container && m->wantsParameterCopy())
        {
            const std::int32_t size = m->getParameterBlockSize();
            // A block too large for the buffer is reported, and the module then runs on its live
            // block, which is modulated in place.
            if (size > kSnapshotSize)
                AM_RealtimeLog::post(
                    "ALERT! AM_CircuitObject::runModule param size of %s larger than sizeof tmpParams: %d",
                    m->getName(), size);
            else if (live && size > 0)
            {
                AM_SharedCell::copyBlock(snapshot, live, static_cast<std::size_t>(size));
                // The kernel reads the modulated copy, so the live block keeps the values the user
                // set.
                AM_SharedCell::store(entry->parameters, static_cast<void*>(snapshot));
                target = snapshot;
                snapped = true;
            }
        }
        // What runModulationList does once it has found the module smoothing and no container.
        if (!container)
            processor = circuit->applyModulationList(*sliceStart, *sliceLength, m, target, entry->voice, record);
    }

    // Tested before the active flag, because a module that was just switched off still has to be
    // faded out.
    if (entry->fading)
        circuit->runCrossfade(sliceStart, sliceLength, entry, record);
    else if ((entry->flags & kEntryActive) != 0)
        callKernel(sliceStart, sliceLength, entry, record);

    collectModSources(m, *sliceStart, *sliceLength, record);

    // Only modulation written into the live block has to be taken back; a copy is simply dropped.
    if (processor && !snapped) circuit->releaseModulationList(m, processor, record);
    // The copy lies on this function's stack, so the entry must not keep pointing at it after the
    // return.
    AM_SharedCell::store(entry->parameters, live);
}

// Blends the unprocessed input with the module's output while a switch takes effect. It needs the
// channel rows reserved at construction and saves no more channels than there are rows.
void AM_CircuitObject::runCrossfade(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                    AM_ProcessRecord* record)
{
    AM_AudioObject* m = entry->module;
    if (!m || !record) return;
    const std::int32_t rows = static_cast<std::int32_t>(crossfadeInput.size() / kSliceSamples);
    const std::int32_t channels = std::min(m->getNumChannels(), rows);
    const std::int32_t first = 16 * *sliceStart;
    // Sixteen samples per sub-block, cut off where the slice buffer ends.
    const std::int32_t samples =
        std::clamp(16 * *sliceLength, 0, kSliceSamples - std::clamp(first, 0, kSliceSamples));
    double p = entry->fadePosition;
    const std::uint8_t d = entry->fadeDirection;

    // A module about to be faded in starts from a reset state, not from what it held when it was
    // switched off.
    if (p >= 1.0 && d == 0) m->reset();
    // A fade still at one of its ends although the clock has moved on since the switch was not
    // rendered in time. It jumps to its goal and ends with this slice.
    if ((p <= 0.0 || p >= 1.0) && entry->switchTime < record->subBlockCount) p = d == 1 ? 1.0 : 0.0;

    float* buffers = record->scratch;
    // Saved before the kernel runs, since input and output may be the same channels and the kernel
    // would overwrite the input.
    if (buffers)
        for (std::int32_t c = 0; c < channels; ++c)
            std::memcpy(&crossfadeInput[static_cast<std::size_t>(c) * kSliceSamples],
                        buffers + kSliceSamples * (entry->inputOffset + c) + first,
                        sizeof(float) * static_cast<std::size_t>(samples));

    runKernel(sliceStart, sliceLength, entry, record);

    // The length of the whole fade in samples, at least one so that the step below stays finite.
    std::int32_t n = static_cast<std::int32_t>(entry->fadeTime * record->sampleRate);
    if (n < 1) n = 1;
    const double step = d == 1 ? 1.0 / n : -1.0 / n;
    const double end = p + samples * step;

    std::int32_t mixed = 0;
    std::int32_t bypassed = 0;
    // Splits the slice where the fade ends. Fading out from 0.75 with n = 64, a slice of 64
    // samples blends 0.25 * 64 = 16 and copies the saved input over the other 48. Fading in from
    // 0.25 blends 16 too, and the rest stays as the kernel wrote it.
    if (d == 1)
    {
        if (p < 1.0)
        {
            if (end > 1.0)
            {
                mixed = static_cast<std::int32_t>(std::floor((1.0 - p) / step));
                bypassed = samples - mixed;
            }
            else
                mixed = samples;
        }
        else
            bypassed = samples;
    }
    else if (p > 0.0)
        mixed = end < 0.0 ? static_cast<std::int32_t>(std::floor(p / -step)) : samples;
    // Rounding in the divisions must not push the loops below past the end of the slice.
    mixed = std::clamp(mixed, 0, samples);
    bypassed = std::clamp(bypassed, 0, samples - mixed);

    if (buffers)
        for (std::int32_t c = 0; c < channels; ++c)
        {
            float* out = buffers + kSliceSamples * (entry->outputOffset + c) + first;
            const float* saved = &crossfadeInput[static_cast<std::size_t>(c) * kSliceSamples];
            // Each channel starts from the same position, so all of them fade alike.
            double t = p;
            for (std::int32_t i = 0; i < mixed; ++i, t += step)
                out[i] = static_cast<float>((1.0 - t) * out[i] + t * saved[i]);
            for (std::int32_t i = mixed; i < mixed + bypassed; ++i)
                out[i] = saved[i];
        }

    entry->fadePosition = static_cast<float>(std::clamp(end, 0.0, 1.0));
    // From the next slice on, runModule goes by the active flag alone.
    if (end <= 0.0 || end >= 1.0) entry->fading = 0;
}
