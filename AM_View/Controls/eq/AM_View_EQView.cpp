#include "AM_View/Controls/eq/AM_View_EQView.h"

#include "AM_View/objects/AM_NameField.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
const std::int32_t kSetKinds[] = {kParamKind_Float, kParamKind_Int};
const std::int32_t kMeterKinds[] = {kParamKind_Meter, kParamKind_Float};
const char* const kNames[AM_View_EQView::kValues] = {
    "Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq HiShelf", "Gain LowShelf", "Gain Mid1",  "Gain Mid2",
    "Gain HiShelf",  "S/Q Low",   "Q Mid1",    "Q Mid2",       "S/Q High",      "Output Gain"};
const AM_Name32 kGraphics[] = {AM_Name32("EQViewBackground"), AM_Name32("EQViewHandle1"),
                               AM_Name32("EQViewHandle2"),    AM_Name32("EQViewHandle3"),
                               AM_Name32("EQViewHandle4"),    AM_Name32("EQViewGainHandle")};
const char* const kModeNames[] = {"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses", "Panned BPs"};
} // namespace

AM_View_EQView::AM_View_EQView(AM_ViewMan* vm, const AM_Rect& r)
    : AM_BandEQView(vm, r,
                    {{kNames, {kSetKinds, 2}, {kMeterKinds, 2}, {kSetKinds, 2}},
                     kGraphics,
                     {20, 40, 60, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {20, 40, 60, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0}})
{
}

AM_View_EQView::~AM_View_EQView() = default;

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
    // A mode beyond the table draws as the EQ.
    const std::int32_t shownMode = mode >= 0 && mode <= 4 ? mode : 0;
    const Shape bell = &AM_View_EQView::addBell, lowShelf = &AM_View_EQView::addLowShelf,
                highShelf = &AM_View_EQView::addHighShelf, lowPass = &AM_View_EQView::addLowPass,
                highPass = &AM_View_EQView::addHighPass, bandPass = &AM_View_EQView::addBandPass;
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
    // The filter modes draw from the bottom, the meter curve with the global gain in every
    // band's level.
    shapeCurve(meter, points, shownMode >= 2, shownMode >= 2, bands);
}

void AM_View_EQView::playDoubleClick(const vec2&, std::uint32_t)
{
    dragged = -1;
    takeMeterValues();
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
