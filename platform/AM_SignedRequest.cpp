/*
 * Fetches a JSON document and its detached signature as two downloads and reports one result for
 * the pair. Both download callbacks share one request record, and whichever arrival settles the
 * outcome runs the completion. A failed download settles it at once; otherwise the second body
 * triggers signature decoding, verification over the raw bytes and only then JSON parsing. The
 * callbacks hold the service's pending table weakly, so they don't keep it alive.
 */
#include "platform/AM_SignedRequest.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <mutex>
#include <unordered_map>

namespace AM::Web
{

const PublicKey kDefaultUpdatePublicKey = {0x72, 0xb7, 0x5e, 0x7a, 0x91, 0x5f, 0x32, 0x5f, 0x40, 0x62, 0x84,
                                           0xa1, 0xe8, 0x33, 0x6e, 0x58, 0x78, 0x7f, 0x9f, 0x34, 0x48, 0xef,
                                           0x5d, 0x82, 0x91, 0x16, 0x3f, 0x52, 0x94, 0xd9, 0x55, 0x49};

namespace
{

// Padding also gives -1, so the caller has to tell '=' from a foreign character itself.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

struct SignedRequest
{
    // The second slot stays zero: no signature verifies against it, and it keeps room for a
    // successor key.
    std::array<PublicKey, 2> keys{};
    SignedCompletion completion;
    uint64_t documentId = 0;
    uint64_t signatureId = 0;
    // Set under the mutex by the arrival that settles the request; a later one sees it and
    // returns.
    bool finished = false;
    Detail::Body documentBody;
    Detail::Body signatureBody;
    std::mutex mutex;
};

// Needs both bodies present and the request's mutex held by the caller.
ErrorCode verify(const SignedRequest& request, Document& document)
{
    std::string text = *request.signatureBody;
    // One trailing LF or CRLF is tolerated, because the decoder refuses any character outside its
    // alphabet.
    if (!text.empty() && text.back() == '\n')
    {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    const auto signature = decodeBase64(text);
    // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
    // one must stop here.
    if (!signature || signature->size() != crypto_sign_BYTES) return kSignatureFailed;
    const auto& body = *request.documentBody;
    bool verified = false;
    for (const auto& key : request.keys)
    {
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                        reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                                        key.data()) == 0)
        {
            verified = true;
            break;
        }
    }
    if (!verified) return kSignatureFailed;
    try
    {
        // Parsing comes after verification, so unsigned bytes never reach the parser. The flags
        // make malformed JSON throw and refuse comments.
        document = std::make_shared<const nlohmann::json>(nlohmann::json::parse(body, nullptr, true, false));
    }
    catch (const std::exception&)
    {
        return kInvalidDocument;
    }
    return kSuccess;
}

} // namespace

std::optional<std::string> decodeBase64(std::string_view text)
{
    // Whole groups of four keep the lookahead below in range. Empty text passes and decodes to an
    // empty string, not to no value.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4)
    {
        const bool last = at + 4 == text.size();
        const char c2 = text[at + 2];
        const char c3 = text[at + 3];
        const int v0 = base64Value(text[at]);
        const int v1 = base64Value(text[at + 1]);
        const int v2 = base64Value(c2);
        const int v3 = base64Value(c3);
        if (v0 < 0 || v1 < 0) return std::nullopt;
        if ((v2 < 0 && c2 != '=') || (v3 < 0 && c3 != '=')) return std::nullopt;
        if (v2 >= 0 && v3 >= 0)
        {
            const uint32_t value =
                (uint32_t(v0) << 18) | (uint32_t(v1) << 12) | (uint32_t(v2) << 6) | uint32_t(v3);
            out.push_back(char(value >> 16));
            out.push_back(char((value >> 8) & 0xff));
            out.push_back(char(value & 0xff));
            continue;
        }
        // Padding may only stand in the final group.
        if (!last) return std::nullopt;
        if (c2 == '=' && c3 == '=')
        {
            // The low four bits of the second digit belong to no byte and must be zero. "QQ=="
            // gives 16 * 4 + 16 / 16 = 65, 'A'; "QR==" has 17 there and is refused.
            if (v1 & 0x0f) return std::nullopt;
            out.push_back(char(v0 * 4 + v1 / 16));
            break;
        }
        if (c2 != '=' && c3 == '=')
        {
            // Here two bits are left over. "QUI=" has digits 16, 20, 8 and gives 65 and (320 + 2)
            // & 0xff = 66, "AB".
            if (v2 & 0x03) return std::nullopt;
            out.push_back(char(v0 * 4 + v1 / 16));
            out.push_back(char((v1 * 16 + v2 / 4) & 0xff));
            break;
        }
        // Left over is '=' followed by a digit, as in "QQ=A".
        return std::nullopt;
    }
    return out;
}

struct Service::State
{
    mutable std::mutex mutex;
    std::unordered_map<uint64_t, std::shared_ptr<SignedRequest>> pending;
};

Service::Service(std::unique_ptr<Detail::ServiceImpl> client) : Service(std::move(client), Settings{}) {}

Service::Service(std::unique_ptr<Detail::ServiceImpl> client, Settings settings)
    : client_(std::move(client)), state_(std::make_shared<State>()), settings_(settings)
{
    // Safe to call repeatedly and from several threads; only the first call does work.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

Service::~Service()
{
    // Members are destroyed in reverse order, which would drop the pending table before the
    // client; the explicit reset turns that round.
    client_.reset();
}

std::size_t Service::pendingCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->pending.size();
}

uint64_t Service::sendSignedRequest(std::string_view url, SignedCompletion completion)
{
    auto request = std::make_shared<SignedRequest>();
    request->keys[0] = settings_.publicKey;
    request->completion = std::move(completion);

    std::weak_ptr<State> weakState = state_;
    auto onDownload =
        [weakState, request](bool isDocument, uint64_t reportedId, ErrorCode code, Detail::Body body)
    {
        std::unique_lock lock(request->mutex);
        if (request->finished) return;
        ErrorCode result = code;
        Document document;
        if (code == kSuccess)
        {
            (isDocument ? request->documentBody : request->signatureBody) = std::move(body);
            // The first successful body waits here for its partner.
            if (!request->documentBody || !request->signatureBody) return;
            result = verify(*request, document);
        }
        request->finished = true;
        const uint64_t id = request->documentId != 0 ? request->documentId : reportedId;
        // Moving the completion out also frees what it captured, though the callbacks still hold
        // the request.
        auto done = std::move(request->completion);
        request->documentBody.reset();
        request->signatureBody.reset();
        // Released before the table is locked and the completion runs, so the two mutexes are
        // never held together here and the completion runs under neither.
        lock.unlock();
        if (auto state = weakState.lock())
        {
            std::lock_guard stateLock(state->mutex);
            // Erased first, so pendingCount called from the completion no longer counts this
            // request.
            state->pending.erase(id);
        }
        if (done) done(id, result, std::move(document));
    };

    const uint64_t documentId =
        client_->request(url, [onDownload](uint64_t id, ErrorCode code, Detail::Body body)
                         { onDownload(true, id, code, std::move(body)); });
    {
        std::lock_guard lock(request->mutex);
        request->documentId = documentId;
    }
    const uint64_t signatureId = client_->request(std::string(url) + ".sig",
                                                  [onDownload](uint64_t id, ErrorCode code, Detail::Body body)
                                                  { onDownload(false, id, code, std::move(body)); });
    {
        std::lock_guard lock(request->mutex);
        request->signatureId = signatureId;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->pending.emplace(documentId, request);
    }
    return documentId;
}

} // namespace AM::Web
