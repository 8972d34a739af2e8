/*
 * Runs HTTPS GET requests on one worker thread that drives a curl multi handle, and reports each
 * outcome through a CompletionQueue. A request becomes a table entry and an id in toStart; the
 * worker turns it into a transfer, and complete() records the first outcome, whether from the
 * network, a cancel or an early failure. The queue then runs the callback outside the lock. The
 * table and the hand-over lists are shared under the mutex, whereas transfers are touched by the
 * worker alone. An entry is erased only when it is both delivered and released.
 */
#include "platform/linux/AM_CurlServiceImpl.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <utf8.h>

#include <climits>
#include <condition_variable>
#include <thread>
#include <unordered_map>
#include <vector>

namespace AM::Web::Detail
{

namespace
{

constexpr const char* kUserAgent = "ostra AM::Web/1.0";

// An id of 0 means the error belongs to no request and leaves the number out; real ids start at 1.
// Trailing line breaks are trimmed, and a null or empty detail becomes "unknown error".
void logCurlError(const char* operation, int error, const char* detail, uint64_t id)
{
    std::string text = detail && *detail ? detail : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty()) text = "unknown error";
    if (id != 0)
        webLog(fmt::format("[AM_WebConnect] request {}: {} failed with curl error {}: {}", id, operation,
                           error, text));
    else
        webLog(fmt::format("[AM_WebConnect] {} failed with curl error {}: {}", operation, error, text));
}

// The URL must be valid UTF-8 without zero bytes, parse as an absolute HTTPS URL with a
// host, and carry no credentials.
bool acceptURL(std::string_view url)
{
    // A zero byte must be caught here, because curl gets a C string below and would see only the
    // part before it.
    if (url.empty() || url.size() > static_cast<std::size_t>(INT_MAX) ||
        url.find('\0') != std::string_view::npos || !utf8::is_valid(url.begin(), url.end()))
        return false;
    // curl reads "https:///x" as the host "x"; an empty authority is no host at all.
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd + 3 >= url.size() ||
        std::string_view("/?#").find(url[schemeEnd + 3]) != std::string_view::npos)
        return false;
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool ok = false;
    const std::string text(url);
    // With no flags set, curl does not guess a missing scheme, so a bare host name fails to parse.
    if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK)
    {
        char* scheme = nullptr;
        char* host = nullptr;
        char* part = nullptr;
        ok = curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
             std::string_view(scheme) == "https" &&
             curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
        // Anything but the explicit "no user" answer counts as a refusal, including other errors
        // from curl.
        if (ok && curl_url_get(handle, CURLUPART_USER, &part, 0) != CURLUE_NO_USER) ok = false;
        curl_free(part);
        // Cleared because the next query is skipped when ok is already false, and the second
        // curl_free would otherwise free the same pointer again.
        part = nullptr;
        if (ok && curl_url_get(handle, CURLUPART_PASSWORD, &part, 0) != CURLUE_NO_PASSWORD) ok = false;
        curl_free(part);
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return ok;
}

// Used as a function-local static in the constructor, so curl's global setup runs once per
// process, before the first multi handle is created.
struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

// Held by shared_ptr so that queued deliveries can refer to it weakly. Functions ending in Locked
// expect the mutex to be held; the others take it themselves and must be called without it, since
// std::mutex is not recursive.
struct CurlServiceImpl::State
{
    struct Entry
    {
        uint64_t id = 0;
        Completion callback;
        std::string url;
        // Set once, by the first outcome to arrive or at shutdown; later outcomes are dropped.
        bool completed = false;
        // Set when the callback has been taken for running, or when it will not run at all.
        bool delivered = false;
        // Clear while the worker holds a transfer for the entry.
        bool released = true;
        ErrorCode code = kSuccess;
        Body body;
    };

    // Owned by the worker thread alone; the entry only learns its outcome.
    struct Transfer
    {
        uint64_t id = 0;
        CURL* easy = nullptr;
        std::string body;
        std::size_t limit = 0;
        bool overLimit = false;
        // Set when storing the body threw; nothing may be thrown back into curl.
        std::string exception;
        char error[CURL_ERROR_SIZE] = {};
    };

    State(CompletionQueue& q, CurlSettings s) : queue(q), settings(std::move(s)) {}

    // Lets queued closures find the state without keeping it alive.
    std::weak_ptr<State> self;
    CompletionQueue& queue;
    const CurlSettings settings;

    std::mutex mutex;
    std::unordered_map<uint64_t, std::unique_ptr<Entry>> table;
    uint64_t nextId = 1;
    bool shuttingDown = false;
    // Work handed to the worker; it swaps these out under the mutex.
    std::vector<uint64_t> toStart;
    // Ids of completed entries whose transfer the worker still has to drop.
    std::vector<uint64_t> toDetach;
    bool stop = false;

    CURLM* multi = nullptr;
    std::thread worker;

    // Both flags are needed. Delivered without released means the worker still has a curl handle
    // for the id; released without delivered means the callback is still due. References to
    // entries may dangle after this call.
    void purgeLocked()
    {
        for (auto it = table.begin(); it != table.end();)
        {
            if (it->second->delivered && it->second->released)
                it = table.erase(it);
            else
                ++it;
        }
    }

    // curl_multi_wakeup may be called from another thread, unlike most multi functions. A wake-up
    // sent before the worker starts polling is kept, so the next poll returns at once and new work
    // is not left waiting.
    void wake()
    {
        if (multi) curl_multi_wakeup(multi);
    }

    // Single gate for all outcomes: returns true only to the caller whose code was recorded. If a
    // cancel wins against a finishing transfer, the transfer's later call returns false and its
    // body is discarded.
    bool complete(uint64_t id, ErrorCode code, Body body)
    {
        bool detach = false;
        bool deliver = false;
        {
            std::lock_guard lock(mutex);
            auto it = table.find(id);
            if (it == table.end() || it->second->completed) return false;
            Entry& entry = *it->second;
            entry.completed = true;
            entry.code = code;
            entry.body = std::move(body);
            if (!entry.released)
            {
                toDetach.push_back(id);
                detach = true;
            }
            // During shutdown the entry counts as delivered straight away and its callback is not
            // run.
            if (shuttingDown)
                entry.delivered = true;
            else
                deliver = true;
            purgeLocked();
        }
        // Both calls are made after unlocking, because queueDelivery locks the mutex again when
        // the post is refused.
        if (detach) wake();
        if (deliver) queueDelivery(id);
        return true;
    }

    void queueDelivery(uint64_t id)
    {
        std::weak_ptr<State> weak = self;
        const bool posted = queue.post(
            [weak, id]
            {
                if (auto state = weak.lock()) state->runDelivery(id);
            });
        // A refused post means that no delivery will run, so the callback is dropped uncalled and
        // the entry is marked delivered; otherwise it would stay in the table.
        if (!posted)
        {
            std::lock_guard lock(mutex);
            auto it = table.find(id);
            if (it != table.end())
            {
                it->second->delivered = true;
                it->second->callback = nullptr;
            }
            purgeLocked();
        }
    }

    void runDelivery(uint64_t id)
    {
        Completion callback;
        ErrorCode code = kSuccess;
        Body body;
        {
            std::lock_guard lock(mutex);
            auto it = table.find(id);
            // The destructor marks entries delivered, so a closure that runs late stops here.
            if (it == table.end() || !it->second->completed || it->second->delivered) return;
            Entry& entry = *it->second;
            entry.delivered = true;
            // Callback and body are moved out before the purge, which may destroy the entry.
            callback = std::move(entry.callback);
            code = entry.code;
            body = std::move(entry.body);
            purgeLocked();
        }
        // Called without the lock, so the callback may itself start or cancel requests.
        if (callback) callback(id, code, std::move(body));
    }

    void markReleased(uint64_t id)
    {
        std::lock_guard lock(mutex);
        auto it = table.find(id);
        if (it != table.end()) it->second->released = true;
        purgeLocked();
    }

    // Returning fewer bytes than offered makes curl abort the transfer with a write error;
    // finish() reads the two flags to find the real reason.
    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        // Checked before appending, so the stored body never exceeds the limit. With a limit of
        // 1000 and 900 bytes held, a block of 100 is accepted and a block of 200 aborts.
        if (transfer->body.size() + bytes > transfer->limit)
        {
            transfer->overLimit = true;
            return 0; // aborts the transfer
        }
        try
        {
            transfer->body.append(data, bytes);
        }
        catch (const std::exception& e)
        {
            transfer->exception = e.what();
            return 0;
        }
        return bytes;
    }

    // Returns null after logging if curl cannot be set up, with the easy handle already freed. On
    // success the caller must clean up the easy handle itself, as Transfer has no destructor for
    // it.
    std::unique_ptr<Transfer> makeTransfer(uint64_t id, const std::string& url)
    {
        auto transfer = std::make_unique<Transfer>();
        transfer->id = id;
        transfer->limit = settings.maxResponseBytes;
        transfer->easy = curl_easy_init();
        if (!transfer->easy)
        {
            logCurlError("curl_easy_init", CURLE_FAILED_INIT, nullptr, id);
            return nullptr;
        }
        CURL* easy = transfer->easy;
        CURLcode rc = CURLE_OK;
        // Keeps the first error and skips the options after it. Values go through C varargs, so
        // each must have exactly the type curl expects, hence the casts to long and curl_off_t.
        // The error buffer and the transfer pointer are not copied by curl; they remain valid when
        // the unique_ptr moves into the map, because the Transfer stays at the same heap address.
        auto set = [&](CURLoption option, auto value)
        {
            if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
        };
        set(CURLOPT_ERRORBUFFER, transfer->error);
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.empty()) set(CURLOPT_CAINFO, settings.caFile.c_str());
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.totalTimeout.count()));
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxResponseBytes));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_USERAGENT, kUserAgent);
        set(CURLOPT_WRITEFUNCTION, &State::onData);
        set(CURLOPT_WRITEDATA, static_cast<void*>(transfer.get()));
        set(CURLOPT_PRIVATE, static_cast<void*>(transfer.get()));
        if (rc != CURLE_OK)
        {
            logCurlError("curl_easy_setopt", rc, curl_easy_strerror(rc), id);
            curl_easy_cleanup(easy);
            return nullptr;
        }
        return transfer;
    }

    // Turns curl's result into an ErrorCode, records it and then tears the transfer down. The code
    // starts as kNoConnection, so the paths that only log keep that value and a null body.
    void finish(std::unordered_map<uint64_t, std::unique_ptr<Transfer>>& transfers, CURL* easy,
                CURLcode result)
    {
        void* priv = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
        auto* transfer = static_cast<Transfer*>(priv);
        // Copied because erasing the transfer below destroys the original.
        const uint64_t id = transfer->id;
        ErrorCode code = kNoConnection;
        Body body;
        // The flags set by onData come before the curl result, which in those cases would only
        // show a write error.
        if (!transfer->exception.empty())
        {
            webLog(fmt::format("[AM_WebConnect] request {}: exception while receiving the body: {}", id,
                               transfer->exception));
        }
        else if (transfer->overLimit || result == CURLE_FILESIZE_EXCEEDED)
        {
            webLog(fmt::format("[AM_WebConnect] request {}: response exceeds the limit of {} bytes", id,
                               settings.maxResponseBytes));
        }
        else if (result == CURLE_OK)
        {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            // Redirects are not followed, so a 301 lands in the last branch as kServerUnavailable;
            // 204 is a success with an empty body.
            if (status >= 200 && status < 300)
            {
                try
                {
                    body = std::make_shared<const std::string>(std::move(transfer->body));
                    code = kSuccess;
                }
                catch (const std::exception& e)
                {
                    webLog(
                        fmt::format("[AM_WebConnect] request {}: exception while handling curl transfer: {}",
                                    id, e.what()));
                }
            }
            else
                code = status == 404 ? kFileNotFound : kServerUnavailable;
        }
        else
        {
            logCurlError("transfer", result,
                         transfer->error[0] ? transfer->error : curl_easy_strerror(result), id);
        }
        complete(id, code, std::move(body));
        // The handle must leave the multi before it is cleaned up, and be cleaned up before the
        // Transfer goes, since curl holds pointers to its error buffer and write data.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        transfers.erase(id);
        markReleased(id);
    }

    void run()
    {
        std::unordered_map<uint64_t, std::unique_ptr<Transfer>> transfers;
        for (;;)
        {
            // An exception must not end the thread (and the process with it); the next round
            // carries on with the transfers that are still running.
            try
            {
                if (!step(transfers)) break;
            }
            catch (const std::exception& e)
            {
                webLog(fmt::format("[AM_WebConnect] exception in the transfer thread: {}", e.what()));
            }
        }
        // Transfers still running at stop are dropped here without a completion, so the multi
        // handle is empty when the destructor cleans it up.
        for (auto& [id, transfer] : transfers)
        {
            curl_multi_remove_handle(multi, transfer->easy);
            curl_easy_cleanup(transfer->easy);
            markReleased(id);
        }
    }

    // One round of the worker: start and drop what the GUI thread asked for, drive the
    // transfers, finish those that are done and wait for more. False once asked to stop.
    bool step(std::unordered_map<uint64_t, std::unique_ptr<Transfer>>& transfers)
    {
        std::vector<uint64_t> starts;
        std::vector<uint64_t> detaches;
        {
            std::lock_guard lock(mutex);
            if (stop) return false;
            // Swapping empties the shared lists in a short lock, so callers are not blocked while
            // curl works.
            starts.swap(toStart);
            detaches.swap(toDetach);
        }
        for (uint64_t id : starts)
        {
            std::string url;
            {
                std::lock_guard lock(mutex);
                auto it = table.find(id);
                // The entry may have been cancelled, and even erased, between the request and this
                // round.
                if (it == table.end() || it->second->completed || shuttingDown) continue;
                url = it->second->url;
            }
            auto transfer = makeTransfer(id, url);
            if (!transfer)
            {
                complete(id, kNoConnection, nullptr);
                continue;
            }
            bool keep = false;
            {
                std::lock_guard lock(mutex);
                auto it = table.find(id);
                // Checked again because the mutex was free while the transfer was being built.
                // Clearing released under the same lock means that a cancel from now on puts the
                // id in toDetach.
                if (it != table.end() && !it->second->completed && !shuttingDown)
                {
                    it->second->released = false;
                    keep = true;
                }
            }
            if (!keep)
            {
                curl_easy_cleanup(transfer->easy);
                continue;
            }
            const CURLMcode mc = curl_multi_add_handle(multi, transfer->easy);
            if (mc != CURLM_OK)
            {
                logCurlError("curl_multi_add_handle", mc, curl_multi_strerror(mc), id);
                curl_easy_cleanup(transfer->easy);
                // Released is still false here, so complete() also queues a detach; the next round
                // finds no transfer for it and just marks it released again, which changes
                // nothing.
                complete(id, kNoConnection, nullptr);
                markReleased(id);
                continue;
            }
            transfers.emplace(id, std::move(transfer));
        }
        for (uint64_t id : detaches)
        {
            auto it = transfers.find(id);
            // The transfer may already be gone, because finish() also queues a detach through
            // complete() and then removes the transfer itself.
            if (it != transfers.end())
            {
                curl_multi_remove_handle(multi, it->second->easy);
                curl_easy_cleanup(it->second->easy);
                transfers.erase(it);
            }
            markReleased(id);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        {
            // The result is passed by value, since curl invalidates the message once the handle is
            // removed from the multi.
            if (msg->msg == CURLMSG_DONE) finish(transfers, msg->easy_handle, msg->data.result);
        }
        // Sleeps until there is socket activity, a curl timeout or a wake-up, for at most 1000 ms.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        return true;
    }
};

CurlServiceImpl::CurlServiceImpl(CompletionQueue& queue, CurlSettings settings)
    : state_(std::make_shared<State>(queue, std::move(settings)))
{
    static CurlGlobal global;
    // A weak pointer to the state can only be made once the shared_ptr exists, so it is set here,
    // before any delivery can be queued.
    state_->self = state_;
    state_->multi = curl_multi_init();
    // Without a multi handle no worker starts, and each request with an acceptable URL then
    // completes with kNoConnection.
    if (!state_->multi)
    {
        logCurlError("curl_multi_init", CURLM_INTERNAL_ERROR, nullptr, 0);
        return;
    }
    // A raw pointer is enough because the destructor joins the thread before state_ is released.
    State* state = state_.get();
    state_->worker = std::thread([state] { state->run(); });
}

// Pending callbacks are dropped, not called. Entries with a running transfer stay in the table
// until the worker releases them.
CurlServiceImpl::~CurlServiceImpl()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->shuttingDown = true;
        state_->stop = true;
        for (auto& [id, entry] : state_->table)
        {
            entry->callback = nullptr;
            entry->completed = true;
            entry->delivered = true;
        }
        state_->purgeLocked();
    }
    state_->wake();
    // The join must come before the multi cleanup, because the worker uses the handle until it
    // leaves run().
    if (state_->worker.joinable()) state_->worker.join();
    if (state_->multi) curl_multi_cleanup(state_->multi);
    state_->multi = nullptr;
}

// The entry is registered before the URL is checked, so an invalid URL is also reported through
// the queue, not as a special return value. The callback is posted to the queue, not called
// directly from here.
uint64_t CurlServiceImpl::request(std::string_view url, Completion completion)
{
    uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        auto entry = std::make_unique<State::Entry>();
        entry->id = id;
        entry->callback = std::move(completion);
        state_->table.emplace(id, std::move(entry));
    }
    if (!acceptURL(url))
    {
        webLog(fmt::format("[AM_WebConnect] request {}: invalid URL", id));
        state_->complete(id, kInvalidURL, nullptr);
        return id;
    }
    if (!state_->multi)
    {
        state_->complete(id, kNoConnection, nullptr);
        return id;
    }
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->table.find(id);
        // Another thread may have cancelled the id since the first lock. The entry can then be
        // gone; the id is queued anyway and the worker skips it.
        if (it != state_->table.end()) it->second->url.assign(url);
        state_->toStart.push_back(id);
    }
    state_->wake();
    return id;
}

// False means the id is unknown or already has an outcome, even one whose callback has not run
// yet; that callback then gets the earlier result. A successful cancel still calls back, with
// kCancelled.
bool CurlServiceImpl::cancel(uint64_t id)
{
    return state_->complete(id, kCancelled, nullptr);
}

uint64_t CurlServiceImpl::cancelAll()
{
    // Ids are collected first because complete() takes the mutex itself and may erase entries,
    // which would break the loop over the table.
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->shuttingDown) return 0;
        for (const auto& [id, entry] : state_->table)
            if (!entry->completed) ids.push_back(id);
    }
    uint64_t cancelled = 0;
    // Counts only the requests this call really cancelled; one that finished after the list was
    // made adds 0.
    for (uint64_t id : ids)
        cancelled += state_->complete(id, kCancelled, nullptr) ? 1 : 0;
    return cancelled;
}

} // namespace AM::Web::Detail
