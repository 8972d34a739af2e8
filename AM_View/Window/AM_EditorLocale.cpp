/*
 * Connects AM_Locale to the editor's folders, archives, dialogs and timer. Reading goes from
 * openArchive into an ArchiveReader, which copies the project reader's listing into locale entries
 * when it opens and then serves file text by name. Writing goes from createZipWriter into an
 * ArchiveWriter, where files are added between open and commit or close while their data is held.
 * AM_InstallEditorLocale puts a locale into the runtime, picks its language, then either reads the
 * strings or queues the error box.
 */
#include "AM_View/Window/AM_EditorLocale.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <vector>

#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "AM_Files/AM_FilesystemSupport.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_DirectoryFinder.h"
#include "platform/AM_Dialogs.h"

namespace fs = std::filesystem;

namespace
{
// The archive reader of the project behind the locale's reader: entries by their
// "/"-separated names, a file's bytes only when the listing holds it as a file.
class ArchiveReader final : public AM_Locale::Reader
{
public:
    explicit ArchiveReader(std::unique_ptr<AM_FileArchive::Reader> r) : reader(std::move(r)) {}

    // The listing is cleared first and filled only after the reader has opened, so a false return
    // or an exception leaves it empty and not showing an earlier archive's entries.
    bool open(const fs::path& path, bool listRoot, const AM_Locale::EntryFilter& exclude) override
    {
        listing.clear();
        // The locale's filter takes "/"-separated strings and the archive's takes paths, so each
        // path is converted on the way. Calling an empty std::function throws, hence the test:
        // without an exclude the answer is false for every path.
        const AM_FileArchive::Filter filter = [&exclude](const fs::path& p)
        { return exclude && exclude(p.generic_string()); };
        try
        {
            if (!reader->open(path, listRoot, filter)) return false;
        }
        catch (const std::exception& e)
        {
            AM_STD::logPrintf("ERROR(AM_Locale): could not list '%s': %s", path.string().c_str(), e.what());
            return false;
        }
        // A folder is listed with size 0, whatever size the archive's entry carries.
        for (const AM_FileArchive::Entry& e : reader->entries())
            listing.push_back({e.name.generic_string(), e.folder ? 0 : e.size});
        return true;
    }
    const std::vector<AM_Locale::Entry>& entries() const override { return listing; }
    std::optional<std::string> getFile(std::string_view entryPath) override
    {
        const AM_FileArchive::Entry* entry = reader->findEntry(fs::path(std::string(entryPath)));
        if (!entry || entry->folder) return std::nullopt;
        std::optional<AM_FileView::Buffer> view = reader->loadFile(entry->name);
        // An empty view is a failed read only when the entry has a size. A file listed with size 0
        // gives an empty string, not a missing value.
        if (!view || (view->empty() && entry->size != 0)) return std::nullopt;
        return std::string(view->text());
    }

private:
    std::unique_ptr<AM_FileArchive::Reader> reader;
    std::vector<AM_Locale::Entry> listing;
};

// The zip writer of the project; the data of every file added stays here until written.
class ArchiveWriter final : public AM_Locale::Writer
{
public:
    explicit ArchiveWriter(std::unique_ptr<AM_FileArchive::Writer> w) : writer(std::move(w)) {}

    bool open(const fs::path& path) override { return writer->create(path); }
    bool addFile(const std::string& entryPath, std::shared_ptr<const std::string> data) override
    {
        if (!data) return false;
        // The reference is taken before the writer gets the raw pointer, so the bytes stay alive
        // even if the caller drops its own. If addBuffer fails, they are still held until commit
        // or close.
        held.push_back(data);
        return writer->addBuffer(fs::path(entryPath), data->data(), data->size(), false);
    }
    bool commit() override
    {
        const bool written = writer->commit();
        // The buffers are released after the writer has returned, since it was given pointers into
        // them. This happens on failure too, so the files would have to be added again.
        held.clear();
        return written;
    }
    bool close() override
    {
        const bool written = writer->close();
        held.clear();
        return written;
    }

private:
    std::unique_ptr<AM_FileArchive::Writer> writer;
    std::vector<std::shared_ptr<const std::string>> held;
};

// Only the address matters here: it is the key of the queued task in AM_InstallEditorLocale.
int localeTaskKey = 0;
} // namespace

AM_EditorLocale::AM_EditorLocale(Host h) : host(std::move(h)) {}

std::optional<fs::path> AM_EditorLocale::findDirectory(std::int32_t type) const
{
    // Other directory types, and a host without a data folder, are answered by the base class.
    // Once the data folder applies there is no such fallback: if the folder cannot be ensured, the
    // result is empty.
    if (type != AM_Locale::kLocaleDirectory || host.dataFolder.empty()) return Owner::findDirectory(type);
    const fs::path folder = host.dataFolder / AM_FolderNames::kLocale;
    if (!AM_FilesystemSupport::ensureDirectory(folder)) return std::nullopt;
    return folder;
}

std::int64_t AM_EditorLocale::mousePressCount() const
{
    return host.mousePresses ? host.mousePresses() : 0;
}

std::unique_ptr<AM_Locale::Reader> AM_EditorLocale::openArchive(const fs::path& path)
{
    std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::openArchive(path);
    // A null reader is passed on as null, because ArchiveReader uses its pointer without testing
    // it.
    if (!reader) return nullptr;
    return std::make_unique<ArchiveReader>(std::move(reader));
}

std::unique_ptr<AM_Locale::Writer> AM_EditorLocale::createZipWriter()
{
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::ArchiveType::Locale);
    if (!writer) return nullptr;
    return std::make_unique<ArchiveWriter>(std::move(writer));
}

std::optional<fs::path> AM_EditorLocale::resolveShellLink(const fs::path& path)
{
    bool isLink = false;
    bool isDirectory = false;
    // The call needs both flags as outputs, but the locale wants just the target, so they are
    // dropped.
    return AM_FilesystemSupport::resolveShellLink(path, isLink, isDirectory);
}

bool AM_EditorLocale::moveToRecycleBin(const fs::path& path)
{
    return AM_FilesystemSupport::moveToRecycleBin(path);
}

void AM_EditorLocale::showDialog(const std::string& name, const std::map<std::string, std::string>& texts)
{
    if (!host.dialog)
    {
        AM_STD::logPrintf("ERROR(AM_Locale): no dialogs to show '%s' in.", name.c_str());
        return;
    }
    std::map<std::string, std::string> values;
    // The dialog takes its initial texts under the element name plus "Text": an element "Title"
    // arrives as "TitleText".
    for (const auto& [element, text] : texts)
        values[element + "Text"] = text;
    host.dialog(name, values);
}

void AM_EditorLocale::showMessageBox(const std::string& title, const std::string& message, std::int32_t buttons,
                                     std::int32_t icon)
{
    showMessageBoxText(title, message, buttons, icon);
}

bool AM_InstallEditorLocale(AM_Win_ViewMan& viewMan, AM_Locale::Owner& owner)
{
    AM_ViewRuntime& runtime = viewMan.getRuntime();
    runtime.locale = std::make_unique<AM_Locale>(owner);
    AM_Locale& locale = *runtime.locale;
    const std::vector<std::string>& languages = locale.languageList();
    const auto en = std::find(languages.begin(), languages.end(), "en");
    // The position found becomes the index: with the languages "de", "en", "fr" it is 1. A list
    // without "en", or an empty one, gives 0.
    locale.setSelectedIndex(en == languages.end() ? 0 : static_cast<std::int32_t>(en - languages.begin()));
    if (std::unique_ptr<AM_Locale::Reader> reader = locale.getReader())
    {
        locale.readStrings(*reader);
        return true;
    }
    // The box waits for the editor's timer, so the editor is up and its window open
    // when it shows; the entry's result ends it after the one run.
    AM_Locale* shown = &locale;
    // The task holds a plain pointer that does not keep the locale alive, so it is compared with
    // the runtime's current locale before use. The function returns false at once, before the box
    // has been shown.
    runtime.post(AM_Exec::Entry{[shown](AM_ViewMan& vm)
                                {
                                    // A locale installed later has replaced this one.
                                    if (vm.getRuntime().locale.get() == shown) shown->showMissingFilesError();
                                    return AM_Exec::Repeat::Done;
                                },
                                &localeTaskKey, AM_Exec::Kind::Always});
    return false;
}
