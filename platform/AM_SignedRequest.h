#pragma once

// Signed documents over HTTPS. `AM::Web::Service` fetches a JSON document and, in parallel,
// its detached Ed25519 signature from the same URL with ".sig" appended. Only a document
// whose exact bytes verify against the configured public key is parsed and handed to the
// caller; everything else ends with an error code and no document.
//
// Both downloads complete through the client's completion queue on the GUI thread, so the
// pending entry and both ids are in place before either completion runs.

#include "platform/AM_WebClient.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace AM::Web
{

using PublicKey = std::array<uint8_t, 32>;
using Document = std::shared_ptr<const nlohmann::json>;
using SignedCompletion = std::function<void(uint64_t id, ErrorCode code, Document document)>;

// The public half of the key the update server signs its documents with.
extern const PublicKey kDefaultUpdatePublicKey;

// Standard padded Base64 (RFC 4648); none for any malformed text, with no partial output.
std::optional<std::string> decodeBase64(std::string_view text);

class Service
{
public:
    struct Settings
    {
        PublicKey publicKey = kDefaultUpdatePublicKey;
    };

    explicit Service(std::unique_ptr<Detail::ServiceImpl> client);
    Service(std::unique_ptr<Detail::ServiceImpl> client, Settings settings);
    // Shuts the client down first, so no completion runs afterwards.
    ~Service();

    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Returns the id of the document request. The completion runs once, with that id, the code
    // and, for code 0 only, the verified and parsed document.
    uint64_t sendSignedRequest(std::string_view url, SignedCompletion completion);

    // The number of signed requests whose completion has not run yet.
    std::size_t pendingCount() const;

    struct State;

private:
    std::unique_ptr<Detail::ServiceImpl> client_;
    std::shared_ptr<State> state_;
    Settings settings_;
};

} // namespace AM::Web
