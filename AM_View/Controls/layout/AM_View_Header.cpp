/*
 * Runs a section made of a title strip and an optional content control below it, with a triangle
 * that collapses it. A click flips the state in setCollapsed, which only asks for a new layout;
 * the height itself changes in updateHeight, called from layout and again at the start of draw.
 * The title is shortened to the strip's width, and the result is cached in fitted, which has to be
 * emptied whenever the text, the font, its size or the truncation changes.
 */
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/Controls/text/AM_TextControlShared.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_HeaderOptionLists.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const AM_Name32 kHeaderColours[] = {AM_Name32("Background"), AM_Name32("Background disabled"),
                                    AM_Name32("Text"),       AM_Name32("Text disabled"),
                                    AM_Name32("Triangle"),   AM_Name32("Line")};
const AM_Name32 kHeaderGraphics[] = {AM_Name32("Background"), AM_Name32("Background disabled"),
                                     AM_Name32("Triangle enflated"), AM_Name32("Triangle deflated")};
const AM_Name32 kHeaderTruncationNames[] = {AM_Name32("none"), AM_Name32("left"), AM_Name32()};

bool insideSquare(const AM_Rect& r, const vec2& p)
{
    // Edges belong to the square.
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}
} // namespace

AM_View_Header::AM_View_Header(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ControlClass(viewMan, bounds)
{
    // The 6 and the 4 are the lengths of the two name arrays and have to change with them.
    declareResources(0, 0, nullptr, 0, nullptr, 6, kHeaderColours, 4, kHeaderGraphics, false);
    setDefaultName(getObjectId());
    if (getColour(kColourText) && viewMan)
        if (AM_Colour* black = viewMan->findColour("black")) setColour(black, kColourText);
}

void AM_View_Header::relayoutParent()
{
    AM_ViewControl* parent = parentControl();
    // A parent that is no layout is left alone, and the cast also copes with a header that has no
    // parent.
    if (dynamic_cast<AM_Layout::Base*>(parent)) AM_Layout::Base::invalidateAll(parent);
    // Layouts inside the content size themselves to it again too.
    if (AM_ViewControl* c = content()) AM_Layout::Base::invalidateAll(c);
}

void AM_View_Header::setCollapsed(bool value)
{
    // An unchanged value stops here, so the callback runs only for a real change. When it runs,
    // collapsed already has its new value but the bounds may still have the old height.
    if (collapsed == value) return;
    collapsed = value;
    relayoutParent();
    if (collapseCallback) collapseCallback(*this);
}

void AM_View_Header::clearText()
{
    text.clear();
    fitted.clear();
    invalidate();
}

void AM_View_Header::setText(const std::string& value)
{
    text = value;
    // The shortened form belongs to the old text; draw makes a new one through fittedText.
    fitted.clear();
    invalidate();
}

void AM_View_Header::setFont(AM_Font* f)
{
    AM_FontControl::setFont(f);
    fitted.clear();
}

void AM_View_Header::setFontSize(float size)
{
    AM_FontControl::setFontSize(size);
    // Glyph widths change with the size, so a title cut for the old size may be too long or
    // needlessly short.
    fitted.clear();
}

void AM_View_Header::updateHeight()
{
    AM_ViewControl* c = content();
    if (collapsed || !c)
    {
        // Sizes are set only when they differ, here and below, because this runs on every draw as
        // well as on every layout.
        if (bounds.height != stripHeight) setLayoutSize(bounds.width, stripHeight);
        return;
    }
    const AM_Rect cb = c->getBounds();
    // With the header at y 100, a strip of 20 and content 80 high, the content is placed at 120
    // and the header becomes 100 high.
    const float top = bounds.y + stripHeight;
    if (cb.x != bounds.x || cb.width != bounds.width || cb.y != top)
    {
        if (cb.x != bounds.x || cb.y != top) c->moveBy(bounds.x - cb.x, top - cb.y, false, false);
        if (cb.width != bounds.width) c->setLayoutSize(bounds.width, cb.height);
        AM_Layout::Base::invalidateAll(c);
    }
    // The height is read again instead of taken from cb, because setLayoutSize above may have
    // changed it.
    const float height = c->getBounds().height + stripHeight;
    if (bounds.height != height) setLayoutSize(bounds.width, height);
}

bool AM_View_Header::layout(AM_Context& context, const AM_Rect& area)
{
    // The content is laid out first, so updateHeight reads its new height and not the one from the
    // last pass.
    if (auto* inner = dynamic_cast<AM_Layout::ILayouter*>(content())) inner->layout(context, area);
    updateHeight();
    return true;
}

void AM_View_Header::reposition()
{
    AM_ViewControl* c = content();
    if (!c) return;
    const AM_Rect cb = c->getBounds();
    const float top = bounds.y + stripHeight;
    if (cb.x != bounds.x || cb.y != top) c->moveBy(bounds.x - cb.x, top - cb.y, false, false);
    // The content is moved before it places its own children, so they are placed from its new
    // origin.
    if (auto* inner = dynamic_cast<AM_Layout::ILayouter*>(c)) inner->reposition();
}

AM_Rect AM_View_Header::triangleSquare() const
{
    // The square's side is the strip's height: a header at x 10, 200 wide with a strip of 20, has
    // its right triangle at 190. Any other setting gives the left square, so callers test for a
    // header without a triangle themselves.
    const float x = trianglePosition == kTriangleRight ? bounds.x + bounds.width - stripHeight : bounds.x;
    return {x, bounds.y, stripHeight, stripHeight};
}

bool AM_View_Header::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    // The hook sees secondary presses only. One it does not handle goes on to the triangle test
    // like a plain press.
    if ((modifiers & AM_Modifier::Secondary) && mouseHook)
        if (const HookResult r = mouseHook(*this, point, modifiers); r.handled) return r.value;
    if (trianglePosition != kTriangleNone && insideSquare(triangleSquare(), point))
    {
        setCollapsed(!collapsed);
        invalidate();
        // setCollapsed asked for a layout before its callback ran; this request also covers what
        // the callback changed. The parent is redrawn as well, since controls below the header
        // move with its height.
        relayoutParent();
        if (AM_ViewControl* parent = parentControl()) parent->invalidate();
    }
    return false;
}

bool AM_View_Header::handleKeyEvent(std::int32_t code, std::uint32_t)
{
    if (isEditMode()) return AM_TextControl::fontSizeKey(*this, code);
    // The handler is told of the key, but the answer stays false whatever it does with it.
    if (keyHandler) keyHandler(*this, code, code);
    return false;
}

void AM_View_Header::draw(AM_Context& context)
{
    // This comes before anything is painted, as the background, the strip and the triangle are all
    // placed from bounds.
    updateHeight();
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    // A disabled header without a disabled graphic uses the normal one; the fill and text colours
    // below fall back in the same way.
    AM_Graphic* graphic =
        enabled ? getGraphic(kGraphicBackground)
                : (getGraphic(kGraphicBackgroundDisabled) ? getGraphic(kGraphicBackgroundDisabled)
                                                          : getGraphic(kGraphicBackground));
    // The strip is cut to the header's height, so the background does not reach past a header that
    // is lower than its strip.
    const AM_Rect back =
        backgroundStripOnly ? AM_Rect{bounds.x, bounds.y, bounds.width, std::min(stripHeight, bounds.height)} : bounds;
    if (graphic) graphic->paint(context, back, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    AM_Colour* fill = enabled ? getColour(kColourBackground)
                              : (getColour(kColourBackgroundDisabled) ? getColour(kColourBackgroundDisabled)
                                                                      : getColour(kColourBackground));
    // The fill is painted over the graphic, so an opaque background colour hides it.
    if (fill)
    {
        context.setColour(fill);
        context.fillRect(back);
    }
    AM_Colour* colour =
        !enabled && getColour(kColourTextDisabled) ? getColour(kColourTextDisabled) : getColour(kColourText);
    if (colour)
        context.setColour(colour);
    else
        context.setColourRGBA32(0x000000ffu);
    if (AM_ViewControl* c = content())
    {
        const AM_Rect cb = c->getBounds();
        const float top = bounds.y + stripHeight;
        // updateHeight returns before it places the content while the header is collapsed, so this
        // keeps the content under the strip in that state too.
        if (cb.x != bounds.x || cb.y != top) c->moveBy(bounds.x - cb.x, top - cb.y, false, false);
        if (dynamic_cast<AM_Layout::LineFlow*>(c)) AM_Layout::Base::invalidateAll(c);
    }
    AM_Rect textRect{bounds.x, bounds.y, bounds.width, stripHeight};
    if (trianglePosition == kTriangleLeft) textRect.x += stripHeight;
    if (trianglePosition == kTriangleRight) textRect.width -= stripHeight;
    // The title may take nine tenths of the width, in scaled units cut to a whole number: a width
    // of 155 at scale 1 gives 139.
    const float maxWidth =
        static_cast<float>(static_cast<std::int32_t>(context.getScale() * textRect.width * 0.9f));
    shown = AM_TextControl::fittedText(context, text, fitted, maxWidth, textTruncation);
    // The clip is half a strip higher than the strip, and it is taken before the vertical offset
    // is added, so the offset moves the text within a fixed clip.
    const AM_Rect clip{textRect.x, textRect.y, textRect.width, stripHeight * 1.5f};
    textRect.y += getFontVOffset();
    context.pushClip();
    context.intersectClip(clip);
    AM_TextControl::drawAligned(context, shown.c_str(), textRect, getFontAlignment(), getFontVAlignment(),
                                getFontSize());
    context.popClip();
    if (trianglePosition == kTriangleLeft || trianglePosition == kTriangleRight)
        if (AM_Graphic* triangle = getGraphic(collapsed ? kGraphicCollapsed : kGraphicExpanded))
            triangle->paint(context, triangleSquare(), 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* line = getColour(kColourLine))
    {
        context.setColour(line);
        // The line runs inside the strip, 3 above its lower edge: at y 100 with a strip of 20 it
        // is drawn at 117.
        const float y = bounds.y + stripHeight - 3.0f;
        context.drawLine(vec2{bounds.x, y}, vec2{bounds.x + bounds.width, y}, 1.0f);
    }
}

void AM_View_Header::setProperty(const char* name, std::int32_t id, const char* value)
{
    // The base gets the property even when the name or value is null; the comparisons below need
    // both.
    AM_FontControl::setProperty(name, id, value);
    if (!name || !value) return;
    if (std::strcmp(name, "labeltext") == 0) setText(value);
    AM_TextControl::readStyleProperty(*this, name, value, true);
    // This comes after readStyleProperty has read the value, so the next fitting uses the new
    // truncation.
    if (std::strcmp(name, "text truncation") == 0) fitted.clear();
}

void AM_View_Header::outputProperties(std::FILE* file)
{
    AM_FontControl::outputProperties(file);
    if (!file) return;
    // Without these lines a saved skin would lose the section's title and its text style:
    // the header offers no font records of its own.
    const char* n = getName();
    // An empty title is not written, while the style lines below always are.
    if (!text.empty())
        std::fprintf(file, "\nPROPERTY control='%s' name='labeltext' id='0' value='%s'", n, text.c_str());
    std::fprintf(file, "\nPROPERTY control='%s' name='displayTextSize' id='0' value='%.2f'", n,
                 static_cast<double>(getFontSize()));
    std::fprintf(file, "\nPROPERTY control='%s' name='displayTextVOffset' id='0' value='%.2f'", n,
                 static_cast<double>(getFontVOffset()));
    std::fprintf(file, "\nPROPERTY control='%s' name='labelTextAlignment' id='0' value='%d'", n,
                 getFontAlignment());
    std::fprintf(file, "\nPROPERTY control='%s' name='labelTextVAlignment' id='0' value='%d'", n,
                 getFontVAlignment());
}

std::int32_t AM_View_Header::describeProperties(AM_View_Property* records)
{
    // The header keeps its font settings out of the inspector.
    std::int32_t n = 0;
    // Each record points at a member of this header, so the records must not be used after it is
    // gone. The maximum is the highest index of a choice: 1 for the two truncation names, 2 for
    // the triangle's positions.
    const struct
    {
        const char* name;
        std::int32_t* field;
        const AM_Name32* names;
        float maximum;
    } choices[] = {{"text truncation", &textTruncation, kHeaderTruncationNames, 1.0f},
                   {"render style", &renderStyle, AM_HeaderOptionLists::renderStyle().names, 1.0f},
                   {"triangle position", &trianglePosition, AM_HeaderOptionLists::trianglePosition().names,
                    2.0f}};
    for (const auto& c : choices)
    {
        AM_View_Property r = integerProperty(c.name, c.field, c.names, 0.0f, c.maximum, 0.0f);
        r.step = 1.0f;
        records[n++] = r;
    }
    // The resize records follow the three choices, so the caller's array needs room for both; the
    // answer is the total.
    return n + addResizeProperties(records + n);
}

bool AM_View_Header::buildEditMenu(const vec2& point, bool topLevel)
{
    return AM_TextControl::buildAlignedEditMenu(*this, viewMan, point, topLevel);
}

void AM_View_Header::buildEditMenuItems(AM_Menu::Menu& menu)
{
    AM_TextControl::addAlignmentActions(*this, menu);
}

bool AM_View_Header::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                        const AM_MenuEntry& entry)
{
    return AM_TextControl::executeAlignedMenuCommand(*this, point, kind, entryNumber, entry);
}
