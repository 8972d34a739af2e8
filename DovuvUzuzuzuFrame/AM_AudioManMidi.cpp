// The engine's MIDI controller handling: controller events, MIDI learn, 14-bit pairs,
// controller pages and the learned assignments, plus loading and saving the product's
// MIDI set-up. Controller messages mostly arrive on the audio thread, so that path logs
// through the realtime log, which the engine's timer writes out.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "DovuvUzuzuzuFrame/AM_MidiAssignProvider.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "DovuvUzuzuzuFrame/CustomParamTable.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_ReplacingFile.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_DirectoryFinder.h"

namespace
{
// Stored as one byte in an assignment and carried out in applyAssignments(). The page modes must
// stay consecutive and in this order, because stepPage() turns them into an index into a page's
// targets by subtracting kMode_PageLeft.
enum AssignMode : std::uint8_t
{
    kMode_None = 0,
    kMode_Normal = 1,
    kMode_Integer = 2,
    kMode_Fine = 3,
    kMode_Octaves = 4,
    kMode_Semitone = 5,
    kMode_Selected = 6,
    kMode_FineSelected = 7,
    kMode_PageLeft = 11,
    kMode_PageRight = 12,
    kMode_PageUp = 13,
    kMode_PageDown = 14,
};

// Tells applyAssignments() how to read the 7-bit value. The two encoder types send relative ticks,
// counted from 0 (127 is one tick back) or from 64 (63 is one tick back); the two continuous types
// send a position.
enum ControllerType : std::uint8_t
{
    kType_Encoder127 = 0,
    kType_Encoder64 = 1,
    kType_Continuous7bit = 2,
    kType_Continuous14bit = 3,
};

// One entry less than the map's array holds. Learning, publishing and reading stop at this count,
// so the tables read on the audio thread share the same limit.
constexpr std::int32_t kMaxCountedAssignments = AM_MIDIAssign::kMaxAssignments - 1;
// Assignments one controller message may move at once (the rest of a longer list is
// ignored); bounds the audio thread's stack.
constexpr std::int32_t kMaxMatchesPerController = 128;
constexpr double kFourteenBitWindow = 0.01; // seconds between the halves of a 14-bit pair
constexpr std::int32_t k14BitSpan = 16128;  // 126 * 128: the positions a 14-bit pair covers

// checkFourteenBitPartner() uses this to find the entry learned last by its contents instead of by
// its position in the map.
bool sameAssignment(const AM_MIDIAssign::Assignment& a, const AM_MIDIAssign::Assignment& b)
{
    return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
           a.mode == b.mode && a.page == b.page && a.controllerType == b.controllerType &&
           a.readMark[0] == b.readMark[0] && a.pageOnly == b.pageOnly;
}

// Numbers octaves upwards in steps of 12: -1 gives 9, 0 gives 10 and 12 gives 11. The offset of
// 120 drops out where two results are subtracted, as in applyAssignments().
double octaveOf(double v)
{
    return std::floor((v + 120.0) / 12.0);
}

// The names the assignment file uses, from a parameter and module table: the engine's
// own, or the editor's plug-in interface to it.
class EngineAssignProvider final : public AM_MIDIAssign::Provider
{
public:
    // Keeps a reference, not a copy, so the parameter table must outlive the provider.
    explicit EngineAssignProvider(AM_IParameterProvider& e) : engine(e) {}

    std::int32_t getNumParameters() const override { return engine.getNumParams(false); }
    std::optional<Parameter> getParameter(std::int32_t index) const override
    {
        if (index < 0 || index >= engine.getNumParams(false)) return std::nullopt;
        const AM_ParamInfo* info = engine.getParamInfo(index, false);
        if (!info) return std::nullopt;
        Parameter p;
        p.id = info->ParamID;
        p.moduleIndex = info->ownerIndex;
        // The short name field may hold several names one after the other, and the file may use
        // any of them.
        splitNames(info->shortName, sizeof info->shortName, info->hasAlias != 0, p.shortNames);
        // The length is bounded by the field's size, so a name that fills the whole field without
        // a terminating zero is still read correctly.
        p.longName.assign(info->longName, strnlen(info->longName, sizeof info->longName));
        return p;
    }
    // Searches the table in order and returns the first entry whose name or alias matches; no
    // match gives an empty optional.
    std::optional<Module> findModule(std::string_view shortName) const override
    {
        for (std::int32_t e = 0; e < engine.getNumModuleInfos(); ++e)
        {
            const AM_ModuleTableEntry* entry = engine.getModuleInfo(e);
            if (entry && nameMatches(entry->shortName, sizeof entry->shortName, entry->hasAlias != 0, shortName))
                return toModule(*entry);
        }
        return std::nullopt;
    }
    // The number is compared with the entry's own moduleIndex; it is not a position in the table.
    std::optional<Module> getModule(std::int32_t number) const override
    {
        for (std::int32_t e = 0; e < engine.getNumModuleInfos(); ++e)
        {
            const AM_ModuleTableEntry* entry = engine.getModuleInfo(e);
            if (entry && entry->moduleIndex == number) return toModule(*entry);
        }
        return std::nullopt;
    }

private:
    // Splits a fixed-size field into zero-separated names: with an alias, "Cut", zero, "Cutoff",
    // zero gives two names. The walk ends at an empty name or at the end of the field, and without
    // the alias flag it stops after the first name, as the bytes behind it are then not a name.
    static void splitNames(const char* field, std::size_t size, bool hasAlias, std::vector<std::string>& out)
    {
        std::size_t pos = 0;
        while (pos < size)
        {
            const std::size_t n = strnlen(field + pos, size - pos);
            if (n == 0) break;
            out.emplace_back(field + pos, n);
            if (!hasAlias) break;
            pos += n + 1;
        }
    }
    // Copies up to the first zero, so a module with an alias is returned under its first short
    // name.
    static Module toModule(const AM_ModuleTableEntry& entry)
    {
        Module m;
        m.number = entry.moduleIndex;
        m.shortName.assign(entry.shortName, strnlen(entry.shortName, sizeof entry.shortName));
        m.longName.assign(entry.longName, strnlen(entry.longName, sizeof entry.longName));
        return m;
    }

    AM_IParameterProvider& engine;
};
} // namespace

// The provider refers to the given parameters for its whole life, so the caller must not keep it
// longer than them.
std::shared_ptr<const AM_MIDIAssign::Provider> AM_makeMidiAssignProvider(AM_IParameterProvider& parameters)
{
    return std::make_shared<const EngineAssignProvider>(parameters);
}

// Made on the first call and kept in midiAssignProvider, which owns it; callers borrow the
// pointer.
const AM_MIDIAssign::Provider* AM_AudioMan::getMidiAssignProvider()
{
    if (!midiAssignProvider) midiAssignProvider = AM_makeMidiAssignProvider(*this);
    return midiAssignProvider.get();
}

// The map belongs to the preferences in the instance record, so the result is null without them,
// even with create set. On the audio thread pass false, because making the map allocates.
AM_MIDIAssign* AM_AudioMan::getMidiAssignMap(bool create)
{
    AM_InstanceRec* rec = getInstanceRecord();
    AM_PreferencesAudio* prefs = rec ? rec->preferences : nullptr;
    if (!prefs) return nullptr;
    return create ? prefs->ensureMidiAssign() : prefs->midiAssign();
}

// Time counted in rendered samples, not by a clock: 480 samples at 48000 Hz are 0.01 seconds. The
// division is done in double, as a float could not hold a large sample count exactly. Without a
// process record or a valid sample rate the time is 0.
float AM_AudioMan::getEngineTimeSeconds()
{
    if (!processRecord || processRecord->sampleRate <= 0.0f) return 0.0f;
    return static_cast<float>(static_cast<double>(processRecord->totalSamplesRendered) /
                              processRecord->sampleRate);
}

// --- pages --------------------------------------------------------------------------------------

void AM_AudioMan::setPage(std::int32_t page)
{
    // Returning early on the page already shown spares the host two notifications for each message
    // of a controller that selects its page.
    if (page == currentPage) return;
    // Stored before the parameter is looked up, so the page changes even when there is no PAGE
    // parameter to set or report.
    currentPage = page;
    const AM_ParamInfo* info = findParameter("PCore", "PAGE");
    if (!info) return;
    setParameterValue(info->ParamID, static_cast<float>(page), false);
    if (hostCallback)
    {
        hostCallback(kHost_ParameterChanged, info->ParamID, hostContext, 0);
        hostCallback(kHost_PageChanged, page, hostContext, 0);
    }
}

// Looks a page up by its number, not by its position in the array, and stops at kMaxPages even if
// the count says more. Callers must handle null, which means no map or no such page.
const AM_MIDIAssign::Page* AM_AudioMan::findPage(std::int32_t page)
{
    if (const AM_MIDIAssign* map = getMidiAssignMap(false))
        for (std::int32_t i = 0; i < map->pageCount && i < AM_MIDIAssign::kMaxPages; ++i)
            if (map->pages[i].number == page) return &map->pages[i];
    AM_RealtimeLog::post("can't find page %d", page);
    return nullptr;
}

// --- learn targets ------------------------------------------------------------------------------

std::int32_t AM_AudioMan::setLearnTarget(std::int32_t parameter)
{
    // The count goes first: a controller that read the old targets then fails to take them.
    const std::uint64_t word = learnTargetWord.load(std::memory_order_relaxed);
    // Count and generation share one atomic word. Raising the generation makes the word differ
    // from the one a controller read earlier, even if the count comes back to the same number, so
    // its exchange in learnController() fails.
    learnTargetWord.store(learnWord(learnGeneration(word) + 1, 0), std::memory_order_seq_cst);
    for (std::atomic<std::int32_t>& t : learnTargets)
        t.store(-1, std::memory_order_release);
    // A negative parameter cancels learning: the old targets are gone and none is added.
    if (parameter < 0) return 0;
    addLearnTarget(parameter);
    return 1;
}

void AM_AudioMan::addLearnTarget(std::int32_t parameter)
{
    if (parameter < 0) return;
    // The map a learned controller goes into exists before the target does: the audio
    // thread, which learns, must not allocate it. Its pointer is published with release,
    // and the target after it, so a block that sees the target sees the map.
    getMidiAssignMap(true);
    std::uint64_t word = learnTargetWord.load(std::memory_order_acquire);
    // A failed exchange puts the current word into word, so the next round works out the slot
    // again from the new count.
    for (;;)
    {
        const std::int32_t n = learnCount(word);
        // A full list drops the new target without a message.
        if (n >= kMaxLearnTargets) return;
        // Beyond the count, no controller reads this slot; a controller that takes the
        // targets meanwhile fails the exchange, and the target goes to the first slot.
        learnTargets[n].store(parameter, std::memory_order_release);
        // The target was stored in its slot before this exchange raises the count, so a reader
        // that sees the new count also finds the target there.
        if (learnTargetWord.compare_exchange_weak(word, learnWord(learnGeneration(word) + 1, n + 1),
                                                  std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

void AM_AudioMan::startMidiLearn(std::int32_t id)
{
    setLearnTarget(id);
}

// Adds to the waiting targets, whereas startMidiLearn() replaces them. The next learnable
// controller is then assigned to the whole group in one message.
void AM_AudioMan::addMidiLearnParameter(std::int32_t id)
{
    addLearnTarget(id);
}

void AM_AudioMan::forgetMidiAssignment(std::int32_t id)
{
    unlearnParameter(id);
}

// The change reaches the map and the file here. The table that applyAssignments() works from
// follows when the assignments are next published, normally from flushMidiSettings().
void AM_AudioMan::unlearnParameter(std::int32_t parameter)
{
    if (AM_MIDIAssign* map = getMidiAssignMap(false)) AM_MIDIAssign::removeParameter(map, parameter);
    saveMidiSettings();
}

void AM_AudioMan::clearMidiAssignments()
{
    AM_MIDIAssign* map = getMidiAssignMap(false);
    if (!map)
    {
        // Reached from a parameter command the host or editor sends: an exception here would
        // leave through the plug-in's entry points, so the lock error is logged instead.
        AM_STD::logPrintf("ERROR(clearMidiAssignments): boost unique_lock has no mutex");
        return;
    }
    {
        // Setting the count to zero is enough, as the entries behind it are not read. The lock
        // ends with this block, before saveMidiSettings() starts its disk work.
        std::lock_guard lock(map->mutex);
        map->assignmentCount = 0;
    }
    saveMidiSettings();
}

// --- controller messages ------------------------------------------------------------------------

void AM_AudioMan::midiController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                                 std::int32_t time)
{
    // An invalid controller number is dropped, while an out-of-range value is limited. The code
    // below relies on both ranges, for instance when it stores the controller in a byte.
    if (controller < 0 || controller > 127) return;
    value = std::clamp(value, 0, 127);

    if (paraMan)
        for (std::int32_t c = 0; c < 4; ++c)
        {
            // A control slot set to controller 0 counts as unassigned, so bank select does not
            // drive it.
            if (paraMan->controlCC[c] == 0 || paraMan->controlCC[c] != controller) continue;
            // Bipolar slots are centred on 64: 64 gives 0 and 127 gives 1. Value 0 would give
            // -64/63, just below -1, which is why the result is clamped.
            const float v = paraMan->bipolar[c] ? std::clamp((value - 64) / 63.0f, -1.0f, 1.0f) : value / 127.0f;
            queueMidiEvent(AMET_ControlA + c, channel, static_cast<float>(controller), v, time);
        }
    // The channel is checked because it indexes the array. The pedal counts as held from 64
    // upwards.
    if (controller == 64 && channel >= 0 && channel < 16) sustainHeld[channel] = value >= 64 ? 1 : 0;

    // Cases that return are kept from learning and assignments, so bank select, the sustain pedal
    // and controllers 120 and 123 cannot be learned. Those that break go on to the three calls
    // below.
    switch (controller)
    {
    case 0:
        midiBank = value;
        AM_RealtimeLog::post("MidiBankSelect %d", value);
        return;
    case 64:
        // The pedal's value is passed on as 0 to 127, unlike the modulation wheel and the general
        // controllers, which are scaled to 0 to 1.
        queueMidiEvent(AMET_Sustain, channel, 64.0f, static_cast<float>(value), time);
        return;
    case 120:
    case 123:
        queueMidiEvent(AMET_AllNotesOff, channel, static_cast<float>(controller), static_cast<float>(value), time);
        return;
    case 1:
        queueMidiEvent(AMET_ModWheel, channel, 1.0f, value / 127.0f, time);
        break;
    default:
        queueMidiEvent(AMET_Controller, channel, static_cast<float>(controller), value / 127.0f, time);
        break;
    }

    // The order matters: learning publishes the new assignment first, so applyAssignments() can
    // already move the parameter with this same message.
    learnController(channel, controller);
    checkFourteenBitPartner(channel, controller);
    applyAssignments(channel, controller, value);
}

// Gives the waiting targets to this controller. It runs on the audio thread, so it tries the map's
// lock instead of waiting for it, and leaves the file to the timer.
void AM_AudioMan::learnController(std::int32_t channel, std::int32_t controller)
{
    const std::uint64_t word = learnTargetWord.load(std::memory_order_acquire);
    const std::int32_t targetCount = std::min(learnCount(word), kMaxLearnTargets);
    if (targetCount <= 0) return;
    const AM_ParamInfo* modeInfo = findParameterQuiet("PCore", "MidiL");
    const AM_ParamInfo* typeInfo = findParameterQuiet("PCore", "MidiT");
    AM_MIDIAssign* map = getMidiAssignMap(false); // made when the target was set
    if (!map) return;
    // Controller messages from the host arrive on the audio thread: a map the editor is
    // changing this moment keeps the targets waiting for the next message instead.
    std::unique_lock lock(map->mutex, std::try_to_lock);
    // The lock is tried before the targets are taken; returning here leaves them in place.
    if (!lock.owns_lock()) return;
    std::int32_t targets[kMaxLearnTargets];
    for (std::int32_t k = 0; k < targetCount; ++k)
        targets[k] = learnTargets[k].load(std::memory_order_acquire);
    // The targets are taken before any is learned: when the editor changed them since
    // they were read, this controller learns nothing and the new ones stay for the next.
    std::uint64_t seen = word;
    if (!learnTargetWord.compare_exchange_strong(seen, learnWord(learnGeneration(word) + 1, 0),
                                                 std::memory_order_acq_rel, std::memory_order_relaxed))
        return;
    bool learned = false;
    for (std::int32_t k = 0; k < targetCount; ++k)
    {
        const std::int32_t target = targets[k];
        if (target < 0) continue;
        AM_RealtimeLog::post("Midi Learning %d", target);
        // The mode and type for the new entry come from the MidiL and MidiT parameters. With mode
        // 0, or without one of these parameters, the target is used up and no entry is added.
        const std::int32_t mode = modeInfo ? static_cast<std::int32_t>(getParameterValue(modeInfo->ParamID, false)) : 0;
        if (modeInfo && mode != 0 && typeInfo)
        {
            AM_RealtimeLog::post("mode %d", mode);
            AM_MIDIAssign::Assignment a{};
            // Stored one higher than the channel received, because 0 in an assignment stands for
            // every channel; channel 0 becomes 1.
            a.channel = static_cast<std::uint8_t>(channel + 1);
            a.controller = static_cast<std::uint8_t>(controller);
            a.parameter = target;
            a.mode = static_cast<std::uint8_t>(mode);
            a.controllerType = static_cast<std::uint8_t>(getParameterValue(typeInfo->ParamID, false));
            // Page 0 means the assignment is not tied to a page. It is used when the map has no
            // pages or none is current; otherwise the entry works on the current page alone.
            const std::int32_t page = (currentPage < 0 || map->pageCount == 0) ? 0 : currentPage;
            a.page = static_cast<std::uint8_t>(page);
            a.pageOnly = page != 0 ? 1 : 0;
            AM_RealtimeLog::post("ch %d, cc %d, page %d, mode %d, type %d, parameter %d", a.channel, a.controller,
                              a.page, a.mode, a.controllerType, a.parameter);
            // The controller type is left out of the comparison, so learning the same controller
            // again with another type still counts as a duplicate.
            bool duplicate = false;
            for (std::int32_t i = 0; i < map->assignmentCount && !duplicate; ++i)
            {
                const AM_MIDIAssign::Assignment& e = map->assignments[i];
                duplicate = e.channel == a.channel && e.controller == a.controller && e.parameter == a.parameter &&
                            e.mode == a.mode && e.page == a.page && e.pageOnly == a.pageOnly &&
                            e.readMark[0] == 0;
            }
            if (duplicate)
                AM_RealtimeLog::post("MIDI assign not added because controller is already used");
            else if (map->assignmentCount < kMaxCountedAssignments)
            {
                // encoderRemainders runs parallel to the assignments. Ticks left over from an
                // entry that had this position before must not count for the new one.
                encoderRemainders[map->assignmentCount] = 0;
                map->assignments[map->assignmentCount++] = a;
                // Starts the short wait in which a controller 32 numbers away turns this entry
                // into a 14-bit pair.
                lastLearnTime = getEngineTimeSeconds();
                AM_RealtimeLog::post("updated timestamp for last MIDI learn");
                lastLearned = a;
            }
            // A full map takes no more: the new entry is not counted, and nothing is logged.
        }
        learned = true;
    }
    // The learned controller moves its parameter from this message on, however late the
    // editor's run loop gives the timer its next tick.
    if (learned) publishWhileLearning(map);
    // The lock is held up to here because publishing copies the entries straight from the map.
    lock.unlock();
    if (learned) requestMidiSettingsSave();
}

// The halves of a 14-bit controller arrive as two messages whose numbers are 32 apart, such as 7
// and 39. Learning sees the first one; this check recognises the second if it follows soon enough,
// and changes the type of the learned entry.
void AM_AudioMan::checkFourteenBitPartner(std::int32_t channel, std::int32_t controller)
{
    // A negative time means that no learned controller is waiting for its partner.
    if (lastLearnTime < 0.0f) return;
    // lastLearned holds the channel as stored in the map, one higher than the one received.
    if (lastLearned.channel != channel + 1) return;
    if (controller != lastLearned.controller + 32 && controller != lastLearned.controller - 32) return;
    AM_RealtimeLog::post("checking for 14 bit midi cc!");
    const float elapsed = getEngineTimeSeconds() - lastLearnTime;
    if (elapsed <= kFourteenBitWindow)
    {
        AM_RealtimeLog::post("14 bit midi cc detected!");
        if (AM_MIDIAssign* map = getMidiAssignMap(false))
        {
            std::unique_lock lock(map->mutex, std::try_to_lock);
            if (lock.owns_lock())
            {
                // Searched by contents, since the map may have changed between the two messages
                // and a remembered position could point to another entry.
                for (std::int32_t i = 0; i < map->assignmentCount; ++i)
                    if (sameAssignment(map->assignments[i], lastLearned))
                        map->assignments[i].controllerType = kType_Continuous14bit;
                publishWhileLearning(map);
            }
        }
        // Ends the wait, so later messages from the partner do not repeat the check or the save.
        lastLearnTime = -1.0f;
        requestMidiSettingsSave();
    }
    else
    {
        AM_RealtimeLog::post("stop waiting for 14 bit cc. time passed since last learn %fs", elapsed);
        lastLearnTime = -1.0f;
    }
}

// Reads an assignment word by word. Each word is whole, but words from two different writes can
// mix, so the result counts only after collectAssignments() has found the sequence number
// unchanged.
AM_MIDIAssign::Assignment AM_AudioMan::AssignmentTable::load(std::int32_t i) const noexcept
{
    std::uint64_t w[kWords];
    for (std::size_t k = 0; k < kWords; ++k)
        w[k] = words[i][k].load(std::memory_order_acquire);
    AM_MIDIAssign::Assignment a;
    std::memcpy(&a, w, sizeof a);
    return a;
}

// Must run between the two sequence updates in publishAssignments(), so that readers can tell the
// entry is changing.
void AM_AudioMan::AssignmentTable::store(std::int32_t i, const AM_MIDIAssign::Assignment& a) noexcept
{
    std::uint64_t w[kWords];
    std::memcpy(w, &a, sizeof a);
    for (std::size_t k = 0; k < kWords; ++k)
        words[i][k].store(w[k], std::memory_order_release);
}

// Waits for both locks, unlike publishWhileLearning(), so it belongs on the timer and not on the
// audio thread. The map's lock is taken before the table's, in the same order as on the learning
// path, so the two cannot block each other.
void AM_AudioMan::refreshMidiAssignments()
{
    AM_MIDIAssign* map = getMidiAssignMap(false);
    // The map's mutex keeps it still while it is copied; the tables' own lets one writer in
    // at a time (the audio thread writes them too, the moment it learned a controller).
    std::unique_lock<std::mutex> mapLock;
    // Without a map there is nothing to lock, and an empty table is published.
    if (map) mapLock = std::unique_lock(map->mutex);
    std::lock_guard tableLock(assignmentTableMutex);
    publishAssignments(map);
}

// The caller must hold the map's mutex. If another writer has the tables, nothing is published
// here and the next refreshMidiAssignments() catches up.
void AM_AudioMan::publishWhileLearning(const AM_MIDIAssign* map) noexcept
{
    std::unique_lock tableLock(assignmentTableMutex, std::try_to_lock);
    if (tableLock.owns_lock()) publishAssignments(map);
}

// Copies the map into the table that readers are not directed to, then switches them over. The
// caller must hold assignmentTableMutex, and the map's mutex if there is a map.
void AM_AudioMan::publishAssignments(const AM_MIDIAssign* map) noexcept
{
    // Relaxed order is enough, as the table mutex lets just one writer at a time change this
    // index.
    const std::int32_t read = readAssignmentTable.load(std::memory_order_relaxed);
    const AssignmentTable& current = assignmentTables[read];
    const std::int32_t count = map ? std::min(map->assignmentCount, kMaxCountedAssignments) : 0;
    bool same = count == current.count.load(std::memory_order_relaxed);
    for (std::int32_t i = 0; i < count && same; ++i)
    {
        const AM_MIDIAssign::Assignment held = current.load(i);
        same = std::memcmp(&held, &map->assignments[i], sizeof held) == 0;
    }
    // The timer calls this regularly, so an unchanged map must not switch the tables: readers
    // would have to retry for nothing.
    if (same) return;
    AssignmentTable& t = assignmentTables[1 - read];
    const std::uint32_t sequence = t.sequence.load(std::memory_order_relaxed);
    // An odd number marks the table as being written. A reader may still be in it from before the
    // last switch; going from 4 to 5 and then to 6 makes its final comparison fail. The release
    // stores that follow make the odd number visible no later than the changed words.
    t.sequence.store(sequence + 1, std::memory_order_relaxed);
    for (std::int32_t i = 0; i < count; ++i)
        t.store(i, map->assignments[i]);
    t.count.store(count, std::memory_order_release);
    t.sequence.store(sequence + 2, std::memory_order_release);
    // Switched last, so a reader that sees the new index finds a complete table.
    readAssignmentTable.store(1 - read, std::memory_order_release);
}

// Copies the matching assignments to out, which must have room for kMaxMatchesPerController, and
// returns their number. It takes no lock: a table that changed during the read is discarded and
// read again, at most eight times.
std::int32_t AM_AudioMan::collectAssignments(std::int32_t channel, std::int32_t controller,
                                             MatchedAssignment* out)
{
    for (std::int32_t attempt = 0; attempt < 8; ++attempt)
    {
        const AssignmentTable& t = assignmentTables[readAssignmentTable.load(std::memory_order_acquire)];
        const std::uint32_t before = t.sequence.load(std::memory_order_acquire);
        if (before & 1u) continue;
        std::int32_t n = 0;
        // The count is limited before use, so the loop stays inside the table whatever was read.
        const std::int32_t count =
            std::clamp(t.count.load(std::memory_order_acquire), 0, kMaxCountedAssignments);
        for (std::int32_t i = 0; i < count; ++i)
        {
            const AM_MIDIAssign::Assignment a = t.load(i);
            const bool direct = a.controller == controller;
            // An entry stored for controller 7 as a 14-bit pair also answers to controller 39,
            // which carries the low seven bits.
            const bool lowHalf =
                !direct && a.controller + 32 == controller && a.controllerType == kType_Continuous14bit;
            if ((direct || lowHalf) && (a.channel == channel + 1 || a.channel == 0) && n < kMaxMatchesPerController)
                out[n++] = {a, i, lowHalf};
        }
        // The loads above were acquire: this one sees the count a writer made odd before
        // any word it changed.
        if (t.sequence.load(std::memory_order_relaxed) == before) return n;
    }
    // Two refreshes ran within every try: no half-read assignment moves a parameter.
    return 0;
}

// Works on copies of the matching entries and holds no lock, so the page changes, parameter
// changes and host callbacks below cannot block on the map or the tables.
void AM_AudioMan::applyAssignments(std::int32_t channel, std::int32_t controller, std::int32_t value)
{
    MatchedAssignment matches[kMaxMatchesPerController];
    const std::int32_t found = collectAssignments(channel, controller, matches);
    for (std::int32_t k = 0; k < found; ++k)
    {
        const AM_MIDIAssign::Assignment& a = matches[k].assignment;
        const std::int32_t i = matches[k].index;
        const bool lowHalf = matches[k].lowHalf;

        // An entry with a page either works on that page alone or, without pageOnly, brings its
        // page up when the controller moves. Page 0 skips both.
        if (a.page != 0)
        {
            if (a.pageOnly)
            {
                if (a.page != currentPage)
                {
                    AM_RealtimeLog::post("if page %d selected - it is %d", a.page, currentPage);
                    continue;
                }
            }
            else
                setPage(a.page);
        }

        if (a.mode >= kMode_PageLeft && a.mode <= kMode_PageDown)
        {
            // A button that sends 127 when pressed and 0 when released steps once, on the press.
            if (value != 0) stepPage(a.mode);
            continue;
        }

        std::int32_t mode = a.mode;
        std::int32_t parameter = a.parameter;
        if (lowHalf)
        {
            // The low half of a pair is treated as a fine movement, which replaces just the low
            // seven bits of the position further down.
            mode = kMode_Fine;
            AM_SharedCell::store(lastTouchedParameter, parameter);
        }
        else if (mode == kMode_Selected || mode == kMode_FineSelected)
        {
            // The selected modes have no parameter of their own: they move the one that another
            // assignment touched last. A stored 0 counts as none.
            parameter = AM_SharedCell::load(lastTouchedParameter);
            if (parameter == 0) continue;
            const AM_ParamInfo* touched = getParamInfo(parameter, false);
            const bool isInt = touched && touched->kindLow() == kParamKind_Int;
            // Integer parameters have no use for hundredths, so the fine variant moves them in
            // whole steps too.
            mode = (mode == kMode_FineSelected && !isInt) ? kMode_Fine : kMode_Integer;
        }
        else
            AM_SharedCell::store(lastTouchedParameter, parameter);

        // The number comes from a stored assignment or the last touched parameter and need not
        // exist in the current table.
        if (parameter < 0 || parameter >= getNumParams(false)) continue;
        const AM_ParamInfo* info = getParamInfo(parameter, false);
        if (!info) continue;
        const double q = info->minValue, r = info->maxValue;
        const double old = getParameterValue(parameter, false);
        double p = old;
        const std::int32_t type = a.controllerType;

        // Keeps the whole part and sets the fraction from the controller: at 3.2, value 64 gives
        // 64 * 100 / 127 = 50 in integer arithmetic, so 3.5.
        if (mode == kMode_Fine && type == kType_Continuous7bit)
            p = std::floor(p) + (value * 100 / 127) * 0.01;
        else if (mode == kMode_Normal || mode == kMode_Integer || mode == kMode_Octaves || mode == kMode_Semitone ||
                 mode == kMode_Fine)
        {
            // The change per encoder tick. Modes with a step of 1 go through the remainder below
            // instead.
            const double step = mode == kMode_Octaves ? 12.0 : mode == kMode_Semitone ? 0.1 : mode == kMode_Fine ? 0.01 : 1.0;
            if (type == kType_Encoder127 || type == kType_Encoder64)
            {
                // Turns the value into signed ticks: 127 becomes -1 for the first encoder type,
                // and 63 becomes -1 for the second.
                const std::int32_t d = type == kType_Encoder127 ? (value > 63 ? value - 128 : value) : value - 64;
                if (step != 1.0)
                    p = p + d * step;
                else
                {
                    // Small ranges need several ticks per unit so that an encoder does not race
                    // through them. A range of 32 gives 128 / 32 = 4 ticks: with 2 left over and 3
                    // new ones, the parameter moves by 1 and 1 tick is kept. The limits are 1 and
                    // 10 ticks, and the division rounds towards zero, so turning back works the
                    // same way.
                    std::int32_t& remainder = encoderRemainders[i];
                    remainder += d;
                    std::int32_t t = static_cast<std::int32_t>(128.0 / std::max(1.0, r - q));
                    t = std::clamp(t, 1, 10);
                    p = p + remainder / t;
                    remainder %= t;
                }
            }
            else
            {
                // Finds where the parameter now stands in its range. A range of zero width would
                // divide by zero and counts as the start.
                const double fraction = (r == q) ? 0.0 : std::clamp((p - q) / (r - q), 0.0, 1.0);
                const auto x = static_cast<std::int32_t>(std::floor(k14BitSpan * fraction + 0.5));
                // A 14-bit pair is put together with the half that is not in the message taken
                // from the current value. At 8069, which is 63 * 128 + 5, a low half of 20 gives
                // 8084, and a high half of 64 gives 8197.
                std::int32_t position;
                if (mode == kMode_Fine)
                    position = (x & 16256) | value;
                else
                    position = value * 128 + (type == kType_Continuous14bit ? (x & 127) : 0);
                // Value 126 already reaches the maximum, as 126 * 128 is the whole span, and 127
                // would pass it, hence the limit. In return 63 lands exactly in the middle.
                p = std::min(position * (r - q) / k14BitSpan + q, r);
            }
            // Integer mode moves by whole units and keeps the fraction: from 2.3 towards 4.9 it
            // goes to 5.3. Semitone mode, unless an Encoder127 drives it, sets a place within the
            // 12-wide window around the old value. From 0 the window starts at -6, and value 64
            // gives 60 * 0.1 - 6 = 0. The offsets run from 0.1 to 11.9, so the controller does not
            // slip into a neighbouring window.
            if (mode == kMode_Integer)
                p = std::floor(p - old + 0.5) + old;
            else if (mode == kMode_Octaves)
            {
                // Moves by whole octaves and keeps the place within the octave: from 7 towards 30
                // is two octaves, giving 31. A result outside the range leaves the old value,
                // since limiting it would change the note.
                const double moved = old + 12.0 * (octaveOf(p) - octaveOf(old));
                p = (moved < q || moved > r) ? old : moved;
            }
            else if (mode == kMode_Semitone && type != kType_Encoder127)
                p = std::clamp((value * 118 / 127 + 1) * 0.1 + 12.0 * std::floor((old + 126.0) / 12.0) - 126.0, q, r);
        }
        else
            continue;

        // Clamping would let a NaN through, as its comparisons are false, so it is replaced by the
        // minimum first.
        p = std::isnan(p) ? q : std::clamp(p, q, r);
        p = selectNamedValue(*info, p);

        // Compared as float, the type the parameter is set with, so a difference too small to
        // store does not notify the host.
        if (static_cast<float>(p) != static_cast<float>(old))
        {
            setParameterValue(parameter, static_cast<float>(p), false);
            if (hostCallback)
                hostCallback(kHost_ParameterChanged, parameter, hostContext, 0);
            else
                AM_RealtimeLog::post("No Host-Callback!");
        }
    }
}

// The mode picks the neighbour: kMode_PageUp is 13, 13 - 11 = 2, the third target. A target of 0,
// an unknown page or no current page leads to page 1.
void AM_AudioMan::stepPage(std::int32_t mode)
{
    const AM_MIDIAssign::Page* page = currentPage >= 0 ? findPage(currentPage) : nullptr;
    std::int32_t next = 0;
    if (page)
    {
        next = page->targets[mode - kMode_PageLeft];
        if (mode == kMode_PageLeft)
            AM_RealtimeLog::post("we are at page '%s' going LEFT to %d", page->name, next);
        else if (mode == kMode_PageRight)
            AM_RealtimeLog::post("we are at page '%s' going RIGHT to %d", page->name, next);
    }
    setPage(next == 0 ? 1 : next);
}

// Turns a value into the index of a named entry for parameters that choose from a list; others
// pass through unchanged.
double AM_AudioMan::selectNamedValue(const AM_ParamInfo& info, double value)
{
    const bool stepped = (info.flags & kParam_ModSourceSelector) != 0;
    if (!stepped && !(info.flags2 & kParam2_NamedValueMenu)) return value;
    // A parameter record carries no list name of its own: such lists go by the short name.
    const std::string_view key =
        stepped ? std::string_view("ModulationMenu") : std::string_view(info.shortName, strnlen(info.shortName, 8));
    const AM_NamedValueList* list = AM_NamedValueLists::find(processDescription.pluginName, key);
    // The maximum is the divisor below, so it must be above zero.
    if (!list || info.maxValue <= 0.0f) return value;
    // Only the entries that are allowed values of the parameter are selectable.
    std::int32_t allowed[128];
    std::int32_t m = 0;
    for (const AM_NamedValueEntry& entry : list->entries)
    {
        if (entry.index < 0) continue; // separators
        if (entry.index > 127)
        {
            // The call stack is not written here: this runs on the audio thread.
            AM_RealtimeLog::post("ALERT! Param %s queried for mapped value at index %d\n", info.shortName, entry.index);
            continue;
        }
        if (m < 128 && AM_ParamInfo::isMappedValue(info, entry.index)) allowed[m++] = entry.index;
    }
    if (m == 0) return value;
    // Spreads the parameter's range evenly over the allowed entries. With a maximum of 10 and 5
    // entries, value 5 gives 4 / 10 * 5 + 0.5 = 2.5, so the entry at position 2.
    const auto pick = static_cast<std::int32_t>(std::floor((m - 1) / static_cast<double>(info.maxValue) * value + 0.5));
    return allowed[std::clamp(pick, 0, m - 1)];
}

// --- saving and loading the MIDI set-up --------------------------------------------------------

void AM_AudioMan::requestMidiSettingsSave()
{
    // The file write waits for the engine's timer, so learning on the audio thread never
    // touches the disk there.
    midiSettingsSavePending.store(true, std::memory_order_release);
}

// The flag is cleared before the file is written, so a request made during the write stays for the
// next call. The refresh runs without a request too, as it also picks up map changes made
// elsewhere, and it costs little when nothing changed.
void AM_AudioMan::flushMidiSettings()
{
    if (midiSettingsSavePending.exchange(false, std::memory_order_acq_rel)) saveMidiSettings();
    refreshMidiAssignments();
}

// Writes two independent files: the assignments, if the preferences give a path, and then the bank
// cache. This is disk work, so the audio thread asks for it through requestMidiSettingsSave().
void AM_AudioMan::saveMidiSettings()
{
    if (isExcludedPluginName(processDescription.pluginName)) return;
    AM_InstanceRec* rec = getInstanceRecord();
    AM_PreferencesAudio* prefs = rec ? rec->preferences : nullptr;
    if (prefs)
    {
        if (const auto path = prefs->midiAssignPath())
        {
            AM_MIDIAssign* map = getMidiAssignMap(true);
            AM_MIDIAssign::writeFile(*path, map, *getMidiAssignProvider());
            prefs->sendUpdateMessage(interCom);
        }
    }

    const AM_PluginNames names = pluginNames();
    const auto folder = findDirectory(DirectoryType::MidiPrograms, DirectoryDomain::Common, names.maker.view(),
                                     names.product.view(), names.subName.view(), DirectoryCreateMode::MustExist);
    // The folder is looked up but not created; without it there is no cache to write.
    if (!folder) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(*folder, ec)) return;
    const std::filesystem::path cachePath = *folder / "Midi.Bank.Cache.txt";
    // The old cache stays whole until the new one is complete on the disk.
    AM_ReplacingFile file(cachePath);
    if (!file.isOpen())
    {
        AM_STD::logPrintf("Can't open midiBankCacheFile for writing");
        return;
    }
    AM_STD::logPrintf("WRITING midiBankCache");
    std::string text = "// Cache file that speeds up loading of MIDI Banks\n\n\n#Banks: up to date\n";
    if (rec)
    {
        // Counts the folders that are written, not those listed: if the second of three is
        // missing, the others become banks 0 and 1.
        std::int32_t number = 0;
        for (const std::wstring& bank : rec->bankFolders)
        {
            const std::filesystem::path bankPath(bank);
            if (!std::filesystem::is_directory(bankPath, ec)) continue;
            std::int32_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(bankPath, ec))
            {
                const std::string name = entry.path().filename().string();
                // Subfolders and names starting with a dot do not count as bank files.
                if (!name.empty() && name[0] != '.' && entry.is_regular_file(ec)) ++files;
            }
            text += fmt::format("Bank {}: {} ({})\n", number++, bankPath.string(), files);
        }
    }
    // The size is checked first, so a short write is not committed over the old cache.
    if (file.write(text.data(), text.size()) != text.size() || !file.commit())
        AM_STD::logFormatted("ERROR: Can't write midiBankCacheFile '{}', the old one is kept",
                             cachePath.string());
}

// Goes from shared to specific: the first instance fills what the instance record shares, then the
// carried preferences and the parameter table are applied, the state is reloaded, and the default
// preset comes last, on top of them.
void AM_AudioMan::loadPreferences()
{
    if (isExcludedPluginName(processDescription.pluginName)) return;
    AM_STD::logPrintf("loadPreferences() - %s", processDescription.pluginName);
    AM_InstanceRec* rec = getInstanceRecord();
    AM_PreferencesAudio* prefs = rec ? rec->preferences : nullptr;

    // Later instances skip this block and use the table and the map that are already in the shared
    // record.
    if (getInstanceCount() == 1)
    {
        createMidiPrograms();
        if (rec && !rec->customParamTable)
        {
            auto table = std::make_shared<CustomParamTable>();
            table->fillItems(this);
            const AM_PluginNames instance = processDescription.toPluginNames();
            table->createCrossReference(this, &instance);
            // Placed in the record when it is filled and cross-referenced, so the record does not
            // hold a half-built table.
            rec->customParamTable = std::move(table);
        }
        // The map belongs to the shared preferences: without them there is nothing to read into.
        const auto path = prefs ? prefs->midiAssignPath() : std::nullopt;
        AM_STD::logPrintf("getMidiAssignPath(): '%s'", path ? path->c_str() : "");
        std::error_code ec;
        // A plug-in id of "0000" reads no assignments, and the parameter table below is not
        // applied for it either.
        if (path && std::filesystem::exists(*path, ec) && pluginIdText() != "0000")
            AM_MIDIAssign::readFile(*path, getMidiAssignMap(true), *getMidiAssignProvider());
    }

    if (prefs)
        for (std::int32_t k = 0; k < prefs->numCarried(); ++k)
        {
            const AudioPrefEnum* item = prefs->carriedAt(k);
            setPreference(item->getKey(), item->label.c_str());
        }

    // Borrowed from the record, which keeps the ownership.
    const CustomParamTable* table = rec ? rec->customParamTable.get() : nullptr;
    if (table && pluginIdText() != "0000")
    {
        if (paraMan) paraMan->applyPublishedTable(table);
    }
    else
        AM_STD::logPrintf("NO CParamTable in INSTANCE REC");

    reloadState();

    const AM_PluginNames names = pluginNames();
    if (const auto folder = findDirectory(DirectoryType::Presets, DirectoryDomain::Common, names.maker.view(),
                                             names.product.view(), names.subName.view(),
                                             DirectoryCreateMode::MustExist))
    {
        const std::filesystem::path preset = *folder / "default.kpz";
        std::error_code ec;
        // Whatever stands there is handed on: loadPreset refuses and logs what is no preset file.
        if (std::filesystem::exists(std::filesystem::symlink_status(preset, ec)) && paraMan)
        {
            // "!" overrides count only in this one file.
            paraMan->overridesAllowed = true;
            loadPreset(preset.wstring());
            // Switched off again straight after loading, so presets loaded later do not get the
            // overrides.
            paraMan->overridesAllowed = false;
        }
    }
}

// Spells the id as four characters, highest byte first: 0x41424344 gives "ABCD". The fifth, zeroed
// element ends the text, and a zero byte within the id ends it early.
std::string AM_AudioMan::pluginIdText() const
{
    char text[5] = {};
    for (std::int32_t i = 0; i < 4; ++i)
        text[i] = static_cast<char>((pluginId >> (24 - 8 * i)) & 0xFF);
    return text;
}
