/*
 * Picks the editor's language, compiles translators' source folders into one archive per language
 * and looks up texts from the selected archive. The constructor chooses the language and compiles
 * once; getReader opens the archive and fills the string table that getString searches. While
 * sourceMode_ is 1, meaning a source folder was found on the desktop, getString goes through
 * getReader, which compiles again when the mouse press count has changed. Otherwise getReader must
 * have been called once before getString can find a text. Compile errors collect in an Errors list
 * that logErrors writes out together.
 */
#include "ObjectLibrary/AM_Locale.h"

#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <locale>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace
{

constexpr std::int32_t kUserDomain = 0;
constexpr std::int32_t kCreate = 0;
constexpr const char* kArchiveExtension = ".ostra-locale";

// "strings/a.json" gives "strings", "strings/sub/a.json" gives "strings/sub" and "config.json"
// gives an empty text. compileLocale compares the result with "strings", so files in deeper
// folders are not merged as string files.
std::string parentPath(const std::string& entryPath)
{
    const auto slash = entryPath.rfind('/');
    return slash == std::string::npos ? std::string() : entryPath.substr(0, slash);
}

bool isPlatformFile(const std::string& path)
{
    return path == "strings_mac.json" || path == "strings_linux.json" || path == "strings_win.json";
}

// Hidden entries and the resource-fork folder of archives packed on a Mac stay out.
bool excludedSourceEntry(const fs::path& languageFolder, const std::string& path)
{
    fs::path relative(path);
    // An absolute path is cut down to the part below the language folder; otherwise a dot folder
    // somewhere above it would exclude every entry.
    if (relative.is_absolute()) relative = relative.lexically_relative(languageFolder);
    bool first = true;
    for (const auto& part : relative)
    {
        const std::string name = part.string();
        if (!name.empty() && name[0] == '.' && name != "." && name != "..") return true;
        if (first && name == "__MACOSX") return true;
        first = false;
    }
    return false;
}

// Parses a translator's string file. Keys are checked across every file of one language:
// a key seen before is reported and its member discarded, so the first text wins.
json parseSource(const std::string& text, const std::string& path, std::set<std::string>& seen,
                 AM_Locale::Errors& errors)
{
    // The parser calls this for keys at any depth. Returning false for a key drops that key and
    // its value while parsing goes on, so a duplicate costs one member and not the file.
    json::parser_callback_t check = [&](int, json::parse_event_t event, json& parsed)
    {
        if (event != json::parse_event_t::key) return true;
        const std::string key = parsed.get<std::string>();
        if (!seen.insert(key).second)
        {
            errors.push_back(fmt::format("File '{}' has duplicate key '{}'.", path, key));
            return false;
        }
        return true;
    };
    // Throws on malformed text, which the callers catch, and accepts comments in the source.
    return json::parse(text, check, true, true);
}

// The parsed result of a non-reference language against the reference's file of the same path.
void compareWithReference(const std::string& language, const std::string& path, const json& parsed,
                          const AM_Locale::Reference& reference, AM_Locale::Errors& errors)
{
    const auto found = reference.keys.find(path);
    if (found == reference.keys.end())
    {
        errors.push_back(
            fmt::format("Locale '{}' file '{}' no longer exists in reference locale.", language, path));
        return;
    }
    // Throws when the file is not an object or a value is not a text; compileLocale catches this,
    // reports the file and leaves it out of the archive's strings.
    const auto keys = parsed.get<std::map<std::string, std::string>>();
    for (const auto& [key, text] : found->second)
        if (!keys.count(key))
            errors.push_back(fmt::format("Locale '{}' file '{}' is missing key '{}'.", language, path, key));
    for (const auto& [key, text] : keys)
        if (!found->second.count(key))
            errors.push_back(fmt::format("Locale '{}' file '{}' has key '{}'that is not in reference locale.",
                                         language, path, key));
}

template <class... A>
void logLine(fmt::format_string<A...> format, A&&... values)
{
    AM_STD::logText(fmt::format(format, std::forward<A>(values)...).c_str());
}

} // namespace

AM_Locale::AM_Locale(Owner& owner) : languages_{"en"}, owner_(owner)
{
    // The list starts with "en" alone, so the choice is index 0 here whatever locale the system
    // names.
    selected_.exchange(chooseSystemLocale());
    Errors errors;
    compileSources(owner_, errors);
    logErrors(errors, false);
}

std::string AM_Locale::selectedName() const
{
    // Read once, so the range check and the lookup use the same index. An index outside the list
    // gives an empty name.
    const std::int32_t index = selected_.load();
    if (index < 0 || static_cast<std::size_t>(index) >= languages_.size()) return std::string();
    return languages_[static_cast<std::size_t>(index)];
}

std::optional<fs::path> AM_Locale::Owner::findDirectory(std::int32_t type) const
{
    const AM_PluginNames& names = pluginNames();
    // The leading :: reaches the global hook; without it the name would mean this member function.
    return ::findDirectory(type, kUserDomain, names.maker.view(), names.product.view(), names.subName.view(),
                           kCreate);
}

std::optional<fs::path> AM_Locale::findFolder(std::int32_t type) const
{
    return owner_.findDirectory(type);
}

// Joins the errors into one report, so a compilation causes at most one dialog however many errors
// it met.
void AM_Locale::logErrors(const Errors& errors, bool showReport)
{
    if (errors.empty()) return;
    std::string report;
    for (const auto& error : errors)
        report += fmt::format("ERROR: {}\n", error);
    AM_STD::logText(report.c_str());
    if (showReport) owner_.showDialog("AM_Locale.report", {{"Report", report}});
}

std::int32_t AM_Locale::chooseSystemLocale()
{
    std::string name;
    try
    {
        // Throws when the environment names a locale the system does not have; the fallback is
        // then cut to "en" below.
        name = std::locale("").name();
    }
    catch (const std::exception&)
    {
        name = "en_GB";
    }
    // "de_DE" becomes "de". Names that do not end up two characters long, such as "C" or
    // "en_US.UTF-8", keep index 0.
    if (name.size() == 5) name.resize(2);
    std::int32_t index = 0;
    if (name.size() == 2)
    {
        for (std::size_t i = 0; i < languages_.size(); ++i)
        {
            if (languages_[i].size() == 2 && languages_[i] == name)
            {
                index = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    logLine("AM_Locale: System Locale '{}' selected Locale '{}'", name,
            languages_[static_cast<std::size_t>(index)]);
    return index;
}

// Opens the selected language's archive anew on each call and hands the reader to the caller;
// null, after a log line, when the folder or the archive cannot be reached.
std::unique_ptr<AM_Locale::Reader> AM_Locale::getReader()
{
    if (sourceMode_ == 1)
    {
        const std::int64_t presses = owner_.mousePressCount();
        if (presses != lastCompiled_)
        {
            // Recorded whatever the outcome, so a broken source is reported once per mouse press
            // and not for each text looked up.
            lastCompiled_ = presses;
            Errors errors;
            compileSources(owner_, errors);
            logErrors(errors, true);
        }
    }
    const auto folder = findFolder(kLocaleDirectory);
    if (!folder)
    {
        AM_STD::logText("ERROR(AM_Locale::getReader): can't access locale dir.");
        return nullptr;
    }
    const fs::path path = *folder / (selectedName() + kArchiveExtension);
    auto reader = owner_.openArchive(path);
    if (!reader)
    {
        logLine("ERROR(AM_Locale::getReader): can't create reader for dialogs '{}'.", path.string());
        return nullptr;
    }
    // The callback names entries to leave out; a compiled archive is taken whole.
    if (!reader->open(path, false, [](const std::string&) { return false; }))
    {
        logLine("ERROR(AM_Locale::getReader): error while loading dialogs '{}'.", path.string());
        return nullptr;
    }
    // Outside source mode the table is read once and kept. In source mode the archive may just
    // have been rebuilt, so it is read on each call.
    if (sourceMode_ == 1 || strings_.empty()) readStrings(*reader);
    return reader;
}

// Fills the table from strings.json and lays strings_win.json over it, so the platform text wins
// for a key that both hold. The two are read independently: when the first cannot be parsed, the
// second is still applied to an empty table.
void AM_Locale::readStrings(Reader& reader)
{
    strings_.clear();
    if (const auto text = reader.getFile("strings.json"))
    {
        try
        {
            strings_ = json::parse(*text, nullptr, true, false).get<std::map<std::string, std::string>>();
        }
        catch (const std::exception& e)
        {
            strings_.clear();
            logLine("ERROR(readStrings): Could not read '{}' file in locale '{}'. Parse error: {}",
                    "strings.json", selectedName(), e.what());
        }
    }
    if (const auto text = reader.getFile("strings_win.json"))
    {
        try
        {
            const json overlay = json::parse(*text, nullptr, true, false);
            // Checked because items() also runs over an array, where "0", "1" and so on would
            // become keys.
            if (!overlay.is_object()) throw std::runtime_error("top level is not an object");
            // A value that is not a text ends the loop by an exception; texts already copied stay
            // in the table.
            for (const auto& [key, value] : overlay.items())
                strings_[key] = value.get<std::string>();
        }
        catch (const std::exception& e)
        {
            logLine("ERROR(readStrings): Could not read '{}' file in locale '{}'. Parse error: {}",
                    "strings_win.json", selectedName(), e.what());
        }
    }
}

// Falls back to the key itself, so a missing text shows up as its key. The result refers either to
// the caller's key or into strings_, which readStrings clears; copy it to keep it beyond the next
// reload, in source mode the next getString.
const std::string& AM_Locale::getString(AM_Locale* holder, const std::string& key)
{
    if (!holder) return key;
    // Called for its effect on strings_ only; the returned reader is dropped.
    if (holder->sourceMode_ == 1) holder->getReader();
    const auto found = holder->strings_.find(key);
    if (found != holder->strings_.end()) return found->second;
    logLine("ERROR(AM_Locale): String '{}' is not in string table of locale '{}'.", key,
            holder->selectedName());
    return key;
}

// Compiles each language folder of the desktop source. Having no source folder is the ordinary
// case and answers false without adding an error.
bool AM_Locale::compileSources(Owner& owner, Errors& errors)
{
    const auto desktop = owner.findDirectory(kDesktopDirectory);
    if (!desktop)
    {
        errors.push_back("Can't access desktop dir.");
        return false;
    }
    // Cleared first and set again only when the source proves to be a directory. If the source has
    // been removed, getReader therefore stops recompiling and goes on with the archives already
    // there.
    sourceMode_ = 0;
    auto exists = [](const fs::path& path)
    {
        // Looks at the entry itself, not at what it links to, so a dangling link still goes on to
        // the checks below instead of passing for no source.
        std::error_code ec;
        const auto status = fs::symlink_status(path, ec);
        return !ec && status.type() != fs::file_type::not_found;
    };
    fs::path entry = *desktop / "Locale_Source";
    if (!exists(entry))
    {
        entry = *desktop / "Locale_Source.lnk";
        if (!exists(entry)) return false;
    }
    const auto target = owner.resolveShellLink(entry);
    if (!target)
    {
        errors.push_back(fmt::format("Can't resolve system link '{}'.", entry.string()));
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(*target, ec))
    {
        errors.push_back(fmt::format("Location '{}' is not a directory.", target->string()));
        return false;
    }
    // Stays 1 even when a later step fails, so the next mouse press leads to another attempt.
    sourceMode_ = 1;
    const auto localeFolder = owner.findDirectory(kLocaleDirectory);
    if (!localeFolder)
    {
        errors.push_back("Can't access locale dir.");
        return false;
    }
    // Lives for one pass: the first conforming folder met fills it, and the later ones are
    // compared with it.
    Reference reference;
    for (fs::directory_iterator it(*target, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (!name.empty() && (name[0] == '.' || name[0] == '_')) continue;
        // "de" and "de_DE" conform; "german" and "de-DE" are reported. Names starting with a dot
        // or underscore were passed over silently above, which lets a translator park a folder.
        if (name.size() == 2 || (name.size() == 5 && name[2] == '_'))
        {
            compileLocale(it->path(), *localeFolder, errors, reference);
            // keys is indexed by file. With none, each string file of the later languages would be
            // reported as unknown, so the pass ends here.
            if (reference.keys.empty())
            {
                errors.push_back(fmt::format("Reference Locale '{}' strings are empty.", reference.name));
                return false;
            }
        }
        else
            errors.push_back(
                fmt::format("Name of locale directory '{}' does not conform to locale name format.", name));
    }
    return true;
}

// Builds one language's archive. True means that the archive was replaced, not that errors is
// empty: duplicate keys, unparsable string files and differences from the reference are reported
// while the rest is still written. A missing or unreadable config.json, or a reader or writer that
// fails to open, gives false.
bool AM_Locale::compileLocale(const fs::path& sourceFolder, const fs::path& localeFolder, Errors& errors,
                              Reference& reference)
{
    const std::string language = sourceFolder.filename().string();
    if (!reference.chosen)
    {
        reference.chosen = true;
        reference.name = language;
    }
    const bool isReference = reference.name == language;

    auto reader = owner_.openArchive(sourceFolder);
    if (!reader)
    {
        errors.push_back(fmt::format("Can't create reader for locale '{}'.", sourceFolder.string()));
        return false;
    }
    if (!reader->open(sourceFolder, false,
                      [&sourceFolder](const std::string& path)
                      { return excludedSourceEntry(sourceFolder, path); }))
    {
        errors.push_back(fmt::format("Error while loading locale '{}'.", sourceFolder.string()));
        return false;
    }

    // The new archive is built beside the old one and only replaces it once complete, so a
    // failed compilation leaves the last good archive in place.
    const fs::path target = localeFolder / (language + kArchiveExtension);
    const fs::path partial = localeFolder / (language + kArchiveExtension + ".partial");
    const std::string targetText = target.string();
    std::error_code ec;
    // Clears what an interrupted run may have left behind.
    fs::remove_all(partial, ec);
    auto writer = owner_.createZipWriter();
    if (!writer || !writer->open(partial))
    {
        errors.push_back(fmt::format("Could not create file for writer '{}'.", targetText));
        return false;
    }

    // Holds the buffers handed to the writer until commit or close has run. Committing at 100
    // files lets a batch go, so a large language does not pile up in this list.
    std::vector<std::shared_ptr<const std::string>> kept;
    auto add = [&](const std::string& path, std::string data)
    {
        auto view = std::make_shared<const std::string>(std::move(data));
        kept.push_back(view);
        if (!writer->addFile(path, view))
            errors.push_back(fmt::format("Could not write file '{}' to archive '{}'.", path, targetText));
        if (kept.size() >= 100)
        {
            writer->commit();
            kept.clear();
        }
    };

    std::set<std::string> seen;
    json accumulated;
    // The strings folder is read in a loop of its own, because its keys must all be in seen before
    // the second loop checks the platform files against them.
    for (const auto& entry : reader->entries())
    {
        if (parentPath(entry.path) != "strings") continue;
        const auto view = reader->getFile(entry.path);
        // No error here: the second loop asks for the same entry again and reports it if its size
        // is not 0.
        if (!view) continue;
        try
        {
            const json parsed = parseSource(*view, entry.path, seen, errors);
            if (isReference)
                reference.keys[entry.path] = parsed.get<std::map<std::string, std::string>>();
            else
                compareWithReference(language, entry.path, parsed, reference, errors);
            // Merging overwrites no text, since parseSource has already dropped keys that an
            // earlier file holds.
            if (parsed.is_object())
                accumulated.merge_patch(parsed);
            else
                errors.push_back(fmt::format("String file '{}' in archive '{}' should contain json object.",
                                             entry.path, targetText));
        }
        catch (const std::exception& e)
        {
            errors.push_back(fmt::format("Could not parse string file '{}' in archive '{}' error '{}'.",
                                         entry.path, targetText, e.what()));
        }
    }
    add("strings.json", accumulated.dump(4));

    bool configSeen = false;
    std::string firstPlatformFile;
    std::size_t firstPlatformCount = 0;
    for (const auto& entry : reader->entries())
    {
        // An empty config.json is passed over as well and so counts as missing below.
        if (entry.size == 0) continue;
        auto view = reader->getFile(entry.path);
        if (!view)
        {
            errors.push_back(fmt::format("Could not get file '{}' in archive '{}'.", entry.path, targetText));
            continue;
        }
        if (entry.path == "config.json")
        {
            try
            {
                json config = json::parse(*view, nullptr, true, false);
                // Replaces a revision the source may carry. On a top level that is an array or a
                // text this throws, and the config then counts as missing.
                config["revision"] = kRevision;
                add(entry.path, config.dump(4));
                configSeen = true;
            }
            catch (const std::exception& e)
            {
                errors.push_back(fmt::format("Could not parse config file '{}' to archive '{}' error '{}'.",
                                             entry.path, targetText, e.what()));
            }
        }
        else if (parentPath(entry.path) == "strings" || entry.path == "strings.json")
        {
            // Already merged into the strings.json written above; a strings.json at the top of the
            // source gives way to that one.
            continue;
        }
        else if (isPlatformFile(entry.path))
        {
            // Each platform file is checked against the keys of the "strings" folder only.
            const std::set<std::string> before = seen;
            try
            {
                const json parsed = parseSource(*view, entry.path, seen, errors);
                // Counts the keys this file added. If seen grew from 40 to 45, count is 5, and a
                // later platform file that adds any other number except 0 is reported.
                const std::size_t count = seen.size() - before.size();
                if (count != 0)
                {
                    if (firstPlatformFile.empty())
                    {
                        firstPlatformFile = entry.path;
                        firstPlatformCount = count;
                    }
                    else if (count != firstPlatformCount)
                        errors.push_back(
                            fmt::format("Number of keys in '{}' count {} and '{}' count {} differ.",
                                        firstPlatformFile, firstPlatformCount, entry.path, count));
                }
                if (isReference)
                    reference.keys[entry.path] = parsed.get<std::map<std::string, std::string>>();
                else
                    compareWithReference(language, entry.path, parsed, reference, errors);
                // Written from the parsed form, without comments or dropped duplicates;
                // readStrings does not accept comments.
                add(entry.path, parsed.dump(4));
            }
            catch (const std::exception& e)
            {
                errors.push_back(fmt::format("Could not parse string file '{}' in archive '{}' error '{}'.",
                                             entry.path, targetText, e.what()));
            }
            // Restored after a failed parse too, so strings_win.json and strings_mac.json may
            // define the same key without counting as duplicates.
            seen = before;
        }
        else
        {
            add(entry.path, std::move(*view));
        }
    }

    if (!configSeen)
    {
        errors.push_back(fmt::format("locale source '{}' has no '{}' file.", language, "config.json"));
        // Closed and released before the removal, since Windows as a rule does not delete a file
        // that is still open.
        writer->close();
        writer.reset();
        fs::remove_all(partial, ec);
        return false;
    }
    const bool written = writer->close();
    writer.reset();
    // Released only now, after close has finished with the data.
    kept.clear();
    if (!written)
    {
        errors.push_back(fmt::format("Could not create file for writer '{}'.", targetText));
        fs::remove_all(partial, ec);
        return false;
    }
    // The old archive goes to the recycle bin first; if it is still in place afterwards, it is
    // deleted outright, so that its name is free for the rename.
    if (fs::exists(fs::symlink_status(target, ec)))
    {
        owner_.moveToRecycleBin(target);
        if (fs::exists(fs::symlink_status(target, ec))) fs::remove_all(target, ec);
    }
    // Both names lie in the same folder, so this is a plain rename and no copy between volumes.
    fs::rename(partial, target, ec);
    if (ec)
    {
        errors.push_back(fmt::format("Could not create file for writer '{}'.", targetText));
        fs::remove_all(partial, ec);
        return false;
    }
    return true;
}

// Answers true whatever comes of the message box, whose result is not looked at.
bool AM_Locale::showMissingFilesError()
{
    owner_.showMessageBox("Installation Error!",
                          "Could not find Locale files.\n Please reinstall or contact ostra support.", 1, 4);
    return true;
}
