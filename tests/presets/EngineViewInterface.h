#pragma once

// The editor's plug-in interface as the preset lists see it, over a real product engine:
// module and parameter look-ups and parameter writes go to the engine as the editor's
// interface sends them, state goes to and comes from the engine as a format interface hands
// it over (a module's preset through the engine's module selector), text messages travel
// through the engine's "iCom" module, and what the lists ask of the editor beyond that, and
// the engine's own reports to its boss, are recorded.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "modules/SarvoPro_AudioMan.h"

// Keeps the process-wide instance records of one test to itself.
struct EngineRecordsGuard
{
    EngineRecordsGuard() { AM_InstanceRecs::resetForTesting(); }
    ~EngineRecordsGuard()
    {
        AM_InstanceRecs::destroyPreferences();
        AM_InstanceRecs::resetForTesting();
    }
};

// An engaged product engine with its modules made.
struct ReportingEngine : SarvoPro_AudioMan
{
    ReportingEngine() : SarvoPro_AudioMan(AM_PluginDefinitions::kSarvoProId) { engage(); }
    void notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out) override
    {
        reports.push_back(message);
        SarvoPro_AudioMan::notifyBoss(mask, message, argument, out);
    }
    std::vector<std::uint32_t> reports;
};

class EngineViewInterface : public iAM_View_Interface
{
public:
    explicit EngineViewInterface(ReportingEngine& e) : engine(e) {}

    std::int32_t getNumModules() override { return engine.getNumModuleInfos(); }
    const AM_ModuleTableEntry* getModuleInfo(std::int32_t id) override { return engine.getModuleInfo(id); }
    const AM_ModuleTableEntry* getModuleByName(std::string_view name) override
    {
        for (const AM_ModuleTableEntry& m : extraModules)
            if (name == m.shortName) return &m;
        for (std::int32_t i = 0; i < engine.getNumModuleInfos(); ++i)
            if (const AM_ModuleTableEntry* m = engine.getModuleInfo(i))
                if (name == m->shortName || name == m->longName) return m;
        return nullptr;
    }
    const AM_ParamInfo* findParameterInModule(std::int32_t module, const char* name) override
    {
        return engine.findParameter(module, name);
    }
    const AM_ParamInfo* findParameter(const char* moduleName, const char* name) override
    {
        return engine.findParameter(moduleName, name);
    }
    float getParameterValue(std::int32_t position, bool) override { return engine.getParameterValue(position, false); }
    void* getParameterValueComplex(std::int32_t position, bool) override
    {
        return engine.getParameterValueComplex(position);
    }
    // The engine reads a text parameter's whole capacity: the text goes over padded.
    void setParameterString(const AM_ParamInfo& parameter, const char* text) override
    {
        std::vector<char> buffer(static_cast<std::size_t>(std::max(1.0f, parameter.maxValue)), '\0');
        if (text) std::strncpy(buffer.data(), text, buffer.size());
        buffer.back() = '\0';
        engine.setParameterValueComplex(parameter.ParamID, buffer.data(), 0);
        // The engine may report a change at once, from inside the write.
        if (onSetString) onSetString();
    }
    std::int32_t view_setParameter(std::int32_t position, const void* value) override
    {
        editorChanges.push_back(position);
        if (const AM_ParamInfo* info = engine.getParamInfo(position, false); info && value)
        {
            // A text carries its terminator; a data block is as long as its capacity.
            if (info->kind == kParamKind_Text)
                engine.setParameterValueComplex(position, value, 0);
            else if (info->kindLow() == kParamKind_Complex)
                engine.setParameterValueComplex(position, value, static_cast<std::int32_t>(info->maxValue));
            else
                engine.setParameterValue(position, *static_cast<const float*>(value), false);
        }
        return 0;
    }
    // Both record the module, a recursive request as -1 - module.
    void resendModuleParameters(std::int32_t module, bool recurse) override
    {
        resentModules.push_back(recurse ? -1 - module : module);
    }
    void republishModuleParameters(std::int32_t module, bool withSubModules) override
    {
        republishedModules.push_back(withSubModules ? -1 - module : module);
    }
    // The engine's own "0Instnc", as the editor's interface sets it.
    void setInstanceFlag(bool on) override { set("PCore", "0Instnc", on ? 1.0f : 0.0f); }

    std::vector<char>& getStateInfo(std::vector<char>& out, const char* name) override
    {
        if (onGetState) onGetState();
        out.clear();
        const ModuleSelection selection(*this, name);
        std::int32_t length = 0;
        if (const char* text = engine.getStateInfo(&length, 0, nullptr); text && length > 0)
            out.assign(text, text + length);
        return out;
    }
    void setStateInfo(const char* bytes, std::int32_t length, const char* name, std::int32_t flags) override
    {
        ++stateLoads;
        const ModuleSelection selection(*this, name);
        engine.setStateInfo(bytes, length, flags);
    }
    // The program record is the test's marker followed by the engine's state, so a file
    // written from it shows which state it was made of.
    std::vector<char>& getFxpProgram(std::vector<char>& out) override
    {
        std::vector<char> state;
        getStateInfo(state, "Presets");
        out.assign(programMarker.begin(), programMarker.end());
        out.insert(out.end(), state.begin(), state.end());
        return out;
    }
    std::vector<char>& getRepatchState(std::vector<char>& out) override
    {
        if (onGetState) onGetState();
        out.assign(repatchText.begin(), repatchText.end());
        return out;
    }
    std::int32_t getPresetFormat() override { return presetFormat; }
    void setPresetFormat(std::int32_t format) override { presetFormat = format; }
    const char* getPresetExtension() override { return presetExtension.c_str(); }
    void getProcessDescription(AM_ProcessDescription& out) override
    {
        if (!describedProduct.empty())
            std::strncpy(out.productName, describedProduct.c_str(), sizeof out.productName - 1);
    }
    void getPluginInfo(AM_ParaManPluginInfo&) override {}
    AM_AudioMan* getAudioMan() override { return &engine; }
    void sendInterComMessage(const char* addressee, const char* subject, const char* body) override
    {
        messages.push_back(std::string(addressee) + "|" + subject + "|" + body);
        if (const AM_ParamInfo* message = engine.findParameter("iCom", "iMSG"))
        {
            const std::string text = std::string("\\@") + addressee + "\\#" + subject + "\\+" + body;
            setParameterString(*message, text.c_str());
        }
    }
    ModulePresetList* findModulePresetList(const char* name) override
    {
        if (!name) return nullptr;
        if (std::strcmp(name, "Presets") == 0) return presetsList;
        const auto found = moduleLists.find(name);
        return found == moduleLists.end() ? nullptr : found->second;
    }
    void presentPresetChanged() override {}

    // A PCore text parameter as the engine holds it.
    std::string coreText(const char* name)
    {
        const AM_ParamInfo* info = engine.findParameter("PCore", name);
        const char* data = info ? static_cast<const char*>(engine.getParameterValueComplex(info->ParamID)) : nullptr;
        return data ? std::string(data, strnlen(data, static_cast<std::size_t>(info->maxValue))) : std::string("<none>");
    }
    // A parameter value by module and name.
    float value(const char* module, const char* name)
    {
        const std::int32_t id = engine.getParameterId(module, name);
        return id < 0 ? -12345.0f : engine.getParameterValue(id, false);
    }
    void set(const char* module, const char* name, float v)
    {
        const std::int32_t id = engine.getParameterId(module, name);
        if (id >= 0) engine.setParameterValue(id, v, false);
    }

    ReportingEngine& engine;
    // Records found before the engine's (a module the test adds).
    std::vector<AM_ModuleTableEntry> extraModules;
    // The editor's main list, which undo records report to.
    ModulePresetList* presetsList = nullptr;
    // The product name the engine's description carries; empty leaves the record alone.
    std::string describedProduct;
    // Module lists by module short name.
    std::map<std::string, ModulePresetList*> moduleLists;
    std::vector<std::string> messages;
    std::vector<std::int32_t> editorChanges;
    std::vector<std::int32_t> resentModules;
    std::vector<std::int32_t> republishedModules;
    std::int32_t stateLoads = 0;
    std::function<void()> onSetString;
    // Called whenever a save asks for the state.
    std::function<void()> onGetState;
    std::int32_t presetFormat = 1;
    std::string presetExtension = ".kpz";
    std::string programMarker = "CcnK";
    std::string repatchText = "<patch/>";

private:
    // A module's preset is the engine's state while its module selector names the module.
    class ModuleSelection
    {
    public:
        ModuleSelection(EngineViewInterface& i, const char* name) : plugIn(i)
        {
            if (!name || std::strcmp(name, "Presets") == 0) return;
            const AM_ModuleTableEntry* m = plugIn.getModuleByName(name);
            select = m ? plugIn.engine.getParameterId("PCore", "SelMod") : -1;
            if (select >= 0) plugIn.engine.setParameterValue(select, static_cast<float>(m->moduleIndex), false);
        }
        ~ModuleSelection()
        {
            if (select >= 0) plugIn.engine.setParameterValue(select, 0.0f, false);
        }
        ModuleSelection(const ModuleSelection&) = delete;
        ModuleSelection& operator=(const ModuleSelection&) = delete;

    private:
        EngineViewInterface& plugIn;
        std::int32_t select = -1;
    };
};

// An engine and the interface over it. Tests that look at the process-wide instance
// records keep an EngineRecordsGuard beside it.
struct EngineRig
{
    ReportingEngine engine;
    EngineViewInterface plugIn{engine};
};
