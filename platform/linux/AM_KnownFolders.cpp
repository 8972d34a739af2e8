#include "platform/AM_KnownFolders.h"

#include "ObjectLibrary/AM_XdgFolders.h"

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
    // The path as the desktop names it, whether or not the folder is there: a user who has
    // no Desktop (or Downloads) folder did not ask for one, so it is never created here.
    return path;
}
