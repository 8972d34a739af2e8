#include "DovuvUzuzuzuFrame/AM_Tree.h"

#include <cstring>
#include <initializer_list>

// Last node first: a node's destructor would take the node behind it before its own host
// heard that it is gone, so hosts hear of a chain's nodes from its end. In a loop, so
// long chains keep the stack flat; each node is cut from its neighbours and goes with
// its own subtree only.
void AM_Tree::deleteChain(AM_Tree* first)
{
    if (!first) return;
    AM_Tree* last = first;
    while (last->next)
        last = last->next;
    for (AM_Tree* node = last; node;)
    {
        AM_Tree* before = node == first ? nullptr : node->previous;
        node->next = nullptr;
        node->previous = nullptr;
        delete node;
        node = before;
    }
}

AM_Tree::~AM_Tree()
{
    // The children first (they take their own subtrees), then the siblings behind this
    // node; the boss hears of this node last, in AM_Object's destructor.
    AM_Tree* children = firstChild;
    AM_Tree* following = next;
    firstChild = nullptr;
    lastChild = nullptr;
    next = nullptr;
    deleteChain(children);
    deleteChain(following);
    previous = nullptr;
    parent = nullptr;
}

void AM_Tree::setBoss(AM_ObjectHost* newBoss)
{
    if (newBoss == boss) return;
    AM_Object::setBoss(newBoss);
    if (firstChild) firstChild->setBoss(newBoss);
    if (next) next->setBoss(newBoss);
}

const char* AM_Tree::getName() const
{
    return "Tree Object";
}

void AM_Tree::appendSibling(AM_Tree* object)
{
    AM_Tree* last = parent && parent->lastChild ? parent->lastChild : this;
    while (last->next)
        last = last->next;
    last->next = object;
    object->previous = last;
    object->parent = last->parent;
    if (object->parent)
    {
        // The object may bring siblings of its own.
        AM_Tree* end = object;
        while (end->next)
        {
            end = end->next;
            end->parent = object->parent;
        }
        object->parent->lastChild = end;
    }
    if (last->boss) object->setBoss(last->boss);
}

void AM_Tree::add(AM_Tree* child)
{
    if (firstChild)
    {
        firstChild->appendSibling(child);
        return;
    }
    firstChild = child;
    lastChild = child;
    while (lastChild->next)
        lastChild = lastChild->next;
    child->parent = this;
    if (boss) child->setBoss(boss);
}

std::uint32_t AM_Tree::getNumChildren() const
{
    std::uint32_t n = 0;
    for (const AM_Tree* c = firstChild; c; c = c->next)
        ++n;
    return n;
}

AM_Tree* AM_Tree::findByName(const char* text)
{
    if (!text) return nullptr;
    // Same order as searching self, then the first child's search, then the next
    // sibling's search; siblings are walked in a loop to keep the stack flat.
    for (AM_Tree* n = this; n; n = n->next)
    {
        if (std::strcmp(n->getName(), text) == 0) return n;
        if (n->firstChild)
            if (AM_Tree* found = n->firstChild->findByName(text)) return found;
    }
    return nullptr;
}

AM_Tree* AM_Tree::findByNamePrefix(const char* text, std::int32_t length)
{
    if (!text) return nullptr;
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : std::strlen(text);
    for (AM_Tree* node = this; node; node = node->next)
    {
        if (std::strncmp(node->getName(), text, n) == 0) return node;
        if (node->firstChild)
            if (AM_Tree* found = node->firstChild->findByNamePrefix(text, length)) return found;
    }
    return nullptr;
}

void AM_Tree::unlink()
{
    if (parent && parent->lastChild == this) parent->lastChild = previous;
    if (previous)
    {
        previous->next = next;
        if (next) next->previous = previous;
    }
    else
    {
        if (next) next->previous = nullptr;
        if (parent) parent->firstChild = next;
    }
    previous = nullptr;
    next = nullptr;
    parent = nullptr;
}

std::int32_t AM_Tree::depth() const
{
    std::int32_t d = 0;
    for (const AM_Tree* p = parent; p; p = p->parent)
        ++d;
    return d;
}

void AM_Tree::insertBefore(AM_Tree* other)
{
    if (!other || other == this) return;
    unlink();
    previous = other->previous;
    parent = other->parent;
    next = other;
    other->previous = this;
    if (previous)
        previous->next = this;
    else if (parent)
        parent->firstChild = this;
}

AM_Tree* AM_Tree::root(AM_Tree* node)
{
    if (!node) return nullptr;
    for (;;)
    {
        if (node->parent)
            node = node->parent;
        else if (node->previous)
            node = node->previous;
        else
            return node;
    }
}
