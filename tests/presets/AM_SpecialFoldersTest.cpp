/*
 * Tests the special folders of the preset tree, whose contents come from tags, favourite marks,
 * authors or banks instead of a directory. A drop on such a folder edits the presets: queryDrop
 * tells in advance the text, count and effect, and performDrop then changes the database and, for
 * tags and authors, the preset file as well. The fixtures build a small library with the folders
 * attached to its tree and make drag sessions from file paths or tree paths. User answers come
 * from scripts in a fake view manager, which also records the dialogs it was asked to show.
 */
#include "presets/lists/AM_SpecialFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "LibraryListFixture.h"
#include "LibraryTreeRig.h"
#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "presets/lists/AM_PresetFolderMenu.h"
#include "presets/tags/AM_FavouritesFile.h"

namespace fs = std::filesystem;

namespace
{

using namespace TagVocabulary;

// The library list's tree with tag folders for Sub (a Bass sub-group tag), Saw (Lead) and
// Bright (Character), the untagged folder and the showcase folder for Mono.
class TagFolders : public ::testing::Test
{
protected:
    TagFolders()
    {
        PresetRootFolder& root = t.list.getRoot();
        sub = attach(root, std::make_unique<PresetTagFolder>("Sub", kSub));
        saw = attach(root, std::make_unique<PresetTagFolder>("Saw", kSaw));
        bright = attach(root, std::make_unique<PresetTagFolder>("Bright", kBright));
        untagged = attach(root, std::make_unique<PresetUntaggedFolder>("[no Tags]"));
        showcase = attach(root, std::make_unique<ShowcaseFolder>("Showcase", kMono));
    }
    // Hands the folder over to the root and gives back a plain pointer of the folder's own type,
    // which addChild doesn't keep. The pointer is valid as long as the tree holds the folder.
    template <typename F>
    F* attach(PresetRootFolder& root, std::unique_ptr<F> folder)
    {
        return static_cast<F*>(root.addChild(std::move(folder)));
    }
    // The extension decides the clipboard type: .kpz files are the library's own presets, others
    // are entered as VST2 presets. The default 0x30 allows both 0x10, which changes a tag, and
    // 0x20, which adds one.
    AM_DragDrop::Session drag(const std::vector<std::string>& files, std::uint32_t allowed = 0x30)
    {
        AM_DragDrop::Session s;
        for (const std::string& f : files)
        {
            AM_Clipboard::Item item;
            item.addEntry({AM_Clipboard::kPathEntry, f.ends_with(".kpz") ? kKPZPreset : kVST2Preset, false,
                           AM_Clipboard::WidePath(t.wide(f))});
            s.items.add(std::move(item));
        }
        s.allowedEffects = allowed;
        return s;
    }

    LibraryList t;
    PresetTagFolder* sub = nullptr;
    PresetTagFolder* saw = nullptr;
    PresetTagFolder* bright = nullptr;
    PresetUntaggedFolder* untagged = nullptr;
    ShowcaseFolder* showcase = nullptr;
};

struct OfferCase
{
    const char* label;
    std::vector<std::string> files;
    std::uint32_t allowed;
    // How many presets the drop would alter. It can be above 0 even where the offer is refused.
    std::int32_t count;
    // The text is compared before the tag name is filled in, so the placeholder is still there.
    const char* text;
    std::uint32_t effect;
};

TEST_F(TagFolders, DropOffers)
{
    // Pad already has the tag Sub. In the second case it is left out of the count, so three files
    // give 2. In the third a preset with the tag is mixed with one without it, which can only be
    // added to, and since 0x10 alone is allowed the offer is refused with a count of 1. Without
    // Pad the same 0x10 is accepted as a change.
    const OfferCase cases[] = {
        {"one already tagged", {"Local/Bass/Pad.kpz"}, 0x30, 0, "Preset has already Tag {tagName}", 0},
        {"three, one tagged", {"Local/Bass/Pad.kpz", "Local/Bass/Sub.kpz", "Local/Lead/Saw.kpz"}, 0x30, 2,
         "Add Tag {tagName}", 0x20},
        {"tagged ones only add", {"Local/Bass/Pad.kpz", "Local/Bass/Sub.kpz"}, 0x10, 1, "Not Allowed", 0},
        {"change when allowed", {"Local/Bass/Sub.kpz"}, 0x10, 1, "Change Tag To {tagName}", 0x10},
        {"foreign preset", {"Local/Bass/Old.fxp"}, 0x30, 0, "Not Allowed", 0},
    };
    for (const OfferCase& c : cases)
    {
        AM_DragDrop::Session s = drag(c.files, c.allowed);
        const AM_DragDrop::DropQuery offer = sub->queryDrop(s);
        EXPECT_EQ(offer.count, c.count) << c.label;
        EXPECT_EQ(offer.text, c.text) << c.label;
        EXPECT_EQ(offer.effect, c.effect) << c.label;
        // The tag name is expected for a positive count, refused or not, and for the text "Preset
        // has already Tag". Only the foreign preset is left out of this check.
        if (c.count > 0 || c.text[0] == 'P')
        {
            EXPECT_EQ(offer.argumentValue, "Sub") << c.label;
        }
    }
    // The same file twice counts as two dropped items, which is enough for the plural text.
    AM_DragDrop::Session two = drag({"Local/Bass/Pad.kpz", "Local/Bass/Pad.kpz"});
    EXPECT_EQ(sub->queryDrop(two).text, "Presets have already Tag {tagName}");

    // The showcase takes nothing and offers no removal.
    AM_DragDrop::Session any = drag({"Local/Bass/Sub.kpz"});
    EXPECT_EQ(showcase->queryDrop(any).text, "Not Allowed");
    EXPECT_TRUE(showcase->performDrop(any).empty());
    EXPECT_EQ(showcase->getRemoveItemsLabel(), "");
    EXPECT_EQ(sub->getRemoveItemsLabel(), "Remove Tag 'Sub'");
}

// Pad starts with the tag Sub and gets Bright as well. Changing to Saw removes what lies in the
// range of Saw's category, so Sub goes although it belongs to another sub-group, and Bright stays
// because its group is a different one. Adding Sub afterwards removes nothing.
TEST_F(TagFolders, ChangeTagClearsTheGroupsRangeAddKeepsIt)
{
    const std::int64_t pad = t.id("Local/Bass/Pad.kpz");
    t.lib.tag(pad, kBright);
    AM_DragDrop::Session change = drag({"Local/Bass/Pad.kpz"}, 0x10);
    ASSERT_EQ(saw->queryDrop(change).effect, 0x10u);
    EXPECT_EQ(saw->performDrop(change).size(), 1u);
    // Every tag of the category's sub-groups went; the character tag stayed.
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{std::to_string(kSaw), std::to_string(kBright)}));
    // The tag has to reach the preset file too, not just the database.
    EXPECT_NE(t.text("Local/Bass/Pad.kpz").find("Lead:Saw"), std::string::npos);

    AM_DragDrop::Session add = drag({"Local/Bass/Pad.kpz"}, 0x20);
    ASSERT_EQ(sub->queryDrop(add).effect, 0x20u);
    sub->performDrop(add);
    EXPECT_EQ(t.tagsOf(pad),
              (std::vector<std::string>{std::to_string(kSub), std::to_string(kSaw), std::to_string(kBright)}));

    const auto& tags = t.lib.impl().tagsDescription();
    // The range is inclusive and spans all sub-groups of a category, here from kBass to kSaw. A
    // top-level group such as Character is its own range, and an unknown tag has none.
    EXPECT_EQ(PresetTagFolder::changeRange(tags, kSaw), std::make_pair(kBass, kSaw));
    EXPECT_EQ(PresetTagFolder::changeRange(tags, kDark), std::make_pair(kBright, kCold));
    EXPECT_EQ(PresetTagFolder::changeRange(tags, 99999), std::nullopt);
}

TEST_F(TagFolders, UntaggedDropRemovesAllTagsAndRemoveItemsOneTag)
{
    const std::int64_t pad = t.id("Local/Bass/Pad.kpz");
    t.lib.tag(pad, 2); // a favourite mark is no tag
    AM_DragDrop::Session none = drag({"Local/Bass/Sub.kpz"});
    EXPECT_EQ(untagged->queryDrop(none).text, "Not Allowed") << "nothing to remove";

    AM_DragDrop::Session s = drag({"Local/Bass/Pad.kpz", "Local/Bass/Sub.kpz"});
    // Only Pad has a tag to lose, so two files give a count of 1. The effect is 0x10 although 0x30
    // is allowed.
    const AM_DragDrop::DropQuery offer = untagged->queryDrop(s);
    EXPECT_EQ(offer.text, "Remove All Tags");
    EXPECT_EQ(offer.count, 1);
    EXPECT_EQ(offer.effect, 0x10u);
    untagged->performDrop(s);
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{"2"}));
    EXPECT_EQ(t.text("Local/Bass/Pad.kpz").find("Bass:Sub"), std::string::npos);
    // The display name carries the count, so the count is refreshed before the name is read.
    untagged->updatePresetCount();
    EXPECT_EQ(untagged->getDisplayName(), "[no Tags] (5)");

    t.lib.tag(pad, kBright);
    std::vector<PresetListItem> items = bright->getPresets();
    ASSERT_EQ(items.size(), 1u);
    // removeItems gets pointers into the items vector, which therefore has to stay alive and
    // unchanged during the call. Only this folder's own tag is removed, and mark 2 remains.
    bright->removeItems({&items[0]});
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{"2"}));
    bright->updatePresetCount();
    EXPECT_EQ(bright->getDisplayName(), "Bright (0)");
}

TEST_F(TagFolders, FavouriteMarksByDropAndAFolderDroppedOnAnother)
{
    PresetRootFolder& root = t.list.getRoot();
    auto* first = attach(root, std::make_unique<PresetFavouriteFolder>("Favourite 1", 1));
    auto* second = attach(root, std::make_unique<PresetFavouriteFolder>("Favourite 2", 2));
    const std::int64_t pad = t.id("Local/Bass/Pad.kpz"), subPreset = t.id("Local/Bass/Sub.kpz");

    AM_DragDrop::Session s = drag({"Local/Bass/Pad.kpz", "Local/Bass/Sub.kpz"}, 0x10);
    const AM_DragDrop::DropQuery offer = first->queryDrop(s);
    EXPECT_EQ(offer.count, 2);
    EXPECT_EQ(AM_DragDrop::shownText(offer), "Mark As Favourite 1");
    first->performDrop(s);
    EXPECT_EQ(t.tagsOf(subPreset), (std::vector<std::string>{"1"}));

    // A mark folder dragged as a whole stands for the presets in it. They take over the mark of
    // the target, and since a preset has one mark at most, mark 1 is replaced by 2 and the first
    // folder ends up empty.
    AM_DragDrop::Session folder = draggedFolders({u"\\Favourite 1"});
    folder.allowedEffects = 0x10;
    EXPECT_EQ(second->queryDrop(folder).text, "Merge Favourite 1 With Favourite 2");
    second->performDrop(folder);
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{"2", std::to_string(kSub)}));
    EXPECT_EQ(t.tagsOf(subPreset), (std::vector<std::string>{"2"}));
    first->updatePresetCount();
    EXPECT_EQ(first->getDisplayName(), "Favourite 1 (0)");

    PresetFolderMenu menu;
    second->addTrashAction(&menu);
    ASSERT_NE(menu.find("Remove All Favourite 2 Marks"), nullptr);
    // Removes mark 2 from the presets that carry it but leaves their tags, so Pad keeps Sub and
    // the other preset ends without any row.
    menu.find("Remove All Favourite 2 Marks")->run();
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{std::to_string(kSub)}));
    EXPECT_TRUE(t.tagsOf(subPreset).empty());

    // 0 is a mark with a name of its own, -1 stands for no mark, and a number outside the known
    // marks gives "?".
    EXPECT_EQ(PresetFavouriteFolder::favouriteTypeName(0), "Junk");
    EXPECT_EQ(PresetFavouriteFolder::favouriteTypeName(-1), "None");
    EXPECT_EQ(PresetFavouriteFolder::favouriteTypeName(99), "?");
}

TEST(FavouriteIcons, EachMarkHasItsIconNameAndGraphic)
{
    // Marks up to 98 have an icon name; 99 and -2 lie just outside on either side and give an
    // empty one.
    const struct
    {
        std::int32_t mark;
        const char* name;
    } cases[] = {{0, "JunkIcon"}, {-1, "FavIcon-None"}, {1, "FavIcon-1"}, {98, "FavIcon-98"}, {99, ""}, {-2, ""}};
    int picture = 0;
    // Only the address matters: it is compared and never dereferenced, so an int can serve as the
    // graphic.
    auto* graphic = reinterpret_cast<AM_Graphic*>(&picture);
    for (const auto& c : cases)
    {
        EXPECT_EQ(PresetFavouriteFolder::favouriteIconName(c.mark), c.name) << c.mark;
        FakeViewMan viewMan;
        // For a mark without a name this registers the graphic as ".SVG". A lookup made with the
        // empty name would therefore succeed and break the null check below.
        viewMan.graphics[std::string(c.name) + ".SVG"] = graphic;
        EXPECT_EQ(PresetFavouriteFolder::favouriteIconGraphic(c.mark, &viewMan), *c.name ? graphic : nullptr) << c.mark;
        if (!*c.name)
        {
            EXPECT_TRUE(viewMan.graphicLookups.empty()) << "a mark without a name looks nothing up";
        }
        // The folder of a mark shows the mark's icon, even where the tree wants none.
        PresetFavouriteFolder folder("Marked", c.mark);
        EXPECT_EQ(folder.getIcon(&viewMan, false), *c.name ? graphic : nullptr) << c.mark;
    }
    // Without a view manager there is no graphic, even for a mark that has an icon name.
    EXPECT_EQ(PresetFavouriteFolder::favouriteIconGraphic(1, nullptr), nullptr);
}

// Pad has mark 1 and Sub.kpz has mark 2 when the files are written, and both files keep that
// state. The later steps build on each other: each import moves the marks that the next one starts
// from, so their order matters.
TEST_F(TagFolders, FavouritesFilesOutAndBackIn)
{
    PresetRootFolder& root = t.list.getRoot();
    auto* parent = attach(root, std::make_unique<PresetFavouriteParentFolder>("Favourites"));
    auto* first = static_cast<PresetFavouriteFolder*>(parent->addChild(std::make_unique<PresetFavouriteFolder>("Favourite 1", 1)));
    auto* second = static_cast<PresetFavouriteFolder*>(parent->addChild(std::make_unique<PresetFavouriteFolder>("Favourite 2", 2)));
    auto* fourth = static_cast<PresetFavouriteFolder*>(parent->addChild(std::make_unique<PresetFavouriteFolder>("Favourite 4", 4)));
    const std::int64_t pad = t.id("Local/Bass/Pad.kpz"), subPreset = t.id("Local/Bass/Sub.kpz");
    t.lib.tag(pad, 1);
    t.lib.tag(subPreset, 2);

    // Dragged out, a mark folder writes its one mark, the parent every mark.
    TempFolder target;
    // The folder only promises a file; getPromisedPath makes it write one into the target folder
    // and returns its path. The files are read again until the end of the test, so target has to
    // live that long. If nothing is delivered the result is an empty path.
    const auto written = [&target](PresetFolder& folder)
    {
        AM_Clipboard::Items out;
        folder.addClipboardItems(out, 1);
        EXPECT_EQ(out.items().size(), 1u);
        const auto path = out.items().front().getPromisedPath(target.wide(""), kFavourites);
        return path ? *path : std::u16string();
    };
    const std::u16string one = written(*first);
    EXPECT_EQ(AM_Presets::readFavouritesFileInfo(one).marks, (std::vector<std::int32_t>{1}));
    const std::u16string all = written(*parent);
    // The list isn't taken from the child folders or from the marks in use: mark 3 has neither a
    // folder nor a preset here and is still written.
    EXPECT_EQ(AM_Presets::readFavouritesFileInfo(all).marks, (std::vector<std::int32_t>{1, 2, 3, 4}));

    const auto dropFile = [](const std::u16string& file)
    {
        AM_DragDrop::Session s;
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, kFavourites, false, AM_Clipboard::WidePath(file)});
        s.items.add(std::move(item));
        // Import is the only effect this drag allows.
        s.allowedEffects = 0x01;
        return s;
    };
    // One mark onto an empty folder: imported as that folder's mark without a question.
    AM_DragDrop::Session s = dropFile(one);
    const AM_DragDrop::DropQuery offer = fourth->queryDrop(s);
    EXPECT_EQ(AM_DragDrop::shownText(offer), "Import Favourite 1 to Favourite 4");
    // The mark in the file is replaced by that of the folder, so Pad goes from 1 to 4. No preset
    // has mark 4 yet, so there is nothing to lose and no dialog.
    fourth->performDrop(s);
    EXPECT_TRUE(t.viewMan.dialogs.empty());
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{"4", std::to_string(kSub)}));

    // Onto a folder with presets the user chooses; "Stop" changes nothing.
    t.viewMan.script = {"Stop"};
    second->performDrop(s);
    ASSERT_EQ(t.viewMan.dialogs.size(), 1u);
    EXPECT_EQ(t.viewMan.dialogs[0].caption, "Import Favourite 1 to Favourite 2");
    EXPECT_EQ(t.viewMan.dialogs[0].buttons, (std::vector<std::string>{"Replace", "Merge", "Stop"}));
    EXPECT_EQ(t.tagsOf(subPreset), (std::vector<std::string>{"2"}));

    // Onto "Favourites": one mark offers to replace that mark, several every mark.
    EXPECT_EQ(parent->queryDrop(s).text, "Import Favourites");
    t.viewMan.script = {"Merge"};
    parent->performDrop(s);
    EXPECT_EQ(t.viewMan.dialogs.back().buttons, (std::vector<std::string>{"Replace Fav 1", "Merge", "Stop"}));
    // On the parent the file's own mark counts, so Pad goes back from 4 to 1.
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{"1", std::to_string(kSub)}));
    AM_DragDrop::Session several = dropFile(all);
    EXPECT_EQ(fourth->queryDrop(several).text, "Not Allowed") << "a mark folder takes one mark only";
    t.viewMan.script = {"Replace"};
    parent->performDrop(several);
    EXPECT_EQ(t.viewMan.dialogs.back().caption, "Import all Favourites");
    // The file was written with Pad at mark 1 and Sub.kpz at mark 2. That is also the state before
    // this import, so replacing all marks ends with the same rows.
    EXPECT_EQ(t.tagsOf(pad), (std::vector<std::string>{"1", std::to_string(kSub)}));
    EXPECT_EQ(t.tagsOf(subPreset), (std::vector<std::string>{"2"}));

    // A preset file passed off as a favourites file. The query already refuses it, and a drop made
    // all the same ends in a message instead of an import.
    AM_DragDrop::Session broken = dropFile(t.wide("Local/Bass/Old.fxp"));
    EXPECT_EQ(parent->queryDrop(broken).text, "Not Allowed");
    parent->performDrop(broken);
    EXPECT_EQ(t.viewMan.dialogs.back().message, "Can't import Favourites file");

    // A promised file is written once per drag, however often the drag hovers; the next
    // drag's file takes the place of the first one's temporary folder.
    int writes = 0;
    std::vector<fs::path> files;
    // Makes a fresh session per call, each with its own promise. The callback captures the
    // counter, the path list and the source file by reference, so these must outlive the sessions.
    const auto promisedDrag = [&]
    {
        AM_Clipboard::Item item;
        item.setPromise(
            [&](const AM_Clipboard::Item&, const AM_Clipboard::WidePath& folder) -> std::optional<AM_Clipboard::WidePath>
            {
                ++writes;
                // The running number in the name keeps the files of two drags apart: "Fav 1.fav",
                // then "Fav 2.fav".
                const fs::path file = fs::path(folder) / ("Fav " + std::to_string(writes) + ".fav");
                files.push_back(file);
                fs::copy_file(fs::path(one), file);
                return file.u16string();
            },
            kFavourites);
        AM_DragDrop::Session drag;
        drag.items.add(std::move(item));
        drag.allowedEffects = 0x01;
        return drag;
    };
    // Three folders are asked about the same session, and the first query has the file written.
    // The other two reuse it, so the counter stays at 1.
    AM_DragDrop::Session hover = promisedDrag();
    EXPECT_EQ(AM_DragDrop::shownText(fourth->queryDrop(hover)), "Import Favourite 1 to Favourite 4");
    EXPECT_EQ(AM_DragDrop::shownText(second->queryDrop(hover)), "Import Favourite 1 to Favourite 2");
    EXPECT_EQ(parent->queryDrop(hover).text, "Import Favourites");
    EXPECT_EQ(writes, 1);
    AM_DragDrop::Session next = promisedDrag();
    EXPECT_EQ(parent->queryDrop(next).text, "Import Favourites");
    EXPECT_EQ(writes, 2);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_TRUE(fs::exists(files[1])) << "kept for the rest of the drag";
}

// A favourites file or archive offers import (1) and copy (4); presets dragged out of a mark
// folder the link and other effects as well. The parent only starts a drag with Shift held.
TEST(FavouriteFolderDrags, EffectsAndTheParentsModifier)
{
    PresetFavouriteFolder mark("Favourite 1", 1);
    PresetFavouriteParentFolder parent("Favourites");
    // 0x05 is import 0x01 plus copy 0x04. 0x34 further down is 0x04 plus 0x10 and 0x20, so presets
    // dragged out of the folder can't be imported as favourites.
    EXPECT_EQ(mark.getDragEffects(1), 0x05);
    EXPECT_EQ(mark.getDragEffects(2), 0x05);
    EXPECT_EQ(mark.getDragEffects(0), 0x34);
    EXPECT_EQ(parent.getDragEffects(0), 0x05);
    EXPECT_FALSE(parent.canStartDrag(0));
    EXPECT_FALSE(parent.canStartDrag(AM_DragDrop::kKeyControl | AM_DragDrop::kKeyAlt));
    EXPECT_TRUE(parent.canStartDrag(AM_DragDrop::kKeyShift));
}

// --- authors and banks ------------------------------------------------------------------

class MetaFolders : public ::testing::Test
{
protected:
    // Gives five presets an author and sets preset 5's to an empty text, for which no child may
    // appear. Zed is the only author outside \Local, and the tests see him disappear when the
    // display root is narrowed. The children aren't built yet, so each test starts with rebuild.
    MetaFolders()
    {
        rig.addLocal(1, 6);
        rig.setColumn(1, "author", "beta");
        rig.setColumn(2, "author", "Alpha");
        rig.setColumn(3, "author", "gamma");
        rig.setColumn(4, "author", "O'Hara");
        rig.setColumn(5, "author", "");
        rig.lib.add(7, "Elsewhere", "\\User");
        rig.setColumn(7, "author", "Zed");
        authors = static_cast<PresetMetaParentFolder*>(
            rig.list.getRoot().addChild(std::make_unique<PresetAuthorParentFolder>("Author")));
    }
    PresetMetaParentFolder* authors = nullptr;
    LibraryTreeRig rig;
};

// "beta" comes between "Alpha" and "gamma"; a comparison by bytes would put the lower-case names
// after "Zed". The apostrophe in O'Hara would end a quoted SQL text, so the count of 1 shows that
// the value is passed as a bound parameter.
TEST_F(MetaFolders, ChildrenInCaseBlindOrderAndBoundValues)
{
    authors->rebuild();
    EXPECT_EQ(LibraryTreeRig::childNames(*authors),
              (std::vector<std::string>{"Alpha", "beta", "gamma", "O'Hara", "Zed"}));
    PresetFolder* hara = authors->getChildren()[3].get();
    EXPECT_EQ(hara->getPresetCount(), 1u);
    EXPECT_EQ(LibraryTreeRig::idsOf(hara->getPresets()), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(hara->getTypeName(), "Author");

    rig.list.setDisplayRoot(rig.local);
    authors->rebuild();
    EXPECT_EQ(LibraryTreeRig::childNames(*authors), (std::vector<std::string>{"Alpha", "beta", "gamma", "O'Hara"}))
        << "only the display root's authors";
}

// The folder objects carry state such as being expanded, so a rebuild must reuse those whose value
// is still there. The test compares addresses: gamma moves from index 2 to 1 when beta goes but
// remains the same object.
TEST_F(MetaFolders, RebuildKeepsTheChildrenWhoseValueStays)
{
    authors->rebuild();
    PresetFolder* alpha = authors->getChildren()[0].get();
    alpha->setExpanded(true);
    PresetFolder* gamma = authors->getChildren()[2].get();
    rig.setColumn(1, "author", ""); // beta disappears
    authors->onMetaDataChanged(7);   // a bank change leaves the authors alone
    // Still five: the author has changed in the database, but the notice was for field 7, so the
    // children weren't read again.
    EXPECT_EQ(authors->getChildren().size(), 5u);
    authors->onMetaDataChanged(1);
    EXPECT_EQ(LibraryTreeRig::childNames(*authors), (std::vector<std::string>{"Alpha", "gamma", "O'Hara", "Zed"}));
    EXPECT_EQ(authors->getChildren()[0].get(), alpha);
    EXPECT_TRUE(alpha->isExpanded());
    EXPECT_EQ(authors->getChildren()[1].get(), gamma);
}

// A preset saved with a new author, a tree rebuilt, a moved folder: each may bring a value or
// take the last one away, and the children follow. A library busy with a full scan answers
// nothing, and the children the user sees stay meanwhile.
TEST_F(MetaFolders, EveryChangeThatMayBringOrTakeAValueRebuildsAndABusyLibraryKeepsThem)
{
    // Each entry pairs a name for the trace with one notice. The folder hears of the new author
    // through that notice alone.
    const std::pair<const char*, std::function<void(PresetFolder&)>> notices[] = {
        {"presets changed", [](PresetFolder& f) { f.onPresetsChanged(); }},
        {"folders rebuilt", [](PresetFolder& f) { f.onFoldersRebuilt(); }},
        {"path updated", [](PresetFolder& f) { f.updatePath(); }},
        {"display root changed", [](PresetFolder& f) { f.onDisplayRootChanged(); }},
        {"author changed", [](PresetFolder& f) { f.onMetaDataChanged(1); }},
    };
    // Serves as preset ID and as part of the author's name. It starts above the fixture's IDs 1 to
    // 7 and goes up by one per round, so each round brings an author not seen before.
    std::int64_t next = 20;
    for (const auto& [notice, tell] : notices)
    {
        SCOPED_TRACE(notice);
        // Gives the round a known starting point, so that the one child more can only come from
        // the notice below.
        authors->rebuild();
        const std::size_t before = authors->getChildren().size();
        const std::string newcomer = "New " + std::to_string(next);
        rig.lib.add(next, "Saved", "\\Local\\Bass");
        rig.setColumn(next++, "author", newcomer);
        tell(*authors);
        const std::vector<std::string> names = LibraryTreeRig::childNames(*authors);
        EXPECT_EQ(names.size(), before + 1);
        EXPECT_NE(std::find(names.begin(), names.end(), newcomer), names.end());
    }

    AM_Presets::Database::Impl& impl = *rig.lib.library.impl;
    const std::int32_t ready = impl.status();
    // In this state the library gives no authors. Taking that for "there are none" would clear the
    // folder, so both the notice and a direct rebuild have to leave the children as they are.
    impl.setStatus(AM_Presets::kStatusFullScan);
    const std::vector<std::string> shown = LibraryTreeRig::childNames(*authors);
    authors->onPresetsChanged();
    authors->rebuild();
    EXPECT_EQ(LibraryTreeRig::childNames(*authors), shown);
    impl.setStatus(ready);
}

TEST_F(MetaFolders, HiddenStateIsTheListsPreference)
{
    authors->setHidden(true);
    EXPECT_TRUE(rig.list.getOptions()[PresetBrowserPrefs::kHideAuthorFolder].get());
    EXPECT_FALSE(rig.list.getOptions()[PresetBrowserPrefs::kHideBankFolder].get());
    EXPECT_TRUE(authors->isHidden());
}

// The library list's tree with the two parents built from its presets (authors Ann and
// Bob; banks Keys and Pads).
class MetaDrops : public ::testing::Test
{
protected:
    // The parents get their children from the library, so rebuild is called once both are in the
    // tree. The tests find single children by path, such as \Author\Bob.
    MetaDrops()
    {
        authors = static_cast<PresetMetaParentFolder*>(
            t.list.getRoot().addChild(std::make_unique<PresetAuthorParentFolder>("Author")));
        banks = static_cast<PresetMetaParentFolder*>(
            t.list.getRoot().addChild(std::make_unique<PresetBankParentFolder>("Bank")));
        authors->rebuild();
        banks->rebuild();
    }
    // Anything that doesn't end in .kpz is entered as a folder, so a path like "Local/Pads" stands
    // for its contents.
    AM_DragDrop::Session files(const std::vector<std::string>& relative)
    {
        AM_DragDrop::Session s;
        for (const std::string& f : relative)
        {
            AM_Clipboard::Item item;
            item.addEntry({AM_Clipboard::kPathEntry, f.ends_with(".kpz") ? kKPZPreset : kFolder, false,
                           AM_Clipboard::WidePath(t.wide(f))});
            s.items.add(std::move(item));
        }
        return s;
    }
    LibraryList t;
    PresetMetaParentFolder* authors = nullptr;
    PresetMetaParentFolder* banks = nullptr;
};

TEST_F(MetaDrops, ChildOffersChangeOrMergeAndMerges)
{
    ASSERT_EQ(LibraryTreeRig::childNames(*authors), (std::vector<std::string>{"Ann", "Bob"}));
    PresetFolder* bob = t.at(u"\\Author\\Bob");
    AM_DragDrop::Session merge = draggedFolders({u"\\Author\\Ann"});
    EXPECT_EQ(bob->queryDrop(merge).text, "Merge Author 'Ann' with 'Bob'");
    AM_DragDrop::Session two = files({"Local/Bass/Pad.kpz", "Local/Lead/Saw.kpz"});
    const AM_DragDrop::DropQuery change = bob->queryDrop(two);
    EXPECT_EQ(change.text, "Change Author to Bob");
    EXPECT_EQ(change.count, 2);

    // The merge gives Ann's presets the author Bob, in the database and in the preset file, and
    // leaves their bank alone. Ann then has no presets, and her folder goes without a rebuild in
    // the test.
    bob->performDrop(merge);
    EXPECT_EQ(t.authorAndBank(t.id("Local/Bass/Pad.kpz")), "Bob|Pads");
    EXPECT_NE(t.text("Local/Bass/Pad.kpz").find("Author:\n'Bob'"), std::string::npos);
    EXPECT_EQ(LibraryTreeRig::childNames(*authors), (std::vector<std::string>{"Bob"}));
}

TEST_F(MetaDrops, BankDialogIsPreFilledFromTheDrop)
{
    t.write("Local/Bass/Pad 1.kpz", LibraryList::preset(""));
    t.write("Local/Pads/A.kpz", LibraryList::preset(""));
    t.write("Local/Pads/B.kpz", LibraryList::preset(""));
    struct Case
    {
        std::vector<std::string> files;
        const char* suggestion;
        const char* text;
    };
    // One preset suggests its own name without the extension, several from one directory suggest
    // the directory, and a dropped folder suggests its own name even with a preset beside it. The
    // text tells the three mixtures apart: presets, presets with folders, and a folder alone.
    const Case cases[] = {
        {{"Local/Bass/Pad 1.kpz"}, "Pad 1", "Create New Bank with Presets"},
        {{"Local/Pads/A.kpz", "Local/Pads/B.kpz"}, "Pads", "Create New Bank with Presets"},
        {{"Local/Pads", "Local/Bass/Sub.kpz"}, "Pads", "Create New Bank with Presets & Folder Contents"},
        {{"Local/Lead"}, "Lead", "Create New Bank with Folder Content"},
    };
    for (const Case& c : cases)
    {
        AM_DragDrop::Session s = files(c.files);
        EXPECT_EQ(banks->queryDrop(s).text, c.text) << c.suggestion;
        // The name is the one left by the last queryDrop, so it has to be read before another
        // query replaces it.
        EXPECT_EQ(banks->getSuggestedName(), c.suggestion);
    }
    fs::create_directories(t.path("Local/Empty"));
    AM_DragDrop::Session empty = files({"Local/Empty"});
    EXPECT_EQ(banks->queryDrop(empty).text, "Folder empty - Nothing to Do");
    EXPECT_EQ(banks->queryDrop(empty).count, 0);

    AM_DragDrop::Session one = files({"Local/Bass/Sub.kpz"});
    // Sets the suggestion to "Sub", which the dialog then shows as its initial text.
    banks->queryDrop(one);
    // Scripted answer: the user types "Basses" over the suggestion and presses Create. The preset
    // gets the typed name as its bank, and its author stays Bob.
    t.viewMan.dialogScript.push_back({"Create", {{"NameText", "Basses"}}});
    banks->performDrop(one);
    ASSERT_EQ(t.viewMan.openedDialogs.size(), 1u);
    EXPECT_EQ(t.viewMan.openedDialogs[0].name, "AM_PresetFolder.newBank");
    EXPECT_EQ(t.viewMan.openedDialogs[0].values,
              (iAM_ViewMan::DialogValues{{"NameSize", "64"}, {"NameText", "Sub"}}));
    EXPECT_EQ(t.authorAndBank(t.id("Local/Bass/Sub.kpz")), "Bob|Basses");
}

TEST_F(MetaDrops, NoBankClearsAndNamesWithSlashesAreRefused)
{
    // This folder stands for presets without a bank and has no value that could be renamed or
    // trashed. A drop on it clears the bank and keeps the author, which gives "Ann|".
    auto* none = static_cast<PresetMetaDataFolder*>(banks->addChild(std::make_unique<PresetMetaDataFolder>(7, "[no Bank]")));
    EXPECT_FALSE(none->canRename());
    EXPECT_FALSE(none->canMoveToTrash());
    AM_DragDrop::Session pad = files({"Local/Bass/Pad.kpz"});
    none->performDrop(pad);
    EXPECT_EQ(t.authorAndBank(t.id("Local/Bass/Pad.kpz")), "Ann|");

    AM_DragDrop::Session sub = files({"Local/Bass/Sub.kpz"});
    // The drop only opens the dialog, and the author is set by the action that follows. The folder
    // has to remember the dropped files until then, because the action gets nothing but the name.
    authors->performDrop(sub); // no script: the dialog stays open
    // A slash separates folders in paths, and the name becomes part of one. The name is refused
    // with a message and the preset keeps its author; renaming to a name with a backslash fails as
    // well.
    std::vector<std::string> name = {"A/B"};
    authors->performAction("New Author...", &name);
    ASSERT_FALSE(t.viewMan.dialogs.empty());
    EXPECT_EQ(t.viewMan.dialogs.back().caption, "Invalid Characters");
    EXPECT_EQ(t.authorAndBank(t.id("Local/Bass/Sub.kpz")), "Bob|Keys");
    EXPECT_FALSE(t.at(u"\\Author\\Bob")->rename(nullptr, "C\\D"));

    std::vector<std::string> good = {"Carol"};
    // The refused name hasn't used up the drop: the second try with a valid name still reaches
    // Sub.kpz.
    authors->performAction("New Author...", &good);
    EXPECT_EQ(t.authorAndBank(t.id("Local/Bass/Sub.kpz")), "Carol|Keys");
}

} // namespace

TEST(TagFolderNames, TheFirstAlternativeNameWhenAskedAndThere)
{
    // The alternative name is used only if it is asked for and there is one; otherwise the tag's
    // own name stays. With "Low" and "Deep" the first wins. The tag ID is the same in all three
    // cases, so the choice affects only what is shown.
    const struct
    {
        std::vector<std::string> alternatives;
        bool useAlternativeName;
        const char* name;
    } cases[] = {{{"Low", "Deep"}, true, "Low"}, {{"Low"}, false, "Bass"}, {{}, true, "Bass"}};
    for (const auto& c : cases)
    {
        const AM_Tags::Tag tag{20001, "Bass", c.alternatives};
        const PresetTagFolder folder(tag, c.useAlternativeName);
        EXPECT_EQ(folder.getName(), c.name);
        EXPECT_EQ(folder.getTagID(), std::optional<std::int64_t>(20001));
    }
}
