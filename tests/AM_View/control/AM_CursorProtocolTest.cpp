/*
 * Checks how cursor names are gathered from a control tree: CursorUser is a control that also
 * speaks the cursor protocol and answers with a fixed list, and the test mixes it with ordinary
 * controls and repeated names.
 */
#include "AM_View/control/AM_CursorProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace
{
class CursorUser : public AM_ViewControl, public AM_CursorProtocol
{
public:
    CursorUser(AM_ViewMan* vm, std::vector<std::string> names)
        : AM_ViewControl(vm, {0, 0, 10, 10}), names(names)
    {
    }
    std::vector<std::string> getCursorNames() const override { return names; }
    std::vector<std::string> names;
};
} // namespace

// Every name once, in byte order, from the root and its whole subtree, however often
// the controls name it.
TEST(CursorNames, CollectsEachNameOnceFromTheWholeTree)
{
    AM_ViewMan viewMan;
    auto root = std::make_unique<AM_ViewControl>(&viewMan, AM_Rect{0, 0, 100, 100});
    auto* plain = new AM_ViewControl(&viewMan, {0, 0, 10, 10});
    root->addChildControl(plain, 0xFFFFFFFFu, false);
    // The parent here offers no names itself, yet the walk must go on through it to reach this
    // child.
    plain->addChildControl(new CursorUser(&viewMan, {"Hand", "Resize"}), 0xFFFFFFFFu, false);
    root->addChildControl(new CursorUser(&viewMan, {"Hand", "Hand"}), 0xFFFFFFFFu, false);
    EXPECT_EQ(collectCursorNames(root.get()), (std::set<std::string>{"Hand", "Resize"}));
    // A null root is allowed and gives an empty set.
    EXPECT_TRUE(collectCursorNames(nullptr).empty());
    EXPECT_EQ(systemArrowCursorName(), "System.Arrow");
}
