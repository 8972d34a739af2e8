/*
 * Draws up to six equaliser or filter bands by adding shapes to the y values of a row of points,
 * and runs the control around them. The shape functions work by point index, with positions on a
 * scale of 0 to 100, and each adds to what is already there, so bands stack in one array.
 * buildCurve picks a shape for each band slot from the mode and hands the table to shapeCurve. The
 * remaining methods supply names and ports to the base class and deal with menus and Alt clicks.
 */
#include "AM_View/Controls/eq/AM_View_EQ6_View.h"

#include <algorithm>
#include <cmath>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

// --- the band pictures ------------------------------------------------------------------------

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// The result can be count itself: it serves as an exclusive loop end or as a start that makes the
// loop empty, and is not an index to read directly.
std::int32_t clampIndex(std::int32_t v, std::int32_t count)
{
    return std::max(0, std::min(count, v));
}
// The raised cosine (1 - cos(pi u)) / 2 of the pictures: through the Taylor sine, or exact.
float raised(float u, bool exact)
{
    // For u from 0 to 1 the other path keeps the sine's argument between -pi/2 and pi/2, where the
    // polynomial is accurate.
    if (exact) return 0.5f - 0.5f * std::cos(kPi * u);
    return 0.5f + 0.5f * AM_EQ6Shapes::sine(kPi * u - kHalfPi);
}
// The bell's profile: 0 at h = 0, 1 at h = 1.
float bellProfile(float h, bool exact)
{
    // Squaring h draws the flanks in: h = 0.5 gives u = 0.25 and a height of about 0.146, not 0.5.
    return raised(h * h, exact);
}
// The shelves' profile: 0 at o = 0, 1 at o = 1.
float shelfProfile(float o, bool exact)
{
    return raised(0.3333333f * (o * o + 2.0f * o), exact);
}
// The width factor of the shelves: 1 at shape 0, 0.444 at 50, 1/6 at 100. It stays above 0, so the
// fades never shrink to nothing.
float shelfK(float shape)
{
    const float s = 0.01f * shape;
    return 1.0f / (5.0f * s * s + 1.0f);
}

// The low cut, or mirrored (point 100 - i for point i) the high cut.
void cut(vec2* points, std::int32_t count, float position, float amount, float shape, bool mirrored)
{
    // The code below counts i from the side that is cut off; only this access and c know about the
    // mirroring.
    auto y = [&](std::int32_t i) -> float& { return points[mirrored ? 100 - i : i].y; };
    const std::int32_t c =
        mirrored ? 100 - static_cast<std::int32_t>(position) : static_cast<std::int32_t>(position);
    // Each ramp is 30 points long at shape 0 and gets shorter as shape grows. Position 50 and
    // shape 60: 15.6 is truncated to 15, so a1 = 35 and a2 = 65.
    const std::int32_t a1 = clampIndex(c - static_cast<std::int32_t>(-0.26f * shape) - 30, count);
    const std::int32_t centre = clampIndex(c, count);
    const std::int32_t a2 = clampIndex(c - static_cast<std::int32_t>(0.26f * shape) + 30, count);
    const float low = -(amount + 48.0f);
    const double q = 0.01 * static_cast<double>(shape);
    // The value at the centre: 6 above low at shape 0, equal to low at 50 and 18 below it at 100.
    const auto peak = static_cast<float>(low + 6.0 - 24.0 * q * q);
    for (std::int32_t i = 0; i < a1; ++i)
        y(i) += low;
    // A cubic from low at t = 0 to low + b - cc = peak at t = 1. The test keeps the step from
    // dividing by zero; if a1 was clamped, the whole ramp is squeezed into the points that are
    // left.
    if (centre - a1 > 1)
    {
        const float d = low - peak;
        const float b = 2.0f * d - low / 2.0f, cc = 3.0f * d - low / 2.0f;
        const float step = 1.0f / static_cast<float>(centre - a1);
        float t = 0.0f;
        for (std::int32_t i = a1; i < centre; ++i, t += step)
            y(i) += low + b * t * t * t - cc * t * t;
    }
    // Runs from peak at t = 0 to 0 at t = 1. Both cubics have the slope -low / 2 per unit of t at
    // the centre, so ramps of equal length join without a kink; a change to one must be matched in
    // the other.
    if (a2 - centre > 1)
    {
        const float a = -low / 2.0f, b = peak - low / 2.0f, cc = 2.0f * peak - low;
        const float step = 1.0f / static_cast<float>(a2 - centre);
        float t = 0.0f;
        for (std::int32_t i = centre; i < a2; ++i, t += step)
            y(i) += peak + b * t * t * t - cc * t * t + a * t;
    }
}
} // namespace

float AM_EQ6Shapes::sine(float l)
{
    // The Taylor polynomial up to the ninth power, without range reduction: the error is about
    // 4e-6 at pi/2 and grows quickly beyond it.
    const float m = l * l;
    return l * (1.0f + m * (-0.16666667f + m * (0.008333334f + m * (-0.0001984127f + m * 2.7557319e-6f))));
}

namespace
{
void bellWith(vec2* points, std::int32_t count, float position, float amount, float shape, bool exact)
{
    // half * step stays near 1, so the profile runs through its range at any width: shape 50 gives
    // e = 4, half = 12 and step = 0.08.
    const float e = 1.0f + 0.06f * shape;
    const auto half = static_cast<std::int32_t>(50.0f / e);
    const float step = 0.02f * e;
    const std::int32_t c = clampIndex(static_cast<std::int32_t>(position), count);
    float h = 1.0f;
    for (std::int32_t i = c; i < std::min(count, c + half); ++i, h -= step)
        points[i].y -= amount * bellProfile(h, exact);
    std::int32_t start = c - half;
    h = 0.0f;
    // A left flank that would begin before the array starts part of the way up instead: c = 5 and
    // half = 12 give start = -7, so point 0 gets h = 7 * 0.08 = 0.56.
    if (start < 0)
    {
        h = static_cast<float>(-start) * step;
        start = 0;
    }
    for (std::int32_t i = start; i < c; ++i, h += step)
        points[i].y -= amount * bellProfile(h, exact);
}

void lowShelfWith(vec2* points, std::int32_t count, float position, float amount, float shape, bool exact)
{
    const float k = shelfK(shape);
    // Position 40 and shape 100 give start = 32 and width = 18: points 0 to 31 get the full
    // amount, which then fades out up to point 50.
    const std::int32_t start = clampIndex(static_cast<std::int32_t>(position - 5.0f - 15.0f * k), count);
    const auto width = static_cast<std::int32_t>(80.0f * k + 5.0f);
    const std::int32_t end = std::min(count, start + width);
    const float step = 1.0f / static_cast<float>(width);
    for (std::int32_t i = 0; i < start; ++i)
        points[i].y -= amount;
    float o = 1.0f;
    for (std::int32_t i = start; i < end; ++i, o -= step)
        points[i].y -= amount * shelfProfile(o, exact);
}

void highShelfWith(vec2* points, std::int32_t count, float position, float amount, float shape, bool exact)
{
    const float k = shelfK(shape);
    // Counted from the last point inwards: position 60 and shape 0 give 100 - 80 = 20, so the last
    // 20 points get the full amount and the fade of 85 points runs towards the first.
    const std::int32_t start =
        clampIndex(100 - static_cast<std::int32_t>(15.0f * k + (position + 5.0f)), count);
    const auto width = static_cast<std::int32_t>(80.0f * k + 5.0f);
    const std::int32_t end = std::min(count, start + width);
    const float step = 1.0f / static_cast<float>(width);
    for (std::int32_t j = 0; j < start; ++j)
        points[count - 1 - j].y -= amount;
    float o = 1.0f;
    for (std::int32_t j = start; j < end; ++j, o -= step)
        points[count - 1 - j].y -= amount * shelfProfile(o, exact);
}

} // namespace

// This function and the next two use the polynomial sine, the Cosine variants std::cos. The index
// arithmetic is shared, so a change in a With function reaches both.
void AM_EQ6Shapes::bell(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    bellWith(points, count, position, amount, shape, false);
}
void AM_EQ6Shapes::lowShelf(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    lowShelfWith(points, count, position, amount, shape, false);
}
void AM_EQ6Shapes::highShelf(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    highShelfWith(points, count, position, amount, shape, false);
}
void AM_EQ6Shapes::bellCosine(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    bellWith(points, count, position, amount, shape, true);
}
void AM_EQ6Shapes::lowShelfCosine(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    lowShelfWith(points, count, position, amount, shape, true);
}
void AM_EQ6Shapes::highShelfCosine(vec2* points, std::int32_t count, float position, float amount,
                                   float shape)
{
    highShelfWith(points, count, position, amount, shape, true);
}

void AM_EQ6Shapes::lowCut(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    cut(points, count, position, amount, shape, false);
}

void AM_EQ6Shapes::highCut(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    // The mirror reaches point 100 - i: only a full curve has every one of them.
    if (count < 101) return;
    cut(points, count, position, amount, shape, true);
}

void AM_EQ6Shapes::peak(vec2* points, std::int32_t count, float position, float amount, float shape)
{
    const auto c = static_cast<std::int32_t>(position);
    const std::int32_t centre = clampIndex(c, count);
    // Unlike the cuts, this changes only the points from a1 up to a2: position 50 and shape 80
    // give a1 = 39 and a2 = 61.
    const std::int32_t a1 = clampIndex(c - static_cast<std::int32_t>(-0.24f * shape) - 30, count);
    const std::int32_t a2 = clampIndex(c - static_cast<std::int32_t>(0.24f * shape) + 30, count);
    const double s = 0.01 * static_cast<double>(shape);
    // A higher shape makes the peak larger as well as narrower: amount 0 gives -48 at shape 0 and
    // -54 at shape 50.
    const auto g = static_cast<float>(-(amount + 48.0f) - 24.0 * s * s);
    if (centre - a1 > 1)
    {
        const float step = 1.0f / static_cast<float>(centre - a1);
        float t = 0.0f;
        // 3t² - 2t³ goes from 0 to 1 and is level at both ends. The second loop runs it backwards
        // and starts with the full g at the centre.
        for (std::int32_t i = a1; i < centre; ++i, t += step)
            points[i].y += g * (3.0f * t * t - 2.0f * t * t * t);
    }
    if (a2 - centre > 1)
    {
        const float step = 1.0f / static_cast<float>(a2 - centre);
        float t = 0.0f;
        for (std::int32_t i = centre; i < a2; ++i, t += step)
            points[i].y += g * (1.0f - 3.0f * t * t + 2.0f * t * t * t);
    }
}

// --- the control ------------------------------------------------------------------------------

namespace
{
const std::int32_t kSetKinds[] = {kParamKind_Float};
const std::int32_t kModulatedKinds[] = {kParamKind_Meter};
const std::int32_t kModeKinds[] = {kParamKind_Int};
// The order fixes the value index: six frequencies, six gains, six Q values, then the output gain.
const char* const kValueNames[AM_View_EQ6_View::kValues] = {
    "Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq Mid3", "Freq Mid4",    "Freq HiShelf", "Gain LowShelf",
    "Gain Mid1",     "Gain Mid2", "Gain Mid3", "Gain Mid4", "Gain HiShelf", "S/Q Low",      "Q Mid1",
    "Q Mid2",        "Q Mid3",    "Q Mid4",    "S/Q High",  "Output Gain"};
const AM_Name32 kGraphics[] = {AM_Name32("EQ6_ViewBackground"), AM_Name32("EQ6_ViewHandle1"),
                               AM_Name32("EQ6_ViewHandle2"),    AM_Name32("EQ6_ViewHandle3"),
                               AM_Name32("EQ6_ViewHandle4"),    AM_Name32("EQ6_ViewHandle5"),
                               AM_Name32("EQ6_ViewHandle6"),    AM_Name32("EQ6_ViewGainHandle")};
constexpr std::int32_t kPortEQ = 26; // the "EQ" entry's parameter
constexpr std::int32_t kSwitchCommand = 5;
} // namespace

// The two number tables have 19 entries, like the names; only the first six, in the places of the
// frequencies, hold anything but 0.
AM_View_EQ6_View::AM_View_EQ6_View(AM_ViewMan* vm, const AM_Rect& r)
    : AM_BandEQView(vm, r,
                    {{kValueNames, {kSetKinds, 1}, {kModulatedKinds, 1}, {kModeKinds, 1}},
                     kGraphics,
                     {0, 20, 40, 60, 80, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {20, 40, 60, 80, 20, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})
{
}

AM_View_EQ6_View::~AM_View_EQ6_View() = default;

bool AM_View_EQ6_View::buildEditMenu(const vec2& point, bool topLevel)
{
    return AM_PopupEntries::buildNamedBaseEditMenu(*this, point, topLevel);
}

bool AM_View_EQ6_View::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                          const AM_MenuEntry& entry)
{
    // These commands are answered with true and go no further; others go straight to
    // AM_ViewControl, past AM_BandEQView.
    if (entryNumber == 0) return true;
    if (kind == kEditMenuKind && AM_PopupEntries::kindOf(entry.id) == kSwitchCommand) return true;
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// This wrapper and the next two give the shapes the member type Shape, so that buildCurve can put
// them in one table with the bell and the shelves.
void AM_View_EQ6_View::addLowCut(vec2* p, std::int32_t n, float position, float amount, float shape)
{
    AM_EQ6Shapes::lowCut(p, n, position, amount, shape);
}
void AM_View_EQ6_View::addHighCut(vec2* p, std::int32_t n, float position, float amount, float shape)
{
    AM_EQ6Shapes::highCut(p, n, position, amount, shape);
}
void AM_View_EQ6_View::addPeak(vec2* p, std::int32_t n, float position, float amount, float shape)
{
    AM_EQ6Shapes::peak(p, n, position, amount, shape);
}

void AM_View_EQ6_View::buildCurve(bool fromModulated, vec2* points)
{
    const Shape bell = &AM_View_EQ6_View::addBell, lowShelf = &AM_View_EQ6_View::addLowShelf,
                highShelf = &AM_View_EQ6_View::addHighShelf, lowCut = &AM_View_EQ6_View::addLowCut,
                highCut = &AM_View_EQ6_View::addHighCut, peak = &AM_View_EQ6_View::addPeak;
    std::array<Shape, kBands> bands{};
    // nullptr marks a slot without a band. The default also takes modes above 4: mode 5 gets
    // shelves and bells, with true for mode > 1 but false for the filter range.
    switch (mode)
    {
    case 0:
        bands = {lowShelf, bell, bell, bell, bell, highShelf};
        break;
    case 1:
        bands = {bell, bell, bell, bell, nullptr, nullptr};
        break;
    case 2:
        bands = {lowCut, peak, peak, highCut, nullptr, nullptr};
        break;
    case 3:
    case 4:
        bands = {peak, peak, peak, peak, nullptr, nullptr};
        break;
    default:
        bands = {lowShelf, bell, bell, highShelf, nullptr, nullptr};
        break;
    }
    // The layouts past the EQ ones draw from the bottom; the filter layouts draw the
    // modulated output gain into every band's level.
    shapeCurve(fromModulated, points, mode > 1, mode >= 2 && mode <= 4, bands);
}

bool AM_View_EQ6_View::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    if (modifiers & kAltFlag)
    {
        // The click ends here, so the base class does not see it.
        takeMeterValues();
        return true;
    }
    return AM_BandEQView::playMouseDown(point, modifiers);
}

void AM_View_EQ6_View::fillContextMenu(AM_Menu::Menu& menu)
{
    AM_BandEQ::addCopyPasteClear(menu, *this);
    const AM_ParameterPort* eq = getPort(kPortEQ);
    // The entry appears only if the port exists and its parameter number is not negative. Its
    // action captures this and runs later, so the control must still exist when it is chosen.
    if (eq && eq->parameter >= 0)
    {
        menu.addSeparator();
        menu.addAction("EQ", [this] { send(kPortEQ, 0.0f); });
    }
}
