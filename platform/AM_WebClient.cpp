/*
 * Turns result codes into fixed English text and implements the queue that carries tasks from
 * worker threads to the thread that drains it. Posting and closing take the same mutex, so a task
 * that races with close is either queued and then discarded, or refused.
 */
#include "platform/AM_WebClient.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <string>

namespace AM::Web
{

const char* errorCodeText(int32_t code)
{
    switch (code)
    {
    case kCancelled:
        return "request cancelled";
    case kInvalidURL:
        return "invalid server URL";
    case kNoConnection:
        return "no Internet connection";
    case kFileNotFoundGeneric:
    case kFileNotFound:
        return "file not found";
    case kServerUnavailable:
        return "server unavailable";
    case kInvalidDocument:
        return "invalid update file";
    case kSignatureFailed:
        return "signature verification failed";
    case kServiceUnavailable:
        return "network service unavailable";
    default:
        return "unknown error";
    }
}

bool CompletionQueue::post(Task task)
{
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
    return true;
}

std::size_t CompletionQueue::drain()
{
    // Swapping the whole deque out lets a running task call post without deadlocking; whatever it
    // posts waits for the next drain.
    std::deque<Task> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task();
    return tasks.size();
}

void CompletionQueue::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    tasks_.clear();
}

bool CompletionQueue::isClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

namespace Detail
{

void webLog(std::string_view text)
{
    // A string_view need not end in a null character, so a terminated copy is made.
    AM_STD::logText(std::string(text).c_str());
}

} // namespace Detail
} // namespace AM::Web
