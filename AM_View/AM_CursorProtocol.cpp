/*
 * Gathers the cursor names used in a control tree by asking each control that implements
 * AM_CursorProtocol; the set drops duplicates.
 */
#include "AM_View/AM_CursorProtocol.h"

#include "AM_View/AM_ViewControl.h"

namespace
{
void collect(AM_ViewControl* control, std::set<std::string>& names)
{
    for (AM_ViewControl* c = control; c; c = c->nextControl())
    {
        if (const auto* user = dynamic_cast<const AM_CursorProtocol*>(c)) user->addCursorNames(names);
        collect(c->firstChildControl(), names);
    }
}
} // namespace

std::set<std::string> collectCursorNames(AM_ViewControl* root)
{
    std::set<std::string> names;
    if (!root) return names;
    // The root is asked here because collect would also walk the root's own siblings.
    if (const auto* user = dynamic_cast<const AM_CursorProtocol*>(root)) user->addCursorNames(names);
    collect(root->firstChildControl(), names);
    return names;
}
