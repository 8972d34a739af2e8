/*
 * Keeps registry-like string values in a text file per root, with "[key]" section lines followed
 * by "name=type:text" lines. A read copies the lines under the mutex and searches the copy. A
 * write checks its input, takes the mutex and then the lock file, reads the store afresh, changes
 * or adds one line and replaces the whole file. Writes are accepted for the current user's root
 * only.
 */
#include "platform/AM_Registry.h"

#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_ReplacingFile.h"
#include "ObjectLibrary/AM_XdgFolders.h"

#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace AM_Registry
{
namespace
{

std::mutex gMutex; // guards the overrides and every read-modify-write of a store
// Index 0 is the current user, 1 the machine; an empty path means the default store.
std::filesystem::path gOverride[2];

// Makes "A\B\" and "A\B" name the same key.
std::string_view trimKey(std::string_view key)
{
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    return key;
}

// Folds ASCII letters only; other bytes, such as those of UTF-8 letters, must match exactly.
bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::filesystem::path defaultStore(Root root)
{
    if (root == Root::LocalMachine) return "/etc/OSTRA/Registry.txt";
    const auto config = AM_XdgFolders::configHome();
    if (!config) return {};
    return *config / "OSTRA" / "Registry.txt";
}

// The caller must hold gMutex; taking it here would lock a non-recursive mutex twice.
std::filesystem::path storeFileLocked(Root root)
{
    const auto& o = gOverride[root == Root::CurrentUser ? 0 : 1];
    return o.empty() ? defaultStore(root) : o;
}

std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    // The store is read at every start: whatever stands at its path must not block it.
    std::string text, reason;
    if (!AM_RegularFile::read(file, AM_RegularFile::kSettingsBound, text, reason)) return lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // Files with CRLF line ends would otherwise fail the closing bracket test and carry the
        // carriage return into values.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The key is a view into the line and lives only as long as that line.
bool isSection(std::string_view line, std::string_view& key)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    key = trimKey(line.substr(1, line.size() - 2));
    return true;
}

// Splits "name=type:text"; false for lines that are not values.
bool splitValue(std::string_view line, std::string_view& name, std::string_view& type, std::string_view& text)
{
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // Only the first '=' and the first ':' after it split, so the text may hold both:
    // "Dir=sz:C:x=1" gives Dir, sz and "C:x=1".
    const auto colon = line.find(':', eq + 1);
    if (colon == std::string_view::npos) return false;
    name = line.substr(0, eq);
    type = line.substr(eq + 1, colon - eq - 1);
    text = line.substr(colon + 1);
    return true;
}

// Other processes of the user rewrite the same store; the lock file beside it keeps
// their read-modify-write cycles apart, so no one's value is lost.
class StoreLock
{
public:
    explicit StoreLock(const std::filesystem::path& file)
    {
        fd_ = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~StoreLock()
    {
        // Closing the only descriptor also releases the lock.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

std::filesystem::path storeFile(Root root)
{
    std::lock_guard lock(gMutex);
    return storeFileLocked(root);
}

void setStoreFile(Root root, const std::filesystem::path& file)
{
    std::lock_guard lock(gMutex);
    gOverride[root == Root::CurrentUser ? 0 : 1] = file;
}

std::optional<std::string> readRegistryString(Root root, std::string_view subKey, std::string_view valueName)
{
    std::vector<std::string> lines;
    {
        std::lock_guard lock(gMutex);
        const auto file = storeFileLocked(root);
        if (file.empty()) return std::nullopt;
        lines = readLines(file);
    }
    subKey = trimKey(subKey);
    bool inKey = false;
    for (const std::string& line : lines)
    {
        std::string_view key, name, type, text;
        // The first matching value decides; if its type is not "sz", the answer is nothing and the
        // search ends.
        if (isSection(line, key))
            inKey = equalNoCase(key, subKey);
        else if (inKey && splitValue(line, name, type, text) && equalNoCase(name, valueName))
            return type == "sz" ? std::optional<std::string>(std::string(text)) : std::nullopt;
    }
    return std::nullopt;
}

bool writeRegistryString(Root root, std::string_view subKey, std::string_view valueName,
                         std::string_view text)
{
    // A value is one line split at its first '=', so a line break, or '=' in the name, would be
    // read back as something else.
    if (root != Root::CurrentUser || text.find_first_of("\r\n") != std::string_view::npos ||
        valueName.find_first_of("=\r\n") != std::string_view::npos || valueName.empty())
        return false;
    subKey = trimKey(subKey);
    if (subKey.find_first_of("[]\r\n") != std::string_view::npos) return false;

    std::lock_guard lock(gMutex);
    const auto file = storeFileLocked(root);
    if (file.empty()) return false;
    std::error_code ec;
    // Must come before the lock, whose file lies in this folder.
    std::filesystem::create_directories(file.parent_path(), ec);
    const StoreLock storeLock(file);
    // Read under both locks, so values written by others since the last read are kept.
    std::vector<std::string> lines = readLines(file);

    const std::string valueLine = std::string(valueName) + "=sz:" + std::string(text);
    bool inKey = false, done = false;
    // Stays at the end of the file when the key's section is the last. With "[A]", "x=sz:1",
    // "[B]", adding y to A stops at index 2 and inserts it before "[B]".
    std::size_t keyEnd = lines.size(); // one past the last line of the key's section
    bool keyFound = false;
    for (std::size_t i = 0; i < lines.size() && !done; ++i)
    {
        std::string_view key, name, type, value;
        if (isSection(lines[i], key))
        {
            if (inKey)
            {
                keyEnd = i;
                break;
            }
            inKey = equalNoCase(key, subKey);
            keyFound = keyFound || inKey;
        }
        else if (inKey && splitValue(lines[i], name, type, value) && equalNoCase(name, valueName))
        {
            // Replaces the whole line, so the name takes the caller's spelling and the type
            // becomes "sz".
            lines[i] = valueLine;
            done = true;
        }
    }
    if (!done)
    {
        if (keyFound)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(keyEnd), valueLine);
        else
        {
            lines.push_back("[" + std::string(subKey) + "]");
            lines.push_back(valueLine);
        }
    }

    std::string bytes;
    // Lines that are neither sections nor values are written back too.
    for (const auto& l : lines)
        bytes += l + "\n";
    AM_ReplacingFile out(file);
    // A short write skips the commit and reports failure.
    return out.write(bytes.data(), bytes.size()) == bytes.size() && out.commit();
}

} // namespace AM_Registry
