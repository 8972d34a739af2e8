/*
 * Asks what to do about an existing preset, probes whether a save can be written, and writes
 * plugin state by way of a temporary file and a rename. The probe and the write take their name
 * from temporaryPathFor, so the probe tests the very name the write will use. None of the three
 * steps calls another; their order is up to the caller.
 */
#include "presets/lists/AM_PresetSaving.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/iAM_ViewMan.h"

namespace AM_PresetSaving
{
std::int32_t askOverwriteOrBackup(iAM_ViewMan* viewMan)
{
    if (!viewMan) return kCancel;
    AM_Locale* locale = viewMan->locale();
    const std::vector<std::string> buttons{AM_Locale::getString(locale, "Overwrite"),
                                           AM_Locale::getString(locale, "Cancel"),
                                           AM_Locale::getString(locale, "Backup and Save")};
    const auto pressed = viewMan->showChoiceBox(
        AM_Locale::getString(locale,
                             "There is already a preset file with the same name. You can overwrite the "
                             "existing file or create a backup first."),
        AM_Locale::getString(locale, "File already exists"), buttons, iAM_ViewMan::Icon::None);
    if (!pressed) return kCancel;
    // The answer is the index in the buttons list, not an OverwriteChoice: button 0 maps to
    // kOverwrite (2) and button 2 to kBackupAndSave (1). Reordering the buttons means changing
    // these tests too.
    if (*pressed == 0) return kOverwrite;
    if (*pressed == 2) return kBackupAndSave;
    return kCancel;
}

fs::path temporaryPathFor(const fs::path& target)
{
    fs::path temporary = target;
    // Appended after the extension, so Pad.fxp gives Pad.fxp.tmp in the same directory, where the
    // later rename need not cross file systems.
    temporary += ".tmp";
    return temporary;
}

bool canWriteFile(const fs::path& path)
{
    const fs::path probe = temporaryPathFor(path);
    std::error_code ec;
    if (fs::exists(probe, ec) && !fs::is_regular_file(probe, ec)) return false;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) return false;
        // Closed by hand so that a failed flush shows in fail(); the destructor would hide it.
        out.close();
        if (out.fail())
        {
            fs::remove(probe, ec);
            return false;
        }
    }
    // remove returns false when there was nothing to delete, and that counts as not writable too.
    return fs::remove(probe, ec) && !ec;
}

bool writeStateFile(const fs::path& path, const std::vector<char>& bytes)
{
    if (bytes.empty())
    {
        AM_STD::logFormatted("ERROR: state of plugin empty on saving '{}'.", path.string());
        return false;
    }
    const fs::path temporary = temporaryPathFor(path);
    std::error_code ec;
    // Our own leftover of an interrupted save may be replaced; anything else standing there is not.
    if (fs::exists(temporary, ec) && !fs::is_regular_file(temporary, ec))
    {
        AM_STD::logFormatted("ERROR: could not open state info file '{}' for writing.", temporary.string());
        return false;
    }
    try
    {
        std::ofstream out;
        out.exceptions(std::ios::badbit | std::ios::failbit);
        try
        {
            out.open(temporary, std::ios::binary | std::ios::trunc);
        }
        catch (const std::ios_base::failure&)
        {
            AM_STD::logFormatted("ERROR: could not open state info file '{}' for writing.",
                                 temporary.string());
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last buffered bytes. An error here throws and skips the rename, so a
        // cut-off file never replaces the target.
        out.close();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: saving state info '{}': {}", path.string(), std::string(e.what()));
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, path, ec);
    if (ec)
    {
        AM_STD::logFormatted("ERROR: while trying to overwrite '{}': {}.", path.string(), ec.message());
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace AM_PresetSaving
