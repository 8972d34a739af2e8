/*
 * Tests fetching a JSON document together with a detached signature, served at the same path plus
 * ".sig", and accepting it only if the signature fits the configured public key. A local TLS
 * server supplies both routes, a freshly made key pair signs the bodies, and the completion queue
 * is pumped by the test until the callback has run. The strict Base64 decoder that the signature
 * text depends on has a table of its own.
 */
#include "platform/AM_SignedRequest.h"

#include "platform/linux/AM_CurlServiceImpl.h"

#include "TestTlsServer.h"
#include "WebTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

using namespace AM::Web;
using sarvo_test::pumpUntil;
using sarvo_test::Route;
using sarvo_test::TlsServer;

namespace
{

std::string base64(const std::string& bytes)
{
    // The length libsodium reports includes the terminating zero: 3 bytes give 5, for 4 characters
    // and the terminator. The last resize drops that terminator, which would otherwise be sent as
    // part of the body.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

// Made anew for every test object, so no signature here can match a key built into the program.
// The secret key stays inside; tests use sign() and publicKey.
struct KeyPair
{
    PublicKey publicKey{};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES] = {};

    KeyPair()
    {
        // sodium_init returns 1 when the library is already initialised, so just a negative result
        // is an error.
        if (sodium_init() < 0) throw std::runtime_error("sodium");
        crypto_sign_keypair(publicKey.data(), secretKey);
    }

    std::string sign(const std::string& message) const
    {
        // A raw signature may contain zero bytes, so it is kept by length and not as a C string.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secretKey);
        return signature;
    }
};

} // namespace

TEST(DecodeBase64, Table)
{
    // Beyond wrong lengths and misplaced padding, unused bits must be zero: "YQ==" ends in Q (16,
    // 010000), whose low four bits are spare, while R (17, 010001) sets one of them and is
    // refused. "YWJ=" fails likewise, as J (9, 001001) leaves a one in its two spare bits. The URL
    // alphabet with '-' and '_' is refused too.
    struct Case
    {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},    {"YQ==", "a"},          {"YWI=", "ab"},
        {"YWJj", "abc"},        {"YWJjZA==", "abcd"},   {"+/+/", "\xfb\xff\xbf"},
        {"YR==", std::nullopt}, {"YWJ=", std::nullopt}, {"YQ=", std::nullopt},
        {"Y===", std::nullopt}, {"=YWJ", std::nullopt}, {"YQ==YWJj", std::nullopt},
        {"YW=j", std::nullopt}, {"YW J", std::nullopt}, {"YWJj\n", std::nullopt},
        {"YQ", std::nullopt},   {"-_-_", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeBase64(c.text), c.bytes) << '"' << c.text << '"';
}

class SignedRequestTest : public ::testing::Test
{
protected:
    // The initial code is an error and calls starts at 0, so a callback that never ran cannot pass
    // for a success.
    struct Result
    {
        uint64_t id = 0;
        ErrorCode code = kUnknownError;
        Document document;
        int calls = 0;
    };

    // The service is handed the fixture's queue, which outlives it because the services are locals
    // of the test bodies. The CA file makes the test server's certificate acceptable.
    Service makeService(const PublicKey& key)
    {
        Detail::CurlSettings settings;
        settings.caFile = server.caFile().string();
        settings.totalTimeout = std::chrono::milliseconds(30000);
        return Service(std::make_unique<Detail::CurlServiceImpl>(queue, settings), Service::Settings{key});
    }

    // The callback writes to a local by reference, so this must not return before the request is
    // finished; hence the wait for both a call and an empty pending count. The id passed to the
    // callback must be the one returned at the start.
    Result fetch(Service& service, const std::string& path)
    {
        Result result;
        const uint64_t id = service.sendSignedRequest(server.url(path),
                                                      [&](uint64_t i, ErrorCode c, Document d)
                                                      {
                                                          result.id = i;
                                                          result.code = c;
                                                          result.document = std::move(d);
                                                          ++result.calls;
                                                      });
        EXPECT_TRUE(pumpUntil(queue, [&] { return result.calls > 0 && service.pendingCount() == 0; }));
        EXPECT_EQ(result.id, id);
        return result;
    }

    void serve(const std::string& path, const std::string& body, const std::string& signatureText)
    {
        server.setRoute(path, {200, body, {}, true, false});
        server.setRoute(path + ".sig", {200, signatureText, {}, true, false});
    }

    TlsServer server;
    CompletionQueue queue;
    KeyPair keys;
};

TEST_F(SignedRequestTest, OutcomeTable)
{
    const std::string document = R"({"products":[{"id":"SarvoPro","version":"1.0.1"}]})";
    const std::string signature = base64(keys.sign(document));
    std::string changed = document;
    // Turns the 'r' of "products" into 's'. The text is still valid JSON, so nothing but the
    // signature check can refuse it.
    changed[3] ^= 0x01;
    const std::string notJson = "<html>maintenance</html>";
    std::string shortSig = keys.sign(document);
    // 63 bytes still encode to well-formed Base64, so this reaches the check of the signature's
    // length; the "/long.json" case does the same with 65.
    shortSig.pop_back();
    std::string flipped = keys.sign(document);
    flipped[10] ^= 0x40;

    serve("/plain.json", document, signature);
    // One line ending after the signature, LF or CRLF, is tolerated. A second newline or a
    // trailing space is not.
    serve("/lf.json", document, signature + "\n");
    serve("/crlf.json", document, signature + "\r\n");
    serve("/twolines.json", document, signature + "\n\n");
    serve("/blank.json", document, signature + " ");
    // 64 bytes encode to 88 characters ending in "==", so this leaves 87 with a single '='.
    serve("/nopad.json", document, signature.substr(0, signature.size() - 1));
    serve("/changed.json", changed, signature);
    serve("/badsig.json", document, base64(flipped));
    serve("/garbage.json", document, "not base64 at all!");
    serve("/short.json", document, base64(shortSig));
    serve("/long.json", document, base64(keys.sign(document) + "x"));
    // Correctly signed, so it passes verification and must fail afterwards as a document:
    // kInvalidDocument, not kSignatureFailed.
    serve("/html.json", notJson, base64(keys.sign(notJson)));
    // One half of the pair is absent in these two routes; whichever it is, the outcome is
    // kFileNotFound.
    server.setRoute("/nosig.json", {200, document, {}, true, false});
    server.setRoute("/gone.json.sig", {200, signature, {}, true, false});

    struct Case
    {
        const char* path;
        ErrorCode code;
    } cases[] = {
        {"/plain.json", kSuccess},
        {"/lf.json", kSuccess},
        {"/crlf.json", kSuccess},
        {"/twolines.json", kSignatureFailed},
        {"/blank.json", kSignatureFailed},
        {"/nopad.json", kSignatureFailed},
        {"/changed.json", kSignatureFailed},
        {"/badsig.json", kSignatureFailed},
        {"/garbage.json", kSignatureFailed},
        {"/short.json", kSignatureFailed},
        {"/long.json", kSignatureFailed},
        {"/html.json", kInvalidDocument},
        {"/nosig.json", kFileNotFound},
        {"/gone.json", kFileNotFound},
    };
    auto service = makeService(keys.publicKey);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const Result result = fetch(service, c.path);
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.code, c.code);
        // A document is handed over on success and in no other case, so a caller can't pick up
        // unverified content.
        EXPECT_EQ(result.document != nullptr, c.code == kSuccess);
        if (result.document)
        {
            EXPECT_EQ((*result.document)["products"][0]["version"], "1.0.1");
        }
    }
    queue.drain();
}

TEST_F(SignedRequestTest, OnlyTheConfiguredKeyVerifies)
{
    const std::string document = R"({"products":[]})";
    serve("/v.json", document, base64(keys.sign(document)));
    // The same route fails with the default key and succeeds with the test's own, which shows that
    // the key in the settings decides.
    auto builtIn = makeService(kDefaultUpdatePublicKey);
    EXPECT_EQ(fetch(builtIn, "/v.json").code, kSignatureFailed);
    auto configured = makeService(keys.publicKey);
    EXPECT_EQ(fetch(configured, "/v.json").code, kSuccess);
}

TEST_F(SignedRequestTest, InvalidUrlReportsOnceWithTheDocumentId)
{
    auto service = makeService(keys.publicKey);
    Result result;
    // Plain http is refused, yet the caller still learns of it through the callback, with the id
    // this call returned.
    const uint64_t id = service.sendSignedRequest("http://127.0.0.1/v.json",
                                                  [&](uint64_t i, ErrorCode c, Document d) {
                                                      // The braces are evaluated before the assignment, so
                                                      // result.calls + 1 counts on from the old value and
                                                      // a second call would show as 2.
                                                      result = {i, c, std::move(d), result.calls + 1};
                                                  });
    ASSERT_TRUE(pumpUntil(queue, [&] { return result.calls > 0; }));
    // Lets a surplus completion arrive before the calls are counted.
    queue.drain();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.id, id);
    EXPECT_EQ(result.code, kInvalidURL);
    EXPECT_EQ(service.pendingCount(), 0u);
}
