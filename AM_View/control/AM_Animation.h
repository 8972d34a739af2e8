#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AM_ViewControl;

// Short time-based animations of controls (scrolling to a place, sliding a panel in):
// each maps the time since its start to a progress of 0..1, eases it and hands the eased
// value to a function that applies it to its control. The editor's timer ticks the manager.
namespace AM::Animation
{
using Clock = std::chrono::steady_clock;

class Manager;

struct Entry
{
    using Apply = std::function<void(AM_ViewControl* control, float value)>;
    using Easing = std::function<float(float progress)>;
    using Completion = std::function<void(AM_ViewControl* control, Manager& manager)>;

    AM_ViewControl* control = nullptr; // not owned
    Apply apply;
    Easing easing;
    Completion completion;
    Clock::time_point startTime{};
    float durationMs = 200.0f;
    // Set when the control was deleted: the entry runs nothing more and is dropped.
    bool forgotten = false;

    // Applies the start state (0, not eased) and stamps the start time.
    void start(Clock::time_point now = Clock::now());
};

float easeOutCubic(float x);

// Ready-made apply functions. Height and width tell the parent with kMsg_BoundsChanged; the two
// moves place the control within its parent or absolutely.
Entry::Apply animateHeight(float from, float to);
Entry::Apply animateWidth(float from, float to);
Entry::Apply moveWithinParent(float fromX, float fromY, float toX, float toY);
Entry::Apply moveTo(float fromX, float fromY, float toX, float toY);

// One per editor. The lists are guarded by a mutex that apply and completion functions
// run under: they must not call the manager's locking operations, with one exception.
// A control that is deleted forgets its entries (the view manager calls forget), and a
// completion may delete controls: forget called by the thread that holds the lock only
// marks the entries, and the operation that holds it drops them before it unlocks.
class Manager
{
public:
    // An entry of 200 ms, still owned by the caller until start.
    std::unique_ptr<Entry> add(AM_ViewControl* control, Entry::Apply apply, Entry::Easing easing,
                               Entry::Completion completion);
    void start(std::unique_ptr<Entry> entry, Clock::time_point now = Clock::now());
    // Applies every running entry's end state; they keep running until they end.
    void finishAll();
    // Completions of entries that ended last tick, then the running entries advance; an
    // entry whose progress reached 1 moves to the finished list.
    void tick(Clock::time_point now = Clock::now());
    // Drops every entry of the control, running or finished: neither its apply nor its
    // completion runs again.
    void forget(const AM_ViewControl* control);

    float getTimeScale() const { return timeScale; }
    void setTimeScale(float scale) { timeScale = scale; }
    std::size_t runningCount() const { return running.size(); }
    std::size_t finishedCount() const { return finished.size(); }
    std::mutex& getMutex() { return mutex; }

private:
    // The lock of start, finishAll and tick, which also names the thread holding it.
    class Hold
    {
    public:
        explicit Hold(Manager& manager);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Manager& manager;
        std::lock_guard<std::mutex> lock;
    };
    void dropForgotten();

    std::mutex mutex;
    std::atomic<std::thread::id> lockHolder{};
    float timeScale = 1.0f;
    std::vector<std::unique_ptr<Entry>> running;
    std::vector<std::unique_ptr<Entry>> finished;
};
} // namespace AM::Animation
