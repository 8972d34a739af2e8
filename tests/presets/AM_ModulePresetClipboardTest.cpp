// One envelope's settings copied and pasted into the other through the editor's clipboard,
// over a real engine; plain text from elsewhere; other products' items.
#include "presets/lists/AM_ModulePresetClipboard.h"

#include <gtest/gtest.h>

#include "EngineViewInterface.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/manager/AM_PresetFileType.h"

namespace
{

// The lists are declared after rig, prefs and viewMan because they are built from them, and the
// constructor registers env1 and env2 by address with the plug-in. filter is left unregistered;
// tests that need "VCF" to have a list add it themselves. The two attack values differ, so a paste
// from one envelope into the other shows in attack().
class ModulePresetClipboardTest : public ::testing::Test
{
protected:
    ModulePresetClipboardTest()
    {
        rig.plugIn.moduleLists["ENV1"] = &env1;
        rig.plugIn.moduleLists["ENV2"] = &env2;
        rig.plugIn.set("ENV1", "Atk", 30.0f);
        rig.plugIn.set("ENV2", "Atk", 70.0f);
    }
    float attack(const char* module) { return rig.plugIn.value(module, "Atk"); }
    // Gives the engine's own state text for a module, which is also the form that plain-text
    // detection works on.
    std::string moduleText(const char* module)
    {
        std::vector<char> state;
        rig.plugIn.getStateInfo(state, module);
        return std::string(state.begin(), state.end());
    }
    // Replaces the clipboard by one item with plain text only, so detection has to go by the
    // header lines in the text.
    void clipboardText(const std::string& text)
    {
        AM_Clipboard::Item item;
        item.setString(text, kText);
        AM_Clipboard::Items items;
        items.add(std::move(item));
        viewMan.clipboard = std::move(items);
    }

    EngineRecordsGuard records;
    EngineRig rig;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList env1{viewMan, prefs, ModulePresetList::kKindModulePresets, &rig.plugIn, "ENV1", "env1"};
    CountingList env2{viewMan, prefs, ModulePresetList::kKindModulePresets, &rig.plugIn, "ENV2", "env2"};
    CountingList filter{viewMan, prefs, ModulePresetList::kKindModulePresets, &rig.plugIn, "VCF", "vcf"};
};

TEST_F(ModulePresetClipboardTest, CopiedFromOneEnvelopePastedIntoTheOtherInOneUndoStep)
{
    // The copied item is stamped with the folder name, so the refusal for "VCF" below needs the
    // filter's name to differ.
    ASSERT_NE(env1.getModuleFolderName(), filter.getModuleFolderName());
    rig.plugIn.moduleLists["VCF"] = &filter;
    ASSERT_TRUE(ModulePresetClipboard::copyModulePresetOf(viewMan, rig.plugIn, "ENV1", std::string("Slow")));
    ASSERT_TRUE(viewMan.clipboard);
    // Refers into viewMan.clipboard and is good only until the next copy replaces it.
    const AM_Clipboard::Item& item = viewMan.clipboard->items().front();
    EXPECT_EQ(item.getText(kModulePreset), item.getText(kText));
    EXPECT_EQ(item.getText(kShortModuleType), env1.getModuleFolderName());
    EXPECT_EQ(item.getText(kShortModuleName), "env1");
    EXPECT_EQ(item.getText(kPresetName), "Slow");
    EXPECT_EQ(item.getText(kProduct), "SarvoPro");
    // A failed copy leaves the clipboard as it was, which the detection below relies on.
    EXPECT_FALSE(ModulePresetClipboard::copyModulePresetOf(viewMan, rig.plugIn, "NoSuchModule", std::nullopt));

    EXPECT_EQ(ModulePresetClipboard::detectModulePresetText(viewMan), env1.getModuleFolderName());
    EXPECT_TRUE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "ENV2"));
    EXPECT_FALSE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "VCF"));
    EXPECT_FALSE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "NoSuchModule"));

    // The result is the preset's name and not a plain success flag: "Slow" here, an empty string
    // for an item without a name, and no value when nothing could be pasted.
    EXPECT_EQ(ModulePresetClipboard::pasteModulePresetText(viewMan, rig.plugIn, "ENV2", true), "Slow");
    EXPECT_FLOAT_EQ(attack("ENV2"), 30.0f);
    EXPECT_FLOAT_EQ(attack("ENV1"), 30.0f);
    EXPECT_FALSE(rig.plugIn.republishedModules.empty()) << "host and editor hear of the new values";
    ASSERT_EQ(viewMan.undoChain.size(), 1u);
    viewMan.undo();
    EXPECT_FLOAT_EQ(attack("ENV2"), 70.0f);
    EXPECT_FLOAT_EQ(attack("ENV1"), 30.0f);

    // Without the undo flag nothing joins the history; an item without a name gives an empty one.
    ASSERT_TRUE(ModulePresetClipboard::copyModulePreset(env1, std::nullopt));
    EXPECT_EQ(ModulePresetClipboard::pasteModulePresetText(viewMan, rig.plugIn, "ENV2", false), "");
    // undo() above took the first paste off the chain, so an empty chain proves that this paste
    // added nothing.
    EXPECT_TRUE(viewMan.undoChain.empty());
    EXPECT_FLOAT_EQ(attack("ENV2"), 30.0f);
}

TEST_F(ModulePresetClipboardTest, AnotherProductsItemIsNotOffered)
{
    // One of the two names differs in each round, and either alone is enough for a refusal.
    for (const auto& [product, plugIn] : {std::pair{"Brindle", "SarvoPro"}, std::pair{"SarvoPro", "Brindle"}})
    {
        // Copied while the view still reports SarvoPro, so the item carries that product; the last
        // line of the loop restores the names for the next round.
        ASSERT_TRUE(ModulePresetClipboard::copyModulePreset(env1, std::nullopt));
        viewMan.info.mainProduct = product;
        viewMan.info.subProduct = plugIn;
        EXPECT_FALSE(ModulePresetClipboard::detectModulePresetText(viewMan)) << product << "/" << plugIn;
        EXPECT_FALSE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "ENV2"));
        viewMan.info.mainProduct = viewMan.info.subProduct = "SarvoPro";
    }
    // An item whose module preset is only promised is passed over, whatever else it offers.
    AM_Clipboard::Item promised;
    // The item also offers complete plain text that would be accepted on its own. Its promised
    // module preset still rules it out, so there is no fallback to the text.
    promised.setPromise([](const AM_Clipboard::Item&, const AM_Clipboard::WidePath&) { return std::nullopt; },
                        kModulePreset);
    promised.setString(moduleText("ENV1"), kText);
    AM_Clipboard::Items items;
    items.add(std::move(promised));
    viewMan.clipboard = std::move(items);
    EXPECT_FALSE(ModulePresetClipboard::detectModulePresetText(viewMan));
    viewMan.clipboard.reset();
    EXPECT_FALSE(ModulePresetClipboard::detectModulePresetText(viewMan));
    EXPECT_FALSE(ModulePresetClipboard::pasteModulePresetText(viewMan, rig.plugIn, "ENV2", true));
}

TEST_F(ModulePresetClipboardTest, PlainTextWithTheHeaderLinesIsOffered)
{
    const std::string text = moduleText("ENV1");
    // The replacements below search for this exact header; without it find() would return npos and
    // replace() would throw.
    ASSERT_NE(text.find("#AM=Sarvo Pro\n"), std::string::npos);
    ASSERT_NE(text.find("#cm="), std::string::npos);
    std::string module, product;
    ASSERT_TRUE(AM_Parser::scanHeaderKeys(text, module, product));
    clipboardText(text);
    EXPECT_EQ(ModulePresetClipboard::detectModulePresetText(viewMan), module) << "the module its header names";
    EXPECT_TRUE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "ENV2")) << "offered to either envelope";
    rig.plugIn.moduleLists["VCF"] = &filter;
    EXPECT_FALSE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "VCF"));
    // Plain text brings no preset name entry, hence the empty string.
    EXPECT_EQ(ModulePresetClipboard::pasteModulePresetText(viewMan, rig.plugIn, "ENV2", false), "");
    EXPECT_FLOAT_EQ(attack("ENV2"), 30.0f);

    // Earlier releases wrote the sub-name without its blank: still this product's text.
    std::string earlier = text;
    // 13 is the length of "#AM=Sarvo Pro", blank included, so only the header's value changes and
    // the rest of the text stays.
    earlier.replace(earlier.find("#AM=Sarvo Pro"), 13, "#AM=SarvoPro");
    clipboardText(earlier);
    EXPECT_EQ(ModulePresetClipboard::detectModulePresetText(viewMan), module) << "the unspaced header";

    // The same text of another product is ignored, unless this product reads that one's presets.
    std::string foreign = text;
    foreign.replace(foreign.find("#AM=Sarvo Pro"), 13, "#AM=Brindle");
    clipboardText(foreign);
    EXPECT_FALSE(ModulePresetClipboard::detectModulePresetText(viewMan));
    EXPECT_FALSE(ModulePresetClipboard::pasteModulePresetText(viewMan, rig.plugIn, "ENV2", false));
    viewMan.info.mainProduct = "Brindle";
    // The 11 characters of "#AM=Brindle" are swapped out. With Brindle as main product a PulsArd
    // header is accepted, whereas under SarvoPro the Brindle header was not.
    foreign.replace(foreign.find("#AM=Brindle"), 11, "#AM=PulsArd");
    clipboardText(foreign);
    EXPECT_EQ(ModulePresetClipboard::detectModulePresetText(viewMan), module);
    clipboardText("just words");
    EXPECT_FALSE(ModulePresetClipboard::detectModulePresetText(viewMan));
}

TEST_F(ModulePresetClipboardTest, EnvelopeFolderNameHasNoTrailingBlankAndTheOldStampStillFits)
{
    EXPECT_EQ(env1.getModuleFolderName(), "Envelope");
    EXPECT_EQ(env2.getModuleFolderName(), "Envelope");

    // An item an earlier release stamped with "Envelope " (blank kept before the number).
    ASSERT_TRUE(ModulePresetClipboard::copyModulePreset(env1, std::string("Slow")));
    AM_Clipboard::Item old;
    // Copies the formats other than the type stamp, which is then set by hand, so the item differs
    // from a current one in that stamp alone. The loop reads from the clipboard's own item, so the
    // clipboard may be replaced only after it.
    for (const AM_Clipboard::Entry& e : viewMan.clipboard->items().front().entries())
        if (e.formatKey != kShortModuleType) old.addEntry(e);
    old.setString("Envelope ", kShortModuleType);
    AM_Clipboard::Items items;
    items.add(std::move(old));
    viewMan.clipboard = std::move(items);
    EXPECT_TRUE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "ENV2"));
    EXPECT_FALSE(ModulePresetClipboard::canPasteModulePreset(viewMan, rig.plugIn, "VCF"));
    // 0 means the item fits the list; "Envelope " has to match "Envelope" in spite of the blank.
    EXPECT_EQ(AM_Presets::checkCompatibility(viewMan.clipboard->items().front(), env2), 0);
    EXPECT_NE(AM_Presets::checkCompatibility(viewMan.clipboard->items().front(), filter), 0);
    EXPECT_EQ(ModulePresetClipboard::pasteModulePresetText(viewMan, rig.plugIn, "ENV2", false), "Slow");
    EXPECT_FLOAT_EQ(attack("ENV2"), 30.0f);
}

} // namespace
