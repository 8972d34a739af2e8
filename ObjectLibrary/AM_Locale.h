#pragma once

// The user-interface texts of one editor.
//
// The texts of a language live in a locale archive "<language>.ostra-locale" in the data
// folder's "Locale" folder: "strings.json" maps each text key to its text and
// "strings_win.json" is laid over it. The same archive carries the dialog descriptions,
// which is why the archive reader is handed out. Every editor text goes through
// `getString`, which never fails: a key without a text comes back as itself.
//
// For translators, a Desktop shortcut "Locale_Source" that leads to a folder of language
// sources switches the locale into source mode: every language found there is compiled
// into a fresh archive and checked against the first language compiled, and this repeats
// after every mouse press in the editor, so edits show without reinstalling.
//
// Archives, shortcuts, the recycle bin, dialogs and message boxes belong to layers above
// this library; the owner (the view manager) supplies them through `AM_Locale::Owner`.
// Folders come from the owner, by default through the directory finder hook. Everything runs on the GUI thread.

#include "ObjectLibrary/AM_PluginNames.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AM_Locale
{
public:
    struct Entry
    {
        std::string path; // inside the archive, "/"-separated
        std::uint64_t size = 0;
    };

    // Returns true for an entry to leave out. A folder reader passes each entry's full path,
    // a zip reader the entry's name inside the archive.
    using EntryFilter = std::function<bool(const std::string& path)>;

    // A zip archive or a folder laid out like one.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        virtual bool open(const std::filesystem::path& path, bool listRoot, const EntryFilter& exclude) = 0;
        // In listing order.
        virtual const std::vector<Entry>& entries() const = 0;
        // The entry's bytes; none when it cannot be read.
        virtual std::optional<std::string> getFile(std::string_view entryPath) = 0;
    };

    // A zip writer that reads the data of an added file only when the archive is committed or
    // closed, so the caller keeps the data alive until then.
    class Writer
    {
    public:
        virtual ~Writer() = default;
        // False when something exists at the path or it cannot be created.
        virtual bool open(const std::filesystem::path& path) = 0;
        virtual bool addFile(const std::string& entryPath, std::shared_ptr<const std::string> data) = 0;
        // Writes everything added so far and reopens the archive for more.
        virtual bool commit() = 0;
        virtual bool close() = 0;
    };

    class Owner
    {
    public:
        virtual ~Owner() = default;
        // Maker and product names for the folder look-ups.
        virtual const AM_PluginNames& pluginNames() const = 0;
        // The folder of a directory type (the Desktop, the "Locale" folder), created when
        // missing. By default the directory finder's for the plug-in names; an owner that
        // knows its data folder answers from it.
        virtual std::optional<std::filesystem::path> findDirectory(std::int32_t type) const;
        // Raised at the start of every mouse press the editor handles.
        virtual std::int64_t mousePressCount() const = 0;
        // A reader for a folder, ".zip", ".ostra-soundset" or ".ostra-locale" path, not yet opened.
        virtual std::unique_ptr<Reader> openArchive(const std::filesystem::path& path) = 0;
        virtual std::unique_ptr<Writer> createZipWriter() = 0;
        // The target of a shell shortcut; none for anything that is not one.
        virtual std::optional<std::filesystem::path> resolveShellLink(const std::filesystem::path& path) = 0;
        virtual bool moveToRecycleBin(const std::filesystem::path& path) = 0;
        // Opens a dialog described in the archive's "dialogs" folder, with initial element texts.
        virtual void showDialog(const std::string& name, const std::map<std::string, std::string>& texts) = 0;
        // A task-modal message box with untranslated texts.
        virtual void showMessageBox(const std::string& title, const std::string& message,
                                    std::int32_t buttons, std::int32_t icon) = 0;
    };

    // Shared by every language compiled in one run: the first language compiled is the
    // reference the others are checked against.
    struct Reference
    {
        bool chosen = false;
        std::string name;
        std::map<std::string, std::map<std::string, std::string>> keys; // file path -> key -> text
    };

    using Errors = std::vector<std::string>;

    // Directory types of the finder.
    static constexpr std::int32_t kDesktopDirectory = 11;
    static constexpr std::int32_t kLocaleDirectory = 24;
    // The build number compiled archives record as their "revision".
    static constexpr std::int32_t kRevision = 23941;

    explicit AM_Locale(Owner& owner);

    AM_Locale(const AM_Locale&) = delete;
    AM_Locale& operator=(const AM_Locale&) = delete;

    // The selected language's archive, opened, or none (logged). In source mode it first
    // recompiles the sources after a mouse press; it (re)reads the table when needed.
    std::unique_ptr<Reader> getReader();
    // Replaces the string table with the texts of the reader's archive.
    void readStrings(Reader& reader);
    // The text for the key, or the key itself (logged) when the table has none. The reference
    // stays valid until the table is next read; on a miss it is the caller's own argument.
    static const std::string& getString(AM_Locale* holder, const std::string& key);

    bool compileSources(Owner& owner, Errors& errors);
    bool compileLocale(const std::filesystem::path& sourceFolder, const std::filesystem::path& localeFolder,
                       Errors& errors, Reference& reference);
    std::int32_t chooseSystemLocale();
    // The deferred task shown when no archive could be opened; returns true: finished.
    bool showMissingFilesError();

    const std::vector<std::string>& languageList() const { return languages_; }
    std::int32_t selectedIndex() const { return selected_.load(); }
    void setSelectedIndex(std::int32_t index) { selected_.exchange(index); }
    std::int32_t sourceMode() const { return sourceMode_; }
    std::size_t stringCount() const { return strings_.size(); }

private:
    std::string selectedName() const;
    std::optional<std::filesystem::path> findFolder(std::int32_t type) const;
    void logErrors(const Errors& errors, bool showReport);

    std::atomic<std::int32_t> selected_{-1};
    std::vector<std::string> languages_;
    std::int32_t sourceMode_ = 0;
    Owner& owner_;
    std::map<std::string, std::string> strings_;
    std::int64_t lastCompiled_ = -1;
};
