// Dragging a folder out of the browser: the clipboard item that promises the folder's
// presets, and writing them where a drop target asks, as a directory tree or a zip archive.
#include "presets/lists/AM_PresetFolder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <system_error>

#include "AM_Files/AM_FileArchiveWriter.h"
#include "AM_Files/AM_FileView.h"
#include "AM_Files/AM_STD_Paths.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetListClipboard.h"

namespace fs = std::filesystem;

namespace
{
// Keys of the item's user data. Readers must ask for the type that addClipboardItems stored: a
// std::string under kDropName and a shared_ptr to ExportRecords under kExportRecords.
const char* const kDropName = "DropName";
const char* const kExportRecords = "ExportRecords";

// Replaces each {key} in the text. The search goes on behind the inserted value, so a value that
// itself contains the marker is not expanded again and cannot keep the loop running.
std::string fill(std::string text, const char* key, const std::string& value)
{
    const std::string marker = std::string("{") + key + "}";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    return text;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Moves the old target out of the way under a name nobody uses, then removes it; across
// volumes the rename becomes a copy.
void removeAside(const fs::path& target, const fs::path& directory, const std::string& entryName)
{
    // The aside name lies in the same directory, such as .delete.Bank for Bank, so the rename
    // normally stays on one volume. Renaming before deleting frees the target name in one step.
    fs::path aside = directory / (".delete." + entryName);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(aside, ec)))
        aside = AM_STD::parseNumberSuffix(directory, ".delete." + entryName, AM_STD::kNoLengthLimit, "");
    fs::rename(target, aside, ec);
    // After a cross-device failure the original is removed only once the copy has finished,
    // because fs::copy throws on error. Any other rename error throws with the target still in
    // place.
    if (ec == std::errc::cross_device_link)
    {
        fs::copy(target, aside, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::remove_all(target);
    }
    else if (ec)
        throw fs::filesystem_error("cannot move aside", target, aside, ec);
    fs::remove_all(aside);
}
} // namespace

std::string PresetFolder::cleanDropName(const std::string& exportName)
{
    std::string name = exportName;
    // strchr also finds the terminating zero of its search string, so without the first test a
    // zero byte would count as one of the listed characters.
    for (char& c : name)
        if (c != '\0' && std::strchr("\"%*/:<=>?\\|", c)) c = ' ';
    if (!name.empty() && name.front() == '.') name.front() = '_';
    const auto first = name.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "folder";
    const auto last = name.find_last_not_of(" \t\r\n");
    return name.substr(first, last - first + 1);
}

// Nothing is written here. The item carries a promise that runs fulfilPromise when a target asks
// for the data, plus the name and records that this later call reads back. Drag mode 2 offers a
// zip archive, other modes a directory tree.
void PresetFolder::addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode)
{
    AM_Clipboard::Item item;
    const std::int32_t format = dragMode == 2 ? kFolderPacked : kFolder;
    // Export names come from authors, banks and search texts, often other people's: each one
    // becomes a plain name before it names anything on disk or in an archive.
    item.setUserData(kDropName, cleanDropName(getExportName()) + (dragMode == 2 ? ".zip" : ""));
    // Held by shared_ptr so that the entries exportTo adds later can be read through
    // exportRecordsOf on an item sharing the same records.
    item.setUserData(kExportRecords, std::make_shared<ExportRecords>());
    // The drag loop runs while the tree stands, so the folder outlives its promise.
    item.setPromise(
        [this, format](const AM_Clipboard::Item& promised,
                       const AM_Clipboard::WidePath& directory) -> std::optional<AM_Clipboard::WidePath>
        {
            // Failures end here as a log line and an empty result, so they do not travel into the
            // drag code that called the promise. An empty path means the export was stopped or
            // found no name, which gives the same result without a log line.
            try
            {
                const fs::path written = fulfilPromise(promised, format, AM_STD::pathOfWide(directory));
                if (written.empty()) return std::nullopt;
                return AM_STD::wideOfPath(written);
            }
            catch (const std::exception& e)
            {
                AM_STD::logFormatted("ERROR: could not write the dragged folder '{}': {}", getName(),
                                     std::string(e.what()));
                return std::nullopt;
            }
        },
        format);
    // The path text lets a drop inside the browser find this folder in the tree through
    // folderOfDraggedItem. A packed drag goes without it.
    if (format == kFolder) item.setString(AM_STD::wideToUtf8(getPath()), kFolderDBPath);
    stampWithListOrigin(item);
    items.add(item);
}

void PresetFolder::stampWithListOrigin(AM_Clipboard::Item& item) const
{
    // Without a list the item stays unstamped but is still offered, since addClipboardItems adds
    // it either way.
    const ModulePresetList* list = getPresetList();
    if (!list) return;
    try
    {
        AM_Presets::fromList(item, *list);
    }
    catch (const std::exception& e)
    {
        // A foreign-presets list has no clipboard type of its own: the drop judges by the files.
        AM_STD::logFormatted("WARNING: dragged folder '{}' left unmarked: {}", getName(), std::string(e.what()));
    }
}

// Null if the item carries no records. The pointer is borrowed from the item's shared_ptr, so it
// must not be kept beyond the last item that shares it.
const PresetFolder::ExportRecords* PresetFolder::exportRecordsOf(const AM_Clipboard::Item& item)
{
    const auto* records = item.userData<std::shared_ptr<ExportRecords>>(kExportRecords);
    return records ? records->get() : nullptr;
}

// Settles the target name first, asking the user if a folder is in the way, and then writes. An
// empty path tells the caller that nothing was written.
fs::path PresetFolder::fulfilPromise(const AM_Clipboard::Item& item, std::int32_t format, const fs::path& directory)
{
    const std::string kind = format == kFolder ? "Folder" : format == kFolderPacked ? "ZipArchive" : "File";
    const std::string* dropName = item.userData<std::string>(kDropName);
    const std::string entryName = cleanDropName(dropName ? *dropName : getExportName());
    fs::path target = directory / entryName;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose destination is gone still counts
    // as a taken name.
    if (fs::exists(fs::symlink_status(target, ec)))
    {
        const fs::path entry(entryName);
        // Archives are numbered without asking. Stem and extension are passed apart, Kit and .zip
        // for Kit.zip, so that the number does not end up behind the extension.
        if (format == kFolderPacked)
            target = AM_STD::parseNumberSuffix(directory, entry.stem().string(), AM_STD::kNoLengthLimit,
                                               entry.extension().string());
        else
        {
            // A folder of that name that holds the dragged presets themselves must not go.
            const std::string targetText = target.string();
            bool replaceable = true;
            if (format == kFolder)
                for (const PresetListItem& p : getPresets())
                    if (p.entry && AM_STD::wideToUtf8(p.entry->directory).starts_with(targetText)) replaceable = false;
            const ModulePresetList* list = getPresetList();
            iAM_ViewMan* viewMan = list ? list->viewMan() : nullptr;
            AM_Locale* locale = viewMan ? viewMan->locale() : nullptr;
            std::vector<std::string> buttons;
            if (replaceable) buttons.push_back(AM_Locale::getString(locale, "Replace"));
            buttons.push_back(AM_Locale::getString(locale, "Keep Both"));
            buttons.push_back(AM_Locale::getString(locale, "Stop"));
            const std::string heading = fill(AM_Locale::getString(locale, "{type} already exists"), "type", kind);
            std::string message = AM_Locale::getString(locale, "At '{path}' {type} '{name}' already exists");
            message = fill(fill(fill(message, "path", directory.string()), "type", kind), "name", entryName);
            // Without a view manager nobody can be asked; the value stays empty and is treated
            // like a closed box, which stops the export.
            std::optional<std::size_t> pressed;
            if (viewMan) pressed = viewMan->showChoiceBox(message, heading, buttons, iAM_ViewMan::Icon::Warning);
            // Closing the box is the last button.
            const std::size_t answer = pressed.value_or(buttons.size() - 1) + (replaceable ? 0 : 1);
            // Answers are numbered as if all three buttons were there: 0 Replace, 1 Keep Both, 2
            // Stop. Without Replace, Keep Both is pressed as 0 and becomes 1, and a closed box
            // gives 1 + 1 = 2. A change to the button order must keep this mapping.
            if (answer >= 2) return {};
            // A folder name is numbered as a whole, because a dot in it is no extension: the stem
            // of "Vol.2" would be just "Vol".
            if (answer == 1)
                target = format == kFolder
                             ? AM_STD::parseNumberSuffix(directory, entryName, AM_STD::kNoLengthLimit, "")
                             : AM_STD::parseNumberSuffix(directory, entry.stem().string(), AM_STD::kNoLengthLimit,
                                                         entry.extension().string());
            else
                removeAside(target, directory, entryName);
        }
        // The numbering can come back empty, and then there is no name to write to.
        if (target.empty()) return {};
    }
    if (format == kFolderPacked)
        packToZip(target, *this);
    else
        exportTo(item, format, target);
    return target;
}

void PresetFolder::exportTo(const AM_Clipboard::Item& item, std::int32_t, const fs::path& target)
{
    const ModulePresetList* list = getPresetList();
    // The lower bound of 1 matters for the cast: a negative length would turn into a huge unsigned
    // limit. Without a list the length is not limited.
    const auto limit = list ? static_cast<std::size_t>(std::max(1, list->maxNameLength)) : AM_STD::kNoLengthLimit;
    // Takes the records when the item has none to share, so copyPresetsInto can append without
    // checking.
    ExportRecords ignored;
    const auto* shared = item.userData<std::shared_ptr<ExportRecords>>(kExportRecords);
    copyPresetsInto(target, *this, limit, shared && *shared ? **shared : ignored);
}

// Collects names upward from the folder and joins them in reverse, with the ancestor's own name
// included: Kicks in Drums in Bank gives Bank\Drums\Kicks. If the ancestor is not above the
// folder, the path starts at the topmost parent.
std::u16string PresetFolder::relativePath(const PresetFolder& folder, const PresetFolder& ancestor)
{
    std::vector<const PresetFolder*> chain;
    for (const PresetFolder* f = &folder; f; f = f->getParent())
    {
        chain.push_back(f);
        if (f == &ancestor) break;
    }
    std::u16string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (!out.empty()) out += u'\\';
        out += AM_STD::utf8ToWideLenient((*it)->getName());
    }
    return out;
}

// Copies a folder level by level, calling itself for the children. A failing copy throws and ends
// the whole export, leaving what was already copied in place; a pair of destination and source is
// recorded after its copy succeeded.
void PresetFolder::copyPresetsInto(const fs::path& directory, PresetFolder& folder, std::size_t limit,
                                   ExportRecords& records)
{
    // An existing directory is accepted, so two child folders whose cleaned names are equal end up
    // in one directory and their equal file names are handled as clashes.
    fs::create_directory(directory);
    auto copyOne = [&records](const fs::path& source, const fs::path& destination)
    {
        fs::copy_file(source, destination);
        records.emplace_back(destination.string(), source.string());
    };
    // Presets can come from different directories and share a file name. Clashes wait until the
    // others are copied, so a numbered name cannot take the place of a preset that really has that
    // name.
    std::vector<fs::path> clashes;
    for (const PresetListItem& p : folder.getPresets())
    {
        const fs::path source = AM_STD::pathOfWide(p.getFullPath());
        const fs::path destination = directory / source.filename();
        // The preset already lies where it would go; treating it as a clash would leave a numbered
        // duplicate beside it.
        if (source.lexically_normal() == destination.lexically_normal()) continue;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(destination, ec)))
            clashes.push_back(source);
        else
            copyOne(source, destination);
    }
    for (const auto& child : folder.getChildren())
        copyPresetsInto(directory / cleanDropName(child->getExportName()), *child, limit, records);
    for (const fs::path& source : clashes)
    {
        const fs::path destination =
            AM_STD::parseNumberSuffix(directory, source.stem().string(), limit, source.extension().string());
        // No free name within the limit means this preset is left out, and the rest continue.
        if (!destination.empty()) copyOne(source, destination);
    }
}

// Works breadth first, so a directory entry is added before those of its sub-folders. A directory
// that cannot be added ends the packing with false, while a failed file is logged and passed over.
bool PresetFolder::packToZip(const fs::path& archive, PresetFolder& folder)
{
    AM_FileArchive::ZIP::Writer writer(AM_FileArchive::kZipExtension);
    if (!writer.create(archive))
    {
        AM_STD::logFormatted("ERROR: could not create zip archive at '{}'.", archive.string());
        return false;
    }
    std::deque<PresetFolder*> queue{&folder};
    while (!queue.empty())
    {
        PresetFolder* f = queue.front();
        queue.pop_front();
        // Each level is a plain name, so no entry lies outside the archive's top folder.
        std::string rel;
        // Builds the path from the inside out and stops after the dragged folder itself: Kicks,
        // then Drums/Kicks, then Bank/Drums/Kicks.
        for (const PresetFolder* level = f; level; level = level == &folder ? nullptr : level->getParent())
            rel = cleanDropName(level->getName()) + (rel.empty() ? "" : "/" + rel);
        if (!writer.addDirectory(rel))
        {
            AM_STD::logFormatted("ERROR: Could not add dir '{}' to archive '{}'.", rel, archive.string());
            return false;
        }
        // Names in use within this one directory. Failed files are not listed, so a later preset
        // of the same name can still go in under its plain name.
        std::vector<std::string> names;
        std::vector<std::pair<fs::path, std::string>> clashes;
        for (const PresetListItem& p : f->getPresets())
        {
            const fs::path source = AM_STD::pathOfWide(p.getFullPath());
            const std::string name = source.filename().string();
            if (contains(names, name))
                clashes.emplace_back(source, name);
            else
                addFileToZip(writer, rel, name, source, names);
        }
        for (const auto& [source, name] : clashes)
        {
            const fs::path n(name);
            // A second Lead.kpz becomes "Lead 2.kpz", or "Lead 3.kpz" if that is taken too.
            std::int32_t number = 2;
            std::string candidate;
            do
                candidate = n.stem().string() + " " + std::to_string(number++) + n.extension().string();
            while (contains(names, candidate));
            addFileToZip(writer, rel, candidate, source, names);
        }
        for (const auto& child : f->getChildren())
            queue.push_back(child.get());
    }
    return true;
}

// Adds one file and lists its name only on success. Errors while reading or writing it are logged
// here, so the caller goes on with the next file; an empty file counts as failed as well.
void PresetFolder::addFileToZip(AM_FileArchive::Writer& writer, const std::string& directory, const std::string& name,
                                const fs::path& source, std::vector<std::string>& names)
{
    bool added = false;
    try
    {
        // A source that cannot be opened counts as a file that failed.
        const AM_FileView::Buffer view = AM_FileView::createFileMapView(source);
        added = !view.empty() && writer.addView(fs::path(directory) / name, view, false);
        // The writer keeps the view's bytes until it commits; committing now lets the view go.
        if (!writer.commit()) added = false;
    }
    catch (const std::exception&)
    {
        added = false;
    }
    if (added)
        names.push_back(name);
    else
        AM_STD::logFormatted("ERROR: Could not add file '{}' to archive '{}'", source.string(), writer.path().string());
}
