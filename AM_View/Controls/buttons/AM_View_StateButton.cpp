/*
 * Draws a button from its current State and passes input on to delegates. receiveMessage() fills
 * the delegates still missing from the parent; the mouse, wheel and key handlers then forward to
 * them, and without a delegate an event ends here with a default result. draw() reads the look
 * through stateColour() and stateGraphic(), which give null for what is not set, so parts of the
 * look can be left out. The setters for state and text ask for no repaint; that is up to their
 * caller.
 */
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/control/AM_Modifiers.h"

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"

namespace AM_StateButton
{
Control::Control(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    // Nothing is declared to the base class, because the colours and graphics live in the states
    // and there is no parameter.
    declareResources(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    setDefaultName(getObjectId());
}

void Control::setNumStates(std::int32_t count)
{
    // At least one state stays, so index 0 can be used at any time. Resizing may move the states
    // in memory: pointers from getState() must be fetched again afterwards.
    states.resize(static_cast<std::size_t>(count < 1 ? 1 : count));
    if (currentState >= getNumStates()) currentState = 0;
}

State* Control::getState(std::int32_t index)
{
    return index >= 0 && index < getNumStates() ? &states[static_cast<std::size_t>(index)] : nullptr;
}

AM_Colour* Control::stateColour(std::int32_t index)
{
    // setCurrentState() takes any index; one outside the states ends as null here, and draw()
    // leaves out the part or uses its default.
    State* s = getState(currentState);
    return s && index < static_cast<std::int32_t>(s->colours.size())
               ? s->colours[static_cast<std::size_t>(index)]
               : nullptr;
}

AM_Graphic* Control::stateGraphic()
{
    State* s = getState(currentState);
    return s && !s->graphics.empty() ? s->graphics.front() : nullptr;
}

float Control::getPreferredWidth(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    // Mirrors the text area in draw(), so the two must change together. Text 41.3 wide with
    // margins of 4 gives 42 + 8 = 50; in icon mode a height of 12 adds the icon square and makes
    // it 62.
    float width = std::ceil(context.measureTextWidth(text)) + 2.0f * marginH;
    if (iconMode == 1) width += bounds.height;
    bounds.width = width;
    boundsChanged();
    return width;
}

std::optional<std::string> Control::getString(const std::string& key) const
{
    const boost::any* value = getUserData(key);
    if (!value) return std::nullopt;
    return boost::any_cast<std::string>(*value);
}

std::string Control::getInfoText(std::int32_t index) const
{
    const char* key = index == 0 ? "InfoDisplay" : "Info2Display";
    const boost::any* value = getUserData(key);
    // The pointer form of any_cast gives null for a value of another type, so that reads as empty
    // text here, where getString() throws.
    const std::string* textValue = value ? boost::any_cast<std::string>(value) : nullptr;
    return textValue ? *textValue : std::string();
}

std::int32_t Control::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                     void* data)
{
    if (message == kMsg_SkinSetUp || message == kMsg_ControlCreated)
    {
        // The owner of a row of buttons is usually their parent; the key delegate is the
        // owner's choice alone.
        AM_ViewControl* parent = parentControl();
        // Only empty slots are filled, so a delegate set by the owner stays. The cast gives null
        // when there is no parent or it is no such delegate, and a later message tries again.
        if (!menuDelegate) menuDelegate = dynamic_cast<AM_View_MenuDelegate*>(parent);
        if (!mouseDelegate) mouseDelegate = dynamic_cast<AM_View_MouseDelegate*>(parent);
        if (!progressDelegate) progressDelegate = dynamic_cast<AM_View_ProgressDelegate*>(parent);
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

void Control::clearInfo()
{
    // The null argument clears the display. A button without the key sends nothing and so leaves
    // the text of other controls alone.
    if (getUserData("InfoDisplay") && viewMan) viewMan->notifyBoss(kKindControl, kMsg_ShowInfo, 0, nullptr);
}

bool Control::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if ((modifiers & AM_Modifier::Secondary) && menuDelegate)
    {
        bool result = false;
        // When menuRequested() returns false, result is ignored and the press goes on to the mouse
        // delegate like a primary one.
        if (menuDelegate->menuRequested(result, this, point, modifiers)) return result;
    }
    return mouseDelegate ? mouseDelegate->delegateMouseDown(this, point, modifiers) : false;
}

AM_DragResult Control::playMouseDrag(const vec2& point)
{
    clearInfo();
    return mouseDelegate ? mouseDelegate->delegateMouseDrag(this, point) : AM_DragResult::KeepPointer;
}

void Control::playMouseUp(const vec2& point)
{
    clearInfo();
    if (mouseDelegate) mouseDelegate->delegateMouseUp(this, point);
}

void Control::playDoubleClick(const vec2& point, std::uint32_t modifiers)
{
    clearInfo();
    if (mouseDelegate) mouseDelegate->delegateDoubleClick(this, point, modifiers);
}

void Control::mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point, bool)
{
    if (mouseDelegate) mouseDelegate->delegateMouseWheel(this, dx, dy, modifiers, point);
}

bool Control::mouseEnter(const vec2&, const vec2&)
{
    // The first key alone decides: a button with just "Info2Display" announces nothing.
    if (getUserData("InfoDisplay") && viewMan) viewMan->notifyBoss(kKindControl, kMsg_ShowInfo, 0, this);
    return true;
}

void Control::mouseExited(const vec2&, const vec2&)
{
    clearInfo();
}

bool Control::handleKeyEvent(std::int32_t code, std::uint32_t modifiers)
{
    // checkKeyFocus() doubles as the null test for keyDelegate, so an override must not answer
    // true without one.
    return checkKeyFocus() ? keyDelegate->delegateKeyEvent(this, code, modifiers) : false;
}

void Control::draw(AM_Context& context)
{
    // The clip is kept in buffer units, the bounds in the context's own.
    const vec2 origin = context.getOrigin();
    // With the origin at (100, 50), a button at (10, 0) is intersected at (110, 50) and the result
    // moved back by the same amount.
    AM_Rect visible{bounds.x + origin.x, bounds.y + origin.y, bounds.width, bounds.height};
    intersectRects(visible, context.getClipRect());
    visible.x -= origin.x;
    visible.y -= origin.y;
    // Comes before the painter, which is therefore not called for a button that is fully clipped.
    if (visible.width <= 0.0f || visible.height <= 0.0f) return;
    if (painter)
    {
        painter(*this, context);
        return;
    }
    AM_Graphic* graphic = stateGraphic();
    if (iconMode == 0 && graphic) graphic->paint(context, visible, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    AM_Colour* background = stateColour(State::kBackground);
    AM_Colour* progressColour = stateColour(State::kProgress);
    if (progressDelegate && progressColour)
    {
        const float p = progressDelegate->getProgress(this);
        if (p < 1.0f)
        {
            // Rounded down to a whole unit, and both parts meet at that x: 0.4 of a width of 26 is
            // 10.4, so 10 show progress and 16 the background. Negative progress counts as 0.
            const float filled = std::floor(std::max(p, 0.0f) * visible.width);
            context.setColour(progressColour);
            context.fillRect({visible.x, visible.y, filled, visible.height});
            if (background)
            {
                context.setColour(background);
                context.fillRect({visible.x + filled, visible.y, visible.width - filled, visible.height});
            }
        }
        else
        {
            context.setColour(progressColour);
            context.fillRect(visible);
        }
    }
    else if (background)
    {
        context.setColour(background);
        context.fillRect(visible);
    }
    // The border follows the full bounds, not the visible part, so a partly clipped button gets no
    // false edge where the clip cuts it.
    if (AM_Colour* border = stateColour(State::kBorder))
    {
        context.setColour(border);
        context.strokeRect({bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f},
                           1.0f);
    }
    AM_Rect textArea = bounds;
    if (iconMode == 1)
    {
        if (graphic)
            graphic->paint(context,
                           {bounds.x + 2.0f, bounds.y + 2.0f, bounds.height - 4.0f, bounds.height - 4.0f},
                           0.0f, 0.0f, 1.0f, nullptr, nullptr);
        // The icon takes a square as wide as the button is high, whether or not a graphic is set,
        // so texts in a row of equal buttons line up.
        textArea.x += bounds.height;
        textArea.width -= bounds.height;
    }
    if (text.empty()) return;
    if (AM_Colour* textColour = stateColour(State::kText))
        context.setColour(textColour);
    else
        context.setColourRGBA32(0x000000FFu);
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    textArea = {textArea.x + marginH, textArea.y + marginV + getFontVOffset(),
                textArea.width - 2.0f * marginH, textArea.height - 2.0f * marginV};
    // Descenders may reach below the box: the clip is half again as tall.
    context.pushClip();
    context.intersectClip({textArea.x, textArea.y, textArea.width, textArea.height * 1.5f});
    AM_TextControl::drawAligned(context, text.c_str(), textArea, getFontAlignment(), getFontVAlignment(),
                                getFontSize());
    // Pairs with pushClip() above; a return added between them would leave the narrowed clip in
    // force for later drawing.
    context.popClip();
}

std::int32_t Control::describeProperties(AM_View_Property* records)
{
    // The base class fills the first n records and the resize properties follow directly after, so
    // the array needs room for both.
    std::int32_t n = AM_FontControl::describeProperties(records);
    return n + addResizeProperties(records + n);
}
} // namespace AM_StateButton
