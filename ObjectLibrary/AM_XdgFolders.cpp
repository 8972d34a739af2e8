/*
 * Resolves the user's folders from environment variables, the password database and
 * user-dirs.dirs, with fixed names below the home folder as the last resort. home() is the base:
 * configHome() and dataHome() fall back on it, and userDir() needs it together with configHome()
 * to locate and expand user-dirs.dirs. desktop() and documents() ask userDir() first. Nothing is
 * cached, so each call looks everything up again.
 */
#include "ObjectLibrary/AM_XdgFolders.h"

#include "ObjectLibrary/AM_RegularFile.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace AM_XdgFolders
{
namespace fs = std::filesystem;

namespace
{
std::optional<fs::path> absoluteEnv(const char* name)
{
    // A relative value counts as missing; so does an empty one, whose first character is the
    // terminator.
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return fs::path(v);
    return std::nullopt;
}

// Reads one value of user-dirs.dirs, written as KEY="$HOME/sub" or KEY="/absolute"
// (the shell quoting the xdg-user-dirs tools produce); other forms are ignored.
std::optional<fs::path> readUserDirs(const fs::path& file, const char* key, const fs::path& homeFolder)
{
    std::string text, reason;
    if (!AM_RegularFile::read(file, AM_RegularFile::kSettingsBound, text, reason)) return std::nullopt;
    std::istringstream in(text);
    const std::size_t keyLen = std::strlen(key);
    std::optional<fs::path> found;
    std::string line;
    while (std::getline(in, line))
    {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        if (line.compare(i, keyLen, key) != 0) continue;
        i += keyLen;
        // The '=' must follow the key directly, so a longer name that merely begins with the key
        // is not taken for it.
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        if (i >= line.size() || line[i] != '"') continue;
        const std::size_t end = line.find('"', i + 1);
        if (end == std::string::npos) continue;
        std::string value;
        for (std::size_t j = i + 1; j < end; ++j)
        {
            if (line[j] == '\\' && j + 1 < end) ++j;
            value += line[j];
        }
        // "$HOME/Music" gives rest "Music" and so home/Music; "$HOME" and "$HOME/" give the home
        // folder itself, and "$HOMEX" is refused by the check of character 5.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        {
            const std::string rest = value.size() > 6 ? value.substr(6) : std::string();
            found = rest.empty() ? homeFolder : homeFolder / rest;
        }
        else if (!value.empty() && value[0] == '/')
            found = fs::path(value);
        // the last assignment wins, as when the shell sources the file
    }
    return found;
}
} // namespace

std::optional<fs::path> home()
{
    if (auto h = absoluteEnv("HOME")) return h;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // A user without an entry also returns 0, but with a null result, so both are tested. pw_dir
    // points into buffer and must be copied into the path before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return fs::path(result->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> configHome()
{
    if (auto c = absoluteEnv("XDG_CONFIG_HOME")) return c;
    if (auto h = home()) return *h / ".config";
    return std::nullopt;
}

std::optional<fs::path> dataHome()
{
    if (auto d = absoluteEnv("XDG_DATA_HOME")) return d;
    if (auto h = home()) return *h / ".local" / "share";
    return std::nullopt;
}

std::optional<fs::path> userDir(const char* key)
{
    const auto h = home();
    const auto config = configHome();
    // Home is required even when XDG_CONFIG_HOME locates the file, because entries may start with
    // $HOME.
    if (!h || !config) return std::nullopt;
    return readUserDirs(*config / "user-dirs.dirs", key, *h);
}

std::optional<fs::path> desktop()
{
    if (auto d = userDir("XDG_DESKTOP_DIR")) return d;
    if (auto h = home()) return *h / "Desktop";
    return std::nullopt;
}

std::optional<fs::path> documents()
{
    if (auto d = userDir("XDG_DOCUMENTS_DIR")) return d;
    if (auto h = home()) return *h / "Documents";
    return std::nullopt;
}
} // namespace AM_XdgFolders
