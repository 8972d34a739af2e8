#include "platform/linux/AM_DBus.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace AM_DBus
{
namespace
{
constexpr std::size_t kMaxQueued = 256;
constexpr std::size_t kMaxValues = 1u << 16;
constexpr std::size_t kMaxAuthLine = 1024;

bool isBasic(char c)
{
    return std::strchr("ybnqiuxtdsogh", c) != nullptr && c != '\0';
}

std::size_t alignmentOf(char c)
{
    switch (c)
    {
    case 'y':
    case 'g':
    case 'v':
        return 1;
    case 'n':
    case 'q':
        return 2;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
        return 8;
    default:
        return 4;
    }
}

// The end of the single complete type starting at i, or npos.
std::size_t typeEnd(const std::string& sig, std::size_t i, std::size_t arrays, std::size_t structs)
{
    if (i >= sig.size()) return std::string::npos;
    const char c = sig[i];
    if (isBasic(c) || c == 'v') return i + 1;
    if (c == 'a')
    {
        if (arrays >= kMaxDepth) return std::string::npos;
        if (i + 1 < sig.size() && sig[i + 1] == '{')
        {
            if (structs >= kMaxDepth) return std::string::npos;
            if (i + 2 >= sig.size() || !isBasic(sig[i + 2])) return std::string::npos;
            const std::size_t valueEnd = typeEnd(sig, i + 3, arrays + 1, structs + 1);
            if (valueEnd == std::string::npos || valueEnd >= sig.size() || sig[valueEnd] != '}')
                return std::string::npos;
            return valueEnd + 1;
        }
        return typeEnd(sig, i + 1, arrays + 1, structs);
    }
    if (c == '(')
    {
        if (structs >= kMaxDepth) return std::string::npos;
        std::size_t j = i + 1;
        if (j < sig.size() && sig[j] == ')') return std::string::npos; // no empty structs
        while (j < sig.size() && sig[j] != ')')
        {
            j = typeEnd(sig, j, arrays, structs + 1);
            if (j == std::string::npos) return j;
        }
        return j < sig.size() ? j + 1 : std::string::npos;
    }
    return std::string::npos;
}

class Reader
{
public:
    Reader(const std::uint8_t* d, std::size_t n, bool be, std::size_t start = 0)
        : data(d), size(n), bigEndian(be), pos(start)
    {
    }

    bool align(std::size_t n)
    {
        const std::size_t to = (pos + n - 1) / n * n;
        if (to > size) return fail("the data ends inside padding");
        for (; pos < to; ++pos)
            if (data[pos] != 0) return fail("padding is not zero");
        return true;
    }

    bool uint(std::size_t bytes, std::uint64_t& v)
    {
        if (!align(bytes)) return false;
        if (size - pos < bytes) return fail("the data ends inside a number");
        v = 0;
        for (std::size_t k = 0; k < bytes; ++k)
        {
            const std::uint64_t b = data[pos + (bigEndian ? k : bytes - 1 - k)];
            v = (v << 8) | b;
        }
        pos += bytes;
        return true;
    }

    bool text(std::size_t lengthBytes, std::string& out)
    {
        std::uint64_t n = 0;
        if (!uint(lengthBytes, n)) return false;
        if (n > size - pos || size - pos - n < 1) return fail("a text runs past the data");
        const char* p = reinterpret_cast<const char*>(data + pos);
        if (p[n] != '\0') return fail("a text is not terminated");
        if (std::memchr(p, '\0', n) != nullptr) return fail("a text holds a NUL");
        out.assign(p, n);
        pos += n + 1;
        return true;
    }

    bool value(const std::string& sig, std::size_t& si, Value& out, std::size_t depth)
    {
        if (depth > kMaxDepth * 2) return fail("values nest too deeply");
        if (++count > kMaxValues) return fail("too many values");
        const std::size_t end = typeEnd(sig, si, 0, 0);
        if (end == std::string::npos) return fail("bad signature");
        out.signature = sig.substr(si, end - si);
        const char c = sig[si];
        switch (c)
        {
        case 'y':
            if (!uint(1, out.number)) return false;
            break;
        case 'b':
            if (!uint(4, out.number)) return false;
            if (out.number > 1) return fail("a boolean is neither 0 nor 1");
            break;
        case 'n':
            if (!uint(2, out.number)) return false;
            out.number = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(out.number)));
            break;
        case 'q':
            if (!uint(2, out.number)) return false;
            break;
        case 'i':
            if (!uint(4, out.number)) return false;
            out.number = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(out.number)));
            break;
        case 'u':
        case 'h':
            if (!uint(4, out.number)) return false;
            break;
        case 'x':
        case 't':
            if (!uint(8, out.number)) return false;
            break;
        case 'd':
            if (!uint(8, out.number)) return false;
            std::memcpy(&out.real, &out.number, sizeof out.real);
            break;
        case 's':
            if (!text(4, out.text)) return false;
            break;
        case 'o':
            if (!text(4, out.text)) return false;
            if (!validObjectPath(out.text)) return fail("bad object path");
            break;
        case 'g':
            if (!text(1, out.text)) return false;
            if (!validSignature(out.text, false)) return fail("bad signature value");
            break;
        case 'v':
        {
            std::string inner;
            if (!text(1, inner)) return false;
            if (!validSignature(inner, true)) return fail("a variant's signature is not one type");
            out.items.emplace_back();
            std::size_t k = 0;
            if (!value(inner, k, out.items.back(), depth + 1)) return false;
            break;
        }
        case 'a':
        {
            std::uint64_t n = 0;
            if (!uint(4, n)) return false;
            if (n > kMaxArrayBytes) return fail("an array is larger than we accept");
            const char item = sig[si + 1];
            if (!align(alignmentOf(item))) return false;
            if (n > size - pos) return fail("an array runs past the data");
            const std::size_t stop = pos + static_cast<std::size_t>(n);
            if (item == 'y')
            {
                // Bytes stay together as one text: a long array must not become a value each.
                out.text.assign(reinterpret_cast<const char*>(data + pos), static_cast<std::size_t>(n));
                pos = stop;
                break;
            }
            while (pos < stop)
            {
                std::size_t k = si + 1;
                out.items.emplace_back();
                if (item == '{')
                {
                    if (!align(8)) return false;
                    Value& entry = out.items.back();
                    entry.signature = sig.substr(si + 1, end - si - 1);
                    ++k;
                    entry.items.resize(2);
                    if (!value(sig, k, entry.items[0], depth + 1)) return false;
                    if (!value(sig, k, entry.items[1], depth + 1)) return false;
                }
                else if (!value(sig, k, out.items.back(), depth + 1))
                    return false;
                if (pos > stop) return fail("an array item runs past its array");
            }
            break;
        }
        case '(':
        {
            if (!align(8)) return false;
            std::size_t k = si + 1;
            while (sig[k] != ')')
            {
                out.items.emplace_back();
                if (!value(sig, k, out.items.back(), depth + 1)) return false;
            }
            break;
        }
        default:
            return fail("bad signature");
        }
        si = end;
        return true;
    }

    bool fail(const char* why)
    {
        if (reason.empty()) reason = why;
        return false;
    }

    const std::uint8_t* data;
    std::size_t size;
    bool bigEndian;
    std::size_t pos;
    std::size_t count = 0;
    std::string reason;
};

void putLE(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t bytes)
{
    for (std::size_t k = 0; k < bytes; ++k)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

std::string unescape(const std::string& v)
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        if (v[i] == '%' && i + 2 < v.size())
        {
            const std::string hex = v.substr(i + 1, 2);
            char* stop = nullptr;
            const long c = std::strtol(hex.c_str(), &stop, 16);
            if (stop == hex.c_str() + 2)
            {
                out.push_back(static_cast<char>(c));
                i += 2;
                continue;
            }
        }
        out.push_back(v[i]);
    }
    return out;
}

void addField(Writer& w, std::uint8_t code, const char* sig, const std::string& text)
{
    w.beginStruct();
    w.byte(code);
    w.variant(sig);
    if (sig[0] == 'g')
        w.signature(text);
    else
        w.string(text);
}

int remainingMs(Connection::Clock::time_point deadline)
{
    if (deadline == Connection::Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Connection::Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

Connection::Clock::time_point deadlineOf(std::int32_t timeoutMs)
{
    if (timeoutMs < 0) return Connection::Clock::time_point::max();
    return Connection::Clock::now() + std::chrono::milliseconds(timeoutMs);
}
} // namespace

const Value& Value::unwrapped() const
{
    return type() == 'v' && !items.empty() ? items[0].unwrapped() : *this;
}

const Value* Value::find(const std::string& key) const
{
    if (type() != 'a') return nullptr;
    for (const Value& entry : items)
        if (entry.items.size() == 2 && entry.items[0].isText() && entry.items[0].text == key)
            return &entry.items[1].unwrapped();
    return nullptr;
}

void Writer::align(std::size_t n)
{
    while (out.size() % n != 0)
        out.push_back(0);
}

void Writer::byte(std::uint8_t v)
{
    out.push_back(v);
}

void Writer::boolean(bool v)
{
    u32(v ? 1 : 0);
}

void Writer::u32(std::uint32_t v)
{
    align(4);
    putLE(out, v, 4);
}

void Writer::u64(std::uint64_t v)
{
    align(8);
    putLE(out, v, 8);
}

void Writer::string(const std::string& s)
{
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

void Writer::signature(const std::string& s)
{
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

std::size_t Writer::beginArray(std::size_t itemAlignment)
{
    u32(0);
    const std::size_t place = out.size() - 4;
    align(itemAlignment);
    arrayStarts.push_back(out.size());
    return place;
}

void Writer::endArray(std::size_t place)
{
    const std::size_t start = arrayStarts.back();
    arrayStarts.pop_back();
    const auto n = static_cast<std::uint32_t>(out.size() - start);
    for (std::size_t k = 0; k < 4; ++k)
        out[place + k] = static_cast<std::uint8_t>(n >> (8 * k));
}

void Writer::bytes(const std::vector<std::uint8_t>& b)
{
    const std::size_t place = beginArray(1);
    out.insert(out.end(), b.begin(), b.end());
    endArray(place);
}

Message Message::methodCall(std::string destination, std::string path, std::string interface, std::string member)
{
    Message m;
    m.type = MessageType::MethodCall;
    m.destination = std::move(destination);
    m.path = std::move(path);
    m.interface = std::move(interface);
    m.member = std::move(member);
    return m;
}

Message Message::signal(std::string path, std::string interface, std::string member)
{
    Message m;
    m.type = MessageType::Signal;
    m.path = std::move(path);
    m.interface = std::move(interface);
    m.member = std::move(member);
    return m;
}

std::string Message::firstText() const
{
    return !values.empty() && values[0].isText() ? values[0].text : std::string();
}

std::vector<std::uint8_t> encode(const Message& m)
{
    Writer w;
    w.byte('l');
    w.byte(static_cast<std::uint8_t>(m.type));
    w.byte(m.flags);
    w.byte(1);
    w.u32(static_cast<std::uint32_t>(m.body.size()));
    w.u32(m.serial);
    const std::size_t fields = w.beginArray(8);
    if (!m.path.empty()) addField(w, 1, "o", m.path);
    if (!m.interface.empty()) addField(w, 2, "s", m.interface);
    if (!m.member.empty()) addField(w, 3, "s", m.member);
    if (!m.errorName.empty()) addField(w, 4, "s", m.errorName);
    if (m.replySerial != 0)
    {
        w.beginStruct();
        w.byte(5);
        w.variant("u");
        w.u32(m.replySerial);
    }
    if (!m.destination.empty()) addField(w, 6, "s", m.destination);
    if (!m.sender.empty()) addField(w, 7, "s", m.sender);
    if (!m.signature.empty()) addField(w, 8, "g", m.signature);
    w.endArray(fields);
    w.align(8);
    std::vector<std::uint8_t> out = w.take();
    out.insert(out.end(), m.body.begin(), m.body.end());
    return out;
}

std::size_t messageLength(const std::uint8_t* head, std::size_t size, std::string& error)
{
    if (size < 16)
    {
        error = "a message header is shorter than 16 bytes";
        return 0;
    }
    if (head[0] != 'l' && head[0] != 'B')
    {
        error = "unknown byte order";
        return 0;
    }
    if (head[3] != 1)
    {
        error = "unknown protocol version";
        return 0;
    }
    Reader r(head, 16, head[0] == 'B', 4);
    std::uint64_t body = 0;
    std::uint64_t serial = 0;
    std::uint64_t fields = 0;
    r.uint(4, body);
    r.uint(4, serial);
    r.uint(4, fields);
    const std::uint64_t total = 16 + (fields + 7) / 8 * 8 + body;
    if (fields > kMaxMessageSize || body > kMaxMessageSize || total > kMaxMessageSize)
    {
        error = "a message is larger than we accept";
        return 0;
    }
    return static_cast<std::size_t>(total);
}

bool readValues(const std::uint8_t* data, std::size_t size, bool bigEndian, const std::string& signature,
                std::vector<Value>& values, std::string& error)
{
    if (!validSignature(signature, false))
    {
        error = "bad body signature";
        return false;
    }
    Reader r(data, size, bigEndian);
    std::size_t si = 0;
    while (si < signature.size())
    {
        values.emplace_back();
        if (!r.value(signature, si, values.back(), 0))
        {
            error = r.reason;
            return false;
        }
    }
    if (r.pos != size)
    {
        error = "the body is longer than its signature";
        return false;
    }
    return true;
}

bool decode(const std::uint8_t* data, std::size_t size, Message& m, std::string& error)
{
    const std::size_t total = messageLength(data, size, error);
    if (total == 0) return false;
    if (total != size)
    {
        error = "the message length does not match its header";
        return false;
    }
    m = Message{};
    m.bigEndian = data[0] == 'B';
    m.type = static_cast<MessageType>(data[1]);
    m.flags = data[2];
    Reader r(data, size, m.bigEndian, 4);
    std::uint64_t bodyLength = 0;
    std::uint64_t serial = 0;
    r.uint(4, bodyLength);
    r.uint(4, serial);
    m.serial = static_cast<std::uint32_t>(serial);
    if (m.serial == 0)
    {
        error = "a message has serial 0";
        return false;
    }
    Value fields;
    std::size_t si = 0;
    const std::string fieldsSig = "a(yv)";
    if (!r.value(fieldsSig, si, fields, 0) || !r.align(8))
    {
        error = "bad header fields: " + r.reason;
        return false;
    }
    bool haveReply = false;
    for (const Value& f : fields.items)
    {
        const Value& v = f.items[1].unwrapped();
        const auto code = f.items[0].number;
        const char want = code == 1 ? 'o' : code == 5 || code == 9 ? 'u' : code == 8 ? 'g' : code <= 7 ? 's' : '\0';
        if (code == 0 || want == '\0') continue; // unknown fields are left alone
        if (v.type() != want)
        {
            error = "a header field has the wrong type";
            return false;
        }
        switch (code)
        {
        case 1: m.path = v.text; break;
        case 2: m.interface = v.text; break;
        case 3: m.member = v.text; break;
        case 4: m.errorName = v.text; break;
        case 5:
            m.replySerial = static_cast<std::uint32_t>(v.number);
            // A reply names the call it answers by its serial, and no call has serial 0.
            haveReply = m.replySerial != 0;
            break;
        case 6: m.destination = v.text; break;
        case 7: m.sender = v.text; break;
        case 8: m.signature = v.text; break;
        default: break;
        }
    }
    bool complete = false;
    switch (m.type)
    {
    case MessageType::MethodCall: complete = !m.path.empty() && !m.member.empty(); break;
    case MessageType::MethodReturn: complete = haveReply; break;
    case MessageType::Error: complete = haveReply && !m.errorName.empty(); break;
    case MessageType::Signal: complete = !m.path.empty() && !m.interface.empty() && !m.member.empty(); break;
    default: break;
    }
    if (!complete)
    {
        error = "a message lacks a header field its type needs";
        return false;
    }
    if (r.pos + bodyLength != size)
    {
        error = "the body length does not match";
        return false;
    }
    m.body.assign(data + r.pos, data + size);
    if (!readValues(m.body.data(), m.body.size(), m.bigEndian, m.signature, m.values, error)) return false;
    return true;
}

bool validSignature(const std::string& sig, bool single)
{
    if (sig.size() > kMaxSignature) return false;
    if (single && sig.empty()) return false;
    std::size_t i = 0;
    while (i < sig.size())
    {
        i = typeEnd(sig, i, 0, 0);
        if (i == std::string::npos) return false;
        if (single && i != sig.size()) return false;
    }
    return true;
}

bool validObjectPath(const std::string& path)
{
    if (path.empty() || path[0] != '/') return false;
    if (path.size() == 1) return true;
    if (path.back() == '/') return false;
    for (std::size_t i = 1; i < path.size(); ++i)
    {
        const char c = path[i];
        if (c == '/')
        {
            if (path[i - 1] == '/') return false;
            continue;
        }
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    return true;
}

std::vector<std::string> unixSocketNames(const std::string& address)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= address.size())
    {
        std::size_t stop = address.find(';', start);
        if (stop == std::string::npos) stop = address.size();
        const std::string one = address.substr(start, stop - start);
        start = stop + 1;
        if (one.rfind("unix:", 0) != 0) continue;
        std::size_t k = 5;
        while (k < one.size())
        {
            std::size_t comma = one.find(',', k);
            if (comma == std::string::npos) comma = one.size();
            const std::string pair = one.substr(k, comma - k);
            k = comma + 1;
            const std::size_t eq = pair.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = pair.substr(0, eq);
            const std::string value = unescape(pair.substr(eq + 1));
            if (value.empty()) continue;
            if (key == "path")
                names.push_back(value);
            else if (key == "abstract")
                names.push_back(std::string(1, '\0') + value);
        }
    }
    return names;
}

Connection::Connection(int f) : fd(f) {}

Connection::~Connection()
{
    if (fd >= 0) ::close(fd);
}

std::unique_ptr<Connection> Connection::openSession(std::int32_t timeoutMs, std::string& error)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0')
    {
        error = "no session bus address is set";
        return nullptr;
    }
    return open(address, timeoutMs, error);
}

std::unique_ptr<Connection> Connection::open(const std::string& address, std::int32_t timeoutMs, std::string& error)
{
    const std::vector<std::string> names = unixSocketNames(address);
    if (names.empty())
    {
        error = "the bus address names no local socket";
        return nullptr;
    }
    const Clock::time_point deadline = deadlineOf(timeoutMs);
    error.clear();
    for (const std::string& socketName : names)
    {
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        if (socketName.size() >= sizeof sa.sun_path)
        {
            error = "a bus socket name is too long";
            continue;
        }
        std::memcpy(sa.sun_path, socketName.data(), socketName.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketName.size() +
                                                   (socketName[0] == '\0' ? 0 : 1));
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
        {
            error = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        if (::connect(s, reinterpret_cast<const sockaddr*>(&sa), length) != 0)
        {
            error = std::string("cannot connect to the bus: ") + std::strerror(errno);
            ::close(s);
            continue;
        }
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
        std::unique_ptr<Connection> c(new Connection(s));
        if (!c->authenticate(deadline))
        {
            error = c->error;
            continue;
        }
        std::optional<Message> hello = c->call(
            Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"),
            remainingMs(deadline));
        if (!hello || hello->type != MessageType::MethodReturn || hello->firstText().empty())
        {
            error = hello ? "the bus refused Hello: " + hello->errorName : c->error;
            continue;
        }
        c->name = hello->firstText();
        return c;
    }
    return nullptr;
}

void Connection::fail(const std::string& reason)
{
    if (error.empty() || fd >= 0) error = reason;
    if (fd >= 0)
    {
        ::close(fd);
        fd = -1;
    }
}

bool Connection::writeAll(const std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < size)
    {
        if (fd < 0) return false;
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, remainingMs(deadline));
            if (r == 0)
            {
                fail("writing to the bus timed out");
                return false;
            }
            continue;
        }
        fail(std::string("writing to the bus failed: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool Connection::fill(std::size_t wanted, Clock::time_point deadline, const Ticker& ticker, bool& timedOut)
{
    timedOut = false;
    Clock::time_point nextTick = Clock::now() + std::chrono::milliseconds(std::max(1, ticker.periodMs));
    while (input.size() < wanted)
    {
        if (fd < 0) return false;
        int waitMs = remainingMs(deadline);
        if (ticker.tick)
        {
            const int toTick = remainingMs(nextTick);
            waitMs = waitMs < 0 ? toTick : std::min(waitMs, toTick);
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, waitMs);
        if (r < 0 && errno != EINTR)
        {
            fail(std::string("waiting for the bus failed: ") + std::strerror(errno));
            return false;
        }
        if (r > 0)
        {
            std::uint8_t buffer[4096];
            const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, wanted - input.size()), 0);
            if (n == 0)
            {
                fail("the bus closed the connection");
                return false;
            }
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            {
                fail(std::string("reading from the bus failed: ") + std::strerror(errno));
                return false;
            }
            if (n > 0) input.insert(input.end(), buffer, buffer + n);
        }
        if (ticker.tick && Clock::now() >= nextTick)
        {
            ticker.tick();
            nextTick = Clock::now() + std::chrono::milliseconds(std::max(1, ticker.periodMs));
        }
        if (input.size() < wanted && deadline != Clock::time_point::max() && Clock::now() >= deadline)
        {
            timedOut = true;
            return false;
        }
    }
    return true;
}

bool Connection::authenticate(Clock::time_point deadline)
{
    const std::string uid = std::to_string(::getuid());
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (const char c : uid)
    {
        hex.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
    if (!writeAll(reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size(), deadline)) return false;
    // One line back, read a byte at a time so that nothing after it is taken.
    std::string line;
    while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
    {
        if (line.size() >= kMaxAuthLine)
        {
            fail("the bus's authentication answer is too long");
            return false;
        }
        bool timedOut = false;
        if (!fill(1, deadline, {}, timedOut))
        {
            if (timedOut) fail("the bus did not answer the authentication in time");
            return false;
        }
        line.push_back(static_cast<char>(input[0]));
        input.clear();
    }
    if (line.rfind("OK ", 0) != 0)
    {
        fail("the bus refused the authentication: " + line.substr(0, line.size() - 2));
        return false;
    }
    static const std::string begin = "BEGIN\r\n";
    return writeAll(reinterpret_cast<const std::uint8_t*>(begin.data()), begin.size(), deadline);
}

bool Connection::readOne(Clock::time_point deadline, const Ticker& ticker, bool& timedOut)
{
    if (!fill(16, deadline, ticker, timedOut)) return false;
    std::string why;
    const std::size_t total = messageLength(input.data(), input.size(), why);
    if (total == 0)
    {
        fail("the bus sent a message we cannot read: " + why);
        return false;
    }
    // The rest of a message that has begun comes within a bounded time even when the
    // caller waits without a limit.
    const Clock::time_point rest = std::min(deadline, Clock::now() + std::chrono::seconds(5));
    if (!fill(total, rest, ticker, timedOut))
    {
        if (timedOut && rest < deadline)
        {
            timedOut = false;
            fail("the bus stopped in the middle of a message");
        }
        return false;
    }
    Message m;
    const bool ok = decode(input.data(), total, m, why);
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(total));
    if (!ok)
    {
        fail("the bus sent a message we cannot read: " + why);
        return false;
    }
    if (queue.size() >= kMaxQueued) queue.pop_front();
    queue.push_back(std::move(m));
    return true;
}

std::uint32_t Connection::send(Message m)
{
    if (fd < 0) return 0;
    m.serial = nextSerial++;
    if (nextSerial == 0) nextSerial = 1;
    const std::vector<std::uint8_t> bytes = encode(m);
    if (!writeAll(bytes.data(), bytes.size(), Clock::now() + std::chrono::seconds(5))) return 0;
    return m.serial;
}

std::optional<Message> Connection::wait(const std::function<bool(const Message&)>& accept, std::int32_t timeoutMs,
                                        const Ticker& ticker)
{
    for (auto it = queue.begin(); it != queue.end(); ++it)
        if (accept(*it))
        {
            Message m = std::move(*it);
            queue.erase(it);
            return m;
        }
    const Clock::time_point deadline = deadlineOf(timeoutMs);
    while (true)
    {
        bool timedOut = false;
        if (!readOne(deadline, ticker, timedOut))
        {
            if (timedOut) error = "no answer in time";
            return std::nullopt;
        }
        if (accept(queue.back()))
        {
            Message m = std::move(queue.back());
            queue.pop_back();
            return m;
        }
    }
}

std::optional<Message> Connection::call(Message m, std::int32_t timeoutMs, const Ticker& ticker)
{
    const std::uint32_t serial = send(std::move(m));
    if (serial == 0) return std::nullopt;
    return wait(
        [serial](const Message& r) {
            return (r.type == MessageType::MethodReturn || r.type == MessageType::Error) && r.replySerial == serial;
        },
        timeoutMs, ticker);
}

bool Connection::reply(const Message& callMessage, const std::string& signature, std::vector<std::uint8_t> body)
{
    Message r;
    r.type = MessageType::MethodReturn;
    r.flags = 1; // no reply expected
    r.replySerial = callMessage.serial;
    r.destination = callMessage.sender;
    r.signature = signature;
    r.body = std::move(body);
    return send(std::move(r)) != 0;
}

bool Connection::replyError(const Message& callMessage, const std::string& errorName, const std::string& text)
{
    Message r;
    r.type = MessageType::Error;
    r.flags = 1;
    r.replySerial = callMessage.serial;
    r.destination = callMessage.sender;
    r.errorName = errorName;
    r.signature = "s";
    Writer w;
    w.string(text);
    r.body = w.take();
    return send(std::move(r)) != 0;
}

bool Connection::addMatch(const std::string& rule, std::int32_t timeoutMs)
{
    Message m = Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch");
    m.signature = "s";
    Writer w;
    w.string(rule);
    m.body = w.take();
    const std::optional<Message> r = call(std::move(m), timeoutMs);
    if (r && r->type == MessageType::Error) error = r->errorName + ": " + r->firstText();
    return r && r->type == MessageType::MethodReturn;
}

int Connection::requestName(const std::string& wellKnown, std::int32_t timeoutMs)
{
    Message m =
        Message::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName");
    m.signature = "su";
    Writer w;
    w.string(wellKnown);
    w.u32(4); // do not queue
    m.body = w.take();
    const std::optional<Message> r = call(std::move(m), timeoutMs);
    if (!r || r->type != MessageType::MethodReturn || r->values.empty() || r->values[0].type() != 'u') return -1;
    return static_cast<int>(r->values[0].number);
}
} // namespace AM_DBus
