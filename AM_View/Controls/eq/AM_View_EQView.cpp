#include "AM_View/Controls/eq/AM_View_EQView.h"

#include <cmath>

#include "AM_View/AM_Context.h"
#include "AM_View/AM_Graphic.h"
#include "AM_View/AM_NameField.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/Controls/eq/AM_BandEQ_Common.h"
#include "AM_View/Controls/eq/AM_View_EQ6_View.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
const std::int32_t kSetKinds[] = {kParamKind_Float, kParamKind_Int};
const std::int32_t kMeterKinds[] = {kParamKind_Meter, kParamKind_Float};
const char* const kNames[AM_View_EQView::kValues] = {
    "Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq HiShelf", "Gain LowShelf", "Gain Mid1",  "Gain Mid2",
    "Gain HiShelf",  "S/Q Low",   "Q Mid1",    "Q Mid2",       "S/Q High",      "Output Gain"};

struct EQPorts
{
    AM_ViewPortDefinition table[AM_View_EQView::kPortCount];
    EQPorts()
    {
        AM_BandEQ::fillPorts(table, AM_View_EQView::kValues, AM_View_EQView::kPortMode, kNames,
                             {kSetKinds, 2}, {kMeterKinds, 2}, {kSetKinds, 2});
    }
};
const EQPorts kPorts;
const AM_Name32 kColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"),
                              AM_Name32("Meter")};
const AM_Name32 kGraphics[] = {AM_Name32("EQViewBackground"), AM_Name32("EQViewHandle1"),
                               AM_Name32("EQViewHandle2"),    AM_Name32("EQViewHandle3"),
                               AM_Name32("EQViewHandle4"),    AM_Name32("EQViewGainHandle")};
const char* const kModeNames[] = {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses", "Panned BPs"};
} // namespace

std::array<float, AM_View_EQView::kValues>& AM_View_EQView::copyBuffer()
{
    static std::array<float, kValues> buffer{};
    return buffer;
}

float AM_View_EQView::shownGain(float gain)
{
    return AM_BandEQ::shownGain(gain);
}

AM_View_EQView::AM_View_EQView(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    declareResources(0, kPortCount, kPorts.table, 0, nullptr, 4, kColours, 6, kGraphics, true);
}

AM_View_EQView::~AM_View_EQView() = default;

std::int32_t AM_View_EQView::setParameterValue(std::int32_t port, const void* value)
{
    AM_BandEQ::storePortValue(*this, port, value, values, meters, kPortMode, mode);
    return AM_ViewControl::setParameterValue(port, value);
}

void* AM_View_EQView::getPortComplexData(std::int32_t port)
{
    return port >= 0 && port < kValues ? &values[static_cast<std::size_t>(port)] : nullptr;
}

void AM_View_EQView::timerTick()
{
    AM_BandEQ::pollMeters(*this, viewMan, kPortMeter, kPortMode);
}

void AM_View_EQView::addBell(vec2* p, std::int32_t n, float position, float amount, float width)
{
    AM_EQ6Shapes::bellCosine(p, n, position, amount, width);
}
void AM_View_EQView::addLowShelf(vec2* p, std::int32_t n, float position, float amount, float width)
{
    AM_EQ6Shapes::lowShelfCosine(p, n, position, amount, width);
}
void AM_View_EQView::addHighShelf(vec2* p, std::int32_t n, float position, float amount, float width)
{
    AM_EQ6Shapes::highShelfCosine(p, n, position, amount, width);
}
void AM_View_EQView::addLowPass(vec2* p, std::int32_t n, float position, float amount, float width)
{
    AM_EQ6Shapes::lowCut(p, n, position, amount, width);
}
void AM_View_EQView::addHighPass(vec2* p, std::int32_t n, float position, float amount, float width)
{
    AM_EQ6Shapes::highCut(p, n, position, amount, width);
}
void AM_View_EQView::addBandPass(vec2* p, std::int32_t n, float position, float amount, float width)
{
    AM_EQ6Shapes::peak(p, n, position, amount, width);
}

void AM_View_EQView::buildCurve(bool meter, vec2* points)
{
    const std::array<float, kValues>& v = meter ? meters : values;
    const std::int32_t shownMode = mode >= 0 && mode <= 4 ? mode : 0;
    const float meterGain = meter ? v[kPortGlobalGain] : 0.0f;
    const float base =
        shownMode <= 1 ? bounds.y + middle() - 2.0f * meterGain : bounds.y + bounds.height - 10.0f;
    for (std::int32_t i = 0; i < kCurvePoints; ++i)
        points[i] = {bounds.x + inset + 2.0f * static_cast<float>(i), base};
    using Shape = void (AM_View_EQView::*)(vec2*, std::int32_t, float, float, float);
    const Shape bell = &AM_View_EQView::addBell, lowShelf = &AM_View_EQView::addLowShelf,
                highShelf = &AM_View_EQView::addHighShelf, lowPass = &AM_View_EQView::addLowPass,
                highPass = &AM_View_EQView::addHighPass, bandPass = &AM_View_EQView::addBandPass;
    static_assert(kBands == 4);
    std::array<Shape, kBands> bands{};
    switch (shownMode)
    {
    case 1:
        bands = {bell, bell, bell, bell};
        break;
    case 2:
        bands = {lowPass, bandPass, bandPass, highPass};
        break;
    case 3:
    case 4:
        bands = {bandPass, bandPass, bandPass, bandPass};
        break;
    default:
        bands = {lowShelf, bell, bell, highShelf};
        break;
    }
    // In the filter modes the meter curve carries the global gain in every band's level.
    const float levelGain = shownMode >= 2 ? meterGain : 0.0f;
    for (std::size_t b = 0; b < bands.size(); ++b)
        (this->*bands[b])(points, kCurvePoints, v[b], 2.0f * (v[4 + b] + levelGain), v[8 + b]);
}

AM_Rect AM_View_EQView::handleRect(std::int32_t band) const
{
    AM_Graphic* g = getGraphic(kGraphicHandle1 + band);
    if (!g) return {};
    const float w = g->getWidth(), h = g->getHeight();
    return {bounds.x + inset + 2.0f * values[static_cast<std::size_t>(band)] - w / 2.0f,
            bounds.y + bounds.height / 2.0f - 2.0f * values[static_cast<std::size_t>(4 + band)] - h / 2.0f, w,
            h};
}

AM_Rect AM_View_EQView::gainHandleRect() const
{
    AM_Graphic* g = getGraphic(kGraphicGainHandle);
    if (!g) return {};
    const float w = g->getWidth(), h = g->getHeight();
    return {bounds.x + bounds.width - w,
            bounds.y + middle() - 2.0f * shownGain(values[kPortGlobalGain]) - h / 2.0f, w, h};
}

AM_Rect AM_View_EQView::drawnHandleRect(std::int32_t band) const
{
    AM_Graphic* g = getGraphic(kGraphicHandle1 + band);
    if (!g) return {};
    const float w = g->getWidth(), h = g->getHeight();
    return {bounds.x + inset + 2.0f * values[static_cast<std::size_t>(band)] - w / 2.0f,
            bounds.y + middle() - 2.0f * values[static_cast<std::size_t>(4 + band)] - h / 2.0f, w, h};
}

AM_BandEQ::Handles AM_View_EQView::handles(bool drawn) const
{
    return {kGraphicHandle1, kBands, kGraphicGainHandle,
            [this, drawn](std::int32_t band) { return drawn ? drawnHandleRect(band) : handleRect(band); },
            [this] { return gainHandleRect(); }};
}

void AM_View_EQView::draw(AM_Context& context)
{
    AM_BandEQ::draw(*this, context, handles(true), curve.data(),
                    [this](bool meter, vec2* points) { buildCurve(meter, points); });
}

void AM_View_EQView::takeMeterValues()
{
    for (std::int32_t p = 0; p < kValues; ++p)
        send(p, meters[static_cast<std::size_t>(p)]);
}

void AM_View_EQView::playDoubleClick(const vec2&, std::uint32_t)
{
    dragged = -1;
    takeMeterValues();
}

bool AM_View_EQView::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    secondaryDrag = (modifiers & kSecondaryFlag) != 0;
    lastY = point.y;
    dragged = AM_BandEQ::hitHandle(*this, handles(false), point, kGainHandle);
    if (dragged >= 0) return true;
    if (secondaryDrag && viewMan) AM_BandEQ::showContextMenu(*this, *viewMan, point, modifiers);
    return true;
}

void AM_View_EQView::fillContextMenu(AM_Menu::Menu& menu)
{
    AM_BandEQ::addCopyPasteClear(menu, *this);
    const AM_ParamInfo* info = getParamInfo(kPortMode);
    if (!info) return;
    menu.addSeparator();
    const std::int32_t modes = info->maxValue >= 4.0f ? 5 : 4;
    for (std::int32_t m = 0; m < modes; ++m)
    {
        AM_Menu::Action* a =
            menu.addAction(kModeNames[m], [this, m] { send(kPortMode, static_cast<float>(m)); });
        a->setFlags(a->getFlags() | AM_Menu::Action::kCheckable);
        a->setChecked(m == mode);
    }
}

AM_DragResult AM_View_EQView::playMouseDrag(const vec2& point)
{
    if (dragged < 0) return AM_DragResult::KeepPointer;
    const float dy = point.y - lastY;
    lastY = point.y;
    if (dragged == kGainHandle)
    {
        if (dy != 0.0f) send(kPortGlobalGain, AM_BandEQ::stepGlobalGain(values[kPortGlobalGain], dy));
        return AM_DragResult::KeepPointer;
    }
    if (secondaryDrag)
    {
        if (dy != 0.0f)
            send(8 + dragged, AM_BandEQ::stepWidth(values[static_cast<std::size_t>(8 + dragged)], dy));
        return AM_DragResult::KeepPointer;
    }
    send(dragged, AM_BandEQ::dragPosition(point.x, bounds.x + inset));
    send(4 + dragged, AM_BandEQ::dragGain(point.y, bounds.y + inset));
    return AM_DragResult::KeepPointer;
}

void AM_View_EQView::playMouseUp(const vec2& point)
{
    playMouseDrag(point);
    dragged = -1;
}

void AM_View_EQView::send(std::int32_t port, float value)
{
    if (port < kValues) values[static_cast<std::size_t>(port)] = value;
    if (port == kPortMode) mode = static_cast<std::int32_t>(std::lround(value));
    setAndSendParameterValue(port, &value);
    invalidate();
}

void AM_View_EQView::copyValues()
{
    copyBuffer() = values;
}

void AM_View_EQView::pasteValues()
{
    const std::array<float, kValues> buffer = copyBuffer();
    for (std::int32_t p = 0; p < kValues; ++p)
        send(p, buffer[static_cast<std::size_t>(p)]);
}

void AM_View_EQView::clearValues()
{
    AM_BandEQ::sendDefaults(*this, kValues, [this](std::int32_t p, float v) { send(p, v); });
}
