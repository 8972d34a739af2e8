/*
 * Reads one symbolic link and reports its target and whether that is a folder; resolveDataShortcut
 * also demands that the target exists.
 */
#include "platform/AM_ShellLink.h"

#include <system_error>

namespace AM_ShellLink
{

Resolution resolve(const std::filesystem::path& link)
{
    namespace fs = std::filesystem;
    Resolution r;
    std::error_code ec;
    // Looks at the entry itself, so a dangling link still counts as a link.
    if (!fs::is_symlink(fs::symlink_status(link, ec)))
    {
        r.targetIsFolder = fs::is_directory(link, ec);
        return r;
    }
    fs::path target = fs::read_symlink(link, ec);
    if (ec)
    {
        r.targetIsFolder = false;
        return r;
    }
    // Link text is relative to the link's folder: "../c" in /a/b becomes /a/c.
    if (target.is_relative()) target = link.parent_path() / target;
    r.target = target.lexically_normal();
    r.wasLink = true;
    r.targetIsFolder = fs::is_directory(*r.target, ec);
    return r;
}

std::optional<std::filesystem::path> resolveDataShortcut(const std::filesystem::path& link)
{
    const Resolution r = resolve(link);
    std::error_code ec;
    if (!r.wasLink || !std::filesystem::exists(*r.target, ec)) return std::nullopt;
    return r.target;
}

} // namespace AM_ShellLink
