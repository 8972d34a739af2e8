#pragma once

// Running a wave script off the editor's thread, within a stated budget.
//
// A script's cost is not its length: each Import runs another script, which may import
// again, so a handful of short files can multiply into hours of work. Every run therefore
// draws on one AM_WaveScriptBudget shared with all the scripts it imports: each command
// charges the frames it may touch (one for a command that touches none), each run the frames
// of its buffers, and the run stops with a clear error once the work or the time is spent
// or the budget is cancelled. The interpreter checks the budget before every line, so a
// cancel takes effect within one line's work (about 33 ms for a line over 256 frames).
//
// AM_WaveScriptTask runs one script on a thread of its own with such a budget; the editor
// polls progress() and finished() from its timer, may cancel() at any time, and reads the
// loader once finished() is true (or after wait()). The task's destructor cancels and joins.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class AM_WavLoader;

struct AM_WaveScriptLimits
{
    // Frame operations: about 1,000 lines over 256 frames, some 30 s of the heaviest.
    std::int64_t maxWork = std::int64_t(1) << 18;
    std::chrono::milliseconds maxTime{30000};
};

class AM_WaveScriptBudget
{
public:
    using Limits = AM_WaveScriptLimits;

    explicit AM_WaveScriptBudget(Limits limits = {});

    // Any thread.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    float progress() const { return progress_.load(std::memory_order_relaxed); }

    // The running script's thread. False once the run must stop; then stopReason says why.
    bool charge(std::int64_t work);
    bool stopped() const { return !reason_.empty(); }
    const std::string& stopReason() const { return reason_; }
    // The interpreter's result code for the stop.
    std::int32_t stopCode() const { return code_; }
    std::int64_t spent() const { return spent_; }
    void setProgress(float value) { progress_.store(value, std::memory_order_relaxed); }
    const Limits& limits() const { return limits_; }

    static constexpr std::int32_t kWorkLimitReached = 15;
    static constexpr std::int32_t kCancelled = 16;

private:
    Limits limits_;
    std::chrono::steady_clock::time_point deadline_;
    std::int64_t spent_ = 0;
    std::string reason_;
    std::int32_t code_ = 0;
    std::atomic<bool> cancelled_{false};
    std::atomic<float> progress_{0.0f};
};

class AM_WaveScriptTask
{
public:
    // Starts the script file (UTF-8 path) on a thread of its own.
    explicit AM_WaveScriptTask(std::string path, AM_WaveScriptLimits limits = {});
    ~AM_WaveScriptTask();
    AM_WaveScriptTask(const AM_WaveScriptTask&) = delete;
    AM_WaveScriptTask& operator=(const AM_WaveScriptTask&) = delete;

    void cancel() { budget_->cancel(); }
    float progress() const { return budget_->progress(); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the end; true when the script ran whole.
    bool wait();
    // Once finished: the loader with the run's buffers, curves and infoText.
    AM_WavLoader& loader() { return *loader_; }

private:
    std::unique_ptr<AM_WavLoader> loader_;
    std::shared_ptr<AM_WaveScriptBudget> budget_;
    std::atomic<bool> finished_{false};
    bool succeeded_ = false;
    std::thread worker_;
};
