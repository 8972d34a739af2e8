// Tags, favourite marks and the meta parameters of the current preset, on a real library,
// real preset files and a real engine.
#include <gtest/gtest.h>

#include "LibraryListFixture.h"
#include "presets/manager/AM_PresetMetaHeader.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;
using namespace TagVocabulary;

namespace
{

// Each test works on a library of preset files under Local that the LibraryList base provides, and
// reaches it by two routes: through list, whose rules are under test, or straight through lib, to
// set up a starting state or read back the result.
class Tagging : public ::testing::Test, public LibraryList
{
protected:
    // Tags go straight into lib rather than through list.setTag, so a test can build its starting
    // state without the calls it is about to check.
    void give(std::int64_t presetID, std::initializer_list<std::int64_t> tags)
    {
        for (const std::int64_t t : tags)
            lib.tag(presetID, t);
    }
    // Tag numbers become decimal strings so that they compare directly with what tagsOf returns.
    // The comparison is of vectors, so the order of the arguments matters.
    std::vector<std::string> ids(std::initializer_list<std::int64_t> tags)
    {
        std::vector<std::string> out;
        for (const std::int64_t t : tags)
            out.push_back(std::to_string(t));
        return out;
    }
};

TEST_F(Tagging, GroupRulesMakeRoomForTheNewTag)
{
    const std::int64_t pad = id("Local/Bass/Pad.kpz");
    // Pad starts with kSub from the library, and the first expected list below builds on it.
    ASSERT_EQ(tagsOf(pad), ids({kSub}));
    struct Case
    {
        const char* name;
        std::int64_t tag;
        std::vector<std::string> after;
    };
    // The rows are cumulative: each starts from the tags the row before left, so they can't be
    // reordered or removed singly. For example, kBass drops kSub and kSynthBass, then kAcid drops
    // kBass, while kSaw from another sub group leaves kAcid in place.
    const Case cases[] = {
        {"pairTakesItsFirst", kBright, ids({kSub, kBright})},
        {"partnerReplaced", kDark, ids({kSub, kDark})},
        {"partnerBack", kBright, ids({kSub, kBright})},
        {"otherPairKept", kCold, ids({kSub, kBright, kCold})},
        {"siblingJoins", kSynthBass, ids({kSub, kSynthBass, kBright, kCold})},
        {"ownTagClearsSiblings", kBass, ids({kBass, kBright, kCold})},
        {"siblingClearsOwnTag", kAcid, ids({kAcid, kBright, kCold})},
        {"otherSubGroupKept", kSaw, ids({kAcid, kSaw, kBright, kCold})},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(list.setTag(pad, c.tag, 1)) << c.name;
        // The expected order is not the order of setting: kSynthBass is set after kBright and
        // kCold, yet comes before them.
        EXPECT_EQ(tagsOf(pad), c.after) << c.name;
    }
    // Level 1 wrote the file's block from the library.
    EXPECT_EQ(text("Local/Bass/Pad.kpz"), "/*@Meta\n\nBank:\n'Pads'\n\nAuthor:\n'Ann'\n\nCategories:\n'Bass:Acid, "
                                          "Lead:Saw'\n\nCharacter:\n'Bright, Cold'\n\n*/\n" +
                                              std::string(kBody));

    const std::int64_t foreign = id("Local/Bass/Old.fxp");
    // A valid id shows that the preset is in the library, so the refusal that follows can't come
    // from an unknown preset.
    ASSERT_GT(foreign, 0);
    EXPECT_FALSE(list.setTag(foreign, kWarm, 1)) << "only native presets";
    EXPECT_TRUE(tagsOf(foreign).empty());
    // The status changes last, since from here on even a native preset is refused.
    lib.impl().setStatus(AM_Presets::kStatusRescanning);
    EXPECT_FALSE(list.setTag(pad, kWarm, 1)) << "only a ready library";
}

TEST_F(Tagging, RefusalsGiveOneBox)
{
    const std::int64_t pad = id("Local/Bass/Pad.kpz");
    const std::int64_t sub = id("Local/Bass/Sub.kpz");
    // Ten category tags are the most a preset holds.
    give(pad, {kSynthBass, kAcid, kBass + 4, kBass + 5, kBass + 6, kBass + 7, kBass + 8, kBass + 9, kBass + 10});
    // Pad was given nine tags because it already holds kSub, while the list for Sub names all ten,
    // kSub included. Both are now full.
    give(sub, {kSub, kSynthBass, kAcid, kBass + 4, kBass + 5, kBass + 6, kBass + 7, kBass + 8, kBass + 9, kBass + 10});
    struct Case
    {
        const char* name;
        std::vector<std::string> files;
        std::int32_t handled;
        const char* box;
    };
    // The handled count includes presets that were refused for being full. In the first row Pad
    // and Sub make 2, and the .fxp file and the unknown path add nothing. In the second, Sub is
    // refused and Saw accepted, again 2. The wording of the box depends on how many were refused,
    // not on how many were passed in.
    const Case cases[] = {
        {"two", {"Local/Bass/Pad.kpz", "Local/Bass/Sub.kpz", "Local/Bass/Old.fxp", "Local/None.kpz"}, 2,
         "Some presets exceeded maximum number of category tags."},
        {"one", {"Local/Bass/Sub.kpz", "Local/Lead/Saw.kpz"}, 2, "Preset exceeded maximum number of category tags."},
    };
    for (const Case& c : cases)
    {
        // Boxes pile up in dialogs, so each row starts empty for the count of one to hold.
        viewMan.dialogs.clear();
        std::vector<std::u16string> paths;
        for (const std::string& f : c.files)
            paths.push_back(wide(f));
        EXPECT_EQ(list.addTagToPresets(paths, kSaw), c.handled) << c.name;
        // This has to be an ASSERT, because the next lines read element 0.
        ASSERT_EQ(viewMan.dialogs.size(), 1u) << c.name;
        EXPECT_EQ(viewMan.dialogs[0].message, c.box);
        EXPECT_EQ(viewMan.dialogs[0].caption, "Tag could not be set!");
    }
    // A refusal neither adds the tag nor pushes out an old one, and the full preset ahead of Saw
    // in the list didn't stop Saw from being handled.
    EXPECT_EQ(tagsOf(pad).size(), 10u);
    EXPECT_EQ(tagsOf(id("Local/Lead/Saw.kpz")), ids({kSaw}));

    // Set alone at level 2, a refusal shows its own box.
    viewMan.dialogs.clear();
    EXPECT_FALSE(list.setTag(sub, kLead, 2));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Preset exceeded maximum number of category tags.");
}

TEST_F(Tagging, MetaParametersReachTheEngine)
{
    makeCurrent(u"\\Local\\Bass", "Local/Bass/Pad.kpz");
    const std::int64_t pad = id("Local/Bass/Pad.kpz");
    give(pad, {kSaw, kWarm, kArp, kMono});
    list.sendMetaParameters();
    // Bass:Sub comes from the tag Pad starts with, Lead:Saw from the one given above. A sub tag is
    // written after its group's name and a colon, while a group's own tag stands as the bare name,
    // as in "Bass, Lead:Saw" further down.
    EXPECT_EQ(rig.plugIn.coreText("MetaCat"), "Bass:Sub, Lead:Saw");
    EXPECT_EQ(rig.plugIn.coreText("MetaF"), "Arp, Mono");
    EXPECT_EQ(rig.plugIn.coreText("MetaCha"), "Warm");
    EXPECT_EQ(rig.plugIn.coreText("MetaA"), "Ann");
    EXPECT_EQ(rig.plugIn.coreText("MetaB"), "Pads");

    // A tag set at level 2 on the current preset tells the engine its group's parameter.
    ASSERT_TRUE(list.setTag(pad, kCold, 2));
    EXPECT_EQ(rig.plugIn.coreText("MetaCha"), "Cold") << "Cold took Warm's place";
    // The group rules apply here too: kBass removes kSub, so the text loses Bass:Sub and keeps
    // Lead:Saw.
    ASSERT_TRUE(list.setTag(pad, kBass, 2));
    EXPECT_EQ(rig.plugIn.coreText("MetaCat"), "Bass, Lead:Saw");
    // Through the paths, too.
    EXPECT_EQ(list.addTagToPresets({wide("Local/Bass/Pad.kpz")}, kBright), 1);
    // Bright joins Cold instead of replacing it, as the two belong to different pairs.
    EXPECT_EQ(rig.plugIn.coreText("MetaCha"), "Bright, Cold");

    list.clearMetaParameters();
    for (const char* name : {"MetaA", "MetaD", "MetaH", "MetaB", "MetaCat", "MetaF", "MetaCha"})
        EXPECT_EQ(rig.plugIn.coreText(name), "") << name;

    // Without a current preset nothing is sent.
    rig.plugIn.setParameterString(*rig.plugIn.findParameter("PCore", "MetaA"), "kept");
    // Name, extension and folder still point at Pad; only the last argument is empty, and that
    // alone is enough to stop the sending.
    list.setCurrentPreset("Pad", ".kpz", u"\\Local\\Bass", std::nullopt);
    list.sendMetaParameters();
    EXPECT_EQ(rig.plugIn.coreText("MetaA"), "kept");
}

// A program file carries the engine's meta parameters, so a save in that format first
// gives the engine the current preset's meta values from the library; what the engine held
// before (another preset's, or none) never reaches the file.
TEST_F(Tagging, AProgramSaveTakesTheCurrentPresetsMetaValuesFirst)
{
    makeCurrent(u"\\Local\\Bass", "Local/Bass/Old.fxp");
    give(id("Local/Bass/Old.fxp"), {kSaw, kWarm, kMono});
    // Known old values make a parameter that the save skips show up as "stale" in the result.
    for (const char* name : {"MetaCat", "MetaF", "MetaCha", "MetaA", "MetaB"})
        rig.plugIn.setParameterString(*rig.plugIn.findParameter("PCore", name), "stale");
    rig.plugIn.presetFormat = 0;
    rig.plugIn.presetExtension = ".fxp";
    // The program is the last state the save takes.
    std::vector<std::string> taken;
    rig.plugIn.onGetState = [&]
    {
        // The callback may run more than once during a save, so clearing first leaves just the
        // values of the last call.
        taken.clear();
        for (const char* name : {"MetaCat", "MetaF", "MetaCha", "MetaA", "MetaB"})
            taken.push_back(rig.plugIn.coreText(name));
    };
    ASSERT_TRUE(list.savePresetAs("Old", true, false, at(u"\\Local\\Bass")));
    // The callback holds a reference to the local vector taken, so it is removed before that goes
    // out of scope.
    rig.plugIn.onGetState = nullptr;
    // The last two are empty because the library has no author or bank for this preset. Empty
    // values must be sent as well, or "stale" would remain.
    EXPECT_EQ(taken, (std::vector<std::string>{"Lead:Saw", "Mono", "Warm", "", ""}));
}

TEST_F(Tagging, FavouritesOnANestedFolderMarkEachFileOnce)
{
    // The folder is shown before marking so that the item list is filled and the loop below can
    // check that its entries are updated in place.
    list.showFolder(at(u"\\Local\\Bass"), false);
    RecordingListener listener;
    lib.impl().addListener(&listener);
    // The paths overlap on purpose: Local/Bass already covers both Deep and Pad, and the last path
    // matches nothing.
    const std::vector<std::u16string> paths = {wide("Local/Bass"), wide("Local/Bass/Deep"), wide("Local/Bass/Pad.kpz"),
                                               wide("Local/Nowhere.kpz")};
    // Pad, Sub, Old.fxp and Deep/Low, each once.
    EXPECT_EQ(list.markFavourites(paths, 2), 4);
    // Four files marked in one call give a single notification.
    EXPECT_EQ(listener.tags, 1);
    for (const char* f : {"Local/Bass/Pad.kpz", "Local/Bass/Sub.kpz", "Local/Bass/Old.fxp", "Local/Bass/Deep/Low.kpz"})
        EXPECT_EQ(lib.impl().getPresetTagInRange(id(f)), 2) << f;
    EXPECT_EQ(lib.impl().getPresetTagInRange(id("Local/Lead/Saw.kpz")), std::nullopt);
    for (PresetListItem* i : list.getItemList())
        EXPECT_EQ(i->entry->favourite, 2) << i->entry->name;

    // A slot of -1 removes the mark, and the file still counts as changed.
    EXPECT_EQ(list.markFavourites({wide("Local/Bass/Pad.kpz")}, -1), 1);
    EXPECT_EQ(lib.impl().getPresetTagInRange(id("Local/Bass/Pad.kpz")), std::nullopt);
    EXPECT_EQ(list.markFavourites({wide("Local/Nowhere")}, 3), 0);
    EXPECT_EQ(listener.tags, 2) << "nothing marked, nothing told";

    list.setFavouriteForItems(list.getItemList(), 4);
    EXPECT_EQ(lib.impl().getPresetTagInRange(id("Local/Bass/Sub.kpz")), 4);
    // The listener is a local object, so it must be removed before the test ends. The checks above
    // are all EXPECT, which lets a failing test still get here; an ASSERT would return early and
    // skip this.
    lib.impl().removeListener(&listener);
}

TEST_F(Tagging, ImportedFavouritesAndTheirErrors)
{
    const std::int64_t sub = id("Local/Bass/Sub.kpz");
    // This is the old mark that the imports below must either keep or clear.
    lib.impl().setPresetTagInRange(sub, 1);
    // Each call rewrites the same Import file, and only the manufacturer differs. The file puts
    // Pad under "Favourite 2", which is why a successful import leaves mark 2.
    const auto favourites = [&](const char* maker) {
        write("Import.ostra-fav", std::string("{\"file_type\": \"favourites\", \"manufacturer\": \"") + maker +
                                      "\", \"main_product\": \"SarvoPro\", \"sub_product\": \"SarvoPro\", "
                                      "\"tag-category-fav\": {\"Favourite 2\": [{\"db_path\": \"\\\\Local\\\\Bass\", "
                                      "\"extension\": \".kpz\", \"name\": \"Pad\"}]}}");
        return wide("Import.ostra-fav");
    };
    list.importFavouritesFile(favourites("Other"), false, std::nullopt, std::nullopt);
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Error during importing Favourites file");
    EXPECT_EQ(viewMan.dialogs[0].message, "manufacturer is Other, but expected ostra.");
    EXPECT_EQ(lib.impl().getPresetTagInRange(id("Local/Bass/Pad.kpz")), std::nullopt);

    // A file the import refuses takes nothing away, also when the old marks were to be replaced.
    write("Damaged.ostra-fav", "{\"manufacturer\": ");
    // Both files are tried with no slot and with slot 1, the one Sub is marked with, so a replace
    // that cleared before checking the file would lose Sub's mark either way. In the failure text,
    // -1 stands for no slot.
    for (const auto& [name, file] :
         {std::pair<const char*, std::u16string>{"another product's", favourites("Other")},
          {"damaged", wide("Damaged.ostra-fav")}})
        for (const std::optional<std::int32_t> slot :
             {std::optional<std::int32_t>(), std::optional<std::int32_t>(1)})
        {
            viewMan.dialogs.clear();
            list.importFavouritesFile(file, true, slot, slot);
            EXPECT_EQ(viewMan.dialogs.size(), 1u) << name;
            EXPECT_EQ(lib.impl().getPresetTagInRange(sub), 1) << name << " file, slot " << slot.value_or(-1);
        }

    viewMan.dialogs.clear();
    list.importFavouritesFile(favourites("ostra"), true, std::nullopt, std::nullopt);
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_EQ(lib.impl().getPresetTagInRange(id("Local/Bass/Pad.kpz")), 2);
    EXPECT_EQ(lib.impl().getPresetTagInRange(sub), std::nullopt) << "replace cleared the old marks";
}

TEST_F(Tagging, TagInspectorNeedsMoreThanOneGroup)
{
    // The reference is needed: resizing a copy would leave the library's groups as they were.
    auto& groups = lib.impl().tagsDescription().groups;
    EXPECT_TRUE(list.getShowTagInspector());
    groups.resize(1);
    EXPECT_FALSE(list.getShowTagInspector());
    // What the user sees flips: a hidden inspector is asked for.
    list.getOptions()[PresetBrowserPrefs::kShowTagInspector].set(false);
    list.toggleShowTagInspector();
    EXPECT_TRUE(list.getOptions()[PresetBrowserPrefs::kShowTagInspector].get());
    // The stored option and what is shown are separate: the option is now on, but with a single
    // group the inspector stays hidden.
    EXPECT_FALSE(list.getShowTagInspector());
}

TEST_F(Tagging, DroppedPathsCountByTheirFolders)
{
    const auto native = [](const std::u16string& p) { return AM_Presets::isNativePresetPath(AM_STD::wideToUtf8(p)); };
    // The two that count are the folder Local/Bass and Pad.kpz. Old.fxp fails the native filter,
    // and Elsewhere/Pad.kpz has a native name but lies in a folder outside the tree.
    EXPECT_EQ(list.countPathsInTree({wide("Local/Bass"), wide("Local/Bass/Pad.kpz"), wide("Local/Bass/Old.fxp"),
                                         wide("Elsewhere/Pad.kpz"), wide("trash")},
                                        native),
              2);
    EXPECT_TRUE(list.isPathInTree(wide("Local/Lead/New.kpz"), native));
    EXPECT_FALSE(list.isPathInTree(std::nullopt, native));
    // Low.kpz lies in Local/Bass/Deep, so the search must go down through nested folders to find
    // it.
    EXPECT_TRUE(ModulePresetList::folderContainsPresets(wide("Local"), [](const std::u16string& p) {
        return p.ends_with(u"Low.kpz");
    }));
    // The .fxp file is in the neighbouring Bass folder, which a search of Local/Lead must not
    // reach.
    EXPECT_FALSE(ModulePresetList::folderContainsPresets(wide("Local/Lead"), [](const std::u16string& p) {
        return p.ends_with(u".fxp");
    }));
}

} // namespace
