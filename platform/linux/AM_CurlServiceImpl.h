#pragma once

// libcurl half of the editor's web client. One worker thread drives a curl multi handle
// for all requests of one editor; `request`, `cancel`, `cancelAll` and the destructor are
// called on the GUI thread. The worker never runs a completion: it posts a delivery task
// to the completion queue, and the task runs the completion on the thread that drains it.
//
// Only HTTPS is spoken, the peer and host are always verified, redirects are never
// followed, and every transfer is bounded by time-outs and a body size limit, so a stalled
// or hostile server cannot hold a request or memory for ever.

#include "platform/AM_WebClient.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace AM::Web::Detail
{

struct CurlSettings
{
    // PEM bundle of the certificate authorities to trust; empty uses the system store.
    std::string caFile;
    std::chrono::milliseconds connectTimeout{15000};
    // Whole transfer, from start to the last body byte.
    std::chrono::milliseconds totalTimeout{60000};
    // A body that grows past this many bytes ends the request with code 4.
    std::size_t maxResponseBytes = std::size_t{8} << 20;
};

class CurlServiceImpl final : public ServiceImpl
{
public:
    explicit CurlServiceImpl(CompletionQueue& queue, CurlSettings settings = {});
    // Blocks until the worker has let go of every transfer; no completion runs afterwards.
    ~CurlServiceImpl() override;

    CurlServiceImpl(const CurlServiceImpl&) = delete;
    CurlServiceImpl& operator=(const CurlServiceImpl&) = delete;

    uint64_t request(std::string_view url, Completion completion) override;
    bool cancel(uint64_t id) override;
    uint64_t cancelAll() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace AM::Web::Detail
