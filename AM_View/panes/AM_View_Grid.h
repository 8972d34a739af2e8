#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/panes/AM_GridRackClient.h"
#include "AM_View/panes/AM_GridStructure.h"
#include "AM_View/panes/AM_ModuleSelectorFace.h"
#include "AM_View/panes/AM_ParameterGroups.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "platform/AM_DropRouting.h"

// The module grid (skin type "Grid"): the engine's arrangement of modules on up to 4
// lanes of up to 16 rows, kept as a copy of the grid structure parameter. It keeps the
// ordered selection of module names and the order cells were selected in, walks the
// cells for the client views, and every edit sends the whole structure back through
// port 0. A rack member's press selects its module's cell here. It draws the cells
// with their pins and the routing between them from its skin graphics, falling back to
// its colours. GUI thread only, but for port 0, which only copies the structure and
// raises a flag the timer takes.
namespace AM_Menu
{
class Menu;
}

struct AM_ModuleTableEntry;

class AM_View_Grid : public AM_ControlClass<AM_View_Grid, AM_FontControl>,
                     public AM_ModuleSelectorDelegate,
                     public AM_DragDrop::DropTarget,
                     public AM_View_Groups::SelectionDelegate
{
public:
    static constexpr std::int32_t kRows = GridStructure::kMaxRows;
    static constexpr std::int32_t kColumns = GridStructure::kMaxColumns;
    static constexpr std::int32_t kOrderPairs = kRows * kColumns;
    using Cell = GridObject;
    using CellIndex = std::pair<std::int32_t, std::int32_t>; // row, column

    enum Port : std::int32_t
    {
        kPortStructure = 0,
        kPortCustomOrder = 1,
        kPortModOrder = 2,
    };
    enum SortOrder : std::int32_t
    {
        kRowThenColumn = 0,
        kColumnThenRow = 1,
        kSelectionOnTop = 2,
    };

    enum ColourSlot : std::int32_t
    {
        kColBackground = 0,
        kColBorder,
        kColDot,
        kColLine,
        kColText,
        kColModuleBack,
        kColModuleBorder,
        kColModuleShade,
        kColModuleSelect,
        kColTextSelect,
        kColTextOff,
        kColModuleBackOff,
        kColSideChainLine,
        kColLineOff,
        kColNumber,
        kColNumberSelected,
        kColNumberOff,
        kColLaneLine1,
        kColTextOffSelected = 21,
        kColNumberOffSelected,
        kColGroupText1,
        kNumColours = 29,
    };
    enum GraphicSlot : std::int32_t
    {
        kGrBackground = 0,
        kGrModule,
        kGrModuleSelected,
        kGrModuleOff,
        kGrModuleOffSelected,
        kGrModuleEmpty,
        kGrModuleEmptySelected,
        kGrPinInput,
        kGrPinOutput,
        kGrFocusOverlay = 13,
        kGrGroup1,
        kNumGraphics = 20,
    };
    // The body looks: a module, the empty place a dragged module left, the dragged image.
    enum Look : std::int32_t
    {
        kLookNormal = 0,
        kLookEmptyPlace = 1,
        kLookDragged = 2,
    };

    AM_View_Grid(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Grid", .width = 200.0f, .height = 100.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // Alt+Backspace removes the selected modules as one undo step.
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    // A double click switches the module under the point on or off; with Control it
    // removes it.
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    // A press selects, ranges, toggles or opens a cell's menu by its modifiers, and starts a
    // drag from a module; a drag tracks the cell under the pointer and a release moves the
    // module there (see releaseDrag).
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    // The menus of a module's cell and of an empty or removed cell, shown at the point.
    bool showModuleMenu(CellIndex position, const vec2& point, std::uint32_t modifiers);
    bool showEmptyCellMenu(CellIndex position, const vec2& point, std::uint32_t modifiers);
    // The module preset clipboard lives with the preset library, which this grid may not
    // see: the controls' library fills these when it provides its classes. Until then the
    // grid offers no copy and no paste.
    struct ModulePresetServices
    {
        // Copies the module's current settings as a module preset; false when it cannot.
        std::function<bool(AM_ViewMan&, std::string_view moduleName)> copy;
        // The module type of the clipboard's module preset, none without one.
        std::function<std::optional<std::string>(AM_ViewMan&)> clipboardType;
        // The module's name as module presets name their type.
        std::function<std::string(const AM_ModuleTableEntry&)> normalisedName;
        // Hands the clipboard's module preset to the module; the grid makes the undo step.
        std::function<void(AM_ViewMan&, std::string_view moduleName)> paste;
        // A preset file read for the module's preset list: the reader's result code (0 when
        // the file is a preset of the module); none when the module has no preset list.
        std::function<std::optional<std::int32_t>(AM_ViewMan&, std::string_view moduleName,
                                                  const std::u16string& path)>
            readPresetFile;
        // Loads the file into the module's preset list.
        std::function<void(AM_ViewMan&, std::string_view moduleName, const std::u16string& path)>
            loadPresetFile;
        // The name the preset lists show for a module type; none when no list names it.
        std::function<std::optional<std::string>(const std::string& moduleType)> typeDisplayName;
    };
    // The clipboard key of a module name dragged from the module selector, and of a file.
    static constexpr std::int32_t kModuleNameKey = 32;
    static constexpr std::int32_t kFilePathKey = 8;
    // Drops: a module name installs or replaces the module of the cell under the point, a
    // module preset file loads into that cell's module (see queryDrop and drop).
    void dropEnter(AM_DragDrop::RoutedDrop& drop) override;
    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropLeave(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;
    void queryDrop(AM_DragDrop::Session& session, AM_DragDrop::DropQuery& query, const vec2& point);
    void dragLeave();
    bool drop(AM_DragDrop::Session& session, const vec2& point);
    static ModulePresetServices& modulePresetServices();
    // Whether the clipboard's module preset fits the cell: the active module's own type,
    // or for an empty or removed cell a removed module of that type to install; with the
    // clipboard's type.
    std::pair<bool, std::optional<std::string>> canPaste(CellIndex position);
    void pasteModule(CellIndex position);
    // The module selector's delegate: the module chosen for the focus cell (the one there
    // is removed, the chosen one installed in its place as one undo step), and a module
    // button drawn as its cell (an installable module as active, any other as an empty
    // selected place).
    void moduleSelected(std::int32_t moduleIndex) override;
    void drawModule(AM_Context& context, const AM_Rect& rect, std::int32_t moduleIndex) override;
    std::optional<CellIndex> getFocusCell() const { return focusCell; }
    // The groups view's delegate: a group's modules become the selection (removed ones
    // left out, the selection order untouched); a change of the groups ends that.
    void selectModules(const std::vector<std::string>& names) override;
    void groupsChanged() override;
    AM_View_Groups::RackFace* getGroupsView() const { return groupsView; }
    AM_ModuleSelectorFace* getModuleSelector() const { return moduleSelector; }
    // Commands other controls send for one of the grid's cells (menu command 5, the
    // argument in the upper 16 bits, the cell as the entry's data): e below the lane
    // count routes input A to lane e, e equal to it makes input A follow "Same" (the
    // dragged cell's lane), 50 … 65 route input B, 10 removes, 11 switches, 100 + k moves
    // the module to cell k in reading order. Each sends the structure; false for a cell
    // record that is not one of the grid's or an argument that names nothing.
    static constexpr std::int32_t kCmdCell = 5;
    bool runCellCommand(std::int32_t argument, Cell& cell);
    // The routing entries of one input: "<texts>: Lane 1" … up to `count` lanes, then
    // "<texts>: Same", all checkable.
    void addLaneEntries(AM_Menu::Menu& menu, std::int32_t count, std::int32_t input, std::int32_t lane,
                        const char* texts, CellIndex position);
    // The removed modules the interface knows, in module order, that an empty cell may take.
    std::vector<CellIndex> installableModules() const;
    void timerTick() override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    // The font records, then the grid's 17 in inspector order.
    std::int32_t describeProperties(AM_View_Property* records) override;

    // --- geometry and drawing -----------------------------------------------------------
    struct Geometry
    {
        float moduleWidth = -1.0f, moduleHeight = -1.0f; // negative: computed on skin set-up
        float distanceH = 8.0f, distanceV = 6.0f;
        float marginH = 0.0f, marginV = 0.0f;
        float pinWidth = 0.0f, pinHeight = 0.0f, pinDistance = 0.0f;
        float textFontSize = 0.0f; // at most 1: the control's font size
        std::int32_t textAlign = 1;
        float numberWidth = 0.0f;
        float numberFontSize = 0.0f; // at most 1: no number
        bool isEffect = false;
        float targetFrameSize = 1.0f;
        float textInsetX = 2.0f, textInsetY = 2.0f;
    };
    Geometry& geometry() { return geo; }
    const Geometry& geometry() const { return geo; }
    // Lanes across the width and rows down the height with the gaps and margins, then
    // margins of 4; only while the module width is negative.
    void computeAutomaticGeometry();
    vec2 cellOrigin(std::int32_t row, std::int32_t lane) const;
    AM_Rect cellRect(std::int32_t row, std::int32_t lane) const;
    vec2 pinPosition(std::int32_t row, std::int32_t lane, std::int32_t pin, bool outputSide,
                     std::int32_t pinCount) const;
    // The cell whose slot (the body with half the gaps and the pins around it) holds the
    // point, clamped to the grid's lanes and rows; none while the grid has no cells.
    std::optional<CellIndex> cellAtPoint(const vec2& point) const;

    void draw(AM_Context& context) override;
    void drawCells(AM_Context& context, const AM_Rect& slot);
    void drawCell(AM_Context& context, const AM_Rect& rect, CellIndex position, std::int32_t mode);
    void drawModuleBody(AM_Context& context, const AM_Rect& rect, std::string_view name, std::int32_t look,
                        bool selected, std::uint32_t state);
    void drawModuleText(AM_Context& context, const AM_Rect& rect, const Cell& cell, const AM_Colour* colour);
    const AM_Colour* textColour(std::uint32_t state, bool selected, std::int32_t group) const;
    void drawConnections(AM_Context& context);
    void drawInputConnection(AM_Context& context, std::int32_t row, std::int32_t lane, std::int32_t pin,
                             std::int32_t inputLane);
    void drawCurvedConnection(AM_Context& context, std::int32_t row, std::int32_t lane, std::int32_t pin,
                              const GridStructure::Source& feeder);
    void drawSideConnection(AM_Context& context, const AM_Rect& r, std::int32_t row, std::int32_t lane,
                            const GridStructure::Source& feeder);
    // The module's group in the plug-in's module table (0 to 5 pick "MG1" … "MG6"); -1
    // for a module the table does not hold.
    std::int32_t moduleGroup(std::string_view name) const;
    // The graphic in the slot, or its variant named after the module; none when the slot
    // is empty or the graphic has variants but none of that name.
    AM_Graphic* graphicFor(std::int32_t slot, std::string_view name) const;

    // What drawing shows of a gesture: the cell under the pointer, the focused cell, and
    // the dragged image's pointer and grab offset.
    void setHoverCell(std::optional<CellIndex> at) { hoverCell = at; }
    void setFocusCell(std::optional<CellIndex> at) { focusCell = at; }
    void setDragPoint(const vec2& point, const vec2& grab)
    {
        dragPoint = point;
        grabOffset = grab;
    }

    AM_ViewControl* getStackedRack() const { return stackedRack; }
    AM_ViewControl* getPanelRack() const { return panelRackControl; }
    // The "clientRack": a rack of module panels, or else a stacked rack; either clears the other.
    void setPanelRack(AM_ViewControl* rack)
    {
        panelRackControl = rack;
        panelRack = dynamic_cast<AM_GridPanelRackClient*>(rack);
        if (rack) setStackedRack(nullptr);
    }
    void setStackedRack(AM_ViewControl* rack)
    {
        stackedRack = rack;
        rackClient = dynamic_cast<AM_GridRackClient*>(rack);
    }

    // --- client views ---------------------------------------------------------------------
    enum GridMode : std::int32_t
    {
        kModeAuto = 0,
        kModeAll = 1,
        kModeSelection = 2,
        kModeLane = 3,
        kModeAllLaneSorted = 4,
    };
    // A modulation source chosen in a selector becomes the modulation rack's current
    // module, and with "Selection on Top" its first modulator.
    void onParameterChanged(std::int32_t parameter);
    // "clientRack", "clientPane" and "clientModRack" name the controls the grid drives;
    // every other name goes to the font and control bases.
    void setProperty(const char* name, std::int32_t index, const char* value) override;
    void outputProperties(std::FILE* file) override;
    // Edit mode: the font and base entries, then sub-menus that pick each client among
    // the editor's controls of its type.
    static constexpr std::int32_t kCmdAttachClient = 16;
    static constexpr std::int32_t kCmdAttachModRack = 28;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    // Shows in the racks what the grid mode asks for: the modules, and in the modulation
    // rack the modulators they use, followed through the modules those are.
    void updateClients(std::int32_t lane);
    std::int32_t effectiveGridMode() const;
    void setGridMode(std::int32_t mode) { gridMode = std::clamp(mode, 0, 4); }
    std::int32_t getGridMode() const { return gridMode; }
    void setGroupSelection(bool on) { groupSelection = on; }
    AM_GuiObject* getClientPane() const { return pane; }
    AM_ViewControl* getModRack() const { return modRackControl; }
    // Appends the names of the sources the module's source selectors choose, and theirs.
    void collectModulators(std::int32_t moduleIndex, std::vector<std::string>& names) const;
    void loadModRackNames();
    void resetModOrder();
    std::vector<std::string> modRackNamesInOrder(const std::vector<std::string>& names) const;
    void moveModulatorToFront(std::string_view name);
    const std::vector<std::string>& getModRackNames() const { return modRackNames; }
    const std::vector<std::int32_t>& getModOrder() const { return modOrder; }
    void setModulatorSortOrder(std::int32_t order) { modulatorSortOrder = order; }
    const std::vector<std::int32_t>& getExtraModuleIds() const { return extraModuleIds; }
    std::int32_t getModulatorSortOrder() const { return modulatorSortOrder; }
    // "AllViews"/"Grid Sort Order" and "Modulator Sort Order", followed only while a
    // modulation rack is attached: a text not of the options reads as "Column then Row"
    // and "Fixed".
    void getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const override;
    void onGridSortOrderPreference(const char* text);
    void onModulatorSortOrderPreference(const char* text);
    std::int32_t getLastLane() const { return lastLane; }
    Cell& cell(std::int32_t row, std::int32_t column) { return structure.cells[row][column]; }
    const Cell& cell(std::int32_t row, std::int32_t column) const { return structure.cells[row][column]; }
    const GridStructure& getStructure() const { return structure; }
    std::int32_t getColumns() const { return columns; }
    std::int32_t getRows() const { return rows; }

    // The first matching cell of the full 16 × 4 area, row by row.
    std::optional<CellIndex> findCell(const std::function<bool(const Cell&)>& match) const;
    Cell* findCellByName(std::string_view name);
    std::optional<CellIndex> positionOf(std::string_view name) const;
    // The lane of the module with this index, -1 when it has no cell.
    std::int32_t laneOfModule(std::int32_t moduleIndex) const;
    std::int32_t countVisibleActive() const;
    bool isSelected(const Cell& cell) const;
    bool isInSelection(std::string_view name) const;

    // Selects the cell after clearing the selection, unless adding in multiselection;
    // with no cell it only clears.
    void clearSelection(std::optional<CellIndex> position = std::nullopt, const Cell* cell = nullptr,
                        bool add = false);
    void deselectModule(std::string_view name);
    void deselectAll();
    bool pruneSelection();
    void toggleActive(CellIndex position, Cell& cell);
    void removeModule(Cell& cell);
    void removeModules(const std::vector<std::string>& names);
    void installModule(Cell& moduleCell, CellIndex target);
    void solo(CellIndex position, Cell& cell, std::vector<std::string> keptNames);
    // Selects only this cell (ignored outside the grid) and tells the boss the module.
    void selectCell(std::int32_t row, std::int32_t column);
    // The most recently selected cell still in the selection.
    std::optional<CellIndex> selectedCell() const;

    // A press on a cell starts a drag from it; the release over `target` (the same cell
    // when the mouse did not move to another) toggles a click-toggle module, or moves
    // the dragged module there: inserted in a grid of one lane, else swapped. The
    // structure is sent for every release that had a press.
    void startDrag(CellIndex source) { dragSource = source; }
    // A plain click on an active cell selects it alone and anchors a range there; a
    // Shift-click (multiselection only) selects the rectangle from the anchor to it,
    // dropping the previous rectangle first.
    void clickSelect(CellIndex position);
    void selectRange(CellIndex position);
    void releaseDrag(CellIndex target, bool hasMoved);

    // The cell menu's actions. An input is 0 for the first ("In", "In A") and 1 for the
    // second ("In B", "Side"); lanes count from 0.
    void activateAll();
    void deactivateSelected();
    void setInputLane(Cell& cell, std::int32_t input, std::int32_t lane);
    void setInputSame(Cell& cell, std::int32_t column, std::int32_t input);
    // Runs the cell menu entry of this text for the cell at the position; false for a
    // text that names no entry or a position outside the cells.
    bool runCellMenuEntry(std::string_view text, CellIndex position);

    // The cells in the current sort order, and what the client views take from them.
    void forEachInSortOrder(const std::function<void(CellIndex, const Cell&)>& visit) const;
    std::vector<std::string> activeModulesInSortOrder() const;
    std::vector<std::string> selectionInSortOrder() const;
    std::vector<std::int32_t> activeModuleIds() const;

    void sendStructure();
    void sendSelectionOrder();

    const std::vector<std::string>& getSelection() const { return selection; }
    const std::vector<CellIndex>& getSelectionOrder() const { return selectionOrder; }
    void setMultiselection(bool on) { multiselection = on; }
    void setSortOrder(std::int32_t order) { gridSortOrder = std::clamp(order, 0, 2); }
    std::int32_t getSortOrder() const { return gridSortOrder; }
    bool isGroupSelection() const { return groupSelection; }
    std::optional<CellIndex> getDragSource() const { return dragSource; }
    std::optional<CellIndex> getHoverCell() const { return hoverCell; }
    bool structurePending() const { return structureChanged.load(); }

    // Every grid under the editor's root whose stacked rack is `rack`.
    static std::vector<AM_View_Grid*> gridsOf(AM_ViewMan* viewMan, const AM_ViewControl* rack);

private:
    bool portConnected(std::int32_t port);
    void announce(const std::string& name, bool selected);
    // Gives the module's type a module preset list when it has none.
    void ensurePresetList(std::string_view name);
    // Switches the cell at the position off or on, without sending.
    void deselectActive(std::string_view name, std::optional<CellIndex> position);

    // The pins of the cell's inputs and outputs, as drawing and routing count them.
    static std::int32_t inputPinCount(const Cell& c);
    static std::int32_t outputPinCount(const Cell& c);
    const AM_Colour* laneColour(std::int32_t lane) const;
    const AM_Colour* connectionColour(const Cell& feeder, const GridStructure::Source& source) const;
    void drawGraphic(AM_Context& context, std::int32_t slot, const AM_Rect& rect) const;
    void drawCatmullRom(AM_Context& context, const vec2& p, const vec2& q, float tension) const;

    Geometry geo;
    std::int32_t gridMode = 0;
    std::optional<CellIndex> hoverCell, focusCell;
    bool moved = false;
    vec2 dragPoint{0.0f, 0.0f}, grabOffset{0.0f, 0.0f};
    GridStructure structure{};
    std::int32_t columns = kColumns, rows = kRows;
    std::vector<std::string> selection;
    std::vector<CellIndex> selectionOrder;
    bool multiselection = false;
    bool groupSelection = false;
    std::optional<CellIndex> dragSource;
    std::optional<CellIndex> rangeAnchor, rangeEnd;
    bool rangeActive = false;
    std::int32_t gridSortOrder = kColumnThenRow;
    std::int32_t lastLane = -1;
    std::atomic<bool> structureChanged{false};
    AM_ViewControl* stackedRack = nullptr; // not owned
    AM_GridRackClient* rackClient = nullptr;
    AM_ViewControl* panelRackControl = nullptr; // not owned
    AM_GridPanelRackClient* panelRack = nullptr;
    // Tells an attached panel rack to hide (0), show (1) or bring into view (2) the module.
    void showInPanelRack(std::string_view name, std::int32_t mode);
    AM_GuiObject* pane = nullptr;
    AM_ViewControl* modRackControl = nullptr;
    AM_GridRackClient* modRack = nullptr;
    AM_ViewControl* groupsControl = nullptr;
    AM_View_Groups::RackFace* groupsView = nullptr;
    AM_ViewControl* selectorControl = nullptr;
    AM_ModuleSelectorFace* moduleSelector = nullptr;
    void showGroupsSelection(const std::vector<std::string>& names);
    // Ends the selector's showing for the focus cell: the focus goes and it slides out.
    void closeModuleSelector();
    bool selectorShown() const;
    bool selectorMoving() const;
    std::vector<std::int32_t> extraModuleIds;
    std::vector<std::string> modRackNames;
    std::vector<std::int32_t> modOrder;
    std::int32_t modulatorSortOrder = 0;
    void forgetClient(const AM_Object* gone);
    void buildExtraModuleIds();
    void readSortPreferences();
    // The removed cell whose module's type is `type`, in reading order.
    std::optional<CellIndex> freeModuleOfType(const std::string& type) const;
    std::string normalisedNameOf(std::string_view moduleName) const;
};
