/*
 * Copies, moves, lists, sorts and opens files and folders, keeping no state between calls. A move
 * tries a plain rename first and picks its fallback from the error number: a file on another
 * volume goes through a temporary copy, a denied rename through a tree copy followed by removal of
 * the source. A tree copy runs in two phases, a walk that collects the work and then the writing.
 * Most operations use the error_code overloads of std::filesystem and wrap the throwing calls in a
 * try block, so that a failure becomes a log line and a result value.
 */
#include "AM_Files/AM_FilesystemSupport.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_FileSystemService.h"
#include "platform/AM_LogicalCompare.h"
#include "platform/AM_ShellLink.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <utility>

namespace AM_FilesystemSupport
{
namespace
{

void logCopyFailure(const fs::path& from, const fs::path& to, const std::string& reason)
{
    logFormatted("Could not copy {} to {} - {}.", from, to, reason);
}

bool startsWith(const std::string& text, std::string_view prefix)
{
    // compare clips the range to the length of the text, so a text shorter than the prefix simply
    // compares unequal: "__MAC" does not start with "__MACOSX".
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The work of a tree copy, collected before anything is written: every folder follows
// its parent, so creating them in order never needs a parent that is not there yet.
struct CopyPlan
{
    std::vector<fs::path> folders;
    std::vector<std::pair<fs::path, fs::path>> files;
    std::vector<std::pair<fs::path, fs::path>> links;
};

// Walks with an explicit stack instead of recursion. A folder enters `folders` when it is found,
// before its own contents are read, which gives the parent-first order: for a root holding b and c
// the list starts with the root and those two, and what lies inside them follows. A folder that
// cannot be read throws here, while nothing has been written yet. Because the walk ends before the
// copying starts, a target inside the source is not walked into.
void planTree(const fs::path& from, const fs::path& to, CopyPlan& plan)
{
    std::vector<std::pair<fs::path, fs::path>> pending{{from, to}};
    plan.folders.push_back(to);
    while (!pending.empty())
    {
        // The pair is moved out before pop_back, because the loop below pushes to the same vector
        // and could reallocate it under a reference.
        const auto [source, target] = std::move(pending.back());
        pending.pop_back();
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
        {
            const fs::path entryTarget = target / entry.path().filename();
            // Links are judged by themselves, so a link to a folder above cannot make
            // the walk endless.
            const fs::file_status st = entry.symlink_status();
            if (fs::is_symlink(st))
                plan.links.emplace_back(entry.path(), entryTarget);
            else if (fs::is_directory(st))
            {
                pending.emplace_back(entry.path(), entryTarget);
                plan.folders.push_back(entryTarget);
            }
            else
                plan.files.emplace_back(entry.path(), entryTarget);
        }
    }
}

// Folders come first, so each file and link finds its parent in place. The first failing step
// throws and ends the copy; what was written until then stays.
void runPlan(const CopyPlan& plan)
{
    for (const fs::path& folder : plan.folders)
        if (!fs::create_directory(folder))
            throw fs::filesystem_error("folder exists", folder, std::make_error_code(std::errc::file_exists));
    for (const auto& [source, target] : plan.files)
        fs::copy_file(source, target, fs::copy_options::none);
    for (const auto& [source, target] : plan.links)
        fs::copy_symlink(source, target);
}

// A file copied to another volume is written under a temporary name beside the target
// and renamed over it only when complete, so a failed copy never damages a file that was
// already at the target.
bool moveFileAcrossVolumes(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::path partial = to;
    // += appends without a separator, so "a.wav" becomes "a.wav.sarvo-moving" in the same folder.
    // The final rename therefore stays on one volume. A leftover of that name from an interrupted
    // move is overwritten.
    partial += ".sarvo-moving";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec && fileSystemService().rename(partial, to) != 0) ec = std::make_error_code(std::errc::io_error);
    if (ec)
    {
        // `ec` is reused for the cleanup and its outcome ignored, since the move has already
        // failed; the source has not been touched.
        fs::remove(partial, ec);
        return false;
    }
    // The source goes last, once the target is complete. If it cannot be removed the result is
    // false although both files now exist.
    return fs::remove(from, ec) && !ec;
}

std::u16string sortKey(const fs::path& entry)
{
    std::string name = entry.filename().string();
    // Names on this platform are bytes; one that is not UTF-8 still sorts, by its
    // repaired text.
    if (!utf8::is_valid(name.begin(), name.end())) name = utf8::replace_invalid(name);
    return utf8::utf8to16(name);
}

// Sorts indices rather than paths, so each key is built once and keys[i] keeps belonging to
// entries[i] during the sort. For a10, a2 the order 0, 1 becomes 1, 0. The stable sort leaves
// names that compare equal in their incoming order.
void sortNaturally(std::vector<fs::path>& entries)
{
    std::vector<std::u16string> keys;
    keys.reserve(entries.size());
    for (const fs::path& e : entries)
        keys.push_back(sortKey(e));
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compareLogicalWide(keys[a], keys[b]) < 0; });
    std::vector<fs::path> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

// `shown` is what gets opened, `path` is what the log names; they differ when a folder is opened
// on behalf of an item in it.
bool openWithDesktop(const fs::path& path, const fs::path& shown, const char* what)
{
    const int e = fileSystemService().openWithDesktop(shown);
    if (e == 0) return true;
    logFormatted("ERROR {} '{}': error #{}.", what, path, e);
    return false;
}

} // namespace

std::optional<fs::path> resolveShellLink(const fs::path& link, bool& isLink, bool& isDirectory)
{
    isLink = false;
    try
    {
        const AM_ShellLink::Resolution r = AM_ShellLink::resolve(link);
        if (!r.wasLink)
            logFormatted("Could not load link {} - most likely that is not a link. Error '{}'.", link,
                         "not a symbolic link");
        else
        {
            std::error_code ec;
            if (fs::exists(*r.target, ec))
            {
                isLink = true;
                isDirectory = r.targetIsFolder;
                return r.target;
            }
            // exists() leaves `ec` clear when the target is merely missing, so that case needs a
            // text of its own.
            logFormatted("Could not resolve link for {}. Error '{}'.", link,
                         ec ? ec.message() : std::string("the target does not exist"));
        }
        std::error_code ec;
        const fs::file_status st = fs::status(link, ec);
        // For a missing path status() may set `ec` as well as the type not_found. That is an
        // answer rather than a failure: `isDirectory` becomes false and nothing is logged.
        if (ec && st.type() != fs::file_type::not_found)
            logFormatted("Could not determine if {} is a directory.", link);
        else
            isDirectory = fs::is_directory(st);
    }
    catch (const std::exception& e)
    {
        logFormatted("Could not resolve link for {}. Error '{}'.", link, e.what());
    }
    return std::nullopt;
}

bool copyDirectory(const fs::path& from, const fs::path& to)
{
    try
    {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(from, ec)))
        {
            logCopyFailure(from, to, "the source does not exist");
            return false;
        }
        // symlink_status does not follow links, so a dangling link at the target counts as
        // existing and is refused too.
        if (fs::exists(fs::symlink_status(to, ec)))
        {
            logCopyFailure(from, to, "the target exists");
            return false;
        }
        // Here the link is followed: a `from` that is itself a link to a folder is copied as a
        // real tree, while links inside it remain links.
        if (!fs::is_directory(fs::status(from)))
        {
            fs::copy_file(from, to, fs::copy_options::none);
            return true;
        }
        CopyPlan plan;
        planTree(from, to, plan);
        runPlan(plan);
        return true;
    }
    catch (const fs::filesystem_error& e)
    {
        // path1 names the item that failed, which may lie deep inside the tree. This handler must
        // stand before the std::exception one, its base class, or it would not be reached.
        logCopyFailure(from, to, e.code().message() + ": " + e.path1().string());
    }
    catch (const std::exception& e)
    {
        logCopyFailure(from, to, e.what());
    }
    return false;
}

bool move(const fs::path& from, const fs::path& to)
{
    try
    {
        const int e = fileSystemService().rename(from, to);
        if (e == 0) return true;
        std::error_code ec;
        if (e == EXDEV)
        {
            // Like the system's own copy-allowed move: files only, folders stay where they are.
            const fs::file_status st = fs::symlink_status(from, ec);
            return !ec && fs::is_regular_file(st) && moveFileAcrossVolumes(from, to);
        }
        if (e != EACCES && e != EPERM) return false;
        // The source is removed only after the whole copy succeeded. If the removal then fails,
        // the result is false while the copy stays at the target.
        if (!copyDirectory(from, to)) return false;
        fs::remove_all(from, ec);
        return !ec;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool ensureDirectory(const fs::path& folder)
{
    try
    {
        std::error_code ec;
        const fs::file_status st = fs::status(folder, ec);
        if (fs::exists(st) && !fs::is_directory(st))
        {
            logFormatted("Could not create dir at {} - {}.", folder, "a file of that name is in the way");
            return false;
        }
        // create_directories also returns false without an error when the folder exists by now,
        // for example because another thread just made it; only a set `ec` counts as failure.
        if (!fs::exists(st) && !fs::create_directories(folder, ec) && ec)
        {
            logFormatted("Could not create dir at {} - {}.", folder, ec.message());
            return false;
        }
        return fixPermissions(folder);
    }
    catch (const std::exception& e)
    {
        logFormatted("Could not create dir at {} - {}.", folder, e.what());
        return false;
    }
}

bool fixPermissions(const fs::path& path)
{
    try
    {
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        // Must come before the test of `ec`, which can be set for a missing path as well.
        if (st.type() == fs::file_type::not_found) return true;
        if (ec)
        {
            logFormatted("Error: Failed to fix permissions for '{}': {}", path, ec.message());
            return false;
        }
        // The search right only means something on a folder; on a file it would make
        // the file executable.
        const fs::perms needed =
            fs::is_directory(st) ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
        if ((st.permissions() & needed) == needed) return true;
        // `add` keeps the bits already set: a file with 0444 lacks 0200 of the needed 0600 and
        // ends as 0644.
        fs::permissions(path, needed, fs::perm_options::add, ec);
        if (!ec) return true;
        logFormatted("Error: Failed to fix permissions for '{}': {}", path, ec.message());
    }
    catch (...)
    {
        logFormatted("Error: Failed to fix permissions for '{}'", path);
    }
    return false;
}

std::string permissionsToString(fs::perms bits)
{
    const auto value = static_cast<unsigned>(bits) & 0xFFFFu;
    if (value == 0) return "no_perms";
    if (value == 0xFFFF) return "perms_not_known";
    struct Word
    {
        unsigned mask;
        const char* text;
    };
    static constexpr Word kGroups[3][4] = {
        {{0700, "owner_all "}, {0400, "owner_read "}, {0200, "owner_write "}, {0100, "owner_exe "}},
        {{0070, "group_all "}, {0040, "group_read "}, {0020, "group_write "}, {0010, "group_exe "}},
        {{0007, "others_all "}, {0004, "others_read "}, {0002, "others_write "}, {0001, "others_exe "}},
    };
    static constexpr Word kFlags[] = {
        {0x4000, "symlink_perms "}, {04000, "set_uid_on_exe "}, {02000, "set_gid_on_exe "},
        {01000, "sticky_bit "},     {0x1000, "add_perms "},     {0x2000, "remove_perms "},
    };
    std::string text;
    // A complete group gets its single word, otherwise each set bit gets its own. 0750 gives
    // "owner_all group_read group_exe ": 0700 matches whole, 0050 is not 0070 and splits into 0040
    // and 0010, and the last group adds nothing.
    for (const auto& group : kGroups)
    {
        if ((value & group[0].mask) == group[0].mask)
            text += group[0].text;
        else
            for (int i = 1; i < 4; ++i)
                if (value & group[i].mask) text += group[i].text;
    }
    for (const Word& flag : kFlags)
        if (value & flag.mask) text += flag.text;
    return text;
}

bool moveToRecycleBin(const fs::path& path)
{
    const int e = fileSystemService().moveToTrash(path);
    if (e == 0) return true;
    logFormatted("Error: SHFileOperation(FO_DELETE) returned {}.", e);
    return false;
}

bool revealInShell(const fs::path& path)
{
    try
    {
        std::error_code ec;
        // A bare relative name has an empty parent_path, so the path is made absolute before its
        // folder is taken.
        const fs::path absolute = fs::absolute(path, ec);
        if (ec || !fs::exists(fs::symlink_status(absolute, ec)))
        {
            logFormatted("ERROR revealing file or folder '{}': could not create item id list.", path);
            return false;
        }
        // The file manager is opened on the folder holding the item: the desktop's
        // opener has no way to select the item in it.
        return openWithDesktop(path, absolute.parent_path(), "revealing file or folder");
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR revealing file or folder '{}': {}.", path, e.what());
        return false;
    }
}

bool openInShell(const fs::path& path)
{
    try
    {
        std::error_code ec;
        if (!fs::exists(path, ec))
        {
            logFormatted("ERROR opening '{}': it does not exist.", path);
            return false;
        }
        return openWithDesktop(path, path, "opening");
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR opening '{}': {}.", path, e.what());
        return false;
    }
}

std::optional<bool> pathsOnSameVolume(const fs::path& a, const fs::path& b)
{
    try
    {
        // canonical follows links and throws for a missing path, so a link is judged by the volume
        // of its target and a missing path ends in the handler below.
        const fs::path ca = fs::canonical(fs::absolute(a));
        const fs::path cb = fs::canonical(fs::absolute(b));
        std::error_code ec;
        const auto va = fileSystemService().volumeOf(ca, ec);
        if (!va) throw fs::filesystem_error("volume", ca, ec);
        const auto vb = fileSystemService().volumeOf(cb, ec);
        if (!vb) throw fs::filesystem_error("volume", cb, ec);
        return *va == *vb;
    }
    catch (const std::exception& e)
    {
        logFormatted("Error-pathsOnSameVolume: {}", e.what());
        return std::nullopt;
    }
}

std::vector<fs::path> list(const fs::path& folder, bool includeAll, int sortMode)
{
    std::vector<fs::path> entries;
    try
    {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) return entries;
        // increment(ec) reports a failure through `ec` instead of throwing; the loop then stops
        // and the check after it tells a broken walk from a finished one. Entries from a broken
        // walk are returned unsorted.
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            if (startsWith(name, ".") || startsWith(name, "__MACOSX")) continue;
            // A separate error code, so that one entry whose kind cannot be read is skipped
            // without ending the walk. The test follows links, so a link to a regular file is
            // kept.
            std::error_code kindError;
            if (!includeAll && !it->is_regular_file(kindError)) continue;
            entries.push_back(it->path());
        }
        if (ec)
        {
            logFormatted("ERROR[AM_FilesystemSupport::list]: {}", ec.message());
            return entries;
        }
        if (sortMode == 1) sortNaturally(entries);
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR[AM_FilesystemSupport::list]: {}", e.what());
    }
    return entries;
}

fs::path currentPath()
{
    return fs::current_path();
}

} // namespace AM_FilesystemSupport

namespace AM_STD
{
std::FILE* openFileByUtf8Name(const char* utf8Name, const char* utf8Mode)
{
    // fopen has no defined behaviour for null arguments, so they are answered with null here. The
    // caller owns the returned stream and closes it.
    if (!utf8Name || !utf8Mode) return nullptr;
    return std::fopen(utf8Name, utf8Mode);
}
} // namespace AM_STD
