/*
 * Shows an integer or a parameter reference as text or as a graphic, and lets the user change it
 * by drag, wheel, menu or, for a reference, by pulling a beam onto another control. Connecting the
 * integer port fills the range and picks the source of the texts, which drawing, info line, menus
 * and name lookup then share. Menu choices pass through selectValue, and it, the drag and the
 * wheel end in sendValue, while outside changes arrive in setParameterValue. The beam lives from
 * playMouseDown to endBeam, with the control registered as an overlay in between.
 */
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/Controls/modulation/AM_View_ModClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/control/AM_PanelNames.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace
{
const std::int32_t kDisplayIntegerKinds[] = {kParamKind_Int, kParamKind_ParamRef};
const std::int32_t kDisplayMeterKinds[] = {kParamKind_Meter};
const std::int32_t kDisplayTargetKinds[] = {kParamKind_Float, kParamKind_Int};
// The number before a kind table is that table's length (2, 1 and 2), so a kind added to one of
// the arrays needs its count raised here as well.
const AM_ViewPortDefinition kDisplayPorts[] = {{0, "integer", 2, kDisplayIntegerKinds},
                                               {1, "meter", 1, kDisplayMeterKinds},
                                               {2, "target", 2, kDisplayTargetKinds}};
const AM_Name32 kParamDisplayColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                                          AM_Name32("TextInactive")};
const AM_Name32 kParamDisplayGraphics[] = {AM_Name32("DisplayBackground"), AM_Name32("DisplayValue")};
// The position in the list is the stored dragMode. playMouseDown reads 0 as "drag when the range
// is wide, else menu", 1 as drag and 2 as menu, so the order can't change without changing those
// tests.
const AM_Name32 kDragModeNames[] = {AM_Name32("auto"), AM_Name32("force drag"), AM_Name32("force menu"),
                                    AM_Name32()};
// Stored as filterMode and read by valueTextFor: 0 gives "module: parameter", 1 the module's name
// alone, 2 the parameter's name alone.
const AM_Name32 kFilterModeNames[] = {AM_Name32("All"), AM_Name32("Module"), AM_Name32("Parameter"),
                                      AM_Name32()};
// Position 0 is short and 1 is long, which lets valueTextFor use moduleNameLong and
// parameterNameLong directly as conditions.
const AM_Name32 kNameLengthNames[] = {AM_Name32("Short"), AM_Name32("Long"), AM_Name32()};
const AM_Name32 kTruncNames[] = {AM_Name32("None"), AM_Name32("Left"), AM_Name32()};
const AM_Name32 kCompactNames[] = {AM_Name32("None"), AM_Name32("Section"), AM_Name32("Parameter"),
                                   AM_Name32()};
// A mod-matrix reference's own settings follow it within this many parameters.
constexpr std::int32_t kMaxCompanionWalk = 7;
// Caps the value entries that addModMatrixSection adds over its sub-menus together, not per
// sub-menu.
constexpr std::int32_t kMaxSectionEntries = 100;

// Rounds to the nearest whole number with halves going up: 2.5 gives 3, -2.5 gives -2 and -1 stays
// -1. A bare cast would cut towards zero and turn 2.9999 into 2.
std::int32_t roundedOf(float v)
{
    return static_cast<std::int32_t>(std::floor(v + 0.5f));
}

// Stops at the first zero byte or at the end of the field, whichever comes first, so a name that
// fills its fixed-size field without a terminator isn't read past its end.
std::string fieldText(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

std::string longNameOf(const AM_ParamInfo& p)
{
    return fieldText(p.longName, sizeof p.longName);
}

std::string shortNameOf(const AM_ParamInfo& p)
{
    return fieldText(p.shortName, sizeof p.shortName);
}

std::string moduleLong(const AM_ModuleTableEntry& m)
{
    return fieldText(m.longName, sizeof m.longName);
}

AM_View_Interface* interfaceOf(AM_ViewMan* viewMan)
{
    return viewMan ? viewMan->getViewInterface() : nullptr;
}

const AM_ModuleTableEntry* moduleOf(AM_View_Interface& vi, const AM_ParamInfo& p)
{
    return vi.getModuleInfo(p.ownerIndex);
}

// The text buffer ends with this call, so the result leaves as a std::string of its own.
std::string displayTextFor(AM_View_Interface& vi, std::int32_t parameter, float v)
{
    AM_View_Interface::ValueString text;
    return AM_ValueToString::formatValueString(vi.getParameterDisplayForValue(text, parameter, v, 0));
}

// Separators are passed over even when their index equals the wanted id, and the first match wins.
// The pointer leads into the menu's own entries, so it holds just as long as those stay unchanged;
// null means no such entry.
const AM_NamedValueEntry* menuEntryWithId(const AM_NamedValueList& menu, std::int32_t id)
{
    for (const AM_NamedValueEntry& e : menu.entries)
        if (e.index == id && e.name != "-") return &e;
    return nullptr;
}

// The longest beginning the texts share.
std::string commonBeginning(const std::vector<std::string>& texts)
{
    // Starts from the first text and shortens it against the others: "LFO 1" and "LFO 2" leave
    // "LFO ", with the blank kept. One text alone comes back whole, and texts with nothing in
    // common give an empty result.
    if (texts.empty()) return {};
    std::string common = texts.front();
    for (const std::string& t : texts)
    {
        std::size_t n = 0;
        while (n < common.size() && n < t.size() && common[n] == t[n])
            ++n;
        common.resize(n);
    }
    return common;
}

// A long name "Curve #1 Shape" titles its sub-menu "Shape": the text after the last
// number mark ('#', a digit or lower character, a blank).
void joinRects(AM_Rect& into, const AM_Rect& other)
{
    // The four edges are worked out before `into` is written, because its old edges feed them. {0,
    // 0, 10, 10} joined with {5, 5, 10, 10} becomes {0, 0, 15, 15}.
    const float x0 = std::min(into.x, other.x), y0 = std::min(into.y, other.y);
    const float x1 = std::max(into.x + into.width, other.x + other.width);
    const float y1 = std::max(into.y + into.height, other.y + other.height);
    into = {x0, y0, x1 - x0, y1 - y0};
}

// The mark is exactly three characters wide, so "#1 " matches but "#12 " does not, and a name with
// the latter comes back whole. It also comes back whole when nothing follows the mark, so a
// non-empty name gives a non-empty title.
std::string sectionTitle(const std::string& longName)
{
    std::size_t after = std::string::npos;
    for (std::size_t i = 0; i + 2 < longName.size(); ++i)
        if (longName[i] == '#' && longName[i + 1] <= '9' && longName[i + 2] == ' ') after = i + 3;
    if (after != std::string::npos && after < longName.size()) return longName.substr(after);
    return longName;
}
} // namespace

AM_View_Display::AM_View_Display(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    // The counts 3, 4 and 2 are the lengths of the port, colour and graphic tables, so an entry
    // added to a table must be counted here too.
    declareResources(0, 3, kDisplayPorts, 0, nullptr, 4, kParamDisplayColours, 2, kParamDisplayGraphics,
                     false);
    setDefaultName(getObjectId());
}

AM_View_Display::~AM_View_Display()
{
    // A control deleted in the middle of a beam drag never reached endBeam and is still registered
    // as an overlay. It withdraws here so that no overlay call reaches a destroyed object.
    if (beamDragging && viewMan) viewMan->removeOverlay(this);
    beamTarget = nullptr;
}

// --- shared helpers --------------------------------------------------------------------------

bool AM_View_Display::isModMatrixTarget(AM_ViewControl& control)
{
    // Takes the parameter on port 0 and asks for the flag plus a module whose long name begins
    // with 'M' or 'X'; an unknown module counts as a no. A true result also means that the
    // parameter and the interface exist, which defaultAlienParameters and addModMatrixSection rely
    // on when they use both without testing them.
    const AM_ParamInfo* p = control.getParamInfo(0);
    AM_View_Interface* vi = interfaceOf(control.getViewMan());
    if (!p || !vi) return false;
    const AM_ModuleTableEntry* m = moduleOf(*vi, *p);
    const char first = m ? m->longName[0] : '\0';
    if ((p->flags & kFlagModMatrix) && (first == 'M' || first == 'X')) return true;
    AM_STD::logPrintf("Not a Modmatrix target %s", longNameOf(*p).c_str());
    return false;
}

// Puts the settings that follow a reference back to their defaults. With the reference at id 40, a
// float at 41, an integer at 42 and the next reference at 43, just 42 is reset and the walk ends
// at 43.
void AM_View_Display::defaultAlienParameters(AM_ViewControl& control)
{
    if (!isModMatrixTarget(control)) return;
    const AM_ParamInfo* p = control.getParamInfo(0);
    AM_View_Interface* vi = interfaceOf(control.getViewMan());
    for (std::int32_t k = 1; k <= kMaxCompanionWalk; ++k)
    {
        const AM_ParamInfo* other = vi->getParamInfo(p->ParamID + k, false);
        // An id without a parameter is a gap and doesn't end the walk; the next reference or a
        // parameter of another module does, since what follows belongs to something else.
        if (!other) continue;
        if (other->kindLow() == kParamKind_ParamRef || other->ownerIndex != p->ownerIndex) break;
        if (other->kindLow() != kParamKind_Int) continue;
        const float v = other->defaultValue;
        AM_STD::logPrintf("InfoDisplay defaults alien parameter value %d for %s",
                          static_cast<std::int32_t>(v), longNameOf(*other).c_str());
        vi->view_setParameter(other->ParamID, &v);
        control.invalidate();
    }
}

const AM_ParamInfo* AM_View_Display::getModulationTarget(AM_ViewControl& control, std::int32_t kind,
                                                         const char* name, const std::int32_t* index)
{
    // The target port answers just the plain question "what would be modulated here". A request
    // with a name or an index goes to the base even when the port is connected.
    if (!name && !index)
        if (const AM_ParamInfo* target = control.getParamInfo(kPortTarget)) return target;
    // The qualified name bypasses virtual dispatch, so a control whose override calls this helper
    // doesn't end up calling itself.
    return control.AM_ViewControl::getModulationDestination(kind, name, index);
}

bool AM_View_Display::readDisplayTextProperty(AM_FontControl& control, std::string_view key, const char* text)
{
    // True means the key was one of the four handled here, even if its number could not be read;
    // the setting then stays as it was and the caller stops looking for another meaning of the
    // key.
    if (key == "displayTextAlignment" || key == "displayTextVAlignment")
    {
        std::int32_t n = 0;
        if (std::sscanf(text, "%d", &n) == 1)
            key == "displayTextAlignment" ? control.setFontAlignment(n) : control.setFontVAlignment(n);
        return true;
    }
    if (key == "displayTextSize" || key == "displayTextVOffset")
    {
        float f = 0.0f;
        if (std::sscanf(text, "%f", &f) == 1)
            key == "displayTextSize" ? control.setFontSize(f) : control.setFontVOffset(f);
        return true;
    }
    return false;
}

void AM_View_Display::addEditMenuActions(AM_ViewControl& control, AM_Menu::Menu& menu, AM_View_Pane*& pane,
                                         bool& iterate, bool& invisibleDefault)
{
    menu.addSeparator();
    AM_ViewControl::addAttachPaneMenuItem(&control, menu, pane);
    menu.addSeparator();
    // The lambda refers to the flag the caller passed in, not to a copy, so choosing the entry
    // flips the control's own member. That member therefore has to outlive the menu.
    menu.addAction("iterate", true, [&iterate] { iterate = !iterate; })
        ->setFlags(AM_Menu::Action::kCheckable | (iterate ? AM_Menu::Action::kChecked : 0u));
    menu.addAction("invisible Default", true, [&invisibleDefault] { invisibleDefault = !invisibleDefault; })
        ->setFlags(AM_Menu::Action::kCheckable | (invisibleDefault ? AM_Menu::Action::kChecked : 0u));
}

bool AM_View_Display::buildFlagsEditMenu(AM_FontControl& control, const vec2& point, bool topLevel,
                                         AM_View_Pane*& pane, bool& iterate, bool& invisibleDefault)
{
    AM_ViewMan* vm = control.getViewMan();
    if (!vm) return false;
    // The top-level call begins and runs the menu. A nested call just appends its entries to the
    // menu its caller has begun and reports true, leaving the running to that caller.
    if (topLevel) AM_PopupEntries::beginNamedMenu(*vm, control, point, kEditMenuKind);
    // Passed as not top-level because the menu has been begun above and is run below, once the
    // entries of addEditMenuActions have joined it.
    control.AM_FontControl::buildEditMenu(point, false);
    AM_Menu::Menu actions(vm);
    addEditMenuActions(control, actions, pane, iterate, invisibleDefault);
    vm->addMenuActions(actions);
    return topLevel ? vm->runMenu(0) : true;
}

bool AM_View_Display::runFlagsEditCommand(AM_ViewControl& control, std::int32_t kind,
                                          const AM_MenuEntry& entry, AM_View_Pane*& pane, bool& iterate,
                                          bool& invisibleDefault)
{
    if (kind != kEditMenuKind) return false;
    // The id packs two numbers: the command in the lower 16 bits and a sub-number in the upper 16.
    // For the control-specific command, sub-number 1 flips iterate and 2 flips invisibleDefault.
    // The container command takes the pane from the payload, and a payload that isn't a pane
    // leaves none attached. Other words change nothing and return false, so the caller can try its
    // next handler.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto sub = word >> 16;
    if ((word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific) &&
        (sub == 1 || sub == 2))
        (sub == 1 ? iterate : invisibleDefault) ^= true;
    else if ((word & 0xFFFFu) == static_cast<std::uint32_t>(kCmdChooseContainer))
        // The pane entries carry the candidate control itself.
        pane = dynamic_cast<AM_View_Pane*>(static_cast<AM_ViewControl*>(entry.payload));
    else
        return false;
    control.invalidate();
    return true;
}

// --- connection and values -------------------------------------------------------------------

bool AM_View_Display::isReference() const
{
    // The lookup isn't available on a const object, hence the cast. An unconnected port counts as
    // not being a reference.
    const AM_ParamInfo* p = const_cast<AM_View_Display*>(this)->getParamInfo(kPortInteger);
    return p && p->kindLow() == kParamKind_ParamRef;
}

// `index` counts from the parameter's minimum, not from 0. With a minimum of 1, value 3 is asked
// about as index 2, which is why callers subtract the minimum first.
bool AM_View_Display::allowed(const AM_ParamInfo& p, std::int32_t index) const
{
    // An index past the 128 bits of the bitmap is logged there and counts as not allowed.
    return AM_ParamInfo::isMappedValue(p, index);
}

bool AM_View_Display::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (parameter && port == kPortInteger)
    {
        // Strings of a parameter connected earlier must go first, as valueTextFor prefers strings
        // over a named menu and would otherwise show the old texts.
        valueStrings.clear();
        if (parameter->kindLow() == kParamKind_Int)
        {
            minimum = parameter->minValue;
            maximum = parameter->maxValue;
            defaultValue = parameter->defaultValue;
            const AM_NamedValueList* menu = nullptr;
            bool named = false;
            // A source selector shares the "ModulationMenu" list once its maximum is above 10.
            // With a maximum of 8 it falls through to the next test, where a flagged parameter
            // uses the list called by its own short name.
            if ((parameter->flags & kFlagSourceSelector) && parameter->maxValue > 10.0f)
            {
                named = true;
                menu = viewMan ? viewMan->getStringFromName("ModulationMenu") : nullptr;
            }
            else if (parameter->flags2 & kFlag2ValueMenu)
            {
                named = true;
                menu = viewMan ? viewMan->getStringFromName(shortNameOf(*parameter).c_str()) : nullptr;
            }
            // A parameter meant for a named list opens a menu on a press instead of dragging, even
            // when the view manager has no list under that name.
            if (named) dragMode = 2;
            if (menu) valueMenu = menu;
            // Strings are made just when no list was found. Filling both would hide the list,
            // because the strings are tested first when texts and menus are built.
            if (!menu) valueStrings = listParameterValueStrings(*parameter);
        }
    }
    if (parameter && port == kPortMeter)
    {
        meterMinimum = parameter->minValue;
        meterMaximum = parameter->maxValue;
        meterValue = 0.0f;
        // The meter is polled, not pushed: timerTick fetches the value from the interface, so
        // nothing would move without the timer.
        setTimerActive(true);
    }
    return AM_FontControl::connectParameterPort(port, parameter);
}

std::int32_t AM_View_Display::setParameterValue(std::int32_t port, const void* v)
{
    const std::int32_t result = AM_FontControl::setParameterValue(port, v);
    if (port == kPortInteger && v)
    {
        // Stored without being sent on, since the value comes from outside and sending it back
        // could echo. A null value leaves this copy alone, though the base has seen the call by
        // then.
        value = *static_cast<const float*>(v);
        followClientPane(value, true);
        invalidate();
    }
    return result;
}

void AM_View_Display::followClientPane(float v, bool tell)
{
    if (!clientPane) return;
    // Layers count from 0 at the parameter's minimum: with minimum 1, value 3 selects layer 2. A
    // value beyond the layers, or one whose layer is already showing, changes nothing and sends no
    // message.
    const auto layer = static_cast<std::int32_t>(v - minimum + 0.5f);
    if (layer < 0 || layer >= clientPane->getLayerCount() || layer == clientPane->getCurrentLayer()) return;
    clientPane->selectLayer(layer);
    // setProperty passes false, so attaching a pane while properties are being read moves the
    // layer silently.
    if (tell) notifyBoss(kMsgToAll, kMsg_MidiAssignmentsChanged, 0, nullptr);
}

void AM_View_Display::sendValue(float v)
{
    // The local copy is set here as well, as the next wheel step, drag step or iterate press
    // starts from `value` and must not work from the old one.
    setAndSendParameterValue(kPortInteger, &v);
    value = v;
    showInfo(v, false);
    invalidate();
}

std::string AM_View_Display::valueTextFor(float v, bool forInfo, bool truncate)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    if (!p || !vi) return {};
    if (!valueStrings.empty())
    {
        // Strings count from the minimum: with minimum 1, value 3 shows the third string, at index
        // 2.
        const std::int32_t index = roundedOf(v - minimum);
        // A value from outside (the engine, another control) past the strings shows its
        // number instead.
        if (index >= 0 && index < static_cast<std::int32_t>(valueStrings.size()))
            return valueStrings[static_cast<std::size_t>(index)].c_str();
        return std::to_string(roundedOf(v));
    }
    if (valueMenu)
    {
        // Menu entries are found by id, which is the value itself and not a position. A value the
        // parameter doesn't allow borrows the nearest allowed step's text, and a value without an
        // entry falls back to the interface's text.
        std::int32_t id = roundedOf(v);
        if (!allowed(*p, id - static_cast<std::int32_t>(minimum))) id = nearestAllowedStep(*p, id);
        if (const AM_NamedValueEntry* e = menuEntryWithId(*valueMenu, id)) return e->name;
        return displayTextFor(*vi, p->ParamID, static_cast<float>(id));
    }
    if (p->kindLow() == kParamKind_ParamRef)
    {
        // A destination the panel shows goes by the panel's name for it.
        if (filterMode == 0 && v >= 0.0f && viewMan)
            if (const std::string& caption = panelCaptionOf(roundedOf(v)); !caption.empty()) return caption;
        // The info line has its own conversion, and this is the one place where `truncate` has an
        // effect. It comes before the "none" case, so -1 is handed to the converter too.
        if (forInfo) return converterValueText("generic", *p, v, truncate);
        if (v == -1.0f) return "none";
        const AM_ParamInfo* referenced = vi->getParamInfo(roundedOf(v), false);
        const AM_ModuleTableEntry* m = referenced ? moduleOf(*vi, *referenced) : nullptr;
        // A reference to something the interface doesn't know gives empty text, which draw then
        // leaves out.
        if (!referenced || !m) return {};
        // The two length settings are independent, so a short module name can stand beside a long
        // parameter name. Filter modes 1 and 2 then keep one half, while 0 joins them as in
        // "Filter: Cutoff".
        const std::string moduleName =
            moduleNameLong ? moduleLong(*m) : fieldText(m->shortName, sizeof m->shortName);
        const std::string parameterName =
            parameterNameLong ? longNameOf(*referenced) : shortNameOf(*referenced);
        if (filterMode == 1) return moduleName;
        if (filterMode == 2) return parameterName;
        return moduleName + ": " + parameterName;
    }
    return std::to_string(roundedOf(v));
}

const std::string& AM_View_Display::panelCaptionOf(std::int32_t parameter)
{
    // Remembers one caption, as draw asks for the same parameter again and again. It is good for
    // one parameter at one panel revision, and an empty caption is remembered too, so a parameter
    // the panel doesn't show isn't searched for on each redraw. viewMan must be set; the caller
    // tests it.
    const std::uint64_t revision = viewMan->getPanelRevision();
    if (viewMan->isEditModeOn() || !captionKept || parameter != keptCaptionParameter ||
        revision != keptCaptionRevision)
    {
        const AM_PanelNames::Caption caption = AM_PanelNames::captionOfParameter(*viewMan, parameter);
        keptCaption = caption.empty() ? std::string() : caption.joined();
        keptCaptionParameter = parameter;
        keptCaptionRevision = revision;
        // In edit mode a caption is looked up at each call and not marked as kept, so the first
        // call after leaving that mode searches afresh.
        captionKept = !viewMan->isEditModeOn();
    }
    // The reference points at the member that the next call may overwrite, so a caller has to copy
    // the text at once, as valueTextFor does by returning a string.
    return keptCaption;
}

std::string AM_View_Display::displayText()
{
    // Both sides are rounded, so a stored 2.9999 still counts as the default 3.
    if (invisibleDefault && roundedOf(value) == roundedOf(defaultValue)) return {};
    return valueTextFor(value, false);
}

void AM_View_Display::showInfo(float v, bool truncate)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(0) : nullptr;
    // Without a parameter, an interface or an info line, nothing is touched and the line keeps
    // what another control wrote.
    if (!p || !vi || !line) return;
    line->owner = this;
    // The status line names the module from the parameter: a knob's earlier one would
    // name the wrong module.
    line->parameter = p;
    line->module = p->ownerIndex;
    line->setNameText(longNameOf(*p).c_str());
    line->setValueText(valueTextFor(v, true, truncate).c_str());
    viewMan->setInfoLineState(0, 1);
    // The status line draws the line only once it hears of it; a hover fills it without
    // sending a value, which would otherwise tell it.
    viewMan->showInfoLine(0);
}

bool AM_View_Display::mouseEnter(const vec2&, const vec2&)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    if (!p) return true;
    if (p->flags & kFlagNoHover) return false;
    // The stored value, cut to a whole number, as the reference's text is read.
    showInfo(value, true);
    return true;
}

void AM_View_Display::timerTick()
{
    // A hidden display skips the poll. Once shown again, the next tick sees the difference and
    // redraws.
    if (!isVisible(true)) return;
    const AM_ParameterPort* port = getPort(kPortMeter);
    AM_View_Interface* vi = interfaceOf(viewMan);
    // A negative parameter number marks a port without a connection.
    if (!port || port->parameter < 0 || !vi) return;
    const float v = vi->getParameterValue(port->parameter, false);
    // Compared exactly on purpose: an unchanged reading costs no redraw, and the smallest change
    // does.
    if (v == meterValue) return;
    meterValue = v;
    invalidate();
}

// --- drawing ---------------------------------------------------------------------------------

void AM_View_Display::draw(AM_Context& context)
{
    if (invisibleDefault && roundedOf(value) == roundedOf(defaultValue)) return;
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    AM_TextControl::drawBackground(context, bounds, getGraphic(kGraphicBackground),
                                   getColour(kColourBackground), getColour(kColourBorder));
    if (AM_Graphic* valueGraphic = getGraphic(kGraphicValue))
    {
        // Position of the graphic from 0 to 1, in order of precedence: on-off feedback gives just
        // 0 or 1, a connected meter its reading, otherwise the value's place in its range, so 3 in
        // 0 to 4 gives 0.75. The tests for equal ends avoid dividing by zero and leave 0.
        float f = 0.0f;
        if (onOffFeedback)
            f = roundedOf(value) != roundedOf(defaultValue) ? 1.0f : 0.0f;
        else if (getParamInfo(kPortMeter) && meterMaximum != meterMinimum)
            f = (meterValue - meterMinimum) / (meterMaximum - meterMinimum);
        else if (maximum != minimum)
            f = (value - minimum) / (maximum - minimum);
        valueGraphic->paint(context, bounds, f, 0.0f, 1.0f, nullptr, nullptr);
        // A value graphic replaces the text altogether, so the colour and truncation settings
        // below have no effect with it.
        return;
    }
    // With on-off feedback but no value graphic, the background is drawn and nothing else.
    if (onOffFeedback) return;
    AM_Colour* inactive = getColour(kColourTextInactive);
    if (inactive && value == static_cast<float>(inactiveValue))
        context.setColour(inactive);
    else if (AM_Colour* text = getColour(kColourText))
        context.setColour(text);
    else
        context.setColourRGBA32(0x000000FFu);
    std::string text = displayText();
    if (text.empty()) return;
    // A copy is shifted by the vertical offset, so the text moves while the control's own bounds
    // stay put.
    AM_Rect rect = bounds;
    rect.y += getFontVOffset();
    // Only references are cut, and from the front, which keeps the parameter's name at the end of
    // "module: parameter" readable. With a width of 60 and a margin of 8, the text gets 52.
    if (textTruncMode == 1 && isReference())
        text = context.truncateTextFront(text, rect.width - textTruncMargin);
    AM_TextControl::drawAligned(context, text.c_str(), rect, getFontAlignment(), getFontVAlignment(),
                                getFontSize());
}

// --- mouse and wheel -------------------------------------------------------------------------

bool AM_View_Display::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    // Remembered for the whole drag: in playMouseDrag, Shift at the press lifts the step mode.
    fineDrag = (modifiers & AM_Modifier::Shift) != 0;
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    // A parameter whose range is a single value has nothing to choose, so the press is refused
    // along with one on an unconnected display.
    if (!p || p->minValue == p->maxValue)
    {
        fineDrag = false;
        return false;
    }
    const bool reference = p->kindLow() == kParamKind_ParamRef;
    if (modifiers & AM_Modifier::Secondary)
    {
        if (p->kindLow() == kParamKind_Int) return showContextMenu(point, modifiers);
        if (reference) return showTargetMenu(point, modifiers);
        return false;
    }
    if (p->kindLow() == kParamKind_Int)
    {
        // Each press moves one value on and wraps at the top: in 0 to 3, a press at 3 goes to 4,
        // which is past the maximum, and so back to 0.
        if (iterate)
        {
            float next = roundedOf(value) + 1.0f;
            if (next > p->maxValue) next = p->minValue;
            sendValue(next);
            return true;
        }
        // In auto mode a range of 0 to 50 is dragged, while 0 to 49 opens the menu.
        if ((dragMode == 0 && maximum - minimum > 49.0f) || dragMode == 1)
        {
            mousePoint = point;
            // playMouseUp leaves this set, and playDoubleClick reads it to tell a dragged display
            // from one that opens a menu.
            dragArmed = true;
            return true;
        }
        fineDrag = false;
        return showContextMenu(point, modifiers);
    }
    if (!reference) return false;
    fineDrag = false;
    mousePoint = point;
    // The beam begins at the control's centre, wherever the press landed; the pressed point is
    // just its first loose end.
    beamStart = {bounds.x + bounds.width / 2.0f, bounds.y + bounds.height / 2.0f};
    beamDragging = true;
    // Cleared before updateBeamBounds runs, as that includes the target's frame and must not meet
    // one from an earlier drag.
    beamTarget = nullptr;
    tabsUnderBeam.reset();
    if (viewMan) viewMan->addOverlay(this, true, 0);
    updateBeamBounds(true);
    if (viewMan) viewMan->invalidateRect(beamBounds);
    return true;
}

AM_DragResult AM_View_Display::playMouseDrag(const vec2& point)
{
    if (beamDragging)
    {
        // The old target and the old end are kept because invalidateBeam has to repaint where the
        // beam was, not just where it is now.
        AM_ViewControl* previous = beamTarget;
        const vec2 oldEnd = mousePoint;
        // The browser panes would hide the destinations the beam can reach.
        if (viewMan) AM_View_PreferencesMenu::closeBrowserOverlays(*viewMan, true, overlaysHidden);
        // Measures the beam while mousePoint and beamTarget still hold the old state. The later
        // call with false adds the new state, so beamBounds ends up covering both.
        updateBeamBounds(true);
        mousePoint = point;
        // Starts from no target, so leaving a suitable control for empty space or an unsuitable
        // one drops it.
        beamTarget = nullptr;
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        AM_ViewControl* under = root ? root->getControlInPoint(point, false, nullptr) : nullptr;
        // Held over a page's tab, the beam opens that page.
        if (tabsUnderBeam.follow(under, point)) updateBeamBounds(true);
        if (under && under != this && acceptsAsTarget(under)) beamTarget = under;
        updateBeamBounds(false);
        invalidateBeam(oldEnd, previous);
        return AM_DragResult::KeepPointer;
    }
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    if (!p) return AM_DragResult::KeepPointer;
    if (!dragArmed)
    {
        // An unarmed drag does something just for an iterating display: the press has stepped its
        // value, and the stroke now hands that value to the displays it crosses.
        if (!iterate) return AM_DragResult::KeepPointer;
        // Painting a row of equal displays with one stroke.
        AM_ViewControl* parent = parentControl();
        auto* other = parent
                          ? dynamic_cast<AM_View_Display*>(parent->getControlInPoint(point, false, nullptr))
                          : nullptr;
        const AM_ParamInfo* q = other ? other->getParamInfo(kPortInteger) : nullptr;
        // A neighbour takes the value if it has the same parent, the same size, the same range and
        // the same first letter in its short name. These tests keep a stroke that strays off the
        // row from changing an unrelated display.
        if (other && other != this && other->parentControl() == parent &&
            other->bounds.width == bounds.width && other->bounds.height == bounds.height && q &&
            q->minValue == p->minValue && q->maxValue == p->maxValue && q->shortName[0] == p->shortName[0])
            other->sendValue(value);
        return AM_DragResult::KeepPointer;
    }
    float dy = point.y - mousePoint.y;
    float range = maximum - minimum;
    // Step mode moves through the allowed values; holding Shift at the press turns this off for
    // the drag.
    const bool stepMode = (p->flags2 & kFlag2StepMode) && !fineDrag;
    if (stepMode)
    {
        // Counts the set bits of the mask, so the range becomes the number of allowed values. If 5
        // of the values from 0 to 100 are allowed, the drag is scaled for 5 steps and not for 100.
        std::int32_t bits = 0;
        for (const std::uint32_t word : p->stepMask)
            bits += __builtin_popcount(word);
        range = static_cast<float>(bits);
    }
    if (normedMouseTravel != 0)
    {
        // normedMouseTravel is a percentage of the root control's height: 50 with a height of 800
        // gives a travel of 400. Without a root, or with a zero height, the plain distance is
        // used.
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        const float height = root ? root->getBounds().height : 0.0f;
        if (height > 0.0f)
            dy = AM_ValueDrag::travelChange(dy, static_cast<float>(normedMouseTravel) / 100.0f * height,
                                            range);
    }
    const std::optional<float> next = AM_ValueDrag::listStep(
        dy, value, minimum, maximum, stepMode, [this, p](std::int32_t i) { return allowed(*p, i); });
    // mousePoint stays where it was when no step is due, so small movements add up until one is.
    // Moving it here would swallow slow drags.
    if (!next) return AM_DragResult::HideBackToStart;
    mousePoint = point;
    sendValue(*next);
    return AM_DragResult::HideBackToStart;
}

void AM_View_Display::playMouseUp(const vec2& point)
{
    fineDrag = false;
    if (!beamDragging) return;
    // Released where it was pressed: a click, which opens the list of destinations.
    const bool click = !beamTarget && point.x >= bounds.x && point.x <= bounds.x + bounds.width &&
                       point.y >= bounds.y && point.y <= bounds.y + bounds.height;
    // The click is settled before this call because endBeam clears beamTarget. The menu opens
    // after it, when the overlay is gone.
    endBeam();
    if (click) showTargetMenu(point, 0);
}

void AM_View_Display::playDoubleClick(const vec2&, std::uint32_t)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    if (!p || p->kindLow() != kParamKind_Int) return;
    // A double click advances an iterating display by one value, with the same wrap from maximum
    // to minimum as a press.
    if (iterate)
    {
        float next = roundedOf(value) + 1.0f;
        if (next > p->maxValue) next = p->minValue;
        sendValue(next);
    }
    // Returns a dragged display to its default value; a display whose presses open menus has not
    // been armed and is left alone.
    if (dragArmed) sendValue(static_cast<float>(roundedOf(p->defaultValue)));
}

void AM_View_Display::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t modifiers, const vec2&, bool)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    if (!p || !viewMan) return;
    // One undo record covers a run of wheel events: the view manager's pending flag keeps further
    // events from adding more. The record is made before the value changes.
    if (!viewMan->isWheelUndoPending())
    {
        viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", p, this));
        viewMan->setWheelUndoPending(true);
    }
    // A wheel event without travel changes nothing.
    if ((p->flags & kFlagTrigger) || p->kindLow() != kParamKind_Int || dy == 0) return;
    const auto lo = static_cast<std::int32_t>(minimum);
    const auto hi = static_cast<std::int32_t>(maximum);
    std::int32_t result = roundedOf(value);
    if (valueMenu)
    {
        const std::vector<AM_NamedValueEntry>& entries = valueMenu->entries;
        // Works on entry ids and positions in the list rather than on neighbouring numbers, so the
        // wheel follows the order the user sees in the menu.
        std::int32_t l = roundedOf(value);
        // Each round moves one landable entry on and starts again from its id. As the search for
        // an id takes the first match, entries sharing an id could send it round in circles; the
        // count of tries puts an end to that.
        for (std::size_t tries = 0; tries <= entries.size(); ++tries)
        {
            // Separators and hidden entries are never landed on.
            auto landable = [&](std::size_t i)
            { return entries[i].index >= 0 && entries[i].name != "#hidden"; };
            std::ptrdiff_t at = -1;
            for (std::size_t i = 0; i < entries.size() && at < 0; ++i)
                if (entries[i].index == l && entries[i].name != "-") at = static_cast<std::ptrdiff_t>(i);
            // A value that isn't in the menu has no neighbour to move to, so the wheel leaves it
            // alone.
            if (at < 0) return;
            std::ptrdiff_t found = -1;
            // dy is not 0 here, so this means a negative turn: towards the start of the list. A
            // positive one goes towards its end.
            if (dy < 1)
            {
                for (std::ptrdiff_t i = at - 1; i >= 0 && found < 0; --i)
                    if (landable(static_cast<std::size_t>(i))) found = i;
            }
            else
                for (std::size_t i = static_cast<std::size_t>(at) + 1; i < entries.size() && found < 0; ++i)
                    if (landable(i)) found = static_cast<std::ptrdiff_t>(i);
            // The end of the list has been reached in this direction; there is no wrapping.
            if (found < 0) return;
            l = entries[static_cast<std::size_t>(found)].index;
            // An entry the parameter doesn't allow is used just as the starting point for the next
            // round.
            if (allowed(*p, l - lo)) break;
        }
        result = std::clamp(l, lo, hi);
    }
    else
    {
        // Reduced to its sign, so a fast turn with dy 3 still moves one allowed value.
        const std::int32_t s = std::clamp(dy, -1, 1);
        std::int32_t v = roundedOf(value);
        for (;;)
        {
            // Walks until it meets an allowed value: with 0, 12 and 24 allowed, a turn up from 12
            // tries 13 to 23 in vain and stops at 24. Shift in step mode accepts the very next
            // value, here 13. Leaving the range gives up without a change.
            v += s;
            if (v < lo || v > hi) return;
            if (allowed(*p, v - lo) || ((p->flags2 & kFlag2StepMode) && (modifiers & AM_Modifier::Shift)))
                break;
        }
        result = v;
    }
    // Clamping can lead back to the value already held, and then nothing is sent.
    if (static_cast<float>(result) != value) sendValue(static_cast<float>(result));
}

// --- menu choices ----------------------------------------------------------------------------

void AM_View_Display::setAlienParameter(AM_ViewControl& control, std::int32_t index,
                                        const AM_ParamInfo& other)
{
    AM_View_Interface* vi = interfaceOf(control.getViewMan());
    if (!vi) return;
    AM_STD::logPrintf("Display sets alien parameter!");
    // The index counts from the other parameter's minimum: index 2 with minimum -3 sets -1.
    const float v = static_cast<float>(index) + other.minValue;
    if (other.kindLow() == kParamKind_Complex)
    {
        AM_STD::logPrintf("ALERT! InfoDisplay sets value for unknown parameter (nullptr or complex)");
        return;
    }
    AM_STD::logPrintf("InfoDisplay sets alien parameter value %d for %s", static_cast<std::int32_t>(v),
                      longNameOf(other).c_str());
    // Written straight through the interface, as the parameter isn't connected to a port of this
    // control; the control is merely redrawn.
    vi->view_setParameter(other.ParamID, &v);
    control.invalidate();
}

void AM_View_Display::selectValue(std::int32_t index, const AM_ParamInfo* other, bool highlightSources)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    if (!p || !vi) return;
    // An entry may belong to a neighbouring parameter shown in this control's menu. That one is
    // set on its own, and this control's value, pane and highlights stay as they are.
    if (other && other->ParamID != p->ParamID)
    {
        setAlienParameter(*this, index, *other);
        return;
    }
    // `index` has two meanings. For an integer it counts from the minimum, so 2 with minimum 1
    // sets 3. For a reference it is the id of the chosen parameter, with 65535 standing for -1,
    // "not assigned", since a menu id has 16 unsigned bits to carry it.
    float v = static_cast<float>(index);
    if (p->kindLow() == kParamKind_Int)
        v += p->minValue;
    else
    {
        if (index == 65535) v = -1.0f;
        if (v <= 0.0f)
            defaultAlienParameters(*this);
        else if (highlightSources && isModMatrixTarget(*this))
            // The module's chosen sources light up: every source selector of the module.
            for (const std::int32_t step : {-1, 1})
                for (std::int32_t i = p->ParamID + step;; i += step)
                {
                    // The reference may sit anywhere among its module's parameters, so the walk
                    // goes down and then up from it and stops on each side at a gap or at another
                    // module.
                    const AM_ParamInfo* q = vi->getParamInfo(i, false);
                    if (!q || q->ownerIndex != p->ownerIndex) break;
                    if (q->kindLow() != kParamKind_Int || !(q->flags & kFlagSourceSelector)) continue;
                    const auto source = static_cast<std::int32_t>(vi->getParameterValue(q->ParamID, false));
                    // Source 0 is left out, so a selector standing at 0 lights nothing.
                    if (source > 0) notifyBoss(kKindControl, kMsg_ModSourceHighlighted, source, nullptr);
                }
    }
    v = static_cast<float>(roundedOf(v));
    // A trigger parameter is sent even when its value is unchanged, because choosing it again is
    // meant to fire again.
    if (v != value || (p->flags & kFlagTrigger)) sendValue(v);
    // Picks the layer by index, whether or not a value was sent. A reference's id can be far
    // larger than the number of layers, and the range test drops it.
    if (clientPane && index >= 0 && index < clientPane->getLayerCount() &&
        index != clientPane->getCurrentLayer())
        clientPane->selectLayer(index);
    if (highlightSources && p->kindLow() == kParamKind_Int && (p->flags & kFlagSourceSelector) &&
        roundedOf(v) > 0)
        notifyBoss(kKindControl, kMsg_ModSourceHighlighted, roundedOf(v), nullptr);
}

bool AM_View_Display::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                         const AM_MenuEntry& entry)
{
    // Entry number 0 is reported as handled without doing anything.
    if (entryNumber == 0) return true;
    if (runFlagsEditCommand(*this, kind, entry, clientPane, iterate, invisibleDefault)) return true;
    if (kind == 0)
    {
        // The lower 16 bits name the command and the upper 16 carry the index for selectValue:
        // 0x0003 in the upper half passes 3. The payload may name another parameter; null means
        // this control's own.
        const auto word = static_cast<std::uint32_t>(entry.id);
        if ((word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ValueName))
        {
            selectValue(static_cast<std::int32_t>(word >> 16),
                        static_cast<const AM_ParamInfo*>(entry.payload), false);
            return true;
        }
        AM_View_ModClient::runValueLearnCommand(*this, kind, entryNumber, entry);
    }
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// --- menus -----------------------------------------------------------------------------------

void AM_View_Display::addValueMenu(AM_Menu::Menu& menu, const AM_ParamInfo* parameter)
{
    const AM_ParamInfo* own = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    // Without a parameter the menu is for the control's own. The strings and the named menu
    // describe that one alone, so for a different parameter the texts come from the interface.
    const AM_ParamInfo* p = parameter ? parameter : own;
    if (!p || !vi) return;
    const auto lo = static_cast<std::int32_t>(p->minValue);
    const auto hi = static_cast<std::int32_t>(p->maxValue);
    const bool isOwn = !parameter || (own && parameter->ParamID == own->ParamID);
    // A trigger has no lasting choice, so none of its own entries carries a check.
    const bool noChecks = (p->flags & kFlagTrigger) != 0;
    const std::int32_t b = roundedOf(value);
    auto check = [&](AM_Menu::Action* action, bool on)
    { action->setFlags(AM_Menu::Action::kCheckable | (on ? AM_Menu::Action::kChecked : 0u)); };
    if (isOwn && !valueStrings.empty())
    {
        const auto count = static_cast<std::int32_t>(valueStrings.size());
        for (std::int32_t n = 0; n < count; ++n)
        {
            // Reverses the order of display but not the index: with 4 strings, the first entry
            // shown is index 3 and still selects the fourth value.
            const std::int32_t i = menuUpsideDown ? count - 1 - n : n;
            const std::string text = valueStrings[static_cast<std::size_t>(i)].c_str();
            if (text == "#hidden" || !allowed(*p, i)) continue;
            check(menu.addAction(text, true, [this, i] { selectValue(i, nullptr); }),
                  !noChecks && lo + i == b);
        }
        return;
    }
    if (isOwn && valueMenu)
    {
        for (const AM_NamedValueEntry& e : valueMenu->entries)
        {
            if (e.name == "#hidden") continue;
            if (e.name == "-")
            {
                menu.addSeparator();
                continue;
            }
            // An entry named "default" stands for the parameter's default value, whatever index it
            // carries.
            const std::int32_t v = e.name == "default" ? static_cast<std::int32_t>(p->defaultValue) : e.index;
            if (!allowed(*p, v - lo) || v < lo || v > hi) continue;
            // selectValue adds the minimum again, so it is taken off here: with minimum 1, value 4
            // is passed as 3 and sent as 4.
            const std::int32_t i = v - lo;
            check(menu.addAction(e.name, true, [this, i] { selectValue(i, nullptr); }), !noChecks && v == b);
        }
        return;
    }
    // `value` holds this control's parameter only, so the check mark for a different one needs its
    // current value from the interface.
    const std::int32_t current = isOwn ? b : roundedOf(vi->getParameterValue(p->ParamID, false));
    const std::int32_t id = p->ParamID;
    for (std::int32_t v = lo; v <= hi; ++v)
    {
        // The action runs after this function has returned, so it keeps copies of the interface
        // pointer, the id and the number instead of references to locals.
        check(menu.addAction(displayTextFor(*vi, id, static_cast<float>(v)), true,
                             [vi, id, v]
                             {
                                 const float f = static_cast<float>(v);
                                 vi->view_setParameter(id, &f);
                             }),
              v == current);
    }
}

void AM_View_Display::addCompanionMenus(AM_Menu::Menu& menu, std::int32_t start, std::int32_t step)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    // Has no end of its own: it stops at the first missing parameter or one of another module. The
    // caller must have checked the parameter and the view manager.
    for (std::int32_t i = start;; i += step)
    {
        const AM_ParamInfo* q = vi->getParamInfo(i, false);
        if (!q || q->ownerIndex != p->ownerIndex) return;
        // A companion names this parameter's short name in its own record. The comparison is
        // bounded by the field's size, as such a field may be full and lack a terminator.
        if (std::strncmp(q->companionShortName, p->shortName, sizeof q->companionShortName) != 0) continue;
        addValueMenu(menu, q);
        menu.addSeparator();
    }
}

void AM_View_Display::buildContextMenu(AM_Menu::Menu& menu)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    if (!p || !viewMan) return;
    // Lists up to 40 values: 0 to 39 appears in the menu, 0 to 40 doesn't. An iterating display is
    // exempt from the limit.
    if (iterate || maximum - minimum < 40.0f)
    {
        addValueMenu(menu, nullptr);
        menu.addSeparator();
    }
    if (p->flags2 & kFlag2Companions)
    {
        // The two walks start on either side of the own parameter, so it isn't listed a second
        // time.
        addCompanionMenus(menu, p->ParamID - 1, -1);
        addCompanionMenus(menu, p->ParamID + 1, 1);
    }
    addMidiLearnMenuEntries(menu);
}

bool AM_View_Display::showContextMenu(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    AM_Menu::Menu menu(viewMan);
    buildContextMenu(menu);
    viewMan->showMenuAt(point, modifiers, menu);
    return true;
}

bool AM_View_Display::addModMatrixSection(AM_Menu::Menu& menu)
{
    // Besides deciding whether there is a section, this call ensures that the parameter and the
    // interface below are not null.
    if (!isModMatrixTarget(*this)) return false;
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    bool added = false;
    std::int32_t entries = 0;
    for (std::int32_t k = 1; k <= kMaxCompanionWalk; ++k)
    {
        const AM_ParamInfo* q = vi->getParamInfo(p->ParamID + k, false);
        if (!q) continue;
        if (q->kindLow() == kParamKind_ParamRef || q->ownerIndex != p->ownerIndex) break;
        // Unlike defaultAlienParameters, this walk passes over settings that are already
        // connected; the others would have no place in the menu otherwise.
        if (q->kindLow() != kParamKind_Int || vi->isParameterConnected(q->ParamID)) continue;
        AM_Menu::Menu* sub = menu.newSubMenu(sectionTitle(longNameOf(*q)), true);
        added = true;
        const std::int32_t current = roundedOf(vi->getParameterValue(q->ParamID, false));
        const auto lo = static_cast<std::int32_t>(q->minValue);
        for (auto v = lo; v <= static_cast<std::int32_t>(q->maxValue); ++v)
        {
            // The counter runs on across the sub-menus: with two settings of 60 values, the second
            // shows its first 40. The entries made so far stay in the menu.
            if (entries++ >= kMaxSectionEntries) return added;
            // The lambda keeps the pointer `q`, which must still be valid when the entry is
            // chosen. As `q` is a different parameter, selectValue hands it on to
            // setAlienParameter.
            AM_Menu::Action* action = sub->addAction(displayTextFor(*vi, q->ParamID, static_cast<float>(v)),
                                                     true, [this, q, v, lo] { selectValue(v - lo, q); });
            action->setFlags(AM_Menu::Action::kCheckable | (v == current ? AM_Menu::Action::kChecked : 0u));
        }
    }
    return added;
}

void AM_View_Display::buildTargetMenu(AM_Menu::Menu& menu)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    if (!p || !vi) return;
    const std::int32_t current = roundedOf(value);
    auto checked = [](AM_Menu::Action* action, bool on)
    { action->setFlags(AM_Menu::Action::kCheckable | (on ? AM_Menu::Action::kChecked : 0u)); };
    if ((p->flags & kFlagModMatrix) && addModMatrixSection(menu)) menu.addSeparator();

    // The controls pressed last, each once, by the names the panel shows them under.
    AM_Menu::Menu* recent = nullptr;
    std::vector<std::int32_t> recentListed;
    for (std::int32_t i = 0; i < AM_ViewMan::kRecentPointers; ++i)
    {
        // Recent entries qualify just when they are float parameters marked as modulation targets;
        // the rest of the list is passed over.
        const auto* r = static_cast<const AM_ParamInfo*>(viewMan->getRecent(i));
        if (!r || r->kindLow() != kParamKind_Float || !(r->flags & kFlagModTarget)) continue;
        const std::int32_t id = r->ParamID;
        if (std::find(recentListed.begin(), recentListed.end(), id) != recentListed.end()) continue;
        recentListed.push_back(id);
        // Made on the first usable entry, so there is no empty "Assign Recent" sub-menu.
        if (!recent) recent = menu.newSubMenu("Assign Recent");
        const std::string text = AM_PanelNames::nameOfParameter(*viewMan, *r);
        checked(recent->addAction(text.substr(0, 63), true, [this, id] { selectValue(id, nullptr); }),
                current == id);
    }
    if (current != -1)
    {
        const AM_ParamInfo* referenced = vi->getParamInfo(current, false);
        // A reference to nothing the interface knows still offers to clear it, by number.
        const std::string text = referenced ? "Unassign " + AM_PanelNames::nameOfParameter(*viewMan, *referenced)
                                            : "Unassign " + std::to_string(current);
        checked(menu.addAction(text, true, [this] { selectValue(65535, nullptr); }), false);
    }
    else
        checked(menu.addAction("not assigned", [this] { selectValue(65535, nullptr); }), true);

    // Every destination the panel shows, under its section's heading by the name above it,
    // in the panel's order.
    std::set<std::int32_t> onPanel;
    {
        std::map<std::string, AM_Menu::Menu*> sections;
        for (const AM_PanelNames::Destination& d : AM_PanelNames::destinations(*viewMan))
        {
            // The map is empty just before the first destination, so one separator is added, and
            // none when the panel shows no destinations.
            if (sections.empty()) menu.addSeparator();
            // The map finds a section's sub-menu again; the order in the menu comes from the
            // destinations, not from the map's sorting. Destinations without a section share one
            // sub-menu, titled after the first of them.
            AM_Menu::Menu*& sub = sections[d.caption.section];
            if (!sub) sub = menu.newSubMenu(d.caption.section.empty() ? d.caption.name : d.caption.section, true);
            const std::int32_t id = d.parameter;
            checked(sub->addAction(d.caption.name, true, [this, id] { selectValue(id, nullptr); }), current == id);
            // Noted so that the list by module below leaves out what the panel section already
            // offers.
            onPanel.insert(id);
        }
    }

    // Destinations by module group, in parameter order within a group.
    std::int32_t lastGroup = -1;
    const std::int32_t moduleCount = vi->getNumModules();
    for (std::int32_t m = 0; m < moduleCount; ++m)
        if (const AM_ModuleTableEntry* module = vi->getModuleInfo(m);
            module && (module->tag & 0xFF) > lastGroup)
            ++lastGroup;
    // One module with the parameters to list for it. firstOfGroup marks where a group begins,
    // which is where the menu gets a separator and decides on a shared sub-menu.
    struct Destination
    {
        bool firstOfGroup = false;
        const AM_ModuleTableEntry* module = nullptr;
        std::vector<std::int32_t> parameters;
    };
    std::vector<Destination> destinations;
    const std::int32_t parameterCount = vi->getNumParams(false);
    for (std::int32_t group = 0; group <= lastGroup; ++group)
    {
        bool groupStarted = false;
        // -2 differs even from an owner index of -1, so the first parameter is treated as a change
        // of module.
        std::int32_t previousModule = -2;
        bool previousListed = false;
        for (std::int32_t i = 0; i < parameterCount; ++i)
        {
            const AM_ParamInfo* q = vi->getParamInfo(i, false);
            if (!q || (q->flags & kFlagNeverDestination) || q->kindLow() != kParamKind_Float ||
                !(q->flags & kFlagModTarget) || onPanel.count(i))
                continue;
            if (q->ownerIndex != previousModule)
            {
                previousModule = q->ownerIndex;
                const AM_ModuleTableEntry* module = vi->getModuleInfo(q->ownerIndex);
                // A module is listed when bit 0x100 of its tag is set and the tag's low byte
                // equals the group. The answer is kept for the module's following parameters,
                // which skip the lookup.
                previousListed = module && (module->tag & 0x100) && (module->tag & 0xFF) == group;
                if (!previousListed) continue;
                auto known = std::find_if(destinations.begin(), destinations.end(),
                                          [&](const Destination& d) { return d.module == module; });
                if (known == destinations.end())
                {
                    destinations.push_back({!groupStarted, module, {}});
                    groupStarted = true;
                    // push_back may move the vector's storage, so the iterator is fetched anew
                    // instead of being kept from the search.
                    known = destinations.end() - 1;
                }
                known->parameters.push_back(i);
                continue;
            }
            if (previousListed) destinations.back().parameters.push_back(i);
        }
    }
    AM_Menu::Menu* section = nullptr;
    for (std::size_t d = 0; d < destinations.size(); ++d)
    {
        const Destination& dest = destinations[d];
        if (dest.firstOfGroup)
        {
            menu.addSeparator();
            section = nullptr;
            if (menuCompactMode == 1)
            {
                std::vector<std::string> names;
                // A shared sub-menu pays off just when the group has more than one module and each
                // offers a single destination. "LFO 1" and "LFO 2" with one each then sit together
                // under "LFO ", their common beginning.
                bool single = true;
                for (std::size_t e = d; e < destinations.size() && (e == d || !destinations[e].firstOfGroup);
                     ++e)
                {
                    names.push_back(moduleLong(*destinations[e].module));
                    single = single && destinations[e].parameters.size() == 1;
                }
                if (names.size() > 1 && single) section = menu.newSubMenu(commonBeginning(names), true);
            }
        }
        const std::string moduleName = moduleLong(*dest.module);
        auto entryFor = [&](AM_Menu::Menu& into, std::int32_t parameter, bool withModule)
        {
            const AM_ParamInfo* q = vi->getParamInfo(parameter, false);
            const std::string text = withModule ? moduleName + " " + longNameOf(*q) : longNameOf(*q);
            checked(into.addAction(text, !withModule, [this, parameter] { selectValue(parameter, nullptr); }),
                    current == parameter);
        };
        // Mode 2 puts a module with a single destination straight into the menu as "module
        // parameter". Mode 1 does this inside the group's shared sub-menu, and the remaining cases
        // get a sub-menu per module.
        if (menuCompactMode == 2 && dest.parameters.size() == 1)
            entryFor(menu, dest.parameters.front(), true);
        else if (menuCompactMode == 1 && section)
            entryFor(*section, dest.parameters.front(), true);
        else
        {
            AM_Menu::Menu* sub = menu.newSubMenu(moduleName, true);
            for (const std::int32_t parameter : dest.parameters)
                entryFor(*sub, parameter, false);
        }
    }
    menu.addSeparator();
    addMidiLearnMenuEntries(menu);
}

bool AM_View_Display::showTargetMenu(const vec2& point, std::uint32_t modifiers)
{
    if (!viewMan) return false;
    AM_Menu::Menu menu(viewMan);
    buildTargetMenu(menu);
    viewMan->showMenuAt(point, modifiers, menu);
    return true;
}

// --- the modulation beam ---------------------------------------------------------------------

bool AM_View_Display::acceptsAsTarget(AM_ViewControl* control)
{
    // A control qualifies in one of three ways: it offers a modulation destination, it answers for
    // a mapped value of kind 1, or it can take this display's parameter as its source (kind 4).
    if (const AM_ParamInfo* r = control->getModulationDestination(1, nullptr, nullptr);
        r && (r->flags & kFlagModTarget))
        return true;
    if (control->getMappedValue(1, nullptr, nullptr)) return true;
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    const std::int32_t id = p ? p->ParamID : -1;
    return p && control->getMappedValue(4, nullptr, &id);
}

void AM_View_Display::updateBeamBounds(bool ownBounds)
{
    // The 3 on each side makes room for the line, and the square of 32 around the pointer for the
    // end mark. From (10, 10) to (50, 30) the line needs 7 to 53 by 7 to 33; with the mark it
    // becomes 7 to 66 by 7 to 46.
    const float x0 = std::min(beamStart.x, mousePoint.x) - 3.0f;
    const float y0 = std::min(beamStart.y, mousePoint.y) - 3.0f;
    const float x1 = std::max(beamStart.x, mousePoint.x) + 3.0f;
    const float y1 = std::max(beamStart.y, mousePoint.y) + 3.0f;
    AM_Rect r{x0, y0, x1 - x0, y1 - y0};
    if (ownBounds) joinRects(r, bounds);
    joinRects(r, {mousePoint.x - 16.0f, mousePoint.y - 16.0f, 32.0f, 32.0f});
    if (beamTarget)
    {
        const AM_Rect& t = beamTarget->getBounds();
        joinRects(r, {t.x - 3.0f, t.y - 3.0f, t.width + 6.0f, t.height + 6.0f});
    }
    // True starts the area afresh, false widens the existing one. The drag uses both in turn to
    // cover the old and the new beam.
    if (ownBounds)
        beamBounds = r;
    else
        joinRects(beamBounds, r);
}

void AM_View_Display::invalidateBeam(const vec2& oldEnd, AM_ViewControl* previousTarget)
{
    if (!viewMan) return;
    // Only the quarters of the old and the new beam, not the whole span between them.
    for (std::int32_t q = 0; q < 4; ++q)
    {
        const float a = static_cast<float>(q) / 4.0f, b = static_cast<float>(q + 1) / 4.0f;
        auto along = [&](const vec2& end, float t) {
            return vec2{beamStart.x + (end.x - beamStart.x) * t, beamStart.y + (end.y - beamStart.y) * t};
        };
        // Takes the same quarter of the old and of the new beam into one box. For a diagonal of
        // 400 by 400 that is about four boxes of 100 by 100, a quarter of the area of the whole
        // square.
        const vec2 points[] = {along(oldEnd, a), along(oldEnd, b), along(mousePoint, a),
                               along(mousePoint, b)};
        float x0 = points[0].x, x1 = points[0].x, y0 = points[0].y, y1 = points[0].y;
        for (const vec2& pt : points)
        {
            x0 = std::min(x0, pt.x);
            x1 = std::max(x1, pt.x);
            y0 = std::min(y0, pt.y);
            y1 = std::max(y1, pt.y);
        }
        // The last quarter carries the end mark, whose spokes reach 15 from the point, and so
        // needs a wider border than the line.
        const float grow = q == 3 ? 18.0f : 3.0f;
        AM_Rect r{x0 - grow, y0 - grow, x1 - x0 + 2.0f * grow, y1 - y0 + 2.0f * grow};
        if (q == 0) joinRects(r, bounds);
        viewMan->invalidateRect(r);
    }
    // The old target loses its frame and the new one gains it, so both are repainted; when they
    // are the same control, the area is just reported twice.
    for (AM_ViewControl* t : {previousTarget, beamTarget})
        if (t)
        {
            const AM_Rect& b = t->getBounds();
            viewMan->invalidateRect({b.x - 3.0f, b.y - 3.0f, b.width + 6.0f, b.height + 6.0f});
        }
}

void AM_View_Display::endBeam()
{
    if (viewMan) AM_View_PreferencesMenu::closeBrowserOverlays(*viewMan, false, overlaysHidden);
    // Measured while beamTarget is still set, so that the frame around it lies within the area
    // repainted below.
    updateBeamBounds(true);
    beamDragging = false;
    if (viewMan)
    {
        viewMan->removeOverlay(this);
        viewMan->invalidateRect(beamBounds);
    }
    // The target moves to a local and the member is cleared before a value is sent, so whatever
    // the sending sets off finds the beam finished.
    AM_ViewControl* target = beamTarget;
    beamTarget = nullptr;
    if (!target) return;
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    if (const AM_ParamInfo* r = target->getModulationDestination(1, nullptr, nullptr);
        r && (r->flags & kFlagModTarget))
    {
        // The target offers a destination, so this display's reference becomes the id of that
        // parameter. Dropping on the destination already chosen sends nothing.
        if (static_cast<float>(r->ParamID) != value) selectValue(r->ParamID, nullptr);
        return;
    }
    // The other direction: the target offers no destination of its own but can take this display's
    // parameter as its modulation source.
    const std::int32_t id = p ? p->ParamID : -1;
    if (p && target->getMappedValue(4, nullptr, &id)) target->setModulationSource(4, nullptr, &id);
}

std::int32_t AM_View_Display::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                             void* data)
{
    // A target deleted under the beam is forgotten before anything draws it again.
    if (message == kMsg_ControlDeleted && beamTarget && sender == beamTarget) beamTarget = nullptr;
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

void AM_View_Display::drawOverlay(AM_Context& context, const AM_Rect&)
{
    if (!beamDragging || !viewMan) return;
    AM_Colour* over = viewMan->findColour("ModMatrixBeamOver");
    AM_Colour* out = viewMan->findColour("ModMatrixBeamOut");
    if (beamTarget)
    {
        if (over)
            context.setColour(over);
        else
            context.setColourRGBA32(0x00CCFFDDu);
        // Inset by 1 for a stroke 2 wide, which keeps the frame within the target's bounds.
        const AM_Rect& t = beamTarget->getBounds();
        context.strokeRect({t.x + 1.0f, t.y + 1.0f, t.width - 2.0f, t.height - 2.0f}, 2.0f);
    }
    if (out)
        context.setColour(out);
    else
        context.setColourRGBA32(0x00CCFFDDu);
    // The wide coloured line goes first and the narrow one on top of it; in the other order the
    // bright core would be covered.
    context.drawLine(mousePoint, beamStart, 3.0f);
    context.setColourRGBA32(0xFFFFFFBBu);
    context.drawLine(mousePoint, beamStart, 1.0f);
    drawBeamEnd(context, mousePoint);
}

void AM_View_Display::drawBeamEnd(AM_Context& context, const vec2& point)
{
    AM_Colour* out = viewMan ? viewMan->findColour("ModMatrixBeamOut") : nullptr;
    // Two passes in the same order as the beam itself: a wide one in the beam's colour, then a
    // thin one over it.
    for (const float width : {3.0f, 1.0f})
    {
        if (width == 1.0f)
            context.setColourRGBA32(0xFFFFFFBBu);
        else if (out)
            context.setColour(out);
        else
            context.setColourRGBA32(0x00CCFFDDu);
        // Spokes at 0, 90, 180 and 270 degrees.
        const vec2 directions[] = {{0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};
        // The spokes run from 5 to 15 and so cross the circle of radius 10. At (100, 100) the
        // upper one goes from (100, 95) to (100, 85).
        for (const vec2& d : directions)
            context.drawLine({point.x + 5.0f * d.x, point.y + 5.0f * d.y},
                             {point.x + 15.0f * d.x, point.y + 15.0f * d.y}, width);
        context.strokeCircle(point, 10.0f, width);
    }
}

// --- the drop protocol -----------------------------------------------------------------------

const AM_NamedValueEntry* AM_View_Display::sourceEntryForParameter(AM_View_Interface& vi,
                                                                   const AM_NamedValueList& menu,
                                                                   const AM_ParamInfo& source)
{
    // Builds "module:parameter" from the short names and lets the menu find the entry nearest to
    // it. Without a known module the text begins with the colon.
    const AM_ModuleTableEntry* m = moduleOf(vi, source);
    const std::string text =
        (m ? fieldText(m->shortName, sizeof m->shortName) : std::string()) + ":" + shortNameOf(source);
    return AM_Menu::findClosestSourceName(menu, text);
}

std::int32_t AM_View_Display::findModulationSourceValue(std::int32_t kind, const char* name,
                                                        const AM_ParamInfo* source)
{
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    AM_View_Interface* vi = interfaceOf(viewMan);
    // Names can be matched just against strings or a menu, so a display with neither, such as a
    // reference, has no source to offer.
    if (!p || !vi || (valueStrings.empty() && !valueMenu)) return kNoSourceValue;
    const auto lo = static_cast<std::int32_t>(minimum);
    if (kind == 4 && source)
    {
        if (valueMenu)
        {
            const AM_NamedValueEntry* best = sourceEntryForParameter(*vi, *valueMenu, *source);
            return best ? best->index : kNoSourceValue;
        }
        // A null name ends the loop before its first round and gives no match.
        for (std::size_t i = 0; name && i < valueStrings.size(); ++i)
            if (std::strcmp(valueStrings[i].c_str(), name) == 0) return lo + static_cast<std::int32_t>(i);
        return kNoSourceValue;
    }
    if (kind != 0 || !name) return kNoSourceValue;
    if (valueMenu)
    {
        // The nearest name wins if its value is allowed; otherwise the display texts are compared
        // for an exact match.
        if (const AM_NamedValueEntry* e = AM_Menu::findClosestSourceName(*valueMenu, name);
            e && allowed(*p, e->index - lo))
            return e->index;
        for (auto v = lo; v <= static_cast<std::int32_t>(maximum); ++v)
            if (displayTextFor(*vi, p->ParamID, static_cast<float>(v)) == name)
            {
                const std::int32_t i = v - lo;
                if (menuEntryWithId(*valueMenu, i) && allowed(*p, i)) return i;
            }
        return kNoSourceValue;
    }
    // Two passes, so an exact match late in the list beats an abbreviation match earlier on.
    // Hidden strings and values that aren't allowed count in neither pass.
    for (const bool exact : {true, false})
        for (std::size_t i = 0; i < valueStrings.size(); ++i)
        {
            const std::string text = valueStrings[i].c_str();
            if (text == "#hidden" || !allowed(*p, static_cast<std::int32_t>(i))) continue;
            if (exact ? text == name : AM_STD::abbreviationMatch(text, name) > 0)
                return lo + static_cast<std::int32_t>(i);
        }
    return kNoSourceValue;
}

bool AM_View_Display::getMappedValue(std::int32_t kind, const char* name, const std::int32_t* index)
{
    AM_View_Interface* vi = interfaceOf(viewMan);
    const AM_ParamInfo* source = kind == 4 && index && vi ? vi->getParamInfo(*index, false) : nullptr;
    // For kinds 0 and 4 this display's own list decides. For the others the base may say yes
    // first.
    if (kind != 0 && kind != 4 && AM_FontControl::getMappedValue(kind, name, index)) return true;
    return findModulationSourceValue(kind, name, source) != kNoSourceValue;
}

void AM_View_Display::setModulationSource(std::int32_t kind, const char* name, const std::int32_t* index)
{
    AM_View_Interface* vi = interfaceOf(viewMan);
    const AM_ParamInfo* source = kind == 4 && index && vi ? vi->getParamInfo(*index, false) : nullptr;
    // The same search as in getMappedValue, so a source accepted there by this display's list is
    // found here again.
    const std::int32_t found = findModulationSourceValue(kind, name, source);
    const AM_ParamInfo* p = getParamInfo(kPortInteger);
    if (found == kNoSourceValue || !p || !viewMan)
    {
        AM_FontControl::setModulationSource(kind, name, index);
        return;
    }
    // Recorded before sendValue, while the parameter still has its old value.
    viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Change Modulation Source", p, this));
    sendValue(static_cast<float>(found));
}

// --- skin text and inspector -----------------------------------------------------------------

void AM_View_Display::setProperty(const char* name, std::int32_t id, const char* text)
{
    // The base is given each property first, including the ones handled below.
    AM_FontControl::setProperty(name, id, text);
    if (!name || !text) return;
    // "iterate", "forceDrag" and "invisibleDefault" work by being present: their text isn't looked
    // at. "clientpane" looks its pane up by name at once, so the pane must exist by the time the
    // property is read; otherwise none is attached.
    const std::string_view key(name);
    if (AM_View_Display::readDisplayTextProperty(*this, key, text)) return;
    if (key == "clientpane")
    {
        AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
        clientPane = dynamic_cast<AM_View_Pane*>(root ? findGuiObjectByName(root, text) : nullptr);
        if (!clientPane)
            AM_STD::logPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(), text);
        else if (getParamInfo(kPortInteger))
            followClientPane(value, false);
    }
    else if (key == "iterate")
        iterate = true;
    else if (key == "forceDrag")
        dragMode = 1;
    else if (key == "invisibleDefault")
        invisibleDefault = true;
    else if (key == "normedMouseTravel")
    {
        // Text without a number turns the scaled mouse travel off, as 0 means "use the plain
        // distance".
        if (std::sscanf(text, "%d", &normedMouseTravel) != 1) normedMouseTravel = 0;
    }
}

void AM_View_Display::outputProperties(std::FILE* file)
{
    if (!file) return;
    AM_FontControl::outputProperties(file);
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", getName(),
                     clientPane->getName());
    // Written just when set, since setProperty takes the mere presence of the key as a yes.
    if (iterate) std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", getName());
    if (invisibleDefault)
        std::fprintf(file, "\nPROPERTY control='%s' name='invisibleDefault' id='1' value='yes'", getName());
    if (normedMouseTravel != 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='normedMouseTravel' id='0' value='%i'", getName(),
                     normedMouseTravel);
}

std::int32_t AM_View_Display::describeProperties(AM_View_Property* records)
{
    // The base fills the first records and returns their number; the ones below continue from
    // there, so the caller's array needs room for both.
    std::int32_t n = AM_FontControl::describeProperties(records);
    // Covers the integer settings that run from 0 to `hi` in steps of 1. `names` may be null, and
    // then the setting is a plain number.
    auto choice = [&](const char* title, std::int32_t* field, const AM_Name32* names, float hi, float def)
    {
        AM_View_Property r = integerProperty(title, field, names, 0.0f, hi, def);
        r.step = 1.0f;
        records[n++] = r;
    };
    records[n++] = yesNoProperty("Value Menu upside down", &menuUpsideDown, false);
    records[n++] = yesNoProperty("Sort Menu alphabetically", &sortMenu, false);
    choice("normedMouseTravel", &normedMouseTravel, nullptr, 100.0f, 0.0f);
    AM_View_Property inactive =
        integerProperty("inactiveValue", &inactiveValue, nullptr, -100.0f, 100.0f, 0.0f);
    // Set by hand, as this range starts at -100 and the helper above starts at 0.
    inactive.step = 1.0f;
    records[n++] = inactive;
    records[n++] = yesNoProperty("only On-Off Feedback", &onOffFeedback, false);
    choice("Drag Mode", &dragMode, kDragModeNames, 2.0f, 0.0f);
    choice("Filter Mode", &filterMode, kFilterModeNames, 2.0f, 0.0f);
    choice("Module Name", &moduleNameLong, kNameLengthNames, 1.0f, 0.0f);
    choice("Parameter Name", &parameterNameLong, kNameLengthNames, 1.0f, 1.0f);
    choice("Text Trunc Mode", &textTruncMode, kTruncNames, 1.0f, 0.0f);
    records[n++] = floatProperty("Text Trunc Margin", &textTruncMargin, 0.0f, 99.0f, 8.0f, 1.0f);
    choice("Menu Compact Mode", &menuCompactMode, kCompactNames, 2.0f, 0.0f);
    return n;
}

void AM_View_Display::cloned(AM_ViewControl* copy)
{
    AM_FontControl::cloned(copy);
    // A copy of another type keeps what the base gave it and gets none of the settings below.
    auto* other = dynamic_cast<AM_View_Display*>(copy);
    if (!other) return;
    other->iterate = iterate;
    other->dragMode = dragMode;
    other->invisibleDefault = invisibleDefault;
    other->menuUpsideDown = menuUpsideDown;
    other->sortMenu = sortMenu;
    other->onOffFeedback = onOffFeedback;
}
