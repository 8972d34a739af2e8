#pragma once

#include <string>

#include <fstream>

#include "PresetsTestSupport.h"
#include "presets/library/AM_PresetsScan.h"

// An opened library in a fresh folder with the roots \Local and \User, ready (status 6) and
// holding its lock; rows go in with add().
class OpenLibrary
{
public:
    explicit OpenLibrary(const std::string& fileName = "lib.presetsdb") : library(folder.wide(fileName))
    {
        std::filesystem::create_directories(folder.path / "Local");
        std::filesystem::create_directories(folder.path / "User");
        library.addRoot(u"\\Local", folder.wide("Local"));
        library.addRoot(u"\\User", folder.wide("User"));
        writeTagsDatabase(folder.file("t.tagsdb"), 0);
        impl().open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
        impl().setScanState(0);
        impl().setStatus(AM_Presets::kStatusReady);
    }
    AM_Presets::Database::Impl& impl() { return *library.impl; }
    const AM_Sqlite::database& db() { return impl().database(); }

    void add(std::int64_t id, const std::string& name, const std::string& path, std::int64_t format = 1)
    {
        AM_Sqlite::statement s(db(), "INSERT INTO presets VALUES(?, ?, ?, ?, 0, '', '', '', '');");
        s.bind_int64(1, id);
        s.bind_text(2, name);
        s.bind_int64(3, format);
        s.bind_text(4, path);
        s.step();
    }
    void tag(std::int64_t id, std::int64_t tagID)
    {
        AM_Sqlite::exec(db(), "INSERT INTO tagMap VALUES(" + std::to_string(id) + ", " +
                                  std::to_string(tagID) + ");");
    }
    std::vector<std::string> column(const std::string& sql) { return textColumn(db(), sql); }
    // "id name path" of every row, by presetID.
    std::vector<std::string> rows()
    {
        return column("SELECT presetID || ' ' || name || ' ' || path FROM presets ORDER BY presetID;");
    }
    // The scan, for the edits that read files again; its thread only where a test starts it.
    AM_Presets::LibraryScan& installScan()
    {
        auto& scan = AM_Presets::installLibraryScan(impl());
        impl().hooks.startScanThread = nullptr;
        return scan;
    }
    // A file below the library folder, its folders made.
    std::u16string write(const std::string& relative, const std::string& text)
    {
        const auto p = folder.path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return AM_STD::utf8ToWide(p.string());
    }

    TempFolder folder;
    AM_Presets::Database library;
};
