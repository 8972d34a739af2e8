#include "AM_View/control/AM_LayoutBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

namespace
{
// A layout that counts its passes and remembers the order in which layouts arranged.
class Recorder : public AM_Layout::Base
{
public:
    Recorder(AM_ViewMan* vm, const AM_Rect& r, std::vector<std::string>* order) : Base(vm, r), order(order) {}
    void doLayout(AM_Context&, const AM_Rect&) override
    {
        ++passes;
        visibleAtPass = countVisibleControls();
        if (order) order->push_back(getName());
    }
    void reposition() override {}
    std::vector<std::string>* order;
    int passes = 0;
    std::int32_t visibleAtPass = -1;
};

struct LayoutTree : ::testing::Test
{
    AM_ViewMan viewMan;
    // Null for trees whose undo records should go nowhere.
    AM_ViewMan* vm = &viewMan;
    AM_Context context;
    std::vector<std::string> order;
    std::vector<std::unique_ptr<AM_ViewControl>> roots;

    Recorder* layout(const char* name, AM_ViewControl* parent = nullptr)
    {
        auto* r = new Recorder(vm, {0, 0, 100, 100}, &order);
        r->setName(name);
        r->setFlags(0); // play mode: only the flag asks for a pass
        r->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        if (parent)
            parent->addChildControl(r, 0xFFFFFFFFu, false);
        else
            roots.emplace_back(r);
        return r;
    }
    AM_ViewControl* plain(AM_ViewControl* parent)
    {
        auto* c = new AM_ViewControl(vm, {0, 0, 10, 10});
        c->setFlags(0);
        parent->addChildControl(c, 0xFFFFFFFFu, false);
        return c;
    }
    void paint(AM_ViewControl* root)
    {
        context.resize(100, 100);
        root->drawTree(context, {0, 0, 100, 100}, true, false, false);
    }
};
} // namespace

// Only the outermost layout is marked; one paint lays out the innermost first, each
// layout once, and leaves every flag clear, so a second paint does nothing.
TEST_F(LayoutTree, NestedLayoutsAreLaidOutInnermostFirstInOnePass)
{
    Recorder* outer = layout("outer");
    Recorder* middle = layout("middle", outer);
    Recorder* inner = layout("inner", middle);
    Recorder* innermost = layout("innermost", inner);
    Recorder* side = layout("side", outer);
    for (Recorder* r : {middle, inner, innermost, side})
        r->needsLayout = false;
    outer->needsLayout = true;

    paint(outer);
    EXPECT_EQ(order, (std::vector<std::string>{"innermost", "inner", "middle", "side", "outer"}));
    for (Recorder* r : {outer, middle, inner, innermost, side})
    {
        EXPECT_EQ(r->passes, 1) << r->getName();
        EXPECT_FALSE(r->needsLayout) << r->getName();
    }
    paint(outer);
    EXPECT_EQ(outer->passes, 1) << "laid out until marked again";

    // In edit mode (a flags word that is not 0) every paint lays out.
    outer->setFlags(AM_ViewControl::kEditMode);
    paint(outer);
    paint(outer);
    EXPECT_EQ(outer->passes, 3);

    // A hidden layout is not laid out before a paint, marked or not.
    outer->setFlags(0);
    outer->needsLayout = true;
    outer->shown = false;
    EXPECT_FALSE(outer->isVisible(false));
    paint(outer);
    EXPECT_EQ(outer->passes, 3);
}

// What marks a tree: adding a child, a bounds change or deletion recorded for undo, the
// relayout edit command and invalidateAll; each marks the layout and every layout nested
// in it, but not its parent.
TEST_F(LayoutTree, ChangesMarkTheLayoutAndItsNestedLayouts)
{
    struct Case
    {
        const char* what;
        void (*act)(LayoutTree&, Recorder* middle);
        bool marks;
    };
    const Case cases[] = {
        {"a child added", [](LayoutTree& t, Recorder* m) { t.plain(m); }, true},
        {"a resize recorded",
         [](LayoutTree&, Recorder* m) { m->recordBoundsUndo("resize", 0, false, false); }, true},
        {"a move recorded", [](LayoutTree&, Recorder* m) { m->recordBoundsUndo("move", 1, false, false); },
         true},
        {"a deletion recorded", [](LayoutTree&, Recorder* m) { m->recordDeleteUndo(); }, true},
        {"another undo kind", [](LayoutTree&, Recorder* m) { m->recordBoundsUndo("other", 2, false, false); },
         false},
        {"invalidateAll", [](LayoutTree&, Recorder* m) { AM_Layout::Base::invalidateAll(m); }, true},
        {"the relayout edit command",
         [](LayoutTree&, Recorder* m)
         {
             AM_MenuEntry entry;
             entry.id = AM_ViewControl::kEditCreateControl | (7 << 16);
             m->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, entry);
         },
         true},
        {"a menu call with nothing chosen",
         [](LayoutTree&, Recorder* m)
         {
             AM_MenuEntry entry;
             entry.id = AM_ViewControl::kEditCreateControl;
             EXPECT_TRUE(m->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 0, entry));
         },
         false},
    };
    vm = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorder* outer = layout("outer");
        Recorder* middle = layout("middle", outer);
        Recorder* inner = layout("inner", middle);
        plain(inner);
        for (Recorder* r : {outer, middle, inner})
            r->needsLayout = false;
        c.act(*this, middle);
        EXPECT_EQ(middle->needsLayout, c.marks);
        EXPECT_EQ(inner->needsLayout, c.marks);
        EXPECT_FALSE(outer->needsLayout);
    }
}

// A layout without children arranges nothing and still clears its flag; hidden children
// are not counted; getChildren lists each child once, in order.
TEST_F(LayoutTree, CountsVisibleChildrenAndListsThemInOrder)
{
    Recorder* empty = layout("empty");
    EXPECT_TRUE(empty->needsLayout) << "created needing layout";
    EXPECT_TRUE(empty->layout(context, empty->getBounds()));
    EXPECT_EQ(empty->visibleAtPass, 0);
    EXPECT_FALSE(empty->needsLayout);

    Recorder* full = layout("full");
    AM_ViewControl* a = plain(full);
    AM_ViewControl* b = plain(full);
    AM_ViewControl* c = plain(full);
    b->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    EXPECT_EQ(full->countVisibleControls(), 2);
    std::vector<AM_Tree*> list{a};
    full->getChildren(list);
    EXPECT_EQ(list, (std::vector<AM_Tree*>{a, b, c}));
}

// Outside edit mode a click between a layout's children passes through; a child is hit.
TEST_F(LayoutTree, ClicksBetweenChildrenPassThroughOutsideEditMode)
{
    Recorder* l = layout("l");
    AM_ViewControl* child = plain(l);
    EXPECT_EQ(l->getControlInPoint({5, 5}, false, nullptr), child);
    EXPECT_EQ(l->getControlInPoint({50, 50}, false, nullptr), nullptr);
    l->setFlags(AM_ViewControl::kEditMode);
    EXPECT_EQ(l->getControlInPoint({50, 50}, false, nullptr), l);
}

// The three layouts join every editor's registry together, in the "Layout" group, with
// their default sizes; each factory makes its class.
TEST(LayoutRegistry, TheLayoutsJoinTheRegistryInTheLayoutGroup)
{
    AM_ViewMan viewMan;
    viewMan.registerControlTypesAndColours();
    std::vector<std::string> names;
    for (const AM_ControlTypeEntry* e = viewMan.getRegistrar()->getFirstControlType(); e; e = e->next)
        if (std::string(e->typeName).rfind("Layout-", 0) == 0 || std::string(e->typeName) == "Label")
            names.emplace_back(e->typeName);
    EXPECT_EQ(names, (std::vector<std::string>{"Label", "Layout-LineFlow", "Layout-Spacer", "Layout-Stack"}));
    const struct
    {
        const char* name;
        float w, h;
    } expected[] = {{"Layout-LineFlow", 100, 100}, {"Layout-Spacer", 10, 10}, {"Layout-Stack", 100, 100}};
    for (const auto& x : expected)
    {
        const AM_ControlTypeEntry* e = viewMan.getRegistrar()->findTypeEntry(x.name);
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->category, 4) << x.name;
        EXPECT_EQ(e->defaultWidth, x.w) << x.name;
        EXPECT_EQ(e->defaultHeight, x.h) << x.name;
        std::unique_ptr<AM_ViewControl> made(e->factory(&viewMan, {0, 0, x.w, x.h}));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getTypeName()->typeName, x.name);
        EXPECT_EQ(std::string(made->getName()).rfind(std::string(x.name) + " ", 0), 0u);
    }
}
