/*
 * Supplies the base behaviour of a module in an audio-processing tree, with mostly empty or
 * neutral defaults for the processing, parameter and metering hooks. Counting messages hand out
 * module, circuit and modulation source indices, and later table messages use those indices to
 * fill shared arrays. Memory setup is a fixed sequence: the state and parameter totals are
 * computed first, which also stores each module's word counts, and then assignMemory hands out
 * addresses by moving two cursors through the tree. Most tree walks are recursive and start at a
 * first child, because a call on one module also covers its following siblings. Parameters are
 * numbered in the same depth-first order, and value changes go through the engine.
 */
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Sizes of 1 to 16 give 16 and 17 gives 32, while zero or negative sizes give 0. Results are
// multiples of 16, so the later division into 4-byte words leaves no remainder.
constexpr std::int32_t roundUp16(std::int32_t bytes)
{
    return bytes <= 0 ? 0 : (bytes + 15) & ~15;
}

// Copies at most size - 1 characters and always terminates.
void copyText(char* target, std::size_t size, const char* source)
{
    // The scan stops at size - 1, so the terminator written at n stays inside target. The size
    // must be at least 1, because 0 would wrap around to a huge limit.
    const std::size_t n = strnlen(source, size - 1);
    std::memcpy(target, source, n);
    target[n] = '\0';
}

// Accepts a null node so that the tree links can be passed in without a check.
AM_AudioObject* asModule(AM_Tree* node)
{
    return node ? node->asAudioObject() : nullptr;
}

// Randomising skips parameters that are hidden, never in presets, locked, left out of
// randomisation, not learnable or internal.
constexpr std::uint32_t kNotRandomised = kParam_Hidden | kParam_DisplayOnly | kParam_Locked |
                                         kParam_InstanceSetting | kParam_NoMidiLearn | kParam_Internal;
} // namespace

// Keeps a bounded copy of the full name and derives the short name from the part before the first
// colon, cut at kMaxShortName. For example, "Filter : Low" gives the short name "Filter".
AM_AudioObject::AM_AudioObject(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : engine(owningEngine)
{
    flags = kAM_IsAudioObject;
    const char* source = moduleName ? moduleName : "untitled";
    copyText(name, kNameSize, source);

    std::int32_t n = 0;
    while (n < kMaxShortName && name[n] != '\0' && name[n] != ':')
    {
        shortName[n] = name[n];
        ++n;
    }
    // Blanks in front of the colon would otherwise stay in the short name and defeat the exact
    // comparison in findByShortName.
    while (n > 0 && shortName[n - 1] == ' ')
        shortName[--n] = '\0';
}

AM_AudioObject::~AM_AudioObject()
{
    if (sharedMemory)
    {
        // The record can have several holders, so the block and the record are freed only by the
        // one that brings the count to zero. The others just drop their pointer.
        if (--sharedMemory->users <= 0)
        {
            AM_STD::logPrintf("%s deletes sharedMemoryRec of size %d", name, sharedMemory->size);
            if (sharedMemory->data) AM_MemoryRecord::free(sharedMemory->data, __FILE__, __LINE__);
            delete sharedMemory;
        }
        sharedMemory = nullptr;
    }
    if (timedSubBlocks > 0)
    {
        // With 16 samples per sub-block this is nanoseconds per sample, which is the same number
        // as microseconds per 1000 samples. For example, 3,200,000 ns over 1000 sub-blocks gives
        // 200.
        const std::uint64_t perThousand = timedNanoseconds / (timedSubBlocks * 16);
        AM_STD::logPrintf("%s took %d microseconds for 1000 samples", name,
                          static_cast<std::int32_t>(perThousand));
    }
}

// --- tree and messages ------------------------------------------------------------------

const char* AM_AudioObject::getName() const
{
    return name;
}

AM_AudioObject* AM_AudioObject::getParentModule() const
{
    return asModule(parent);
}

AM_AudioObject* AM_AudioObject::firstChildModule() const
{
    return asModule(firstChild);
}

// The recursive walks advance through this call, so they end at the first sibling that does not
// yield a module. searchModules and isSmoothing follow the raw links instead and step over such
// nodes.
AM_AudioObject* AM_AudioObject::nextModule() const
{
    return asModule(next);
}

// A short name that is already taken is only logged, and the node is added all the same. Nodes
// that are not modules skip both the name check and the tag.
void AM_AudioObject::add(AM_Tree* node)
{
    AM_AudioObject* module = asModule(node);
    if (!node) return;
    if (module)
    {
        // The search has to run before the node is linked in, or it could find the new module
        // itself and report a clash with its own name. It starts from the root so that the whole
        // tree is compared.
        AM_Tree* start = parent ? parent : (previous ? previous : this);
        if (AM_AudioObject* clash = findByShortName(AM_Tree::root(start), module->shortName))
            AM_STD::logPrintf("AM_AudioObject::add: new item \"%s\" is conflicting with module \"%s",
                              module->getName(), clash->getName());
    }
    AM_Tree::add(node);
    // The new module and its subtree take over this module's tag; siblings are left out because
    // they are not part of what was added.
    if (module) module->setTag(tag, true, false);
}

// In the counting messages, data points to a running counter: a module takes the current value as
// its first index and moves the counter past its own items. The table messages use those indices
// as array positions, so the matching count has to be done first.
std::int32_t AM_AudioObject::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                            void* data)
{
    switch (message)
    {
    case kMsg_UserPointer:
        if (data) *static_cast<void**>(data) = userPointer;
        return 0;
    case kMsg_InterCom:
        // The sender itself carries the command, so a sender that does not implement the queue
        // interface is ignored.
        if (auto* queue = dynamic_cast<AM_IInterComMessage*>(sender))
            executeCommand(queue->getSubject(), queue->getBody());
        return 0;
    case kMsg_ModuleTable:
        if (data)
        {
            // The array needs room for every counted module, since each one writes only the row at
            // its own moduleIndex.
            AM_ModuleTableEntry& entry = static_cast<AM_ModuleTableEntry*>(data)[moduleIndex];
            std::memcpy(entry.shortName, shortName, sizeof entry.shortName);
            const char* longName = name;
            // The long name is the text after the first colon, less one following space: "Osc1:
            // Main" gives "Main". A name without a colon is used whole.
            if (const char* colon = std::strchr(name, ':'))
                longName = colon[1] == ' ' ? colon + 2 : colon + 1;
            std::memset(entry.longName, 0, sizeof entry.longName);
            copyText(entry.longName, sizeof entry.longName, longName);
            entry.moduleIndex = moduleIndex;
            entry.tag = tag;
            entry.infoValue = infoValue;
            entry.hasAlias = hasAlias;
            entry.hasParameters = numParameters > 0 ? 1 : 0;
        }
        return 0;
    case kMsg_CountModSources:
        if (data && numModSources > 0)
        {
            std::int32_t& counter = *static_cast<std::int32_t*>(data);
            // If the counter arrives as 5 and this module has 3 sources, it owns 5 to 7 and passes
            // on 8. The mask bits depend on firstModSource and therefore have to be set
            // afterwards.
            firstModSource = counter;
            counter += numModSources;
            setSourceBits();
        }
        return 0;
    case kMsg_CountModSourceValues:
        if (data && numModSourceValues > 0)
        {
            std::int32_t& counter = *static_cast<std::int32_t*>(data);
            firstModSourceValue = counter;
            counter += numModSourceValues;
        }
        return 0;
    case kMsg_ModSourceNames:
        if (data)
        {
            auto* table = static_cast<AM_ModSourceName*>(data);
            for (std::int32_t j = 0; j < numModSources; ++j)
                getModulationSourceName(j, &table[firstModSource + j]);
        }
        return 0;
    case kMsg_CountModules:
        if (data)
        {
            std::int32_t& counter = *static_cast<std::int32_t*>(data);
            moduleIndex = counter++;
        }
        return 0;
    case kMsg_ModulePointers:
        if (data) static_cast<AM_AudioObject**>(data)[moduleIndex] = this;
        return 0;
    case kMsg_CountCircuits:
        if (data && isContainer())
        {
            // Only containers are numbered here, so circuit indices run without gaps and
            // independently of the module indices.
            std::int32_t& counter = *static_cast<std::int32_t*>(data);
            circuitIndex = counter++;
        }
        return 0;
    case kMsg_CircuitModules:
        // The result maps circuit numbers to module numbers, so both counts must be complete. A
        // negative circuitIndex means that the module was not counted as a circuit.
        if (data && circuitIndex >= 0) static_cast<std::int32_t*>(data)[circuitIndex] = moduleIndex;
        return 0;
    default:
        return AM_Tree::receiveMessage(sender, message, value, data);
    }
}

// Each mask word holds 23 sources: 1 to 23 go to bits 0 to 22 of the first word, and 24 to 46 go
// to the same bits of the second. Sources 22 to 24, for example, set bits 21 and 22 of word 0 and
// bit 0 of word 1. Source 0 and sources above 46 get no bit. isActiveFor compares these words with
// the engine's masks, so both must use the same layout.
void AM_AudioObject::setSourceBits()
{
    for (std::int32_t s = firstModSource; s < firstModSource + numModSources; ++s)
    {
        if (s >= 1 && s < 24)
            modSourceMask[0] |= 1u << (s - 1);
        else if (s >= 24 && s < 47)
            modSourceMask[1] |= 1u << (s - 24);
    }
}

// --- simple defaults --------------------------------------------------------------------

void AM_AudioObject::debugCheckpoint(const char*) {}
std::int32_t AM_AudioObject::getLatency()
{
    return latency;
}

// Adds up this module, its following siblings and, for a container, its children, as for modules
// that run one after another. An inactive module counts only if it asks to keep its latency, and
// then only with the low 16 bits of the value.
std::int32_t AM_AudioObject::getTotalLatency()
{
    std::int32_t own = 0;
    if (isActiveSelf())
        own = getLatency();
    else if (keepsLatencyWhenInactive())
        own = static_cast<std::uint16_t>(getInactiveLatency());
    std::int32_t total = own;
    if (AM_AudioObject* n = nextModule()) total += n->getTotalLatency();
    if (isContainer())
        if (AM_AudioObject* c = firstChildModule()) total += c->getTotalLatency();
    return total;
}

bool AM_AudioObject::wantsParameterCopy()
{
    return true;
}
void AM_AudioObject::update() {}

void AM_AudioObject::setAutomationBase(std::int32_t base)
{
    automationBase = base;
    if (AM_AudioObject* c = firstChildModule()) c->setAutomationBase(base);
}

std::int32_t AM_AudioObject::getAutomationBase()
{
    return automationBase;
}
void AM_AudioObject::voicesReplicated() {}

// Returns a block of at least the requested size that is shared by all holders of the record. The
// block only grows, and growing replaces it with a zeroed one without carrying over the contents.
// Pointers from earlier calls are then invalid, so holders have to ask again. The first call
// creates a record with this module as its single user.
void* AM_AudioObject::getSharedMemory(std::int32_t bytes)
{
    if (!sharedMemory) sharedMemory = new SharedMemoryRecord{nullptr, 0, this, 1};
    if (sharedMemory->size < bytes)
    {
        // The new block is obtained before the old one is released, so if the allocation fails the
        // exception leaves the record as it was.
        void* fresh = AM_MemoryRecord::alloc(static_cast<std::uint64_t>(bytes), __FILE__, __LINE__);
        if (!fresh) throw std::bad_alloc();
        std::memset(fresh, 0, static_cast<std::size_t>(bytes));
        if (sharedMemory->data) AM_MemoryRecord::free(sharedMemory->data, __FILE__, __LINE__);
        sharedMemory->data = fresh;
        sharedMemory->size = bytes;
    }
    return sharedMemory->data;
}

// Joins another module's record and counts as one more user, which the destructor later takes
// back. This has to happen before getSharedMemory, because a module that has already created its
// own record does not switch.
void AM_AudioObject::useSharedMemory(SharedMemoryRecord* record)
{
    if (!sharedMemory)
    {
        if (record)
        {
            sharedMemory = record;
            ++record->users;
        }
        return;
    }
    // A module keeps the record it holds; the users count stays the number of holders.
    if (record) AM_STD::logPrintf("Duplicate Shared Memory Pointer ERROR in %s", name);
}

// Tests whether text is a prefix of the short name. With equal lengths the last character is
// ignored, so "Osc1" matches "Osc2" as a member of the same numbered family. A longer text does
// not match, and an empty one matches every module.
bool AM_AudioObject::matchesShortName(const char* text)
{
    if (!text) return false;
    std::size_t n = std::strlen(text);
    if (n == std::strlen(shortName) && n > 0) --n;
    return std::strncmp(text, shortName, n) == 0;
}

const AM_ParamInfo* AM_AudioObject::getLocalParameterInfo(std::int32_t)
{
    return nullptr;
}

AM_ValueToString::ValueString AM_AudioObject::valueToString(std::int32_t, float, std::int32_t)
{
    AM_ValueToString::ValueString empty;
    std::memcpy(empty.templ, AM_ValueToString::kTemplate, std::strlen(AM_ValueToString::kTemplate));
    return empty;
}

// The qualified call pins the base version, so a valueToString override in a derived class does
// not affect this text.
AM_ValueToString::ValueString AM_AudioObject::valueToUnitString(std::int32_t localIndex, float value,
                                                                std::int32_t option)
{
    return AM_AudioObject::valueToString(localIndex, value, option);
}

AM_ValueToString::ValueString AM_AudioObject::valueToHostUnitString(std::int32_t localIndex, float value,
                                                                    std::int32_t option)
{
    return valueToUnitString(localIndex, value, option);
}

std::int32_t AM_AudioObject::getValueNames(std::int32_t, const AM_Name32** table)
{
    // Clearing the caller's pointer keeps a count of zero from being paired with a stale table.
    if (table) *table = nullptr;
    return 0;
}

void* AM_AudioObject::getParameterPointer(std::int32_t)
{
    return nullptr;
}

// The cell is untyped, so the parameter's kind decides how its bytes are read: an integer cell
// holding 3 gives 3.0f. Without info the cell is read as a float, and without a cell the result is
// 0.
float AM_AudioObject::getParameterFloat(std::int32_t localIndex)
{
    void* cell = getParameterPointer(localIndex);
    if (!cell) return 0.0f;
    const AM_ParamInfo* info = getLocalParameterInfo(localIndex);
    if (info && info->kind == kParamKind_Int)
        return static_cast<float>(*static_cast<const std::int32_t*>(cell));
    return *static_cast<const float*>(cell);
}

void* AM_AudioObject::getParameterData(std::int32_t)
{
    return nullptr;
}
void AM_AudioObject::parameterChanged(AM_ParameterUpdate&) {}
void AM_AudioObject::setParameterComplex(std::int32_t&, const void*, std::int32_t) {}
bool AM_AudioObject::ownsComplexValue(std::int32_t)
{
    return false;
}

// Turns the local index into the engine's numbering: with an offset of 40, local index 3 becomes
// 43. The offset must therefore be set first. The change is reported after the value is stored, so
// a listener that reads it back sees the new one.
void AM_AudioObject::setParameterValue(std::int32_t localIndex, float value, bool notify)
{
    if (!engine) return;
    const std::int32_t id = parameterOffset + localIndex;
    engine->setParameterValue(id, value, false);
    if (notify) engine->reportParameterChange(id);
}

float AM_AudioObject::getParameterValue(std::int32_t localIndex)
{
    return engine ? engine->getParameterValue(parameterOffset + localIndex, false) : 0.0f;
}

std::vector<std::string> AM_AudioObject::getParameterShortNames()
{
    return {};
}

std::map<std::string, std::string> AM_AudioObject::getParameterLabels()
{
    return {};
}

AM_AudioObjectMethod* AM_AudioObject::getMethod(const char*, std::int32_t)
{
    return nullptr;
}

bool AM_AudioObject::writeMethodParameter(std::int32_t, const char*, std::int32_t, double)
{
    return false;
}

bool AM_AudioObject::readMethodParameter(std::int32_t, const char*, std::int32_t, double&)
{
    return false;
}

bool AM_AudioObject::callMethod(std::int32_t, const char*, std::int32_t)
{
    return false;
}

std::int32_t AM_AudioObject::getParameterOffset()
{
    return parameterOffset;
}

// Uses no member of its own object and finds the module through the entry, so one function can
// serve as the kernel of every module that only overrides process. An entry without a module is
// passed over.
void AM_AudioObject::defaultKernel(std::int32_t* sliceStart, std::int32_t* sliceLength, CircuitModule* entry,
                                   AM_ProcessRecord* record)
{
    if (entry && entry->module) entry->module->process(sliceStart, sliceLength, entry, record);
}

AM_ProcessKernel AM_AudioObject::getProcessFunction(AM_ProcessRecord*)
{
    return &AM_AudioObject::defaultKernel;
}

void AM_AudioObject::process(std::int32_t*, std::int32_t*, CircuitModule*, AM_ProcessRecord*) {}

bool AM_AudioObject::hasModulationSources()
{
    return numModSources > 0;
}

bool AM_AudioObject::groupsVoices()
{
    return false;
}

bool AM_AudioObject::voiceRecorded(void*)
{
    return false;
}

void AM_AudioObject::renderRecordedVoices(void* const*, const float* const*, std::int32_t, std::int32_t,
                                          std::int32_t, std::int32_t, AM_ProcessRecord*)
{
}

void AM_AudioObject::restoreRecordedVoice(CircuitModule*, AM_ProcessRecord*) {}
void AM_AudioObject::reset() {}

void AM_AudioObject::getModulationSourceName(std::int32_t source, AM_ModSourceName* out)
{
    if (!out) return;
    const char* text = getName();
    // Takes the text after the colon and skips one character that is expected to be the space. A
    // colon at the very end leaves an empty text, so that the pointer does not step past the
    // terminator.
    if (const char* colon = std::strchr(text, ':')) text = colon[1] == '\0' ? colon + 1 : colon + 2;
    std::memset(out->name, 0, sizeof out->name);
    // Names longer than the slot are cut.
    if (numModSources > 1)
    {
        // The local source number keeps several outputs of one module apart: a module called "LFO"
        // with two sources yields "LFO 0" and "LFO 1".
        if (std::snprintf(out->name, sizeof out->name, "%s %d", text, source) < 0) out->name[0] = '\0';
    }
    else
        copyText(out->name, sizeof out->name, text);
    out->flags = kSource_BaseGroup;
    out->set = 1;
}

// Children are called with both switches on, because the first child has to pass the tag on to its
// siblings. The siblings of the starting module are reached only if the caller asks for them.
void AM_AudioObject::setTag(std::int32_t newTag, bool toChildren, bool toSiblings)
{
    tag = newTag;
    if (toChildren)
        if (AM_AudioObject* c = firstChildModule()) c->setTag(newTag, true, true);
    if (toSiblings)
        if (AM_AudioObject* n = nextModule()) n->setTag(newTag, toChildren, true);
}

std::int32_t AM_AudioObject::getTag()
{
    return tag;
}

bool AM_AudioObject::isContainer()
{
    return (flags & kAM_IsContainer) != 0;
}

// This is a count and not a switch, so overlapping ramps can end in any order. Every call with
// true needs one matching call with false, or the module keeps reporting that it is smoothing.
void AM_AudioObject::setSmoothing(bool running)
{
    smoothingCount += running ? 1 : -1;
}

// A container answers only for its own count, while other modules also ask their children.
bool AM_AudioObject::isSmoothing()
{
    if (smoothingCount != 0) return true;
    if (!isContainer())
        for (AM_Tree* c = firstChild; c; c = c->getNext())
            if (AM_AudioObject* m = asModule(c); m && m->isSmoothing()) return true;
    return false;
}

bool AM_AudioObject::keepsModulationInRange()
{
    return true;
}

bool AM_AudioObject::hasFixedParameterCells()
{
    return false;
}

// A module inside a circuit passes the list up, so it ends at the first ancestor without the
// kAM_InCircuit flag. A new key installs the list and returns null. A repeated key changes only
// the latest list and returns the one it replaced. For example, with key 1 new, A returns null and
// is installed; B with key 1 then returns A, and A stays the installed list.
void* AM_AudioObject::setModulationList(void* list, std::uint64_t key)
{
    if ((flags & kAM_InCircuit) != 0)
        if (AM_AudioObject* p = getParentModule()) return p->setModulationList(list, key);
    void* previousList = latestModulationList;
    latestModulationList = list;
    if (key == modulationKey) return previousList;
    modulationKey = key;
    modulationList = list;
    return nullptr;
}

void* AM_AudioObject::getModulationList()
{
    return modulationList;
}

void* AM_AudioObject::getLatestModulationList()
{
    return latestModulationList;
}

const char* AM_AudioObject::getCpuReportText()
{
    return nullptr;
}

// Keeps the address and not the value, so the float must outlive later printTest calls, which read
// it afresh each time.
void AM_AudioObject::setTestValue(float* value)
{
    testValue = value;
}

void AM_AudioObject::printTest(const char* label)
{
    if (!testValue)
        AM_STD::logPrintf("#TEST# NULL @ %s - (%s)", label, name);
    else if (*testValue != 0.0f)
        AM_STD::logPrintf("#TEST# %f @ %s - (%s)", static_cast<double>(*testValue), label, name);
}

// Steps two independent 16-bit multiply-with-carry generators in place and joins their results;
// the result lies in [0, 1). The state needs two integers, and if both are zero they stay zero and
// each draw gives 0.
float AM_AudioObject::drawRandom(std::int32_t* state)
{
    std::int32_t& z = state[0];
    std::int32_t& w = state[1];
    // The product is formed unsigned because it can exceed the signed range. The shift works on
    // the signed state and extends its sign, so changing the type would change the sequence.
    z = static_cast<std::int32_t>(36969u * static_cast<std::uint32_t>(z & 0xFFFF) +
                                  static_cast<std::uint32_t>(z >> 16));
    w = static_cast<std::int32_t>(18000u * static_cast<std::uint32_t>(w & 0xFFFF) +
                                  static_cast<std::uint32_t>(w >> 16));
    const std::uint32_t x = (static_cast<std::uint32_t>(z) << 16) + static_cast<std::uint32_t>(w);
    // The low 23 bits become the mantissa of a float in [1, 2), and subtracting 1 moves it to [0,
    // 1). Bits of 0x400000, for example, give 1.5 - 1 = 0.5.
    return std::bit_cast<float>(0x3F800000u | (x & 0x7FFFFFu)) - 1.0f;
}

void AM_AudioObject::randomize(float amount)
{
    if (!engine) return;
    std::int32_t* state = engine->getRandomState();
    if (!state) return;
    for (std::int32_t i = 0; i < numParameters; ++i)
    {
        // The engine is asked by module and local index, so the modules must be numbered by then.
        // A negative result means it has no such parameter.
        const std::int32_t id = engine->findParameterIndex(moduleIndex, i);
        if (id < 0) continue;
        const AM_ParamInfo* info = engine->getParamInfo(id, false);
        if (!info || (info->flags & kNotRandomised) != 0) continue;
        const float current = engine->getParameterValue(id, false);
        const float lo = info->minValue;
        const float hi = info->maxValue;
        if (info->kind == kParamKind_Float)
        {
            const float r = drawRandom(state);
            // The amount is a percentage of the way from the current value to a random one. With a
            // range of 0 to 1, a current value of 0.2, a draw of 0.8 and an amount of 50, the
            // result is 0.5.
            const float v = current + amount * 0.01f * (lo + (hi - lo) * r - current);
            if (lo == hi)
                AM_STD::logPrintf("ParamInfo %s -> %f (%f)", info->longName, static_cast<double>(v),
                                  static_cast<double>(hi));
            engine->setParameterValue(id, v, false);
        }
        else if (info->kind == kParamKind_Int)
        {
            // One draw between 0 and 150 chooses the outcome. At an amount of 30, a draw of 20
            // picks a new random value, 60 keeps the current one and 120 returns to the default.
            // The test against amount comes last, so above 100 it can override the default.
            const float g = 150.0f * drawRandom(state);
            float v = current;
            if (g > 100.0f) v = info->defaultValue;
            // Adding 0.5 before floor rounds to the nearest step: for a range of 0 to 4, a draw of
            // 0.7 gives 3. The second draw happens only in this branch, so the branch also affects
            // all later random values.
            if (amount > g) v = std::floor(lo + (hi - lo) * drawRandom(state) + 0.5f);
            if (v > hi)
                AM_STD::logPrintf("int ParamInfo %s -> %f (%f)", info->longName, static_cast<double>(v),
                                  static_cast<double>(hi));
            engine->setParameterValue(id, v, false);
        }
        engine->reportParameterChange(id);
    }
}

std::int32_t AM_AudioObject::getLinkedModules(std::vector<AM_AudioObject*>&)
{
    return 0;
}

// Threads the member modules into one list in the order module, children, following siblings, and
// returns the new tail for the caller to continue from. The caller supplies the head as last; with
// null nothing is linked. A member P with member children A and B and a member sibling C gives
// head, P, A, B, C.
AM_MidiEventChain* AM_AudioObject::linkMidiChain(AM_MidiEventChain* last)
{
    if ((flags & kAM_MidiChainMember) != 0 && last)
    {
        last->nextMidiLink = static_cast<AM_MidiEventChain*>(this);
        last = static_cast<AM_MidiEventChain*>(this);
        // Clears a link left by an earlier pass, so the list ends here until another member is
        // appended.
        nextMidiLink = nullptr;
    }
    if (AM_AudioObject* c = firstChildModule()) last = c->linkMidiChain(last);
    if (AM_AudioObject* n = nextModule()) return n->linkMidiChain(last);
    return last;
}

// Works like linkMidiChain but with its own flag and link field, so a module can be in both lists,
// in either one or in neither.
AM_GateEventChain* AM_AudioObject::linkGateChain(AM_GateEventChain* last)
{
    if ((flags & kAM_GateChainMember) != 0 && last)
    {
        last->nextGateLink = static_cast<AM_GateEventChain*>(this);
        last = static_cast<AM_GateEventChain*>(this);
        nextGateLink = nullptr;
    }
    if (AM_AudioObject* c = firstChildModule()) last = c->linkGateChain(last);
    if (AM_AudioObject* n = nextModule()) return n->linkGateChain(last);
    return last;
}

// Counts the digits at the end of the full name and cuts that many characters off the short name,
// so "Osc12" becomes "Osc".
std::string AM_AudioObject::getBaseName()
{
    const std::size_t nameLength = std::strlen(name);
    std::size_t k = 0;
    while (k < nameLength && name[nameLength - 1 - k] >= '0' && name[nameLength - 1 - k] <= '9')
        ++k;
    std::string s(shortName);
    if (k == nameLength)
    {
        // The whole name is digits (or empty): drop the short name's trailing digits,
        // unless nothing else would be left.
        std::size_t end = s.size();
        while (end > 0 && s[end - 1] >= '0' && s[end - 1] <= '9')
            --end;
        return end == 0 ? s : s.substr(0, end);
    }
    // Without this check, a digit count larger than the short name would make the length for
    // substr wrap around.
    if (k > s.size()) return s;
    return s.substr(0, s.size() - k);
}

// Removes only the first digit, wherever it stands, so "Op1 Env" becomes "Op Env" and any later
// digits stay.
std::string AM_AudioObject::getShortNameWithoutIndex()
{
    std::string s(shortName);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] >= '0' && s[i] <= '9')
        {
            s.erase(i, 1);
            break;
        }
    return s;
}

// --- memory -----------------------------------------------------------------------------

std::int64_t AM_AudioObject::computeStateTotal()
{
    // Storing stateWords is a needed side effect, since assignMemory advances by it. A state of 20
    // bytes with 3 instances takes 3 * 32 = 96 bytes, or 24 words.
    const std::int64_t own = static_cast<std::int64_t>(roundUp16(getStateSize())) * numInstances;
    stateWords = static_cast<std::int32_t>(own / 4);
    std::int64_t total = own;
    // The first child's total includes its siblings, so one multiplication covers all children: 64
    // bytes with 4 voice copies need 256. This module's own state and its siblings are not
    // multiplied.
    if (AM_AudioObject* c = firstChildModule())
        total += static_cast<std::int64_t>(numVoiceCopies) * c->computeStateTotal();
    if (AM_AudioObject* n = nextModule()) total += n->computeStateTotal();
    return total;
}

std::int64_t AM_AudioObject::computeParameterTotal()
{
    // Parameters are counted once whatever the number of voice copies, because the copies share
    // one block.
    const std::int32_t own = roundUp16(getParameterBlockSize());
    parameterWords = own / 4;
    std::int64_t total = own;
    if (AM_AudioObject* c = firstChildModule()) total += c->computeParameterTotal();
    if (AM_AudioObject* n = nextModule()) total += n->computeParameterTotal();
    return total;
}

// Takes this module's addresses from the cursors and moves them on for the next module. Both
// totals must have been computed beforehand with the same sizes, and the buffers must hold at
// least that much.
void AM_AudioObject::assignMemory(std::uint8_t** stateCursor, std::uint8_t** parameterCursor,
                                  AM_ProcessRecord* record)
{
    stateMemory = *stateCursor;
    parameterBlock = *parameterCursor;
    *stateCursor += static_cast<std::ptrdiff_t>(stateWords) * 4;
    *parameterCursor += static_cast<std::ptrdiff_t>(parameterWords) * 4;

    AM_AudioObject* c = firstChildModule();
    if (c) c->assignMemory(stateCursor, parameterCursor, record);
    if (c && numVoiceCopies > 1)
    {
        // The children have just been laid out once and have run memoryAssigned, so the state they
        // set up there is what gets copied. The cursor then skips the remaining copies before the
        // siblings are placed: 4 copies of 64 bytes skip another 192, which matches the 256 from
        // computeStateTotal.
        const std::int64_t a = c->computeStateTotal();
        c->setVoiceCopies(numVoiceCopies, static_cast<std::int32_t>(a));
        *stateCursor += ((numVoiceCopies - 1) * a) & ~std::int64_t{3};
    }
    if (AM_AudioObject* n = nextModule()) n->assignMemory(stateCursor, parameterCursor, record);
    memoryAssignments.fetch_add(1, std::memory_order_acq_rel);
    // By now the children and the following siblings have their memory too, so an override may
    // rely on their addresses.
    memoryAssigned(record);
}

void AM_AudioObject::memoryAssigned(AM_ProcessRecord*) {}

// The module's own update comes last, so it can build on results from its children and following
// siblings.
void AM_AudioObject::updateAll()
{
    if (AM_AudioObject* c = firstChildModule()) c->updateAll();
    if (AM_AudioObject* n = nextModule()) n->updateAll();
    update();
}

// Copy 0 is the original, and copy k begins k * stride bytes after it; a stride of 64 and a count
// of 3 fill offsets 64 and 128. That space must already be reserved. Modules without state still
// record the layout and get the voicesReplicated call.
void AM_AudioObject::setVoiceCopies(std::int32_t count, std::int32_t stride)
{
    copyStride = stride;
    copyCount = count;
    if (stateMemory && stateWords > 0)
    {
        const std::ptrdiff_t step = stride & ~3;
        for (std::int32_t k = 1; k < count; ++k)
            std::memcpy(stateMemory + k * step, stateMemory, static_cast<std::size_t>(stateWords) * 4);
    }
    if (AM_AudioObject* c = firstChildModule()) c->setVoiceCopies(count, stride);
    if (AM_AudioObject* n = nextModule()) n->setVoiceCopies(count, stride);
    voicesReplicated();
}

// --- parameters -------------------------------------------------------------------------

std::int32_t AM_AudioObject::getNumParameters(bool tree)
{
    // With tree set, the count includes the following siblings as well as the children, so a call
    // on a first child gives the total for the whole row.
    std::int32_t n = numParameters;
    if (tree)
    {
        if (AM_AudioObject* c = firstChildModule()) n += c->getNumParameters(true);
        if (AM_AudioObject* s = nextModule()) n += s->getNumParameters(true);
    }
    return n;
}

// Indices run through this module, then its children, then its following siblings. With 2 own
// parameters and 3 in the children, index 4 is the last one in the children and index 5 the first
// of the next sibling.
const AM_ParamInfo* AM_AudioObject::getParameterInfo(std::int32_t t)
{
    if (t < 0) return nullptr;
    if (t < numParameters)
    {
        const AM_ParamInfo* info = getLocalParameterInfo(t);
        if (!info) AM_STD::logPrintf("getParameterInfo ( %d ) is NULL in %s", t, name);
        return info;
    }
    std::int32_t u = t - numParameters;
    const AM_ParamInfo* r = nullptr;
    if (AM_AudioObject* c = firstChildModule())
    {
        // The first child's walk covers all children, so its total is theirs.
        const std::int32_t inChildren = c->getNumParameters(true);
        if (u < inChildren) r = c->getParameterInfo(u);
        u -= inChildren;
    }
    // u is negative here if the index fell among the children, and then their result in r is
    // returned.
    if (u >= 0)
        if (AM_AudioObject* n = nextModule()) return n->getParameterInfo(u);
    return r;
}

// Resolves the same numbering as getParameterInfo but in a loop, and the two must stay in step. A
// subtree is entered only when the index lies in it; otherwise its whole count is subtracted. On
// failure the output arguments are left untouched.
bool AM_AudioObject::locateParameter(std::int32_t t, AM_AudioObject*& owner, std::int32_t& localIndex)
{
    AM_AudioObject* m = this;
    while (m && t >= 0)
    {
        if (t < m->numParameters)
        {
            owner = m;
            localIndex = t;
            return true;
        }
        t -= m->numParameters;
        if (AM_AudioObject* c = m->firstChildModule())
        {
            const std::int32_t inChildren = c->getNumParameters(true);
            if (t < inChildren)
            {
                m = c;
                continue;
            }
            t -= inChildren;
        }
        m = m->nextModule();
    }
    return false;
}

// Leaves the output untouched if the index or its info cannot be found, so callers cannot tell a
// failure from the call itself.
void AM_AudioObject::copyParameterInfo(std::int32_t t, AM_ParamInfo* out)
{
    AM_AudioObject* owner = nullptr;
    std::int32_t local = 0;
    if (!out || !locateParameter(t, owner, local)) return;
    const AM_ParamInfo* info = owner->getLocalParameterInfo(local);
    if (!info)
    {
        AM_STD::logPrintf("getParameterInfo ( %d ) is NULL in %s", local, owner->name);
        return;
    }
    std::memcpy(static_cast<void*>(out), info, sizeof(AM_ParamInfo));
    // Owner and local index are written after the copy, which would otherwise overwrite them. They
    // go only into the caller's copy, so the module's own description is unchanged.
    out->ownerIndex = owner->moduleIndex;
    out->localIndex = local;
}

void* AM_AudioObject::getTreeParameterPointer(std::int32_t t)
{
    AM_AudioObject* owner = nullptr;
    std::int32_t local = 0;
    if (!locateParameter(t, owner, local)) return nullptr;
    return owner->getParameterPointer(local);
}

void AM_AudioObject::setParameterOffset(std::int32_t offset)
{
    parameterOffset = offset;
}

void* AM_AudioObject::getParameterBlock()
{
    return parameterBlock;
}

// Children of an inactive module are not reset, but the module itself and its siblings are.
void AM_AudioObject::resetAll()
{
    if (AM_AudioObject* c = firstChildModule(); c && isActiveSelf()) c->resetAll();
    if (AM_AudioObject* n = nextModule()) n->resetAll();
    reset();
}

// Modules on one engine draw from its one random state, so changing the order of this walk changes
// which values they receive.
void AM_AudioObject::randomizeAll(float amount)
{
    if (AM_AudioObject* c = firstChildModule()) c->randomizeAll(amount);
    if (AM_AudioObject* n = nextModule()) n->randomizeAll(amount);
    randomize(amount);
}

std::int32_t AM_AudioObject::getModuleIndex()
{
    return moduleIndex;
}

// --- activity ---------------------------------------------------------------------------

bool AM_AudioObject::isActiveFor(const AM_ProcessRecord* record)
{
    // A module without the gating flag counts as active. A gated one needs at least one of its own
    // sources in use, so without an engine or a record the masks stay empty and it is inactive.
    if ((flags & kAM_AlwaysActive) != 0 || (flags & kAM_GatedByModulation) == 0) return true;
    std::uint32_t inUse[2] = {0, 0};
    if (engine && record) engine->getModSourcesInUse(record, inUse);
    return ((modSourceMask[0] & inUse[0]) | (modSourceMask[1] & inUse[1])) != 0;
}

// Asks the chain of parents first, and one inactive parent is enough to make this module inactive.
// The parent receives this module's index, which lets an override switch off single children. The
// always-active flag is tested first and so overrides the parents as well.
bool AM_AudioObject::isActive(std::int32_t)
{
    if ((flags & kAM_AlwaysActive) != 0) return true;
    if (AM_AudioObject* p = getParentModule())
        if (!p->isActive(moduleIndex)) return false;
    return isActiveFor(engine ? engine->getProcessRecord() : nullptr);
}

bool AM_AudioObject::isActiveSelf()
{
    return isActive(getModuleIndex());
}

void AM_AudioObject::setAlwaysActive(bool always)
{
    if (always)
        flags |= kAM_AlwaysActive;
    else
        flags &= ~kAM_AlwaysActive;
}

bool AM_AudioObject::keepsLatencyWhenInactive()
{
    return false;
}

std::int32_t AM_AudioObject::getInactiveLatency()
{
    return 0;
}

void AM_AudioObject::executeCommand(const char*, const char*) {}

bool AM_AudioObject::getNamedValue(const char*, float&, std::int32_t)
{
    return false;
}

std::int32_t AM_AudioObject::getNumChannels()
{
    return numChannels;
}

void AM_AudioObject::setIoChannelOffsets(std::int32_t inputOffset, std::int32_t outputOffset)
{
    inputChannelOffset = inputOffset;
    outputChannelOffset = outputOffset;
}

std::int32_t AM_AudioObject::getInputChannelOffset()
{
    return inputChannelOffset;
}

std::int32_t AM_AudioObject::getOutputChannelOffset()
{
    return outputChannelOffset;
}

bool AM_AudioObject::hasMeter()
{
    return false;
}

float AM_AudioObject::getMeterValue(std::int32_t, std::int32_t)
{
    return 0.0f;
}

// Only the direct parent counts, so modules nested deeper do not belong to an outer circuit.
bool AM_AudioObject::belongsToCircuit(AM_AudioObject* circuit)
{
    return (flags & kAM_InCircuit) != 0 && getParentModule() == circuit && enabled != 0;
}

// --- searches ---------------------------------------------------------------------------

namespace
{
// Checks a node, then its subtree, then the following siblings, and returns the first match. Nodes
// that are not modules cannot match, but their children are still searched. Only depth causes
// recursion, so long rows of siblings do not use up the stack.
template <class Match>
AM_AudioObject* searchModules(AM_Tree* node, const Match& match)
{
    for (AM_Tree* n = node; n; n = n->getNext())
    {
        if (AM_AudioObject* m = asModule(n); m && match(*m)) return m;
        if (AM_Tree* c = n->getFirstChild())
            if (AM_AudioObject* found = searchModules(c, match)) return found;
    }
    return nullptr;
}
} // namespace

AM_AudioObject* AM_AudioObject::findByLongName(AM_Tree* node, const char* text)
{
    if (!text) return nullptr;
    return searchModules(node, [text](AM_AudioObject& m) { return std::strcmp(m.name, text) == 0; });
}

AM_AudioObject* AM_AudioObject::findByShortName(AM_Tree* node, const char* text)
{
    if (!text) return nullptr;
    return searchModules(node, [text](AM_AudioObject& m) { return std::strcmp(m.shortName, text) == 0; });
}

// Gives a useful answer only after kMsg_CountModules has numbered the tree.
AM_AudioObject* AM_AudioObject::findByIndex(AM_Tree* node, std::int32_t index)
{
    return searchModules(node, [index](AM_AudioObject& m) { return m.moduleIndex == index; });
}

// True if getBaseName cut something off: "Osc12" counts as indexed, while a name of digits only,
// such as "12", is kept whole and does not.
bool AM_AudioObject::isIndexed()
{
    return getBaseName() != shortName;
}
