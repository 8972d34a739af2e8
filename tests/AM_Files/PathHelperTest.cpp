/*
 * Tests how PathHelper turns a clipboard item into a path on disk, be it a plain path, a promise
 * that writes its file on demand or a packed folder to unpack. The fixture points the runtime
 * directory into a temporary one, so the numbered promise folders start at 1 and can be named in
 * advance. Helpers live in inner blocks because their destruction removes their folder, which the
 * checks after the block rely on.
 */
#include "AM_Files/PathHelper.h"
#include "ArchiveTestSupport.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace archive_test;

namespace
{

class PathHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stays empty if the variable was not set, so that TearDown can remove it again instead of
        // leaving an empty value behind.
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved = v;
        fs::create_directories(dir.path() / "runtime");
        // A runtime directory is expected to be open to its owner alone under the XDG rules.
        fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (dir.path() / "runtime").c_str(), 1);
        // The folder carries the user's id, so the expected path is built from getuid here too.
        temp = dir.path() / "runtime" / ("com.ostra-" + std::to_string(::getuid()));
    }
    void TearDown() override
    {
        if (saved)
            ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    static AM_Clipboard::Item pathItem(const fs::path& path, std::int32_t key)
    {
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, key, false, path.u16string()});
        return item;
    }
    // An empty file name makes a promise that fails. The counter is captured as a pointer and must
    // outlive the item.
    static AM_Clipboard::Item promising(const std::string& fileName, int* calls = nullptr)
    {
        AM_Clipboard::Item item;
        item.setPromise(
            [fileName, calls](const AM_Clipboard::Item&,
                              const AM_Clipboard::WidePath& folder) -> std::optional<AM_Clipboard::WidePath>
            {
                if (calls) ++*calls;
                if (fileName.empty()) return std::nullopt;
                const fs::path file = fs::path(folder) / fileName;
                writeFile(file, "promised");
                return file.u16string();
            },
            kKPZPreset);
        return item;
    }

    TempDir dir{"pathhelper"};
    fs::path temp;
    std::optional<std::string> saved;
};

// Both helpers are alive together, so the second has to take number 2. The paths are kept outside
// the block to check that the folders went with their helpers.
TEST_F(PathHelpers, PromisesGetNumberedFoldersThatGoWithTheirHelper)
{
    const auto first = promising("a.kpz");
    const auto second = promising("b.kpz");
    std::optional<fs::path> a, b;
    {
        PathHelper one(&first, kKPZPreset);
        PathHelper two(&second, kKPZPreset);
        a = one.getPath();
        b = two.getPath();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, temp / "com.ostra.clipboard-promises.1" / "a.kpz");
        EXPECT_EQ(*b, temp / "com.ostra.clipboard-promises.2" / "b.kpz");
        EXPECT_EQ(readFile(*a), "promised");
        EXPECT_EQ(one.getPath(), a); // kept, not asked for again
    }
    EXPECT_FALSE(fs::exists(a->parent_path()));
    EXPECT_FALSE(fs::exists(b->parent_path()));
    // A path worked out but never created does not use up its number.
    EXPECT_EQ(PathHelper::makeTempFolderPath(), temp / "com.ostra.clipboard-promises.1");
    EXPECT_EQ(PathHelper::makeTempFolderPath(), temp / "com.ostra.clipboard-promises.1");
}

// A plain path is handed out as it stands, and its file must survive the helper. A failed promise
// is called once and leaves no numbered folder.
TEST_F(PathHelpers, PlainPathsStayAndFailedPromisesLeaveNothing)
{
    writeFile(dir.path() / "mine.kpz", "mine");
    const auto plain = pathItem(dir.path() / "mine.kpz", kKPZPreset);
    {
        PathHelper helper(&plain, kKPZPreset);
        EXPECT_EQ(helper.getPath(), dir.path() / "mine.kpz");
    }
    EXPECT_EQ(readFile(dir.path() / "mine.kpz"), "mine");

    int calls = 0;
    const auto broken = promising("", &calls);
    {
        PathHelper helper(&broken, kKPZPreset);
        EXPECT_FALSE(helper.getPath());
        EXPECT_EQ(calls, 1);
    }
    EXPECT_FALSE(fs::exists(temp / "com.ostra.clipboard-promises.1"));
    // A null item is allowed and simply yields no path.
    PathHelper none(nullptr, kKPZPreset);
    EXPECT_FALSE(none.getPath());
}

TEST_F(PathHelpers, PackedFolderIsUnpackedIntoItsOwnTemporaryFolder)
{
    const fs::path set = dir.path() / "Pads.ostra-soundset";
    writeFile(set, rawZip({{"config.json", kSetConfig}, {"a.kpz", "a"}}));
    const auto item = pathItem(set, kFolderPacked);
    fs::path folder;
    {
        PathHelper helper(&item, kFolderPacked);
        const auto path = helper.getPath();
        ASSERT_TRUE(path);
        // The unpacked folder is named after the archive without its extension, inside the
        // helper's numbered folder.
        EXPECT_EQ(*path, temp / "com.ostra.clipboard-promises.1" / "Pads");
        EXPECT_EQ(readFile(*path / "a.kpz"), "a");
        EXPECT_EQ(helper.getPath(), path->parent_path()); // later calls give the folder itself
        folder = path->parent_path();
    }
    EXPECT_FALSE(fs::exists(folder));
    // The source archive lies outside the helper's folder and must still be there.
    EXPECT_TRUE(fs::exists(set));
}

// A folder dragged out of our own browser as a zip arrives as a promise, not as a path.
TEST_F(PathHelpers, APromisedPackedFolderIsWrittenThenUnpacked)
{
    // The entries already sit under "Pads", and unpacking makes a folder named after "Pads.zip",
    // hence the doubled "Pads/Pads" in the expected path.
    const std::string zip = rawZip({{"Pads/a.kpz", "a"}, {"Pads/Soft/b.kpz", "b"}});
    AM_Clipboard::Item item;
    item.setPromise(
        [zip](const AM_Clipboard::Item&, const AM_Clipboard::WidePath& folder) -> std::optional<AM_Clipboard::WidePath>
        {
            const fs::path file = fs::path(folder) / "Pads.zip";
            writeFile(file, zip);
            return file.u16string();
        },
        kFolderPacked);
    fs::path folder;
    {
        PathHelper helper(&item, kFolderPacked);
        const auto path = helper.getPath();
        ASSERT_TRUE(path);
        folder = temp / "com.ostra.clipboard-promises.1";
        // The archive's one top directory of its own name is the folder itself.
        EXPECT_EQ(*path, folder / "Pads" / "Pads");
        EXPECT_EQ(readFile(*path / "a.kpz"), "a");
        EXPECT_EQ(readFile(*path / "Soft" / "b.kpz"), "b");
        EXPECT_EQ(helper.getPath(), folder);
    }
    // The first helper has to be gone before the same item is used again below, where the promise
    // writes its archive anew.
    EXPECT_FALSE(fs::exists(folder)) << "archive and unpacked copy go with the helper";

    // Without unpacking the archive itself is handed out.
    PathHelper packed(&item, kFolderPacked, 0);
    const auto archive = packed.getPath();
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->filename(), "Pads.zip");
    EXPECT_EQ(readFile(*archive), zip);
}

TEST_F(PathHelpers, APromiseThatWritesOutsideItsFolderIsRefused)
{
    const fs::path elsewhere = dir.path() / "elsewhere.kpz";
    AM_Clipboard::Item item;
    item.setPromise(
        [elsewhere](const AM_Clipboard::Item&, const AM_Clipboard::WidePath& folder) -> std::optional<AM_Clipboard::WidePath>
        {
            // Something is written inside the folder as well, so the cleanup check covers a folder
            // that is not empty.
            writeFile(fs::path(folder) / "inside.kpz", "inside");
            writeFile(elsewhere, "outside");
            return elsewhere.u16string();
        },
        kKPZPreset);
    // Started before the helper, since the refusal is logged while getPath runs.
    TestLogCapture log;
    {
        PathHelper helper(&item, kKPZPreset);
        EXPECT_FALSE(helper.getPath());
    }
    EXPECT_EQ(log.countContaining("ERROR: promised path '"), 1);
    EXPECT_FALSE(fs::exists(temp / "com.ostra.clipboard-promises.1")) << "its own folder is cleaned up";
    EXPECT_TRUE(fs::exists(elsewhere)) << "what lies outside is not the helper's to remove";
}

} // namespace
