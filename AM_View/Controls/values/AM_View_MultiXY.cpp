/*
 * Draws a pad of eight XY handles, lets the mouse drag them, moves the focus with the wheel and
 * shows a context menu partly filled by the engine. Positions and states are read from the bound
 * parameters when needed, so the pad keeps no copy that could go stale. Drawing and hit testing
 * share getDrawOrder, so the handle seen on top is tried first. A press stores the handle, its
 * centre and its values; dragHandleTo turns pointer positions into values, and setHandleValues
 * clamps, rounds, sends and displays them. Menu choices return to the engine as command words
 * through callCommand.
 */
#include "AM_View/Controls/values/AM_View_MultiXY.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/values/AM_ValueMapping.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The port definitions receive pointers to these arrays, so the arrays need static storage that
// outlasts the constructor.
const std::int32_t kMultiXYIntKinds[] = {kParamKind_Int};
const std::int32_t kMultiXYRealKinds[] = {kParamKind_Float};
const std::int32_t kMultiXYBlockKinds[] = {kParamKind_Complex};
constexpr std::uint32_t kMultiXYFine = AM_Modifier::Shift;
// Bits of the engine's menu command word.
constexpr std::uint32_t kMenuCloseShift = 8, kMenuCloseMask = 7;
// The flags sit between the entry's number in the low eight bits and its argument in the upper
// sixteen. The word 0x00020105 therefore reads as number 5, argument 2, one submenu to close and
// no flag set.
constexpr std::uint32_t kMenuOpensSub = 0x800, kMenuSeparator = 0x2000, kMenuLiteral = 0x4000,
                        kMenuEnd = 0x8000;
// Has to equal the size of the std::uint32_t command word, because callCommand copies this many
// bytes out of one; a larger value would read past the word.
constexpr std::size_t kMultiXYCommandSize = 4;

std::string upperCased(std::string s)
{
    // The cast matters for bytes above 127: where char is signed they are negative, and
    // std::toupper is undefined for negative values other than EOF.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string trimTrailingSeparators(std::string s)
{
    while (!s.empty() && (s.back() == '_' || s.back() == ' '))
        s.pop_back();
    return s;
}
// The base and the trailing decimal digits of a name.
std::pair<std::string, std::string> splitTrailingNumber(const std::string& s)
{
    std::size_t at = s.size();
    // For "VCF_12" the walk stops at index 4, and once the separator is dropped the result is
    // "VCF" and "12". A name made of digits alone gives an empty base.
    while (at > 0 && std::isdigit(static_cast<unsigned char>(s[at - 1])))
        --at;
    if (at == s.size()) return {s, ""};
    std::string base = s.substr(0, at);
    if (!base.empty() && (base.back() == '_' || base.back() == ' ')) base.pop_back();
    return {trimTrailingSeparators(base), s.substr(at)};
}
bool allOf(const std::string& s, int (*test)(int))
{
    // An empty string passes any test; combineAxisNames asks only about remainders of at least one
    // character.
    return std::all_of(s.begin(), s.end(),
                       [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}
// Sign and magnitude with one decimal, at least four characters: 5 is "+05.0".
std::string signedMagnitude(float v)
{
    char text[32];
    // The sign is printed apart from the number, so the width of four covers only digits and
    // point: -12.34 gives "-12.3" and 100 gives "+100.0".
    std::snprintf(text, sizeof text, "%s%04.1f", v < 0.0f ? "-" : "+", static_cast<double>(std::fabs(v)));
    return text;
}
// r is the number of steps per unit and must not be zero: with 100, 2.346 becomes 2.35; with 1,
// 2.5 becomes 3, since std::round takes halves away from zero.
float roundedTo(float v, float r)
{
    return std::round(r * v) / r;
}
} // namespace

AM_View_MultiXY::AM_View_MultiXY(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    // The tables are built for the handle count, so they live with the control.
    auto port = [&](const char* text, std::int32_t numTypes, const std::int32_t* types)
    {
        AM_ViewPortDefinition d;
        // A port's number is its place in the table, so the order of the calls below must agree
        // with statePort, xPort, yPort and the kPort constants. With eight handles that is 0 for
        // the focus, 1 to 8 for the states, 9 to 24 for the axes, 25 for the menu and 26 for the
        // command.
        d.number = static_cast<std::uint32_t>(portTable.size());
        std::snprintf(d.name, sizeof d.name, "%s", text);
        d.numTypes = numTypes;
        d.types = types;
        portTable.push_back(d);
    };
    char text[32];
    port("FocusedXY", 1, kMultiXYIntKinds);
    for (std::int32_t i = 0; i < kHandles; ++i)
    {
        std::snprintf(text, sizeof text, "XY %d State", i + 1);
        port(text, 1, kMultiXYIntKinds);
    }
    // X and Y alternate within each handle because xPort and yPort step by two: index 2, named "XY
    // 3", has ports 13 and 14.
    for (std::int32_t i = 0; i < kHandles; ++i)
    {
        std::snprintf(text, sizeof text, "XY %d X", i + 1);
        port(text, 1, kMultiXYRealKinds);
        std::snprintf(text, sizeof text, "XY %d Y", i + 1);
        port(text, 1, kMultiXYRealKinds);
    }
    port("Context Menu", 1, kMultiXYBlockKinds);
    port("Command", 1, kMultiXYBlockKinds);
    for (std::int32_t i = 0; i < kHandles; ++i)
    {
        std::snprintf(text, sizeof text, "XY %d Colour", i + 1);
        colourNames.emplace_back(text);
    }
    // draw picks graphics by index: 0 and 1 are the backgrounds and 2 + i is handle i, so a name
    // inserted earlier would shift the handles' images.
    graphicNames.emplace_back("Background");
    graphicNames.emplace_back("Background Focused");
    for (std::int32_t i = 0; i < kHandles; ++i)
    {
        std::snprintf(text, sizeof text, "XY %d Handle", i + 1);
        graphicNames.emplace_back(text);
    }
    // Comes after the tables are complete, since a further insertion could move the storage that
    // these pointers refer to.
    declareResources(0, kPortCount, portTable.data(), 0, nullptr, kHandles, colourNames.data(),
                     static_cast<std::int32_t>(graphicNames.size()), graphicNames.data(), false);
}

AM_View_MultiXY::~AM_View_MultiXY() = default;

// Fills 3 + kHandles records, eleven here, and returns that count; the caller's array must have
// room for them.
std::int32_t AM_View_MultiXY::describeProperties(AM_View_Property* records)
{
    using P = AM_View_Property;
    std::int32_t n = 0;
    records[n++] = makePropertyRecord(P::kFloat, "Handle Radius", &handleRadius, 2, 100, 10, 1);
    records[n++] = makePropertyRecord(P::kFloat, "Border Offset", &borderOffset, 0, 100, 0, 1);
    records[n++] = makePropertyRecord(P::kYesNo, "Allow Disable", &allowDisable, 0, 1, 0, 1);
    char name[36];
    for (std::int32_t i = 0; i < kHandles; ++i)
    {
        std::snprintf(name, sizeof name, "Allow Handle Drag %d", i + 1);
        records[n++] = makePropertyRecord(P::kYesNo, name, &allowHandleDrag[i], 0, 1, 1, 1);
    }
    return n;
}

bool AM_View_MultiXY::portBound(std::int32_t port)
{
    // Callers ask this before trusting a value, because portValue returns 0 both for an unbound
    // port and for a parameter that is really zero.
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0;
}

float AM_View_MultiXY::portValue(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!p || p->parameter < 0 || !vi) return 0.0f;
    return vi->getParameterValue(p->parameter, false);
}

std::int32_t AM_View_MultiXY::getHandleState(std::int32_t i)
{
    // A handle exists only when both of its axes are bound; one axis alone makes it absent, so it
    // is neither drawn nor hit.
    if (i < 0 || i >= kHandles || !portBound(xPort(i)) || !portBound(yPort(i))) return kAbsent;
    // Without a State port the handle counts as on. Otherwise the value is rounded, so 0.4 is off
    // and 0.5 is on.
    const bool on = !portBound(statePort(i)) || std::lround(portValue(statePort(i))) != 0;
    const bool focused = portBound(kPortFocused) && portValue(kPortFocused) == static_cast<float>(i);
    if (on) return focused ? kFocused : kOn;
    return allowDisable ? kOff : kFocused;
}

std::int32_t AM_View_MultiXY::getFocusedHandle()
{
    // A bound port overrides the member at each call, so a focus changed by the engine is picked
    // up without a notification. Unbound, the handle last given to focusHandle stands, and that is
    // handle 0 at the start.
    if (portBound(kPortFocused))
    {
        const float v = portValue(kPortFocused);
        // A value of no handle (or no number) focuses none rather than indexing past the pad.
        focusedHandle = std::isfinite(v) ? static_cast<std::int32_t>(std::lround(v)) : -1;
        if (focusedHandle < 0 || focusedHandle >= kHandles) focusedHandle = -1;
    }
    return focusedHandle;
}

void AM_View_MultiXY::focusHandle(std::int32_t i)
{
    // Set even when the port is bound, because without a port this member is the only place the
    // focus is kept.
    focusedHandle = i;
    if (portBound(kPortFocused))
    {
        const auto v = static_cast<float>(i);
        setAndSendParameterValue(kPortFocused, &v);
    }
}

std::vector<std::int32_t> AM_View_MultiXY::getDrawOrder()
{
    const bool focusBound = portBound(kPortFocused);
    const float focused = focusBound ? portValue(kPortFocused) : 0.0f;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t i = 0; i < kHandles; ++i)
    {
        std::int32_t s = getHandleState(i);
        if (s == kAbsent) continue;
        // A focused handle that is switched off can read as kOff; raising it here still puts it on
        // top of the others.
        if (focusBound && focused == static_cast<float>(i)) s = kFocused;
        pairs.emplace_back(i, s);
    }
    // States sort by their numeric value, so off lies below on and on below focused. Among equals
    // the higher index comes first, leaving the lower one on top: handles 0, 1 and 2 all on, with
    // 1 focused, give 2, 0, 1.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b)
                     { return a.second != b.second ? a.second < b.second : a.first > b.first; });
    std::vector<std::int32_t> order;
    for (const auto& p : pairs)
        order.push_back(p.first);
    return order;
}

vec2 AM_View_MultiXY::handleCentre(std::int32_t i)
{
    // The margin includes the handle's radius, so at either end of its travel the whole circle
    // stays inside the pad.
    const float g = axisMargin();
    const float xmin = getMinValue(xPort(i)), xmax = getMaxValue(xPort(i));
    const float ymin = getMinValue(yPort(i)), ymax = getMaxValue(yPort(i));
    // A zero range has no travel: the handle sits at the start of that axis.
    const float fx = xmax != xmin ? (portValue(xPort(i)) - xmin) / (xmax - xmin) : 0.0f;
    const float fy = ymax != ymin ? (portValue(yPort(i)) - ymin) / (ymax - ymin) : 0.0f;
    // Y is flipped because pixels grow downwards while values grow upwards. On a 128 pixel pad
    // with a margin of 10 the travel is 108, so an X fraction of 0.5 lies at 64 and a Y fraction
    // of 0.25 at 10 + 108 * 0.75 = 91.
    return {g + (bounds.width - 2 * g) * fx, g + (bounds.height - 2 * g) * (1.0f - fy)};
}

std::int32_t AM_View_MultiXY::hitHandle(const vec2& point)
{
    const std::vector<std::int32_t> order = getDrawOrder();
    const float r = handleRadius;
    std::int32_t nearest = -1;
    // Gives small handles a wider catch area: with a radius of 10, a press less than 14 pixels
    // from the centre still counts if it is inside no handle.
    float nearestDistance = 1.4f * r;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        const std::int32_t i = *it;
        if (!allowHandleDrag[i]) continue;
        const vec2 c = handleCentre(i);
        const float d = std::hypot(point.x - (bounds.x + c.x), point.y - (bounds.y + c.y));
        // A direct hit ends the search, whereas a near miss is only remembered. A lower handle
        // pressed at 8 pixels thus wins over an upper one that is 12 pixels away.
        if (d <= r) return i;
        if (d < nearestDistance)
        {
            nearestDistance = d;
            nearest = i;
        }
    }
    return nearest;
}

void AM_View_MultiXY::focusSingleHandle()
{
    // Handles that are switched off count too; with none or several draggable handles the choice
    // would be ambiguous and the focus stays as it was.
    std::int32_t only = -1, count = 0;
    for (std::int32_t i = 0; i < kHandles; ++i)
        if (getHandleState(i) != kAbsent && allowHandleDrag[i])
        {
            only = i;
            ++count;
        }
    if (count == 1) focusHandle(only);
}

bool AM_View_MultiXY::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    if (!topLevel) return AM_ViewControl::buildEditMenu(point, false);
    // The name goes in before the base adds its entries, and the base is called with topLevel
    // false because the popup is begun and run here.
    viewMan->beginPopupMenu(this, point, kEditMenuKind);
    viewMan->addPopupItem(0, 0, getName(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
    AM_ViewControl::buildEditMenu(point, false);
    return viewMan->runMenu(0);
}

bool AM_View_MultiXY::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                         const AM_MenuEntry& entry)
{
    if (entry.id == 0) return true;
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

bool AM_View_MultiXY::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (modifiers & AM_Modifier::Secondary)
    {
        // The focus is settled before the menu is built, so a pad with a single draggable handle
        // has it focused when its entries appear.
        focusSingleHandle();
        AM_Menu::Menu menu(viewMan);
        buildContextMenu(menu);
        if (viewMan && !menu.empty()) viewMan->showMenuAt(point, 0, menu);
        return true;
    }
    const std::int32_t hit = hitHandle(point);
    // A press that hits nothing starts no drag, and one on a switched-off handle changes neither
    // focus nor values; in both cases dragging stays unset and later moves are ignored.
    if (hit < 0)
        focusSingleHandle();
    else if (getHandleState(hit) != kOff)
    {
        focusHandle(hit);
        const bool fine = (modifiers & kMultiXYFine) != 0;
        draggedHandle = hit;
        // The centre and both values are taken before any movement, since the drag measures from
        // the state at the press.
        downHandle = handleCentre(hit);
        across.begin(point, portValue(xPort(hit)), fine);
        up.begin(point, portValue(yPort(hit)), fine);
        dragging = true;
    }
    invalidate();
    return true;
}

void AM_View_MultiXY::dragHandleTo(const vec2& point)
{
    if (!dragging) return;
    const std::int32_t i = draggedHandle;
    float vx, vy;
    // The fine flag is fixed at the press. A fine drag follows the stored start values, while a
    // normal one places the handle directly under the pointer.
    if (across.fine)
    {
        vx = across.following(point);
        vy = up.following(point);
    }
    else
    {
        const float g = axisMargin();
        const float xmin = getMinValue(xPort(i)), xmax = getMaxValue(xPort(i));
        const float ymin = getMinValue(yPort(i)), ymax = getMaxValue(yPort(i));
        // Inverts handleCentre while keeping the grip offset, so the handle doesn't jump to the
        // pointer. With a pad at x 200, 128 wide, margin 10 and the handle at 64, a press at 267
        // gives an offset of 203; dragging to 294 puts the centre at 91, and (91 - 10) / 108 is
        // 0.75 of the range.
        vx = xmin + (xmax - xmin) * (point.x - (across.anchor.x - downHandle.x) - g) / (bounds.width - 2 * g);
        vy = ymin +
             (ymax - ymin) * (1.0f - (point.y - (up.anchor.y - downHandle.y) - g) / (bounds.height - 2 * g));
    }
    setHandleValues(i, vx, vy);
    invalidate();
}

AM_DragResult AM_View_MultiXY::playMouseDrag(const vec2& point)
{
    dragHandleTo(point);
    return AM_DragResult::KeepPointer;
}

void AM_View_MultiXY::playMouseUp(const vec2& point)
{
    // The release point is applied while dragging is still true; clearing the flag first would
    // make dragHandleTo return without using it.
    dragHandleTo(point);
    dragging = false;
}

void AM_View_MultiXY::setHandleValues(std::int32_t i, float vx, float vy)
{
    // The comparisons are arranged so that a NaN fails the first one and becomes the minimum,
    // where std::clamp would let it through.
    auto clamped = [](float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; };
    vx = clamped(vx, getMinValue(xPort(i)), getMaxValue(xPort(i)));
    vy = clamped(vy, getMinValue(yPort(i)), getMaxValue(yPort(i)));
    // Values are whole numbers except in a fine drag, which keeps hundredths: 63.456 is sent as 63
    // or as 63.46. The dragging test is needed because across.fine keeps its setting after the
    // drag has ended.
    const float r = dragging && across.fine ? 100.0f : 1.0f;
    vx = roundedTo(vx, r);
    vy = roundedTo(vy, r);
    setAndSendParameterValue(xPort(i), &vx);
    setAndSendParameterValue(yPort(i), &vy);
    if (!viewMan) return;
    AM_InfoLine* line = viewMan->getInfoLine(0);
    if (!line) return;
    const AM_ParamInfo* px = getParamInfo(xPort(i));
    const AM_ParamInfo* py = getParamInfo(yPort(i));
    const std::string name = combineAxisNames(px ? px->shortName : "", py ? py->shortName : "");
    // Cut to one less than the capacity, which leaves room for the terminating zero; the value
    // text below is treated the same way.
    line->setNameText(name.substr(0, AM_InfoLine::kTextCapacity - 1).c_str());
    const std::string value = signedMagnitude(vx) + "/" + signedMagnitude(vy);
    line->setValueText(value.substr(0, AM_InfoLine::kTextCapacity - 1).c_str());
    line->secondaryText[0] = 0;
    viewMan->setInfoLineState(0, 1);
}

std::string AM_View_MultiXY::combineAxisNames(const std::string& a, const std::string& b)
{
    const std::string A = upperCased(a), B = upperCased(b);
    const auto [baseA, numberA] = splitTrailingNumber(A);
    const auto [baseB, numberB] = splitTrailingNumber(B);
    // Equal trailing numbers are shown once, at the end. They are compared as text, so "CUT1" and
    // "RES01" don't match here.
    if (!numberA.empty() && numberA == numberB) return baseA + "/" + baseB + " " + numberA;
    std::size_t k = 0;
    while (k < A.size() && k < B.size() && A[k] == B[k])
        ++k;
    // Names that differ only in their ending share the common part: "FilterX" and "FilterY" give
    // "FILTER X/Y", "LFO1" and "LFO2" give "LFO 1/2". Both remainders must be non-empty and of one
    // kind, all letters or all digits; otherwise, as for two identical names, the full names are
    // joined.
    if (k > 0 && k < A.size() && k < B.size())
    {
        const std::string restA = A.substr(k), restB = B.substr(k);
        if ((allOf(restA, std::isalpha) && allOf(restB, std::isalpha)) ||
            (allOf(restA, std::isdigit) && allOf(restB, std::isdigit)))
            return trimTrailingSeparators(A.substr(0, k)) + " " + restA + "/" + restB;
    }
    return A + "/" + B;
}

// The wheel moves the focus between handles and leaves their values alone.
void AM_View_MultiXY::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    const std::int32_t f = getFocusedHandle();
    const std::int32_t step = dy > 0 ? 1 : -1;
    // With no handle focused the walk starts as if from the last one.
    const std::int32_t from = f >= 0 ? f : (step > 0 ? kHandles - 1 : 0);
    // Adding kHandles keeps the remainder from going negative, so a step back from 0 gives 7. The
    // walk wraps once around and ends before it returns to its start. From handle 6 going up, with
    // 7 absent and 0 on, it skips 7 and stops at 0.
    for (std::int32_t i = (from + step + kHandles) % kHandles; i != from;
         i = (i + step + kHandles) % kHandles)
        if (getHandleState(i) == kOn)
        {
            // The first handle found on ends the walk even if it may not be dragged; the focus
            // then stays where it was.
            if (allowHandleDrag[i]) focusHandle(i);
            break;
        }
    invalidate();
}

void AM_View_MultiXY::playDoubleClick(const vec2& point, std::uint32_t)
{
    const std::int32_t i = hitHandle(point);
    if (i < 0 || getHandleState(i) == kOff) return;
    // Both undo records are made before the defaults are sent, while the parameters still hold
    // their old values.
    recordParameterUndo(xPort(i));
    recordParameterUndo(yPort(i));
    focusHandle(i);
    const AM_ParamInfo* px = getParamInfo(xPort(i));
    const AM_ParamInfo* py = getParamInfo(yPort(i));
    // The defaults take the same path as a drag, so they are clamped, rounded and shown on the
    // info line as well.
    setHandleValues(i, px ? px->defaultValue : 0.0f, py ? py->defaultValue : 0.0f);
}

void AM_View_MultiXY::buildContextMenu(AM_Menu::Menu& menu)
{
    if (allowDisable)
        for (std::int32_t i = 0; i < kHandles; ++i)
        {
            if (!portBound(statePort(i)) || getHandleState(i) == kAbsent) continue;
            // The state is captured when the menu is built, and the action sends its opposite, so
            // the check mark and the effect of the entry agree.
            const bool on = getHandleState(i) != kOff;
            AM_Menu::Action* a = menu.addAction("Enable XY" + std::to_string(i + 1),
                                                [this, i, on]
                                                {
                                                    const float v = on ? 0.0f : 1.0f;
                                                    setAndSendParameterValue(statePort(i), &v);
                                                });
            a->setFlags(a->getFlags() | AM_Menu::Action::kCheckable);
            a->setChecked(on);
        }
    const AM_ParamInfo* table = getParamInfo(kPortMenu);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!table || table->kindLow() != kParamKind_Complex || !vi) return;
    const auto* bytes =
        static_cast<const std::uint8_t*>(vi->getParameterValueComplex(getPort(kPortMenu)->parameter, false));
    // For this complex parameter maxValue serves as the block's size in bytes. Dividing by 32
    // counts whole entries only: 100 bytes give 3, and the last 4 are left unread. Testing for a
    // positive size first keeps a negative one from becoming a huge count.
    const std::size_t count =
        table->maxValue > 0 ? static_cast<std::size_t>(table->maxValue) / kMenuEntrySize : 0;
    if (bytes) addMenuTable(menu, bytes, count);
}

void AM_View_MultiXY::addMenuTable(AM_Menu::Menu& menu, const std::uint8_t* bytes, std::size_t count)
{
    // Holds the parents of the submenu being filled, innermost last, so that closing a level
    // returns to the menu that opened it.
    std::vector<AM_Menu::Menu*> open;
    AM_Menu::Menu* current = &menu;
    for (std::size_t e = 0; e < count; ++e)
    {
        const std::uint8_t* entry = bytes + e * kMenuEntrySize;
        std::uint32_t command;
        // Copied rather than read through a cast pointer, because the byte block carries no
        // promise of alignment for a 32-bit word.
        std::memcpy(&command, entry, sizeof command);
        if (command & kMenuEnd) break;
        // The text is read within its 28 bytes: the engine need not terminate a full one.
        const char* textStart = reinterpret_cast<const char*>(entry + 4);
        const std::string text(textStart, strnlen(textStart, kMenuTextSize));
        const bool literal = (command & kMenuLiteral) != 0;
        // The separator flag takes precedence over the submenu flag. The closing count below is
        // applied after the entry is added, whatever its kind, so the last item of a submenu can
        // carry the count that closes it.
        if (command & kMenuSeparator)
            current->addSeparator();
        else if (command & kMenuOpensSub)
        {
            open.push_back(current);
            current = current->newSubMenu(text, literal);
        }
        else
            current->addAction(text, literal, [this, command, text] { callCommand(command, text); });
        // Closing stops at the top menu, whatever count the entry gives.
        for (std::uint32_t c = (command >> kMenuCloseShift) & kMenuCloseMask; c > 0 && !open.empty(); --c)
        {
            current = open.back();
            open.pop_back();
        }
    }
}

void AM_View_MultiXY::callCommand(std::uint32_t command, const std::string& text)
{
    // Number and argument are split out for the log messages only; the engine receives the whole
    // word, flags included.
    const std::uint32_t number = command & 0xFF, argument = command >> 16;
    const AM_ParamInfo* p = getParamInfo(kPortCommand);
    if (!p)
        logFormatted("ERROR:[callCommand] Control '{}' called for Command {}:{}:'{}', but port not set.",
                     getName(), number, argument, text);
    else if (p->kindLow() != kParamKind_Complex)
        logFormatted(
            "ERROR:[callCommand] Control '{}' called for Command {}:{}:'{}', but connected parameter "
            "is not complex.",
            getName(), number, argument, text);
    else if (const auto size = static_cast<std::int32_t>(p->maxValue);
             size != static_cast<std::int32_t>(kMultiXYCommandSize))
        logFormatted(
            "ERROR:[callCommand] Control '{}' called for Command {}:{}:'{}', size of complex parameter "
            "is {}, expected {}.",
            getName(), number, argument, text, size, static_cast<std::int32_t>(kMultiXYCommandSize));
    else
    {
        // Reached only when the connected parameter is complex and exactly four bytes long, so the
        // receiver's block and this buffer agree in size; the bytes are in the machine's own
        // order.
        std::uint8_t word[kMultiXYCommandSize];
        std::memcpy(word, &command, sizeof word);
        setAndSendParameterValue(kPortCommand, word);
    }
}

void AM_View_MultiXY::draw(AM_Context& context)
{
    AM_Graphic* background = nullptr;
    const std::int32_t f = getFocusedHandle();
    // The focused background is used only while the focused handle reports kFocused; if the skin
    // has no such graphic, the plain one is drawn.
    if (f >= 0 && getHandleState(f) == kFocused) background = getGraphic(1);
    if (!background) background = getGraphic(0);
    if (background) background->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    const float r = handleRadius;
    for (const std::int32_t i : getDrawOrder())
    {
        // handleCentre is relative to the pad, so the pad's origin is added before painting, just
        // as hitHandle does before measuring.
        const vec2 c = handleCentre(i);
        const vec2 centre{bounds.x + c.x, bounds.y + c.y};
        // The image is painted into a square of twice the radius, so what is seen matches the area
        // that hitHandle treats as a direct hit.
        if (AM_Graphic* g = getGraphic(2 + i))
            g->paint(context, {centre.x - r, centre.y - r, 2 * r, 2 * r}, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
        else
        {
            if (AM_Colour* colour = getColour(i))
                context.setColour(colour);
            else
                context.setColourRGBAf(254.0f / 255.0f, 127.0f / 255.0f, 156.0f / 255.0f, 1.0f);
            context.fillCircle(centre, r);
        }
    }
}
