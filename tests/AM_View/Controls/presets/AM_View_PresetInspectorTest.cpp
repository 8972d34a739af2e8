// The preset inspector over a small real library: the rows it builds for the loaded
// preset's meta data and for a selection of several presets, its scroll bar and its tag
// menus.
#include "AM_View/Controls/presets/AM_View_PresetInspector.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/Controls/layout/AM_LayoutStack.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "support/LogCapture.h"
#include "tests/AM_View/Controls/presets/PresetBrowserRig.h"

namespace
{
// Places a 200 by 400 inspector in the view manager the rig supplies. The tests change the list or
// the preset file first and then tell the inspector to look again, so what they read back is the
// outcome of one known update.
class PresetInspectorView : public PresetBrowserRig
{
protected:
    PresetInspectorView()
    {
        inspector = new AM_View_PresetInspector(&vm, {0, 0, 200, 400});
        vm.getSkinRoot()->addChildControl(inspector, 0xFFFFFFFFu, false);
        // rebuild makes the content stack. It has to run before row() is used, because row() goes
        // straight to the stack's first child, whereas rows() accepts a missing stack and returns
        // an empty list.
        inspector->rebuild();
    }
    void load(const char16_t* folder, std::int32_t index)
    {
        // The index counts within the folder's own item list, so the folder must be shown before
        // the item is looked up. The inspector is told last, once the list holds its new preset.
        list.showFolder(at(folder), false);
        list.loadItem(*list.getItemList().at(static_cast<std::size_t>(index)));
        inspector->updateFromSelection();
    }
    // The rows of the stack: a label or section by its name, a spacer as "-".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        AM_Layout::Stack* stack = inspector->getContentStack();
        // Sections are tested for first because they are reported by their title text,
        // "DESCRIPTION" for instance, while a label is reported by its control name. "Name" in the
        // result is therefore the row's name and not the preset's.
        for (AM_ViewControl* c = stack ? stack->firstChildControl() : nullptr; c; c = c->nextControl())
            if (const auto* header = dynamic_cast<const AM_View_Header*>(c))
                out.push_back(header->getText());
            else if (dynamic_cast<const AM_Layout::Spacer*>(c))
                out.emplace_back("-");
            else
                out.emplace_back(c->getName());
        return out;
    }
    // Gives null when no child has the name and also when the child of that name is no label.
    // Hidden rows are still found, since the walk does not look at visibility.
    AM_View_Label* row(const char* name) const
    {
        for (AM_ViewControl* c = inspector->getContentStack()->firstChildControl(); c; c = c->nextControl())
            if (std::string(c->getName()) == name) return dynamic_cast<AM_View_Label*>(c);
        return nullptr;
    }
    // A preset of the product's own with these meta fields, loaded.
    void loadTold(const std::string& fields)
    {
        // The order matters: the file must exist before the scan, and the scan must have run
        // before the folder can list it. The tests put a single preset into this folder, which is
        // why index 0 finds it.
        write("Local/Notes/Told.kpz", preset(fields));
        scanFolder("Local/Notes");
        load(u"\\Local\\Notes", 0);
    }
    AM_View_PresetInspector* inspector = nullptr;
};
} // namespace

TEST_F(PresetInspectorView, BuildsAStackOfLabelsSectionsAndTagButtons)
{
    // Each field is a name with a colon, then the quoted value on the next line, then a blank
    // line. The description carries two line breaks of its own and so counts as three lines.
    // Character is left out on purpose, to see its section stay in place with no tags.
    write("Local/Notes/Told.kpz", preset("Author:\n'Cy'\n\nBank:\n'Leads'\n\nDescription:\n'one\ntwo\nthree'"
                                         "\n\nCategories:\n'Bass:Sub'\n\nFeatures:\n'Mono, Arp'\n\n"));
    scanFolder("Local/Notes");
    load(u"\\Local\\Notes", 0);
    // Every section follows a spacer. USAGE and CHARACTER are listed although this preset has
    // nothing for them, so an empty field empties a section without removing it.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Name", "Path", "Bank", "Author", "-", "DESCRIPTION", "-", "USAGE",
                                        "-", "CATEGORIES", "-", "FEATURES", "-", "CHARACTER"}));
    ASSERT_EQ(inspector->getNameText(), "Told");
    EXPECT_STREQ(row("Name")->getText(), "Told");
    // Where it lies in the library, as the tree names it, not the machine's directory.
    EXPECT_EQ(inspector->getPathText(), "Local/Notes");
    EXPECT_STREQ(row("Path")->getText(), "Local/Notes");
    EXPECT_TRUE(inspector->showsAuthorAndBank());
    // The labels put "by " and "in " in front of the bare meta values, so they are compared with
    // the prefix included.
    EXPECT_STREQ(row("Author")->getText(), "by Cy");
    EXPECT_STREQ(row("Bank")->getText(), "in Leads");
    EXPECT_TRUE(row("Author")->isVisible(false));
    EXPECT_EQ(inspector->getDescriptionLines().size(), 3u);
    // The line height works out at 16: three lines times 16 give 48.
    EXPECT_FLOAT_EQ(inspector->getDescriptionHeight(), 48.0f) << "three lines of the layout line height";
    EXPECT_FLOAT_EQ(inspector->getUsageHeight(), 0.0f);

    // The tags are buttons in the sections' line flows, in the order the engine's text gives.
    EXPECT_EQ(inspector->getTags("Categories"), (std::vector<std::string>{"Bass:Sub"}));
    // The file names Mono before Arp, yet Arp is expected first. The id checks below depend on
    // this order: features[0] is Arp and features[1] is Mono.
    EXPECT_EQ(inspector->getTags("Features"), (std::vector<std::string>{"Arp", "Mono"}));
    EXPECT_TRUE(inspector->getTags("Character").empty());
    const std::vector<AM_StateButton::Control*> features = inspector->tagButtons("Features");
    // The size is asserted and not just expected, because the lines below index both buttons and
    // read their user data through pointers.
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(*features[1]->userData<std::int64_t>("TagID"), browserRigLibrary::TagVocabulary::kMono);
    EXPECT_EQ(*features[0]->userData<std::int64_t>("TagGroupID"),
              lib.impl().tagsDescription().findGroupByName("Features")->id);
    EXPECT_FLOAT_EQ(features[0]->getBounds().height, 14.0f) << "the tag item height";
    EXPECT_EQ(features[0]->getParent(), features[1]->getParent()) << "one line flow holds the group";

    // A second preset in another folder shows that nothing of the first one lingers. This one has
    // no author, which gives the placeholder, and its bank "Pads" differs from its folder "Lead",
    // so the bank row cannot have been taken from the path.
    load(u"\\Local\\Lead", 0);
    EXPECT_EQ(inspector->getNameText(), "Saw");
    EXPECT_STREQ(row("Author")->getText(), "by [no Author]");
    EXPECT_STREQ(row("Bank")->getText(), "in Pads");
    // The streamed front() is evaluated only when the check fails, that is when there is a line to
    // print. On an empty list it is never reached.
    EXPECT_TRUE(inspector->getDescriptionLines().empty()) << inspector->getDescriptionLines().front();
    EXPECT_TRUE(inspector->getTags("Features").empty()) << "the previous preset's buttons are gone";
}

namespace
{
class SectionFillContext : public AM_Context
{
public:
    // Keeps the rectangle instead of painting it. Only fillRect is recorded, so the count of fills
    // says nothing about text or other drawing.
    void fillRect(const AM_Rect& rect) override { fills.push_back(rect); }
    std::vector<AM_Rect> fills;
};
} // namespace

// A section header paints its colour on its title strip only: the tag buttons below it are
// coloured like the strip and sit on the inspector's background.
TEST_F(PresetInspectorView, ASectionHeaderPaintsOnlyItsStrip)
{
    // The colour goes in before the rebuild so that the headers are made with it already set. The
    // inspector is handed a pointer, so the colour has to live at least until the draw further
    // down.
    AM_Colour headerColour{nullptr, "header", 0x405060ffu};
    inspector->setColour(&headerColour, 2); // "Header Background"
    inspector->rebuild();
    loadTold("Features:\n'Mono, Arp'\n\n");
    AM_View_Header* features = nullptr;
    for (AM_ViewControl* c = inspector->getContentStack()->firstChildControl(); c; c = c->nextControl())
        if (auto* h = dynamic_cast<AM_View_Header*>(c); h && h->getText() == "FEATURES") features = h;
    ASSERT_TRUE(features);
    // The two buttons give the section a height beyond its strip. Without them the strip and the
    // whole section could be equally high, and the test could not tell which of the two was
    // painted.
    ASSERT_EQ(inspector->tagButtons("Features").size(), 2u);
    SectionFillContext context;
    // Layout comes before the draw, so that the section's bounds are settled when it paints and
    // when they are compared with the fill.
    inspector->getContentStack()->layout(context, inspector->getBounds());
    features->draw(context);
    const AM_Rect section = features->getBounds();
    EXPECT_GT(section.height, AM_View_Header::kStripHeight) << "the section holds its tag line";
    // Exactly one fill is allowed, starting at the section's top and as high as the strip. A
    // background painted over the whole section would show up as a taller fill or as a second one.
    ASSERT_EQ(context.fills.size(), 1u);
    EXPECT_EQ(context.fills.front().y, section.y);
    EXPECT_EQ(context.fills.front().height, AM_View_Header::kStripHeight);
}

// A plain TEST without the rig: libraryPlace is called on the class and needs no inspector, list
// or library.
TEST(PresetInspectorPlace, AStoredFolderReadsAsThePlaceInTheLibrarysTree)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"\\Local\\Pad", "Local/Pad"},
        {u"\\User\\My Sounds\\Keys", "User/My Sounds/Keys"},
        {u"\\Local\\", "Local"},
        {u"\\", "/"},
        {u"", "/"},
        {u"\\Local\\Caf\u00e9", "Local/Caf\xc3\xa9"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(AM_View_PresetInspector::libraryPlace(stored), shown);
}

TEST_F(PresetInspectorView, SeveralSelectedPresetsShowMultipleSelection)
{
    load(u"\\Local\\Bass", 0);
    // Kept from the single selection, to compare with what the section shows once two presets are
    // selected.
    const std::vector<std::string> tagsBefore = inspector->getTags("Categories");
    // Adds the folder's second preset to the selection that holds the loaded one, so the folder
    // must have at least two.
    list.addToSelection(list.getItemList().at(1), false);
    inspector->updateFromSelection();
    EXPECT_EQ(inspector->getNameText(), "[Multiple Selection]");
    EXPECT_STREQ(row("Name")->getText(), "[Multiple Selection]");
    // The path is blank although both presets lie in the same folder: it is not worked out from
    // what they have in common.
    EXPECT_EQ(inspector->getPathText(), "");
    EXPECT_FALSE(inspector->showsAuthorAndBank());
    // The author and bank rows are hidden but stay in the stack, so row() still finds them.
    EXPECT_FALSE(row("Author")->isVisible(false));
    EXPECT_FALSE(row("Bank")->isVisible(false));
    EXPECT_EQ(inspector->getTags("Categories"), tagsBefore) << "the sections keep what they showed";
}

TEST_F(PresetInspectorView, CategoryTagsAreFiledUnderTheirSubGroupsAndTheShowcaseTagIsLeftOut)
{
    // The tag has to be in the vocabulary under Lead. A tag that no sub-group holds is dropped
    // whatever the options say, and the case with factory content could then never show it.
    for (const auto& g : lib.impl().tagsDescription().groups)
        if (g->name == "Lead") g->addTag({browserRigLibrary::TagVocabulary::kSaw + 1, "Showcase", {}});
    loadTold("Author:\n'Cy'\n\n");
    // The first flag decides whether the sub-group's name stands before the tag, "Lead:Saw"
    // against "Saw". The second decides whether "Showcase" is let through.
    const struct
    {
        bool displaysGroups;
        bool factoryContent;
        std::vector<std::string> shown;
    } cases[] = {
        {true, false, {"Bass:Sub", "Lead:Saw"}},
        {true, true, {"Bass:Sub", "Lead:Saw", "Lead:Showcase"}},
        {false, false, {"Sub", "Saw"}},
    };
    for (const auto& c : cases)
    {
        // Both settings are written on every pass, so no case depends on what the one before it
        // left behind.
        lib.impl().tagsDescription().displaysGroups = c.displaysGroups;
        list.getOptions()[PresetBrowserPrefs::kFactoryContentCreation].set(c.factoryContent);
        // Lead's tags come first in the text; the section follows the vocabulary's order.
        list.writePCoreText("MetaCat", "Lead:Saw, Lead:Showcase, Bass:Sub");
        // Has the inspector read the text just written as well as the two options, so it comes
        // after all three.
        inspector->updateFromSelection();
        EXPECT_EQ(inspector->getTags("Categories"), c.shown)
            << "groups shown " << c.displaysGroups << ", factory content " << c.factoryContent;
    }
    // The sub-groups' order is the vocabulary's, and a tag no sub-group holds is left out.
    AM_Tags::Description& tags = lib.impl().tagsDescription();
    // The last case above left the group names switched off, and the expectations below need them.
    tags.displaysGroups = true;
    // Swapping these two entries puts Lead ahead of Bass. The assert after it pins the positions,
    // so a vocabulary with another layout stops the test here and does not give a misleading order
    // below.
    std::swap(tags.groups[2], tags.groups[3]);
    ASSERT_EQ(tags.groups[2]->name, "Lead");
    // The text names Bass first and Lead last, the reverse of the swapped vocabulary, so the
    // expected Lead, Bass can come only from the vocabulary. "Favourites:1" belongs to no
    // sub-group and disappears.
    list.writePCoreText("MetaCat", "Bass:Sub, Favourites:1, Lead:Saw");
    inspector->updateFromSelection();
    EXPECT_EQ(inspector->getTags("Categories"), (std::vector<std::string>{"Lead:Saw", "Bass:Sub"}));
}

TEST_F(PresetInspectorView, TheCategoriesSectionFollowsTheTagInspectorSetting)
{
    loadTold("Categories:\n'Bass:Sub'\n\n");
    AM_View_Header* categories = inspector->sectionHeader("Categories");
    ASSERT_NE(categories, nullptr);
    EXPECT_TRUE(categories->isVisible(false));
    // Measured while the section is shown, as the height to fall below once it is hidden.
    const float stackHeight = inspector->getContentStack()->getBounds().height;
    // The option is set before the message is sent. The message carries no value, just 0 and null,
    // so the inspector has to find the new state in the options.
    list.getOptions()[PresetBrowserPrefs::kShowTagInspector].set(false);
    inspector->receiveMessage(nullptr, kMsg_TagInspectorToggled, 0, nullptr);
    // The same header pointer is used through both toggles: the section is hidden and shown again,
    // not removed. After the rebuild below, the headers are looked up afresh.
    EXPECT_FALSE(categories->isVisible(false));
    EXPECT_LT(inspector->getContentStack()->getBounds().height, stackHeight) << "the rows below move up";
    list.getOptions()[PresetBrowserPrefs::kShowTagInspector].set(true);
    inspector->receiveMessage(nullptr, kMsg_TagInspectorToggled, 0, nullptr);
    EXPECT_TRUE(categories->isVisible(false));

    // A library without a "Categories" group has no such section.
    auto& groups = lib.impl().tagsDescription().groups;
    groups.erase(
        std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g->name == "Categories"; }),
        groups.end());
    // The sections are made from the library's groups during a rebuild, so the erased group shows
    // its effect only after this call.
    inspector->rebuild();
    EXPECT_EQ(inspector->sectionHeader("Categories"), nullptr);
    EXPECT_NE(inspector->sectionHeader("Features"), nullptr);
}

namespace
{
// The editor's text dialog: answers at once with the text and button given.
class TypedAnswer : public AM_ViewDialogService
{
public:
    // Calls done before it returns, so a test can check the outcome right after the double click.
    // The values passed in are copied and only NameText is replaced; the rest go back as they
    // came.
    void showDialog(const std::string&, const Values& values, Done done) override
    {
        Values result = values;
        result["NameText"] = answer;
        done(button, result);
    }
    std::string answer, button = "OK";
};
} // namespace

TEST_F(PresetInspectorView, ATextEntryWithTheRenameRequestRenamesTheCurrentPreset)
{
    load(u"\\Local\\Lead", 0);
    ASSERT_EQ(list.getPresetName(), "Saw");
    TypedAnswer dialog;
    // The dialog is a local of this test while the view manager belongs to the rig and outlives
    // it, so the service is taken out again after the loop.
    vm.setDialogService(&dialog);
    // An empty name and an unchanged name are both discarded with a log line, and Cancel ends
    // without one. The case that does rename comes last, because the others need the preset still
    // to be called "Saw".
    const struct
    {
        const char* typed;
        const char* button;
        std::int32_t discardedLines;
        bool renamed;
    } cases[] = {{"", "OK", 1, false},
                 {"Saw", "OK", 1, false},
                 {"Sharp Saw", "Cancel", 0, false},
                 {"Sharp Saw", "OK", 0, true}};
    for (const auto& c : cases)
    {
        // A new capture for each case, so that the line counted is this entry's and not one from
        // an earlier pass.
        TestLogCapture log;
        dialog.answer = c.typed;
        dialog.button = c.button;
        // A double click on the name row opens the entry.
        const AM_Rect name = row("Name")->getBounds();
        const vec2 at{name.x + 20.0f, name.y + name.height / 2};
        // The name label does not take the click for itself: the control found at that point is
        // the inspector, so the double click is played on it.
        ASSERT_EQ(inspector->getControlInPoint(at, false, nullptr), inspector);
        inspector->playDoubleClick(at, 0);
        EXPECT_EQ(log.countEqual("no new name given - current preset rename discarded"), c.discardedLines)
            << c.typed << " " << c.button;
        EXPECT_EQ(std::filesystem::exists(path("Local/Lead/Sharp Saw.kpz")), c.renamed)
            << c.typed << " " << c.button;
    }
    vm.setDialogService(nullptr);

    TestLogCapture log;
    // The message's data points at a number saying which field the text is for. 1 is not one the
    // inspector accepts for text input, so it logs the line and changes nothing here.
    std::int32_t other = 1;
    inspector->receiveMessage(&vm, kMsg_TextInputDone, 0, &other);
    EXPECT_EQ(log.countEqual("unsupported meta data type for text input."), 1);
}

TEST_F(PresetInspectorView, DeclaresTheSkinsPortsColoursAndSettings)
{
    ASSERT_EQ(inspector->getNumPorts(), 9);
    // Ports are addressed by index, so this order is part of what is checked. Bank is the last
    // one, at 8, and does not stand next to Author.
    const char* ports[] = {"Name",     "Path",     "Author",    "Description", "Usage",
                           "Category", "Features", "Character", "Bank"};
    for (std::int32_t i = 0; i < 9; ++i)
        EXPECT_STREQ(inspector->getPort(i)->definition->name, ports[i]);
    EXPECT_EQ(inspector->getNumColours(), 18);
    AM_View_Property records[64];
    const std::int32_t n = inspector->describeProperties(records);
    // Fifteen and four make nineteen. The settings come first, at 0 to 14, which makes records[14]
    // the last of them.
    ASSERT_EQ(n, 19) << "fifteen settings and the four resize entries";
    EXPECT_STREQ(records[0].name, "layout line height");
    EXPECT_STREQ(records[10].name, "header triangle position");
    EXPECT_STREQ(records[14].name, "content font size");
}

TEST_F(PresetInspectorView, ContentLongerThanTheViewScrollsWithTheBar)
{
    // replace(0, 0, ...) overwrites nothing and so inserts: ten one-letter lines come first and
    // the run of 400 letters follows. That is meant to be too long for a view of 120 and to fit
    // into one of 1000.
    write("Local/Notes/Long.kpz",
          preset("Description:\n'" + std::string(400, 'x').replace(0, 0, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n") +
                 "'\n\n"));
    scanFolder("Local/Notes");
    AM_Context context;
    for (const float height : {1000.0f, 120.0f})
    {
        // The size is set before the preset is loaded, so the rows are filled in for the height
        // under test.
        inspector->setLayoutSize(200.0f, height);
        load(u"\\Local\\Notes", 0);
        inspector->draw(context);
        const AM_ScrollBar& bar = inspector->getScrollBar();
        EXPECT_FLOAT_EQ(bar.contentLength, inspector->getContentStack()->getBounds().height);
        // 200 less 16 for the bar gives 184. This holds for both heights, so the strip is reserved
        // even when there is nothing to scroll.
        EXPECT_FLOAT_EQ(inspector->getContentRect().width, 184.0f) << "the bar's strip is taken off";
        // The view counts as 3 less than its height: 117 for 120 and 997 for 1000. The check after
        // it makes sure that the text really gives one case that scrolls and one that does not.
        const bool longer = bar.contentLength > height - 3.0f;
        EXPECT_EQ(longer, height == 120.0f) << bar.contentLength;
        // One notch down. The stack's top moves to -16 if the content is longer than the view and
        // otherwise stays at 0; the second draw comes before the position is read.
        inspector->mouseWheel(0, -1, 0, {50.0f, 50.0f}, false);
        inspector->draw(context);
        EXPECT_FLOAT_EQ(inspector->getContentStack()->getBounds().y, longer ? -16.0f : 0.0f)
            << "a wheel notch moves the rows by one step, content of " << bar.contentLength;
    }
}

// --- tag editing ---------------------------------------------------------------------------

namespace
{
namespace vocabulary = browserRigLibrary::TagVocabulary;

// Starts each tag test with one loaded preset that has the single tag "Bass:Sub", so that adding,
// removing and ticking all have a known starting point.
class PresetInspectorTags : public PresetInspectorView
{
protected:
    PresetInspectorTags()
    {
        write("Local/Notes/Told.kpz", preset("Categories:\n'Bass:Sub'\n\n"));
        scanFolder("Local/Notes");
        load(u"\\Local\\Notes", 0);
    }
    // Every action of the menu and its sub-menus, "+" enabled or "-" greyed, "*" ticked.
    static void collect(const AM_Menu::Menu& menu, std::vector<std::string>& out)
    {
        // Goes depth first, with a sub-menu's title in brackets ahead of its own entries. An item
        // that is neither an action nor a menu is left out, and a ticked, enabled entry reads
        // "+*Sub".
        for (const auto& item : menu.getItems())
            if (const auto* a = dynamic_cast<const AM_Menu::Action*>(item.get()))
                out.push_back(std::string((a->getFlags() & AM_Menu::Action::kDisabled) ? "-" : "+") +
                              (a->isChecked() ? "*" : "") + a->getText());
            else if (const auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get()))
            {
                out.push_back("[" + sub->getText() + "]");
                collect(*sub, out);
            }
    }
    static std::vector<std::string> entries(const AM_Menu::Menu& menu)
    {
        std::vector<std::string> out;
        collect(menu, out);
        return out;
    }
    AM_View_PresetInspector::TagMenuRequest groupRequest(const char* name)
    {
        // No tag and no text, just the group: the request that stands for a press on a section's
        // header. The group must exist, since its id is read without a check.
        return {std::nullopt, "", lib.impl().tagsDescription().findGroupByName(name)->id};
    }
};
} // namespace

TEST_F(PresetInspectorTags, AddingAndRemovingTagsWritesTheGroupsMetaParameter)
{
    const std::vector<std::string> categories = entries(inspector->buildTagMenu(groupRequest("Categories")));
    EXPECT_EQ(categories.front(), "+Create Search from Tags");
    EXPECT_NE(std::find(categories.begin(), categories.end(), "[Bass (1)]"), categories.end());
    EXPECT_NE(std::find(categories.begin(), categories.end(), "+*Sub"), categories.end());
    EXPECT_NE(std::find(categories.begin(), categories.end(), "[Lead (0)]"), categories.end());

    // An edit leaves the group pending; the inspector's next tick writes it to the engine,
    // whose text comes back through the group's port and shows on the tick after.
    const auto tick = [&](std::int32_t port, const char* parameter)
    {
        // The first update writes the pending text to the engine. Handing that text to the port
        // stands in for the engine's reply, and the second update shows it, so getTags is right
        // only after all three steps.
        inspector->updateLayout();
        const std::string text = list.readPCoreText(parameter);
        inspector->setParameterValue(port, text.c_str());
        inspector->updateLayout();
        return text;
    };
    // Saw is put after the tag already there, so the parameter carries the whole list and not only
    // the change.
    inspector->addTag(vocabulary::kSaw);
    EXPECT_EQ(tick(AM_View_PresetInspector::kPortCategory, "MetaCat"), "Bass:Sub, Lead:Saw");
    EXPECT_EQ(inspector->getTags("Categories"), (std::vector<std::string>{"Bass:Sub", "Lead:Saw"}));
    EXPECT_NE(text("Local/Notes/Told.kpz").find("Lead:Saw"), std::string::npos)
        << "the file's meta header follows";

    inspector->removeTag(vocabulary::kSub);
    EXPECT_EQ(tick(AM_View_PresetInspector::kPortCategory, "MetaCat"), "Lead:Saw");
    inspector->removeTag(vocabulary::kSaw);
    EXPECT_EQ(tick(AM_View_PresetInspector::kPortCategory, "MetaCat"), "")
        << "the last category tag leaves an empty text";
    EXPECT_TRUE(inspector->getTags("Categories").empty());

    // Each tick must name the port and the parameter of the group just edited. Arp is written in a
    // tick of its own before Mono is added, and Mono then has to join it, not replace it.
    inspector->addTag(vocabulary::kArp);
    tick(AM_View_PresetInspector::kPortFeatures, "MetaF");
    inspector->addTag(vocabulary::kMono);
    EXPECT_EQ(tick(AM_View_PresetInspector::kPortFeatures, "MetaF"), "Arp, Mono");
    inspector->addTag(vocabulary::kWarm);
    EXPECT_EQ(tick(AM_View_PresetInspector::kPortCharacter, "MetaCha"), "Warm");
    EXPECT_EQ(inspector->getTags("Character"), (std::vector<std::string>{"Warm"}));
}

TEST_F(PresetInspectorTags, ALibraryThatIsNotReadyGreysEveryEntry)
{
    lib.impl().setStatus(AM_Presets::kStatusFoldersWalked);
    // This request names a tag as well as a group, so the entries that act on a single tag are
    // checked too. Titles in brackets are skipped because they carry neither "+" nor "-".
    for (const std::string& e :
         entries(inspector->buildTagMenu({vocabulary::kSub, "Bass:Sub", groupRequest("Categories").group})))
    {
        if (e.front() == '[') continue;
        EXPECT_EQ(e.front(), '-') << e;
    }
    for (const std::string& e : entries(inspector->buildTagMenu(groupRequest("Features"))))
        EXPECT_EQ(e.front(), '-') << e;
    // Calls the edit directly, past the greyed menu, so the refusal has to come from addTag
    // itself.
    inspector->addTag(vocabulary::kArp);
    EXPECT_EQ(list.readPCoreText("MetaF"), "") << "nothing is written while the library cannot change";
}

TEST_F(PresetInspectorTags, CreateSearchFromTagsShowsTheNewSearchFolder)
{
    AM_Presets::Database::Impl& impl = lib.impl();
    // The saved searches are made only if the library has none yet, and their table with them, so
    // that the new search has somewhere to be stored.
    if (!impl.savedSearches)
    {
        impl.savedSearches = std::make_shared<AM_Presets::SavedSearches>(lib.library);
        impl.savedSearches->createTable();
    }
    // The tree needs a folder over the same saved searches, because the inspector is expected to
    // show the new search as a folder of the list.
    list.getRoot().addChild(std::make_unique<PresetSearchFolder>(
        "Saved Searches", std::shared_ptr<AM_Presets::SearchList>(impl.savedSearches), 0));
    AM_Menu::Menu menu = inspector->buildTagMenu(groupRequest("Features"));
    std::int32_t counter = 0;
    // The menu goes into an open popup before anything is dispatched, since dispatch picks the
    // action by its id.
    vm.beginPopupMenu(nullptr, {0, 0}, 0);
    menu.build(vm, 0, 37, counter);
    const auto* create = dynamic_cast<const AM_Menu::Action*>(menu.getItems().front().get());
    ASSERT_NE(create, nullptr);
    ASSERT_TRUE(menu.dispatch(create->getId()));
    const auto* shown = dynamic_cast<const PresetSearchItemFolder*>(list.getCurrentFileFolder());
    ASSERT_NE(shown, nullptr) << "the list shows the saved search";
    // The request came from Features, yet the search holds Sub, a category tag: it is made from
    // the tags the preset has and not from the group that was pressed.
    EXPECT_EQ(shown->getItem()->tagsIncluded, (std::vector<std::int64_t>{vocabulary::kSub}));
    EXPECT_EQ(shown->getItem()->searchPath, "\\Local\\Notes*");
}

TEST_F(PresetInspectorTags, WithNoUsableLibraryTheMenuStillListsTheTagsGreyed)
{
    lib.impl().setStatus(AM_Presets::kStatusOpening);
    const std::vector<std::string> categories = entries(inspector->buildTagMenu(groupRequest("Categories")));
    // "-Sub" has no "*" although the preset carries the tag, and Bass counts 0 where the ready
    // library gives 1: with the library still opening, the menu lists the vocabulary and no state
    // of the preset.
    for (const char* expected : {"-Create Search from Tags", "[Bass (0)]", "-Sub", "[Lead (0)]", "-Saw"})
        EXPECT_NE(std::find(categories.begin(), categories.end(), expected), categories.end()) << expected;
    const std::vector<std::string> features = entries(inspector->buildTagMenu(groupRequest("Features")));
    // Features has no sub-groups, so its tags stand directly in the menu with no bracketed titles.
    EXPECT_EQ(features, (std::vector<std::string>{"-Create Search from Tags", "-Arp", "-Mono"}));
}

TEST_F(PresetInspectorTags, ARightPressOnATagOrAGroupHeaderOpensItsTagMenu)
{
    const std::vector<AM_StateButton::Control*> sub = inspector->tagButtons("Categories");
    ASSERT_EQ(sub.size(), 1u);
    const std::optional<AM_View_PresetInspector::TagMenuRequest> onTag = inspector->requestFor(sub[0]);
    ASSERT_TRUE(onTag && onTag->tag);
    EXPECT_EQ(*onTag->tag, vocabulary::kSub);
    EXPECT_EQ(onTag->text, "Bass:Sub");
    EXPECT_EQ(onTag->group, groupRequest("Categories").group);
    // A header gives a request with the group filled in and the tag left empty. That difference is
    // what separates the menu of a tag from the menu of a whole section.
    const auto onHeader = inspector->requestFor(inspector->sectionHeader("Features"));
    ASSERT_TRUE(onHeader);
    EXPECT_FALSE(onHeader->tag);
    EXPECT_EQ(onHeader->group, groupRequest("Features").group);
    EXPECT_FALSE(inspector->requestFor(inspector->sectionHeader("Description"))) << "no tags there";

    // A right press on the button shows the menu; its first entry removes the tag.
    const AM_Rect b = sub[0]->getBounds();
    sub[0]->playMouseDown({b.x + 2.0f, b.y + 2.0f}, AM_Modifier::Secondary);
    // Entries count from 1, so this picks the first. On a tag that is the removal, whereas the
    // menu of a group begins with the search entry.
    vm.finishPopupMenu(1);
    // The removal leaves the group pending, and this update writes the text that is read next.
    inspector->updateLayout();
    EXPECT_EQ(list.readPCoreText("MetaCat"), "");
}
