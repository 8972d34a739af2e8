/*
 * Paints a pane's children into its offscreen context in one walk along the sibling chain, so a
 * filter works on the pixels left by the children before it. Filters run where they stand, the
 * first light or primitive sets off the 3-D scene for the whole pane, and the remaining children
 * go to the callback if there is one.
 */
#include "AM_View/effects/AM_ViewEffectPass.h"

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/effects/AM_ViewPrimitive.h"

void paintEffectChildren(AM_ViewControl& pane, AM_Context& offscreen, const AM_Rect& paintArea,
                         const AM_ChildPainter& other)
{
    AM_ViewFilterPane filterPane;
    filterPane.offscreen = &offscreen;
    filterPane.bounds = pane.getBounds();
    filterPane.paintsOffscreen = true;
    bool sceneDone = false;
    for (AM_ViewControl* child = pane.firstChildControl(); child; child = child->nextControl())
    {
        if (auto* filter = dynamic_cast<AM_View_Filter*>(child))
        {
            // State flags are 0 here, so only the visibility argument can hide the filter. The
            // result is dropped because a filter that declines does not stop the walk.
            filter->paintFilter(&filterPane, paintArea, child->isVisible(false), 0);
            continue;
        }
        const bool threeD = dynamic_cast<AM_ViewLight*>(child) || dynamic_cast<AM_ViewPrimitive*>(child);
        if (!threeD)
        {
            if (other) other(*child, offscreen, paintArea);
            continue;
        }
        // Later lights and primitives were gathered with the first one; a second scene would draw
        // them twice.
        if (sceneDone) continue;
        sceneDone = true;
        // The registries hold at most 32 lights and 256 primitives; the context refuses
        // the rest, so they are counted into arrays of those sizes.
        AM_ViewLight* lights[AM_Context::kFirstRegistrySize] = {};
        AM_ViewPrimitive* primitives[AM_Context::kSecondRegistrySize] = {};
        std::int32_t numLights = 0;
        std::int32_t numPrimitives = 0;
        // Starting at this child misses none, since it is the pane's first light or primitive.
        for (AM_ViewControl* c = child; c; c = c->nextControl())
        {
            if (auto* l = dynamic_cast<AM_ViewLight*>(c); l && numLights < AM_Context::kFirstRegistrySize)
                lights[numLights++] = l;
            if (auto* p = dynamic_cast<AM_ViewPrimitive*>(c); p && numPrimitives < AM_Context::kSecondRegistrySize)
                primitives[numPrimitives++] = p;
        }
        paint3DScene(offscreen, lights, numLights, primitives, numPrimitives);
    }
}
