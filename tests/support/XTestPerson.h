#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Moves the shared pointer and presses its button as a person would, through the server's
// test extension (xdotool), on the given display; answers whether it ran.
inline bool xtestPerson(const std::string& displayName, const std::vector<std::string>& args)
{
    std::vector<std::string> words{"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string display = "DISPLAY=" + displayName;
    char* envp[] = {display.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), envp) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
