/*
 * Checks a link or a local path and hands it to a replaceable opener, which by default starts
 * xdg-open as a child process. openLink() and openLocal() do the checking and meet in open(),
 * which picks the current opener under a mutex. openWithDesktop() checks nothing itself, so GUI
 * actions should come in through the two checked functions. Two helpers apart from this turn a
 * parameter text into a submission code and the code into an address.
 */
#include "AM_View/viewman/AM_GuiActionOpen.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "ObjectLibrary/AM_STD_Log.h"

extern char** environ;

namespace AM_GuiActionOpen
{
namespace
{
std::mutex openerMutex;
// Callers must hold openerMutex while they use the returned reference.
Opener& currentOpener()
{
    static Opener opener;
    return opener;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Without this check the subtraction below would wrap and substr() would throw.
    if (text.size() < suffix.size()) return false;
    return startsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}
} // namespace

bool isWebAddress(std::string_view address)
{
    std::size_t rest = 0;
    if (startsWithNoCase(address, "https://"))
        rest = 8;
    else if (startsWithNoCase(address, "http://"))
        rest = 7;
    else
        return false;
    if (address.size() == rest || address[rest] == '/') return false; // no host
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

bool isOpenableLocal(const char* path, std::string* why)
{
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!path || !*path) return refuse("no path");
    struct stat info {};
    // stat() follows symbolic links, so type and mode are those of the file linked to.
    if (::stat(path, &info) != 0) return refuse("does not exist");
    if (S_ISDIR(info.st_mode)) return true;
    if (!S_ISREG(info.st_mode)) return refuse("neither a folder nor a regular file");
    // One execute bit is enough to refuse: 0644 passes, 0744 does not. Folders were accepted
    // before this test, as they normally carry these bits.
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return refuse("an executable file");
    if (endsWithNoCase(path, ".desktop")) return refuse("a desktop entry");
    return true;
}

void setOpener(Opener opener)
{
    std::lock_guard<std::mutex> lock(openerMutex);
    currentOpener() = std::move(opener);
}

bool openWithDesktop(const std::string& target)
{
    char program[] = "xdg-open";
    // The argument vector takes non-const pointers, hence a copy of the target.
    std::string argument = target;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp() returns the error number instead of setting errno. Success means that the
    // process was started, not that the target was opened.
    const int failed = ::posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
    if (failed)
    {
        AM_STD::logPrintf("could not start xdg-open for %s: %s", target.c_str(), std::strerror(failed));
        return false;
    }
    // The opener may take a while (it can start a browser); reap it off the editor thread
    // so it leaves no zombie behind.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

namespace
{
bool open(const std::string& target)
{
    Opener opener;
    {
        // The opener is copied under the lock and called after it is released, so a slow opener
        // blocks nobody and may itself call setOpener().
        std::lock_guard<std::mutex> lock(openerMutex);
        opener = currentOpener();
    }
    return opener ? opener(target) : openWithDesktop(target);
}
} // namespace

bool openLink(const char* address)
{
    const std::string target = address && *address ? address : kHomePage;
    if (!isWebAddress(target))
    {
        AM_STD::logPrintf("not opening %s: only http and https addresses are opened", target.c_str());
        return false;
    }
    return open(target);
}

bool openLocal(const char* path)
{
    std::string why;
    if (!isOpenableLocal(path, &why))
    {
        AM_STD::logPrintf("not opening %s: %s", path ? path : "", why.c_str());
        return false;
    }
    return open(path);
}

std::string submissionCode(const char* text, std::size_t length)
{
    std::string code;
    if (!text) return code;
    // The limit counts bytes read, not characters kept, and a zero byte ends the text earlier.
    const std::size_t end = length < 256 ? length : 256;
    for (std::size_t i = 0; i < end && text[i]; ++i)
    {
        // "ab-1 2" becomes "AB-12".
        const char c = text[i];
        if (c == '-' || c == '!' || c == '?' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            code.push_back(c);
        else if (c >= 'a' && c <= 'z')
            code.push_back(static_cast<char>(c - 'a' + 'A'));
    }
    return code;
}

std::string submissionAddress(const std::string& code)
{
    if (code.size() > 31) return {};
    // The code holds only characters that need no escaping in a query.
    return std::string(kSubmissionPage) + "?code=" + code;
}
} // namespace AM_GuiActionOpen
