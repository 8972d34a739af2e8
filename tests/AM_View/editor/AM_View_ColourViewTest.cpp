/*
 * Drives the colour view as a user would, through mouse events, wheel steps, menu entries and skin
 * properties, and reads the results from the colours, the undo history and a scripted clipboard.
 * Rig gives each test its own view manager and view; PaletteRig adds the palette that the view
 * serves as a client. The palette has its client refresh the items, lays them out and reports
 * clicks back through itemChanged, which switches filters, cell shapes and paging. Timer ticks are
 * called by hand, so blinking does not depend on real time. The last parts cover the setup script,
 * swatch painting and hue order.
 */
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/editor/AM_ColourCommands.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "support/MessageRecorder.h"
#include "support/OpenMenu.h"

namespace
{
// contents stays empty until something is copied, and paste hands out a copy without clearing it,
// so one text can be pasted repeatedly. text() gives different placeholders for an empty clipboard
// and for one without text, so a failed comparison shows which it was.
class FakeClipboard : public AM_ViewClipboard
{
public:
    std::optional<AM_Clipboard::Items> paste() override { return contents; }
    void copy(AM_Clipboard::Items items) override { contents = std::move(items); }
    std::string text() const { return contents ? contents->getText(kTextKey).value_or("<no text>") : "<empty>"; }
    void setText(const std::string& t) { copyText(t); }
    std::optional<AM_Clipboard::Items> contents;
};

// A view manager with a scripted clipboard and a colour view of 100 x 100 at the origin.
// The view manager owns the colours and the view (a top-level control).
struct Rig
{
    AM_ViewMan vm;
    FakeClipboard clipboard;
    AM_View_ColourView* view = nullptr;

    Rig()
    {
        // This also registers the editor's own colours, among them "white", which a palette test
        // looks up later. It has to come before the loop below, which changes the flags of the
        // colours found in the list.
        vm.registerControlTypesAndColours();
        vm.setClipboard(&clipboard);
        // The editor's own colours stay out of the lists, so each test sees only its own.
        for (AM_Tree* c = vm.findColour(nullptr); c; c = c->getNext())
            static_cast<AM_Colour*>(c)->setEditFlags(false, true, false);
        view = new AM_View_ColourView(&vm, AM_Rect{0.0f, 0.0f, 100.0f, 100.0f});
        view->setEditMode(false);
        vm.addControl(view, 0);
    }
    // clipboard is declared after vm and is therefore destroyed first. Unhooking it here keeps the
    // view manager from holding a pointer to a dead clipboard while it is torn down.
    ~Rig() { vm.setClipboard(nullptr); }

    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        // With these flags the colour is editable and persistent, so it appears in the view's
        // lists and the main editor's wheel can stop at it.
        c->setEditFlags(true, false, false);
        vm.addColour(c);
        return c;
    }
    // A registered gradient, one element per (rgba, location), element 0 first.
    AM_Colour* gradient(const char* name, const std::vector<std::pair<std::uint32_t, float>>& stops)
    {
        AM_Colour* g = colour(name, stops.at(0).first);
        g->setLocation(stops[0].second);
        for (std::size_t i = 1; i < stops.size(); ++i)
        {
            auto* e = new AM_Colour(&vm, ("Stop " + std::to_string(i)).c_str(), stops[i].first);
            e->setEditFlags(true, false, false);
            e->setLocation(stops[i].second);
            g->add(e);
        }
        return g;
    }
    // The texts of the open popup table's entries in table order.
    std::vector<std::string> menuTexts() const
    {
        std::vector<std::string> texts;
        // Table indexes run from 1 to the count inclusive; the tests pass 0 to finishPopupMenu to
        // close a menu without a choice. Entries without text are left out, so a position in the
        // result is not a table index.
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i); e && e->text) texts.emplace_back(e->text);
        return texts;
    }
    // Chooses the first entry of that text in the open popup table; false when none.
    bool choose(const std::string& text) { return OpenMenu::choose(vm, text); }
    // The whole text must match, upper and lower case included. The table also holds the entries
    // of sub-menus, so a hit does not tell which menu the entry is in.
    bool menuHas(const std::string& text) const
    {
        const std::vector<std::string> texts = menuTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

std::vector<float> locationsOf(AM_Colour& c)
{
    std::vector<float> out;
    for (std::int32_t i = 0; i < c.getNumElements(); ++i)
        out.push_back(c.getElement(i)->getLocation());
    return out;
}
} // namespace

// --- the bar and its handles ---------------------------------------------------------------

TEST(ColourViewBar, PlainColourFillsTheBarAndHasNoHandles)
{
    Rig rig;
    rig.view->setMainEditor(true);
    rig.view->setCurrentColour(rig.colour("Plain", 0x336699FFu));
    // Without handles the bar needs no margin, so it starts at 0 and takes the full height; a
    // gradient's bar starts at 8 to leave room for them.
    const AM_Rect bar = rig.view->getGradientBarRect();
    EXPECT_FLOAT_EQ(bar.y, 0.0f);
    EXPECT_FLOAT_EQ(bar.height, rig.view->getBounds().height);
    EXPECT_EQ(rig.view->findHandleAt(vec2{6.0f, 50.0f}), -1);
    EXPECT_TRUE(rig.view->getHandleCentres().empty());
}

TEST(ColourViewBar, HandlesSitAlongTheBarAndATieTakesTheLowerElement)
{
    Rig rig;
    rig.view->setMainEditor(true);
    // Six elements: the handles are 16.7 pixels apart, so the midpoint of two lies within
    // reach of both.
    std::vector<std::pair<std::uint32_t, float>> stops(6, {0x808080FFu, 0.5f});
    AM_Colour* g = rig.gradient("Grey ramp", stops);
    rig.view->setCurrentColour(g);
    rig.view->setMainEditor(true);
    const AM_Rect bar = rig.view->getGradientBarRect();
    EXPECT_FLOAT_EQ(bar.y, 8.0f); // handle radius 6 + 2
    EXPECT_GT(rig.view->findHandleAt(vec2{6.0f, bar.y + bar.height * 0.5f}), -2);
    const std::vector<vec2> centres = rig.view->getHandleCentres();
    // The six centres share 100 - 12 - 4.5 = 83.5 pixels, which gives steps of 83.5 / 5 = 16.7 and
    // puts the last one at 89.5. The element's index sets x and its location sets y, so equal
    // locations still give separate handles.
    ASSERT_EQ(centres.size(), 6u);
    EXPECT_FLOAT_EQ(centres[0].x, 6.0f);
    EXPECT_FLOAT_EQ(centres[5].x, 6.0f + (100.0f - 12.0f - 4.5f));
    EXPECT_FLOAT_EQ(centres[3].y, bar.y + bar.height * 0.5f);

    // The midpoint is 8.35 pixels from both centres and within reach of each, so the lower index
    // has to win. Half a pixel right of centre 3 that handle is clearly nearer, and 10 pixels
    // below it nothing is hit.
    const vec2 midway{(centres[2].x + centres[3].x) / 2.0f, centres[2].y};
    EXPECT_EQ(rig.view->findHandleAt(midway), 2);
    EXPECT_EQ(rig.view->findHandleAt(vec2{centres[3].x + 0.5f, centres[3].y}), 3);
    EXPECT_EQ(rig.view->findHandleAt(vec2{centres[3].x, centres[3].y + 10.0f}), -1); // out of reach
}

TEST(ColourViewBar, DraggingAHandlePastEitherEndPinsItsLocation)
{
    Rig rig;
    rig.view->setMainEditor(true);
    AM_Colour* g = rig.gradient("Ramp", {{0x000000FFu, 0.0f}, {0xFFFFFFFFu, 1.0f}});
    rig.view->setCurrentColour(g);
    // The centres may still be empty at this point, in which case the hit test below uses the
    // origin. They are read again after it and must then be two, because the drag starts from the
    // second.
    const vec2 handle = rig.view->getHandleCentres().empty() ? vec2{0, 0} : rig.view->getHandleCentres()[1];
    rig.view->findHandleAt(handle);
    const std::vector<vec2> centres = rig.view->getHandleCentres();
    ASSERT_EQ(centres.size(), 2u);
    ASSERT_TRUE(rig.view->mouseDown(centres[1], 0)); // the primary button starts a drag
    EXPECT_EQ(rig.view->getDraggedElement(), 1);
    // The location follows y as (y - bar.y) / bar.height, limited to 0 and 1. Points far above and
    // below the view therefore pin it to the ends, and a quarter of the way down gives 0.25.
    rig.view->mouseDrag(vec2{centres[1].x, -40.0f});
    EXPECT_FLOAT_EQ(g->getElement(1)->getLocation(), 0.0f);
    rig.view->mouseDrag(vec2{centres[1].x, 400.0f});
    EXPECT_FLOAT_EQ(g->getElement(1)->getLocation(), 1.0f);
    rig.view->mouseDrag(vec2{centres[1].x, rig.view->getGradientBarRect().y + rig.view->getGradientBarRect().height / 4});
    EXPECT_FLOAT_EQ(g->getElement(1)->getLocation(), 0.25f);
    rig.view->mouseUp(vec2{0.0f, 0.0f});
    EXPECT_EQ(rig.view->getDraggedElement(), -1);
}

TEST(ColourViewMouse, PrimaryClickTogglesHsvRowsUnlessRedIsLinked)
{
    Rig rig;
    rig.view->setCurrentColour(rig.colour("Teal", 0x008080FFu));
    EXPECT_FALSE(rig.view->isHsvMode());
    // Modifiers of 0 mean a plain primary click. Each one flips the mode, so two clicks lead back
    // to the start, and neither may open a menu.
    rig.view->mouseDown(vec2{50.0f, 50.0f}, 0);
    EXPECT_TRUE(rig.view->isHsvMode());
    rig.view->mouseDown(vec2{50.0f, 50.0f}, 0);
    EXPECT_FALSE(rig.view->isHsvMode());
    EXPECT_FALSE(rig.vm.isMenuOpen());

    // A secondary click opens the colour menu instead.
    rig.view->mouseDown(vec2{50.0f, 50.0f}, AM_Modifier::Secondary);
    EXPECT_TRUE(rig.vm.isMenuOpen());
    EXPECT_TRUE(rig.menuHas("New Colour"));
    EXPECT_FALSE(rig.view->isHsvMode());
    rig.vm.finishPopupMenu(0);

    // With "Red" linked to another control's port, outside the main editor.
    AM_ParameterPort port;
    port.owner = nullptr;
    // Index 0 is "Red". Once it is linked, the same primary click opens the menu and leaves the
    // HSV mode as it was.
    rig.view->setListenerPort(0, &port);
    rig.view->mouseDown(vec2{50.0f, 50.0f}, 0);
    EXPECT_FALSE(rig.view->isHsvMode());
    EXPECT_TRUE(rig.vm.isMenuOpen());
    rig.vm.finishPopupMenu(0);
    // port is a local declared after rig, so it dies before the view does. The link is removed
    // here so that the view does not keep a pointer to it.
    rig.view->setListenerPort(0, nullptr);
}

// --- blink -------------------------------------------------------------------------------

TEST(ColourViewBlink, FlashesGreyFiveTimesAndRestoresTheExactColour)
{
    Rig rig;
    AM_Colour* c = rig.colour("Pale", 0xE0D0C080u);
    // These values do not fit whole bytes: 0.9 x 255 is 229.5. A blink that kept only the 8-bit
    // colour would give back something slightly different and fail the exact comparison at the
    // end.
    c->setRGBAf(0.9f, 0.8f, 0.7f, 0.51f);
    float before[4];
    c->getRGBAf(before);
    rig.view->startBlink(c);
    // Five flashes of 20 ticks make 100, and the grey half of each adds up to the 50 ticks counted
    // below.
    EXPECT_EQ(rig.view->getBlinkCount(), 100);

    std::int32_t greyTicks = 0;
    for (std::int32_t tick = 1; tick <= 100; ++tick)
    {
        rig.view->timerTick();
        float now[4];
        c->getRGBAf(now);
        // A tick counts as grey when red differs from its starting value, which works because 0x40
        // / 255 is about 0.25 and the colour's own red is 0.9.
        if (now[0] != before[0])
        {
            ++greyTicks;
            // A bright colour flashes dark grey; a translucent one keeps a little translucency.
            EXPECT_NEAR(now[0], 0x40 / 255.0f, 1e-6f) << tick;
            EXPECT_FLOAT_EQ(now[3], 0.9f) << tick;
        }
    }
    EXPECT_EQ(greyTicks, 50);
    // After the last tick the view lets go of the colour by itself; no call is needed to end the
    // blink.
    EXPECT_EQ(rig.view->getBlinkColour(), nullptr);
    float after[4];
    c->getRGBAf(after);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
}

TEST(ColourViewBlink, ASecondBlinkRestoresTheFirstColourBeforeItStarts)
{
    Rig rig;
    AM_Colour* dark = rig.colour("Dark", 0x102030FFu);
    AM_Colour* other = rig.colour("Other", 0x00FF00FFu);
    rig.view->startBlink(dark);
    // Ten ticks bring the blink into a grey phase, so the next startBlink meets a colour that does
    // not show its own value at that moment.
    for (int i = 0; i < 10; ++i)
        rig.view->timerTick();
    EXPECT_EQ(dark->getRGBA32(), 0xA0A0A0FFu); // a dark colour flashes light grey
    // The first colour must get its value back before the second blink starts; otherwise the flash
    // grey would stay as its real colour.
    rig.view->startBlink(other);
    EXPECT_EQ(dark->getRGBA32(), 0x102030FFu);
    EXPECT_EQ(rig.view->getBlinkColour(), other);
    // A null colour starts nothing: it ends the running blink, restores the colour and sets the
    // count to 0.
    rig.view->startBlink(nullptr);
    EXPECT_EQ(rig.view->getBlinkCount(), 0);
    EXPECT_EQ(other->getRGBA32(), 0x00FF00FFu);
}

// --- commands ------------------------------------------------------------------------------

TEST(ColourViewCommands, CopyFullGradientWritesOneLinePerElement)
{
    Rig rig;
    AM_Colour* g = rig.gradient("Fire", {{0xFF0000FFu, 0.0f}, {0xFFFF00FFu, 0.5f}, {0xFFFFFFFFu, 1.0f}});
    rig.view->setCurrentColour(g);
    rig.view->showColourMenu(vec2{10.0f, 10.0f}, 2);
    ASSERT_TRUE(rig.choose("Copy Full Gradient"));
    EXPECT_EQ(rig.clipboard.text(), "FF0000FF@0\nFFFF00FF@0.5\nFFFFFFFF@1");

    // Pasted onto a plain colour, the text turns it into the same gradient.
    AM_Colour* plain = rig.colour("Plain", 0x000000FFu);
    // Menu commands act on the current colour, so the plain colour has to be made current before
    // the menu is opened for the paste.
    rig.view->setCurrentColour(plain);
    rig.view->showColourMenu(vec2{10.0f, 10.0f}, 2);
    ASSERT_TRUE(rig.choose("Paste Full Gradient"));
    ASSERT_EQ(plain->getNumElements(), 3);
    EXPECT_EQ(plain->getElement(1)->getRGBA32(), 0xFFFF00FFu);
    EXPECT_EQ(locationsOf(*plain), (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(ColourViewCommands, ABadLocationGivesUpTheWholePaste)
{
    Rig rig;
    AM_Colour* g = rig.gradient("Keep", {{0x112233FFu, 0.0f}, {0x445566FFu, 1.0f}});
    rig.view->setCurrentColour(g);
    // The bad line stands between two good ones. Neither the entry before it nor the one after it
    // may reach the gradient, and no undo step may be left open.
    rig.clipboard.setText("FF0000FF@0\nFFFF00FF@half\nFFFFFFFF@1");
    rig.view->pasteFullGradient();
    EXPECT_EQ(g->getNumElements(), 2);
    EXPECT_EQ(g->getRGBA32(), 0x112233FFu);
    EXPECT_EQ(rig.vm.getUndoHistory().getOpenStep(), nullptr);
}

TEST(ColourViewCommands, DeletingAGradientIsUndoneElementByElement)
{
    Rig rig;
    AM_Colour* g = rig.gradient("Sky", {{0x0000FFFFu, 0.0f}, {0x00FFFFFFu, 0.5f}, {0xFFFFFFFFu, 1.0f}});
    rig.view->setCurrentColour(g);
    rig.view->showColourMenu(vec2{10.0f, 10.0f}, 2);
    ASSERT_TRUE(rig.choose("Delete Sky"));
    EXPECT_STREQ(g->getName(), "- deleted -");
    EXPECT_FALSE(g->isEditable());
    EXPECT_EQ(g->getElement(2)->getRGBA32(), 0x00000000u);
    AM_UndoObject* step = rig.vm.getUndoHistory().getOpenStep();
    ASSERT_NE(step, nullptr);
    // Counting starts at 1 because the open step is itself the first record; its two children
    // bring the count to the three elements.
    std::int32_t records = 1;
    for (AM_UndoObject* r = AM_UndoObject::firstChildOf(step); r; r = AM_UndoObject::nextOf(r))
        ++records;
    EXPECT_EQ(records, 3);
    // Committing closes the step, so the single undo that follows runs all three records and
    // brings back every element, together with the gradient's name and flags.
    rig.vm.commitUndo();
    rig.vm.undo();
    EXPECT_STREQ(g->getName(), "Sky");
    EXPECT_TRUE(g->isEditable());
    EXPECT_TRUE(g->isPersistent());
    EXPECT_EQ(g->getRGBA32(), 0x0000FFFFu);
    EXPECT_EQ(g->getElement(1)->getRGBA32(), 0x00FFFFFFu);
    EXPECT_STREQ(g->getElement(1)->getName(), "Stop 1");
    EXPECT_EQ(g->getElement(2)->getRGBA32(), 0xFFFFFFFFu);
}

TEST(ColourViewCommands, SortAndElementCommandsChangeTheCurrentGradient)
{
    Rig rig;
    AM_Colour* g = rig.gradient("Mixed", {{0xFF0000FFu, 1.0f}, {0x00FF00FFu, 0.0f}, {0x0000FFFFu, 0.5f}});
    rig.view->setCurrentColour(g);
    // The stops are red at 1, green at 0 and blue at 0.5. Sorted, green moves into the gradient
    // object itself, blue follows and red comes last.
    rig.view->sortGradientElements();
    EXPECT_EQ(locationsOf(*g), (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(g->getRGBA32(), 0x00FF00FFu);
    EXPECT_EQ(g->getElement(2)->getRGBA32(), 0xFF0000FFu);

    rig.view->setGradientRotation(3);
    EXPECT_EQ(g->getRotation(), 3);
    rig.view->showColourMenu(vec2{10.0f, 10.0f}, 2);
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = rig.vm.getMenuEntry(i);
        // Entries may lack a text, and a std::string must not be built from a null pointer.
        if (!e || !e->text) continue;
        const std::string text = e->text;
        if (text == "135" || text == "90")
        {
            // Rotation 3 belongs to the entry "135". "90" is compared too, so that an entry
            // checked regardless of the rotation would show up.
            EXPECT_EQ((e->flags & AM_Menu::Action::kChecked) != 0, text == "135");
        }
    }
    // The gradient is already in order, so this choice changes no value. The delete below relies
    // on that: with green removed, blue becomes the gradient's own value.
    ASSERT_TRUE(rig.choose("Sort Gradient Elements"));

    rig.view->deleteGradientElement(0);
    EXPECT_EQ(g->getNumElements(), 2);
    EXPECT_EQ(g->getRGBA32(), 0x0000FFFFu);
    // Index 1 exists, but removing it would leave a single element, so the call does nothing.
    rig.view->deleteGradientElement(1); // two elements stay
    EXPECT_EQ(g->getNumElements(), 2);
}

TEST(ColourViewCommands, TurnIntoGradientAtTheBottomEdgeKeepsTheColour)
{
    Rig rig;
    AM_Colour* c = rig.colour("Olive", 0x808000FFu);
    rig.view->setCurrentColour(c);
    // A plain colour's bar covers the full height of 100, so a menu opened at y = 100 stands for
    // location 100 / 100 = 1. The new element gets that location and the colour's own value, and
    // the look does not change.
    rig.view->showColourMenu(vec2{50.0f, 100.0f}, 2);
    EXPECT_FALSE(rig.menuHas("Copy Full Gradient"));
    EXPECT_FALSE(rig.menuHas("Paste Hex")); // nothing on the clipboard
    ASSERT_TRUE(rig.choose("Turn into Gradient"));
    ASSERT_EQ(c->getNumElements(), 2);
    EXPECT_FLOAT_EQ(c->getElement(1)->getLocation(), 1.0f);
    EXPECT_EQ(c->getElement(1)->getRGBA32(), 0x808000FFu);
}

TEST(ColourViewCommands, HexTextsGoThroughTheClipboard)
{
    Rig rig;
    AM_Colour* c = rig.colour("Rose", 0xFF8080FFu);
    rig.view->setCurrentColour(c);
    rig.view->copyHexColour(c);
    EXPECT_EQ(rig.clipboard.text(), "FF8080FF");

    // Six digits carry no alpha, so the pasted colour gets FF. The copy above, in contrast, writes
    // all eight digits.
    rig.clipboard.setText("00FF00");
    rig.view->showColourMenu(vec2{10.0f, 10.0f}, 2);
    ASSERT_TRUE(rig.choose("Paste Hex"));
    EXPECT_EQ(c->getRGBA32(), 0x00FF00FFu);
    ASSERT_NE(rig.vm.getUndoHistory().getOpenStep(), nullptr);
    EXPECT_STREQ(rig.vm.getUndoHistory().getOpenStep()->getName(), "Paste Hex Colour");

    // A new colour takes the clipboard's colour and becomes current.
    rig.clipboard.setText("0000FF");
    rig.view->newColour();
    AM_Colour* made = rig.view->getCurrentColour();
    ASSERT_NE(made, c);
    EXPECT_EQ(made->getRGBA32(), 0x0000FFFFu);
    EXPECT_TRUE(made->isEditable());
    EXPECT_EQ(rig.vm.getLastAssignedColour(), made);
}

TEST(ColourViewCommands, NewGradientAndDuplicateMakeRegisteredEditableColours)
{
    Rig rig;
    rig.view->newGradient();
    AM_Colour* g = rig.view->getCurrentColour();
    ASSERT_NE(g, nullptr);
    // rfind with start position 0 can match at the very beginning only, which makes this a prefix
    // test; what follows "Gradient" in the name is left open.
    EXPECT_EQ(std::string(g->getName()).rfind("Gradient", 0), 0u);
    ASSERT_EQ(g->getNumElements(), 2);
    EXPECT_EQ(g->getRGBA32(), 0xFFFFFFFFu);
    EXPECT_EQ(g->getElement(1)->getRGBA32(), 0x000000FFu);
    EXPECT_FLOAT_EQ(g->getElement(1)->getLocation(), 1.0f);
    EXPECT_EQ(rig.vm.findColour(g->getName()), g);

    rig.view->duplicateColour();
    AM_Colour* copy = rig.view->getCurrentColour();
    ASSERT_NE(copy, g);
    EXPECT_EQ(std::string(copy->getName()), "Copy of " + std::string(g->getName()));
    EXPECT_EQ(copy->getNumElements(), 2);
    EXPECT_EQ(rig.vm.getLastAssignedColour(), copy);

    // The last assigned colour is offered by name once another is current.
    rig.view->setCurrentColour(g);
    // Set after setCurrentColour, so that the copy is the last assigned colour whatever that call
    // did.
    rig.vm.setLastAssignedColour(copy);
    rig.view->showColourMenu(vec2{10.0f, 10.0f}, 2);
    ASSERT_TRUE(rig.choose(copy->getName()));
    EXPECT_EQ(rig.view->getCurrentColour(), copy);
}

TEST(ColourViewMenu, ColoursAreGroupedByTheirNamePrefix)
{
    Rig rig;
    for (const char* name : {"Pad A", "pad B", "Pad-C", "Lead", "defaultKnob", "WireC9"})
        rig.colour(name, 0x123456FFu);
    rig.view->showColourMenu(vec2{10.0f, 10.0f}, 2);
    // Sub-menus are entries of the top menu; their items follow under their numbers.
    std::int32_t padMenu = -1, defaultMenu = -1;
    // Sub-menu entries carry their own flag and an id, and the items inside name that id as their
    // parent. The two ids are collected first to compare against below.
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = rig.vm.getMenuEntry(i);
        if (!e || !e->text || !(e->flags & AM_MenuEntry::kSubMenu)) continue;
        if (std::string(e->text) == "Pad") padMenu = e->id;
        if (std::string(e->text) == "Default") defaultMenu = e->id;
    }
    ASSERT_GT(padMenu, 0);
    ASSERT_GT(defaultMenu, 0);
    // Gives the parent menu of the first entry with that text: 0 is the top menu and -1 means no
    // such entry, so a missing entry cannot pass for one at the top.
    const auto parentOf = [&](const std::string& text)
    {
        for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i); e && e->text && text == e->text)
                return e->parentMenu();
        return -1;
    };
    EXPECT_EQ(parentOf("Pad A"), padMenu);
    EXPECT_EQ(parentOf("pad B"), padMenu);
    EXPECT_EQ(parentOf("Pad-C"), padMenu);
    EXPECT_EQ(parentOf("defaultKnob"), defaultMenu);
    // "WireC9" has no separator and no partner to group with; the start of its name alone sends it
    // to "Default".
    EXPECT_EQ(parentOf("WireC9"), defaultMenu);
    EXPECT_EQ(parentOf("Lead"), 0);
    rig.vm.finishPopupMenu(0);
}

// --- skin text ---------------------------------------------------------------------------------

TEST(ColourViewSkinText, EditColourAndMainEditorRoundTrip)
{
    Rig rig;
    rig.colour("Accent", 0xFF00FFFFu);
    rig.view->setProperty("editColour", 0, "Accent");
    // The text given here is not a yes, and the switch still goes on. On output it is written as
    // 'YES'.
    rig.view->setProperty("MainEditor", 0, "whatever");
    EXPECT_TRUE(rig.view->isMainEditor());
    ASSERT_NE(rig.view->getCurrentColour(), nullptr);

    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    rig.view->outputControl(file);
    // open_memstream guarantees the buffer and its size only after a flush or close, so the stream
    // is closed before the text is copied. The buffer then belongs to the caller and has to be
    // freed.
    std::fclose(file);
    const std::string text(buffer, size);
    std::free(buffer);
    const std::string name = rig.view->getName();
    EXPECT_NE(text.find("\nPROPERTY control='" + name + "' name='editColour' id='0' value='Accent'"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nPROPERTY control='" + name + "' name='MainEditor' id='0' value='YES'"), std::string::npos);

    // An unknown name clears the current colour; "Accent" must not stay behind.
    rig.view->setProperty("editColour", 0, "no such colour");
    EXPECT_EQ(rig.view->getCurrentColour(), nullptr);
}

// --- the palette client ------------------------------------------------------------------

namespace
{
// The colour view with a palette of the given size: 4 colour cells of 2 x 2 per row fit
// into 144 pixels of 18-pixel cells, 2 rows of them under the 25-pixel heading into 100.
struct PaletteRig : Rig
{
    AM_View_Palette* palette = nullptr;
    PaletteRig(float width = 144.0f, float height = 100.0f)
    {
        view->openPalette(0.0f, 200.0f, width, height);
        palette = view->getOwnPalette();
    }
    // Ids from 100 up are colour cells, lower ones the palette's switches and scroll buttons. The
    // pointers lead into the view's own item list, so they are fetched anew after a change that
    // may rebuild it.
    std::vector<const PaletteItem*> shownColourCells() const
    {
        std::vector<const PaletteItem*> out;
        for (const PaletteItem& item : view->getItems())
            if (item.id >= 100 && item.shown) out.push_back(&item);
        return out;
    }
    const PaletteItem& item(std::int32_t id) const
    {
        for (const PaletteItem& i : view->getItems())
            if (i.id == id) return i;
        // The function returns a reference and has no null to give, so a missing id ends the test
        // with an exception.
        throw std::out_of_range("no item");
    }
};
} // namespace

TEST(ColourPalette, OnlyTheFirst256ColoursGetCells)
{
    Rig rig;
    for (int i = 0; i < 300; ++i)
    {
        char name[16];
        // The zero-padded numbers make name order equal to creation order. The last of the first
        // 256 colours is therefore C255, and C256 to C299 get no cell.
        std::snprintf(name, sizeof name, "C%03d", i);
        rig.colour(name, 0x808080FFu);
    }
    std::vector<PaletteItem>& items = rig.view->getItems();
    std::int32_t withColour = 0;
    for (const PaletteItem& item : items)
        if (item.id >= 100 && item.object) ++withColour;
    EXPECT_EQ(withColour, 256);
    EXPECT_STREQ(items.back().label.c_str(), "C255"); // in name order
}

TEST(ColourPalette, FiltersPickWhichColoursShow)
{
    Rig rig;
    rig.colour("Opaque", 0x102030FFu);
    rig.colour("Glass", 0x10203080u);
    rig.gradient("Ramp", {{0x000000FFu, 0.0f}, {0xFFFFFFFFu, 1.0f}});
    rig.colour("defaultPanel", 0x333333FFu);
    // Filters hide a cell through its shown flag, so the lambda walks the whole list again at each
    // call and keeps what is still visible.
    const auto shown = [&]
    {
        std::vector<std::string> names;
        for (const PaletteItem& item : rig.view->getItems())
            if (item.id >= 100 && item.shown) names.emplace_back(item.label.c_str());
        return names;
    };
    using Names = std::vector<std::string>;
    // The order ignores case: by plain character codes "defaultPanel" would come after "Ramp".
    EXPECT_EQ(shown(), (Names{"defaultPanel", "Glass", "Opaque", "Ramp"}));

    rig.view->itemChanged(2, 1); // Full
    // "Ramp" passes because both of its stops are opaque; "Glass" has alpha 0x80 and drops out.
    EXPECT_EQ(shown(), (Names{"defaultPanel", "Opaque", "Ramp"}));
    rig.view->itemChanged(3, 1); // Alpha switches Full off
    EXPECT_FALSE(rig.view->Full);
    EXPECT_EQ(shown(), (Names{"Glass"}));
    rig.view->itemChanged(3, 0); // both off: no opacity filter
    rig.view->itemChanged(5, 1); // Gradient
    EXPECT_EQ(shown(), (Names{"Ramp"}));
    rig.view->itemChanged(4, 1); // Single switches Gradient off
    EXPECT_FALSE(rig.view->Gradient);
    EXPECT_EQ(shown(), (Names{"defaultPanel", "Glass", "Opaque"}));
    rig.view->itemChanged(4, 0);
    rig.view->itemChanged(1, 1); // Default names only
    EXPECT_EQ(shown(), (Names{"defaultPanel"}));
    // The switches for default names and for the others work independently, so both are on between
    // these two calls. With the first of them off again, "defaultPanel" is the one that
    // disappears.
    rig.view->itemChanged(0, 1); // and the others
    rig.view->itemChanged(1, 0);
    EXPECT_EQ(shown(), (Names{"Glass", "Opaque", "Ramp"}));
}

TEST(ColourPalette, CellShapesFollowLabelsAndSize)
{
    struct Case
    {
        bool labels, mini;
        std::int32_t spanX, spanY, labelMode;
        float swatch;
    };
    // A label makes the cell larger and the swatch smaller, as the two share the space: 70 or 60
    // with a label against 95 without.
    const Case cases[] = {
        {true, false, 4, 4, 3, 70.0f},
        {true, true, 3, 2, 3, 60.0f},
        {false, false, 3, 3, 0, 95.0f},
        {false, true, 2, 2, 0, 95.0f},
    };
    Rig rig;
    AM_Colour* c = rig.colour("Only", 0x808080FFu);
    rig.view->setCurrentColour(c);
    for (const Case& k : cases)
    {
        // Both switches are set in every pass, so no case depends on the state the one before it
        // left.
        rig.view->itemChanged(7, k.labels ? 1 : 0);
        rig.view->itemChanged(6, k.mini ? 1 : 0);
        // Eleven fixed items with ids 0 to 10 come first in the list, so index 11 is the first
        // colour cell and index 6 is the item with id 6.
        const PaletteItem& cell = rig.view->getItems()[11];
        EXPECT_EQ(cell.spanX, k.spanX) << k.labels << k.mini;
        EXPECT_EQ(cell.spanY, k.spanY);
        EXPECT_EQ(cell.labelMode, k.labelMode);
        ASSERT_TRUE(cell.swatch);
        const auto& swatch = static_cast<const AM_ColourSwatch&>(*cell.swatch);
        EXPECT_FLOAT_EQ(swatch.size, k.swatch);
        // The current colour's cell is marked and framed in white, twice as thick.
        EXPECT_TRUE(cell.marked);
        EXPECT_EQ(swatch.getColour(1), rig.vm.findColour("white"));
        EXPECT_FLOAT_EQ(swatch.border, 2.0f / 25.0f);
        EXPECT_EQ(rig.view->getItems()[6].marked, k.mini);
    }
}

TEST(ColourPalette, TenColoursPageOneRowAtATime)
{
    PaletteRig rig;
    ASSERT_NE(rig.palette, nullptr);
    rig.view->itemChanged(7, 0); // no labels
    rig.view->itemChanged(6, 1); // mini: 2 x 2 cells
    for (int i = 0; i < 10; ++i)
        rig.colour(("K" + std::to_string(i)).c_str(), 0x808080FFu);
    // The colours were added after the palette was opened, so the items are laid out again before
    // rows and scroll buttons are checked.
    rig.palette->setupItems();
    // Ten cells at four per row fill three rows, of which two fit. shown covers the third row as
    // well: at the top it gives all 10, and one row down 10 - 4 = 6, starting with K4.
    EXPECT_EQ(rig.shownColourCells().size(), 10u);
    EXPECT_EQ(rig.view->getRowStep(), 1);
    EXPECT_TRUE(rig.item(10).shown);
    EXPECT_TRUE(rig.item(10).enabled);
    EXPECT_FALSE(rig.item(9).enabled);

    rig.view->itemChanged(10, 1); // scroll down
    EXPECT_EQ(rig.view->getFirstRow(), 1);
    const std::vector<const PaletteItem*> shown = rig.shownColourCells();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_STREQ(shown[0]->label.c_str(), "K4");
    EXPECT_FALSE(rig.item(10).enabled);
    EXPECT_TRUE(rig.item(9).enabled);

    // Item 10 is disabled by now, but the call bypasses the palette, so the view itself must limit
    // the row. Three rows with two visible leave 1 as the last first row.
    rig.view->itemChanged(10, 1); // a further report is clamped back
    EXPECT_EQ(rig.view->getFirstRow(), 1);
    rig.view->itemChanged(9, 1);
    EXPECT_EQ(rig.view->getFirstRow(), 0);
}

TEST(ColourPalette, HoveringACellBlinksItsColourAndLeavingRestoresIt)
{
    PaletteRig rig(445.0f, 530.0f);
    AM_Colour* c = rig.colour("Hover me", 0x00C0FFFFu);
    rig.palette->setupItems();
    const PaletteItem* cell = nullptr;
    // The display order holds the palette's laid-out items, whose rectangles tell where to point
    // the mouse.
    for (const PaletteItem* item : rig.palette->getDisplayOrder())
        if (item->object == c) cell = item;
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->shown);
    const vec2 inside{cell->rect.x + 2.0f, cell->rect.y + 2.0f};
    EXPECT_EQ(rig.palette->itemAt(inside), cell);
    rig.palette->mouseEnter(inside, inside);
    EXPECT_EQ(rig.view->getBlinkColour(), c);
    for (int i = 0; i < 10; ++i)
        rig.view->timerTick();
    EXPECT_NE(c->getRGBA32(), 0x00C0FFFFu);
    // The pointer leaves in the middle of a grey phase. The colour must be restored at once,
    // without waiting for the remaining ticks.
    rig.palette->mouseExited(inside, vec2{-5.0f, -5.0f});
    EXPECT_EQ(rig.view->getBlinkColour(), nullptr);
    EXPECT_EQ(c->getRGBA32(), 0x00C0FFFFu);

    // A click on the cell makes the colour current.
    rig.palette->mouseDown(inside, 0);
    EXPECT_EQ(rig.view->getCurrentColour(), c);
    // A context click opens the cell's own menu.
    rig.palette->mouseDown(inside, AM_Modifier::Secondary);
    EXPECT_TRUE(rig.menuHas("Copy Hex"));
    EXPECT_TRUE(rig.menuHas("Delete"));
    ASSERT_TRUE(rig.choose("Copy Hex"));
    EXPECT_EQ(rig.clipboard.text(), "00C0FFFF");
}

TEST(PaletteClient, DestroyingAConnectedClientDisconnectsIt)
{
    AM_ViewMan vm;
    auto* palette = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 200.0f, 200.0f});
    vm.addControl(palette, 0);
    {
        // The inner scope destroys the client while it is still connected and the palette lives
        // on. The palette has to drop both the client and its items, or it would keep pointers to
        // a destroyed object.
        AM_View_ColourView client(&vm, AM_Rect{0.0f, 0.0f, 50.0f, 50.0f});
        palette->connectClient(&client, true);
        EXPECT_EQ(palette->getClient(0), &client);
        EXPECT_EQ(client.getPalette(), palette);
        EXPECT_FALSE(palette->getDisplayOrder().empty());
    }
    EXPECT_EQ(palette->getClient(0), nullptr);
    EXPECT_TRUE(palette->getDisplayOrder().empty());
    // A client connected to a second palette leaves the first.
    AM_View_ColourView client(&vm, AM_Rect{0.0f, 0.0f, 50.0f, 50.0f});
    auto* second = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 200.0f, 200.0f});
    vm.addControl(second, 0);
    palette->connectClient(&client, true);
    // A client knows one palette at a time, so connecting it here must also clear its place in the
    // first; otherwise both palettes would lay out the same items.
    second->connectClient(&client, true);
    EXPECT_EQ(palette->getClient(0), nullptr);
    EXPECT_EQ(second->getClient(0), &client);
    EXPECT_EQ(client.getPalette(), second);
}

TEST(PaletteLayout, ASpanWiderThanThePaletteTakesAllItsColumns)
{
    // A minimal client with one item that asks for three columns. It counts refreshes and records
    // the reported changes, so the palette's side of the exchange can be checked without a colour
    // view.
    struct WideClient : iPaletteClient
    {
        WideClient()
        {
            PaletteItem& item = items.emplace_back();
            item.id = 1;
            item.shown = item.enabled = true;
            item.kind = PaletteItem::kTwoState;
            item.spanX = 3;
            item.spanY = 1;
            groupNames = {"Only"};
        }
        void updateItems() override { ++updates; }
        void itemChanged(std::int32_t id, std::int32_t value) override { changes.emplace_back(id, value); }
        int updates = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    };
    AM_ViewMan vm;
    // Two columns of 20 + 2.
    auto* palette = new AM_View_Palette(&vm, AM_Rect{10.0f, 20.0f, 46.0f, 100.0f});
    palette->setEditMode(false);
    vm.addControl(palette, 0);
    WideClient client;
    palette->connectClient(&client, true);
    EXPECT_EQ(client.updates, 1); // the items were refreshed before they were read
    const PaletteItem& item = client.getItems()[0];
    // A width of 46 holds two columns of 22, so the span of 3 is cut to 2. The item is then 2 x 22
    // - 2 = 42 wide, as no gap follows the last column.
    EXPECT_FLOAT_EQ(item.rect.width, 2 * 22.0f - 2.0f);
    EXPECT_FLOAT_EQ(item.rect.x, 10.0f);
    EXPECT_FLOAT_EQ(item.rect.y, 20.0f + 1.0f + 20.0f); // under the heading
    palette->mouseDown(vec2{item.rect.x + 1.0f, item.rect.y + 1.0f}, 0);
    ASSERT_EQ(client.changes.size(), 1u);
    // The two-state item was off, so the click reports its id together with the new value 1.
    EXPECT_EQ(client.changes[0], (std::pair<std::int32_t, std::int32_t>{1, 1}));
    palette->connectClient(&client, false);
}

// --- the editor setup script ---------------------------------------------------------------

#include <fstream>
#include <sstream>

#include "support/GoldenPng.h"

TEST(EditorSetupScript, BuildsTheColourEditorWithItsPalette)
{
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/../../resources/Scripts/EditorSetup.txt", std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // A file that cannot be opened gives an empty text here, so this stops the test before an
    // empty script is parsed.
    ASSERT_FALSE(text.empty());

    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    auto* gradient = new AM_Colour(&vm, "Sunset", 0xFF4000FFu);
    auto* top = new AM_Colour(&vm, "Sunset top", 0x2020A0FFu);
    top->setLocation(1.0f);
    gradient->add(top);
    vm.addColour(gradient);
    vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);

    AM_ViewControl* root = vm.getRootControl();
    ASSERT_NE(root, nullptr);
    // The cast gives null both when the name is missing and when the object has another type, so
    // the assertions below cover both.
    auto* view = dynamic_cast<AM_View_ColourView*>(findGuiObjectByName(root, "*i*ColView"));
    auto* palette = dynamic_cast<AM_View_Palette*>(findGuiObjectByName(root, "*i*ColPalette"));
    auto* pane = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, "*i*GradientLab"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(view->isMainEditor());
    EXPECT_EQ(view->getCurrentColour(), vm.findColour("WireC1"));
    // The view must take the palette the script created as its own. After the gradient is chosen,
    // the lookup by name has to find that same object again.
    EXPECT_EQ(view->getOwnPalette(), palette);
    EXPECT_FLOAT_EQ(palette->getCellWidth(), 18.0f);
    EXPECT_EQ(palette->getDefaultSpanX(), 3);

    // Choosing the gradient lays the editor out: the palette's place beside the view and
    // one square row per element.
    view->setEditMode(false);
    palette->setEditMode(false);
    view->setCurrentColour(gradient);
    // The view's 100, the 120 and the palette's 445 with four gaps of 12 add up to 713.
    EXPECT_FLOAT_EQ(pane->getBounds().width, 100.0f + 12 + 12 + 120 + 12 + 445 + 12);
    // The view is 100 wide and the gradient has two elements, so two square rows make a height of
    // 200.
    EXPECT_FLOAT_EQ(view->getBounds().height, 200.0f);
    EXPECT_EQ(findGuiObjectByName(root, "*i*ColPalette"), palette); // no second palette

    const AM_Rect& b = pane->getBounds();
    AM_Context offscreen;
    offscreen.resize(static_cast<std::int32_t>(b.width), static_cast<std::int32_t>(b.height));
    offscreen.clear();
    // The buffer is as large as the pane, and the origin is shifted by the pane's position, so its
    // top-left corner lands on pixel 0, 0 wherever the script placed it.
    offscreen.setOrigin(-b.x, -b.y);
    view->draw(offscreen);
    palette->draw(offscreen);
    EXPECT_TRUE(GoldenPng::matches("colour_editor_setup",
                                   GoldenPng::fromBuffer(offscreen.getPixels(), static_cast<std::int32_t>(b.width),
                                                         static_cast<std::int32_t>(b.height), offscreen.getStride()),
                                   2));
}

TEST(ColourViewSelection, PickedColoursReachTheViewAndItsPartner)
{
    // A control that records what the colour view tells it.
    using Partner = MessageRecorder<kMsg_SetColourSlot>;
    Rig rig;
    AM_Colour* a = rig.colour("A", 0x111111FFu);
    AM_Colour* b = rig.colour("B", 0x222222FFu);
    auto* partner = new Partner(&rig.vm, AM_Rect{0.0f, 0.0f, 10.0f, 10.0f});
    rig.vm.addControl(partner, 0);

    // A control picking a colour for its slot 3 becomes the partner.
    rig.view->receiveMessage(partner, kMsg_ShowColourSlot, 3, a);
    EXPECT_EQ(rig.view->getSelectionPartner(), partner);
    EXPECT_EQ(rig.view->getCurrentColour(), a);
    rig.view->setCurrentColour(b);
    // Exactly one message: colour a came from the partner and was not sent back to it, while the
    // later change to b was. The report carries slot 3, which the view remembered from the pick.
    ASSERT_EQ(partner->told.size(), 1u);
    EXPECT_EQ(partner->told[0].first, 3);
    EXPECT_EQ(partner->told[0].second, b);
    // A pick without an index outside the main editor is not for this view.
    rig.view->receiveMessage(partner, kMsg_ShowColourSlot, -1, a);
    EXPECT_EQ(rig.view->getCurrentColour(), b);
    // With index 1 and no colour the view shows none.
    rig.view->receiveMessage(partner, kMsg_ShowColourSlot, 1, nullptr);
    EXPECT_EQ(rig.view->getCurrentColour(), nullptr);
}

TEST(ColourViewMouse, TheWheelStepsThroughTheColourList)
{
    Rig rig;
    // A null name gives the first colour of the list, the place where the wheel starts when no
    // colour is current.
    AM_Colour* first = rig.vm.findColour(nullptr);
    rig.view->mouseWheel(0, 0, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(rig.view->getCurrentColour(), nullptr); // no step
    rig.view->mouseWheel(0, 1, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(rig.view->getCurrentColour(), first); // from none to the first colour
    rig.view->mouseWheel(0, 1, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(rig.view->getCurrentColour(), first->getNext());
    rig.view->mouseWheel(0, -1, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(rig.view->getCurrentColour(), first);
    rig.view->mouseWheel(0, -1, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(rig.view->getCurrentColour(), first); // past the front: the first again

    // The main editor skips colours that are not written to the skin.
    AM_Colour* own = rig.colour("Own", 0x123456FFu);
    rig.view->setMainEditor(true);
    rig.view->mouseWheel(0, 1, 0, vec2{0.0f, 0.0f}, false);
    AM_Colour* reached = rig.view->getCurrentColour();
    ASSERT_NE(reached, nullptr);
    EXPECT_TRUE(reached->isPersistent());
    // The limit of 100 steps turns a wheel that does not arrive into a failed check instead of an
    // endless loop. Every stop on the way must be persistent too.
    for (int step = 0; step < 100 && rig.view->getCurrentColour() != own; ++step)
    {
        rig.view->mouseWheel(0, 1, 0, vec2{0.0f, 0.0f}, false);
        ASSERT_TRUE(rig.view->getCurrentColour()->isPersistent());
    }
    EXPECT_EQ(rig.view->getCurrentColour(), own);
}

TEST(ColourViewEditMenu, TheMainEditorSwitchShowsItsStateAndFlipsIt)
{
    Rig rig;
    rig.view->buildEditMenu(vec2{5.0f, 5.0f}, true);
    ASSERT_TRUE(rig.vm.isMenuOpen());
    const AM_MenuEntry* entry = nullptr;
    std::int32_t index = 0;
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i); e && e->text && std::string(e->text) == "MainEditor")
        {
            entry = e;
            // The index is kept beside the entry because finishPopupMenu takes a table index to
            // run the choice.
            index = i;
        }
    ASSERT_NE(entry, nullptr);
    // Masking with the bits of a checked switch and comparing with those of an unchecked one shows
    // that the entry is a switch and that it is off.
    EXPECT_EQ(entry->flags & AM_PopupEntries::checkFlags(true), AM_PopupEntries::checkFlags(false)); // a switch, not checked
    rig.vm.finishPopupMenu(index);
    EXPECT_TRUE(rig.view->isMainEditor());

    // This second menu is built directly, without opening a popup, to read the state after the
    // flip.
    AM_Menu::Menu menu(&rig.vm);
    rig.view->addEditMenuActions(menu);
    ASSERT_EQ(menu.size(), 2u);
    auto* action = dynamic_cast<AM_Menu::Action*>(menu.getItems()[1].get());
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isChecked());
}

// A label attached to the view names the colour it shows, whichever way it was chosen.
TEST(ColourViewSelection, TheAttachedLabelNamesTheCurrentColour)
{
    Rig rig;
    const AM_Rect labelBounds{0.0f, 100.0f, 100.0f, 14.0f};
    // The control is created by its type name, which works because Rig has registered the control
    // types before.
    AM_ViewControl* label = rig.vm.createControl("Label", &labelBounds);
    ASSERT_NE(label, nullptr);
    rig.view->addChildControl(label, 0xFFFFFFFFu, false);
    // The label text may be null, from which no std::string may be built, so a visible marker
    // takes its place.
    const auto shown = [&]
    { return std::string(rig.view->getLabelText() ? rig.view->getLabelText() : "<none>"); };
    AM_Colour* a = rig.colour("Apricot", 0xFFAA66FFu);
    AM_Colour* b = rig.colour("Basalt", 0x333333FFu);

    rig.view->setCurrentColour(a);
    EXPECT_EQ(shown(), "Apricot");
    rig.view->setCurrentColour(nullptr);
    EXPECT_EQ(shown(), "no colour");
    rig.view->selectColour(b);
    EXPECT_EQ(shown(), "Basalt");
    rig.view->receiveMessage(rig.view, kMsg_ShowColourSlot, 2, a);
    EXPECT_EQ(shown(), "Apricot");
    rig.view->receiveMessage(rig.view, kMsg_ShowColourSlot, 1, nullptr);
    EXPECT_EQ(shown(), "no colour");
    rig.view->setCurrentColour(a);
    rig.view->duplicateColour();
    EXPECT_EQ(shown(), "Copy of Apricot");
    rig.view->newGradient();
    ASSERT_NE(rig.view->getCurrentColour(), nullptr);
    EXPECT_EQ(shown(), rig.view->getCurrentColour()->getName());
    // A null colour does not clear the view here: afterwards there must again be a current colour,
    // and the label has to name it.
    rig.view->assignColour(nullptr, 0);
    ASSERT_NE(rig.view->getCurrentColour(), nullptr);
    EXPECT_EQ(shown(), rig.view->getCurrentColour()->getName());
}

// The swatch of a colour cell: a square of 70 % of the cell's smaller side, centred across
// and 5 % down, its sample over a white checker with black top-left and bottom-right
// quarters, framed in slot 1 with a line of border x 25.
TEST(ColourSwatch, PaintsACheckeredSampleInsideItsFrame)
{
    AM_ViewMan vm;
    AM_Colour red(&vm, nullptr, 0xFF000080u);
    AM_Colour green(&vm, nullptr, 0x00FF00FFu);
    AM_ColourSwatch swatch;
    swatch.setColour(0, &red);
    swatch.setColour(1, &green);
    AM_Context c;
    c.resize(50, 40);
    c.setScale(1.0f, 50, 40);
    // g = 28, left 11, top 2; frame 2.5 wide, the sample square from (13.5, 4.5), 23 wide.
    swatch.paint(c, AM_Rect{0.0f, 0.0f, 50.0f, 40.0f}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Pixels are packed as alpha, red, green, blue from the top byte down, so shift 16 reads red
    // and 8 reads green. Red at alpha 128 gives 128 over black; over white, green keeps 255 - 128
    // = 127.
    const auto channel = [&](std::int32_t x, std::int32_t y, int shift)
    { return (c.getPixel(x, y) >> shift) & 0xFFu; };
    // Top-left quarter: black under half red.
    EXPECT_NEAR(channel(17, 8, 16), 128, 2);
    EXPECT_EQ(channel(17, 8, 8), 0u);
    // Top-right quarter: white under half red.
    EXPECT_EQ(channel(32, 8, 16), 255u);
    EXPECT_NEAR(channel(32, 8, 8), 127, 2);
    // Bottom-right quarter is black again.
    EXPECT_EQ(channel(32, 24, 8), 0u);
    // The frame, and nothing beside it.
    EXPECT_EQ(c.getPixel(12, 16), 0xFF00FF00u);
    // The square reaches from 11 to 39, so its right frame covers 36.5 to 39 and pixel 37 lies
    // fully inside, just as 12 does on the left. Column 5 lies beside the square, and row 35 is
    // below its lower edge at 30.
    EXPECT_EQ(c.getPixel(37, 16), 0xFF00FF00u);
    EXPECT_EQ(c.getPixel(5, 16), 0u);
    EXPECT_EQ(c.getPixel(25, 35), 0u);
    // A border wider than half the side is limited to it: the frame fills the square.
    swatch.border = 1.0f;
    swatch.setColour(0, nullptr);
    // Painting goes into a fresh context, so the sample from the first pass cannot show through at
    // the centre.
    AM_Context thick;
    thick.resize(50, 40);
    thick.setScale(1.0f, 50, 40);
    swatch.paint(thick, AM_Rect{0.0f, 0.0f, 50.0f, 40.0f}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(thick.getPixel(25, 16), 0xFF00FF00u);
}

TEST(ColourPalette, HueOrderAndTheGradientCellMenu)
{
    PaletteRig rig(445.0f, 530.0f);
    AM_Colour* blue = rig.colour("A blue", 0x0000FFFFu);
    AM_Colour* red = rig.colour("B red", 0xFF0000FFu);
    AM_Colour* green = rig.colour("C green", 0x00FF00FFu);
    AM_Colour* ramp = rig.gradient("D ramp", {{0xFFFF00FFu, 0.0f}, {0x00FFFFFFu, 0.5f}, {0xFF00FFFFu, 1.0f}});
    const auto order = [&]
    {
        std::vector<AM_Colour*> listed;
        for (const PaletteItem& item : rig.view->getItems())
            if (item.id >= 100 && item.object) listed.push_back(static_cast<AM_Colour*>(item.object));
        return listed;
    };
    using List = std::vector<AM_Colour*>;
    EXPECT_EQ(order(), (List{blue, red, green, ramp}));
    // The names are chosen so that name order and hue order differ. The gradient takes its place
    // by element 0, which is yellow, so it lands between red and green.
    rig.view->itemChanged(8, 1); // SortHue: red 0, yellow 60, green 120, blue 240
    EXPECT_EQ(order(), (List{red, ramp, green, blue}));
    // A blinking colour keeps its place while it shows grey.
    rig.view->startBlink(red);
    for (int i = 0; i < 10; ++i)
        rig.view->timerTick();
    // Makes sure that red really shows grey before the items are laid out again; without this the
    // order check below would prove nothing.
    ASSERT_NE(red->getRGBA32(), 0xFF0000FFu);
    rig.palette->setupItems();
    EXPECT_EQ(order(), (List{red, ramp, green, blue}));
    rig.view->startBlink(nullptr);

    // The context menu of a gradient's cell pastes into each of its elements.
    const PaletteItem* cell = nullptr;
    for (const PaletteItem* item : rig.palette->getDisplayOrder())
        if (item->object == ramp) cell = item;
    ASSERT_NE(cell, nullptr);
    const vec2 inside{cell->rect.x + 2.0f, cell->rect.y + 2.0f};
    rig.palette->mouseDown(inside, AM_Modifier::Secondary);
    EXPECT_TRUE(rig.menuHas("Copy Hex"));
    EXPECT_FALSE(rig.menuHas("Paste Hex"));
    // The clipboard is still empty, and the paste entries are offered all the same. The text is
    // set after the menu has opened, so it is read when an entry is chosen.
    for (const char* entry : {"Paste Element 0", "Paste Element 1", "Paste Element 2", "Delete"})
        EXPECT_TRUE(rig.menuHas(entry)) << entry;
    rig.clipboard.setText("123456FF");
    ASSERT_TRUE(rig.choose("Paste Element 1"));
    EXPECT_EQ(ramp->getElement(1)->getRGBA32(), 0x123456FFu);
    // The gradient's own value must stay yellow: the paste goes to the numbered element, not to
    // the gradient as a whole.
    EXPECT_EQ(ramp->getRGBA32(), 0xFFFF00FFu);
}
