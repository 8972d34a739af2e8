/*
 * Runs an Xvfb child process for as long as the object lives. The constructor spawns it and blocks
 * until the display number arrives through a pipe; the destructor terminates and reaps it. Each
 * failed start leaves pid at -1 and a reason in error, which is what running() and failure()
 * report.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

extern char** environ;

bool XvfbServer::maySkip()
{
    // A CI variable set to nothing counts as unset.
    const char* ci = std::getenv("CI");
    return !ci || !*ci;
}

XvfbServer::XvfbServer(const std::string& extraArguments)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        error = "no pipe";
        return;
    }
    const std::string fdText = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fdText, "-nolisten", "tcp", "-noreset", "-screen", "0", "1920x1080x24"};
    std::istringstream extra(extraArguments);
    for (std::string a; extra >> a;)
        args.push_back(a);
    // These pointers lead into the strings of args, so args must not change until the spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end still open, a server that dies early would give no end of file,
    // and the poll below would wait out its 20 seconds.
    close(fds[1]);
    if (rc != 0)
    {
        pid = -1;
        close(fds[0]);
        error = std::string("Xvfb cannot be started: ") + std::strerror(rc);
        return;
    }
    // The server writes its display number and a line end once it accepts clients.
    std::string number;
    for (;;)
    {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
    {
        error = "Xvfb gave no display number";
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // The child is already reaped, so the destructor must not signal this number again.
        pid = -1;
        return;
    }
    display = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
