/*
 * Paints a single graphic over the parent's area and manages an offscreen context that covers the
 * same area. Both the drawing and the context follow the parent's bounds, so the surface's own
 * bounds matter just when it has no parent. addOffScreenContext() must run before
 * updateOffScreenContext(), which does nothing while no context exists.
 */
#include "AM_View/panes/AM_View_Surface.h"

#include <cmath>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const AM_Name32 kSurfaceGraphics[] = {AM_Name32("SurfaceBackground")};
// The order follows the values 0 to 2 that describeProperties() allows for compositing.
const AM_Name32 kCompositingNames[] = {AM_Name32("switch blendmode"), AM_Name32("offscreen buffer"),
                                       AM_Name32("live drawing"), AM_Name32("")};
} // namespace

AM_View_Surface::AM_View_Surface(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kSurfaceGraphics, false);
    addFlags(kSurfaceFlag);
}

AM_View_Surface::~AM_View_Surface() = default;

void AM_View_Surface::draw(AM_Context& context)
{
    AM_Graphic* graphic = getGraphic(0);
    if (!graphic) return;
    const AM_ViewControl* parent = parentControl();
    graphic->paintFill(context, parent ? parent->getBounds() : bounds, 1.0f, nullptr, nullptr);
}

std::int32_t AM_View_Surface::describeProperties(AM_View_Property* records)
{
    std::int32_t n = 0;
    records[n++] = integerProperty("BlendMode", &BlendMode, blendModeNames, 0.0f, 14.0f, 0.0f);
    records[n++] = integerProperty("compositing", &compositing, kCompositingNames, 0.0f, 2.0f, 0.0f);
    records[n++] = yesNoProperty("keepOffscreenCached", &keepOffscreenCached, true);
    return n;
}

void AM_View_Surface::addOffScreenContext()
{
    const AM_ViewControl* parent = parentControl();
    if (!parent)
    {
        AM_STD::logPrintf("AM_View_Surface::addOffScreenContext() with parent NULL");
        return;
    }
    const AM_Rect area = parent->getBounds();
    // Without a view manager a plain context is made instead. A failed creation leaves the surface
    // without a context, even if it had one before.
    std::unique_ptr<AM_Context> made = viewMan ? viewMan->createOffscreenContext(area) : std::make_unique<AM_Context>();
    offscreen = std::move(made);
    if (!offscreen) return;
    // With the parent at (40, 30) the origin becomes (-40, -30), which brings the parent's corner
    // to the context's corner.
    offscreen->setOrigin(-area.x, -area.y);
    offscreen->setTargetName("Surface");
}

void AM_View_Surface::updateOffScreenContext()
{
    const AM_ViewControl* parent = parentControl();
    if (!offscreen || !parent) return;
    const AM_Rect area = parent->getBounds();
    const auto width = static_cast<std::int32_t>(std::trunc(area.width));
    const auto height = static_cast<std::int32_t>(std::trunc(area.height));
    // Sizes are compared in whole pixels, so a width going from 200.2 to 200.7 keeps the buffer.
    // The origin is set regardless, as the parent may have moved without changing size.
    if (offscreen->getPixelWidth() != width || offscreen->getPixelHeight() != height) offscreen->resize(width, height);
    offscreen->setOrigin(-area.x, -area.y);
}
