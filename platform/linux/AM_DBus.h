#pragma once
// A small client of the desktop message bus: the wire format (little-endian out, either
// order in), the session bus connection with its EXTERNAL authentication, method calls,
// replies, errors and signals. Everything read from the socket is outside input: sizes,
// nesting and waiting are bounded.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AM_DBus
{
// Limits on what we accept from the other side (the protocol's own are far larger).
inline constexpr std::size_t kMaxMessageSize = 4u << 20;
inline constexpr std::size_t kMaxArrayBytes = 2u << 20;
inline constexpr std::size_t kMaxDepth = 32;
inline constexpr std::size_t kMaxSignature = 255;

enum class MessageType : std::uint8_t
{
    Invalid = 0,
    MethodCall = 1,
    MethodReturn = 2,
    Error = 3,
    Signal = 4,
};

// One value read from a body. `signature` is the single complete type of the value;
// numbers sit in `number` (signed ones sign-extended), texts, object paths and
// signatures in `text`, the items of an array, the members of a struct or dict entry and
// the one value of a variant in `items`.
struct Value
{
    std::string signature;
    std::uint64_t number = 0;
    double real = 0.0;
    std::string text;
    std::vector<Value> items;

    char type() const { return signature.empty() ? '\0' : signature[0]; }
    bool isText() const { return type() == 's' || type() == 'o' || type() == 'g'; }
    // The value inside a variant (the value itself for any other type).
    const Value& unwrapped() const;
    // In an a{s...} dictionary: the value of that key (unwrapped when a variant), or null.
    const Value* find(const std::string& key) const;
};

// Builds a body or header in the wire format, aligned from the start of the buffer (a body
// starts at a multiple of 8 in the message, so its alignment is the same).
class Writer
{
public:
    void align(std::size_t n);
    void byte(std::uint8_t v);
    void boolean(bool v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v);
    void string(const std::string& s);      // 's' and 'o'
    void signature(const std::string& s);   // 'g'
    // An array: begin answers the place of its length; the items follow, then end.
    std::size_t beginArray(std::size_t itemAlignment);
    void endArray(std::size_t place);
    void beginStruct() { align(8); }
    // A variant's signature; its value follows.
    void variant(const std::string& sig) { signature(sig); }
    void bytes(const std::vector<std::uint8_t>& b); // 'ay'

    const std::vector<std::uint8_t>& data() const { return out; }
    std::vector<std::uint8_t> take() { return std::move(out); }

private:
    std::vector<std::uint8_t> out;
    std::vector<std::size_t> arrayStarts;
};

struct Message
{
    MessageType type = MessageType::Invalid;
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::string path;
    std::string interface;
    std::string member;
    std::string errorName;
    std::string destination;
    std::string sender;
    std::string signature; // of the body
    std::uint32_t replySerial = 0;
    // Raw body bytes (written with a Writer, little-endian) and their values once read.
    std::vector<std::uint8_t> body;
    bool bigEndian = false;
    std::vector<Value> values;

    static Message methodCall(std::string destination, std::string path, std::string interface,
                              std::string member);
    static Message signal(std::string path, std::string interface, std::string member);
    // The first text argument of the body (an error's message), or empty.
    std::string firstText() const;
};

// The whole message in the wire format (the serial is the message's own).
std::vector<std::uint8_t> encode(const Message& m);

// The length of the message whose first 16 bytes these are, or 0 with a reason when the
// header is not one we accept (bad byte order, version, or larger than our limit).
std::size_t messageLength(const std::uint8_t* head, std::size_t size, std::string& error);
// Reads one complete message (and its body by its signature); false with a reason.
bool decode(const std::uint8_t* data, std::size_t size, Message& m, std::string& error);
// Reads values of a signature from a body; false with a reason.
bool readValues(const std::uint8_t* data, std::size_t size, bool bigEndian, const std::string& signature,
                std::vector<Value>& values, std::string& error);

// Whether the text is a valid single complete type or a sequence of them.
bool validSignature(const std::string& sig, bool single);
bool validObjectPath(const std::string& path);

// The socket addresses of a bus address text ("unix:path=…", "unix:abstract=…", several
// split by ';', values %-escaped), in their order; other transports are left out. An
// abstract name starts with '\0'.
std::vector<std::string> unixSocketNames(const std::string& address);

// Called while a wait lasts, about every period (the editor's timer keeps ticking).
struct Ticker
{
    std::function<void()> tick;
    std::int32_t periodMs = 40;
};

class Connection
{
public:
    using Clock = std::chrono::steady_clock;
    using Ticker = AM_DBus::Ticker;

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects, authenticates and says Hello within the time given; null with a reason.
    static std::unique_ptr<Connection> open(const std::string& address, std::int32_t timeoutMs,
                                            std::string& error);
    // The session bus of $DBUS_SESSION_BUS_ADDRESS.
    static std::unique_ptr<Connection> openSession(std::int32_t timeoutMs, std::string& error);

    const std::string& uniqueName() const { return name; }

    // Sends a message with the next serial (answered); 0 when the connection failed.
    std::uint32_t send(Message m);
    // Sends a call and waits for its reply or error; other messages that arrive meanwhile
    // stay queued for wait(). No value on time-out or a broken connection (see lastError()).
    std::optional<Message> call(Message m, std::int32_t timeoutMs, const Ticker& ticker = {});
    // Waits for the first message (queued or new) the test accepts and takes it from the
    // queue; other messages stay queued (a bounded number of them).
    std::optional<Message> wait(const std::function<bool(const Message&)>& accept, std::int32_t timeoutMs,
                                const Ticker& ticker = {});

    // Sends a reply to a call (values in the body already written).
    bool reply(const Message& call, const std::string& signature, std::vector<std::uint8_t> body);
    bool replyError(const Message& call, const std::string& errorName, const std::string& text);

    // The bus's own calls.
    bool addMatch(const std::string& rule, std::int32_t timeoutMs);
    // 1: primary owner; other values as the bus answers; -1 on failure.
    int requestName(const std::string& wellKnown, std::int32_t timeoutMs);

    const std::string& lastError() const { return error; }
    bool isOpen() const { return fd >= 0; }

private:
    explicit Connection(int fd);
    bool authenticate(Clock::time_point deadline);
    bool writeAll(const std::uint8_t* data, std::size_t size, Clock::time_point deadline);
    // Reads one message into the queue before the deadline; false on time-out or error.
    bool readOne(Clock::time_point deadline, const Ticker& ticker, bool& timedOut);
    bool fill(std::size_t wanted, Clock::time_point deadline, const Ticker& ticker, bool& timedOut);
    void fail(const std::string& reason);

    int fd = -1;
    std::uint32_t nextSerial = 1;
    std::string name;
    std::string error;
    std::vector<std::uint8_t> input; // bytes read but not yet taken
    std::deque<Message> queue;
};
} // namespace AM_DBus
