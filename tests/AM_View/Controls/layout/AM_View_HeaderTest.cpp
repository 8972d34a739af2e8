// The header: folding its section by a press in the triangle's square, the stack it sits in
// laying out again with it strip-high, the collapse hook, the line flow below it marked
// again, and its text cut to the strip.

#include "AM_View/Controls/layout/AM_View_Header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/Controls/layout/AM_LayoutLineFlow.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_HeaderOptionLists.h"
#include "support/WrittenText.h"

namespace
{
// A header with a 100-high content pane first in a vertical stack, a line flow below it.
struct HeaderStackRig
{
    HeaderStackRig()
    {
        viewMan.registerControlTypesAndColours();
        stack = std::make_unique<AM_Layout::Stack>(&viewMan, AM_Rect{0, 0, 200, 400});
        stack->align = AM_Layout::kAlignMin;
        stack->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        header = dynamic_cast<AM_View_Header*>(viewMan.createControl("Header"));
        header->setLayoutSize(200, 16);
        stack->addChildControl(header, 0xFFFFFFFFu, false);
        body = new AM_ViewControl(&viewMan, {0, 0, 200, 100});
        header->addChildControl(body, 0xFFFFFFFFu, false);
        flow = dynamic_cast<AM_Layout::LineFlow*>(viewMan.createControl("Layout-LineFlow"));
        flow->setLayoutSize(200, 30);
        stack->addChildControl(flow, 0xFFFFFFFFu, false);
        stack->setVisibleInLayers(true, 0xFFFFFFFFu, true);
        header->setTrianglePosition(AM_View_Header::kTriangleLeft);
        header->setCollapseCallback([this](AM_View_Header&) { ++collapses; });
        stack->layout(context, stack->getBounds());
    }
    AM_ViewMan viewMan;
    AM_Context context;
    std::unique_ptr<AM_Layout::Stack> stack;
    AM_View_Header* header = nullptr;
    AM_ViewControl* body = nullptr;
    AM_Layout::LineFlow* flow = nullptr;
    std::int32_t collapses = 0;
};
} // namespace

TEST(ViewHeader, ExpandedItIsTheStripAndItsContent)
{
    HeaderStackRig rig;
    EXPECT_EQ(rig.header->getBounds().height, 116.0f);
    EXPECT_EQ(rig.body->getBounds().y, 16.0f);
    EXPECT_EQ(rig.flow->getBounds().y, 116.0f);
}

// A press in the triangle's square folds it; the stack lays out with it 16 high and the
// line flow below is marked and moves up.
TEST(ViewHeader, APressInTheTriangleCollapsesItAndTheStackLaysOutAgain)
{
    HeaderStackRig rig;
    EXPECT_FALSE(rig.stack->needsLayout);
    rig.flow->needsLayout = false;
    EXPECT_FALSE(rig.header->mouseDown(vec2{8, 8}, 0));
    EXPECT_TRUE(rig.header->isCollapsed());
    EXPECT_EQ(rig.collapses, 1);
    EXPECT_TRUE(rig.stack->needsLayout);
    EXPECT_TRUE(rig.flow->needsLayout);
    rig.stack->layout(rig.context, rig.stack->getBounds());
    EXPECT_EQ(rig.header->getBounds().height, 16.0f);
    EXPECT_EQ(rig.flow->getBounds().y, 16.0f);
    // The edge belongs to the square; opening it again restores the content's height.
    rig.header->mouseDown(vec2{16, 16}, 0);
    rig.stack->layout(rig.context, rig.stack->getBounds());
    EXPECT_FALSE(rig.header->isCollapsed());
    EXPECT_EQ(rig.header->getBounds().height, 116.0f);
    EXPECT_EQ(rig.flow->getBounds().y, 116.0f);
}

struct HeaderPressCase
{
    std::int32_t triangle;
    float x;
    float y;
    bool folds;
};

class HeaderPress : public ::testing::TestWithParam<HeaderPressCase>
{
};

TEST_P(HeaderPress, OnlyThePressInTheTrianglesSquareFolds)
{
    HeaderStackRig rig;
    rig.header->setTrianglePosition(GetParam().triangle);
    rig.header->mouseDown(vec2{GetParam().x, GetParam().y}, 0);
    EXPECT_EQ(rig.header->isCollapsed(), GetParam().folds);
}

INSTANTIATE_TEST_SUITE_P(Squares, HeaderPress,
                         ::testing::Values(HeaderPressCase{AM_View_Header::kTriangleNone, 8, 8, false},
                                           HeaderPressCase{AM_View_Header::kTriangleLeft, 17, 8, false},
                                           HeaderPressCase{AM_View_Header::kTriangleRight, 8, 8, false},
                                           HeaderPressCase{AM_View_Header::kTriangleRight, 192, 8, true},
                                           HeaderPressCase{AM_View_Header::kTriangleRight, 184, 16, true}));

TEST(ViewHeader, TheSameStateAgainCallsNoHookAndMarksNothing)
{
    HeaderStackRig rig;
    rig.header->setCollapsed(false);
    EXPECT_EQ(rig.collapses, 0);
    EXPECT_FALSE(rig.stack->needsLayout);
    rig.header->setCollapsed(true);
    rig.header->setCollapsed(true);
    EXPECT_EQ(rig.collapses, 1);
}

// Without content an expanded header is strip-high.
TEST(ViewHeader, WithoutContentItStaysStripHigh)
{
    AM_ViewMan viewMan;
    viewMan.registerControlTypesAndColours();
    std::unique_ptr<AM_ViewControl> made(viewMan.createControl("Header", nullptr));
    auto* header = dynamic_cast<AM_View_Header*>(made.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::string(header->getName()).rfind("Header ", 0), 0u);
    header->setLayoutSize(64, 40);
    header->updateHeight();
    EXPECT_EQ(header->getBounds().height, 16.0f);
}

namespace
{
class HeaderTextContext : public AM_Context
{
public:
    AM_TextSize measureText(const char* t) override
    {
        return {10.0f * static_cast<float>(std::string(t ? t : "").size()), 10.0f};
    }
};
} // namespace

// Cut at the left to the strip less the triangle; "none" draws it whole; a wider header
// fits it again.
TEST(ViewHeader, TheTextIsCutToTheStripAndRefittedAfterAWidthChange)
{
    HeaderStackRig rig;
    HeaderTextContext context;
    rig.header->setProperty("labeltext", 0, std::string(30, 'x').append("END").c_str());
    rig.header->draw(context);
    EXPECT_EQ(rig.header->getShownText().rfind("...", 0), 0u);
    rig.header->setLayoutSize(600, rig.header->getBounds().height);
    rig.header->draw(context);
    EXPECT_EQ(rig.header->getShownText(), std::string(30, 'x') + "END");
}

namespace
{
class FillRecordingContext : public AM_Context
{
public:
    void fillRect(const AM_Rect& rect) override { fills.push_back(rect); }
    std::vector<AM_Rect> fills;
};
} // namespace

// The background colour fills the bounds, the section below the strip included (skins
// use it as the section's panel), or, when asked, the strip alone.
TEST(ViewHeader, TheBackgroundFillsTheSectionOrOnlyTheStrip)
{
    struct Case
    {
        bool collapsed;
        bool stripOnly;
        float filledHeight;
    };
    for (const Case& c : {Case{false, false, 116.0f}, Case{false, true, 16.0f}, Case{true, false, 16.0f},
                          Case{true, true, 16.0f}})
    {
        SCOPED_TRACE(::testing::Message() << "collapsed " << c.collapsed << ", strip only " << c.stripOnly);
        HeaderStackRig rig;
        AM_Colour back{nullptr, "back", 0x336699ffu};
        rig.header->setColour(&back, AM_View_Header::kColourBackground);
        rig.header->setBackgroundStripOnly(c.stripOnly);
        rig.header->setCollapsed(c.collapsed);
        FillRecordingContext context;
        rig.header->draw(context);
        ASSERT_EQ(context.fills.size(), 1u);
        const AM_Rect& fill = context.fills.front();
        EXPECT_EQ(fill.x, 0.0f);
        EXPECT_EQ(fill.y, 0.0f);
        EXPECT_EQ(fill.width, 200.0f);
        EXPECT_EQ(fill.height, c.filledHeight);
    }
}

// The alignment entries of the edit menu set the alignment; a saved skin keeps the title
// and its text style, which no inspector record carries.
TEST(ViewHeader, AlignmentEntriesAndTheSavedTitle)
{
    HeaderStackRig rig;
    AM_MenuEntry centre;
    centre.id = (4 << 16) | 5;
    EXPECT_TRUE(rig.header->executeMenuCommand(vec2{0, 0}, AM_ViewControl::kEditMenuKind, 3, centre));
    EXPECT_EQ(rig.header->getFontAlignment(), 1);
    rig.header->setProperty("labeltext", 0, "CHORUS");
    rig.header->setProperty("displayTextSize", 0, "13");
    const std::string written = writtenText([&](std::FILE* file) { rig.header->outputProperties(file); });
    EXPECT_NE(written.find("name='labeltext' id='0' value='CHORUS'"), std::string::npos) << written;
    EXPECT_NE(written.find("name='displayTextSize' id='0' value='13.00'"), std::string::npos) << written;
    EXPECT_NE(written.find("name='labelTextAlignment' id='0' value='1'"), std::string::npos) << written;
    EXPECT_EQ(written.find("name='FontSize'"), std::string::npos) << written;
}

// The edit-mode menu model offers the three alignments, the current one ticked; choosing
// one sets it.
TEST(ViewHeader, MenuModelAlignmentActionsTickAndSetTheAlignment)
{
    HeaderStackRig rig;
    rig.header->setFontAlignment(2);
    AM_Menu::Menu menu(&rig.viewMan);
    rig.header->buildEditMenuItems(menu);
    ASSERT_EQ(menu.size(), 3u);
    const char* const labels[] = {"align left", "align center", "align right"};
    AM_Menu::Action* actions[3] = {};
    for (std::size_t i = 0; i < 3; ++i)
    {
        actions[i] = dynamic_cast<AM_Menu::Action*>(menu.getItems()[i].get());
        ASSERT_NE(actions[i], nullptr);
        EXPECT_EQ(actions[i]->getText(), labels[i]);
        EXPECT_TRUE(actions[i]->getFlags() & AM_Menu::Action::kCheckable) << labels[i];
        EXPECT_EQ(actions[i]->isChecked(), i == 2) << labels[i];
    }
    std::int32_t counter = 0;
    rig.viewMan.beginPopupMenu(nullptr, {0, 0}, 0);
    menu.build(rig.viewMan, 0, 37, counter);
    EXPECT_TRUE(menu.dispatch(actions[0]->getId()));
    EXPECT_EQ(rig.header->getFontAlignment(), 0);
    EXPECT_TRUE(menu.dispatch(actions[1]->getId()));
    EXPECT_EQ(rig.header->getFontAlignment(), 1);
    rig.viewMan.clearMenu();
}

// "render style" and "triangle position" take their value names from the library's option
// lists, which end where a skin property's list ends; both start at 0, "none".
TEST(ViewHeader, ItsOptionPropertiesNameTheLibrarysOptionLists)
{
    HeaderStackRig rig;
    AM_View_Property records[32];
    const std::int32_t n = rig.header->describeProperties(records);
    const struct
    {
        const char* property;
        AM_HeaderOptionLists::List list;
    } expected[] = {{"render style", AM_HeaderOptionLists::renderStyle()},
                    {"triangle position", AM_HeaderOptionLists::trianglePosition()}};
    for (const auto& e : expected)
    {
        const AM_View_Property* r = nullptr;
        for (std::int32_t i = 0; i < n; ++i)
            if (std::string(records[i].name) == e.property) r = &records[i];
        ASSERT_NE(r, nullptr) << e.property;
        EXPECT_EQ(r->nameList, e.list.names) << e.property;
        EXPECT_EQ(r->minimum, 0.0f) << e.property;
        EXPECT_EQ(r->maximum, static_cast<float>(e.list.count - 1)) << e.property;
        EXPECT_EQ(r->defaultValue, 0.0f) << e.property;
        EXPECT_STREQ(e.list.names[0].c_str(), "none") << e.property;
        EXPECT_TRUE(e.list.names[e.list.count].view().empty()) << e.property;
    }
    AM_View_Header fresh(&rig.viewMan, AM_Rect{0, 0, 100, 16});
    EXPECT_EQ(fresh.getTrianglePosition(), AM_View_Header::kTriangleNone);
}
