#include "platform/AM_Trash.h"

#include "ObjectLibrary/AM_XdgFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace AM_Trash
{
namespace
{
namespace fs = std::filesystem;

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A folder of the trash, made private to the user when it is new.
int ensureFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0) return 0;
    if (errno != EEXIST) return errno;
    struct stat st = {};
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int ensureTrash(const fs::path& trash, bool withParents)
{
    if (withParents)
    {
        std::error_code ec;
        fs::create_directories(trash.parent_path(), ec);
        if (ec) return ec.value();
    }
    for (const fs::path& folder : {trash, trash / "files", trash / "info"})
        if (const int e = ensureFolder(folder)) return e;
    return 0;
}

// The top folder of the volume `item` lies on: the last ancestor on the same device.
fs::path volumeTop(const fs::path& item, dev_t device)
{
    fs::path top = item.parent_path();
    while (top.has_relative_path())
    {
        const fs::path up = top.parent_path();
        struct stat st = {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

// The trash of a volume other than the home trash's, and the item's path as its info
// record stores it (relative to the volume's top).
int volumeTrash(const fs::path& item, dev_t device, fs::path& trash, std::string& recorded)
{
    const fs::path top = volumeTop(item, device);
    const std::string uid = std::to_string(::getuid());
    recorded = item.lexically_relative(top).string();
    struct stat st = {};
    const fs::path shared = top / ".Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        ensureTrash(shared / uid, false) == 0)
    {
        trash = shared / uid;
        return 0;
    }
    trash = top / (".Trash-" + uid);
    return ensureTrash(trash, false);
}

// Claims a name in the trash by creating its info record exclusively, so that two
// programs trashing items of the same name at once never share one.
int claimName(const fs::path& trash, const std::string& name, std::string& claimed, int& infoFd)
{
    for (int n = 1; n < 10000; ++n)
    {
        claimed = n == 1 ? name : name + "." + std::to_string(n);
        struct stat st = {};
        if (::lstat((trash / "files" / claimed).c_str(), &st) == 0) continue;
        const fs::path info = trash / "info" / (claimed + ".trashinfo");
        infoFd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (infoFd >= 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int writeAll(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace

std::filesystem::path homeTrash()
{
    const auto data = AM_XdgFolders::dataHome();
    return data ? *data / "Trash" : std::filesystem::path();
}

std::string escapePath(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c))
            out += ch;
        else
        {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

bool unescapePath(const std::string& escaped, std::string& path)
{
    path.clear();
    for (std::size_t i = 0; i < escaped.size(); ++i)
    {
        if (escaped[i] != '%')
        {
            path += escaped[i];
            continue;
        }
        if (i + 2 >= escaped.size()) return false;
        const int hi = hexValue(escaped[i + 1]), lo = hexValue(escaped[i + 2]);
        if (hi < 0 || lo < 0) return false;
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string trashInfoText(const std::string& originalPath, std::time_t deletedAt)
{
    std::tm local{};
    ::localtime_r(&deletedAt, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + escapePath(originalPath) + "\nDeletionDate=" + date + "\n";
}

int moveToTrash(const std::filesystem::path& path)
{
    std::error_code ec;
    // The item itself is trashed, not what a link at its place points to.
    fs::path item = fs::absolute(path, ec).lexically_normal();
    if (ec) return ec.value();
    if (!item.has_filename()) item = item.parent_path(); // "Bank/" names the folder Bank
    if (!item.has_filename() || !item.has_relative_path()) return EINVAL;
    struct stat itemStat = {};
    if (::lstat(item.c_str(), &itemStat) != 0) return errno;

    fs::path trash = homeTrash();
    if (trash.empty()) return ENOENT;
    std::string recorded = item.string();
    const int homeError = ensureTrash(trash, true);
    struct stat trashStat = {};
    const bool homeUsable = homeError == 0 && ::stat(trash.c_str(), &trashStat) == 0;
    if (!homeUsable || trashStat.st_dev != itemStat.st_dev)
    {
        // Without a home trash an item on the home volume has nowhere to go; an item on
        // another volume never moves to the home trash, which would mean copying it.
        struct stat dataStat = {};
        fs::path probe = trash;
        while (!probe.empty() && ::stat(probe.c_str(), &dataStat) != 0 && probe.has_relative_path())
            probe = probe.parent_path();
        if (!homeUsable && dataStat.st_dev == itemStat.st_dev) return homeError ? homeError : errno;
        if (const int e = volumeTrash(item, itemStat.st_dev, trash, recorded)) return e;
    }

    std::string claimed;
    int infoFd = -1;
    if (const int e = claimName(trash, item.filename().string(), claimed, infoFd)) return e;
    const fs::path info = trash / "info" / (claimed + ".trashinfo");
    int e = writeAll(infoFd, trashInfoText(recorded, std::time(nullptr)));
    if (::close(infoFd) != 0 && e == 0) e = errno;
    if (e == 0 && ::rename(item.c_str(), (trash / "files" / claimed).c_str()) != 0) e = errno;
    if (e != 0) ::unlink(info.c_str());
    return e;
}

} // namespace AM_Trash
