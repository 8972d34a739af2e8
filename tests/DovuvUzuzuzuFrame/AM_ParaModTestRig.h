/*
 * Supplies an engine, a target module and the two helpers that play the part of a circuit run, so
 * that modulation processors can be tested alone. The engine owns the process record and the
 * tables behind it; modules are registered first and then given parameters, whose ids the
 * processors look up again through the engine. applyModulation walks the list of slots attached to
 * a module, and restoreAll walks the chain of processors backwards. Modules and their blocks
 * belong to the test.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"

// An engine for modulation tests: a real process record with source buffers and names, a
// module table, a flat parameter table and the bake services.
class ModTestEngine : public AM_IAudioObjectEngine, public AM_IModMatrixBakeHost
{
public:
    static constexpr std::int32_t kSources = 48;

    ModTestEngine()
    {
        // The record is zeroed first and filled afterwards, since the memset would wipe the fields
        // set below.
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.sampleRate = 44100.0f;
        record.tempo = 120.0;
        // The record points into this object's own arrays. A copy of the engine would still point
        // to the arrays of the one it was copied from, so a test keeps one engine in place.
        record.modSourceBuffer = buffer;
        record.modSourceValues = globals;
        record.modSourceValueCount = kSources;
        record.modSourceCount = kSources;
        record.modSourceNames = names;
        for (std::int32_t i = 0; i < kSources; ++i)
            setSourceName(i, ("Src" + std::to_string(i)).c_str(), 0);
    }

    void setSourceName(std::int32_t i, const char* name, std::uint32_t flags)
    {
        // Zeroing the field and copying at most its size minus one keeps the name terminated; a
        // longer name is cut.
        std::memset(names[i].name, 0, sizeof names[i].name);
        std::strncpy(names[i].name, name, sizeof names[i].name - 1);
        names[i].flags = flags;
    }
    // Registers a module in the record's module table under its index.
    void addModule(AM_AudioObject* module)
    {
        // The index is the size before the module is appended, so the first module gets 0.
        module->moduleIndex = static_cast<std::int32_t>(modules.size());
        modules.push_back(module);
        // push_back may move the vector's storage, so the record's pointer is renewed with each
        // module.
        record.modules = modules.data();
        record.moduleCount = static_cast<std::int32_t>(modules.size());
    }
    // A parameter record of a module; answers its engine-wide id (ids start at 1: 0 is
    // no target).
    std::int32_t addParameter(AM_AudioObject* module, std::int32_t localIndex, std::uint32_t kind, float lo,
                              float hi, std::uint32_t flags, float value, const char* shortName = "P")
    {
        AM_ParamInfo info{};
        // init writes defaults into the record, including flags, owner and local index, so the
        // test's own values have to be set after it.
        AM_ParamInfo::init(info, shortName, shortName, static_cast<std::int32_t>(kind), lo, hi, lo, 0);
        info.flags = flags;
        info.ownerIndex = module ? module->moduleIndex : -1;
        info.localIndex = localIndex;
        // An empty record takes place 0 before the first parameter, which therefore gets id 1.
        if (infos.empty()) infos.push_back(AM_ParamInfo{});
        const auto id = static_cast<std::int32_t>(infos.size());
        info.ParamID = id;
        infos.push_back(info);
        // Goes into the engine's table only; the module's cell is not touched.
        values[id] = value;
        return id;
    }

    // --- AM_IAudioObjectEngine ---------------------------------------------------------
    AM_ProcessRecord* getProcessRecord() override { return &record; }
    float getSampleRate() override { return record.sampleRate; }
    void getModSourcesInUse(const AM_ProcessRecord*, std::uint32_t words[2]) override
    {
        // Reports all 64 bits as used, so no source is left out as idle.
        words[0] = words[1] = 0xFFFFFFFFu;
    }
    std::int32_t findParameterIndex(std::int32_t, std::int32_t) override { return -1; }
    const AM_ParamInfo* getParamInfo(std::int32_t id, bool) override
    {
        // Null for 0, for negative ids and for ids past the end. The pointer leads into the
        // vector, and a later addParameter may move its storage, so tests register their
        // parameters before assigning targets.
        return id > 0 && id < static_cast<std::int32_t>(infos.size()) ? &infos[static_cast<std::size_t>(id)]
                                                                      : nullptr;
    }
    // An id without an entry is added to the map with value 0.
    float getParameterValue(std::int32_t id, bool) override { return values[id]; }
    void setParameterValue(std::int32_t id, float value, bool) override
    {
        // A known parameter is held in its range, so 105 becomes 100 for a range of 0 to 100. An
        // unknown id is stored as given.
        const AM_ParamInfo* info = getParamInfo(id, false);
        if (info)
            value =
                value < info->minValue ? info->minValue : (value > info->maxValue ? info->maxValue : value);
        values[id] = value;
    }
    void reportParameterChange(std::int32_t id) override { reported.push_back(id); }
    std::int32_t* getRandomState() override { return randomState; }

    // --- AM_IModMatrixBakeHost ---------------------------------------------------------
    std::int32_t findModSourceIndex(const char* name) override
    {
        // The search starts at 1 because 0 is the answer for a name that is not found; the name at
        // index 0 can therefore not be looked up.
        for (std::int32_t i = 1; i < kSources; ++i)
            if (std::strcmp(names[i].name, name) == 0) return i;
        return 0;
    }
    // The count includes the empty record at 0: three parameters give 4, so ids run below this
    // number.
    std::int32_t getNumParameters() override { return static_cast<std::int32_t>(infos.size()); }
    std::int32_t findMidiModuleParameter(const char* shortName) override
    {
        auto it = midiParameters.find(shortName);
        return it == midiParameters.end() ? -1 : it->second;
    }
    std::int32_t findModuleParameter(std::int32_t moduleIndex, const char* shortName) override
    {
        // The lowest id wins when a module has several parameters of one short name, as with the
        // default "P".
        for (std::size_t id = 1; id < infos.size(); ++id)
            if (infos[id].ownerIndex == moduleIndex && std::strcmp(infos[id].shortName, shortName) == 0)
                return static_cast<std::int32_t>(id);
        return -1;
    }
    bool isControlBipolar(std::int32_t control) override { return bipolar[control]; }
    bool sendControlEvent(std::int32_t type) override
    {
        // Keeps the event for the test and reports success.
        events.push_back(type);
        return true;
    }

    AM_ProcessRecord record;
    float buffer[16 * kSources] = {};
    float globals[kSources] = {};
    AM_ModSourceName names[kSources] = {};
    std::vector<AM_AudioObject*> modules;
    std::vector<AM_ParamInfo> infos;
    std::map<std::int32_t, float> values;
    std::vector<std::int32_t> reported;
    std::map<std::string, std::int32_t> midiParameters;
    bool bipolar[4] = {false, false, false, false};
    std::vector<std::int32_t> events;
    std::int32_t randomState[2] = {12345, 67890};
};

// A module with a block of 16 float parameters that processors can modulate.
class ModTargetModule : public AM_AudioObject
{
public:
    ModTargetModule(AM_IAudioObjectEngine* engine, const char* name) : AM_AudioObject(engine, name)
    {
        // The block is the module's own array until a test points it elsewhere.
        parameterBlock = reinterpret_cast<std::uint8_t*>(cells);
        numParameters = 16;
    }
    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return static_cast<std::int32_t>(sizeof cells); }
    void* getParameterPointer(std::int32_t i) override
    {
        // A valid address that is not in the block, for testing a processor's range check. Other
        // indices beyond 15 give null.
        if (i == 99) return &outside;
        return i >= 0 && i < 16 ? &cells[i] : nullptr;
    }

    alignas(16) float cells[16] = {};
    float outside = 0.0f;
};

// Gives a processor its 128-byte block.
struct ProcessorBlock
{
    // The module keeps the address of b, so this object must live as long as the module uses its
    // block, and it must not be moved.
    explicit ProcessorBlock(AM_AudioObject& module)
    {
        module.parameterBlock = reinterpret_cast<std::uint8_t*>(&b);
    }
    AM_ParameterProcessor::Block b{};
};

// Records what modules report to their boss.
class RecordingHost : public AM_ObjectHost
{
public:
    RecordingHost() : AM_ObjectHost(16) {}
    void broadcast(AM_Object*, std::uint32_t, std::uint32_t message, std::int32_t argument, void*) override
    {
        // Keeps message and argument in order of arrival; sender and the remaining arguments are
        // dropped.
        messages.emplace_back(message, argument);
    }
    std::vector<std::pair<std::uint32_t, std::int32_t>> messages;
};

// One circuit pass over a module: the processors' lists, the module's run with modulation
// applied to `block`, and the restore from the last processor back to the first.
inline void applyModulation(AM_AudioObject& module, void* block, std::int32_t voice, std::int32_t position,
                            AM_ProcessRecord* record)
{
    auto* r = static_cast<AM_ParameterProcessor::SlotRecord*>(module.getModulationList());
    // Ends at a missing record, at one without a target or after 31 records, which also stops a
    // list that runs in a circle. An empty list does nothing.
    for (std::int32_t n = 0; r && r->targetModule && n < 31; ++n, r = r->nextInList)
        r->owner->applySlot(r, voice, position, record, block, 0);
}
inline void restoreAll(AM_ParameterProcessor* last, AM_AudioObject& module)
{
    // Starts at the processor given and follows the previous pointers, so those behind it are not
    // restored. Start with the last one that was applied: each puts back the value it found, and
    // that value may contain the amounts of those before it.
    for (AM_ParameterProcessor* p = last; p; p = p->getPreviousProcessor())
        p->restoreTargets(&module);
}
