// The preset inspector over a small real library: what it shows of the loaded preset's
// meta data and of a selection of several presets.
#include "AM_View/Controls/AM_View_PresetInspector.h"

#include <gtest/gtest.h>

#include "tests/AM_View/Controls/PresetBrowserRig.h"

namespace
{
class PresetInspectorView : public PresetBrowserRig
{
protected:
    PresetInspectorView()
    {
        inspector = new AM_View_PresetInspector(&vm, {0, 0, 200, 400});
        vm.getSkinRoot()->addChildControl(inspector, 0xFFFFFFFFu, false);
    }
    void load(const char16_t* folder, std::int32_t index)
    {
        list.showFolder(at(folder), false);
        list.loadItem(*list.getItemList().at(static_cast<std::size_t>(index)));
        inspector->updateFromSelection();
    }
    AM_View_PresetInspector* inspector = nullptr;
};
} // namespace

TEST_F(PresetInspectorView, ShowsAuthorBankDescriptionLinesAndTags)
{
    write("Local/Notes/Told.kpz",
          preset("Author:\n'Cy'\n\nBank:\n'Leads'\n\nDescription:\n'one\ntwo\nthree'\n\nCategories:\n'Bass:Sub'\n\n"));
    scanFolder("Local/Notes");
    load(u"\\Local\\Notes", 0);
    ASSERT_EQ(inspector->getNameText(), "Told");
    EXPECT_TRUE(inspector->showsAuthorAndBank());
    EXPECT_EQ(inspector->getAuthorText(), "by Cy");
    EXPECT_EQ(inspector->getBankText(), "in Leads");
    EXPECT_EQ(inspector->getDescriptionLines().size(), 3u);
    EXPECT_FLOAT_EQ(inspector->getDescriptionHeight(), 48.0f);
    EXPECT_EQ(inspector->getTags("Categories"), (std::vector<std::string>{"Bass:Sub"}));

    load(u"\\Local\\Lead", 0);
    EXPECT_EQ(inspector->getNameText(), "Saw");
    EXPECT_EQ(inspector->getAuthorText(), "by [no Author]");
    EXPECT_EQ(inspector->getBankText(), "in Pads");
}

TEST_F(PresetInspectorView, SeveralSelectedPresetsShowMultipleSelection)
{
    load(u"\\Local\\Bass", 0);
    list.addToSelection(list.getItemList().at(1), false);
    inspector->updateFromSelection();
    EXPECT_EQ(inspector->getNameText(), "[Multiple Selection]");
    EXPECT_EQ(inspector->getPathText(), "");
    EXPECT_FALSE(inspector->showsAuthorAndBank());
}
