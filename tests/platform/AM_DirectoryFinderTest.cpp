/*
 * Checks how the data folder of a product is found and how numbered directory types turn into
 * folders. The search tries the library's own folder, shortcuts there, the registry stores and the
 * user's data folder; tests add these candidates step by step, so the order of the steps shows
 * which one wins. The directory tests first put a data folder beside the library, because many
 * types are resolved below it. The mode argument then decides whether an absent folder is made,
 * refused or merely named. Results are compared with paths in a temporary tree, partly in
 * canonical form.
 */
#include "platform/AM_DirectoryFinder.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

using namespace platform_test;

namespace
{

class DataFolderTest : public TempTreeTest
{
protected:
    // Searches afresh on each call, so a test can change the tree or the registry between two
    // calls and compare the results.
    std::optional<fs::path> find() { return findDataFolder("SarvoPro"); }
    // Folders found beside the library come back with links resolved, while registry paths come
    // back as stored. The path must exist, since fs::canonical throws otherwise.
    static fs::path canonical(const fs::path& p) { return fs::canonical(p); }
};

TEST_F(DataFolderTest, BesideTheLibrary)
{
    const fs::path data = makeDataFolder(lib);
    EXPECT_EQ(find(), canonical(data));
    // Beside the library wins over every other candidate.
    writeUserRegistry("[Software\\OSTRA\\SarvoPro]\nDataPath=sz:" + makeDataFolder(root / "user").string() +
                      "\n");
    // The user's value now names a valid folder as well and still loses.
    EXPECT_EQ(find(), canonical(data));
}

// A folder counts as data folder only if it holds an entry "Data". One with the right name but
// without that entry is passed over, and the search moves on to the next candidate instead of
// ending.
TEST_F(DataFolderTest, FolderWithoutDataIsRejectedAndDiscoveryGoesOn)
{
    fs::create_directories(lib / "SarvoPro.data" / "Other");
    EXPECT_EQ(find(), std::nullopt);
    const fs::path user = makeDataFolder(root / "user");
    writeUserRegistry("[Software\\OSTRA\\SarvoPro]\nDataPath=sz:" + user.string() + "\n");
    EXPECT_EQ(find(), user);
    // An entry "Data" may be a file as well.
    touch(lib / "SarvoPro.data" / "Data");
    // The user's value is still in place, so this shows the library's folder taking over again
    // once it has become valid.
    EXPECT_EQ(find(), canonical(lib / "SarvoPro.data"));
}

TEST_F(DataFolderTest, UserValueNamesTheDataFolderItselfMachineValueItsParent)
{
    const fs::path common = root / "common";
    const fs::path data = makeDataFolder(common);

    // Here common is the parent of SarvoPro.data. Its own name does not match, so the user's value
    // is rejected.
    writeUserRegistry("[Software\\OSTRA\\SarvoPro]\nDataPath=sz:" + common.string() + "\n");
    EXPECT_EQ(find(), std::nullopt) << "the user value must name the data folder, not its parent";

    // This key names no product, so the folder name is added to the value: common leads to
    // common/SarvoPro.data.
    writeMachineRegistry("[Software\\OSTRA\\VST]\nDataPath=sz:" + common.string() + "\n");
    EXPECT_EQ(find(), data);

    // Adding the name to the data folder itself leads to SarvoPro.data/SarvoPro.data, which does
    // not exist. The user's value still names the parent, so no candidate is left.
    writeMachineRegistry("[Software\\OSTRA\\VST]\nDataPath=sz:" + data.string() + "\n");
    EXPECT_EQ(find(), std::nullopt) << "the machine value names the folder that holds the data folder";

    // The key is in lower case and ends in a backslash, and both must be ignored. The machine
    // value is still unusable, so the answer can only come from this entry.
    writeUserRegistry("[software\\ostra\\sarvopro\\]\ndatapath=sz:" + data.string() + "\n");
    EXPECT_EQ(find(), data) << "keys and value names are compared without regard to case";
}

// Both plug-in formats find the folder the install makes in the user's data folder once no
// other candidate answers; the library's own and the user's chosen folder still come first.
TEST_F(DataFolderTest, SharedFolderInTheUsersDataFolderComesLast)
{
    // Only composes the path; the folder does not have to exist.
    EXPECT_EQ(sharedDataFolder("SarvoPro"), home / ".local/share/ostra/SarvoPro.data");
    EXPECT_EQ(find(), std::nullopt);
    EXPECT_FALSE(fs::exists(home / ".local")) << "a look-up creates nothing";
    // From here candidates are added from the weakest to the strongest. The earlier ones stay
    // valid, so each new result proves precedence and not just availability.
    const fs::path shared = makeDataFolder(home / ".local/share/ostra");
    EXPECT_EQ(find(), shared);
    const fs::path user = makeDataFolder(root / "user");
    writeUserRegistry("[Software\\OSTRA\\SarvoPro]\nDataPath=sz:" + user.string() + "\n");
    EXPECT_EQ(find(), user);
    const fs::path beside = makeDataFolder(lib);
    EXPECT_EQ(find(), canonical(beside));

    ::setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1); // the fixture restores it
    // The variable replaces the whole of .local/share below home; the maker's folder is still
    // added under it.
    EXPECT_EQ(sharedDataFolder("SarvoPro"), root / "xdg/ostra/SarvoPro.data");
}

// The path is valid and the key is the right one, so only the type tag expand_sz can be the reason
// that nothing is found.
TEST_F(DataFolderTest, ExpandableStringValuesAreNotRead)
{
    const fs::path data = makeDataFolder(root / "user");
    writeUserRegistry("[Software\\OSTRA\\SarvoPro]\nDataPath=expand_sz:" + data.string() + "\n");
    EXPECT_EQ(find(), std::nullopt);
    EXPECT_EQ(AM_Registry::readRegistryString(AM_Registry::Root::CurrentUser, "Software\\OSTRA\\SarvoPro",
                                              "DataPath"),
              std::nullopt);
}

TEST_F(DataFolderTest, NameMustMatchExactly)
{
    // Contains "Data", so the case of its name is the only thing that can rule it out.
    const fs::path other = root / "x" / "sarvopro.data";
    fs::create_directories(other / "Data");
    writeUserRegistry("[Software\\OSTRA\\SarvoPro]\nDataPath=sz:" + other.string() + "\n");
    EXPECT_EQ(find(), std::nullopt);
    EXPECT_FALSE(isValidDataFolder(other, "SarvoPro"));
    EXPECT_TRUE(isValidDataFolder(other, "sarvopro"));
    // For a path that ends in a slash std::filesystem reports an empty file name, so the check has
    // to take the name from the part before it.
    EXPECT_TRUE(isValidDataFolder(other.string() + "/", "sarvopro"));
}

TEST_F(DataFolderTest, ShortcutBesideTheLibraryLeadsToItsTarget)
{
    const fs::path data = makeDataFolder(root / "elsewhere");
    // A symbolic link whose name ends in .lnk plays the part of a Windows shortcut.
    fs::create_directory_symlink(data, lib / "SarvoPro.data.lnk");
    EXPECT_EQ(find(), data);
}

// A shortcut to another product's data folder hints at where ours may be: shared/Other.data leads
// to its neighbour shared/SarvoPro.data.
TEST_F(DataFolderTest, ShortcutOfAnotherProductLeadsToOurFolderBesideItsTarget)
{
    const fs::path shared = root / "shared";
    const fs::path data = makeDataFolder(shared);
    fs::create_directories(shared / "Other.data" / "Data");
    // Names that do not match as a whole are passed over.
    fs::create_directory_symlink(shared / "Other.data", lib / "x.data.lnk.bak");
    // Nothing stands before ".data.lnk" here, and the link above goes on after it; neither counts
    // as a shortcut to a data folder.
    fs::create_directory_symlink(shared / "Other.data", lib / ".data.lnk");
    EXPECT_EQ(find(), std::nullopt);
    fs::create_directory_symlink(shared / "Other.data", lib / "Other.data.lnk");
    EXPECT_EQ(find(), data);
}

TEST_F(DataFolderTest, StoredPathIsFoundByTheNextLookup)
{
    const fs::path data = makeDataFolder(root / "picked");
    EXPECT_EQ(find(), std::nullopt);
    // The parent folder is refused before anything is written, so not even the store's file
    // appears.
    EXPECT_FALSE(storeDataPath(root / "picked", "SarvoPro"));
    EXPECT_FALSE(fs::exists(root / "user.reg"));
    ASSERT_TRUE(storeDataPath(data, "SarvoPro"));
    EXPECT_EQ(find(), data);
    // Values of other keys survive a rewrite of the store.
    ASSERT_TRUE(
        AM_Registry::writeRegistryString(AM_Registry::Root::CurrentUser, "Software\\OSTRA\\Other", "X", "1"));
    // Writes the same value again to force a rewrite while another key is in the store.
    ASSERT_TRUE(storeDataPath(data, "SarvoPro"));
    // Written as "X" and read as "x": value names ignore case here too.
    EXPECT_EQ(AM_Registry::readRegistryString(AM_Registry::Root::CurrentUser, "Software\\OSTRA\\Other", "x"),
              "1");
    // The machine's store is read by the search but cannot be written through this function.
    EXPECT_FALSE(AM_Registry::writeRegistryString(AM_Registry::Root::LocalMachine, "Software\\OSTRA\\VST",
                                                  "DataPath", "/tmp"));
    // The store keeps one entry per line, so a value with a line break would run on into the next
    // entry; it is refused instead.
    EXPECT_FALSE(AM_Registry::writeRegistryString(AM_Registry::Root::CurrentUser, "Software\\OSTRA\\Other",
                                                  "X", "two\nlines"));
}

// The folders of each directory type, for a data folder beside the library.
struct TypeCase
{
    // Number of the directory type, passed on unchanged; it may be one that has no folder.
    std::int32_t type;
    // 0 is the user's own place and 1 the shared one: type 1 gives UserPresets or Presets, type 7
    // Documents or Public. With 2, type 7 has no folder.
    std::int32_t domain;
    // Decides the result for type 26, where an empty maker falls back to "ostra".
    const char* maker;
    // If empty, type 1 uses the product name instead, whereas type 3 stays at the NKS folder
    // itself.
    const char* subName;
    const char* expected; // "D/..." below the data folder, "H/..." below home, "L/..." below lib, null: none
};

class DirectoryTypeTest : public TempTreeTest, public ::testing::WithParamInterface<TypeCase>
{
};

// Runs once per row with a tree of its own, so a folder that exists afterwards and is not part of
// the set-up was made by this call.
TEST_P(DirectoryTypeTest, FolderOfType)
{
    const TypeCase& c = GetParam();
    // Made before the call, since types below the data folder can only be resolved once it is
    // found.
    const fs::path data = fs::canonical(makeDataFolder(lib));
    const auto result =
        SFindDirectory(c.type, c.domain, c.maker, "SarvoPro", c.subName, DirectoryCreateMode::Create);
    if (!c.expected)
    {
        EXPECT_EQ(result, std::nullopt);
        return;
    }
    const std::string e = c.expected;
    // The first letter picks the base folder: D for data, H for home, anything else for the
    // library's folder.
    const fs::path base = e[0] == 'D' ? data : e[0] == 'H' ? home : fs::canonical(lib);
    // Skips the letter and the slash, so "H/Desktop" becomes home/Desktop. A lone letter would
    // mean the base itself.
    const fs::path expected = e.size() > 2 ? base / e.substr(2) : base;
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, expected);
    // The user's shell folders (Documents, Public, Desktop, Downloads) are named, never
    // made: only the product's own folders are created on demand.
    const bool shellFolder = c.type == 7 || c.type == 11 || c.type == 13;
    // Checks both directions: a product folder must be there after the call, a shell folder must
    // not have been made.
    EXPECT_EQ(fs::exists(expected), !shellFolder) << expected;
}

// Rows for one type differ in domain, maker or sub-name where these change the result. Types 9,
// 10, 28 and -1 give no value rather than some default folder. Type 22 names the library file,
// which is already there.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectoryTypeTest,
    ::testing::Values(
        TypeCase{0, 0, "", "Sarvo Pro", "D/Data"}, TypeCase{1, 0, "", "", "D/UserPresets/SarvoPro"},
        TypeCase{1, 0, "", "Sarvo Pro", "D/UserPresets/Sarvo Pro"},
        TypeCase{1, 1, "", "Extra", "D/Presets/Extra"}, TypeCase{2, 1, "", "Sarvo Pro", "D/Modules"},
        TypeCase{3, 1, "", "Sarvo Pro", "D/NKS/Sarvo Pro"}, TypeCase{3, 1, "", "", "D/NKS"},
        TypeCase{4, 1, "", "", "D/MetaAssignment"}, TypeCase{5, 1, "", "", "D/Tunefiles"},
        TypeCase{6, 1, "", "", "D/CCMaps"}, TypeCase{7, 0, "", "", "H/Documents"},
        TypeCase{7, 1, "", "", "H/Public"}, TypeCase{7, 2, "", "", nullptr},
        TypeCase{8, 1, "", "Sarvo Pro", "D/Support"}, TypeCase{9, 1, "", "", nullptr},
        TypeCase{10, 1, "", "", nullptr}, TypeCase{11, 0, "", "", "H/Desktop"},
        TypeCase{12, 1, "", "", "D/Documentation"}, TypeCase{13, 0, "", "", "H/Downloads"},
        TypeCase{14, 0, "", "", "D/PresetDatabase"}, TypeCase{15, 1, "", "", "D/Wavetables"},
        TypeCase{16, 1, "", "", "D/Modal Profiles"},
        TypeCase{17, 1, "", "Sarvo Pro", "D/NKS/Sarvo Pro/.previews"}, TypeCase{20, 1, "", "", "D/Backups"},
        TypeCase{21, 1, "", "", "D/Receipts"}, TypeCase{22, 0, "", "", "L/SarvoPro.so"},
        TypeCase{23, 1, "", "", "D/Support/Themes"}, TypeCase{24, 1, "", "", "D/Data/Locale"},
        TypeCase{25, 0, "", "Sarvo Pro", "D/Presets/Sarvo Pro/MIDI Programs"},
        TypeCase{26, 0, "", "", "H/.local/share/ostra"}, TypeCase{26, 0, "acme", "", "H/.local/share/acme"},
        TypeCase{27, 1, "", "", "D/Samples"}, TypeCase{28, 1, "", "", nullptr},
        TypeCase{-1, 1, "", "", nullptr}));

// Without a product name no data folder can be found, so the types that depend on it give nothing
// even though one lies beside the library. Types based on home, on the library or on the maker
// still work.
TEST_F(TempTreeTest, EmptyProductStillGivesTheUsersFolders)
{
    makeDataFolder(lib);
    for (std::int32_t type : {0, 1, 2, 8, 17, 23, 24, 25})
        EXPECT_EQ(SFindDirectory(type, 0, "ostra", "", "Sarvo Pro", 0), std::nullopt) << type;
    EXPECT_EQ(SFindDirectory(11, 0, "", "", "", 0), home / "Desktop");
    EXPECT_EQ(SFindDirectory(7, 0, "", "", "", 0), home / "Documents");
    EXPECT_EQ(SFindDirectory(13, 0, "", "", "", 0), home / "Downloads");
    EXPECT_EQ(SFindDirectory(22, 0, "", "", "", 0), fs::canonical(lib / "SarvoPro.so"));
    EXPECT_EQ(SFindDirectory(26, 0, "", "", "", 0), home / ".local" / "share" / "ostra");
}

TEST_F(TempTreeTest, MustExistAndPathOnlyCreateNothing)
{
    const fs::path data = fs::canonical(makeDataFolder(lib));
    // The data folder exists but NKS does not, so this mode gives no value instead of making it.
    EXPECT_EQ(SFindDirectory(17, 1, "", "SarvoPro", "Sarvo Pro", DirectoryCreateMode::MustExist),
              std::nullopt);
    EXPECT_EQ(SFindDirectory(1, 0, "", "SarvoPro", "", DirectoryCreateMode::MustExist), std::nullopt);
    // The same folder is still absent, yet its path is returned because this mode does not look
    // for it.
    EXPECT_EQ(SFindDirectory(17, 1, "", "SarvoPro", "Sarvo Pro", DirectoryCreateMode::PathOnly),
              data / "NKS" / "Sarvo Pro" / ".previews");
    EXPECT_EQ(SFindDirectory(25, 0, "", "SarvoPro", "X", DirectoryCreateMode::PathOnly),
              data / "Presets" / "X" / "MIDI Programs");
    // Has to come before the creating call below, which makes the NKS folder.
    EXPECT_FALSE(fs::exists(data / "NKS"));
    EXPECT_FALSE(fs::exists(data / "UserPresets"));
    EXPECT_FALSE(fs::exists(data / "Presets"));

    // Any other mode creates, parents included.
    EXPECT_EQ(SFindDirectory(17, 1, "", "SarvoPro", "Sarvo Pro", 7),
              data / "NKS" / "Sarvo Pro" / ".previews");
    EXPECT_TRUE(fs::is_directory(data / "NKS" / "Sarvo Pro" / ".previews"));
    // Repeats the first call of this test; it succeeds now because the folder has been made.
    EXPECT_EQ(SFindDirectory(17, 1, "", "SarvoPro", "Sarvo Pro", DirectoryCreateMode::MustExist),
              data / "NKS" / "Sarvo Pro" / ".previews");
}

// Earlier releases, and the sound sets made for them, spell a spaced sub-name without its
// blanks. An existing preset folder of either spelling serves both, in every mode and both
// domains; a new one is named as asked; of two, the spaced one wins.
TEST_F(TempTreeTest, PresetFolderSpelledWithOrWithoutBlanksIsOneFolder)
{
    const fs::path data = fs::canonical(makeDataFolder(lib));
    const auto find = [](std::int32_t domain, const char* subName, std::int32_t mode)
    { return SFindDirectory(1, domain, "", "SarvoPro", subName, mode); };
    for (const char* presets : {"UserPresets", "Presets"})
    {
        // Domain 0 belongs to UserPresets and 1 to Presets.
        const std::int32_t domain = std::string(presets) == "UserPresets" ? 0 : 1;
        // Only the spelling without a blank exists, and a request for "Sarvo Pro" must lead to it
        // in all three modes.
        fs::create_directories(data / presets / "SarvoPro");
        for (std::int32_t mode :
             {DirectoryCreateMode::Create, DirectoryCreateMode::MustExist, DirectoryCreateMode::PathOnly})
            EXPECT_EQ(find(domain, "Sarvo Pro", mode), data / presets / "SarvoPro") << presets << mode;
        // The creating mode was among the calls above and must not have made a second folder
        // beside the existing one.
        EXPECT_FALSE(fs::exists(data / presets / "Sarvo Pro")) << presets;

        // Renaming leaves just the spaced spelling, so the match is now tested the other way
        // round.
        fs::rename(data / presets / "SarvoPro", data / presets / "Sarvo Pro");
        EXPECT_EQ(find(domain, "SarvoPro", DirectoryCreateMode::Create), data / presets / "Sarvo Pro")
            << presets;
        EXPECT_FALSE(fs::exists(data / presets / "SarvoPro")) << presets;

        // Both spellings exist from here on, and either request must give the spaced one.
        fs::create_directories(data / presets / "SarvoPro");
        for (const char* subName : {"Sarvo Pro", "SarvoPro"})
            EXPECT_EQ(find(domain, subName, DirectoryCreateMode::MustExist), data / presets / "Sarvo Pro")
                << presets << subName;
    }
    // Neither spelling exists yet, so the folder is made under the name asked for. The next line
    // then finds it through the other spelling.
    EXPECT_EQ(find(0, "Sarvo Lite", DirectoryCreateMode::Create), data / "UserPresets" / "Sarvo Lite");
    EXPECT_EQ(find(0, "SarvoLite", DirectoryCreateMode::MustExist), data / "UserPresets" / "Sarvo Lite");
    EXPECT_EQ(find(0, "Lite", DirectoryCreateMode::MustExist), std::nullopt) << "other names stay apart";
    // The temporary stream creates the file and closes it at the end of the statement. Being a
    // file, "Sarvo Mk" must not answer for "SarvoMk", which gets a folder of its own.
    std::ofstream(data / "UserPresets" / "Sarvo Mk") << "a file";
    EXPECT_EQ(find(0, "SarvoMk", DirectoryCreateMode::Create), data / "UserPresets" / "SarvoMk")
        << "only folders count";
}

TEST_F(TempTreeTest, ShortcutWhereAFolderIsExpected)
{
    const fs::path data = fs::canonical(makeDataFolder(lib));
    fs::create_directories(root / "big-disk" / "Wavetables");
    fs::create_directory_symlink(root / "big-disk" / "Wavetables", data / "Wavetables");
    // The result is the target of the link, not the path of the link inside the data folder.
    EXPECT_EQ(SFindDirectory(15, 1, "", "SarvoPro", "", 0), root / "big-disk" / "Wavetables");

    touch(root / "a-file");
    fs::create_symlink(root / "a-file", data / "Samples");
    // A link that leads to a file gives no value, and neither does the plain file below. Nothing
    // is made in their place.
    EXPECT_EQ(SFindDirectory(27, 1, "", "SarvoPro", "", 0), std::nullopt);
    touch(data / "Backups");
    EXPECT_EQ(SFindDirectory(20, 1, "", "SarvoPro", "", 0), std::nullopt);
}

TEST_F(TempTreeTest, FoldersAreMadeWritable)
{
    const fs::path data = fs::canonical(makeDataFolder(lib));
    fs::create_directories(data / "Support");
    // Takes away the write permission of an existing folder; the call must restore it and not only
    // set it on new folders.
    fs::permissions(data / "Support", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(SFindDirectory(8, 1, "", "SarvoPro", "", 0).has_value());
    // Looks at the permission bit instead of trying to write, so the result does not depend on the
    // rights of the account that runs the test.
    EXPECT_NE(fs::status(data / "Support").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(TempTreeTest, ModuleDirectories)
{
    const fs::path data = fs::canonical(makeDataFolder(lib));
    // "Tuning" is a special case that leads to Tunefiles; other names get a folder below Modules,
    // made if absent.
    EXPECT_EQ(SFindModuleDirectory(1, "ostra", "SarvoPro", "Sarvo Pro", "Tuning"), data / "Tunefiles");
    EXPECT_EQ(SFindModuleDirectory(1, "ostra", "SarvoPro", "Sarvo Pro", "Oscillator"),
              data / "Modules" / "Oscillator");
    EXPECT_TRUE(fs::is_directory(data / "Modules" / "Oscillator"));
    // The folder exists by now; the second call must give the same answer as the one that made it.
    EXPECT_EQ(SFindModuleDirectory(1, "ostra", "SarvoPro", "Sarvo Pro", "Oscillator"),
              data / "Modules" / "Oscillator");

    fs::create_directories(root / "shared-lfo");
    fs::create_directory_symlink(root / "shared-lfo", data / "Modules" / "LFO");
    EXPECT_EQ(SFindModuleDirectory(1, "ostra", "SarvoPro", "Sarvo Pro", "LFO"), root / "shared-lfo");

    touch(data / "Modules" / "Delay");
    // A file stands where the module's folder belongs. The log names the full path, so this case
    // can be told from the one below.
    EXPECT_EQ(SFindModuleDirectory(1, "ostra", "SarvoPro", "Sarvo Pro", "Delay"), std::nullopt);
    EXPECT_TRUE(logged("Error(SFindModuleDirectory): could not resolve link or link is not a directory '" +
                       (data / "Modules" / "Delay").string() + "'"));

    // No data folder exists for this product, so there is no path to report and the log names just
    // the module.
    EXPECT_EQ(SFindModuleDirectory(1, "ostra", "Missing", "", "Oscillator"), std::nullopt);
    EXPECT_TRUE(logged("Error(SFindModuleDirectory): could not find module dir 'Oscillator'"));
}

TEST_F(TempTreeTest, FileSystemErrorsGiveNoValueAndAreLogged)
{
    // A name no file system accepts makes the status queries fail.
    const std::string product(300, 'p');
    // The product name has 300 characters, above the usual limit of 255 bytes for a file name on
    // Linux. The query then fails with an error instead of reporting that nothing is there, and
    // that error must not leave the function as an exception.
    EXPECT_EQ(SFindDirectory(0, 1, "", product, "", 0), std::nullopt);
    // The log gives the domain first and the type second, the reverse of the argument order.
    EXPECT_TRUE(logged("Error(SFindDirectory): failed for d:1 t:0"));
}

TEST_F(TempTreeTest, LowerLibrariesFindFoldersThroughTheHook)
{
    const fs::path data = fs::canonical(makeDataFolder(lib));
    // Nothing is registered in this test, so the hook must already be connected to the search when
    // the call is made. The result is the folder that type 8 stands for.
    EXPECT_EQ(findDirectory(8, 1, "ostra", "SarvoPro", "Sarvo Pro", 0), data / "Support");
}

TEST_F(TempTreeTest, BinaryPathFollowsTheModule)
{
    EXPECT_EQ(getBinaryPath(), fs::canonical(lib / "SarvoPro.so"));
    AM_LibraryModule::setModulePath(lib / "gone.so");
    // A module path that leads to no file gives no value rather than an unresolved path.
    EXPECT_EQ(getBinaryPath(), std::nullopt);
    // The loader's answer for the program itself.
    AM_LibraryModule::setModulePath({});
    // The empty path set above removes the chosen module, so the answer is now the running test
    // program.
    const auto self = getBinaryPath();
    ASSERT_TRUE(self.has_value());
    // On Linux this link leads to the executable of the current process and serves as an
    // independent reference.
    EXPECT_EQ(*self, fs::canonical("/proc/self/exe"));
}

} // namespace
