#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EngineViewInterface.h"
#include "LibraryFixture.h"
#include "PresetListsTestSupport.h"
#include "TagVocabulary.h"

// The editor's main list over a real library, a real engine and a disk tree, scanned by the
// library's own scan:
//   Local/Bass/Pad.kpz       author Ann, bank Pads, Bass:Sub
//   Local/Bass/Sub.kpz       author Bob, bank Keys
//   Local/Bass/Old.fxp       a foreign preset
//   Local/Bass/Deep/Low.kpz  bank Pads
//   Local/Lead/Saw.kpz       bank Pads
// The trash keeps what it gets below the library's folder.
class LibraryList
{
public:
    LibraryList() : trash(lib.folder.path / "trash")
    {
        lib.installScan();
        TagVocabulary::install(lib.impl().tagsDescription());
        TagVocabulary::store(lib.impl().tagsDescription(), lib.db());
        write("Local/Bass/Pad.kpz", preset("Bank:\n'Pads'\n\nAuthor:\n'Ann'\n\nCategories:\n'Bass:Sub'\n\n"));
        write("Local/Bass/Sub.kpz", preset("Bank:\n'Keys'\n\nAuthor:\n'Bob'\n\n"));
        write("Local/Bass/Old.fxp", "CcnK foreign bytes");
        write("Local/Bass/Deep/Low.kpz", preset("Bank:\n'Pads'\n\n"));
        write("Local/Lead/Saw.kpz", preset("Bank:\n'Pads'\n\n"));
        lib.library.addPresetsInFolder(lib.folder.wide("Local"));
        lib.impl().rebuildFolderCache();
        lib.impl().reloadFolderTrees();
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        viewMan.messages.clear();
    }

    static std::string preset(const std::string& fields)
    {
        return "/*@Meta\n\n" + fields + "*/\n" + kBody;
    }
    void write(const std::string& relative, const std::string& bytes)
    {
        writeFileBelow(lib.folder.path, relative, bytes);
    }
    std::filesystem::path path(const std::string& relative) const { return lib.folder.path / relative; }
    std::u16string wide(const std::string& relative) const { return lib.folder.wide(relative); }
    std::string text(const std::string& relative) const
    {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::int64_t id(const std::string& relative)
    {
        const auto found = lib.impl().getPresetIDForFile(wide(relative));
        return found ? *found : -1;
    }
    // "author|bank" of the preset's row.
    std::string authorAndBank(std::int64_t presetID)
    {
        const auto rows = lib.column("SELECT author || '|' || bank FROM presets WHERE presetID=" +
                                     std::to_string(presetID) + ";");
        return rows.empty() ? "<none>" : rows.front();
    }
    std::vector<std::string> tagsOf(std::int64_t presetID)
    {
        return lib.column("SELECT tagID FROM tagMap WHERE presetID=" + std::to_string(presetID) + " ORDER BY tagID;");
    }
    PresetFolder* at(const char16_t* treePath) { return list.folderAt(treePath); }
    // Shows the folder and makes the file its current preset.
    void makeCurrent(const char16_t* folder, const std::string& relative)
    {
        list.showFolder(at(folder), false);
        const std::filesystem::path p = path(relative);
        list.setCurrentPreset(p.stem().string(), p.extension().string(), folder, id(relative));
    }

    static constexpr const char* kBody = "#AM=SarvoPro\n#cm=PCore\nCcOp=2\n";

    EngineRecordsGuard records;
    EngineRig rig;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    FolderTrash trash;
    CountingList list{viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn};
};
