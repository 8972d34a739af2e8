/*
 * Runs a round control whose outer ring picks one of snapshotCount snapshots and whose centre
 * turns a continuous value. A snapshot is addressed by arithmetic: an entry of snapshotParameters
 * holds the parameter ids for snapshots 0 and 1, and repeating the distance between them gives the
 * id for a later snapshot. Ring presses, turns with autoSelect on and requests from the edit port
 * go through selectSnapshot, which makes bound controls rebind by that distance. Copy, paste and
 * interpolation walk the same entries through forEachEntry. Entries come from setProperty or the
 * edit menu, and outputControl writes them out again.
 */
#include "AM_View/Controls/values/AM_View_SnapshotDial.h"
#include "AM_View/control/AM_Modifiers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kDialValueKinds[] = {kParamKind_Float};
const std::int32_t kDialMeterKinds[] = {kParamKind_Meter};
const std::int32_t kDialEditKinds[] = {kParamKind_Int};
const AM_ViewPortDefinition kDialPorts[] = {{0, "SnapshotDial Value", 1, kDialValueKinds},
                                            {1, "Snapshot Meter", 1, kDialMeterKinds},
                                            {2, "Edit Snapshot", 1, kDialEditKinds}};
const AM_Name32 kDialColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value")};
const AM_Name32 kDialGraphics[] = {AM_Name32("SnapshotDialBackground"),
                                   AM_Name32("SnapshotDialValue"),
                                   AM_Name32("SelectCirc"),
                                   AM_Name32("DialCirc"),
                                   AM_Name32("DialHighlite"),
                                   AM_Name32("DialDownlite"),
                                   AM_Name32("DialMeter")};
// These values are indices into kDialGraphics and are passed to getGraphic as slots, so reordering
// that table means renumbering here.
enum DialGraphic : std::int32_t
{
    kBackground = 0,
    kSelectCirc = 2,
    kDialCirc = 3,
    kHighlite = 4,
    kDownlite = 5,
    kMeter = 6
};
// Share of half the width that counts as the centre. On a dial 100 wide, points up to about 27
// from the middle turn the dial, and points further out pick a snapshot.
constexpr float kCentreShare = 0.54f;
constexpr float kPi = 3.14159265358979f;
// The module part of a "module:parameter" property is a module's short name.
constexpr std::size_t kMaxModuleName = 15;
// The edit menu's commands (index << 16) | 5: add, remove, and alias of entry j at 3 + j.
constexpr std::int32_t kDialEditKind = 5, kDialAdd = 1, kDialRemove = 2, kDialAliasFirst = 3;
constexpr std::uint32_t kDialHiddenParameter = 0x100;
// Packs an entry index above the 16 bits that hold the command kind. The alias command of entry 4
// has index 3 + 4 = 7 and becomes 7 * 65536 + 5 = 458757; executeMenuCommand takes the two halves
// apart again.
std::int32_t dialCommand(std::int32_t index)
{
    return (index << 16) | kDialEditKind;
}

// The frame position i / n of a strip of n frames; an empty strip stays at its first.
float dialFrame(float i, float n)
{
    return n > 0.0f ? i / n : 0.0f;
}
} // namespace

AM_View_SnapshotDial::AM_View_SnapshotDial(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The counts 3, 3 and 7 must match the lengths of the port, colour and graphic tables above,
    // because the arrays are passed as bare pointers.
    declareResources(0, 3, kDialPorts, 0, nullptr, 3, kDialColours, 7, kDialGraphics, true);
    setDefaultName(getObjectId());
}

bool AM_View_SnapshotDial::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // The number of snapshots is the maximum of the parameter on the value port, so a maximum of 8
    // gives eight segments. A null parameter leaves the earlier count in place.
    if (port == kPortValue && parameter) snapshotCount = parameter->maxValue;
    return AM_ViewControl::connectParameterPort(port, parameter);
}

// Keeps a local copy of the value for its port before the base handles it. A value on the edit
// port is only noted in editRequest; the selection itself happens in the next timerTick, outside
// this call.
std::int32_t AM_View_SnapshotDial::setParameterValue(std::int32_t port, const void* v)
{
    if (v)
    {
        const float given = *static_cast<const float*>(v);
        if (port == kPortValue) value = given;
        if (port == kPortMeter) meterValue = given;
        if (port == kPortEdit) editRequest = static_cast<std::int32_t>(given);
    }
    return AM_ViewControl::setParameterValue(port, v);
}

void AM_View_SnapshotDial::sendOnPort(std::int32_t port, float v)
{
    setAndSendParameterValue(port, &v);
}

void AM_View_SnapshotDial::timerTick()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (const AM_ParamInfo* meter = getParamInfo(kPortMeter); meter && vi)
    {
        const float v = vi->getParameterValue(meter->ParamID, false);
        // Compares with the last accepted reading, so small steps add up until they pass the
        // threshold: from 0.500, a reading of 0.505 is dropped and 0.511 is taken.
        if (std::fabs(v - meterValue) > 0.01f) setParameterValue(kPortMeter, &v);
    }
    // A negative editRequest means that nothing is waiting. Resetting it to -1 after use makes
    // each request act once, so a later selection by mouse is not overridden on the following
    // tick.
    if (editRequest >= 0)
    {
        selectSnapshot(editRequest);
        editRequest = -1;
    }
}

// Returns the snapshot segment under a point, or -1 for the centre, for a dial without width and
// for a count below one. There is no outer limit, so the corners of the bounds belong to the
// segment at their angle.
std::int32_t AM_View_SnapshotDial::snapshotAtPoint(const vec2& p) const
{
    const float dx = bounds.x + bounds.width / 2 - p.x;
    const float dy = bounds.y + bounds.height / 2 - p.y;
    if (bounds.width <= 0.0f || std::sqrt(dx * dx + dy * dy) / (bounds.width / 2) <= kCentreShare) return -1;
    const auto n = static_cast<std::int32_t>(snapshotCount);
    if (n <= 0) return -1;
    const float a = std::atan2(dx, -dy);
    // Maps the angle to a fraction of a turn and shifts it by half a segment, so that segments are
    // centred on their positions. With 8 snapshots, a point straight towards smaller y gives (1 +
    // 0.0625) * 8 = 8.5, thus 8, and a point straight towards larger x gives (0.25 + 0.0625) * 8 =
    // 2.5, thus 2.
    const auto k = static_cast<std::int32_t>(((a + kPi) * 0.5f / kPi + 0.5f / snapshotCount) * snapshotCount);
    // The half-segment shift can produce n itself, as in the 8 above, which has to wrap to segment
    // 0.
    return ((k % n) + n) % n;
}

// Extrapolates the id of entry j for snapshot k. With s_parameter 40 and s_offset 52 the stride is
// 12, so snapshot 3 is 40 + 36 = 76. An entry without alias has s_offset -1: snapshot 0 still
// gives 40, but snapshot 1 gives 40 - 41 = -1, so the entry takes part in snapshot 0 only.
std::int32_t AM_View_SnapshotDial::parameterOf(std::int32_t j, std::int32_t k) const
{
    if (j < 0 || j >= kMaxParameters) return -1;
    const SnapshotParameter& e = snapshotParameters[static_cast<std::size_t>(j)];
    if (e.s_parameter < 0) return -1;
    const std::int32_t id = e.s_parameter + (e.s_offset - e.s_parameter) * k;
    return id >= 0 ? id : -1;
}

// Filters what copy, paste and interpolation may touch: ids of 0 and below, ids the view interface
// doesn't know, and kinds from kParamKind_Complex upwards yield null, since these operations
// handle a single float per parameter.
const AM_ParamInfo* AM_View_SnapshotDial::editableParameter(std::int32_t id) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi || id <= 0) return nullptr;
    const AM_ParamInfo* info = vi->getParamInfo(id, false);
    return info && info->kindLow() < kParamKind_Complex ? info : nullptr;
}

// Selecting the current snapshot again does nothing, so callers may repeat a request without
// rebinding the controls.
void AM_View_SnapshotDial::selectSnapshot(std::int32_t k)
{
    if (k == currentSnapshot) return;
    currentSnapshot = k;
    for (std::int32_t j = 0; j < snapshotParameterCount && viewMan; ++j)
    {
        const SnapshotParameter& e = snapshotParameters[static_cast<std::size_t>(j)];
        // The offset counts from the snapshot-0 parameter, not from the snapshot selected before.
        // Going back to snapshot 0 therefore sends an offset of 0, which must not be skipped. An
        // entry without alias gives a negative offset for later snapshots and is passed over.
        std::int32_t offset = (e.s_offset - e.s_parameter) * k;
        if (e.s_parameter < 0 || offset < 0) continue;
        // Every control bound to the snapshot-0 parameter rebinds its port by the offset.
        viewMan->notifyBoss(kKindControl, kMsg_RebindPorts, e.s_parameter, &offset);
    }
    invalidate();
}

// Moves the dial by a travel c. The value is converted to a position on a scale of kRevolution per
// full turn, moved there and converted back, so the same travel turns the dial equally far
// whatever the snapshot count is. A count of 0 or less returns before the divisions.
void AM_View_SnapshotDial::turn(float c)
{
    if (snapshotCount <= 0.0f) return;
    const float pos = AM_ValueDrag::aroundTurn(kRevolution / snapshotCount * value + c, kRevolution);
    value = pos / kRevolution * snapshotCount;
    if (autoSelect)
    {
        const auto n = static_cast<std::int32_t>(snapshotCount);
        // Rounds to the nearest snapshot and wraps: with 8 snapshots, 2.4 selects 2, while 7.6
        // rounds to 8 and selects 0.
        const std::int32_t k = n > 0 ? static_cast<std::int32_t>(value + 0.5f) % n : 0;
        selectSnapshot(k);
        sendOnPort(kPortEdit, static_cast<float>(k));
    }
    sendOnPort(kPortValue, value);
}

// The return value tells whether a drag follows: true only for a primary press on the centre.
// Menus and segment presses return false and leave turning off, which makes playMouseDrag and
// playMouseUp do nothing for them.
bool AM_View_SnapshotDial::playMouseDown(const vec2& p, std::uint32_t modifiers)
{
    const std::int32_t k = snapshotAtPoint(p);
    // Every press starts the drag's travel where it is.
    lastPointerY = p.y;
    turning = false;
    if (modifiers & AM_Modifier::Secondary)
    {
        if (!viewMan) return false;
        AM_Menu::Menu menu(viewMan);
        if (k < 0)
            buildCentreMenu(menu);
        else
            buildSegmentMenu(menu, k);
        viewMan->showMenuAt(p, 0, menu);
        return false;
    }
    if (k < 0)
    {
        sendParameterValue(kPortValue, &value);
        turning = true;
        return true;
    }
    // A segment press selects and ends there: a release that turned the dial by nothing
    // would select the snapshot under the dial again.
    selectSnapshot(k);
    sendOnPort(kPortEdit, static_cast<float>(k));
    return false;
}

AM_DragResult AM_View_SnapshotDial::playMouseDrag(const vec2& p)
{
    if (!turning) return AM_DragResult::KeepPointer;
    // The travel is measured from the previous pointer position, so lastPointerY has to be moved
    // on after each step; otherwise the earlier movement would be added again.
    const float c = dragTravel(lastPointerY, p);
    lastPointerY = p.y;
    // turn ignores a count of 0, so a drag on such a dial first falls back to 8 snapshots. The
    // fallback stays in snapshotCount afterwards and also decides how many segments are drawn and
    // hit.
    if (snapshotCount == 0.0f)
    {
        AM_STD::logPrintf("numSnapSots == 0");
        snapshotCount = 8.0f;
    }
    turn(c);
    return AM_DragResult::KeepPointer;
}

void AM_View_SnapshotDial::playMouseUp(const vec2& p)
{
    // Takes in the movement since the last drag step. This has to come before turning is cleared,
    // because playMouseDrag returns early without that flag.
    playMouseDrag(p);
    turning = false;
}

void AM_View_SnapshotDial::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t modifiers, const vec2&,
                                      bool)
{
    if (!viewMan || snapshotCount <= 0.0f) return;
    // The undo step is added before the value changes, and only while none is pending, so a run of
    // wheel steps shares one undo until the pending flag is cleared.
    if (const AM_ParamInfo* p = getParamInfo(kPortValue); p && !viewMan->isWheelUndoPending())
    {
        viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
        viewMan->setWheelUndoPending(true);
    }
    const auto d = static_cast<float>(dy);
    turn(wheelTravel(d, (modifiers & AM_Modifier::Shift) != 0, snapshotCount));
}

// On a segment, moves both the dial and the selection to that snapshot. In the centre it returns
// the dial to 0 and selects snapshot 0 only with autoSelect on. The undo steps for the connected
// ports are added before anything is sent and committed together at the end.
void AM_View_SnapshotDial::playDoubleClick(const vec2& p, std::uint32_t)
{
    if (!viewMan) return;
    for (std::int32_t port : {kPortValue, kPortEdit})
        if (getParamInfo(port))
            viewMan->addUndo(new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter",
                                                                  static_cast<std::uint32_t>(port), this));
    const std::int32_t k = snapshotAtPoint(p);
    if (k >= 0)
    {
        selectSnapshot(k);
        sendOnPort(kPortValue, static_cast<float>(k));
        sendOnPort(kPortEdit, static_cast<float>(k));
    }
    else
    {
        sendOnPort(kPortValue, 0.0f);
        if (autoSelect)
        {
            selectSnapshot(0);
            sendOnPort(kPortEdit, 0.0f);
        }
    }
    viewMan->commitUndo();
}

void AM_View_SnapshotDial::buildCentreMenu(AM_Menu::Menu& menu)
{
    menu.addAction("AutoSelect", true, [this] { autoSelect = !autoSelect; })->setChecked(autoSelect);
    addMidiLearnMenuEntries(menu);
    addAssignMenuItems(menu);
}

void AM_View_SnapshotDial::buildSegmentMenu(AM_Menu::Menu& menu, std::int32_t k)
{
    // The menu actions take no argument and read these members when they run, so the targets are
    // stored here first. interpolationTarget keeps its earlier snapshot when the menu opens on the
    // current one, where both interpolate actions are disabled.
    menuTarget = k;
    if (k != currentSnapshot) interpolationTarget = k;
    menu.addAction("Copy", true, [this] { copySnapshot(); });
    menu.addAction("Paste", true, [this] { pasteSnapshot(); })->setEnabled(scrapBookFilled);
    menu.addAction("Interpolate <-", true, [this] { interpolate(true); })->setEnabled(k != currentSnapshot);
    menu.addAction("Interpolate ->", true, [this] { interpolate(false); })->setEnabled(k != currentSnapshot);
}

// Calls visit with the entry index and the parameter that the entry has in snapshot k. A negative
// s_parameter ends the walk, while 0 and parameters rejected by editableParameter are only passed
// over. The index stays the same across snapshots, which lets values read from one be matched to
// another.
void AM_View_SnapshotDial::forEachEntry(std::int32_t k,
                                        const std::function<void(std::int32_t, const AM_ParamInfo&)>& visit)
{
    for (std::int32_t j = 0; j < snapshotParameterCount; ++j)
    {
        const std::int32_t first = snapshotParameters[static_cast<std::size_t>(j)].s_parameter;
        if (first < 0) break;
        if (first == 0) continue;
        if (const AM_ParamInfo* info = editableParameter(parameterOf(j, k))) visit(j, *info);
    }
}

void AM_View_SnapshotDial::copySnapshot()
{
    AM_STD::logPrintf("copy Snapshotdial");
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (vi)
        forEachEntry(menuTarget,
                     [&](std::int32_t j, const AM_ParamInfo& info)
                     {
                         // Values are kept by entry index, not by parameter id. That is how a copy
                         // of snapshot 2 can be pasted into snapshot 5, where the same entry
                         // stands for a different parameter.
                         float& kept = scrapBook[static_cast<std::size_t>(j)];
                         kept = vi->getParameterValue(info.ParamID, false);
                         AM_STD::logPrintf("scrapBook[ %d ] = %f", j, static_cast<double>(kept));
                     });
    scrapBookFilled = true;
}

void AM_View_SnapshotDial::pasteSnapshot()
{
    AM_STD::logPrintf("paste Snapshotdial");
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    forEachEntry(menuTarget,
                 [&](std::int32_t j, const AM_ParamInfo& info)
                 {
                     // The undo step has to precede the write to its parameter. The single commit
                     // after the walk closes the steps of the whole paste together.
                     viewMan->addUndo(
                         new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", &info, this));
                     const float v = scrapBook[static_cast<std::size_t>(j)];
                     AM_STD::logPrintf("setting %d to %f", info.ParamID, static_cast<double>(v));
                     vi->view_setParameter(info.ParamID, &v);
                 });
    viewMan->commitUndo();
}

// Fills the snapshots between the current one and interpolationTarget with evenly spaced values.
// The flag only chooses which of the two is the start; from there the walk goes upwards and may
// pass the last snapshot. With n = 8, current 6 and target 1, true fills 7 and 0, while false
// fills 2 to 5.
void AM_View_SnapshotDial::interpolate(bool counterClockwise)
{
    const auto n = static_cast<std::int32_t>(std::floor(snapshotCount + 0.5f));
    const std::int32_t cur = currentSnapshot, tgt = interpolationTarget;
    AM_STD::logPrintf(counterClockwise ? "interpolate Snapshotdial counter clockwise %d - %d"
                                       : "interpolate Snapshotdial clockwise %d - %d",
                      cur, tgt);
    const std::int32_t from = counterClockwise ? cur : tgt;
    const std::int32_t to = counterClockwise ? tgt : cur;
    // Unwraps the end so that the loop can count upwards: from 6 to 1 with n = 8 becomes 6 to 9,
    // visiting 7 and 8, where 8 % 8 is snapshot 0. The indices are reduced modulo n wherever they
    // are used.
    const std::int32_t end = to < from ? to + n : to;
    // A distance of 0 or 1 leaves no snapshot in between. Testing n here also keeps the modulo
    // operations below from dividing by zero.
    if (end - from <= 1 || n <= 0)
    {
        AM_STD::logPrintf("two adjacent steps, nothing to interpolate");
        return;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    for (std::int32_t s = from + 1; s < end; ++s)
    {
        // The factor excludes 0 and 1, so the two end snapshots are read but not written. For 6 to
        // 9 it is 1/3 and then 2/3; end values of 0.2 and 0.8 give 0.4 and 0.6.
        const float f = static_cast<float>(s - from) / static_cast<float>(end - from);
        AM_STD::logPrintf("interpolating for step %d with factor %f", s % n, static_cast<double>(f));
        forEachEntry(s % n,
                     [&](std::int32_t j, const AM_ParamInfo& info)
                     {
                         const float a = vi->getParameterValue(parameterOf(j, from % n), false);
                         const float b = vi->getParameterValue(parameterOf(j, end % n), false);
                         viewMan->addUndo(
                             new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", &info, this));
                         const float v = a + (b - a) * f;
                         vi->view_setParameter(info.ParamID, &v);
                     });
    }
    viewMan->commitUndo();
}

// Paints from back to front, so the order of the calls decides what covers what: the fill colour
// lies over the background graphic, and the dial for the current value comes last. Graphics that
// aren't set are skipped by paint.
void AM_View_SnapshotDial::draw(AM_Context& context)
{
    auto paint = [&](std::int32_t slot, float position)
    {
        if (AM_Graphic* g = getGraphic(slot))
            g->paint(context, bounds, position, 0.0f, 1.0f, nullptr, nullptr);
    };
    paint(kBackground, 1.0f);
    if (AM_Colour* fill = getColour(0))
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(1))
    {
        context.setColour(border);
        // The inset of half a unit on each side keeps the whole one-unit stroke inside the bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    const auto n = static_cast<std::int32_t>(snapshotCount);
    for (std::int32_t i = 0; i < n; ++i)
        paint(kSelectCirc, dialFrame(static_cast<float>(i), snapshotCount));
    for (std::int32_t i = 0; i < n; ++i)
        if (i != currentSnapshot) paint(kHighlite, dialFrame(static_cast<float>(i), snapshotCount));
    paint(kMeter, dialFrame(meterValue, snapshotCount));
    // This strip is divided by the count less one, unlike the others, so the last snapshot lands
    // on position 1: with 8 snapshots, number 7 gives 7 / 7 here but 7 / 8 in the highlight strip.
    // With a single snapshot, dialFrame catches the zero divisor.
    paint(kDownlite, dialFrame(static_cast<float>(currentSnapshot), snapshotCount - 1.0f));
    paint(kDialCirc, dialFrame(value, snapshotCount));
}

// Reads one half of an entry, with id as the entry's index and the text as "module:parameter". The
// two halves may arrive in either order, since each call writes only its own field. An index out
// of range, a null text or a module name above kMaxModuleName leaves the entry untouched.
void AM_View_SnapshotDial::setProperty(const char* name, std::int32_t id, const char* text)
{
    const bool first = name && std::strcmp(name, "s_parameter") == 0;
    const bool offset = name && std::strcmp(name, "s_offset") == 0;
    if (!first && !offset)
    {
        AM_ViewControl::setProperty(name, id, text);
        return;
    }
    if (id < 0 || id >= kMaxParameters || !text) return;
    const char* colon = std::strchr(text, ':');
    const std::size_t moduleLength = colon ? static_cast<std::size_t>(colon - text) : std::strlen(text);
    if (moduleLength > kMaxModuleName) return;
    const std::string module(text, moduleLength);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // A text without a colon or a name that isn't found stores -1, the mark for an unset id that
    // parameterOf and selectSnapshot test for.
    const AM_ParamInfo* p = vi && colon ? vi->findParameter(module.c_str(), colon + 1) : nullptr;
    SnapshotParameter& e = snapshotParameters[static_cast<std::size_t>(id)];
    (first ? e.s_parameter : e.s_offset) = p ? p->ParamID : -1;
    // The count only grows here, to cover the highest index seen: setting entry 5 first makes it
    // 6, and the entries below it count too, even before their own properties arrive.
    if (snapshotParameterCount < id + 1) snapshotParameterCount = id + 1;
}

// Writes ids as short names in the form that setProperty looks up again, so the stored text
// doesn't depend on the numbering of the parameters. s_offset is left out for an entry without
// alias.
void AM_View_SnapshotDial::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    auto reference = [vi](std::int32_t id) -> std::string
    {
        const AM_ParamInfo* p = vi && id >= 0 ? vi->getParamInfo(id, false) : nullptr;
        const AM_ModuleTableEntry* m = p ? vi->getModuleInfo(p->ownerIndex) : nullptr;
        return std::string(m ? m->shortName : "") + ":" + (p ? p->shortName : "");
    };
    for (std::int32_t j = 0; file && j < snapshotParameterCount; ++j)
    {
        const SnapshotParameter& e = snapshotParameters[static_cast<std::size_t>(j)];
        std::fprintf(file, "\nPROPERTY control='%s' name='s_parameter' id='%d' value='%s'", getName(), j,
                     reference(e.s_parameter).c_str());
        if (e.s_offset > 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='s_offset' id='%d' value='%s'", getName(), j,
                         reference(e.s_offset).c_str());
    }
}

bool AM_View_SnapshotDial::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    AM_View_Interface* vi = vm.getViewInterface();
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // The base gets false so that it only adds its entries to the menu being built; the menu is
    // run once at the end, and only by the top-level call.
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const std::int32_t add = vm.addSubMenu(0, "Add SnapShotParam", nullptr, false);
    const std::int32_t count = vi ? vi->getNumParams(false) : 0;
    for (std::int32_t m = 0; vi && m < vi->getNumModules(); ++m)
    {
        const AM_ModuleTableEntry* module = vi->getModuleInfo(m);
        if (!module) continue;
        const std::int32_t sub = vm.addSubMenu(add, module->shortName, nullptr, true);
        for (std::int32_t id = 0; id < count; ++id)
            if (const AM_ParamInfo* p = vi->getParamInfo(id, false);
                p && p->ownerIndex == module->moduleIndex && !(p->flags & kDialHiddenParameter))
                vm.addPopupItem(sub, dialCommand(kDialAdd), p->shortName, const_cast<AM_ParamInfo*>(p), 0,
                                nullptr);
    }
    if (snapshotParameterCount > 0 && vi)
    {
        const std::int32_t remove = vm.addSubMenu(0, "Remove SnapShotParam", nullptr, false);
        const std::int32_t alias = vm.addSubMenu(0, "Set AliasParam", nullptr, false);
        for (std::int32_t j = 0; j < snapshotParameterCount; ++j)
        {
            const SnapshotParameter& e = snapshotParameters[static_cast<std::size_t>(j)];
            const AM_ParamInfo* first = e.s_parameter >= 0 ? vi->getParamInfo(e.s_parameter, false) : nullptr;
            if (!first) continue;
            vm.addPopupItem(remove, dialCommand(kDialRemove), first->shortName,
                            const_cast<AM_ParamInfo*>(first), 0, nullptr);
            const std::int32_t sub = vm.addSubMenu(alias, first->shortName, nullptr, true);
            // Offers only ids above the entry's own, at most kMaxParameters further on, so an
            // alias chosen here has a positive stride. The current alias is shown checked.
            for (std::int32_t id = e.s_parameter + 1; id <= e.s_parameter + kMaxParameters && id < count;
                 ++id)
                if (const AM_ParamInfo* p = vi->getParamInfo(id, false))
                    vm.addPopupItem(
                        sub, dialCommand(kDialAliasFirst + j), p->shortName, const_cast<AM_ParamInfo*>(p),
                        AM_Menu::Action::kCheckable | (id == e.s_offset ? AM_Menu::Action::kChecked : 0u),
                        nullptr);
        }
    }
    if (topLevel) return vm.runMenu(0);
    return true;
}

// Handles an entry only if the menu kind and command kind match and it carries a parameter; the
// rest goes to the base, as does an index outside the ranges built above.
bool AM_View_SnapshotDial::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                              const AM_MenuEntry& entry)
{
    const std::int32_t command = AM_PopupEntries::kindOf(entry.id);
    const std::int32_t index = AM_PopupEntries::itemOf(entry.id);
    const auto* chosen = static_cast<const AM_ParamInfo*>(entry.value);
    if (kind != kEditMenuKind || command != kDialEditKind || !chosen)
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    if (index == kDialAdd)
        addSnapshotParameter(chosen->ParamID);
    else if (index == kDialRemove)
        removeSnapshotParameter(chosen->ParamID);
    else if (index >= kDialAliasFirst && index < kDialAliasFirst + kMaxParameters)
        setAliasParameter(index - kDialAliasFirst, chosen->ParamID);
    else
        return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
    return true;
}

void AM_View_SnapshotDial::addSnapshotParameter(std::int32_t id)
{
    if (snapshotParameterCount >= kMaxParameters)
    {
        AM_STD::logPrintf("ALERT! Trying to assign more than %d snapshot parameters", kMaxParameters);
        return;
    }
    // The new entry starts without alias, so it belongs to snapshot 0 alone until
    // setAliasParameter or an s_offset property gives it a stride.
    snapshotParameters[static_cast<std::size_t>(snapshotParameterCount++)] = {id, -1};
}

void AM_View_SnapshotDial::removeSnapshotParameter(std::int32_t id)
{
    for (std::int32_t j = 0; j < snapshotParameterCount; ++j)
        if (snapshotParameters[static_cast<std::size_t>(j)].s_parameter == id)
        {
            --snapshotParameterCount;
            // The last entry fills the gap, so the order isn't kept: removing B from A B C D
            // leaves A D C. The freed slot is reset because setProperty can later raise the count
            // over it without writing both fields.
            snapshotParameters[static_cast<std::size_t>(j)] =
                snapshotParameters[static_cast<std::size_t>(snapshotParameterCount)];
            snapshotParameters[static_cast<std::size_t>(snapshotParameterCount)] = {};
            return;
        }
}

// Sets the alias first and then compares its stride with those of the other entries. The
// comparison only logs a warning; an unusual stride is kept.
void AM_View_SnapshotDial::setAliasParameter(std::int32_t j, std::int32_t id)
{
    if (j < 0 || j >= snapshotParameterCount) return;
    SnapshotParameter& e = snapshotParameters[static_cast<std::size_t>(j)];
    e.s_offset = id;
    const std::int32_t d = e.s_offset - e.s_parameter;
    // The largest stride of the other entries, and the largest of those below it.
    std::int32_t largest = -1, smaller = -1;
    for (std::int32_t i = 0; i < snapshotParameterCount; ++i)
    {
        const SnapshotParameter& o = snapshotParameters[static_cast<std::size_t>(i)];
        if (i == j || o.s_parameter < 0 || o.s_offset < 0) continue;
        const std::int32_t stride = o.s_offset - o.s_parameter;
        if (stride > largest)
        {
            smaller = largest;
            largest = stride;
        }
        else if (stride < largest && stride > smaller)
            smaller = stride;
    }
    AM_STD::logPrintf("Largest common offsets: %d %d", largest, smaller);
    AM_STD::logPrintf("Offset assigned now: %d", d);
    if (largest > 0 && d != largest && d != smaller)
        AM_STD::logPrintf(
            "WARNING! Snapshot offset seems off... is %d, should be %d or %d (if latter is -1 then "
            "that may be okay...)",
            d, largest, smaller);
}
