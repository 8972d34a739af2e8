/*
 * Holds the parameters of a whole module tree in one flat list of ids and carries value changes
 * from callers to the memory cells the modules read. setupParameters counts the tree, lays out one
 * shared block of arrays, fills the records and sets the defaults, so it has to run before sets
 * and reads have any effect. After that setParam clamps a value and either writes it at once,
 * starts a ramp, or queues it; rampStep, run on the audio thread, empties the queues, moves the
 * ramps and adds the XY pad offsets. Ramp data belongs to one thread at a time through
 * acquireRamps and releaseRamps, and a thread that fails to get it queues its set instead of
 * waiting. The remaining methods look up modules and parameters by name, copy text and binary
 * parameters, and count which modulation sources are in use.
 */
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/ParamKeyWords.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_MidiCCNames.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace
{
// Rounds a byte count up to the next multiple of 16: 20 gives 35 & ~15 = 32, 16 stays 16 and 0
// stays 0. The size count and the block layout both go through it, which keeps their offsets equal
// and each piece aligned as well as the block itself.
constexpr std::int32_t align16(std::int32_t n)
{
    return (n + 15) & ~15;
}

bool isBlankOrUnderscore(char c)
{
    return c == ' ' || c == '_';
}

// Walks name and text together, skipping a blank or underscore at the current place of
// either before each comparison; the name matches once it is used up.
bool looseMatch(const char* name, const char* text)
{
    // Only one blank or underscore is skipped per place, so "Filter_Cut" matches "FilterCut" but
    // two separators in a row on one side do not match none on the other. Text left over after the
    // name is ignored: the name "Osc" also accepts the text "Osc2". The lookups therefore try
    // every exact name before they come here.
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;)
    {
        if (isBlankOrUnderscore(name[i])) ++i;
        if (isBlankOrUnderscore(text[j])) ++j;
        if (name[i] == '\0') return true;
        if (name[i] != text[j]) return false;
        ++i;
        ++j;
    }
}

// The alternative-name list of a record: names one after another, each ended by a zero,
// the list ended by an empty name, all inside the 32-byte short-name field.
bool matchesNameList(const AM_ParamInfo& info, const char* text)
{
    // Without an alias list the whole field is one name. The compare is bounded by the field size,
    // so a name that fills all its bytes without a terminator can still match.
    if (!info.hasAlias) return std::strncmp(info.shortName, text, sizeof info.shortName) == 0;
    std::size_t k = 0;
    while (k < sizeof info.shortName && info.shortName[k] != '\0')
    {
        // The length is limited to what is left of the field, so the last name may end at the
        // field's edge without a zero; the step of n + 1 then leaves the field and ends the loop.
        // For "Cut", "Freq" and the empty name, k runs 0, 4, 9 and stops there. Comparing lengths
        // first keeps "Cu" from matching "Cut".
        const std::size_t n = strnlen(info.shortName + k, sizeof info.shortName - k);
        if (std::strlen(text) == n && std::memcmp(info.shortName + k, text, n) == 0) return true;
        k += n + 1;
    }
    return false;
}
} // namespace

// --- construction ---------------------------------------------------------------------

AM_ParaMan::AM_ParaMan(AM_IParaManEngine* engine, std::int32_t xyAxes, std::int32_t perAxis,
                       std::int32_t rows)
    : AM_ParameterInterface(engine, "PCore: Core"), paraEngine(engine), numXYAxes(std::clamp(xyAxes, 0, 8)),
      targetsPerAxis(std::max(perAxis, 0)), matrixRows(std::max(rows, 0))
{
    flags |= kAM_IsAudioObject | kAM_ParameterHolder;
    // Module presets arrive as kMsg_ModulePresetText and are read as a module-filtered setting.
    modulePresetReader = [](AM_ParaMan* manager, const char* text)
    { manager->readSetting(text, static_cast<std::int32_t>(std::strlen(text)) + 1, 2); };
    AM_STD::logPrintf("Starting REVISION %d", kRevision);
    // Each matrix row takes five parameters, and each axis takes one for itself plus three per
    // target. With 2 axes, 4 targets per axis and 8 rows that is 40 + 2 * 13 = 66 on top of the
    // fixed ones. firstFixed is then 26, the number of parameters the pads occupy in front. The
    // same arithmetic is repeated in coreLocal and setXYTarget, so a change of this layout has to
    // be made in all of them.
    numOwnParameters = kFixedParameters + 5 * matrixRows + numXYAxes * (3 * targetsPerAxis + 1);
    AM_AudioObject::numParameters = numOwnParameters;
    firstFixed = numXYAxes * (3 * targetsPerAxis + 1);
    matrixCells.assign(static_cast<std::size_t>(5 * matrixRows), 0.0f);
    // The first of the five cells of a row starts at -1 while the other four keep the 0 they were
    // assigned.
    for (std::int32_t r = 0; r < matrixRows; ++r)
        matrixCells[static_cast<std::size_t>(5 * r)] = -1.0f;

    resetPresetName();
    architectureText.assign("Linux x64");
    const char* api = engine ? engine->getApiName() : nullptr;
    if (api)
    {
        const std::size_t n = std::strlen(api);
        // Any API name containing "AU" is shortened to just that, unless it ends in an asterisk,
        // in which case it is kept whole.
        if (n >= 2 && std::strstr(api, "AU") && api[n - 1] != '*')
            apiText.assign("AU");
        else
            apiText.assign(api);
    }
    AM_STD::sprint(branchName, "%s", "main");
    AM_STD::sprint(commitHash, "%s", "0000000");

    keyWords = new ParamKeyWords(this);
    // Zero wishes make reserveMetaBuffers fall back to its own minimum sizes, so all the text
    // buffers exist from construction on.
    const std::int32_t minimum[kMetaCount] = {0, 0, 0, 0, 0, 0, 0};
    reserveMetaBuffers(minimum);
}

// Memory goes back the way it came: the text buffers, the snapshot and the own block through
// AM_MemoryRecord, the record, ring and queue arrays through delete[]. The pointers to values,
// cells, ramps and lists are not released because they point into the shared block. Where that
// block is stateMemory, it is not freed here either.
AM_ParaMan::~AM_ParaMan()
{
    delete keyWords;
    for (char*& t : metaText)
    {
        if (t) AM_MemoryRecord::free(t, __FILE__, __LINE__);
        t = nullptr;
    }
    delete[] records;
    delete[] ring;
    delete[] pending;
    delete[] deferred;
    if (snapshot) AM_MemoryRecord::free(snapshot, __FILE__, __LINE__);
    if (ownBlock) AM_MemoryRecord::free(ownBlock, __FILE__, __LINE__);
}

void AM_ParaMan::resetPresetName()
{
    std::memset(presetFileName, 0, sizeof presetFileName);
    AM_STD::sprint(presetFileName, "%s", "initialize.kpz");
    loadedRevision = kDefaultRevision;
}

// Buffers only grow: a wish of 600 for the second text allocates 600 bytes, and a later wish of
// 512 leaves it alone. Growing discards the old text and starts with zeros. The bank buffer is the
// exception, since once it exists it is kept with its text whatever size is asked for. A null
// capacities pointer asks for the minimum sizes.
void AM_ParaMan::reserveMetaBuffers(const std::int32_t capacities[7])
{
    static constexpr std::int32_t kMinimum[kMetaCount] = {128, 512, 512, 512, 512, 512, 128};
    for (std::int32_t k = 0; k < kMetaCount; ++k)
    {
        const std::int32_t want = std::max(capacities ? capacities[k] : 0, kMinimum[k]);
        if (k == kMetaBank && metaText[k]) continue;
        if (metaText[k] && metaCapacity[k] >= want) continue;
        if (metaText[k]) AM_MemoryRecord::free(metaText[k], __FILE__, __LINE__);
        metaText[k] =
            static_cast<char*>(AM_MemoryRecord::alloc(static_cast<std::uint64_t>(want), __FILE__, __LINE__));
        std::memset(metaText[k], 0, static_cast<std::size_t>(want));
        metaCapacity[k] = want;
    }
}

// --- module tree helpers ---------------------------------------------------------------

AM_AudioObject* AM_ParaMan::rootModule()
{
    // Climbs to the topmost parent and then back to the first of its siblings. Parameter ids are
    // counted from that module, so both the size count and the set-up have to start from the same
    // place.
    AM_Tree* node = this;
    while (node->getParent())
        node = node->getParent();
    while (node->getPrevious())
        node = node->getPrevious();
    return node->asAudioObject();
}

AM_AudioObject* AM_ParaMan::moduleOf(const AM_ParamInfo& info)
{
    // The manager's own index is answered without asking the engine, so its own parameters resolve
    // even when there is no engine. The result can be null for other modules, and callers test for
    // it.
    if (info.ownerIndex == moduleIndex) return this;
    return paraEngine ? paraEngine->getModule(info.ownerIndex) : nullptr;
}

const AM_ParamInfo* AM_ParaMan::getParamInfo(std::int32_t id) const
{
    // Gives null before the set-up and for ids outside the list, which lets callers use the result
    // itself as the range check.
    return records && id >= 0 && id < numParams ? &records[id] : nullptr;
}

// Switching on takes a picture of the host list as one byte per id, so stateExclusion needs no
// search. The picture is not refreshed when the host list changes later; switching on again
// rebuilds it. Switching off leaves the bytes in place, but they are ignored because the flag is
// tested first.
void AM_ParaMan::setHostStateIO(bool on)
{
    hostStateIO = on;
    if (!on) return;
    hostVisible.assign(static_cast<std::size_t>(std::max(numParams, 0)), 0);
    for (std::int32_t k = 0; hostList && k < numHostParameters; ++k)
        if (hostList[k] >= 0 && hostList[k] < numParams)
            hostVisible[static_cast<std::size_t>(hostList[k])] = 1;
}

std::uint32_t AM_ParaMan::stateExclusion(std::int32_t id, std::uint32_t exclusion) const
{
    // For a parameter in the host list the hidden bit is removed from the exclusion mask, so being
    // hidden alone no longer keeps it out. Other exclusion bits still apply, and ids beyond the
    // picture taken by setHostStateIO keep the full mask.
    const bool carried = hostStateIO && id >= 0 && static_cast<std::size_t>(id) < hostVisible.size() &&
                         hostVisible[static_cast<std::size_t>(id)] != 0;
    return carried ? exclusion & ~static_cast<std::uint32_t>(kParam_Hidden) : exclusion;
}

AM_ParamInfo* AM_ParaMan::getParamInfoMutable(std::int32_t id)
{
    return records && id >= 0 && id < numParams ? &records[id] : nullptr;
}

bool AM_ParaMan::isSmoothingActive(std::int32_t id) const
{
    // The active count is -1 while ramps are suspended, so the test for zero or less covers both
    // that state and an empty list.
    if (!records || id < 0 || id >= numParams || rampIndex[id] < 0 || *activeCount <= 0) return false;
    for (std::int32_t k = 0; k < *activeCount; ++k)
        if (activeList[k] == rampIndex[id]) return true;
    return false;
}

// --- shared block ------------------------------------------------------------------------

std::int32_t AM_ParaMan::getSharedMemorySize()
{
    // The tree is walked once and the three counts are kept, so repeated calls are cheap.
    // setupParameters clears the flag to force a new count after the tree has changed.
    if (!counted)
    {
        counted = true;
        numParams = 0;
        numSmoothed = 0;
        numModTargets = 0;
        if (AM_AudioObject* root = rootModule())
        {
            numParams = root->getNumParameters(true);
            for (std::int32_t t = 0; t < numParams; ++t)
            {
                // The information is copied into a scratch record because the real records are
                // allocated only after this count is known.
                AM_ParamInfo info{};
                root->copyParameterInfo(t, &info);
                if (info.flags & kParam_Smoothed) ++numSmoothed;
                if (info.kindLow() == kParamKind_Float && (info.flags & kParam_ModTarget)) ++numModTargets;
            }
        }
    }
    const std::int32_t n = numParams;
    const std::int32_t xy = numXYAxes * targetsPerAxis;
    std::int32_t size = 0;
    // Each line here stands for a piece that layoutSharedBlock takes, with the same element size
    // and the same rounding. A piece added there but not here would run past the end of the block.
    // Ten parameters, for example, need 40 bytes of values, which take 48.
    size += align16(n * 4);                                        // values
    size += align16(n * static_cast<std::int32_t>(sizeof(void*))); // cells
    size += align16(n * 4);                                        // ramp index
    size += align16(4 + numSmoothed * 4);                          // active count + list
    size += align16(numSmoothed * static_cast<std::int32_t>(sizeof(RampRecord)));
    size += align16(xy * static_cast<std::int32_t>(sizeof(XYCell)));
    size += align16(n * 4) * 2;                              // change marker, change list
    size += align16(numModTargets * 4) + align16(n * 4) * 2; // target, host and axis lists
    size += align16(8);                                      // the two flags
    size += align16(xy * 4);                                 // offset targets
    return size;
}

void AM_ParaMan::layoutSharedBlock()
{
    blockSize = getSharedMemorySize();
    std::uint8_t* block = stateMemory;
    // stateWords counts four-byte words, so 64 words offer 256 bytes. If the given memory is
    // absent or too small, the manager uses a block of its own and first frees the one from an
    // earlier layout.
    if (!block || stateWords * 4 < blockSize)
    {
        if (ownBlock) AM_MemoryRecord::free(ownBlock, __FILE__, __LINE__);
        ownBlock = static_cast<std::uint8_t*>(
            AM_MemoryRecord::alloc(static_cast<std::uint64_t>(std::max(blockSize, 16)), __FILE__, __LINE__));
        block = ownBlock;
    }
    // Clears all pieces at once. Some zeros are not neutral, because 0 is a valid parameter id;
    // the set-up therefore writes -1 into the pad targets and into the ramp index of parameters
    // without a ramp.
    std::memset(block, 0, static_cast<std::size_t>(blockSize));
    const std::int32_t n = numParams;
    const std::int32_t xy = numXYAxes * targetsPerAxis;
    std::uint8_t* p = block;
    auto take = [&p](std::int32_t bytes)
    {
        // Hands out the current place and moves on by the rounded size. The order of the calls
        // below fixes where each array lies.
        std::uint8_t* here = p;
        p += align16(bytes);
        return here;
    };
    values = reinterpret_cast<float*>(take(n * 4));
    cells = reinterpret_cast<void**>(take(n * static_cast<std::int32_t>(sizeof(void*))));
    rampIndex = reinterpret_cast<std::int32_t*>(take(n * 4));
    activeCount = reinterpret_cast<std::int32_t*>(take(4 + numSmoothed * 4));
    // The count and the list share one piece: the first word is the number of running ramps and
    // the ramp numbers follow it directly.
    activeList = activeCount + 1;
    ramps = reinterpret_cast<RampRecord*>(take(numSmoothed * static_cast<std::int32_t>(sizeof(RampRecord))));
    xyCells = reinterpret_cast<XYCell*>(take(xy * static_cast<std::int32_t>(sizeof(XYCell))));
    changeMarker = reinterpret_cast<std::int32_t*>(take(n * 4));
    changeList = reinterpret_cast<std::int32_t*>(take(n * 4));
    modTargetList = reinterpret_cast<std::int32_t*>(take(numModTargets * 4));
    hostList = reinterpret_cast<std::int32_t*>(take(n * 4));
    axisList = reinterpret_cast<std::int32_t*>(take(n * 4));
    changeFlag = reinterpret_cast<std::int32_t*>(take(8));
    targetReplaced = changeFlag + 1;
    offsetTargets = reinterpret_cast<std::int32_t*>(take(xy * 4));

    delete[] ring;
    delete[] pending;
    // The capacity is the next power of two at or above n + 1, so 100 parameters get 128 places
    // and 128 parameters get 256. A power of two lets a mask replace the modulo and keeps the
    // index right when the unsigned counters wrap. The extra place is for an id that is queued
    // again while its earlier entry is still being taken out.
    ringCapacity = std::bit_ceil(static_cast<std::uint32_t>(std::max(n, 1)) + 1);
    ring = new std::int32_t[ringCapacity];
    pending = new PendingSet[static_cast<std::size_t>(std::max(n, 1))];
    delete[] deferred;
    deferred = new HandOver[static_cast<std::size_t>(std::max(numSmoothed, 1))];
    numDeferred = 0;
    ringHead.store(0);
    ringTail.store(0);
}

// --- the ramp hand-over ------------------------------------------------------------------

AM_ParaMan::Take AM_ParaMan::acquireRamps(RampOwner who)
{
    // A set made from a hook while this thread holds the ramps. Only the holder ever
    // finds its own id here: it writes the id after taking the ramps and clears it before
    // letting them go.
    const std::thread::id me = std::this_thread::get_id();
    if (rampOwnerThread.load(std::memory_order_relaxed) == me) return Take::Reentrant;
    std::int32_t expected = kOwnerFree;
    // One attempt and no waiting, so the audio thread is not held up by an edit on another thread.
    // The acquire order pairs with the release in releaseRamps, which makes the ramp changes of
    // the previous holder visible to the new one.
    if (!rampOwner.compare_exchange_strong(expected, who, std::memory_order_acquire)) return Take::No;
    rampOwnerThread.store(me, std::memory_order_relaxed);
    return Take::Fresh;
}

void AM_ParaMan::releaseRamps()
{
    // The thread id has to be cleared before the ramps are let go. In the other order a new holder
    // could write its id in between and have it wiped, and its own nested sets would no longer be
    // recognised as reentrant.
    rampOwnerThread.store(std::thread::id(), std::memory_order_relaxed);
    rampOwner.store(kOwnerFree, std::memory_order_release);
}

void AM_ParaMan::drainHandOver()
{
    // Sets the audio thread deferred, then those the main thread handed over.
    const std::int32_t n = numDeferred;
    // These entries are replayed before the ring is read, so when both hold a set of the same
    // parameter the handed-over one is applied last and stays.
    numDeferred = 0;
    for (std::int32_t k = 0; k < n; ++k)
    {
        const HandOver h = deferred[k];
        if (AM_ParamInfo* info = getParamInfoMutable(h.id))
            setParamOwned(h.id, h.value, h.extra, h.immediate, *info);
    }
    std::uint32_t tail = ringTail.load(std::memory_order_relaxed);
    // The head is read once: ids queued while this loop runs wait for the next slice, which bounds
    // the work. The acquire order pairs with the release in handOver, so each id below the head
    // has been fully written.
    const std::uint32_t head = ringHead.load(std::memory_order_acquire);
    while (tail != head)
    {
        const std::int32_t id = ring[tail & (ringCapacity - 1)];
        if (!applyHandedOver(id)) break; // set again meanwhile: the next slice tries again
        ringTail.store(++tail, std::memory_order_release);
    }
}

bool AM_ParaMan::applyHandedOver(std::int32_t id)
{
    // The slot stays marked until its set is applied, so reads on other threads answer its
    // value throughout; a set that came meanwhile changed the count and is applied too.
    PendingSet& slot = pending[id];
    // The slot is read, applied and then unmarked only if its state word is still the one read. A
    // set arriving in between raises the count, the exchange fails and the newer value is applied
    // in the next round. After four rounds the method gives up and returns false, which leaves the
    // id at the tail of the ring.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        std::uint32_t state = slot.state.load(std::memory_order_acquire);
        const std::uint64_t bits = slot.bits.load(std::memory_order_acquire);
        // The low 32 bits carry the value and the high 32 bits the extra, packed together so that
        // one atomic load cannot mix two sets. A value of 1 with an extra of 0 is the word
        // 0x3F800000.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        const float extra = std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 32));
        if (AM_ParamInfo* info = getParamInfoMutable(id))
        {
            // A parameter without a ramp has rampIndex -1 and must not reach setParamOwned, which
            // uses that number as an array index.
            if (!(info->flags & kParam_Smoothed) || rampIndex[id] < 0)
                plainSet(id, *info, value, extra, false);
            else
                setParamOwned(id, value, extra, (state & kPendingImmediate) != 0, *info);
        }
        if (slot.state.compare_exchange_strong(state, state & ~kPendingFlags, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

// --- setParam ----------------------------------------------------------------------------

void AM_ParaMan::setParam(std::int32_t id, float value, float extra, bool immediate)
{
    // After the checks and the clamping a set takes one of these ways: it is handed to the audio
    // thread, written directly by plainSet, turned into a ramp by setParamOwned, or kept in the
    // deferred list when the audio thread finds the ramps taken. Complex parameters are ignored
    // here because their contents go through setParameterValueComplex.
    if (!records || id < 0 || id >= numParams)
    {
        AM_RealtimeLog::post("Can't set Parmeter with ID %d\n", id);
        return;
    }
    AM_ParamInfo& info = records[id];
    const std::uint32_t kind = info.kindLow();
    if (kind == kParamKind_Complex) return;
    if (kind == kParamKind_Meter)
    {
        AM_RealtimeLog::post("AM_ParaMan::setParam k_meter %d %s\n", id, info.longName);
        return;
    }
    if (std::isnan(value))
    {
        // Stored or ramped towards, a NaN would poison the cell and every later ramp.
        AM_RealtimeLog::post("ERROR(setParam): value for %s is not a number, ignored", info.longName);
        return;
    }

    // A parameter marked unclamped keeps a value outside its limits as long as stateInfoLevel is
    // not negative. Others are pulled to the nearer limit: with limits 0 and 1, a value of 1.5
    // becomes 1.
    if (stateInfoLevel >= 0 && (info.flags2 & kParam2_Unclamped) &&
        (value > info.maxValue || value < info.minValue))
    {
        AM_RealtimeLog::post("not clamping: %f -> %s", static_cast<double>(value), info.longName);
    }
    else if (value > info.maxValue)
    {
        value = info.maxValue;
    }
    else if (value < info.minValue)
    {
        if (std::strcmp(info.longName, "Revision") == 0)
            AM_RealtimeLog::post("Preset for rev %d loaded into rev %d, %s", static_cast<std::int32_t>(value),
                                 static_cast<std::int32_t>(info.minValue), info.longName);
        else
            AM_RealtimeLog::post("value < pinfo.minValue %s %f < %f", info.longName,
                                 static_cast<double>(value), static_cast<double>(info.minValue));
        value = info.minValue;
    }

    // The audio thread is the one that ran the latest ramp step of this manager.
    const bool audio = std::this_thread::get_id() == audioThread.load(std::memory_order_relaxed);
    // Plain parameters need no ramp data, so they can be written without owning the ramps.
    const bool plain = !(info.flags & kParam_Smoothed) || rampIndex[id] < 0;
    // A set of a parameter whose earlier set still waits joins it, or the older one, applied
    // later, would undo it.
    const bool touches = !audio && paraEngine && setTouchesModules(id, info);
    // The set is handed over in two cases: the engine wants hooks to run on the audio thread, or
    // an earlier set of the same id is still queued. On the audio thread itself neither applies.
    bool handTo = !audio && ((touches && paraEngine->mustHandToAudioThread()) ||
                             (pending[id].state.load(std::memory_order_acquire) & kPendingQueued));
    // Before the first block, or after the host stopped them, the hooks run here; marked for
    // the set's length, so a block starting meanwhile waits in the intake instead of racing
    // them. A block already inside takes the set itself.
    struct DirectSet
    {
        // The destructor closes the direct set on every way out of this function, including the
        // early returns, but only if it was really opened. Without the matching end the engine
        // would go on seeing a direct set in progress.
        AM_IParaManEngine* engine = nullptr;
        ~DirectSet()
        {
            if (engine) engine->endDirectSet();
        }
    } direct;
    if (!handTo && touches)
    {
        // If the engine refuses the direct set, this thread must not run the hook, so the set
        // joins the queue instead.
        if (paraEngine->beginDirectSet())
            direct.engine = paraEngine;
        else
            handTo = true;
    }
    if (handTo)
    {
        if (plain)
        {
            // Readers on this thread see the value now; the hook follows on the audio thread.
            const std::uint32_t k = info.kindLow();
            // Whole-number kinds are rounded half up: 2.6 gives 3, 2.5 gives 3 and -2.5 gives -2.
            // plainSet uses the same formula, so the value shown now equals the one applied later.
            const float stored = k == kParamKind_Int || k == kParamKind_ParamRef ? std::floor(value + 0.5f) : value;
            AM_SharedCell::store(values[id], stored);
        }
        // Loading and the state level are folded into the immediate mark at this moment, because
        // both may have changed by the time the audio thread applies the set.
        handOver({id, value, extra, immediate || loading || stateInfoLevel > 0});
        return;
    }
    if (plain)
    {
        plainSet(id, info, value, extra, false);
        return;
    }

    // Here the parameter has a ramp and nothing forced a hand-over. Both a fresh and a reentrant
    // hold allow the edit; a refusal falls through to the deferred list or the ring.
    if (const Take taken = acquireRamps(audio ? kOwnerAudio : kOwnerMain); taken != Take::No)
    {
        setParamOwned(id, value, extra, immediate, info);
        // A set made from a hook inside an owned section leaves the ramps to its caller.
        if (taken == Take::Fresh) releaseRamps();
        return;
    }
    if (audio)
    {
        // The main thread is editing the ramps: keep the latest set of this parameter for
        // the next ramp step (audio thread only, one entry per ramp).
        const std::int32_t r = rampIndex[id];
        // An entry for the same ramp is replaced rather than added, so the list needs at most one
        // place per ramp and only the last value is applied.
        for (std::int32_t k = 0; k < numDeferred; ++k)
            if (rampIndex[deferred[k].id] == r)
            {
                deferred[k] = {id, value, extra, immediate};
                return;
            }
        if (numDeferred < std::max(numSmoothed, 1)) deferred[numDeferred++] = {id, value, extra, immediate};
        return;
    }
    handOver({id, value, extra, immediate || loading || stateInfoLevel > 0});
}

bool AM_ParaMan::setTouchesModules(std::int32_t id, const AM_ParamInfo& info) const
{
    // A hook, a notification or a recount of sources reaches into modules. A parameter without a
    // cell counts as well, since its hook is then the only way the value gets to the module.
    return (info.flags & (kParam_AlwaysCallHook | kParam_NotifyModule | kParam_ModSourceSelector)) || !cells[id];
}

void AM_ParaMan::handOver(const HandOver& set)
{
    // The value is stored before the state word is changed, so a reader that sees the queued mark
    // with acquire order finds a value at least as new. That order must stay, because pendingValue
    // and applyHandedOver both read the state first.
    PendingSet& slot = pending[set.id];
    slot.bits.store(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(set.value)) |
                        static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(set.extra)) << 32,
                    std::memory_order_release);
    std::uint32_t state = slot.state.load(std::memory_order_relaxed);
    const std::uint32_t flags = kPendingQueued | (set.immediate ? kPendingImmediate : 0u);
    // The old flags are dropped, the count goes up by one and the new flags are put in. Whether
    // the set is immediate is therefore decided by the latest set alone, and the raised count
    // tells applyHandedOver that something changed. A failed exchange reloads the state and tries
    // again.
    while (!slot.state.compare_exchange_weak(state, ((state & ~kPendingFlags) + kPendingCount) | flags,
                                             std::memory_order_acq_rel))
    {
    }
    // After the exchange this variable holds the state from before it. If the id was already
    // queued then, it is still in the ring and the new value will be picked up from the slot, so a
    // second entry would be superfluous.
    if (state & kPendingQueued) return;
    // Threads other than the audio thread take turns at the producer end of the ring; the
    // audio thread never touches this flag, and a holder only writes one id.
    while (ringProducer.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    // Relaxed order is enough here because the head is changed only by the thread holding the
    // producer flag. With 128 places, a head of 130 writes place 2.
    const std::uint32_t head = ringHead.load(std::memory_order_relaxed);
    // An id is in the ring at most once, and twice only while the audio thread takes the
    // copy it has just applied out: there is always room.
    ring[head & (ringCapacity - 1)] = set.id;
    // The head moves only after the id is in its place, and with release order; otherwise the
    // audio thread could read a stale id.
    ringHead.store(head + 1, std::memory_order_release);
    ringProducer.clear(std::memory_order_release);
}

bool AM_ParaMan::pendingValue(std::int32_t id, float& value) const
{
    const PendingSet& slot = pending[id];
    // Reports only sets that are still queued; once applied, the mark is gone and getParamValue
    // reads the normal places.
    if (!(slot.state.load(std::memory_order_acquire) & kPendingQueued)) return false;
    value = std::bit_cast<float>(static_cast<std::uint32_t>(slot.bits.load(std::memory_order_acquire)));
    return true;
}

// Applies a set to a smoothed parameter. The caller must own the ramps, and the parameter must
// have a ramp. The target is stored first, then the distance from the present value is spread over
// the steps, and the hook receives the final value at once while the cell follows in rampStep.
void AM_ParaMan::setParamOwned(std::int32_t id, float value, float extra, bool immediate, AM_ParamInfo& info)
{
    // During loading, at a positive state level and while ramps are suspended the value must be in
    // place at once, so the caller's wish for a ramp is overruled.
    if (loading || stateInfoLevel > 0 || *activeCount == -1) immediate = true;
    const std::int32_t r = rampIndex[id];
    RampRecord& ramp = ramps[r];

    bool inList = false;
    for (std::int32_t k = 0; k < *activeCount; ++k)
        if (activeList[k] == r)
        {
            inList = true;
            break;
        }
    // A ramp can have steps left without being listed, because the step after suspendRamps empties
    // the list without touching the ramps. Such leftovers are dropped and the value jumps to the
    // new one.
    if (!inList && ramp.remaining > 0)
    {
        ramp.remaining = 0;
        ramp.step = 0.0f;
        AM_SharedCell::store(ramp.target, value);
        AM_SharedCell::store(values[id], value);
    }
    const bool wasRunning = inList && ramp.remaining > 0;

    std::int32_t length = immediate ? 1 : kRampSteps;
    float factor = immediate ? 1.0f : 1.0f / static_cast<float>(kRampSteps);
    // Writing the value first makes the distance below zero, so an immediate set has nothing left
    // to ramp.
    if (immediate) AM_SharedCell::store(values[id], value);

    const bool sameTarget = AM_SharedCell::load(ramp.target) == value;
    AM_SharedCell::store(ramp.target, value);
    float difference = value - AM_SharedCell::load(values[id]);
    // The parameter is already where it should be and no ramp is running. Treating this as
    // immediate rewrites the cell and calls the hook without occupying the list.
    if (difference == 0.0f && !inList)
    {
        *changeFlag = 1;
        immediate = true;
        length = 1;
        factor = 1.0f;
    }
    if (info.flags & kParam_WrapAround)
    {
        // Chooses the shorter way round for a circular parameter. With a maximum of 360, going
        // from 350 to 10 has a distance of -340, the other way is 360 - 340 = 20, and 20 is taken;
        // rampStep folds the value back when it passes the limit.
        const float other = difference >= 0.0f ? difference - info.maxValue : info.maxValue + difference;
        if (std::fabs(other) < std::fabs(difference)) difference = other;
    }
    // Setting the same target again leaves the step and the remaining count untouched, so repeated
    // equal sets do not restart or stretch a running ramp.
    if (!sameTarget)
    {
        ramp.step = difference * factor;
        ramp.remaining = length;
    }

    // A ramp that is already listed must not be appended a second time, so this branch returns
    // before the list is touched.
    if (wasRunning)
    {
        if (immediate)
            plainSet(id, info, value, extra, false);
        else
            callHook(id, info, value, extra);
        return;
    }
    if (immediate)
    {
        // No ramp is needed: the ramp is put to rest and value and cell are written directly.
        // plainSet then adds the hook or the notification that belongs to the set.
        ramp.remaining = 0;
        ramp.step = 0.0f;
        AM_SharedCell::store(values[id], value);
        if (cells[id]) AM_SharedCell::store(*static_cast<float*>(cells[id]), value);
        plainSet(id, info, value, extra, false);
        return;
    }
    // From here the ramp is real. It goes to the end of the list for rampStep to move, and the
    // list cannot grow beyond the number of smoothed parameters it was laid out for.
    if (*activeCount < 0) *activeCount = 0;
    if (*activeCount < numSmoothed) activeList[(*activeCount)++] = r;
    callHook(id, info, value, extra);
}

// Writes a value without smoothing: first the shared value, then the module's cell in the type
// that cell has, and last the hook or the notification. It touches no ramp data, which is why
// setParam may call it without owning the ramps.
void AM_ParaMan::plainSet(std::int32_t id, AM_ParamInfo& info, float value, float extra, bool)
{
    const std::uint32_t kind = info.kindLow();
    float plain = value;
    if (kind == kParamKind_Int || kind == kParamKind_ParamRef) plain = std::floor(value + 0.5f);
    AM_SharedCell::store(values[id], plain);
    void* cell = cells[id];
    if (cell)
    {
        if (kind == kParamKind_Float)
            AM_SharedCell::store(*static_cast<float*>(cell), plain);
        else if (kind == kParamKind_Int || kind == kParamKind_ParamRef)
        {
            AM_SharedCell::store(*static_cast<std::int32_t*>(cell), static_cast<std::int32_t>(plain));
            // A changed source selector alters which modulation sources are needed, so the use
            // counts are rebuilt. This is skipped for a module that is not running, because its
            // selectors are not counted.
            if (info.flags & kParam_ModSourceSelector)
                if (AM_AudioObject* m = moduleOf(info);
                    m && (m->isActive(m->getModuleIndex()) || m->hasFlags(0x20)))
                    updateSourceUsage(false);
        }
    }
    // Either the hook or the notification is chosen here, not both, since callHook sends the
    // notification itself when the parameter asks for it.
    if ((info.flags & kParam_AlwaysCallHook) || !cell)
        callHook(id, info, plain, extra);
    else if (info.flags & kParam_NotifyModule)
        if (AM_AudioObject* m = moduleOf(info))
            m->notifyBoss(kMsgToAll, kMsg_ParameterBlockChanged, m->getModuleIndex(), m->getParameterBlock());
}

// The module gets its own local index, not the global id. It may change the value in the update
// record; only for a parameter reference is that change written back into the shared values, and
// for other kinds it is dropped.
void AM_ParaMan::callHook(std::int32_t id, AM_ParamInfo& info, float value, float extra)
{
    AM_AudioObject* m = moduleOf(info);
    if (m)
    {
        AM_ParameterUpdate change{info.localIndex, value, extra};
        m->parameterChanged(change);
        if (info.kindLow() == kParamKind_ParamRef && change.value != value)
            AM_SharedCell::store(values[id], change.value);
    }
    if (m && (info.flags & kParam_NotifyModule))
        m->notifyBoss(kMsgToAll, kMsg_ParameterBlockChanged, m->getModuleIndex(), m->getParameterBlock());
}

// --- the ramp step -----------------------------------------------------------------------

void AM_ParaMan::rampKernel(std::int32_t*, std::int32_t*, CircuitModule* entry, AM_ProcessRecord*)
{
    // The engine calls a plain function, so the manager is taken from the circuit entry. An entry
    // without a module does nothing.
    if (entry && entry->module) static_cast<AM_ParaMan*>(entry->module)->rampStep();
}

AM_ProcessKernel AM_ParaMan::getProcessFunction(AM_ProcessRecord*)
{
    return &AM_ParaMan::rampKernel;
}

// The value -1 marks the list as invalid without freeing anything. Sets become immediate while it
// stands, and the next ramp step turns it back into an empty list. Before the first layout there
// is no count to mark.
void AM_ParaMan::suspendRamps()
{
    if (activeCount) *activeCount = -1;
}

// One slice on the audio thread: take over waiting sets, move the ramps, copy changed values to
// the cells, then add the pad offsets. The order matters because the offsets are added to cells
// that must already hold this slice's plain values.
void AM_ParaMan::rampStep()
{
    // The thread is recorded before any early return, so setParam recognises the audio thread even
    // in a slice where the ramps could not be taken.
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (!records || !activeCount) return;
    debugCheckpoint("in");
    // The main thread is editing the ramps: this slice keeps its values.
    if (acquireRamps(kOwnerAudio) != Take::Fresh) return;
    // Draining first lets a newly started ramp make its first step in this same slice.
    drainHandOver();

    if (*targetReplaced)
    {
        *targetReplaced = 0;
        // After a pad has changed its target, the old target's cell may still hold an offset. The
        // cells are set back to their plain values here, before the pad section adds the offsets
        // that are still wanted.
        restoreModulationCells();
    }

    std::int32_t changed = 0;
    auto note = [&](std::int32_t id)
    {
        // The marker keeps an id from entering the change list twice, so the list cannot outgrow
        // its one place per parameter.
        if (changeMarker[id] == 0)
        {
            changeMarker[id] = 1;
            changeList[changed++] = id;
        }
    };
    if (*activeCount == -1)
        *activeCount = 0;
    else
    {
        std::int32_t k = 0;
        while (k < *activeCount)
        {
            RampRecord& ramp = ramps[activeList[k]];
            const std::int32_t id = ramp.id;
            const AM_ParamInfo& info = records[id];
            // The last step does not add the increment but takes the target itself, so rounding
            // errors of the additions do not stay. A ramp of N steps thus adds N - 1 times and
            // then lands exactly on the target.
            if (--ramp.remaining > 0)
            {
                float v = AM_SharedCell::load(values[id]) + ramp.step;
                if (info.flags & kParam_WrapAround)
                {
                    const float range = info.maxValue - info.minValue;
                    if (v < info.minValue)
                        v += range;
                    else if (v > info.maxValue)
                        v -= range;
                }
                AM_SharedCell::store(values[id], v);
                ++k;
            }
            else
            {
                ramp.remaining = -1;
                AM_SharedCell::store(values[id], AM_SharedCell::load(ramp.target));
                // The last entry fills the gap and k stays where it is, so the moved ramp still
                // gets its step in this slice. With the list 5, 7, 9 and the first one finished,
                // the list becomes 9, 7 and ramp 9 is next.
                activeList[k] = activeList[--(*activeCount)];
            }
            note(id);
        }
    }
    for (std::int32_t k = changed - 1; k >= 0; --k)
    {
        const std::int32_t id = changeList[k];
        // The markers must be back at 0 before the pad section, which uses the value 2 in the same
        // array for its own purpose.
        changeMarker[id] = 0;
        if (void* cell = cells[id])
        {
            const std::uint32_t kind = records[id].kindLow();
            if (kind == kParamKind_Int || kind == kParamKind_ParamRef)
                AM_SharedCell::store(
                    *static_cast<std::int32_t*>(cell),
                    static_cast<std::int32_t>(std::floor(AM_SharedCell::load(values[id]) + 0.5f)));
            else
                AM_SharedCell::store(*static_cast<float*>(cell), AM_SharedCell::load(values[id]));
        }
    }

    // XY pads: offsets of several cells on one target add up before the sum is clamped.
    std::int32_t offsetCount = 0;
    for (std::int32_t a = 0; a < numAxesFound && a < numXYAxes; ++a)
    {
        const float v = AM_SharedCell::load(values[axisList[a]]);
        for (std::int32_t s = 0; s < targetsPerAxis; ++s)
        {
            XYCell& c = xyCells[a * targetsPerAxis + s];
            if (c.target < 0 || c.target >= numParams) continue;
            // Amounts are percentages of the axis position, with a separate one for each side. At
            // 50 with a positive amount of 20 the offset is 10; at -50 with a negative amount of
            // 20 it is also 10, because the factor there is -0.01.
            const float offset = v > 0.0f ? v * c.positiveAmount * 0.01f : v * c.negativeAmount * -0.01f;
            c.offset = offset;
            auto* cell = static_cast<float*>(cells[c.target]);
            if (!cell) continue;
            // Marker 2 means the target has already received an offset in this slice. With a plain
            // value of 3 and offsets of 10 and 5, the first cell writes 13 and the second makes it
            // 18.
            if (changeMarker[c.target] == 2)
                AM_SharedCell::store(*cell, AM_SharedCell::load(*cell) + offset);
            else
            {
                // The first offset starts from the plain value, not from the cell, so offsets do
                // not pile up from one slice to the next.
                AM_SharedCell::store(*cell, AM_SharedCell::load(values[c.target]) + offset);
                changeMarker[c.target] = 2;
                offsetTargets[offsetCount++] = c.target;
            }
        }
    }
    *changeFlag = 0;
    for (std::int32_t k = 0; k < offsetCount; ++k)
    {
        const std::int32_t t = offsetTargets[k];
        auto* cell = static_cast<float*>(cells[t]);
        const float lo = records[t].minValue;
        const float hi = records[t].maxValue;
        const float sum = AM_SharedCell::load(*cell);
        // Clamps without a branch. For limits 0 and 10, a sum of 18 gives (18 + 10 - 8) / 2 = 10,
        // a sum of 4 gives (4 + 10 - 6) / 2 = 4, and -3 gives (3 + 10 - 13) / 2 = 0.
        AM_SharedCell::store(*cell, (std::fabs(sum - lo) + hi + lo - std::fabs(sum - hi)) * 0.5f);
        changeMarker[t] = 0;
    }
    releaseRamps();
    debugCheckpoint("out");
}

// --- XY pads -----------------------------------------------------------------------------

AM_ParaMan::XYCell* AM_ParaMan::getXYCell(std::int32_t axis, std::int32_t slot)
{
    if (!xyCells || axis < 0 || axis >= numXYAxes || slot < 0 || slot >= targetsPerAxis) return nullptr;
    // The cells lie axis after axis: with four slots per axis, slot 2 of axis 1 is cell 6.
    // rampStep uses the same order.
    return &xyCells[axis * targetsPerAxis + slot];
}

void AM_ParaMan::resetParamToCurrent(std::int32_t id)
{
    // Sets the parameter to the value it already has. The point is the side effect: the cell is
    // rewritten with the plain value, which removes a pad offset still in it.
    if (id >= 0 && id < numParams) setParam(id, getParamValue(id), 0.0f, false);
}

void AM_ParaMan::setXYTarget(std::int32_t axis, std::int32_t slot, std::int32_t target)
{
    XYCell* cell = getXYCell(axis, slot);
    // Only axes found during the set-up have an id in the axis list, so others are refused before
    // that list is read.
    if (!cell || axis >= numAxesFound) return;
    *changeFlag = 1;
    const std::int32_t axisId = axisList[axis];
    // For a smoothed axis the ramp's target is used, so the offset fits the position the axis is
    // heading for and not a value on the way.
    const float axisValue =
        AM_SharedCell::load(rampIndex[axisId] >= 0 ? ramps[rampIndex[axisId]].target : values[axisId]);
    // The axis parameters come first, then three parameters per slot, of which the second and
    // third are the amounts. With an offset of 0, 2 axes and 4 slots, axis 1 slot 2 gives 2 + 3 *
    // 6 = 20, so the amounts are 21 and 22.
    const std::int32_t base = parameterOffset + numXYAxes + 3 * (axis * targetsPerAxis + slot);
    // A target of -2 keeps the present target and only works out the offset again. Other ids
    // outside the list become -1, which means no target.
    if (target != -2)
    {
        if (target >= 0 && target < numParams)
        {
            resetParamToCurrent(target);
            // The amounts may cover the target's full range in both directions: limits of 20 and
            // 120 allow -100 to 100. Amounts already stored are cut to the new limits, since they
            // may come from a target with a wider range.
            const float d = records[target].maxValue - records[target].minValue;
            for (std::int32_t k = 1; k <= 2; ++k)
                if (AM_ParamInfo* amount = getParamInfoMutable(base + k))
                {
                    amount->minValue = -d;
                    amount->maxValue = d;
                }
            cell->positiveAmount = std::clamp(cell->positiveAmount, -d, d);
            cell->negativeAmount = std::clamp(cell->negativeAmount, -d, d);
        }
        else
            target = -1;
        if (cell->target != target && cell->target >= 0)
        {
            // The target being left gets its plain value back, and the flag set with it makes the
            // next ramp step restore the modulation cells too, in case an offset was added
            // meanwhile.
            resetParamToCurrent(cell->target);
            *targetReplaced = 1;
        }
        cell->target = target;
    }
    cell->offset = axisValue > 0.0f ? axisValue * cell->positiveAmount * 0.01f
                                    : axisValue * cell->negativeAmount * -0.01f;
    resetParamToCurrent(axisId);
}

void AM_ParaMan::clearXYTargets()
{
    for (std::int32_t a = 0; a < numXYAxes; ++a)
        for (std::int32_t s = 0; s < targetsPerAxis; ++s)
            setXYTarget(a, s, -1);
}

// Rewrites each modulation target cell that differs from its plain value. That also removes
// offsets which are still wanted, so it must run before the pad section of rampStep, which adds
// them again in the same slice.
void AM_ParaMan::restoreModulationCells()
{
    for (std::int32_t k = 0; k < numModTargets; ++k)
    {
        const std::int32_t id = modTargetList[k];
        auto* cell = static_cast<float*>(cells[id]);
        if (!cell)
        {
            AM_STD::logPrintf("ALERT! Metaparam has nullptr %d: %s", id, records[id].longName);
            continue;
        }
        const float current = AM_SharedCell::load(*cell);
        const float plain = AM_SharedCell::load(values[id]);
        if (current != plain)
        {
            AM_STD::logPrintf("Updating %s %f -> %f", records[id].longName, static_cast<double>(current),
                              static_cast<double>(plain));
            AM_SharedCell::store(*cell, plain);
        }
    }
}

// --- values and cells --------------------------------------------------------------------

float AM_ParaMan::getParamValue(std::int32_t index, bool hostIndexGiven)
{
    // Answers with the value as set, not as heard: a waiting set comes first, then the target of a
    // ramp, then the live cell of a meter or whole number, and last the shared value. Unknown
    // indices and calls before the set-up give 0.
    if (!records || !values) return 0.0f;
    if (hostIndexGiven)
    {
        if (index < 0 || index >= numHostParameters) return 0.0f;
        // A host index counts only the parameters in the host list and is translated to an id
        // here; the range check below still covers the translated id.
        index = hostList[index];
    }
    if (index < 0 || index >= numParams) return 0.0f;
    const AM_ParamInfo& info = records[index];
    const std::uint32_t kind = info.kindLow();
    // A set handed over to the audio thread is the value from the moment it is made.
    if (float waiting = 0.0f; pendingValue(index, waiting))
        return kind == kParamKind_Int || kind == kParamKind_ParamRef ? std::floor(waiting + 0.5f) : waiting;
    if ((info.flags & kParam_Smoothed) && rampIndex[index] >= 0)
        return AM_SharedCell::load(ramps[rampIndex[index]].target);
    // Meters are refused by setParam, so the current reading has to come from the module's own
    // cell.
    if (kind == kParamKind_Meter && cells[index])
        return AM_SharedCell::load(*static_cast<const float*>(cells[index]));
    if (kind == kParamKind_Int && cells[index])
        return static_cast<float>(AM_SharedCell::load(*static_cast<const std::int32_t*>(cells[index])));
    return AM_SharedCell::load(values[index]);
}

void* AM_ParaMan::getParamCell(std::int32_t id)
{
    return records && id >= 0 && id < numParams ? cells[id] : nullptr;
}

void AM_ParaMan::setParamCell(std::int32_t id, void* cell)
{
    if (records && id >= 0 && id < numParams) cells[id] = cell;
}

// Copies a text or a block of bytes into the module's memory. The length is settled before
// anything is written, so a refused call leaves the old contents untouched.
void AM_ParaMan::setParameterValueComplex(std::int32_t id, const void* data, std::int32_t length)
{
    if (!data)
    {
        AM_STD::logPrintf("AM_ParaMan::setParameterValueComplex with NULL data");
        return;
    }
    const AM_ParamInfo* info = getParamInfo(id);
    if (!info)
    {
        AM_STD::logPrintf("WTF? AM_ParaMan::setParameterValueComplex Param %d is NULL", id);
        return;
    }
    if (info->kindLow() != kParamKind_Complex) return;
    AM_AudioObject* m = moduleOf(*info);
    // For complex parameters the maximum holds the capacity in bytes, not a value limit.
    const auto capacity = static_cast<std::int32_t>(info->maxValue);
    const bool text = info->kind == kParamKind_Text;
    // Oversized binary data is refused, while a text whose length is larger than the capacity goes
    // on, because its terminator may still lie within the capacity; that is checked below.
    if (length > capacity && !text)
    {
        AM_STD::logPrintf("ALERT! PARAMAN COMPLEX PARAM TOO BIG (%d - %d) - %s %s", length, capacity,
                          m ? m->getName() : "?", info->longName);
        return;
    }
    std::int32_t taken = length > 0 && length < capacity ? length : capacity;
    if (text)
    {
        // A text without a length is as long as its terminator says, and no longer.
        if (length <= 0)
            taken = std::min<std::int32_t>(
                static_cast<std::int32_t>(
                    strnlen(static_cast<const char*>(data), static_cast<std::size_t>(capacity))) +
                    1,
                capacity);
        // The terminator has to lie within the bytes that are copied. A text of exactly the
        // capacity without a zero is refused instead of being cut. With a capacity of 32 and no
        // length, "abc" takes 4 bytes and the other 28 are cleared.
        if (static_cast<std::int32_t>(
                strnlen(static_cast<const char*>(data), static_cast<std::size_t>(taken))) >= taken)
        {
            AM_STD::logPrintf("ALERT! AM_AudioMan::setParameterValueComplex text too long for %s (%d)",
                              info->longName, taken);
            printStackTrace();
            return;
        }
    }
    else if (length <= 0)
    {
        // Without a length there is no telling how many bytes the caller holds.
        AM_STD::logPrintf("ERROR(setParameterValueComplex): no length for %s", info->longName);
        return;
    }
    if (!m) return;
    void* block = m->getParameterPointer(info->localIndex);
    if (block)
    {
        std::memcpy(block, data, static_cast<std::size_t>(taken));
        // The whole block is saved: a shorter text must not leave the end of the longer
        // one behind its terminator, or the same name would save as different bytes.
        if (text && taken < capacity)
            std::memset(static_cast<char*>(block) + taken, 0, static_cast<std::size_t>(capacity - taken));
    }
    std::int32_t local = info->localIndex;
    // Without a block the module must store the data itself, so this call is then the only way in.
    // With the hook flag it is made in addition to the copy.
    if ((info->flags & kParam_AlwaysCallHook) || !block) m->setParameterComplex(local, data, taken);
    if (info->flags & kParam_AlwaysCallHook)
    {
        AM_ParameterUpdate change{info->localIndex, 0.0f, 0.0f};
        m->parameterChanged(change);
    }
}

// --- program, commands, messages --------------------------------------------------------

void AM_ParaMan::setProgram(std::int32_t number, bool quiet)
{
    // The program number in the core cells is preferred over the own copy when the two could
    // differ. The message goes out before either is updated, and only for a real change.
    AM_CoreProcessCells* proc = paraEngine ? paraEngine->getCoreProcessCells() : nullptr;
    const std::int32_t current = proc ? proc->programNumber : program;
    if (!quiet && number != current) notifyBoss(kMsgToAll, kMsg_SetProgram, number, nullptr);
    program = number;
    if (proc) proc->programNumber = number;
}

void AM_ParaMan::runCommand(const char* command, const char* argument)
{
    if (!command || !argument || !records) return;
    const bool lock = std::strcmp(command, "lock Parameter") == 0;
    const bool unlock = std::strcmp(command, "unlock Parameter") == 0;
    if (!lock && !unlock) return;
    std::int32_t id = -1;
    // Only a text that starts with a number in the valid range is accepted; anything else leaves
    // all the lock flags as they are.
    if (AM_STD::SScanf(argument, "%d", &id) != 1 || id < 0 || id >= numParams) return;
    if (lock)
    {
        records[id].flags |= kParam_Locked;
        AM_STD::logPrintf("locked %s", records[id].longName);
    }
    else
    {
        records[id].flags &= ~static_cast<std::uint32_t>(kParam_Locked);
        AM_STD::logPrintf("unlocked %s", records[id].longName);
    }
}

void AM_ParaMan::executeCommand(const char* command, const char* argument)
{
    runCommand(command, argument);
}

std::int32_t AM_ParaMan::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                        void* data)
{
    if (message == kMsg_ModulePresetText && data)
    {
        // Module preset texts are read by the preset reader built on this manager; it
        // installs itself as the reader of these messages.
        const std::int32_t saved = moduleFilter;
        moduleFilter = value;
        if (modulePresetReader) modulePresetReader(this, static_cast<const char*>(data));
        moduleFilter = saved;
    }
    else if (message == kMsg_SetProgram)
        setProgram(value, true);
    return AM_AudioObject::receiveMessage(sender, message, value, data);
}

// --- lookups -----------------------------------------------------------------------------

std::int32_t AM_ParaMan::findModule(const char* name)
{
    if (!name) return -1;
    if (std::strcmp(name, "Current") == 0) return currentModule;
    if (std::strcmp(name, "Selected") == 0) return moduleFilter > 0 ? moduleFilter : currentModule;
    if (!paraEngine) return -1;
    const std::int32_t count = paraEngine->getNumModules();
    if (count <= 0) return -1;
    // The search begins at the last hit, which makes repeated lookups of one module quick, and the
    // clamp covers a module count that has shrunk. With 5 modules and a last hit of 3 the order is
    // 3, 4, 0, 1, 2.
    const std::int32_t start = std::clamp(lastModuleFound, 0, count - 1);
    for (std::int32_t k = 0; k < count; ++k)
    {
        const std::int32_t m = (start + k) % count;
        if (const AM_ModuleTableEntry* d = paraEngine->getModuleDescriptor(m))
            if (std::strncmp(d->shortName, name, sizeof d->shortName) == 0) return lastModuleFound = m;
    }
    for (std::int32_t m = 0; m < count; ++m)
        if (const AM_ModuleTableEntry* d = paraEngine->getModuleDescriptor(m))
        {
            // A name may fill its field without a terminator, and looseMatch stops only at a zero,
            // so the name is copied into a larger zeroed buffer. This second pass runs only after
            // no exact name was found, so a loose hit cannot hide an exact one further on.
            char shortName[33] = {};
            std::memcpy(shortName, d->shortName, sizeof d->shortName);
            if (looseMatch(shortName, name)) return lastModuleFound = m;
        }
    return -1;
}

std::int32_t AM_ParaMan::findParameterByLongName(std::int32_t module, const char* name)
{
    if (!name || !paraEngine || !records) return -1;
    AM_AudioObject* m = module == moduleIndex ? this : paraEngine->getModule(module);
    if (!m) return -1;
    const std::int32_t first = m->getParameterOffset();
    const std::int32_t count = m->getNumParameters(false);
    // The module's ids must lie fully inside the list, because the records are read without a
    // further check.
    if (count <= 0 || first < 0 || first + count > numParams) return -1;
    const std::int32_t start =
        lastParameterFound < first || lastParameterFound >= first + count ? first : lastParameterFound;
    for (std::int32_t round = 0; round < 2; ++round)
        for (std::int32_t k = 0; k < count; ++k)
        {
            // Goes round the module's own ids from the last hit. With first 100, count 4 and start
            // 102 the order is 102, 103, 100, 101. The first round wants the exact name, the
            // second accepts a loose match.
            const std::int32_t id = first + (start - first + k) % count;
            const char* longName = records[id].longName;
            if (round == 0 ? std::strcmp(longName, name) == 0 : looseMatch(longName, name))
                return lastParameterFound = id;
        }
    return -1;
}

std::int32_t AM_ParaMan::splitObjectPath(const char* path)
{
    if (!path || !keyWords) return 0;
    std::int32_t n = 0;
    const char* p = path;
    for (;;)
    {
        const char* dot = std::strchr(p, '.');
        const std::size_t len = dot ? static_cast<std::size_t>(dot - p) : std::strlen(p);
        // There are eight slots. A further part is written over the last one, so the return value
        // stays at 8 or less and the final part of the path ends up in the last slot.
        if (n == 8)
        {
            AM_STD::logPrintf("Eeeek, more than 7 dots in an Object. That doesn't work here/n");
            n = 7;
        }
        char* slot = keyWords->components[n];
        std::memset(slot, 0, 32);
        // At most 31 characters are copied into the cleared 32 bytes, so a terminator remains. The
        // path "PCore.Volume" fills two slots and returns 2, and an empty path gives one empty
        // part.
        std::memcpy(slot, p, std::min<std::size_t>(len, 31));
        ++n;
        if (!dot) break;
        p = dot + 1;
    }
    return n;
}

void AM_ParaMan::importMetaText(char* text, std::int32_t capacity, std::int32_t codePage)
{
    if (!text || capacity <= 0 || codePage == 0) return;
    std::string source(text, strnlen(text, static_cast<std::size_t>(capacity)));
    std::string converted = AM_STD::toUtf8(source, codePage);
    // The converted text can be longer than the source, and one byte must stay free for the
    // terminator. The source is shortened rather than the result, so the cut does not fall inside
    // a UTF-8 sequence. With a capacity of 4, three letters of two UTF-8 bytes each make 6, then
    // 4, which is still too long, and finally 2.
    while (static_cast<std::int32_t>(converted.size()) >= capacity && !source.empty())
    {
        source.pop_back();
        converted = AM_STD::toUtf8(source, codePage);
    }
    std::memset(text, 0, static_cast<std::size_t>(capacity));
    std::memcpy(text, converted.data(), converted.size());
}

// --- script access ------------------------------------------------------------------------

std::int32_t AM_ParaMan::numModules()
{
    return paraEngine ? paraEngine->getNumModules() : 0;
}

std::int32_t AM_ParaMan::findParameter(std::int32_t module, const char* name)
{
    const std::int32_t first = moduleFirstParameter(module);
    const std::int32_t count = moduleParameterCount(module);
    // This lookup compares short names and their aliases, unlike findParameterByLongName. A module
    // that does not exist reports -1 as its first id and ends the search here.
    if (!name || !records || first < 0) return -1;
    for (std::int32_t id = first; id < first + count && id < numParams; ++id)
        if (matchesNameList(records[id], name)) return id;
    return -1;
}

const char* AM_ParaMan::moduleName(std::int32_t module)
{
    if (module == moduleIndex) return getShortName();
    const AM_ModuleTableEntry* d = paraEngine ? paraEngine->getModuleDescriptor(module) : nullptr;
    return d ? d->shortName : "";
}

std::int32_t AM_ParaMan::moduleFirstParameter(std::int32_t module)
{
    // As in the neighbouring methods, the manager's own index is answered directly and the engine
    // is asked for the rest. A missing module gives -1, which no valid offset can be confused
    // with.
    AM_AudioObject* m = module == moduleIndex ? this : (paraEngine ? paraEngine->getModule(module) : nullptr);
    return m ? m->getParameterOffset() : -1;
}

std::int32_t AM_ParaMan::moduleParameterCount(std::int32_t module)
{
    AM_AudioObject* m = module == moduleIndex ? this : (paraEngine ? paraEngine->getModule(module) : nullptr);
    return m ? m->getNumParameters(false) : 0;
}

std::int32_t AM_ParaMan::moduleActive(std::int32_t module)
{
    AM_AudioObject* m = module == moduleIndex ? this : (paraEngine ? paraEngine->getModule(module) : nullptr);
    return m && m->isActive(-1) ? 1 : 0;
}

std::int32_t AM_ParaMan::moduleId(std::int32_t module)
{
    AM_AudioObject* m = module == moduleIndex ? this : (paraEngine ? paraEngine->getModule(module) : nullptr);
    return m ? m->getModuleIndex() : -1;
}

bool AM_ParaMan::paramFacts(std::int32_t id, AM_ScriptParamFacts* facts)
{
    const AM_ParamInfo* info = getParamInfo(id);
    if (!info || !facts) return false;
    facts->kind = static_cast<std::uint8_t>(info->kindLow());
    facts->complexKind = static_cast<std::uint8_t>(info->complexKind());
    facts->flags = info->flags;
    facts->flags2 = info->flags2;
    facts->min = info->minValue;
    facts->max = info->maxValue;
    facts->paramID = info->ParamID;
    facts->moduleIndex = info->ownerIndex;
    facts->name = info->longName;
    return true;
}

void AM_ParaMan::setParamFromScript(std::int32_t id, float value)
{
    // Scripts take the normal way, so a smoothed parameter ramps instead of jumping.
    setParam(id, value, 0.0f, false);
}

AM_ScriptMethod* AM_ParaMan::createMethod(std::int32_t, const char*)
{
    // Module methods reach scripts once the module framework gives them a script face.
    return nullptr;
}

// --- set-up ------------------------------------------------------------------------------

void AM_ParaMan::setupParameters()
{
    // The steps depend on each other: the count and the layout come first, then the sources,
    // because selector limits need their number, then the records and ramps, then the host list,
    // and the defaults last, since setParam needs all of it. Without a root or an engine nothing
    // is changed.
    AM_AudioObject* root = rootModule();
    if (!root || !paraEngine) return;
    counted = false;
    layoutSharedBlock();
    delete[] records;
    records = new AM_ParamInfo[static_cast<std::size_t>(std::max(numParams, 1))]();

    // Sources.
    const std::int32_t numSources = std::max(paraEngine->getNumModSources(), 1);
    sources.assign(static_cast<std::size_t>(numSources), AM_ModSourceEntry{});
    for (std::int32_t s = 0; s < numSources; ++s)
    {
        AM_ModSourceEntry& e = sources[static_cast<std::size_t>(s)];
        std::memset(e.name, 0, sizeof e.name);
        AM_STD::sprint(e.name, "%s", s == 0 ? "none" : "undefined");
        // Entries start out marked as unfilled so that the check after the message can report the
        // ones no module has named. Source 0 is filled here and belongs to the first restricted
        // set, so "none" stays selectable there.
        e.flags = s == 0 ? kSource_RestrictedSet1 : kSource_Unfilled;
        e.set = 0;
    }
    notifyBoss(kMsgToAll, kMsg_ModSourceNames, 1, sources.data());
    for (std::int32_t s = 0; s < numSources; ++s)
        if (sources[static_cast<std::size_t>(s)].flags == kSource_Unfilled)
            AM_STD::logPrintf("ModulationSourceNames[ %d ] %s not initialized", s,
                              sources[static_cast<std::size_t>(s)].name);

    sourceOffsets.assign(static_cast<std::size_t>(numSources), 0);
    sourceSizes.assign(static_cast<std::size_t>(numSources), 0);
    sourceNames.clear();
    vcaSources.clear();
    vcaNames.clear();
    vcaSourceIndex.clear();
    vcaSelectorCells.clear();
    sourceMasks[0] = sourceMasks[1] = 0;
    std::uint32_t restricted[2][4] = {};
    bool restrictedAny[2] = {false, false};
    std::int32_t groupFirst[16];
    std::fill(std::begin(groupFirst), std::end(groupFirst), -1);
    std::int32_t altDefault = -1;
    std::int32_t defaultVca = -1;
    std::int32_t sum = 0;
    for (std::int32_t s = 0; s < numSources; ++s)
    {
        const AM_ModSourceEntry& e = sources[static_cast<std::size_t>(s)];
        sourceNames.emplace_back(std::string_view(e.name, strnlen(e.name, sizeof e.name)));
        // The offset of a source is the sum of the sizes before it: sizes 1, 4 and 2 give offsets
        // 0, 1 and 5. An unfilled source still gets its entry, which keeps all these arrays
        // indexed by source number.
        sourceOffsets[static_cast<std::size_t>(s)] = sum;
        sourceSizes[static_cast<std::size_t>(s)] = e.set;
        sum += e.set;
        if (e.flags == kSource_Unfilled) continue;
        if (e.flags & kSource_Masked)
        {
            // Each mask word holds 23 sources, so source 30 is bit 7 of the second word. Sources
            // from 46 on have no bit here.
            if (s < 23)
                sourceMasks[0] |= 1u << s;
            else if (s < 46)
                sourceMasks[1] |= 1u << (s - 23);
        }
        for (std::int32_t set = 0; set < 2; ++set)
            if ((e.flags & (set == 0 ? kSource_RestrictedSet1 : kSource_RestrictedSet2)) && s < 128)
            {
                // Four words of 32 bits cover 128 sources: source 70 is bit 6 of word 2. The same
                // layout is later copied into the step mask of a selector.
                restricted[set][s / 32] |= 1u << (s % 32);
                restrictedAny[set] = true;
            }
        const std::uint32_t group = (e.flags & kSource_GroupMask) >> kSource_GroupShift;
        if (group > 0 && groupFirst[group] < 0) groupFirst[group] = s;
        if ((e.flags & kSource_AltDefault) && altDefault < 0) altDefault = s;
        if (e.flags & kSource_Vca)
        {
            if ((e.flags & kSource_DefaultVca) && defaultVca < 0)
                defaultVca = static_cast<std::int32_t>(vcaSources.size());
            vcaSources.push_back(e);
            vcaNames.emplace_back(std::string_view(e.name, strnlen(e.name, sizeof e.name)));
            vcaSourceIndex.push_back(s);
        }
    }
    if (defaultVca < 0) defaultVca = 0;

    // Records, cells, ramps.
    std::int32_t previousModule = -0x7FFFFFFF;
    std::int32_t nextRamp = 0;
    std::int32_t targets = 0;
    numAxesFound = 0;
    const AM_ParaManPluginInfo& plugin = paraEngine->getPluginInfo();
    for (std::int32_t id = 0; id < numParams; ++id)
    {
        AM_ParamInfo& info = records[id];
        root->copyParameterInfo(id, &info);
        info.ParamID = id;
        void* cell = root->getTreeParameterPointer(id);
        // The ramp step exists to move a cell, so a parameter without one loses the smoothing
        // flag. This has to happen before ramps are given out further down.
        if (!cell && (info.flags & kParam_Smoothed))
        {
            AM_STD::logPrintf("ALERT! Can't smooth %d/%s with NULL pointer", id, info.longName);
            info.flags &= ~static_cast<std::uint32_t>(kParam_Smoothed);
        }
        // Two parameters on one cell would overwrite each other, so they are reported, but both
        // are kept. A pair that is hidden on both sides is accepted silently.
        if (cell)
            for (std::int32_t k = 0; k < id; ++k)
                if (cells[k] == cell && !((records[k].flags & kParam_Hidden) && (info.flags & kParam_Hidden)))
                {
                    AM_AudioObject* a = moduleOf(info);
                    AM_AudioObject* b = moduleOf(records[k]);
                    AM_STD::logPrintf("Parm %d %s (%s) same ptr as param %d %s (%s)", id, info.longName,
                                      a ? a->getName() : "?", k, records[k].longName, b ? b->getName() : "?");
                }
        cells[id] = cell;
        changeMarker[id] = 0;
        AM_AudioObject* m = moduleOf(info);
        // The ids of a module follow one another, so the first id with a new owner is that
        // module's offset.
        if (info.ownerIndex != previousModule)
        {
            previousModule = info.ownerIndex;
            if (m) m->setParameterOffset(id);
        }
        if (m && m->getAutomationBase() > info.automationSlot) info.automationSlot = m->getAutomationBase();

        if (info.flags & kParam_ModSourceSelector)
        {
            if (!plugin.hasModSources)
                AM_STD::logPrintf(
                    "%s has Modsoucres, please add\nProcessDescription.hasModSources = true;\nto "
                    "constructor to enable CTRL A/B preferences",
                    plugin.names.product.c_str());
            // A maximum of 0 stands for "all sources" and is filled in now that their number is
            // known.
            if (info.maxValue == 0.0f) info.maxValue = static_cast<float>(numSources - 1);
            if (m && m->numModSources > 0 && m->numInstances > 1)
            {
                // A module with several instances and sources of its own may select only what
                // comes before them. With a first source of 10 and 4 own sources the maximum is 9,
                // or 13 when the parameter asks for its own ones too.
                float top = static_cast<float>(m->firstModSource - 1);
                if (info.flags2 & kParam2_MaxPlusVoices) top += static_cast<float>(m->numModSources);
                info.maxValue = top;
            }
            info.minValue = 0.0f;
            const std::uint32_t group = info.sourceGroup();
            // The defaults are tried in a fixed order and a later one wins: first the group's
            // first source, then the default VCA, then the alternative default.
            if (group > 0 && groupFirst[group] >= 0)
                info.defaultValue = static_cast<float>(groupFirst[group]);
            if (info.flags & kParam_VcaSourceSelector)
            {
                info.maxValue = static_cast<float>(static_cast<std::int32_t>(vcaSources.size()) - 1);
                vcaSelectorCells.push_back(static_cast<std::int32_t*>(cell));
            }
            if (info.flags & kParam_SelectorDefault) info.defaultValue = static_cast<float>(defaultVca);
            if ((info.flags & kParam_SelectorAltDefault) && altDefault >= 0)
                info.defaultValue = static_cast<float>(altDefault);
            const std::int32_t set = group == 14 ? 0 : (group == 2 && restrictedAny[1] ? 1 : -1);
            if (set >= 0)
            {
                std::memcpy(info.stepMask, restricted[set], sizeof info.stepMask);
                info.stepMaskActive = 1;
                info.flags2 |= kParam2_Mapped;
                // A default of 0 is replaced by the lowest allowed source. If the set allows 5 and
                // 9 the default becomes 5; if it allows 0 the default stays 0.
                if (info.defaultValue == 0.0f)
                    for (std::int32_t v = 0; v < 128; ++v)
                        if (restricted[set][v / 32] & (1u << (v % 32)))
                        {
                            info.defaultValue = static_cast<float>(v);
                            break;
                        }
            }
        }
        if (info.flags & kParam_Smoothed)
        {
            // Ramps are numbered in the order of their parameters, and each starts idle with -1
            // steps left.
            rampIndex[id] = nextRamp;
            ramps[nextRamp] = {id, 0.0f, -1, 0.0f};
            ++nextRamp;
        }
        else
            rampIndex[id] = -1;
        if (info.kindLow() == kParamKind_Float && (info.flags & kParam_ModTarget) && targets < numModTargets)
            modTargetList[targets++] = id;
        if (info.kindLow() == kParamKind_XYAxis)
        {
            // An axis is owned by this manager whichever module described it. The first target id
            // ends up right behind the last axis, where setXYTarget expects the slots to begin.
            axisList[numAxesFound++] = id;
            info.ownerIndex = moduleIndex;
            firstXYTarget = id + 1;
        }
        if (info.kindLow() == kParamKind_ParamRef) info.maxValue = static_cast<float>(numParams - 1);
        if (info.curvation != 0.5f)
            AM_STD::logPrintf("Parameter '%s' from module '%s' has curvation value of %f", info.longName,
                              m ? m->getName() : "?", static_cast<double>(info.curvation));
    }
    // Parameters that lost their smoothing above have no ramp, so the counts are set to what was
    // really filled in. The arrays keep the room of the first count, which cannot be smaller.
    numSmoothed = nextRamp;
    numModTargets = targets;
    *activeCount = 0;

    // The layout passes bare pointers into vectors of this manager. The next set-up clears and
    // refills them, so they are good only until then.
    AM_ModSourceLayout layout;
    layout.offsets = sourceOffsets.data();
    layout.sizes = sourceSizes.data();
    layout.count = numSources;
    layout.masks[0] = sourceMasks[0];
    layout.masks[1] = sourceMasks[1];
    layout.vcaCount = static_cast<std::int32_t>(vcaSources.size());
    layout.vcaSourceIndex = vcaSourceIndex.data();
    layout.vcaSelectorCells = vcaSelectorCells.data();
    layout.vcaSelectorCount = static_cast<std::int32_t>(vcaSelectorCells.size());
    paraEngine->modulationSourcesLaidOut(layout);

    paraEngine->finishParameterSetup();
    buildHostList();

    // The block was cleared to zeros and 0 is a real parameter id. Without this every pad slot
    // would push the first parameter once its axis moves.
    for (std::int32_t k = 0; k < numXYAxes * targetsPerAxis; ++k)
        xyCells[k].target = -1;
    for (std::int32_t id = 0; id < numParams; ++id)
    {
        const std::uint32_t kind = records[id].kindLow();
        // Meters and complex parameters have no settable number. The others go through setParam,
        // so limits, cells and hooks are handled as for any later set.
        if (kind == kParamKind_Int || kind == kParamKind_Float || kind == kParamKind_XYAxis ||
            kind == kParamKind_ParamRef)
            setParam(id, records[id].defaultValue, 44100.0f, true);
    }

    if (!plugin.keepChannelLayout)
        if (const AM_ParamInfo* layoutParam = paraEngine->findParameter("PCore", "ChLay"))
            if (getParamValue(layoutParam->ParamID) == 0.0f)
                paraEngine->setParameterValue(layoutParam->ParamID, 2.0f, false);

    // The own sources of modules that are always active are pinned as used, so later recounts
    // cannot switch them off.
    for (std::int32_t i = 0; i < paraEngine->getNumModules(); ++i)
        if (AM_AudioObject* m = paraEngine->getModule(i);
            m && m->hasFlags(kAM_AlwaysActive) && m->numModSources > 0)
            for (std::int32_t s = m->firstModSource; s < m->firstModSource + m->numModSources; ++s)
                markSourceUsed(s);

    static const char* const kControllerKeys[5] = {"Control A Default", "Control B Default",
                                                   "Control C Default", "Control D Default",
                                                   "MPE Timbre Default"};
    const std::int32_t controllerCore[5] = {kCtrlA, kCtrlB, kCtrlC, kCtrlD, kMPE_CC};
    std::int32_t* controllerCells[5] = {&controlCC[0], &controlCC[1], &controlCC[2], &controlCC[3],
                                        &mpeTimbreCC};
    const auto lastController = static_cast<float>(midiCCChoiceListConst().size() - 1);
    AM_PreferencesAudio* prefs = paraEngine->getAudioPreferences();
    for (std::int32_t k = 0; k < 5; ++k)
    {
        AM_ParamInfo* info = getParamInfoMutable(parameterOffset + coreLocal(controllerCore[k]));
        if (!info) continue;
        info->maxValue = lastController;
        if (prefs)
            if (const AudioPrefEnum* v = prefs->findPreference(kControllerKeys[k]))
            {
                // The stored preference becomes both the default and the present value. It is
                // written straight to the cell and the shared value, so no hook runs for it.
                info->defaultValue = static_cast<float>(v->number);
                AM_SharedCell::store(*controllerCells[k], static_cast<std::int32_t>(v->number));
                AM_SharedCell::store(values[info->ParamID], static_cast<float>(v->number));
            }
    }
    buildMeterList();
    // A capacity chosen earlier survives a repeated set-up; only the first one takes the standard
    // size.
    setSnapshotCapacity(snapshotCapacity > 0 ? snapshotCapacity : kSnapshotCapacity);
}

std::int32_t AM_ParaMan::coreLocal(std::int32_t core) const
{
    // Translates a fixed number into this module's local index. The first two lie directly behind
    // the pad parameters and the rest behind the matrix. With 2 axes, 4 targets per axis and 8
    // rows, 1 becomes 27 and 2 becomes 68.
    const std::int32_t usageBase = numXYAxes * (3 * targetsPerAxis + 1);
    if (core < 2) return usageBase + core;
    return usageBase + 2 + 5 * matrixRows + core - 2;
}

// --- modulation-source usage ---------------------------------------------------------------

std::uint8_t AM_ParaMan::getUsageCounter(std::int32_t source) const
{
    return source >= 1 && source <= kUsageSources ? AM_SharedCell::load(usage[source]) : 0;
}

// Stores the count and the used bit, then publishes both words to the core cells. The 23 bits of a
// word fill the mantissa of a float whose exponent is that of 1, so it is an ordinary number from
// 1 up to just under 2 whatever bits are set. The source must lie within the counter array; the
// callers check that.
void AM_ParaMan::setSourceCounter(std::int32_t source, std::uint8_t count, bool bit)
{
    AM_SharedCell::store(usage[source], count);
    std::uint32_t* word = nullptr;
    std::int32_t b = 0;
    // Sources start at 1, so source 1 is bit 0 of the first word and source 30 is bit 6 of the
    // second. Sources above 46 have a count but no bit.
    if (source >= 1 && source <= 23)
    {
        word = &usageBits[0];
        b = source - 1;
    }
    else if (source >= 24 && source <= 46)
    {
        word = &usageBits[1];
        b = source - 24;
    }
    if (word)
    {
        const std::uint32_t was = AM_SharedCell::load(*word);
        AM_SharedCell::store(*word, bit ? was | (1u << b) : was & ~(1u << b));
    }
    // The render reads the usage words from the core cells.
    if (AM_CoreProcessCells* proc = paraEngine ? paraEngine->getCoreProcessCells() : nullptr)
        for (std::int32_t w = 0; w < 2; ++w)
            AM_SharedCell::store(
                proc->modUsage[w],
                std::bit_cast<float>(0x3F800000u | (AM_SharedCell::load(usageBits[w]) & 0x7FFFFFu)));
}

void AM_ParaMan::markSourceUsed(std::int32_t source)
{
    if (source < 1 || source > kUsageSources) return;
    // The count 255 is a pin and not a number of uses: counting up or down and recounting all
    // leave it in place.
    setSourceCounter(source, 255, true);
}

void AM_ParaMan::countSourceUse(std::int32_t source, bool add)
{
    if (source < 1 || source > kUsageSources) return;
    const std::uint8_t old = AM_SharedCell::load(usage[source]);
    if (old == 255)
        setSourceCounter(source, 255, true);
    else if (add)
        setSourceCounter(source, static_cast<std::uint8_t>(std::min(old + 1, 254)), true);
    else if (old <= 1)
        setSourceCounter(source, 0, false);
    else
        setSourceCounter(source, static_cast<std::uint8_t>(old - 1), true);
}

// Counts from scratch how often each source is selected by running modules. With reset, selectors
// of modules that are not running are also put back to their defaults.
void AM_ParaMan::updateSourceUsage(bool reset)
{
    if (!records) return;
    // Selector sets run this on the editor and the audio thread; every word it shares is an
    // atomic access.
    AM_SharedCell::store(usageBits[0], 0u);
    AM_SharedCell::store(usageBits[1], 0u);
    std::uint8_t counts[kUsageSources + 1] = {};
    // Pinned sources are carried over and all others start at 0. Counting in a local array keeps
    // half-finished counts out of the shared ones.
    for (std::int32_t s = 1; s <= kUsageSources; ++s)
        counts[s] = AM_SharedCell::load(usage[s]) == 255 ? 255 : 0;
    std::int32_t lastModule = -0x7FFFFFFF;
    bool running = false;
    for (std::int32_t id = 0; id < numParams; ++id)
    {
        AM_ParamInfo& info = records[id];
        if (!(info.flags & kParam_ModSourceSelector)) continue;
        // The ids of a module are neighbours, so whether it runs is asked only once per module.
        if (info.ownerIndex != lastModule)
        {
            lastModule = info.ownerIndex;
            AM_AudioObject* m = moduleOf(info);
            running = m && (m->isActive(m->getModuleIndex()) || m->hasFlags(0x20));
        }
        auto* cell = static_cast<std::int32_t*>(cells[id]);
        if (!cell) continue;
        std::int32_t v = AM_SharedCell::load(*cell);
        if (v == 0) continue;
        if (running)
        {
            // A VCA selector holds a position in the VCA list and has to be translated to a source
            // number before it is counted; a position outside the list counts as none.
            if (info.flags & kParam_VcaSourceSelector)
                v = v >= 0 && v < static_cast<std::int32_t>(vcaSourceIndex.size())
                        ? vcaSourceIndex[static_cast<std::size_t>(v)]
                        : 0;
            if (v >= 1 && v <= kUsageSources && counts[v] != 255)
                counts[v] = static_cast<std::uint8_t>(std::min(counts[v] + 1, 254));
        }
        else if (reset)
        {
            AM_SharedCell::store(values[id], info.defaultValue);
            AM_SharedCell::store(*cell, static_cast<std::int32_t>(std::floor(info.defaultValue + 0.5f)));
        }
    }
    // Every source is written, also those with 0, so uses from the previous count disappear.
    for (std::int32_t s = 1; s <= kUsageSources; ++s)
        setSourceCounter(s, counts[s], counts[s] != 0);
}

bool AM_ParaMan::sourceNamesMatch(const char* stored, const char* current)
{
    // Decides whether a stored source name still means the current one. Names in the same alias
    // group match, such as "Env1" and "Envelope 1"; otherwise the two are compared without blanks
    // and letter case.
    if (!stored || !current) return false;
    static const char* const kAliases[4][4] = {{"ADSR1", "Env1", "Envelope1", "Envelope 1"},
                                               {"ADSR2", "Env2", "Envelope2", "Envelope 2"},
                                               {"ADSR3", "Env3", "Envelope3", "Envelope 3"},
                                               {"ADSR4", "Env4", "Envelope4", "Envelope 4"}};
    for (const auto& group : kAliases)
    {
        bool a = false;
        bool b = false;
        for (const char* name : group)
        {
            a = a || std::strcmp(stored, name) == 0;
            b = b || std::strcmp(current, name) == 0;
        }
        if (a && b) return true;
    }
    auto fold = [](const char* t)
    {
        // Only the letters A to Z are lowered and only blanks are dropped, so "LFO 1" equals
        // "lfo1" while "LFO_1" does not.
        std::string out;
        for (; *t; ++t)
            if (*t != ' ') out.push_back(*t >= 'A' && *t <= 'Z' ? static_cast<char>(*t - 'A' + 'a') : *t);
        return out;
    };
    return fold(stored) == fold(current);
}
