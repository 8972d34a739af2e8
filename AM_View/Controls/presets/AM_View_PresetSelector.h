#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_ClipboardInitiator.h"
#include "platform/AM_DropRouting.h"

class ModulePresetList;
class PresetListItem;
class AM_Graphic;
class PresetFolder;

// The preset selector ("PresetSelector"): the entries of one module preset list as names in
// one or more columns, selected entries highlighted, a scroll bar, wheel and arrow keys; a
// click loads a preset, Shift and Alt clicks extend or trim the list's selection.
//
// The selector holds no preset data: the list owns the entries, the selection and the
// current preset, and is read afresh at every paint and event; the selector changes them
// only through the list's operations and learns of changes through the list's broadcasts.
// While the list's library is busy the selector paints "updating database..." and ignores
// mouse and keys. GUI thread only.
//
// Its commands (AM_View_PresetSelectorCommands.cpp): a right click opens the context menu
// (marks, rename, duplicate, convert, trash, copy and paste) over the pressed entry or the
// selection; Alt-C and Alt-V copy and paste; a press on a selected entry arms a drag that
// carries the selected files, or with Shift and Alt one zip archive written when the drop
// target asks for it; files dropped on the selector go into the shown folder.
class AM_View_PresetSelector : public AM_ControlClass<AM_View_PresetSelector, AM_ViewControl>,
                               public AM_Clipboard::Initiator,
                               public AM_DragDrop::DropTarget
{
public:
    static constexpr std::uint32_t kShift = AM_Modifier::Shift, kRight = AM_Modifier::Secondary,
                                   kAlt = AM_Modifier::Alt;
    // The effects a drag out offers: unpack, move, copy, link and other.
    static constexpr std::uint32_t kDragEffects = 55;
    // The user data of dragged items: 2 marks a drag out of a selector, the position is the
    // entry's place in the editor, the name that of the promised archive.
    static constexpr const char* kDropSourceKey = "DropSource";
    static constexpr const char* kItemPositionKey = "PathItemPosition";
    static constexpr const char* kDropNameKey = "DropName";
    static constexpr const char* kRenameDialog = "AM_View_PresetSelector.rename";

    // The vertical arrangement for N entries in C columns over bounds; rows stay 16 pixels
    // apart whatever the line height, which sets only the visible rows and the scroll step.
    struct VerticalLayout
    {
        std::int32_t rows = 0;        // rows of the column-major arrangement
        std::int32_t visibleRows = 0; // rows that fit the height
        std::int32_t scrollOffset = 0;
        std::int32_t columnWidth = 0;
        bool scrolls = false;
        AM_Rect bar{};
        AM_Rect handle{};
        float step = 0.0f; // handle travel per row
        // Rows a press above or below the handle pages by.
        std::int32_t pageRows() const;
    };
    static VerticalLayout layoutVertical(std::int32_t entries, std::int32_t columns, const AM_Rect& bounds,
                                         float lineHeight, std::int32_t scrollOffset);

    AM_View_PresetSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_PresetSelector() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PresetSelector", .width = 400.0f, .height = 400.0f};

    ModulePresetList* getList();
    void setListName(const std::string& name);
    // The preset saver that last pointed this selector at its list: a loaded entry's name
    // is shown through it. Kept by its control name and looked up when used, so that a
    // saver removed from the editor is never reached.
    void setPresetSaver(const AM_ViewControl* saver) { presetSaverName = saver ? saver->getName() : ""; }
    bool hasPresetSaver(const AM_ViewControl* saver) const
    {
        return saver && !presetSaverName.empty() && presetSaverName == saver->getName();
    }
    std::int32_t getColumns() const { return columns; }
    void setColumns(std::int32_t c);
    std::int32_t getScrollType() const { return scrollType; }
    std::int32_t getOrientation() const { return orientation; }
    std::int32_t getScrollOffset() const { return scrollOffset; }
    std::int32_t getRows() const { return rows; }
    std::int32_t getVisibleRows() const { return visibleRows; }
    const AM_Rect& getHandleRect() const { return handleRect; }
    const AM_Rect& getScrollBarRect() const { return scrollBarRect; }
    float getScrollStep() const { return scrollStep; }

    PresetListItem* itemAtPoint(const vec2& point);
    void scrollToCurrent();
    void scrollToPath(const std::u16string& fullPath);
    bool isAnyPathVisible(const std::vector<std::u16string>& paths);
    PresetListItem* getContextItem() const { return contextItem; }
    // The marks the list's library defines, junk included; 0 without a library.
    static std::int32_t markCount(const ModulePresetList& list);
    // The icon of mark m is getIcon(m + 1); index 0 is the background graphic.
    AM_Graphic* getIcon(std::int32_t index) const;

    // --- commands (AM_View_PresetSelectorCommands.cpp) ----------------------------------
    // The context menu over the pressed entry (null: empty space), built and shown.
    bool showContextMenu(const vec2& point, std::uint32_t modifiers, PresetListItem* pressed);
    AM_Menu::Menu buildContextMenu(PresetListItem* pressed);
    void showRenameDialog(const PresetListItem& entry);
    // The dialog's answer for the entry at that path; the selection state is the one the
    // entry had when the dialog opened.
    void applyRename(const std::string& button, const AM_ViewDialogService::Values& values,
                     const std::u16string& path, bool wasSelected);
    // Every target's file must still exist, else nothing is deleted and the list refreshes.
    static bool moveToTrash(ModulePresetList& list, const std::vector<PresetListItem*>& targets);
    // One entry per file, named by the file's name alone; false only when the archive
    // cannot be created (a file that cannot be added is logged and left out).
    static bool writeZipArchive(const std::filesystem::path& archive,
                                const std::vector<std::u16string>& files);
    // The archive of the list's selection at the time of the call, in the folder under the
    // first free name "Presets.zip", "Presets 1.zip", ...
    static std::optional<std::u16string> writeSelectionArchive(ModulePresetList& list,
                                                               const std::u16string& folder);
    void copySelection(const std::vector<std::u16string>& paths);
    void pasteInto(PresetFolder* folder);

    // AM_Clipboard::Initiator
    void fillDragItems(AM_Clipboard::Items& items) override;
    std::uint32_t allowedDragEffects() const override { return kDragEffects; }
    void afterMove(const std::vector<AM_Clipboard::WidePath>& paths, bool droppedHere) override;
    std::string getSourceName() const override;
    // AM_DragDrop::DropTarget
    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropLeave(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;
    // What a drop of the session would do here, and the drop itself.
    AM_DragDrop::DropQuery queryDrop(const AM_DragDrop::Session& drag);
    bool performDrop(const AM_DragDrop::Session& drag);

    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    bool isCurrentItemListed();
    void updateVisibleRows();

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool checkKeyFocus() override { return true; }
    // The selector keeps the wheel even where the wheel only scrolls.
    bool passesWheel(const vec2&) override { return false; }
    // Port 0 names the module preset list shown, which is made when missing.
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    void cloned(AM_ViewControl* copy) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;

private:
    bool libraryUsable();
    // Loads the entry and shows its name in the attached saver.
    void loadEntry(PresetListItem& item);
    void applyOrientationRule();
    void offsetCheck();
    void broadcastSelection();
    void selectRange(PresetListItem* anchor, PresetListItem* clicked);
    void drawVertical(AM_Context& context, const std::vector<PresetListItem*>& items);
    void drawHorizontal(AM_Context& context, const std::vector<PresetListItem*>& items);
    void drawEntry(AM_Context& context, const PresetListItem& item, const AM_Rect& bar, const AM_Rect& text,
                   const AM_Rect& icon);
    void rebuildMarkIcons();
    void scrollToIndex(std::int32_t index);
    bool isAncestor(const AM_Object* sender) const;
    std::int32_t pageRowsForScroll() const;

    ModulePresetList* list = nullptr;
    std::int32_t textAlign = 0;
    std::int32_t textVAlign = 1;
    float fontSize = 11.0f;
    float textVOffset = -2.0f;
    float lineHeight = 16.0f;
    std::int32_t dragState = -1;
    vec2 dragAnchor{};
    AM_Rect scrollBarRect{};
    AM_Rect handleRect{};
    float scrollStep = 0.0f;
    std::int32_t scrollType = 0;
    std::int32_t orientation = 0;
    std::int32_t scrollOffset = 0;
    std::int32_t columns = 1;
    std::int32_t rows = 0;
    std::int32_t visibleRows = 0;
    std::string listName = "Presets";
    std::string presetSaverName;
    PresetListItem* pressedItem = nullptr;
    PresetListItem* contextItem = nullptr;
    std::int32_t lastPaneValue = -1;
    std::uint32_t dragModifiers = 0;
    std::vector<AM_Graphic*> markIcons;
    std::uint32_t pressModifiers = 0;
    bool movedSincePress = false;
    bool deselectOnRelease = false;
};
