#include "platform/linux/AM_CurlServiceImpl.h"

#include "TestTlsServer.h"
#include "WebTestSupport.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace AM::Web;
using AM::Web::Detail::CurlServiceImpl;
using AM::Web::Detail::CurlSettings;
using sarvo_test::pumpUntil;
using sarvo_test::Route;
using sarvo_test::TlsServer;

namespace
{

struct Outcome
{
    uint64_t id = 0;
    ErrorCode code = kUnknownError;
    std::optional<std::string> body;
    int calls = 0;
};

Detail::Completion recordInto(Outcome& outcome)
{
    return [&outcome](uint64_t id, ErrorCode code, Detail::Body body)
    {
        outcome.id = id;
        outcome.code = code;
        if (body) outcome.body = *body;
        ++outcome.calls;
    };
}

CurlSettings trusting(const TlsServer& server)
{
    CurlSettings settings;
    settings.caFile = server.caFile().string();
    settings.connectTimeout = std::chrono::milliseconds(2000);
    settings.totalTimeout = std::chrono::milliseconds(30000);
    settings.maxResponseBytes = 1000;
    return settings;
}

class CurlServiceImplTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.setRoute("/doc", {200, "{\"a\":1}", {}, true, false});
        server.setRoute("/", {200, "root", {}, true, false});
        server.setRoute("/empty", {200, "", {}, true, false});
        server.setRoute("/error", {500, "broken", {}, true, false});
        server.setRoute("/moved", {302, "", {"Location: " + server.url("/doc")}, true, false});
        server.setRoute("/big", {200, std::string(1001, 'x'), {}, true, false});
        server.setRoute("/bigstream", {200, std::string(5000, 'y'), {}, false, false});
        server.setRoute("/limit", {200, std::string(1000, 'z'), {}, false, false});
        server.setRoute("/hang", {200, "", {}, true, true});
    }

    TlsServer server;
    CompletionQueue queue;
};

} // namespace

TEST_F(CurlServiceImplTest, OutcomeTable)
{
    const std::string port = std::to_string(server.port());
    struct Case
    {
        std::string url;
        ErrorCode code;
        std::optional<std::string> body;
    } cases[] = {
        {server.url("/doc"), kSuccess, "{\"a\":1}"},
        {server.url(""), kSuccess, "root"},
        {server.url("/empty"), kSuccess, ""},
        {server.url("/limit"), kSuccess, std::string(1000, 'z')},
        {"http://127.0.0.1:" + port + "/doc", kInvalidURL, std::nullopt},
        {"https://user:secret@127.0.0.1:" + port + "/doc", kInvalidURL, std::nullopt},
        {"https://user@127.0.0.1:" + port + "/doc", kInvalidURL, std::nullopt},
        {"", kInvalidURL, std::nullopt},
        {"https:///doc", kInvalidURL, std::nullopt},
        {std::string("https://127.0.0.1/\xff"), kInvalidURL, std::nullopt},
        {server.url("/missing"), kFileNotFound, std::nullopt},
        {server.url("/error"), kServerUnavailable, std::nullopt},
        {server.url("/moved"), kServerUnavailable, std::nullopt},
        {server.url("/big"), kNoConnection, std::nullopt},
        {server.url("/bigstream"), kNoConnection, std::nullopt},
    };
    CurlServiceImpl client(queue, trusting(server));
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<uint64_t> ids;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ids.push_back(client.request(cases[i].url, recordInto(outcomes[i])));

    // A server that never answers ends with the transfer time-out.
    CurlSettings impatient = trusting(server);
    impatient.totalTimeout = std::chrono::milliseconds(300);
    CurlServiceImpl shortClient(queue, impatient);
    Outcome stalled;
    shortClient.request(server.url("/hang"), recordInto(stalled));
    // Every id is fresh, invalid URLs included.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], i + 1);
    ASSERT_TRUE(pumpUntil(queue,
                          [&] {
                              return std::all_of(outcomes.begin(), outcomes.end(),
                                                 [](const Outcome& o) { return o.calls > 0; });
                          }));
    queue.drain();
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].url);
        EXPECT_EQ(outcomes[i].calls, 1);
        EXPECT_EQ(outcomes[i].id, ids[i]);
        EXPECT_EQ(outcomes[i].code, cases[i].code);
        EXPECT_EQ(outcomes[i].body, cases[i].body);
    }
    const auto seen = server.requests();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "/"), seen.end()) << "a URL without a path asks for /";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "/doc"), 1) << "the redirect must not be followed";
}

namespace
{
std::string gCurlLog;
void captureLog(const char* piece)
{
    gCurlLog += piece;
}
} // namespace

TEST_F(CurlServiceImplTest, InvalidUrlIsLoggedOnce)
{
    AM_STD::LogTesting::reset("");
    const auto previous = AM_STD::LogTesting::setDebuggerSink(&captureLog);
    gCurlLog.clear();
    {
        CurlServiceImpl client(queue, trusting(server));
        Outcome first, second;
        client.request(server.url("/doc"), recordInto(first));
        const uint64_t id = client.request("ftp://127.0.0.1/doc", recordInto(second));
        ASSERT_TRUE(pumpUntil(queue, [&] { return first.calls > 0 && second.calls > 0; }));
        EXPECT_EQ(second.code, kInvalidURL);
        EXPECT_EQ(gCurlLog.find("invalid URL"), gCurlLog.rfind("invalid URL")) << "one line only";
        EXPECT_NE(gCurlLog.find("[AM_WebConnect] request " + std::to_string(id) + ": invalid URL"),
                  std::string::npos)
            << gCurlLog;
        EXPECT_EQ(gCurlLog.find("request 1:"), std::string::npos) << "a good request logs nothing";
    }
    AM_STD::LogTesting::setDebuggerSink(previous);
}

TEST_F(CurlServiceImplTest, UntrustedCertificateIsRefused)
{
    CurlSettings settings;
    settings.totalTimeout = std::chrono::milliseconds(3000);
    CurlServiceImpl client(queue, settings);
    Outcome outcome;
    client.request(server.url("/doc"), recordInto(outcome));
    ASSERT_TRUE(pumpUntil(queue, [&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.code, kNoConnection);
    EXPECT_FALSE(outcome.body);
}

TEST_F(CurlServiceImplTest, CancelDeliversCancelledOnce)
{
    CurlSettings settings = trusting(server);
    settings.totalTimeout = std::chrono::milliseconds(20000);
    CurlServiceImpl client(queue, settings);
    Outcome hanging, other, finished;
    const uint64_t doneId = client.request(server.url("/doc"), recordInto(finished));
    ASSERT_TRUE(pumpUntil(queue, [&] { return finished.calls > 0; }));
    EXPECT_FALSE(client.cancel(doneId)) << "a finished request";
    EXPECT_FALSE(client.cancel(12345)) << "an id that names nothing";

    const uint64_t hangId = client.request(server.url("/hang"), recordInto(hanging));
    client.request(server.url("/hang"), recordInto(other));
    // Let the transfer reach the server before it is cancelled.
    ASSERT_TRUE(pumpUntil(queue,
                          [&]
                          {
                              const auto seen = server.requests();
                              return std::count(seen.begin(), seen.end(), "/hang") == 2;
                          }));
    EXPECT_TRUE(client.cancel(hangId));
    EXPECT_FALSE(client.cancel(hangId));
    EXPECT_EQ(client.cancelAll(), 1u);
    EXPECT_EQ(client.cancelAll(), 0u);
    ASSERT_TRUE(pumpUntil(queue, [&] { return hanging.calls > 0 && other.calls > 0; }));
    queue.drain();
    EXPECT_EQ(hanging.calls, 1);
    EXPECT_EQ(hanging.code, kCancelled);
    EXPECT_FALSE(hanging.body);
    EXPECT_EQ(other.code, kCancelled);
    EXPECT_EQ(finished.code, kSuccess);
}

TEST_F(CurlServiceImplTest, ShutdownRunsNoCompletion)
{
    Outcome hanging, invalid;
    {
        CurlSettings settings = trusting(server);
        settings.totalTimeout = std::chrono::milliseconds(20000);
        CurlServiceImpl client(queue, settings);
        client.request(server.url("/hang"), recordInto(hanging));
        ASSERT_TRUE(pumpUntil(queue,
                              [&]
                              {
                                  const auto seen = server.requests();
                                  return std::count(seen.begin(), seen.end(), "/hang") == 1;
                              }));
        client.request("http://127.0.0.1/", recordInto(invalid));
    }
    // The invalid URL's delivery was queued before shutdown; it must not run either.
    queue.drain();
    EXPECT_EQ(hanging.calls, 0);
    EXPECT_EQ(invalid.calls, 0);
}

TEST_F(CurlServiceImplTest, ClosedQueueDropsDeliveries)
{
    CurlServiceImpl client(queue, trusting(server));
    queue.close();
    Outcome outcome;
    client.request("http://127.0.0.1/", recordInto(outcome));
    client.request(server.url("/doc"), recordInto(outcome));
    ASSERT_TRUE(pumpUntil(queue, [&] { return !server.requests().empty(); }));
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(outcome.calls, 0);
}
