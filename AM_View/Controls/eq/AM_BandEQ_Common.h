#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_ValueDrag.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

class AM_Context;

// The band pictures of both views. They evaluate no filter: each adds an offset in screen
// pixels (y grows downward) to the y of a range of a 101-point polyline, from the band's
// position (a point index 0..100), an amount in pixels and a shape (Q or slope, 0..100).
// Plain functions of their arguments, callable from any thread.
namespace AM_EQ6Shapes
{
// The single-precision odd Taylor sine through the ninth power the pictures are drawn with.
float sine(float l);
void bell(vec2* points, std::int32_t count, float position, float amount, float shape);
void lowShelf(vec2* points, std::int32_t count, float position, float amount, float shape);
void highShelf(vec2* points, std::int32_t count, float position, float amount, float shape);
void lowCut(vec2* points, std::int32_t count, float position, float amount, float shape);
void highCut(vec2* points, std::int32_t count, float position, float amount, float shape);
void peak(vec2* points, std::int32_t count, float position, float amount, float shape);
// The bell and the shelves with the exact raised cosine in place of the Taylor sine (the
// four-band EQ view's pictures; its cuts and band-passes are the ones above).
void bellCosine(vec2* points, std::int32_t count, float position, float amount, float shape);
void lowShelfCosine(vec2* points, std::int32_t count, float position, float amount, float shape);
void highShelfCosine(vec2* points, std::int32_t count, float position, float amount, float shape);
} // namespace AM_EQ6Shapes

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
// The colour slots' names, in that order.
extern const AM_Name32 kColourNames[4];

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

// How one view's port table is filled.
struct PortNames
{
    const char* const* names; // one per set value
    PortKinds set;
    PortKinds meter;
    PortKinds mode;
};

// Where the two views differ in what they share.
struct Manner
{
    // The bell and the shelves through the exact raised cosine rather than the Taylor sine.
    bool exactCosine = false;
    // A band handle is hit about the area's half height (and drawn about the middle line).
    bool hitAtHalfHeight = false;
    // The timer delivers a polled meter even when it holds that value already.
    bool redeliversMeters = false;
};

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
    // From -0, so the value is the half distance itself, a zero's sign included.
    return AM_ValueDrag::perPixels(AM_ValueDrag::Orientation::Horizontal, 2.0f, {left, 0.0f}, -0.0f, false)
        .valueAt({x, 0.0f}, 0.0f, 100.0f);
}
inline float dragGain(float y, float top)
{
    return AM_ValueDrag::perPixels(AM_ValueDrag::Orientation::Vertical, 2.0f, {0.0f, top}, 24.0f, false)
        .valueAt({0.0f, y}, -24.0f, 24.0f);
}
inline float stepGlobalGain(float gain, float dy)
{
    return AM_ValueDrag::perPixels(AM_ValueDrag::Orientation::Vertical, 2.0f, AM_ValueDrag::kMovePress, gain,
                                   false)
        .valueAt({0.0f, dy}, -36.0f, 36.0f);
}
inline float stepWidth(float width, float dy)
{
    return AM_ValueDrag::perPixels(AM_ValueDrag::Orientation::Vertical, 1.0f, AM_ValueDrag::kMovePress, width,
                                   false)
        .valueAt({0.0f, dy}, 0.0f, 100.0f);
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

// The band-EQ views, written once over the number of bands: ports 0 .. kValues-1 hold each
// band's position, then each band's gain, then each band's width and last the global gain;
// the same values as the engine reports them follow under the same names with " M"
// (polled on the timer), then the mode port. Graphic slot 0 is the background, then a
// handle per band and one for the global gain. A drag moves a band's position and gain, a
// drag with the secondary button its width, a drag of the gain handle the global gain; the
// secondary button elsewhere opens the context menu, whose "Copy", "Paste" and "Clear" work
// on one copy buffer for every view of the class in the process. The view class T gives
// its type fields, its `kManner`, the copy buffer's first contents `kFirstCopy`, its curve
// (`buildCurve`, from the mode's band shapes) and its menu (`fillContextMenu`).
// GUI thread only.
template <class T, std::int32_t Bands>
class AM_BandEQView : public AM_ControlClass<T, AM_ViewControl>
{
public:
    static constexpr std::int32_t kBands = Bands;
    static constexpr std::int32_t kValues = 3 * Bands + 1;
    static constexpr std::int32_t kPortGlobalGain = 3 * Bands;
    static constexpr std::int32_t kPortMeter = kValues;
    static constexpr std::int32_t kPortMode = 2 * kValues;
    static constexpr std::int32_t kPortCount = kPortMode + 1;
    static constexpr std::int32_t kCurvePoints = 101;
    // `dragged` while the global gain's handle is.
    static constexpr std::int32_t kGainHandle = Bands;
    static constexpr std::uint32_t kSecondaryFlag = AM_Modifier::Secondary;
    using Colour = AM_BandEQ::Colour;
    using enum AM_BandEQ::Colour;
    enum Graphic : std::int32_t
    {
        kGraphicBackground,
        kGraphicHandle1,
        kGraphicGainHandle = Bands + 1
    };
    using Values = std::array<float, kValues>;
    // A band's shape: one of the class's own virtual shape operations.
    using Shape = void (T::*)(vec2*, std::int32_t, float, float, float);

    // The class's port names and kinds, its graphic slots' names (kBands + 2 of them) and
    // its first set values and meters.
    struct Resources
    {
        AM_BandEQ::PortNames ports;
        const AM_Name32* graphics;
        Values values;
        Values meters;
    };

    AM_BandEQView(AM_ViewMan* viewMan, const AM_Rect& bounds, const Resources& resources);

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void* getPortComplexData(std::int32_t port) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    void timerTick() override;
    void draw(AM_Context& context) override;

    // The shapes every mode table starts from, the first of the class's shape slots.
    virtual void addBell(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addLowShelf(vec2* points, std::int32_t count, float position, float amount, float shape);
    virtual void addHighShelf(vec2* points, std::int32_t count, float position, float amount, float shape);

    // The menu's actions.
    void copyValues();
    void pasteValues();
    void clearValues();
    // Sends the engine's values as the set ones.
    void takeMeterValues();
    // The process-wide copy buffer every view of the class shares.
    static Values& copyBuffer();
    // The global gain as its handle shows it: ±28 beyond ±24.
    static float shownGain(float gain) { return AM_BandEQ::shownGain(gain); }

    Values values{};
    // The engine's values (for the six-band view, as modulated).
    Values meters{};
    // 0 until the mode port delivers a value.
    std::int32_t mode = 0;
    // The band whose handle the press hit, kGainHandle, or -1.
    std::int32_t dragged = -1;
    bool secondaryDrag = false;
    float inset = 10.0f;
    // The pointer's height at the last vertical drag step or press, from which the gain
    // and width drags measure their steps.
    float lastY = 0.0f;
    std::array<vec2, kCurvePoints> curve{};

protected:
    float middle() const { return (this->bounds.height - 1.0f) * 0.5f; }
    // Fills `points` with the meter curve or the edit curve: flat on the middle line (the
    // meter curve lifted by its global gain) or, `onBottom`, 10 pixels above the bottom;
    // then each band's shape (none where null) from its position, gain and width, the
    // meter curve's gains raised by its global gain where `gainInBands`.
    void shapeCurve(bool meter, vec2* points, bool onBottom, bool gainInBands,
                    const std::array<Shape, Bands>& shapes);
    void send(std::int32_t port, float value);

private:
    T& self() { return static_cast<T&>(*this); }
    AM_Rect handleRect(std::int32_t band, float centre) const;
    AM_Rect gainHandleRect() const;
    AM_BandEQ::Handles handles(bool drawn) const;
};

template <class T, std::int32_t Bands>
AM_BandEQView<T, Bands>::AM_BandEQView(AM_ViewMan* viewMan, const AM_Rect& bounds, const Resources& resources)
    : AM_ControlClass<T, AM_ViewControl>(viewMan, bounds), values(resources.values), meters(resources.meters)
{
    struct Ports
    {
        AM_ViewPortDefinition table[kPortCount];
        explicit Ports(const AM_BandEQ::PortNames& p)
        {
            AM_BandEQ::fillPorts(table, kValues, kPortMode, p.names, p.set, p.meter, p.mode);
        }
    };
    static const Ports ports(resources.ports);
    this->setDefaultName(this->getObjectId());
    this->declareResources(0, kPortCount, ports.table, 0, nullptr, 4, AM_BandEQ::kColourNames, Bands + 2,
                           resources.graphics, true);
}

template <class T, std::int32_t Bands>
typename AM_BandEQView<T, Bands>::Values& AM_BandEQView<T, Bands>::copyBuffer()
{
    static Values buffer = T::kFirstCopy;
    return buffer;
}

template <class T, std::int32_t Bands>
std::int32_t AM_BandEQView<T, Bands>::setParameterValue(std::int32_t port, const void* value)
{
    AM_BandEQ::storePortValue(*this, port, value, values, meters, kPortMode, mode);
    return AM_ViewControl::setParameterValue(port, value);
}

template <class T, std::int32_t Bands>
void* AM_BandEQView<T, Bands>::getPortComplexData(std::int32_t port)
{
    return port >= 0 && port < kValues ? &values[static_cast<std::size_t>(port)] : nullptr;
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::timerTick()
{
    const std::span<const float> held =
        T::kManner.redeliversMeters ? std::span<const float>() : std::span<const float>(meters);
    AM_BandEQ::pollMeters(*this, this->viewMan, kPortMeter, kPortMode, held);
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::addBell(vec2* p, std::int32_t n, float position, float amount, float shape)
{
    (T::kManner.exactCosine ? AM_EQ6Shapes::bellCosine : AM_EQ6Shapes::bell)(p, n, position, amount, shape);
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::addLowShelf(vec2* p, std::int32_t n, float position, float amount, float shape)
{
    (T::kManner.exactCosine ? AM_EQ6Shapes::lowShelfCosine : AM_EQ6Shapes::lowShelf)(p, n, position, amount,
                                                                                     shape);
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::addHighShelf(vec2* p, std::int32_t n, float position, float amount, float shape)
{
    (T::kManner.exactCosine ? AM_EQ6Shapes::highShelfCosine : AM_EQ6Shapes::highShelf)(p, n, position, amount,
                                                                                       shape);
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::shapeCurve(bool meter, vec2* points, bool onBottom, bool gainInBands,
                                         const std::array<Shape, Bands>& shapes)
{
    const Values& v = meter ? meters : values;
    const AM_Rect& r = this->bounds;
    const float meterGain = meter ? v[kPortGlobalGain] : 0.0f;
    const float flat = onBottom ? r.y + r.height - 10.0f : r.y + middle() - 2.0f * meterGain;
    for (std::int32_t i = 0; i < kCurvePoints; ++i)
        points[i] = {r.x + inset + 2.0f * static_cast<float>(i), flat};
    const float bandGain = gainInBands ? meterGain : 0.0f;
    for (std::size_t b = 0; b < shapes.size(); ++b)
        if (shapes[b])
            (self().*shapes[b])(points, kCurvePoints, v[b], 2.0f * (v[Bands + b] + bandGain),
                                v[2 * Bands + b]);
}

template <class T, std::int32_t Bands>
AM_Rect AM_BandEQView<T, Bands>::handleRect(std::int32_t band, float centre) const
{
    AM_Graphic* g = this->getGraphic(kGraphicHandle1 + band);
    if (!g) return {};
    const float w = g->getWidth(), h = g->getHeight();
    const auto b = static_cast<std::size_t>(band);
    return {this->bounds.x + inset + 2.0f * values[b] - w / 2.0f,
            this->bounds.y + centre - 2.0f * values[Bands + b] - h / 2.0f, w, h};
}

template <class T, std::int32_t Bands>
AM_Rect AM_BandEQView<T, Bands>::gainHandleRect() const
{
    AM_Graphic* g = this->getGraphic(kGraphicGainHandle);
    if (!g) return {};
    const float w = g->getWidth(), h = g->getHeight();
    return {this->bounds.x + this->bounds.width - w,
            this->bounds.y + middle() - 2.0f * shownGain(values[kPortGlobalGain]) - h / 2.0f, w, h};
}

template <class T, std::int32_t Bands>
AM_BandEQ::Handles AM_BandEQView<T, Bands>::handles(bool drawn) const
{
    const float centre = !drawn && T::kManner.hitAtHalfHeight ? this->bounds.height / 2.0f : middle();
    return {kGraphicHandle1, Bands, kGraphicGainHandle,
            [this, centre](std::int32_t band) { return handleRect(band, centre); },
            [this] { return gainHandleRect(); }};
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::draw(AM_Context& context)
{
    AM_BandEQ::draw(*this, context, handles(true), curve.data(),
                    [this](bool meter, vec2* points) { self().buildCurve(meter, points); });
}

template <class T, std::int32_t Bands>
bool AM_BandEQView<T, Bands>::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    secondaryDrag = (modifiers & kSecondaryFlag) != 0;
    // Every press measures the vertical drags from here, so their first step moves by the
    // pointer's own movement.
    lastY = point.y;
    dragged = AM_BandEQ::hitHandle(*this, handles(false), point, kGainHandle);
    if (dragged < 0 && secondaryDrag && this->viewMan)
        AM_BandEQ::showContextMenu(self(), *this->viewMan, point, modifiers);
    return true;
}

template <class T, std::int32_t Bands>
AM_DragResult AM_BandEQView<T, Bands>::playMouseDrag(const vec2& point)
{
    if (dragged < 0) return AM_DragResult::KeepPointer;
    if (dragged == kGainHandle || secondaryDrag)
    {
        const float dy = point.y - lastY;
        if (dy == 0.0f) return AM_DragResult::KeepPointer;
        lastY = point.y;
        if (dragged == kGainHandle)
            send(kPortGlobalGain, AM_BandEQ::stepGlobalGain(values[kPortGlobalGain], dy));
        else
        {
            const std::int32_t port = 2 * Bands + dragged;
            send(port, AM_BandEQ::stepWidth(values[static_cast<std::size_t>(port)], dy));
        }
        return AM_DragResult::KeepPointer;
    }
    send(dragged, AM_BandEQ::dragPosition(point.x, this->bounds.x + inset));
    send(Bands + dragged, AM_BandEQ::dragGain(point.y, this->bounds.y + inset));
    return AM_DragResult::KeepPointer;
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::playMouseUp(const vec2& point)
{
    playMouseDrag(point);
    dragged = -1;
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::send(std::int32_t port, float value)
{
    if (port < kValues) values[static_cast<std::size_t>(port)] = value;
    if (port == kPortMode) mode = static_cast<std::int32_t>(std::lround(value));
    this->setAndSendParameterValue(port, &value);
    this->invalidate();
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::takeMeterValues()
{
    for (std::int32_t p = 0; p < kValues; ++p)
        send(p, meters[static_cast<std::size_t>(p)]);
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::copyValues()
{
    copyBuffer() = values;
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::pasteValues()
{
    const Values buffer = copyBuffer();
    for (std::int32_t p = 0; p < kValues; ++p)
        send(p, buffer[static_cast<std::size_t>(p)]);
}

template <class T, std::int32_t Bands>
void AM_BandEQView<T, Bands>::clearValues()
{
    AM_BandEQ::sendDefaults(*this, kValues, [this](std::int32_t p, float v) { send(p, v); });
}
