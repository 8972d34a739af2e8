/*
 * Checks how favourite marks are exported, scanned, imported and cleared, using a library of three
 * presets. Tests set marks with tag(), call the favourites functions through impl() or library,
 * and read the tagMap table back as "presetID:tagID" strings. The exported reference text is also
 * used as import input, which ties the two directions together. GoogleTest builds a new fixture
 * for each test, so marks do not carry over.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "LibraryFixture.h"
#include "presets/tags/AM_FavouritesFile.h"
#include "support/LogCapture.h"
#include "support/FileText.h"

using namespace AM_Presets;

namespace
{
// A library whose favourites group holds Junk and ten numbered marks.
class FavouritesFile : public testing::Test, protected OpenLibrary
{
protected:
    FavouritesFile()
    {
        auto group = std::make_unique<AM_Tags::TagGroup>();
        group->name = "Favourites";
        // Tag ids 0 to 10 double as mark numbers: 0 is named "Junk", 10 is named "Favourite 10".
        // That is why tag(2, 10) reads back as "2:10".
        for (std::int64_t i = 0; i < 11; ++i)
            group->addTag({i, favouriteMarkName(static_cast<std::int32_t>(i)), {}});
        impl().tagsDescription().groups.push_back(std::move(group));
        add(1, "Pad", "\\Local\\Bob's [old]");
        add(2, "Lead", "\\User", 4);
        add(3, "Bass", "\\Local");
    }
    std::vector<std::string> marks()
    {
        return column("SELECT presetID || ':' || tagID FROM tagMap ORDER BY presetID, tagID;");
    }
    std::u16string file(const std::string& name, const std::string& text) { return write(name, text); }
    FavouritesImportResult import(const std::u16string& path,
                                  std::optional<std::int32_t> source = std::nullopt,
                                  std::optional<std::int32_t> target = std::nullopt)
    {
        return impl().importFavourites(path, "Ostra", "SarvoPro", "SarvoPro", source, target);
    }
};

// Puts marks unescaped inside the category object, so it must hold comma-separated JSON members
// without outer braces; the closing "}}" ends the category and the document.
std::string document(const std::string& subProduct, const std::string& marks)
{
    return R"({"file_type": "favourites", "manufacturer": "Ostra", "main_product": "SarvoPro", "sub_product": ")" +
           subProduct + R"(", "tag-category-fav": {)" + marks + "}}";
}
} // namespace

TEST_F(FavouritesFile, ExportWritesSortedMembersAndTheStoredPaths)
{
    tag(1, 2);
    tag(2, 10);
    tag(3, 0);
    const std::string all = folder.file("all.ostra-fav");
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the export opens the path. A tail left behind would break the comparison below.
    std::ofstream(all) << "an older, longer file that must be replaced whole";
    impl().exportFavourites(all, "Ostra", "SarvoPro", "SarvoPro", std::nullopt);
    EXPECT_EQ(fileText(all), fileText(SARVO_TEST_DATA "/presets/Export.ostra-fav"));

    const std::string junk = folder.file("junk.ostra-fav");
    impl().exportFavourites(junk, "Ostra", "SarvoPro", "SarvoPro", 0);
    const auto info = impl().scanFavouritesFile(AM_STD::utf8ToWide(junk));
    EXPECT_FALSE(info.error);
    EXPECT_EQ(info.marks, std::vector<std::int32_t>{0});
    EXPECT_NE(fileText(junk).find(R"("name": "Bass")"), std::string::npos);

    TestLogCapture log;
    std::filesystem::create_directory(folder.path / "taken.ostra-fav");
    impl().exportFavourites(folder.file("taken.ostra-fav"), "Ostra", "SarvoPro", "SarvoPro", std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR: Could not open/create file at '" +
                                                    folder.file("taken.ostra-fav") + "'"});
}

TEST_F(FavouritesFile, TheWrittenFileImportsIntoAnotherLibrary)
{
    AM_Sqlite::exec(db(), "UPDATE presets SET name='PAD' WHERE presetID=1;");
    // Names compare without regard to case across libraries.
    EXPECT_FALSE(import(AM_STD::utf8ToWide(SARVO_TEST_DATA "/presets/Export.ostra-fav")).error);
    // Bass held mark 0 in the library behind this file, yet gets no mark here.
    EXPECT_EQ(marks(), (std::vector<std::string>{"1:2", "2:10"}));
}

TEST_F(FavouritesFile, ImportAppliesTheSourceMarkAsTheTarget)
{
    tag(1, 1);
    tag(2, 5);
    tag(3, 4);
    // Pad's path uses forward slashes and still has to match the stored backslash path. Ghost is
    // in no folder of the library, and Bass stands under another mark than the one imported first.
    const auto three = file("three.ostra-fav", document("SarvoPro", R"("Favourite 3": [
        {"db_path": "/Local/Bob's [old]", "name": "Pad", "extension": ".kpz"},
        {"db_path": "\\User", "name": "Lead", "extension": ".fxp"},
        {"db_path": "\\Local", "name": "Ghost", "extension": ".kpz"}],
        "Favourite 4": [{"db_path": "\\Local", "name": "Bass", "extension": ".kpz"}])"));
    TestLogCapture log;
    EXPECT_FALSE(import(three, 3, 1).error);
    // Source 3 lands as mark 1. Lead goes from 5 to 1, so a new favourite replaces the old one
    // instead of joining it; Bass keeps the 4 it had.
    EXPECT_EQ(marks(), (std::vector<std::string>{"1:1", "2:1", "3:4"}));
    EXPECT_EQ(log.countEqual("Error: file '\\Local/Ghost.kpz' not found. Can not apply Favourite 1."), 1);

    // Without a source every mark of the file applies as itself; one the file lacks, nothing.
    EXPECT_FALSE(import(three).error);
    EXPECT_EQ(marks(), (std::vector<std::string>{"1:3", "2:3", "3:4"}));
    EXPECT_FALSE(import(three, 7).error);
    EXPECT_EQ(marks(), (std::vector<std::string>{"1:3", "2:3", "3:4"}));
}

TEST_F(FavouritesFile, ImportRefusesOtherProductsAndBrokenFiles)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string error; // the whole text, or its start after "="
    };
    const std::string pad =
        R"("Junk": [{"db_path": "\\Local\\Bob's [old]", "name": "Pad", "extension": ".kpz"}])";
    const Case cases[] = {
        {"sub", document("SarvoLite", pad), "sub product is SarvoLite, but expected SarvoPro."},
        {"maker", R"({"manufacturer": "Other", "main_product": "SarvoPro", "sub_product": "SarvoPro"})",
         "manufacturer is Other, but expected Ostra."},
        {"broken", "{\"manufacturer\": ", "=Error reading favourites file "},
        {"numberMaker", R"({"manufacturer": 7})", "=Error reading favourites file "},
        {"badEntry", document("SarvoPro", R"("Junk": [{"db_path": 3}])"), "=Error reading favourites file "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = file(std::string(c.name) + ".ostra-fav", c.text);
        const auto result = import(path);
        ASSERT_TRUE(result.error);
        // For "=Error reading favourites file " the first character is dropped, then the path and
        // " - " must follow; the reason after that is left open.
        if (c.error.starts_with("="))
            EXPECT_TRUE(result.error->starts_with(c.error.substr(1) + AM_STD::wideToUtf8(path) + " - "))
                << *result.error;
        else
            EXPECT_EQ(*result.error, c.error);
        EXPECT_TRUE(marks().empty());
    }
    const auto missing = import(folder.wide("none.ostra-fav"));
    ASSERT_TRUE(missing.error);
    EXPECT_TRUE(missing.error->starts_with("Error reading favourites file "));
}

TEST_F(FavouritesFile, ScanListsMarksInNameOrder)
{
    // Scanning reports a SarvoLite file without error, while an import for SarvoPro refuses it.
    const auto path =
        file("scan.ostra-fav", document("SarvoLite", R"("Junk": [], "Favourite 2": [], "Extra": [])"));
    const auto info = impl().scanFavouritesFile(path);
    EXPECT_FALSE(info.error);
    EXPECT_EQ(info.manufacturer, "Ostra");
    EXPECT_EQ(info.mainProduct, "SarvoPro");
    EXPECT_EQ(info.subProduct, "SarvoLite");
    // File order is Junk, Favourite 2, Extra; name order is Extra, Favourite 2, Junk, hence -1, 2,
    // 0. An unknown name is kept as -1.
    EXPECT_EQ(info.marks, (std::vector<std::int32_t>{-1, 2, 0}));

    // A scan that fails on an incomplete header still hands back what it had read.
    const auto partial = impl().scanFavouritesFile(file("partial.ostra-fav", R"({"manufacturer": "Ostra"})"));
    ASSERT_TRUE(partial.error);
    EXPECT_TRUE(partial.error->starts_with("Error scanning favourites file "));
    EXPECT_EQ(partial.manufacturer, "Ostra");
}

TEST(FavouriteMarkNames, NumbersFromNames)
{
    // Only 1 to 99 count as numbers after "Favourite", so 0 and 100 give -1, as do digits too long
    // for 32 bits. Matching is case-sensitive, and the character before the number need not be a
    // blank, as "Favourites7" shows.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Junk", 0},
        {"Favourite 1", 1},
        {"Favourite 99", 99},
        {"Favourite 100", -1},
        {"Favourite 0", -1},
        {"Favourite x", -1},
        {"Favourite", -1},
        {"Favourites7", 7},
        {"Extra", -1},
        {"junk", -1},
        {"Favourite 12345678901234", -1},
    };
    for (const auto& [name, mark] : cases)
        EXPECT_EQ(favouriteMarkFromName(name), mark) << name;
    EXPECT_EQ(favouriteMarkName(0), "Junk");
    EXPECT_EQ(favouriteMarkName(12), "Favourite 12");
}

TEST_F(FavouritesFile, ClearingWithoutAListKeepsJunk)
{
    tag(1, 2);
    tag(2, 10);
    tag(3, 0);
    // Tag 10001 lies outside the favourites group, so neither call may remove it.
    tag(3, 10001);
    const auto before = impl().getChangeCount();
    library.clearFavouriteMarks(std::nullopt);
    EXPECT_EQ(marks(), (std::vector<std::string>{"3:0", "3:10001"}));
    impl().clearFavouriteMarks(std::vector<std::int32_t>{0});
    EXPECT_EQ(marks(), std::vector<std::string>{"3:10001"});
    // Each call counts as one change: the first removes two rows, the second one.
    EXPECT_EQ(impl().getChangeCount(), before + 2);
}
