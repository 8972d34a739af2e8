/*
 * Does the work of the band EQ views that needs no template: it fills the port table, stores port
 * values, polls the engine, tests handles for a hit and paints. It keeps no changing state of its
 * own; the calling view passes in its arrays and rectangles. A polled meter goes out through the
 * view's setParameterValue, comes back into storePortValue and asks for a redraw, in which draw
 * has the view build its curves again.
 */
#include "AM_View/Controls/eq/AM_BandEQ_Common.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/AM_View_Interface.h"

const AM_Name32 AM_BandEQ::kColourNames[4] = {AM_Name32("Background"), AM_Name32("Border"),
                                              AM_Name32("Value"), AM_Name32("Meter")};

void AM_BandEQ::fillPorts(AM_ViewPortDefinition* table, std::int32_t values, std::int32_t modePort,
                          const char* const* names, PortKinds set, PortKinds meter, PortKinds mode)
{
    // The loop includes modePort, so the table needs modePort + 1 entries. With six bands values
    // is 19 and modePort 38: port 19 takes names[0] with " M", port 38 is the mode.
    for (std::int32_t p = 0; p <= modePort; ++p)
    {
        AM_ViewPortDefinition& d = table[p];
        d.number = static_cast<std::uint32_t>(p);
        const PortKinds& kinds = p < values ? set : p < modePort ? meter : mode;
        d.numTypes = kinds.count;
        d.types = kinds.types;
        if (p < values)
            std::snprintf(d.name, sizeof d.name, "%s", names[p]);
        else if (p < modePort)
            std::snprintf(d.name, sizeof d.name, "%s M", names[p - values]);
        else
            std::snprintf(d.name, sizeof d.name, "EQ Mode");
    }
}

void AM_BandEQ::storePortValue(AM_ViewControl& view, std::int32_t port, const void* value,
                               std::span<float> set, std::span<float> meters, std::int32_t modePort,
                               std::int32_t& mode)
{
    // The meters start right after the set values: with 13 of those and modePort 26, port 13 lands
    // in meters[0] and port 25 in meters[12].
    if (value && port >= 0 && port < modePort)
    {
        const float v = *static_cast<const float*>(value);
        const auto values = static_cast<std::int32_t>(set.size());
        if (port < values)
            set[static_cast<std::size_t>(port)] = v;
        else
            meters[static_cast<std::size_t>(port - values)] = v;
        view.invalidate();
    }
    else if (value && port == modePort)
    {
        // Rounding rather than truncating keeps a float such as 1.9999 at mode 2.
        mode = static_cast<std::int32_t>(std::lround(*static_cast<const float*>(value)));
        view.invalidate();
    }
}

void AM_BandEQ::pollMeters(AM_ViewControl& view, AM_ViewMan* viewMan, std::int32_t firstPort,
                           std::int32_t endPort, std::span<const float> held)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    for (std::int32_t port = firstPort; port < endPort; ++port)
    {
        const AM_ParameterPort* p = view.getPort(port);
        if (!p || p->parameter < 0) continue;
        const float v = vi->getParameterValue(p->parameter, false);
        // `held` may be the view's live meters, which the delivery below updates, so the next tick
        // compares with the value last delivered.
        if (held.empty() || v != held[static_cast<std::size_t>(port - firstPort)])
            view.setParameterValue(port, &v);
    }
}

bool AM_BandEQ::insideWithEdges(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

float AM_BandEQ::shownGain(float gain)
{
    // The handle jumps from 24 to 28 instead of stopping at the limit, so a gain of 30 looks
    // different from one of exactly 24.
    if (gain > 24.0f) return 28.0f;
    if (gain < -24.0f) return -28.0f;
    return gain;
}

std::int32_t AM_BandEQ::hitHandle(const AM_ViewControl& view, const Handles& handles, const vec2& point,
                                  std::int32_t gainHandle)
{
    // Where handles overlap the lowest band wins. The graphic is checked first because even an
    // empty rectangle holds its own corner in the inclusive test.
    for (std::int32_t band = 0; band < handles.bands; ++band)
        if (view.getGraphic(handles.firstHandle + band) && insideWithEdges(handles.bandRect(band), point))
            return band;
    if (view.getGraphic(handles.gainGraphic) && insideWithEdges(handles.gainRect(), point)) return gainHandle;
    return -1;
}

void AM_BandEQ::draw(const AM_ViewControl& view, AM_Context& context, const Handles& handles, vec2* curve,
                     const std::function<void(bool meter, vec2* points)>& buildCurve)
{
    constexpr std::int32_t kCurvePoints = 101;
    const AM_Rect& bounds = view.getBounds();
    // Paired with popClip at the end; a return in between would leave the clip pushed.
    context.pushClip();
    context.intersectClip(bounds);
    if (AM_Graphic* back = view.getGraphic(0)) back->paint(context, bounds, 1.0f, 0, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = view.getColour(kColBackground))
    {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = view.getColour(kColBorder))
    {
        context.setColour(c);
        // The half-pixel inset keeps a one-pixel stroke centred on its path inside the bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    auto drawCurve = [&](const vec2* points)
    {
        for (std::int32_t i = 0; i + 1 < kCurvePoints; ++i)
            context.drawLine(points[i], points[i + 1], 1.0f);
    };
    if (AM_Colour* c = view.getColour(kColMeter))
    {
        context.setColour(c);
        // Built in a local array, so `curve` is left holding the value curve alone.
        std::array<vec2, kCurvePoints> shown{};
        buildCurve(true, shown.data());
        drawCurve(shown.data());
    }
    if (AM_Colour* c = view.getColour(kColValue))
    {
        context.setColour(c);
        buildCurve(false, curve);
        drawCurve(curve);
    }
    for (std::int32_t band = 0; band < handles.bands; ++band)
        if (AM_Graphic* g = view.getGraphic(handles.firstHandle + band))
            g->paint(context, handles.bandRect(band), 1.0f, 0, 1.0f, nullptr, nullptr);
    if (AM_Graphic* g = view.getGraphic(handles.gainGraphic))
        g->paint(context, handles.gainRect(), 1.0f, 0, 1.0f, nullptr, nullptr);
    context.popClip();
}
