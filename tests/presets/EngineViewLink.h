#pragma once

// The editor's door to the plug-in as the preset lists see it, over a real product engine:
// state goes to and comes from the engine as a format interface hands it over (a module's
// preset through the engine's module selector), parameters are the engine's own, and what
// the lists ask of the editor beyond that is recorded.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "modules/SarvoPro_AudioMan.h"

class EngineViewLink : public iAM_View_Interface
{
public:
    explicit EngineViewLink(SarvoPro_AudioMan& e) : engine(e) {}

    std::int32_t getNumModules() override { return engine.getNumModuleInfos(); }
    const AM_ModuleTableEntry* getModuleInfo(std::int32_t id) override { return engine.getModuleInfo(id); }
    const AM_ModuleTableEntry* getModuleByName(std::string_view name) override
    {
        for (std::int32_t i = 0; i < engine.getNumModuleInfos(); ++i)
            if (const AM_ModuleTableEntry* m = engine.getModuleInfo(i))
                if (name == m->shortName || name == m->longName) return m;
        return nullptr;
    }
    const AM_ParamInfo* findParameterInModule(std::int32_t module, const char* name) override
    {
        const AM_ModuleTableEntry* m = engine.getModuleInfo(module);
        return m ? findParameter(m->shortName, name) : nullptr;
    }
    const AM_ParamInfo* findParameter(const char* moduleName, const char* name) override
    {
        const std::int32_t id = engine.getParameterId(moduleName, name);
        return id < 0 ? nullptr : engine.getParamInfo(id, false);
    }
    float getParameterValue(std::int32_t position, bool automatable) override
    {
        return engine.getParameterValue(position, automatable);
    }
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
        if (position == tuningParameter && value)
        {
            const auto* pitches = static_cast<const float*>(value);
            tuningTable.assign(pitches, pitches + 128);
            return 0;
        }
        if (const AM_ParamInfo* info = engine.getParamInfo(position, false); info && value)
        {
            if (info->kindLow() == kParamKind_Complex)
                engine.setParameterValueComplex(position, value, 0);
            else
                engine.setParameterValue(position, *static_cast<const float*>(value), false);
        }
        return 0;
    }
    void resendModuleParameters(std::int32_t module, bool recurse) override
    {
        resentModules.push_back(recurse ? -1 - module : module);
    }
    void setInstanceFlag(bool) override {}

    std::vector<char>& getStateInfo(std::vector<char>& out, const char* name) override
    {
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
    std::vector<char>& getFxpProgram(std::vector<char>& out) override { return out; }
    std::int32_t getPresetFormat() override { return 1; }
    void setPresetFormat(std::int32_t) override {}
    const char* getPresetExtension() override { return ".kpz"; }
    void getProcessDescription(AM_ProcessDescription&) override {}
    void getPluginInfo(AM_ParaManPluginInfo&) override {}
    AM_AudioMan* getAudioMan() override { return &engine; }
    void sendInterComMessage(const char* addressee, const char* subject, const char*) override
    {
        messages.push_back(std::string(addressee) + "|" + subject);
    }
    // The editor's main list, which undo records report to.
    ModulePresetList* presetsList = nullptr;
    ModulePresetList* findModulePresetList(const char* name) override
    {
        return name && std::strcmp(name, "Presets") == 0 ? presetsList : nullptr;
    }
    void presentPresetChanged() override {}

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

    SarvoPro_AudioMan& engine;
    std::int32_t tuningParameter = 100000; // past the engine's own parameters
    std::vector<float> tuningTable;
    std::vector<std::int32_t> editorChanges;
    std::vector<std::int32_t> resentModules;
    std::vector<std::string> messages;
    std::int32_t stateLoads = 0;
    std::function<void()> onSetString;

private:
    // A module's preset is the engine's state while its module selector names the module.
    class ModuleSelection
    {
    public:
        ModuleSelection(EngineViewLink& l, const char* name) : link(l)
        {
            if (!name || std::strcmp(name, "Presets") == 0) return;
            const AM_ModuleTableEntry* m = link.getModuleByName(name);
            select = m ? link.engine.getParameterId("PCore", "SelMod") : -1;
            if (select >= 0) link.engine.setParameterValue(select, static_cast<float>(m->moduleIndex), false);
        }
        ~ModuleSelection()
        {
            if (select >= 0) link.engine.setParameterValue(select, 0.0f, false);
        }
        ModuleSelection(const ModuleSelection&) = delete;
        ModuleSelection& operator=(const ModuleSelection&) = delete;

    private:
        EngineViewLink& link;
        std::int32_t select = -1;
    };
};

// A product engine with its modules made, for the length of a test.
struct EngineInstance
{
    EngineInstance() { engine.engage(); }
    SarvoPro_AudioMan engine{AM_PluginDefinitions::kSarvoProId};
    EngineViewLink link{engine};
};
