// The factory library as it ships: the presets under resources/Presets/Factory with the
// product's tag list and NKS map, laid out in a fresh data folder as the install lays them
// out, opened through the preset manager as the editor's browser opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "PresetManagerRig.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "presets/tags/AM_TagsDescription.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

const fs::path kResources = fs::path(SARVO_TEST_DATA) / ".." / ".." / "resources" / "Presets";

std::string fileText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One factory preset as its file states it.
struct FactoryPreset
{
    std::string name, folder, text;
    // The value of a meta key ("Categories", ...), empty when the file has none.
    std::string meta(const std::string& key) const
    {
        const std::size_t at = text.find("\n" + key + ":\n'");
        if (at == std::string::npos) return {};
        const std::size_t from = at + key.size() + 4;
        return text.substr(from, text.find("'\n", from) - from);
    }
    // The tags the meta block names, as the library's qualified names: "Bass:Synth Bass",
    // "Mono", ...
    std::set<std::string> tags() const
    {
        std::set<std::string> out;
        for (const char* key : {"Categories", "Features", "Character"})
        {
            std::stringstream list(meta(key));
            for (std::string item; std::getline(list, item, ',');)
            {
                item.erase(0, item.find_first_not_of(' '));
                out.insert(item);
            }
        }
        return out;
    }
};

std::vector<FactoryPreset> factoryPresets()
{
    std::vector<FactoryPreset> out;
    for (const auto& entry : fs::recursive_directory_iterator(kResources / "Factory"))
        if (entry.path().extension() == ".kpz")
            out.push_back({entry.path().stem().string(), entry.path().parent_path().filename().string(),
                           fileText(entry.path())});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

bool anyLogLine(const std::vector<std::string>& lines, std::initializer_list<const char*> pieces,
                std::string& found)
{
    for (const std::string& line : lines)
        for (const char* piece : pieces)
            if (line.find(piece) != std::string::npos) return found = line, true;
    return false;
}

} // namespace

class FactoryLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presets = factoryPresets();
        // As the install lays it out: the presets in the factory preset folder, the tag list
        // and NKS map in the folder the editor reports as its data folder.
        fs::create_directories(rig.data / "Presets");
        fs::copy(kResources / "Factory", rig.data / "Presets" / "Sarvo Pro", fs::copy_options::recursive);
        fs::create_directories(rig.support);
        for (const char* name :
             {"SarvoPro_Presets.tags", "SarvoPro.nksmap", "SarvoPro_PredefinedSearches.json"})
            fs::copy_file(kResources / name, rig.support / name);
    }

    // Every indexed preset with the qualified names of its tags.
    std::map<std::string, std::set<std::string>> indexedTags(AM_Presets::Database::Impl& impl)
    {
        std::map<std::string, std::set<std::string>> out;
        AM_Sqlite::statement rows(impl.database(),
                                  "SELECT p.name, m.tagID FROM presets p LEFT JOIN tagMap m ON m.presetID = "
                                  "p.presetID;");
        while (rows.step())
        {
            std::set<std::string>& tags = out[rows.column_text(0)];
            if (const std::optional<std::int64_t> tag = rows.column_optional_int64(1))
                tags.insert(impl.tagsDescription().getTagName(*tag, AM_Tags::kQualified));
        }
        return out;
    }

    // Shows a search of the whole library for these tags and whole tag groups, as the tag
    // pane starts one, and answers the names the list then holds.
    std::set<std::string> searchFor(ModulePresetList& list, const std::vector<std::int64_t>& tags,
                                    const std::vector<std::int64_t>& groups)
    {
        AM_Presets::Database* db = list.getDatabase(0);
        EXPECT_TRUE(db && db->impl && db->impl->searchHistory);
        if (!db || !db->impl || !db->impl->searchHistory) return {};
        return namesFound(list, db->impl->searchHistory->addNewItem("", tags, groups));
    }

    // Shows the folder of a search and answers the names the list then holds.
    std::set<std::string> namesFound(ModulePresetList& list,
                                     const std::shared_ptr<AM_Presets::SearchItem>& item)
    {
        PresetFolder* shown = list.getRoot().visit(
            [&](const PresetFolder& f)
            {
                const auto* search = dynamic_cast<const PresetSearchItemFolder*>(&f);
                return search && search->getItem() == item;
            });
        EXPECT_NE(shown, nullptr);
        if (!shown) return {};
        list.showFolder(shown, true);
        std::set<std::string> names;
        for (const PresetListItem* i : list.getItemList())
            if (i->entry) names.insert(i->entry->name);
        return names;
    }

    TestLogCapture log;
    PresetManagerRig rig;
    std::vector<FactoryPreset> presets;
};

TEST_F(FactoryLibrary, SpansTheCategoriesWithNamedDescribedAndTaggedPresets)
{
    ASSERT_GE(presets.size(), 32u);
    std::set<std::string> folders, names;
    for (const FactoryPreset& p : presets)
    {
        SCOPED_TRACE(p.name);
        folders.insert(p.folder);
        EXPECT_TRUE(names.insert(p.name).second) << "two factory presets share the name";
        EXPECT_NE(p.name, "default") << "the init sound stays the default";
        for (const char* key : {"Author", "Description", "Categories", "Character"})
            EXPECT_FALSE(p.meta(key).empty()) << key;
        // Each preset lies in the folder of its category.
        EXPECT_EQ(p.meta("Categories").substr(0, p.folder.size() + 1), p.folder + ":");
    }
    EXPECT_EQ(folders, (std::set<std::string>{"Bass", "Brass", "FX", "Keys", "Lead", "Pad", "Percussion",
                                              "Pluck", "Sequence", "Strings"}));
}

TEST_F(FactoryLibrary, FirstScanOfAFreshDataFolderIndexesEveryPresetWithItsTags)
{
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));
    AM_Presets::Database::Impl& impl = *list->getDatabase(0)->impl;

    const auto indexed = indexedTags(impl);
    ASSERT_EQ(indexed.size(), presets.size());
    for (const FactoryPreset& p : presets)
    {
        SCOPED_TRACE(p.name);
        const auto found = indexed.find(p.name);
        ASSERT_NE(found, indexed.end());
        EXPECT_EQ(found->second, p.tags());
    }
    std::string line;
    EXPECT_FALSE(anyLogLine(
        TestLogCapture::snapshot(),
        {"not in definition file", "not a correct NKS", "not recognized", "tag list has", "dropped"}, line))
        << line;
    // The tag list and the map were read whole.
    EXPECT_TRUE(anyLogLine(TestLogCapture::snapshot(), {"parsed with 0 errors"}, line));

    // The browser's tag folders list the categories the library spans.
    PresetFolder* categories = list->folderAt(u"\\Tags\\Categories");
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->getChildren().size(), 10u);
}

// The browser's tag tree as a player opens it on a fresh data folder: each sub-category of
// "Categories" lists every preset filed under it, its kinds below it, and the random pick
// of "Discover" holds presets once the first scan has found them.
TEST_F(FactoryLibrary, ACategoryFolderListsItsPresetsAndDiscoverPicksAfterTheFirstScan)
{
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));

    const auto names = [&](PresetFolder& folder)
    {
        std::set<std::string> out;
        for (const PresetListItem& item : folder.getPresets())
            if (item.entry) out.insert(item.entry->name);
        return out;
    };
    const AM_Tags::Description& tags = list->getDatabase(0)->impl->tagsDescription();
    for (const std::string category : {"Pad", "Bass", "Percussion"})
    {
        SCOPED_TRACE(category);
        PresetFolder* folder = list->folderAt(u"\\Tags\\Categories\\" + AM_STD::utf8ToWide(category));
        const AM_Tags::TagGroup* group = tags.findGroupByName(category);
        ASSERT_NE(folder, nullptr);
        ASSERT_NE(group, nullptr);
        std::set<std::string> filed;
        for (const FactoryPreset& p : presets)
            if (p.folder == category) filed.insert(p.name);
        EXPECT_EQ(names(*folder), filed);
        EXPECT_EQ(folder->getPresetCount(), filed.size());
        folder->updatePresetCount();
        EXPECT_EQ(folder->getDisplayName(), category + " (" + std::to_string(filed.size()) + ")");
        // Below it its kinds, each holding presets filed under the sub-category; its own tag
        // is the folder itself and has no second folder.
        std::set<std::string> children, kinds;
        for (PresetFolder* child : folder->getShownChildren())
        {
            children.insert(child->getName());
            for (const std::string& name : names(*child))
                EXPECT_EQ(filed.count(name), 1u) << child->getName() << ": " << name;
        }
        for (const AM_Tags::Tag& kind : group->tags)
            if (kind.name != category) kinds.insert(kind.displayName());
        EXPECT_EQ(children, kinds);
    }

    PresetFolder* discover =
        list->getRoot().visit([](const PresetFolder& f) { return f.getTypeName() == "Discover"; });
    ASSERT_NE(discover, nullptr);
    EXPECT_EQ(discover->getPresetCount(), std::min<std::size_t>(presets.size(), 50u));
    EXPECT_EQ(discover->getPresets().size(), std::min<std::size_t>(presets.size(), 50u));
}

TEST_F(FactoryLibrary, ATagOrACategoryNarrowsTheList)
{
    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));
    const AM_Tags::Description& tags = list->getDatabase(0)->impl->tagsDescription();

    // What each choice should leave, read from the files themselves.
    const auto expected = [&](auto&& keep)
    {
        std::set<std::string> names;
        for (const FactoryPreset& p : presets)
            if (keep(p)) names.insert(p.name);
        return names;
    };
    const AM_Tags::TagGroup* bass = tags.findGroupByName("Bass");
    const AM_Tags::TagGroup* features = tags.findGroupByName("Features");
    ASSERT_NE(bass, nullptr);
    ASSERT_NE(features, nullptr);
    const AM_Tags::Tag* glide = features->findTagByName("Glide");
    ASSERT_NE(glide, nullptr);

    const std::set<std::string> all = searchFor(*list, {}, {});
    const std::set<std::string> basses = searchFor(*list, {}, {bass->id});
    const std::set<std::string> gliding = searchFor(*list, {glide->id}, {});
    EXPECT_EQ(basses, expected([](const FactoryPreset& p) { return p.folder == "Bass"; }));
    EXPECT_EQ(gliding, expected([](const FactoryPreset& p) { return p.tags().count("Glide") != 0; }));
    EXPECT_FALSE(basses.empty());
    EXPECT_FALSE(gliding.empty());
    EXPECT_LT(basses.size(), presets.size());
    EXPECT_LT(gliding.size(), presets.size());
}

TEST_F(FactoryLibrary, EveryPresetLoadsWithoutAWarningAndStoresValuesInRange)
{
    for (const FactoryPreset& p : presets)
    {
        SCOPED_TRACE(p.name);
        TestLogCapture::lines().clear();
        rig.plugIn.setStateInfo(p.text.data(), static_cast<std::int32_t>(p.text.size()), "Presets", 0);
        std::string line;
        EXPECT_FALSE(anyLogLine(TestLogCapture::snapshot(),
                                {"ALERT", "ERROR", "rror", "arning", "unknown", "nknown"}, line))
            << line;

        // Every stored line names a parameter of its module, and every stored number lies
        // within its parameter's range. (A key longer than a parameter's short name is the
        // checksum that closes the binary block.)
        std::stringstream lines(p.text);
        std::string module;
        std::int32_t checked = 0;
        for (std::string l; std::getline(lines, l);)
        {
            if (l.rfind("#cm=", 0) == 0)
            {
                module = l.substr(4);
                continue;
            }
            const std::size_t equals = l.find('=');
            if (module.empty() || l.empty() || l[0] == '#' || equals == std::string::npos) continue;
            const std::string key = l.substr(0, equals);
            const AM_ParamInfo* info = rig.engine.findParameter(module.c_str(), key.c_str());
            if (!info && key.size() <= AM_ParamInfo::kMaxShortName)
                ADD_FAILURE() << "no parameter " << module << "/" << key;
            if (!info || info->kindLow() == kParamKind_Complex) continue;
            char* end = nullptr;
            const std::string text = l.substr(equals + 1);
            const float value = std::strtof(text.c_str(), &end);
            if (end == text.c_str()) continue;
            ++checked;
            EXPECT_GE(value, info->minValue) << module << "/" << l;
            EXPECT_LE(value, info->maxValue) << module << "/" << l;
        }
        EXPECT_GT(checked, 100);
    }
}

// The product's ready-made searches arrive with the first opening of a fresh data folder,
// each named as shipped, and each finds the factory presets of its category or with its
// feature, as the tag pane's own choice of them would.
TEST_F(FactoryLibrary, ThePredefinedSearchesFindTheFactoryPresetsOfTheirCategoryOrFeature)
{
    std::ifstream file(kResources / "SarvoPro_PredefinedSearches.json", std::ios::binary);
    const nlohmann::json shipped = nlohmann::json::parse(file);
    ASSERT_GE(shipped.at("predefinedSearches").size(), 10u);

    AM_PresetManagerImpl manager;
    auto list = rig.setup(manager);
    ASSERT_TRUE(rig.waitReady(*list));
    AM_Presets::Database::Impl& impl = *list->getDatabase(0)->impl;
    ASSERT_TRUE(impl.savedSearches);
    const auto& saved = impl.savedSearches->items;
    ASSERT_EQ(saved.size(), shipped.at("predefinedSearches").size());
    std::set<std::string> ids;
    for (const nlohmann::json& entry : shipped.at("predefinedSearches"))
    {
        const std::string search = entry.at("search").get<std::string>();
        SCOPED_TRACE(search);
        EXPECT_TRUE(ids.insert(entry.at("id").get<std::string>()).second) << "two searches share an id";
        const auto item =
            std::find_if(saved.begin(), saved.end(),
                         [&](const auto& s) { return s && s->name == entry.at("name").get<std::string>(); });
        ASSERT_NE(item, saved.end()) << "no saved search of that name";
        EXPECT_EQ((*item)->userInput, search);
        // "#Group:any" is a category's folder, "#Tag" a tag the presets carry.
        ASSERT_EQ(search.front(), '#');
        const std::string name = search.substr(1);
        const bool category = name.ends_with(":any");
        const std::string wanted = category ? name.substr(0, name.size() - 4) : name;
        std::set<std::string> expected;
        for (const FactoryPreset& p : presets)
            if (category ? p.folder == wanted : p.tags().count(wanted) != 0) expected.insert(p.name);
        EXPECT_FALSE(expected.empty()) << "a search that finds no factory preset";
        EXPECT_EQ(namesFound(*list, *item), expected);
    }
}
