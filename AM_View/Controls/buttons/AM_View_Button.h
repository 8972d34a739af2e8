#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ActionButton.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"

class AM_View_Pane;

// The editor's on/off button (skin type "Button On-Off"). A click switches the parameter
// on port 0 between its minimum (the off value) and `onValue`; a push button is on from
// the press until the later of the release and three timer ticks. A button can also show
// and hide a client pane, drive or follow a master button (kMsg_MasterValue keeps the slaves of
// a master in step), run a GUI action of the view manager by its four-character code and
// run the button actions other controls provide, in that order. Another view may attach
// a menu delegate that is asked first on every press.
//
// The client pane, the master, the delegate and the bound actions are other controls'
// objects: the button forgets them when their control is deleted (kMsg_ControlDeleted). GUI
// thread only.
class AM_View_Button : public AM_ControlClass<AM_View_Button, AM_ViewControl>,
                       public View_ButtonActionClient,
                       public AM_View_ActionButton
{
public:
    static constexpr std::int32_t kValuePort = 0;
    static constexpr std::int32_t kMirrorPort = 1;
    static constexpr std::int32_t kContextPort = 2;
    static constexpr std::int32_t kPushTicks = 3;
    static constexpr std::size_t kTextCapacity = 128;
    static constexpr std::uint32_t kHelpAction = AM_GuiActionCode("_web");
    static constexpr std::uint32_t kUndoAction = AM_GuiActionCode("undo");
    static constexpr std::uint32_t kRedoAction = AM_GuiActionCode("redo");

    AM_View_Button(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Button() override = default;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Button On-Off", .width = 26.0f, .height = 12.0f, .labelPlacement = kLabel_BelowCentred};

    // For buttons the view manager builds itself.
    void configure(std::uint32_t actionCode, const char* text, bool pushOnly) override;
    // The hint line for the button's parameter (the given value, else the button's own),
    // its client pane's layer or its GUI action.
    void showHint(const float* value = nullptr);
    // Shows or hides the client pane as the value says.
    void updateClientPane();

    float getButtonValue() const { return value; }
    bool isOn() const { return value == onValue; }
    float getOnValue() const { return onValue; }
    void setOnValue(float v) { onValue = v; }
    float getOffValue() const { return offValue; }
    bool isPushOnly() const { return pushOnly != 0; }
    void setPushOnly(bool on) { pushOnly = on ? 1 : 0; }
    std::uint32_t getActionId() const { return actionId; }
    void setActionId(std::uint32_t c) { actionId = c; }
    AM_View_Pane* getClientPane() const { return clientPane; }
    void setClientPane(AM_View_Pane* pane) { clientPane = pane; }
    // The pane of that name in the editor's tree becomes the client pane, as the skin's
    // "clientpane" does; false (and the "WOOOPS" line) when there is none.
    bool attachClientPane(const char* paneName);
    AM_View_Button* getMaster() const { return master; }
    void setMaster(AM_View_Button* button) { master = button; }
    bool isMasterButton() const { return isMaster; }
    void setIsMaster(bool on) { isMaster = on; }
    float getBlinkFrequency() const { return blinkFreq; }
    std::int32_t getBlinkPhase() const { return blinkPhase; }
    // Not owned: the view that attaches itself detaches itself, or is forgotten when its
    // control is deleted.
    void setMenuDelegate(AM_View_MenuDelegate* delegate) { menuDelegate = delegate; }
    AM_View_MenuDelegate* getMenuDelegate() const { return menuDelegate; }
    const char* getOnText() const { return onText; }
    const char* getOffText() const { return offText; }
    void setTextSize(float size) override { textSize = size; }

    // The help menu a click on a "_web" button opens at the pointer: the maker's pages, the
    // user guide, the documentation folder, the sound-set installation, the module
    // performance meter and, with Shift (flag 1), the build information. Built at each
    // click; its callables hold copies, not the button.
    bool showHelpMenu(const vec2& point, std::uint32_t modifiers);
    void buildHelpMenu(AM_Menu::Menu& menu, std::uint32_t modifiers);
    // "<product> user guide.pdf" in the documentation folder, else its one entry whose name
    // contains "user guide.pdf"; none when there are two such entries or no folder.
    std::optional<std::filesystem::path> findUserGuide() const;
    // What "Copy Build Information" puts on the clipboard.
    std::string buildInformation() const;
    void copyBuildInformation();
    void copyCommitHash();
    // The help commands of the old menus: kind 5 with these in the high half.
    static constexpr std::int32_t kFirstHelpCommand = 616;
    static constexpr std::int32_t kLastHelpCommand = 627;
    // 621 opens the path the entry carries as its data, or the documentation folder.
    bool executeHelpCommand(std::int32_t command, const AM_MenuEntry& entry);

    // The client face.
    const char* getControlName() override { return getName(); }
    // The providing control is found in the editor's tree, so its deletion unbinds it.
    void addAction(View_ButtonAction* action) override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool mouseEnter(const vec2& point, const vec2& previous) override;
    void mouseExited(const vec2& point, const vec2& previous) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    AM_ViewControl* clone(bool siblings, AM_ViewControl* parent, float dx, float dy) override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // The edit menu's button entries after the base ones: "Push Only", "Attach Pane", the
    // GUI actions, the "Button Actions" and "Value To String", in the view manager's flat
    // menu (the edit mode's) and as a menu model.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void buildEditMenuItems(AM_Menu::Menu& menu);
    // Commands of the flat edit menu: kind 5 with these in the high half.
    static constexpr std::int32_t kEntryGuiAction = 1;
    static constexpr std::int32_t kEntryButtonAction = 2;
    static constexpr std::int32_t kEntryPushOnly = 100;

    // The parameter menu of a control's port (MIDI learn, lock, meta assignments) at the
    // point; false when nothing could be shown.
    static bool showParameterMenu(AM_ViewControl& control, const vec2& point);
    // "=== UNDO HISTORY ===" and the records of the editor's undo history, to the log.
    static void logUndoHistory(AM_ViewMan& viewMan);

private:
    bool hasParameter(std::int32_t port);
    void sendValue(std::int32_t port, float v);
    void sendToMaster(float v);
    void releasePush();
    bool paneShown() const;

    float offValue = 0.0f;
    float maxValue = 1.0f;
    float thirdValue = 0.0f;
    float value = 0.0f;
    float onValue = 1.0f;
    std::int32_t textHAlign = 1;
    std::int32_t textVAlign = 1;
    float textSize = 9.0f;
    float textVOffset = -2.0f;
    char offText[kTextCapacity] = {};
    char onText[kTextCapacity] = {};
    std::int32_t pushOnly = 0;
    std::uint32_t actionId = 0;
    AM_View_Pane* clientPane = nullptr;
    bool isMaster = false;
    AM_View_Button* master = nullptr;
    std::int32_t pushCountdown = 0;
    bool paneWatch = false;
    AM_View_MenuDelegate* menuDelegate = nullptr;
    std::uint64_t blinkStamp = 0;
    float blinkFreq = 0.0f;
    std::uint8_t blinkPhase = 0;
    std::int64_t lastBlinkIndex = 0;
    std::string hintCache;
    // One text per integer step of port 0's parameter, for hints of values not yet sent.
    std::vector<AM_Name32> valueStrings;
};
