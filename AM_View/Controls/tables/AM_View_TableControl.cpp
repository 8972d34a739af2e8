/*
 * Draws a table of rows and columns, with optional toolbar and scrollbar, and turns mouse input
 * into selection, scrolling and value edits. Columns and toolbar buttons are elements that declare
 * colour and graphic slots and properties; the table constructor merges these with its own, writes
 * the slot indexes back and attaches the elements. Drawing runs from draw through drawRows and
 * drawRow to each column's drawCell, while a press goes through hitTest to the column's
 * interaction. Tables can be linked as master and slave, so that one data list continues from
 * table to table; the first table then holds the page for all. Positions are relative to the
 * table's bounds until something is drawn.
 */
#include "AM_View/Controls/tables/AM_View_TableControl.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The position in this list is the slot number that slotColour and resolveColours use, so the
// order has to match the table's colour constants.
const char* const kTableColourNames[AM_View_AbstractTableControl::kNumTableColours] = {
    "Background",       "Border",          "Text",         "BackgroundInactive", "BorderInactive",
    "TextInactive",     "TextHighLight",   "ScrollbarBG",  "ScrollbarHandle",    "HeaderTextColour",
    "currentRowBG",     "currentRowText",  "toolbarInactiveBG"};
const char* const kTableGraphicNames[AM_View_AbstractTableControl::kNumTableGraphics] = {"ScrollUp", "ScrollDown"};

// A page action: the command is the table's own.
class TablePageAction : public View_ButtonAction
{
public:
    TablePageAction(View_AbstractButtonActionProvider* provider, const char* name, std::function<void()> command)
        : View_ButtonAction(provider, name, false), command(std::move(command))
    {
    }
    void trigger(View_ButtonActionClient*) override
    {
        // Calling an empty std::function throws, so an action built without a command does
        // nothing.
        if (command) command();
    }

private:
    std::function<void()> command;
};

// All four edges count as inside, so a point exactly on the right or bottom edge still hits.
bool rectHolds(float x, float y, float w, float h, const vec2& p)
{
    return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
}

void fillBox(AM_Context& context, AM_Colour* colour, const AM_Rect& r)
{
    // A null colour means "do not paint". Callers rely on this for slots without a fallback, such
    // as the background, and pass null on purpose to leave a part out.
    if (!colour) return;
    context.setColour(colour);
    context.fillRect(r);
}

void strokeBox(AM_Context& context, AM_Colour* colour, const AM_Rect& r)
{
    if (!colour) return;
    context.setColour(colour);
    context.strokeRect(r, 1.0f);
}
} // namespace

// --- elements ----------------------------------------------------------------------------

const AM_ViewControl_SlotDeclaration* AM_ViewControl_Element::getGraphicDeclaration(std::int32_t i) const
{
    // An index outside the declared range gives null. The pointer leads into the slot vector, so
    // it must not be kept across a further declaration.
    return i >= 0 && i < getNumGraphicDeclarations() ? &graphicSlots[static_cast<std::size_t>(i)] : nullptr;
}

const AM_ViewControl_SlotDeclaration* AM_ViewControl_Element::getColourDeclaration(std::int32_t i) const
{
    return i >= 0 && i < getNumColourDeclarations() ? &colourSlots[static_cast<std::size_t>(i)] : nullptr;
}

AM_View_Property AM_ViewControl_Element::floatRecord(const std::string& name, float* value, float minimum,
                                                     float maximum, float defaultValue, float step)
{
    // The inspector's name field is shared with the skin's property keys: 30 characters.
    return floatProperty(name.substr(0, 30).c_str(), value, minimum, maximum, defaultValue, step);
}

bool DragFloatValueInteraction::onMouseDown(const vec2&, std::uint32_t modifiers, std::int32_t r)
{
    // The limits and the Shift state are taken once, at the press. Pressing or releasing Shift
    // during the drag therefore changes nothing, and limits that move meanwhile take effect at the
    // next press.
    minimum = getMinValue(r);
    maximum = getMaxValue(r);
    range = maximum - minimum;
    defaultValue = getDefaultValue(r);
    fine = (modifiers & AM_Modifier::Shift) != 0;
    return true;
}

bool DragFloatValueInteraction::onMouseDrag(const vec2&, const vec2& delta)
{
    // The sign is chosen so that a positive amount lowers the value: y grows downwards, so
    // dragging down reduces it, and dragging right raises it.
    float a = 0.0f;
    if (direction == kVertical)
        a = delta.y;
    else if (direction == kHorizontal)
        a = -delta.x;
    else
    {
        AM_STD::logPrintf("DragFloatValueInteraction::onMouseDrag: you forgot something here");
        return false;
    }
    // Small movements add up: the table moves its reference point only after a consumed step.
    if (std::fabs(a) < 0.2f) return false;
    // A hundred pixels cover the whole range at sensitivity 1. With a range of 2, a move of 5
    // pixels changes the value by 5 * 2 / 100 = 0.1, or by 0.001 in fine mode.
    float change = a * range / 100.0f * sensitivity;
    if (fine) change *= 0.01f;
    const float current = getValue(row);
    float next = current - change;
    next = std::max(next, minimum);
    next = std::min(next, maximum);
    // At a limit the clamped value equals the current one, and false tells the table that the step
    // was not consumed.
    if (next == current) return false;
    setValue(row, next);
    return true;
}

AbstractTableColumn::AbstractTableColumn(const char* columnName, std::int32_t align, std::int32_t columnId,
                                         AbstractTableColumnInteraction* columnInteraction)
    : name(columnName ? columnName : ""), id(columnId), alignment(align), interaction(columnInteraction)
{
    if (name.empty())
        AM_STD::logPrintf("if you want to define a column without header/headline. you should override "
                          "getWidthPropertyName as the name is defining the with propertys name.");
}

// Writes its records from out[0] on and returns how many it wrote; the table constructor uses that
// count to append them.
std::int32_t AbstractTableColumn::getProperties(AM_View_Property* out)
{
    out[0] = floatRecord(getWidthPropertyName(), &width, 10.0f, 350.0f, 100.0f, 1.0f);
    return 1;
}

void AbstractTableColumn::attachToTable(AM_View_AbstractTableControl* owner)
{
    // The owner is stored before the hook runs, so onAttached can already use the table member;
    // the interaction is told last.
    table = owner;
    onAttached(owner);
    if (interaction) interaction->attach(owner);
}

GenericTableColumn_Trigger::GenericTableColumn_Trigger(const char* columnName, std::int32_t columnId,
                                                       AbstractTableColumnInteraction* columnInteraction,
                                                       const char* graphicName)
    : AbstractTableColumn(columnName, 1, columnId, columnInteraction)
{
    declareGraphic(graphicName, &graphicIndex);
}

void GenericTableColumn_Trigger::drawCell(AM_Context& context, std::int32_t, float y, float, AM_Colour* frame,
                                          AM_Colour*, AM_Colour*)
{
    if (!table) return;
    const AM_Rect& b = table->getBounds();
    // The cell is square because both sides come from the width, which layoutColumns sets to the
    // row height for trigger columns. The half-pixel inset keeps the one-pixel border inside the
    // cell: for a left edge at 100 and width 20 the line runs from 100.5 to 119.5 and covers 100
    // to 120.
    const AM_Rect box{b.x + x + 0.5f, b.y + y + 0.5f, width - 1.0f, width - 1.0f};
    strokeBox(context, frame, box);
    if (AM_Graphic* g = table->slotGraphic(graphicIndex)) g->paint(context, box, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
}

GenericTableColumn_Enum::GenericTableColumn_Enum(const char* columnName, std::int32_t align, std::int32_t columnId,
                                                 IntValueInteraction* columnInteraction, std::vector<AM_Name32> list)
    : AbstractTableColumn(columnName, align, columnId, columnInteraction), names(std::move(list))
{
}

void GenericTableColumn_Enum::drawCell(AM_Context& context, std::int32_t row, float y, float, AM_Colour* frame,
                                       AM_Colour* text, AM_Colour* background)
{
    // The cast is unchecked. It holds because the constructor accepts nothing but an
    // IntValueInteraction, so any other way of setting the interaction has to keep to that type.
    auto* values = static_cast<IntValueInteraction*>(interaction);
    if (!table || !values) return;
    const std::int32_t i = values->getValueIndex(row);
    // An index outside the name list gives an empty label, but the cell's frame and background are
    // still painted.
    const char* label = i >= 0 && i < static_cast<std::int32_t>(names.size()) ? names[static_cast<std::size_t>(i)].c_str()
                                                                                : "";
    table->drawTableCell(context, label, x, y, width, frame, text, background, alignment);
}

GenericTableColumn_FloatValueSlider::GenericTableColumn_FloatValueSlider(const char* columnName,
                                                                         DragFloatValueInteraction* columnInteraction)
    : AbstractTableColumn(columnName, 1, 1, columnInteraction)
{
    // Only the addresses of the index members are registered here. The numbers are filled in by
    // the table constructor, so drawing needs the column to belong to a table.
    declareGraphic("backGroundImageUni", &graphicUni);
    declareGraphic("backGroundImageBi", &graphicBi);
    declareColour("SliderHandleNeutral", &colourHandleNeutral);
    declareColour("SliderHandle", &colourHandle);
    declareColour("ValueMeter", &colourMeter);
}

std::int32_t GenericTableColumn_FloatValueSlider::getProperties(AM_View_Property* out)
{
    // The base writes out[0] and the two records below use fixed places after it. If the base ever
    // returns more than one record, these places and the count of 3 must move along.
    AbstractTableColumn::getProperties(out);
    out[1] = floatRecord("valueBarHeightShrink", &valueBarHeightShrink, 0.0f, 20.0f, 5.0f, 0.1f);
    out[2] = floatRecord("valueBarHeightYOffset", &valueBarHeightYOffset, -10.0f, 10.0f, 0.0f, 0.1f);
    return 3;
}

void GenericTableColumn_FloatValueSlider::drawCell(AM_Context& context, std::int32_t row, float y, float rowHeight,
                                                   AM_Colour* frame, AM_Colour* text, AM_Colour* background)
{
    auto* drag = static_cast<DragFloatValueInteraction*>(interaction);
    if (!table || !drag) return;
    const float v = drag->getValue(row);
    const float m = drag->getMinValue(row);
    const float M = drag->getMaxValue(row);
    // A negative minimum makes the slider bipolar: zero sits in the middle and the value is scaled
    // by the maximum alone. With limits -50 and 50 a value of 25 gives 25 / 50 * 0.5 + 0.5 = 0.75.
    // With limits 0 and 200 a value of 50 gives 0.25. Both branches avoid a division by zero.
    const bool bipolar = m < 0.0f;
    float position = 0.0f;
    if (bipolar)
        position = M != 0.0f ? v / M * 0.5f + 0.5f : 0.5f;
    else
        position = M != m ? (v - m) / (M - m) : 0.0f;
    // Values outside the limits are drawn at the nearest end, so that neither the bar nor the
    // handle leaves the cell.
    position = std::clamp(position, 0.0f, 1.0f);

    const AM_Rect& b = table->getBounds();
    const AM_Rect box{b.x + x + 0.5f, b.y + y + 0.5f, width - 1.0f, rowHeight - 1.0f};
    fillBox(context, background, {box.x + 0.5f, box.y + 0.5f, box.width - 1.0f, box.height - 1.0f});
    strokeBox(context, frame, box);
    AM_Colour* handle = table->slotColour(colourHandle);
    AM_Rect imageBox = box;
    // The handle is a triangle 7 pixels wide centred on the value. Taking 3.5 pixels off both
    // sides keeps it inside the cell at positions 0 and 1.
    if (handle)
    {
        imageBox.x += 3.5f;
        imageBox.width -= 7.0f;
    }
    if (AM_Graphic* g = table->slotGraphic(bipolar ? graphicBi : graphicUni))
        g->paint(context, imageBox, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // A row without a value keeps its background and image but gets a dash in place of bar and
    // handle. Frame and fill are passed as null because they are painted already.
    if (drag->hasNoValue(row))
    {
        table->drawTableCell(context, "-", x, y, width, nullptr, text, nullptr, 1);
        return;
    }
    const float barTop = box.y + valueBarHeightShrink + 0.5f + valueBarHeightYOffset;
    // The shrink applies at top and bottom. For a row height of 25 the box is 24 high, and a
    // shrink of 5 leaves 24 - 2 * 5.5 = 13; large shrink values end at zero instead of a negative
    // height.
    const float barHeight = std::max(0.0f, box.height - 2.0f * (valueBarHeightShrink + 0.5f));
    const float end = imageBox.x + position * imageBox.width;
    const float start = bipolar ? imageBox.x + 0.5f * imageBox.width : imageBox.x;
    // For bipolar values the end may lie left of the start, hence the minimum and the absolute
    // difference. Position 0.75 fills from the middle to three quarters of the width, position
    // 0.25 from one quarter to the middle.
    if (AM_Colour* meter = table->slotColour(colourMeter))
        fillBox(context, meter, {std::min(start, end), barTop, std::fabs(end - start), barHeight});
    if (handle)
    {
        AM_Colour* neutral = table->slotColour(colourHandleNeutral);
        // The comparison is exact, so the neutral colour shows only when the value equals the
        // default bit for bit in value, not when it is merely close.
        context.setColour(v == drag->getDefaultValue(row) && neutral ? neutral : handle);
        // The handle points downwards, from the top edge of the cell to its middle.
        std::vector<vec2> triangle{{end - 3.5f, box.y}, {end + 3.5f, box.y}, {end, box.y + box.height * 0.5f}};
        context.fillPath(triangle);
    }
}

std::string DragFloatValueInteraction::valueText(std::int32_t row)
{
    // The longest finite float printed with %f takes a sign, 39 digits, a point and 6 decimals,
    // which is 47 characters and the terminator: exactly 48.
    char text[48];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(getValue(row)));
    return text;
}

GenericTableColumn_FloatValueDisplay::GenericTableColumn_FloatValueDisplay(
    const char* columnName, std::int32_t align, std::int32_t columnId, DragFloatValueInteraction* columnInteraction)
    : AbstractTableColumn(columnName, align, columnId, columnInteraction)
{
}

void GenericTableColumn_FloatValueDisplay::drawCell(AM_Context& context, std::int32_t row, float y, float,
                                                    AM_Colour* frame, AM_Colour* text, AM_Colour* background)
{
    auto* drag = static_cast<DragFloatValueInteraction*>(interaction);
    if (!table || !drag) return;
    if (drag->hasNoValue(row))
        std::snprintf(buffer, sizeof buffer, "-");
    else
        std::snprintf(buffer, sizeof buffer, "%s", drag->valueText(row).c_str());
    table->drawTableCell(context, buffer, x, y, width, frame, text, background, alignment);
}

TableToolbarButton::TableToolbarButton(const char* label, AbstractTableColumnInteraction* buttonInteraction,
                                       bool follows)
    : followsPrevious(follows), text(label ? label : ""), interaction(buttonInteraction)
{
}

std::int32_t TableToolbarButton::getProperties(AM_View_Property* out)
{
    out[0] = floatRecord(getWidthPropertyName(), &width, 1.0f, 200.0f, 100.0f, 1.0f);
    // In this class followsPrevious affects just the default offset: 50 pixels of distance for a
    // following button, none otherwise. layoutColumns adds the offset for both kinds.
    out[1] = floatRecord(getOffsetPropertyName(), &offset, 1.0f, 200.0f, followsPrevious ? 50.0f : 0.0f, 1.0f);
    return 2;
}

void TableToolbarButton::attach(AM_View_AbstractTableControl* owner)
{
    table = owner;
    onAttached(owner);
    if (interaction) interaction->attach(owner);
}

void TableToolbarButton::draw(AM_Context& context, std::int32_t state, float rowHeight, bool)
{
    if (!table) return;
    using T = AM_View_AbstractTableControl;
    // Any non-zero state selects the inactive colours. Until resolveColours has run, slotColour
    // returns the bare skin slot without a fallback, which is why border and label have their own
    // fallback below.
    AM_Colour* border = table->slotColour(state ? T::kBorderInactive : T::kBorder);
    AM_Colour* label = table->slotColour(state ? T::kTextInactive : T::kText);
    AM_Colour* fill = table->slotColour(state ? T::kBackgroundInactive : T::kBackground);
    if (!border) border = table->getViewMan() ? table->getViewMan()->findColour("black") : nullptr;
    if (!label) label = table->getViewMan() ? table->getViewMan()->findColour("white") : nullptr;
    const AM_Rect& b = table->getBounds();
    // The button's y does not include the header offset, so it is added here. playMouseDown adds
    // it too, and the two must agree or clicks miss the drawn button.
    const AM_Rect box{b.x + x + 0.5f, b.y + y + table->getHeaderOffsetY() + 0.5f, width - 1.0f, rowHeight - 1.0f};
    fillBox(context, fill, box);
    strokeBox(context, border, box);
    if (label)
    {
        context.setColour(label);
        AM_TextControl::drawAligned(context, text.c_str(), box, 1, 1, table->getFontSize());
    }
}

// The button looks inactive while a new row is pending. The state concerns drawing; playMouseDown
// does not read it.
std::int32_t TableToolbarAddRowButton::drawState() const { return table && table->hasNewRow() ? 1 : 0; }

std::int32_t TableToolbarDeleteAllButton::drawState() const
{
    if (!table) return 1;
    AM_ViewControl* pane = table->getDeleteAllPane();
    // The button looks active only when a pane is attached, that pane is not showing at the
    // moment, and there is at least one row.
    return pane && !pane->isVisible(false) && table->getRowCount() > 0 ? 0 : 1;
}

// --- the table ---------------------------------------------------------------------------

AM_View_AbstractTableControl::AM_View_AbstractTableControl(AM_ViewMan* vm, const AM_Rect& r,
                                                           std::vector<AbstractTableColumn*> columnList,
                                                           std::vector<TableToolbarButton*> buttonList)
    : AM_FontControl(vm, r), columns(std::move(columnList)), toolbarButtons(std::move(buttonList))
{
    // Columns come before buttons, and this order decides the numbering of their slots and the
    // sequence of their properties. The pointers are used unchecked from here on, so neither list
    // may hold null.
    declarers.insert(declarers.end(), columns.begin(), columns.end());
    declarers.insert(declarers.end(), toolbarButtons.begin(), toolbarButtons.end());

    // The table's own names go in first. Their indexes therefore equal the fixed constants, and
    // slotColour can tell them from element slots by comparing with kNumTableColours.
    for (const char* n : kTableColourNames)
        colourNames.emplace_back(n);
    for (const char* n : kTableGraphicNames)
        graphicNames.emplace_back(n);
    for (AM_ViewControl_Element* e : declarers)
    {
        for (std::int32_t i = 0; i < e->getNumColourDeclarations(); ++i)
            colourNames.push_back(e->getColourDeclaration(i)->name);
        for (std::int32_t i = 0; i < e->getNumGraphicDeclarations(); ++i)
            graphicNames.push_back(e->getGraphicDeclaration(i)->name);
    }
    // Each declared name gets the index of the first slot of that name.
    const auto indexOf = [](const std::vector<AM_Name32>& names, const AM_Name32& wanted) {
        // The search takes the first match, so elements that declare the same name share one slot,
        // and an element that declares "Text" gets the table's own text slot, index 2.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].view() == wanted.view()) return static_cast<std::int32_t>(i);
        return -1;
    };
    for (AM_ViewControl_Element* e : declarers)
    {
        for (std::int32_t i = 0; i < e->getNumColourDeclarations(); ++i)
        {
            const AM_ViewControl_SlotDeclaration* d = e->getColourDeclaration(i);
            *d->index = indexOf(colourNames, d->name);
            if (*d->index < 0) AM_STD::logPrintf("Error: setColourIndex failed for: %s", d->name.c_str());
        }
        for (std::int32_t i = 0; i < e->getNumGraphicDeclarations(); ++i)
        {
            const AM_ViewControl_SlotDeclaration* d = e->getGraphicDeclaration(i);
            *d->index = indexOf(graphicNames, d->name);
            if (*d->index < 0) AM_STD::logPrintf("Error: setGraphicIndex failed for: %s", d->name.c_str());
        }
    }
    // Elements are attached after their slot indexes are known but before resources are declared
    // and property defaults are set, so a hook must not rely on widths yet. The table is also
    // still under construction, and virtual calls made from a hook do not reach a derived class.
    for (AbstractTableColumn* c : columns)
        c->attachToTable(this);
    for (TableToolbarButton* b : toolbarButtons)
        b->attach(this);
    declareResources(0, 0, nullptr, 0, nullptr, static_cast<std::int32_t>(colourNames.size()), colourNames.data(),
                     static_cast<std::int32_t>(graphicNames.size()), graphicNames.data(), false);

    // The font control's records, the table's, then each element's.
    std::vector<AM_View_Property> all(static_cast<std::size_t>(kMaxDescriptors) + 64);
    // The base version is named explicitly. This class's override copies from descriptors, which
    // is still empty here and would yield no records.
    std::int32_t n = AM_FontControl::describeProperties(all.data());
    const AM_View_Property table[kNumTableProperties] = {
        floatProperty("headerFontSize", &headerFontSize, 0.0f, 50.0f, 10.0f, 1.0f),
        integerProperty("maxDisplayedRows", &maxDisplayedRows, nullptr, 1.0f, 70.0f, 15.0f),
        floatProperty("gapYRow", &gapYRow, 1.0f, 50.0f, 10.0f, 1.0f),
        floatProperty("gapXColumn", &gapXColumn, 1.0f, 50.0f, 10.0f, 1.0f),
        floatProperty("rowHeightFactor", &rowHeightFactor, 1.0f, 10.0f, 1.2f, 0.1f),
        floatProperty("headerOffsetY", &headerOffsetY, 0.0f, 200.0f, 10.0f, 1.0f),
        floatProperty("offsetYToolbar", &offsetYToolbar, 0.0f, 200.0f, 20.0f, 1.0f),
        floatProperty("offsetXRowIndex", &offsetXRowIndex, 1.0f, 200.0f, 10.0f, 1.0f),
        floatProperty("widthScrollbar", &widthScrollbar, 1.0f, 200.0f, 10.0f, 1.0f),
        floatProperty("offsetXScrollbar", &offsetXScrollbar, 0.0f, 200.0f, 0.0f, 1.0f)};
    for (const AM_View_Property& p : table)
        all[static_cast<std::size_t>(n++)] = p;
    std::int32_t wanted = n;
    // Room for one element's records: an element that returns more than 8 properties needs a
    // larger array here, as getProperties gets no size to check against.
    AM_View_Property scratch[8];
    for (AM_ViewControl_Element* e : declarers)
    {
        const std::int32_t k = e->getProperties(scratch);
        // Elements' records stop at kMaxDescriptors while the wanted total keeps counting. A
        // dropped property also misses the loop that sets defaults below, so its field keeps the
        // value it had before.
        for (std::int32_t i = 0; i < k; ++i)
            if (n < kMaxDescriptors) all[static_cast<std::size_t>(n++)] = scratch[i];
        wanted += k;
    }
    // The descriptors beyond the hundredth are dropped: the table stays usable, and the
    // log names the count the elements asked for.
    if (wanted > kMaxDescriptors)
        AM_STD::logFormatted("ERROR: AM_View_AbstractTableControl::AM_View_AbstractTableControl BUFFER OVERFLOW! tries "
                             "to allocate {} properties!",
                             wanted);
    all.resize(static_cast<std::size_t>(n));
    // Each record points at a live field of the table, its base or an element. Writing the default
    // through that pointer sets the starting value, so it replaces whatever the member's
    // initialiser gave.
    for (AM_View_Property& p : all)
    {
        if (p.kind == AM_View_Property::kFloat)
            *static_cast<float*>(p.value) = p.defaultValue;
        else if (p.kind == AM_View_Property::kInteger)
            *static_cast<std::int32_t*>(p.value) = static_cast<std::int32_t>(p.defaultValue);
        else
            AM_STD::logPrintf("AM_View_AbstractTableControl::AM_View_AbstractTableControl Error missing value type");
    }
    descriptors = std::move(all);
    // The layout has to come last, since it reads the widths, gaps and row count that the defaults
    // have just set.
    layoutColumns();
}

AM_View_AbstractTableControl::~AM_View_AbstractTableControl()
{
    // The table owns its columns and buttons. They must come from new, and none may appear twice
    // or be shared with a second table.
    for (AbstractTableColumn* c : columns)
        delete c;
    for (TableToolbarButton* b : toolbarButtons)
        delete b;
}

std::string AM_View_AbstractTableControl::getProviderTypeName()
{
    const AM_ControlTypeEntry* type = getTypeName();
    return type ? type->typeName : "";
}

AM_Colour* AM_View_AbstractTableControl::slotColour(std::int32_t index) const
{
    // The table's own slots come from the cache once it is filled, with fallbacks included.
    // Element slots are looked up each time and may be null.
    if (index >= 0 && index < kNumTableColours && coloursResolved) return colourCache.slot[index];
    return index >= 0 ? getColour(index) : nullptr;
}

AM_Graphic* AM_View_AbstractTableControl::slotGraphic(std::int32_t index) const
{
    return index >= 0 ? getGraphic(index) : nullptr;
}

void AM_View_AbstractTableControl::createPageActions()
{
    // Both actions work from any table in a chain, because getPage reads the first table's page
    // and setPage hands the request up to it. At either end setPage clamps the page, so going
    // further has no effect.
    addOwnedAction(new TablePageAction(this, "next Page", [this] { setPage(getPage() + 1); }));
    addOwnedAction(new TablePageAction(this, "previous Page", [this] { setPage(getPage() - 1); }));
}

void AM_View_AbstractTableControl::setSlaveTable(AM_View_AbstractTableControl* table)
{
    // A table linked to itself would make the walks along the chain circle, so the request is
    // ignored.
    if (table == this) return;
    slaveTable = table;
    // Both directions are set together. The skin property and the menu are applied on the slave's
    // side and come here through the master, so this is the one place where a link is made.
    if (table) table->masterTable = this;
}

// --- chain and paging --------------------------------------------------------------------

AM_View_AbstractTableControl* AM_View_AbstractTableControl::rootTable()
{
    AM_View_AbstractTableControl* t = this;
    // A chain is a line; the step limit keeps a loop from hanging the editor.
    for (std::int32_t steps = 0; t->masterTable && steps < 64; ++steps)
        t = t->masterTable;
    return t;
}

std::int32_t AM_View_AbstractTableControl::chainOffset() const
{
    // Gives the data row that follows the last row this table can show. With 10 rows per table and
    // page 0, the first table returns 10 and its slave 20; on page 1 they return 20 and 30.
    if (!masterTable) return (currentPage + 1) * maxDisplayedRows;
    return masterTable->chainOffset() + masterTable->maxDisplayedRows;
}

std::int32_t AM_View_AbstractTableControl::rowsBefore() const
{
    return masterTable ? masterTable->chainOffset() : 0;
}

std::int32_t AM_View_AbstractTableControl::toAbsoluteRow(std::int32_t displayRow)
{
    // Converts a row position on screen to a data row. With 10 rows per table and page 1, display
    // row 3 is 10 + 0 + 3 = 13 in the first table and 0 + 20 + 3 = 23 in its slave.
    return topRow + rowsBefore() + displayRow;
}

std::int32_t AM_View_AbstractTableControl::getVisibleRowCount()
{
    // With 25 rows and 20 rows before this table, 5 are left to show; with 30 before it the result
    // is negative and becomes 0. A pending new row counts as a row. topRow is not considered, so
    // callers depend on clampTopRow having run.
    return std::clamp((newRowPending ? 1 : 0) + getRowCount() - rowsBefore(), 0, maxDisplayedRows);
}

void AM_View_AbstractTableControl::clampTopRow()
{
    if (getRowCount() < 1)
    {
        topRow = 0;
        return;
    }
    // The largest top row that still fills the table. With 25 rows, a pending new row and 10
    // displayed rows it is 25 + 1 - 10 = 16; when everything fits it is negative and the table
    // starts at 0.
    const std::int32_t d = getRowCount() + (newRowPending ? 1 : 0) - maxDisplayedRows - rowsBefore();
    if (topRow > d || topRow < 0) topRow = std::max(d, 0);
}

// Returns the index of the last page, not the number of pages: 0 means everything fits on the
// first. With two tables of 10 rows each and 25 data rows, 5 rows are left over and the result is
// (5 + 9) / 10 = 1. The masters refresh their rows first so that the count is current.
std::int32_t AM_View_AbstractTableControl::getPageCount()
{
    for (AM_View_AbstractTableControl* t = masterTable; t; t = t->masterTable)
        t->refreshRows();
    AM_View_AbstractTableControl* root = rootTable();
    std::int32_t a = root->getRowCount() - root->maxDisplayedRows;
    AM_View_AbstractTableControl* last = root;
    for (AM_View_AbstractTableControl* s = root->slaveTable; s && s != root; s = s->slaveTable)
    {
        a -= root->slaveTable->maxDisplayedRows;
        last = s;
    }
    a += last->newRowPending ? 1 : 0;
    if (a < 1) return 0;
    const std::int32_t per = std::max(1, last->maxDisplayedRows);
    return (a + per - 1) / per;
}

void AM_View_AbstractTableControl::setPage(std::int32_t page)
{
    // Only the first table of a chain keeps a page. A slave passes the call up, and its own rows
    // follow through rowsBefore.
    if (masterTable)
    {
        masterTable->setPage(page);
        return;
    }
    const std::int32_t old = currentPage;
    // Both limits are valid pages, since getPageCount returns the last index. The new page and top
    // row must be stored before the selection moves, because setSelectedRow computes the data row
    // from them.
    currentPage = std::clamp(page, 0, getPageCount());
    topRow = currentPage * maxDisplayedRows;
    if (currentPage != old && slaveTable)
    {
        // The selection stays with its data row: it moves to the next table back when
        // the pages go forward, and the other way round.
        for (AM_View_AbstractTableControl* t = this; t; t = t->slaveTable)
        {
            if (t->selectedRow < 0) continue;
            // With two tables of 10 rows, display row 3 of the slave is data row 13 on page 0.
            // After going to page 1 the first table takes over display row 3, which is 10 + 3 = 13
            // again. Without a neighbour on that side the selection is dropped.
            AM_View_AbstractTableControl* to = currentPage < old ? t->slaveTable : t->masterTable;
            if (to) to->setSelectedRow(t->selectedRow);
            t->setSelectedRow(-1);
            // selectRow leaves one selection in the chain, so the search ends at the first one
            // found. Going on could move the same selection again.
            break;
        }
        refreshDownChain();
    }
    invalidate();
}

std::int32_t AM_View_AbstractTableControl::getPage() const
{
    const AM_View_AbstractTableControl* t = this;
    for (std::int32_t steps = 0; t->masterTable && steps < 64; ++steps)
        t = t->masterTable;
    return t->currentPage;
}

void AM_View_AbstractTableControl::showNewRow(bool on)
{
    // A full table hands the new row to the next one. With 13 rows and 10 per table, the first
    // table is full, and the slave, having 3 rows, takes the pending row.
    if (slaveTable && getRowCount() - rowsBefore() >= maxDisplayedRows)
    {
        slaveTable->showNewRow(on);
        return;
    }
    // The flag has to be set before the page or top row is chosen, because getPageCount and
    // clampTopRow both count the pending row.
    newRowPending = on;
    if (masterTable)
        setPage(getPageCount());
    else
    {
        topRow = 2000;
        clampTopRow();
    }
    invalidate();
}

void AM_View_AbstractTableControl::setSelectedRow(std::int32_t displayRow)
{
    selectedRow = displayRow;
    // Two numbers are kept: the position on screen and the data row. drawRows compares the data
    // row, so after scrolling the highlight stays with its data. A negative position clears both.
    selectedDataRow = displayRow < 0 ? -1 : rowsBefore() + topRow + displayRow;
}

void AM_View_AbstractTableControl::selectRow(std::int32_t displayRow, bool clearMasters, bool clearSlaves)
{
    setSelectedRow(displayRow);
    // Other tables of the chain lose their selection so that one row is selected overall. The
    // walks stop at this table, which also ends them if the links lead back here.
    if (clearMasters)
        for (AM_View_AbstractTableControl* t = masterTable; t && t != this; t = t->masterTable)
        {
            t->setSelectedRow(-1);
            t->invalidate();
        }
    if (clearSlaves)
        for (AM_View_AbstractTableControl* t = slaveTable; t && t != this; t = t->slaveTable)
        {
            t->setSelectedRow(-1);
            t->invalidate();
        }
    invalidate();
}

void AM_View_AbstractTableControl::refreshDownChain()
{
    if (!slaveTable || slaveTable == this) return;
    // The recursion comes first, so the end of the chain is refreshed before the tables nearer to
    // this one.
    slaveTable->refreshDownChain();
    slaveTable->invalidate();
    slaveTable->refreshRows();
}

void AM_View_AbstractTableControl::refreshUpChain()
{
    if (!masterTable || masterTable == this) return;
    masterTable->refreshUpChain();
    masterTable->invalidate();
    masterTable->refreshRows();
}

// --- layout ------------------------------------------------------------------------------

void AM_View_AbstractTableControl::layoutColumns()
{
    const float h = getRowHeight();
    // Columns are laid out from left to right. With an offset of 10, widths of 100 and gaps of 10,
    // two columns start at 10 and 120, the scrollbar at 230, and with a scrollbar width of 10 the
    // table is 245 wide.
    float x = offsetXRowIndex;
    for (AbstractTableColumn* c : columns)
    {
        // The width of a trigger column is replaced before it is added to x; afterwards the
        // following columns would be placed by the old width.
        if (c->isTrigger()) c->setWidth(h);
        c->setX(x);
        x += c->getWidth() + gapXColumn;
    }
    const AbstractTableColumn* last = columns.empty() ? nullptr : columns.back();
    const float lastRight = last ? last->getX() + last->getWidth() : offsetXRowIndex;
    scrollbarX = lastRight + gapXColumn + offsetXScrollbar;
    rowPitch = gapYRow + h;
    const auto rows = static_cast<float>(maxDisplayedRows);
    // There is one gap fewer than there are rows: 15 rows of height 12 with gaps of 10 need 14 *
    // 10 + 15 * 12 = 320.
    rowsAreaHeight = (rows - 1.0f) * gapYRow + rows * h;
    // Linked tables have no scrollbar, so their width ends shortly after the last column. A first
    // table with a toolbar gets the wider value again below.
    if (masterTable || slaveTable)
        bounds.width = lastRight + 10.0f;
    else
        bounds.width = std::trunc(scrollbarX + widthScrollbar + 5.0f);
    bounds.height = std::trunc(rowsAreaHeight + headerOffsetY + 5.0f);
    // The toolbar belongs to the first table of a chain; draw also leaves it out for slaves.
    // Button y counts from the end of the header, which is why the header offset is added again
    // for the total height.
    if (!toolbarButtons.empty() && !masterTable)
    {
        x = offsetXRowIndex;
        for (TableToolbarButton* b : toolbarButtons)
        {
            b->setX(x + b->getOffset());
            b->setY(rowsAreaHeight + offsetYToolbar);
            b->setHeight(h);
            x += b->getOffset() + b->getWidth();
        }
        const TableToolbarButton* lastButton = toolbarButtons.back();
        bounds.width = std::trunc(scrollbarX + widthScrollbar + 5.0f);
        bounds.height = std::trunc(lastButton->getY() + lastButton->getHeight() + headerOffsetY + 5.0f);
    }
    boundsChanged();
}

// --- drawing -----------------------------------------------------------------------------

void AM_View_AbstractTableControl::resolveColours()
{
    AM_ViewMan* vm = viewMan;
    const auto named = [vm](const char* n) { return vm ? vm->findColour(n) : nullptr; };
    const auto take = [this](std::int32_t slot, AM_Colour* fallback) {
        AM_Colour* c = getColour(slot);
        colourCache.slot[slot] = c ? c : fallback;
    };
    // A null fallback means the part stays unpainted. The order matters from the header colour on,
    // because those slots fall back to entries of the cache that must already be filled.
    take(kBackground, nullptr);
    take(kBorder, named("black"));
    take(kText, named("white"));
    take(kBackgroundInactive, nullptr);
    take(kBorderInactive, named("black"));
    take(kTextInactive, named("white"));
    take(kTextHighLight, named("red"));
    take(kScrollbarBG, nullptr);
    take(kScrollbarHandle, nullptr);
    take(kHeaderTextColour, colourCache.slot[kBorder]);
    take(kCurrentRowBG, colourCache.slot[kBackground] ? colourCache.slot[kBackground] : named("blue"));
    take(kCurrentRowText, colourCache.slot[kText]);
    take(kToolbarInactiveBG, colourCache.slot[kBackgroundInactive]);
    // From here on slotColour answers from the cache, so the flag is set after the last entry.
    coloursResolved = true;
}

void AM_View_AbstractTableControl::drawTableCell(AM_Context& context, const char* text, float x, float y,
                                                 float width, AM_Colour* border, AM_Colour* textColour,
                                                 AM_Colour* fill, std::int32_t alignment)
{
    const float h = getRowHeight();
    const AM_Rect box{bounds.x + x + 0.5f, bounds.y + y + 0.5f, width - 1.0f, h - 1.0f};
    // The fill is inset by another half pixel so that it does not cover the border's inner edge.
    // For a cell from 100 to 120 it spans 101 to 119, and the border takes one pixel on each side.
    fillBox(context, fill, {box.x + 0.5f, box.y + 0.5f, box.width - 1.0f, box.height - 1.0f});
    strokeBox(context, border, box);
    if (!textColour || !text) return;
    context.setColour(textColour);
    AM_Rect textBox{bounds.x + x, bounds.y + y + fontVOffset, width, 1.1f * fontSize};
    // Alignment 0 gets an indent of half the font size, so the text does not touch the border.
    if (alignment == 0) textBox.x += fontSize * 0.5f;
    AM_TextControl::drawAligned(context, text, textBox, alignment, fontVAlignment, fontSize);
}

void AM_View_AbstractTableControl::drawHeader(AM_Context& context)
{
    // A header font size of 0 switches the header off.
    if (headerFontSize <= 0.0f) return;
    AM_Colour* colour = resolved(kHeaderTextColour);
    if (!colour) return;
    context.setFontSize(headerFontSize);
    context.setColour(colour);
    const float h = getRowHeight();
    for (AbstractTableColumn* c : columns)
        AM_TextControl::drawAligned(context, c->getHeaderText().c_str(),
                                    {bounds.x + c->getX(), bounds.y + 1.0f, c->getWidth(), h}, c->getAlignment(),
                                    fontVAlignment, headerFontSize);
    // The cells are drawn next with the normal size, so the context must not keep the header's
    // size.
    context.setFontSize(fontSize);
}

void AM_View_AbstractTableControl::drawRows(AM_Context& context)
{
    const std::int32_t n = getVisibleRowCount();
    const std::int32_t before = rowsBefore();
    const std::int32_t rows = getRowCount();
    for (std::int32_t i = 0; i < n; ++i)
    {
        const std::int32_t d = i + topRow + before;
        std::int32_t state = 0;
        if (d == selectedDataRow) state = 1;
        // The pending row lies one past the last data row: with 25 rows it is row 25, shown as
        // number 26. Its state is tested last and overrides a selection.
        if (d == rows && newRowPending) state = 2;
        drawRow(context, d, state, static_cast<float>(i) * rowPitch + headerOffsetY);
    }
}

void AM_View_AbstractTableControl::drawRow(AM_Context& context, std::int32_t row, std::int32_t state, float y)
{
    AM_Colour* border = resolved(state == 2 ? kBorderInactive : kBorder);
    // State 0 is a normal row, 1 the selected one and 2 the pending one. The selected row changes
    // text and fill but keeps the normal border.
    AM_Colour* text = resolved(state == 2 ? kTextInactive : state == 1 ? kCurrentRowText : kText);
    AM_Colour* fill = resolved(state == 2 ? kBackgroundInactive : state == 1 ? kCurrentRowBG : kBackground);
    const float h = getRowHeight();
    if (AM_Colour* header = resolved(kHeaderTextColour))
    {
        char number[16];
        std::snprintf(number, sizeof number, "%d", row + 1);
        context.setColour(header);
        AM_TextControl::drawAligned(context, number, {bounds.x, bounds.y + y, 4.0f * fontSize, h}, 2,
                                    fontVAlignment, fontSize);
    }
    for (AbstractTableColumn* c : columns)
        c->drawCell(context, row, y, h, border, text, fill);
}

// Works out the scrollbar geometry for both drawing and mouse handling, so that clicks match the
// picture. With width 10, header offset 10, a rows area of 320, 60 rows and 15 displayed, the
// track starts at 22 and is 296 long, its inner part is 291, the handle 72.75, and one row equals
// (291 - 72.75) / 45 = 4.85 pixels.
void AM_View_AbstractTableControl::computeScrollbar()
{
    const float w = widthScrollbar;
    const float y = headerOffsetY;
    trackTop = y + 1.2f * w;
    trackLength = rowsAreaHeight - 2.4f * w;
    const float innerTop = trackTop + 1.0f + 0.15f * w;
    const float innerHeight = std::max(0.0f, trackLength - 2.0f - 0.3f * w);
    const std::int32_t n = getRowCount() + (newRowPending ? 1 : 0);
    const std::int32_t r = maxDisplayedRows;
    handleLength = n > 0 ? static_cast<float>(r) * innerHeight / static_cast<float>(n) : innerHeight;
    // The handle stays at least twice as long as the bar is wide, so it can be grabbed in long
    // tables, but it never exceeds the inner track.
    handleLength = std::min(std::max(handleLength, 2.0f * w), innerHeight);
    // Zero means there is nothing to scroll; dragTo tests for it before dividing.
    pixelsPerRow = n > r ? (innerHeight - handleLength) / static_cast<float>(n - r) : 0.0f;
    handleY = r < n ? innerTop + static_cast<float>(getScrollRowOffset()) * pixelsPerRow : innerTop;
    // Unlike trackTop and handleY, this value leaves out the header offset, so scrollbarPress adds
    // it.
    downArrowTop = rowsAreaHeight - w;
}

void AM_View_AbstractTableControl::drawScrollbar(AM_Context& context, float x, float y)
{
    const float w = widthScrollbar;
    AM_Colour* border = resolved(kBorder);
    // The number of rows and the top row may have changed since the last call, so the geometry is
    // computed anew for each drawing.
    computeScrollbar();
    const AM_Rect up{bounds.x + x + 0.5f, bounds.y + y + 0.5f, w - 1.0f, w - 1.0f};
    strokeBox(context, border, up);
    if (AM_Graphic* g = getGraphic(kGraphicScrollUp)) g->paint(context, up, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // trackTop already includes the header offset. Adding y as well, as the arrows do, would shift
    // the track down twice.
    const AM_Rect track{bounds.x + x + 1.0f, bounds.y + trackTop + 1.0f, w - 2.0f, trackLength - 2.0f};
    fillBox(context, resolved(kScrollbarBG), track);
    strokeBox(context, border, track);
    const float inset = 0.15f * w;
    fillBox(context, resolved(kScrollbarHandle),
            {track.x + inset, bounds.y + handleY, std::max(0.0f, track.width - 2.0f * inset), handleLength});
    const AM_Rect down{bounds.x + x + 0.5f, bounds.y + rowsAreaHeight + y - w + 0.5f, w - 1.0f, w - 1.0f};
    strokeBox(context, border, down);
    if (AM_Graphic* g = getGraphic(kGraphicScrollDown)) g->paint(context, down, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
}

bool AM_View_AbstractTableControl::takeDeleteAllPaneClosed()
{
    // Reports a closed pane once. draw sets the flag when it sees the pane visible; the first call
    // after the pane has gone returns true and clears the flag, and further calls return false
    // until the pane is seen again.
    if (!deleteAllPaneShown || (deleteAllPane && deleteAllPane->isVisible(false))) return false;
    deleteAllPaneShown = false;
    return true;
}

void AM_View_AbstractTableControl::draw(AM_Context& context)
{
    // In edit mode colours are looked up at every draw, and the layout is redone below, because
    // slots and fields can change there without a call to this class.
    if (!coloursResolved || isEditMode()) resolveColours();
    if (deleteAllPane && deleteAllPane->isVisible(false)) deleteAllPaneShown = true;
    context.setFont(getFont());
    context.setFontSize(fontSize);
    if (isEditMode()) layoutColumns();
    drawHeader(context);
    // drawRows counts visible rows without looking at topRow. With 25 rows, 10 displayed and a
    // stale top row of 20 it would ask for rows up to 29; the clamp moves the top row to 15 first.
    clampTopRow();
    drawRows(context);
    // A slave draws rows and header alone. The first table of a chain still draws its toolbar but
    // no scrollbar, since chains move by pages.
    if (masterTable) return;
    if (!slaveTable) drawScrollbar(context, scrollbarX, headerOffsetY);
    for (TableToolbarButton* b : toolbarButtons)
        b->draw(context, b->drawState(), getRowHeight(), false);
}

// --- mouse -------------------------------------------------------------------------------

AM_View_AbstractTableControl::Hit AM_View_AbstractTableControl::hitTest(const vec2& p)
{
    Hit hit;
    const float t = p.y - headerOffsetY;
    // Three extra pixels below the last row still count as rows; anything above the header offset
    // does not.
    if (p.y < headerOffsetY || t > rowsAreaHeight + 3.0f) return hit;
    hit.inRows = true;
    // The pitch includes the gap, so a click in the gap belongs to the row above it. With a pitch
    // of 22, a distance of 50 gives row 2.
    hit.row = static_cast<std::int32_t>(t / rowPitch);
    // There is no early exit, so if columns overlap the last one wins.
    for (AbstractTableColumn* c : columns)
        if (p.x >= c->getX() && p.x <= c->getX() + c->getWidth()) hit.column = c;
    // Either a column whose id marks it as a scrollbar or the area of the built-in bar counts. A
    // column lying over that area takes precedence.
    if ((hit.column && hit.column->getId() == AbstractTableColumn::kActsAsScrollbar) ||
        (!hit.column && p.x >= scrollbarX && p.x <= scrollbarX + widthScrollbar))
        hit.scrollbar = true;
    // validRow implies that a column was hit, and the callers use hit.column on the strength of
    // that. The last test accepts the pending row: with 25 rows and one pending, data row 25 is
    // still valid.
    hit.validRow = hit.column && hit.column->getId() >= 0 && hit.row >= 0 && hit.row < maxDisplayedRows &&
                   toAbsoluteRow(hit.row) <= getRowCount() + (newRowPending ? 1 : 0) - 1;
    return hit;
}

void AM_View_AbstractTableControl::scrollBy(std::int32_t rows)
{
    // The limit leaves out rowsBefore, which is zero here: the wheel and the scrollbar both turn
    // down linked tables before calling this.
    const std::int32_t last = std::max(0, getRowCount() + (newRowPending ? 1 : 0) - maxDisplayedRows);
    const std::int32_t next = std::clamp(topRow + rows, 0, last);
    if (next == topRow) return;
    topRow = next;
    invalidate();
}

bool AM_View_AbstractTableControl::scrollbarPress(float y)
{
    if (masterTable || slaveTable) return false;
    computeScrollbar();
    if (y <= trackTop)
        scrollBy(-1);
    else if (y >= downArrowTop + headerOffsetY)
        scrollBy(1);
    else
    {
        draggingHandle = true;
        // Grabbing the handle remembers the distance from its top, so it does not jump under the
        // pointer. A press elsewhere on the track takes the handle's middle as the grab point; the
        // scrolling itself begins with the next drag.
        grabOffset = y >= handleY && y <= handleY + handleLength ? y - handleY : handleLength * 0.5f;
    }
    return true;
}

bool AM_View_AbstractTableControl::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    invalidate();
    const vec2 p{point.x - bounds.x, point.y - bounds.y};
    lastMouse = p;
    // The previous hit is cleared before any early return, because playDoubleClick reads lastHit
    // after this call and must not act on an old one.
    lastHit = Hit{};
    if (p.y < headerOffsetY) return false;
    // The rows may have changed since the last draw.
    clampTopRow();
    const Hit hit = hitTest(p);
    lastHit = hit;
    if (hit.inRows)
    {
        // This test comes first, so a press on such a column neither selects a row nor reaches an
        // interaction.
        if (hit.column && hit.column->getId() == AbstractTableColumn::kIgnoreClicks) return false;
        if (hit.scrollbar) return scrollbarPress(p.y);
        if (!hit.validRow || !hit.column->getInteraction()) return false;
        // The row is selected before its interaction runs, so the interaction already finds the
        // new selection. It receives the data row, not the position on screen.
        selectRow(hit.row, true, true);
        return hit.column->getInteraction()->mouseDown(p, modifiers, toAbsoluteRow(hit.row));
    }
    bool taken = false;
    for (TableToolbarButton* b : toolbarButtons)
        if (b->getInteraction() &&
            rectHolds(b->getX(), b->getY() + headerOffsetY, b->getWidth(), b->getHeight(), p))
            taken = b->getInteraction()->mouseDown(p, modifiers, selectedRow) || taken;
    return taken;
}

bool AM_View_AbstractTableControl::dragTo(const vec2& p)
{
    if (!draggingHandle)
    {
        const vec2 delta{p.x - lastMouse.x, p.y - lastMouse.y};
        bool changed = false;
        for (AbstractTableColumn* c : columns)
            if (AbstractTableColumnInteraction* i = c->getInteraction(); i && i->isActive())
                changed = i->onMouseDrag(p, delta) || changed;
        // The reference point stays put while nothing changes, so the next delta covers the whole
        // distance since the last consumed step.
        if (changed)
        {
            lastMouse = p;
            invalidate();
        }
        return changed;
    }
    computeScrollbar();
    if (p.y < trackTop || p.y > trackTop + trackLength || pixelsPerRow <= 0.0f) return false;
    // The distance between the pointer and the grabbed point of the handle. At 4.85 pixels per
    // row, 12 pixels scroll 2 rows; the handle then follows by 9.7 pixels, and the remaining 2.3
    // count in the next call because handleY is computed again.
    const float e = p.y - (handleY + grabOffset);
    const auto steps = static_cast<std::int32_t>(e / pixelsPerRow);
    if (std::fabs(e) <= 1.0f || steps == 0) return false;
    const std::int32_t before = topRow;
    scrollBy(steps);
    // At the first or last row scrollBy leaves the top row alone, and the drag counts as having no
    // effect.
    if (topRow == before) return false;
    lastMouse = p;
    return true;
}

AM_DragResult AM_View_AbstractTableControl::playMouseDrag(const vec2& point)
{
    dragTo({point.x - bounds.x, point.y - bounds.y});
    return AM_DragResult::KeepPointer;
}

void AM_View_AbstractTableControl::playMouseUp(const vec2& point)
{
    const vec2 p{point.x - bounds.x, point.y - bounds.y};
    // The handle is released wherever the button comes up. Only interactions that are active hear
    // of the release.
    draggingHandle = false;
    for (AbstractTableColumn* c : columns)
        if (AbstractTableColumnInteraction* i = c->getInteraction(); i && i->isActive()) i->mouseUp(p);
    for (TableToolbarButton* b : toolbarButtons)
        if (AbstractTableColumnInteraction* i = b->getInteraction(); i && i->isActive()) i->mouseUp(p);
    // An edit may have changed data that linked tables show too, so both directions of the chain
    // refresh.
    refreshDownChain();
    refreshUpChain();
}

void AM_View_AbstractTableControl::playDoubleClick(const vec2& point, std::uint32_t modifiers)
{
    // The second click first runs as a normal press, so the interaction receives mouseDown before
    // doubleClick. The hit it leaves decides whether a double click follows.
    playMouseDown(point, modifiers);
    const Hit hit = lastHit;
    if (!hit.validRow || hit.scrollbar || !hit.column->getInteraction()) return;
    selectRow(hit.row, true, true);
    invalidate();
    hit.column->getInteraction()->doubleClick({point.x - bounds.x, point.y - bounds.y}, modifiers);
}

void AM_View_AbstractTableControl::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    // Linked tables move by pages, and scrolling one of them alone would show rows that do not
    // continue in the next.
    if (masterTable || slaveTable) return;
    std::int32_t amount = dy;
    if (viewMan && viewMan->isNaturalScrolling()) amount = -amount;
    // An event scrolls one row however large the amount is, and amounts of -1, 0 and 1 are
    // ignored. A positive amount moves towards the first row; natural scrolling reverses this.
    if (amount >= 2)
        scrollBy(-1);
    else if (amount <= -2)
        scrollBy(1);
}

// --- skin text and menus -----------------------------------------------------------------

void AM_View_AbstractTableControl::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_FontControl::setProperty(name, id, value);
    if (!name || !value) return;
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (std::strcmp(name, "deleteAllPane") == 0)
    {
        // The pane is looked up by name at once, so it must already exist when this property is
        // read. An unknown name clears the present pane and is logged.
        deleteAllPane = root ? dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, value)) : nullptr;
        if (!deleteAllPane)
            AM_STD::logPrintf("WOOOPS... %s wants deleteAllPane %s, but it doesn't exist...", getName(),
                              value);
    }
    else if (std::strcmp(name, "masterTable") == 0)
    {
        auto* master =
            root ? dynamic_cast<AM_View_AbstractTableControl*>(findGuiObjectByName(root, value)) : nullptr;
        if (master && master != this)
            master->setSlaveTable(this);
        else
            AM_STD::logPrintf("WOOOPS... %s wants masterTable %s, but it doesn't exist...", getName(), value);
    }
    else if (std::strcmp(name, "displayTextAlignment") == 0)
        AM_TextControl::scanInt(value, fontAlignment);
    else if (std::strcmp(name, "displayTextVAlignment") == 0)
        AM_TextControl::scanInt(value, fontVAlignment);
    else if (std::strcmp(name, "displayTextVOffset") == 0)
        AM_TextControl::scanFloat(value, fontVOffset);
    else
    {
        const std::pair<const char*, float*> geometry[] = {
            {"headerFontSize", &headerFontSize},   {"gapYRow", &gapYRow},
            {"gapXColumn", &gapXColumn},           {"headerOffsetY", &headerOffsetY},
            {"offsetXRowIndex", &offsetXRowIndex}, {"rowHeightFactor", &rowHeightFactor},
            {"offsetXScrollbar", &offsetXScrollbar}};
        for (const auto& [key, field] : geometry)
            if (std::strcmp(name, key) == 0) AM_TextControl::scanFloat(value, *field);
        if (std::strcmp(name, "maxDisplayedRows") == 0)
        {
            AM_TextControl::scanInt(value, maxDisplayedRows);
            // Skin text is held to the same 1 to 70 that the property record gives, so the layout
            // has at least one row.
            maxDisplayedRows = std::clamp(maxDisplayedRows, 1, 70);
        }
    }
    // The layout is redone for names not matched here as well, because the base class may have
    // changed a value that the row height depends on.
    layoutColumns();
    invalidate();
}

void AM_View_AbstractTableControl::outputProperties(std::FILE* file)
{
    if (!file) return;
    AM_FontControl::outputProperties(file);
    if (deleteAllPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='deleteAllPane' id='1' value='%s'", getName(),
                     deleteAllPane->getName());
    // The link is written by the slave alone. Reading it back through setProperty restores both
    // directions.
    if (masterTable)
        std::fprintf(file, "\nPROPERTY control='%s' name='masterTable' id='1' value='%s'", getName(),
                     masterTable->getName());
}

// The records are copies, but their value pointers lead to the live fields, so they stay valid
// only as long as the table and its elements exist.
std::int32_t AM_View_AbstractTableControl::describeProperties(AM_View_Property* records)
{
    // Callers give room for kMaxProperties records.
    const auto n = std::min(static_cast<std::int32_t>(descriptors.size()), iView_PropertyInterface::kMaxProperties);
    std::copy_n(descriptors.begin(), n, records);
    return n;
}

bool AM_View_AbstractTableControl::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // With topLevel false the entries are added to a menu that the caller has begun and will run;
    // the base class is used in the same way just below.
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_FontControl::buildEditMenu(point, false);
    const auto separator = [&vm] { vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr); };
    separator();
    const std::int32_t panes = vm.addSubMenu(0, "Attach Pane", nullptr, false);
    // The number of the submenu travels with the message, so that controls which answer can add
    // their entries to it.
    notifyAllControls(kMsg_MenuContainer, panes, deleteAllPane);
    separator();
    const std::int32_t masters = vm.addSubMenu(0, "Master Table", nullptr, false);
    // The query lives on the stack, so receivers may use its address only while notifyAllControls
    // is running.
    MenuTypeQuery query;
    query.typeName = getTypeName() ? getTypeName()->typeName : nullptr;
    query.command = kCmdMasterTable;
    query.current = masterTable;
    if (query.typeName) notifyAllControls(kMsg_MenuSameType, masters, &query);
    separator();
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_AbstractTableControl::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                                      const AM_MenuEntry& entry)
{
    // Entry 0 counts as handled and changes nothing.
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind)
    {
        const auto word = static_cast<std::uint32_t>(entry.id);
        if (word == static_cast<std::uint32_t>(kCmdMasterTable))
        {
            // The payload is untyped, so it has to be cast back to exactly AM_ViewControl before
            // the dynamic cast can check for a table. An entry that holds no table changes no
            // link.
            auto* master = dynamic_cast<AM_View_AbstractTableControl*>(static_cast<AM_ViewControl*>(entry.payload));
            if (master && master != this) master->setSlaveTable(this);
            layoutColumns();
            invalidate();
            return true;
        }
        // The upper half of the id must be zero. Ids packed by addChoiceEntries carry their
        // command there, so command 3 gives 0x30005 and goes on to the base class.
        if ((word & 0xFFFFu) == static_cast<std::uint32_t>(kCmdAttachPane) && word < 0x10000u)
        {
            deleteAllPane = static_cast<AM_ViewControl*>(entry.payload);
            invalidate();
            return true;
        }
    }
    const bool handled = AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    // The base class may have changed the font or another value the layout uses, so in edit mode
    // positions are computed again.
    if (isEditMode())
    {
        layoutColumns();
        invalidate();
    }
    return handled;
}

void AM_View_AbstractTableControl::addChoiceEntries(std::int32_t command, std::int32_t first, std::int32_t last,
                                                    std::int32_t current, const AM_Name32* names)
{
    if (!viewMan || !names) return;
    constexpr std::uint32_t kCheckable = 0x20000, kChecked = 0x40000;
    // The range includes last, so names needs at least last + 1 entries. All entries share one id
    // and differ by payload, which points into names; the array must therefore outlive the menu.
    for (std::int32_t i = first; i <= last; ++i)
        viewMan->addPopupItem(0, (command << 16) + 5, names[i].c_str(), nullptr,
                              AM_MenuEntry::kOwnedText | kCheckable | (i == current ? kChecked : 0u),
                              const_cast<AM_Name32*>(&names[i]));
}

std::int32_t AM_View_AbstractTableControl::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                          std::int32_t argument, void* data)
{
    const std::int32_t result = AM_FontControl::receiveMessage(sender, message, argument, data);
    if (message == kMsg_ControlDeleted)
    {
        // The deleted control's own parts are gone already: only its address is compared.
        const auto* deleted = dynamic_cast<AM_ViewControl*>(sender);
        if (!deleted || deleted == this) return result;
        // The links are plain pointers and must be dropped as soon as their target goes, or the
        // next walk along the chain would follow a dangling one.
        if (static_cast<const AM_ViewControl*>(masterTable) == deleted) masterTable = nullptr;
        if (static_cast<const AM_ViewControl*>(slaveTable) == deleted) slaveTable = nullptr;
        if (deleteAllPane == deleted)
        {
            deleteAllPane = nullptr;
            // With the pane gone, a flag left set would make takeDeleteAllPaneClosed report that
            // the user had closed it.
            deleteAllPaneShown = false;
        }
        // Losing a link can turn this into a single table again, which changes its width and
        // brings back the scrollbar.
        layoutColumns();
        invalidate();
    }
    return result;
}
