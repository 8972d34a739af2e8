#pragma once

#include "DovuvUzuzuzuFrame/AM_Tree.h"

// Visits every node of class T from `node` on: the node, its first child's subtree,
// then its next sibling's. Each step gets its own copy of the visitor, as the editor's
// controls expect when they walk the tree from inside a visit.
template <class T, class Visitor>
void forEachOfType(AM_Tree* node, Visitor visitor)
{
    // The sibling chain is walked in a loop: a skin may list thousands of siblings.
    for (; node; node = node->getNext())
    {
        if (T* hit = dynamic_cast<T*>(node)) visitor(hit);
        forEachOfType<T>(node->getFirstChild(), visitor);
    }
}
