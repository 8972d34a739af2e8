#include "AM_Files/AM_FolderMap.h"
#include "platform/AM_DirectoryFinder.h"
#include "ProductFolderSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using AM_FileArchive::FolderMap;

namespace
{

class ContentFolders : public ::testing::Test
{
protected:
    fs::path data(const std::string& product) const { return products.data(product); }

    StandInProduct products{"foldermap", {"SarvoPro", "Quint2"}};
};

struct MapCase
{
    const char* entry;
    bool includeNks;
    // Below SarvoPro.data; none when the entry must give nothing.
    std::optional<const char*> folder;
    const char* relative;
};

TEST_F(ContentFolders, EntriesMapToTheirContentFolders)
{
    const std::vector<std::string> subs = {"Quint2", "Bass2"};
    const FolderMap map = FolderMap::build("ostra", "SarvoPro", subs);
    ASSERT_EQ(map.rows().size(), FolderMap::templates().size() * subs.size());

    const MapCase cases[] = {
        {"Presets/Quint2/Bass/Deep.kpz", false, "UserPresets/Quint2", "Bass/Deep.kpz"},
        {"Presets/Bass2/Deep.kpz", false, "UserPresets/Bass2", "Deep.kpz"},
        // The second level must name the sub-product exactly.
        {"Presets/quint2/Bass/Deep.kpz", false, std::nullopt, ""},
        {"Presets/Other/Deep.kpz", false, std::nullopt, ""},
        {"Presets/Quint2", false, "UserPresets/Quint2", ""},
        {"Presets", false, std::nullopt, ""},
        {"presets/Quint2/Deep.kpz", false, std::nullopt, ""},
        {"Documentation/Manual.pdf", false, "Documentation", "Manual.pdf"},
        {"Documentation", false, "Documentation", ""},
        {"Modules/Vocoder/x.kpz", false, "Modules", "Vocoder/x.kpz"},
        {"Wavetables/Glass/a.wav", false, "Wavetables", "Glass/a.wav"},
        {"Tunefiles/just.tun", false, "Tunefiles", "just.tun"},
        {"NKS Presets/Quint2/Bank/Lead.nksf", true, "NKS/Quint2", "Bank/Lead.nksf"},
        {"NKS Previews/Quint2/Bank/Lead.nksf.ogg", true, "NKS/Quint2", "Bank/.previews/Lead.nksf.ogg"},
        {"NKS Previews/Quint2/Bank", true, "NKS/Quint2", "Bank/.previews"},
        {"NKS Presets/Quint2/Bank/Lead.nksf", false, std::nullopt, ""},
        {"NKS Previews/Quint2/Bank/Lead.nksf.ogg", false, std::nullopt, ""},
        {"Samples/kick.wav", false, std::nullopt, ""},
        {"config.json", false, std::nullopt, ""},
    };
    for (const MapCase& c : cases)
    {
        const auto target = map.map(c.entry, subs, c.includeNks);
        if (!c.folder)
        {
            EXPECT_FALSE(target) << c.entry << " gave " << target->destinationFolder;
            continue;
        }
        ASSERT_TRUE(target) << c.entry;
        EXPECT_EQ(target->destinationFolder, data("SarvoPro") / *c.folder) << c.entry;
        EXPECT_EQ(target->relativePath, fs::path(c.relative)) << c.entry;
    }
}

TEST_F(ContentFolders, SubProductIsFoundAtAnyDepthWithoutRegardToCase)
{
    const std::vector<std::string> subs = {"Quint2"};
    const FolderMap map = FolderMap::build("ostra", "SarvoPro", subs);
    // The walk stops at the first component naming a sub-product in any letter case, so
    // a deeper folder of that name is where the relative path starts.
    const auto target = map.map("Presets/Quint2/Bass/QUINT2/Deep.kpz", {"quint2"}, false);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->relativePath, fs::path("Bass/QUINT2/Deep.kpz"));

    TestLogCapture log;
    EXPECT_FALSE(map.map("Presets/Quint2/Deep.kpz", {"Other"}, false));
    EXPECT_EQ(log.countEqual("ERROR[map]: no subproduct for path Presets/Quint2/Deep.kpz"), 1);

    // With no list the walk stands at the first component.
    const auto whole = map.map("Presets/Quint2/Deep.kpz", {}, false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->relativePath, fs::path("Quint2/Deep.kpz"));
}

TEST_F(ContentFolders, DarkEditionInstallsIntoItsSiblingsFolders)
{
    const FolderMap map = FolderMap::build("ostra", "QuintNoir", {"Quint2"});
    const auto preset = map.map("Presets/Quint2/Deep.kpz", {"Quint2"}, false);
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->destinationFolder, data("Quint2") / "UserPresets" / "Quint2");
    const auto manual = map.map("Documentation/Manual.pdf", {"Quint2"}, false);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->destinationFolder, data("Quint2") / "Documentation");

    // Only that pair is redirected: another sub-product keeps the running product's folders
    // (there are none for QuintNoir here, so its rows are left out).
    TestLogCapture log;
    const FolderMap other = FolderMap::build("ostra", "QuintNoir", {"Bass2"});
    EXPECT_TRUE(other.rows().empty());
    EXPECT_EQ(log.countContaining("FolderMap: Can't find mapping for sub-dir"),
              static_cast<int>(FolderMap::templates().size()));
}

TEST_F(ContentFolders, UnresolvedRowsAreLoggedAndLeftOut)
{
    std::vector<std::int32_t> modes;
    const FolderMap::Finder noDocumentation = [&](std::int32_t type, std::int32_t domain, std::string_view maker,
                                                   std::string_view product, std::string_view sub,
                                                   std::int32_t mode) -> std::optional<fs::path> {
        modes.push_back(mode);
        if (type == DirectoryType::Documentation) return std::nullopt;
        return SFindDirectory(type, domain, maker, product, sub, mode);
    };
    TestLogCapture log;
    const std::vector<std::string> subs = {"Quint2", "Bass2"};
    const FolderMap map = FolderMap::build("ostra", "SarvoPro", subs, noDocumentation);

    EXPECT_EQ(log.countEqual("FolderMap: Can't find mapping for sub-dir Documentation."), 2);
    EXPECT_EQ(map.rows().size(), (FolderMap::templates().size() - 1) * subs.size());
    EXPECT_FALSE(map.map("Documentation/Manual.pdf", subs, false));
    EXPECT_TRUE(map.map("Modules/Vocoder/x.kpz", subs, false));
    for (const std::int32_t mode : modes)
        EXPECT_EQ(mode, DirectoryCreateMode::PathOnly);
    // Building only names folders.
    EXPECT_FALSE(fs::exists(data("SarvoPro") / "UserPresets"));
    EXPECT_FALSE(fs::exists(data("SarvoPro") / "Modules"));
}

} // namespace
