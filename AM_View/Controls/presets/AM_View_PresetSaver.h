#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "platform/AM_DragDrop.h"
#include "platform/AM_DropRouting.h"

class AM_View_Interface;
class ModulePresetList;
class PresetFolder;
struct AM_ModuleTableEntry;

// The preset saver ("PresetSaver") stands for one preset list of the engine. Without a
// parameter on "MPreset" it is the patch save button: a click saves the current patch
// through a dialog, a right click opens the save-format menu. With a module preset (or the
// tuning) parameter it is a selector: a click points the browser pane at its list, a right
// click opens its context menu. Dropped preset files load into its list, and its module's
// related modules are offered as swap actions to the skin's buttons. GUI thread only.
class AM_View_PresetSaver : public AM_ControlClass<AM_View_PresetSaver, AM_FontControl>,
                            public AM_DragDrop::Receiver,
                            public AM_DragDrop::DropTarget,
                            public virtual View_AbstractButtonActionProvider
{
public:
    static constexpr std::uint32_t kShift = AM_Modifier::Shift, kRight = AM_Modifier::Secondary,
                                   kCtrl = AM_Modifier::Control, kAlt = AM_Modifier::Alt;
    enum Port : std::int32_t
    {
        kPortPreset = 0,
        kPortFormat = 1,
        kPortLockable = 2,
    };

    AM_View_PresetSaver(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_PresetSaver() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PresetSaver", .width = 26.0f, .height = 12.0f, .labelPlacement = kLabel_BelowCentred};

    // 0 patches, 2 module presets, 4 tuning files (the preset list kinds).
    std::int32_t getPresetKind();
    // Sends the text on "MPreset", cut at a whole UTF-8 character to fit the parameter's
    // block with its terminator; false without a parameter there.
    bool setStringParameterText(const std::string& text);
    void saveNativePatch();
    void saveKPZPatch();
    void saveModule();
    // Names and meta texts as typed into the dialogs: control bytes and 0x7F dropped (each
    // logged), tabs and line breaks kept, blanks trimmed at both ends.
    static std::string cleanDialogText(const std::string& text);

    AM_Menu::Menu buildFormatMenu();
    AM_Menu::Menu buildContextMenu();
    bool showFormatMenu(const vec2& point, std::uint32_t modifiers);
    bool showContextMenu(const vec2& point, std::uint32_t modifiers);
    // The whole state as clipboard text: "#pgm=" and the preset name (the line at most 63
    // bytes, cut at a whole character), a line feed and the engine state.
    void copyStateToClipboard();
    void menuCommand_LoadPresetFromClipBoard();
    // The text the state copy puts on the clipboard.
    static std::string makeStateClipboardText(const std::string& presetName, const std::vector<char>& state);
    // The name in a "#pgm=" header (at most 255 bytes, whole characters) and where the state
    // starts; none for a text shorter than the header.
    struct ParsedStateText
    {
        std::optional<std::string> name;
        std::size_t stateStart = 0;
    };
    static std::optional<ParsedStateText> parseStateClipboardText(const std::string& text);
    bool copy();
    void paste();
    void revealPresetLocation();
    // The menu text of a list entry: its name, with its sub-folder in brackets when a
    // neighbour has the same name.
    static std::string presetMenuText(ModulePresetList& list, const std::vector<class PresetListItem*>& items,
                                      std::size_t index);
    // The list's presets as menu actions, its top folder's sub-folders as sub-menus; a
    // list over several domains offers each domain as a sub-menu built so. A chosen one
    // calls back with its path; the list shows the folder it showed before.
    static void addModulePresets(AM_Menu::Menu& menu, ModulePresetList& list,
                                 const std::function<void(const std::u16string&)>& callback);

    // Button actions: one "Swap A with B" per pair of related modules of the same family.
    void getActions(std::vector<View_ButtonAction*>& list) override;
    std::string getProviderName() override;
    std::string getProviderTypeName() override { return "PresetSaver"; }
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    // The module family: the short name without its trailing instance digits and blanks.
    static std::string moduleFamilyKey(const char* shortName);
    static std::optional<std::pair<const AM_ModuleTableEntry*, const AM_ModuleTableEntry*>>
    findSwapPartner(AM_View_Interface& vi, const AM_ModuleTableEntry& module, std::int32_t listedId);
    // Exchanges the settings of the two modules in one undo step; with `remap` parameter
    // references into one module move to the same parameter of the other.
    static void swapModuleSettings(AM_ViewMan& viewMan, const AM_ModuleTableEntry& a,
                                   const AM_ModuleTableEntry& b, bool remap);

    void examine(AM_DragDrop::Session&) override {}
    void dropVerdict(AM_DragDrop::DropQuery& query, AM_DragDrop::Session& session) override;
    bool drop(AM_DragDrop::Session& session) override;
    // Drags over the editor reach the saver here: one preset file of its list loads.
    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void mouseExited(const vec2& point, const vec2& previous) override;
    void draw(AM_Context& context) override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t index, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    const std::string& getListName() const { return listName; }
    const std::string& getModuleName() const { return moduleName; }
    const std::string& getDisplayText() const { return displayText; }
    std::int32_t getFormat() const { return format; }
    AM_ViewControl* getClientPane() const { return clientPane; }
    void setClientPane(AM_ViewControl* pane) { clientPane = pane; }

private:
    ModulePresetList* findList(const std::string& name) const;
    const AM_ParamInfo* presetParameter();
    AM_ViewControl* findNamed(const char* name) const;
    void clickSelector();
    bool libraryReady(ModulePresetList* list) const;
    void ensureModulePresetList(const AM_ModuleTableEntry& module, std::uint64_t limit);

    AM_ViewControl* clientPane = nullptr;
    std::string listName = "Presets";
    std::string moduleName;
    std::string displayText = ".!.";
    std::int32_t textAlign = 1;
    std::int32_t textVAlign = 1;
    std::int32_t format = 1;
    bool openBrowserOption = true;
    bool canCopyPaste = true;
    bool canSave = true;
    std::int32_t lastSwapParameterId = -1;
};
