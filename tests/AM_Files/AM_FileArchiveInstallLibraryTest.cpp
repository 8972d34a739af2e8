// An installed sound set reaches a real preset library through the library's own rescan.
#include "AM_Files/AM_FileArchiveInstall.h"
#include "AM_Files/AM_FileArchiveInstallTask.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "ProductFolderSupport.h"
#include "presets/library/AM_PresetsScan.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace
{
// Creates the missing parent folders first, since opening a stream does not create them.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

// Runs install and library in sequence: executing the plan copies the presets and collects their
// paths in context.newPresets, and the rescan then passes those paths to the library's
// rescanFiles.
TEST(InstallIntoLibrary, LibraryListsTheNewPresetsWithTheirMetaData)
{
    StandInProduct product{"install-library", {"SarvoPro"}};
    const fs::path data = product.data("SarvoPro");
    const fs::path set = product.root / "Dark Pads";
    write(set / "config.json",
          R"({"type": "ostra-soundset", "title": "Dark Pads", "main_product": "SarvoPro", "sub_product": ["SarvoPro"]})");
    write(set / "Presets/SarvoPro/Bass/Deep.kpz", "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n");
    write(set / "Presets/SarvoPro/Pads/Wide.kpz", "/*@Meta\nAuthor:\n'Bea'\n*/\n#AM=SarvoPro\n");

    TempFolder folder;
    fs::create_directories(data / "UserPresets");
    AM_Presets::Database library(folder.wide("lib.presetsdb"));
    // Maps the folder the presets are installed into to \User, which is why the rows at the end
    // start with that name and not with a disk path.
    library.addRoot(u"\\User", AM_STD::utf8ToWide((data / "UserPresets").string()));
    writeTagsDatabase(folder.file("t.tagsdb"), 0);
    AM_Presets::Database::Impl& impl = *library.impl;
    impl.open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
    impl.setScanState(0);
    impl.setStatus(AM_Presets::kStatusReady);
    AM_Presets::installLibraryScan(impl);
    // Cleared after installLibraryScan so that nothing that call puts here remains; the test calls
    // rescanFiles itself.
    impl.hooks.startScanThread = nullptr;

    InstallThreadContext context;
    context.productInfo = {"ostra", "SarvoPro", "SarvoPro", 0x010203};
    DIR::Reader reader;
    ASSERT_TRUE(reader.open(set, false, keepEverything));
    const FolderMap map = FolderMap::build("ostra", "SarvoPro", {"SarvoPro"});
    AM_DisplayInfo::SingleReporterProgress progress;
    // No backup folder is needed, because nothing exists yet in the fresh product folder and so
    // nothing is replaced.
    planInstall(reader, map, {}, context.moduleNames, false)
        .execute(std::nullopt, reader, OverwriteMode::Replace, context, progress);
    ASSERT_EQ(context.newPresets.size(), 2u);

    // rescanInstalledPresets returns a completion function, which is called at once here instead
    // of being handed to an install task.
    rescanInstalledPresets([&](const std::vector<std::u16string>& changed, const std::vector<std::u16string>& added,
                               const std::function<void(std::int32_t, std::int32_t)>& report) {
        return impl.rescanFiles(changed, added, report);
    })(context, progress);

    // Each row joins name, library path and author. Deep.kpz under Presets/SarvoPro/Bass, with
    // 'Ann' in its meta block, must read "Deep \User\SarvoPro\Bass Ann".
    EXPECT_EQ(textColumn(impl.database(), "SELECT name || ' ' || path || ' ' || ifnull(author, '') FROM presets "
                                          "ORDER BY name;"),
              (std::vector<std::string>{"Deep \\User\\SarvoPro\\Bass Ann", "Wide \\User\\SarvoPro\\Pads Bea"}));
}
