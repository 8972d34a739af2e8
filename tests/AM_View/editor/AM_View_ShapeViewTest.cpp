/*
 * These tests drive the shape lab, the editor control that previews one shape and edits its
 * parameters and colours. Rig builds a view manager holding a pane with the lab in it, and the
 * tests act on the lab by mouse calls, menu choices, listener ports and messages, then read the
 * outcome from the lab, the shape, the menu or the saved setup text. ProbeShape stands in for a
 * real shape and records what the lab passes to it. Drawing is checked by counting pixels,
 * comparing two paintings or matching stored images. Menu tests depend on order: a menu must be
 * built before its entries can be searched, and then finished or cleared.
 */
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/editor/AM_View_ShapeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/skin/AM_ViewSkinSetupSave.h"
#include "support/GoldenPng.h"
#include "support/MessageRecorder.h"
#include "support/WrittenText.h"
#include "support/OpenMenu.h"

namespace
{
// A shape with one float parameter of step 0.01 and two colour slots that records the
// deltas it was dragged by and the colours each paint saw.
class ProbeShape : public AM_Shape
{
public:
    // Path 1 is the folder that the menus list as "Shapes". The second edit flag marks a shape as
    // transient and keeps it out of the lab's list, so it stays false here and a test switches it
    // on where a hidden shape is wanted.
    ProbeShape(AM_ViewMan* vm, const char* shapeName) : AM_Shape(vm, 0)
    {
        setName(shapeName);
        setEditFlags(true, false, false);
        setPath(1);
    }
    const char* typeName() const override { return "probe"; }
    std::int32_t getNumColours() const override { return 2; }
    std::int32_t describeProperties(AM_View_Property* records) override
    {
        // The last argument is the step that turns a drag into a change of value: a delta of 7
        // moves level by 7 x 0.01 = 0.07, far inside the range of -10 to 10.
        records[0] = floatProperty("level", &level, -10.0f, 10.0f, 0.0f, 0.01f);
        return 1;
    }
    // Notes the raw delta before the base class scales it by the step, so a test can check what
    // the lab sent and what became of the value separately.
    void dragParameter(std::int32_t i, float delta) override
    {
        drags.push_back(delta);
        AM_Shape::dragParameter(i, delta);
    }
    // Reads the slots through getColour at the moment of painting instead of using the colour
    // arguments. This way a colour that the lab swaps in just for the paint is caught, even though
    // the slot holds its old colour again afterwards.
    void paint(AM_Context& context, const AM_Rect& rect, float position, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        painted.push_back({getColour(0), getColour(1), position});
        // An empty first slot leaves the picture blank, so a test that counts pixels has to set
        // colour 0 first. With a colour the whole rectangle is filled, which makes the expected
        // count simply width x height.
        if (getColour(0))
        {
            context.setColour(getColour(0));
            context.fillRect(rect);
        }
    }
    // What one paint call saw. The colours are plain pointers kept for comparison and are not
    // owned by the record.
    struct Paint
    {
        AM_Colour* first;
        AM_Colour* second;
        float position;
    };
    float level = 0.0f;
    std::vector<float> drags;
    std::vector<Paint> painted;
};

// A view manager with a pane holding a shape lab of 300 x 100 at (10, 20), in play mode.
struct Rig
{
    AM_ViewMan vm;
    AM_ViewControl* pane = nullptr;
    AM_View_ShapeView* lab = nullptr;

    Rig()
    {
        // The types have to be registered before createControl can make a "Pane" from its type
        // name.
        vm.registerControlTypesAndColours();
        const AM_Rect paneBounds{0.0f, 0.0f, 400.0f, 200.0f};
        pane = vm.createControl("Pane", &paneBounds);
        vm.addControl(pane, 0);
        // With these bounds the previews have a side of 60 and start at x = 10, 130 and 250. The
        // parameter bar runs from y = 80 to 104 and the colour bar from 104 to 120, which are the
        // places the mouse tests aim at.
        lab = new AM_View_ShapeView(&vm, AM_Rect{10.0f, 20.0f, 300.0f, 100.0f});
        pane->addChildControl(lab, 0xFFFFFFFFu, false);
        lab->setEditMode(false);
    }

    // Adds a shape to the view manager without selecting it in the lab. A test that deletes the
    // returned shape must unlink it first, as it is still in the graphics list.
    ProbeShape* probe(const char* name)
    {
        auto* s = new ProbeShape(&vm, name);
        s->setBoss(&vm.getObjectHost());
        vm.addGraphic(s);
        return s;
    }
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        c->setEditFlags(true, false, false);
        vm.addColour(c);
        return c;
    }
    // Opens the main menu and chooses the first entry of that text.
    bool chooseFromMainMenu(const std::string& text)
    {
        // The menu is built anew for each choice, because its entries depend on the current shape,
        // the existing shapes and the switches. True means that the entry was there and was
        // chosen; whether the action worked is for the test to check.
        lab->buildMainMenu(vec2{20.0f, 30.0f});
        const std::int32_t entry = findEntry(text);
        if (entry == 0)
        {
            // Nothing was chosen, so the menu just built is dropped and does not stay open for the
            // next step of the test.
            vm.clearMenu();
            return false;
        }
        vm.finishPopupMenu(entry);
        return true;
    }
    // Entries are numbered from 1, which leaves 0 free to mean "not found". The text must match in
    // full, so "Rounded Rect" does not hit a shape called "Rounded Rect 12". A negative parent
    // searches all menus; otherwise the entry must sit directly in that sub-menu.
    std::int32_t findEntry(const std::string& text, std::int32_t parent = -1) const
    {
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i);
                e && e->text && text == e->text && (parent < 0 || e->parentMenu() == parent))
                return i;
        return 0;
    }
    // The sub-menu number of the sub-menu entry of that title.
    std::int32_t subMenu(const std::string& title) const
    {
        const std::int32_t i = findEntry(title);
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        // An entry without the sub-menu flag gives -1, the same as no entry at all. findEntry
        // would take -1 as "any menu", so the tests check that the number is above 0 before they
        // search inside it.
        return e && (e->flags & AM_MenuEntry::kSubMenu) ? e->id : -1;
    }
};
} // namespace

// --- layout --------------------------------------------------------------------------------

TEST(ShapeLabLayout, PreviewsAndBarsFollowTheBounds)
{
    struct Case
    {
        AM_Rect bounds;
        float side, step, parameterHeight, colourHeight;
    };
    // The numbers fit s = min((w - 12) / 3, h - 40) for the side and e = (w - s) / 2 for the step.
    // What is left below the previews is m = h - s, split into o for the colour bar and m - o for
    // the parameter bar. The first case is limited by the height, the second by the width.
    const Case cases[] = {
        // s = min(96, 60), e = 120; m = 40, o = 16.
        {{10.0f, 20.0f, 300.0f, 100.0f}, 60.0f, 120.0f, 24.0f, 16.0f},
        // s = min(46, 160), e = 52; m = 154, o = 61.
        {{0.0f, 0.0f, 150.0f, 200.0f}, 46.0f, 52.0f, 93.0f, 61.0f},
    };
    for (const Case& c : cases)
    {
        // Declared before the lab so that it outlives it: the lab is built with a pointer to this
        // manager, and locals are destroyed in reverse order.
        AM_ViewMan vm;
        AM_View_ShapeView lab(&vm, c.bounds);
        const AM_Rect& b = c.bounds;
        SCOPED_TRACE(b.width);
        EXPECT_FLOAT_EQ(lab.getSmallPreviewRect().x, b.x);
        EXPECT_FLOAT_EQ(lab.getLargePreviewRect().x, b.x + c.step);
        EXPECT_FLOAT_EQ(lab.getSidePreviewRect().x, b.x + 2.0f * c.step);
        // The three previews are equal squares in one row. The parameter bar begins right below
        // them and the colour bar right below that, so each expected y is the sum of the heights
        // above it.
        for (const AM_Rect* r : {&lab.getSmallPreviewRect(), &lab.getLargePreviewRect(), &lab.getSidePreviewRect()})
        {
            EXPECT_FLOAT_EQ(r->y, b.y);
            EXPECT_FLOAT_EQ(r->width, c.side);
            EXPECT_FLOAT_EQ(r->height, c.side);
        }
        EXPECT_FLOAT_EQ(lab.getParameterBarRect().y, b.y + c.side);
        EXPECT_FLOAT_EQ(lab.getParameterBarRect().height, c.parameterHeight);
        EXPECT_FLOAT_EQ(lab.getColourBarRect().y, b.y + c.side + c.parameterHeight);
        EXPECT_FLOAT_EQ(lab.getColourBarRect().height, c.colourHeight);
        EXPECT_FLOAT_EQ(lab.getColourBarRect().width, b.width);
    }
}

TEST(ShapeLabLayout, ResizingLaysOutAgain)
{
    Rig rig;
    // Widens the lab from 300 to 600 and leaves the height at 100. The side therefore stays at 60
    // and just the gaps grow: (600 - 60) / 2 = 270.
    rig.lab->resizeBy(0.0f, 0.0f, 300.0f, 0.0f, false);
    rig.lab->boundsChanged();
    // w = 600: s = min(196, 60) = 60, e = 270.
    EXPECT_FLOAT_EQ(rig.lab->getLargePreviewRect().x, 10.0f + 270.0f);
    EXPECT_FLOAT_EQ(rig.lab->getParameterBarRect().width, 600.0f);
}

TEST(ShapeLabLayout, RegisteredUnderItsTypeName)
{
    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    // No bounds are given here, so the size checked below is the type's own starting size. The
    // object id in the name keeps several labs apart.
    AM_ViewControl* lab = vm.createControl("ShapeEditView");
    ASSERT_NE(lab, nullptr);
    EXPECT_NE(dynamic_cast<AM_View_ShapeView*>(lab), nullptr);
    EXPECT_FLOAT_EQ(lab->getBounds().width, 300.0f);
    EXPECT_FLOAT_EQ(lab->getBounds().height, 100.0f);
    EXPECT_EQ(std::string(lab->getName()), "ShapeView " + std::to_string(lab->getObjectId()));
    vm.addControl(lab, 0);
}

// --- parameters ------------------------------------------------------------------------------

TEST(ShapeLabParameters, AnUpwardDragPassesItsPixelsAndASidewaysDragNothing)
{
    Rig rig;
    ProbeShape* s = rig.probe("Probe");
    rig.lab->selectShape(s);
    const AM_Rect& bar = rig.lab->getParameterBarRect();
    // The shape has a single parameter, so its cell fills the whole bar and any point inside the
    // bar takes hold of it.
    const vec2 press{bar.x + 5.0f, bar.y + 5.0f};
    ASSERT_TRUE(rig.lab->mouseDown(press, 0));
    rig.lab->mouseDrag(vec2{press.x + 30.0f, press.y});       // sideways only
    rig.lab->mouseDrag(vec2{press.x + 30.0f, press.y - 7.0f}); // 7 pixels up
    rig.lab->mouseUp(vec2{press.x + 30.0f, press.y - 7.0f});   // same place: nothing more
    // The sideways move still calls the shape, with a delta of 0. Since y grows downwards, going
    // from y to y - 7 counts as +7. The release at the same place adds no third call.
    EXPECT_EQ(s->drags, (std::vector<float>{0.0f, 7.0f}));
    EXPECT_NEAR(s->level, 0.07f, 1e-5f);

    // A press that misses the bar drags nothing.
    s->drags.clear();
    // This point is (15, 70), inside the small preview above the bar. Any menu the press opens is
    // cleared, so that the following drag is tested on its own.
    rig.lab->mouseDown(vec2{bar.x + 5.0f, bar.y - 10.0f}, 0);
    rig.vm.clearMenu();
    EXPECT_EQ(rig.lab->getDraggedParameter(), -1);
    rig.lab->mouseDrag(vec2{bar.x + 5.0f, bar.y - 30.0f});
    EXPECT_TRUE(s->drags.empty());
}

TEST(ShapeLabParameters, TheWheelStepsTheCellUnderThePointer)
{
    Rig rig;
    ProbeShape* s = rig.probe("Probe");
    rig.lab->selectShape(s);
    const AM_Rect& bar = rig.lab->getParameterBarRect();
    // The lab takes the pointer from the input state and not from the position passed to
    // mouseWheel, which is (0, 0) in both calls. The wheel amount -3 reaches the shape unscaled.
    rig.vm.getInputState().lastMousePosition = vec2{bar.x + 100.0f, bar.y + 2.0f};
    rig.lab->mouseWheel(0, -3, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(s->drags, (std::vector<float>{-3.0f}));
    // Two pixels above the bar there is no cell, so the count of recorded drags stays at one.
    rig.vm.getInputState().lastMousePosition = vec2{bar.x + 100.0f, bar.y - 2.0f};
    rig.lab->mouseWheel(0, -3, 0, vec2{0.0f, 0.0f}, false);
    EXPECT_EQ(s->drags.size(), 1u);
}

// --- selection -----------------------------------------------------------------------------

TEST(ShapeLabSelection, NextAndPreviousWalkTheShapesByName)
{
    Rig rig;
    // With no shapes both leave the lab empty.
    for (const std::int32_t port : {3, 4})
    {
        const float one = 1.0f;
        rig.lab->listenerPortChanged(port, &one);
        EXPECT_EQ(rig.lab->getShape(), nullptr);
        EXPECT_EQ(rig.lab->getCaption(), "shape lab");
    }
    // Created out of order and in mixed case on purpose. The expected order ignores case: apple,
    // Banana, Cherry. A plain byte comparison would put "apple" last.
    ProbeShape* c = rig.probe("Cherry");
    ProbeShape* a = rig.probe("apple");
    ProbeShape* b = rig.probe("Banana");
    ProbeShape* hidden = rig.probe("Aardvark");
    // "Aardvark" would sort ahead of "apple", so if it were listed it would turn up as the first
    // choice of the walk.
    hidden->setEditFlags(true, true, false); // transient: not listed

    const float one = 1.0f, zero = 0.0f;
    std::vector<AM_Shape*> forward;
    // Four presses for three listed shapes: the fourth has to wrap round to the first. Port 4 is
    // next and port 3 is previous, and repeated values of 1 each count as a press.
    for (int i = 0; i < 4; ++i)
    {
        rig.lab->listenerPortChanged(4, &one);
        forward.push_back(rig.lab->getShape());
    }
    EXPECT_EQ(forward, (std::vector<AM_Shape*>{a, b, c, a}));
    rig.lab->listenerPortChanged(3, &one);
    EXPECT_EQ(rig.lab->getShape(), c); // previous runs descending: from apple back to Cherry
    rig.lab->listenerPortChanged(3, &zero);
    EXPECT_EQ(rig.lab->getShape(), c); // 0 is no press
    EXPECT_EQ(rig.lab->getCaption(), "Cherry");
    EXPECT_EQ(rig.vm.getCurrentGraphic(), c);
}

TEST(ShapeLabSelection, ADeletedShapeIsForgottenAndNeverDrawnOrEdited)
{
    Rig rig;
    // The neighbours put the doomed shape in the middle of the graphics list, so unlinking it does
    // not remove the head of the list.
    rig.probe("First");
    ProbeShape* s = rig.probe("Doomed");
    rig.probe("Last");
    rig.lab->selectShape(s);
    ASSERT_EQ(rig.lab->getShape(), s);

    // The order matters: the shape leaves the list and the lookup caches are emptied while it
    // still exists, and then it is freed. The lab is not told, so it has to find out by itself
    // that its choice is gone.
    s->unlink();
    rig.vm.clearLookupCaches();
    delete s;

    EXPECT_EQ(rig.lab->getShape(), nullptr);
    AM_Context context;
    context.resize(400, 200);
    rig.lab->draw(context); // draws "no shape selected", touches nothing freed
    const AM_Rect& bar = rig.lab->getParameterBarRect();
    EXPECT_FALSE(rig.lab->mouseDown(vec2{bar.x + 5.0f, bar.y + 5.0f}, 0));
    rig.vm.clearMenu();
    rig.lab->mouseDrag(vec2{bar.x + 5.0f, bar.y - 5.0f});
    // The slot message and the size port below would both write to the selected shape. With the
    // shape deleted they must do nothing, and they must not select another one either.
    rig.lab->receiveMessage(nullptr, kMsg_SetColourSlot, 0, nullptr);
    const float half = 0.5f;
    rig.lab->listenerPortChanged(1, &half);
    EXPECT_EQ(rig.lab->getShape(), nullptr);
}

TEST(ShapeLabSelection, AMenuEntryOfADeletedShapeSelectsNothing)
{
    Rig rig;
    rig.probe("First");
    ProbeShape* s = rig.probe("Doomed");
    rig.probe("Last");
    // The menu is built while the shape exists and answered after its deletion. The entry
    // therefore has to be resolved when it is chosen, not by a pointer kept from the time the menu
    // was built.
    rig.lab->buildMainMenu(vec2{0.0f, 0.0f});
    const std::int32_t entry = rig.findEntry("Doomed");
    ASSERT_NE(entry, 0);
    s->unlink();
    delete s;
    rig.vm.finishPopupMenu(entry);
    EXPECT_EQ(rig.lab->getShape(), nullptr);
}

// --- creating shapes -------------------------------------------------------------------------

TEST(ShapeLabCreate, ANewRoundedRectIsListedUnderShapesAndSaved)
{
    Rig rig;
    ASSERT_TRUE(rig.chooseFromMainMenu("Rounded Rect"));
    auto* r = dynamic_cast<AM_RoundRect*>(rig.lab->getShape());
    ASSERT_NE(r, nullptr);
    // The expected name is put together from the shape's own id, because ids depend on what was
    // created before.
    const std::string name = "Rounded Rect " + std::to_string(r->getId());
    EXPECT_EQ(std::string(r->getName()), name);
    EXPECT_EQ(rig.lab->getCaption(), name);
    EXPECT_EQ(r->getPath(), 1);
    EXPECT_TRUE(r->isEditable());
    EXPECT_TRUE(r->isPersistent());
    EXPECT_EQ(r->getColour(0), nullptr);
    EXPECT_FLOAT_EQ(r->radius, 0.1f);
    // Creation leaves the current graphic alone.
    EXPECT_EQ(rig.vm.getCurrentGraphic(), nullptr);

    rig.lab->buildMainMenu(vec2{0.0f, 0.0f});
    const std::int32_t shapes = rig.subMenu("Shapes");
    ASSERT_GT(shapes, 0);
    // The search is limited to the "Shapes" sub-menu, so this proves the folder and not just that
    // the name appears somewhere in the menu.
    EXPECT_NE(rig.findEntry(name, shapes), 0);
    // Every folder is offered even when empty.
    EXPECT_GT(rig.subMenu("Textures"), 0);
    rig.vm.clearMenu();

    const std::string text =
        writtenText([&rig](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(rig.vm, f, false); });
    EXPECT_NE(text.find("GRAPHIC name='" + name + "' path='1' type='rounded rect'"), std::string::npos);
}

TEST(ShapeLabCreate, EveryCreateItemMakesItsKind)
{
    struct Case
    {
        const char* item;
        const char* type;
    };
    const Case cases[] = {{"Circ Shape", "circ"},        {"Ticks", "tick ring"},
                          {"Rot Triangle", "rotate tri"}, {"Star Shape", "star shape"},
                          {"Rounded Rect", "rounded rect"}, {"Captioned Rect", "captioned rect"},
                          {"AM_MiterTest", "miter test"}, {"AM_RingTest", "ring test"}};
    // One rig serves all the cases, so the shapes pile up and the menu grows from case to case.
    // The create items are still found, because made shapes carry an id after the item's text.
    Rig rig;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(rig.chooseFromMainMenu(c.item));
        ASSERT_NE(rig.lab->getShape(), nullptr);
        EXPECT_STREQ(rig.lab->getShape()->typeName(), c.type);
        EXPECT_EQ(rig.lab->getShape()->getPath(), 1);
    }
    ASSERT_TRUE(rig.chooseFromMainMenu("Star Shape"));
    auto* star = dynamic_cast<AM_ShapeStar*>(rig.lab->getShape());
    ASSERT_NE(star, nullptr);
    EXPECT_FLOAT_EQ(star->numEdges, 5.0f);
    // rfind with start 0 can match at the very beginning or not at all, so a result of 0 means
    // that the name starts with this text. The id behind it is left open.
    EXPECT_EQ(std::string(star->getName()).rfind("Star Shape ", 0), 0u);
}

// --- duplicating shapes ---------------------------------------------------------------------

namespace
{
// The shape painted alone at 120 x 120, position 0.6.
std::vector<std::uint32_t> pixelsOf(AM_Shape& shape)
{
    AM_Context context;
    context.resize(120, 120);
    context.clear();
    // Position 0.6 lies between the two ends of the morph range, so a shape that changes with the
    // position is compared in an in-between state.
    shape.paintDefault(context, AM_Rect{0.0f, 0.0f, 120.0f, 120.0f}, 0.6f);
    const GoldenPng::Image image = GoldenPng::fromBuffer(context.getPixels(), 120, 120, context.getStride());
    return image.pixels;
}

// Counts the pixels whose top byte, the alpha, is not 0. This depends on the context being cleared
// before the shape is painted.
std::int64_t coveredPixels(const std::vector<std::uint32_t>& pixels)
{
    std::int64_t n = 0;
    for (const std::uint32_t p : pixels)
        n += (p >> 24) != 0 ? 1 : 0;
    return n;
}
} // namespace

namespace
{
// The values of the shape's property records, in their order.
std::vector<float> recordedValues(AM_Shape& shape)
{
    // The array is sized for the largest number of properties a shape may describe; the entries
    // from n on are not filled and must not be read.
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = shape.describeProperties(records);
    std::vector<float> values;
    // Float and integer properties end up in one list of floats, so two shapes compare with a
    // single ==. Other kinds and records without a value are skipped, so they are not covered by
    // the comparison.
    for (std::int32_t i = 0; i < n; ++i)
        if (records[i].value && records[i].kind == AM_View_Property::kFloat)
            values.push_back(*static_cast<const float*>(records[i].value));
        else if (records[i].value && records[i].kind == AM_View_Property::kInteger)
            values.push_back(static_cast<float>(*static_cast<const std::int32_t*>(records[i].value)));
    return values;
}
} // namespace

// Every kind the lab makes: tuned away from its starting values (by amounts its skin text
// rounds) and coloured, its duplicate draws the very same pixels, has a name and id of its
// own, sits in the same folder and is the lab's choice; changing the original afterwards
// leaves the copy as it was. The cell shape grows its own cells as it is drawn, so its copy
// starts a fresh colony with the same settings.
TEST(ShapeLabDuplicate, TheCopyOfEveryKindDrawsTheSamePixelsAndStaysIndependent)
{
    const char* const items[] = {"Circ Shape",   "Ticks",          "Rot Triangle", "Star Shape",   "Rounded Rect",
                                 "Cell Shape",   "Captioned Rect", "Hexrect",      "AM_MiterTest", "AM_RingTest"};
    Rig rig;
    AM_Colour* palette[] = {rig.colour("Dup A", 0xE04020FFu), rig.colour("Dup B", 0x20A0E0FFu),
                            rig.colour("Dup C", 0x40E040FFu), rig.colour("Dup D", 0xF0F0F0FFu)};
    for (const char* item : items)
    {
        SCOPED_TRACE(item);
        ASSERT_TRUE(rig.chooseFromMainMenu(item));
        AM_Shape* original = rig.lab->getShape();
        ASSERT_NE(original, nullptr);
        for (std::int32_t i = 0; i < original->getNumParameters(); ++i)
            original->dragParameter(i, 7.37f);
        // Limited to 4, the size of the palette, so that a shape with more slots does not read
        // past its end. The slots beyond that keep what they had.
        const std::int32_t colours = std::min(original->getNumColours(), 4);
        for (std::int32_t i = 0; i < colours; ++i)
            rig.lab->assignColour(palette[i], i);
        if (colours > 1) rig.lab->assignColour(nullptr, 1); // an emptied slot stays empty
        original->setWidth(140.0f);
        const bool grows = std::string(item) == "Cell Shape";
        // Taken before the copy is made and kept for both comparisons. Once the original has been
        // changed it can no longer serve as the reference.
        const std::vector<std::uint32_t> before = grows ? std::vector<std::uint32_t>() : pixelsOf(*original);
        const std::vector<float> values = recordedValues(*original);
        const std::string name = original->getName();

        ASSERT_TRUE(rig.chooseFromMainMenu("Duplicate"));
        AM_Shape* copy = rig.lab->getShape();
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, original);
        EXPECT_STREQ(copy->typeName(), original->typeName());
        // A name holds at most 31 characters. "Copy of " uses 8 of them, so an original name
        // longer than 23 characters loses its end in the copy.
        EXPECT_EQ(std::string(copy->getName()), ("Copy of " + name).substr(0, 31));
        EXPECT_NE(copy->getObjectId(), original->getObjectId());
        EXPECT_EQ(copy->getPath(), original->getPath());
        EXPECT_TRUE(copy->isEditable());
        EXPECT_TRUE(copy->isPersistent());
        EXPECT_FLOAT_EQ(copy->getWidth(), 140.0f);
        for (std::int32_t i = 0; i < original->getNumColours(); ++i)
            EXPECT_EQ(copy->getColour(i), original->getColour(i)) << "slot " << i;
        EXPECT_EQ(recordedValues(*copy), values);
        if (!grows)
        {
            EXPECT_EQ(pixelsOf(*copy), before);
        }

        // The copy keeps its values when the original changes.
        for (std::int32_t i = 0; i < original->getNumParameters(); ++i)
            original->dragParameter(i, 23.0f);
        // The recolouring and the larger drags would show in the copy if the two shared any values
        // or slots; both checks below still use the state from before.
        if (colours > 0) original->setColour(0, palette[3]);
        EXPECT_EQ(recordedValues(*copy), values);
        if (!grows)
        {
            EXPECT_EQ(pixelsOf(*copy), before);
        }
    }
}

// The shapes the lab draws something of: a copy that drew nothing would make the
// comparison above worthless.
TEST(ShapeLabDuplicate, TheComparedShapesDrawSomething)
{
    Rig rig;
    AM_Colour* a = rig.colour("Dup A", 0xE04020FFu);
    for (const char* item : {"Rounded Rect", "Star Shape", "Rot Triangle", "Ticks"})
    {
        SCOPED_TRACE(item);
        ASSERT_TRUE(rig.chooseFromMainMenu(item));
        // A newly made rounded rect has no colour in slot 0, so the slot is filled before
        // duplicating. Otherwise there might be nothing to see in the copy.
        rig.lab->assignColour(a, 0);
        ASSERT_TRUE(rig.chooseFromMainMenu("Duplicate"));
        EXPECT_GT(coveredPixels(pixelsOf(*rig.lab->getShape())), 50);
    }
}

// A second copy of the same shape gets a numbered name instead of taking over the first
// copy; copies are listed under "Shapes", outlive their original and are saved.
TEST(ShapeLabDuplicate, CopiesAreNamedApartListedAndSaved)
{
    Rig rig;
    rig.probe("Anchor"); // heads the graphics list, so the original can leave it
    ASSERT_TRUE(rig.chooseFromMainMenu("Rounded Rect"));
    auto* original = dynamic_cast<AM_RoundRect*>(rig.lab->getShape());
    ASSERT_NE(original, nullptr);
    original->radius = 0.3f;
    const std::string name = original->getName();
    ASSERT_TRUE(rig.chooseFromMainMenu("Duplicate"));
    AM_Shape* first = rig.lab->getShape();
    // Duplicating makes the copy the lab's choice, so the original has to be selected again.
    // Without this the second run would copy the copy, and the name would start with "Copy of Copy
    // of".
    rig.lab->selectShape(original);
    ASSERT_TRUE(rig.chooseFromMainMenu("Duplicate"));
    auto* second = dynamic_cast<AM_RoundRect*>(rig.lab->getShape());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(std::string(first->getName()), "Copy of " + name);
    EXPECT_EQ(std::string(second->getName()), "Copy of " + name + " 2");
    EXPECT_FLOAT_EQ(second->radius, 0.3f);
    EXPECT_EQ(rig.vm.getCurrentGraphic(), second) << "the copy is chosen";
    EXPECT_EQ(rig.lab->getCaption(), second->getName());

    rig.lab->buildMainMenu(vec2{0.0f, 0.0f});
    const std::int32_t shapes = rig.subMenu("Shapes");
    ASSERT_GT(shapes, 0);
    EXPECT_NE(rig.findEntry(first->getName(), shapes), 0);
    EXPECT_NE(rig.findEntry(second->getName(), shapes), 0);
    rig.vm.clearMenu();

    original->unlink();
    rig.vm.clearLookupCaches();
    delete original;
    EXPECT_EQ(rig.lab->getShape(), second);
    const std::string text =
        writtenText([&rig](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(rig.vm, f, false); });
    // The quote directly in front of the name keeps the entries of the copies from matching,
    // although their names contain the original's name.
    EXPECT_EQ(text.find("GRAPHIC name='" + name + "'"), std::string::npos) << "the original is gone";
    EXPECT_NE(text.find("GRAPHIC name='Copy of " + name + "' path='1' type='rounded rect'"), std::string::npos);
    EXPECT_NE(text.find("GRAPHIC name='Copy of " + name + " 2' path='1' type='rounded rect'"), std::string::npos);
}

// Without a chosen shape the menu offers no "Duplicate" and nothing is copied.
TEST(ShapeLabDuplicate, NothingToCopyWithoutAShape)
{
    Rig rig;
    EXPECT_FALSE(rig.chooseFromMainMenu("Duplicate"));
    // Calling the method directly shows that it checks for a shape itself and does not rely on the
    // menu hiding the item.
    EXPECT_EQ(rig.lab->duplicateShape(), nullptr);
    EXPECT_EQ(rig.lab->getShape(), nullptr);
}

// --- display options -----------------------------------------------------------------------

TEST(ShapeLabOptions, SupersizeScalesTheParentByTwoAndBack)
{
    Rig rig;
    ASSERT_TRUE(rig.chooseFromMainMenu("Supersize"));
    EXPECT_TRUE(rig.lab->isSupersize());
    // The lab's parent grows from 400 x 200 to 800 x 400. The same menu item switches back, and
    // the size must return exactly to where it began.
    EXPECT_FLOAT_EQ(rig.pane->getBounds().width, 800.0f);
    EXPECT_FLOAT_EQ(rig.pane->getBounds().height, 400.0f);
    ASSERT_TRUE(rig.chooseFromMainMenu("Supersize"));
    EXPECT_FALSE(rig.lab->isSupersize());
    EXPECT_FLOAT_EQ(rig.pane->getBounds().width, 400.0f);
    EXPECT_FLOAT_EQ(rig.pane->getBounds().height, 200.0f);
}

TEST(ShapeLabOptions, SwitchesAndToleranceAreCheckedInTheMenu)
{
    Rig rig;
    ASSERT_TRUE(rig.chooseFromMainMenu("Benchmark"));
    ASSERT_TRUE(rig.chooseFromMainMenu("Prefer native drawing"));
    ASSERT_TRUE(rig.chooseFromMainMenu("1/2th pixel"));
    EXPECT_TRUE(rig.lab->showsBenchmark());
    EXPECT_TRUE(rig.lab->prefersNativeDrawing());
    EXPECT_EQ(rig.lab->getToleranceChoice(), 4);
    rig.lab->buildMainMenu(vec2{0.0f, 0.0f});
    // Masking with the check bits leaves other flags of the entry out of the comparison.
    for (const char* text : {"Benchmark", "Prefer native drawing", "1/2th pixel"})
        EXPECT_EQ(rig.vm.getMenuEntry(rig.findEntry(text))->flags & AM_PopupEntries::checkFlags(true), AM_PopupEntries::checkFlags(true)) << text;
    // "1/8th pixel" is the tolerance the lab starts with, so choosing 1/2 must have taken its mark
    // away: the tolerances exclude one another. "Supersize" was not chosen in this test.
    for (const char* text : {"Supersize", "1/8th pixel"})
        EXPECT_EQ(rig.vm.getMenuEntry(rig.findEntry(text))->flags & AM_PopupEntries::checkFlags(true), AM_PopupEntries::checkFlags(false)) << text;
    rig.vm.clearMenu();
}

// --- colours -------------------------------------------------------------------------------

TEST(ShapeLabColours, HoveringACellShowsOnlyThatSlotAndLeavingRestoresAll)
{
    Rig rig;
    ProbeShape* s = rig.probe("Probe");
    AM_Colour* red = rig.colour("Red", 0xFF0000FFu);
    AM_Colour* blue = rig.colour("Blue", 0x0000FFFFu);
    s->setColour(0, red);
    s->setColour(1, blue);
    rig.lab->selectShape(s);
    const AM_Rect& bar = rig.lab->getColourBarRect();
    // The lab looks at the second position. Two slots share a bar 300 wide, so each cell is 150
    // wide, and 0.75 x 300 = 225 falls into the second cell, slot 1.
    rig.lab->mouseEnter(vec2{0.0f, 0.0f}, vec2{bar.x + bar.width * 0.75f, bar.y + 2.0f});
    EXPECT_EQ(rig.lab->getHoveredColour(), 1);
    AM_Context context;
    context.resize(400, 200);
    rig.lab->draw(context);
    // One draw paints the shape three times, once per preview. The slots that are not hovered get
    // the colour named "invisible" rather than null, and this must hold in all three.
    ASSERT_EQ(s->painted.size(), 3u);
    for (const ProbeShape::Paint& p : s->painted)
    {
        EXPECT_EQ(p.first, rig.vm.findColour("invisible"));
        EXPECT_EQ(p.second, blue);
    }
    EXPECT_EQ(s->getColour(0), red); // put back after the paint

    rig.lab->mouseExited(vec2{0.0f, 0.0f}, vec2{0.0f, 0.0f});
    EXPECT_EQ(rig.lab->getHoveredColour(), -1);
    s->painted.clear();
    rig.lab->draw(context);
    ASSERT_EQ(s->painted.size(), 3u);
    EXPECT_EQ(s->painted[0].first, red);
    // The previews run at 0 (left), 1 (right) and the Value listener (middle).
    EXPECT_FLOAT_EQ(s->painted[0].position, 0.0f);
    EXPECT_FLOAT_EQ(s->painted[1].position, 1.0f);
}

TEST(ShapeLabColours, AColourRowPicksIntoItsSlotAndOutOfRangeIsIgnored)
{
    Rig rig;
    ProbeShape* s = rig.probe("Probe");
    AM_Colour* green = rig.colour("Green", 0x00FF00FFu);
    rig.lab->selectShape(s);
    rig.lab->receiveMessage(nullptr, kMsg_SetColourSlot, 1, green);
    EXPECT_EQ(s->getColour(1), green);
    // The shape has slots 0 and 1, so 2 is the first index past the end. The negative index and
    // the large one must be turned away just the same.
    for (const std::int32_t index : {-1, 2, 40})
        rig.lab->receiveMessage(nullptr, kMsg_SetColourSlot, index, green);
    EXPECT_EQ(s->getColour(0), nullptr);
    EXPECT_EQ(s->getColour(2), nullptr);
}

TEST(ShapeLabColours, AssigningFromTheMenusSetsTheSlotAndTheRows)
{
    // A colour row that records what the lab sends it.
    using Row = MessageRecorder<kMsg_ShowColourSlot>;
    Rig rig;
    // The lab finds its colour rows by name, and the number in the name is the slot plus 1: "Co1"
    // shows slot 0 and "Co3" shows slot 2. The rows must be in the view manager before a shape is
    // selected, or they miss the first message.
    auto* row1 = new Row(&rig.vm, AM_Rect{0.0f, 0.0f, 10.0f, 10.0f});
    row1->setName("*i*Col_Co1");
    auto* row3 = new Row(&rig.vm, AM_Rect{0.0f, 0.0f, 10.0f, 10.0f});
    row3->setName("*i*Col_Co3");
    rig.vm.addControl(row1, 0);
    rig.vm.addControl(row3, 0);
    ProbeShape* s = rig.probe("Probe");
    AM_Colour* orange = rig.colour("Orange", 0xFF8000FFu);
    AM_Colour* wire = rig.colour("WireC9", 0x808080FFu);

    rig.lab->selectShape(s);
    ASSERT_EQ(row1->told.size(), 1u);
    EXPECT_EQ(row3->told.at(0), (std::pair<std::int32_t, void*>{2, nullptr})); // slot 2 is past the shape's two

    // The main menu: one sub-menu per slot; "WireC" colours go under "Default".
    rig.lab->buildMainMenu(vec2{0.0f, 0.0f});
    const std::int32_t slot0 = rig.subMenu("Colour 0");
    ASSERT_GT(slot0, 0);
    // The same colour is offered once for each slot, so the search has to be tied to the sub-menu
    // of slot 0. Otherwise the entry found might set another slot.
    const std::int32_t orangeEntry = rig.findEntry("Orange", slot0);
    ASSERT_NE(orangeEntry, 0);
    const std::int32_t wireEntry = rig.findEntry("WireC9");
    ASSERT_NE(wireEntry, 0);
    const AM_MenuEntry* defaults = rig.vm.getMenuEntry(rig.findEntry("Default", slot0));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(rig.vm.getMenuEntry(wireEntry)->parentMenu(), defaults->id);
    rig.vm.finishPopupMenu(orangeEntry);
    EXPECT_EQ(s->getColour(0), orange);
    EXPECT_EQ(rig.vm.getLastAssignedColour(), orange);
    EXPECT_EQ(row1->told.back(), (std::pair<std::int32_t, void*>{0, orange}));

    // The cell menu: "None" empties the slot.
    const AM_Rect& bar = rig.lab->getColourBarRect();
    // The press returns false although it opens the cell menu, unlike a press on the parameter
    // bar, which starts a drag and returns true.
    EXPECT_FALSE(rig.lab->mouseDown(vec2{bar.x + 5.0f, bar.y + 2.0f}, 0));
    ASSERT_TRUE(rig.vm.getMenuItemCount() > 0);
    const std::int32_t none = rig.findEntry("None");
    ASSERT_NE(none, 0);
    rig.vm.finishPopupMenu(none);
    EXPECT_EQ(s->getColour(0), nullptr);
    EXPECT_EQ(rig.vm.getLastAssignedColour(), nullptr);
    (void)wire;
}

TEST(ShapeLabListeners, PreviewSizeListenersSizeTheShapeAndShrinkTheLargePreview)
{
    Rig rig;
    ProbeShape* s = rig.probe("Probe");
    rig.lab->selectShape(s);
    const float half = 0.5f;
    // Port 1 sets the width and port 2 the height. The scale runs from a fifth of the side at 0 to
    // the full side at 1, that is from 12 to 60 pixels here.
    rig.lab->listenerPortChanged(1, &half);
    rig.lab->listenerPortChanged(2, &half);
    // w = 60: round(60 x 0.8 x 0.5 + 60 x 0.2) = 36.
    EXPECT_FLOAT_EQ(s->getWidth(), 36.0f);
    EXPECT_FLOAT_EQ(s->getHeight(), 36.0f);
    // dx = round(24 - 12) = 12 on each side.
    const AM_Rect r = rig.lab->scaledLargePreview();
    EXPECT_FLOAT_EQ(r.x, rig.lab->getLargePreviewRect().x + 12.0f);
    EXPECT_FLOAT_EQ(r.width, 36.0f);
    const float value = 0.25f;
    // Port 0 sets the morph position, which the middle preview is drawn at.
    rig.lab->listenerPortChanged(0, &value);
    EXPECT_FLOAT_EQ(rig.lab->getMorphPosition(), 0.25f);
}

// --- drawing -------------------------------------------------------------------------------

TEST(ShapeLabDraw, BenchmarkReadOutCountsTheLargePreview)
{
    Rig rig;
    ProbeShape* s = rig.probe("Probe");
    s->setColour(0, rig.colour("Red", 0xFF0000FFu));
    rig.lab->selectShape(s);
    ASSERT_TRUE(rig.chooseFromMainMenu("Benchmark"));
    AM_Context context;
    context.resize(400, 200);
    rig.lab->draw(context);
    const AM_View_ShapeView::Benchmark& b = rig.lab->getLastBenchmark();
    // With the size listeners at 0 the large preview is a fifth of 60: the probe fills
    // those 12 x 12 pixels and writes each once.
    EXPECT_EQ(b.coveredPixels, 12 * 12);
    EXPECT_FLOAT_EQ(b.tolerance, 0.125f);
    // The percentage compares the covered pixels with the writes they took. Each pixel is written
    // once here, so 144 of 144 gives 100; a shape that painted everything twice would come to 50.
    EXPECT_EQ(b.pixelsWritten, 12u * 12u);
    EXPECT_EQ(b.percent, 100);
    // At full size it covers the whole square.
    const float full = 1.0f;
    rig.lab->listenerPortChanged(1, &full);
    rig.lab->listenerPortChanged(2, &full);
    rig.lab->draw(context);
    EXPECT_EQ(rig.lab->getLastBenchmark().coveredPixels, 60 * 60);
    // The lines are made from a record filled in by hand, because the time and the point count of
    // a real drawing vary and could not be compared as text.
    const std::vector<std::string> lines = AM_View_ShapeView::benchmarkLines(
        AM_View_ShapeView::Benchmark{12, 34, 5, 0.0625f, 900, 1800, 50});
    EXPECT_EQ(lines, (std::vector<std::string>{"Rendered micros: 12", "Points: 34", "Optimized: 5",
                                               "Tolerance [px]: 0.0625", "Cover: ca. 900 on 1800 px (percent 50)"}));
}

TEST(ShapeLabDraw, GoldenRoundedRectPreviews)
{
    Rig rig;
    auto* r = new AM_RoundRect(&rig.vm, 0);
    // A fixed name instead of one with an id, so that the caption in the stored picture does not
    // depend on how many objects were created before.
    r->setName("Box");
    r->setEditFlags(true, false, false);
    r->border = 0.1f;
    r->radius = 0.1f;
    r->setColour(0, rig.colour("Fill", 0x3070C0FFu));
    r->setColour(1, rig.colour("Line", 0xFFFFFFFFu));
    rig.vm.addGraphic(r);
    rig.lab->selectShape(r);
    const float half = 0.5f;
    // Just the width port is set. The large preview therefore becomes 36 wide and stays 12 high,
    // which makes the picture show a wide, flat box.
    rig.lab->listenerPortChanged(1, &half);

    const AM_Rect& b = rig.lab->getBounds();
    AM_Context context;
    context.resize(static_cast<std::int32_t>(b.width), static_cast<std::int32_t>(b.height));
    context.clear();
    // The lab draws at its own place, (10, 20). Shifting the origin back by that much brings its
    // corner to (0, 0), so a context of exactly 300 x 100 holds all of it.
    context.setOrigin(-b.x, -b.y);
    rig.lab->draw(context);
    EXPECT_TRUE(GoldenPng::matches("shape_lab_rounded_rect",
                                   GoldenPng::fromBuffer(context.getPixels(), static_cast<std::int32_t>(b.width),
                                                         static_cast<std::int32_t>(b.height), context.getStride()),
                                   2));
}

// --- the editor setup script ---------------------------------------------------------------

#include <fstream>
#include <sstream>

#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/editor/AM_View_EditMenus.h"

TEST(ShapeLabEditorSetup, TheScriptBuildsTheLabWithItsColourRowsAndTheSliderTemplate)
{
    // Opened in binary mode so that the parser gets the bytes as they are on disk. If the file
    // cannot be opened the text stays empty, and the check below ends the test at that point.
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/../../resources/Scripts/EditorSetup.txt", std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    ASSERT_FALSE(text.empty());

    AM_ViewMan vm;
    vm.registerControlTypesAndColours();
    auto* fill = new AM_Colour(&vm, "Fill", 0x3070C0FFu);
    fill->setEditFlags(true, false, false);
    vm.addColour(fill);
    auto* other = new AM_Colour(&vm, "Other", 0xC03070FFu);
    other->setEditFlags(true, false, false);
    vm.addColour(other);
    vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
    AM_ViewControl* root = vm.getRootControl();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<AM_View_EditMenus*>(findGuiObjectByName(root, "*i*ColSlider_1_1")), nullptr);
    auto* pane = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, "editShapeLabPane"));
    auto* lab = dynamic_cast<AM_View_ShapeView*>(findGuiObjectByName(root, "*i*ShapeView"));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(lab, nullptr);
    std::vector<AM_View_ColourView*> rows;
    // Rows 1 to 4 belong to slots 0 to 3. A missing row ends the test here with its name in the
    // message, before it is used through a null pointer.
    for (int i = 1; i <= 4; ++i)
    {
        const std::string name = "*i*Col_Co" + std::to_string(i);
        rows.push_back(dynamic_cast<AM_View_ColourView*>(findGuiObjectByName(root, name.c_str())));
        ASSERT_NE(rows.back(), nullptr) << name;
        rows.back()->setEditMode(false);
    }
    lab->setEditMode(false);

    // A new rounded rect: the rows show its colours, and a colour picked in a row goes
    // back into the shape.
    lab->buildMainMenu(vec2{0.0f, 0.0f});
    ASSERT_TRUE(OpenMenu::choose(vm, "Rounded Rect"));
    AM_Shape* shape = lab->getShape();
    ASSERT_NE(shape, nullptr);
    lab->assignColour(fill, 0);
    EXPECT_EQ(rows[0]->getCurrentColour(), fill);
    // The partner link is the way back: after the lab has sent a row its colour, the row knows
    // which control to tell about a pick. The next step uses this for slot 1.
    EXPECT_EQ(rows[0]->getSelectionPartner(), lab);
    rows[1]->selectColour(other);
    EXPECT_EQ(shape->getColour(1), other);

    const AM_Rect& b = pane->getBounds();
    AM_Context context;
    context.resize(static_cast<std::int32_t>(b.width), static_cast<std::int32_t>(b.height));
    context.clear();
    context.setOrigin(-b.x, -b.y);
    // The lab and its rows; the pane's own look is not the lab's.
    lab->draw(context);
    for (AM_View_ColourView* row : rows)
        row->draw(context);
    EXPECT_TRUE(GoldenPng::matches("shape_lab_setup",
                                   GoldenPng::fromBuffer(context.getPixels(), static_cast<std::int32_t>(b.width),
                                                         static_cast<std::int32_t>(b.height), context.getStride()),
                                   2));
}

// A text dialog that answers later with the button and text the test gives it.
struct ScriptedDialog : AM_ViewDialogService
{
    // Keeps the offered values and the callback and returns at once. The lab therefore carries on
    // without an answer, and the test can change things before it calls answer.
    void showDialog(const std::string&, const Values& values, Done done) override
    {
        shown = values;
        pending = std::move(done);
    }
    void answer(const std::string& button, const std::string& text)
    {
        // The callback is moved out of the member before it runs. If it opened another dialog, the
        // new callback would be stored in pending without replacing the one that is still running.
        Done done = std::move(pending);
        done(button, Values{{"NameText", text}});
    }
    Values shown;
    Done pending;
};

TEST(ShapeLabRename, TheNameChangesWhenTheInputEndsWithOk)
{
    struct Case
    {
        const char* button;
        bool deleteFirst;
        const char* expected;
    };
    // The three cases are a confirmed rename, a cancelled one and a confirmed one whose shape is
    // gone. A null expected name marks the last, since there is no shape left to ask.
    const Case cases[] = {{"OK", false, "Renamed"}, {"Cancel", false, "Probe"}, {"OK", true, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        Rig rig;
        ScriptedDialog dialog;
        rig.vm.setDialogService(&dialog);
        rig.probe("First");
        ProbeShape* s = rig.probe("Probe");
        rig.probe("Last");
        rig.lab->selectShape(s);
        ASSERT_TRUE(rig.chooseFromMainMenu("Rename"));
        ASSERT_TRUE(dialog.pending);
        // The dialog must open with the current name filled in, under the same key that the answer
        // uses for the new name.
        EXPECT_EQ(dialog.shown["NameText"], "Probe");
        if (c.deleteFirst)
        {
            // The shape goes while the dialog is open: the answer renames nothing.
            s->unlink();
            delete s;
        }
        dialog.answer(c.button, "Renamed");
        // After a deletion s points to freed memory, so nothing may be read through it. That case
        // passes if the answer is handled without harm.
        if (c.expected)
        {
            EXPECT_STREQ(s->getName(), c.expected);
            EXPECT_EQ(rig.lab->getCaption(), c.expected);
        }
        // The dialog is declared after the rig and so destroyed before it. Taking it out of the
        // view manager here keeps the manager from holding a pointer to a dead object.
        rig.vm.setDialogService(nullptr);
    }
}
