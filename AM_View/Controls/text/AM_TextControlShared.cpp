/*
 * Supplies the parts of a font control's behaviour that several text controls need, as free
 * functions that keep no state of their own. A skin key or a key press reads the control's present
 * value, changes it and writes it back through the control's setters. The menu functions form a
 * pair: the ids packed by addAlignmentEntries are the ones executeAlignmentEntry unpacks, so both
 * must change together. The drawing functions work in a context prepared by the caller, which sets
 * font and text colour first.
 */
#include "AM_View/Controls/text/AM_TextControlShared.h"

#include <cstring>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Format.h"

namespace AM_TextControl
{
// Callers load `out` with the present setting first, so a null or unreadable value writes that
// same setting back.
void scanInt(const char* value, std::int32_t& out)
{
    if (value) AM_STD::SScanf(value, "%d", &out);
}

void scanFloat(const char* value, float& out)
{
    if (value) AM_STD::SScanf(value, "%f", &out);
}

// `labelKeys` chooses only between the two pairs of alignment keys; the size and vertical offset
// keys are the same for both kinds of control.
bool readStyleProperty(AM_FontControl& control, const char* name, const char* value, bool labelKeys)
{
    if (!name || !value) return false;
    const char* const alignmentKey = labelKeys ? "labelTextAlignment" : "displayTextAlignment";
    const char* const vAlignmentKey = labelKeys ? "labelTextVAlignment" : "displayTextVAlignment";
    if (std::strcmp(name, alignmentKey) == 0)
    {
        std::int32_t v = control.getFontAlignment();
        scanInt(value, v);
        control.setFontAlignment(v);
        return true;
    }
    if (std::strcmp(name, vAlignmentKey) == 0)
    {
        std::int32_t v = control.getFontVAlignment();
        scanInt(value, v);
        control.setFontVAlignment(v);
        return true;
    }
    if (std::strcmp(name, "displayTextSize") == 0)
    {
        float v = control.getFontSize();
        scanFloat(value, v);
        control.setFontSize(v);
        return true;
    }
    if (std::strcmp(name, "displayTextVOffset") == 0)
    {
        float v = control.getFontVOffset();
        scanFloat(value, v);
        control.setFontVOffset(v);
        return true;
    }
    return false;
}

bool fontSizeKey(AM_FontControl& control, std::int32_t code)
{
    if (code != '+' && code != '-') return false;
    // The limit is tested before the step, so 3.5 still goes down to 2.5, while 3 stays. "-" at
    // the limit still counts as handled and redraws.
    if (code == '+')
        control.setFontSize(control.getFontSize() + 1.0f);
    else if (control.getFontSize() > 3.0f)
        control.setFontSize(control.getFontSize() - 1.0f);
    control.invalidate();
    return true;
}

namespace
{
const char* const kAlignmentLabels[] = {"align left", "align center", "align right"};
}

void addAlignmentEntries(AM_ViewMan& viewMan, std::int32_t alignment)
{
    for (std::int32_t i = 0; i < 3; ++i)
    {
        const std::uint32_t flags = alignment == i ? (AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked)
                                                   : AM_Menu::Action::kCheckable;
        // The item goes in the upper half and the group in the lower: "align center" (i = 1) gives
        // (3 + 1) << 16 | 5 = 0x40005.
        viewMan.addPopupItem(0, ((kAlignLeftItem + i) << 16) | kAlignmentGroup, kAlignmentLabels[i], nullptr, flags,
                             nullptr);
    }
}

void addAlignmentActions(AM_FontControl& control, AM_Menu::Menu& menu)
{
    // The action keeps a reference to the control, so the menu must not outlive it; `i` is copied,
    // so each action has its own alignment.
    for (std::int32_t i = 0; i < 3; ++i)
        menu.addAction(kAlignmentLabels[i], [&control, i] { control.setFontAlignment(i); })
            ->setChecked(control.getFontAlignment() == i);
}

bool executeAlignmentEntry(AM_FontControl& control, std::int32_t kind, std::int32_t entryId)
{
    // Unsigned, so that the shift below brings in no sign bits. 0x50005 gives group 5 and item 5,
    // which is alignment 2.
    const auto word = static_cast<std::uint32_t>(entryId);
    if (kind != AM_ViewControl::kEditMenuKind ||
        (word & 0xFFFFu) != static_cast<std::uint32_t>(kAlignmentGroup))
        return false;
    const auto item = static_cast<std::int32_t>(word >> 16);
    if (item < kAlignLeftItem || item > kAlignLeftItem + 2) return false;
    control.setFontAlignment(item - kAlignLeftItem);
    return true;
}

bool buildAlignedEditMenu(AM_FontControl& control, AM_ViewMan* viewMan, const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    if (topLevel) AM_PopupEntries::beginNamedMenu(*viewMan, control, point, AM_ViewControl::kEditMenuKind);
    // The qualified call goes straight to the font control's own menu; a virtual call would come
    // back here from a control whose override uses this function.
    control.AM_FontControl::buildEditMenu(point, false);
    addAlignmentEntries(*viewMan, control.getFontAlignment());
    return topLevel ? viewMan->runMenu(0) : true;
}

bool executeAlignedMenuCommand(AM_FontControl& control, const vec2& point, std::int32_t kind,
                               std::int32_t entryNumber, const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    if (executeAlignmentEntry(control, kind, entry.id)) return true;
    return control.AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
}

void drawAligned(AM_Context& context, const char* text, AM_Rect rect, std::int32_t alignment,
                 std::int32_t vAlignment, float fontSize)
{
    // The context lets a text a little wider than its rectangle run on past it, away from
    // the side it is aligned to (both sides when centred); a control redraws its own box
    // only, so ink beyond it would stay behind under the next text. The aligned side and the
    // rows above and below keep their room, for glyphs that reach a little past the pen.
    const float room = rect.height;
    // With x = 10, width 100 and height 20, left-aligned text may paint from -10 to 110; the right
    // edge stays exact because that is where a long text would run out.
    const float left = alignment == 0 ? rect.x - room : rect.x;
    const float right = alignment == 2 ? rect.x + rect.width + room : rect.x + rect.width;
    context.pushClip();
    context.intersectClip({left, rect.y - room, right - left, rect.height + 2.0f * room});
    // Bottom alignment is drawn as top alignment in a lowered rectangle: y = 10, height 30 and
    // size 12 start the text at 28. It comes after the clip, which needs the unmoved rectangle.
    if (vAlignment == 2) rect.y += rect.height - fontSize;
    context.drawText(text, rect, alignment, vAlignment == 1 ? 1 : 0);
    context.popClip();
}

std::string fittedText(AM_Context& context, const std::string& text, std::string& cache, float width,
                       std::int32_t mode)
{
    // Only an empty cache is filled, so the owner must clear it when the text, the width or the
    // font changes.
    if (mode != 0 && cache.empty() && !text.empty())
    {
        // The width is in pixels but the text is measured in unscaled units: 200 pixels at scale 2
        // leave 100. A scale of zero or less counts as 1 to keep the division valid.
        const float scale = context.getScale() > 0.0f ? context.getScale() : 1.0f;
        cache = context.truncateTextFront(text, width / scale);
    }
    return cache.empty() ? text : cache;
}

void drawBackground(AM_Context& context, const AM_Rect& rect, AM_Graphic* graphic, const AM_Colour* fill,
                    const AM_Colour* border)
{
    if (graphic) graphic->paint(context, rect, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (fill)
    {
        context.setColour(fill);
        context.fillRect(rect);
    }
    if (border)
    {
        context.setColour(border);
        context.strokeRect({rect.x + 0.5f, rect.y + 0.5f, rect.width - 1.0f, rect.height - 1.0f}, 1.0f);
    }
}
} // namespace AM_TextControl
