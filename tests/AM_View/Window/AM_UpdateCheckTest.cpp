/*
 * Exercises the update check from its pure helpers up to a full request. The first tests feed
 * version texts, product names and parsed documents straight to the parsing and decision
 * functions. The fixture then signs a document with a fresh key, serves it over local TLS and lets
 * a checker fetch it through a real curl service, with answers arriving when the test polls. One
 * flag, shared by the whole process, allows a single check, so tests that depend on it reset it
 * before and after.
 */
#include "AM_View/Window/AM_UpdateCheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <chrono>
#include <thread>

#include "platform/TestTlsServer.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "platform/linux/AM_CurlServiceImpl.h"
#include "tests/support/LogCapture.h"

using namespace AM_UpdateCheck;

// A version packs three parts of 0 to 255 into one integer, major first: "1.2.3" is 1 * 65536 + 2
// * 256 + 3 = 66051. Leading zeros are accepted; a missing, extra, empty, signed or space-padded
// part gives no value, as does 256, which would spill into the next part.
TEST(UpdateCheck, VersionTexts)
{
    const struct
    {
        const char* text;
        std::optional<std::int32_t> value;
    } table[] = {
        {"0.9.0", 2304},         {"0.9.1", 2305},        {"1.0.0", 65536},      {"255.255.255", 16777215},
        {"01.2.3", 66051},       {"0.10", std::nullopt}, {"1.2.256", std::nullopt}, {"1.2.3.4", std::nullopt},
        {"", std::nullopt},      {"1..2", std::nullopt}, {"1.2.", std::nullopt}, {" 1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt}, {"1.-2.3", std::nullopt}, {"a.b.c", std::nullopt},
    };
    for (const auto& row : table)
        EXPECT_EQ(parseVersion(row.text), row.value) << '"' << row.text << '"';
}

// Keys keep only ASCII letters, lowercased, and digits, so spelling variants of a product compare
// equal. Both bytes of the UTF-8 umlaut are dropped, and a name without usable characters yields
// an empty key.
TEST(UpdateCheck, ProductKeys)
{
    EXPECT_EQ(productKey("Sarvo Pro"), "sarvopro");
    EXPECT_EQ(productKey("Sarvo-Pro"), "sarvopro");
    EXPECT_EQ(productKey("\xc3\x9cn 9"), "n9");
    EXPECT_EQ(productKey("--"), "");
}

TEST(UpdateCheck, DocumentDecisions)
{
    // Packed this is 2304. The row with 0.8.200 packs to 2248, so a large last part does not make
    // an older minor version look newer.
    const std::int32_t own = version(0, 9, 0);
    const struct
    {
        // A nonzero code picks the log line without a document; zero with no document is reported
        // as a missing file.
        std::int32_t code;
        const char* document; // nullptr: none
        const char* log;
        // Empty in every row but the one that finds a newer version: a page is handed out only
        // together with an update, even if the document names a valid one.
        const char* page;
    } table[] = {
        {0, R"({"products":[{"id":"Sarvo-Pro","version":"0.9.1","page":"https://x.example/u"}]})",
         "[Update Check]: New version found.", "https://x.example/u"},
        {0, R"({"products":[1,"x",{"id":7},{"id":"Other","version":"9.9.9"},{"id":"SARVOPRO","version":"0.9.0"}]})",
         "[Update Check]: No update needed.", ""},
        {0, R"({"products":[{"id":"sarvopro","version":"0.8.200","page":"https://x.example/u"}]})",
         "[Update Check]: No update needed.", ""},
        {0, R"({"products":[{"id":"sarvopro","version":"0.10"}]})", "[Update Check]: Failed: version not found.", ""},
        {0, R"({"products":[{"id":"sarvopro","version":"1.2.3.4"}]})", "[Update Check]: Failed: version not found.", ""},
        {0, R"({"products":[{"id":"sarvopro","version":1}]})", "[Update Check]: Failed: version not found.", ""},
        {0, R"({"products":[{"id":"sarvopro","version":"1.0.0","page":"http://x.example/u"}]})",
         "[Update Check]: Failed: website not found.", ""},
        {0, R"({"products":[{"id":"sarvopro","version":"1.0.0","page":"https://"}]})",
         "[Update Check]: Failed: website not found.", ""},
        {0, R"({"products":[{"id":"sarvopro","version":"1.0.0"}]})", "[Update Check]: Failed: website not found.", ""},
        {0, R"({"products":{"id":"sarvopro"}})", "[Update Check]: Failed: product not found.", ""},
        {0, R"({"items":[]})", "[Update Check]: Failed: product not found.", ""},
        {0, R"([1,2])", "[Update Check]: Failed: product not found.", ""},
        {0, R"({"products":[{"id":"sarvo"}]})", "[Update Check]: Failed: product not found.", ""},
        {0, nullptr, "[Update Check]: Failed: file not found.", ""},
        {9, nullptr, "[Update Check]: Failed: signature verification failed.", ""},
        {4, nullptr, "[Update Check]: Failed: no Internet connection.", ""},
        {77, nullptr, "[Update Check]: Failed: unknown error.", ""},
    };
    for (const auto& row : table)
    {
        const nlohmann::json document = row.document ? nlohmann::json::parse(row.document) : nlohmann::json();
        // Null and an empty JSON value are different inputs, so the placeholder made for a row
        // without a document is never passed on.
        const Outcome o = evaluate(row.code, row.document ? &document : nullptr, "sarvopro", own);
        EXPECT_EQ(o.logLine, row.log) << (row.document ? row.document : "no document");
        EXPECT_EQ(o.page, row.page);
        EXPECT_EQ(o.newer, *row.page != 0);
    }
}

namespace
{
std::string base64(const std::string& bytes)
{
    // The length from sodium counts the terminating NUL: a 64-byte signature needs 89 bytes for 88
    // characters. The NUL is cut off below so that it is not served as part of the signature.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}
} // namespace

// Editors of one process against the local update server.
class UpdateCheckServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // sodium_init returns 1 when an earlier call already initialised the library, so only a
        // negative result is a failure.
        ASSERT_GE(sodium_init(), 0);
        // The pair must exist before serve() signs with the secret half and before openEditor()
        // copies the public half into the service settings.
        crypto_sign_keypair(publicKey.data(), secretKey);
        resetProcessCheckForTesting();
        serve(R"({"products":[{"id":"SarvoPro","version":"1.0.1","page":"https://ostra.example/sarvopro/update"}]})");
        settings.updateHost = server.url("");
    }
    void TearDown() override { resetProcessCheckForTesting(); }

    // Signs the exact bytes that are served and replaces both routes together, so document and
    // signature always match. A test that wants another document calls this again before starting
    // its check.
    void serve(const std::string& document)
    {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(document.data()), document.size(), secretKey);
        server.setRoute(Settings::kDocumentPath, {200, document, {}, true, false});
        server.setRoute(std::string(Settings::kDocumentPath) + ".sig", {200, base64(signature), {}, true, false});
    }

    // One editor's checker over the web-service state of its own runtime record.
    struct Editor
    {
        // Declared before the checker so that it is destroyed after it: the checker closes this
        // record's completion queue when it goes away.
        AM_ViewRuntime runtime;
        std::unique_ptr<Checker> checker;
        std::vector<Outcome> outcomes;
    };
    std::unique_ptr<Editor> openEditor()
    {
        auto e = std::make_unique<Editor>();
        AM::Web::Detail::CurlSettings curl;
        // Lets curl accept the certificate of the local test server.
        curl.caFile = server.caFile().string();
        AM_ViewWebState& web = e->runtime.web;
        web.service = std::make_unique<AM::Web::Service>(
            std::make_unique<AM::Web::Detail::CurlServiceImpl>(web.completions, curl),
            AM::Web::Service::Settings{publicKey});
        e->checker = std::make_unique<Checker>(web, settings);
        return e;
    }
    bool start(Editor& e, const char* preference)
    {
        // The callback keeps a reference to the editor, which stays valid because openEditor()
        // puts each one on the heap. The running version is 1.0.0, so the default document's 1.0.1
        // counts as newer.
        return e.checker->start(preference, "Sarvo Pro", version(1, 0, 0),
                                [&e](const Outcome& o) { e.outcomes.push_back(o); });
    }
    // Waits about 30 seconds at most and does not fail on a timeout, so callers must check the
    // number of outcomes themselves.
    static void pumpUntilDone(Editor& e)
    {
        for (int i = 0; i < 3000 && e.checker->isPending(); ++i)
        {
            e.checker->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        e.checker->poll();
    }
    std::size_t documentRequests() const
    {
        std::size_t n = 0;
        // The exact comparison leaves out requests for the ".sig" path, which belong to the same
        // check.
        for (const std::string& r : server.requests())
            if (r == Settings::kDocumentPath) ++n;
        return n;
    }

    sarvo_test::TlsServer server;
    Settings settings;
    AM::Web::PublicKey publicKey{};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES] = {};
};

TEST_F(UpdateCheckServer, OffSendsNothingOnSendsOnceForTheProcess)
{
    TestLogCapture log;
    auto first = openEditor();
    // These refused starts must not use up the process's one check, or the "On" below would be
    // turned down.
    EXPECT_FALSE(start(*first, "Off"));
    EXPECT_FALSE(start(*first, nullptr));
    EXPECT_FALSE(start(*first, "on")) << "only the exact value";
    EXPECT_TRUE(start(*first, "On"));
    auto second = openEditor();
    EXPECT_FALSE(start(*second, "On")) << "the process asked already";
    pumpUntilDone(*first);
    ASSERT_EQ(first->outcomes.size(), 1u);
    EXPECT_TRUE(first->outcomes[0].newer);
    EXPECT_EQ(first->outcomes[0].page, "https://ostra.example/sarvopro/update");
    EXPECT_TRUE(second->outcomes.empty());
    EXPECT_EQ(documentRequests(), 1u);
    EXPECT_EQ(log.countEqual("[Update Check]: New version found."), 1);
    // Off and on again in the same process asks nothing more.
    EXPECT_FALSE(start(*first, "On"));
    EXPECT_EQ(documentRequests(), 1u);
}

TEST_F(UpdateCheckServer, PlainWebPageIsRefused)
{
    // Correctly signed and newer than 1.0.0, so the http page alone is what turns the answer into
    // a failure.
    serve(R"({"products":[{"id":"sarvopro","version":"2.0.0","page":"http://ostra.example/update"}]})");
    TestLogCapture log;
    auto editor = openEditor();
    ASSERT_TRUE(start(*editor, "On"));
    pumpUntilDone(*editor);
    ASSERT_EQ(editor->outcomes.size(), 1u);
    EXPECT_FALSE(editor->outcomes[0].newer);
    EXPECT_EQ(log.countEqual("[Update Check]: Failed: website not found."), 1);
}

TEST_F(UpdateCheckServer, EditorClosedBeforeTheAnswerDropsIt)
{
    server.setRoute(Settings::kDocumentPath, {200, "", {}, true, true}); // never answers
    auto editor = openEditor();
    ASSERT_TRUE(start(*editor, "On"));
    editor->checker->close();
    // poll() returns how many completions it ran; zero shows that nothing was delivered after the
    // close.
    EXPECT_EQ(editor->checker->poll(), 0u);
    EXPECT_TRUE(editor->outcomes.empty());
}

// Every view manager's runtime record holds the web-service state from its construction:
// an open completion queue and no service until an editor installs one. The checker
// drains that queue and closes it for good when the editor closes.
TEST(UpdateCheckState, TheViewManagersRuntimeHoldsTheStateTheCheckerUses)
{
    resetProcessCheckForTesting();
    AM_ViewMan vm;
    AM_ViewWebState& web = vm.getRuntime().web;
    EXPECT_FALSE(web.completions.isClosed());
    EXPECT_EQ(web.service, nullptr);
    {
        // The inner scope ends the checker's life before the queue is examined again.
        Checker checker(web);
        EXPECT_FALSE(checker.start("On", "Sarvo Pro", version(1, 0, 0), {})) << "no service installed";
        // Claiming succeeds only while the flag is free, and takes it, hence the reset at the end
        // of the test.
        EXPECT_TRUE(claimProcessCheck()) << "a check without a service leaves the process flag";
        bool ran = false;
        web.completions.post([&ran] { ran = true; });
        EXPECT_EQ(checker.poll(), 1u);
        EXPECT_TRUE(ran);
    }
    EXPECT_TRUE(web.completions.isClosed()) << "late answers of a closed editor are dropped";
    EXPECT_FALSE(web.completions.post([] {}));
    resetProcessCheckForTesting();
}
