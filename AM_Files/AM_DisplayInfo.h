#pragma once

// Progress of a long task: the worker thread writes it, the editor's progress display reads
// it. Only one thread reports; any number read. Scalars are atomics; every status text
// stays stored for the object's life, so a text handed out by getText never changes or
// moves while the worker goes on reporting.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace AM_DisplayInfo
{

// Made shared by its task; a display that is handed the object itself may share it too
// (weak_from_this), so that it outlives the task while it is still shown.
class Progress : public std::enable_shared_from_this<Progress>
{
public:
    virtual ~Progress() = default;
    virtual void setText(const std::string& text) = 0;
    virtual void setProgress(float percent) = 0;
    virtual void setFinished() = 0;
    virtual void setIndex(std::int32_t index) = 0; // 1-based item number; 0: none
    virtual void setCount(std::int32_t count) = 0;
    virtual const char* getText() const = 0;
    virtual float getProgress() const = 0;
    virtual bool isFinished() const = 0;
    virtual std::int32_t getIndex() const = 0;
    virtual std::int32_t getCount() const = 0;
};

class SingleReporterProgress : public Progress
{
public:
    SingleReporterProgress();

    // A text equal to the one shown adds nothing; any other is appended to the history.
    void setText(const std::string& text) override;
    void setProgress(float percent) override { progress_.store(percent, std::memory_order_release); }
    void setFinished() override { finished_.store(true, std::memory_order_release); }
    void setIndex(std::int32_t index) override { index_.store(index, std::memory_order_release); }
    void setCount(std::int32_t count) override { count_.store(count, std::memory_order_release); }
    const char* getText() const override { return current_.load(std::memory_order_acquire); }
    float getProgress() const override { return progress_.load(std::memory_order_acquire); }
    bool isFinished() const override { return finished_.load(std::memory_order_acquire); }
    std::int32_t getIndex() const override { return index_.load(std::memory_order_acquire); }
    std::int32_t getCount() const override { return count_.load(std::memory_order_acquire); }

    // Every text stored so far, the first being the initial empty one.
    std::deque<std::string> history() const;

private:
    std::atomic<const char*> current_;
    // A deque never moves its elements when it grows, which keeps handed-out texts valid.
    std::deque<std::string> history_;
    mutable std::mutex historyMutex_;
    std::atomic<float> progress_{0.0f};
    std::atomic<std::int32_t> index_{0};
    std::atomic<std::int32_t> count_{0};
    std::atomic<bool> finished_{false};
};

} // namespace AM_DisplayInfo
