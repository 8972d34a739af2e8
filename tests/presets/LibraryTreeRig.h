#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_PresetDBFolder.h"

// A drag of browser folders, named by their tree paths, as the browser starts one.
inline AM_DragDrop::Session draggedFolders(const std::vector<std::u16string>& treePaths)
{
    AM_DragDrop::Session s;
    for (const std::u16string& treePath : treePaths)
    {
        AM_Clipboard::Item item;
        item.setPromise([](const AM_Clipboard::Item&, const AM_Clipboard::WidePath&) { return std::nullopt; }, kFolder);
        item.setString(AM_STD::wideToUtf8(treePath), kFolderDBPath);
        s.items.add(std::move(item));
    }
    return s;
}

// A main list over a ready library whose tree has the domains \Local and \User; the special
// folder under test is added by the test. Rows go in through lib.add.
class LibraryTreeRig
{
public:
    LibraryTreeRig()
    {
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&lib.library, [](AM_Presets::Database*) {}));
        PresetRootFolder& root = list.newRootFolder();
        local = root.addChild(std::make_unique<PresetDBFolder>("Local", lib.folder.wide("Local")));
        root.addChild(std::make_unique<PresetDBFolder>("User", lib.folder.wide("User")));
    }
    // IDs first, first + step, ... below \Local\Bass (count of them).
    void addLocal(std::int64_t first, std::int64_t count, std::int64_t step = 1)
    {
        for (std::int64_t i = 0; i < count; ++i)
            lib.add(first + i * step, "P" + std::to_string(first + i * step), "\\Local\\Bass");
    }
    void setColumn(std::int64_t id, const char* column, const std::string& value)
    {
        AM_Sqlite::statement s(lib.db(), std::string("UPDATE presets SET ") + column + "=?1 WHERE presetID=?2;");
        s.bind_text(1, value);
        s.bind_int64(2, id);
        s.step();
    }
    static std::vector<std::int64_t> idsOf(const std::vector<PresetListItem>& items)
    {
        std::vector<std::int64_t> ids;
        for (const PresetListItem& item : items)
            ids.push_back(static_cast<std::int64_t>(item.entry->number));
        return ids;
    }
    static std::vector<std::string> childNames(const PresetFolder& folder)
    {
        std::vector<std::string> names;
        for (const auto& child : folder.getChildren())
            names.push_back(child->getName());
        return names;
    }

    BrowserPreferences prefs;
    FakeViewMan viewMan;
    OpenLibrary lib;
    CountingList list{viewMan, prefs};
    PresetFolder* local = nullptr;
};
