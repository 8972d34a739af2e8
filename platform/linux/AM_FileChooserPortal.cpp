/*
 * Asks the desktop for files over D-Bus and turns what comes back into an outcome with paths or a
 * reason. The overload taking an address opens the connection and hands it to the one taking a
 * bus, which does the conversation. There a fresh token fixes the object path of the request, so
 * the Response can be subscribed to before portalCall's message is sent. The wait then ends with a
 * Response, with the chooser leaving the bus, or with nothing. A Response goes through
 * answerOfResponse, which decodes its URIs with pathOfFileUri.
 */
#include "platform/linux/AM_FileChooserPortal.h"

#include <atomic>
#include <cctype>

using AM_DBus::Message;
using AM_DBus::MessageType;
using AM_DBus::Writer;

namespace
{
// The option helpers write one entry of an a{sv} dictionary, so they belong between beginArray and
// endArray. D-Bus lays out a dictionary entry like a struct of key and value, which is why
// beginStruct serves here, and neither has an end mark to write.
void optionBool(Writer& w, const char* key, bool value)
{
    w.beginStruct();
    w.string(key);
    w.variant("b");
    w.boolean(value);
}

void optionString(Writer& w, const char* key, const std::string& value)
{
    w.beginStruct();
    w.string(key);
    w.variant("s");
    w.string(value);
}

// For paths, which on Linux may hold bytes that are not valid UTF-8 and so cannot travel as a
// D-Bus string.
void optionBytes(Writer& w, const char* key, const std::string& value)
{
    w.beginStruct();
    w.string(key);
    w.variant("ay");
    std::vector<std::uint8_t> b(value.begin(), value.end());
    // The closing zero is part of the array: "/a" goes out as three bytes.
    b.push_back(0);
    w.bytes(b);
}

// Text that is all blanks gives an empty string, which portalPatterns skips. The casts matter
// because isspace is undefined for negative char values.
std::string trimmed(const std::string& s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

AM_PortalAnswer failed(AM_PortalAnswer::Outcome outcome, std::string reason)
{
    AM_PortalAnswer a;
    a.outcome = outcome;
    a.reason = std::move(reason);
    return a;
}
} // namespace

std::vector<std::string> portalPatterns(const std::string& patternText)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The start may equal the size, where substr still gives an empty piece. For "*.wav;" the
    // second round starts at 6, finds nothing to keep, and sets the start to 7, which ends the
    // loop.
    while (start <= patternText.size())
    {
        std::size_t stop = patternText.find(';', start);
        if (stop == std::string::npos) stop = patternText.size();
        const std::string one = trimmed(patternText.substr(start, stop - start));
        start = stop + 1;
        if (one.empty()) continue;
        std::string glob;
        for (const char c : one)
        {
            const auto u = static_cast<unsigned char>(c);
            // Digits, signs and the bytes of non-ASCII letters are copied as they are, so UTF-8
            // sequences stay whole: "*.mp3" becomes "*.[mM][pP]3".
            if (std::isalpha(u) && u < 0x80)
            {
                glob += '[';
                glob += static_cast<char>(std::tolower(u));
                glob += static_cast<char>(std::toupper(u));
                glob += ']';
            }
            else
                glob += c;
        }
        out.push_back(glob);
    }
    return out;
}

// Object path elements allow no dots or colons, so ":1.42" with token "sarvo1" ends in
// "/request/1_42/sarvo1".
std::string portalRequestPath(const std::string& uniqueName, const std::string& token)
{
    std::string sender = uniqueName;
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

Message portalCall(const AM_PortalFileRequest& request, const std::string& token)
{
    Message m = Message::methodCall(kPortalService, kPortalPath, kPortalFileChooser, "OpenFile");
    // The body below must be written in exactly this order: two strings, then the dictionary.
    m.signature = "ssa{sv}";
    Writer w;
    w.string(request.parentWindow);
    w.string(request.title);
    const std::size_t options = w.beginArray(8);
    // Must be the same token that went into portalRequestPath, or the chooser's request would not
    // have the path subscribed to.
    optionString(w, "handle_token", token);
    optionBool(w, "modal", true);
    optionBool(w, "multiple", request.multiple);
    optionBool(w, "directory", request.directory);
    if (!request.filters.empty())
    {
        w.beginStruct();
        w.string("filters");
        // An array of filters, each a description with its own array of pairs of kind and pattern.
        w.variant("a(sa(us))");
        const std::size_t filters = w.beginArray(8);
        for (const auto& [description, patterns] : request.filters)
        {
            w.beginStruct();
            w.string(description);
            const std::size_t globs = w.beginArray(8);
            for (const std::string& p : patterns)
            {
                w.beginStruct();
                w.u32(0); // a glob pattern
                w.string(p);
            }
            w.endArray(globs);
        }
        w.endArray(filters);
    }
    if (request.currentFolder) optionBytes(w, "current_folder", request.currentFolder->string());
    w.endArray(options);
    m.body = w.take();
    return m;
}

std::optional<std::filesystem::path> pathOfFileUri(const std::string& uri)
{
    static const std::string scheme = "file://";
    if (uri.size() <= scheme.size()) return std::nullopt;
    for (std::size_t k = 0; k < scheme.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(uri[k])) != scheme[k]) return std::nullopt;
    const std::size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos) return std::nullopt;
    const std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i)
    {
        const char c = uri[i];
        // Unescaped, these start a query or fragment. In a file name they come as %3F and %23 and
        // are decoded below.
        if (c == '?' || c == '#') return std::nullopt;
        if (c == '%')
        {
            if (i + 2 >= uri.size()) return std::nullopt;
            const int hi = hexDigit(uri[i + 1]);
            const int lo = hexDigit(uri[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            const char d = static_cast<char>(hi * 16 + lo);
            // A zero byte would cut the path short wherever it is used as a C string.
            if (d == '\0') return std::nullopt;
            path.push_back(d);
            // The loop's own increment steps over the third character of the escape.
            i += 2;
            continue;
        }
        path.push_back(c);
    }
    return std::filesystem::path(path);
}

// All or nothing: a single URI that is not a local file fails the whole answer, and paths already
// collected are dropped. Code 0 with an empty list counts as cancelled.
AM_PortalAnswer answerOfResponse(const Message& response)
{
    using Outcome = AM_PortalAnswer::Outcome;
    // The size is checked too because both values are indexed below.
    if (response.signature != "ua{sv}" || response.values.size() != 2)
        return failed(Outcome::Failed, "the chooser's answer has the signature \"" + response.signature + "\"");
    const std::uint64_t code = response.values[0].number;
    if (code == 1) return failed(Outcome::Cancelled, "cancelled");
    if (code != 0) return failed(Outcome::Failed, "the chooser ended with response " + std::to_string(code));
    const AM_DBus::Value* uris = response.values[1].find("uris");
    if (uris == nullptr || uris->signature != "as")
        return failed(Outcome::Failed, "the chooser's answer holds no list of files");
    AM_PortalAnswer a;
    a.outcome = Outcome::Chosen;
    for (const AM_DBus::Value& u : uris->items)
    {
        std::optional<std::filesystem::path> p = pathOfFileUri(u.text);
        if (!p) return failed(Outcome::Failed, "the chooser answered a place that is not a local file: " + u.text);
        a.paths.push_back(std::move(*p));
    }
    if (a.paths.empty()) return failed(Outcome::Cancelled, "no file was chosen");
    return a;
}

AM_PortalAnswer runPortalFileChooser(AM_DBus::Connection& bus, const AM_PortalFileRequest& request,
                                     const AM_DBus::Connection::Ticker& ticker, const AM_PortalTimeouts& timeouts)
{
    using Outcome = AM_PortalAnswer::Outcome;
    // Atomic, so calls on different threads still get different tokens; the first is "sarvo1".
    static std::atomic<unsigned> counter{0};
    const std::string token = "sarvo" + std::to_string(++counter);
    std::string expected = portalRequestPath(bus.uniqueName(), token);
    const auto ruleFor = [](const std::string& path) {
        return "type='signal',interface='" + std::string(kPortalRequest) + "',member='Response',path='" + path + "'";
    };
    // Subscribed before the call: a quick chooser may answer before its call returns.
    if (!bus.addMatch(ruleFor(expected), timeouts.callMs))
        return failed(Outcome::Unavailable, "the bus refused our subscription: " + bus.lastError());
    std::optional<Message> reply = bus.call(portalCall(request, token), timeouts.callMs, ticker);
    if (!reply) return failed(Outcome::Unavailable, "the file chooser did not answer: " + bus.lastError());
    // An error reply counts as Unavailable, while a reply of the wrong shape counts as Failed,
    // since something did answer.
    if (reply->type == MessageType::Error)
        return failed(Outcome::Unavailable, reply->errorName + (reply->firstText().empty() ? "" : ": " + reply->firstText()));
    if (reply->signature != "o" || reply->values.size() != 1)
        return failed(Outcome::Failed, "the file chooser answered the call with \"" + reply->signature + "\"");
    const std::string chooser = reply->sender;
    const std::string handle = reply->values[0].text;
    // The chooser may name a request path other than the predicted one; its Response then needs a
    // rule of its own.
    if (handle != expected && !bus.addMatch(ruleFor(handle), timeouts.callMs))
        return failed(Outcome::Failed, "the bus refused our subscription: " + bus.lastError());
    // A chooser that leaves the bus (it crashed or quit) will never answer.
    const bool watching =
        !chooser.empty() && bus.addMatch("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                         "member='NameOwnerChanged',arg0='" + chooser + "'",
                                         timeouts.callMs);
    // The signal carries the name, its old owner and its new owner; an empty new owner means the
    // name is gone. Without the subscription this is always false, and only a Response or the end
    // of the wait finishes the call.
    const auto left = [&](const Message& m) {
        return watching && m.type == MessageType::Signal && m.sender == "org.freedesktop.DBus" &&
               m.member == "NameOwnerChanged" && m.values.size() == 3 && m.values[0].text == chooser &&
               m.values[2].text.empty();
    };
    // Either path is accepted, but when the reply named a sender, the Response must come from that
    // same sender.
    std::optional<Message> response = bus.wait(
        [&](const Message& m) {
            return left(m) || (m.type == MessageType::Signal && m.interface == kPortalRequest &&
                               m.member == "Response" && (m.path == expected || m.path == handle) &&
                               (chooser.empty() || m.sender == chooser));
        },
        timeouts.responseMs, ticker);
    // Has to come before answerOfResponse, which would take this signal for a malformed answer.
    if (response && left(*response)) return failed(Outcome::Failed, "the file chooser left the bus without an answer");
    if (!response)
    {
        // Tell a chooser still open that we no longer wait for it.
        if (bus.isOpen()) bus.send(Message::methodCall(kPortalService, handle, kPortalRequest, "Close"));
        return failed(Outcome::Failed, "the file chooser gave no answer: " + bus.lastError());
    }
    return answerOfResponse(*response);
}

AM_PortalAnswer runPortalFileChooser(const std::string& address, const AM_PortalFileRequest& request,
                                     const AM_DBus::Connection::Ticker& ticker, const AM_PortalTimeouts& timeouts)
{
    std::string error;
    std::unique_ptr<AM_DBus::Connection> bus = address.empty()
                                                   ? AM_DBus::Connection::openSession(timeouts.connectMs, error)
                                                   : AM_DBus::Connection::open(address, timeouts.connectMs, error);
    // No connection gives Unavailable with the text set by the failed opening.
    if (!bus) return failed(AM_PortalAnswer::Outcome::Unavailable, error);
    return runPortalFileChooser(*bus, request, ticker, timeouts);
}
