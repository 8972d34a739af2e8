#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "AM_View/AM_Menu.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

class AM_Context;

// What the four-band and the six-band EQ views share: their colour slots, their port table's
// layout (the set values, their meters under the same names with " M", then "EQ Mode"), the
// drawing, the handle hits, the menu's first entries, the drag steps and the clearing.
// GUI thread only.
namespace AM_BandEQ
{
enum Colour : std::int32_t
{
    kColBackground,
    kColBorder,
    kColValue,
    kColMeter
};

// The parameter kinds one group of ports accepts.
struct PortKinds
{
    const std::int32_t* types;
    std::int32_t count;
};

// Ports 0 .. values-1 are named after `names` and accept `set`; values .. modePort-1 are
// the same names with " M" and accept `meter`; `modePort` is "EQ Mode" and accepts `mode`.
void fillPorts(AM_ViewPortDefinition* table, std::int32_t values, std::int32_t modePort,
               const char* const* names, PortKinds set, PortKinds meter, PortKinds mode);

// A set value's port stores into `set`, a meter's into `meters`, the mode port the rounded
// mode; each asks for a redraw. Other ports and a missing value change nothing.
void storePortValue(AM_ViewControl& view, std::int32_t port, const void* value, std::span<float> set,
                    std::span<float> meters, std::int32_t modePort, std::int32_t& mode);

// Reads the engine's value of every connected port in firstPort .. endPort-1 and delivers
// it to the view. With `held` (the view's meters, from firstPort on) a value equal to the
// one held is not delivered again.
void pollMeters(AM_ViewControl& view, AM_ViewMan* viewMan, std::int32_t firstPort, std::int32_t endPort,
                std::span<const float> held = {});

// True when the point lies in the rectangle or on its edges.
bool insideWithEdges(const AM_Rect& r, const vec2& p);

// The gain handle's height: the gain, shown at ±28 beyond ±24.
float shownGain(float gain);

// The handles a view draws and hits: `bands` band graphics from `firstHandle`, their
// rectangles, and the gain handle's graphic and rectangle.
struct Handles
{
    std::int32_t firstHandle;
    std::int32_t bands;
    std::int32_t gainGraphic;
    std::function<AM_Rect(std::int32_t band)> bandRect;
    std::function<AM_Rect()> gainRect;
};

// The first band whose graphic is there and whose rectangle holds the point, else
// `gainHandle` when the gain handle's does, else -1.
std::int32_t hitHandle(const AM_ViewControl& view, const Handles& handles, const vec2& point,
                       std::int32_t gainHandle);

// Clipped to the view: the background graphic (slot 0), the background colour, the border, the
// meter curve and the value curve (built into `curve`, 101 points) in their colours, then
// the band handles and the gain handle.
void draw(const AM_ViewControl& view, AM_Context& context, const Handles& handles, vec2* curve,
          const std::function<void(bool meter, vec2* points)>& buildCurve);

// The drag steps: a band's position (0 .. 100) and gain (±24) from the pointer's place
// over the area's top left corner, the global gain (±36) and a band's width (0 .. 100) from
// a vertical step.
inline float dragPosition(float x, float left)
{
    return std::clamp((x - left) * 0.5f, 0.0f, 100.0f);
}
inline float dragGain(float y, float top)
{
    return std::clamp(24.0f - (y - top) * 0.5f, -24.0f, 24.0f);
}
inline float stepGlobalGain(float gain, float dy)
{
    return std::clamp(gain - dy * 0.5f, -36.0f, 36.0f);
}
inline float stepWidth(float width, float dy)
{
    return std::clamp(width - dy, 0.0f, 100.0f);
}

// Sends the default of every port 0 .. count-1 bound to a parameter below the meter kinds.
template <class Send>
void sendDefaults(AM_ViewControl& view, std::int32_t count, Send send)
{
    for (std::int32_t p = 0; p < count; ++p)
        if (const AM_ParamInfo* info = view.getParamInfo(p);
            info && info->kindLow() < static_cast<std::uint32_t>(kParamKind_Meter))
            send(p, info->defaultValue);
}

// The menu's "Copy", "Paste", a separator and "Clear".
template <class View>
void addCopyPasteClear(AM_Menu::Menu& menu, View& view)
{
    menu.addAction("Copy", [&view] { view.copyValues(); });
    menu.addAction("Paste", [&view] { view.pasteValues(); });
    menu.addSeparator();
    menu.addAction("Clear", [&view] { view.clearValues(); });
}

// The view's context menu at the point.
template <class View>
void showContextMenu(View& view, AM_ViewMan& viewMan, const vec2& point, std::uint32_t modifiers)
{
    AM_Menu::Menu menu(&viewMan);
    view.fillContextMenu(menu);
    viewMan.showMenuAt(point, modifiers, menu);
}
} // namespace AM_BandEQ
