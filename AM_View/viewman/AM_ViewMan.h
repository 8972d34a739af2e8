#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_DragResult.h"
#include "AM_View/viewman/AM_GuiScale.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ModifierKey.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewInputState.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "DovuvUzuzuzuFrame/AM_Object.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "ObjectLibrary/AM_ClipboardInitiator.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "platform/AM_DropRouting.h"

class AM_Colour;
class AM_Context;
class AM_Cursor;
class AM_View_EditMenus;
class AM_TimerClient;
struct AM_ParameterPort;
class AM_PreferencesView;
struct AM_PluginNames;
class AM_Graphic;
class AM_GuiObject;
class AM_ViewControl;
class AM_ViewLocalEngine;
class AM_View_Interface;
class AM_View_ControlsRegistrar;
class AM_ViewClipboard;
class AM_ClipboardSessions;
class AM_ModulationColours;
class PresetFolder;
namespace AM_Dialog
{
class Delegate;
}
namespace AM::Copy
{
class Session;
}
namespace AM::Paste
{
class Session;
}
namespace AM_Clipboard
{
class Clipboard;
}
class AM_ViewDialogService;
class AM_View_IPreferenceListener;
class AM_LayoutClient;
struct AM_ViewInstanceRecord;
struct AM_NamedValueList;
struct UIPreferenceRecord;
namespace AM_ValueToString
{
class Converter;
}

// The hub of one editor: it owns the control tree, the named colours, graphics and
// cursors, the info lines and the undo history, and it reaches the engine only through
// its plug-in interface. Every GUI object has the view host as its boss, which hands a
// notice on to the registered objects whose kind matches the mask: 512 the view manager,
// 2048 controls, 4096 graphics, 8192 colours.
//
// The control registry, the count of live view managers and the construction guard are
// shared by all editors of the process. GUI thread only.
class AM_ViewMan : public AM_Object,
                   public AM_IPreferencesStorage,
                   public AM_View_IPreferenceListener,
                   public AM_DragDrop::DropRoute,
                   private iGuiScaleHost
{
public:
    static constexpr std::uint32_t kKindViewMan = 512;
    static constexpr std::int32_t kViewHostCapacity = 20000;
    static constexpr std::int32_t kMaxLearnIds = 8;
    static constexpr std::int32_t kNumGraphicFolders = 18;
    static constexpr std::int32_t kDirtyRects = 8;

    // An editor without a plug-in (graphics and their tests).
    AM_ViewMan();
    // An editor of a plug-in instance: the interface builds its tables for it at once.
    AM_ViewMan(AM_View_Interface* viewInterface, void* platformData);
    ~AM_ViewMan() override;
    AM_ViewMan(const AM_ViewMan&) = delete;
    AM_ViewMan& operator=(const AM_ViewMan&) = delete;

    const char* getName() const override { return "ViewMan"; }
    // A message to every registered object whose kind bit is in the mask.
    void notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out) override;
    // kMsg_HostGoingAway forgets the boss, kMsg_UserPointer answers the user pointer,
    // kMsg_ReplyRequest answers the sender, kMsg_PresetChanged raises the plug-in
    // notification, kMsg_TypeKeys types a key string, kMsg_QueryErrorShown tells whether an
    // error is shown.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    void* getUserPointer() const { return userPointer; }
    void setUserPointer(void* pointer) { userPointer = pointer; }
    // A key typed into the editor with its AM_Modifier bits and the rest of a typed string,
    // which the base does not read; true when it was used (AM_ViewManInput.cpp).
    virtual bool handleKeyEvent(std::int32_t key, std::uint32_t modifiers, const char* rest);
    // The control of the error script while it is shown. Not owned.
    void setErrorMessageControl(AM_ViewControl* control) { errorMessageControl = control; }

    // --- the editor's runtime, description and folders ----------------------------------
    AM_ViewRuntime& getRuntime() { return *runtime; }
    AM_ViewStopWatch& getStopWatch() { return stopWatch; }
    // The engine's description, handed in before the editor starts: its names key the
    // preference files, the MIDI map and the shared preferences.
    // The build that opens its skin editor (default-graphics flag) also takes its keys.
    void setPluginDescription(const AM_ProcessDescription& description)
    {
        pluginDescription = description;
        input.skinEditorKeys = description.defaultGraphics != 0;
    }
    const AM_ProcessDescription& getPluginDescription() const { return pluginDescription; }
    // Folder and file paths by index: 3 scripts, 4 images, 5 fonts, 6 the main skin
    // script, 7 the editor-setup script, 8 the preferences-menu script, 9 the inject script.
    static constexpr std::int32_t kNumFolders = 10;
    void setPath(std::int32_t index, const std::wstring& path);
    void clearPath(std::int32_t index);
    // No value when the slot is unset or empty, or the index is out of range.
    std::optional<std::wstring> getPath(std::int32_t index) const;
    // Alternative skin scripts, found or declared.
    struct Theme
    {
        std::string name;
        std::wstring path;
        std::int32_t index = 0;
        bool hasEditorSetup = false;
    };
    std::vector<Theme>& getThemes() { return themes; }
    // The control "*mpm* Back Panel" under the root, shown in all layers with its subtree;
    // null when the skin has none.
    AM_ViewControl* getBackPanel();
    // What the help menu reaches outside the editor, filled in by the editor window: the
    // documentation folder (looked up when asked, none when it does not exist) and the
    // start of a sound-set installation. Unset, the entries do nothing.
    struct HelpServices
    {
        std::function<std::optional<std::filesystem::path>()> documentationFolder;
        std::function<void()> installSoundSet;
    };
    void setHelpServices(HelpServices services) { helpServices = std::move(services); }
    const HelpServices& getHelpServices() const { return helpServices; }
    bool getDrawFocusMarkers() const { return drawFocusMarkers; }
    void setDrawFocusMarkers(bool on) { drawFocusMarkers = on; }
    // The parameter records of the last ten controls clicked: 0 the newest.
    static constexpr std::int32_t kRecentPointers = 10;
    void noteRecent(const void* parameter);
    const void* getRecent(std::int32_t age) const;

    // --- preferences ------------------------------------------------------------------------
    // The record this editor shares with the other editors of its product in the process,
    // found by the description's plug-in name and made on first use; it lives until the
    // last view manager of the process goes.
    AM_ViewInstanceRecord* getInstanceRecord();
    AM_PreferencesView* getSharedPreferenceView();
    // Reads the product's preference file, then its UI preference file, into this editor.
    virtual void loadPreferences();
    // Tells the view interface the file the plug-in state's "GFile" stands at as the
    // current file of the main preset list; nothing without a view interface or the
    // parameter.
    void tellCurrentPresetFile();
    void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                       std::int32_t kind, bool write) override
    {
        storePreference(section, name, value, id, kind, write, true);
    }
    std::optional<std::string> getPreference(const char* section, const char* name, std::int32_t id) override;
    void setAuthor(const char* text) override;
    void registerListenerToPreference(const char* section, const char* name, std::int32_t id,
                                      AM_View_IPreferenceListener* listener);
    void unregisterListenerToPreference(const char* section, const char* name, std::int32_t id,
                                        AM_View_IPreferenceListener* listener);
    // --- mouse, wheel, keys, selection and drops (AM_ViewManInput.cpp) ------------------
    // Points arrive in window pixels. A press answers whether a control took the gesture
    // (the window then captures the pointer); every move is a drag, or a hover without one.
    virtual bool handleMouseDown(const vec2& point, std::uint32_t modifiers);
    virtual void handleMouseDrag(const vec2& point);
    virtual void handleMouseHover(const vec2& point);
    // After the pointer entered the control: when the control claimed no info line, the
    // status line names it (by its panel name and value) instead of going on with the
    // control before.
    void nameHoveredControl(AM_ViewControl& hit);
    virtual void handleMouseUp(const vec2& point);
    virtual void handleDoubleClick(const vec2& point, std::uint32_t modifiers);
    virtual bool takesClickAt(const vec2& point, std::uint32_t modifiers);
    // The wheel goes to the control that holds the gesture while the pointer stays on it,
    // else to the control under the pointer (in "scroll only" mode to the scroll view
    // around it, or nobody).
    virtual void handleMouseWheel(const vec2& point, std::uint32_t modifiers, float dx, float dy, bool extra);
    virtual void handleVerticalWheel(const vec2& point, std::uint32_t modifiers, float, float dy)
    {
        handleMouseWheel(point, modifiers, 0.0f, dy, false);
    }
    virtual void setWheelFocusControl(AM_ViewControl* control);
    // Ends the wheel gesture: its control hears of it and the next event starts afresh.
    void endWheelGesture();
    // Return and Escape of the in-place text entry.
    virtual bool handleTextEntryKey(std::int32_t key, std::uint32_t, std::int32_t extra);
    virtual bool forwardKeyToKeyHandler(std::int32_t key, std::uint32_t modifiers, const char* rest);
    void setKeyReceiver(AM_ViewControl* control) { input.keyReceiver = control; }
    virtual void setActiveControl(AM_ViewControl* control, std::uint8_t flag);
    AM_ViewControl* getActiveControl() const { return input.activeControl; }
    std::uint8_t getActiveControlFlag() const { return input.activeControlFlag; }
    virtual void selectControl(AM_ViewControl* control, bool select, std::int32_t extra);
    // Drags from the window go to the installed whole-editor receiver, else to the control
    // under the point; that control is the active control while the item hovers over it.
    std::uint32_t dragOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropOn(AM_DragDrop::RoutedDrop& drop) override;
    void dragLeave(AM_DragDrop::RoutedDrop& drop) override;
    void dropDone(AM_DragDrop::RoutedDrop& drop) override;
    // A receiver that takes every drag while installed (an archive operation runs); not owned.
    void setGlobalDropReceiver(AM_DragDrop::Receiver* receiver) { input.globalDropReceiver = receiver; }
    AM_DragDrop::Receiver* getGlobalDropReceiver() const { return input.globalDropReceiver; }
    // Where a drag is, in control units (a drop target that answers by the point under it).
    vec2 dropPoint(const AM_DragDrop::RoutedDrop& drop) const { return convertPoint(vec2{drop.x, drop.y}); }
    // A drag entered the editor (the first dragOver of it): it becomes the current drop
    // session. With a session hook (the editor's archive receivers) the hook's receiver, when
    // it takes the drag, is the whole-editor receiver for it; otherwise the drag goes to the
    // controls, and a receiver of an earlier drag is removed.
    using DropSessionHook = std::function<AM_DragDrop::Receiver*(AM_DragDrop::Session&)>;
    void setDropSessionHook(DropSessionHook hook) { dropSessionHook = std::move(hook); }
    virtual void startDropSession(AM_DragDrop::RoutedDrop& drop);
    bool isDragRunning() const { return input.dragRunning; }
    void setDragRunning(bool running) { input.dragRunning = running; }
    // Reloads the preset lists of the given name once a drop into one of them is over; the
    // lists live above this library, so the editor builder sets it.
    void setPresetListRefresher(std::function<void(const std::string&)> refresher)
    {
        presetListRefresher = std::move(refresher);
    }
    // Drags out of the editor: a control prepares one in its press (startDragSession);
    // once the pointer leaves the editor, or has been held kDragOutDelay and moved
    // kDragOutDistance units (across plus down) from the press, the initiator fills the
    // items and the window's runner carries them to a drop target, answering the effect
    // done. An unsteady click stays a click. A move of plain files tells the initiator; its
    // preset list reloads afterwards.
    static constexpr float kDragOutDistance = 10.0f;
    static constexpr std::chrono::milliseconds kDragOutDelay{250};
    // The clock the editor's gestures are timed by; tests give one of their own.
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
    void setTimeSource(TimeSource source) { timeSource = std::move(source); }
    std::chrono::steady_clock::time_point now() const
    {
        return timeSource ? timeSource() : std::chrono::steady_clock::now();
    }
    using DragRunner = std::function<std::uint32_t(const AM_Clipboard::Items& items, std::uint32_t allowed)>;
    void setDragRunner(DragRunner runner) { dragOut.runner = std::move(runner); }
    // Not owned; it must outlive the drag (the press that prepared it ends it otherwise).
    void startDragSession(AM_Clipboard::Initiator* initiator);
    bool isDragOutPrepared() const { return dragOut.initiator && !dragOut.running; }
    bool isDragOutRunning() const { return dragOut.running; }
    // The control whose drag is under way, while one of this editor's drags runs; drop
    // targets that take only their own kind of entries ask it for its source name.
    const AM_Clipboard::Initiator* getRunningDragSource() const
    {
        return dragOut.running ? dragOut.initiator : nullptr;
    }
    // While a drag hovers over the editor: what a drop would do, as shown beside the
    // pointer, and the label's place (view units); empty when nothing is shown.
    const std::string& getDropDescription() const { return dropLabel.text; }
    const AM_Rect& getDropDescriptionRect() const { return dropLabel.box; }
    // A Windows virtual-key code as the key code handleKeyEvent takes; 0 for none.
    virtual std::int32_t translateVirtualKey(std::int32_t virtualKey);
    std::int32_t getHideMouseOnDrag(std::int32_t request);
    // Hides (or shows) the pointer for the control's gesture as "Hide Mouse On Drag" allows,
    // when that differs from how it is now; a control that wants it hidden from its press
    // on calls this there, the drag handling calls it with what each drag step answers.
    void applyHideMouseOnDrag(AM_DragResult request, AM_ViewControl* control);
    bool isMultipleSelection() const;
    bool isResizePropagating() const { return input.propagateResize && !isMultipleSelection(); }
    // Switching edit mode on over a skin read as not editable asks for the skin to be
    // read again as editable; the GUI timer does it (rereadSkinForEditing) and then
    // switches edit mode on.
    void setEditMode(bool on);
    bool isEditableRereadPending() const { return editableRereadPending; }
    // Reads the skin of the current setup path again as editable, in the place and size
    // of the old one, so that the skin editor works on (and saves) the whole skin.
    // False when there is no skin file to read.
    bool rereadSkinForEditing();
    // Alt and Shift as keys of their own: modifier-only key events (key 0) press and
    // release them, and controls that switch by them listen (a pane's ModifierMode).
    AM_ModifierKey& getAltKey() { return altKey; }
    AM_ModifierKey& getShiftKey() { return shiftKey; }
    // "vertical & horizontal" on, "vertical only" off, else whether sideways input came.
    bool getMouseWheelMode();
    void noteHorizontalWheel() { input.horizontalWheelSeen = true; }
    // Whether a scrolling control inverts sideways scrolling ("Scroll Horizontal").
    bool getScrollHorizontal(bool isSlider);
    // Lists scroll the other way unless "Natural Scrolling" is "off" (or not stored).
    bool isNaturalScrolling();
    // The platform hides the pointer during a drag (0 shows it again).
    virtual void setCursorHidden(std::int32_t mode, AM_ViewControl* control);
    // The skin editor toggles panes by name; false when there is none of that name.
    bool togglePane(const char* name, bool raise);
    // The edit menu of a control in edit mode: the control builds and shows it.
    virtual void openEditMenu(AM_ViewControl* control, const vec2& point);
    // Edit mode snaps moved and resized edges to a grid of that spacing (0 for none).
    void setSnapGrid(float spacing) { input.snapGrid = spacing > 0.0f ? spacing : 0.0f; }
    vec2 snapPoint(const vec2& point) const;
    static constexpr std::int32_t kCloneNextModule = 17;
    static constexpr std::int32_t kNumCloningModes = 18;
    // "empty instance", "Param +1" to "Param +16", "next Module"; null outside.
    static const char* getCloningModeName(std::int32_t mode);
    // Edit-mode drags scale the control's drawing as they go.
    bool isLiveScale() const { return input.liveScale; }
    void setLiveScale(bool on) { input.liveScale = on; }
    bool getFirstClickSelectsOnly() const { return input.firstClickSelectsOnly; }
    void setFirstClickSelectsOnly(bool on) { input.firstClickSelectsOnly = on; }
    void setPropagateResize(bool on) { input.propagateResize = on; }
    std::int32_t getCloningMode() const { return input.cloningMode; }
    void setCloningMode(std::int32_t mode) { input.cloningMode = mode; }
    bool getCloneKeepsParameters() const { return input.cloneKeepsParameters; }
    void setCloneKeepsParameters(bool on) { input.cloneKeepsParameters = on; }
    bool isKeyUndoPending() const { return input.keyUndoPending; }
    void setKeyUndoPending(bool on) { input.keyUndoPending = on; }
    // A theme switch waits (index 0 or more) or drawing is off: pointer input is dropped.
    void setTimedSetupIndex(std::int32_t index) { input.timedSetupIndex = index; }
    void setAbsolutelyNoDrawing(bool on) { input.absolutelyNoDrawing = on; }
    // An editor that starts in edit mode for its own skin interprets the skin editor's keys.
    void setSkinEditorKeys(bool on) { input.skinEditorKeys = on; }
    AM_ViewInputState& getInputState() { return input; }
    const AM_ViewInputState& getInputState() const { return input; }

    // --- the editor's own preferences (AM_ViewManPreferences.cpp) -----------------------
    // The records the editor registers: the default theme's (with two themes or more),
    // then the fixed ones.
    void getUIPreferenceRecords(std::vector<const UIPreferenceRecord*>& list);
    // Creates the missing values from the records' defaults, gives every entry its value
    // list, listens to the preferences it handles and asks the engine for the audio ones;
    // then takes the wheel time-outs, animation and wheel focus modes over.
    virtual void setPreferenceUIInf();
    void preferenceChanged(const char* name, const char* value) override;
    bool isPreferenceHandled(const char* name);
    // The record's value list goes to the stored entry; a missing entry logs.
    void setPreferenceGUIInfo(const char* section, const char* name, std::int32_t id,
                              const UIPreferenceRecord& record);
    // Drops the registrations setPreferenceUIInf made (the editor closes).
    void unregisterViewsPreferenceListeners();
    const char* getAuthor();
    // "AllViews"/"KeyControl" is "YES".
    bool getKeyControl();
    void setKeyControl(bool on);
    // Reads the preferences-menu script (path 8) when the pane is missing and shows it.
    void showPreferencesPane();
    // The editor's builder wires the parts that live above this library: switching to
    // a theme by its index in the theme list, and starting the update check.
    void setThemeSelector(std::function<void(std::int32_t)> select) { themeSelector = std::move(select); }
    // The check lives with the editor, above this library (startUpdateCheck runs it).
    void setUpdateCheckStarter(std::function<void()> start) { updateCheckStarter = std::move(start); }
    // Reads the product's MIDI assignments into the shared preference view's map (made on
    // first use); false, with a log line, when the file cannot be read.
    virtual bool loadMidiAssignFile();

    // The product's named value list of that group (the modulation sources' menu among
    // them), else the one every product shares; null when there is none.
    const AM_NamedValueList* getStringFromName(const char* group) const;

    // --- text input -------------------------------------------------------------------------
    // The in-place entry opens the text dialog through this service; without one it logs
    // and stays closed. Not owned.
    void setDialogService(AM_ViewDialogService* service) { dialogService = service; }
    AM_ViewDialogService* getDialogService() const { return dialogService; }
    // A platform dialog edits the text; the base only counts and keeps the request.
    virtual void startTextInput(AM_Object* client, std::int32_t length, char* text, void* data);
    // Edits `buffer` (of `size` bytes) in the "AM_View.TextInput" dialog; the client gets
    // kMsg_TextInputDone with 0 for OK and 1 otherwise. A second request while one is open is ignored.
    virtual void startTextInputInplace(AM_Object* client, std::int32_t size, char* buffer, void* value);
    virtual void abortTextInput(bool cancelled);
    std::int32_t getTextInputCount() const { return textInputCount; }
    bool isTextEntryOpen() const { return textEntryMode != 0; }
    bool isInputBusy() const { return inputBusy; }
    void setInputBusy(bool on) { inputBusy = on; }
    void setTextInputActive(bool on) { textInputActive = on; }
    bool isTextInputActive() const { return textInputActive; }

    // --- timer and display chains ---------------------------------------------------------
    // The controls the GUI timer ticks, in tree order, and those that show display values.
    void updateTimerChain();
    void updateDisplayChain();
    AM_ViewControl* getTimerChain() const { return timerChain; }
    AM_ViewControl* getDisplayChain() const { return displayChain; }
    // Stores the number into the info line and tells the display chain (kMsg_DisplayValue).
    void setDisplayValue(std::int32_t index, std::int32_t value);
    // While the skin root shows its grid: the offset that puts point onto the grid, per
    // coordinate that lies within 8 of a grid line; true when either snapped.
    bool snapToGrid(const vec2& point, vec2& offset);
    void requestTimerChainUpdate() { timerChainUpdate = true; }
    bool isTimerChainUpdateRequested() const { return timerChainUpdate; }
    // The engine asks for every connected value to be sent to its controls again.
    void setPluginNotification() { pluginNotification = true; }
    bool isPluginNotificationPending() const { return pluginNotification; }
    void clearPluginNotification() { pluginNotification = false; }

    // The live view managers of the process.
    static std::int32_t getViewManagerCount();

    // The object counter, incremented after each call.
    std::int32_t nextObjectId() { return objectCounter++; }

    // --- registry -----------------------------------------------------------------------
    // The named colours, the control types whose classes were provided, the converters
    // and the system cursors; a second editor's registrations are logged and ignored.
    virtual void registerControlTypesAndColours();
    AM_View_ControlsRegistrar* getRegistrar() const { return registrar; }
    // A control of a registered type, at 0, 0 in its default size without bounds; null
    // (with a warning) for an unknown type.
    AM_ViewControl* createControl(const char* typeName, const AM_Rect* bounds = nullptr);
    // Lays out a default control for every shown parameter of one engine module inside
    // the parent, row by row: knobs for continuous parameters, switches for on/off ones,
    // displays for other whole numbers; each connected to its parameter, in edit mode.
    void createControlsForModule(AM_ViewControl* parent, std::int32_t module);
    void addConverter(std::unique_ptr<AM_ValueToString::Converter> converter);
    const AM_ValueToString::Converter* findConverter(const char* name) const;

    // --- colours and graphics -----------------------------------------------------------
    // The colour of that name, or null; a null name answers the first colour. The last
    // hit and a cache ordered by use spare the walk through the chain.
    AM_Colour* findColour(const char* name);
    // Takes ownership: the colour is registered with the object host and appended.
    void addColour(AM_Colour* colour);
    // The graphic of that name for the current theme, else for theme 0, or null.
    AM_Graphic* findGraphic(const char* name);
    // The graphic of that name and theme in the tree, without the cache.
    AM_Graphic* loadGraphic(const char* name, std::int32_t theme) const;
    // Takes ownership: the graphic is appended to the top level of the graphics tree.
    void addGraphic(AM_Graphic* graphic);
    AM_Graphic* getFirstGraphic() const { return graphics; }
    std::int32_t getThemeIndex() const { return themeIndex; }
    void setThemeIndex(std::int32_t index) { themeIndex = index; }
    // Forgets the caches (graphics or colours were deleted).
    void clearLookupCaches();

    static std::int32_t getNumGraphicFolders() { return kNumGraphicFolders; }
    // The folder whose name or alias is `name`, 0 when none.
    static std::int32_t findGraphicFolder(const char* name);
    static const char* getGraphicFolderName(std::int32_t number);

    // --- cursors ------------------------------------------------------------------------
    // Takes ownership unless a cursor of that name exists, in which case it is destroyed.
    void addCursor(AM_Cursor* cursor);
    AM_Cursor* getCursor(const char* name) const;
    // Takes ownership and stands in for the cursor of the same name, which is destroyed;
    // shown, the new one is shown in its place. Every user finds it under the name.
    void replaceCursor(AM_Cursor* cursor);
    // The previous cursor; the default arrow is stored as none. The window is told of
    // the change through showCursor.
    AM_Cursor* setCursor(AM_Cursor* cursor);
    // The cursor shown now; none for the default arrow.
    AM_Cursor* getCurrentCursor() const { return currentCursor; }
    // The cursor a tool names: a "System." name or a cursor of the skin by its name, and
    // the system arrow for any other name (a tool never leaves the pointer without one).
    AM_Cursor* resolveToolCursor(const char* name) const;

    // A new offscreen context of the rectangle's size at the GUI scale, owned by the caller.
    virtual std::unique_ptr<AM_Context> createOffscreenContext(const AM_Rect& rect);
    float getGuiScale() const { return guiScale; }
    void setGuiScale(float s) { guiScale = s; }

    // --- scale and gamma (AM_ViewManScale.cpp) ------------------------------------------
    // The user's size step times the display's DPI factor, fitted to the work area and
    // given to the drawing context and the host window; the "Graphics Gamma" preference.
    virtual void applyGuiScale(float scale);
    virtual void setUserScale(float scale, bool skipFitCheck);
    virtual void setDpiScale(float factor);
    const char* getScaleLabel(std::int32_t step, std::int32_t width, std::int32_t height);
    virtual void setGraphicsGamma(std::int32_t index);
    virtual std::int32_t getGraphicsGamma();
    // The gamma index bitmaps are decoded with now, without the preference's log lines.
    std::int32_t currentGraphicsGamma() const { return graphicsGammaIndex; }
    float getUserScale() const { return scaleState.getUserScale(); }
    float getDpiScale() const { return scaleState.getDpiScale(); }
    float getInverseGuiScale() const { return scaleState.getInverseGuiScale(); }
    void setBackingScale(float s) { scaleState.setBackingScale(s); }
    float getBackingScale() const { return scaleState.getBackingScale(); }
    // A second factor of skin units to pixels beside the GUI scale (the effect controls
    // draw at their product); 1 unless a platform sets it.
    float getExtraScale() const { return extraScale; }
    void setExtraScale(float s) { extraScale = s > 0.0f ? s : 1.0f; }
    // The counters and the suppress flags a caller sets around a host-given scale.
    AM_GuiScale& getScaleState() { return scaleState; }
    // The platform's drawing context; the base has none.
    virtual AM_Context* getContext() { return nullptr; }
    // The work area the editor must fit in, in pixels; the base knows none.
    virtual bool getSafeViewSize(float& width, float& height);
    // The product's UI preference table ("Graphics Gamma", the font defaults) and the
    // description its file is written for; not owned. Without one the values live only
    // in this editor.
    void setPreferenceTable(AM_PreferencesView* table, const AM_PluginNames* description);
    AM_PreferencesView* getPreferenceTable() const { return preferenceTable; }
    // A stored UI preference, or `fallback`, which is stored when the value is missing.
    std::int32_t getPreferenceInt(const char* section, const char* name, std::int32_t fallback);
    float getPreferenceFloat(const char* section, const char* name, float fallback);
    // A preference of the product's store read as a number or text; a missing one is
    // stored as `fallback` with the caller's kind (saved, listeners told) and answered.
    std::int32_t getIntPreference(const char* section, const char* name, std::int32_t id,
                                  std::int32_t fallback, std::int32_t kind);
    float getFloatPreference(const char* section, const char* name, std::int32_t id, float fallback,
                             std::int32_t kind);
    std::string getTextPreference(const char* section, const char* name, std::int32_t id,
                                  const char* fallback, std::int32_t kind);
    // The folder the font list is read from: path 5 (the data folder's "Fonts"), else the
    // one set here; empty when neither is set.
    static constexpr std::int32_t kFontsFolder = 5;
    std::string getFontsFolder() const;
    void setFontsFolderPath(const std::string& path) { fontsFolderPath = path; }
    // Edit mode: bitmaps keep an alpha channel so selection marks can show through them.
    bool isEditModeOn() const { return editModeOn; }
    void setEditModeOn(bool on) { editModeOn = on; }

    // --- popup menus (AM_ViewManMenus.cpp) ----------------------------------------------
    // The flat popup table: a control opens it, adds entries and sub-menus, and the
    // platform shows it; the chosen entry reaches the menu object shown with it, or the
    // owning control (or every selected control when the entry says so).
    static constexpr std::int32_t kMaxMenuEntries = 16384;
    static constexpr std::int32_t kMaxSubMenus = 255;
    static constexpr std::int32_t kMenuObjectCommand = 37;
    void beginPopupMenu(AM_ViewControl* owner, const vec2& point, std::int32_t kind);
    // The entry's index; 0 for a separator that would follow a separator or open the menu.
    // The icon, when given, is drawn beside the entry's text; the value never is.
    std::int32_t addPopupItem(std::int32_t subMenu, std::int32_t command, const char* text, void* value,
                              std::uint32_t flags, void* payload, AM_Graphic* icon = nullptr);
    // The new sub-menu's number (from 1; the last number is reused past 255). It is
    // addPopupSubMenu; the name stays the one the menu objects' own sub-menus share.
    std::int32_t addSubMenu(std::int32_t parent, const char* title, void* value, bool copyTitle,
                            AM_Graphic* icon = nullptr);
    void clearMenu();
    // The platform shows the table and calls finishPopupMenu with the entry chosen; the
    // base shows nothing and leaves the menu open. Showing and finishing together are
    // trackPopupMenu: X menus end in a later event, not inside one call.
    virtual void showPopupMenu(std::uint32_t mode) { (void)mode; }
    // Shows the table built since beginPopupMenu. The choice arrives through
    // finishPopupMenu, on X in a later event, so the answer only says it was shown.
    bool runMenu(std::uint32_t mode)
    {
        showPopupMenu(mode);
        return true;
    }
    // The chosen entry (0 for none) goes to menuCommand, then the table is cleared.
    void finishPopupMenu(std::int32_t chosen);
    void sortMenus();
    // Takes the menu's items over (the caller's menu is left empty), lays them into the
    // table and shows it.
    void showMenuObject(AM_Menu::Menu& menu, std::uint32_t mode);
    // Takes the menu's items over (the caller's menu is left empty) and lays them into the
    // table begun with beginPopupMenu, after the entries added so far, so a control mixes
    // its model actions with older table entries; a chosen action runs its callback, the
    // table's own entries still go to the owner.
    void addMenuActions(AM_Menu::Menu& menu);
    // Appends the menu's actions after every entry the table holds so far (a control's
    // older entries, its font entries among them, come first) and shows the table. An
    // empty menu shows the table as it is.
    bool runMenuWithActions(AM_Menu::Menu& menu, std::uint32_t mode)
    {
        addMenuActions(menu);
        return runMenu(mode);
    }
    // Answers whether an entry was chosen: a menu that runs to its end inside the show tells
    // at once; one whose choice arrives later (the base shows nothing) answers false.
    bool showMenuAt(const vec2& point, std::uint32_t mode, AM_Menu::Menu& menu);
    void showMenu(AM_Menu::Menu& menu, std::uint32_t mode) { showMenuAt(vec2{0.0f, 0.0f}, mode, menu); }
    bool menuCommand(AM_ViewControl* owner, const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                     const AM_MenuEntry& entry);
    // One sub-menu per graphic folder that holds registered graphics, each item a graphic
    // by name; folderless graphics go straight into `subMenu`.
    void addGraphicsToMenu(std::int32_t subMenu, std::int32_t command);
    // The named GUI actions a button can carry, each a four-character code and its menu
    // name, in their fixed order; built once, kept for the process.
    struct GuiAction
    {
        std::uint32_t code = 0;
        char name[32] = {};
    };
    static const std::vector<GuiAction>& getGuiActions();
    // One entry per GUI action under `subMenu`, all with `command`: the action's name as
    // text, its record as payload.
    void addGuiActionsToMenu(std::int32_t subMenu, std::int32_t command);
    // Carries out a GUI action: `text` names its target (a preset list, a path, an address)
    // or is null; codes it does not know do nothing.
    void executeGuiAction(std::uint32_t code, const char* text, std::intptr_t extra);
    // Alt held at a 'nepr' or 'pvpr' press: so many more presets step past, one per tick
    // (negative: backwards).
    std::int32_t getPresetStepCount() const { return presetStepCount; }
    void setPresetStepCount(std::int32_t count) { presetStepCount = count; }
    // The preset list of that name (none: "Presets") loads its next or previous preset.
    void loadAdjacentPreset(const char* listName, bool forward);
    bool isMenuOpen() const { return menuOpen; }
    std::int32_t getMenuItemCount() const { return menuItemCount; }
    std::int32_t getSubMenuCount() const { return subMenuCount; }
    // Entry `index` of the table (0 the main menu); null outside the used part.
    const AM_MenuEntry* getMenuEntry(std::int32_t index) const;
    AM_ViewControl* getMenuOwner() const { return menuOwner; }
    AM_Menu::Menu* getMainMenu() const { return mainMenu.get(); }

    // --- the skin editor's edit menu (AM_ViewControlEditMenu.cpp) -----------------------
    // The control whose style and size "style from" and "size from" copy; not owned.
    void setTemplateControl(AM_ViewControl* control) { templateControl = control; }
    AM_ViewControl* getTemplateControl() const { return templateControl; }
    // The graphic and the colour chosen last in an edit menu, offered first next time.
    void setCurrentGraphic(AM_Graphic* graphic) { currentGraphic = graphic; }
    AM_Graphic* getCurrentGraphic() const { return currentGraphic; }
    void setCurrentColour(AM_Colour* colour) { currentColour = colour; }
    AM_Colour* getCurrentColour() const { return currentColour; }
    // Saving the skin: saveSetup and saveControlSetup below (AM_ViewSkinSetupSave.cpp).

    // --- undo (AM_ViewManMenus.cpp) -------------------------------------------------------
    // Takes ownership: the record joins the open group, opens it, or is dropped as a
    // mergeable duplicate.
    void addUndo(AM_UndoObject* record) { undoHistory.addUndo(record); }
    // Closes the open group after a gesture: kept when something changed, then the
    // undo and redo buttons show what is possible.
    void commitUndo();
    void undo();
    void redo();
    void flushUndoHistory();
    // "UndoButton" and "RedoButton" under the root show "UndoHighlight" and
    // "RedoHighlight" in graphic slot 0 while a step can be undone or redone.
    void updateUndoButtons();
    bool isNudgeUndoPending() const { return nudgeUndoPending; }
    void setNudgeUndoPending(bool on) { nudgeUndoPending = on; }
    bool isWheelUndoPending() const { return wheelUndoPending; }
    void setWheelUndoPending(bool on) { wheelUndoPending = on; }
    AM_UndoHistory& getUndoHistory() { return undoHistory; }
    AM_ObjectHost& getObjectHost() { return objectHost; }
    // The editor's own framework engine (never the plug-in's engine).
    AM_ViewLocalEngine* getLocalAudioMan() const { return localAudioMan.get(); }
    // Reduced skin output: graphics leave out their size and scalable lines.
    bool isReducedOutput() const { return reducedOutput; }
    void setReducedOutput(bool on) { reducedOutput = on; }

    // Lines of the info display that drags fill in; null past the last line.
    static constexpr std::int32_t kInfoLines = 4;
    AM_InfoLine* getInfoLine(std::int32_t line)
    {
        return line >= 0 && line < kInfoLines ? &infoLines[line] : nullptr;
    }
    // Stores the line's state; the info display redraws the line from it.
    void setInfoLineState(std::int32_t line, std::int32_t state)
    {
        if (AM_InfoLine* l = getInfoLine(line)) l->state = state;
    }

    // --- controls -----------------------------------------------------------------------
    // Registers a control with the view host; a top-level one (nested 0) becomes the root
    // or is appended to the root's siblings, a nested one is placed by its caller.
    void addControl(AM_ViewControl* control, std::int32_t nested);
    // A control attached under another one: registered with the view host.
    void registerControl(AM_ViewControl* control);
    // A control is going: it leaves the selection list, and no inspector row shows it.
    void forgetControl(AM_ViewControl* control);
    // The inspector rows alive in this editor; each hears of every control that goes,
    // however it goes (a new skin deletes the old one without notices).
    void addInspectorRow(AM_View_EditMenus* row);
    void removeInspectorRow(AM_View_EditMenus* row);
    AM_ViewControl* getRootControl() const { return rootControl; }
    // The panel's names (AM_PanelNames) follow the controls and their labels: this revision
    // moves on whenever a control comes or goes, a label's text changes or a pane shows
    // another page, so a name looked up once holds while it stays the same.
    std::uint64_t getPanelRevision() const { return panelRevision; }
    void panelChanged() { ++panelRevision; }
    // The editor's own top pane ("editRootControl") over the editor rectangle: it becomes
    // the root, and every fresh skin root is its first child. Made once; null before.
    AM_ViewControl* createEditRootPane(const AM_Rect& rect);
    AM_ViewControl* getEditRootPane() const { return editRootPane; }
    // The product build that opens its skin editor at start: the main skin is read as
    // editable and the editor starts in edit mode.
    bool isEditModeAtStart() const { return editModeAtStart; }
    void setEditModeAtStart(bool on) { editModeAtStart = on; }
    // The first selected control of edit mode; the others follow through getNextSelected.
    AM_ViewControl* getSelection() const { return selection; }
    void setSelection(AM_ViewControl* control) { selection = control; }
    // Rebuilds the selection list from the flags, with `clicked` newly selected.
    void updateSelection(AM_ViewControl* clicked, bool clear);
    // Controls whose prototype changed follow it while this is on and at most one
    // control is selected.
    bool isEditNotificationOn() const;
    void setEditNotification(bool on) { editNotification = on; }
    bool getEditNotification() const { return editNotification; }
    bool isSkinEditingAllowed() const { return skinEditingAllowed; }
    // Opens a control's script in a script editor; there is none on this platform.
    virtual void editScript(AM_ViewControl*) {}
    void setSkinEditingAllowed(bool on) { skinEditingAllowed = on; }
    // --- drawing and overlays (AM_ViewManDraw.cpp) ----------------------------------------
    // Position in the overlay list; -1 when absent.
    std::int32_t overlayIndex(const AM_ViewControl* control) const;
    static constexpr std::int32_t kMaxOverlays = 128;
    // Lists the control above the others; with `ordered` before the first overlay of a
    // higher drawing level. A listed control moves instead of being listed twice.
    void addOverlay(AM_ViewControl* control, bool ordered, std::int32_t extra);
    bool removeOverlay(AM_ViewControl* control);
    // Nested: overlays take no part in drawing while any suspension holds (a shown
    // above-overlay pane holds one). The editor is redrawn when that starts or ends.
    void suspendOverlays(bool on);
    bool overlaysCover(const AM_Rect& rect);
    // Nothing outside the clip rectangle is collected; the exclusion rectangle (a native
    // child window) is drawn around. Null clears either.
    void setClipRect(const AM_Rect* rect);
    void setExclusionRect(const AM_Rect* rect);
    // With a rectangle: draws it now and forgets the dirty rectangles inside it. Without:
    // draws and empties every dirty rectangle.
    void draw(const AM_Rect* rect);
    void drawAll();
    // The whole root area; a new redraw generation, so cached pictures are painted anew.
    void invalidateAll();
    std::uintptr_t getRedrawGeneration() const { return redrawGeneration; }
    // Collects a rectangle to redraw; at most eight are kept, merged where that wastes little.
    virtual void invalidateRect(const AM_Rect& rect);
    const AM_Rect* getDirtyRects() const { return dirtyRects; }
    // The rectangles drawing passes have drawn so far (each band around the exclusion counts).
    std::int64_t getDrawnAreaCount() const { return drawnAreas; }

    // --- saving the skin (AM_ViewSkinSetupSave.cpp) ---------------------------------------
    // Writes the whole skin back into the script it was read from, with styles folding the
    // settings controls share. Afterwards undo cannot reach past the save, and the timer
    // chain is rebuilt. False, logged, when the old skin stays as it was.
    virtual bool saveSetup(bool withStyles);
    // Writes the controls below the container into a script of their own beside the skin.
    virtual bool saveControlSetup(AM_ViewControl* container);
    // Moves an existing skin file aside before a save replaces it and answers where it
    // went; nothing refuses the save. The editor's builder may replace the default, which
    // renames the file to "<file>.bak".
    using SkinBackup = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
    void setSkinBackup(SkinBackup backup) { skinBackup = std::move(backup); }
    const SkinBackup& getSkinBackup() const { return skinBackup; }
    // The cursors by name, in name order.
    const std::map<std::string, AM_Cursor*>& getCursors() const { return cursors; }

protected:
    // The shown cursor changed (none: the default arrow); the editor window shows it.
    virtual void showCursor(const AM_Cursor* cursor) { (void)cursor; }

public:
    // --- skin scripts (AM_ViewManSkinReader.cpp) -----------------------------------------
    // Reads and applies every line of a skin text. Objects made from a text that is not
    // editable are immutable: edit mode and the skin writer leave them alone.
    void parseSetupLine(const char* text, std::int32_t length, bool editable);
    // Reads a skin script file. An empty path with editable -1 reads the main skin (path 6)
    // as editable. With a placeholder parent every "*placeholder*" of the text names it, and
    // a text without one is not read. A file already being read, or one nested deeper than
    // kMaxScriptNesting scripts, is refused with a log line.
    void loadSetup(const std::wstring& path, std::int32_t editable, AM_ViewControl* placeholderParent);
    void loadSetupText(const char* text, bool editable, AM_ViewControl* placeholderParent);
    // The inject script (path 9) read below the placeholder parent.
    void injectSetup(bool editable, AM_ViewControl* placeholderParent);
    // The INCLUDE, ALTERNATIVE and THEME lines of the skin's own editable text, in reading
    // order and as the skin writer writes them back: what they pull in is read as not
    // editable and is no part of the saved text, so the lines themselves must stay.
    const std::vector<std::string>& getSkinReferenceLines() const { return skinReferenceLines; }
    // Called by the reader for such a line; kept only while the skin's own script (or a
    // text handed in directly) is read, not one it pulls in.
    void noteSkinReference(bool editable, std::string line);
    // Replaces the skin root by a fresh, empty one.
    void clearSetup();
    // "ObjectInstance", "Author" and "Preference" lines; other names are ignored.
    void setViewProperty(const char* name, std::int32_t id, const char* value);
    // A '.' line of a script goes to every object as kMsg_DotLine with the token count.
    void broadcastDotLine(const char* const* tokens, std::int32_t count);
    // An INCLUDE line's file, found in the scripts folder (path 3) when that is set;
    // "default" reads the skin getDefaultSkin chooses.
    virtual void loadSkin(const std::wstring& fileName);
    // The message skin that replaces an unusable one: the text (or "unspecified error"),
    // the product's name and a link to help; the text goes to the log as well. With centre
    // the message sits in the middle of the editor (AM_ViewManThemes.cpp).
    virtual void showErrorMessage(const char* text, bool centre);
    // Registers a theme; the themes of ALTERNATIVE lines have index 0.
    void addTheme(const std::wstring& path, const char* name, std::int32_t index, bool hasEditorSetup);
    const Theme* findTheme(const char* name) const;
    // --- themes (AM_ViewManThemes.cpp) ----------------------------------------------------
    // The theme at that list position, or null past the end.
    const Theme* getTheme(std::int32_t position) const;
    // The theme of the last top-level script read: a scanned theme by its whole path, a
    // declared one by its file name; null when none matches.
    const Theme* findThemeByPath() const;
    // The theme the plug-in state names (its "GFile" text); empty: none. The editor glue
    // sets it before the editor starts.
    void setStateSkinName(const std::string& name) { stateSkinName = name; }
    // The skin an editor opens with: the theme the state names, else the one of
    // "AllViews"/"DefaultSkin", else the default theme file. Fills the path (a declared
    // theme's relative to the scripts folder) and answers the theme's index.
    virtual std::int32_t getDefaultSkin(std::wstring& path);
    // The theme the default theme file names, when the file exists and a theme matches.
    bool resolveDefaultSkinName(std::string& name);
    // The value "DefaultSkin" starts with when the preferences hold none.
    std::string firstDefaultSkinValue();
    // "<product file name>default.txt".
    std::string getDefaultThemeFileName() const;
    // Writes the default theme file for the theme in use; false (logged) when there is
    // nothing to write or the file cannot be written.
    virtual bool makeCurrentSkinDefault();
    // Replaces the skin by the theme at that list position, fits the editor to it and
    // redraws; nothing for a position past the end.
    virtual void switchTheme(std::int32_t position);
    // Moves the skin's first control to the editor's origin and gives the skin root and
    // the root its size; the editor rectangle becomes that size times the GUI scale.
    // False when the skin has no control.
    bool fitEditorToSkin(AM_Rect& editorRect);
    // Reads the module performance meter's script unless the skin brings its own.
    void addBackPanelIfMissing(bool editable);
    // The address the message skin's link opens and the support address it names.
    void setSupportAddresses(const std::string& faqAddress, const std::string& supportMail);
    // The container the skin's controls live under: the root control unless one was made.
    AM_ViewControl* getSkinRoot() const;
    const std::wstring& getCurrentSetupPath() const { return currentSetupPath; }
    const std::wstring& getLastScriptPath() const { return lastScriptPath; }
    std::int32_t getObjectCounter() const { return objectCounter; }
    std::int32_t getOverlaysSuspended() const { return overlaysSuspended; }
    static constexpr std::int32_t kMaxScriptNesting = 16;
    // Edit mode draws the eight resize handles of a selected control while this is on.
    bool getShowResizeHandles() const { return showResizeHandles; }
    void setShowResizeHandles(bool on) { showResizeHandles = on; }

    // --- the GUI timer (AM_ViewTimer.cpp) ---------------------------------------------------
    // One tick: engine messages, posted and deferred work, animations, timer clients and
    // the timer chain, then the redraw of what changed.
    virtual void handleTimer();
    // The port's exec entries go to the deferred queue: at once on the editor thread,
    // through the lock-free ring from any other thread.
    void addParameterPortExec(AM_ParameterPort& port);
    // A client whose tick answers false leaves after the pass it answered in.
    void registerClient(AM_TimerClient* client);
    void unregisterClient(AM_TimerClient* client);
    std::size_t getClientCount() const { return clients.size(); }
    // Runs `task` from the timer until it answers true.
    void addDeferredTask(std::function<bool()> task);
    // Set while the editor is being deleted: a tick then does nothing.
    void setDeleting(bool on) { deleting = on; }
    bool isInTimerTick() const { return inTimerTick; }
    // The next tick has the plug-in interface mirror the modulator-usage bits onto their
    // switches and tell the controls; a forced request stays forced until then.
    void requestInterfaceSync(bool force, std::int32_t value);
    bool isInterfaceSyncPending() const { return pendingInterfaceUpdate; }
    // applyGuiScale runs with the current scale once that many ticks have passed.
    void setScaleCountdown(std::int32_t ticks) { scaleCountdown = ticks > 0 ? ticks : 0; }
    std::int32_t getScaleCountdown() const { return scaleCountdown; }
    // The background image loader. The tick starts it while loading is enabled and asked for
    // and its run flag can be claimed; after colour-profile changes it first unloads the
    // graphics so they decode again. `start` runs the loader with the flag already claimed
    // and answers false when it could not (the flag is then released again).
    void setImageLoaderStart(std::function<bool()> start) { imageLoaderStart = std::move(start); }
    void setImageLoadEnabled(bool on) { imageLoadEnabled = on; }
    bool isImageLoadEnabled() const { return imageLoadEnabled; }
    bool isImageLoadPending() const { return imageLoadPending; }
    // Start-up: only the process's one editor loads in the background; a second one finds
    // the images decoded through the shared pixel maps.
    void requestImageLoadIfOnlyEditor()
    {
        if (getViewManagerCount() == 1) imageLoadPending = imageLoadEnabled;
    }
    // The display's colour profile changed: the graphics decode again, in the background.
    void noteColourProfileChanged();
    std::int32_t getColourProfileUpdates() const { return colourProfileUpdates; }
    // Set while the loader runs; the loader clears it when it ends or is stopped.
    std::atomic<bool>& imageLoaderRunFlag() { return imageLoaderRunning; }
    // Whether the editor must be drawn again once the loader ends (set by a start); the
    // loader's end takes it. The loader's thread itself (imageLoaderThread) is the editor's,
    // beside its loader: it decodes the software renderer's bitmaps, which this library
    // does not see.
    void requestRedrawAfterImages() { redrawAfterImages.store(true); }
    bool takeRedrawAfterImages() { return redrawAfterImages.exchange(false); }

    // --- the plug-in side ---------------------------------------------------------------
    // Attaches the editor's door to the plug-in; the interface builds its tables for this
    // view manager at once. Not owned.
    void attachViewInterface(AM_View_Interface* viewInterface);
    AM_View_Interface* getViewInterface() const { return viewInterface; }
    // Set while the editor shuts down: changes arriving then are dropped.
    bool isClosing() const { return closing; }
    void setClosing(bool on) { closing = on; }
    // The top of the control tree that named messages are delivered into; the root
    // control unless another one was set. Not owned.
    AM_GuiObject* getRootView() const;
    void setRootView(AM_GuiObject* view) { rootView = view; }
    // "UI_op" before this editor opened.
    std::int32_t getUiOpenCount() const { return uiOpenCount; }
    std::int32_t getComplexUpdateParameter() const { return complexUpdateParameter; }

    // Layout clients (not owned): a client stays registered until it removes itself, and
    // one added twice is called once. runLayoutClients calls each in registration order; a
    // client may add or remove clients meanwhile (a removed one is not called any more).
    void addListener(AM_LayoutClient* client);
    void removeListener(AM_LayoutClient* client);
    void runLayoutClients();
    const std::vector<AM_LayoutClient*>& getListeners() const { return listeners; }

    // A message addressed to "ViewMan": audio preference reports, the latency, missing
    // wavetable and warning notices (shown from a deferred task, outside the poll), and
    // the clipboard requests (AM_ViewManEngineMessages.cpp).
    virtual void receiveCom(const char* subject, const char* body);
    // The system clipboard; not owned. Without one, copies are dropped and pastes are empty,
    // and the copy and paste sessions stay on the module clipboard.
    void setClipboard(AM_ViewClipboard* c);
    AM_ViewClipboard* getClipboard() const { return clipboard; }
    // The module clipboard and the shared sessions on it (AM_ViewManServices.cpp): while
    // some user holds a session, every request answers that one; a commit is published on
    // the system clipboard, and a paste session reads it back when another program copied.
    std::shared_ptr<AM::Copy::Session> getCopySession();
    std::shared_ptr<AM::Paste::Session> getPasteSession();
    // Remembers the system clipboard's sequence number as the one the module clipboard
    // holds, and answers it; a paste session reads the system clipboard again once it differs.
    virtual std::uint64_t noteClipboardSequence();
    AM_Clipboard::Clipboard& getModuleClipboard();
    // Every format key of every entry of the module clipboard's items.
    std::vector<std::int32_t> collectClipboardFormats() const;
    // The skin's colour for the modulation source that parameter shows at that value:
    // prefix + its display text, without a trailing number, else prefix + "Default";
    // null when none fits. Answers are kept for the editor's life.
    AM_Colour* getModulationColour(std::int32_t parameter, float value, const std::string& prefix);
    AM_Colour* getModColour(std::int32_t parameter, float value)
    {
        return getModulationColour(parameter, value, "ModColour_");
    }
    AM_Colour* getModHighlightColour(std::int32_t parameter, float value)
    {
        return getModulationColour(parameter, value, "ModHighlightColour_");
    }
    // The colour the colour editors chose last; colours stay registered until the editor
    // closes, so the pointer never dangles.
    AM_Colour* getLastAssignedColour() const { return lastAssignedColour; }
    void setLastAssignedColour(AM_Colour* c) { lastAssignedColour = c; }
    // Stores a preference without telling its listeners (a value the engine reported
    // must not be sent back to it).
    void setPreferenceQuiet(const char* section, const char* name, const char* value, std::int32_t id,
                            std::int32_t kind, bool write)
    {
        storePreference(section, name, value, id, kind, write, false);
    }
    // Both of the above: with notify the preference's listeners hear of the change.
    void storePreference(const char* section, const char* name, const char* value, std::int32_t id,
                         std::int32_t kind, bool write, bool notify);
    // Longest clipboard text a reply may carry at most, whatever one message holds.
    static constexpr std::size_t kMaxClipboardText = 959;
    // A modulation source or selector changed: modulator displays need a refresh.
    virtual void modulatorParameterChanged(std::int32_t position);
    // The engine's activity light.
    virtual void setLedValue(float value);
    // Shows the editor page of that name ("#page2").
    virtual void selectPage(const char* pageName);
    // Shows a filled info line: the displays of the display chain hear of it (kMsg_DisplayValue).
    virtual void showInfoLine(std::int32_t line);
    // The engine module whose "Vers" parameter names the compatibility version the status
    // line shows and offers; empty when the product has none.
    const std::string& getVersionModuleName() const { return versionModuleName; }
    void setVersionModuleName(std::string name) { versionModuleName = std::move(name); }
    virtual void clearMidiLearnSelection() { clearMidiLearnSet(); }
    // 0 plain value texts, 1 the alternative text as secondary text, 2 the alternative alone.
    std::int32_t getParameterValuesPreference() const { return parameterValuesPreference; }
    void setParameterValuesPreference(std::int32_t value) { parameterValuesPreference = value; }
    // The preset list rereads its current preset's name on the next tick.
    bool isPresetRefreshPending() const { return presetRefresh; }
    void setPresetRefresh(bool on) { presetRefresh = on; }

    // --- the current preset (AM_ViewManPresets.cpp) ----------------------------------------
    // The engine, the host or undo changed the preset behind the editor's back.
    void markPresetChanged() { presetChanged = true; }
    bool isPresetChanged() const { return presetChanged; }
    void clearPresetChanged() { presetChanged = false; }
    // Message 64, pointer the "Presets" list's current preset name (a std::string, as the
    // lists post it), to the first control of the display chain, which hands it along.
    virtual void handlePresetNameChanged();
    // The host hears every module's values again on the next tick.
    void requestParameterRefresh() { parameterRefresh = true; }
    bool isParameterRefreshPending() const { return parameterRefresh; }

    // --- MIDI learn: commands to the engine through the core's learn parameter ----------
    void clearMidiLearnSet();
    void stopMidiLearn();
    void midiLearn(std::int32_t id);
    // Keeps at most eight ids, but always sends the command.
    void midiLearnAdd(std::int32_t id);
    void midiUnlearn(std::int32_t id);
    void clearAllMidiAssigns();
    bool isSelectedId(std::int32_t id) const;
    void setSelectedId(std::int32_t id);
    std::int32_t getSelectedIdCount() const { return selectedCount; }

    // Broadcasts the highlighted modulation source to the controls (kMsg_HighlightByName).
    void setHighlightedModSource(const char* name, AM_ViewControl* object);
    const std::string& getHighlightedModSource() const { return highlightedModSource; }
    // The editor's current module is the highlighted source: making a module current is
    // that broadcast (kMsg_HighlightByName) under the name the controls know it by.
    void selectModule(const char* name, AM_ViewControl* rack) { setHighlightedModSource(name, rack); }

    // --- presets, archives, dialogs and the blocker pane (AM_ViewManShared.cpp) -----------
    // The root folder of the interface's "Presets" list (through its list access); null
    // without the list.
    PresetFolder* getPresetsFolder();
    // False while the "Presets" list's library is ready; true while it scans or installs,
    // and without the list or its library. Drops that write into the library read true as
    // "not now".
    bool isPresetsFolderEditable();
    // True while the whole-editor drop receiver still runs the task a drop started (the
    // sound-set receiver installing).
    bool isArchiveOperationRunning() const;
    // Drop targets that write presets or samples take nothing now: a sound set installs, or
    // the "Presets" library of an existing list scans.
    bool dropsBlocked();
    // What the product's preset reader makes of a file: its file type (0: none of ours) and
    // the two texts it found (the product and the module it was made for). The editor's
    // builder sets it: the reader lives with the preset lists, above this library.
    struct PresetFileType
    {
        std::int32_t type = 0;
        std::string first;
        std::string second;
    };
    using PresetFileTyper = std::function<PresetFileType(const std::filesystem::path&)>;
    void setPresetFileTyper(PresetFileTyper typer) { presetFileTyper = std::move(typer); }
    // Drag items for preset files: one per path the typer knows, carrying the path under its
    // file type, an empty "DropSource" and the two texts (format keys 29 and 30) where
    // found. Answers how many it appended; none without a typer.
    static constexpr std::int32_t kFirstTypeTextKey = 29;
    static constexpr std::int32_t kSecondTypeTextKey = 30;
    std::int32_t makePresetDragItems(const std::vector<std::u16string>& paths, AM_Clipboard::Items& items);
    // The layout delegate of the dialog open now. A dialog that opens takes the place of the
    // one before, whose delegate goes; one that ends lets its own go. Shared, not owned
    // alone: on X a replaced dialog's modal loop is still unwinding on the stack when the
    // next one opens, and its delegate must last until the loop returns.
    void setDialogDelegate(std::shared_ptr<AM_Dialog::Delegate> delegate);
    void releaseDialogDelegate();
    AM_Dialog::Delegate* getDialogDelegate() const { return dialogDelegate.get(); }
    // "ModalMessageBlockerPane": a translucent pane over the skin, drawn above it in every
    // layer, that no edit selects; made on first use below the root and hidden until shown.
    // Null while the root has no skin to cover.
    AM_ViewControl* getModalBlockerPane();
    // Starts the update check (the editor's builder provides it); the editor's start-up and
    // "Update Check" switched "On" call it, and the check itself asks at most once.
    void startUpdateCheck()
    {
        if (updateCheckStarter) updateCheckStarter();
    }

    // Titles of the buttons of a set of MessageBoxButtons: "OK", "Cancel", "Yes", "No", in
    // this order.
    static std::vector<std::string> messageBoxButtonTitles(std::int32_t buttons);
    // The MessageBoxButtons value of the button pressed; 0 when the box was closed otherwise.
    static std::int32_t showMessageBoxText(const std::string& title, const std::string& text,
                                           std::int32_t buttons, std::int32_t icon);

protected:
    // 0 no entry, 1 the in-place field, 2 and 4 the platform's dialogs.
    void setTextEntryMode(std::int32_t mode) { textEntryMode = mode; }
    std::int32_t getTextEntryMode() const { return textEntryMode; }

private:
    template <class T>
    struct LookupCache
    {
        struct Entry
        {
            T* object;
            std::int32_t uses;
        };
        T* last = nullptr;
        std::vector<Entry> entries;
        // Moves often used entries forward while it searches.
        T* find(const char* name, bool sortWhenSkewed);
        void add(T* object);
    };

    void sendLearnCommand(std::int32_t value, std::int32_t command);
    // Sends the clipboard's text to the object named in a request.
    void answerClipboardRequest(const std::string& addressee);
    static void releaseInstanceRecords();
    void construct(void* platformData);

    AM_View_Interface* viewInterface = nullptr;
    AM_View_ControlsRegistrar* registrar = nullptr;
    std::unique_ptr<AM_ViewRuntime> runtime;
    AM_ViewStopWatch stopWatch;
    AM_ProcessDescription pluginDescription{};
    std::optional<std::wstring> folders[kNumFolders];
    std::vector<Theme> themes;
    bool drawFocusMarkers = true;
    const void* recentPointers[kRecentPointers] = {};
    std::uint32_t recentCount = 0;
    AM_ViewDialogService* dialogService = nullptr;
    AM_ViewClipboard* clipboard = nullptr;
    HelpServices helpServices;
    std::unique_ptr<AM_ClipboardSessions> clipboardSessions;
    std::vector<AM_LayoutClient*> listeners;
    DropSessionHook dropSessionHook;
    std::optional<std::uint64_t> clipboardSequence; // none: the system clipboard was never read
    std::unique_ptr<AM_ModulationColours> modulationColours;
    AM_Colour* lastAssignedColour = nullptr;
    // Shared with a dialog that may answer after the editor closed.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::int32_t textEntryMode = 0;
    std::int32_t textInputCount = 0;
    AM_Object* textInputClient = nullptr;
    std::int32_t textInputLength = 0;
    char* textInputText = nullptr;
    void* textInputData = nullptr;
    bool inputBusy = false;
    bool textInputActive = false;
    void* userPointer = nullptr;
    AM_ViewControl* errorMessageControl = nullptr;
    AM_ViewControl* timerChain = nullptr;
    AM_ViewControl* displayChain = nullptr;
    std::string versionModuleName;
    bool timerChainUpdate = false;
    bool pluginNotification = false;
    AM_GuiObject* rootView = nullptr;
    AM_ViewControl* rootControl = nullptr;
    AM_ViewControl* selection = nullptr;
    bool closing = false;
    bool presetRefresh = false;
    bool presetChanged = false;
    bool parameterRefresh = false;
    void republishAllModules();
    bool editNotification = false;
    bool skinEditingAllowed = true;
    std::int32_t parameterValuesPreference = 0;
    std::int32_t uiOpenCount = 0;
    std::int32_t complexUpdateParameter = -1;
    std::int32_t themeIndex = 0;
    std::int32_t selectedIds[kMaxLearnIds] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t selectedCount = 0;
    std::string highlightedModSource;
    AM_ObjectHost objectHost{kViewHostCapacity};
    std::unique_ptr<AM_ViewLocalEngine> localAudioMan; // registered under objectHost
    AM_UndoHistory undoHistory;
    bool nudgeUndoPending = false;
    bool wheelUndoPending = false;
    std::vector<AM_MenuEntry> menuEntries;
    std::int32_t menuItemCount = 0;
    std::int32_t subMenuCount = 0;
    bool lastWasSeparator = true;
    AM_ViewControl* menuOwner = nullptr;
    vec2 menuPoint{0.0f, 0.0f};
    bool menuOpen = false;
    std::unique_ptr<AM_Menu::Menu> mainMenu;
    std::int32_t menuDispatchDepth = 0;
    // Whether the last finished menu had an entry chosen (showMenuAt's answer).
    bool menuEntryChosen = false;
    std::vector<std::unique_ptr<AM_Menu::Menu>> retiredMenus;
    std::int32_t nextMenuEntry();
    void replaceMainMenu(std::unique_ptr<AM_Menu::Menu> next);
    AM_Colour* colours = nullptr;
    AM_Graphic* graphics = nullptr;
    AM_Graphic* lastGraphicAdded = nullptr;
    LookupCache<AM_Graphic> graphicCache;
    LookupCache<AM_Colour> colourCache;
    std::map<std::string, AM_Cursor*> cursors;
    AM_Cursor* currentCursor = nullptr;
    SkinBackup skinBackup;
    std::int32_t presetStepCount = 0;
    AM_Rect dirtyRects[kDirtyRects] = {};
    bool dirtyRectsStarted = false;
    float guiScale = 1.0f;
    std::int32_t objectCounter = 1;
    bool reducedOutput = false;
    AM_InfoLine infoLines[kInfoLines];
    std::string stateSkinName;
    std::string faqAddress = "https://www.ostra.example/fwd/no-gui";
    std::string supportMail = "support@ostra.example";
    // The skin reader's state (AM_ViewManSkinReader.cpp).
    std::wstring currentSetupPath;
    AM_ModifierKey altKey;
    AM_ModifierKey shiftKey;
    std::wstring lastScriptPath;
    AM_ViewControl* skinRoot = nullptr;
    std::int32_t overlaysSuspended = 0;
    std::vector<std::wstring> scriptsBeingRead;
    std::vector<std::string> skinReferenceLines;
    // The outermost script being read is the default theme file, whose one line names the
    // skin to read.
    bool readingDefaultThemeFile() const;
    std::vector<AM_View_EditMenus*> inspectorRows;
    bool showResizeHandles = true;
    AM_Rect clipRect{};
    AM_Rect exclusionRect{};
    std::vector<AM_ViewControl*> overlays;
    std::uintptr_t redrawGeneration = 0;
    std::uint64_t panelRevision = 0;
    std::vector<std::int32_t> overlayTable;
    std::int32_t drawStartSlot = 0;
    std::int64_t drawnAreas = 0;
    // The GUI timer's state (AM_ViewTimer.cpp).
    std::vector<AM_TimerClient*> clients;
    std::vector<AM_TimerClient*> clientsToRemove;
    bool iteratingClients = false;
    bool deleting = false;
    bool inTimerTick = false;
    bool pendingInterfaceUpdate = false;
    bool pendingInterfaceFlag = false;
    std::int32_t pendingInterfaceValue = -1;
    std::int32_t scaleCountdown = 0;
    bool imageLoadEnabled = true;
    bool imageLoadPending = false;
    std::atomic<bool> imageLoaderRunning{false};
    std::atomic<bool> redrawAfterImages{false};
    std::int32_t colourProfileUpdates = 0;
    std::function<bool()> imageLoaderStart;
    void startImageLoaderIfAsked();
    AM_ViewControl* editRootPane = nullptr;
    bool editModeAtStart = false;

    // iGuiScaleHost, in AM_ViewManScale.cpp.
    bool topViewSize(float& width, float& height) override;
    bool hasPluginInterface() override { return viewInterface != nullptr; }
    bool safeViewSize(float& width, float& height) override { return getSafeViewSize(width, height); }
    void guiScaleSet(float scale) override { guiScale = scale; }
    AM_Context* drawingContext() override { return getContext(); }
    void requestHostResize(std::int32_t width, std::int32_t height) override;
    void scaleChanged() override;
    void redrawAll() override;
    const char* storedGraphicsGamma() override;
    void storeGraphicsGamma(const char* text) override;
    bool reloadGraphics() override;
    bool hasProductPreferences() const;
    const char* storedPreference(const char* section, const char* name);
    void storePreference(const char* section, const char* name, const char* value);

    AM_GuiScale scaleState{*this};
    AM_PreferencesView* preferenceTable = nullptr;
    const AM_PluginNames* preferenceDescription = nullptr;
    // Values stored while no preference table is attached, by "section/name".
    std::map<std::string, std::string> localPreferences;
    std::string fontsFolderPath;
    float extraScale = 1.0f;
    std::int32_t graphicsGammaIndex = AM_GuiScale::kGammaNeutral;
    // The preferences setPreferenceUIInf listens to, by section, name and record id: unregistering takes the
    // same three the registration gave.
    struct ListenedPreference
    {
        std::string section;
        std::string name;
        std::int32_t id = 0;
        bool operator==(const ListenedPreference&) const = default;
    };
    std::vector<ListenedPreference> listenedPreferences;
    std::function<void(const std::string&)> presetListRefresher;
    TimeSource timeSource;
    struct DragOutState
    {
        AM_Clipboard::Initiator* initiator = nullptr;
        vec2 start{};
        std::chrono::steady_clock::time_point pressed{};
        bool running = false;
        bool droppedHere = false;
        // The initiator's effects; over this editor the drag offers no others.
        std::uint32_t allowed = 0;
        AM_Clipboard::Items items;
        DragRunner runner;
    } dragOut;
    struct DropLabel
    {
        std::string text;
        AM_Rect box{};
    } dropLabel;
    void runDragOut(const vec2& point);
    void showDropDescription(const AM_DragDrop::RoutedDrop& drop);
    void hideDropDescription();
    void drawDropDescription(AM_Context& context, const AM_Rect& dirty);
    AM_ViewInputState input;
    // Window pixels to control units, rounded.
    vec2 convertPoint(const vec2& point) const;
    bool inExclusion(const vec2& point) const;
    // The skin editor's own keys; false when the key is not one of them.
    bool handleSkinEditorKey(std::int32_t key, std::uint32_t modifiers, bool& handled);
    bool moveKeyFocus(std::int32_t key, std::uint32_t modifiers);
    void finishKey();
    // A control that goes is no longer the target of any gesture, hover or focus.
    void forgetInputControl(const AM_ViewControl* control);
    std::function<void(std::int32_t)> themeSelector;
    std::function<void()> updateCheckStarter;
    PresetFileTyper presetFileTyper;
    std::shared_ptr<AM_Dialog::Delegate> dialogDelegate;
    AM_ViewControl* templateControl = nullptr;
    AM_Graphic* currentGraphic = nullptr;
    AM_Colour* currentColour = nullptr;
    // The theme at that index of the list became the user's default.
    void themeChosen(std::int32_t index);
    bool editModeOn = false;
    bool editableRereadPending = false;
};
