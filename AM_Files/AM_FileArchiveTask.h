#pragma once

// Long sound-set work (install, unpack, verify, pack) runs on a worker thread of its own.
//
// The worker never shows a dialog. It hands a question (a callable taking the view manager)
// to its context and blocks in waitForGui; the editor timer ticks a TaskWatch, whose tick
// runs the question on the editor thread, marks it answered and wakes the worker. Every task
// body is started through startTask, which names the thread, catches what the body throws
// and arms the end guard: whatever way the body is left, the progress turns finished and
// then the context's state turns Done. The next tick joins the worker and runs the
// context's taskFinished on the editor thread.
//
// Each question carries the task's stop choice. When the editor side goes away first (the
// TaskWatch is destroyed), a pending question and every later one are answered with that
// choice instead of a dialog, the task runs to its end, and the worker is joined, so no
// thread is left waiting or joinable.
//
// Contexts and progress objects are shared: the starter, the worker and the editor side each
// hold a reference, and the worker never holds the last one while the editor watches it.

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchive.h"
#include "ObjectLibrary/iAM_ViewMan.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace AM_FileArchive
{

enum class OverwriteMode : std::int32_t
{
    Stop = 0,
    Skip = 1,
    Delete = 2,
    Replace = 3,
    Ask = 4,
};

// Worker thread names.
inline constexpr const char* kInstallTaskName = "com.ostra.install-soundarchive";
inline constexpr const char* kUnpackTaskName = "com.ostra.unpack-soundarchive";
inline constexpr const char* kVerifyTaskName = "com.ostra.verify-soundarchive";
inline constexpr const char* kPackTaskName = "com.ostra.pack-archive";

class ThreadContext
{
public:
    enum class State : std::int32_t
    {
        Running = 0,
        Answered = 1,
        WaitingForAnswer = 2,
        Done = 3,
    };
    using GuiTask = std::function<void(iAM_ViewMan&)>;
    using StopChoice = std::function<void()>;

    ThreadContext() = default;
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
    // Joins a worker that is still joinable.
    virtual ~ThreadContext();

    // Editor thread, once the worker has ended.
    virtual void taskFinished() {}

    State state() const { return state_.load(std::memory_order_acquire); }

    // Worker thread: blocks until the editor has run the question, or has answered it with
    // the stop choice because nobody is left to ask.
    void waitForGui(GuiTask question, StopChoice stopChoice);

    // Editor thread, on each tick: runs a pending question; after the end, joins the worker
    // and runs taskFinished. True once the task has ended and been joined.
    bool serviceFromEditor(iAM_ViewMan& viewMan);

    // Editor thread, when nobody will tick any more: answers the pending question and all
    // later ones with their stop choice, waits for the worker's end and joins it.
    void abandon();

    // The end guard's last step.
    void markDone() { state_.store(State::Done, std::memory_order_release); }

    void setWorker(std::thread worker);
    // True while a worker thread exists and has not been joined.
    bool hasWorker() const;
    // Fails with a system error when called on the worker itself.
    void join();

private:
    std::atomic<State> state_{State::Running};
    std::mutex mutex_;
    std::condition_variable condition_;
    GuiTask guiTask_;
    StopChoice stopChoice_;
    bool stopping_ = false; // guarded by mutex_
    std::optional<std::thread> worker_;
    mutable std::mutex workerMutex_;
};

// Unpack and pack.
class PackThreadContext : public ThreadContext
{
public:
    // Read by the worker, written by questions (under the context's hand-over).
    OverwriteMode mode = OverwriteMode::Stop;
};

class VerifyThreadContext : public PackThreadContext
{
public:
    std::string manufacturer;
    std::string mainProduct;
    std::string subProduct;
    std::vector<VerifyResult> results;
    // Writes the report; set by whoever starts the verification.
    std::function<void(VerifyThreadContext&)> onReport;
    void taskFinished() override
    {
        if (onReport) onReport(*this);
    }
};

class InstallThreadContext : public ThreadContext
{
public:
    OverwriteMode mode = OverwriteMode::Stop;
    std::vector<std::filesystem::path> replacedPresets;
    std::vector<std::filesystem::path> newPresets;
    // The entries (archive names) placed by the archive being installed, for its receipt.
    std::vector<std::string> placedFiles;
    std::set<std::string> moduleNames;
    std::vector<std::string> installedSoundsets;
    std::function<void()> onFinished;
    PlugInInfo productInfo;
    std::int32_t errorCount = 0;
    std::string firstError;
    bool hadConflicts = false;
    void taskFinished() override
    {
        if (onFinished) onFinished();
    }
};

// Marks the end of a task on every exit of its body.
class TaskEndGuard
{
public:
    TaskEndGuard(std::shared_ptr<AM_DisplayInfo::Progress> progress, std::shared_ptr<ThreadContext> context)
        : progress_(std::move(progress)), context_(std::move(context))
    {
    }
    TaskEndGuard(const TaskEndGuard&) = delete;
    TaskEndGuard& operator=(const TaskEndGuard&) = delete;
    ~TaskEndGuard()
    {
        if (progress_) progress_->setFinished();
        if (context_) context_->markDone();
    }

private:
    std::shared_ptr<AM_DisplayInfo::Progress> progress_;
    std::shared_ptr<ThreadContext> context_;
};

// Starts a worker that runs body under the task's thread name and end guard; an exception
// from the body is logged as "ERROR(<name>): <text>". Fails with a system error (resource
// unavailable) when no thread can be made; the caller hands the thread to setWorker.
using TaskBody = std::function<bool()>;
std::thread startTask(const char* name, std::shared_ptr<AM_DisplayInfo::Progress> progress,
                      std::shared_ptr<ThreadContext> context, TaskBody body);

// The editor side of one running task: registered with the view manager's timer while it
// lives. onEnded runs on the tick that ends the task and may delete the watch. Destroying
// the watch before the task ended abandons the task (see above).
class TaskWatch : public AM_TimerClient
{
public:
    TaskWatch(iAM_ViewMan& viewMan, std::shared_ptr<ThreadContext> context, std::function<void()> onEnded);
    ~TaskWatch() override;
    TaskWatch(const TaskWatch&) = delete;
    TaskWatch& operator=(const TaskWatch&) = delete;

    bool timerTick() override;
    // True while the task has not ended.
    bool running() const { return context_ != nullptr; }

private:
    iAM_ViewMan& viewMan_;
    std::shared_ptr<ThreadContext> context_;
    std::function<void()> onEnded_;
};

} // namespace AM_FileArchive
