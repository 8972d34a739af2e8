#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "AM_View/viewman/AM_ViewRuntime.h"
#include "platform/AM_SignedRequest.h"

// Whether a newer version of the product exists: once per process, when the user allows
// it ("AllViews"/"Update Check" "On"), the first editor asks the maker's update server for
// its signed versions document and compares the product's entry with its own version.
// Every outcome is one log line "[Update Check]: ...".
namespace AM_UpdateCheck
{
// Where the document lives; the host is ours to choose, the path is the server's.
struct Settings
{
    std::string updateHost = "https://updates.ostra.example";
    static constexpr const char* kDocumentPath = "/ostra_versions.json";
    std::string documentUrl() const { return updateHost + kDocumentPath; }
};

// Letters and digits of a product name in lower case: "Sarvo-Pro" gives "sarvopro".
std::string productKey(std::string_view name);
// "major.minor.patch", each part 0 ... 255, as major x 65536 + minor x 256 + patch.
std::optional<std::int32_t> parseVersion(std::string_view text);
inline constexpr std::int32_t version(std::int32_t major, std::int32_t minor, std::int32_t patch)
{
    return major * 65536 + minor * 256 + patch;
}

struct Outcome
{
    bool newer = false;
    std::string page;    // the update page when newer
    std::string failure; // the failure text, empty when there is none
    std::string logLine;
};
// The decision for a completed request (code of the web service, the document of a
// success) of the product with that key and own version.
Outcome evaluate(std::int32_t code, const nlohmann::json* document, const std::string& key, std::int32_t ownVersion);

// The process-wide "already asked" flag; tests put it back.
bool claimProcessCheck();
void resetProcessCheckForTesting();

// One editor's check, over the web-service state of the editor's runtime record. The
// completion arrives through that state's completion queue, which the editor's timer
// drains; an editor that closed first closes the queue, the service stops and the outcome
// is dropped. The state outlives the checker.
class Checker
{
public:
    using Apply = std::function<void(const Outcome&)>;
    explicit Checker(AM_ViewWebState& web, Settings settings = {});
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // Reads nothing itself: the caller hands the preference's value. Answers whether a
    // request went out (the preference was "On", this process had not asked yet and the
    // product has a key).
    bool start(const char* preference, std::string_view productName, std::int32_t ownVersion, Apply apply);
    // Drains the completion queue (the editor timer's work).
    std::size_t poll();
    void close();
    bool isPending() const { return web.service && web.service->pendingCount() > 0; }

private:
    AM_ViewWebState& web;
    Settings settings;
    std::shared_ptr<bool> open = std::make_shared<bool>(true);
};
} // namespace AM_UpdateCheck
