#include "platform/linux/AM_DBus.h"
#include "platform/linux/AM_FileChooserPortal.h"
#include "tests/support/PrivateBus.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace fs = std::filesystem;
using AM_DBus::Message;
using AM_DBus::MessageType;
using AM_DBus::Value;
using AM_DBus::Writer;
using Outcome = AM_PortalAnswer::Outcome;

namespace
{
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (const int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// A signal to /a of interface "i.f", member "M", with a body of that signature.
Message smallSignal(const std::string& signature, std::vector<std::uint8_t> body)
{
    Message m = Message::signal("/a", "i.f", "M");
    m.serial = 7;
    m.signature = signature;
    m.body = std::move(body);
    return m;
}

bool decodes(const std::vector<std::uint8_t>& bytes, Message& m, std::string& error)
{
    return AM_DBus::decode(bytes.data(), bytes.size(), m, error);
}
} // namespace

TEST(DBusWire, AMessageKeepsItsHeaderAndNestedValuesThroughTheWire)
{
    Writer w;
    w.byte(9);
    const std::size_t dict = w.beginArray(8);
    w.beginStruct();
    w.string("uris");
    w.variant("as");
    const std::size_t list = w.beginArray(4);
    w.string("file:///a");
    w.string("file:///b%20c");
    w.endArray(list);
    w.beginStruct();
    w.string("folder");
    w.variant("ay");
    w.bytes({'/', 't', 0});
    w.endArray(dict);
    w.beginStruct();
    w.i32(-5);
    w.u64(0x0102030405060708ull);
    Message m = smallSignal("ya{sv}(it)", w.take());
    m.sender = ":1.9";
    m.destination = "x.y";

    const std::vector<std::uint8_t> bytes = AM_DBus::encode(m);
    std::string error;
    ASSERT_EQ(AM_DBus::messageLength(bytes.data(), bytes.size(), error), bytes.size()) << error;
    Message back;
    ASSERT_TRUE(decodes(bytes, back, error)) << error;
    EXPECT_EQ(back.type, MessageType::Signal);
    EXPECT_EQ(back.serial, 7u);
    EXPECT_EQ(back.path, "/a");
    EXPECT_EQ(back.interface, "i.f");
    EXPECT_EQ(back.member, "M");
    EXPECT_EQ(back.sender, ":1.9");
    EXPECT_EQ(back.destination, "x.y");
    ASSERT_EQ(back.values.size(), 3u);
    EXPECT_EQ(back.values[0].number, 9u);
    const Value* uris = back.values[1].find("uris");
    ASSERT_NE(uris, nullptr);
    ASSERT_EQ(uris->items.size(), 2u);
    EXPECT_EQ(uris->items[1].text, "file:///b%20c");
    const Value* folder = back.values[1].find("folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text, std::string("/t\0", 3));
    EXPECT_EQ(static_cast<std::int64_t>(back.values[2].items[0].number), -5);
    EXPECT_EQ(back.values[2].items[1].number, 0x0102030405060708ull);
}

TEST(DBusWire, TheHeaderOfASmallCallIsLaidOutByteForByte)
{
    Message m = Message::methodCall("", "/", "", "Ping");
    m.serial = 1;
    const std::vector<std::uint8_t> expected = bytesOf({
        'l', 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, // little-endian call, no body, serial 1
        29, 0, 0, 0,                          // header fields: 29 bytes (without the end padding)
        1, 1, 'o', 0, 1, 0, 0, 0, '/', 0, 0, 0, 0, 0, 0, 0, // path "/" then padding to 8
        3, 1, 's', 0, 4, 0, 0, 0, 'P', 'i', 'n', 'g', 0,    // member "Ping"
        0, 0, 0,                              // padding of the header to 8
    });
    EXPECT_EQ(AM_DBus::encode(m), expected);
}

TEST(DBusWire, ABigEndianMessageReadsAsTheSameValues)
{
    const std::vector<std::uint8_t> bytes = bytesOf({
        'B', 4, 0, 1, 0, 0, 0, 6, 0, 0, 0, 3, // big-endian signal, body 6 bytes, serial 3
        0, 0, 0, 56,                          // header fields: 56 bytes
        1, 1, 'o', 0, 0, 0, 0, 2, '/', 'a', 0, 0, 0, 0, 0, 0,
        2, 1, 's', 0, 0, 0, 0, 3, 'i', '.', 'f', 0, 0, 0, 0, 0,
        3, 1, 's', 0, 0, 0, 0, 1, 'M', 0, 0, 0, 0, 0, 0, 0,
        8, 1, 'g', 0, 2, 'u', 'n', 0, // body signature "un"; the header ends at 72
        0, 0, 1, 2, 0xff, 0xfe,       // u 258, n -2
    });
    Message m;
    std::string error;
    ASSERT_TRUE(decodes(bytes, m, error)) << error;
    EXPECT_TRUE(m.bigEndian);
    EXPECT_EQ(m.serial, 3u);
    ASSERT_EQ(m.values.size(), 2u);
    EXPECT_EQ(m.values[0].number, 258u);
    EXPECT_EQ(static_cast<std::int64_t>(m.values[1].number), -2);
}

TEST(DBusWire, MalformedMessagesAreRefusedWithAReason)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* reason;
    };
    Writer w;
    w.boolean(true);
    w.string("abc");
    const Message good = smallSignal("bs", w.take());
    const std::vector<std::uint8_t> base = AM_DBus::encode(good);
    const std::size_t body = base.size() - 12; // where the boolean starts
    const std::vector<Case> cases = {
        {"unknown byte order", [](auto& b) { b[0] = 'x'; }, "byte order"},
        {"another version", [](auto& b) { b[3] = 2; }, "version"},
        {"serial zero", [](auto& b) { b[8] = 0; }, "serial 0"},
        {"cut short", [](auto& b) { b.pop_back(); }, "length"},
        {"a boolean of 2", [&](auto& b) { b[body] = 2; }, "boolean"},
        {"a text without its end", [](auto& b) { b.back() = 'x'; }, "terminated"},
        {"a text holding a NUL", [&](auto& b) { b[body + 9] = 0; }, "NUL"},
        {"a text longer than the body", [&](auto& b) { b[body + 4] = 40; }, "past"},
        {"a huge body", [](auto& b) { b[7] = 0x7f; }, "larger than we accept"},
        {"no member", [](auto& b) {
             // Turn the member field's code (3) into an unknown one the reader skips.
             for (std::size_t i = 16; i + 3 < b.size(); i += 1)
                 if (b[i] == 3 && b[i + 1] == 1 && b[i + 2] == 's') { b[i] = 99; break; }
         }, "lacks"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = base;
        c.spoil(bytes);
        Message m;
        std::string error;
        EXPECT_FALSE(decodes(bytes, m, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    Message m;
    std::string error;
    EXPECT_TRUE(decodes(base, m, error)) << error;
}

// No call has serial 0, so a reply or error naming it answers nothing (found by the fuzzer:
// such a reply read, but our writer, which leaves serial 0 out, made one that did not).
TEST(DBusWire, RepliesToSerialZeroAreRefused)
{
    for (const MessageType type : {MessageType::MethodReturn, MessageType::Error})
    {
        Message r;
        r.type = type;
        r.serial = 2;
        r.replySerial = 0x01010101u;
        if (type == MessageType::Error) r.errorName = "org.freedesktop.DBus.Error.ServiceUnknown";
        std::vector<std::uint8_t> bytes = AM_DBus::encode(r);
        Message m;
        std::string error;
        ASSERT_TRUE(decodes(bytes, m, error)) << error;
        EXPECT_EQ(m.replySerial, 0x01010101u);
        bool patched = false;
        for (std::size_t i = 16; i + 7 < bytes.size() && !patched; i += 8)
            if (bytes[i] == 5 && bytes[i + 1] == 1 && bytes[i + 2] == 'u')
            {
                std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                          bytes.begin() + static_cast<std::ptrdiff_t>(i) + 8, std::uint8_t{0});
                patched = true;
            }
        ASSERT_TRUE(patched);
        EXPECT_FALSE(decodes(bytes, m, error));
        EXPECT_NE(error.find("lacks"), std::string::npos) << error;
    }
}

TEST(DBusWire, SignaturesAreCheckedForCompleteTypesAndDepth)
{
    struct Case
    {
        std::string sig;
        bool single;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"a{sv}", true, true},       {"a(sa(us))", true, true}, {"ssa{sv}", false, true},
        {"ssa{sv}", true, false},    {"a", true, false},        {"()", true, false},
        {"a{vs}", true, false},      {"a{s}", true, false},     {"(ii", true, false},
        {"z", true, false},          {"", false, true},         {"", true, false},
        {std::string(33, 'a') + "i", true, false},             {std::string(32, 'a') + "i", true, true},
        {std::string(33, '(') + "i" + std::string(33, ')'), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AM_DBus::validSignature(c.sig, c.single), c.valid) << c.sig;
}

TEST(DBusWire, BusAddressesGiveTheirLocalSockets)
{
    struct Case
    {
        const char* address;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"unix:path=/run/user/0/bus", {"/run/user/0/bus"}},
        {"unix:abstract=/tmp/dbus-X,guid=0123", {std::string(1, '\0') + "/tmp/dbus-X"}},
        {"tcp:host=localhost,port=1;unix:path=/tmp/a%20b", {"/tmp/a b"}},
        {"unix:guid=1,path=/x;unix:path=/y", {"/x", "/y"}},
        {"unix:path=", {}},
        {"tcp:host=a", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AM_DBus::unixSocketNames(c.address), c.names) << c.address;
}

TEST(FileChooserPortal, FileUrisBecomeLocalPathsAndOthersAreRefused)
{
    struct Case
    {
        const char* uri;
        std::optional<fs::path> path;
    };
    const std::vector<Case> cases = {
        {"file:///home/a/kick.wav", fs::path("/home/a/kick.wav")},
        {"file:///home/a/two%20words%C3%A9.wav", fs::path("/home/a/two words\xC3\xA9.wav")},
        {"FILE://localhost/x", fs::path("/x")},
        {"file://otherhost/x", std::nullopt},
        {"http://x/y", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file://", std::nullopt},
        {"file:///a?b", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathOfFileUri(c.uri), c.path) << c.uri;
}

TEST(FileChooserPortal, TypePatternsMatchEitherCaseAndTheRequestPathFollowsTheSender)
{
    EXPECT_EQ(portalPatterns("*.wav; *.aif"), (std::vector<std::string>{"*.[wW][aA][vV]", "*.[aA][iI][fF]"}));
    EXPECT_EQ(portalPatterns(" *.x1 ;; "), (std::vector<std::string>{"*.[xX]1"}));
    EXPECT_EQ(portalPatterns("*"), (std::vector<std::string>{"*"}));
    EXPECT_EQ(portalRequestPath(":1.42", "sarvo3"), "/org/freedesktop/portal/desktop/request/1_42/sarvo3");
}

TEST(FileChooserPortal, AResponseGivesItsFilesOrHowItEnded)
{
    struct Case
    {
        const char* name;
        Message response;
        Outcome outcome;
        std::vector<fs::path> paths;
    };
    Message wrongType = smallSignal("u", {0, 0, 0, 0});
    Message uriNotLocal = FakeChooser::response("/r", 0, {"https://a/b"});
    uriNotLocal.values.clear();
    const auto read = [](Message m) {
        std::string error;
        AM_DBus::readValues(m.body.data(), m.body.size(), false, m.signature, m.values, error);
        return m;
    };
    const std::vector<Case> cases = {
        {"chosen", read(FakeChooser::response("/r", 0, {"file:///a.wav", "file:///b%20c.wav"})), Outcome::Chosen,
         {"/a.wav", "/b c.wav"}},
        {"cancelled", read(FakeChooser::response("/r", 1, {})), Outcome::Cancelled, {}},
        {"ended otherwise", read(FakeChooser::response("/r", 2, {})), Outcome::Failed, {}},
        {"no uris", read(FakeChooser::response("/r", 0, {})), Outcome::Failed, {}},
        {"another body", read(wrongType), Outcome::Failed, {}},
        {"not a local file", read(uriNotLocal), Outcome::Failed, {}},
    };
    for (const Case& c : cases)
    {
        const AM_PortalAnswer a = answerOfResponse(c.response);
        EXPECT_EQ(a.outcome, c.outcome) << c.name << ": " << a.reason;
        EXPECT_EQ(a.paths, c.paths) << c.name;
    }
}

// A listening socket that plays a fixed part of a bus: it reads the client's
// authentication up to BEGIN (or answers nothing at all) and then writes its bytes.
class ScriptedBus
{
public:
    ScriptedBus(std::string authAnswer, std::vector<std::uint8_t> after)
    {
        path = (fs::temp_directory_path() / ("sarvo-bus-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter++)))
                   .string();
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
        ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listener, 1);
        worker = std::thread([this, authAnswer = std::move(authAnswer), after = std::move(after)] {
            const int c = ::accept(listener, nullptr, nullptr);
            if (c < 0) return;
            std::string seen;
            char ch = 0;
            const auto readUntil = [&](const char* end) {
                while (seen.find(end) == std::string::npos && ::read(c, &ch, 1) == 1)
                    seen.push_back(ch);
            };
            if (!authAnswer.empty())
            {
                readUntil("\r\n");
                ::send(c, authAnswer.data(), authAnswer.size(), MSG_NOSIGNAL);
                if (authAnswer.rfind("OK", 0) == 0) readUntil("BEGIN\r\n");
            }
            if (!after.empty()) ::send(c, after.data(), after.size(), MSG_NOSIGNAL);
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(c);
        });
    }
    ~ScriptedBus()
    {
        done = true;
        ::shutdown(listener, SHUT_RDWR);
        worker.join();
        ::close(listener);
        fs::remove(path);
    }
    std::string address() const { return "unix:path=" + path; }

private:
    static inline int counter = 0;
    std::string path;
    int listener = -1;
    std::atomic<bool> done{false};
    std::thread worker;
};

TEST(DBusConnection, ABusThatMisbehavesEndsTheConnectionWithAReason)
{
    struct Case
    {
        const char* name;
        std::string auth;
        std::vector<std::uint8_t> after;
        const char* reason;
    };
    std::vector<std::uint8_t> huge = bytesOf({'l', 2, 0, 1, 0, 0, 0, 0x40, 1, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<Case> cases = {
        {"silent", "", {}, "in time"},
        {"refuses", "REJECTED EXTERNAL\r\n", {}, "refused the authentication"},
        {"endless line", std::string(2000, 'O'), {}, "too long"},
        {"a message larger than we take", "OK 1234\r\n", huge, "larger than we accept"},
        {"garbage", "OK 1234\r\n", bytesOf({'x', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
         "byte order"},
    };
    for (const Case& c : cases)
    {
        ScriptedBus server(c.auth, c.after);
        std::string error;
        const std::unique_ptr<AM_DBus::Connection> bus = AM_DBus::Connection::open(server.address(), 300, error);
        EXPECT_EQ(bus, nullptr) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

class PortalOnPrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!bus.running()) GTEST_SKIP() << "dbus-daemon could not start";
    }

    AM_PortalFileRequest request() const
    {
        AM_PortalFileRequest r;
        r.title = "Open Sample";
        r.parentWindow = "x11:1a2b";
        r.filters = {{"Sample", portalPatterns("*.wav; *.aif")}};
        r.currentFolder = fs::path("/tmp/samples");
        return r;
    }

    AM_PortalAnswer ask(const AM_PortalFileRequest& r, AM_PortalTimeouts t = {})
    {
        ticks = 0;
        return runPortalFileChooser(bus.address, r, {[this] { ++ticks; }, 5}, t);
    }

    PrivateBus bus;
    std::atomic<int> ticks{0};
};

TEST_F(PortalOnPrivateBus, TheChooserSeesOurRequestAndItsAnswerComesBackAsPaths)
{
    FakeChooser chooser(bus.address, [this](AM_DBus::Connection& b, const Message& call, const std::string& handle) {
        FakeChooser::replyHandle(b, call, handle);
        // The person chooses while the editor's timer goes on ticking: the answer comes only
        // once a tick has been seen (or after ten seconds, and then the check below fails).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ticks.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        b.send(FakeChooser::response(handle, 0, {"file:///tmp/samples/kick%20one.wav"}));
    });
    ASSERT_TRUE(chooser.owned);
    const AM_PortalAnswer a = ask(request());
    EXPECT_EQ(a.outcome, Outcome::Chosen) << a.reason;
    EXPECT_EQ(a.paths, std::vector<fs::path>{"/tmp/samples/kick one.wav"});
    EXPECT_GT(ticks.load(), 0) << "the editor's timer stopped while the chooser was open";

    const std::vector<Message> calls = chooser.calls();
    ASSERT_EQ(calls.size(), 1u);
    const Message& call = calls[0];
    EXPECT_EQ(call.member, "OpenFile");
    EXPECT_EQ(call.path, kPortalPath);
    ASSERT_EQ(call.signature, "ssa{sv}");
    EXPECT_EQ(call.values[0].text, "x11:1a2b");
    EXPECT_EQ(call.values[1].text, "Open Sample");
    const Value& options = call.values[2];
    ASSERT_NE(options.find("handle_token"), nullptr);
    ASSERT_NE(options.find("directory"), nullptr);
    EXPECT_EQ(options.find("directory")->number, 0u);
    EXPECT_EQ(options.find("multiple")->number, 0u);
    const Value* folder = options.find("current_folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->signature, "ay");
    EXPECT_EQ(folder->text, std::string("/tmp/samples\0", 13));
    const Value* filters = options.find("filters");
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->signature, "a(sa(us))");
    ASSERT_EQ(filters->items.size(), 1u);
    EXPECT_EQ(filters->items[0].items[0].text, "Sample");
    const Value& globs = filters->items[0].items[1];
    ASSERT_EQ(globs.items.size(), 2u);
    EXPECT_EQ(globs.items[0].items[0].number, 0u);
    EXPECT_EQ(globs.items[1].items[1].text, "*.[aA][iI][fF]");
}

TEST_F(PortalOnPrivateBus, HowTheChooserEndsDecidesTheOutcome)
{
    using Answer = FakeChooser::Answer;
    struct Case
    {
        const char* name;
        Answer answer;
        Outcome outcome;
        std::vector<fs::path> paths;
    };
    const auto respond = [](std::uint32_t code, std::vector<std::string> uris) -> Answer {
        return [=](AM_DBus::Connection& b, const Message& call, const std::string& handle) {
            FakeChooser::replyHandle(b, call, handle);
            b.send(FakeChooser::response(handle, code, uris));
        };
    };
    const std::vector<Case> cases = {
        {"cancelled", respond(1, {}), Outcome::Cancelled, {}},
        {"ended otherwise", respond(2, {}), Outcome::Failed, {}},
        {"answer before the call returns",
         [](AM_DBus::Connection& b, const Message& call, const std::string& handle) {
             b.send(FakeChooser::response(handle, 0, {"file:///early.wav"}));
             FakeChooser::replyHandle(b, call, handle);
         },
         Outcome::Chosen, {"/early.wav"}},
        {"a reply that is not a request path",
         [](AM_DBus::Connection& b, const Message& call, const std::string&) {
             Writer w;
             w.u32(5);
             b.reply(call, "u", w.take());
         },
         Outcome::Failed, {}},
        {"a malformed response",
         [](AM_DBus::Connection& b, const Message& call, const std::string& handle) {
             FakeChooser::replyHandle(b, call, handle);
             Message s = Message::signal(handle, kPortalRequest, "Response");
             s.signature = "s";
             Writer w;
             w.string("uris");
             s.body = w.take();
             b.send(std::move(s));
         },
         Outcome::Failed, {}},
        {"an error", [](AM_DBus::Connection& b, const Message& call, const std::string&) {
             b.replyError(call, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
         }, Outcome::Unavailable, {}},
    };
    FakeChooser chooser(bus.address, {});
    ASSERT_TRUE(chooser.owned);
    for (const Case& c : cases)
    {
        chooser.setAnswer(c.answer);
        AM_PortalTimeouts t;
        t.responseMs = 2000;
        const AM_PortalAnswer a = ask(request(), t);
        EXPECT_EQ(a.outcome, c.outcome) << c.name << ": " << a.reason;
        EXPECT_EQ(a.paths, c.paths) << c.name;
    }
}

TEST_F(PortalOnPrivateBus, AResponseFromAnyoneButTheChooserIsIgnored)
{
    std::string error;
    std::unique_ptr<AM_DBus::Connection> intruder = AM_DBus::Connection::open(bus.address, 2000, error);
    ASSERT_NE(intruder, nullptr) << error;
    FakeChooser chooser(bus.address, [&](AM_DBus::Connection& b, const Message& call, const std::string& handle) {
        FakeChooser::replyHandle(b, call, handle);
        // Another program on the bus answers first with a file of its choice.
        intruder->send(FakeChooser::response(handle, 0, {"file:///etc/passwd"}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        b.send(FakeChooser::response(handle, 0, {"file:///mine.wav"}));
    });
    ASSERT_TRUE(chooser.owned);
    const AM_PortalAnswer a = ask(request());
    EXPECT_EQ(a.outcome, Outcome::Chosen) << a.reason;
    EXPECT_EQ(a.paths, std::vector<fs::path>{"/mine.wav"});
}

TEST_F(PortalOnPrivateBus, AChooserThatLeavesTheBusWithoutAnAnswerEndsTheWait)
{
    std::string error;
    std::unique_ptr<AM_DBus::Connection> crashing = AM_DBus::Connection::open(bus.address, 2000, error);
    ASSERT_NE(crashing, nullptr) << error;
    ASSERT_EQ(crashing->requestName(kPortalService, 2000), 1);
    std::thread chooser([&] {
        std::optional<Message> call = crashing->wait(
            [](const Message& m) { return m.type == MessageType::MethodCall && m.interface == kPortalFileChooser; },
            3000);
        if (!call) return;
        FakeChooser::replyHandle(*crashing, *call, portalRequestPath(call->sender, call->values[2].find("handle_token")->text));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        crashing.reset(); // gone without a Response
    });
    AM_PortalTimeouts t;
    t.responseMs = 5000; // without the watch the wait would last this long and say so
    const AM_PortalAnswer a = ask(request(), t);
    chooser.join();
    EXPECT_EQ(a.outcome, Outcome::Failed);
    EXPECT_NE(a.reason.find("left the bus"), std::string::npos) << a.reason;
}

TEST_F(PortalOnPrivateBus, AFolderRequestAsksForFoldersWithoutFilters)
{
    FakeChooser chooser(bus.address, [](AM_DBus::Connection& b, const Message& call, const std::string& handle) {
        FakeChooser::replyHandle(b, call, handle);
        b.send(FakeChooser::response(handle, 0, {"file:///tmp/out"}));
    });
    ASSERT_TRUE(chooser.owned);
    AM_PortalFileRequest folder = request();
    folder.directory = true;
    folder.filters.clear();
    EXPECT_EQ(ask(folder).paths, std::vector<fs::path>{"/tmp/out"});

    const std::vector<Message> calls = chooser.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].values[2].find("directory")->number, 1u);
    EXPECT_EQ(calls[0].values[2].find("filters"), nullptr);
}

TEST_F(PortalOnPrivateBus, NoChooserOnTheBusOrNoBusAtAllMeansOurOwnPicker)
{
    const AM_PortalAnswer none = ask(request());
    EXPECT_EQ(none.outcome, Outcome::Unavailable);
    EXPECT_NE(none.reason.find("ServiceUnknown"), std::string::npos) << none.reason;

    const AM_PortalAnswer noBus =
        runPortalFileChooser("unix:path=/nonexistent/sarvo-bus", request(), {}, AM_PortalTimeouts{});
    EXPECT_EQ(noBus.outcome, Outcome::Unavailable);
    EXPECT_NE(noBus.reason.find("connect"), std::string::npos) << noBus.reason;

    // A chooser that owns the name but never answers the call: our picker after the time-out.
    std::string error;
    std::unique_ptr<AM_DBus::Connection> mute = AM_DBus::Connection::open(bus.address, 2000, error);
    ASSERT_NE(mute, nullptr) << error;
    ASSERT_EQ(mute->requestName(kPortalService, 2000), 1);
    AM_PortalTimeouts t;
    t.callMs = 200;
    const AM_PortalAnswer silent = ask(request(), t);
    EXPECT_EQ(silent.outcome, Outcome::Unavailable);
    EXPECT_NE(silent.reason.find("did not answer"), std::string::npos) << silent.reason;
}
