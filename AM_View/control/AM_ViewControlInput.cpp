// What every control does with the mouse, the wheel and the keys: play-mode gestures with
// their edit notices and undo steps, typed values, and in edit mode moving, resizing,
// cloning and deleting with undo.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/control/AM_ViewControl_StateUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/modulation/ModMatrix_Complete_Undo.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Typed characters stop at 10 while the buffer holds 16, so a minus sign put in front of a full
// entry still fits together with the terminator.
constexpr std::size_t kMaxTyped = 10;
constexpr std::size_t kEntryCapacity = 16;

// One typed value at a time in the whole process: a key that does not continue the entry
// starts a new one.
struct ValueEntry
{
    char text[kEntryCapacity] = {};
    // Tells whether the last key belonged to the entry. handleKeyEvent drops it at each key and
    // raises it again if the key is accepted; text left with it false is cleared at the next key.
    bool active = false;
    std::size_t length() const { return std::strlen(text); }
    void clear() { text[0] = 0; }
    // Does nothing once 15 characters are stored, so the text stays terminated.
    void append(char c)
    {
        const std::size_t n = length();
        if (n + 1 >= kEntryCapacity) return;
        text[n] = c;
        text[n + 1] = 0;
    }
};

ValueEntry& valueEntry()
{
    static ValueEntry entry;
    return entry;
}

// The modifiers must equal Alt exactly; Alt together with Shift is not a copy.
bool isCopy(std::int32_t code, std::uint32_t modifiers)
{
    return modifiers == AM_Modifier::Alt && (code == 'C' || code == 'c');
}
bool isPaste(std::int32_t code, std::uint32_t modifiers)
{
    return modifiers == AM_Modifier::Alt && (code == 'V' || code == 'v');
}

std::optional<std::string> clipboardText(AM_ViewMan& vm)
{
    AM_ViewClipboard* clipboard = vm.getClipboard();
    if (!clipboard) return std::nullopt;
    return clipboard->pasteText();
}

void copyText(AM_ViewMan& vm, const std::string& text)
{
    if (AM_ViewClipboard* clipboard = vm.getClipboard()) clipboard->copyText(text);
}

// Every distinct parameter of the control's ports, in port order.
template <class F>
void forEachDistinctParameter(AM_ViewControl& control, F&& f)
{
    // Two ports on the same parameter lead to one call, with the index of the first. Notices and
    // undo records are therefore not doubled.
    std::vector<std::int32_t> seen;
    for (std::int32_t i = 0; i < control.getNumPorts(); ++i)
    {
        const AM_ParamInfo* p = control.getParamInfo(i);
        if (!p || std::find(seen.begin(), seen.end(), p->ParamID) != seen.end()) continue;
        seen.push_back(p->ParamID);
        // The callback stops the walk by returning false, as mouseDown does once a single record
        // covers everything.
        if (!f(i, *p)) return;
    }
}

// Expects a value from kindLow(): 0 to 2, 4 and 5 pass, while 3 and anything above 5 do not.
bool isUndoableKind(std::uint32_t t)
{
    return t <= 2 || t == 4 || t == 5;
}

// A matrix module's source or one of its slot targets: changing it rewires the matrix,
// which the engine may answer by moving other slots, so the whole matrix is recorded.
bool isMatrixRouting(AM_View_Interface& vi, const AM_ParamInfo& p)
{
    // Compares by ParamID and goes through all slots of each module. A source or target that is
    // missing is passed over.
    for (const AM_ModMatrixModule& m : vi.getModMatrixModel().getModules())
    {
        const AM_ParamInfo* source =
            m.getModuleParameter(static_cast<std::int32_t>(AM_ModMatrixModuleParam::Source));
        if (source && source->ParamID == p.ParamID) return true;
        for (std::int32_t slot = 0; slot < m.numSlots; ++slot)
            if (const AM_ParamInfo* dest =
                    m.getSlotParameter(static_cast<std::int32_t>(AM_ModMatrixSlotParam::Dest), slot);
                dest && dest->ParamID == p.ParamID)
                return true;
    }
    return false;
}
} // namespace

// Points into the shared entry, so the text changes with the next key; copy it to keep it.
const char* AM_ViewControl::getValueEntryText()
{
    return valueEntry().text;
}

bool AM_ViewControl::hasComplexPort()
{
    for (std::int32_t i = 0; i < numPorts; ++i)
        if (const AM_ParamInfo* p = getParamInfo(i); p && p->kindLow() == kParamKind_Complex) return true;
    return false;
}

// --- keys ---------------------------------------------------------------------------------

bool AM_ViewControl::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    // Returns true when the key was used. Reference parameters take just Backspace, copy and
    // paste; integers with value names are matched by name; the remaining numbers are typed digit
    // by digit. Values are sent for the focused port, and a typed entry is sent on Return.
    ValueEntry& entry = valueEntry();
    // A name that no entry matches starts again from the key that broke it.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (!entry.active) entry.clear();
        // Each key is first assumed to end the entry. The paths that continue it set the flag
        // again, so any early return below also drops what was typed.
        entry.active = false;
        AM_STD::logPrintf("inCharCode %d (%X)", code, static_cast<unsigned>(code));
        if (code == ' ' || numPorts == 0) return false;
        const AM_ParamInfo* p = getParamInfo(focusedPort);
        if (!p || !viewMan) return false;
        AM_ViewMan& vm = *viewMan;
        const std::uint32_t t = p->kindLow();
        // One undo step for a run of key changes, until the history commits it.
        auto keyUndo = [&]
        {
            if (vm.isKeyUndoPending()) return;
            recordParameterUndo(focusedPort);
            vm.setKeyUndoPending(true);
        };
        auto send = [&](float value, bool undo)
        {
            // The record has to be made before the value is sent, or it would hold the new value
            // instead of the old one.
            if (undo) keyUndo();
            setAndSendParameterValue(focusedPort, &value);
        };
        auto showEntry = [&](const char* name, const char* value)
        {
            if (AM_InfoLine* line = vm.getInfoLine(0))
            {
                line->owner = nullptr;
                line->setNameText(name);
                line->setValueText(value);
            }
            vm.showInfoLine(0);
            invalidate();
        };
        const float value = getValue(focusedPort);

        if (t == kParamKind_ParamRef)
        {
            if (p->flags & kParamNoKeys) return false;
            if (code == AM_KeyCode::Backspace)
            {
                // A reference below 1 means no target, which copy writes as "none".
                send(-1.0f, true);
                return true;
            }
            if (isCopy(code, modifiers))
            {
                const auto n = static_cast<std::int32_t>(std::lround(value));
                std::string text = "none";
                if (n >= 1)
                {
                    AM_View_Interface* vi = vm.getViewInterface();
                    // The value is the ParamID of the parameter referred to, the same number that
                    // paste sends.
                    const AM_ParamInfo* target = vi ? vi->getParamInfo(n, false) : nullptr;
                    if (!target)
                    {
                        AM_STD::logPrintf("Ouch! Param == nullptr");
                        return false;
                    }
                    const AM_ModuleTableEntry* module = vi->getModuleInfo(target->ownerIndex);
                    if (!module)
                    {
                        AM_STD::logPrintf("Ouch! ModuleInfo == nullptr");
                        return false;
                    }
                    char buffer[128];
                    // The precision stops at the array size, so a name that fills its array
                    // without a terminator is not read past its end. This relies on both members
                    // being arrays; with pointers, sizeof would give the pointer's size.
                    std::snprintf(buffer, sizeof buffer, "%.*s:%.*s",
                                  static_cast<int>(sizeof module->shortName), module->shortName,
                                  static_cast<int>(sizeof target->longName), target->longName);
                    text = buffer;
                }
                copyText(vm, text);
                return true;
            }
            if (isPaste(code, modifiers))
            {
                std::string text = clipboardText(vm).value_or("").substr(0, 30);
                // The search starts at the second character, so a leading colon belongs to the
                // module name. "Osc1:Pitch" splits into "Osc1" and "Pitch"; without a colon the
                // whole text is the module and the parameter name is empty.
                const std::size_t colon = text.size() > 1 ? text.find(':', 1) : std::string::npos;
                const std::string module = text.substr(0, colon);
                const std::string name = colon == std::string::npos ? std::string() : text.substr(colon + 1);
                AM_View_Interface* vi = vm.getViewInterface();
                const AM_ParamInfo* found = vi ? vi->findParameter(module.c_str(), name.c_str()) : nullptr;
                if (!found) return false;
                send(static_cast<float>(found->ParamID), true);
                return true;
            }
            return false;
        }
        if (t > kParamKind_Float || (p->flags & kParamNoKeys)) return false;

        const float lo = p->minValue;
        const float hi = p->maxValue;
        // std::clamp needs its limits in order, and a parameter may run backwards: a minimum of 1
        // and a maximum of 0 still clamp to the range 0 to 1.
        auto clamp = [&](float v) { return std::clamp(v, std::min(lo, hi), std::max(lo, hi)); };

        if (t == kParamKind_Int)
            if (const AM_NamedValueList* names = getPortValueNames(focusedPort))
            {
                if (isCopy(code, modifiers))
                {
                    const auto n = static_cast<std::int32_t>(std::lround(value));
                    // Looked up by the entry's index field, not by its position, since the two
                    // need not agree.
                    const auto it = std::find_if(names->entries.begin(), names->entries.end(),
                                                 [n](const AM_NamedValueEntry& e) { return e.index == n; });
                    if (it != names->entries.end())
                    {
                        copyText(vm, it->name);
                        return true;
                    }
                    AM_STD::logPrintf("can't get value for this control");
                }
                if (isPaste(code, modifiers))
                    if (const std::optional<std::string> text = clipboardText(vm))
                    {
                        // The text need not match exactly, because the closest name is taken. With
                        // no match the value stays, but the key still counts as used.
                        if (const AM_NamedValueEntry* e = AM_Menu::findClosestSourceName(*names, *text))
                            send(static_cast<float>(e->index), true);
                        return true;
                    }
                if (code == AM_KeyCode::Return || code == AM_KeyCode::Enter)
                {
                    // With nothing typed, Return is left unused here, unlike for plain numbers,
                    // where it restores the default.
                    if (entry.length() == 0) return false;
                    const AM_NamedValueEntry* e = AM_Menu::findClosestSourceName(*names, entry.text);
                    entry.active = false;
                    if (e) send(clamp(static_cast<float>(e->index)), true);
                    return true;
                }
                if (code == AM_KeyCode::Backspace)
                {
                    send(p->defaultValue, true);
                    return true;
                }
                if (code < 33 || code > 127) return false;
                AM_STD::logPrintf("oh the char! - %d -> '%s'", static_cast<int>(entry.length()), entry.text);
                const std::size_t n = entry.length();
                // A sign as the first key steps the value by one from its whole part and does not
                // start an entry.
                if (n == 0 && (code == '+' || code == '-'))
                {
                    const float step = code == '+' ? 1.0f : -1.0f;
                    send(clamp(std::trunc(value) + step), true);
                    invalidate();
                    return true;
                }
                // Within an entry, a sign or a character beyond the tenth is not added; the text
                // stays as it was and is matched again.
                if (n == 0 || (n < kMaxTyped && code != '+' && code != '-'))
                    entry.append(static_cast<char>(code));
                if (entry.length() == 0) return true;
                const AM_NamedValueEntry* e = AM_Menu::findClosestSourceName(*names, entry.text);
                entry.active = true;
                // If "sa" fits a name but "saq" does not, the second pass clears the text and
                // tries "q" alone. That entry is one character long, so it either matches or shows
                // "?!?", and two passes are enough.
                if (!e)
                {
                    if (entry.length() > 1)
                    {
                        entry.active = false;
                        continue;
                    }
                    entry.active = false;
                    showEntry("Value", "?!?");
                    return true;
                }
                // Just a preview of the match; the parameter changes when Return is pressed.
                showEntry("Value", e->name.c_str());
                return true;
            }

        if (t == kParamKind_Int && (p->flags & kParamStepped) && (code == '+' || code == '-'))
        {
            // Steps skip the values the parameter's mask leaves out (a waveform list
            // restricted by the module's mode, say).
            const std::int32_t direction = code == '+' ? 1 : -1;
            // With 0, 1 and 4 allowed and a current value of 1, "+" passes over 2 and 3 and sends
            // 4. Running below 0 or above the maximum gives up and leaves the value alone.
            auto index = static_cast<std::int32_t>(std::lround(value));
            do
            {
                index += direction;
                if (index < 0 || static_cast<float>(index) > hi) return false;
            } while (!AM_ParamInfo::isMappedValue(*p, index));
            send(static_cast<float>(index), false);
            return true;
        }

        if (isCopy(code, modifiers))
        {
            char text[64];
            std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
            copyText(vm, text);
            return true;
        }
        if (isPaste(code, modifiers))
        {
            const std::string text = clipboardText(vm).value_or("");
            float pasted = 0.0f;
            // Text that does not begin with a number changes nothing, yet the key counts as used.
            if (std::sscanf(text.c_str(), "%f", &pasted) == 1) send(pasted, true);
            return true;
        }
        // For an integer, "12.7" is read as 12. An entry without a readable number, such as a lone
        // ".", counts as 0. The result is then clamped to the parameter's range.
        if ((code == AM_KeyCode::Return || code == AM_KeyCode::Enter) && entry.length() > 0)
        {
            float typed = 0.0f;
            if (t == kParamKind_Int)
            {
                int whole = 0;
                if (std::sscanf(entry.text, "%d", &whole) == 1) typed = static_cast<float>(whole);
            }
            else if (std::sscanf(entry.text, "%f", &typed) != 1)
                typed = 0.0f;
            entry.clear();
            send(clamp(typed), true);
            return true;
        }
        // Backspace does not delete a single character: it discards the entry and restores the
        // default, as Return does when nothing is typed.
        if (code == AM_KeyCode::Backspace || code == AM_KeyCode::Return || code == AM_KeyCode::Enter)
        {
            send(p->defaultValue, true);
            return true;
        }
        // The modifiers are compared exactly. Shift gives the fine step to floats, while an
        // integer with Shift still moves by 1; Control gives 10 for both.
        const float step = t == kParamKind_Float && modifiers == AM_Modifier::Shift ? 0.01f
                           : modifiers == AM_Modifier::Control                      ? 10.0f
                                                                                    : 1.0f;
        if (code == '+')
        {
            // Takes the minus off a typed number: "-5" becomes "5", and moving length() bytes
            // brings the terminator along. Without a minus, "+" steps the current value and the
            // entry is dropped.
            if (entry.length() >= 2 && entry.text[0] == '-')
                std::memmove(entry.text, entry.text + 1, entry.length());
            else
            {
                send(clamp(value + step), true);
                return true;
            }
        }
        else if (code == '-')
        {
            const std::size_t n = entry.length();
            if (n == 0)
            {
                send(clamp(value - step), true);
                return true;
            }
            // A second "-" removes the first, so the key switches the sign back and forth.
            if (entry.text[0] == '-')
                std::memmove(entry.text, entry.text + 1, n);
            else
            {
                // The sign goes in front; a full buffer loses its last character.
                const std::size_t keep = std::min(n, kEntryCapacity - 2);
                // For "12", both digits move one place to the right, the sign goes to position 0
                // and the terminator to position 3.
                std::memmove(entry.text + 1, entry.text, keep);
                entry.text[0] = '-';
                entry.text[keep + 1] = 0;
            }
        }
        else if (code == '.' || code == ',' || (code >= '0' && code <= '9'))
        {
            // A comma is stored as a point, so the number is later read with its fraction. Further
            // digits are ignored once ten characters are in, without ending the entry.
            if (entry.length() < kMaxTyped) entry.append(code == ',' ? '.' : static_cast<char>(code));
        }
        else
            return false;
        entry.active = true;
        AM_STD::logPrintf("%s", entry.text);
        showEntry("Number", entry.text);
        return true;
    }
    return true;
}

// Decides whether this control can take keys, judged by its first port, and discards a finished
// entry on the way. A parameter whose minimum equals its maximum has nothing to set and is
// refused.
bool AM_ViewControl::checkKeyFocus()
{
    if (!viewMan || !viewMan->getKeyControl()) return false;
    if (!valueEntry().active) valueEntry().clear();
    if (container || numPorts == 0) return false;
    const AM_ParamInfo* p = getParamInfo(0);
    if (!p) return false;
    const std::uint32_t t = p->kindLow();
    if ((t != kParamKind_Int && t != kParamKind_Float && t != kParamKind_ParamRef) ||
        (p->flags & kParamNoKeys))
        return false;
    return p->minValue != p->maxValue;
}

void AM_ViewControl::showFocusedValue()
{
    const AM_ParamInfo* p = getParamInfo(0);
    if (!p || (p->flags & kParamNoKeys)) return;
    const std::uint32_t t = p->kindLow();
    if (t != kParamKind_Int && t != kParamKind_Float && t != kParamKind_ParamRef) return;
    const float value = getValue(0);
    showParameterValue(0, &value);
}

// --- the wheel ------------------------------------------------------------------------------

void AM_ViewControl::beginWheelGesture()
{
    wheelGestureActive = true;
    // While a mouse gesture runs, its own notices and undo records are in force, so the wheel adds
    // none.
    if (mouseGestureActive || !takesMouseWheel || !viewMan) return;
    AM_View_Interface* vi = viewMan->getViewInterface();
    forEachDistinctParameter(
        *this,
        [&](std::int32_t, const AM_ParamInfo& p)
        {
            if (vi) vi->parameterEditGesture(p.ParamID, true);
            // Parameters kept out of undo still get the gesture notice above. The record is made
            // here, before the first wheel step changes the value.
            if (!(p.flags & kParamNoUndo) && isUndoableKind(p.kindLow()))
            {
                viewMan->addUndo(new AM_ViewControl_ParameterUndo(viewMan, "Wheel Parameter", &p, this));
                // The step stays open across the gesture's events; its end commits it.
                viewMan->setWheelUndoPending(true);
            }
            return true;
        });
}

void AM_ViewControl::endWheelGesture()
{
    if (wheelGestureActive && takesMouseWheel && viewMan)
    {
        AM_View_Interface* vi = viewMan->getViewInterface();
        // The ports are walked again instead of using a list from the start, so the notices pair
        // up as long as the ports keep their parameters during the gesture.
        forEachDistinctParameter(*this,
                                 [&](std::int32_t, const AM_ParamInfo& p)
                                 {
                                     if (vi) vi->parameterEditGesture(p.ParamID, false);
                                     return true;
                                 });
        viewMan->commitUndo();
    }
    wheelGestureActive = false;
}

void AM_ViewControl::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2&, bool)
{
    (void)dx;
    if (!enabled || !takesMouseWheel || dy == 0) return;
    // The wheel changes the first port's parameter, although the gesture covers the parameters of
    // all ports.
    const AM_ParamInfo* p = getParamInfo(0);
    if (!p || p->kindLow() > kParamKind_Float) return;
    const float range = p->maxValue - p->minValue;
    // A range of 0 to 1 gives 0.01 per unit of dy, or 0.001 with Shift. A reversed range makes the
    // step negative, so turning up still leads towards maxValue. Integers ignore both and move by
    // 1.
    float step = range / ((modifiers & AM_Modifier::Shift) ? 1000.0f : 100.0f);
    if (p->kindLow() == kParamKind_Int) step = 1.0f;
    const float next = std::clamp(getValue(0) + step * static_cast<float>(dy),
                                  std::min(p->minValue, p->maxValue), std::max(p->minValue, p->maxValue));
    setAndSendParameterValue(0, &next);
}

// --- the mouse ------------------------------------------------------------------------------

// The engine's "Presets" state before the press and, once the step is committed, after it.
// The editor refreshes every control on undo: any parameter may have changed.
AM_UndoObject* makeWholeSoundUndo(AM_ViewMan& vm, AM_View_Interface& vi)
{
    // The whole sound is the engine's "Presets" state and the preset its list shows: undo
    // puts both back, so the list never names a preset the engine no longer plays. The
    // list is looked up each time: the record may outlive it.
    auto capture = [&vi]
    {
        AM_ViewControl_StateUndo::State state;
        vi.getStateInfo(state.state, "Presets");
        const AM_View_Interface::PresetListAccess& access = vi.getPresetListAccess();
        if (ModulePresetList* list = vi.findModulePresetList("Presets"))
        {
            // The access functions may be unset; the name and extension then stay empty while the
            // sound state is still captured.
            if (access.currentPresetName) state.name = access.currentPresetName(*list);
            if (access.currentPresetExtension) state.extension = access.currentPresetExtension(*list);
        }
        return state;
    };
    auto restore = [&vi, &vm](const AM_ViewControl_StateUndo::State& state)
    {
        // The engine's state goes back first, and the preset list is then brought into line with
        // it.
        vi.setStateInfo(state.state.data(), static_cast<std::int32_t>(state.state.size()), "Presets", 0);
        const AM_View_Interface::PresetListAccess& access = vi.getPresetListAccess();
        if (ModulePresetList* list = vi.findModulePresetList("Presets"))
            if (access.applyFromEngine) access.applyFromEngine(*list, state.name, state.extension);
        vm.markPresetChanged();
        vm.requestParameterRefresh();
    };
    // capture() runs at once for the state before the press, and the function itself is handed
    // over for the state after it. Both functions hold vi and vm by reference, so these must
    // outlive the undo record.
    return new AM_ViewControl_StateUndo(capture(), capture, restore, nullptr);
}

bool AM_ViewControl::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    // A press ends a half-typed value; the next key starts afresh.
    valueEntry().active = false;
    mouseDownPoint = point;
    mouseDownModifiers = modifiers;
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (!isEditMode())
    {
        mouseGestureActive = true;
        AM_View_Interface* vi = vm.getViewInterface();
        forEachDistinctParameter(
            *this,
            [&](std::int32_t port, const AM_ParamInfo& p)
            {
                if ((p.flags & kParamEditNotice) && vi) vi->parameterEditGesture(p.ParamID, true);
                // Returning true moves on to the next port without a record for this one.
                if (p.flags & kParamNoUndo) return true;
                // A parameter that rewrites the whole sound is undone by the whole state; the
                // other ports' records would only restore part of it.
                if (p.flags & kParamStateUndo)
                {
                    if (vi) vm.addUndo(makeWholeSoundUndo(vm, *vi));
                    return false;
                }
                // The record taken here covers the whole matrix, so the walk ends and no
                // single-parameter record is added after it.
                if ((p.flags & (kParamStepped | 0x10000u)) && vi && isMatrixRouting(*vi, p))
                {
                    vm.addUndo(new ModMatrix_Complete_Undo(&vm));
                    return false;
                }
                if (isUndoableKind(p.kindLow()))
                    vm.addUndo(new AM_ViewControl_ParameterUndoPort(&vm, "Change Parameter",
                                                                    static_cast<std::uint32_t>(port), this));
                return true;
            });
        // Once the press is taken, the gesture stays open until mouseUp closes it. A disabled
        // control also returns true, but never reaches playMouseDown.
        if (!enabled || playMouseDown(point, modifiers)) return true;
        // Nobody took the press, so what mouseUp would do happens right away: the undo step is
        // committed, the notices are ended and the gesture flag is dropped.
        vm.getRuntime().runExecEntries(vm);
        vm.commitUndo();
        forEachDistinctParameter(*this,
                                 [&](std::int32_t, const AM_ParamInfo& p)
                                 {
                                     if ((p.flags & kParamEditNotice) && vi)
                                         vi->parameterEditGesture(p.ParamID, false);
                                     return true;
                                 });
        mouseGestureActive = false;
        return false;
    }

    controlFlags &= ~kDragModeMask;
    if (modifiers & AM_Modifier::Secondary)
    {
        vm.openEditMenu(this, point);
        return false;
    }
    if (controlFlags & kEditModeClickThru)
    {
        AM_STD::logPrintf("Achtung! AM_EditMode_ClickThru should not be sued by any Control. See comments in "
                          "AM_ViewTools.h!");
        playMouseDown(point, modifiers);
    }
    showBoundsInfo();
    // A locked control can still open the menu and show its bounds, as both come earlier, but it
    // starts no drag and records no undo.
    if (controlFlags & kFixed) return false;
    boundsAtMouseDown = bounds;
    // Head of the chain of selected controls. recordBoundsUndo follows nextSelected from here, so
    // one call records the whole selection.
    AM_ViewControl* first = vm.getSelection();
    if (!(controlFlags & kNotResizable) && vm.getShowResizeHandles())
    {
        // Ordered clockwise from the top left corner, with corners setting two edges. The order
        // has to match the handle numbers from hitTestResizeHandle.
        static constexpr std::uint32_t kHandleModes[8] = {
            kDragLeft | kDragTop,     kDragTop,    kDragTop | kDragRight,   kDragRight,
            kDragRight | kDragBottom, kDragBottom, kDragBottom | kDragLeft, kDragLeft};
        const std::int32_t handle = hitTestResizeHandle(bounds, point);
        if (handle >= 0 && handle < 8)
        {
            // Recorded before the drag begins, while the bounds are still the old ones.
            if (first) first->recordBoundsUndo("resize", 0, false, false);
            controlFlags |= kHandleModes[handle];
            return true;
        }
    }
    if (first) first->recordBoundsUndo("move", 1, false, false);
    controlFlags |= kDragMove;
    return true;
}

AM_DragResult AM_ViewControl::mouseDrag(const vec2& point)
{
    if (!isEditMode()) return enabled ? playMouseDrag(point) : AM_DragResult::KeepPointer;
    if (!viewMan) return AM_DragResult::KeepPointer;
    AM_ViewMan& vm = *viewMan;
    // Measured from the press and not from the last event, so rounding by the grid does not add up
    // over a long drag. With a start x of 100, a press at 10 and the pointer at 17, the target is
    // 107 before snapping.
    const vec2 d{point.x - mouseDownPoint.x, point.y - mouseDownPoint.y};
    AM_ViewControl* first = vm.getSelection();
    AM_ViewControl* target = first ? first : this;
    const bool withSelection = first != nullptr;
    const AM_Rect& start = boundsAtMouseDown;
    const AM_Rect& now = target->getBounds();
    const std::uint32_t mode = controlFlags & kDragModeMask;
    if (mode & kDragMove)
    {
        const vec2 p = vm.snapPoint(vec2{start.x + d.x, start.y + d.y});
        target->moveBy(p.x - now.x, p.y - now.y, false, withSelection);
    }
    else
    {
        const vec2 topLeft = vm.snapPoint(vec2{start.x + d.x, start.y + d.y});
        const vec2 bottomRight =
            vm.snapPoint(vec2{start.x + start.width + d.x, start.y + start.height + d.y});
        // The amounts say how far an edge moves outwards: a left edge going from 100 to 90 passes
        // 10, and one going to 105 passes -5.
        if (mode & kDragLeft) target->resizeBy(now.x - topLeft.x, 0.0f, 0.0f, 0.0f, withSelection);
        if (mode & kDragTop) target->resizeBy(0.0f, now.y - topLeft.y, 0.0f, 0.0f, withSelection);
        // Read again, since the left or top edge may just have moved, and the right and bottom
        // amounts depend on the present position and size.
        const AM_Rect& r = target->getBounds();
        if (mode & kDragRight)
            target->resizeBy(0.0f, 0.0f, bottomRight.x - (r.x + r.width), 0.0f, withSelection);
        if (mode & kDragBottom)
            target->resizeBy(0.0f, 0.0f, 0.0f, bottomRight.y - (r.y + r.height), withSelection);
    }
    if (AM_InfoLine* line = vm.getInfoLine(1))
    {
        line->owner = this;
        line->setNameText("Bounds");
        line->setValueText(formatBoundsText(bounds.x, bounds.y, bounds.width, bounds.height).c_str());
        vm.setInfoLineState(1, 1);
    }
    vm.showInfoLine(1);
    return AM_DragResult::KeepPointer;
}

void AM_ViewControl::mouseUp(const vec2& point)
{
    if (isEditMode())
    {
        controlFlags &= ~kDragModeMask;
        return;
    }
    if (!viewMan) return;
    if (enabled)
    {
        // Runs before the notices are ended, so a last value sent on release still falls inside
        // the gesture.
        playMouseUp(point);
        AM_View_Interface* vi = viewMan->getViewInterface();
        forEachDistinctParameter(*this,
                                 [&](std::int32_t, const AM_ParamInfo& p)
                                 {
                                     if ((p.flags & kParamEditNotice) && vi)
                                         vi->parameterEditGesture(p.ParamID, false);
                                     return true;
                                 });
    }
    // Done for a disabled control as well, because mouseDown set the flag and may have added undo
    // records before it looked at enabled.
    mouseGestureActive = false;
    viewMan->commitUndo();
}

void AM_ViewControl::doubleClick(const vec2& point, std::uint32_t modifiers)
{
    if (!enabled) return;
    // Set just for the duration of the call, so code reached from playDoubleClick can tell a
    // double click from a plain press.
    inDoubleClick = true;
    playDoubleClick(point, modifiers);
    inDoubleClick = false;
}

void AM_ViewControl::showBoundsInfo()
{
    if (!isEditMode() || !viewMan) return;
    if (AM_InfoLine* line = viewMan->getInfoLine(1))
    {
        line->owner = this;
        line->setNameText("Bounds");
        line->setValueText(formatBoundsText(bounds.x, bounds.y, bounds.width, bounds.height).c_str());
        viewMan->setInfoLineState(1, 0);
    }
    viewMan->showInfoLine(1);
}

// --- edit mode: undo records and cloning ------------------------------------------------------

void AM_ViewControl::recordBoundsUndo(const char* text, std::int32_t kind, bool children, bool siblings)
{
    // Kind 0 records a resize, 1 a move and 4 a deletion. Another kind adds no record but still
    // passes the call on.
    if (!viewMan) return;
    if (kind == 0 || kind == 1)
        viewMan->addUndo(new AM_ViewControl_BoundsUndo(this, text, kind == 0 ? 1 : 0));
    else if (kind == 4)
        viewMan->addUndo(new AM_ViewControl_DeleteUndo(text, this));
    // Just the first child is called; with siblings set to true it hands the call along its row,
    // and so the whole subtree is reached.
    if (children)
        if (AM_ViewControl* child = firstChildControl()) child->recordBoundsUndo(text, kind, true, true);
    if (siblings)
        if (AM_ViewControl* next = nextControl()) next->recordBoundsUndo(text, kind, children, true);
    // Follows the selection to its next member, without that control's children or siblings.
    if (nextSelected) nextSelected->recordBoundsUndo(text, kind, false, false);
}

void AM_ViewControl::connectClonePorts(AM_ViewControl& copy)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t mode = viewMan->getCloningMode();
    // Ports are paired by position, up to the shorter of the two lists. A source port without a
    // parameter leaves the copy's port untouched.
    for (std::int32_t i = 0; i < numPorts && i < copy.numPorts; ++i)
    {
        const AM_ParamInfo* source = getParamInfo(i);
        if (!source) continue;
        const AM_ParamInfo* target = nullptr;
        // Keeping the parameters takes precedence over the cloning mode. Otherwise the next module
        // is searched for the same short name, or the mode is added to the ParamID: 40 in mode 3
        // gives 43. Mode 0 finds no target, so the ports stay unconnected.
        if (viewMan->getCloneKeepsParameters())
            target = source;
        else if (mode == AM_ViewMan::kCloneNextModule)
            target = vi->findParameterInModule(source->ownerIndex + 1, source->shortName);
        else if (mode >= 1 && mode <= 16)
            target = vi->getParamInfo(source->ParamID + mode, false);
        if (target) copy.connectParameterPort(i, target);
    }
}

// Copies the control, its children and, through nextSelected, the rest of the selection. Without a
// parent the copy lands beside the original; with siblings true the controls after it are copied
// too, which is how a row of children is cloned. Returns null if the type has no factory or the
// factory fails.
AM_ViewControl* AM_ViewControl::clone(bool siblings, AM_ViewControl* parent, float dx, float dy)
{
    const AM_ControlTypeEntry* type = getTypeName();
    AM_ViewControl* home = parent ? parent : parentControl();
    if (!type || !type->factory || !viewMan) return nullptr;
    // Relative coordinates, because the factory places a control within its parent; the offset is
    // added once, here.
    const AM_Rect where{getRelativeX() + dx, getRelativeY() + dy, bounds.width, bounds.height};
    AM_ViewControl* copy = type->factory(viewMan, where);
    if (!copy) return nullptr;
    copy->setVisibleInLayers(visible, 0xFFFFFFFFu, false);
    copy->copyAppearanceFrom(this);
    if (home)
        home->addChildControl(copy, layerMask, true);
    else
        viewMan->addControl(copy, 0);
    // The copy keeps the selection mark the source gives up, so the copies become the selection.
    copy->controlFlags = controlFlags & ~kDragModeMask;
    copy->prototype = this;
    copy->setEditFlags(isEditable(), !isPersistent(), false);
    // Has to follow the copying of the flags, or the copy would lose the selection mark as well.
    controlFlags &= ~kSelected;
    copy->focusedPort = focusedPort;
    copy->takesMouseWheel = takesMouseWheel;
    connectClonePorts(*copy);
    // Children get no offset: their positions are relative to the copy, which has already been
    // shifted.
    if (AM_ViewControl* child = firstChildControl())
        if (!child->clone(true, copy, 0.0f, 0.0f))
            AM_STD::logPrintf("ERROR: couldn't clone child of %s", getName());
    // Called once the children are in place, so an override can work on the complete copy.
    cloned(copy);
    if (siblings)
        if (AM_ViewControl* next = nextControl()) next->clone(true, home, 0.0f, 0.0f);
    if (nextSelected)
    {
        // The link is read and then cut before the recursion, so the old selection chain is taken
        // apart as its members are copied. Each goes to its own parent with the same offset.
        AM_ViewControl* next = nextSelected;
        nextSelected = nullptr;
        next->clone(false, next->parentControl(), dx, dy);
    }
    return copy;
}
