#pragma once

// A plug-in interface for the preset lists over a real product engine: module and
// parameter look-ups and text parameters go to the engine as the editor's interface sends
// them, text messages through the engine's "iCom" module, and the engine's own reports to
// its boss are recorded.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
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

    // Records found before the engine's (a module the test adds).
    std::vector<AM_ModuleTableEntry> extraModules;
    std::vector<std::string> messages;

    std::int32_t getNumModules() override { return engine.getNumModuleInfos(); }
    const AM_ModuleTableEntry* getModuleInfo(std::int32_t id) override { return engine.getModuleInfo(id); }
    const AM_ModuleTableEntry* getModuleByName(std::string_view name) override
    {
        for (const AM_ModuleTableEntry& m : extraModules)
            if (name == m.shortName) return &m;
        for (std::int32_t i = 0; i < engine.getNumModuleInfos(); ++i)
            if (const AM_ModuleTableEntry* m = engine.getModuleInfo(i); m && name == m->shortName) return m;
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
    void setParameterString(const AM_ParamInfo& parameter, const char* text) override
    {
        std::vector<char> buffer(static_cast<std::size_t>(std::max(1.0f, parameter.maxValue)), '\0');
        if (text) std::strncpy(buffer.data(), text, buffer.size());
        buffer.back() = '\0';
        engine.setParameterValueComplex(parameter.ParamID, buffer.data(), 0);
    }
    std::int32_t view_setParameter(std::int32_t, const void*) override { return 0; }
    void resendModuleParameters(std::int32_t, bool) override {}
    void setInstanceFlag(bool) override {}
    std::vector<char>& getStateInfo(std::vector<char>& out, const char*) override { return out; }
    void setStateInfo(const char*, std::int32_t, const char*, std::int32_t) override {}
    std::vector<char>& getFxpProgram(std::vector<char>& out) override { return out; }
    std::int32_t getPresetFormat() override { return 1; }
    void setPresetFormat(std::int32_t) override {}
    const char* getPresetExtension() override { return ".kpz"; }
    void getProcessDescription(AM_ProcessDescription&) override {}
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
    ModulePresetList* findModulePresetList(const char*) override { return nullptr; }
    void presentPresetChanged() override {}

    // A PCore text parameter as the engine holds it.
    std::string coreText(const char* name)
    {
        const AM_ParamInfo* info = engine.findParameter("PCore", name);
        const char* data = info ? static_cast<const char*>(engine.getParameterValueComplex(info->ParamID)) : nullptr;
        return data ? std::string(data, strnlen(data, static_cast<std::size_t>(info->maxValue))) : std::string("<none>");
    }

    ReportingEngine& engine;
};

// An engaged engine and the interface over it.
struct EngineRig
{
    EngineRecordsGuard records;
    ReportingEngine engine;
    EngineViewInterface plugIn{engine};
};
