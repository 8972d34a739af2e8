/*
 * Shows the MIDI assignments as an editable table, one row per assignment plus an optional new row
 * held in `pending`. Columns draw their text through the table and pass presses and drags to it;
 * the table changes the assignment in the shared map and tells "Preferences" by message. The new
 * row stays out of the map: choosing its parameter sends "ADD_MIDI_ASSIGN", and the row shows up
 * once the map is loaded again. Drag edits are gathered in `dirty` and sent at mouse up, menu
 * edits at once. The timer and incoming messages go through `watch`, which reloads a changed map.
 */
#include "AM_View/Controls/tables/AM_View_MidiAssignMenu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_UIPreferences.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_MidiAssignProvider.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_MidiCCNames.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// These ids tie the parts together: drawCell picks the text by them and showMenu picks the menu.
// In both, an id without a branch of its own is treated as the type column.
constexpr std::int32_t kColumnParameter = 0, kColumnChannel = 1, kColumnController = 2, kColumnMode = 3,
                       kColumnType = 4;
constexpr std::uint8_t kType14Bit = 3;
// Drag steps: one per 8.5 pixels.
constexpr float kStepsPerPixel = 2.0f / 17.0f;

// An unchecked downcast, valid because create() hands these columns and interactions to this table
// class. A null pointer stays null, which the callers test.
AM_View_MidiAssignMenu* assignTable(AM_View_AbstractTableControl* t)
{
    return static_cast<AM_View_MidiAssignMenu*>(t);
}

// The name at `index` of a list, or the number itself when the index lies outside it: the
// values come from a file users edit.
template <std::size_t N>
std::string nameOrNumber(const std::array<AM_Name32, N>& names, std::int32_t index, std::int32_t shown)
{
    // `index` and `shown` are separate because some values count from 1: channel 1 is looked up at
    // index 0, but would be shown as "1" if the list had no name for it.
    if (index >= 0 && index < static_cast<std::int32_t>(N))
        return names[static_cast<std::size_t>(index)].c_str();
    return std::to_string(shown);
}

// A text cell from the table's own text of the row.
class MidiAssignMenuTableColumn_Text : public AbstractTableColumn
{
public:
    MidiAssignMenuTableColumn_Text(const char* name, std::int32_t alignment, std::int32_t id,
                                   AbstractTableColumnInteraction* interaction, const char* widthProperty)
        : AbstractTableColumn(name, alignment, id, interaction), widthProperty(widthProperty)
    {
    }
    // The skins' names of the widths, not all of them after the header.
    std::string getWidthPropertyName() const override { return widthProperty; }
    void drawCell(AM_Context& context, std::int32_t row, float y, float, AM_Colour* frame, AM_Colour* text,
                  AM_Colour* background) override
    {
        AM_View_MidiAssignMenu* t = assignTable(table);
        // Gives the pending assignment for the row after the last, so the new row is drawn by the
        // same code as the others.
        AM_MIDIAssign::Assignment* a = t ? t->assignmentAt(row) : nullptr;
        if (!a) return;
        std::string label;
        switch (id)
        {
        case kColumnParameter:
            label = t->parameterText(row);
            // `text` is the local copy of the pointer, so the highlight colour affects this cell
            // and not the caller's colour.
            if (t->isNewRow(row)) text = t->slotColour(AM_View_AbstractTableControl::kTextHighLight);
            break;
        case kColumnChannel:
            label = AM_View_MidiAssignMenu::channelText(*a);
            break;
        case kColumnController:
            label = AM_View_MidiAssignMenu::controllerText(*a);
            break;
        case kColumnMode:
            label = AM_View_MidiAssignMenu::modeText(*a);
            break;
        default:
            label = AM_View_MidiAssignMenu::typeText(*a);
            break;
        }
        t->drawTableCell(context, label.c_str(), x, y, width, frame, text, background, alignment);
    }

private:
    const char* widthProperty;
};

// Channel and controller: dragged up and down.
class MidiAssignMenu_DragInteraction : public IntValueInteraction
{
public:
    explicit MidiAssignMenu_DragInteraction(bool controller) : controller(controller) {}
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t) override { return true; }
    bool onMouseDrag(const vec2&, const vec2& delta) override
    {
        // A delta.y of -20 gives about -2.35 steps, cut to -2 and negated, so the value rises by
        // 2. Below one whole step nothing changes and the method returns false.
        const float steps = delta.y * kStepsPerPixel;
        if (std::fabs(steps) < 1.0f) return false;
        AM_View_MidiAssignMenu* t = assignTable(table);
        if (!t) return false;
        const auto n = -static_cast<std::int32_t>(steps);
        // The step methods return false when the value already stands at its limit, so the result
        // tells whether the drag changed anything.
        return controller ? t->stepController(row, n) : t->stepChannel(row, n);
    }

private:
    bool controller;
};

// Parameter, mode and type: a menu at the press.
class MidiAssignMenu_MenuInteraction : public ValueChooserMenuInteraction
{
public:
    explicit MidiAssignMenu_MenuInteraction(std::int32_t column) : column(column) {}
    bool onMouseDown(const vec2& point, std::uint32_t, std::int32_t r) override
    {
        if (AM_View_MidiAssignMenu* t = assignTable(table))
            t->showMenu({point.x + t->getBounds().x, point.y + t->getBounds().y}, column, r);
        return false;
    }

private:
    std::int32_t column;
};

class MidiAssignMenuTable_DeleteInteraction : public AbstractTriggerColumnInteraction
{
public:
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t r) override
    {
        if (AM_View_MidiAssignMenu* t = assignTable(table)) t->deleteRow(r);
        return false;
    }
};

class MidiAssignMenuTable_AddNewRowInteraction : public AbstractTriggerColumnInteraction
{
public:
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t) override
    {
        if (table) table->showNewRow(true);
        return false;
    }
};

class MidiAssignMenuTable_DeleteAllInteraction : public AbstractTriggerColumnInteraction
{
public:
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t) override
    {
        // Deletes nothing yet; it brings up the confirmation pane.
        if (AM_View_MidiAssignMenu* t = assignTable(table)) t->deleteAllMidiAssigns();
        return false;
    }
};
} // namespace

namespace
{
// "Control A/B make default": the four remote controls' and the MPE timbre's controller
// choices become the defaults of new instances.
class ControlDefaultsAction final : public View_ButtonAction
{
public:
    // Holds a reference back to the table, which hands the action to addOwnedAction in its
    // constructor; the action must not outlive the table.
    explicit ControlDefaultsAction(AM_View_MidiAssignMenu& table)
        : View_ButtonAction(&table, "Control A/B make default", true), table(table)
    {
    }
    void trigger(View_ButtonActionClient*) override
    {
        AM_STD::logPrintf("AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction:executeAction");
        table.saveCurrentControlAB_asDefault();
    }

private:
    AM_View_MidiAssignMenu& table;
};
} // namespace

AM_View_MidiAssignMenu::AM_View_MidiAssignMenu(AM_ViewMan* vm, const AM_Rect& r,
                                               std::vector<AbstractTableColumn*> columnList,
                                               std::vector<TableToolbarButton*> buttonList)
    : AM_ControlClass(vm, r, std::move(columnList), std::move(buttonList))
{
    setDefaultName(getObjectId());
    // Starting values of the new row. They stay in `pending` between additions, so a channel or
    // controller dragged there is still set when the next new row is opened.
    pending.channel = 1;
    pending.controller = 1;
    pending.parameter = 0;
    pending.mode = 1;
    pending.controllerType = 2;
    addOwnedAction(new ControlDefaultsAction(*this));
    setTimerActive(true);

    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // Collects once, at construction, the parameters a controller may be assigned to and the names
    // of their modules. The menus and parameterText rely on these lists and do not build them
    // again.
    const std::int32_t n = vi ? vi->getNumParams(false) : 0;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_ParamInfo* p = vi->getParamInfo(i, false);
        if (!p) continue;
        const std::int32_t kind = p->kindLow();
        if (kind == 3 || kind == 4 || kind == 5) continue;
        if (p->flags & (kParam_DisplayOnly | kParam_NoMidiLearn | kParam_Hidden)) continue;
        // With equal limits there is no range for a controller to move through.
        if (p->minValue == p->maxValue) continue;
        // Added before the module is looked up, so a parameter without module info is in the list
        // too, though the menu, which goes by module name, has no submenu for it.
        learnable.push_back(p);
        const AM_ModuleTableEntry* m = vi->getModuleInfo(p->ownerIndex);
        if (!m)
        {
            AM_STD::logPrintf("no module info???");
            continue;
        }
        if (!m->longName[0]) AM_STD::logPrintf("what?? no module name?");
        // strnlen bounds the read to the field, so a name that fills it without a terminating zero
        // does not run on into the next member. moduleOf builds its text the same way, which lets
        // the two be compared.
        const std::string moduleName(m->longName, strnlen(m->longName, sizeof m->longName));
        if (std::find(moduleNames.begin(), moduleNames.end(), moduleName) == moduleNames.end())
            moduleNames.push_back(moduleName);
    }
    // Sorted by name here so that every module's submenu comes out in alphabetical order without a
    // sort of its own.
    std::sort(learnable.begin(), learnable.end(),
              [](const AM_ParamInfo* a, const AM_ParamInfo* b)
              { return std::strcmp(a->longName, b->longName) < 0; });
    // Stays empty when there are several modules. With exactly one, its name is left out of the
    // cell text and its parameters go straight into the main menu.
    if (moduleNames.size() == 1) singleModule = moduleNames.front();
    std::sort(moduleNames.begin(), moduleNames.end(), moduleNameBefore);
}

// Orders numbered names by number without parsing digits. Names of equal length compare byte by
// byte; of two different lengths, the shorter goes first if the longer begins with the shorter's
// text minus its last character. "LFO 2" and "LFO 10" share "LFO ", so "LFO 2" comes first, where
// a plain comparison would put "LFO 10" first.
bool AM_View_MidiAssignMenu::moduleNameBefore(const std::string& a, const std::string& b)
{
    if (a.size() == b.size()) return a < b;
    const std::string& shorter = a.size() < b.size() ? a : b;
    const std::string& longer = a.size() < b.size() ? b : a;
    // "X 2" against "X 10": the stem without the shorter's last character leads both.
    if (!shorter.empty() && longer.compare(0, shorter.size() - 1, shorter, 0, shorter.size() - 1) == 0)
        return &shorter == &a;
    // Names with different stems, and an empty name, fall back to the byte-wise order.
    return a < b;
}

// Builds the table with its columns and toolbar. Channel and controller are dragged, and the flag
// of the drag interaction says which of the two it steps; parameter, mode and type open a menu for
// the same column id they are drawn by. The raw pointers are handed on to the constructor, and
// nothing is kept here.
AM_ViewControl* AM_View_MidiAssignMenu::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    std::vector<AbstractTableColumn*> columns{
        new MidiAssignMenuTableColumn_Text("Parameter", 0, kColumnParameter,
                                           new MidiAssignMenu_MenuInteraction(kColumnParameter),
                                           "widthParamName"),
        new MidiAssignMenuTableColumn_Text("Channel", 1, kColumnChannel,
                                           new MidiAssignMenu_DragInteraction(false), "widthChannel"),
        new MidiAssignMenuTableColumn_Text("Controller", 1, kColumnController,
                                           new MidiAssignMenu_DragInteraction(true), "widthControllerNr"),
        new MidiAssignMenuTableColumn_Text("Mode", 1, kColumnMode,
                                           new MidiAssignMenu_MenuInteraction(kColumnMode), "widthMode"),
        new MidiAssignMenuTableColumn_Text(
            "Type", 1, kColumnType, new MidiAssignMenu_MenuInteraction(kColumnType), "widthResolution"),
        new GenericTableColumn_NoHeaderTrigger("Delete", 5, new MidiAssignMenuTable_DeleteInteraction(),
                                               "Delete")};
    std::vector<TableToolbarButton*> buttons{
        new TableToolbarAddRowButton("Add", new MidiAssignMenuTable_AddNewRowInteraction(), false),
        new TableToolbarDeleteAllButton("Delete All", new MidiAssignMenuTable_DeleteAllInteraction(), true)};
    return new AM_View_MidiAssignMenu(viewMan, bounds, std::move(columns), std::move(buttons));
}

// --- rows -------------------------------------------------------------------------------------

AM_MIDIAssign* AM_View_MidiAssignMenu::map() const
{
    // The map belongs to the shared preferences view, so edits made here are seen by others using
    // that view. An empty map is put there on first use; without a view manager or shared view the
    // result is null, and the table then has no assignments.
    AM_PreferencesView* view = viewMan ? viewMan->getSharedPreferenceView() : nullptr;
    if (!view) return nullptr;
    if (!view->midiAssign()) view->setMidiAssign(new AM_MIDIAssign());
    return view->midiAssign();
}

std::int32_t AM_View_MidiAssignMenu::getRowCount()
{
    const AM_MIDIAssign* m = map();
    // The count is clamped because it indexes a fixed array: a count above kMaxAssignments would
    // let assignmentAt reach past its end. The new row is not included.
    return m ? std::clamp(m->assignmentCount, 0, AM_MIDIAssign::kMaxAssignments) : 0;
}

AM_MIDIAssign::Assignment* AM_View_MidiAssignMenu::assignmentAt(std::int32_t row)
{
    const std::int32_t count = getRowCount();
    // The row after the last is the pending one, whether or not it is shown, and even without a
    // map, when row 0 is meant. Other rows point into the map's own array, so a change through the
    // pointer changes the map directly. Rows outside the range give null.
    if (row == count) return &pending;
    AM_MIDIAssign* m = map();
    return m && row >= 0 && row < count ? &m->assignments[row] : nullptr;
}

std::string AM_View_MidiAssignMenu::moduleOf(const AM_ParamInfo& p) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* m = vi ? vi->getModuleInfo(p.ownerIndex) : nullptr;
    return m ? std::string(m->longName, strnlen(m->longName, sizeof m->longName)) : std::string();
}

std::string AM_View_MidiAssignMenu::parameterText(std::int32_t row)
{
    // Tested first, because assignmentAt would return `pending`, whose parameter 0 would then be
    // shown as if it had been chosen.
    if (isNewRow(row)) return " -not assigned- ";
    const AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return {};
    // In these two modes the target is the control last clicked, so the stored parameter is not
    // looked at.
    if (a->mode == kModeSelected) return "Last Clicked Control";
    if (a->mode == kModeFineSelected) return "Last Clicked Control Fine";
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* p = vi ? vi->getParamInfo(a->parameter, false) : nullptr;
    // A number the interface does not know is shown as it is, so the row can still be recognised
    // and deleted.
    if (!p) return std::to_string(a->parameter);
    const std::string module = moduleOf(*p);
    // With several modules a cell reads like "Filter:Cutoff"; with one, just "Cutoff".
    if (module == singleModule || module.empty()) return p->longName;
    return module + ":" + p->longName;
}

std::string AM_View_MidiAssignMenu::channelText(const AM_MIDIAssign::Assignment& a)
{
    return nameOrNumber(AM_MIDIAssign::channelLabels(), a.channel - 1, a.channel);
}

std::string AM_View_MidiAssignMenu::controllerText(const AM_MIDIAssign::Assignment& a)
{
    // The label list holds the plain names first and the 14-bit names from index 127 on.
    // Controller 1 gives index 128 as a 14-bit type and 0 otherwise; controller 127 gives 126. A
    // plain controller 0 gives -1 and is shown as a number.
    const std::int32_t index =
        a.controllerType == kType14Bit && a.controller <= 31 ? a.controller + 127 : a.controller - 1;
    return nameOrNumber(AM_MIDIAssign::controllerLabels(), index, a.controller);
}

std::string AM_View_MidiAssignMenu::modeText(const AM_MIDIAssign::Assignment& a)
{
    return nameOrNumber(AM_MIDIAssign::modeLabels(), a.mode, a.mode);
}

std::string AM_View_MidiAssignMenu::typeText(const AM_MIDIAssign::Assignment& a)
{
    return nameOrNumber(AM_MIDIAssign::controllerTypeLabels(), a.controllerType, a.controllerType);
}

// --- edits --------------------------------------------------------------------------------------

std::string AM_View_MidiAssignMenu::assignmentLine(const AM_MIDIAssign::Assignment& a) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return {};
    const auto provider = AM_makeMidiAssignProvider(*vi);
    char line[512] = {};
    const std::int32_t length = AM_MIDIAssign::writeLine(line, a, *provider);
    // The length is clamped to the buffer before it is used, so a negative result gives an empty
    // line and an oversized one cannot read past the 512 bytes.
    return std::string(line, static_cast<std::size_t>(std::clamp(length, 0, 511)));
}

void AM_View_MidiAssignMenu::send(const char* subject, const std::string& body)
{
    // Without an interface the message is dropped silently; an edit already made in the map stays.
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
        vi->sendInterComMessage("Preferences", subject, body.c_str());
}

void AM_View_MidiAssignMenu::sendAssignmentChanged(std::int32_t row)
{
    const AM_MIDIAssign::Assignment* a = assignmentAt(row);
    // The pending row has no index in the map that the receiver could use, so its edits are not
    // reported; they travel with "ADD_MIDI_ASSIGN" later.
    if (!a || isNewRow(row)) return;
    send("SINGLE_MIDI_ASSIGN_CHANGED", std::to_string(row) + "->" + assignmentLine(*a));
}

bool AM_View_MidiAssignMenu::stepChannel(std::int32_t row, std::int32_t steps)
{
    AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return false;
    // The sum is an int, so it is clamped before it is narrowed to a byte: channel 15 and 3 steps
    // give 18, then 16, and channel 2 and -5 steps give -3, then 1.
    const auto value = static_cast<std::uint8_t>(std::clamp(a->channel + steps, 1, 16));
    if (value == a->channel) return false;
    a->channel = value;
    // Marks the edit for playMouseUp, so a long drag ends in one message and not one per step. The
    // pending row is left out, as it is not in the map.
    if (!isNewRow(row)) dirty = true;
    invalidate();
    return true;
}

bool AM_View_MidiAssignMenu::stepController(std::int32_t row, std::int32_t steps)
{
    AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return false;
    // Works as stepChannel does, with 1 to 127 as its range, so a drag never arrives at controller
    // 0 even if the map holds one.
    const auto value = static_cast<std::uint8_t>(std::clamp(a->controller + steps, 1, 127));
    if (value == a->controller) return false;
    a->controller = value;
    if (!isNewRow(row)) dirty = true;
    invalidate();
    return true;
}

AM_DragResult AM_View_MidiAssignMenu::playMouseDrag(const vec2& point)
{
    return AM_View_AbstractTableControl::playMouseDrag(point);
}

void AM_View_MidiAssignMenu::playMouseUp(const vec2& point)
{
    AM_View_AbstractTableControl::playMouseUp(point);
    // Sends the final state of the row once the base class has finished the gesture. The flag is
    // cleared in any case, so a later click without a change sends nothing.
    if (dirty) sendAssignmentChanged(getSelectedDataRow());
    dirty = false;
}

void AM_View_MidiAssignMenu::chooseMode(std::int32_t row, std::int32_t mode)
{
    AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return;
    a->mode = static_cast<std::uint8_t>(mode);
    // Does nothing for the new row, whose mode is just kept in `pending` until a parameter is
    // chosen.
    sendAssignmentChanged(row);
    invalidate();
}

void AM_View_MidiAssignMenu::chooseType(std::int32_t row, std::int32_t type)
{
    AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return;
    a->controllerType = static_cast<std::uint8_t>(type);
    sendAssignmentChanged(row);
    invalidate();
}

// For the new row this is the step that completes it: the line is sent for adding and the row is
// closed, without touching the map. For an existing row the map is changed first and the change
// reported afterwards.
void AM_View_MidiAssignMenu::chooseParameter(std::int32_t row, const AM_ParamInfo* parameter)
{
    AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a || !parameter) return;
    a->parameter = parameter->ParamID;
    if (isNewRow(row))
    {
        send("ADD_MIDI_ASSIGN", assignmentLine(*a));
        newRowPending = false;
    }
    else
    {
        // Leaves the last-clicked modes; otherwise the parameter would be stored, but
        // parameterText would go on showing "Last Clicked Control".
        if (a->mode == kModeSelected || a->mode == kModeFineSelected) a->mode = 1;
        sendAssignmentChanged(row);
    }
    invalidate();
}

void AM_View_MidiAssignMenu::chooseLastClicked(std::int32_t row, bool fine)
{
    AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return;
    a->mode = static_cast<std::uint8_t>(fine ? kModeFineSelected : kModeSelected);
    if (isNewRow(row))
    {
        // No parameter applies in this mode, so a value left from an earlier choice is not sent
        // along.
        a->parameter = 0;
        send("ADD_MIDI_ASSIGN", assignmentLine(*a));
        newRowPending = false;
        // Reset after assignmentLine has read it, since `a` points at `pending`; done earlier, the
        // line would carry mode 1 and not the last-clicked mode.
        pending.mode = 1;
    }
    else
        sendAssignmentChanged(row);
    invalidate();
}

void AM_View_MidiAssignMenu::showNewRow(bool on)
{
    // A last-clicked mode must not carry over into a fresh row, where choosing a parameter would
    // send it unchanged.
    if (pending.mode == kModeSelected || pending.mode == kModeFineSelected) pending.mode = 1;
    AM_View_AbstractTableControl::showNewRow(on);
}

void AM_View_MidiAssignMenu::deleteRow(std::int32_t row)
{
    AM_MIDIAssign* m = map();
    if (m && row >= 0 && row < getRowCount())
    {
        // The row leaves the end at once; the reload after the engine's answer shows the rest.
        --m->assignmentCount;
        // The message carries the index the row had: deleting row 1 of 5 leaves a count of 4 and
        // sends "1". The assignments behind it are not moved up here.
        send("SINGLE_MIDI_ASSIGN_DELETED", std::to_string(row));
        // The old index would now refer to another assignment or to none, so the selection is
        // cleared.
        selectRow(-1, false, false);
    }
    else if (isNewRow(row))
        newRowPending = false;
    invalidate();
}

void AM_View_MidiAssignMenu::saveCurrentControlAB_asDefault()
{
    AM_STD::logPrintf("AM_View_MidiAssignMenu::saveCurrentControlAB_asDefault()");
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const struct
    {
        const char* parameter;
        const char* key;
    } controls[] = {{"CtrlA", "Control A Default"},
                    {"CtrlB", "Control B Default"},
                    {"CtrlC", "Control C Default"},
                    {"CtrlD", "Control D Default"},
                    {"MPE_CC", "MPE Timbre Default"}};
    const AM_ParamInfo* found[5] = {};
    // Everything is looked up before anything is stored, so a missing "CtrlA" or "CtrlB" leaves
    // the preferences as they were.
    for (std::size_t i = 0; i < std::size(controls); ++i)
        found[i] = vi->findParameter("PCore", controls[i].parameter);
    // The first two controls are required and end the method when missing; the other three are
    // optional and skipped in the loop below.
    for (std::size_t i = 0; i < 2; ++i)
        if (!found[i])
        {
            AM_STD::logPrintf(
                "AM_View_MidiAssignMenu_Control_AB_MakeDefaultAction::executeAction, !control%c",
                i == 0 ? 'A' : 'B');
            return;
        }
    const std::vector<AM_Name32>& choices = midiCCChoiceListConst();
    for (std::size_t i = 0; i < std::size(controls); ++i)
    {
        if (!found[i]) continue;
        // The parameter's value is used as an index into the choice list, with any fraction cut
        // off.
        const auto index = static_cast<std::int64_t>(vi->getParameterValue(found[i]->ParamID, false));
        // A value past the list (a hand-edited state) stores nothing rather than a stray name.
        if (index < 0 || static_cast<std::size_t>(index) >= choices.size())
        {
            AM_STD::logPrintf("saveCurrentControlAB_asDefault: %s value %lld has no controller name",
                              controls[i].parameter, static_cast<long long>(index));
            continue;
        }
        // Stores the controller's name from the list, not its index: a value of 3 saves the text
        // of choices[3].
        viewMan->setPreference("AudioPrefs", controls[i].key,
                               choices[static_cast<std::size_t>(index)].text.data(), 0,
                               AM_UIPreferences::kAudio, true);
    }
}

void AM_View_MidiAssignMenu::deleteAllMidiAssigns()
{
    AM_ViewControl* pane = getDeleteAllPane();
    // The pane is opened just when there is something to delete and it is not open yet. With an
    // empty table or an open pane the call merely redraws.
    if (pane && !pane->isVisible(false) && getRowCount() > 0)
    {
        pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        pane->invalidate();
    }
    else if (!pane)
        AM_STD::logPrintf("AM_View_MidiAssignMenu::deleteAllMidiAssigns -> no pane attached!");
    invalidate();
}

// --- menus --------------------------------------------------------------------------------------

void AM_View_MidiAssignMenu::buildParameterMenu(AM_Menu::Menu& menu, std::int32_t row)
{
    const AM_MIDIAssign::Assignment* a = assignmentAt(row);
    const bool fresh = isNewRow(row);
    const bool follows = a && (a->mode == kModeSelected || a->mode == kModeFineSelected);
    for (const std::string& module : moduleNames)
    {
        // A single module's parameters go directly into the main menu, which saves the user a
        // submenu with nothing beside it.
        AM_Menu::Menu* target = module == singleModule ? &menu : menu.newSubMenu(module, true);
        for (const AM_ParamInfo* p : learnable)
        {
            if (moduleOf(*p) != module) continue;
            // The action captures the row index and not the assignment pointer, so chooseParameter
            // looks the row up again when it runs and ignores one that no longer exists.
            AM_Menu::Action* item =
                target->addAction(p->longName, true, [this, row, p] { chooseParameter(row, p); });
            // Ticked for an existing row that has a fixed parameter. A last-clicked row may still
            // store an id, such as the 0 set by chooseLastClicked, and must not tick that
            // parameter.
            item->setChecked(!fresh && a && !follows && a->parameter == p->ParamID);
        }
    }
    menu.addAction("Last Clicked Control", true, [this, row] { chooseLastClicked(row, false); })
        ->setChecked(!fresh && a && a->mode == kModeSelected);
    menu.addAction("Last Clicked Control Fine", true, [this, row] { chooseLastClicked(row, true); })
        ->setChecked(!fresh && a && a->mode == kModeFineSelected);
}

void AM_View_MidiAssignMenu::buildModeMenu(AM_Menu::Menu& menu, std::int32_t row)
{
    const AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return;
    const auto& names = AM_MIDIAssign::modeLabels();
    // A last-clicked row offers its current mode alone, ticked and without effect; such a row gets
    // an ordinary mode again by choosing a parameter.
    if (a->mode == kModeSelected || a->mode == kModeFineSelected)
    {
        menu.addAction(names[a->mode].c_str(), true, [] {})->setChecked(true);
        return;
    }
    for (std::int32_t m = modeFirst; m <= modeLast; ++m)
        menu.addAction(names[static_cast<std::size_t>(m)].c_str(), true,
                       [this, row, m] { chooseMode(row, m); })
            ->setChecked(m == a->mode);
}

void AM_View_MidiAssignMenu::buildTypeMenu(AM_Menu::Menu& menu, std::int32_t row)
{
    const AM_MIDIAssign::Assignment* a = assignmentAt(row);
    if (!a) return;
    const auto& names = AM_MIDIAssign::controllerTypeLabels();
    // The position in the label list is the stored type, so the order of the labels must match the
    // values. A type outside the list leaves every entry unticked.
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(names.size()); ++t)
        menu.addAction(names[static_cast<std::size_t>(t)].c_str(), true,
                       [this, row, t] { chooseType(row, t); })
            ->setChecked(t == a->controllerType);
}

void AM_View_MidiAssignMenu::showMenu(const vec2& point, std::int32_t column, std::int32_t row)
{
    // Passes for the new row too, so its mode and type can be chosen before its parameter.
    if (!viewMan || !assignmentAt(row)) return;
    AM_Menu::Menu menu(viewMan);
    if (column == kColumnParameter)
        buildParameterMenu(menu, row);
    else if (column == kColumnMode)
        buildModeMenu(menu, row);
    else
        buildTypeMenu(menu, row);
    viewMan->showMenuAt(point, 0, menu);
    invalidate();
}

// --- keeping the map current --------------------------------------------------------------------

void AM_View_MidiAssignMenu::receiveCom(const char* subject, const char* body)
{
    // Redraws after an actual reload; other messages and a count already seen leave the table as
    // it is.
    if (watch.receiveCom(viewMan, "AM_View_MidiAssignMenu", subject, body)) invalidate();
}

void AM_View_MidiAssignMenu::visibilitySet(bool shown)
{
    AM_View_AbstractTableControl::visibilitySet(shown);
    if (viewMan) AM_View_PreferencesMenu::closeBrowserOverlays(*viewMan, shown, overlaysHidden);
}

void AM_View_MidiAssignMenu::timerTick()
{
    // The confirmation pane closes itself; "Delete All" is drawn active again.
    if (takeDeleteAllPaneClosed())
    {
        AM_STD::logPrintf(
            "AM_View_MidiAssignMenu::timer resetting button state because client pane is null / not visible");
        invalidate();
    }
    // The counter also runs while the table is hidden and is set back to 0 at each poll, so it
    // stays small.
    if (++ticks % kPollTicks != 0) return;
    ticks = 0;
    // A hidden table does not load. Its last seen count stays behind, so the first poll after it
    // is shown again picks up the change.
    if (isVisible(false) && watch.poll(viewMan)) invalidate();
}
