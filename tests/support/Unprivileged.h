#pragma once

// Permission bits do not bind the super-user, and the build machines run the tests as root:
// what a read-only or unreadable folder refuses is checked in a child process that gives the
// super-user's rights up for those of "nobody" first. The trees the body touches are handed
// to that user before, so the child reaches them; a body run by another user runs in a
// child too, so both ways see the same process. The child's failures print as the test's
// own and fail it through the exit status; rights that cannot be given up fail the test as
// well, since a skip there would leave the check unrun on every submission.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged
{
inline constexpr uid_t kNobody = 65534;

inline bool handOver(const std::filesystem::path& tree)
{
    if (::lchown(tree.c_str(), kNobody, kNobody) != 0) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(tree, ec))) return true;
    for (auto it = std::filesystem::recursive_directory_iterator(tree, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (::lchown(it->path().c_str(), kNobody, kNobody) != 0) return false;
    return !ec;
}

// Runs body in a child that is not the super-user; the trees become the child's user's.
inline void run(const std::vector<std::filesystem::path>& trees, const std::function<void()>& body)
{
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
    {
        ADD_FAILURE() << "fork failed";
        return;
    }
    if (child == 0)
    {
        if (::geteuid() == 0)
        {
            for (const auto& tree : trees)
                if (!handOver(tree)) ::_exit(3);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        }
        int code = 0;
        try
        {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        }
        catch (const std::exception& e)
        {
            std::cout << "exception in the unprivileged body: " << e.what() << std::endl;
            code = 1;
        }
        std::cout.flush();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    {
        ADD_FAILURE() << "the unprivileged child did not end normally";
        return;
    }
    switch (WEXITSTATUS(status))
    {
    case 0: break;
    case 2: ADD_FAILURE() << "could not give the super-user's rights up for uid " << kNobody; break;
    case 3: ADD_FAILURE() << "could not hand the test's folders to uid " << kNobody; break;
    default: ADD_FAILURE() << "the unprivileged part failed (its failures are printed above)"; break;
    }
}
} // namespace unprivileged
