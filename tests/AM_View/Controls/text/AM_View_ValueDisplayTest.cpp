// The value display: its four text formats over engine parameters, the poll of the editor
// timer that redraws only a changed value and skips a hidden display, the "DisplayValue"
// graphic's position, and its skin properties in and out.

#include "AM_View/Controls/text/AM_View_ValueDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/WrittenText.h"

namespace
{
// The engine's interface, with values the test sets standing in for the engine's own.
class ValueDisplayScriptedInterface : public EngineViewInterface
{
public:
    using EngineViewInterface::EngineViewInterface;
    // A scripted value wins over the engine's, and a position missing from the map falls through
    // to the engine. A test can therefore pin one parameter and leave the rest running normally.
    float getParameterValue(std::int32_t position, bool automatable) override
    {
        // Counted before the lookup, so scripted and engine reads both register. An unchanged
        // count then proves that nothing called this method.
        ++reads;
        const auto found = values.find(position);
        return found != values.end() ? found->second
                                     : EngineViewInterface::getParameterValue(position, automatable);
    }
    // A record the test gives a parameter in place of the engine's (alternative units).
    const AM_ParamInfo* getParamInfo(std::int32_t position, bool automatable) override
    {
        // The returned pointer refers to the entry inside the map. Map entries stay where they are
        // when others are added, so it holds until that entry is erased or the rig ends.
        const auto found = infos.find(position);
        return found != infos.end() ? &found->second : EngineViewInterface::getParamInfo(position, automatable);
    }
    std::map<std::int32_t, float> values;
    std::map<std::int32_t, AM_ParamInfo> infos;
    std::int32_t reads = 0;
};

// Member order matters: the interface is built on the engine and the view manager on the
// interface, so each must be declared after what it uses. Destruction runs the other way, and the
// records guard goes last.
struct ValueDisplayRig
{
    InstanceRecordsGuard records;
    EngagedEngine engine;
    ValueDisplayScriptedInterface viewInterface{engine};
    RecordingViewMan viewMan{&viewInterface};

    // Controls are created by type name, so the types have to be registered before the first call
    // of make().
    ValueDisplayRig() { viewMan.registerControlTypesAndColours(); }
    // With a null module the display is added and shown but left unconnected, and info keeps its
    // earlier value. Tests use that to connect a record of their own or to set properties before
    // connecting.
    AM_View_ValueDisplay* make(const char* module, const char* parameter)
    {
        auto* display = dynamic_cast<AM_View_ValueDisplay*>(viewMan.createControl("ValueDisplay"));
        EXPECT_NE(display, nullptr);
        viewMan.addControl(display, 0);
        // The timer skips a hidden display, so the polling tests depend on the display being made
        // visible here.
        display->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        if (module)
        {
            info = viewInterface.findParameter(module, parameter);
            EXPECT_NE(info, nullptr);
            EXPECT_TRUE(display->connectParameterPort(AM_View_ValueDisplay::kValuePort, info));
        }
        return display;
    }
    // The record of the parameter make() last looked up, null until then. Its ParamID is the key
    // for scripting a value in viewInterface.values.
    const AM_ParamInfo* info = nullptr;
};

std::string valueDisplaySkinText(AM_ViewControl& control)
{
    return writtenText([&](std::FILE* file) { control.outputProperties(file); });
}
} // namespace

TEST(ViewValueDisplay, RegistersWithItsSizeNameAndSlots)
{
    ValueDisplayRig rig;
    AM_View_ValueDisplay* display = rig.make(nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getBounds().width, 64.0f);
    EXPECT_EQ(display->getBounds().height, 12.0f);
    // A search limited to position 0 makes this a prefix check, so whatever follows the space in
    // the name is left open.
    EXPECT_EQ(std::string(display->getName()).rfind("ValueDisplay ", 0), 0u);
    EXPECT_STREQ(display->getColourSlotName(2), "Text");
    EXPECT_STREQ(display->getGraphicSlotName(1), "DisplayValue");
    EXPECT_TRUE(display->valueText().empty());
}

struct ValueDisplaySecondsCase
{
    // The raw parameter value, read as seconds only because the test selects that format.
    float value;
    // Applied to the number after the unit is chosen: 0.25 with 0 decimals becomes 250
    // milliseconds and shows as "250ms", not as a rounded 0.
    std::int32_t decimals;
    const char* shown;
};

class ValueDisplaySeconds : public ::testing::TestWithParam<ValueDisplaySecondsCase>
{
};

// Below one second the value shows in milliseconds, with no space before the unit.
TEST_P(ValueDisplaySeconds, SwitchesToMillisecondsBelowOneSecond)
{
    ValueDisplayRig rig;
    AM_View_ValueDisplay* display = rig.make("VCF", "Cutoff");
    ASSERT_NE(display, nullptr);
    display->setProperty("Text Format", 0, "Seconds");
    display->setProperty("Decimal Places", 0, std::to_string(GetParam().decimals).c_str());
    // The value is scripted after the properties are set and no timer tick follows, so valueText()
    // has to fetch the current value itself rather than show the last polled one.
    rig.viewInterface.values[rig.info->ParamID] = GetParam().value;
    EXPECT_EQ(display->valueText(), GetParam().shown);
}

// 0.999 and 1.0 sit on either side of the switch, and exactly one second already counts as
// seconds.
INSTANTIATE_TEST_SUITE_P(Values, ValueDisplaySeconds,
                         ::testing::Values(ValueDisplaySecondsCase{0.999f, 0, "999ms"},
                                           ValueDisplaySecondsCase{1.0f, 0, "1s"},
                                           ValueDisplaySecondsCase{0.25f, 0, "250ms"},
                                           ValueDisplaySecondsCase{2.5f, 1, "2.5s"}));

// "None" is the number alone; "Generic" the engine's display text; a name outside the four
// formats is "None".
TEST(ViewValueDisplay, TheNumberAndTheEnginesDisplayText)
{
    ValueDisplayRig rig;
    AM_View_ValueDisplay* display = rig.make("VCF", "Cutoff");
    ASSERT_NE(display, nullptr);
    // Set in the engine rather than in the scripted map, because getParameterDisplay is not
    // overridden by the scripted interface. With the map empty, the plain number comes from the
    // engine too.
    rig.engine.setParameterValue(rig.info->ParamID, 100.0f, false);
    display->setProperty("Decimal Places", 0, "2");
    EXPECT_EQ(display->valueText(), "100.00");
    display->setProperty("Text Format", 0, "Generic");
    AM_View_Interface::ValueString expected;
    rig.viewInterface.getParameterDisplay(expected, rig.info->ParamID, 0);
    EXPECT_EQ(display->valueText(), AM_ValueToString::formatValueString(expected));
    // Two empty strings would pass the comparison above, so the text must also be shown to exist.
    EXPECT_FALSE(display->valueText().empty());
    // The format's name in skins is spelled "Alterantive", so this ordinary spelling is an unknown
    // name. Starting from "Generic" shows that an unknown name resets the format instead of
    // leaving it alone.
    display->setProperty("Text Format", 0, "Alternative");
    EXPECT_EQ(display->getTextFormat(), AM_View_ValueDisplay::kFormatNone);
}

// A text parameter forces "Generic" at connection and shows its text whatever the format.
TEST(ViewValueDisplay, ATextParameterAlwaysShowsItsText)
{
    ValueDisplayRig rig;
    auto* display = dynamic_cast<AM_View_ValueDisplay*>(rig.viewMan.createControl("ValueDisplay"));
    ASSERT_NE(display, nullptr);
    rig.viewMan.addControl(display, 0);
    // Set before connecting, so that the check for "Generic" below can only pass if the connection
    // overrides it.
    display->setProperty("Text Format", 0, "Seconds");
    const AM_ParamInfo* author = rig.viewInterface.findParameter("PCore", "MetaA");
    ASSERT_NE(author, nullptr);
    rig.engine.setParameterValueComplex(author->ParamID, "Ada", 0);
    ASSERT_TRUE(display->connectParameterPort(AM_View_ValueDisplay::kValuePort, author));
    EXPECT_EQ(display->getTextFormat(), AM_View_ValueDisplay::kFormatGeneric);
    // Changing the format after connection must not matter either: the kind of parameter decides
    // here, not the stored format.
    display->setTextFormat(AM_View_ValueDisplay::kFormatNone);
    EXPECT_EQ(display->valueText(), "Ada");
}

// The timer redraws a changed value once and an unchanged one never; a hidden display does
// not read the engine at all.
TEST(ViewValueDisplay, TheTimerRedrawsOnlyAChangedValueOfAVisibleDisplay)
{
    ValueDisplayRig rig;
    AM_View_ValueDisplay* display = rig.make("VCF", "Cutoff");
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->hasTimer());
    EXPECT_EQ(display->getLastValue(), rig.info->defaultValue);
    // Scripting exactly the stored last value guarantees that the first tick sees no change.
    rig.viewInterface.values[rig.info->ParamID] = rig.info->defaultValue;
    // Redraws are compared with this baseline, since setting up the display may already have
    // caused some.
    const std::int32_t before = display->getRedrawCount();
    display->timerTick();
    EXPECT_EQ(display->getRedrawCount(), before);
    rig.viewInterface.values[rig.info->ParamID] = 42.0f;
    display->timerTick();
    // The first tick stores 42 and redraws; this one finds 42 again, so the total rises by one,
    // not two.
    display->timerTick();
    EXPECT_EQ(display->getRedrawCount(), before + 1);
    EXPECT_EQ(display->getLastValue(), 42.0f);

    display->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    // 43 differs from the stored 42, so a poll that wrongly ran would show in both the read count
    // and the last value.
    rig.viewInterface.values[rig.info->ParamID] = 43.0f;
    const std::int32_t reads = rig.viewInterface.reads;
    display->timerTick();
    EXPECT_EQ(rig.viewInterface.reads, reads);
    EXPECT_EQ(display->getLastValue(), 42.0f);
}

TEST(ViewValueDisplay, TheGraphicPositionIsTheValuesShareOfTheRangeAndZeroForAnEmptyOne)
{
    ValueDisplayRig rig;
    AM_View_ValueDisplay* display = rig.make("VCF", "Cutoff");
    ASSERT_NE(display, nullptr);
    // A quarter of the way up whatever range the parameter has: for 20 to 220 this gives 70, and
    // (70 - 20) / 200 is 0.25.
    rig.viewInterface.values[rig.info->ParamID] =
        rig.info->minValue + 0.25f * (rig.info->maxValue - rig.info->minValue);
    display->timerTick();
    EXPECT_NEAR(display->graphicPosition(), 0.25f, 1e-5f);

    AM_ParamInfo flat = *rig.info;
    // With equal ends the share would be a division by zero, so the expected position is a plain
    // 0.
    flat.maxValue = flat.minValue;
    AM_View_ValueDisplay* second = rig.make(nullptr, nullptr);
    second->connectParameterPort(AM_View_ValueDisplay::kValuePort, &flat);
    EXPECT_EQ(second->graphicPosition(), 0.0f);
}

// "Alt Format" from a skin is replaced by the parameter's first alternative unit at
// connection, and written back; a name that is no unit changes nothing.
TEST(ViewValueDisplay, AlternativeUnitsFromSkinAndParameter)
{
    ValueDisplayRig rig;
    auto* display = dynamic_cast<AM_View_ValueDisplay*>(rig.viewMan.createControl("ValueDisplay"));
    ASSERT_NE(display, nullptr);
    rig.viewMan.addControl(display, 0);
    display->setProperty("Alt Format", 0, "no such unit");
    EXPECT_FALSE(display->isAltUnitSet());
    display->setProperty("Alt Format", 0, getUnitName(kUnit_Decibel));
    EXPECT_TRUE(display->isAltUnitSet());
    EXPECT_EQ(display->getAltUnit(), kUnit_Decibel);
    // This spelling is the format's stored name. It must match letter for letter here and in the
    // written skin checked below.
    display->setProperty("Text Format", 0, "Alterantive");

    // Working on a copy adds units for this display without altering the engine's own record.
    AM_ParamInfo info = *rig.viewInterface.findParameter("VCF", "Cutoff");
    info.numDisplayVariants = 2;
    info.displayVariants[0] = kUnit_Percent;
    info.displayVariants[1] = kUnit_Hertz;
    ASSERT_TRUE(display->connectParameterPort(AM_View_ValueDisplay::kValuePort, &info));
    EXPECT_TRUE(display->isAltUnitSet());
    EXPECT_EQ(display->getAltUnit(), kUnit_Percent);
    const std::string written = valueDisplaySkinText(*display);
    EXPECT_NE(
        written.find(std::string("name='Alt Format' id='1' value='") + getUnitName(kUnit_Percent) + "'"),
        std::string::npos)
        << written;
    EXPECT_NE(written.find("name='Text Format' id='0' value='Alterantive'"), std::string::npos) << written;

    // Without alternative units the format logs and falls back to the display text.
    AM_View_ValueDisplay* plain = rig.make(nullptr, nullptr);
    plain->setTextFormat(AM_View_ValueDisplay::kFormatAlternative);
    ASSERT_TRUE(plain->connectParameterPort(AM_View_ValueDisplay::kValuePort,
                                            rig.viewInterface.findParameter("VCF", "Cutoff")));
    EXPECT_FALSE(plain->isAltUnitSet());
    AM_View_Interface::ValueString expected;
    // The position comes from the display's port, because this display was connected by hand and
    // rig.info was not filled in.
    rig.viewInterface.getParameterDisplay(expected, plain->getPort(0)->parameter, 0);
    EXPECT_EQ(plain->valueText(), AM_ValueToString::formatValueString(expected));
}

// The context menu's "Alt. Format" submenu lists the parameter's alternative units in
// ascending order, ticks the one in use, follows the font entries (the menu model is
// appended when the table runs), and choosing a unit through the popup table makes it
// the display's unit.
TEST(ViewValueDisplay, AltFormatSubmenuChoosesTheUnit)
{
    ValueDisplayRig rig;
    AM_View_ValueDisplay* display = rig.make(nullptr, nullptr);
    display->setTextFormat(AM_View_ValueDisplay::kFormatAlternative);
    AM_ParamInfo info = *rig.viewInterface.findParameter("VCF", "Cutoff");
    info.numDisplayVariants = 2;
    info.displayVariants[0] = kUnit_Hertz;
    info.displayVariants[1] = kUnit_Percent;
    // The changed record is also installed in the interface, so a lookup by position finds the
    // same two units as the record passed to the connection.
    rig.viewInterface.infos[info.ParamID] = info;
    ASSERT_TRUE(display->connectParameterPort(AM_View_ValueDisplay::kValuePort, &info));
    // Taking the smaller and larger unit keeps the expected order independent of how the units are
    // numbered and of their order in the record.
    const std::int32_t first = std::min<std::int32_t>(kUnit_Hertz, kUnit_Percent);
    const std::int32_t second = std::max<std::int32_t>(kUnit_Hertz, kUnit_Percent);
    ASSERT_EQ(display->getAltUnit(), first);

    ASSERT_TRUE(display->buildEditMenu(vec2{2, 2}, true));
    std::int32_t subEntry = -1;
    std::int32_t fontSizeEntry = -1;
    std::vector<std::int32_t> unitEntries;
    // Menu entries are numbered from 1, so the count itself is a valid index.
    for (std::int32_t i = 1; i <= rig.viewMan.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = rig.viewMan.getMenuEntry(i);
        if (!e || !e->text) continue;
        if ((e->flags & AM_MenuEntry::kSubMenu) && std::string(e->text) == "Font Size") fontSizeEntry = i;
        if ((e->flags & AM_MenuEntry::kSubMenu) && std::string(e->text) == "Alt. Format") subEntry = i;
        else if (subEntry >= 0 && e->parentMenu() == rig.viewMan.getMenuEntry(subEntry)->id)
            unitEntries.push_back(i);
    }
    ASSERT_GE(subEntry, 0) << "no \"Alt. Format\" submenu";
    ASSERT_GT(fontSizeEntry, 0) << "no font entries";
    EXPECT_LT(fontSizeEntry, subEntry) << "the submenu follows the font entries";
    EXPECT_TRUE(rig.viewMan.getMenuEntry(subEntry - 1)->isSeparator())
        << "a separator opens the model's part";
    ASSERT_EQ(unitEntries.size(), 2u);
    const AM_MenuEntry* firstEntry = rig.viewMan.getMenuEntry(unitEntries[0]);
    const AM_MenuEntry* secondEntry = rig.viewMan.getMenuEntry(unitEntries[1]);
    EXPECT_STREQ(firstEntry->text, getUnitName(first));
    EXPECT_STREQ(secondEntry->text, getUnitName(second));
    EXPECT_TRUE(firstEntry->flags & AM_Menu::Action::kChecked);
    EXPECT_FALSE(secondEntry->flags & AM_Menu::Action::kChecked);
    // The unit not in use must still be checkable, which separates an unticked choice from an
    // entry that cannot carry a tick.
    EXPECT_TRUE(secondEntry->flags & AM_Menu::Action::kCheckable);

    // Takes the same entry number the loop collected and stands for the user's choice. Picking the
    // unticked unit makes the change from first to second visible.
    rig.viewMan.finishPopupMenu(unitEntries[1]);
    EXPECT_TRUE(display->isAltUnitSet());
    EXPECT_EQ(display->getAltUnit(), second);
    EXPECT_FALSE(rig.viewMan.isMenuOpen());
}
