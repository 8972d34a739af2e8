/*
 * Lets the user pick one mode out of a table by arrows, wheel or a pane of buttons, and keeps two
 * parameters in step: the mode and the cell it was picked from. A cell holds the mode plus one,
 * and a negative sign marks a cell that merely extends a neighbour. The table arrives as a raw
 * block that Matrix::fromBlock checks; steps are computed there, and selectCoord stores and sends
 * the result. fixCoords mends the cell when the mode changes from outside. layoutAreas must have
 * run before a press can hit an arrow, which the skin message sees to.
 */
#include "AM_View/Controls/values/AM_View_DPad.h"

#include <boost/any.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_View_DPad
{
namespace
{
const std::int32_t kDPadIntKinds[] = {kParamKind_Int, kParamKind_ParamRef};
const std::int32_t kDPadBlockKinds[] = {kParamKind_Complex};
const std::int32_t kDPadMatrixKinds[] = {kParamKind_Complex, kParamKind_ParamRef};
const AM_ViewPortDefinition kDPadPorts[] = {{0, "Mode", 2, kDPadIntKinds},
                                            {1, "Coord", 1, kDPadBlockKinds},
                                            {2, "Matrix", 2, kDPadMatrixKinds},
                                            {3, "MenuPinned", 2, kDPadIntKinds},
                                            {4, "Layer Memory", 2, kDPadIntKinds}};
const AM_Name32 kDPadColours[] = {AM_Name32("Text"), AM_Name32("UnselectedBackground"),
                                  AM_Name32("UnselectedFrame"), AM_Name32("SelectedBackground"),
                                  AM_Name32("SelectedFrame")};
const AM_Name32 kDPadGraphics[] = {AM_Name32("Background"),
                                   AM_Name32("Value"),
                                   AM_Name32("Up"),
                                   AM_Name32("Down"),
                                   AM_Name32("Left"),
                                   AM_Name32("Right"),
                                   AM_Name32("MenuButnDesel"),
                                   AM_Name32("MenuButnSel"),
                                   AM_Name32("MenuButn2Desel"),
                                   AM_Name32("MenuButn2Sel"),
                                   AM_Name32("MenuButn4Desel"),
                                   AM_Name32("MenuButn4Sel"),
                                   AM_Name32("MenuButn12Desel"),
                                   AM_Name32("MenuButn12Sel")};
// The position in the list is the stored number: placeMenuPane tests for 1 (above or below) and 2
// (left or right). Reordering the names would change the meaning of saved skins.
const AM_Name32 kMenuPaneModeNames[] = {AM_Name32("absolut"), AM_Name32("topBottom"), AM_Name32("leftRight"),
                                        AM_Name32()};
const AM_Name32 kMenuModeNames[] = {AM_Name32("Layer"), AM_Name32("Window"), AM_Name32()};
// A block starts with two 32-bit integers, rows and then columns, and the cells follow row by row.
constexpr std::size_t kMatrixHeader = 2 * sizeof(std::int32_t);
constexpr const char* kButtonHint = "Click: Filter Mode | Double Click: Filter Mode + Close";

// The Coord stored on a button is what marks it as one of this control's table buttons. The
// pointer form of any_cast answers null for another type instead of throwing. The result points
// into the button's own data and dies with the button.
const Coord* coordOf(const AM_StateButton::Control& button)
{
    const boost::any* value = button.getUserData("Coord");
    return value ? boost::any_cast<Coord>(value) : nullptr;
}
} // namespace

// --- the matrix ------------------------------------------------------------------------------

Matrix::Matrix(std::int32_t rows, std::int32_t columns, std::vector<std::int32_t> c)
    : numRows(rows), numColumns(columns), cells(std::move(c))
{
}

// Checks everything before it allocates or copies the cells, and returns nothing on a bad block,
// with the reason in error if one was passed. A table of 3 rows and 4 columns needs 8 + 12 * 4 =
// 56 bytes.
std::optional<Matrix> Matrix::fromBlock(const void* data, std::size_t capacity, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<Matrix>
    {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!data || capacity < kMatrixHeader) return fail("the block cannot hold its size");
    std::int32_t header[2];
    // Copied rather than read through a cast, because the block need not be aligned for integers.
    std::memcpy(header, data, sizeof header);
    const std::int32_t rows = header[0], columns = header[1];
    // The size comes from the block itself: it must describe cells the block holds.
    if (rows <= 0 || columns <= 0) return fail("rows and columns must be positive");
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    // Dividing the space left, instead of multiplying the count, keeps a huge size from
    // overflowing into a small one. The subtraction cannot wrap, since the capacity was found to
    // cover the header above.
    if (count > (capacity - kMatrixHeader) / sizeof(std::int32_t))
        return fail("the cells do not fit the block");
    std::vector<std::int32_t> cells(count);
    std::memcpy(cells.data(), static_cast<const char*>(data) + kMatrixHeader, count * sizeof(std::int32_t));
    return Matrix(rows, columns, std::move(cells));
}

// Neighbouring cells of equal magnitude in one row form a run, a mode drawn several cells wide. In
// the row -3, 3, -3, 5 a query at column 0 gives mode 2, first 0, last 2 and home 1. An empty cell
// has no run.
std::optional<Run> Matrix::runAt(const Coord& c) const
{
    const std::int32_t start = cell(c);
    if (start == 0) return std::nullopt;
    const std::int32_t m = magnitude(start);
    Run run{m - 1, c.column, c.column, c.column};
    while (run.first > 0 && magnitude(cell({c.row, run.first - 1})) == m)
        --run.first;
    while (run.last + 1 < numColumns && magnitude(cell({c.row, run.last + 1})) == m)
        ++run.last;
    // The positive cell is the home, the one that carries the label. If several are positive the
    // last one wins; if none is, home stays at the column that was asked for.
    for (std::int32_t x = run.first; x <= run.last; ++x)
        if (cell({c.row, x}) > 0) run.home = x;
    return run;
}

// Searches in reading order and returns the first cell that matches, which may be an extending
// cell and not the home of its run.
std::optional<Coord> Matrix::findMode(std::int32_t m) const
{
    for (std::int32_t r = 0; r < numRows; ++r)
        for (std::int32_t x = 0; x < numColumns; ++x)
            if (magnitude(cell({r, x})) == m + 1) return Coord{r, x};
    return std::nullopt;
}

// Walks along the row past cells of the same mode until another mode begins, then answers that
// run's home. From column 0 of the row 3, -3, -5, 5 a step to the right passes column 1, meets 5
// at column 2 and returns column 3. With wrap 0 the edge ends the step, with 1 it goes on at the
// other end of the row, with 2 in the next row.
std::optional<Coord> Matrix::stepHorizontal(const Coord& from, std::int32_t direction,
                                            std::int32_t wrap) const
{
    const std::int32_t start = magnitude(cell(from));
    if (start == 0) return std::nullopt;
    Coord at = from;
    // The count bounds the walk to about one pass over the table, so no table content can keep it
    // going.
    for (std::int32_t guard = 0; guard <= numRows * numColumns; ++guard)
    {
        at.column += direction;
        if (at.column < 0 || at.column >= numColumns)
        {
            if (wrap == 0) return std::nullopt;
            if (wrap == 2)
            {
                at.row += direction;
                if (at.row < 0 || at.row >= numRows) return std::nullopt;
            }
            at.column = direction > 0 ? 0 : numColumns - 1;
        }
        // Back at the start after wrapping: the row holds one mode alone and there is nowhere to
        // go.
        if (at == from) return std::nullopt;
        const std::int32_t v = magnitude(cell(at));
        // An empty cell ends the step; the walk does not jump across gaps.
        if (v == 0) return std::nullopt;
        if (v != start)
        {
            const std::optional<Run> run = runAt(at);
            if (!run) return std::nullopt;
            return Coord{at.row, run->home};
        }
    }
    return std::nullopt;
}

// Moves one row and keeps the column, without going to the home of a run. Repeated steps up and
// down therefore stay in a straight line even across wide modes.
std::optional<Coord> Matrix::stepVertical(const Coord& from, std::int32_t direction, bool wrap) const
{
    Coord at{from.row + direction, from.column};
    if (at.row < 0 || at.row >= numRows)
    {
        if (!wrap) return std::nullopt;
        at.row = direction > 0 ? 0 : numRows - 1;
    }
    return at;
}

// Treats the table as one long line: in a table 4 columns wide, row 1 column 2 is position 6 and
// the next is row 1 column 3. It stops at either end without wrapping. The direction must not be
// 0, or the loop would stay on the starting cell.
std::optional<Coord> Matrix::stepReading(const Coord& from, std::int32_t direction) const
{
    const std::int32_t start = magnitude(cell(from));
    std::int32_t position = from.row * numColumns + from.column;
    for (;;)
    {
        position += direction;
        if (position < 0 || position >= numRows * numColumns) return std::nullopt;
        const Coord at{position / numColumns, position % numColumns};
        const std::int32_t v = magnitude(cell(at));
        if (v == 0) return std::nullopt;
        // Compared with the mode at the start, so the same mode continuing at the beginning of the
        // next row is passed over as well.
        if (v == start) continue;
        const std::optional<Run> run = runAt(at);
        return run ? std::optional<Coord>(Coord{at.row, run->home}) : std::nullopt;
    }
}

// --- the control -----------------------------------------------------------------------------

Control::Control(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    // The counts must match the tables above: five ports, five colours and fourteen graphics.
    declareResources(0, 5, kDPadPorts, 0, nullptr, 5, kDPadColours, 14, kDPadGraphics, false);
    setDefaultName(getObjectId());
}

Control::~Control()
{
    // Deleted by an edit while its menu stays: the buttons must not call it any more. At
    // editor teardown the pane may be gone already and every control goes anyway.
    if (!isDisposing() || !menuPane) return;
    for (AM_StateButton::Control* b : menuButtons())
        b->setMouseDelegate(nullptr);
    // The close button carries no Coord, so menuButtons() does not list it. It is found by its
    // delegate, which leaves alone a button that reports to another control.
    for (AM_ViewControl* c = menuPane->firstChildControl(); c; c = c->nextControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c); b && b->getMenuDelegate() == this)
            b->setMenuDelegate(nullptr);
}

bool Control::tableError() const
{
    AM_STD::logPrintf("AM_View_DPad::Control: table not valid!");
    return false;
}

// Replaces the table by whatever the block yields, so a bad block leaves no table and the presses
// are refused. Without a connected parameter the present table stays.
void Control::readMatrix(const void* data)
{
    const AM_ParamInfo* p = getParamInfo(kPortMatrix);
    if (!p) return;
    std::string error;
    // For this parameter the maximum is the size of the block in bytes. The floor of 0 is needed
    // because turning a negative float into an unsigned size is undefined.
    const auto capacity = static_cast<std::size_t>(std::max(p->maxValue, 0.0f));
    matrix = Matrix::fromBlock(data, capacity, &error);
    if (!matrix) AM_STD::logPrintf("AM_View_DPad::Control: no matrix from %s: %s", getName(), error.c_str());
}

bool Control::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (parameter && port == kPortMode && parameter->kindLow() == kParamKind_Int)
    {
        minimum = parameter->minValue;
        maximum = parameter->maxValue;
        defaultValue = parameter->defaultValue;
        const AM_NamedValueList* menu = nullptr;
        // Chooses where the mode names come from: the shared modulation menu for a source selector
        // with a maximum above 5, a list named after the parameter if its flag asks for one, and
        // otherwise the parameter's own value strings. A named list that cannot be found falls
        // back to those strings too.
        if ((parameter->flags & kParam_ModSourceSelector) && parameter->maxValue > 5.0f && viewMan)
            menu = viewMan->getStringFromName("ModulationMenu");
        else if ((parameter->flags2 & AM_View_Display::kFlag2ValueMenu) && viewMan)
            menu = viewMan->getStringFromName(parameter->shortName);
        if (menu)
        {
            valueMenu = menu;
            interactionMode = 2;
        }
        else
            valueNames = listParameterValueStrings(*parameter);
    }
    return AM_FontControl::connectParameterPort(port, parameter);
}

// The base class stores the value first and its result is returned unchanged; the switch then
// updates what this control derives from it. A null value stops after the base call.
std::int32_t Control::setParameterValue(std::int32_t port, const void* value)
{
    const std::int32_t result = AM_FontControl::setParameterValue(port, value);
    if (!value) return result;
    switch (port)
    {
    case kPortMode:
        // Modes are whole numbers carried in a float; the fraction is cut off, not rounded.
        mode = std::trunc(*static_cast<const float*>(value));
        invalidate();
        if (menuPane && menuState() != 0) refreshMenuButtons();
        // The new mode may not fit the stored cell, so the cell is looked up again.
        fixCoords();
        break;
    case kPortCoord:
        std::memcpy(&coord, value, sizeof coord);
        invalidate();
        break;
    case kPortMatrix:
        // Read once. Later values on this port are ignored until the skin message makes the table
        // be read anew.
        if (!matrix)
        {
            readMatrix(value);
            fixCoords();
        }
        break;
    case kPortLayerMemory:
        // The remembered layer has just become this control's own, so its buttons are about to
        // show and must match the present mode.
        if (static_cast<std::int32_t>(*static_cast<const float*>(value)) == menuPaneLayer && menuPane)
            refreshMenuButtons();
        break;
    default:
        break;
    }
    return result;
}

std::int32_t Control::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                     void* data)
{
    // The pane is not owned here. Dropping the pointer makes menuState() answer 0 and
    // toggleMenuPane() do nothing from now on.
    if (message == kMsg_ControlDeleted && menuPane && sender == menuPane) menuPane = nullptr;
    if (message == kMsg_SkinSetUp)
    {
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        const AM_ParameterPort* port = getPort(kPortMatrix);
        if (vi && port && port->parameter >= 0)
        {
            // Cleared first because readMatrix leaves the old table standing when it finds no
            // parameter.
            matrix.reset();
            readMatrix(vi->getParameterValueComplex(port->parameter, false));
        }
        layoutAreas();
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

// Brings cell and mode into agreement, with the mode as the leading side. Mode 4 needs a cell of 5
// or -5; if the stored cell has it, nothing changes, so a mode that occurs twice in the table
// keeps the place the user chose. Otherwise the first match is stored and sent.
void Control::fixCoords()
{
    if (!matrix) return;
    const std::int32_t wanted = static_cast<std::int32_t>(mode) + 1;
    // A coordinate from outside the table is mended from the mode like a wrong one.
    if (matrix->contains(coord) && Matrix::magnitude(matrix->cell(coord)) == wanted) return;
    if (const std::optional<Coord> found = matrix->findMode(static_cast<std::int32_t>(mode)))
    {
        coord = *found;
        AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
        const AM_ParameterPort* port = getPort(kPortCoord);
        if (vi && port && port->parameter >= 0) vi->view_setParameter(port->parameter, &coord);
        return;
    }
    AM_STD::logPrintf(
        "AM_View_DPad::Control::fixCoords[ERROR]: Can't match coords to table. Resetting all values.");
    // The mode is nowhere in the table, so both fall back to the top left cell. This changes the
    // fields alone; no parameter is written.
    coord = {0, 0};
    mode = static_cast<float>(Matrix::magnitude(matrix->cell(coord)) - 1);
}

void Control::sendMode(float value)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParameterPort* port = getPort(kPortMode);
    if (vi && port && port->parameter >= 0) vi->view_setParameter(port->parameter, &value);
    mode = value;
}

// The common path for arrows, wheel steps through the table and menu buttons. The mode follows
// from the cell, so a cell of -7 selects mode 6. A cell outside the table is ignored.
void Control::selectCoord(const Coord& c)
{
    if (!matrix || !matrix->contains(c)) return;
    // The cell is set before the mode goes out. Should the mode come back through
    // setParameterValue, fixCoords finds a matching cell and does not jump to the first one with
    // that mode.
    coord = c;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParameterPort* port = getPort(kPortCoord);
    if (vi && port && port->parameter >= 0) vi->view_setParameter(port->parameter, &coord);
    sendMode(static_cast<float>(Matrix::magnitude(matrix->cell(c)) - 1));
    if (menuPane && menuState() != 0) refreshMenuButtons();
    invalidate();
}

// Rebuilds the rectangles used for both hit testing and painting. They are relative to the
// control's top left corner, and an area whose graphic is missing gets no entry, so readers must
// test for it.
void Control::layoutAreas()
{
    AM_Graphic* background = getGraphic(kGraphicBackground);
    // The background graphic dictates the control's size. The tests for a positive size keep an
    // empty graphic from shrinking the control to nothing.
    if (background && (background->getWidth() != bounds.width || background->getHeight() != bounds.height) &&
        background->getWidth() > 0.0f && background->getHeight() > 0.0f)
        setLayoutSize(background->getWidth(), background->getHeight());
    // Taken after the resize above, as the arrows are placed from these numbers.
    const float W = bounds.width, H = bounds.height;
    areas.clear();
    auto place = [&](std::int32_t area, std::int32_t slot, auto position)
    {
        if (AM_Graphic* g = getGraphic(slot))
        {
            const float w = g->getWidth(), h = g->getHeight();
            const vec2 at = position(w, h);
            areas[area] = {at.x, at.y, w, h};
        }
    };
    place(kAreaUp, kGraphicUp, [&](float w, float) { return vec2{W / 2 - w / 2, 0}; });
    place(kAreaDown, kGraphicDown, [&](float w, float h) { return vec2{W / 2 - w / 2, H - h}; });
    place(kAreaLeft, kGraphicLeft, [&](float, float h) { return vec2{0, H / 2 - h / 2}; });
    place(kAreaRight, kGraphicRight, [&](float w, float h) { return vec2{W - w, H / 2 - h / 2}; });
    if (areas.count(kAreaLeft) && areas.count(kAreaUp))
    {
        const AM_Rect& left = areas[kAreaLeft];
        const AM_Rect& up = areas[kAreaUp];
        // Derived from the left and up arrows alone, taking the right one to be as wide and the
        // down one as high. A control 100 wide with a left arrow of 20 gets a centre that starts
        // at 20 and is 60 wide.
        areas[kAreaCentre] = {left.x + left.width, up.y + up.height, W - 2 * left.width, H - 2 * up.height};
    }
    if (AM_Graphic* v = getGraphic(kGraphicValue))
        areas[kAreaValue] = {W / 2 - v->getWidth() / 2, H / 2 - v->getHeight() / 2, v->getWidth(),
                             v->getHeight()};
    else if (areas.count(kAreaCentre))
        areas[kAreaValue] = areas[kAreaCentre];
}

bool Control::playMouseDown(const vec2& point, std::uint32_t)
{
    if (!matrix)
    {
        AM_STD::logPrintf("ERROR[AM_View_DPad]: Matrix parameter not connected.");
        return false;
    }
    pressedArea = kAreaNone;
    // Areas are stored relative to the control, so the point has to be moved into that frame
    // first.
    const vec2 local{point.x - bounds.x, point.y - bounds.y};
    for (const auto& [area, r] : areas)
        if (local.x >= r.x && local.x < r.x + r.width && local.y >= r.y && local.y < r.y + r.height)
        {
            pressedArea = area;
            break;
        }
    std::optional<Coord> next;
    switch (pressedArea)
    {
    case kAreaCentre:
        toggleMenuPane();
        break;
    case kAreaUp:
        next = matrix->stepVertical(coord, -1, wrapTable);
        break;
    case kAreaDown:
        next = matrix->stepVertical(coord, 1, wrapTable);
        break;
    case kAreaLeft:
    case kAreaRight:
        // An empty cell has no mode to step away from, so the press is logged and the selection
        // stays.
        if (matrix->cell(coord) == 0)
        {
            tableError();
            break;
        }
        // Wrapping stays within the row here; running on into the next row is not asked for.
        next = matrix->stepHorizontal(coord, pressedArea == kAreaLeft ? -1 : 1, wrapTable ? 1 : 0);
        break;
    default:
        break;
    }
    if (next) selectCoord(*next);
    // State 2 means the pane shows some other layer. An arrow press then closes it, since what it
    // shows does not belong to this control.
    if (pressedArea >= kAreaUp && menuState() == 2) toggleMenuPane();
    invalidate();
    return true;
}

void Control::playMouseUp(const vec2&)
{
    pressedArea = kAreaNone;
    invalidate();
}

void Control::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    const AM_ParamInfo* p = getParamInfo(kPortMode);
    if (!p || !viewMan) return;
    // Adds an undo step for the first turn and none while the flag stands, so one undo takes back
    // a whole run of wheel turns.
    if (!viewMan->isWheelUndoPending())
    {
        viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
        viewMan->setWheelUndoPending(true);
    }
    if ((p->kindLow() != kParamKind_Int && p->kindLow() != kParamKind_ParamRef) || (p->flags & kParam_Trigger))
        return;
    // With a value menu the wheel follows the order of the menu entries, which need not be the
    // order of their numbers, and the table is not consulted.
    if (valueMenu)
    {
        const auto lo = static_cast<std::int32_t>(minimum), hi = static_cast<std::int32_t>(maximum);
        const std::vector<AM_NamedValueEntry>& entries = valueMenu->entries;
        // Stays at -1 when the present mode is not in the menu; the loop below is then skipped and
        // the wheel does nothing.
        std::ptrdiff_t at = -1;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].index == static_cast<std::int32_t>(mode)) at = static_cast<std::ptrdiff_t>(i);
        const std::int32_t step = dy > 0 ? 1 : -1;
        for (std::int32_t tries = 0; at >= 0 && tries <= hi - lo; ++tries)
        {
            at += step;
            if (at < 0 || at >= static_cast<std::ptrdiff_t>(entries.size())) return;
            const std::int32_t v = entries[static_cast<std::size_t>(at)].index;
            // Entries with a negative number and values the parameter does not map are stepped
            // over. With entries 0, -1, 5 and mode 0, one step forward passes the -1 and lands on
            // 5.
            if (v < 0 || !AM_ParamInfo::isMappedValue(*p, v - lo)) continue;
            const float next = static_cast<float>(std::clamp(v, lo, hi));
            if (next != mode)
            {
                float sent = next;
                setAndSendParameterValue(kPortMode, &sent);
                mode = next;
            }
            if (menuState() == 2) toggleMenuPane();
            return;
        }
        return;
    }
    if (!matrix) return;
    if (matrix->cell(coord) == 0)
    {
        tableError();
        return;
    }
    std::optional<Coord> next;
    // With the wheel's mode set the two axes step through rows and columns; otherwise
    // the vertical wheel steps through the table in reading order.
    const std::optional<std::string> wheelMode = viewMan->getPreference("All", "Mouse Wheel Mode", 0);
    // A missing or empty preference counts as vertical only and selects reading order.
    if (wheelMode && !wheelMode->empty() && *wheelMode != "vertical only")
    {
        // Horizontal movement takes precedence when an event carries both. The wheel never wraps,
        // whatever the table's wrap setting is.
        if (dx >= 1)
            next = matrix->stepHorizontal(coord, -1, 0);
        else if (dx <= -1)
            next = matrix->stepHorizontal(coord, 1, 0);
        else if (dy >= 1)
            next = matrix->stepVertical(coord, -1, false);
        else if (dy <= -1)
            next = matrix->stepVertical(coord, 1, false);
    }
    else if (dy != 0)
        next = matrix->stepReading(coord, dy > 0 ? 1 : -1);
    if (!next) return;
    selectCoord(*next);
    if (menuState() == 2) toggleMenuPane();
}

// The two sources count differently: menu entries are matched by their number, while the plain
// name list starts at the parameter's minimum, so with a minimum of 1 the value 3 takes name index
// 2. A value without a name is shown as its number.
std::string Control::modeName(std::int32_t value) const
{
    if (valueMenu)
    {
        for (const AM_NamedValueEntry& e : valueMenu->entries)
            if (e.index == value && e.name != "-") return e.name;
        return std::to_string(value);
    }
    const std::int32_t index = value - static_cast<std::int32_t>(minimum);
    if (index >= 0 && index < static_cast<std::int32_t>(valueNames.size()))
        return valueNames[static_cast<std::size_t>(index)].c_str();
    return std::to_string(value);
}

// Splits a name into two lines. The first word that starts with a digit or is LP, HP or BP opens
// the second line, and all words after it stay there: "Comb LP 12" becomes "Comb" and "LP 12".
// Several spaces in a row count as one, and a name that begins with such a word has an empty first
// line.
std::pair<std::string, std::string> Control::splitName(const std::string& name)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < name.size())
    {
        const std::size_t end = name.find(' ', at);
        const std::string word = name.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty()) words.push_back(word);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::pair<std::string, std::string> lines;
    bool second = false;
    for (const std::string& w : words)
    {
        // Empty words were dropped above, so w[0] exists. The cast is needed because isdigit is
        // undefined for negative characters.
        if (!second &&
            (std::isdigit(static_cast<unsigned char>(w[0])) || w == "LP" || w == "HP" || w == "BP"))
            second = true;
        std::string& line = second ? lines.second : lines.first;
        line += (line.empty() ? "" : " ") + w;
    }
    return lines;
}

void Control::draw(AM_Context& context)
{
    // While editing, graphics and sizes can change between two paints, so the areas are worked out
    // again each time.
    if (isEditMode()) layoutAreas();
    if (invisibleDefault && std::floor(mode + 0.5f) == defaultValue) return;
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Looking up a missing area would insert an empty one into the container, hence the count test
    // before each use.
    auto absolute = [&](std::int32_t area)
    {
        const AM_Rect& r = areas[area];
        return AM_Rect{bounds.x + r.x, bounds.y + r.y, r.width, r.height};
    };
    // The graphic is given the mode's place in the range: mode 4 of 0 to 10 gives 0.4. A range of
    // zero width gives 0 instead of a division by zero.
    if (AM_Graphic* g = getGraphic(kGraphicValue); g && areas.count(kAreaValue))
        g->paint(context, absolute(kAreaValue),
                 maximum != minimum ? (mode - minimum) / (maximum - minimum) : 0.0f, 0.0f, 1.0f, nullptr,
                 nullptr);
    if (AM_Colour* text = getColour(kColourText); text && areas.count(kAreaCentre))
    {
        context.setColour(text);
        const auto [first, second] = splitName(modeName(static_cast<std::int32_t>(mode)));
        const AM_Rect centre = absolute(kAreaCentre);
        const float size = getFontSize();
        const float offset = getFontVOffset();
        // Both lines get a box twice the font size high. With size 10, no margin or offset and a
        // centre running from y = 20 to 60, the first box spans 15 to 35 and the second 50 to 70.
        // A larger margin moves the lines towards each other.
        AM_TextControl::drawAligned(
            context, first.c_str(),
            {centre.x, centre.y - size / 2 + textVMargin + offset, centre.width, 2 * size}, 1, 1, size);
        AM_TextControl::drawAligned(
            context, second.c_str(),
            {centre.x, centre.y + centre.height - size - textVMargin + offset, centre.width, 2 * size}, 1, 1,
            size);
    }
    // The pressed arrow gets 1 and the others 0, which is why a press and a release both ask for a
    // repaint.
    for (const auto& [area, slot] :
         {std::pair{kAreaUp, kGraphicUp}, std::pair{kAreaDown, kGraphicDown},
          std::pair{kAreaLeft, kGraphicLeft}, std::pair{kAreaRight, kGraphicRight}})
        if (AM_Graphic* g = getGraphic(slot); g && areas.count(area))
            g->paint(context, absolute(area), area == pressedArea ? 1.0f : 0.0f, 0.0f, 1.0f, nullptr,
                     nullptr);
}

// --- the menu pane ---------------------------------------------------------------------------

std::int32_t Control::menuState() const
{
    // Answers 0 for closed, 1 for open on this control's layer and 2 for a pane that shows another
    // layer. A pane used as a window knows just 0 and 1, from its visibility; otherwise the layer
    // memory parameter decides, and without one the pane counts as closed.
    if (!menuPane) return 0;
    if (menuMode == 1) return menuPane->isVisible(false) ? 1 : 0;
    AM_ViewControl* self = const_cast<Control*>(this);
    if (!self->getParamInfo(kPortLayerMemory)) return 0;
    const auto memory = static_cast<std::int32_t>(self->getValue(kPortLayerMemory));
    if (memory == 0) return 0;
    return memory == menuPaneLayer ? 1 : 2;
}

// Collects the table buttons into a list of its own, so a caller may delete them while going
// through it. Other children of the pane, such as the close button, are left out.
std::vector<AM_StateButton::Control*> Control::menuButtons() const
{
    std::vector<AM_StateButton::Control*> buttons;
    for (AM_ViewControl* c = menuPane ? menuPane->firstChildControl() : nullptr; c; c = c->nextControl())
        if (auto* b = dynamic_cast<AM_StateButton::Control*>(c); b && coordOf(*b)) buttons.push_back(b);
    return buttons;
}

void Control::placeMenuPane()
{
    AM_ViewControl* own = parentControl();
    AM_ViewControl* paneParent = menuPane->parentControl();
    if (!own || !paneParent) return;
    const AM_Rect B = own->getBounds(), P = paneParent->getBounds(), S = menuPane->getBounds();
    float x = 0.0f, y = 0.0f;
    if (menuPaneMode == 1)
    {
        float g = menuPaneDistanceY;
        // Places the pane on the roomier side: if the holder of this control lies in the lower
        // half, the distance changes sign and the pane goes above. With the holder at y = 300, a
        // distance of 10 and a pane 120 high, y becomes 300 - 10 - 120 = 170.
        if (B.y + B.height / 2 > P.y + P.height / 2) g = -g;
        y = g < 0.1f ? B.y + g - S.height : B.y + B.height + g;
        x = menuPaneDistanceX < 0.1f ? B.x + menuPaneDistanceX : B.x + B.width + menuPaneDistanceX;
    }
    else if (menuPaneMode == 2)
    {
        float f = menuPaneDistanceX;
        if (B.x + B.width / 2 > P.x + P.width / 2) f = -f;
        x = f < 0.1f ? B.x + f : B.x + B.width + f;
        // Starts from the position that centres the pane on the holder's height and adds the set
        // distance. A result below 0.1 is measured from the holder's top edge, a larger one from
        // its bottom edge.
        const float l = (B.height - S.height) / 2 + menuPaneDistanceY;
        y = l < 0.1f ? B.y + l : B.y + B.height + l;
    }
    if (menuPaneMode != 0)
    {
        // Keeps the pane inside its parent. The inner max matters for a pane larger than the
        // parent: clamp needs its upper bound no lower than its lower one, and the pane then sits
        // at the left and top edge.
        x = std::clamp(x, P.x, std::max(P.x, P.x + P.width - S.width));
        y = std::clamp(y, P.y, std::max(P.y, P.y + P.height - S.height));
    }
    menuPane->moveTo({x, y}, false);
}

// Opens or closes the pane in one of two ways. As a window it is shown and hidden, and its buttons
// live from opening to closing. As a layer the memory parameter and the shown layer change
// together, and the buttons are kept for the next opening.
void Control::toggleMenuPane()
{
    if (!matrix || !menuPane) return;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParameterPort* memory = getPort(kPortLayerMemory);
    auto setMemory = [&](float v)
    {
        if (vi && memory && memory->parameter >= 0) vi->view_setParameter(memory->parameter, &v);
    };
    if (menuMode == 1)
    {
        if (menuPane->isVisible(false))
        {
            menuPane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
            for (AM_StateButton::Control* b : menuButtons())
            {
                // Taken out of the pane before the delete, so that the pane's list of children
                // keeps no pointer to a dead button.
                b->unlink();
                delete b;
            }
            // The selection may refer to one of the buttons just deleted.
            if (viewMan) viewMan->setSelection(nullptr);
            menuPane->invalidate();
            return;
        }
        // With both distances at zero the pane stays where the skin put it.
        if (std::fabs(menuPaneDistanceX) > 0.1f || std::fabs(menuPaneDistanceY) > 0.1f) placeMenuPane();
        menuPane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    else
    {
        // States 1 and 2 close alike: the memory goes back to 0 and the pane to layer 0.
        if (menuState() != 0)
        {
            setMemory(0.0f);
            menuPane->showLayer(0);
            return;
        }
        menuPane->requestVisible();
        notifyBoss(kKindControl, kMsg_OtherGridFocus, 0, this);
        setMemory(static_cast<float>(menuPaneLayer));
        menuPane->showLayer(menuPaneLayer);
    }
    // In window mode the buttons went with the last closing and are made again; in layer mode they
    // exist from the second opening on and are merely refreshed.
    if (menuButtons().empty()) createMenuButtons();
    refreshMenuButtons();
    menuPane->invalidate();
}

void Control::createMenuButtons()
{
    if (!matrix || !menuPane) return;
    // A mask with one bit per layer, so layer 3 gives 8. A negative pane layer gives an empty
    // mask.
    const std::uint32_t layers =
        menuMode == 1 ? (1u << menuPane->getCurrentLayer()) : (menuPaneLayer >= 0 ? 1u << menuPaneLayer : 0u);
    for (std::int32_t r = 0; r < matrix->rows(); ++r)
        for (std::int32_t x = 0; x < matrix->columns();)
        {
            const std::optional<Run> run = matrix->runAt({r, x});
            // An empty cell ends the building. The buttons made so far stay in the pane.
            if (!run)
            {
                tableError();
                return;
            }
            for (std::int32_t c = run->first; c <= run->last; ++c)
            {
                auto* button = new AM_StateButton::Control(viewMan, {0, 0, buttonWidth, buttonHeight});
                // Every cell of a run gets a button, but the home alone gets name and text. The
                // blank ones still carry their Coord, so a click anywhere on a wide mode selects
                // it.
                if (c == run->home)
                {
                    const std::string name = modeName(run->mode + static_cast<std::int32_t>(minimum));
                    button->setName(name.c_str());
                    button->setText(name);
                    button->setUserData("InfoDisplay", std::string(name));
                    button->setUserData("Info2Display", std::string(kButtonHint));
                }
                button->setUserData("Coord", Coord{r, c});
                button->setEditMode(isEditMode());
                menuPane->addChildControl(button, layers, false);
            }
            x = run->last + 1;
        }
}

void Control::refreshMenuButtons()
{
    if (!menuPane || !matrix) return;
    // The first child with "btn-cls" in its name becomes the close button; menuRequested tests for
    // the same text.
    for (AM_ViewControl* c = menuPane->firstChildControl(); c; c = c->nextControl())
        if (std::strstr(c->getName(), "btn-cls"))
        {
            if (auto* close = dynamic_cast<AM_StateButton::Control*>(c)) close->setMenuDelegate(this);
            break;
        }
    const AM_Rect pane = menuPane->getBounds();
    for (AM_StateButton::Control* button : menuButtons())
    {
        // Dereferenced without a test because menuButtons() lists no button that lacks a Coord.
        const Coord c = *coordOf(*button);
        button->setFlags(button->getFlags() & AM_ViewControl::kEditMode);
        button->setMouseDelegate(this);
        // The spacing is button size plus distance: with offset 10, width 40 and distance 5,
        // column 2 starts 10 + 2 * 45 = 100 to the right of the pane's edge.
        button->moveTo(
            {pane.x + buttonOffsetX + static_cast<float>(c.column) * (buttonWidth + buttonDistanceX),
             pane.y + buttonOffsetY + static_cast<float>(c.row) * (buttonHeight + buttonDistanceY)},
            false);
        button->setLayoutSize(buttonWidth, buttonHeight);
        if (menuMode == 0 && menuPaneLayer >= 0) button->setLayerMask(1u << menuPaneLayer);
        const std::optional<Run> run = matrix->runAt(c);
        if (run && run->home == c.column && !button->getText().empty())
        {
            // Two states have to exist before getState is asked for 0 (not selected) and 1
            // (selected).
            button->setNumStates(2);
            const std::int32_t colours[2][2] = {{kColourUnselectedBackground, kColourUnselectedFrame},
                                                {kColourSelectedBackground, kColourSelectedFrame}};
            const std::int32_t graphics[2] = {kGraphicMenuButtonDeselected, kGraphicMenuButtonSelected};
            for (std::int32_t s = 0; s < 2; ++s)
            {
                AM_StateButton::State* state = button->getState(s);
                state->colours[AM_StateButton::State::kBackground] = getColour(colours[s][0]);
                state->colours[AM_StateButton::State::kBorder] = getColour(colours[s][1]);
                state->colours[AM_StateButton::State::kText] = getColour(kColourText);
                state->graphics[0] = getGraphic(graphics[s]);
            }
            // Compares modes and not cells, so a mode that appears in several runs is lit in all
            // of them.
            button->setCurrentState(run->mode == static_cast<std::int32_t>(mode) ? 1 : 0);
        }
        button->invalidate();
    }
}

// A control without a Coord is not one of the table buttons, and false leaves the press unhandled.
bool Control::delegateMouseDown(AM_ViewControl* control, const vec2& point, std::uint32_t modifiers)
{
    auto* button = dynamic_cast<AM_StateButton::Control*>(control);
    const Coord* c = button ? coordOf(*button) : nullptr;
    if (!c) return false;
    selectCoord(*c);
    if (menuState() != 0)
    {
        button->mouseExited(point, point);
        // Must stay the last step: in window mode closing deletes the buttons, including the one
        // that was pressed.
        if (modifiers & kShift) toggleMenuPane();
    }
    return true;
}

// The press before has already selected the mode, so this merely closes the pane, and then only
// without modifier keys.
void Control::delegateDoubleClick(AM_ViewControl*, const vec2&, std::uint32_t modifiers)
{
    if (modifiers == 0 && menuState() != 0) toggleMenuPane();
}

void Control::delegateMouseWheel(AM_ViewControl*, std::int32_t dx, std::int32_t dy, std::uint32_t modifiers,
                                 const vec2& point)
{
    mouseWheel(dx, dy, modifiers, point, false);
}

// The result is written only when the request came from the close button; for any other control it
// is left untouched.
bool Control::menuRequested(bool& result, AM_ViewControl* control, const vec2&, std::uint32_t)
{
    if (!control || !std::strstr(control->getName(), "btn-cls")) return false;
    toggleMenuPane();
    result = true;
    return true;
}

// A hidden control must not leave its pane open behind it.
void Control::visibilitySet(bool shown)
{
    if (!shown && menuPane && menuState() != 0) toggleMenuPane();
}

bool Control::mouseEnter(const vec2&, const vec2&)
{
    const AM_ParamInfo* p = getParamInfo(kPortMode);
    if (!p) return true;
    // A hidden parameter refuses the pointer, while a control without a parameter accepts it and
    // has nothing to show.
    if (p->flags & kParam_Hidden) return false;
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    if (!line) return true;
    line->owner = this;
    line->module = p->ownerIndex;
    line->setNameText(p->longName);
    line->setValueText(modeName(static_cast<std::int32_t>(mode)).c_str());
    viewMan->setInfoLineState(0, 1);
    return true;
}

const AM_ParamInfo* Control::getModulationDestination(std::int32_t kind, const char* name,
                                                      const std::int32_t* index)
{
    if (kind == 1) return AM_View_Display::getModulationTarget(*this, kind, name, index);
    return AM_FontControl::getModulationDestination(kind, name, index);
}

// Turns a request into a value of the menu, or nothing. Kind 4 goes by parameter index, kind 0 by
// name; names are not accepted when the parameter selects a modulation source.
std::optional<std::int32_t> Control::findMenuValue(std::int32_t kind, const char* name,
                                                   const std::int32_t* index)
{
    const AM_ParamInfo* p = getParamInfo(kPortMode);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!valueMenu || !p || !vi) return std::nullopt;
    if (kind == 4)
    {
        const AM_ParamInfo* source = index ? vi->getParamInfo(*index, false) : nullptr;
        const AM_NamedValueEntry* e =
            source ? AM_View_Display::sourceEntryForParameter(*vi, *valueMenu, *source) : nullptr;
        return e ? std::optional<std::int32_t>(e->index) : std::nullopt;
    }
    if (!name || kind != 0 || (p->flags & kParam_ModSourceSelector)) return std::nullopt;
    auto lower = [](std::string t)
    {
        for (char& ch : t)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return t;
    };
    const std::string wanted = lower(name);
    // The entry where the text is found earliest wins, and on a tie the first one. For "low", "Low
    // Pass" at 0 beats "Hi Low" at 3. Starting from 64 also rules out entries without the text, as
    // npos is far larger.
    std::size_t best = 64;
    std::optional<std::int32_t> found;
    for (const AM_NamedValueEntry& e : valueMenu->entries)
        if (const std::size_t at = lower(e.name).find(wanted); e.index >= 0 && at < best)
        {
            best = at;
            found = e.index;
        }
    if (found) return found;
    // No entry name matched, so the displayed text of each value is tried. This comparison is
    // exact, upper and lower case included, and the value must also occur in the menu.
    for (auto v = static_cast<std::int32_t>(minimum); v <= static_cast<std::int32_t>(maximum); ++v)
    {
        AM_View_Interface::ValueString text;
        if (AM_ValueToString::formatValueString(
                vi->getParameterDisplayForValue(text, p->ParamID, static_cast<float>(v), 0)) != name)
            continue;
        for (const AM_NamedValueEntry& e : valueMenu->entries)
            if (e.index == v) return v;
    }
    return std::nullopt;
}

bool Control::getMappedValue(std::int32_t kind, const char* name, const std::int32_t* index)
{
    return AM_FontControl::getMappedValue(kind, name, index) || findMenuValue(kind, name, index).has_value();
}

void Control::setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index)
{
    // Uses the same lookup as getMappedValue, so a request accepted there because of the menu is
    // also carried out here. What the menu does not know goes to the base class.
    const std::optional<std::int32_t> found = findMenuValue(kind, name, index);
    if (!found)
    {
        AM_FontControl::setModulationSource(kind, name, index);
        return;
    }
    float v = static_cast<float>(*found);
    setAndSendParameterValue(kPortMode, &v);
    mode = v;
    // Runs after the mode is stored, because the cell is derived from it.
    fixCoords();
    invalidate();
}

void Control::setProperty(const char* name, std::int32_t id, const char* text)
{
    AM_FontControl::setProperty(name, id, text);
    if (!name || !text) return;
    const std::string_view key(name);
    if (AM_View_Display::readDisplayTextProperty(*this, key, text)) return;
    // These keys switch their setting on by being present; the text that comes with them is not
    // looked at.
    if (key == "iterate")
        iterate = true;
    else if (key == "forceDrag")
        interactionMode = 1;
    else if (key == "invisibleDefault")
        invisibleDefault = true;
    else if (key == "menuPane")
    {
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        // The pane must already be in the tree. An unknown name leaves the control without a pane,
        // so the menu cannot open.
        menuPane = dynamic_cast<AM_View_Pane*>(root ? findGuiObjectByName(root, text) : nullptr);
        if (!menuPane)
            AM_STD::logPrintf("WOOOPS... %s wants menu pane %s, but it doesn't exist...", getName(), text);
    }
}

void Control::outputProperties(std::FILE* file)
{
    if (!file) return;
    AM_FontControl::outputProperties(file);
    // Written when on and left out otherwise, which fits the reading side, where the mere presence
    // of the key switches it on.
    if (iterate) std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", getName());
    if (invisibleDefault)
        std::fprintf(file, "\nPROPERTY control='%s' name='invisibleDefault' id='1' value='yes'", getName());
    if (menuPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='menuPane' id='1' value='%s'", getName(),
                     menuPane->getName());
}

bool Control::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                 const AM_MenuEntry& entry)
{
    // Entry 0 is answered as handled without any action. After that the handlers are tried in
    // order, and the base class gets what none of them took.
    if (entryNumber == 0) return true;
    if (AM_View_Display::runFlagsEditCommand(*this, kind, entry, menuPane, iterate, invisibleDefault))
        return true;
    if (kind == 0)
    {
        const auto word = static_cast<std::uint32_t>(entry.id);
        if ((word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ValueName))
        {
            setValueFromMenu(static_cast<std::int32_t>(word >> 16),
                             static_cast<const AM_ParamInfo*>(entry.payload));
            return true;
        }
        if (AM_View_ModClient::runValueLearnCommand(*this, kind, entryNumber, entry)) return true;
    }
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// The number comes from the high half of a menu entry. For an integer parameter it counts from the
// minimum, so number 3 with a minimum of 1 sets 4.
void Control::setValueFromMenu(std::int32_t number, const AM_ParamInfo* other)
{
    const AM_ParamInfo* p = getParamInfo(kPortMode);
    if (!p) return;
    if (other && other->ParamID != p->ParamID)
    {
        AM_View_Display::setAlienParameter(*this, number, *other);
        return;
    }
    float v = static_cast<float>(number);
    if (p->kindLow() == kParamKind_Int)
        v += p->minValue;
    else if (p->kindLow() == kParamKind_ParamRef)
    {
        // Sixteen bits cannot carry a sign, so 65535 stands for -1.
        if (number == 65535) v = -1.0f;
        if (v <= 0.0f) AM_View_Display::defaultAlienParameters(*this);
    }
    v = std::round(v);
    AM_STD::logPrintf("AM_View_Display::ParameterValueSet ( PortID::Mode, &inValue ); %f",
                      static_cast<double>(v));
    // An unchanged value is not sent again, except for a trigger parameter, where repeating the
    // same value is itself the event.
    if (v == mode && !(p->flags & kParam_Trigger)) return;
    setAndSendParameterValue(kPortMode, &v);
    mode = v;
    fixCoords();
    invalidate();
}

bool Control::buildEditMenu(const vec2& point, bool topLevel)
{
    return AM_View_Display::buildFlagsEditMenu(*this, point, topLevel, menuPane, iterate, invisibleDefault);
}

// The base class fills the first records and n goes on from there, so the array must hold thirteen
// more than the base uses. The records point at this object's fields.
std::int32_t Control::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_FontControl::describeProperties(records);
    auto number = [&](const char* title, float* field, float lo, float hi, float def)
    { records[n++] = floatProperty(title, field, lo, hi, def, 1.0f); };
    auto choice =
        [&](const char* title, std::int32_t* field, const AM_Name32* names, float lo, float hi, float def)
    {
        AM_View_Property r = integerProperty(title, field, names, lo, hi, def);
        r.step = 1.0f;
        records[n++] = r;
    };
    records[n++] = yesNoProperty("Wrap Table", &wrapTable, false);
    number("TextVMargin", &textVMargin, 0, 99, 0);
    number("Button Offset X", &buttonOffsetX, 0, 9999, 0);
    number("Button Offset Y", &buttonOffsetY, 0, 9999, 0);
    number("Button Width", &buttonWidth, 0, 999, 40);
    number("Button Height", &buttonHeight, 0, 999, 40);
    number("Button Distance X", &buttonDistanceX, 0, 999, 5);
    number("Button Distance Y", &buttonDistanceY, 0, 999, 5);
    choice("Menu Pane Mode", &menuPaneMode, kMenuPaneModeNames, 0, 2, 0);
    number("Menu Pane Dist X", &menuPaneDistanceX, -999, 999, 0);
    number("Menu Pane Dist Y", &menuPaneDistanceY, -999, 999, 0);
    // The default of -1 names no layer: new buttons then get an empty layer mask and
    // refreshMenuButtons leaves their masks alone.
    choice("Menu Pane Layer", &menuPaneLayer, nullptr, -1, 32, -1);
    choice("Menu Mode", &menuMode, kMenuModeNames, 0, 1, 0);
    return n;
}
} // namespace AM_View_DPad
