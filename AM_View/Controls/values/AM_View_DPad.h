#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/AM_View_Delegates.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "ObjectLibrary/AM_Name32.h"

struct AM_NamedValueList;
class AM_View_Pane;
namespace AM_StateButton
{
class Control;
}

// The D-pad mode selector ("DPad"): it picks the value of an integer "Mode" parameter by
// moving through a table of modes, the matrix, that the engine hands over as a data block
// ("Matrix": rows, columns, then rows x columns cells of +-(mode + 1), row by row).
// Neighbouring cells of a row with one magnitude form a run standing for one mode; the
// run's positive cell is its home. The position in the table is a second block, "Coord"
// (row, column), so engine and other editors stay in step.
//
// Arrows move to the neighbouring mode, the wheel steps through the modes and a press on
// the centre opens the menu pane, which the D-pad fills with one state button per cell
// (the home cell's named after its mode) so that any mode is one click away. The pane is
// a window of its own ("Window" mode) or a layer of a pane ("Layer" mode, remembered in
// "Layer Memory"). GUI thread only.
namespace AM_View_DPad
{
struct Coord
{
    std::int32_t row = 0;
    std::int32_t column = 0;
    bool operator==(const Coord&) const = default;
};

struct Run
{
    std::int32_t mode = 0;
    std::int32_t home = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// The engine's table of modes, copied out of its block.
class Matrix
{
public:
    // Rows and columns must be positive and the cells must fit the block's capacity;
    // otherwise there is no matrix and `error` says why.
    static std::optional<Matrix> fromBlock(const void* data, std::size_t capacity, std::string* error);
    Matrix(std::int32_t rows, std::int32_t columns, std::vector<std::int32_t> cells);

    std::int32_t rows() const { return numRows; }
    std::int32_t columns() const { return numColumns; }
    bool contains(const Coord& c) const
    {
        return c.row >= 0 && c.row < numRows && c.column >= 0 && c.column < numColumns;
    }
    std::int32_t cell(const Coord& c) const
    {
        return contains(c) ? cells[static_cast<std::size_t>(c.row * numColumns + c.column)] : 0;
    }
    static std::int32_t magnitude(std::int32_t v) { return v < 0 ? -v : v; }
    // The run through the cell; none for an invalid (0) cell.
    std::optional<Run> runAt(const Coord& c) const;
    // The first cell in row order whose magnitude is mode + 1.
    std::optional<Coord> findMode(std::int32_t mode) const;
    // Left (-1) or right (+1) to the next run's home: wrap 0 none, 1 within the row, 2 into
    // the neighbouring row.
    std::optional<Coord> stepHorizontal(const Coord& from, std::int32_t direction, std::int32_t wrap) const;
    // Up (-1) or down (+1), keeping the column; with wrap from one end to the other.
    std::optional<Coord> stepVertical(const Coord& from, std::int32_t direction, bool wrap) const;
    // In reading order to the next run's home, stopping at the ends.
    std::optional<Coord> stepReading(const Coord& from, std::int32_t direction) const;

private:
    std::int32_t numRows = 0;
    std::int32_t numColumns = 0;
    std::vector<std::int32_t> cells;
};

class Control : public AM_ControlClass<Control, AM_FontControl>,
                public AM_View_MouseDelegate,
                public AM_View_MenuDelegate
{
public:
    enum Port : std::int32_t
    {
        kPortMode = 0,
        kPortCoord = 1,
        kPortMatrix = 2,
        kPortMenuPinned = 3,
        kPortLayerMemory = 4,
    };
    enum ColourSlot : std::int32_t
    {
        kColourText = 0,
        kColourUnselectedBackground = 1,
        kColourUnselectedFrame = 2,
        kColourSelectedBackground = 3,
        kColourSelectedFrame = 4,
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicValue = 1,
        kGraphicUp = 2,
        kGraphicDown = 3,
        kGraphicLeft = 4,
        kGraphicRight = 5,
        kGraphicMenuButtonDeselected = 6,
        kGraphicMenuButtonSelected = 7,
    };
    enum Area : std::int32_t
    {
        kAreaNone = 0,
        kAreaCentre = 1,
        kAreaValue = 2,
        kAreaUp = 3,
        kAreaDown = 4,
        kAreaLeft = 5,
        kAreaRight = 6,
    };
    static constexpr std::uint32_t kShift = AM_Modifier::Shift;

    Control(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~Control() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "DPad", .width = 64.0f, .height = 64.0f, .labelPlacement = kLabel_BelowLeft};

    // --- control operations -------------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& point, const vec2& delta) override;
    void draw(AM_Context& context) override;
    void visibilitySet(bool shown) override;
    // The drawn area is the control's bounds, as the base answers them.
    const AM_ParamInfo* getModulationDestination(std::int32_t kind, const char* name,
                                                 const std::int32_t* index) override;
    // A source by name (kind 0, unless the mode is a modulation slot) is found in the value
    // menu: the entry whose text holds it earliest, else the first listed value of that text.
    // A source given by parameter index (kind 4) is the entry that best names it as
    // "module:parameter".
    bool getMappedValue(std::int32_t kind, const char* name, const std::int32_t* index) override;
    void setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index) override;
    std::optional<std::int32_t> findMenuValue(std::int32_t kind, const char* name, const std::int32_t* index);
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    // The font entries, "Attach Pane" for the menu pane, "iterate" and "invisible Default".
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    // The edit menu's command words as the display's; of the pop-up menus 5 with 200/201
    // learns or unlearns the mode's parameter and 27 sets a value by its upper 16 bits.
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    // Value `number` above the minimum: of the entry's parameter when it is another one,
    // else of the mode (65535 clears a reference, which resets the slot's own settings).
    void setValueFromMenu(std::int32_t number, const AM_ParamInfo* other);

    // --- the menu pane's buttons ----------------------------------------------------------
    void delegateDoubleClick(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers) override;
    bool delegateMouseDown(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult delegateMouseDrag(AM_ViewControl*, const vec2&) override
    {
        return AM_DragResult::KeepPointer;
    }
    void delegateMouseUp(AM_ViewControl*, const vec2&) override {}
    void delegateMouseWheel(AM_ViewControl* control, std::int32_t dx, std::int32_t dy,
                            std::uint32_t modifiers, const vec2& point) override;
    bool menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                       std::uint32_t modifiers) override;

    // --- state ----------------------------------------------------------------------------
    const std::optional<Matrix>& getMatrix() const { return matrix; }
    const Coord& getCoord() const { return coord; }
    float getMode() const { return mode; }
    bool isIterating() const { return iterate; }
    bool isInvisibleDefault() const { return invisibleDefault; }
    // Stores the coordinate and sends it with its cell's mode.
    void selectCoord(const Coord& c);
    // Moves the coordinate to a cell of the current mode when it stands elsewhere.
    void fixCoords();
    // 0 closed, 1 open, 2 open as a layer the user did not pin.
    std::int32_t menuState() const;
    void toggleMenuPane();
    void setMenuPane(AM_View_Pane* pane) { menuPane = pane; }
    AM_View_Pane* getMenuPane() const { return menuPane; }
    void setWrapTable(bool on) { wrapTable = on; }
    void setMenuMode(std::int32_t m) { menuMode = m; }
    void setMenuPaneLayer(std::int32_t layer) { menuPaneLayer = layer; }
    const std::map<std::int32_t, AM_Rect>& getAreas() const { return areas; }
    std::int32_t getPressedArea() const { return pressedArea; }
    // The D-pad's buttons in the menu pane.
    std::vector<AM_StateButton::Control*> menuButtons() const;
    void layoutAreas();
    // The name split into two lines: the second starts at the first word that begins
    // with a digit or is "LP", "HP" or "BP".
    static std::pair<std::string, std::string> splitName(const std::string& name);
    std::string modeName(std::int32_t value) const;

private:
    void readMatrix(const void* data);
    void createMenuButtons();
    void refreshMenuButtons();
    void placeMenuPane();
    void sendMode(float value);
    bool tableError() const;

    float mode = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    Coord coord;
    std::optional<Matrix> matrix;
    std::vector<AM_Name32> valueNames;
    const AM_NamedValueList* valueMenu = nullptr;
    std::int32_t interactionMode = 0;
    bool iterate = false;
    bool invisibleDefault = false;
    bool wrapTable = false;
    AM_View_Pane* menuPane = nullptr;
    std::map<std::int32_t, AM_Rect> areas;
    std::int32_t pressedArea = kAreaNone;
    float textVMargin = 0.0f;
    float buttonOffsetX = 0.0f, buttonOffsetY = 0.0f;
    float buttonWidth = 40.0f, buttonHeight = 40.0f;
    float buttonDistanceX = 5.0f, buttonDistanceY = 5.0f;
    std::int32_t menuPaneMode = 0;
    float menuPaneDistanceX = 0.0f, menuPaneDistanceY = 0.0f;
    std::int32_t menuPaneLayer = -1;
    std::int32_t menuMode = 0;
};
} // namespace AM_View_DPad
