/*
 * Gathers cursor names by walking a control tree depth first into a sorted set, which drops
 * repeats.
 */
#include "AM_View/control/AM_CursorProtocol.h"

#include "AM_View/control/AM_ViewControl.h"

namespace
{
void take(const AM_ViewControl* control, std::set<std::string>& names)
{
    if (const auto* user = dynamic_cast<const AM_CursorProtocol*>(control))
        for (std::string& name : user->getCursorNames())
            names.insert(std::move(name));
}

void collect(AM_ViewControl* control, std::set<std::string>& names)
{
    for (AM_ViewControl* c = control; c; c = c->nextControl())
    {
        take(c, names);
        collect(c->firstChildControl(), names);
    }
}
} // namespace

std::set<std::string> collectCursorNames(AM_ViewControl* root)
{
    std::set<std::string> names;
    if (!root) return names;
    // The root is taken by itself because collect also walks the siblings after the control it is
    // given, and the root's own siblings do not belong to the tree.
    take(root, names);
    collect(root->firstChildControl(), names);
    return names;
}

const std::string& systemArrowCursorName()
{
    static const std::string name = "System.Arrow";
    return name;
}
