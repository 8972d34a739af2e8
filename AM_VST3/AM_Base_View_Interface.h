#pragma once

// The layer between the editor's plug-in interface and the VST3 editor view. When the view
// manager attaches it takes its own snapshot of the engine's module and parameter records,
// so the editor's frequent look-ups never reach into the engine, and builds the map from
// the host's parameter ids to engine positions. It also does the preset-name work the
// format views share: the ".fxp" extension, a program chunk around the engine's state,
// and the preset name a host or the engine reports.
//
// The host's main (editor) thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/AM_View_Interface.h"

struct AM_ParamInfo;

class AM_Base_View_Interface : public AM_View_Interface
{
public:
    AM_Base_View_Interface();
    ~AM_Base_View_Interface() override;

    // --- the snapshot ----------------------------------------------------------------------
    // By engine position, or (automatable) by the host's id through the map; null before
    // the view manager attached.
    const AM_ParamInfo* getParamInfo(std::int32_t position, bool automatable) override;
    std::int32_t getNumParams(bool automatable) override;
    std::int32_t getNumModules() override { return moduleCount; }
    void attachViewMan(AM_ViewMan* viewMan) override;
    // The host id's engine position; -1 when the id is not mapped.
    std::int32_t mappedPosition(std::int32_t hostId) const;

    // --- presets ------------------------------------------------------------------------------
    void getPluginInfo(AM_ParaManPluginInfo& out) override;
    // The engine's maker and product names: the preset lists find their folders and their
    // library by them.
    void getProcessDescription(AM_ProcessDescription& out) override;
    // The program chunk of the published preset layout around the engine's state text;
    // empty when the engine has no state.
    std::vector<char>& getFxpProgram(std::vector<char>& out) override;
    void setExternalPresetName(const char* name) override;
    void nativePresetChanged() override;
    void presentPresetChanged() override;

    // The editor's next preset report comes from a state the editor loaded itself.
    void ignoreNextPresetNotification() { ignorePresetNotification = true; }
    bool isIgnoringNextPresetNotification() const { return ignorePresetNotification; }

    // A stored preset file name split for a list: the name before the last dot that is not
    // the first character and the extension after it (without the dot); without such a dot
    // the whole text is the name. Texts of at most 4 characters give no name.
    struct SplitName
    {
        std::string name;
        std::string extension;
    };
    static SplitName splitStoredPresetName(const std::string& text);

protected:
    // The engine position of PCore's PFile, or -1.
    std::int32_t presetFileParameter();
    // The text PFile holds in the engine (at most 256 characters); empty when it is not a
    // text parameter.
    std::string presetFileText();

private:
    void freeTables();

    AM_ParamInfo* params = nullptr;
    std::int32_t paramCount = 0;
    std::int32_t moduleCount = 0; // the records themselves are the base interface's copy
    std::int32_t* ownAutomatableMap = nullptr;
    bool ignorePresetNotification = false;
};
