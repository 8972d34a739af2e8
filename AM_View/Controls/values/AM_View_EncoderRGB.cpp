/*
 * Keeps a wheel position, a push-button state and a light colour, and paints the last two. The
 * position goes out through mouseWheel and the button through sendButton, while the colour arrives
 * by setParameterValue or by polling in timerTick. timerTick also counts an ordinary press down
 * and ends it by calling playMouseUp itself. While latched is set, playMouseUp does nothing, so
 * the button stays down until another press clears the latch.
 */
#include "AM_View/Controls/values/AM_View_EncoderRGB.h"
#include "AM_View/control/AM_Modifiers.h"

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cmath>

namespace
{
const std::int32_t kEncoderIntKinds[] = {kParamKind_Int};
const std::int32_t kEncoderMeterKinds[] = {kParamKind_Meter};
// The first number of each row must match the kPort constants of the class. Red, green and blue
// have to stay consecutive, because timerTick reaches them as kPortRed + i.
const AM_ViewPortDefinition kEncoderPorts[] = {{0, "EncoderRGB Position", 1, kEncoderIntKinds},
                                               {1, "EncoderRGB R", 1, kEncoderMeterKinds},
                                               {2, "EncoderRGB G", 1, kEncoderMeterKinds},
                                               {3, "EncoderRGB B", 1, kEncoderMeterKinds},
                                               {4, "EncoderRGB Button", 1, kEncoderIntKinds}};
const AM_Name32 kEncoderGraphics[] = {AM_Name32("EncoderRGBBackground")};
} // namespace

AM_View_EncoderRGB::AM_View_EncoderRGB(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 5, kEncoderPorts, 0, nullptr, 0, nullptr, 1, kEncoderGraphics, true);
    setDefaultName(getObjectId());
}

std::int32_t AM_View_EncoderRGB::setParameterValue(std::int32_t port, const void* v)
{
    if (v)
    {
        const float given = *static_cast<const float*>(v);
        // Rounds to the nearest detent with halves going up: 2.5 gives 3 and -0.4 gives 0. The
        // result is not wrapped here; the next wheel step does that.
        if (port == kPortPosition) position = static_cast<std::int32_t>(std::floor(given + 0.5f));
        if (port == kPortRed) red = given;
        if (port == kPortGreen) green = given;
        if (port == kPortBlue) blue = given;
    }
    return AM_ViewControl::setParameterValue(port, v);
}

void AM_View_EncoderRGB::sendButton(float v)
{
    setAndSendParameterValue(kPortButton, &v);
}

void AM_View_EncoderRGB::timerTick()
{
    // Comes before the interface check, so a press still ends when there is no interface. From 3
    // the counter goes to 2, 1 and 0, and the third tick makes the call.
    if (releaseCountdown != 0 && --releaseCountdown == 0) playMouseUp(vec2{0.0f, 0.0f});
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    float* const components[] = {&red, &green, &blue};
    bool changed = false;
    for (std::int32_t i = 0; i < 3; ++i)
        if (const AM_ParamInfo* p = getParamInfo(kPortRed + i))
        {
            const float v = vi->getParameterValue(p->ParamID, false);
            // Repaints only when a component differs from the one last drawn, not at every tick.
            if (v != *components[i])
            {
                *components[i] = v;
                changed = true;
            }
        }
    if (changed) invalidate();
}

bool AM_View_EncoderRGB::mouseEnter(const vec2&, const vec2&)
{
    AM_STD::logPrintf("NO");
    return false;
}

void AM_View_EncoderRGB::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    // The second remainder brings negative steps back into 0..23: from 0, a dy of -1 gives -1,
    // then 23; from 23, a dy of 1 gives 0.
    position = ((position + dy) % kDetents + kDetents) % kDetents;
    AM_STD::logPrintf("AM_View_EncoderRGB::mouseWheel %f", static_cast<double>(position));
    const auto v = static_cast<float>(position);
    setAndSendParameterValue(kPortPosition, &v);
}

bool AM_View_EncoderRGB::playMouseDown(const vec2&, std::uint32_t modifiers)
{
    // This press only lifts the latch and sends nothing; the playMouseUp that follows it sends the
    // 0.
    if (latched)
    {
        latched = false;
        return true;
    }
    pressed = true;
    // A latched press starts no countdown of its own.
    if (modifiers & AM_Modifier::Secondary)
        latched = true;
    else
        releaseCountdown = kReleaseTicks;
    sendButton(1.0f);
    invalidate();
    return latched;
}

void AM_View_EncoderRGB::playMouseUp(const vec2&)
{
    if (latched) return;
    pressed = false;
    sendButton(0.0f);
    invalidate();
}

void AM_View_EncoderRGB::draw(AM_Context& context)
{
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    context.setColourRGBAf(red, green, blue, 1.0f);
    if (!padMode)
    {
        const vec2 centre{bounds.x + bounds.width / 2.0f, bounds.y + bounds.height / 2.0f};
        // The radius follows the width alone: 64 gives 28.8, with the ring's path at 25.8.
        const float r = 0.45f * bounds.width;
        if (pressed)
            context.fillCircle(centre, r);
        else
            context.strokeCircle(centre, r - 3.0f, 6.0f);
        return;
    }
    if (pressed)
    {
        context.fillRect(bounds);
        return;
    }
    const AM_Rect outer{bounds.x + 2.0f, bounds.y + 2.0f, bounds.width - 4.0f, bounds.height - 4.0f};
    context.strokeRect(outer, 4.0f);
    // Both fills use this alpha, so the inner area gets two coats and looks denser than its
    // two-pixel rim.
    context.setColourRGBAf(red, green, blue, 0.3f);
    context.fillRect(outer);
    context.fillRect({bounds.x + 4.0f, bounds.y + 4.0f, bounds.width - 8.0f, bounds.height - 8.0f});
}

std::int32_t AM_View_EncoderRGB::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_ViewControl::describeProperties(records);
    // Appended behind the base class's records; the count returned must include it.
    records[n++] = yesNoProperty("Pad Mode", &padMode, false);
    return n;
}
