/*
 * Writes skin text to disk so that a failed write leaves the old skin in place. The save goes to a
 * neighbouring pending file first; once that is flushed and closed, an existing target is handed
 * to the caller's backup, and a rename puts the new file in its place. Saving one container's
 * setup builds on this: it checks the container's name, derives the path from the current skin's
 * path, and supplies a writer that prints the child controls and then their properties.
 */
#include "AM_View/skin/AM_ViewSkinFileSave.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace fs = std::filesystem;

namespace
{
// Drops the half-written file of a failed save; the old skin is untouched by it.
void discard(const fs::path& pending)
{
    std::error_code ignored;
    fs::remove(pending, ignored);
}
} // namespace

fs::path AM_ViewSkinFileSave::pendingPath(const fs::path& target)
{
    // Appending to the whole name keeps the pending file in the target's folder, so the final
    // rename stays within one folder: "blue.txt" becomes "blue.txt.saving".
    fs::path pending = target;
    pending += ".saving";
    return pending;
}

bool AM_ViewSkinFileSave::save(const fs::path& target, const Writer& write, const Backup& backup)
{
    const std::string shown = target.string();
    std::error_code error;
    if (fs::is_directory(target, error))
    {
        AM_STD::logFormatted("ERROR: skin not saved: '{}' is a folder", shown);
        return false;
    }
    const fs::path pending = pendingPath(target);
    AM_STD::logFormatted("saving to {}", shown);
    // Mode "wb+" empties a pending file left by an earlier run, so its old text cannot mix with
    // the new.
    std::FILE* file = std::fopen(pending.c_str(), "wb+");
    if (!file)
    {
        AM_STD::logFormatted("ERROR: skin not saved: cannot create '{}': {}", pending.string(),
                             std::string(std::strerror(errno)));
        AM_STD::logPrintf("Contact us - I'll have our support team assigned to you");
        return false;
    }
    // An empty writer counts as success and yields an empty file.
    const bool written = write ? write(file) : true;
    // Buffered text reaches the disk only at the flush, so a full disk shows there or at
    // the close, not at the writer's own calls.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // Kept now because fclose may overwrite errno before the message is built.
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed)
    {
        AM_STD::logFormatted("ERROR: skin not saved: writing '{}' failed{}{}", pending.string(),
                             written ? ": " : " (the writer gave up)",
                             written ? std::string(std::strerror(flushed ? errno : flushError)) : std::string());
        discard(pending);
        return false;
    }

    std::optional<fs::path> backedUp;
    // symlink_status does not follow links, so even a link pointing nowhere counts as an old skin
    // and needs a backup.
    if (fs::exists(fs::symlink_status(target, error)))
    {
        // Without a backup function an existing target is not replaced; the save ends here with
        // the old file still named in the log.
        backedUp = backup ? backup(target) : std::nullopt;
        if (!backedUp)
        {
            AM_STD::logFormatted("ERROR: skin not saved: the old '{}' could not be backed up", shown);
            discard(pending);
            return false;
        }
    }
    fs::rename(pending, target, error);
    if (!error) return true;

    AM_STD::logFormatted("ERROR: skin not saved: cannot rename '{}' to '{}': {}", pending.string(), shown,
                         error.message());
    discard(pending);
    // Only a target that existed has something to put back; the path returned by the backup is
    // renamed to the target again.
    if (backedUp)
    {
        std::error_code restore;
        fs::rename(*backedUp, target, restore);
        if (restore)
            AM_STD::logFormatted("ERROR: the old skin stays at '{}': {}", backedUp->string(), restore.message());
    }
    return false;
}

// The title must bring its own leading newline, as fputs adds none.
void AM_ViewSkinFileSave::writeBanner(std::FILE* file, const char* titleLine)
{
    static const char kBlankLine[] = "\n*                                                       *";
    std::fputs("\n\n/********************************************************", file);
    std::fputs(kBlankLine, file);
    std::fputs(titleLine, file);
    std::fputs(kBlankLine, file);
    std::fputs("\n********************************************************/", file);
}

fs::path AM_ViewSkinFileSave::controlSetupPath(const AM_ViewMan& viewMan, const AM_ViewControl& container)
{
    std::string skin = fs::path(viewMan.getCurrentSetupPath()).string();
    // Cuts a four-character extension: "skins/blue.txt" with a container named "Mixer" gives
    // "skins/blueMixer.txt". A path of four characters or fewer leaves nothing before the name.
    skin.resize(skin.size() > 4 ? skin.size() - 4 : 0);
    return fs::path(skin + container.getName() + ".txt");
}

bool AM_ViewSkinFileSave::isSafeFileName(const char* name)
{
    // Two dots are refused anywhere, so "a..b" fails as well.
    if (!name || !*name || std::strstr(name, "..")) return false;
    // The cast keeps bytes above 0x7F, as in UTF-8 names, from turning negative where char is
    // signed and being taken for control characters.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    return true;
}

bool AM_ViewSkinFileSave::saveControlSetup(AM_ViewMan& viewMan, AM_ViewControl& container, const Backup& backup)
{
    // The name becomes part of the path: one naming another folder would write there.
    if (!isSafeFileName(container.getName()))
    {
        AM_STD::logPrintf("save to file: refused, \"%s\" is no file name", container.getName());
        return false;
    }
    // Worked out before the writer runs, since the path needs the real name and not the
    // placeholder.
    const fs::path target = controlSetupPath(viewMan, container);
    AM_ViewControl* first = container.firstChildControl();
    return save(
        target,
        [&](std::FILE* file) {
            if (!first) return true;
            // Copied before setName replaces it, so the real name can be restored after both trees
            // are written.
            const std::string name = container.getName();
            // The children's lines name their parent; the placeholder lets a later read
            // put them below whichever parent it is given.
            container.setName("*placeholder*");
            writeBanner(file, "\n*\t\t\t\t\t Controls                           *");
            first->outputControlTree(file);
            writeBanner(file, "\n*\t\t\t\t\tProperties                           *");
            first->outputPropertiesTree(file);
            container.setName(name);
            return true;
        },
        backup);
}
