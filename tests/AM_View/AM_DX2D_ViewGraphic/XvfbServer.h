/*
 * Forks and starts Xvfb, then waits on a pipe for the display number it reports; that number
 * becomes the display name, and the destructor stops the process and collects it.
 */
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

// An X server of the test's own: Xvfb on a free display it picks itself (-displayfd),
// without TCP, ended when the object goes. `ok()` is false when Xvfb is missing.
class XvfbServer
{
public:
    XvfbServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0)
            {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1920x1080x24",
                   static_cast<char*>(nullptr));
            // If exec fails, _exit skips the exit handlers inherited from the test process. The
            // child's end of the pipe closes with it, so the parent reads end of file and the name
            // stays empty.
            _exit(127);
        }
        // The parent must drop its own write end, or it would never see that end of file. The
        // 10-second limit applies to each byte.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0)
        {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~XvfbServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    bool ok() const { return !display.empty(); }
    const std::string& name() const { return display; }

private:
    pid_t pid = -1;
    std::string display;
};
