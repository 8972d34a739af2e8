// The preset tagger over a real library and real preset files (the library list fixture's
// throw-away tree), reached as the editor reaches it: through its interface's "Presets" list.
#include "AM_View/Controls/presets/AM_View_PresetTagger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "presets/tags/AM_TagsDescription.h"
#include "support/LogCapture.h"
#include "tests/AM_View/TableInterfaceRig.h"

// The library list fixture's engine interface shares its class name with the view rig's,
// which this binary links too: the fixture goes into a namespace of its own, after every
// header it includes outside its folder.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "modules/SarvoPro_AudioMan.h"
#include "platform/AM_FileSystemService.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsDatabaseUpdatesDelegate.h"
#include "presets/library/AM_PresetsScan.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/support/FakeViewMan.h"
#include "tests/support/TempFolder.h"
namespace taggerLibrary
{
#include "tests/presets/LibraryListFixture.h"
} // namespace taggerLibrary

using namespace taggerLibrary::TagVocabulary;
using taggerLibrary::LibraryList;

namespace
{
// The editor's interface with the fixture's list as its "Presets" list.
class TaggerInterface : public TableInterface
{
public:
    TaggerInterface() { finishTable(); }
    ModulePresetList* findModulePresetList(const char* name) override
    {
        // The null test comes first because building a std::string from a null pointer is
        // undefined. Any name other than "Presets" gets no list.
        return name && std::string(name) == "Presets" ? presets : nullptr;
    }
    // Not owned here. It stays null until the fixture's constructor points it at the library list,
    // and until then the lookup finds nothing.
    ModulePresetList* presets = nullptr;
};

// LibraryList is a base, so its list and library are built before the members below and before the
// constructor body uses them.
class PresetTagger : public ::testing::Test, public LibraryList
{
protected:
    PresetTagger()
    {
        // Done before any tagger is made, since a tagger gets to its preset through this lookup.
        vi.presets = &list;
        vm.clearSetup();
        // The preset made current and the id kept in pad are the same file, so a click on a tagger
        // can be checked through tagsOf(pad).
        makeCurrent(u"\\Local\\Bass", "Local/Bass/Pad.kpz");
        pad = id("Local/Bass/Pad.kpz");
    }
    // A tagger of 100 x 100 at the origin on the meta parameter of that name.
    AM_View_PresetTagger* tagger(const char* parameterName)
    {
        // The new tagger is handed to the skin root, and the tests keep a plain pointer that they
        // never delete.
        auto* t = new AM_View_PresetTagger(&vm, {0, 0, 100, 100});
        vm.getSkinRoot()->addChildControl(t, 0xFFFFFFFFu, false);
        t->setEditMode(false);
        AM_ParamInfo meta{};
        // The same string is passed twice. It is the one thing that differs between the taggers
        // the tests make, and the group follows from it.
        AM_ParamInfo::init(meta, parameterName, parameterName, AM_View_PresetTagger::kMetaTextKind, 0, 256, 0, 0);
        t->connectParameterPort(0, &meta);
        return t;
    }
    void clickCell(AM_View_PresetTagger& t, std::int32_t cell)
    {
        // The rectangle is asked of the tagger, so tests name cells by index and hold for any cell
        // layout. The point lies 2 pixels inside the top left corner, and press and release share
        // it.
        const AM_Rect r = t.cellRect(cell);
        const vec2 p{r.x + 2.0f, r.y + 2.0f};
        t.mouseDown(p, 0);
        t.mouseUp(p);
    }
    // The parameter hides the inherited text method, hence the this-> in front. The file is read
    // again on each call, so a check sees what the last click wrote.
    bool fileHolds(const std::string& text) { return this->text("Local/Bass/Pad.kpz").find(text) != std::string::npos; }

    // Declared before the view manager, which takes its address when it is constructed.
    TaggerInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    std::int64_t pad = -1;
};
} // namespace

TEST_F(PresetTagger, TheMetaParametersNameChoosesTheGroup)
{
    // MetaCat and MetaCha share their first five letters, so the sixth has to tell them apart.
    // MetaA matches none of the three groups and falls back to Categories.
    const struct
    {
        const char* parameter;
        const char* group;
    } cases[] = {{"MetaCat", "Categories"}, {"MetaF", "Features"}, {"MetaCha", "Character"}, {"MetaA", "Categories"}};
    for (const auto& c : cases)
    {
        AM_View_PresetTagger* t = tagger(c.parameter);
        // An ASSERT, because the next line goes through the pointer.
        ASSERT_NE(t->getTagGroup(), nullptr) << c.parameter;
        EXPECT_EQ(t->getTagGroup()->name, c.group) << c.parameter;
    }
    AM_View_PresetTagger* categories = tagger("MetaCat");
    EXPECT_TRUE(categories->isTwoLevel()) << "categories with sub-categories";
    EXPECT_EQ(categories->getRows(), 11) << "room for Bass's eleven sub-categories";
}

TEST_F(PresetTagger, AClickSetsAndClearsATagInTheLibraryAndTheFile)
{
    AM_View_PresetTagger* features = tagger("MetaF");
    // tagsOf gives ids as decimal text, so the expected ids are turned into strings.
    const std::string pair = std::to_string(kArp);
    clickCell(*features, 0);
    EXPECT_EQ(features->getCurrentTags(), std::vector<std::int64_t>{kArp});
    // Sub is the tag the preset already carried. A click in Features adds to it and leaves the
    // category tag alone.
    EXPECT_EQ(tagsOf(pad), (std::vector<std::string>{std::to_string(kSub), pair}));
    EXPECT_TRUE(fileHolds("Features:\n'Arp'")) << text("Local/Bass/Pad.kpz");
    // The same cell again takes the tag off. The whole Features entry leaves the file, not just
    // the name under it.
    clickCell(*features, 0);
    EXPECT_TRUE(features->getCurrentTags().empty());
    EXPECT_EQ(tagsOf(pad), std::vector<std::string>{std::to_string(kSub)});
    EXPECT_FALSE(fileHolds("Features:"));

    // The engine's text tells the tagger what the preset carries.
    features->setParameterValue(0, "Mono");
    // The text replaces what the tagger held and needs no click.
    EXPECT_EQ(features->getCurrentTags(), std::vector<std::int64_t>{kMono});
}

TEST_F(PresetTagger, InAPairedGroupOneTagOfAPairRemovesTheOther)
{
    AM_View_PresetTagger* character = tagger("MetaCha");
    // The steps build on each other. Cells 0 and 1 are the pair Bright and Dark, cells 2 and 3 the
    // pair Warm and Cold. Dark pushes out Bright, Cold joins Dark because it is in the other pair,
    // Warm pushes out Cold, and Bright finally pushes out Dark while Warm stays.
    const struct
    {
        std::int32_t cell;
        std::vector<std::string> library;
    } steps[] = {{0, {std::to_string(kSub), std::to_string(kBright)}},
                 {1, {std::to_string(kSub), std::to_string(kDark)}},
                 {3, {std::to_string(kSub), std::to_string(kDark), std::to_string(kCold)}},
                 {2, {std::to_string(kSub), std::to_string(kDark), std::to_string(kWarm)}},
                 {0, {std::to_string(kSub), std::to_string(kBright), std::to_string(kWarm)}}};
    for (const auto& s : steps)
    {
        clickCell(*character, s.cell);
        EXPECT_EQ(tagsOf(pad), s.library) << "cell " << s.cell;
    }
    // Sub is missing here although the library has it: the tagger lists the tags of its own group.
    EXPECT_EQ(character->getCurrentTags(), (std::vector<std::int64_t>{kBright, kWarm}));
    EXPECT_TRUE(fileHolds("Character:\n'Bright, Warm'")) << text("Local/Bass/Pad.kpz");
}

// The preset is filled through the library before the tagger exists, so the limit is already
// reached when the first click comes. The refusal shows up as a dialog in the fixture's view
// manager.
TEST_F(PresetTagger, ARefusedTagIsNotKeptAndSaysSo)
{
    // Ten category tags are the most a preset holds.
    for (const std::int64_t t : {kSynthBass, kAcid, kBass + 4, kBass + 5, kBass + 6, kBass + 7, kBass + 8, kBass + 9,
                                 kBass + 10})
        lib.tag(pad, t);
    TestLogCapture log;
    AM_View_PresetTagger* categories = tagger("MetaCat");
    clickCell(*categories, 1);
    EXPECT_EQ(categories->getSelectedCategory(), 1) << "a first click only selects the category";
    EXPECT_TRUE(viewMan.dialogs.empty());
    clickCell(*categories, 1);
    // Checked with ASSERT so that indexing the first dialog below is valid.
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Tag could not be set!");
    EXPECT_EQ(viewMan.dialogs[0].message, "Preset exceeded maximum number of category tags.");
    EXPECT_TRUE(categories->getCurrentTags().empty()) << "the refused tag is taken out again";
    // Sub plus the nine added above makes ten, and the refused click leaves that count as it was.
    EXPECT_EQ(tagsOf(pad).size(), 10u);
}

TEST_F(PresetTagger, SubCategoriesStandInForTheirCategorysOwnTag)
{
    AM_View_PresetTagger* categories = tagger("MetaCat");
    // The text has the form category, colon, sub-category. The tagger must hold Sub beforehand,
    // because the second step below clears it with a click.
    categories->setParameterValue(0, "Bass:Sub");
    ASSERT_EQ(categories->getCurrentTags(), std::vector<std::int64_t>{kSub});
    // This first click selects Bass, which makes its sub-category cells the ones clicked below,
    // and sets no tag.
    clickCell(*categories, 0);
    ASSERT_EQ(categories->getSelectedCategory(), 0);
    // Sub-cell 0 must be Sub, as the step table counts from there: 1 is the synth bass tag and 2
    // is acid.
    ASSERT_EQ(categories->subCategoryTags().front(), kSub);
    const auto clickSub = [&](std::int32_t j) {
        const AM_Rect r = categories->subCellRect(j);
        categories->mouseDown({r.x + 2.0f, r.y + 2.0f}, 0);
        categories->mouseUp({r.x + 2.0f, r.y + 2.0f});
    };
    // Each step starts from the result of the one before, beginning with Sub alone, so the rows
    // cannot be reordered.
    const struct
    {
        std::int32_t sub;
        std::vector<std::string> library;
    } steps[] = {{1, {std::to_string(kSub), std::to_string(kSynthBass)}},
                 {0, {std::to_string(kSynthBass)}},
                 {1, {std::to_string(kBass)}},  // the last sub-category gone: the category's own tag
                 {2, {std::to_string(kAcid)}}}; // a sub-category takes the category's tag's place
    for (const auto& s : steps)
    {
        clickSub(s.sub);
        EXPECT_EQ(tagsOf(pad), s.library) << "sub-category " << s.sub;
    }
    // The category itself, set through a sub-category, clears them all.
    clickCell(*categories, 0);
    // Acid goes and the category's own tag does not come back, unlike the third step, where
    // removing the last sub-category restored it.
    EXPECT_TRUE(tagsOf(pad).empty());
}

namespace
{
// The names the cells write.
class CellTextContext : public AM_Context
{
public:
    void drawText(const char* text, const AM_Rect&, std::int32_t, std::int32_t) override
    {
        // Copies the characters, so the list stays valid after the drawing call returns.
        texts.emplace_back(text);
    }
    std::vector<std::string> texts;
};
} // namespace

TEST_F(PresetTagger, TheShowcaseTagIsOfferedOnlyWhileFactoryContentIsMade)
{
    for (const auto& g : lib.impl().tagsDescription().groups)
        if (g->name == "Features") g->addTag({kMono + 1, "Showcase", {}});
    // Made after the extra tag has joined the vocabulary, and used for both passes below. The
    // option therefore has to act on the next draw, without a new tagger.
    AM_View_PresetTagger* features = tagger("MetaF");
    AM_Colour ink{nullptr, "ink", 0xffffffffu};
    for (std::int32_t slot = 0; slot < 5; ++slot)
        features->setColour(&ink, slot);
    for (const bool factory : {false, true})
    {
        list.getOptions()[PresetBrowserPrefs::kFactoryContentCreation].set(factory);
        // A fresh context for each pass, or the names of the first draw would be counted again in
        // the second.
        CellTextContext drawn;
        features->draw(drawn);
        EXPECT_EQ(drawn.texts, factory ? (std::vector<std::string>{"Arp", "Mono", "Showcase"})
                                       : (std::vector<std::string>{"Arp", "Mono"}))
            << "factory content creation " << factory;
    }
}
