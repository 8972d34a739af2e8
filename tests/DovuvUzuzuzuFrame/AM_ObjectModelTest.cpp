/*
 * Checks the object registry and the tree built on it. An object joins a host through setBoss; the
 * host keeps its address with a copy of its flags, and notifyBoss passes a message through the
 * host to the other registered objects whose flags match. Removal fills the hole with the last
 * entry, so registration order holds only until something leaves. Tree nodes add ownership: a
 * child takes its parent's host, and deleting a node deletes what hangs below it. Probe records
 * messages and Node counts deaths, so tests can compare both with the host's entries.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AM_FrameLogCapture.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "DovuvUzuzuzuFrame/AM_Tree.h"

namespace
{
struct Received
{
    std::string receiver;
    AM_Object* sender;
    std::uint32_t message;
    std::int32_t argument;
};

// One list shared by all probes, kept as a function-local static. It keeps growing across tests,
// so a test that reads it clears it just before sending.
std::vector<Received>& journal()
{
    static std::vector<Received> j;
    return j;
}

class Probe : public AM_Object
{
public:
    explicit Probe(std::string n, std::uint32_t f = 0) : label(std::move(n)) { flags = f; }
    // Records the message before anything else happens, so a probe that leaves in the middle of a
    // broadcast still shows up in the journal. The base class then gets the message too, because
    // it produces the answer to kMsg_ReplyRequest.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override
    {
        journal().push_back({label, sender, message, argument});
        if (message == 77 && leaveOnMessage && boss) boss->removeObject(this);
        return AM_Object::receiveMessage(sender, message, argument, out);
    }
    const char* getName() const override { return label.c_str(); }
    std::string label;
    bool leaveOnMessage = false;
};

// Counts destructions through a pointer to the test's counter, which must outlive the node; null
// means no counting. Nodes that join a tree are made with new, because the tree deletes them.
class Node : public AM_Tree
{
public:
    explicit Node(std::string n, int* deaths = nullptr) : label(std::move(n)), deathCount(deaths) {}
    ~Node() override
    {
        if (deathCount) ++*deathCount;
    }
    const char* getName() const override { return label.c_str(); }
    std::string label;
    int* deathCount;
};

// Gives the names in entry order. It reads them through the stored pointers, so the registered
// objects must still be alive.
std::vector<std::string> registered(const AM_ObjectHost& host)
{
    std::vector<std::string> names;
    for (int i = 0; i < host.getCount(); ++i)
        names.push_back(host.entryAt(i).object->getName());
    return names;
}
} // namespace

TEST(AM_ObjectHost, GrowsByStepAndKeepsOrder)
{
    struct Case
    {
        int initial;
        int grown;
    };
    // The host grows as soon as its last free slot is taken, not when one more object arrives: 5
    // objects in 5 slots already give 15. The step rises with the size: 10 at 5 and 50, 100 at
    // 256, 1000 at 5000 and 10000 at 20000.
    for (const Case c : {Case{5, 15}, Case{50, 60}, Case{256, 356}, Case{5000, 6000}, Case{20000, 30000}})
    {
        AM_ObjectHost host(c.initial);
        std::vector<std::unique_ptr<Probe>> objects;
        AM_FrameLogCapture log;
        for (int i = 0; i < c.initial; ++i)
        {
            objects.push_back(std::make_unique<Probe>(std::to_string(i)));
            objects.back()->setBoss(&host);
        }
        EXPECT_EQ(log.count("Number of Objects exceeded " + std::to_string(c.initial) +
                            ". Please increase initial size in AM_Host!"),
                  1)
            << c.initial;
        EXPECT_EQ(host.getCapacity(), c.grown);
        ASSERT_EQ(host.getCount(), c.initial);
        for (int i = 0; i < c.initial; ++i)
            ASSERT_EQ(host.entryAt(i).object, objects[static_cast<std::size_t>(i)].get());
        for (auto& o : objects)
            o->setBoss(nullptr);
    }
}

TEST(AM_ObjectHost, RefusesObjectsBeyondItsLargestSize)
{
    AM_FrameLogCapture log;
    AM_ObjectHost host(AM_ObjectHost::kMaxCapacity);
    std::deque<Probe> objects;
    // Makes one probe more than the host can hold, so the last setBoss is refused and leaves that
    // probe without a boss. The deque keeps the addresses of its elements fixed while it grows.
    for (int i = 0; i <= AM_ObjectHost::kMaxCapacity; ++i)
        objects.emplace_back("p");
    for (auto& o : objects)
        o.setBoss(&host);
    EXPECT_EQ(host.getCapacity(), AM_ObjectHost::kMaxCapacity);
    EXPECT_EQ(host.getCount(), AM_ObjectHost::kMaxCapacity);
    EXPECT_EQ(objects.back().getBoss(), nullptr);
    EXPECT_EQ(log.count("is full"), 1);
    for (auto& o : objects)
        o.setBoss(nullptr);
}

TEST(AM_ObjectHost, RemovalMovesLastEntryIntoTheHole)
{
    AM_ObjectHost host(8);
    Probe a("a"), b("b"), c("c"), stranger("x");
    for (Probe* p : {&a, &b, &c})
        p->setBoss(&host);
    host.removeObject(&a);
    EXPECT_EQ(registered(host), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(a.getBoss(), nullptr);

    // An unregistered object changes no entry but still loses its boss.
    stranger.setBoss(&host);
    host.removeObject(&stranger);
    host.removeObject(&stranger);
    EXPECT_EQ(registered(host), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(stranger.getBoss(), nullptr);

    // Added twice is registered twice; the first removal takes the first entry.
    host.addObject(&b);
    EXPECT_EQ(registered(host), (std::vector<std::string>{"c", "b", "b"}));
    b.setBoss(nullptr);
    c.setBoss(nullptr);
    // b still has its second entry here although its boss is already null. It is removed directly
    // from the host, while b is alive and its address is valid.
    host.removeObject(&b);
}

TEST(AM_ObjectHost, BroadcastFiltersByTheFlagsCopyAndSkipsTheSender)
{
    AM_ObjectHost host(8);
    Probe sender("s", 0x2), audio("audio", 0x2), view("view", 0x200), both("both", 0x202), late("late", 0);
    for (Probe* p : {&sender, &audio, &view, &both, &late})
        p->setBoss(&host);
    late.setFlags(0x2); // after registration: the host keeps the old copy

    struct Case
    {
        std::uint32_t mask;
        std::vector<std::string> reached;
    };
    // Mask 0 lets all receivers through. Another mask needs one shared bit, so flags 0x202 are
    // reached by 0x2 and by 0x200. The sender carries 0x2 as well but is left out.
    for (const Case& c : {Case{0, {"audio", "view", "both", "late"}}, Case{0x2, {"audio", "both"}},
                          Case{0x200, {"view", "both"}}, Case{0x8000, {}}})
    {
        journal().clear();
        sender.notifyBoss(c.mask, 5, 9, nullptr);
        std::vector<std::string> reached;
        for (const auto& r : journal())
        {
            EXPECT_EQ(r.sender, &sender);
            EXPECT_EQ(r.message, 5u);
            EXPECT_EQ(r.argument, 9);
            reached.push_back(r.receiver);
        }
        EXPECT_EQ(reached, c.reached) << "mask " << c.mask;
    }

    // Without a boss nothing is delivered.
    Probe loner("loner");
    journal().clear();
    loner.notifyBoss(kMsgToAll, 5, 0, nullptr);
    EXPECT_TRUE(journal().empty());
    for (Probe* p : {&sender, &audio, &view, &both, &late})
        p->setBoss(nullptr);
}

TEST(AM_ObjectHost, ReceiverLeavingDuringBroadcastMakesItSkipTheMovedEntry)
{
    AM_ObjectHost host(8);
    Probe s("s"), a("a"), b("b"), c("c");
    for (Probe* p : {&s, &a, &b, &c})
        p->setBoss(&host);
    a.leaveOnMessage = true;
    journal().clear();
    // The host walks its entries by index. a, at index 1, leaves while it is being served, and c
    // moves from index 3 to index 1. The walk goes on at index 2 with b and then ends, so c is not
    // reached.
    s.notifyBoss(kMsgToAll, 77, 0, nullptr);
    std::vector<std::string> reached;
    for (const auto& r : journal())
        reached.push_back(r.receiver);
    EXPECT_EQ(reached, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(registered(host), (std::vector<std::string>{"s", "c", "b"}));
    for (Probe* p : {&s, &b, &c})
        p->setBoss(nullptr);
}

TEST(AM_ObjectHost, ReplyRequestMakesEveryReceiverAnswerTheSender)
{
    AM_ObjectHost host(8);
    Probe engine("engine"), m1("m1"), m2("m2");
    for (Probe* p : {&engine, &m1, &m2})
        p->setBoss(&host);
    journal().clear();
    // The argument 25 names the message to answer with. The answers land in the same journal as
    // the request itself, so the loop below picks out what engine received.
    engine.notifyBoss(kMsgToAll, kMsg_ReplyRequest, 25, nullptr);
    std::vector<std::string> answers;
    for (const auto& r : journal())
        if (r.receiver == "engine")
        {
            EXPECT_EQ(r.message, 25u);
            EXPECT_EQ(r.argument, 34);
            answers.push_back(r.sender->getName());
        }
    EXPECT_EQ(answers, (std::vector<std::string>{"m1", "m2"}));
    for (Probe* p : {&engine, &m1, &m2})
        p->setBoss(nullptr);
}

TEST(AM_ObjectHost, DestructionReleasesSurvivorsAndLogsThem)
{
    AM_FrameLogCapture log;
    // The probes are declared outside the inner scope and so outlive the host. It clears their
    // boss pointers on its way out, which leaves their own destructors no dead host to call.
    Probe a("first"), b("second");
    {
        AM_ObjectHost host(4);
        a.setBoss(&host);
        b.setBoss(&host);
    }
    EXPECT_EQ(a.getBoss(), nullptr);
    EXPECT_EQ(b.getBoss(), nullptr);
    EXPECT_EQ(log.count("Object still alive while shutting down: first"), 1);
    EXPECT_EQ(log.count("Object still alive while shutting down: second"), 1);
}

TEST(AM_Object, DestructorAndSetBossKeepTheRegistryRight)
{
    AM_ObjectHost host(8), other(8);
    EXPECT_STREQ(host.getName(), "ObjectHost");
    Probe a("a"), b("b");
    a.setBoss(&host);
    b.setBoss(&host);
    a.setBoss(&host); // a plain object leaves and comes back at the end
    EXPECT_EQ(registered(host), (std::vector<std::string>{"b", "a"}));
    a.setBoss(&other);
    EXPECT_EQ(registered(host), (std::vector<std::string>{"b"}));
    EXPECT_EQ(registered(other), (std::vector<std::string>{"a"}));
    {
        Probe temp("temp");
        temp.setBoss(&host);
        EXPECT_EQ(host.getCount(), 2);
    }
    EXPECT_EQ(registered(host), (std::vector<std::string>{"b"}));
    a.setBoss(nullptr);
    b.setBoss(nullptr);
    AM_Object plain;
    EXPECT_STREQ(plain.getName(), "Object");
}

TEST(AM_Tree, AddAppendAndRegisterWithTheParentsHost)
{
    AM_ObjectHost host(16);
    Node* root = new Node("root");
    root->setBoss(&host);
    Node* c1 = new Node("c1");
    Node* c2 = new Node("c2");
    Node* c3 = new Node("c3");
    root->add(c1);
    root->add(c2);
    root->add(c3);
    EXPECT_EQ(root->getNumChildren(), 3u);
    EXPECT_EQ(c3->getPrevious(), c2);
    EXPECT_EQ(c3->getParent(), root);
    EXPECT_EQ(c2->getNext(), c3);
    EXPECT_EQ(c3->getBoss(), &host);
    EXPECT_EQ(registered(host), (std::vector<std::string>{"root", "c1", "c2", "c3"}));

    // A subtree built off-line joins the host as a whole.
    Node* sub = new Node("sub");
    sub->add(new Node("leaf"));
    c1->add(sub);
    EXPECT_EQ(host.getCount(), 6);
    EXPECT_EQ(sub->getFirstChild()->getBoss(), &host);
    // root is 0, c1 is 1, sub is 2 and the leaf is 3.
    EXPECT_EQ(sub->getFirstChild()->depth(), 3);
    EXPECT_EQ(root->depth(), 0);

    // setBoss with the current boss does nothing on a tree node.
    c2->setBoss(&host);
    EXPECT_EQ(registered(host), (std::vector<std::string>{"root", "c1", "c2", "c3", "sub", "leaf"}));
    EXPECT_STREQ(AM_Tree().getName(), "Tree Object");
    delete root;
    EXPECT_EQ(host.getCount(), 0);
}

TEST(AM_Tree, DestroyingANodeTakesItsSubtreeAndLaterSiblings)
{
    int deaths = 0;
    AM_ObjectHost host(16);
    Node* root = new Node("root", &deaths);
    root->setBoss(&host);
    Node* a = new Node("a", &deaths);
    Node* b = new Node("b", &deaths);
    root->add(a);
    root->add(b);
    a->add(new Node("a1", &deaths));
    b->add(new Node("b1", &deaths));

    // A single node is unlinked before it is destroyed on its own.
    a->unlink();
    EXPECT_EQ(root->getFirstChild(), b);
    EXPECT_EQ(b->getPrevious(), nullptr);
    // Were a still linked, its later sibling b would be destroyed with it. Now a takes only a1
    // along, which makes 2 deaths.
    delete a;
    EXPECT_EQ(deaths, 2);
    // The order of registration was root, a, b, a1, b1. With a and a1 gone, b1 has moved from the
    // end into a's old slot, ahead of b.
    EXPECT_EQ(registered(host), (std::vector<std::string>{"root", "b1", "b"}));
    delete root;
    EXPECT_EQ(deaths, 5);
    EXPECT_EQ(host.getCount(), 0);
}

TEST(AM_Tree, FindSearchesDepthFirstAndInsertBeforeRelinks)
{
    Node* root = new Node("root");
    Node* a = new Node("alpha");
    Node* b = new Node("beta");
    Node* deep = new Node("alphabet");
    root->add(a);
    root->add(b);
    a->add(deep);
    EXPECT_EQ(root->findByName("beta"), b);
    EXPECT_EQ(root->findByName("alphabet"), deep);
    EXPECT_EQ(root->findByName("gamma"), nullptr);
    // Length 0 compares the whole given text, while the 4 below cuts "betamax" to "beta". A node
    // is tested before its children, so "alpha" finds a and not the longer name beneath it.
    EXPECT_EQ(root->findByNamePrefix("alpha", 0), a);
    EXPECT_EQ(root->findByNamePrefix("alphabet", 0), deep);
    EXPECT_EQ(root->findByNamePrefix("betamax", 4), b);
    // The search covers the node's own later siblings.
    EXPECT_EQ(a->findByName("beta"), b);

    Node* other = new Node("other");
    Node* o1 = new Node("o1");
    other->add(o1);
    // Takes b out of its old tree first, so root keeps one child and a loses its next sibling. b
    // then becomes the first child, which also changes the pointer held by other.
    b->insertBefore(o1);
    EXPECT_EQ(other->getFirstChild(), b);
    EXPECT_EQ(b->getNext(), o1);
    EXPECT_EQ(o1->getPrevious(), b);
    EXPECT_EQ(b->getParent(), other);
    EXPECT_EQ(root->getNumChildren(), 1u);
    EXPECT_EQ(a->getNext(), nullptr);

    EXPECT_EQ(AM_Tree::root(o1), other);
    EXPECT_EQ(AM_Tree::root(deep), root);
    Node lone("lone");
    EXPECT_EQ(AM_Tree::root(&lone), &lone);
    // b now belongs to other, so the two deletes share no node: root takes a and deep, other takes
    // b and o1.
    delete root;
    delete other;
}
