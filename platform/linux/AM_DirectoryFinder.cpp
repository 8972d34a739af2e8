/*
 * Turns a folder type with its domain, maker, product and sub-name into a path on disk.
 * SFindDirectory hands the request to findDirectoryImpl and turns its exceptions into no value.
 * For product content that function has findDataFolder locate "<product>.data", appends a
 * subfolder and passes the result to ensureDirectory, which creates, accepts or follows it by the
 * create mode. SFindModuleDirectory builds on SFindDirectory and adds one folder per module. A
 * static initializer registers SFindDirectory with the lower libraries, and storeDataPath writes
 * the user value that a later findDataFolder reads.
 */
#include "platform/AM_DirectoryFinder.h"

#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_XdgFolders.h"
#include "platform/AM_KnownFolders.h"
#include "platform/AM_LibraryModule.h"
#include "platform/AM_Registry.h"
#include "platform/AM_ShellLink.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include <utf8cpp/utf8.h>

namespace fs = std::filesystem;

namespace
{

// Ends in a separator because the product name is appended directly: "Sarvo" gives
// Software\OSTRA\Sarvo.
constexpr const char* kRegistryBase = "Software\\OSTRA\\";
constexpr const char* kCommonInstallKey = "Software\\OSTRA\\VST";
// One value name read under two keys, so the key it came from decides whether "<product>.data"
// still has to be appended.
constexpr const char* kDataPathValue = "DataPath";

// Names arrive as UTF-8; code points that do not decode are dropped.
std::string decodedName(std::string_view text)
{
    std::string out;
    auto it = text.begin();
    while (it != text.end())
    {
        // The start is kept so that a failed decode resumes exactly one byte further on. That
        // guarantees progress and loses no good text behind a bad byte: 'A', 0xFF, 'B' gives "AB".
        auto start = it;
        try
        {
            const std::uint32_t cp = utf8::next(it, text.end());
            utf8::append(cp, std::back_inserter(out));
        }
        catch (const utf8::exception&)
        {
            it = start + 1;
        }
    }
    return out;
}

// Appends one name component; an empty one appends nothing, and a leading separator
// does not turn the component into an absolute path that would replace the folder.
fs::path join(fs::path folder, std::string_view component)
{
    const std::string name = decodedName(component);
    std::string_view rel = name;
    while (!rel.empty() && rel.front() == '/')
        rel.remove_prefix(1);
    // Also reached by a component made of slashes alone. Appending an empty path would leave a
    // trailing separator on the folder, and filename() would then be empty.
    if (rel.empty()) return folder;
    return folder / fs::path(std::string(rel));
}

// A product's preset folder below "UserPresets" or "Presets", named after its sub-name.
// Earlier releases, and the sound sets made for them, spell a spaced sub-name without its
// blanks ("SarvoPro" for "Sarvo Pro"). An existing folder of either spelling is the preset
// folder for both, so the presets saved and installed there stay listed, loadable and saved
// beside, and an earlier release still finds them: nothing is moved. Only when neither exists
// is the folder named as asked; of two existing ones the spaced spelling wins.
fs::path presetFolder(const fs::path& base, std::string_view name)
{
    const auto squeezed = [](std::string text)
    {
        std::erase(text, ' ');
        return text;
    };
    const auto blanks = [](const std::string& text) { return std::count(text.begin(), text.end(), ' '); };
    // The name may hold a separator: "A/B C" is looked for in base/A, and just its last part, "B
    // C", is compared without blanks.
    const fs::path named = join(base, name);
    const std::string key = squeezed(named.filename().string());
    std::optional<fs::path> found;
    std::error_code ec, kind;
    // A missing or unreadable parent sets ec, which skips or ends the loop without throwing; the
    // result is then the name as asked, or the best match so far.
    for (fs::directory_iterator it(named.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string entry = it->path().filename().string();
        if (squeezed(entry) != key || !fs::is_directory(it->path(), kind)) continue;
        const std::string best = found ? found->filename().string() : std::string();
        // Directory order is unspecified, so ties need a fixed rule. "Sarvo Pro" (one blank) beats
        // "SarvoPro" (none); with equal counts the name that sorts first wins, so repeated calls
        // pick the same folder.
        if (!found || blanks(entry) > blanks(best) || (blanks(entry) == blanks(best) && entry < best))
            found = it->path();
    }
    return found ? *found : named;
}

// The root "/" survives because the last character is kept. Stripping matters to
// isValidDataFolder: "/opt/Sarvo.data/" has an empty filename(), "/opt/Sarvo.data" does not.
fs::path withoutTrailingSeparator(const fs::path& p)
{
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The absolute, canonical form of an existing folder; when resolution fails the path
// stays as it was and the failure is logged with the candidate's kind.
fs::path resolved(const fs::path& folder, const char* kind)
{
    // canonical() throws for a missing path, so a folder that does not exist is handed back
    // unchanged and without a log line.
    if (!fs::exists(folder)) return folder;
    try
    {
        return fs::canonical(fs::absolute(folder));
    }
    catch (const fs::filesystem_error& e)
    {
        logFormatted("ERROR: {} could not be resolved for {} - {}.", folder.string(), kind, e.what());
        return folder;
    }
}

// Types whose folder lies inside the product's data folder. Keep this list in step with
// plainSubFolder: a type added here but not there ends in the NKS branch of findDirectoryImpl,
// since that is its last else.
bool isDataFolderType(std::int32_t type)
{
    switch (type)
    {
    case DirectoryType::Data:
    case DirectoryType::Presets:
    case DirectoryType::Modules:
    case DirectoryType::NKS:
    case DirectoryType::MetaAssignment:
    case DirectoryType::Tunefiles:
    case DirectoryType::CCMaps:
    case DirectoryType::Support:
    case DirectoryType::Documentation:
    case DirectoryType::PresetDatabase:
    case DirectoryType::Wavetables:
    case DirectoryType::ModalProfiles:
    case DirectoryType::Backups:
    case DirectoryType::Receipts:
    case DirectoryType::Samples:
        return true;
    default:
        return false;
    }
}

// Null means the name is not fixed: Presets depends on domain and sub-name, NKS on the sub-name,
// and findDirectoryImpl builds those two itself.
const char* plainSubFolder(std::int32_t type)
{
    switch (type)
    {
    case DirectoryType::Data:
        return AM_FolderNames::kData;
    case DirectoryType::Modules:
        return AM_FolderNames::kModules;
    case DirectoryType::MetaAssignment:
        return AM_FolderNames::kMetaAssignment;
    case DirectoryType::Tunefiles:
        return AM_FolderNames::kTunefiles;
    case DirectoryType::CCMaps:
        return AM_FolderNames::kCCMaps;
    case DirectoryType::Support:
        return AM_FolderNames::kSupport;
    case DirectoryType::Documentation:
        return AM_FolderNames::kDocumentation;
    case DirectoryType::PresetDatabase:
        return AM_FolderNames::kPresetDatabase;
    case DirectoryType::Wavetables:
        return AM_FolderNames::kWavetables;
    case DirectoryType::ModalProfiles:
        return AM_FolderNames::kModalProfiles;
    case DirectoryType::Backups:
        return AM_FolderNames::kBackups;
    case DirectoryType::Receipts:
        return AM_FolderNames::kReceipts;
    case DirectoryType::Samples:
        return AM_FolderNames::kSamples;
    default:
        return nullptr;
    }
}

// Types nested in another type's folder call this function again for the parent, with the same
// create mode. Under MustExist a missing parent therefore ends the search, and under PathOnly
// neither level is created.
std::optional<fs::path> findDirectoryImpl(std::int32_t type, std::int32_t domain, std::string_view maker,
                                          std::string_view product, std::string_view subName,
                                          std::int32_t createMode)
{
    std::optional<fs::path> folder;
    if (isDataFolderType(type))
    {
        if (product.empty()) return std::nullopt;
        const auto data = findDataFolder(decodedName(product));
        // The data folder itself is not created here, whatever the mode; it must already pass
        // isValidDataFolder. Creation concerns what lies below it.
        if (!data) return std::nullopt;
        if (const char* sub = plainSubFolder(type))
            folder = *data / sub;
        else if (type == DirectoryType::Presets)
            folder = presetFolder(*data / (domain == DirectoryDomain::User ? AM_FolderNames::kUserPresets
                                                                           : AM_FolderNames::kPresets),
                                  subName.empty() ? product : subName);
        else // NKS
            folder = join(*data / AM_FolderNames::kNKS, subName);
        return ensureDirectory(*folder, createMode);
    }

    switch (type)
    {
    case DirectoryType::Documents:
        if (domain == DirectoryDomain::User) return getKnownFolder(AM_KnownFolder::Documents);
        if (domain == DirectoryDomain::Common) return getKnownFolder(AM_KnownFolder::PublicDocuments);
        return std::nullopt;
    case DirectoryType::Desktop:
        // Known folders and the binary path are returned as reported: createMode has no effect on
        // them and ensureDirectory is not run.
        return getKnownFolder(AM_KnownFolder::Desktop);
    case DirectoryType::Downloads:
        return getKnownFolder(AM_KnownFolder::Downloads);
    case DirectoryType::BinaryPath:
        return getBinaryPath();
    case DirectoryType::Previews:
        folder = findDirectoryImpl(DirectoryType::NKS, domain, maker, product, subName, createMode);
        if (!folder) return std::nullopt;
        return ensureDirectory(*folder / AM_FolderNames::kPreviews, createMode);
    case DirectoryType::Themes:
        folder = findDirectoryImpl(DirectoryType::Support, domain, maker, product, subName, createMode);
        if (!folder) return std::nullopt;
        return ensureDirectory(*folder / AM_FolderNames::kThemes, createMode);
    case DirectoryType::Locale:
        folder = findDirectoryImpl(DirectoryType::Data, domain, maker, product, subName, createMode);
        if (!folder) return std::nullopt;
        return ensureDirectory(*folder / AM_FolderNames::kLocale, createMode);
    case DirectoryType::MidiPrograms:
        // The caller's domain is replaced by Common, so MIDI programs lie below the shared presets
        // folder even for a User request.
        folder = findDirectoryImpl(DirectoryType::Presets, DirectoryDomain::Common, maker, product, subName,
                                   createMode);
        if (!folder) return std::nullopt;
        return ensureDirectory(*folder / AM_FolderNames::kMidiPrograms, createMode);
    case DirectoryType::MakerAppData:
        // Needs no product and no data folder, so this type works even when findDataFolder would
        // find nothing.
        folder = getKnownFolder(AM_KnownFolder::RoamingAppData);
        if (!folder) return std::nullopt;
        return ensureDirectory(join(*folder, maker.empty() ? AM_FolderNames::kDefaultMaker : maker),
                               createMode);
    default:
        return std::nullopt;
    }
}

// The finder serves the lower libraries' files (preferences, MIDI maps) as soon as the
// platform layer is part of the program.
[[maybe_unused]] const bool gFinderInstalled = []
{
    // The variable exists so that its initializer makes this call during static initialization.
    // The order against initializers in other source files is unspecified, so code running that
    // early cannot count on the finder being set.
    setDirectoryFinder(&SFindDirectory);
    return true;
}();

} // namespace

// Three conditions must hold: the path is a directory, its name is exactly "<product>.data", and
// it contains the kData entry. For "Sarvo", a folder named "Sarvo Pro.data" fails on the name even
// if its contents fit.
bool isValidDataFolder(const fs::path& folder, std::string_view product)
{
    std::error_code ec;
    const fs::path c = withoutTrailingSeparator(folder);
    if (!fs::is_directory(c, ec)) return false;
    if (c.filename().string() != std::string(product) + ".data") return false;
    return fs::exists(c / AM_FolderNames::kData, ec);
}

// Tries the places in order and returns the first that passes isValidDataFolder. A stale registry
// value or shortcut therefore does not stop the search; it falls through to the next place.
// Nothing is created or stored.
std::optional<fs::path> findDataFolder(std::string_view product)
{
    const std::string dataName = std::string(product) + ".data";

    // 1. Beside the library, directly or through a shortcut named after the folder.
    std::optional<fs::path> libraryFolder;
    if (const auto binary = getBinaryPath(); binary && binary->has_parent_path())
    {
        // Resolving the parent follows a symlinked install folder to its real place, so the data
        // folder is looked for beside the real one. Without a binary path libraryFolder stays
        // empty and step 4 is skipped too.
        libraryFolder = resolved(binary->parent_path(), "binary path");
        const fs::path candidate = *libraryFolder / dataName;
        if (isValidDataFolder(candidate, product)) return candidate;
        const fs::path link = *libraryFolder / (dataName + ".lnk");
        if (fs::exists(link))
            if (const auto target = AM_ShellLink::resolveDataShortcut(link);
                target && isValidDataFolder(*target, product))
                return target;
    }

    // 2. The user's value names the data folder itself.
    if (const auto value = AM_Registry::readRegistryString(
            AM_Registry::Root::CurrentUser, kRegistryBase + std::string(product), kDataPathValue))
    {
        const fs::path candidate = resolved(*value, "product dir");
        if (isValidDataFolder(candidate, product)) return candidate;
    }

    // 3. The machine-wide value names the common install folder that holds it.
    if (const auto value = AM_Registry::readRegistryString(AM_Registry::Root::LocalMachine, kCommonInstallKey,
                                                           kDataPathValue))
    {
        // With the value "/opt/ostra" and product "Sarvo" the candidate is
        // "/opt/ostra/Sarvo.data".
        const fs::path candidate = resolved(fs::path(*value) / dataName, "common install dir");
        if (isValidDataFolder(candidate, product)) return candidate;
    }

    // 4. Any "<name>.data.lnk" beside the library points at some product's data folder;
    //    ours is looked for beside it.
    if (libraryFolder)
    {
        // Compiled once, on the first call that gets this far. regex_match tests the whole name
        // and ".+" needs at least one character, so "Other.data.lnk" matches and ".data.lnk" does
        // not.
        static const std::regex pattern(".+\\.data\\.lnk", std::regex::ECMAScript);
        for (const auto& entry : fs::directory_iterator(*libraryFolder))
        {
            if (!std::regex_match(entry.path().filename().string(), pattern)) continue;
            const auto target = AM_ShellLink::resolveDataShortcut(entry.path());
            if (target && target->has_parent_path())
            {
                // The target serves as a signpost and is not validated: "/opt/ostra/Other.data"
                // leads to "/opt/ostra/Sarvo.data", and that candidate is what gets checked.
                const fs::path candidate = target->parent_path() / dataName;
                if (isValidDataFolder(candidate, product)) return candidate;
            }
        }
    }

    // 5. The folder the install makes in the user's data folder, which both plug-in formats
    //    share and a reinstall of either leaves in place.
    if (const auto shared = sharedDataFolder(product); shared && isValidDataFolder(*shared, product))
        return shared;
    return std::nullopt;
}

// Forms the path without looking at the disk, so a result does not mean the folder exists;
// findDataFolder validates it before use.
std::optional<fs::path> sharedDataFolder(std::string_view product)
{
    const auto dataHome = AM_XdgFolders::dataHome();
    if (!dataHome) return std::nullopt;
    return *dataHome / AM_FolderNames::kDefaultMaker / (std::string(product) + ".data");
}

// Checks the folder first, so that the value passes the same test when step 2 of findDataFolder
// reads it back. False means either an unsuitable folder or a failed write.
bool storeDataPath(const fs::path& folder, std::string_view product)
{
    if (!isValidDataFolder(folder, product)) return false;
    return AM_Registry::writeRegistryString(AM_Registry::Root::CurrentUser,
                                            kRegistryBase + std::string(product), kDataPathValue,
                                            withoutTrailingSeparator(folder).string());
}

bool makeWritable(const fs::path& path)
{
    std::error_code ec;
    // status() and permissions() both follow symlinks, so for a link the target's mode is read and
    // changed.
    const fs::perms p = fs::status(path, ec).permissions();
    if (ec)
    {
        logFormatted("Error: Failed to fix permissions for '{}': {}", path.string(), ec.message());
        return false;
    }
    if ((p & fs::perms::owner_all) == fs::perms::owner_all) return true;
    // The test above asks for read, write and execute, but write is the one bit added: mode 0555
    // becomes 0755, and a file at 0644 comes through unchanged and still counts as success.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec)
    {
        const std::string text = ec.message();
        if (text.empty())
            logFormatted("Error: Failed to fix permissions for '{}'", path.string());
        else
            logFormatted("Error: Failed to fix permissions for '{}': {}", path.string(), text);
        return false;
    }
    return true;
}

// PathOnly hands back a missing folder untouched, MustExist refuses it, and other modes create it
// with its parents. The mode matters just for missing folders: an existing one is made writable
// and returned under each mode.
std::optional<fs::path> ensureDirectory(const fs::path& folder, std::int32_t createMode)
{
    std::error_code ec;
    // symlink_status looks at the link itself. exists() follows links and reports a dangling one
    // as missing, which would send it into the creation branch.
    const bool isLink = fs::is_symlink(fs::symlink_status(folder, ec));
    if (!isLink && !fs::exists(folder))
    {
        if (createMode == DirectoryCreateMode::MustExist) return std::nullopt;
        if (createMode == DirectoryCreateMode::PathOnly) return folder;
        fs::create_directories(folder, ec);
        if (ec) return std::nullopt;
        // The outcome is ignored on purpose of flow: a failure is logged by makeWritable, and the
        // folder is returned all the same.
        makeWritable(folder);
        return folder;
    }
    if (!isLink && fs::is_directory(folder))
    {
        makeWritable(folder);
        return folder;
    }
    // Reached by a symlink, or by something that exists but is not a directory.
    const AM_ShellLink::Resolution link = AM_ShellLink::resolve(folder);
    if (link.wasLink && link.targetIsFolder)
    {
        makeWritable(folder);
        // The target is returned instead of the link, so subfolders appended by the caller are
        // built on the real folder.
        return link.target;
    }
    return std::nullopt;
}

// The barrier for exceptions: filesystem calls below that take no error code throw, and here that
// becomes a log line and no value. Callers cannot tell a failure from a folder that was not found.
std::optional<fs::path> SFindDirectory(std::int32_t type, std::int32_t domain, std::string_view maker,
                                       std::string_view product, std::string_view subName,
                                       std::int32_t createMode)
{
    try
    {
        return findDirectoryImpl(type, domain, maker, product, subName, createMode);
    }
    catch (const std::exception&)
    {
        AM_STD::logPrintf("Error(SFindDirectory): failed for d:%d t:%d", domain, type);
        return std::nullopt;
    }
}

std::optional<fs::path> SFindModuleDirectory(std::int32_t domain, std::string_view maker,
                                             std::string_view product, std::string_view subName,
                                             std::string_view moduleName)
{
    // A string_view need not end in a zero byte, which "%s" requires. The copy is made outside the
    // try so that the catch block can use it too.
    const std::string module(moduleName);
    try
    {
        // "Tuning", in exactly this spelling, has no folder below Modules; it shares the Tunefiles
        // folder.
        if (moduleName == "Tuning")
            return SFindDirectory(DirectoryType::Tunefiles, domain, maker, product, subName,
                                  DirectoryCreateMode::Create);
        const auto modules = SFindDirectory(DirectoryType::Modules, domain, maker, product, subName,
                                            DirectoryCreateMode::Create);
        if (!modules)
        {
            AM_STD::logPrintf("Error(SFindModuleDirectory): could not find module dir '%s'", module.c_str());
            return std::nullopt;
        }
        // An empty module name leaves the Modules folder itself, because join appends nothing.
        const fs::path folder = join(*modules, moduleName);
        std::error_code ec;
        const bool isLink = fs::is_symlink(fs::symlink_status(folder, ec));
        if (!isLink && !fs::exists(folder))
        {
            // Two callers creating the folder at once both succeed.
            fs::create_directory(folder, ec);
            // An error counts only if there is still no directory afterwards. One level is enough
            // here, as the Modules folder was created or found above.
            if (ec && !fs::is_directory(folder))
            {
                AM_STD::logPrintf("ErrorSFindModuleDirectory(): could not create dir '%s'", folder.c_str());
                return std::nullopt;
            }
            return folder;
        }
        // Follows the same link rules as ensureDirectory, but leaves the permissions of the module
        // folder as they are.
        if (!isLink && fs::is_directory(folder)) return folder;
        const AM_ShellLink::Resolution link = AM_ShellLink::resolve(folder);
        if (link.wasLink && link.targetIsFolder) return link.target;
        AM_STD::logPrintf(
            "Error(SFindModuleDirectory): could not resolve link or link is not a directory '%s'",
            folder.c_str());
        return std::nullopt;
    }
    catch (const std::exception&)
    {
        AM_STD::logPrintf("Error(SFindModuleDirectory): failed for module :%s", module.c_str());
        return std::nullopt;
    }
}
