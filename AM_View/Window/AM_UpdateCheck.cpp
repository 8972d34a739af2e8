/*
 * Asks the update server once per process whether a newer version exists and turns the answer into
 * an Outcome. Checker::start claims the process-wide flag and sends the request; its completion
 * runs evaluate, logs the line and calls apply. evaluate itself does no input or output and
 * depends only on its arguments. poll drains the completions, and close ends the exchange by
 * clearing the shared open flag, closing the queue and dropping the service.
 */
#include "AM_View/Window/AM_UpdateCheck.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "AM_View/viewman/AM_ViewRuntime.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_UpdateCheck
{
namespace
{
// Shared by every Checker in the process and atomic, so that editors starting on different threads
// cannot both claim the check.
std::atomic<bool> processCheckStarted{false};

Outcome failed(const char* text)
{
    Outcome o;
    o.failure = text;
    o.logLine = std::string("[Update Check]: Failed: ") + text + ".";
    return o;
}
} // namespace

std::string productKey(std::string_view name)
{
    return lowerAlnumKey(std::string(name).c_str());
}

std::optional<std::int32_t> parseVersion(std::string_view text)
{
    std::int32_t parts[3] = {};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i)
    {
        const std::size_t start = at;
        std::int32_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        {
            value = value * 10 + (text[at] - '0');
            // Testing after each digit keeps value at 2559 or less, so a long run of digits cannot
            // overflow.
            if (value > 255) return std::nullopt;
            ++at;
        }
        // An empty part is refused, so "1..3" gives nothing; the test after the loop refuses
        // trailing text such as "1.2.3b".
        if (at == start) return std::nullopt;
        parts[i] = value;
        if (i < 2)
        {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
    }
    if (at != text.size()) return std::nullopt;
    return version(parts[0], parts[1], parts[2]);
}

Outcome evaluate(std::int32_t code, const nlohmann::json* document, const std::string& key, std::int32_t ownVersion)
{
    // The order of the tests fixes which failure is reported: the transport's error comes first,
    // then a missing document, then its contents.
    if (code != 0) return failed(AM::Web::errorCodeText(code));
    if (!document) return failed("file not found");
    const auto products = document->is_object() ? document->find("products") : document->end();
    if (!document->is_object() || products == document->end() || !products->is_array())
        return failed("product not found");
    const nlohmann::json* match = nullptr;
    for (const nlohmann::json& product : *products)
    {
        if (!product.is_object()) continue;
        const auto id = product.find("id");
        if (id == product.end() || !id->is_string()) continue;
        // Both sides are compared as keys, so case and punctuation in the document's id make no
        // difference. The first matching entry is taken.
        if (productKey(id->get_ref<const std::string&>()) == key)
        {
            match = &product;
            break;
        }
    }
    if (!match) return failed("product not found");
    const auto versionText = match->find("version");
    if (versionText == match->end() || !versionText->is_string()) return failed("version not found");
    const std::optional<std::int32_t> server = parseVersion(versionText->get_ref<const std::string&>());
    if (!server) return failed("version not found");
    // Versions compare as single numbers: 1.2.3 is 66051 and 1.3.0 is 66304, so the second is
    // newer. An equal version needs no update, and the page is not examined in that case.
    if (*server <= ownVersion)
    {
        Outcome o;
        o.logLine = "[Update Check]: No update needed.";
        return o;
    }
    const auto page = match->find("page");
    if (page == match->end() || !page->is_string()) return failed("website not found");
    const std::string& address = page->get_ref<const std::string&>();
    // Only an encrypted page: the notice sends the user there to download an installer.
    if (address.size() <= 8 || address.compare(0, 8, "https://") != 0) return failed("website not found");
    Outcome o;
    o.newer = true;
    o.page = address;
    o.logLine = "[Update Check]: New version found.";
    return o;
}

bool claimProcessCheck()
{
    bool expected = false;
    // Of several callers exactly one sees false turn into true and gets the claim.
    return processCheckStarted.compare_exchange_strong(expected, true);
}

void resetProcessCheckForTesting()
{
    processCheckStarted.store(false);
}

Checker::Checker(AM_ViewWebState& webState, Settings checkSettings) : web(webState), settings(std::move(checkSettings))
{
}

Checker::~Checker()
{
    close();
}

bool Checker::start(const char* preference, std::string_view productName, std::int32_t ownVersion, Apply apply)
{
    // These tests come before the claim, so an editor whose preference is off does not use up the
    // process's one check.
    if (!web.service || !preference || std::strcmp(preference, "On") != 0) return false;
    if (!claimProcessCheck()) return false;
    const std::string key = productKey(productName);
    if (key.empty())
    {
        AM_STD::logText(failed("product not found").logLine.c_str());
        return false;
    }
    // The completion holds the flag weakly and does not capture the checker, so it can run after
    // the checker is gone. An expired or cleared flag drops the outcome with neither a log line
    // nor a call.
    std::weak_ptr<bool> alive = open;
    web.service->sendSignedRequest(settings.documentUrl(),
                               [alive, key, ownVersion, apply](std::uint64_t, AM::Web::ErrorCode code,
                                                               AM::Web::Document document)
                               {
                                   const std::shared_ptr<bool> stillOpen = alive.lock();
                                   if (!stillOpen || !*stillOpen) return;
                                   const Outcome outcome = evaluate(code, document.get(), key, ownVersion);
                                   AM_STD::logText(outcome.logLine.c_str());
                                   if (apply) apply(outcome);
                               });
    return true;
}

std::size_t Checker::poll()
{
    return *open ? web.completions.drain() : 0;
}

void Checker::close()
{
    // Makes a second call harmless, since the destructor calls close again after an explicit one.
    // start also refuses afterwards, because the service is gone.
    if (!*open) return;
    *open = false;
    web.completions.close();
    // The service stops its client, so nothing completes after this.
    web.service.reset();
}
} // namespace AM_UpdateCheck
