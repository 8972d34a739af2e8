#pragma once
// The desktop's file chooser, reached over the session bus: the request, the call, the
// wait for its Response signal and the answer read from it.

#include "platform/linux/AM_DBus.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kPortalFileChooser = "org.freedesktop.portal.FileChooser";
inline constexpr const char* kPortalRequest = "org.freedesktop.portal.Request";

struct AM_PortalFileRequest
{
    std::string title;
    std::string parentWindow;   // "x11:<hex window id>", or empty
    bool multiple = false;
    bool directory = false;
    // Each filter: its description and its glob patterns ("*.wav").
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    std::optional<std::filesystem::path> currentFolder;
};

struct AM_PortalAnswer
{
    enum class Outcome
    {
        Chosen,
        Cancelled,
        Unavailable, // no bus, or nothing answers the call: use our own picker
        Failed,      // the chooser answered but ended otherwise: use our own picker
    };
    Outcome outcome = Outcome::Unavailable;
    std::vector<std::filesystem::path> paths;
    std::string reason;
};

struct AM_PortalTimeouts
{
    std::int32_t connectMs = 2000;
    std::int32_t callMs = 5000;
    // The person choosing may take their time; a chooser that never answers still ends.
    std::int32_t responseMs = 30 * 60 * 1000;
};

// The patterns of a type's pattern text ("*.wav; *.aif"), each made to match letters of
// either case ("*.[wW][aA][vV]").
std::vector<std::string> portalPatterns(const std::string& patternText);

// The object path of the request the call with that token makes for that unique name.
std::string portalRequestPath(const std::string& uniqueName, const std::string& token);

// The OpenFile call (parent window, title, options a{sv}).
AM_DBus::Message portalCall(const AM_PortalFileRequest& request, const std::string& token);

// The local path of a "file://" URI (host empty or "localhost", %-escapes decoded).
std::optional<std::filesystem::path> pathOfFileUri(const std::string& uri);

// The answer a Response signal (u response, a{sv} results) gives.
AM_PortalAnswer answerOfResponse(const AM_DBus::Message& response);

// Asks the chooser over a connection and waits for its answer, ticking meanwhile.
AM_PortalAnswer runPortalFileChooser(AM_DBus::Connection& bus, const AM_PortalFileRequest& request,
                                     const AM_DBus::Connection::Ticker& ticker, const AM_PortalTimeouts& timeouts = {});
// The same on the bus at that address (empty: the session bus).
AM_PortalAnswer runPortalFileChooser(const std::string& address, const AM_PortalFileRequest& request,
                                     const AM_DBus::Connection::Ticker& ticker, const AM_PortalTimeouts& timeouts = {});
