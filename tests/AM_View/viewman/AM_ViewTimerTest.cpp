// The GUI timer's tick: deferred entries by kind, timer clients, the timer chain, and work
// handed over from other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "support/LogCapture.h"

namespace
{
using AM_Exec::Kind;
using AM_Exec::Repeat;

// Makes queue entries that add their name to one list when they run, so a test can compare the
// order of runs. The entries hold a pointer to the recorder, which therefore has to be alive
// whenever one of them runs.
struct Recorder
{
    std::vector<std::string> runs;
    AM_Exec::Entry entry(const std::string& name, Kind kind, const void* key, Repeat result = Repeat::Done)
    {
        return {[this, name, result](AM_ViewMan&)
                {
                    runs.push_back(name);
                    return result;
                },
                key, kind};
    }
};

// The entries take these by address as untyped pointers, so it is the two distinct addresses that
// tell the keys apart, not the values 0 and 1.
const int kKeyA = 0;
const int kKeyB = 1;

TEST(ViewTimerDeferred, OfSeveralLatestEntriesOfOneKeyOnlyTheLastRuns)
{
    AM_ViewMan vm;
    Recorder r;
    AM_ViewRuntime& rt = vm.getRuntime();
    rt.post(r.entry("a1", Kind::Latest, &kKeyA));
    rt.post(r.entry("b1", Kind::Latest, &kKeyB));
    rt.post(r.entry("a2", Kind::Latest, &kKeyA));
    rt.post(r.entry("always", Kind::Always, &kKeyA));
    rt.post(r.entry("a3", Kind::Latest, &kKeyA));
    vm.handleTimer();
    // a3 replaces a1 and a2 and runs at its own, last place. "always" shares key A, yet it is
    // neither replaced by a3 nor does it replace a2.
    EXPECT_EQ(r.runs, (std::vector<std::string>{"b1", "always", "a3"}));
    vm.handleTimer();
    EXPECT_EQ(r.runs.size(), 3u) << "nothing is kept";
}

TEST(ViewTimerDeferred, SignalledEntriesWaitForTheirSignal)
{
    AM_ViewMan vm;
    Recorder r;
    AM_ViewRuntime& rt = vm.getRuntime();
    rt.post(r.entry("waits", Kind::OnSignal, &kKeyA));
    rt.post(r.entry("latest waits 1", Kind::LatestOnSignal, &kKeyB));
    rt.post(r.entry("latest waits 2", Kind::LatestOnSignal, &kKeyB));
    rt.signal(&kKeyB); // another key's signal does not release the first
    vm.handleTimer();
    // Key B's signal frees the second of its two entries, and the first was replaced by it.
    // "waits" stays because its key A has had no signal.
    EXPECT_EQ(r.runs, (std::vector<std::string>{"latest waits 2"}));
    vm.handleTimer();
    vm.handleTimer();
    EXPECT_EQ(r.runs.size(), 1u) << "still waiting, tick after tick";
    // The one entry left is "waits"; the replaced "latest waits 1" was dropped, not kept for a
    // later signal.
    ASSERT_EQ(rt.execEntries.size(), 1u) << "the signal is gone after its run";
    rt.signal(&kKeyA);
    vm.handleTimer();
    EXPECT_EQ(r.runs.back(), "waits");
    EXPECT_TRUE(rt.execEntries.empty());
}

TEST(ViewTimerDeferred, AgainRepeatsEveryTickAndPostsDuringARunWaitForTheNext)
{
    AM_ViewMan vm;
    AM_ViewRuntime& rt = vm.getRuntime();
    std::int32_t runs = 0;
    std::int32_t posted = 0;
    // Each run posts one more entry and asks to be repeated until the third run. The two counters
    // show how far the posted entries lag behind the runs that posted them.
    rt.post(AM_Exec::Entry{[&](AM_ViewMan& v)
                           {
                               ++runs;
                               v.getRuntime().post(AM_Exec::Entry{[&](AM_ViewMan&)
                                                                  {
                                                                      ++posted;
                                                                      return Repeat::Done;
                                                                  }});
                               return runs < 3 ? Repeat::Again : Repeat::Done;
                           }});
    vm.handleTimer();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(posted, 0);
    vm.handleTimer();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(posted, 1);
    // The first of these ticks makes the third and last run and carries out the second post. The
    // next carries out the third post, and the last finds the queue empty.
    for (int i = 0; i < 3; ++i)
        vm.handleTimer();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(posted, 3);
}

TEST(ViewTimerDeferred, DeferredTasksRunUntilTheyAnswerTrueAndNothingRunsWhileDeleting)
{
    AM_ViewMan vm;
    std::int32_t calls = 0;
    // The first call answers false and keeps the task; the second answers true and ends it, so the
    // third tick leaves the count at 2.
    vm.addDeferredTask([&] { return ++calls == 2; });
    vm.handleTimer();
    vm.handleTimer();
    vm.handleTimer();
    EXPECT_EQ(calls, 2);

    std::int32_t posted = 0;
    vm.getRuntime().post([&] { ++posted; });
    // A tick during deletion runs nothing, although the entry was posted before the flag was set.
    vm.setDeleting(true);
    vm.handleTimer();
    EXPECT_EQ(posted, 0);
    vm.getRuntime().close();
    vm.getRuntime().post([&] { ++posted; });
    // Ticks work again from here, so a count that stays 0 is owed to close() and not to the
    // deleting flag.
    vm.setDeleting(false);
    vm.handleTimer();
    EXPECT_EQ(posted, 0) << "closing drops what has not run and what comes later";
}

// A task that opens a modal box runs ticks from the box's own message loop: those ticks run
// in full (the in-tick guard is not yet set), see only what was posted after the outer run
// took its queue, and the outer run goes on once the box is gone.
TEST(ViewTimerDeferred, ATickFromInsideATaskRunsInFullAndTheOuterRunGoesOnAfterIt)
{
    AM_ViewMan vm;
    AM_ViewRuntime& rt = vm.getRuntime();
    std::vector<std::string> runs;
    // A client that answers true on each tick and so stays registered. Its entries in the list
    // show how many ticks got as far as the clients.
    struct Ticks : AM_TimerClient
    {
        explicit Ticks(std::vector<std::string>& runs) : runs(runs) {}
        bool timerTick() override
        {
            runs.push_back("client");
            return true;
        }
        std::vector<std::string>& runs;
    } client(runs);
    vm.registerClient(&client);
    rt.post(AM_Exec::Entry{[&](AM_ViewMan& v)
                           {
                               runs.push_back("box opens");
                               v.getRuntime().post(AM_Exec::Entry{[&](AM_ViewMan&)
                                                                  {
                                                                      runs.push_back("posted in the box");
                                                                      return Repeat::Done;
                                                                  }});
                               // This nested tick starts while the outer one is still inside its
                               // first entry. It finds the entry posted just above, but not
                               // "queued before", which the outer run already holds.
                               v.handleTimer(); // the box's message loop
                               runs.push_back("box closed");
                               return Repeat::Done;
                           }});
    rt.post(AM_Exec::Entry{[&](AM_ViewMan&)
                           {
                               runs.push_back("queued before");
                               return Repeat::Done;
                           }});
    vm.handleTimer();
    // The first "client" belongs to the nested tick. The second comes from the outer tick, which
    // reaches its clients after finishing its own entries.
    EXPECT_EQ(runs, (std::vector<std::string>{"box opens", "posted in the box", "client", "box closed",
                                              "queued before", "client"}));
    runs.clear();
    vm.handleTimer();
    EXPECT_EQ(runs, (std::vector<std::string>{"client"})) << "every entry ran once";
}

// Logs its name on each tick and asks to stay for a set number of ticks, so a test can choose when
// it leaves of its own accord.
class Client : public AM_TimerClient
{
public:
    Client(std::vector<std::string>& log, std::string name, std::int32_t stayFor)
        : log(log), name(std::move(name)), stayFor(stayFor)
    {
    }
    bool timerTick() override
    {
        log.push_back(name);
        // The count drops before it is compared: stayFor 1 becomes 0 and answers false on the
        // first tick, while 3 would answer true, true, false.
        return --stayFor > 0;
    }
    std::vector<std::string>& log;
    std::string name;
    std::int32_t stayFor;
};

TEST(ViewTimerClients, AClientAnsweringFalseLeavesAfterThePass)
{
    AM_ViewMan vm;
    std::vector<std::string> log;
    Client once(log, "once", 1);
    Client stays(log, "stays", 100);
    vm.registerClient(&once);
    vm.registerClient(&stays);
    // Registering the same client again adds nothing: "stays" shows up once in the pass and the
    // count afterwards is 1.
    vm.registerClient(&stays);
    vm.handleTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"once", "stays"}));
    EXPECT_EQ(vm.getClientCount(), 1u);
    vm.handleTimer();
    EXPECT_EQ(log.back(), "stays");
    // Two names come from the first pass and one from the second, where "once" no longer takes
    // part.
    EXPECT_EQ(log.size(), 3u);
    vm.unregisterClient(&stays);
    vm.handleTimer();
    EXPECT_EQ(log.size(), 3u);
}

// Unregistering from inside a tick, itself or a later client, must not shift the list
// under the walk: both still tick this pass and leave after it.
TEST(ViewTimerClients, UnregisteringDuringTheWalkTakesEffectAfterIt)
{
    AM_ViewMan vm;
    std::vector<std::string> log;
    Client later(log, "later", 100);
    Client stays(log, "stays", 100);
    struct Leaver : Client
    {
        Leaver(AM_ViewMan& vm, std::vector<std::string>& log, Client& other)
            : Client(log, "leaver", 100), vm(vm), other(other)
        {
        }
        bool timerTick() override
        {
            // Both calls come before the base tick, while the walk is under way. The base then
            // answers true, since stayFor starts at 100, so the client leaves because of this call
            // and not because of its answer.
            vm.unregisterClient(this);
            vm.unregisterClient(&other);
            return Client::timerTick();
        }
        AM_ViewMan& vm;
        Client& other;
    } leaver(vm, log, later);
    // The order matters: the leaver ticks first and "later" last, so the walk still has to reach a
    // client that was unregistered two places earlier.
    vm.registerClient(&leaver);
    vm.registerClient(&stays);
    vm.registerClient(&later);
    vm.handleTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"leaver", "stays", "later"}));
    EXPECT_EQ(vm.getClientCount(), 1u);
    log.clear();
    vm.handleTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"stays"}));
}

class TickingControl : public AM_ViewControl
{
public:
    TickingControl(AM_ViewMan* vm, const AM_Rect& r, std::int32_t* ticks) : AM_ViewControl(vm, r), ticks(ticks)
    {
        declareResources(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, true);
        setFlags(0);
    }
    // The counter is shared through a pointer, so several controls add to one total.
    void timerTick() override { ++*ticks; }
    // Sets the link directly, past updateTimerChain, which lets a test build a chain the view
    // manager would not expect.
    void linkTimer(AM_ViewControl* next) { timerNext = next; }
    std::int32_t* ticks;
};

TEST(ViewTimerChain, TheChainTicksEachTickAndACircleIsReportedOncePerTick)
{
    AM_ViewMan vm;
    std::int32_t ticks = 0;
    auto* root = new AM_ViewControl(&vm, {0, 0, 100, 100});
    root->setFlags(0);
    vm.addControl(root, 0);
    auto* a = new TickingControl(&vm, {0, 0, 10, 10}, &ticks);
    auto* b = new TickingControl(&vm, {0, 0, 10, 10}, &ticks);
    root->addChildControl(a, 0xFFFFFFFFu, false);
    root->addChildControl(b, 0xFFFFFFFFu, false);
    // The chain is built once both children are in the tree. A tick then counts 2, one for each
    // control.
    vm.updateTimerChain();
    vm.handleTimer();
    EXPECT_EQ(ticks, 2);

    // The chain now runs from a to b and back to a. Each tick must stop after both have ticked
    // once, so two ticks add 4 to the earlier 2 and log the circle twice.
    b->linkTimer(a);
    TestLogCapture log;
    vm.handleTimer();
    vm.handleTimer();
    EXPECT_EQ(TestLogCapture::countEqual("circular timer!"), 2);
    EXPECT_EQ(ticks, 6);
    // The circle is opened again before the view manager is destroyed, so teardown meets a chain
    // that ends.
    b->linkTimer(nullptr);
}

// --- ports: curve, connection checks, exec hand-over ---------------------------------------

const std::int32_t kIntKinds[] = {0, 1};
const AM_ViewPortDefinition kExecPorts[] = {{0, "Value", 2, kIntKinds}};

class PortControl : public AM_ViewControl
{
public:
    PortControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kExecPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
};

TEST(ViewPortExec, ValuesFromAnotherThreadArriveAtTheNextTick)
{
    AM_ViewMan vm;
    // The control is on the stack and declared after the view manager, so it is destroyed first,
    // while the manager it points to still exists.
    PortControl control(&vm, {0, 0, 10, 10});
    // Atomic because the test is about which thread runs the callback: a run on the engine's
    // thread would otherwise be a data race instead of a plain wrong count.
    std::atomic<std::int32_t> runs{0};
    AM_ViewControl::PortExec exec;
    exec.entry = {[&](AM_ViewMan&)
                  {
                      runs.fetch_add(1);
                      return Repeat::Done;
                  },
                  nullptr, Kind::Always};
    // The owner is just an address that identifies the callback; the same address is handed to
    // removePortExec at the end.
    exec.owner = &runs;
    control.getPort(0)->owner = &control;
    control.addPortExec(0, exec);

    std::thread engine(
        [&]
        {
            for (int i = 0; i < 10; ++i)
            {
                // The value is passed by pointer to a loop local, so setParameterValue has to read
                // it before it returns.
                const float v = static_cast<float>(i);
                control.setParameterValue(0, &v);
            }
        });
    // Joining first makes sure all ten values were sent, so a count of 0 really means that the
    // runs wait for the tick.
    engine.join();
    EXPECT_EQ(runs.load(), 0) << "nothing runs on the engine's thread";
    vm.handleTimer();
    // Ten values give ten runs, since entries of kind Always are not merged. The port itself ends
    // up with the last value, 9.
    EXPECT_EQ(runs.load(), 10);
    EXPECT_FLOAT_EQ(control.getPort(0)->value, 9.0f);

    // On the editor thread the entries go to the queue at once, and run in the tick too.
    const float v = 1.0f;
    control.setParameterValue(0, &v);
    vm.handleTimer();
    EXPECT_EQ(runs.load(), 11);

    // When the last callback goes, the port reports a null list and not an empty one, so callers
    // have to check the pointer.
    control.removePortExec(0, &runs);
    EXPECT_EQ(control.getPortExecs(0), nullptr);
}

TEST(ViewPortExec, AFullRingLogsTheQueueErrorAndNeverBlocks)
{
    AM_ViewMan vm;
    PortControl control(&vm, {0, 0, 10, 10});
    // A plain integer is enough, because the callback runs inside handleTimer on the test's own
    // thread.
    std::int32_t runs = 0;
    AM_ViewControl::PortExec exec;
    exec.entry = {[&](AM_ViewMan&)
                  {
                      ++runs;
                      return Repeat::Done;
                  }};
    control.getPort(0)->owner = &control;
    control.addPortExec(0, exec);
    TestLogCapture log;
    // Five more than the ring has slots. No tick empties the ring while the thread sends, so
    // exactly five sends find it full and each logs one error.
    const std::int32_t sent = static_cast<std::int32_t>(AM_ViewRuntime::kTaskSlots) + 5;
    std::thread engine(
        [&]
        {
            for (std::int32_t i = 0; i < sent; ++i)
            {
                const float v = static_cast<float>(i);
                control.setParameterValue(0, &v);
            }
        });
    engine.join();
    EXPECT_EQ(TestLogCapture::countEqual(
                  "ERROR[AM_ViewMan::addParameterPortExec]: Parameter Port Exec queue is too small."),
              5);
    vm.handleTimer();
    // The five refused entries are lost, not delayed: the tick runs as many as there are slots.
    EXPECT_EQ(runs, static_cast<std::int32_t>(AM_ViewRuntime::kTaskSlots));
    // The ring is free again for the next lap.
    std::thread again(
        [&]
        {
            const float v = 1.0f;
            control.setParameterValue(0, &v);
        });
    again.join();
    vm.handleTimer();
    EXPECT_EQ(runs, static_cast<std::int32_t>(AM_ViewRuntime::kTaskSlots) + 1);
}

TEST(ViewPortExec, RemovingAnOwnersCallbackTakesOnlyItsFirst)
{
    AM_ViewMan vm;
    PortControl control(&vm, {0, 0, 10, 10});
    std::vector<int> order;
    const int owner = 0;
    // Tags 1 and 3 get the same owner and tag 2 gets none. The callbacks carry no work, since
    // nothing ticks here and just the list is examined.
    for (int tag = 1; tag <= 3; ++tag)
    {
        AM_ViewControl::PortExec exec;
        exec.owner = tag == 2 ? nullptr : &owner;
        exec.tag = tag;
        control.addPortExec(0, exec);
    }
    // One call removes one callback, the earliest with that owner. Tag 3 stays although its owner
    // matches, and the order of the rest is kept.
    control.removePortExec(0, &owner);
    const auto* left = control.getPortExecs(0);
    ASSERT_NE(left, nullptr);
    ASSERT_EQ(left->size(), 2u);
    EXPECT_EQ((*left)[0].tag, 2);
    EXPECT_EQ((*left)[1].tag, 3);
}
} // namespace

namespace
{
struct CurveCase
{
    const char* label;
    std::uint32_t kind;
    float minimum, maximum, curve;
    std::int32_t direction;
    float in, out;
};

TEST(ViewPortCurve, MapsThroughRangeAndCurve)
{
    // The sign of the curve chooses the shape. On the range 0 to 1, curve 0.25 pulls the middle
    // down to 0.25, whereas -0.25 leaves 0.5 in place and bends the halves towards it: 0.9 lies
    // 0.4 above the middle and comes out 0.29 above it. At 0.5 and -0.5 the line is straight.
    const CurveCase cases[] = {
        {"an empty range answers its minimum", 1, 2.0f, 2.0f, 0.3f, 0, 7.0f, 2.0f},
        {"an empty range answers its minimum backwards too", 1, 2.0f, 2.0f, 0.3f, 1, -7.0f, 2.0f},
        {"curve 0.5 is straight", 1, 0.0f, 10.0f, 0.5f, 0, 3.333f, 3.33f},
        {"curve 0.5 is straight backwards", 1, 0.0f, 10.0f, 0.5f, 1, 6.666f, 6.67f},
        {"curve -0.5 is straight", 1, -1.0f, 1.0f, -0.5f, 0, 0.25f, 0.25f},
        {"whole numbers: 3.4 rounds down", 0, 0.0f, 10.0f, 0.5f, 0, 3.4f, 3.0f},
        {"whole numbers: 3.5 rounds up", 0, 0.0f, 10.0f, 0.5f, 0, 3.5f, 4.0f},
        {"curve 0.25 takes the middle to a quarter", 1, 0.0f, 1.0f, 0.25f, 0, 0.5f, 0.25f},
        {"and the inverse brings a quarter back", 1, 0.0f, 1.0f, 0.25f, 1, 0.25f, 0.5f},
        {"values outside the range are held at its ends", 1, 0.0f, 1.0f, 0.25f, 0, 4.0f, 1.0f},
        {"a negative curve bends both halves about the middle", 1, 0.0f, 1.0f, -0.25f, 0, 0.9f, 0.79f},
        {"and keeps the middle", 1, 0.0f, 1.0f, -0.25f, 0, 0.5f, 0.5f},
        {"a zero curve snaps to the ends", 1, 0.0f, 1.0f, 0.0f, 0, 0.4f, 0.0f},
        {"negative results keep their sign", 1, -10.0f, 0.0f, 0.5f, 0, -3.333f, -3.33f},
    };
    for (const CurveCase& c : cases)
    {
        // The braces zero the fields that a case does not set.
        AM_ParamInfo info{};
        info.kind = c.kind;
        info.minValue = c.minimum;
        info.maxValue = c.maximum;
        info.curvation = c.curve;
        // The tolerance is far smaller than the rounding step, so an unrounded 3.333 would fail
        // against 3.33.
        EXPECT_NEAR(mapThroughParameterCurve(info, c.direction, c.in), c.out, 1e-5f) << c.label;
    }
}
} // namespace

namespace
{
// An interface whose readiness the test switches by hand. It starts out not ready, which holds the
// view manager's ticks back.
class PausingInterface : public AM_View_Interface
{
public:
    bool isEditorReady() override { return ready; }
    void onEditorTick() override { ++ticks; }
    bool ready = false;
    std::int32_t ticks = 0;
};

TEST(ViewTimerTick, APausedEditorTicksNothingAndEachTickEndsWithTheAdapter)
{
    PausingInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    std::int32_t runs = 0;
    // Answers true on its first call, so one run completes it.
    vm.addDeferredTask([&] { return ++runs > 0; });
    vm.handleTimer();
    // The paused tick does not use the task up: it is still there for the first tick after the
    // editor becomes ready.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(vi.ticks, 0);
    vi.ready = true;
    vm.handleTimer();
    vm.handleTimer();
    EXPECT_EQ(runs, 1);
    // The adapter hears both ticks after the pause, also the second one, which had no task left to
    // run.
    EXPECT_EQ(vi.ticks, 2);
}
} // namespace

namespace
{
// A display that hears display values and hands nothing on.
class DisplayControl : public AM_ViewControl
{
public:
    explicit DisplayControl(AM_ViewMan* vm) : AM_ViewControl(vm, {0, 0, 10, 10}) { addFlags(kObjectFlagDisplay); }
    // Keeps the line index and the number, then answers 1 without telling a further display, so a
    // test can see who was addressed first. Other messages go on to the base class.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* data) override
    {
        if (message == kMsg_DisplayValue)
        {
            indexes.push_back(argument);
            const auto* line = static_cast<const AM_InfoLine*>(data);
            // A message without a line is recorded as -1, which keeps both lists the same length.
            values.push_back(line ? line->displayValue : -1);
            return 1;
        }
        return AM_ViewControl::receiveMessage(sender, message, argument, data);
    }
    std::vector<std::int32_t> indexes;
    std::vector<std::int32_t> values;
};
} // namespace

TEST(ViewDisplayValues, TheNumberLandsInItsInfoLineAndTheChainsFirstDisplayHearsIt)
{
    AM_ViewMan vm;
    auto* root = new AM_ViewControl(&vm, {0, 0, 100, 100});
    root->setFlags(0);
    vm.addControl(root, 0);
    auto* first = new DisplayControl(&vm);
    auto* second = new DisplayControl(&vm);
    root->addChildControl(first, 0xFFFFFFFFu, false);
    root->addChildControl(second, 0xFFFFFFFFu, false);

    // The display chain is built after both children are in the tree; the control added first
    // becomes its head.
    vm.updateDisplayChain();
    // The message carries the line index 2 as its argument and the info line, already holding 7,
    // as its data.
    vm.setDisplayValue(2, 7);
    EXPECT_EQ(vm.getInfoLine(2)->displayValue, 7);
    EXPECT_EQ(first->indexes, std::vector<std::int32_t>{2});
    EXPECT_EQ(first->values, std::vector<std::int32_t>{7});
    EXPECT_TRUE(second->indexes.empty()) << "the first display passes it on, not the view manager";

    // kInfoLines as an index is already past the last line, so the first display still has the
    // single message from before.
    vm.setDisplayValue(AM_ViewMan::kInfoLines, 9);
    EXPECT_EQ(first->indexes.size(), 1u) << "no such line: nothing is sent";
}

namespace
{
// The plug-in side of the tick's modulator-usage sync.
class RequestRecorder : public AM_View_Interface
{
public:
    // Notes the request instead of acting on it, so the test sees how many syncs arrive and with
    // which arguments.
    void updateModulatorUsage(bool force, std::int32_t argument) override
    {
        syncs.push_back({force, argument});
    }
    std::vector<std::pair<bool, std::int32_t>> syncs;
};

// Replaces the scaling step with a list of the scales asked for, so the test can tell on which
// tick it was called.
class ScaleCountingViewMan : public AM_ViewMan
{
public:
    using AM_ViewMan::AM_ViewMan;
    void applyGuiScale(float scale) override { applied.push_back(scale); }
    std::vector<float> applied;
};

// A control that hears the end of its wheel gesture.
class WheelControl : public AM_ViewControl
{
public:
    explicit WheelControl(AM_ViewMan* vm) : AM_ViewControl(vm, {0, 0, 10, 10}) {}
    void endWheelGesture() override { ++ends; }
    std::int32_t ends = 0;
};
} // namespace

// Requests between two ticks reach the interface once, with the last value; a forced
// request stays forced even when a later one is not.
TEST(ViewTimerTick, AnInterfaceSyncReachesTheInterfaceOnceWithAStickyForce)
{
    RequestRecorder vi;
    AM_ViewMan vm(&vi, nullptr);
    vm.handleTimer();
    EXPECT_TRUE(vi.syncs.empty()) << "nothing asked";
    vm.requestInterfaceSync(true, 0);
    // The two requests merge into one: force is kept from the first and the argument 7 comes from
    // the second, giving true and 7.
    vm.requestInterfaceSync(false, 7);
    EXPECT_TRUE(vm.isInterfaceSyncPending());
    vm.handleTimer();
    vm.handleTimer();
    ASSERT_EQ(vi.syncs.size(), 1u);
    EXPECT_TRUE(vi.syncs[0].first);
    EXPECT_EQ(vi.syncs[0].second, 7);
    // A fresh request without force arrives as false, so the earlier force was cleared when it was
    // delivered.
    vm.requestInterfaceSync(false, 3);
    vm.handleTimer();
    ASSERT_EQ(vi.syncs.size(), 2u);
    EXPECT_FALSE(vi.syncs[1].first) << "the force was used up";
    EXPECT_FALSE(vm.isInterfaceSyncPending());
}

TEST(ViewTimerTick, TheScaleIsAppliedOnTheTickTheCountdownRunsOut)
{
    ScaleCountingViewMan vm;
    vm.setGuiScale(1.5f);
    // From 3 the first two ticks only count down and the third applies 1.5. The fourth does
    // nothing, because a finished countdown does not start again.
    vm.setScaleCountdown(3);
    vm.handleTimer();
    vm.handleTimer();
    EXPECT_TRUE(vm.applied.empty());
    vm.handleTimer();
    ASSERT_EQ(vm.applied.size(), 1u);
    EXPECT_FLOAT_EQ(vm.applied[0], 1.5f);
    vm.handleTimer();
    EXPECT_EQ(vm.applied.size(), 1u) << "once";
}

// A gesture without further wheel events ends on the tick after its time-out.
TEST(ViewTimerTick, AStaleWheelGestureEndsOnATick)
{
    AM_ViewMan vm;
    auto* control = new WheelControl(&vm);
    vm.addControl(control, 0);
    AM_ViewRuntime& rt = vm.getRuntime();
    rt.mouseWheelTimeout = 0.25;
    // An hour cannot run out during the test, so the first tick has to leave the gesture alone.
    rt.currentWheelTimeout = 3600.0;
    vm.setWheelFocusControl(control);
    vm.handleTimer();
    EXPECT_EQ(control->ends, 0) << "still fresh";
    EXPECT_EQ(vm.getInputState().wheelFocusControl, control);
    // A value below zero has already run out, so the next tick ends the gesture without the test
    // having to sleep.
    rt.currentWheelTimeout = -1.0;
    vm.handleTimer();
    EXPECT_EQ(control->ends, 1);
    EXPECT_EQ(vm.getInputState().wheelFocusControl, nullptr);
    EXPECT_DOUBLE_EQ(rt.currentWheelTimeout, 0.25) << "the next gesture starts with the mouse's time-out";
    // The focus is already cleared, so a further tick has no control to notify and the count stays
    // at 1.
    vm.handleTimer();
    EXPECT_EQ(control->ends, 1);
}

// A graphic that counts the unload requests reaching it.
class UnloadCountingGraphic : public AM_Graphic
{
public:
    explicit UnloadCountingGraphic(AM_ViewMan* vm) : AM_Graphic(vm, 0) {}
    // Counts without calling the base class, so the number is that of the requests, whether or not
    // there are pixels to drop.
    void unloadPixels() override { ++unloads; }
    void paint(AM_Context&, const AM_Rect&, float, float, float, const AM_Colour*, const AM_Colour*) override {}
    std::int32_t unloads = 0;
};

struct LoaderCase
{
    const char* name;
    bool enabled;
    bool pending;
    bool alreadyRunning;
    bool startWorks;
    std::int32_t profileChanges;
    // After one tick:
    std::int32_t starts;
    // After a start that works the run flag stays set, because the test's loader never clears it.
    // After a failed start it is free again.
    bool runningAfter;
    bool pendingAfter;
    std::int32_t unloads; // of each graphic
};

// The tick starts the background loader when loading is enabled and asked for and the run
// flag can be claimed; colour-profile changes first unload every graphic of the tree.
TEST(ViewTimerTick, TheImageLoaderStartsOnceWhenAskedAndTheFlagIsFree)
{
    // A busy flag leaves everything as it was: the request stays pending, and a profile change
    // waits with its unloads. A start that fails still uses the request up, so pendingAfter is
    // false there.
    const LoaderCase cases[] = {
        {"asked", true, true, false, true, 0, 1, true, false, 0},
        {"not asked", true, false, false, true, 0, 0, false, false, 0},
        {"disabled", false, true, false, true, 0, 0, false, false, 0},
        {"still running: waits", true, true, true, true, 0, 0, true, true, 0},
        {"no thread: the flag is released", true, true, false, false, 0, 1, false, false, 0},
        {"profile changed twice", true, true, false, true, 2, 1, true, false, 1},
        {"profile changed while running: waits", true, true, true, true, 1, 0, true, true, 0},
    };
    for (const LoaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestLogCapture log;
        AM_ViewMan vm;
        auto* first = new UnloadCountingGraphic(&vm);
        auto* frame = new UnloadCountingGraphic(&vm);
        auto* second = new UnloadCountingGraphic(&vm);
        // The frame hangs below the first graphic and is not added to the view manager itself, so
        // its unload shows that the whole tree is walked.
        first->add(frame);
        vm.addGraphic(first);
        vm.addGraphic(second);
        std::int32_t starts = 0;
        // Takes the place of the real thread start: it counts the call and answers whether the
        // start worked.
        vm.setImageLoaderStart([&] { ++starts; return c.startWorks; });
        vm.setImageLoadEnabled(c.enabled);
        // A noted profile change has to make a load pending by itself, so cases with changes make
        // no separate request.
        for (std::int32_t i = 0; i < c.profileChanges; ++i) vm.noteColourProfileChanged();
        if (!c.pending)
            EXPECT_EQ(vm.isImageLoadPending(), c.profileChanges > 0);
        else if (c.profileChanges == 0)
            vm.requestImageLoadIfOnlyEditor();
        // The flag is set last, just before the tick, to play a loader that is still at work when
        // new requests are waiting.
        vm.imageLoaderRunFlag().store(c.alreadyRunning);
        vm.handleTimer();
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(vm.imageLoaderRunFlag().load(), c.runningAfter);
        EXPECT_EQ(vm.isImageLoadPending(), c.pendingAfter);
        // Reading the redraw request also clears it, so the second call answers false even after a
        // successful start. A failed start asks for no redraw.
        EXPECT_EQ(vm.takeRedrawAfterImages(), c.starts > 0 && c.startWorks) << "a loader that ran redraws";
        EXPECT_FALSE(vm.takeRedrawAfterImages());
        for (auto* g : {first, frame, second}) EXPECT_EQ(g->unloads, c.unloads);
        EXPECT_EQ(TestLogCapture::countEqual("ColorProfileUpdated 2 times: unload graphics"),
                  c.profileChanges == 2 ? 1 : 0);
        // While a loader is still running the change count is kept, so a later start can still
        // unload the graphics.
        EXPECT_EQ(vm.getColourProfileUpdates(), c.starts ? 0 : c.profileChanges) << "reset when the loader starts";
        // No case may start again here: the request is used up, loading is disabled, or the run
        // flag is still taken.
        vm.handleTimer();
        EXPECT_EQ(starts, c.starts) << "a second tick starts nothing more";
    }
}
