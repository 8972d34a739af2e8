/*
 * Runs a task body on a worker thread and lets it put questions to the editor thread. The worker
 * parks its question in the context and sleeps; the timer tick of a TaskWatch finds it, asks,
 * stores the answer state and wakes the worker. When the state is Done, the tick joins the thread
 * and reports the end once. Destroying the watch earlier abandons the task, which answers a
 * waiting question with its stop choice and waits for the worker to end.
 */
#include "AM_Files/AM_FileArchiveTask.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_ThreadName.h"

#include <exception>
#include <system_error>

namespace AM_FileArchive
{

ThreadContext::~ThreadContext()
{
    std::lock_guard<std::mutex> lock(workerMutex_);
    if (!worker_ || !worker_->joinable()) return;
    if (worker_->get_id() == std::this_thread::get_id())
    {
        // The worker dropped the last reference on its way out: it cannot join itself, and
        // it is ending anyway.
        worker_->detach();
        return;
    }
    // Destroying a joinable std::thread ends the program, so a join that fails falls back to
    // detaching.
    try
    {
        worker_->join();
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR(ThreadContext): {}", e.what());
        worker_->detach();
    }
}

// Called on the worker. Once the task is being abandoned no question is posted, since nobody would
// answer it; the stop choice is applied at once instead.
void ThreadContext::waitForGui(GuiTask question, StopChoice stopChoice)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_)
    {
        if (stopChoice) stopChoice();
        return;
    }
    guiTask_ = std::move(question);
    stopChoice_ = std::move(stopChoice);
    state_.store(State::WaitingForAnswer, std::memory_order_release);
    // The wait releases the mutex so the editor thread can take it, and the predicate keeps a
    // spurious wake-up from passing as an answer.
    condition_.wait(lock, [this] { return state_.load(std::memory_order_acquire) == State::Answered; });
    guiTask_ = nullptr;
    stopChoice_ = nullptr;
    state_.store(State::Running, std::memory_order_release);
}

bool ThreadContext::serviceFromEditor(iAM_ViewMan& viewMan)
{
    switch (state())
    {
    case State::WaitingForAnswer:
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first look at the state was made without the lock, so it is repeated. The worker
        // gives up the mutex only inside its wait, so it is asleep while the question runs.
        if (state() != State::WaitingForAnswer) return false;
        try
        {
            if (!guiTask_) throw std::bad_function_call();
            guiTask_(viewMan);
        }
        catch (const std::exception& e)
        {
            // A question that cannot be asked is answered as if the user had stopped.
            logFormatted("ERROR(ThreadContext::serviceFromEditor): {}", e.what());
            if (stopChoice_) stopChoice_();
        }
        state_.store(State::Answered, std::memory_order_release);
        condition_.notify_one();
        return false;
    }
    case State::Done:
        // Joining first means that taskFinished runs when the worker has ended.
        join();
        taskFinished();
        return true;
    default:
        return false;
    }
}

void ThreadContext::abandon()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex that waitForGui holds when it tests the flag: the worker either sees
        // it before asking or is already waiting and gets its answer here.
        stopping_ = true;
        if (state() == State::WaitingForAnswer)
        {
            if (stopChoice_) stopChoice_();
            state_.store(State::Answered, std::memory_order_release);
            condition_.notify_one();
        }
    }
    // Outside the locked block, because the woken worker needs the mutex to leave its wait;
    // joining while holding it would deadlock.
    join();
}

void ThreadContext::setWorker(std::thread worker)
{
    std::lock_guard<std::mutex> lock(workerMutex_);
    // An earlier worker must have been joined by now, as assigning over a joinable std::thread
    // ends the program.
    worker_ = std::move(worker);
}

bool ThreadContext::hasWorker() const
{
    std::lock_guard<std::mutex> lock(workerMutex_);
    return worker_ && worker_->joinable();
}

void ThreadContext::join()
{
    std::lock_guard<std::mutex> lock(workerMutex_);
    if (worker_ && worker_->joinable()) worker_->join();
}

// The name is captured as a bare pointer, so its text must outlive the worker, as a literal does.
// Both handlers are needed because an exception leaving a thread's function would end the program.
std::thread startTask(const char* name, std::shared_ptr<AM_DisplayInfo::Progress> progress,
                      std::shared_ptr<ThreadContext> context, TaskBody body)
{
    return std::thread(
        [name, progress = std::move(progress), context = std::move(context), body = std::move(body)]() mutable
        {
            setThreadName(name);
            {
                TaskEndGuard guard(progress, context);
                try
                {
                    body();
                }
                catch (const std::exception& e)
                {
                    logFormatted("ERROR({}): {}", name, e.what());
                }
                catch (...)
                {
                    logFormatted("ERROR({}): unknown exception", name);
                }
            }
            // The editor may see Done and join at once; the worker's own references go last.
            body = nullptr;
        });
}

TaskWatch::TaskWatch(iAM_ViewMan& viewMan, std::shared_ptr<ThreadContext> context,
                     std::function<void()> onEnded)
    : viewMan_(viewMan), context_(std::move(context)), onEnded_(std::move(onEnded))
{
    viewMan_.registerClient(this);
}

TaskWatch::~TaskWatch()
{
    // Unregistered before the wait in abandon, which lasts until the worker has ended.
    viewMan_.unregisterClient(this);
    if (context_) context_->abandon();
}

bool TaskWatch::timerTick()
{
    if (!context_) return true;
    if (context_->serviceFromEditor(viewMan_))
    {
        // With the context gone, later ticks do nothing, and a watch deleted from the callback has
        // no task left to abandon.
        context_.reset();
        // The owner may delete this watch from the callback, so it runs from a local copy
        // and nothing of the watch is touched afterwards.
        const auto onEnded = std::move(onEnded_);
        if (onEnded) onEnded();
    }
    return true;
}

} // namespace AM_FileArchive
