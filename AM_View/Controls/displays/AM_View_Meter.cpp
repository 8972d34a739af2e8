/*
 * Shows a parameter as a bar, frame graphic, handle or running-light segment, and byte records as
 * eight marks or two rows of lamps. The timer polls the connected ports into value and
 * cachedRecord, and draw paints from these without asking the interface for parameter values. The
 * timer skips changes too small to alter the picture. Both record ports share one cache and one
 * countdown. In ModuleUpdate mode a changed value makes the timer send a run of parameters again
 * instead of redrawing.
 */
#include "AM_View/Controls/displays/AM_View_Meter.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kValueKinds[] = {3};
const std::int32_t kRecordKinds[] = {260};
const AM_ViewPortDefinition kMeterPorts[] = {{0, "Meter Value", 1, kValueKinds},
                                             {1, "MultiMeter", 1, kRecordKinds},
                                             {2, "SurroundVU", 1, kRecordKinds}};
// The order fixes the slot numbers. draw picks the colour of mark i as kColourValue + i, so the
// eight Value names must stay together and in sequence.
const AM_Name32 kMeterColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"),
                                   AM_Name32("Value2"),     AM_Name32("Value3"), AM_Name32("Value4"),
                                   AM_Name32("Value5"),     AM_Name32("Value6"), AM_Name32("Value7"),
                                   AM_Name32("Value8")};
const AM_Name32 kMeterGraphics[] = {AM_Name32("MeterBackground"), AM_Name32("MeterValue"),
                                    AM_Name32("MeterHandle")};
constexpr std::uint32_t kSkippedFlags = 0x100u | 0x400u | 0x10000000u;

// Any other kind of graphic, or null, counts as one frame, which makes the last frame index in
// timerTick 0.
std::int32_t frameCountOf(AM_Graphic* graphic)
{
    if (auto* multi = dynamic_cast<AM_MultiFrameGraphic*>(graphic)) return multi->getNumFrames();
    if (auto* png = dynamic_cast<AM_PngGraphic*>(graphic)) return png->getNumFrames();
    return 1;
}
} // namespace

AM_View_Meter::AM_View_Meter(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 3, kMeterPorts, 0, nullptr, 10, kMeterColours, 3, kMeterGraphics, true);
    setDefaultName(getObjectId());
}

// Only the value port sets the range that draw clamps and scales with. A null parameter leaves the
// previous range in place.
bool AM_View_Meter::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kPortValue && parameter)
    {
        minimum = parameter->minValue;
        maximum = parameter->maxValue;
    }
    return AM_ViewControl::connectParameterPort(port, parameter);
}

void* AM_View_Meter::getPortComplexData(std::int32_t)
{
    return &value;
}

// A null newValue leaves value as it was but is still passed on to the base.
std::int32_t AM_View_Meter::setParameterValue(std::int32_t port, const void* newValue)
{
    if (newValue) value = *static_cast<const float*>(newValue);
    return AM_ViewControl::setParameterValue(port, newValue);
}

// A negative parameter index means nothing is connected. A true result also proves that
// getPort(port) is not null, which pollRecord and timerTick rely on when they dereference it.
bool AM_View_Meter::portConnected(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0;
}

// The window includes its start and excludes its end: step 0.25 with range 0.25 lights 0.25 but
// not 0.5, which belongs to a meter whose window starts there. A range of 0 or less matches no
// value, so draw divides by runningRange only when it is positive.
bool AM_View_Meter::inRunningWindow(float v) const
{
    const float offset = v - runningStep;
    return offset >= 0.0f && offset < runningRange;
}

// For a range of -60 to 0, the value -15 gives 45 / 60 = 0.75. Only the upper end is capped here;
// draw clamps value to the range before calling, which keeps the result from going below 0.
float AM_View_Meter::barPosition() const
{
    // An empty range has no share to divide into.
    const float range = maximum - minimum;
    if (range == 0.0f) return 0.0f;
    return std::fmin((value - minimum) / range, 1.0f);
}

// Returns false only when there is no record to read; a tick spent waiting on the countdown
// returns true. After a failed read the countdown stays negative, so the next call tries again at
// once.
bool AM_View_Meter::pollRecord(std::int32_t port, bool withDivisor)
{
    --countdown;
    if (countdown >= 0) return true;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const auto* record = vi ? static_cast<const AM_MultiMeterRecord*>(
                                  vi->getParameterValueComplex(getPort(port)->parameter, false))
                            : nullptr;
    if (!record)
    {
        if (withDivisor) AM_STD::logPrintf("AM_MultiMeterRecord* mr = (AM_MultiMeterRecord*) is NULL");
        return false;
    }
    // Only the MultiMeter marks are scaled by the divisor. It is compared separately because a new
    // divisor moves the marks even when the bytes stay the same.
    if (withDivisor && record->divisor != cachedDivisor)
    {
        cachedDivisor = record->divisor;
        countdown = 0;
        invalidate();
    }
    if (std::memcmp(record->bytes, cachedRecord, sizeof cachedRecord) == 0)
    {
        // An unchanged record is left alone for four calls and read again on the fifth. A changed
        // one sets the countdown to 0 below, so the next call reads again and a moving meter is
        // followed on each tick.
        countdown = 4;
        return true;
    }
    std::memcpy(cachedRecord, record->bytes, sizeof cachedRecord);
    countdown = 0;
    invalidate();
    return true;
}

// Walks the parameters that share info's ownerIndex and sends each its current value. ParamID 42
// with localIndex 2 starts at 40. The walk stops at the first id with another owner or no info, so
// it relies on one owner's parameters having consecutive ids.
void AM_View_Meter::resendModule(const AM_ParamInfo& info)
{
    AM_View_Interface* vi = viewMan->getViewInterface();
    const std::int32_t count = vi->getNumParameters(false);
    for (std::int32_t id = info.ParamID - info.localIndex; id < count; ++id)
    {
        if (id < 0) continue;
        const AM_ParamInfo* p = vi->getParamInfo(id, false);
        if (!p || p->ownerIndex != info.ownerIndex) break;
        if (p->kindLow() == kParamKind_Meter || (p->flags & kSkippedFlags) != 0) continue;
        // extern_setParameter takes an untyped pointer: a complex parameter passes its data block,
        // the others the address of a float.
        if (p->kindLow() == kParamKind_Complex)
        {
            vi->extern_setParameter(id, vi->getParameterValueComplex(id, false), false, false);
            continue;
        }
        const float current = vi->getParameterValue(id, false);
        vi->extern_setParameter(id, &current, false, false);
    }
}

void AM_View_Meter::timerTick()
{
    const bool shown = isVisible(true);
    // The record ports come first, and a failed read ends the tick, so the value port is not
    // polled either. While the meter is hidden the countdown stands still.
    if (shown && portConnected(kPortMultiMeter) && !pollRecord(kPortMultiMeter, true)) return;
    if (shown && portConnected(kPortSurroundVU) && !pollRecord(kPortSurroundVU, false)) return;
    if (!shown || !portConnected(kPortValue)) return;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    const std::int32_t parameter = getPort(kPortValue)->parameter;
    float v = vi->getParameterValue(parameter, false);
    const float old = value;
    if (runningLight)
    {
        if (v == value) return;
        const bool wasInside = inRunningWindow(old);
        const bool inside = inRunningWindow(v);
        value = v;
        // Outside the window, or inside it without dimming, a move changes nothing visible and is
        // only stored. With a window from 0.5 to 0.75, going from 0.1 to 0.3 is stored, while 0.4
        // to 0.6 also goes through setParameterValue.
        if (inside != wasInside || (inside && dimming)) setParameterValue(kPortValue, &v);
        return;
    }
    // Reached only without RunningLight, whose branch returns first. The new value is stored
    // before the sending, so one change triggers one round.
    if (moduleUpdate)
    {
        if (v == value) return;
        value = v;
        if (const AM_ParamInfo* info = vi->getParamInfo(parameter, false)) resendModule(*info);
        // The redraw test below sees the stored value: the re-send is the update.
        return;
    }
    // When the change is too small, v is not stored. The next tick compares with the same old
    // value, so a slow drift adds up until it is shown: 0.500 to 0.506 is skipped, then 0.512 is
    // drawn.
    if (AM_Graphic* frames = getGraphic(kGraphicValue))
    {
        // Both values are rounded to a frame index. With 31 frames, 0.50 and 0.51 both give frame
        // 15 and need no redraw; 0.52 gives 16.
        const float last = static_cast<float>(frameCountOf(frames) - 1);
        if (static_cast<std::int32_t>(last * old + 0.5f) == static_cast<std::int32_t>(last * v + 0.5f))
            return;
    }
    else if (std::fabs(v - old) <= 0.01f)
        return;
    value = v;
    invalidate();
}

void AM_View_Meter::draw(AM_Context& context)
{
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    // This must come before barPosition, which has no lower limit of its own. A NaN ends up as
    // maximum, because fmin returns its other argument.
    value = std::fmax(minimum, std::fmin(value, maximum));
    const float t = barPosition();
    if (AM_Graphic* background = getGraphic(kGraphicBackground))
        background->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* fill = getColour(kColourBackground))
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kColourBorder))
    {
        context.setColour(border);
        context.strokeRect(AM_Rect{x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 1.0f);
    }
    if (portConnected(kPortValue))
    {
        float brightness = 1.0f;
        bool drawn = true;
        if (AM_Graphic* frames = getGraphic(kGraphicValue))
        {
            if (runningLight)
            {
                // As a running light the graphic is shown at one of its two ends, lit or unlit,
                // and drawn = false keeps the bar and handle off it. In the other mode both may
                // still be painted over the frames.
                frames->paint(context, bounds, inRunningWindow(value) ? 1.0f : 0.0f, 0.0f, 1.0f, nullptr,
                              nullptr);
                drawn = false;
            }
            else
                frames->paint(context, bounds, t, 0.0f, 1.0f, nullptr, nullptr);
        }
        else if (runningLight)
        {
            drawn = inRunningWindow(value);
            // Brightness falls from 1 at the window's start towards 0 at its end: step 0.5, range
            // 0.25 and value 0.6 give 1 - 0.1 / 0.25 = 0.6.
            if (drawn && dimming) brightness = 1.0f - (value - runningStep) / runningRange;
        }
        const float range = maximum - minimum;
        AM_Colour* bar = getColour(kColourValue);
        if (drawn && bar)
        {
            const AM_Rect inner{x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f};
            if (runningLight)
            {
                context.setColourRGBAf(bar->getRed(), bar->getGreen(), bar->getBlue(),
                                       bar->getAlpha() * brightness);
                context.fillRect(inner);
            }
            else if (range != 0.0f)
            {
                // A meter with no range draws no bar.
                context.setColour(bar);
                const float share = std::fabs(value) / range;
                if (!vertical)
                {
                    // The bar grows from the place of the value 0, not from the left edge. For a
                    // range of -1 to 1 and a width of 100, zero lies at 50; the value -0.5 has
                    // length 25 and fills 25 to 50.
                    const float zero = inner.x - minimum * inner.width / range;
                    const float length = share * inner.width;
                    context.fillRect(
                        AM_Rect{value >= 0.0f ? zero : zero - length, inner.y, length, inner.height});
                }
                else
                {
                    // y grows downwards, so zero is measured from the bottom edge and positive
                    // values extend upwards from it.
                    const float zero = inner.y + inner.height + minimum * inner.height / range;
                    const float length = share * inner.height;
                    context.fillRect(
                        AM_Rect{inner.x, value > 0.0f ? zero - length : zero, inner.width, length});
                }
            }
        }
        AM_Graphic* handle = getGraphic(kGraphicHandle);
        // The size test also guards the divisions by the handle's height and width below.
        if (drawn && handle && handle->getWidth() > 0.0f && handle->getHeight() > 0.0f)
        {
            const float p = runningLight ? brightness : t;
            if (!vertical)
            {
                // The handle is scaled to the control's height with its proportions kept, and
                // travels only w - hw so that it ends at the right edge. A 20 x 40 handle in a 200
                // x 20 control becomes 10 wide and sits at 95 for p = 0.5.
                const float hw = handle->getWidth() * h / handle->getHeight();
                handle->paint(context, AM_Rect{x + (w - hw) * p, y, hw, h}, p, 0.0f, 1.0f, nullptr, nullptr);
            }
            else
            {
                const float hh = handle->getHeight() * w / handle->getWidth();
                handle->paint(context, AM_Rect{x, y + (h - hh) * (1.0f - p), w, hh}, p, 0.0f, 1.0f, nullptr,
                              nullptr);
            }
        }
    }
    if (portConnected(kPortMultiMeter))
    {
        // Used until a divisor of at least 1 has arrived. It makes 254 full scale, the highest
        // byte that is drawn, since 255 means no mark.
        float factor = 1.0f / 254.0f;
        if (cachedDivisor >= 1)
            factor = 1.0f / static_cast<float>(cachedDivisor);
        else
            AM_STD::logPrintf("div not set - %d", static_cast<int>(cachedDivisor));
        for (std::int32_t i = 0; i < 8; ++i)
        {
            const std::uint8_t at = cachedRecord[i];
            if (at == 255) continue;
            const float share = static_cast<float>(at) * factor;
            // With no colour in the slot, the mark takes whatever colour the context has, such as
            // that of the mark before it.
            if (AM_Colour* colour = getColour(kColourValue + i)) context.setColour(colour);
            // Scaling by the size less one keeps the one-unit mark inside at share 1. With divisor
            // 100, byte 50 in a control 201 wide lands at x + 100.
            context.fillRect(vertical ? AM_Rect{x, y + (1.0f - share) * (h - 1.0f), w, 1.0f}
                                      : AM_Rect{x + share * (w - 1.0f), y, 1.0f, h});
        }
    }
    AM_Graphic* lamps = getGraphic(kGraphicValue);
    if (portConnected(kPortSurroundVU) && lamps)
    {
        // For whole widths this rounds an eighth upwards, so the eight cells leave no gap at the
        // right: 100 gives 13.
        const float cellWidth = std::floor((w + 7.0f) * 0.125f);
        const float cellHeight = std::floor(h * 0.5f);
        for (std::int32_t i = 0; i < 8; ++i)
        {
            // Each byte packs two levels of 0 to 15, the high half for the upper row and the low
            // half for the lower. 0xF0 shows the upper lamp at 1.0 and the lower at 0.0.
            const std::uint8_t levels = cachedRecord[i];
            const float left = x + static_cast<float>(i) * cellWidth;
            lamps->paint(context, AM_Rect{left, y, cellWidth, cellHeight},
                         static_cast<float>(levels >> 4) / 15.0f, 0.0f, 1.0f, nullptr, nullptr);
            lamps->paint(context, AM_Rect{left, y + cellHeight, cellWidth, cellHeight},
                         static_cast<float>(levels & 15) / 15.0f, 0.0f, 1.0f, nullptr, nullptr);
        }
    }
}

void AM_View_Meter::setProperty(const char* name, std::int32_t id, const char* text)
{
    if (name && text)
    {
        if (std::strcmp(name, "direction") == 0) vertical = std::strcmp(text, "vertical") == 0;
        // For this and the next two names the text is not looked at; the property's presence
        // switches the mode on. outputProperties therefore writes them only when they are on.
        if (std::strcmp(name, "ModuleUpdate") == 0) moduleUpdate = true;
        if (std::strcmp(name, "Dimming") == 0) dimming = true;
        if (std::strcmp(name, "RunningLight") == 0) runningLight = true;
        // Text that does not begin with a number leaves the field unchanged.
        if (std::strcmp(name, "runningStep") == 0) std::sscanf(text, "%f", &runningStep);
        if (std::strcmp(name, "runningRange") == 0) std::sscanf(text, "%f", &runningRange);
    }
    AM_ViewControl::setProperty(name, id, text);
}

void AM_View_Meter::outputProperties(std::FILE* file)
{
    AM_ViewControl::outputProperties(file);
    if (!file) return;
    std::fprintf(file, "\nPROPERTY control='%s' name='direction' id='0' value='%s'", getName(),
                 vertical ? "vertical" : "horizontal");
    if (moduleUpdate)
        std::fprintf(file, "\nPROPERTY control='%s' name='ModuleUpdate' id='0' value='Yes'", getName());
    if (dimming) std::fprintf(file, "\nPROPERTY control='%s' name='Dimming' id='0' value='Yes'", getName());
    // The window is saved only together with the mode that uses it, and with two decimals: 0.333
    // is read back as 0.33.
    if (runningLight)
    {
        std::fprintf(file, "\nPROPERTY control='%s' name='RunningLight' id='0' value='Yes'", getName());
        std::fprintf(file, "\nPROPERTY control='%s' name='runningStep' id='0' value='%.2f'", getName(),
                     static_cast<double>(runningStep));
        std::fprintf(file, "\nPROPERTY control='%s' name='runningRange' id='0' value='%.2f'", getName(),
                     static_cast<double>(runningRange));
    }
}

// At top level this opens the menu, fills it and runs it. Otherwise it only adds its entries to
// the menu already being built, which is why the base is called with false.
bool AM_View_Meter::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    AM_ViewControl::buildEditMenu(point, false);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    const struct
    {
        const char* title;
        bool on;
        std::int32_t toggle;
    } toggles[] = {{"vertical", vertical, kToggleVertical},
                   {"ModuleUpdate", moduleUpdate, kToggleModuleUpdate},
                   {"Dimming", dimming, kToggleDimming},
                   {"RunningLight", runningLight, kToggleRunningLight}};
    // The toggle goes into the upper 16 bits of the id and the common command into the lower 16.
    // executeMenuCommand takes them apart again, so both must change together.
    for (const auto& toggle : toggles)
        vm.addPopupItem(0, (toggle.toggle << 16) | AM_EditMenuCmd_ControlSpecific, toggle.title, nullptr,
                        AM_PopupEntries::checkFlags(toggle.on), nullptr);
    return topLevel ? vm.runMenu(0) : true;
}

bool AM_View_Meter::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                       const AM_MenuEntry& entry)
{
    // Entry number 0 counts as handled and changes nothing.
    if (entryNumber == 0) return true;
    const auto word = static_cast<std::uint32_t>(entry.id);
    if (kind == kEditMenuKind &&
        (word & 0xFFFFu) == static_cast<std::uint32_t>(AM_EditMenuCmd_ControlSpecific))
    {
        switch (word >> 16)
        {
        case kToggleVertical:
            vertical = !vertical;
            break;
        case kToggleModuleUpdate:
            moduleUpdate = !moduleUpdate;
            break;
        case kToggleDimming:
            dimming = !dimming;
            break;
        case kToggleRunningLight:
            runningLight = !runningLight;
            break;
        default:
            break;
        }
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_View_Meter::copyAppearanceFrom(AM_ViewControl* other)
{
    AM_ViewControl::copyAppearanceFrom(other);
    auto* source = dynamic_cast<AM_View_Meter*>(other);
    if (!source) return;
    vertical = source->vertical;
    dimming = source->dimming;
    if (!source->runningLight) return;
    if (const AM_ParamInfo* info = source->getParamInfo(kPortValue)) connectParameterPort(kPortValue, info);
    runningLight = true;
    runningStep = source->runningStep + source->runningRange;
    runningRange = source->runningRange;
}
