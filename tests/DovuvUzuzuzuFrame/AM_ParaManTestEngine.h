/*
 * Places a real AM_ParaMan in a small module tree and plays the engine around it, so tests can set
 * parameters and then look at module cells, hooks and engine calls. A test constructs the engine,
 * adds modules and their parameters, then calls setup(), which must come before any lookup because
 * the module tables are empty until then. Sets pass through the manager to the module that owns
 * the parameter, while requests the manager makes of the engine are mostly answered from public
 * fields or appended to public vectors.
 */
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_InterComObject.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_PreferencesAudio.h"

// A module with a table of parameters whose values live in the module object.
class ParaManTestModule : public AM_AudioObject
{
public:
    // Each one is held through a unique_ptr, so the addresses handed out for info and cell stay
    // valid when a later addParam makes the vector grow.
    struct Param
    {
        AM_ParamInfo info;
        float cell[16] = {}; // room for small complex blocks
        // When false, getParameterPointer answers null and the parameter has no storage in its
        // module, although its info is still listed.
        bool hasCell = true;
    };

    ParaManTestModule(AM_IAudioObjectEngine* engine, const char* name, bool container = false)
        : AM_AudioObject(engine, name)
    {
        if (container) flags |= kAM_IsContainer;
    }
    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }

    // Returns the local index, which is the position in params: the third parameter added gets 2.
    // Hooks, cellFloat and cellInt use this number, while the manager's calls take the ParamID
    // that the engine's id() looks up after setup().
    std::int32_t addParam(const char* shortName, std::uint32_t kind, float min, float max, float def,
                          std::uint32_t paramFlags, bool hasCell = true)
    {
        auto p = std::make_unique<Param>();
        AM_ParamInfo::init(p->info, shortName, shortName, static_cast<std::int32_t>(kind), min, max, def, 0);
        // Assigned after init, so the caller's flags replace whatever init left there instead of
        // being merged with it.
        p->info.flags = paramFlags;
        p->hasCell = hasCell;
        params.push_back(std::move(p));
        // Kept equal to params.size(), because the two lookups below check their index against
        // numParameters before they read the vector.
        numParameters = static_cast<std::int32_t>(params.size());
        return numParameters - 1;
    }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t k) override
    {
        return k >= 0 && k < numParameters ? &params[static_cast<std::size_t>(k)]->info : nullptr;
    }
    void* getParameterPointer(std::int32_t k) override
    {
        if (k < 0 || k >= numParameters || !params[static_cast<std::size_t>(k)]->hasCell) return nullptr;
        return params[static_cast<std::size_t>(k)]->cell;
    }
    void parameterChanged(AM_ParameterUpdate& change) override
    {
        if (recordHooks) hooks.emplace_back(change.localIndex, change.value);
    }
    void setParameterComplex(std::int32_t& k, const void* bytes, std::int32_t count) override
    {
        // The explicit count keeps zero bytes inside the data, which a plain C string conversion
        // would cut off. The bytes are copied, so the record outlives the caller's buffer; count
        // must not be negative.
        complexCalls.emplace_back(
            k, std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(count)));
    }
    // No range check here or in cellInt: k must be a local index that addParam returned. It reads
    // the cell even when hasCell is false.
    float& cellFloat(std::int32_t k) { return params[static_cast<std::size_t>(k)]->cell[0]; }
    std::int32_t cellInt(std::int32_t k)
    {
        std::int32_t v = 0;
        // Integer parameters keep their integer bits in the float array, so the bits are copied,
        // not converted. A stored 3 comes back as 3, where cellFloat would show about 4.2e-45.
        std::memcpy(&v, params[static_cast<std::size_t>(k)]->cell, 4);
        return v;
    }

    std::vector<std::unique_ptr<Param>> params;
    bool recordHooks = true; // off where hooks run on two threads or must not allocate
    std::vector<std::pair<std::int32_t, float>> hooks;
    std::vector<std::pair<std::int32_t, std::string>> complexCalls;
};

// The engine side of the manager: a module tree "main" > "PCore", "iCom", test modules,
// with module indices in tree order, and a record of everything the manager asked for.
class ParaManTestEngine : public AM_IParaManEngine
{
public:
    explicit ParaManTestEngine(std::int32_t axes = 0, std::int32_t targets = 0, std::int32_t rows = 0)
        : host(256), root(this, "main: Main Output", true)
    {
        // Filled in before the manager is created, so a getPluginInfo() call made as early as its
        // constructor already sees these values.
        info.names.maker.assign("ostra");
        info.names.product.assign("SarvoPro");
        info.names.subName.assign("Sarvo Pro");
        info.hasModSources = true;
        info.numOutputChannels = 16;
        info.defaultControllers = true;
        paraMan = new AM_ParaMan(this, axes, targets, rows);
        root.add(paraMan);
        interCom = new AM_InterComObject(this);
        root.add(interCom);
        root.setBoss(&host);
        host.addObject(&engineObject);
    }
    ~ParaManTestEngine() override
    {
        // Members are destroyed after this body, engineObject before host, so it is taken out of
        // the host first and the host never holds a pointer to a destroyed object.
        host.removeObject(&engineObject);
        delete prefs;
    }

    ParaManTestModule* addModule(const char* name)
    {
        // The new module has no place in modules or descriptors until setup() runs, so lookups by
        // module name miss it before then.
        auto* m = new ParaManTestModule(this, name);
        root.add(m);
        return m;
    }
    // Indexes the modules in tree order and sets the manager up.
    void setup()
    {
        // Starting from empty tables lets setup() run again after more modules are added. The root
        // is pushed first and so has index 0.
        modules.clear();
        modules.push_back(&root);
        // Walks the direct children of the root only; a module nested deeper would get no index.
        // The cast relies on each child being an AM_AudioObject.
        for (AM_Tree* t = root.getFirstChild(); t; t = t->getNext())
            modules.push_back(static_cast<AM_AudioObject*>(t));
        descriptors.assign(modules.size(), AM_ModuleTableEntry{});
        for (std::size_t k = 0; k < modules.size(); ++k)
        {
            modules[k]->moduleIndex = static_cast<std::int32_t>(k);
            // Copies a fixed 32 bytes, not up to the terminator, so getShortName() must point to a
            // buffer of at least that size.
            std::memcpy(descriptors[k].shortName, modules[k]->getShortName(), 32);
            descriptors[k].moduleIndex = static_cast<std::int32_t>(k);
            descriptors[k].infoValue = 0;
            for (auto& m : descriptors[k].members)
                m = -1;
        }
        // Comes last because the manager's questions about modules and descriptors are answered
        // from the two vectors filled above.
        paraMan->setupParameters();
    }
    std::int32_t id(const char* module, const char* name)
    {
        // A name that is not found gives -1, so a misspelt name shows up as an invalid id instead
        // of a null pointer access.
        const AM_ParamInfo* p = findParameter(module, name);
        return p ? p->ParamID : -1;
    }

    // --- AM_IAudioObjectEngine ---
    AM_ProcessRecord* getProcessRecord() override { return nullptr; }
    float getSampleRate() override { return 44100.0f; }
    void getModSourcesInUse(const AM_ProcessRecord*, std::uint32_t words[2]) override
    {
        words[0] = words[1] = 0;
    }
    std::int32_t findParameterIndex(std::int32_t, std::int32_t) override { return -1; }
    const AM_ParamInfo* getParamInfo(std::int32_t index, bool) override
    {
        return paraMan->getParamInfo(index);
    }
    float getParameterValue(std::int32_t index, bool) override { return paraMan->getParamValue(index); }
    void setParameterValue(std::int32_t index, float value, bool) override
    {
        // Logs only sets that arrive through the engine interface; a test that calls
        // paraMan->setParam directly leaves no entry here.
        engineSets.emplace_back(index, value);
        paraMan->setParam(index, value, 0.0f, false);
    }
    void reportParameterChange(std::int32_t) override {}
    std::int32_t* getRandomState() override { return randomState; }

    // --- AM_IParaManEngine ---
    AM_CoreProcessCells* getCoreProcessCells() override { return &processCells; }
    AM_CoreEngineCells* getCoreEngineCells() override { return &engineCells; }
    const AM_ParaManPluginInfo& getPluginInfo() override { return info; }
    const char* getHostName() override { return hostName.c_str(); }
    const char* getApiName() override { return "CLAP"; }
    std::int32_t getNumModules() override { return static_cast<std::int32_t>(modules.size()); }
    AM_AudioObject* getModule(std::int32_t k) override
    {
        return k >= 0 && k < getNumModules() ? modules[static_cast<std::size_t>(k)] : nullptr;
    }
    const AM_ModuleTableEntry* getModuleDescriptor(std::int32_t k) override
    {
        // Same index as modules. The pointer is valid until the next setup() reassigns the vector.
        return k >= 0 && k < getNumModules() ? &descriptors[static_cast<std::size_t>(k)] : nullptr;
    }
    const AM_ParamInfo* findParameter(const char* module, const char* name) override
    {
        // Searches linearly in id order and returns the first match, comparing case-sensitively.
        // The module is matched by its short name, so one created as "Osc: Oscillator" is found as
        // "Osc".
        for (std::int32_t i = 0; i < paraMan->getNumParams(); ++i)
        {
            const AM_ParamInfo* p = paraMan->getParamInfo(i);
            const AM_AudioObject* m = getModule(p->ownerIndex);
            if (m && std::strcmp(m->getShortName(), module) == 0 && std::strcmp(p->shortName, name) == 0)
                return p;
        }
        return nullptr;
    }
    void* getParameterValueComplex(std::int32_t id) override
    {
        // Goes from the global id to the owning module, then to that module's local index. The
        // answer is null for an unknown id, an owner outside the table or a parameter without a
        // cell.
        const AM_ParamInfo* p = paraMan->getParamInfo(id);
        AM_AudioObject* m = p ? getModule(p->ownerIndex) : nullptr;
        return m ? m->getParameterPointer(p->localIndex) : nullptr;
    }
    std::int32_t getNumHostParameters() override { return paraMan->getNumHostParameters(); }
    const AM_ParamInfo* getHostParamInfo(std::int32_t i) override
    {
        // Host parameters have their own numbering: i is a position in the manager's host list,
        // and the entry there is the id used to fetch the info.
        return i >= 0 && i < getNumHostParameters() ? paraMan->getParamInfo(paraMan->getHostList()[i])
                                                    : nullptr;
    }
    std::int32_t getNumModSources() override { return numModSources; }
    void modulationSourcesLaidOut(const AM_ModSourceLayout& l) override { layout = l; }
    void finishParameterSetup() override { ++finishCalls; }
    void notifyHost(std::int32_t code, std::int32_t value) override { hostCalls.emplace_back(code, value); }
    void setMatrixTarget(std::int32_t row, std::int32_t target) override
    {
        matrixTargets.emplace_back(row, target);
    }
    // The four MIDI learn calls share one list, told apart by the first number (1 start, 3 add, 0
    // forget, 4 clear), so a test can also check their order. Clearing concerns no single
    // parameter and records 0 as its id.
    void startMidiLearn(std::int32_t id) override { learnCalls.emplace_back(1, id); }
    void addMidiLearnParameter(std::int32_t id) override { learnCalls.emplace_back(3, id); }
    void forgetMidiAssignment(std::int32_t id) override { learnCalls.emplace_back(0, id); }
    void clearMidiAssignments() override { learnCalls.emplace_back(4, 0); }
    void postToBoss(std::uint32_t message, std::int32_t argument) override
    {
        posts.emplace_back(message, argument);
    }
    // Unchecked: which must be 0 or 1, and each row holds 16 floats. The override calls below
    // likewise need n from 0 to 15.
    const float* getLevels(std::int32_t which) override { return levels[which]; }
    // Sets the count afresh instead of adding to it, so repeated requests do not pile up.
    void requestMeters() override { meterCountdown = 2000; }
    std::int32_t getOverride(std::int32_t n) override { return overrides[n]; }
    void setOverride(std::int32_t n, std::int32_t v) override { overrides[n] = v; }
    AM_PreferencesAudio* getAudioPreferences() override { return prefs; }
    void setPreference(const char* key, const char* label) override
    {
        AM_PreferencesAudio::applyPreference(*this, prefs, key, label);
    }
    void messageToInterCom(const char* a, const char* s, const char* b) override
    {
        interCom->queueMessage(a, s, b);
    }
    AM_IInterComReceiver* findInterComReceiver(const char*) override { return nullptr; }
    const AM_MIDIAssign::Provider* getMidiAssignProvider() override { return provider; }
    bool mustHandToAudioThread() const noexcept override { return handToAudio.load(); }

    // The engine's part of the message flow: kMsg_InterCom reaches it as "AudioMan".
    class EngineObject : public AM_Object
    {
    public:
        explicit EngineObject(ParaManTestEngine* e) : engine(e) { flags = 0x1; }
        std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                    void*) override
        {
            // Logged before any filtering, so messages that are not acted on can be checked too.
            engine->messages.emplace_back(message, argument);
            // Decoding needs both a preferences object and a sender that carries a subject and a
            // body; the dynamic_cast skips any other sender, and the message then stays a log
            // entry only.
            if (message == kMsg_InterCom && engine->prefs)
                if (auto* m = dynamic_cast<AM_IInterComMessage*>(sender))
                    engine->prefs->decodeIntercomMessage(*engine, m->getSubject(), m->getBody());
            return 0;
        }
        ParaManTestEngine* engine;
    };

    // Declared before root, which has the host as its boss: members are destroyed in reverse
    // order, so root goes while the host still exists.
    AM_ObjectHost host;
    ParaManTestModule root;
    AM_ParaMan* paraMan = nullptr;
    AM_InterComObject* interCom = nullptr;
    EngineObject engineObject{this};
    // Plain pointers in index order, rebuilt by setup(); afterwards modules[k]->moduleIndex equals
    // k and descriptors[k] describes the same module.
    std::vector<AM_AudioObject*> modules;
    std::vector<AM_ModuleTableEntry> descriptors;
    AM_ParaManPluginInfo info;
    AM_CoreProcessCells processCells;
    AM_CoreEngineCells engineCells;
    // Deleted by the destructor, so an object assigned here must come from new and must not be
    // deleted elsewhere. While it is null, intercom messages are only logged.
    AM_PreferencesAudio* prefs = nullptr;
    const AM_MIDIAssign::Provider* provider = nullptr;
    std::string hostName = "Bitwig";
    std::atomic<bool> handToAudio{false}; // host blocks count as running
    std::int32_t numModSources = 1;
    AM_ModSourceLayout layout;
    std::int32_t finishCalls = 0;
    std::int32_t meterCountdown = 0;
    float levels[2][16] = {};
    std::int32_t overrides[16] = {};
    std::int32_t randomState[2] = {1, 2};
    // These records only grow, and setup() does not empty them. A test interested in later calls
    // clears them itself after setup.
    std::vector<std::pair<std::int32_t, float>> engineSets;
    std::vector<std::pair<std::int32_t, std::int32_t>> hostCalls, matrixTargets, learnCalls;
    std::vector<std::pair<std::uint32_t, std::int32_t>> posts, messages;
};
