/*
 * Multiplies the user's scale by the display factor, applies the result to the drawing context and
 * the host window, and keeps the gamma preference. A new display factor goes through
 * setUserScale(), which may choose a smaller step, and ends in applyGuiScale(), where the scale in
 * use is stored and announced. The last applied scale and size are kept so that a repeated call
 * can stop early. Gamma is separate: it is stored through the host as a name and read back as an
 * index.
 */
#include "AM_View/viewman/AM_GuiScale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_View/graphics/AM_Context.h"
#include "ObjectLibrary/AM_STD_Log.h"

const float AM_GuiScale::scaleSteps[kSteps] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f,
                                               1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
const char* const AM_GuiScale::gammaNames[6] = {"brighter", "bright", "neutral", "dark", "darker", ""};

namespace
{
// The display names of the steps, as the "DefaultUISize" preference lists them.
const char* const stepNames[AM_GuiScale::kSteps] = {"50%",  "60%",  "70%",  "80%",  "90%",  "100%",
                                                    "110%", "120%", "130%", "140%", "150%", "160%",
                                                    "170%", "180%", "190%", "200%"};
} // namespace

void AM_GuiScale::applyGuiScale(float s)
{
    // The negated comparison also catches NaN; zero would make the inverse scale infinite.
    if (!(s > 0.0f) || !std::isfinite(s))
    {
        AM_STD::logPrintf("ERROR(AM_GuiScale::applyGuiScale): scale %f refused", static_cast<double>(s));
        return;
    }
    guiScale = s;
    inverseGuiScale = 1.0f / s;
    host.guiScaleSet(s);
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    // Without a top view or plug-in interface the new scale is still stored and the host told, but
    // nothing is resized.
    if (!host.topViewSize(viewWidth, viewHeight) || !host.hasPluginInterface()) return;
    // Sizes are rounded down to whole pixels: 1250 x 875 at 1.1 gives 1375 x 962.
    const float w = std::floor(viewWidth * s);
    const float h = std::floor(viewHeight * s);
    AM_Context* context = host.drawingContext();
    // Both sizes are whole numbers after the rounding, so a tolerance of half a pixel still
    // notices a change of one.
    if (context && std::fabs(lastAppliedScale - s) < 0.001f && std::fabs(lastAppliedWidth - w) < 0.5f &&
        std::fabs(lastAppliedHeight - h) < 0.5f)
        return;
    ++scaleChangeCount;
    // Recorded before the calls below, so that with a context a nested call with the same scale
    // and size stops at the check above.
    lastAppliedScale = s;
    lastAppliedWidth = w;
    lastAppliedHeight = h;
    AM_STD::logPrintf("Windows view scale root=%.1fx%.1f userScale=%.2f dpiScale=%.2f platformBacking=%.2f "
                      "guiScale=%.2f hostSize=%.1fx%.1f",
                      static_cast<double>(viewWidth), static_cast<double>(viewHeight), static_cast<double>(userScale),
                      static_cast<double>(dpiScale), static_cast<double>(backingScale), static_cast<double>(guiScale),
                      static_cast<double>(w), static_cast<double>(h));
    if (context) context->setScale(s, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    if (!suppressHostResize) host.requestHostResize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    host.scaleChanged();
    if (!suppressRedrawOnScale) host.redrawAll();
}

void AM_GuiScale::setUserScale(float u, bool skipFitCheck)
{
    // The request is kept even if a smaller step is applied, so a later setDpiScale() starts from
    // it again and can return to the full size.
    userScale = u;
    float W = 0.0f;
    float H = 0.0f;
    float SW = 0.0f;
    float SH = 0.0f;
    // An unknown view or work area skips the fit check. A user scale of 0 or below skips it too
    // and is refused by applyGuiScale().
    if (!skipFitCheck && host.topViewSize(W, H) && host.safeViewSize(SW, SH) && u > 0.0f)
    {
        const float d = dpiScale;
        // An exact match counts as not fitting. For a 1250 x 875 view at 2.0 in a 1920 x 1080 area
        // with factor 1, 2500 is too wide; 1.3 is still too high at 1137, and 1.2 fits with 1500 x
        // 1050.
        if (W * u * d >= SW || u * H * d >= SH)
        {
            // Used when no step fits, even though the view is then larger than the work area.
            float e = 0.5f;
            for (std::int32_t i = kSteps - 1; i >= 0; --i)
            {
                const float step = scaleSteps[i];
                // Steps above the request are passed over, so 1.25 is tried from 1.2 downwards.
                if (step <= u && SW > W * step * d && SH > step * H * d)
                {
                    e = step;
                    break;
                }
            }
            if (e != u)
            {
                AM_STD::logPrintf("GUI user scale %.2f does not fit safe view %.0fx%.0f at dpiScale %.2f. Applying "
                                  "%.2f instead.",
                                  static_cast<double>(u), static_cast<double>(SW), static_cast<double>(SH),
                                  static_cast<double>(d), static_cast<double>(e));
                u = e;
            }
        }
    }
    applyGuiScale(u * dpiScale);
}

void AM_GuiScale::setDpiScale(float f)
{
    dpiScale = f > 0.0f && std::isfinite(f) ? f : 1.0f;
    float W = 0.0f;
    float H = 0.0f;
    // Goes through the fit check again, since a larger factor can push the same user scale out of
    // the work area.
    if (host.topViewSize(W, H) && host.hasPluginInterface()) setUserScale(userScale, false);
}

const char* AM_GuiScale::getScaleLabel(std::int32_t i, std::int32_t w, std::int32_t h)
{
    if (i < 0 || i >= kSteps) return "";
    // The label shows the size at the current display factor, cut to whole pixels, without the fit
    // check.
    const auto width = static_cast<std::int32_t>(scaleSteps[i] * static_cast<float>(w) * dpiScale);
    const auto height = static_cast<std::int32_t>(scaleSteps[i] * static_cast<float>(h) * dpiScale);
    std::snprintf(scaleLabels[i], sizeof scaleLabels[i], "%s - %d x %d", stepNames[i], width, height);
    return scaleLabels[i];
}

void AM_GuiScale::setGraphicsGamma(std::int32_t g)
{
    // The cast turns a negative index into a huge one, so one comparison covers both ends and
    // keeps the empty sixth name out of reach.
    if (static_cast<std::uint32_t>(g) > 4u)
    {
        AM_STD::logPrintf("inGamma %d", g);
        g = kGammaNeutral;
    }
    const char* stored = host.storedGraphicsGamma();
    // Storing the same name again would reload the graphics for nothing.
    if (stored && std::strcmp(stored, gammaNames[g]) == 0)
    {
        AM_STD::logPrintf("inGamma == graphicsGamma - %d", g);
        return;
    }
    host.storeGraphicsGamma(gammaNames[g]);
    AM_STD::logPrintf("graphics Gamma %s", gammaNames[g]);
    // The log line only when there are graphics to reload: the host tells by answering.
    if (host.reloadGraphics()) AM_STD::logText("RELOAD INITIATED");
}

std::int32_t AM_GuiScale::getGraphicsGamma()
{
    const char* text = host.storedGraphicsGamma();
    if (!text)
    {
        AM_STD::logText("ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined");
        return kGammaNeutral;
    }
    // The empty entry ends the loop, so an empty stored text matches no name.
    for (std::int32_t i = 0; gammaNames[i][0] != 0; ++i)
        if (std::strcmp(text, gammaNames[i]) == 0 && i < 5) return i;
    char* end = nullptr;
    // A stored number is accepted as well: "3" gives 3, while "3x", "7" and an empty text fall
    // back to neutral.
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == 0 && n >= 0 && n <= 4) return static_cast<std::int32_t>(n);
    AM_STD::logText("ALERT! int\tAM_ViewMan::getGraphicsGamma() undefined value");
    return kGammaNeutral;
}
