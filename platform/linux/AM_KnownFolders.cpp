#include "platform/AM_KnownFolders.h"

#include "ObjectLibrary/AM_XdgFolders.h"

#include <system_error>

namespace
{
std::optional<std::filesystem::path> userDirOr(const char* key, const char* fallback)
{
    if (auto dir = AM_XdgFolders::userDir(key)) return dir;
    if (auto home = AM_XdgFolders::home()) return *home / fallback;
    return std::nullopt;
}
} // namespace

std::optional<std::filesystem::path> getKnownFolder(AM_KnownFolder folder)
{
    std::optional<std::filesystem::path> path;
    switch (folder)
    {
    case AM_KnownFolder::Desktop:
        path = AM_XdgFolders::desktop();
        break;
    case AM_KnownFolder::Documents:
        path = AM_XdgFolders::documents();
        break;
    case AM_KnownFolder::PublicDocuments:
        path = userDirOr("XDG_PUBLICSHARE_DIR", "Public");
        break;
    case AM_KnownFolder::Downloads:
        path = userDirOr("XDG_DOWNLOAD_DIR", "Downloads");
        break;
    case AM_KnownFolder::RoamingAppData:
        path = AM_XdgFolders::dataHome();
        break;
    }
    if (!path) return std::nullopt;
    // Like the shell, a known folder that is missing is created on the way.
    std::error_code ec;
    if (!std::filesystem::is_directory(*path, ec))
    {
        std::filesystem::create_directories(*path, ec);
        if (ec || !std::filesystem::is_directory(*path, ec)) return std::nullopt;
    }
    return path;
}
