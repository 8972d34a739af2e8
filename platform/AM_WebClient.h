#pragma once

// The editor's asynchronous HTTPS GET client.
//
// A caller hands `request` a URL and a completion and gets a request id back at once. The
// transfer runs on the client's own machinery (a worker thread on Linux); the completion is
// never run there. Instead a task is posted to the owner's completion queue, and the
// completion runs when the owner drains that queue on its GUI thread. Every completion
// receives the id, an `AM::Web::ErrorCode` and, on success, the whole body.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace AM::Web
{

enum ErrorCode : int32_t
{
    kSuccess = 0,
    kCancelled = 1,
    kUnknownError = 2,
    kInvalidURL = 3,
    kNoConnection = 4,
    kFileNotFoundGeneric = 5,
    kServerUnavailable = 6,
    kFileNotFound = 7,
    kInvalidDocument = 8,
    kSignatureFailed = 9,
    kServiceUnavailable = 10,
};

// The text the update check shows for a code.
const char* errorCodeText(int32_t code);

// Tasks handed from worker threads to the GUI thread. The owner appends nothing itself; it
// drains the queue from its timer and closes it before it is torn down, after which posted
// tasks are refused.
class CompletionQueue
{
public:
    using Task = std::function<void()>;

    // False (and the task is dropped) once the queue is closed.
    bool post(Task task);
    // Takes every queued task out under the lock and runs them outside it; returns how many ran.
    std::size_t drain();
    void close();
    bool isClosed() const;

private:
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
    bool closed_ = false;
};

namespace Detail
{

using Body = std::shared_ptr<const std::string>;
using Completion = std::function<void(uint64_t id, ErrorCode code, Body body)>;

class ServiceImpl
{
public:
    virtual ~ServiceImpl() = default;
    // Never fails: every problem reaches the completion, which runs exactly once unless the
    // request was cancelled by shutdown or the queue was closed. Ids start at 1.
    virtual uint64_t request(std::string_view url, Completion completion) = 0;
    // True when the request was still pending; its completion then gets code 1.
    virtual bool cancel(uint64_t id) = 0;
    // The number of requests that were still pending; 0 once shutting down.
    virtual uint64_t cancelAll() = 0;
};

// Writes one finished message of the web layer to the debug log, verbatim.
void webLog(std::string_view text);

} // namespace Detail
} // namespace AM::Web
