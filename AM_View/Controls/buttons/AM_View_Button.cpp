/*
 * Implements a button that switches a parameter between two values, shows or hides a pane, runs a
 * GUI action and triggers bound button actions, in any combination. A press enters playMouseDown,
 * which sends the new value through the value port; values coming back through setParameterValue
 * update the face, the slaves and the client pane. A slave sends its own onValue to its master's
 * parameter and takes its state from the master, so several slaves work as a choice of one. The
 * timer drives blinking, the minimum hold of a push button and the watch on a pane closed
 * elsewhere. The pointers to pane, master and menu delegate are not owned and are cleared when
 * their control is deleted.
 */
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/control/AM_Modifiers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kButtonIntKinds[] = {kParamKind_Int};
const std::int32_t kButtonMenuKinds[] = {2052};
// The value and mirror ports take integer parameters. The count of three is repeated in the
// constructor's declareResources call.
const AM_ViewPortDefinition kButtonPorts[] = {{0, "Button Value", 1, kButtonIntKinds},
                                              {1, "Mirror Value", 1, kButtonIntKinds},
                                              {2, "Context Menu", 1, kButtonMenuKinds}};
const AM_Name32 kButtonColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text"),
                                    AM_Name32("BackgroundHilite"), AM_Name32("TextHilite")};
const AM_Name32 kButtonGraphics[] = {AM_Name32("ButtonBackground"), AM_Name32("ButtonForeGround"),
                                     AM_Name32("ButtonONGraphic"), AM_Name32("ButtonOFFGraphic")};
// Positions in kButtonColours; both must change together.
enum ButtonColour : std::int32_t
{
    kBackground,
    kBorder,
    kText,
    kBackgroundHilite,
    kTextHilite,
};
// Positions in kButtonGraphics, in the same order.
enum ButtonGraphic : std::int32_t
{
    kGraphicBackground,
    kGraphicForeground,
    kGraphicOn,
    kGraphicOff,
};
// Every layer bit set: updateClientPane shows or hides the pane in all layers at once.
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// Only these two spellings count as yes; "yes", "1" and null read as no.
bool buttonIsYes(const char* v)
{
    return v && (std::strcmp(v, "Yes") == 0 || std::strcmp(v, "YES") == 0);
}

// The steady clock never jumps when the system time is changed, so the blink periods stay even.
std::uint64_t steadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Cuts the text to fit and always terminates it, so the target must hold kTextCapacity bytes. Null
// gives an empty caption.
void copyText(char* target, const char* text)
{
    std::snprintf(target, AM_View_Button::kTextCapacity, "%s", text ? text : "");
}
} // namespace

AM_View_Button::AM_View_Button(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 3, kButtonPorts, 0, nullptr, 5, kButtonColours, 4, kButtonGraphics, false);
    setDefaultName(getObjectId());
}

// Gives both states the same caption. An action code of 0 means the button has no GUI action.
void AM_View_Button::configure(std::uint32_t actionCode, const char* text, bool push)
{
    copyText(offText, text);
    copyText(onText, text);
    pushOnly = push ? 1 : 0;
    actionId = actionCode;
}

// A port without a bound parameter holds a negative index.
bool AM_View_Button::hasParameter(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0;
}

// Only the value port changes the button's own state; sending to the mirror port leaves the face
// as it is.
void AM_View_Button::sendValue(std::int32_t port, float v)
{
    if (port == kValuePort) value = v;
    setAndSendParameterValue(port, &v);
}

// The value travels as an integer, so a fraction is cut off: 0.75 arrives as 0.
void AM_View_Button::sendToMaster(float v)
{
    // The slaves hear the master's value through the view host, the master included.
    notifyBoss(kKindControl, kMsg_MasterValue, static_cast<std::int32_t>(v), nullptr);
}

// Looks for the control that offers the action so the two are bound together, which lets
// receiveMessage forget the action when that control is deleted. An action that no control lists
// is bound without an owner.
void AM_View_Button::addAction(View_ButtonAction* action)
{
    if (!action) return;
    const AM_ViewControl* owner = nullptr;
    for (const Available& a : listAvailableActions(viewMan ? viewMan->getRootControl() : nullptr))
        if (a.action == action) owner = a.control;
    bind(action, owner);
}

std::int32_t AM_View_Button::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                            void* data)
{
    const std::int32_t result = AM_ViewControl::receiveMessage(sender, message, argument, data);
    if (message == kMsg_ControlDeleted)
    {
        // The deleted control's own parts are gone already: only its address is compared.
        const auto* deleted = dynamic_cast<AM_ViewControl*>(sender);
        // Nothing is left to compare for a sender that is not a view control, and the button's own
        // deletion needs no clearing.
        if (!deleted || deleted == this) return result;
        if (static_cast<const AM_ViewControl*>(clientPane) == deleted)
        {
            clientPane = nullptr;
            // Ends the watch with the pane, or the next tick would take the missing pane for a
            // closed one and reset the value.
            paneWatch = false;
        }
        if (static_cast<const AM_ViewControl*>(master) == deleted) master = nullptr;
        // The delegate has a type of its own, so it is cast to the control type before the
        // addresses are compared.
        if (menuDelegate && dynamic_cast<const AM_ViewControl*>(menuDelegate) == deleted)
            menuDelegate = nullptr;
        forgetProviderControl(deleted);
        return result;
    }
    // Only the button's own master counts. The value is taken over for display and not sent on, so
    // no echo arises.
    if (message == kMsg_MasterValue && master && sender == master)
    {
        value = static_cast<float>(argument);
        invalidate();
    }
    // With the skin set up, the pane is brought in line with the value the button already holds.
    if (message == kMsg_SkinSetUp && hasParameter(kValuePort)) updateClientPane();
    return result;
}

bool AM_View_Button::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kValuePort && parameter)
    {
        // A toggle switches back to the parameter's minimum. The bounds also limit onValue in the
        // property list, for this button and for its slaves.
        offValue = parameter->minValue;
        maxValue = parameter->maxValue;
        thirdValue = parameter->defaultValue;
        const AM_ParameterPort* own = getPort(kValuePort);
        // The value names are listed only when no special converter turns the value into text.
        if (!own || !own->converter || own->converter->name() == "generic")
            valueStrings = listParameterValueStrings(*parameter);
    }
    // The mirror shows values the same way as the main port, so the value port's converter has to
    // be set before the mirror is connected.
    if (port == kMirrorPort && parameter)
        if (AM_ParameterPort* own = getPort(kValuePort); own && own->converter)
            if (AM_ParameterPort* mirror = getPort(kMirrorPort)) mirror->converter = own->converter;
    return AM_ViewControl::connectParameterPort(port, parameter);
}

// Ignores the mirror port, so changes to the mirrored parameter do not alter the button. A null
// value keeps the present one but still refreshes slaves and pane.
std::int32_t AM_View_Button::setParameterValue(std::int32_t port, const void* v)
{
    if (port != kValuePort) return 0;
    if (v) value = *static_cast<const float*>(v);
    const std::int32_t result = AM_ViewControl::setParameterValue(port, v);
    if (isMaster) sendToMaster(value);
    updateClientPane();
    return result;
}

// No pane counts as not shown.
bool AM_View_Button::paneShown() const
{
    return clientPane && clientPane->isVisible(false);
}

void AM_View_Button::updateClientPane()
{
    if (!clientPane) return;
    // Requests a repaint before and after the change, so the area is redrawn both when the pane
    // appears and when it goes.
    clientPane->invalidate();
    // Any value but 0 shows the pane.
    const bool show = value != 0.0f;
    clientPane->setVisibleInLayers(show, kAllLayers, false);
    clientPane->notifyBoss(kKindControl, kMsg_LayerChanged, clientPane->getCurrentLayer(), nullptr);
    // A pane drawn above the others comes to the front.
    if (show && viewMan && viewMan->overlayIndex(clientPane) >= 0)
    {
        viewMan->removeOverlay(clientPane);
        viewMan->addOverlay(clientPane, true, 0);
    }
    clientPane->invalidate();
}

void AM_View_Button::logUndoHistory(AM_ViewMan& vm)
{
    AM_UndoHistory& history = vm.getUndoHistory();
    AM_STD::logText("=== UNDO HISTORY ===");
    if (const AM_UndoObject* open = history.getOpenStep())
        AM_STD::logPrintf("Current Undo Object: %s (in progress)", open->getName());
    else
        AM_STD::logText("No current undo object in progress");
    std::int32_t index = 0;
    // Walks the steps and one level of children; deeper children are not logged.
    for (const AM_UndoObject* step = history.getFirstStep(); step;
         step = AM_UndoObject::nextOf(step), ++index)
    {
        AM_STD::logPrintf("[%d] %s (%s)", index, step->getName(), step->isDone() ? "undoable" : "redoable");
        std::int32_t child = 0;
        for (const AM_UndoObject* c = AM_UndoObject::firstChildOf(step); c;
             c = AM_UndoObject::nextOf(c), ++child)
            AM_STD::logPrintf("    [%d.%d] %s (%s)", index, child, c->getName(),
                              c->isDone() ? "undoable" : "redoable");
    }
    if (index > 0)
        AM_STD::logPrintf("Total undo entries: %d", index);
    else
        AM_STD::logText("Undo list is empty");
    AM_STD::logText("====================");
}

// Works on any control, not just a button. Returns false without a view manager or when the
// control adds no entries, so no empty menu opens.
bool AM_View_Button::showParameterMenu(AM_ViewControl& control, const vec2& point)
{
    AM_ViewMan* vm = control.getViewMan();
    if (!vm) return false;
    AM_Menu::Menu menu(vm);
    control.addAssignMenuItems(menu);
    control.addMidiLearnMenuEntries(menu);
    if (menu.empty()) return false;
    vm->showMenuAt(point, 0, menu);
    return true;
}

bool AM_View_Button::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    // The delegate is asked first. If it takes the click, its result is returned and nothing else
    // happens.
    if (menuDelegate)
    {
        bool result = false;
        if (menuDelegate->menuRequested(result, this, point, modifiers)) return result;
    }
    // A right click on an undo or redo button logs the history; on another button with a parameter
    // it opens the parameter's menu. Without either it goes on and acts like a normal press.
    if (modifiers & AM_Modifier::Secondary)
    {
        if ((actionId == kUndoAction || actionId == kRedoAction) && viewMan)
        {
            logUndoHistory(*viewMan);
            return false;
        }
        if (hasParameter(kValuePort))
        {
            showParameterMenu(*this, point);
            return false;
        }
    }
    if (isMaster) sendToMaster(onValue);
    if (master)
    {
        // The undo step is created before the new value is sent below. Meters, the kinds 6 to 255
        // and parameters flagged against plain undo get no step.
        if (viewMan && master->hasParameter(kValuePort))
        {
            const AM_ParamInfo* p = master->getParamInfo(kValuePort);
            const std::uint32_t kind = p ? p->kindLow() : 0;
            if (p && kind != kParamKind_Meter && !(kind >= 6 && kind <= 255) &&
                !(p->flags & (kParamNoUndo | kParamStateUndo)))
                viewMan->addUndo(
                    new AM_ViewControl_ParameterUndoPort(viewMan, "Change Parameter", kValuePort, master));
        }
        // The slaves hear the new value first, then the master stores and sends it. With slaves
        // whose onValue is 0, 1 and 2, a press on the last sends 2 through the master's port.
        master->sendToMaster(onValue);
        master->sendValue(kValuePort, onValue);
        master->showHint();
        invalidate();
        return false;
    }
    // Any value other than onValue switches on: with 0 as off and 1 as on, a value of 0.5 goes to
    // 1.
    const float next = value == onValue ? offValue : onValue;
    // The mirror is sent before the main value, and both get the same number.
    if (hasParameter(kMirrorPort)) sendValue(kMirrorPort, next);
    sendValue(kValuePort, next);
    if (!actionId) showHint();
    // The pane's real visibility has the last word over the toggled value, so that button and pane
    // agree.
    if (clientPane)
    {
        value = paneShown() ? 1.0f : 0.0f;
        updateClientPane();
    }
    if (actionId && viewMan)
    {
        // The on caption is the link action's argument, so changing that text changes what the
        // action receives. This path and the help one return before the bound actions and the push
        // handling.
        if (actionId == kLinkAction)
        {
            viewMan->executeGuiAction(actionId, onText, 0);
            return false;
        }
        if (actionId == kHelpAction)
        {
            // The menu answers only that it was shown: the button wants no release.
            showHelpMenu(point, modifiers);
            return false;
        }
        viewMan->executeGuiAction(actionId, nullptr, 0);
    }
    triggerActions();
    if (pushOnly)
    {
        // The push value is held for at least kPushTicks timer ticks, even if the mouse is
        // released at once. Returning true asks for the release, which playMouseUp needs.
        pushCountdown = kPushTicks;
        setTimerActive(true);
        return true;
    }
    // The timer has to run for a toggle with a pane, since timerTick notices when the pane is
    // closed by other means.
    if (clientPane) setTimerActive(true);
    return false;
}

// Only the value port goes back to offValue; the mirror port is not sent.
void AM_View_Button::releasePush()
{
    sendValue(kValuePort, offValue);
    showHint();
}

void AM_View_Button::playMouseUp(const vec2&)
{
    if (!pushOnly) return;
    // The sign of the countdown carries the state: above 0 the button is held within its minimum
    // time, below 0 it is already released and waiting. Released with 3 ticks left, it becomes -3
    // and the third tick sends the off value. At 0 the time is over and the release is immediate.
    if (pushCountdown <= 0)
        releasePush();
    else
        pushCountdown = -pushCountdown;
}

// Treats the second click of a fast pair as a full press. For a push button the release follows
// directly, and the countdown still keeps the value on for its minimum time.
void AM_View_Button::playDoubleClick(const vec2& point, std::uint32_t modifiers)
{
    if (playMouseDown(point, modifiers) && pushOnly) playMouseUp(point);
}

void AM_View_Button::timerTick()
{
    if (blinkFreq != 0.0f)
    {
        const std::uint64_t now = steadyMilliseconds();
        // Despite its name, blinkFreq is the length of one phase in seconds: 0.5 gives 500 ms lit
        // and 500 ms dark.
        const auto period = static_cast<std::int64_t>(blinkFreq * 1000.0f);
        // Below a millisecond there is no period to blink with: the button stays lit.
        if (now - blinkStamp > 10 && period > 0)
        {
            // The phase comes from the clock, not from a counter: at 1200 ms with a period of 500
            // the index is 2 and the phase 0, at 1500 it is 3 and the phase 1. Buttons with the
            // same setting therefore blink in step, and late ticks cause no drift.
            const std::int64_t index = static_cast<std::int64_t>(now) / period;
            if (index != lastBlinkIndex)
            {
                lastBlinkIndex = index;
                blinkPhase = static_cast<std::uint8_t>(index & 1);
                invalidate();
            }
            blinkStamp = now;
        }
    }
    if (pushCountdown > 0)
        --pushCountdown;
    else if (pushCountdown < 0 && ++pushCountdown == 0)
        releasePush();
    // The pane was visible at the last paint and is gone now, so the button switches its face off.
    // The parameter is not sent the new value.
    if (paneWatch && !paneShown())
    {
        AM_STD::logText("resetting button state because client pane is null / not visible");
        value = 0.0f;
        invalidate();
        paneWatch = false;
    }
}

void AM_View_Button::showHint(const float* shown)
{
    hintCache.clear();
    if (!viewMan) return;
    if (hasParameter(kValuePort))
    {
        const float v = shown ? *shown : value;
        showParameterValue(kValuePort, &v);
        // Without a converter the interface names the value the parameter holds, which a
        // slave or a released push button has not sent yet: the list names the one shown.
        const AM_ParameterPort* port = getPort(kValuePort);
        const AM_ParamInfo* p = getParamInfo(kValuePort);
        AM_InfoLine* line = viewMan->getInfoLine(0);
        if (port && !port->converter && p && line && line->owner == this)
        {
            // The list starts at the parameter's minimum: with a minimum of 1, the value 3 picks
            // index 2. The range is checked before the cast, so a value outside the list leaves
            // the line as it is.
            const float index = std::floor(v - p->minValue);
            if (index >= 0.0f && index < static_cast<float>(valueStrings.size()))
            {
                line->setValueText(valueStrings[static_cast<std::size_t>(index)].c_str());
                viewMan->showInfoLine(0);
            }
        }
        return;
    }
    AM_InfoLine* line = viewMan->getInfoLine(1);
    if (!line) return;
    std::string text;
    if (!actionId)
    {
        // With neither parameter nor action, only a pane gives something to show: the name of its
        // layer numbered onValue.
        if (!clientPane) return;
        const char* layer = clientPane->getLayerName(static_cast<std::int32_t>(onValue));
        text = layer ? layer : "";
    }
    else if (actionId == kHelpAction)
        text = "Info";
    else if (actionId == kRedoAction)
        text = "Redo";
    else if (actionId == kUndoAction)
        text = "Undo";
    else if (actionId == kLinkAction || actionId == AM_GuiActionCode("rpen") ||
             actionId == AM_GuiActionCode("rpvp"))
        return;
    else
        for (const AM_ViewMan::GuiAction& a : AM_ViewMan::getGuiActions())
            if (a.code == actionId) text = a.name;
    line->owner = this;
    // Named by the text on its face, as the player reads it.
    line->setNameText(isOn() && onText[0] ? onText : offText);
    line->setValueText(text.c_str());
    viewMan->showInfoLine(1);
    // Cut to what the line can hold; otherwise mouseExited would compare a long text with its
    // shortened copy and never clear it.
    hintCache = text.substr(0, AM_InfoLine::kTextCapacity - 1);
}

bool AM_View_Button::mouseEnter(const vec2&, const vec2&)
{
    const AM_ParamInfo* p = getParamInfo(kValuePort);
    // No hint for a parameter that forbids it on hovering, unless there are value names to show or
    // the button has an action.
    if (!actionId && p && (p->flags & kParamHint_NoHover) && valueStrings.empty()) return false;
    // A slave without an action shows its master's hint, because the master holds the parameter.
    if (master && !actionId)
        master->showHint();
    else
        showHint();
    return true;
}

void AM_View_Button::mouseExited(const vec2&, const vec2&)
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(1) : nullptr;
    // Clears the line only while it still shows this button's text, so a hint written since by
    // another control stays.
    if (!line || hintCache.empty() || hintCache != line->valueText) return;
    line->setNameText("");
    line->setValueText("");
    viewMan->showInfoLine(1);
    hintCache.clear();
}

void AM_View_Button::draw(AM_Context& context)
{
    // The state is read again at each paint, first from the pane and then from the master, so the
    // master wins if both are set. A visible pane also arms the watch in timerTick.
    if (clientPane)
    {
        paneWatch = paneShown();
        value = paneWatch ? 1.0f : 0.0f;
    }
    if (master) value = master->value;
    const bool on = isOn();
    if (AM_Graphic* g = getGraphic(kGraphicBackground))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Graphic* g = getGraphic(kGraphicForeground))
        g->paint(context, bounds, on ? 1.0f : 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Blinking affects only the on and off graphics; caption and colours follow the plain state. A
    // button that is off does not blink.
    const bool lit = blinkFreq == 0.0f ? on : on && blinkPhase == 1;
    if (AM_Graphic* g = getGraphic(lit ? kGraphicOn : kGraphicOff))
        g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Without a highlight colour the normal background serves both states.
    AM_Colour* fill =
        on && getColour(kBackgroundHilite) ? getColour(kBackgroundHilite) : getColour(kBackground);
    if (fill)
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kBorder))
    {
        context.setColour(border);
        // The half-unit inset keeps the one-unit border wholly inside the bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    // A button without a text colour draws no caption, even if a highlight colour is set.
    if (AM_Colour* text = getColour(kText))
    {
        // The caption has no font of its own: it takes the editor's default, never the one
        // the control drawn before it left in the context.
        context.setFont(nullptr);
        context.setFontSize(textSize);
        context.setColour(on && getColour(kTextHilite) ? getColour(kTextHilite) : text);
        AM_Rect r = bounds;
        r.y += textVOffset;
        context.drawText(on ? onText : offText, r, textHAlign, textVAlign);
    }
}

// A copy of a master becomes its slave, so copying a master several times builds a group. Copies
// of other buttons are left as the base class made them.
AM_ViewControl* AM_View_Button::clone(bool siblings, AM_ViewControl* parent, float dx, float dy)
{
    AM_ViewControl* copy = AM_ViewControl::clone(siblings, parent, dx, dy);
    if (auto* button = dynamic_cast<AM_View_Button*>(copy); button && isMaster)
    {
        button->isMaster = false;
        button->master = this;
    }
    return copy;
}

// Writes pane and master by name and the action code in hexadecimal, the forms setProperty reads
// back. Settings that are off or unset are left out.
void AM_View_Button::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    if (!file) return;
    if (clientPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", getName(),
                     clientPane->getName());
    if (master)
        std::fprintf(file, "\nPROPERTY control='%s' name='master' id='1' value='%s'", getName(),
                     master->getName());
    if (actionId)
        std::fprintf(file, "\nPROPERTY control='%s' name='ActionID' id='1' value='%X'", getName(), actionId);
    if (pushOnly) std::fprintf(file, "\nPROPERTY control='%s' name='PushOnly' id='1' value='YES'", getName());
    writeButtonActions(file);
}

bool AM_View_Button::attachClientPane(const char* paneName)
{
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    // A name that is not found, or belongs to something other than a pane, clears the pane
    // attached before.
    clientPane =
        root && paneName ? dynamic_cast<AM_View_Pane*>(findGuiObjectByName(root, paneName)) : nullptr;
    if (!clientPane)
        AM_STD::logPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...", getName(),
                          paneName ? paneName : "");
    return clientPane != nullptr;
}

// The base class handles the property first. Pane and master are looked up by name in the control
// tree, so they must already exist there. For blinkFreq only the timer is started here, and the
// exact text "0.00" leaves it alone.
void AM_View_Button::setProperty(const char* name, std::int32_t id, const char* v)
{
    AM_ViewControl::setProperty(name, id, v);
    if (!name || !v) return;
    AM_ViewControl* root = viewMan ? viewMan->getRootControl() : nullptr;
    const auto find = [root](const char* wanted)
    { return root ? dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, wanted)) : nullptr; };
    if (std::strcmp(name, "clientpane") == 0)
        attachClientPane(v);
    else if (std::strcmp(name, "master") == 0)
    {
        master = dynamic_cast<AM_View_Button*>(find(v));
        if (!master) AM_STD::logPrintf("WOOOPS... %s wants master %s, but it doesn't exist...", getName(), v);
    }
    else if (std::strcmp(name, "ActionID") == 0)
    {
        // A text that is not hexadecimal keeps the present action code.
        unsigned int c = 0;
        if (AM_STD::SScanf(v, "%X", &c) == 1) actionId = c;
    }
    else if (std::strcmp(name, "PushOnly") == 0)
        pushOnly = buttonIsYes(v) ? 1 : 0;
    else if (std::strcmp(name, "buttonAction") == 0)
        setButtonActionProperty(name, v, root);
    else if (std::strcmp(name, "blinkFreq") == 0 && std::strcmp(v, "0.00") != 0)
        setTimerActive(true);
}

std::int32_t AM_View_Button::describeProperties(AM_View_Property* records)
{
    // Appends three records after those of the base class, so the caller's array needs room for
    // them too.
    std::int32_t n = AM_ViewControl::describeProperties(records);
    records[n++] = yesNoProperty("isMaster", &isMaster, false);
    // A slave sends its onValue to the master's parameter, so the master's range applies: with a
    // master from 0 to 4, the slave can be set from 0 to 4.
    const float low = master ? master->offValue : offValue;
    const float high = master ? master->maxValue : maxValue;
    records[n++] = floatProperty("onValue", &onValue, low, high, 1.0f, 1.0f);
    records[n++] = floatProperty("blinkFreq", &blinkFreq, 0.0f, 1.0f, 1.0f, 0.1f);
    return n;
}

namespace
{
using AM_PopupEntries::checkFlags;

// Packs the item number together with the control-specific command; executeMenuCommand takes them
// apart again, the command from the low 16 bits and the item from the high 16.
std::int32_t buttonEntry(std::int32_t item)
{
    return AM_PopupEntries::command(AM_EditMenuCmd_ControlSpecific, item);
}
} // namespace

bool AM_View_Button::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    // Only the outermost call begins the menu here and runs it at the end. Called with topLevel
    // false, the method just adds its entries to the menu already begun, as the base class is
    // asked to do next.
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    const auto separator = [&vm] { AM_PopupEntries::addSeparator(vm); };
    separator();
    vm.addPopupItem(0, buttonEntry(kEntryPushOnly), "Push Only", nullptr, checkFlags(pushOnly != 0), nullptr);
    separator();
    const std::int32_t panes = vm.addSubMenu(0, "Attach Pane", nullptr, false);
    // The controls are notified with the sub-menu's number and the current pane, so the entries
    // come from them and not from this button.
    notifyAllControls(kMsg_MenuContainer, panes, clientPane);
    separator();
    vm.addGuiActionsToMenu(0, buttonEntry(kEntryGuiAction));
    separator();
    const std::int32_t actionsMenu = vm.addSubMenu(0, "Button Actions", nullptr, false);
    // Each entry carries its action as payload, and a tick marks the ones already bound.
    for (const Available& a : listAvailableActions(vm.getRootControl()))
        vm.addPopupItem(actionsMenu, buttonEntry(kEntryButtonAction), a.action->getQualifiedName().c_str(),
                        nullptr, AM_MenuEntry::kOwnedText | checkFlags(holdsAction(a.action)), a.action);
    separator();
    addControlTypeMenu(this, "Value To String", kCmdChooseContainer);
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_Button::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    // Unsigned, so that the shift below brings in zeros and not a sign.
    const auto word = static_cast<std::uint32_t>(entry.id);
    const auto command = static_cast<std::int32_t>(word & 0xFFFFu);
    const auto item = static_cast<std::int32_t>(word >> 16);
    // Help entries are accepted from any kind of menu, so they are tested before the edit menu's
    // kind.
    if (entryNumber != 0 && command == AM_EditMenuCmd_ControlSpecific && item >= kFirstHelpCommand &&
        item <= kLastHelpCommand)
        return executeHelpCommand(item, entry);
    if (kind == kEditMenuKind && entryNumber != 0)
    {
        if (command == AM_EditMenuCmd_ControlSpecific && item == kEntryGuiAction && entry.payload)
        {
            actionId = static_cast<const AM_ViewMan::GuiAction*>(entry.payload)->code;
            return true;
        }
        if (command == AM_EditMenuCmd_ControlSpecific && item == kEntryButtonAction && entry.payload)
        {
            auto* action = static_cast<View_ButtonAction*>(entry.payload);
            // The owner is searched again for the chosen action, as in addAction, so that the
            // binding can be dropped with its control.
            AM_ViewControl* owner = nullptr;
            for (const Available& a : listAvailableActions(viewMan ? viewMan->getRootControl() : nullptr))
                if (a.action == action) owner = a.control;
            toggleAction(action, owner);
            return true;
        }
        if (command == AM_EditMenuCmd_ControlSpecific && item == kEntryPushOnly)
        {
            pushOnly = pushOnly ? 0 : 1;
            return true;
        }
        // One command serves two sub-menus: an item other than 0 comes from "Value To String" and
        // sets the converter, item 0 sets the client pane. A null payload clears the setting. The
        // pane's payload must have been stored as an AM_ViewControl pointer, since a void pointer
        // can only be cast back to the type it came from.
        if (command == kCmdChooseContainer)
        {
            if (item)
            {
                if (AM_ParameterPort* p = getPort(kValuePort))
                    p->converter = static_cast<const AM_ValueToString::Converter*>(entry.payload);
            }
            else
                clientPane = dynamic_cast<AM_View_Pane*>(static_cast<AM_ViewControl*>(entry.payload));
            invalidate();
            return true;
        }
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// Offers the same choices as buildEditMenu, with callbacks in place of packed numbers. The
// callbacks hold this, so the button must outlive the menu.
void AM_View_Button::buildEditMenuItems(AM_Menu::Menu& menu)
{
    menu.addSeparator();
    menu.addAction("Push Only", [this] { pushOnly = pushOnly ? 0 : 1; })->setChecked(pushOnly != 0);
    menu.addSeparator();
    addAttachPaneMenuItem(this, menu, clientPane);
    menu.addSeparator();
    for (const AM_ViewMan::GuiAction& a : AM_ViewMan::getGuiActions())
    {
        // The code is copied into the callback, which runs after the loop has ended.
        const std::uint32_t c = a.code;
        menu.addAction(a.name, true, [this, c] { actionId = c; });
    }
    menu.addSeparator();
    addButtonActionsMenu(menu, viewMan ? viewMan->getRootControl() : nullptr);
    menu.addSeparator();
    addValueToStringMenuItem(this, menu);
}
