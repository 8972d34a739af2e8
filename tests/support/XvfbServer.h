#pragma once

#include <string>
#include <sys/types.h>

// An X server of the test binary's own: Xvfb on a display it picks (-displayfd), without
// TCP, 1920 x 1080 x 24, ended when the object goes. Window tests skip with a message
// when Xvfb is not installed, except under CI (the CI environment variable), where a
// missing server fails them.
class XvfbServer
{
public:
    // extraArguments go to Xvfb as they are (one argument each, split at spaces).
    explicit XvfbServer(const std::string& extraArguments = "");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid > 0 && !display.empty(); }
    // ":N", for xcb_connect.
    const std::string& displayName() const { return display; }
    const std::string& failure() const { return error; }
    // The server's process (-1 when it did not start), for benchmarks that count its time.
    pid_t processId() const { return pid; }
    // Whether a missing server should skip rather than fail.
    static bool maySkip();

private:
    pid_t pid = -1;
    std::string display;
    std::string error;
};

// In a TEST body: skips, or fails under CI, when the server did not start.
#define SARVO_REQUIRE_XVFB(server)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(server).running())                                                                                       \
        {                                                                                                              \
            if (XvfbServer::maySkip()) GTEST_SKIP() << "no X server for window tests: " << (server).failure();        \
            FAIL() << "no X server under CI: " << (server).failure();                                                 \
        }                                                                                                              \
    } while (false)
