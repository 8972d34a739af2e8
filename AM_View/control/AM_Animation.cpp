/*
 * Runs timed entries that feed an eased progress value to apply functions. Starting an entry
 * applies 0 and queues it, each tick applies its next value, and an entry that reaches 1 waits in
 * a second list for its completion on the following tick. Hold guards the work on both lists: it
 * takes the mutex, records the owning thread and drops forgotten entries before release. From that
 * record forget can tell a call made inside a callback from one made outside.
 */
#include "AM_View/control/AM_Animation.h"

#include <algorithm>

#include "AM_View/control/AM_ViewControl.h"

namespace AM::Animation
{
void Entry::start(Clock::time_point now)
{
    if (apply) apply(control, 0.0f);
    startTime = now;
}

// Fast at first, slow towards the end: 0 gives 0, 0.5 gives 1 - 0.125 = 0.875, and 1 gives 1.
float easeOutCubic(float x)
{
    const float rest = 1.0f - x;
    return 1.0f - rest * rest * rest;
}

namespace
{
// A parent hears of its child's new size as it would after a drag.
void resizeChild(AM_ViewControl* control, float width, float height)
{
    AM_ViewControl* parent = control ? control->parentControl() : nullptr;
    if (!parent) return;
    const AM_Rect& b = control->getBounds();
    control->resizeBy(0.0f, 0.0f, width - b.width, height - b.height, false);
    parent->receiveMessage(control, kMsg_BoundsChanged, 0, nullptr);
}
} // namespace

Entry::Apply animateHeight(float from, float to)
{
    // From 100 to 200, a value of 0.875 gives a height of 187.5. The width is read afresh on each
    // call, so a change made to it meanwhile is kept.
    return [from, to](AM_ViewControl* control, float value)
    {
        if (control) resizeChild(control, control->getBounds().width, from + (to - from) * value);
    };
}

Entry::Apply animateWidth(float from, float to)
{
    return [from, to](AM_ViewControl* control, float value)
    {
        if (control) resizeChild(control, from + (to - from) * value, control->getBounds().height);
    };
}

Entry::Apply moveWithinParent(float fromX, float fromY, float toX, float toY)
{
    // The parent's bounds are read at every step, so the path follows a parent that moves. With
    // the parent at x 50, a run from 0 to 100 stands at x 100 when value is 0.5.
    return [=](AM_ViewControl* control, float value)
    {
        AM_ViewControl* parent = control ? control->parentControl() : nullptr;
        if (!parent) return;
        const AM_Rect& p = parent->getBounds();
        control->moveTo({p.x + fromX + (toX - fromX) * value, p.y + fromY + (toY - fromY) * value}, false);
    };
}

Entry::Apply moveTo(float fromX, float fromY, float toX, float toY)
{
    return [=](AM_ViewControl* control, float value)
    {
        if (control) control->moveTo({fromX + (toX - fromX) * value, fromY + (toY - fromY) * value}, false);
    };
}

std::unique_ptr<Entry> Manager::add(AM_ViewControl* control, Entry::Apply apply, Entry::Easing easing,
                                    Entry::Completion completion)
{
    auto entry = std::make_unique<Entry>();
    entry->control = control;
    entry->apply = std::move(apply);
    entry->easing = std::move(easing);
    entry->completion = std::move(completion);
    return entry;
}

Manager::Hold::Hold(Manager& m) : manager(m), lock(m.mutex)
{
    manager.lockHolder = std::this_thread::get_id();
}

Manager::Hold::~Hold()
{
    // Whatever the callbacks deleted goes before another thread may look at the lists.
    manager.dropForgotten();
    // Cleared while the mutex is still held, as the lock member releases it after this body; a
    // later clear could wipe the next holder's id.
    manager.lockHolder = std::thread::id{};
}

void Manager::dropForgotten()
{
    const auto gone = [](const std::unique_ptr<Entry>& e) { return e->forgotten; };
    std::erase_if(running, gone);
    std::erase_if(finished, gone);
}

void Manager::start(std::unique_ptr<Entry> entry, Clock::time_point now)
{
    if (!entry) return;
    Hold hold(*this);
    entry->start(now);
    running.push_back(std::move(entry));
}

void Manager::finishAll()
{
    Hold hold(*this);
    for (const auto& entry : running)
        if (!entry->forgotten && entry->apply) entry->apply(entry->control, 1.0f);
}

void Manager::forget(const AM_ViewControl* control)
{
    if (!control) return;
    const auto mark = [control](std::vector<std::unique_ptr<Entry>>& list)
    {
        for (const auto& e : list)
            if (e->control == control) e->forgotten = true;
    };
    // Called from an apply or a completion (one that deleted a control): the lists are
    // being walked under the lock already, so the entries are only marked here.
    if (lockHolder.load() == std::this_thread::get_id())
    {
        mark(running);
        mark(finished);
        return;
    }
    // Hold's destructor drops the marked entries before it unlocks, so none is left in the lists
    // when this returns.
    Hold hold(*this);
    mark(running);
    mark(finished);
}

void Manager::tick(Clock::time_point now)
{
    Hold hold(*this);
    // Completions run one tick after their animation ended, so the last applied state has
    // been drawn before anything the completion does.
    for (const auto& entry : finished)
        if (!entry->forgotten && entry->completion) entry->completion(entry->control, *this);
    // Emptied before the loop below adds the entries that end in this tick, whose completions are
    // due next time.
    finished.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < running.size(); ++i)
    {
        if (running[i]->forgotten) continue;
        Entry& e = *running[i];
        const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - e.startTime).count();
        // At time scale 1, 100 ms of 200 gives 0.5; at scale 2 it gives 1 and the entry ends. A
        // duration of 0 or less ends on the first tick.
        const float progress =
            e.durationMs > 0.0f ? std::clamp(static_cast<float>(elapsedMs) * timeScale / e.durationMs, 0.0f, 1.0f)
                                : 1.0f;
        if (e.apply) e.apply(e.control, e.easing ? e.easing(progress) : progress);
        if (e.forgotten) continue; // the apply deleted its own control
        if (progress >= 1.0f)
            finished.push_back(std::move(running[i]));
        else
            running[kept++] = std::move(running[i]);
    }
    running.resize(kept);
}
} // namespace AM::Animation
