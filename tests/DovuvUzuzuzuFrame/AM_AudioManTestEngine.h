/*
 * Gives the engine tests a small, predictable engine to run against. The engine's createModules
 * notes which of its parts already exist, adds two modules with the same four parameters, and then
 * runs an optional hook that can edit them. Each module answers queries from its own table and
 * member arrays, while the parameter values sit in a block that the module reaches through an
 * inherited pointer. A separate guard clears the shared instance records around a test.
 */
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"
#include "ObjectLibrary/AM_Name32.h"

// A small module for the engine tests: a fixed parameter table with a float in hertz, a
// list parameter with value names, a stepped int and a parameter with aliases; `sources`
// modulation sources named from `sourceNames`.
class AM_TestModule : public AM_AudioObject
{
public:
    enum : std::int32_t
    {
        kCutoff = 0,
        kMode,
        kSteps,
        kLevel,
        // Sizes the table, the parameter block and the index checks, so a new parameter goes above
        // it and needs its own init call in the constructor.
        kCount
    };

    AM_TestModule(AM_IAudioObjectEngine* engine, const char* name, std::vector<std::string> sourceNames = {})
        : AM_AudioObject(engine, name), sources(std::move(sourceNames))
    {
        numParameters = kCount;
        flags |= kAM_InCircuit; // runs in the circuit it is added to
        // Has to match sources, because getModulationSourceName indexes that vector without a
        // range check.
        numModSources = static_cast<std::int32_t>(sources.size());
        AM_ParamInfo::init(table[kCutoff], "Cutoff", "Cutoff Frequency", kParamKind_Float, 20.0f, 20000.0f,
                           1000.0f, kUnit_Hertz);
        AM_ParamInfo::init(table[kMode], "Mode", "Filter Mode", kParamKind_Int, 1.0f, 3.0f, 1.0f,
                           kUnit_Generic);
        AM_ParamInfo::init(table[kSteps], "Steps", "Steps", kParamKind_Int, 0.0f, 9.0f, 0.0f, kUnit_Generic);
        table[kSteps].flags |= kParam_ModSourceSelector;
        table[kSteps].stepMaskActive = 1;
        // Sets bits 0, 4 and 8, which makes the first word 1 + 16 + 256 = 273; the other three
        // words are cleared.
        table[kSteps].stepMask[0] = (1u << 0) | (1u << 4) | (1u << 8);
        table[kSteps].stepMask[1] = table[kSteps].stepMask[2] = table[kSteps].stepMask[3] = 0;
        AM_ParamInfo::init(table[kLevel], "Level", "Output Level", kParamKind_Float, 0.0f, 1.0f, 0.5f,
                           kUnit_Generic);
        // The flags are OR-ed in, so the selector flag given to kSteps above survives.
        for (auto& t : table)
            t.flags |= kParam_Automatable | kParam_ModTarget;
        for (std::int32_t i = 0; i < kCount; ++i)
            table[i].localIndex = i;
        modeNames[0].assign("Lowpass");
        modeNames[1].assign("Highpass");
        modeNames[2].assign("Bandpass");
    }

    std::int32_t getStateSize() override { return 16; }
    std::int32_t getParameterBlockSize() override
    {
        return static_cast<std::int32_t>(sizeof(float) * kCount);
    }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t i) override
    {
        return i >= 0 && i < kCount ? &table[i] : nullptr;
    }
    void* getParameterPointer(std::int32_t i) override
    {
        // Every parameter, the int kinds included, has a 4-byte slot: kLevel (3) starts at byte 12
        // of the 16-byte block. The result is null while there is no block or when the index is
        // out of range.
        return parameterBlock && i >= 0 && i < kCount ? parameterBlock + 4 * i : nullptr;
    }
    std::int32_t getValueNames(std::int32_t i, const AM_Name32** out) override
    {
        if (i != kMode) return AM_AudioObject::getValueNames(i, out);
        if (out) *out = modeNames;
        // The count comes back even when out is null, and it equals the number of values in the 1
        // to 3 range of kMode.
        return 3;
    }
    void getModulationSourceName(std::int32_t s, AM_ModSourceName* out) override
    {
        // Clearing the record first and copying at most size - 1 characters keeps a long name
        // terminated.
        std::memset(out, 0, sizeof *out);
        std::strncpy(out->name, sources[static_cast<std::size_t>(s)].c_str(), sizeof out->name - 1);
        out->set = 1;
    }
    std::int32_t getLatency() override { return reportedLatency; }

    AM_ParamInfo table[kCount]{};
    AM_Name32 modeNames[3];
    std::vector<std::string> sources;
    std::int32_t reportedLatency = 0;
};

// A product-like engine: the product's id and names, two test modules, and a record of
// what existed when createModules ran.
class AM_TestEngine : public AM_AudioMan
{
public:
    explicit AM_TestEngine(const char* pluginName = "TestSynth") : AM_AudioMan(nullptr, 10, 0)
    {
        setPluginId(AM_PluginDefinitions::kSarvoProId);
        std::strncpy(processDescription.pluginName, pluginName, sizeof processDescription.pluginName - 1);
        std::strncpy(processDescription.displayName, "TestSynth 0.9.0",
                     sizeof processDescription.displayName - 1);
    }

    void createModules() override
    {
        sawParaMan = paraMan != nullptr;
        sawMainCircuit = mainCircuit != nullptr;
        sawInterCom = interCom != nullptr;
        sawProcessRecord = processRecord != nullptr;
        filter = new AM_TestModule(this, "FLT: Filter", {"Env1", "Env2", "CtrlA"});
        amp = new AM_TestModule(this, "VCA: Amplifier");
        addModule(filter);
        addModule(amp);
        // Runs last, so the hook can already use filter and amp; it must be assigned before
        // createModules is called.
        if (configure) configure(*this);
    }

    // Opcode, value pairs the host callback received.
    struct Call
    {
        std::int32_t opcode;
        std::intptr_t value;
    };
    // Static, so it can be passed as a plain function pointer; context must point to a
    // std::vector<Call> that outlives the calls.
    static std::intptr_t record(std::int32_t opcode, std::intptr_t value, void* context, std::intptr_t)
    {
        static_cast<std::vector<Call>*>(context)->push_back({opcode, value});
        return 0;
    }

    // Attribute edits a product makes right after creating its modules.
    std::function<void(AM_TestEngine&)> configure;
    bool sawParaMan = false;
    bool sawMainCircuit = false;
    bool sawInterCom = false;
    // Starts true, unlike the flags above, so a false value shows that createModules ran and found
    // no process record.
    bool sawProcessRecord = true;
    AM_TestModule* filter = nullptr;
    AM_TestModule* amp = nullptr;
};

// Tables of instance records and preferences start empty in every test that uses it.
struct AM_EngineTables
{
    // Declare this before the engine in a fixture, as members are destroyed in reverse order: the
    // engine then goes first and the destructor clears the records after it.
    AM_EngineTables()
    {
        AM_InstanceRecs::resetForTesting();
        AM_AudioMan::rearmWatchdogForTesting();
    }
    ~AM_EngineTables() { AM_InstanceRecs::resetForTesting(); }
};
