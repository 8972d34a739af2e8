#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "ObjectLibrary/AM_Name32.h"
#include "platform/AM_DropRouting.h"

class ModulePresetList;
namespace AM_DisplayInfo
{
class Progress;
}

// The editor's status line ("InfoDisplay"). Each drawing shows the first that applies of:
// a running archive task's progress, the two-line hint of the button under the pointer,
// the info line of a parameter being changed (for three seconds), the current preset's
// name (with a faint note while the engine runs an older compatibility version) and the
// "Update Available" link. A click opens its menu: the presets of the shown folder, "Init",
// and with Ctrl the MIDI controller modes, the output channel layout and the compatibility
// version. A preset file dropped on it loads, or with the copy key is copied into the
// shown folder and the copy loads. It offers the button actions "init plugin state" and
// "init plugin state confirm". GUI thread only.
class AM_View_InfoDisplay : public AM_ControlClass<AM_View_InfoDisplay, AM_FontControl>,
                            public View_AbstractButtonActionProvider,
                            public AM_DragDrop::DropTarget
{
public:
    enum Port : std::int32_t
    {
        kPortVersion = 0,
        kPortMidiLearnMode = 1,
        kPortMidiLearnType = 2,
        kPortPages = 3,
    };
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBorder = 1,
        kColourText = 2,
        kColourProgressBar = 3,
        kColourProgressText = 4,
        kColourUpdateLink = 5,
    };
    static constexpr std::int32_t kQuietTicks = 10;
    static constexpr std::int32_t kVersionPollTicks = 50;
    static constexpr std::uint32_t kCtrl = AM_Modifier::Control;
    // The copy key of a drag and the two drop effects: load, copy and load.
    static constexpr std::uint32_t kDragCopyKey = AM_DragDrop::kKeyControl;
    static constexpr std::uint32_t kEffectLoad = AM_DragDrop::kUnpack;
    static constexpr std::uint32_t kEffectCopyAndLoad = AM_DragDrop::kCopy;
    // The output layouts of "ChLay", in value order, with the outputs each needs (0: any).
    struct ChannelLayout
    {
        const char* text;
        std::int32_t outputs;
    };
    static const ChannelLayout kChannelLayouts[9];

    AM_View_InfoDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_InfoDisplay() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "InfoDisplay", .width = 200.0f, .height = 24.0f};

    // --- the init state -------------------------------------------------------------------
    // The state text the init state loads: with the user's name as author when there is one.
    static std::string initStateText(const std::string& userName);
    // One undo step: the "Presets" list forgets its preset, the engine loads the init state
    // and is told so, and the list goes back to the folders it showed.
    void loadInitState();

    // --- the menu -------------------------------------------------------------------------
    // The menu a click with these modifiers opens (Ctrl: the MIDI, channel and version parts).
    AM_Menu::Menu buildMenu(std::uint32_t modifiers);

    // --- drops ----------------------------------------------------------------------------
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag);
    bool performDrop(AM_DragDrop::Session& drag);
    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;

    // --- state ----------------------------------------------------------------------------
    // The update check hands over the address of the newer version's page.
    void setLinkText(std::string text) { linkText = std::move(text); }
    const std::string& getLinkText() const { return linkText; }
    // The preset name the display was last told of.
    const std::string& getPresetName() const { return presetName; }
    // With the skin's "presetLine": the display shows the loaded preset's name alone (the
    // init state's as "Init") and marks it "*" once the editor changed the sound since it
    // loaded (an undo step done since); no hints, info lines or progress.
    bool isPresetLine() const { return presetLine; }
    bool showsModified();
    // The name as the preset line shows it, without the mark.
    std::string presetLineName() const;
    // Whether the preset name is one of the init state's placeholders.
    bool namesInitState() const;
    // The update check found a newer version with that page: every info display of the view
    // manager whose link text differs takes it and redraws. Answers how many took it.
    static std::int32_t announceUpdatePage(AM_ViewMan& viewMan, const std::string& page);
    const AM_Rect& getLinkRect() const { return linkRect; }
    bool isOverLink() const { return overLink; }
    bool isInfoOnShow() const { return infoOnShow; }
    std::int32_t getShownInfoLine() const { return shownInfoLine; }
    std::uint32_t getInfoTypeMask() const { return infoTypeMask; }
    bool hasChannelInfo() const { return channelInfo; }
    const std::string& getHintText() const { return hintText; }
    bool hasProgressSource() const { return progress != nullptr; }
    std::int32_t getVersionCurrent() const { return versionCurrent; }
    const std::vector<AM_Name32>& getVersionModeNames() const { return versionModeNames; }
    // Moves the clock the three- and six-second rules read (tests).
    void setClockForTesting(std::function<std::chrono::steady_clock::time_point()> now)
    {
        clock = std::move(now);
    }

    // --- control operations ---------------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void visibilitySet(bool shown) override;
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    // The edit menu's own entries as actions that toggle the settings directly.
    void addEditMenuActions(AM_Menu::Menu& menu);

    // --- the action provider --------------------------------------------------------------
    std::string getProviderName() override;
    std::string getProviderTypeName() override { return typeRecord.typeName; }
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }

private:
    std::chrono::steady_clock::time_point now() const
    {
        return clock ? clock() : std::chrono::steady_clock::now();
    }
    void connectShownPorts();
    void readVersionValue();
    const AM_ParamInfo* pcoreParameter(const char* name);
    float parameterValue(const AM_ParamInfo* parameter);
    void setParameter(const AM_ParamInfo* parameter, float value);
    ModulePresetList* presetsList();
    bool presetsLibraryUsable(ModulePresetList* list);
    void addMidiSection(AM_Menu::Menu& menu, std::int32_t& count);
    void addChannelSection(AM_Menu::Menu& menu, std::int32_t& count);
    void addVersionSection(AM_Menu::Menu& menu, std::int32_t count);
    void drawProgress(AM_Context& context);
    void drawInfoLine(AM_Context& context);
    void drawIdle(AM_Context& context);
    AM_Rect lineRect(float fraction) const;
    bool pointInLink(const vec2& point) const;

    std::uint32_t infoTypeMask = 0xFFFF;
    bool channelInfo = false;
    std::int32_t shownInfoLine = 1;
    bool infoOnShow = true;
    std::chrono::steady_clock::time_point infoTime;
    std::int32_t quietTicks = kQuietTicks;
    std::string presetName;
    bool remeasure = false;
    float nameScale = 1.0f;
    std::string hintText;
    std::string hintSubText;
    std::shared_ptr<const AM_DisplayInfo::Progress> progress;
    std::string progressText;
    std::int32_t progressTotal = 0;
    std::int32_t progressIndex = 0;
    float progressPercent = 0.0f;
    std::optional<std::chrono::steady_clock::time_point> finishedSince;
    std::string linkText;
    AM_Rect linkRect{0, 0, 0, 0};
    bool overLink = false;
    std::int32_t versionMaximum = 0;
    std::int32_t versionCurrent = 0;
    std::vector<AM_Name32> versionModeNames;
    std::int32_t versionPollTicks = 0;
    std::vector<AM_Name32> midiLearnModeNames;
    float bigFontScale = 2.4f;
    float topOffset = 0.05f;
    float bottomOffset = 0.5f;
    float bigOffset = -0.1f;
    bool middleGuide = false;
    bool presetLine = false;
    // The undo step that was the last one done when the preset's name came, the step then
    // being recorded (the load's own, which joins the history or is dropped after the name
    // came), and whether the mark was drawn.
    const void* cleanStep = nullptr;
    const void* loadStep = nullptr;
    bool markShown = false;
    void drawPresetLine(AM_Context& context);
    std::function<std::chrono::steady_clock::time_point()> clock;
};
