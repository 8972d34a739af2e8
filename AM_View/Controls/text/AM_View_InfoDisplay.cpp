/*
 * Shows one of several things in a single box: the preset line, a task's progress, a hint, the
 * value of a control just moved, or the idle view with the preset name or update link. Messages
 * store what to show and ask for a redraw, timerTick ends or refreshes it as time passes, and draw
 * picks the first that applies. Parameter ports are connected when the display becomes visible.
 * The link's rectangle is set while drawing and used by the pointer methods, so hit tests follow
 * what was last painted.
 */
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ActionButton.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ObjectLibrary/AM_ValueToString.h"
#include "platform/AM_Dialogs.h"

namespace
{
// Every port takes the same kinds: the engine's switches and choices are integers.
const std::int32_t kInfoPortKinds[] = {kParamKind_Int, kParamKind_Float};
const AM_ViewPortDefinition kInfoPorts[4] = {{0, "integer", 2, kInfoPortKinds},
                                             {1, "MIDILearnMode", 2, kInfoPortKinds},
                                             {2, "MIDILearnType", 2, kInfoPortKinds},
                                             {3, "Display PAGES", 2, kInfoPortKinds}};
const AM_Name32 kInfoColours[6] = {AM_Name32("Background"),    AM_Name32("Border"),
                                   AM_Name32("Text"),          AM_Name32("Progress Bar"),
                                   AM_Name32("Progress Text"), AM_Name32("Update Link")};
const AM_Name32 kInfoGraphics[1] = {AM_Name32("Background")};
// Lower half of the edit menu ids built in buildEditMenu; executeMenuCommand recognises its own
// entries by it.
constexpr std::uint32_t kEditCommand = 5;
// Upper half of the "channel info" id, 0x64 in 0x640005. Smaller upper halves are bits to flip in
// infoTypeMask, so a new bit must stay below this number.
constexpr std::uint32_t kChannelInfoHalf = 100;
constexpr float kHitBelow = 12.0f;
// The space between the texts on the left and a value right of them.
constexpr float kValueGap = 6.0f;
// The smallest a text is drawn to fit, as a share of the font's size.
constexpr float kSmallestTextScale = 0.6f;
// What a fitted text leaves of the room, against rounding in the measure.
constexpr float kFitMargin = 0.98f;

// The action that loads the init state, asking first when it confirms.
class InitStateAction final : public View_ButtonAction
{
public:
    // The action keeps a reference to the display and must not be triggered after the display is
    // gone.
    InitStateAction(AM_View_InfoDisplay& display, const char* name, bool confirm)
        : View_ButtonAction(&display, name, true), display(display), confirm(confirm)
    {
    }
    void trigger(View_ButtonActionClient*) override
    {
        // Without `confirm` the box is never opened and the state loads at once; with it, any
        // answer but OK leaves the current setting alone.
        if (confirm && AM_ViewMan::showMessageBoxText(
                           "Load Init Preset?", "Beware, current setting will be lost!",
                           MessageBoxButtons::OK | MessageBoxButtons::Cancel, 1) != MessageBoxButtons::OK)
            return;
        display.loadInitState();
    }

private:
    AM_View_InfoDisplay& display;
    bool confirm;
};

std::string nameText(const AM_Name32& name)
{
    // The length is bounded by the array, since a name that fills it completely may have no
    // terminator.
    return std::string(name.text.data(), strnlen(name.text.data(), name.text.size()));
}

// The text, or as much of its start and end around "..." as the width holds at the
// context's font.
std::string fittedInMiddle(AM_Context& context, const char* text, float width)
{
    if (context.measureTextWidth(text) <= width) return text;
    // Sized for the text of an info line, so only texts within that capacity may be passed in.
    char shown[AM_InfoLine::kTextCapacity + 1];
    // Tries one character less each time, so the first text that fits is also the longest. Below
    // four kept characters it gives up and returns "...", without measuring whether that fits.
    for (auto keep = static_cast<std::int32_t>(std::strlen(text)) - 1; keep > 3; --keep)
    {
        AM_STD::shortenMiddle(shown, text, keep);
        if (context.measureTextWidth(shown) <= width) return shown;
    }
    return "...";
}
} // namespace

const AM_View_InfoDisplay::ChannelLayout AM_View_InfoDisplay::kChannelLayouts[9] = {
    {"Auto/Surround", 0}, {"Multichannel", 0},    {"Stereo 1+2", 2},
    {"Stereo 3+4", 4},    {"Stereo 5+6", 6},      {"Stereo 7+8", 8},
    {"Mono", 0},          {"Stereo-Surround", 2}, {"Mono-Surround", 0},
};

AM_View_InfoDisplay::AM_View_InfoDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ControlClass(viewMan, bounds), infoTime(std::chrono::steady_clock::now())
{
    declareResources(kObjectFlagDisplay, 4, kInfoPorts, 0, nullptr, 6, kInfoColours, 1, kInfoGraphics, true);
    setDefaultName(getObjectId());
    addOwnedAction(new InitStateAction(*this, "init plugin state", false));
    addOwnedAction(new InitStateAction(*this, "init plugin state confirm", true));
}

AM_View_InfoDisplay::~AM_View_InfoDisplay() = default;

std::string AM_View_InfoDisplay::getProviderName()
{
    // A std::string must not be built from a null pointer, so a display without a name gives an
    // empty one.
    return getName() ? getName() : "";
}

// --- parameters --------------------------------------------------------------------------

const AM_ParamInfo* AM_View_InfoDisplay::pcoreParameter(const char* name)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findParameter("PCore", name) : nullptr;
}

float AM_View_InfoDisplay::parameterValue(const AM_ParamInfo* parameter)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // A missing parameter or interface reads as 0, which callers cannot tell from a real value of
    // 0.
    return parameter && vi ? vi->getParameterValue(parameter->ParamID, false) : 0.0f;
}

void AM_View_InfoDisplay::setParameter(const AM_ParamInfo* parameter, float value)
{
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr; vi && parameter)
        vi->view_setParameter(parameter->ParamID, &value);
}

// Builds the value names that belong to a port before the font control takes the parameter. A null
// parameter empties the list, and drawIdle then finds no name to show for the version.
bool AM_View_InfoDisplay::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (port == kPortVersion)
    {
        versionModeNames.clear();
        if (parameter && vi && parameter->kindLow() != kParamKind_Complex)
        {
            versionMaximum = static_cast<std::int32_t>(parameter->maxValue);
            const auto lo = static_cast<std::int32_t>(parameter->minValue);
            // One name for each whole value, in rising order: a range of 0 to 2 gives three names,
            // and only the last, the maximum, is marked "(native)".
            for (std::int32_t v = lo; v <= versionMaximum; ++v)
            {
                AM_View_Interface::ValueString text;
                vi->getParameterDisplayForValue(text, parameter->ParamID, static_cast<float>(v), 0);
                const std::string shown = AM_ValueToString::formatValueString(text);
                // The cut at 31 characters takes the end of the suffix first. drawIdle uses only
                // the part before the first blank, so a shortened suffix does not change what it
                // paints.
                versionModeNames.emplace_back(
                    (shown + (v == versionMaximum ? " mode (native)" : " mode")).substr(0, 31));
            }
        }
    }
    else if (port == kPortMidiLearnMode)
    {
        midiLearnModeNames.clear();
        if (parameter && parameter->kindLow() != kParamKind_Complex)
            midiLearnModeNames = listParameterValueStrings(*parameter);
    }
    // Reached for every port, including those that need no names here, because the actual
    // connection is left to the font control.
    return AM_FontControl::connectParameterPort(port, parameter);
}

void AM_View_InfoDisplay::connectShownPorts()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    // Ports that already have a parameter are skipped, so this can run each time the display is
    // shown. A parameter that was not found is simply looked for again the next time.
    if (!getParamInfo(kPortVersion) && !viewMan->getVersionModuleName().empty())
        if (const AM_ParamInfo* vers = vi->findParameter(viewMan->getVersionModuleName().c_str(), "Vers"))
        {
            connectParameterPort(kPortVersion, vers);
            AM_STD::logPrintf("Version Info is up!");
        }
    const struct
    {
        std::int32_t port;
        const char* name;
    } pcore[] = {{kPortMidiLearnMode, "MidiL"}, {kPortMidiLearnType, "MidiT"}, {kPortPages, "PagesOn"}};
    for (const auto& p : pcore)
        if (!getParamInfo(p.port))
            if (const AM_ParamInfo* info = pcoreParameter(p.name)) connectParameterPort(p.port, info);
}

void AM_View_InfoDisplay::visibilitySet(bool shown)
{
    AM_FontControl::visibilitySet(shown);
    // The font control has taken the new visibility by now; hiding the display leaves its ports
    // connected.
    if (shown) connectShownPorts();
}

void AM_View_InfoDisplay::readVersionValue()
{
    const AM_ParamInfo* vers = getParamInfo(kPortVersion);
    // A hidden display keeps the value it last read. timerTick compares against that value, so
    // reading while hidden causes no redraw.
    if (!vers || !isVisible(false)) return;
    versionCurrent = static_cast<std::int32_t>(parameterValue(vers));
}

// --- messages and timer ------------------------------------------------------------------

std::int32_t AM_View_InfoDisplay::receiveMessage(AM_Object* sender, std::uint32_t message,
                                                 std::int32_t argument, void* data)
{
    switch (message)
    {
    case kMsg_DisplayValue:
        if ((quietTicks == 0 || argument == 1) && argument >= 0 && argument < 32 &&
            (infoTypeMask & (1u << argument)))
        {
            shownInfoLine = argument;
            infoOnShow = true;
            // Restarts the three seconds counted in timerTick, so a value that keeps moving stays
            // on show.
            infoTime = now();
            invalidate();
        }
        // Passed on even when this display ignored the line, since the next one in the chain has
        // its own mask and quiet time.
        if (AM_ViewControl* next = getDisplayNext()) next->receiveMessage(sender, message, argument, data);
        return 0;
    case kMsg_ShowInfo:
        // The message must carry a state button's control or null; the cast does not check. Null
        // clears both hint texts, which lets the later choices in draw appear again.
        if (auto* source = static_cast<AM_StateButton::Control*>(data))
        {
            hintText = source->getInfoText(0);
            hintSubText = source->getInfoText(1);
        }
        else
        {
            hintText.clear();
            hintSubText.clear();
        }
        invalidate();
        return 0;
    // The lock succeeds only while a shared_ptr owns the object. Otherwise, or with null data, the
    // progress held so far stays in place.
    case kMsg_Progress:
        // The archive tasks post their shared progress object itself (a single reporter's);
        // the display shares it for as long as it shows it.
        if (data)
            if (std::shared_ptr<AM_DisplayInfo::Progress> shared =
                    static_cast<AM_DisplayInfo::SingleReporterProgress*>(data)->weak_from_this().lock())
                progress = std::move(shared);
        // Forgets the end of an earlier task, so the new one gets its full time on show after
        // finishing.
        finishedSince.reset();
        invalidate();
        return 0;
    case kMsg_PresetName:
    {
        // Remembers where the undo history stands at the load: the last step done, and the step
        // still open, which may be the load itself. showsModified counts neither as a change.
        if (viewMan)
        {
            cleanStep = AM_UndoObject::lastDone(viewMan->getUndoHistory().getFirstStep());
            loadStep = viewMan->getUndoHistory().getOpenStep();
        }
        const std::string name = data ? *static_cast<const std::string*>(data) : std::string();
        // Only notes that the size is out of date, since measuring needs the font context that
        // drawIdle has. The same name again keeps its scale.
        if (name != presetName) remeasure = true;
        presetName = name;
        infoOnShow = false;
        invalidate();
        if (AM_ViewControl* next = getDisplayNext()) next->receiveMessage(sender, message, argument, data);
        readVersionValue();
        // Counted down in timerTick; until it reaches 0, value messages for lines other than 1 are
        // not shown here.
        quietTicks = kQuietTicks;
        return 0;
    }
    // Starts the quiet time but, unlike the preset name message, still goes on to the font
    // control.
    case kMsg_PresetChanged:
        quietTicks = kQuietTicks;
        break;
    default:
        break;
    }
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

void AM_View_InfoDisplay::timerTick()
{
    // The undo history is polled here: markShown is what the last draw painted, so a redraw is
    // asked for only when the mark has to appear or vanish.
    if (presetLine && showsModified() != markShown) invalidate();
    if (quietTicks > 0) --quietTicks;
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(shownInfoLine) : nullptr;
    // A line without a value ends, unless it names the control under the pointer.
    if (infoOnShow && (!line || (line->valueText[0] == '\0' && (!line->owner || line->nameText[0] == '\0'))))
    {
        infoOnShow = false;
        invalidate();
    }
    // Counted from the last accepted value message, not from the first.
    if (infoOnShow && now() - infoTime >= std::chrono::seconds(3))
    {
        infoOnShow = false;
        invalidate();
    }
    // The counter drops on every tick, even with no version port, so the first tick after the port
    // is connected reads the value at once. A start value of 10 would mean a read on every
    // eleventh tick.
    if (--versionPollTicks < 0 && getParamInfo(kPortVersion))
    {
        const std::int32_t before = versionCurrent;
        readVersionValue();
        if (versionCurrent != before) invalidate();
        versionPollTicks = kVersionPollTicks;
    }
    if (!progress) return;
    const char* current = progress->getText();
    std::string text = current ? current : "";
    // Rounded to whole percent so that small steps cause no redraw: 41.6 and 42.3 both become 42.
    // The 0.1 below is then only a tolerance for comparing floats.
    const float percent = std::round(progress->getProgress());
    if (text != progressText || std::fabs(percent - progressPercent) > 0.1f) invalidate();
    progressText = std::move(text);
    progressPercent = percent;
    // Copied on each tick, so that drawing uses one consistent set of values and does not touch
    // the task's object.
    progressTotal = progress->getCount();
    progressIndex = progress->getIndex();
    if (!progress->isFinished()) return;
    // The first tick that finds the task finished only notes the time. Later ticks compare whole
    // seconds, so 5.9 counts as 5 and the bar goes once a full six have passed; then the display
    // gives up its share of the object.
    if (!finishedSince)
        finishedSince = now();
    else if (std::chrono::duration_cast<std::chrono::seconds>(now() - *finishedSince).count() >= 6)
    {
        progress.reset();
        finishedSince.reset();
        invalidate();
    }
}

// --- hover and hit test ------------------------------------------------------------------

bool AM_View_InfoDisplay::pointInLink(const vec2& point) const
{
    // A width of 0 means that the last draw painted no link. Without this test, the point (0, 0)
    // would lie in the empty rectangle.
    return linkRect.width > 0.0f && point.x >= linkRect.x && point.x <= linkRect.x + linkRect.width &&
           point.y >= linkRect.y && point.y <= linkRect.y + linkRect.height;
}

bool AM_View_InfoDisplay::mouseEnter(const vec2&, const vec2& point)
{
    // Moving the pointer onto the display ends a value on show at once, which brings back the idle
    // view and its link.
    if (infoOnShow)
    {
        infoOnShow = false;
        invalidate();
    }
    if (pointInLink(point))
    {
        overLink = true;
        if (viewMan) viewMan->setCursor(viewMan->getCursor("System.PointingHand"));
    }
    return true;
}

void AM_View_InfoDisplay::mouseMoved(const vec2&, const vec2& point)
{
    const bool inside = pointInLink(point);
    // The cursor is touched only when the pointer crosses the link's edge, not on every move.
    if (inside == overLink) return;
    overLink = inside;
    if (viewMan) viewMan->setCursor(inside ? viewMan->getCursor("System.PointingHand") : nullptr);
}

void AM_View_InfoDisplay::mouseExited(const vec2&, const vec2&)
{
    // The cursor is left alone unless this display had changed it for the link.
    if (!overLink) return;
    overLink = false;
    if (viewMan) viewMan->setCursor(nullptr);
}

AM_ViewControl* AM_View_InfoDisplay::getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best)
{
    // With channel info on, the sensitive area reaches 12 units below the box: y = 100 and height
    // 40 react down to 152. This wins over any `best` found so far. In edit mode the normal test
    // applies, so selecting follows the true bounds.
    if (!(controlFlags & kEditMode) && channelInfo && isVisible(false) && point.x >= bounds.x &&
        point.x <= bounds.x + bounds.width && point.y >= bounds.y &&
        point.y <= bounds.y + bounds.height + kHitBelow)
        return this;
    return AM_FontControl::getControlInPoint(point, relative, best);
}

// --- drawing -----------------------------------------------------------------------------

AM_Rect AM_View_InfoDisplay::lineRect(float fraction) const
{
    // Only the top moves; the height stays full, so the rectangle reaches past the box and draw's
    // clip cuts it. With y = 100, height 40 and fraction 0.52 the line starts at 120.8.
    return {bounds.x, bounds.y + fraction * bounds.height, bounds.width, bounds.height};
}

void AM_View_InfoDisplay::drawProgress(AM_Context& context)
{
    const float size = getFontSize();
    if (!progressText.empty())
    {
        // The position is shown only when there are two or more items, as in "2/5:" before the
        // text; a single task shows its text alone.
        const std::string shown = progressTotal >= 2
                                      ? fmt::format("{}/{}:{}", progressIndex, progressTotal, progressText)
                                      : progressText;
        context.drawText(shown.c_str(), lineRect(topOffset), 0, 0);
    }
    const AM_Rect bar{bounds.x, bounds.y + bottomOffset * bounds.height, bounds.width, size + 3.0f};
    AM_Colour* text = getColour(kColourText);
    if (AM_Colour* colour = getColour(kColourProgressBar))
        context.setColour(colour);
    else if (text)
        context.setColourAlpha(text, 0.5f);
    else
        context.setColourRGBA32(0x808080FFu);
    context.strokeRect(bar, 1.0f);
    // The fill is a share of the bar's width: 42 percent of 200 is 84. It uses the same colour as
    // the frame, and the percentage is then painted over it in its own colour.
    context.fillRect({bar.x, bar.y, bar.width * progressPercent / 100.0f, bar.height});
    if (AM_Colour* colour = getColour(kColourProgressText))
        context.setColour(colour);
    else if (text)
        context.setColour(text);
    else
        context.setColourRGBA32(0xFFFFFFFFu);
    // Padded to three digits, so the centred text shifts less as the number grows.
    const std::string percent = fmt::format("{:3.0f}%", progressPercent);
    context.drawText(percent.c_str(), lineRect(bottomOffset), 1, 0);
}

void AM_View_InfoDisplay::drawInfoLine(AM_Context& context)
{
    AM_InfoLine* line = viewMan ? viewMan->getInfoLine(shownInfoLine) : nullptr;
    if (!line) return;
    const float size = getFontSize();
    const float vOffset = getFontVOffset();
    // The title: the heading of the control's section on the panel; without one, for a
    // parameter, its module. The objects' own names are the skin's, never shown.
    std::string title = line->titleText;
    if (title.empty() && line->owner && shownInfoLine == 0 && !line->panelNamed)
    {
        AM_View_Interface* vi = viewMan->getViewInterface();
        const auto* parameter = static_cast<const AM_ParamInfo*>(line->parameter);
        if (const AM_ModuleTableEntry* m = vi && parameter ? vi->getModuleInfo(parameter->ownerIndex) : nullptr)
            title = m->longName;
    }
    const bool hasSecondary = line->secondaryText[0] != '\0';
    // Title and name stand one above the other, so the wider of the two decides how much room is
    // left for the value.
    const float left = std::max(context.measureTextWidth(line->nameText),
                                title.empty() ? 0.0f : context.measureTextWidth(title));
    const float valueWidth = context.measureTextWidth(line->valueText);
    // With a width of 200, names of 120 and a value of 90, 120 + 6 + 90 = 216 does not fit, so the
    // two-line form is used. A line with a secondary text never takes this way, as its lower right
    // is already in use.
    if (!hasSecondary && line->valueText[0] && left + kValueGap + valueWidth > bounds.width)
    {
        // No room for the value beside the names: what the control is stands on the top line,
        // its value below it, both whole (drawn smaller only where even a line is too narrow).
        std::string head = title;
        if (line->nameText[0]) head += (head.empty() ? "" : " ") + std::string(line->nameText);
        const float widest = std::max(context.measureTextWidth(head), valueWidth);
        // A widest text of 250 in a box of 200 gives 0.98 * 200 / 250 = 0.784. One of 500 would
        // give 0.392 and is held at 0.6, where the value is then shortened in its middle.
        const float shrink = widest > bounds.width ? std::max(kSmallestTextScale, kFitMargin * bounds.width / widest) : 1.0f;
        context.setFontSize(shrink * size);
        context.drawText(head.c_str(), lineRect(topOffset), 0, 0);
        // Must follow the change of font size, because the fitting measures with the font now set
        // in the context.
        const std::string shown = fittedInMiddle(context, line->valueText, bounds.width);
        context.drawText(shown.c_str(), lineRect(bottomOffset), 2, 0);
        context.setFontSize(size);
        return;
    }
    if (!title.empty()) context.drawText(title.c_str(), lineRect(topOffset), 0, 0);
    // A line that has nothing but a name is a plain notice and is centred in the whole box.
    if (line->owner || line->valueText[0] || hasSecondary)
        context.drawText(line->nameText, lineRect(bottomOffset), 0, 0);
    else
        context.drawText(line->nameText, bounds, 1, 1);
    if (hasSecondary)
    {
        context.setFontSize(size);
        context.drawText(line->valueText, bounds, 2, 1);
        context.drawText(line->secondaryText, lineRect(bottomOffset), 2, 0);
        return;
    }
    // The value stands right of the title and name: large where it has the room there, else
    // at the font's size.
    const float room = bounds.width - (left > 0.0f ? left + kValueGap : 0.0f);
    context.setFontSize(bigFontScale * size);
    const float width = context.measureTextWidth(line->valueText);
    // Five percent are kept free: in a box of 200 with names of 100 the room is 94, and a large
    // value of 90 needs 94.5, so it is drawn at the normal size. The large size must be set before
    // measuring.
    if (1.05f * width > room)
    {
        context.setFontSize(size);
        context.drawText(line->valueText, {bounds.x, bounds.y + vOffset, bounds.width, bounds.height}, 2, 1);
    }
    else
        context.drawText(line->valueText,
                         {bounds.x, bounds.y + bigFontScale * vOffset, bounds.width, bounds.height}, 2, 1);
    context.setFontSize(size);
}

void AM_View_InfoDisplay::drawIdle(AM_Context& context)
{
    const float size = getFontSize();
    const float vOffset = getFontVOffset();
    AM_Colour* text = getColour(kColourText);
    // A note appears only for a version below the maximum, the native one. The size test guards
    // the index, as the list is empty when no parameter is connected.
    if (versionMaximum > 0 && versionCurrent < versionMaximum && versionCurrent >= 0 &&
        static_cast<std::size_t>(versionCurrent) < versionModeNames.size())
    {
        std::string note = nameText(versionModeNames[static_cast<std::size_t>(versionCurrent)]);
        // Leaves the part before the first blank, so a value shown as "2 mode" becomes "2".
        if (const std::size_t blank = note.find(' '); blank != std::string::npos) note.resize(blank);
        // Painted first and at a tenth of full opacity, so that the preset name drawn over it
        // stays readable.
        if (text)
            context.setColourAlpha(text, 0.1f);
        else
            context.setColourRGBAf(1.0f, 1.0f, 1.0f, 0.1f);
        context.setFontSize(bigFontScale * size);
        context.drawText(note.c_str(), bounds, 2, 1);
        context.setFontSize(size);
        if (text)
            context.setColour(text);
        else
            context.setColourRGBA32(0xFFFFFFFFu);
    }
    const bool nameShown = !namesInitState();
    if (nameShown)
    {
        // Tries the big scale, then the one halfway to 1, then settles for 1: a scale of 3 gives
        // 3, 2, 1. The result is kept in nameScale until the name changes, so ordinary redraws
        // skip the measuring.
        if (remeasure)
        {
            remeasure = false;
            context.setFontSize(bigFontScale * size);
            if (context.measureTextWidth(presetName) <= 0.95f * bounds.width)
                nameScale = bigFontScale;
            else
            {
                const float s = (bigFontScale - 1.0f) * 0.5f + 1.0f;
                context.setFontSize(s * size);
                nameScale = context.measureTextWidth(presetName) <= 0.95f * bounds.width ? s : 1.0f;
            }
        }
        context.setFontSize(nameScale * size);
        context.drawText(presetName.c_str(),
                         {bounds.x, bounds.y + nameScale * vOffset, bounds.width, bounds.height}, 1, 1);
        context.setFontSize(size);
        // A named preset ends the drawing here, so the update link is painted only in the init
        // state, and linkRect otherwise stays empty.
        return;
    }
    if (linkText.empty()) return;
    static const char* const kLink = "Update Available";
    const float width = context.measureTextWidth(kLink);
    // Also the area in which pointInLink reacts, so position and size must match the text drawn.
    linkRect = {bounds.x + 8.0f, bounds.y + topOffset * bounds.height, width, size + 4.0f};
    AM_Colour* link = getColour(kColourUpdateLink);
    if (link) context.setColour(link);
    context.drawText(kLink, linkRect, 0, 0);
    context.drawLine({linkRect.x, linkRect.y + size + 1.0f}, {linkRect.x + width, linkRect.y + size + 1.0f},
                     1.0f);
    if (link && text) context.setColour(text);
}

bool AM_View_InfoDisplay::showsModified()
{
    if (!viewMan) return false;
    const AM_UndoObject* done = AM_UndoObject::lastDone(viewMan->getUndoHistory().getFirstStep());
    // Compares steps rather than counting them: undoing back to the step noted at the load takes
    // the mark away again, and redoing brings it back.
    return done != cleanStep && (!loadStep || done != loadStep);
}

bool AM_View_InfoDisplay::namesInitState() const
{
    // Exact, case-sensitive names. They also decide in drawIdle whether the name or the update
    // link is shown.
    return presetName.empty() || presetName == "..." || presetName == "initialize" || presetName == "-- INIT --";
}

std::string AM_View_InfoDisplay::presetLineName() const
{
    return namesInitState() ? "Init" : presetName;
}

void AM_View_InfoDisplay::drawPresetLine(AM_Context& context)
{
    const std::string name = presetLineName();
    // Kept for timerTick, which compares it with the present state; without it a changed mark
    // would not be noticed.
    markShown = showsModified();
    const float size = getFontSize();
    const float width = context.measureTextWidth(name);
    const float mark = markShown ? context.measureTextWidth(" *") : 0.0f;
    // Four units stay free on each side. In a box of 200, a name of 100 with a mark of 10 is
    // centred at offset 45; a name of 300 starts at 4 and is held to 192 - 10 = 182.
    const float room = bounds.width - 8.0f;
    // A long name is cut at its end, so that the mark stays in sight.
    AM_Rect nameRect{bounds.x + 4.0f, bounds.y, std::min(width, room - mark), bounds.height};
    if (width + mark < room) nameRect.x = bounds.x + (bounds.width - width - mark) / 2.0f;
    context.drawText(name.c_str(), nameRect, 0, 1);
    if (!markShown) return;
    if (AM_Colour* accent = getColour(kColourUpdateLink)) context.setColour(accent);
    // Starts where the name's rectangle ends, so it follows a cut name directly; the additional
    // width keeps the mark itself from being cut.
    context.drawText(" *", {nameRect.x + nameRect.width, bounds.y, mark + size, bounds.height}, 0, 1);
}

void AM_View_InfoDisplay::draw(AM_Context& context)
{
    // Cleared before every draw, so the link reacts only if this pass really paints it.
    linkRect = {0, 0, 0, 0};
    context.pushClip();
    // Several lines use rectangles that reach below the box, and texts may be wider than it; the
    // clip keeps both inside. Every way through this method has to reach popClip.
    context.intersectClip(bounds);
    if (AM_Graphic* background = getGraphic(0))
        background->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* fill = getColour(kColourBackground))
    {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    if (AM_Colour* border = getColour(kColourBorder))
    {
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    if (AM_Colour* text = getColour(kColourText))
        context.setColour(text);
    else
        context.setColourRGBA32(0xFFFFFFFFu);
    // The order is the priority: the preset line excludes all else, progress covers hints, and a
    // hint covers a moving value. What is covered keeps its state and shows again if still valid.
    if (presetLine)
        drawPresetLine(context);
    else if (progress)
        drawProgress(context);
    else if (!hintText.empty())
    {
        const float half = bounds.height * 0.5f;
        if (!hintSubText.empty())
        {
            // The second text is drawn first at 0.8 of the size, in the lower half; the full size
            // is then put back for the main text above it.
            context.setFontSize(0.8f * getFontSize());
            context.drawText(hintSubText.c_str(), {bounds.x, bounds.y + half, bounds.width, half}, 1, 1);
            context.setFontSize(getFontSize());
            context.drawText(hintText.c_str(), {bounds.x, bounds.y, bounds.width, half}, 1, 1);
        }
        else
            context.drawText(hintText.c_str(), bounds, 1, 1);
    }
    else if (infoOnShow)
        drawInfoLine(context);
    else
        drawIdle(context);
    if (middleGuide)
        context.drawLine({bounds.x, bounds.y + bounds.height / 2.0f},
                         {bounds.x + bounds.width, bounds.y + bounds.height / 2.0f}, 1.0f);
    context.popClip();
}

// --- skin and inspector ------------------------------------------------------------------

void AM_View_InfoDisplay::setProperty(const char* name, std::int32_t id, const char* value)
{
    // The font control sees every property first; the names below are then handled in addition.
    AM_FontControl::setProperty(name, id, value);
    if (!name) return;
    if (std::strcmp(name, "infodisplaytype") == 0 && value)
    {
        unsigned mask = 0;
        if (std::sscanf(value, "%X", &mask) == 1) infoTypeMask = mask;
    }
    else if (std::strcmp(name, "channel") == 0)
        channelInfo = true;
    else if (std::strcmp(name, "presetLine") == 0)
        presetLine = value && (std::strcmp(value, "YES") == 0 || std::strcmp(value, "yes") == 0);
}

void AM_View_InfoDisplay::outputProperties(std::FILE* file)
{
    // The font line comes from the font control, before the base lines.
    AM_FontControl::outputProperties(file);
    // Written as hexadecimal, because setProperty reads it back that way.
    std::fprintf(file, "\nPROPERTY control='%s' name='infodisplaytype' id='0' value='%X'", getName(),
                 infoTypeMask);
    // Written only when on, since setProperty turns channel info on by the name alone and ignores
    // the value.
    if (channelInfo)
        std::fprintf(file, "\nPROPERTY control='%s' name='channel' id='0' value='YES'", getName());
    if (presetLine)
        std::fprintf(file, "\nPROPERTY control='%s' name='presetLine' id='0' value='YES'", getName());
}

std::int32_t AM_View_InfoDisplay::describeProperties(AM_View_Property* records)
{
    // New records follow those of the font control, and the array must have room for both. The
    // records point at this display's fields, so they must not be used after it is gone.
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = floatProperty("bigFontScale", &bigFontScale, 1.0f, 5.0f, 3.0f, 0.1f);
    records[n++] = floatProperty("topOffset", &topOffset, -1.0f, 1.0f, 0.05f, 0.01f);
    records[n++] = floatProperty("bottomOffset", &bottomOffset, -1.0f, 1.0f, 0.52f, 0.01f);
    records[n++] = floatProperty("bigOffset", &bigOffset, -1.0f, 1.0f, -0.1f, 0.01f);
    records[n++] = yesNoProperty("Display Middle Guide", &middleGuide, false);
    return n;
}

bool AM_View_InfoDisplay::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    AM_ViewMan& vm = *viewMan;
    if (topLevel) AM_PopupEntries::beginNamedMenu(vm, *this, point, kContextMenuId);
    AM_FontControl::buildEditMenu(point, false);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, 0x10005, "parameter info", nullptr, AM_PopupEntries::checkFlags(infoTypeMask & 1u),
                    nullptr);
    vm.addPopupItem(0, 0x20005, "edit info", nullptr, AM_PopupEntries::checkFlags(infoTypeMask & 2u),
                    nullptr);
    AM_PopupEntries::addSeparator(vm);
    vm.addPopupItem(0, 0x640005, "channel info", nullptr, AM_PopupEntries::checkFlags(channelInfo), nullptr);
    // Only the outermost call runs the menu; a nested call just adds its entries to the one
    // already begun.
    if (topLevel) return vm.runMenu(0);
    return true;
}

bool AM_View_InfoDisplay::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                             const AM_MenuEntry& entry)
{
    const auto id = static_cast<std::uint32_t>(entry.id);
    if ((id & 0xFFFFu) == kEditCommand)
    {
        // A negative entry number is taken as handled but changes nothing.
        if (entryNumber < 0) return true;
        const std::uint32_t high = id >> 16;
        // 0x20005 has the upper half 2, which flips bit 1, so choosing the same entry twice
        // restores the mask. An upper half above 100 changes no setting.
        if (high < kChannelInfoHalf)
            infoTypeMask ^= high;
        else if (high == kChannelInfoHalf)
            channelInfo = !channelInfo;
        invalidate();
        return true;
    }
    return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void AM_View_InfoDisplay::addEditMenuActions(AM_Menu::Menu& menu)
{
    menu.addSeparator();
    // Flips the same bits as executeMenuCommand, but directly through the captured display, which
    // therefore has to outlive the menu.
    AM_Menu::Action* parameterInfo = menu.addAction("parameter info", true, [this] { infoTypeMask ^= 1u; });
    parameterInfo->setChecked((infoTypeMask & 1u) != 0);
    AM_Menu::Action* editInfo = menu.addAction("edit info", true, [this] { infoTypeMask ^= 2u; });
    editInfo->setChecked((infoTypeMask & 2u) != 0);
    menu.addSeparator();
    AM_Menu::Action* channel = menu.addAction("channel info", true, [this] { channelInfo = !channelInfo; });
    channel->setChecked(channelInfo);
}

std::int32_t AM_View_InfoDisplay::announceUpdatePage(AM_ViewMan& viewMan, const std::string& page)
{
    std::int32_t taken = 0;
    forEachOfType<AM_View_InfoDisplay>(viewMan.getRootControl(),
                                       [&](AM_View_InfoDisplay* display)
                                       {
                                           // A display that already has this page is neither
                                           // redrawn nor counted, so repeating an announcement
                                           // returns 0. An empty page takes the link away, since
                                           // drawIdle paints none without a text.
                                           if (display->linkText == page) return;
                                           display->linkText = page;
                                           display->invalidate();
                                           ++taken;
                                       });
    return taken;
}
