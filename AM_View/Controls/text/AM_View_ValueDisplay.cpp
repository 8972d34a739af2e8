/*
 * Shows a parameter's current value as formatted text or as a frame of a graphic, without letting
 * the user change it. Connecting the port copies the range and starts a timer; each tick compares
 * the live value with lastValue and asks for a redraw when they differ. The text is built from the
 * live value in the chosen format, while the graphic takes its position from lastValue. The
 * alternative format also needs a unit, which comes from refreshFormat, a property or the edit
 * menu, and altUnitSet tells whether there is one.
 */
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"

#include "AM_View/objects/AM_Menu.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kDisplayKinds[] = {3, 1, static_cast<std::int32_t>(kParamKind_Text)};
const AM_ViewPortDefinition kDisplayPorts[] = {{0, "meter / parameter", 3, kDisplayKinds}};
// The order must agree with the colour slot constants that draw uses, and likewise for the
// graphics below.
const AM_Name32 kDisplayColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Text")};
const AM_Name32 kDisplayGraphics[] = {AM_Name32("DisplayBackground"), AM_Name32("DisplayValue")};
// The position is the format number. formatFromName compares these strings exactly, so altering
// one changes which property values are recognised.
const AM_Name32 kFormatNames[] = {AM_Name32("None"), AM_Name32("Generic"), AM_Name32("Alterantive"),
                                  AM_Name32("Seconds"), AM_Name32()};

bool isTextKind(const AM_ParamInfo& info)
{
    // One matching bit is enough, so a kind that carries other bits as well still counts as text.
    return (info.kind & 0x604u) != 0;
}

// A parameter's alternative units, lowest first and each once.
std::set<std::int32_t> alternativeUnits(const AM_ParamInfo& info)
{
    // The set sorts and removes repeats: variants 5, 2, 5 become 2, 5.
    std::set<std::int32_t> units;
    // No more than eight entries are read, even if the parameter reports a higher count.
    for (std::int32_t i = 0; i < info.numDisplayVariants && i < 8; ++i)
        units.insert(info.displayVariants[i]);
    return units;
}

std::string fixed(double value, std::int32_t decimals)
{
    // snprintf cuts longer results to 63 characters. A negative number of decimals counts as 0,
    // and 3.14159 with 2 decimals gives "3.14".
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, value);
    return text;
}
} // namespace

AM_View_ValueDisplay::AM_View_ValueDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds)
{
    declareResources(0, 1, kDisplayPorts, 0, nullptr, 3, kDisplayColours, 2, kDisplayGraphics, false);
    setDefaultName(getObjectId());
}

const char* AM_View_ValueDisplay::formatName(std::int32_t format)
{
    // A number outside the table yields the first name, so the index stays in range.
    return format >= 0 && format <= kFormatSeconds ? kFormatNames[format].c_str() : kFormatNames[0].c_str();
}

std::int32_t AM_View_ValueDisplay::formatFromName(const char* name)
{
    // A null name skips the loop and, like an unknown one, gives kFormatNone. The bound stops
    // before the closing empty entry.
    for (std::int32_t i = 0; name && i <= kFormatSeconds; ++i)
        if (std::strcmp(name, kFormatNames[i].c_str()) == 0) return i;
    return kFormatNone;
}

bool AM_View_ValueDisplay::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    // The base makes the connection first; range, timer and format are touched only if that
    // succeeded for the value port.
    const bool connected = AM_FontControl::connectParameterPort(port, parameter);
    if (port == kValuePort && parameter && connected)
    {
        minValue = parameter->minValue;
        maxValue = parameter->maxValue;
        // The default is just a starting point. The first visible tick replaces it if the live
        // value is different.
        lastValue = parameter->defaultValue;
        // Value changes are noticed by polling in timerTick, so without the timer the display
        // would not follow them.
        setTimerActive(true);
        refreshFormat(parameter);
    }
    return connected;
}

void AM_View_ValueDisplay::refreshFormat(const AM_ParamInfo* info)
{
    if (!info) return;
    // A unit chosen for an earlier parameter may not exist for this one, so it is invalidated
    // before a new one is looked for.
    altUnitSet = false;
    if (isTextKind(*info))
    {
        // Text has no decimals or units, so the stored format itself is switched to generic.
        textFormat = kFormatGeneric;
        return;
    }
    if (textFormat != kFormatAlternative) return;
    const std::set<std::int32_t> units = alternativeUnits(*info);
    if (units.empty())
    {
        AM_STD::logPrintf(
            "AM_ValueDisplay uses alternative value representation but parameter does not provide any");
        // With altUnitSet left false, valueText uses the parameter's ordinary display instead.
        return;
    }
    // The set is ordered, so this is the lowest unit number: 2 out of 5, 2.
    altUnit = *units.begin();
    altUnitSet = true;
}

void AM_View_ValueDisplay::timerTick()
{
    // Leaving before lastValue is updated means that a change made while hidden is still detected
    // at the first tick after the control is shown.
    if (!isVisible(true)) return;
    const AM_ParameterPort* p = getPort(kValuePort);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!p || p->parameter < 0 || !vi) return;
    const float value = vi->getParameterValue(p->parameter, false);
    // An unchanged value costs no redraw.
    if (value == lastValue) return;
    lastValue = value;
    invalidate();
}

std::string AM_View_ValueDisplay::valueText()
{
    const AM_ParameterPort* p = getPort(kValuePort);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* info = getParamInfo(kValuePort);
    // Nothing can be shown without a connected parameter, its description and the interface.
    // Complex kinds give an empty string too, unless they are text.
    if (!p || p->parameter < 0 || !vi || !info ||
        (info->kindLow() == kParamKind_Complex && !isTextKind(*info)))
        return {};
    AM_View_Interface::ValueString display;
    // A text is shown as it is, without the unit part of a number's display.
    if (isTextKind(*info)) return vi->getParameterDisplay(display, p->parameter, 0).value;
    const float v = vi->getParameterValue(p->parameter, false);
    switch (textFormat)
    {
    case kFormatNone:
        return fixed(v, decimalPlaces);
    case kFormatAlternative:
        // Without a valid unit this case ends in the same display as the generic format.
        if (altUnitSet)
            return AM_ValueToString::formatValueString(
                vi->getParameterDisplayEx(display, p->parameter, altUnit, 0));
        return AM_ValueToString::formatValueString(vi->getParameterDisplay(display, p->parameter, 0));
    case kFormatSeconds:
        // Values below 1 are shown in milliseconds: 0.25 with 0 decimals becomes "250ms", and 1.5
        // with 1 decimal becomes "1.5s".
        return v < 1.0f ? fixed(v * 1000.0, decimalPlaces) + "ms" : fixed(v, decimalPlaces) + "s";
    default:
        return AM_ValueToString::formatValueString(vi->getParameterDisplay(display, p->parameter, 0));
    }
}

float AM_View_ValueDisplay::graphicPosition() const
{
    // Over an empty range there is no position to divide into: the first frame.
    const float range = maxValue - minValue;
    // From -12 to 12 a value of 6 gives 18 / 24 = 0.75. The result is not clamped, so a lastValue
    // outside the range gives a position outside 0 to 1.
    return range != 0.0f ? (lastValue - minValue) / range : 0.0f;
}

void AM_View_ValueDisplay::draw(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    AM_TextControl::drawBackground(context, bounds, getGraphic(kGraphicBackground), getColour(kColourBackground),
                                   getColour(kColourBorder));
    // A value graphic takes the place of the text, so fonts, text colour and format have no effect
    // on what is shown then.
    if (AM_Graphic* valueGraphic = getGraphic(kGraphicValue))
    {
        valueGraphic->paint(context, bounds, graphicPosition(), 0.0f, 1.0f, nullptr, nullptr);
        return;
    }
    if (AM_Colour* text = getColour(kColourText))
        context.setColour(text);
    else
        context.setColourRGBA32(0x000000ffu);
    const AM_ParameterPort* p = getPort(kValuePort);
    // An unconnected display shows just its background.
    if (!p || p->parameter < 0) return;
    const std::string text = valueText();
    // The text stays inside the box: a new value redraws the box alone, so ink beyond it (a
    // text wider than the box, which the text drawing lets run on a little) would be left
    // behind under the next value.
    context.pushClip();
    context.intersectClip(bounds);
    AM_TextControl::drawAligned(context, text.c_str(), bounds, getFontAlignment(), getFontVAlignment(),
                                getFontSize());
    context.popClip();
}

void AM_View_ValueDisplay::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_FontControl::setProperty(name, id, value);
    if (!name || !value) return;
    // A property taken by the shared style reader ends here; the names below are this control's
    // own.
    if (AM_TextControl::readStyleProperty(*this, name, value, false)) return;
    if (std::strcmp(name, "Decimal Places") == 0) AM_TextControl::scanInt(value, decimalPlaces);
    if (std::strcmp(name, "Text Format") == 0) textFormat = formatFromName(value);
    if (std::strcmp(name, "Alt Format") == 0)
        if (const std::optional<std::int32_t> unit = getUnitType(value))
        {
            altUnit = *unit;
            altUnitSet = true;
        }
}

void AM_View_ValueDisplay::outputProperties(std::FILE* file)
{
    if (!file) return;
    // The unit is written only while it is in use; in other formats altUnit may hold a value that
    // means nothing.
    if (textFormat == kFormatAlternative && altUnitSet)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='1' value='%s'", getName(), "Alt Format",
                     getUnitName(altUnit));
    AM_FontControl::outputProperties(file);
}

std::int32_t AM_View_ValueDisplay::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_FontControl::describeProperties(records);
    AM_View_Property places = integerProperty("Decimal Places", &decimalPlaces, nullptr, 0.0f, 10.0f, 0.0f);
    places.step = 1.0f;
    records[n++] = places;
    // The record edits textFormat through its address, and the limits 0 to 3 match the four named
    // formats.
    AM_View_Property format = integerProperty("Text Format", &textFormat, kFormatNames, 0.0f, 3.0f, 0.0f);
    format.step = 1.0f;
    records[n++] = format;
    return n;
}

void AM_View_ValueDisplay::preferenceChanged(const char* name, const char*)
{
    // The new format is already in the member at this point. Switching to the alternative format
    // needs a unit, which refreshFormat picks from the connected parameter; with no parameter it
    // returns at once.
    if (name && std::strcmp(name, "Text Format") == 0) refreshFormat(getParamInfo(kValuePort));
}

bool AM_View_ValueDisplay::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    // Only the top-level call opens a popup; a nested one just lets the base add its entries.
    if (!topLevel) return AM_FontControl::buildEditMenu(point, false);
    AM_ViewMan& vm = *viewMan;
    vm.beginPopupMenu(this, point, kEditMenuKind);
    // Entry 0 is a title with the control's name, and executeMenuCommand swallows it.
    vm.addPopupItem(0, 0, getName(), nullptr, AM_MenuEntry::kOwnedText, nullptr);
    AM_Menu::Menu actions(&vm);
    const AM_ParamInfo* info = getParamInfo(kValuePort);
    // The submenu is offered only where a unit would have an effect, that is for a numeric
    // parameter in the alternative format.
    if (info && info->kindLow() != kParamKind_Complex && textFormat == kFormatAlternative)
    {
        const std::set<std::int32_t> units = alternativeUnits(*info);
        if (!units.empty())
        {
            actions.addSeparator();
            AM_Menu::Menu* sub = actions.newSubMenu("Alt. Format");
            for (const std::int32_t unit : units)
                // No undo record and no redraw: the next drawing shows the unit.
                sub->addAction(getUnitName(unit), true,
                               [this, unit] {
                                   altUnit = unit;
                                   altUnitSet = true;
                               })
                    ->setChecked(altUnitSet && unit == altUnit);
        }
    }
    // Called with false because the popup has already been begun above.
    AM_FontControl::buildEditMenu(point, false);
    // The actions live in a local object, so the menu has to be run before this method returns.
    return vm.runMenuWithActions(actions, 0);
}

bool AM_View_ValueDisplay::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                              const AM_MenuEntry& entry)
{
    // Choosing the title counts as handled and does nothing; other entries go to the base.
    if (entryNumber == 0) return true;
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}
