#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_Object.h"

class AM_AudioObject;

// An object with tree links. Modules, circuits and editor objects are trees.
//
// A node owns its first child and its next sibling: destroying a node destroys its
// whole subtree and every sibling behind it (the chains in a loop, so a long chain does
// not run out of stack). To destroy a single node, unlink it first. The derived part
// goes first, then the children, then the siblings behind; hosts hear of a chain's nodes
// last one first, and of the node itself last.
// Registration follows the tree: setBoss moves a node, its subtree and the siblings
// behind it to the new host together, and add/appendSibling register a new node with
// the host of the node it joins.
class AM_Tree : public AM_Object
{
public:
    AM_Tree() = default;
    ~AM_Tree() override;

    void setBoss(AM_ObjectHost* newBoss) override;
    const char* getName() const override;
    virtual void appendSibling(AM_Tree* object);
    virtual void add(AM_Tree* child);
    virtual std::uint32_t getNumChildren() const;
    virtual AM_Tree* findByName(const char* text);
    virtual AM_Tree* findByNamePrefix(const char* text, std::int32_t length);
    // The audio thread walks from modulation slots to their modules many times per block;
    // a virtual answer costs a call where a dynamic_cast compared type names.
    virtual AM_AudioObject* asAudioObject() { return nullptr; }

    void unlink();
    std::int32_t depth() const;
    void insertBefore(AM_Tree* other);
    // First node of the outermost sibling chain that holds the node.
    static AM_Tree* root(AM_Tree* node);

    AM_Tree* getPrevious() const { return previous; }
    AM_Tree* getNext() const { return next; }
    AM_Tree* getParent() const { return parent; }
    AM_Tree* getFirstChild() const { return firstChild; }

protected:
    AM_Tree* previous = nullptr;
    AM_Tree* next = nullptr;
    AM_Tree* parent = nullptr;
    AM_Tree* firstChild = nullptr;

private:
    // Frees a chain this node owned (its children, or the siblings behind it).
    static void deleteChain(AM_Tree* first);
    // The end of the children, so a reader adding many children in turn does not walk
    // them all for each one.
    AM_Tree* lastChild = nullptr;
};
