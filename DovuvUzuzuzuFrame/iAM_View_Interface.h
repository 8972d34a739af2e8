#pragma once

// What code below the editor (the preset lists and their manager) needs of the editor's
// door to the plug-in: module and parameter look-ups, text parameters, state, the preset
// format and the message queue. The editor's AM_View_Interface implements it; the preset
// lists and their tests only see this interface. Every operation runs on the editor
// thread.

#include <cstdint>
#include <string_view>
#include <vector>

struct AM_ParamInfo;
struct AM_ModuleTableEntry;
struct AM_ProcessDescription;
struct AM_ParaManPluginInfo;
class AM_AudioMan;
class ModulePresetList;
class PresetFolder;

class iAM_View_Interface
{
public:
    virtual ~iAM_View_Interface() = default;

    virtual std::int32_t getNumModules() = 0;
    // The record whose id is `id`, or null.
    virtual const AM_ModuleTableEntry* getModuleInfo(std::int32_t id) = 0;
    // The first module whose short name or one of its aliases is `name`, or null.
    virtual const AM_ModuleTableEntry* getModuleByName(std::string_view name) = 0;
    // The module's parameter whose short name or alias is `name` (case-sensitive), or null.
    virtual const AM_ParamInfo* findParameterInModule(std::int32_t module, const char* name) = 0;
    // The same, for the first module whose names match `moduleName`.
    virtual const AM_ParamInfo* findParameter(const char* moduleName, const char* name) = 0;

    virtual float getParameterValue(std::int32_t position, bool automatable) = 0;
    // The engine's data of a complex parameter (a text parameter's buffer), else null: the
    // editor's getComplexData, named like the other parameter reads of this interface.
    virtual void* getParameterValueComplex(std::int32_t position, bool automatable) = 0;
    // Sets a text parameter to a terminated copy of `text`, cut to fit its capacity.
    virtual void setParameterString(const AM_ParamInfo& parameter, const char* text) = 0;
    // A change made in the editor: `value` points to a float, or to a complex parameter's data.
    virtual std::int32_t view_setParameter(std::int32_t position, const void* value) = 0;
    // Sends the value of every shown parameter of a module (all for -1) to its controls again.
    virtual void resendModuleParameters(std::int32_t module, bool recurse) = 0;
    // Sends the current value of every host-visible parameter of a module (text parameters
    // excepted) to the host again, and with the flag those of its up to 32 sub-modules, so
    // the host shows what a module preset loaded behind its back.
    virtual void republishModuleParameters(std::int32_t module, bool withSubModules) = 0;
    virtual void setInstanceFlag(bool on) = 0;

    // The engine's state text ("Presets": the whole preset, a module's long name: that module's
    // preset); `out` stays empty when the engine has none.
    virtual std::vector<char>& getStateInfo(std::vector<char>& out, const char* name) = 0;
    virtual void setStateInfo(const char* bytes, std::int32_t length, const char* name, std::int32_t flags) = 0;
    // An FXP program record of the current state; empty where the format has none.
    virtual std::vector<char>& getFxpProgram(std::vector<char>& out) = 0;
    // The ".repatch" patch text of the current state; empty where the format has none.
    virtual std::vector<char>& getRepatchState(std::vector<char>& out)
    {
        out.clear();
        return out;
    }

    // 0 FXP program, 1 native preset text, 3 NKS, 45 patch text.
    virtual std::int32_t getPresetFormat() = 0;
    virtual void setPresetFormat(std::int32_t format) = 0;
    virtual const char* getPresetExtension() = 0;
    // Leaves the record unchanged where the format has no engine description to copy.
    virtual void getProcessDescription(AM_ProcessDescription& out) = 0;
    virtual void getPluginInfo(AM_ParaManPluginInfo& out) = 0;
    virtual AM_AudioMan* getAudioMan() = 0;

    // Refuses an addressee or subject of more than 32 characters.
    virtual void sendInterComMessage(const char* addressee, const char* subject, const char* body) = 0;

    // The kept list of that name, or null (also for an empty name).
    virtual ModulePresetList* findModulePresetList(const char* name) = 0;
    // The engine reported another preset: the "Presets" list follows it.
    virtual void presentPresetChanged() = 0;
};
