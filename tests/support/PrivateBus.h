#pragma once
// A message bus of the test's own (a dbus-daemon child) and a fake desktop file chooser
// that owns the portal's name on it, written with our own client.

#include "platform/linux/AM_DBus.h"
#include "platform/linux/AM_FileChooserPortal.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

class PrivateBus
{
public:
    PrivateBus()
    {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Its complaints about limits it may not raise here are not the test's.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char a0[] = "dbus-daemon", a1[] = "--session", a2[] = "--print-address", a3[] = "--nofork";
        char* argv[] = {a0, a1, a2, a3, nullptr};
        if (posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char c = 0;
        while (pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            address.push_back(c);
        ::close(out[0]);
    }
    ~PrivateBus()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool running() const { return pid > 0 && !address.empty(); }

    pid_t pid = -1;
    std::string address;
};

// Owns the portal's name and answers each file-chooser call by `answer`: it sees the call
// and the request's object path and does what it likes on the bus (reply, emit Response).
class FakeChooser
{
public:
    using Answer = std::function<void(AM_DBus::Connection& bus, const AM_DBus::Message& call, const std::string& handle)>;

    FakeChooser(const std::string& address, Answer a) : answer(std::move(a))
    {
        std::string error;
        bus = AM_DBus::Connection::open(address, 2000, error);
        if (!bus || bus->requestName(kPortalService, 2000) != 1) return;
        owned = true;
        worker = std::thread([this] { serve(); });
    }
    ~FakeChooser()
    {
        stop = true;
        if (worker.joinable()) worker.join();
    }

    void setAnswer(Answer a)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answer = std::move(a);
    }

    // The calls seen (copied out under the lock).
    std::vector<AM_DBus::Message> calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    // A reply carrying the request's handle.
    static void replyHandle(AM_DBus::Connection& bus, const AM_DBus::Message& call, const std::string& handle)
    {
        AM_DBus::Writer w;
        w.string(handle);
        bus.reply(call, "o", w.take());
    }
    // The Response signal with that code and, when given, those URIs.
    static AM_DBus::Message response(const std::string& handle, std::uint32_t code,
                                     const std::vector<std::string>& uris)
    {
        AM_DBus::Message s = AM_DBus::Message::signal(handle, kPortalRequest, "Response");
        s.signature = "ua{sv}";
        AM_DBus::Writer w;
        w.u32(code);
        const std::size_t results = w.beginArray(8);
        if (!uris.empty())
        {
            w.beginStruct();
            w.string("uris");
            w.variant("as");
            const std::size_t list = w.beginArray(4);
            for (const std::string& u : uris)
                w.string(u);
            w.endArray(list);
        }
        w.endArray(results);
        s.body = w.take();
        return s;
    }

    bool owned = false;
    std::unique_ptr<AM_DBus::Connection> bus;

private:
    void serve()
    {
        while (!stop && bus->isOpen())
        {
            std::optional<AM_DBus::Message> call = bus->wait(
                [](const AM_DBus::Message& m) {
                    return m.type == AM_DBus::MessageType::MethodCall && m.interface == kPortalFileChooser;
                },
                50);
            if (!call) continue;
            std::string handle;
            const AM_DBus::Value* token = call->values.size() == 3 ? call->values[2].find("handle_token") : nullptr;
            if (token != nullptr) handle = portalRequestPath(call->sender, token->text);
            Answer now;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(*call);
                now = answer;
            }
            if (now) now(*bus, *call, handle);
        }
    }

    Answer answer;
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::vector<AM_DBus::Message> seen;
};
