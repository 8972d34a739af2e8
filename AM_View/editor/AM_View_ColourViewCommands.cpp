// The colour view's context menu and the commands it offers on colours and gradients.

#include <fmt/format.h>

#include "AM_View/editor/AM_ColourCommands.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Recomputes HSV from RGB for what getElement hands out, so that both agree after RGB values were
// written. A null colour does nothing and a null element is passed over.
void rgbToHsvWithElements(AM_Colour* c)
{
    if (!c) return;
    for (std::int32_t i = 0, n = c->getNumElements(); i < n; ++i)
        if (AM_Colour* e = c->getElement(i)) e->rgbToHsv();
}

// Made in the editor: editable and persistent, so the skin writer keeps it.
AM_Colour* makeEditorColour(AM_ViewMan* viewMan, const char* base, std::uint32_t rgba)
{
    auto* c = new AM_Colour(viewMan, base, rgba);
    c->makeUniqueName(viewMan, base);
    c->setEditFlags(true, false, false);
    return c;
}

// The colours a colour menu lists: registered, persistent, editable, not gradient elements.
std::vector<AM_Colour*> listableColours(AM_ViewMan& viewMan, const AM_Object* except)
{
    std::vector<AM_Colour*> list;
    const AM_ObjectHost& host = viewMan.getObjectHost();
    for (std::int32_t i = 0; i < host.getCount(); ++i)
    {
        AM_Object* object = host.entryAt(i).object;
        if (!object || object == except || !object->hasFlags(AM_Colour::kKindColour)) continue;
        auto* c = dynamic_cast<AM_Colour*>(object);
        if (c && c->isPersistent() && c->isEditable() && !c->isGradientElement()) list.push_back(c);
    }
    return list;
}
} // namespace

// False means no view manager, no clipboard or no text, and the caller's string is then left as it
// was. An empty text that the clipboard does return counts as success, so callers still test the
// content.
bool AM_View_ColourView::readClipboardText(std::string& text)
{
    AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr;
    if (!clipboard) return false;
    std::optional<std::string> t = clipboard->pasteText();
    if (!t) return false;
    text = std::move(*t);
    return true;
}

void AM_View_ColourView::writeClipboardText(const std::string& text)
{
    if (AM_ViewClipboard* clipboard = viewMan ? viewMan->getClipboard() : nullptr) clipboard->copyText(text);
}

bool AM_View_ColourView::clipboardHoldsHexColour()
{
    std::string text;
    return readClipboardText(text) && isHexColourText(text);
}

bool AM_View_ColourView::clipboardHoldsFullGradient()
{
    std::string text;
    return readClipboardText(text) && isFullGradientText(text);
}

// Builds the menu afresh for what lies under the pointer. Both points are stored first, because
// gradientPositionAt below takes the context point and copyHexColour later reads the mouse point.
// Pasting is offered only with a fitting clipboard text, and deleting an element only while one is
// hovered.
void AM_View_ColourView::showColourMenu(const vec2& point, std::uint32_t button)
{
    if (!viewMan) return;
    contextPoint = point;
    mousePoint = point;
    AM_Menu::Menu menu(viewMan);
    menu.addAction("New Colour", [this] { newColour(); });
    menu.addAction("New Gradient", [this] { newGradient(); });
    menu.addSeparator();
    if (AM_Colour* c = colour)
    {
        menu.addAction(fmt::format("Duplicate {}", c->getName()), true, [this] { duplicateColour(); });
        menu.addAction(fmt::format("Rename {}", c->getName()), true, [this] { renameColour(); });
        menu.addAction(fmt::format("Delete {}", c->getName()), true, [this, c] { deleteColour(c); });
        menu.addSeparator();
        // Position and hovered element go into the actions by value, so a command works on what
        // was under the pointer when the menu was built, even if hoveredElement changes before the
        // choice is made.
        const float p = gradientPositionAt(contextPoint);
        const bool hexOnClipboard = clipboardHoldsHexColour();
        if (c->isGradient())
        {
            menu.addAction("Add Gradient Element", [this, p] { addGradientElement(p, false); });
            if (hexOnClipboard) menu.addAction("Paste Gradient Element", [this, p] { addGradientElement(p, true); });
            menu.addAction("Sort Gradient Elements", [this] { sortGradientElements(); });
            if (hoveredElement >= 0)
                menu.addAction("Delete Gradient Element",
                               [this, e = hoveredElement] { deleteGradientElement(e); });
            AM_Menu::Menu* rotation = menu.newSubMenu("Rotation");
            // Rotation is kept as a count of eighth turns while the entry shows degrees: k = 3
            // reads 135 and passes 3 to setGradientRotation.
            for (std::int32_t k = 0; k < 8; ++k)
            {
                AM_Menu::Action* a =
                    rotation->addAction(std::to_string(k * 45), true, [this, k] { setGradientRotation(k); });
                a->setChecked(c->getRotation() == k);
            }
        }
        else
            menu.addAction("Turn into Gradient", [this, p] { addGradientElement(p, false); });
        if (c->isGradient()) menu.addAction("Copy Full Gradient", [this] { copyFullGradient(); });
        if (clipboardHoldsFullGradient()) menu.addAction("Paste Full Gradient", [this] { pasteFullGradient(); });
        menu.addSeparator();
        menu.addAction("Copy Hex", [this, c] { copyHexColour(c); });
        // A plain colour takes the pasted value itself; a gradient passes it to the hovered
        // element, so with hoveredElement at -1 a gradient offers no Paste Hex.
        if ((!c->isGradient() || hoveredElement >= 0) && hexOnClipboard)
        {
            AM_Colour* target = c->isGradient() ? c->getElement(hoveredElement) : c;
            if (target) menu.addAction("Paste Hex", [this, target] { pasteHexColour(target); });
        }
        menu.addSeparator();
    }
    AM_Colour* last = viewMan->getLastAssignedColour();
    if (last && last != colour)
    {
        menu.addAction(last->getName(), true, [this, last] { selectColour(last); });
        menu.addSeparator();
    }

    // "Default", one sub-menu per name prefix that repeats, then the colours.
    AM_Menu::Menu* defaults = menu.newSubMenu("Default");
    // No "Standard" sub-menu is passed, since listableColours has already dropped the transient
    // colours that would go there.
    addColourMenuActions(menu, *defaults, nullptr, listableColours(*viewMan, this),
                         [this](AM_Colour* c) { selectColour(c); });
    viewMan->showMenuAt(point, button, menu);
}

// The colour starts as opaque black, the last byte of 0x000000FF being alpha, and then takes the
// clipboard's text if there is one. It is registered with the view manager before it is selected.
void AM_View_ColourView::newColour()
{
    if (!viewMan) return;
    AM_Colour* c = makeEditorColour(viewMan, "Colour", 0x000000FFu);
    std::string text;
    if (readClipboardText(text)) c->setFromHexText(text.c_str());
    viewMan->addColour(c);
    selectColour(c);
}

// The gradient object itself carries the white start at location 0, and a second colour, added as
// its element, the black end at 1. HSV is refreshed once the element has been added and before the
// linked controls are.
void AM_View_ColourView::newGradient()
{
    if (!viewMan) return;
    AM_Colour* g = makeEditorColour(viewMan, "Gradient", 0xFFFFFFFFu);
    viewMan->addColour(g);
    colour = g;
    showColourName();
    g->setLocation(0.0f);
    AM_Colour* e = makeEditorColour(viewMan, "Colour", 0x000000FFu);
    g->add(e);
    e->setLocation(1.0f);
    rgbToHsvWithElements(g);
    refreshLinkedControls();
    invalidate();
    if (!redLinked() && !mainEditor) postPicked(g);
    viewMan->setLastAssignedColour(g);
}

void AM_View_ColourView::duplicateColour()
{
    if (!colour || !viewMan) return;
    auto* copy = new AM_Colour(*colour, viewMan);
    copy->setName(fmt::format("Copy of {}", colour->getName()));
    copy->setEditFlags(true, false, false);
    colour = copy;
    showColourName();
    viewMan->addColour(copy);
    rgbToHsvWithElements(copy);
    refreshLinkedControls();
    invalidate();
    tellPartner(copy);
    viewMan->setLastAssignedColour(copy);
}

void AM_View_ColourView::renameColour()
{
    if (!colour || !viewMan) return;
    // The undo entry is built while the colour still has its old name; finishRename commits it.
    // The colour is kept in renaming, apart from colour, so that the typed name reaches the colour
    // whose rename began even if another is selected meanwhile. A name longer than the buffer is
    // cut by snprintf, which still ends it with a zero.
    viewMan->addUndo(new AM_Colour_ChangeUndo("Rename Colour", colour));
    renaming = colour;
    std::snprintf(renameBuffer, sizeof renameBuffer, "%s", colour->getName());
    viewMan->startTextInputInplace(this, static_cast<std::int32_t>(sizeof renameBuffer), renameBuffer, nullptr);
}

// Clearing renaming first makes a second end of the same input do nothing. An aborted input leaves
// the name alone but still reaches commitUndo, since renameColour has already added the entry.
void AM_View_ColourView::finishRename(bool aborted)
{
    AM_Colour* c = renaming;
    renaming = nullptr;
    if (!c) return;
    if (!aborted)
    {
        renameBuffer[sizeof renameBuffer - 1] = 0;
        c->setName(renameBuffer);
        postColourChanged(c);
        rebuildPalette();
        invalidate();
    }
    if (viewMan) viewMan->commitUndo();
}

void AM_View_ColourView::deleteColour(AM_Colour* c)
{
    if (viewMan && c && AM_ColourCommands::deleteColour(viewMan->getUndoHistory(), c))
    {
        postColourChanged(c);
        rebuildPalette();
    }
    if (viewMan) viewMan->invalidateAll();
}

void AM_View_ColourView::addGradientElement(float position, bool paste)
{
    if (!colour) return;
    AM_Colour* e = AM_ColourCommands::addGradientElement(*colour, position, nullptr, viewMan);
    // The new element is made opaque black before the paste, so it has a defined colour if the
    // clipboard yields no text by then.
    if (paste)
    {
        e->setRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        pasteHexColour(e);
    }
    e->setLocation(position);
    rgbToHsvWithElements(colour);
    refreshLinkedControls();
    invalidate();
}

void AM_View_ColourView::sortGradientElements()
{
    if (!colour) return;
    AM_ColourCommands::sortGradientElements(*colour);
    refreshLinkedControls();
}

void AM_View_ColourView::deleteGradientElement(std::int32_t index)
{
    if (!colour || !colour->isGradient()) return;
    if (!AM_ColourCommands::deleteGradientElement(*colour, index)) return;
    // The handles shift down by one; the one under the pointer is found again on the next move.
    hoveredElement = draggedElement = -1;
    refreshLinkedControls();
    invalidate();
}

void AM_View_ColourView::setGradientRotation(std::int32_t rotation)
{
    if (!colour || rotation < 0 || rotation > 7) return;
    colour->setRotation(rotation);
    refreshLinkedControls();
    invalidate();
}

void AM_View_ColourView::copyFullGradient()
{
    if (!colour || !colour->isGradient()) return;
    writeClipboardText(makeFullGradientText(*colour));
}

void AM_View_ColourView::pasteFullGradient()
{
    std::string text;
    if (!colour || !viewMan || !readClipboardText(text)) return;
    // If the command refuses the text, the view keeps its hover and drag state. After a paste
    // those indices would refer to the former list of elements, so they are reset to -1.
    if (!AM_ColourCommands::pasteFullGradient(viewMan->getUndoHistory(), *colour, text, viewMan)) return;
    hoveredElement = draggedElement = -1;
    refreshLinkedControls();
    invalidate();
}

void AM_View_ColourView::copyHexColour(AM_Colour* c)
{
    if (!c) return;
    writeClipboardText(AM_ColourCommands::copyHexText(*c, hoveredElement, gradientPositionAt(mousePoint)));
}

void AM_View_ColourView::pasteHexColour(AM_Colour* c)
{
    std::string text;
    if (!c || !viewMan || !readClipboardText(text)) return;
    // The entry is built before setFromHexText changes the colour. The clipboard is read earlier
    // still, so a failed read leaves no undo entry behind.
    viewMan->addUndo(new AM_Colour_ChangeUndo("Paste Hex Colour", c));
    c->setFromHexText(text.c_str());
    rgbToHsvWithElements(colour);
    refreshLinkedControls();
}
