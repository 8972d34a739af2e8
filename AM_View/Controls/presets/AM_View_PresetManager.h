#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_ClipboardInitiator.h"
#include "platform/AM_DragDrop.h"
#include "platform/AM_DropRouting.h"

class ModulePresetList;
class PresetFolder;
class AM_Graphic;

// The folder tree of the preset browser ("PresetManager"): the folder rows of one module
// preset list with expand triangles, icons, the current folder highlighted, its own scroll
// bar, keys (arrows, Return, + and -, Alt-C and Alt-V copy and paste presets), a context
// menu, drops of folders and drags of folders out of the editor. The folders, presets and
// library belong to the list; the view only shows them and forwards clicks to the list. It
// draws only while the list's library answers queries (or the list has none). Its timer
// scrolls during a drag at an edge, binds a list whose library became readable and brings
// the counts of the shown folders up to date. GUI thread only.
class AM_View_PresetManager : public AM_ControlClass<AM_View_PresetManager, AM_ViewControl>,
                              public AM_DragDrop::Receiver,
                              public AM_DragDrop::DropTarget,
                              public AM_Clipboard::Initiator,
                              public AM_Clipboard::Promiser
{
public:
    static constexpr std::uint32_t kShift = AM_Modifier::Shift, kRight = AM_Modifier::Secondary,
                                   kAlt = AM_Modifier::Alt;
    // A drag this close to the top or bottom edge scrolls a row per tenth of a second.
    static constexpr float kAutoScrollZone = 5.28f;

    // What a dragged entry shows beside the pointer: the folder's name and icon, or nothing.
    // Geometry as the row is drawn, for the view manager's picture of the dragged row.
    struct DragItemStyle
    {
        bool empty = true;
        std::int32_t kind = 0;
        float width = 0.0f;
        float rowHeight = 0.0f;
        float xOffset = 0.0f;
        float inset = 0.0f;
        float iconWidth = 0.0f;
        float iconHeight = 0.0f;
        AM_Graphic* icon = nullptr;
        float textX = 0.0f;
        float textY = 0.0f;
        float lineHeight = 0.0f;
        std::string text;
        float textSize = 0.0f;
        float verticalOffset = 0.0f;
    };

    AM_View_PresetManager(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PresetManager", .width = 400.0f, .height = 400.0f};

    void setListName(const std::string& name) { listName = name; }
    const std::string& getListName() const { return listName; }
    void bindPresetList();
    // Port 0 ("MPreset"): the module's own preset list, made for it unless one exists.
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    ModulePresetList* getList() const { return list; }
    // A double click on a folder makes it the list's display root (the browser frame sets it).
    void setDoubleClickSetsRoot(bool on) { doubleClickSetsRoot = on; }

    std::vector<std::pair<std::int32_t, PresetFolder*>> rows() const;
    // The row under a point: (level, folder), or (-1, null) past the rows.
    std::pair<std::int32_t, PresetFolder*> rowAt(const vec2& point) const;
    std::int32_t getFirstRow() const { return firstRow; }
    std::int32_t getVisibleRows() const { return visibleRows; }
    // "Create New...": the new-folder dialog for the folder; "Rename...": the rename dialog.
    void openNewFolderDialog(PresetFolder& parent);
    void openRenameDialog(PresetFolder& folder);
    DragItemStyle getDragItemStyle(const AM_Clipboard::Entry& entry) const;
    // The context menu of a row's folder (or of none): "Refresh", "Create New...",
    // "Rename...", "Open in Finder" with "Show in Finder" as its alternative.
    AM_Menu::Menu buildContextMenu(PresetFolder* folder);
    // One row up or down while a drag hovers at an edge; the timer calls it every tenth
    // of a second.
    void autoScrollStep();
    std::int32_t getAutoScroll() const { return autoScroll; }
    static constexpr double kAutoScrollSeconds = 0.1;
    // The timer's clock (a test steps its own).
    std::function<std::chrono::steady_clock::time_point()> clock = []
    { return std::chrono::steady_clock::now(); };
    // The sub-menu "On Open Expand to": the item of the stored level is checked.
    static constexpr const char* kExpansionLevels[6] = {"none",     "top level only", "one down",
                                                        "two down", "three down",     "all levels"};

    void examine(AM_DragDrop::Session& session) override;
    void dropVerdict(AM_DragDrop::DropQuery& query, AM_DragDrop::Session& session) override;
    bool drop(AM_DragDrop::Session& session) override;
    void leave(AM_DragDrop::Session& session) override;
    // The pointer position of the hovering drag, in the view's coordinates.
    void setDragPoint(const vec2& point) { dragPoint = point; }
    // Drags over the editor reach the tree here: the folder under the pointer answers.
    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropLeave(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;

    // Drags of folders out of the editor (the window's XDND source carries them).
    void fillDragItems(AM_Clipboard::Items& items) override;
    std::uint32_t allowedDragEffects() const override;
    void afterMove(const std::vector<AM_Clipboard::WidePath>& paths, bool droppedHere) override;
    std::string getSourceName() const override;
    std::optional<AM_Clipboard::WidePath> resolvePromise() override;
    std::int32_t getDragMode() const { return dragMode; }

    // A copy made in the skin editor writes its rows as this one does.
    void cloned(AM_ViewControl* copy) override;

    void timerTick() override;
    // Shown or hidden without a list name: the view shows the main list; with one, the
    // list shows its default folder again.
    void visibilitySet(bool visible) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

private:
    bool showable() const;
    void keepCurrentInView();
    float treeWidth() const;
    bool editable() const;
    // Drops wait while a sound set is being installed and while the library is busy.
    bool takesDrops() const;
    bool copySelection();
    bool pasteIntoCurrent();
    void addExpansionMenu(AM_Menu::Menu& menu);
    void addHiddenFoldersMenu(AM_Menu::Menu& menu);

    std::string listName;
    ModulePresetList* list = nullptr;
    bool listPending = false;
    bool doubleClickSetsRoot = false;
    float lineHeight = 16.0f;
    float textSize = 11.0f;
    float textYCorrection = 3.0f;
    float scrollBarWidth = 16.0f;
    float indentPerLevel = 16.0f;
    float textDistance = 12.0f;
    std::int32_t textAlign = 0;
    std::int32_t textVAlign = 1;
    float rowOffset = -2.0f;
    std::int32_t rowCount = 0;
    std::int32_t firstRow = 0;
    std::int32_t visibleRows = 0;
    AM_Rect trackRect{};
    AM_Rect handleRect{};
    float rowStep = 0.0f;
    bool draggingHandle = false;
    vec2 handleAnchor{};
    PresetFolder* dropTarget = nullptr;
    PresetFolder* dragSource = nullptr;
    PresetFolder* menuFolder = nullptr;
    std::int32_t autoScroll = 0; // 0 none, 1 up, 2 down
    std::chrono::steady_clock::time_point lastAutoScroll{};
    std::int32_t dragMode = 0;
    bool mouseHeld = false;
    bool shownBefore = true;
    AM_Clipboard::WidePath promisedPath;
    vec2 dragPoint{};
};
