#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_Tree.h"

namespace
{
// Records every registration and departure without a capacity, so chains longer than a
// real host's table can be followed.
class RecordingHost : public AM_ObjectHost
{
public:
    RecordingHost() : AM_ObjectHost(1) {}
    void addObject(AM_Object* object) override { ++registrations[object]; }
    void removeObject(AM_Object* object) override { departures.push_back(object); }
    std::map<AM_Object*, int> registrations;
    std::vector<AM_Object*> departures;
};

class Leaf : public AM_Tree
{
public:
    explicit Leaf(std::vector<std::string>* gone = nullptr, std::string n = {}) : name(std::move(n)), goneLog(gone) {}
    ~Leaf() override
    {
        if (goneLog) goneLog->push_back(name);
    }
    std::string name;
    std::vector<std::string>* goneLog;
};

// The chain a, b, c: the children of a parent, or a chain of its own.
struct Family
{
    explicit Family(bool parented)
    {
        for (Leaf* k : kids)
            if (parented)
                root->add(k);
            else if (k != kids[0])
                kids[0]->appendSibling(k);
    }
    std::vector<std::string> gone;
    Leaf* root = new Leaf(&gone, "root");
    Leaf* kids[3] = {new Leaf(&gone, "a"), new Leaf(&gone, "b"), new Leaf(&gone, "c")};
    ~Family()
    {
        gone.clear();
        delete root;
    }
    std::vector<std::string> left() const
    {
        std::vector<std::string> names;
        for (AM_Tree* t = root->getFirstChild(); t; t = t->getNext())
            names.push_back(static_cast<Leaf*>(t)->name);
        return names;
    }
};
} // namespace

// Which nodes go when one node is deleted: unlinked first it goes alone, wherever it
// stood; the first node of a chain still linked takes the siblings behind it along.
TEST(AM_TreeTeardown, ALinkedNodeTakesTheSiblingsBehindItAnUnlinkedOneGoesAlone)
{
    struct Case
    {
        int victim;
        bool unlinkFirst;
        std::vector<std::string> gone;
        std::vector<std::string> left;
    } cases[] = {
        {0, true, {"a"}, {"b", "c"}},
        {1, true, {"b"}, {"a", "c"}},
        {2, true, {"c"}, {"a", "b"}},
        // The derived part of the victim goes first, then its siblings from the end.
        {0, false, {"a", "c", "b"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "victim " << c.victim << (c.unlinkFirst ? " unlinked" : " linked"));
        Family f(c.unlinkFirst);
        Leaf* victim = f.kids[c.victim];
        if (c.unlinkFirst) victim->unlink();
        delete victim;
        EXPECT_EQ(f.gone, c.gone);
        EXPECT_EQ(f.left(), c.left);
    }
}

// Hosts hear of a tree's nodes once each, depth first from the end: a1 is a's child.
TEST(AM_TreeTeardown, EachBossHearsOnceLastChildFirst)
{
    RecordingHost host;
    auto* root = new Leaf(nullptr, "root");
    root->setBoss(&host);
    std::map<AM_Object*, std::string> names{{root, "root"}};
    for (const char* n : {"a", "b", "c"})
    {
        auto* kid = new Leaf(nullptr, n);
        auto* grandchild = new Leaf(nullptr, std::string(n) + "1");
        kid->add(grandchild);
        root->add(kid);
        names[kid] = n;
        names[grandchild] = std::string(n) + "1";
    }
    ASSERT_EQ(host.registrations.size(), 7u);
    delete root;
    std::vector<std::string> order;
    for (AM_Object* o : host.departures)
        order.push_back(names[o]);
    EXPECT_EQ(order, (std::vector<std::string>{"c1", "c", "b1", "b", "a1", "a", "root"}));
}

// A chain far longer than the stack would take in recursion; every node is heard of once,
// from the end.
TEST(AM_TreeTeardown, AHundredThousandSiblingsDelete)
{
    constexpr int kSiblings = 100000;
    RecordingHost host;
    auto* parent = new Leaf();
    parent->setBoss(&host);
    std::vector<AM_Object*> made;
    made.reserve(kSiblings);
    for (int i = 0; i < kSiblings; ++i)
    {
        auto* kid = new Leaf();
        parent->add(kid);
        made.push_back(kid);
    }
    delete parent;
    ASSERT_EQ(host.departures.size(), static_cast<std::size_t>(kSiblings) + 1);
    EXPECT_EQ(host.departures.front(), made.back());
    EXPECT_EQ(host.departures[kSiblings - 1], made.front());
    for (const auto& [object, count] : host.registrations)
        ASSERT_EQ(count, 1);
}
