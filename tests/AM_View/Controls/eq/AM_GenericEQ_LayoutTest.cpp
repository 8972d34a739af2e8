// The generic EQ view's band layouts built from the mode parameter's texts, the fallback,
// the filter kinds that follow a Filter Type value, and the vowel formant presets.

#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/LogCapture.h"

namespace
{
// Stands in for the view: a mode parameter of kind 0 whose values display as the given
// texts, and a record of every value sent to a port.
class EqLayoutHost : public AM_GenericEQ_Layout::Host
{
public:
    bool holdsEqDescription() override { return description; }
    // Calls markReady as part of applying, which is what brings the layout to state 2 when no
    // configuration list is built. Needs the layout pointer to be set.
    void applyEqDescription() override
    {
        ++descriptionApplied;
        layout->markReady();
    }
    bool modeParameter(AM_GenericEQ_Layout::ModeParameter& out) override
    {
        // Until setModes is called the host behaves like a view whose ports have not arrived yet.
        if (!hasMode) return false;
        out = mode;
        return true;
    }
    std::string modeDisplayText(float value) override
    {
        // Texts are stored from index 0 while mode values start at the minimum: with minimum 3,
        // value 4 shows texts[1]. A value past the last text shows "?".
        const auto i = static_cast<std::size_t>(value - mode.minimum);
        return i < texts.size() ? texts[i] : "?";
    }
    // Kept as a list in sending order, so a test can check both the sequence and repeated sends to
    // one port.
    void sendPortValue(std::int32_t port, float value) override { sent.emplace_back(port, value); }
    void invalidate() override { ++redraws; }

    void setModes(std::vector<std::string> names, float minimum, float defaultValue)
    {
        texts = std::move(names);
        hasMode = true;
        mode.kind = 0;
        mode.minimum = minimum;
        // The maximum is inclusive: three names from 3 give 3 .. 5. The count is read from texts
        // because names has already been moved from.
        mode.maximum = minimum + static_cast<float>(texts.size()) - 1;
        mode.defaultValue = defaultValue;
    }

    // Not owned; EqLayoutRig points it at its own layout.
    AM_GenericEQ_Layout* layout = nullptr;
    bool description = false;
    int descriptionApplied = 0;
    bool hasMode = false;
    AM_GenericEQ_Layout::ModeParameter mode;
    std::vector<std::string> texts;
    std::vector<std::pair<std::int32_t, float>> sent;
    int redraws = 0;
};

// Ties host and layout to each other. The host is declared first because the layout is constructed
// with a reference to it; members are destroyed in reverse, so the host also outlives the layout.
struct EqLayoutRig
{
    EqLayoutRig() { host.layout = &layout; }
    std::vector<std::int32_t> kinds() const
    {
        // filterKinds has room for more bands than a layout may use, so only the first bandCount
        // entries are compared.
        return {layout.filterKinds.begin(), layout.filterKinds.begin() + layout.bandCount};
    }
    EqLayoutHost host;
    AM_GenericEQ_Layout layout{host};
};

// The kinds expected from the fallback layout.
const std::vector<std::int32_t> kSixBand{LowShelf, Peak, Peak, Peak, Peak, HighShelf};
} // namespace

TEST(GenericEQLayout, ModeTextsGiveConfigurationsAndSelectingPicksTheirKinds)
{
    EqLayoutRig rig;
    // The minimum of 3 keeps mode values and list indices apart: a lookup by index instead of
    // modeId would fail here.
    rig.host.setModes({"4 Peaks", "LS-Peak-Peak-HS", "LS-P-P-P-P-HS"}, 3, 3);
    rig.layout.initFilterConfigurations();
    ASSERT_EQ(rig.layout.layoutState, 2);
    ASSERT_EQ(rig.layout.configurations().size(), 3u);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(rig.layout.configurations()[static_cast<std::size_t>(i)]->modeId, 3 + i);
    // The parameter's default chose the first layout.
    EXPECT_EQ(rig.layout.currentMode, 3);
    EXPECT_EQ(rig.kinds(), (std::vector<std::int32_t>{Peak, Peak, Peak, Peak}));

    rig.layout.selectFilterMode(4);
    EXPECT_EQ(rig.kinds(), (std::vector<std::int32_t>{LowShelf, Peak, Peak, HighShelf}));
    EXPECT_FALSE(rig.layout.gainless);
    EXPECT_FALSE(rig.layout.bandpassMenu);
    EXPECT_FALSE(rig.layout.offersFormantPresets());
}

TEST(GenericEQLayout, ModesWithoutConfigurationFallBackToSixBands)
{
    EqLayoutRig rig;
    rig.host.setModes({"LP-BP-BP-HP", "4 peaks"}, 0, 0);
    TestLogCapture log;
    // "LP-BP-BP-HP" gets a configuration and is selected as the default, which makes the layout
    // gainless. That gives the fallback below something to reset.
    rig.layout.initFilterConfigurations();
    // Names compare with their letter case: "4 peaks" matches nothing.
    EXPECT_EQ(rig.layout.configurations().size(), 1u);
    EXPECT_EQ(log.countEqual("Error: no configuration found for mode: 4 peaks."), 1);
    EXPECT_TRUE(rig.layout.gainless);

    // -1 is also the initial value of currentMode, so it counts as a change here only because
    // another mode was selected before.
    for (std::int32_t mode : {1, -1})
    {
        SCOPED_TRACE(mode);
        rig.layout.selectFilterMode(mode);
        EXPECT_EQ(rig.kinds(), kSixBand);
        EXPECT_FALSE(rig.layout.gainless);
        // The requested mode is stored even though the fallback is drawn. This is what lets a
        // repeated request be recognised and ignored.
        EXPECT_EQ(rig.layout.currentMode, mode);
        EXPECT_EQ(log.countEqual("no matching filter configuration found for mode: " + std::to_string(mode) +
                                 ". will use 6 band as fallback"),
                  1);
    }
    // Selecting the same mode again does nothing.
    rig.layout.selectFilterMode(-1);
    EXPECT_EQ(log.countContaining("no matching filter configuration found for mode: -1"), 1);
}

TEST(GenericEQLayout, RequestsWaitForTheModeParameterAndDescriptionsTakeOver)
{
    {
        EqLayoutRig rig;
        TestLogCapture log;
        // Without a mode parameter the request is not lost: it is kept in pendingMode and the
        // state becomes 1, while currentMode stays at -1.
        rig.layout.selectFilterMode(2);
        EXPECT_EQ(log.countEqual("no ports yet?"), 1);
        EXPECT_EQ(rig.layout.layoutState, 1);
        EXPECT_EQ(rig.layout.pendingMode, 2);
        EXPECT_EQ(rig.layout.currentMode, -1);
    }
    {
        // A pending request is served once the list is built.
        EqLayoutRig rig;
        rig.host.setModes({"4 Peaks", "LP-BP-BP-HP", "4 Bandpasses"}, 0, 0);
        // The parameter's default is 0, so ending up in mode 2 shows that a pending request wins
        // over the default.
        rig.layout.pendingMode = 2;
        rig.layout.initFilterConfigurations();
        EXPECT_EQ(rig.layout.currentMode, 2);
        EXPECT_EQ(rig.kinds(), (std::vector<std::int32_t>{BandPass, BandPass, BandPass, BandPass}));
        EXPECT_TRUE(rig.layout.offersFormantPresets());
        rig.layout.selectFilterMode(0); // "4 Peaks" in the same list: four bands, no bandpasses
        EXPECT_FALSE(rig.layout.offersFormantPresets());
    }
    {
        EqLayoutRig rig;
        rig.host.setModes({"4 Peaks"}, 0, 0);
        // The mode text would match a configuration, but a held description takes precedence and
        // the list stays empty.
        rig.host.description = true;
        rig.layout.initFilterConfigurations();
        EXPECT_EQ(rig.host.descriptionApplied, 1);
        EXPECT_EQ(rig.layout.layoutState, 2);
        EXPECT_TRUE(rig.layout.configurations().empty());
    }
    {
        // A mode parameter of another kind builds no list; its modes use the fallback.
        EqLayoutRig rig;
        rig.host.setModes({"4 Peaks"}, 0, 0);
        rig.host.mode.kind = 1;
        rig.layout.initFilterConfigurations();
        EXPECT_TRUE(rig.layout.configurations().empty());
        // The six bands are set up even though no mode has been selected.
        EXPECT_EQ(rig.layout.currentMode, -1);
        EXPECT_EQ(rig.kinds(), kSixBand);
    }
}

TEST(GenericEQLayout, EveryValueOfALongModeListGetsItsConfiguration)
{
    EqLayoutRig rig;
    std::vector<std::string> names(12, "4 Peaks");
    // Only the last entry differs, so the kinds below can come from value 11 alone. The repeated
    // names still get a configuration each.
    names[11] = "LP-BP-BP-HP";
    rig.host.setModes(names, 0, 0);
    rig.layout.initFilterConfigurations();
    ASSERT_EQ(rig.layout.configurations().size(), 12u);
    rig.layout.selectFilterMode(11);
    EXPECT_EQ(rig.kinds(), (std::vector<std::int32_t>{LowPass, BandPass, BandPass, HighPass}));
}

// The limit counts bytes. In the first case the two-byte character takes bytes 31 and 32, so the
// cut drops it whole and 30 bytes remain. After 29 letters the same character ends exactly at byte
// 31 and is kept.
TEST(GenericEQLayout, ModeNamesAreCutAtAWholeCharacter)
{
    const std::string name = std::string(30, 'a') + "\xC3\xA9" + "b"; // é across byte 31
    EXPECT_EQ(cutToWholeCharacters(name, 31), std::string(30, 'a'));
    EXPECT_EQ(cutToWholeCharacters(std::string(29, 'a') + "\xC3\xA9" + "b", 31),
              std::string(29, 'a') + "\xC3\xA9");
    EXPECT_EQ(cutToWholeCharacters("4 Peaks", 31), "4 Peaks");

    // A long name is cut before it is compared.
    EqLayoutRig rig;
    // The last character has three bytes and makes the name 33 bytes long. A plain cut at 31 would
    // leave its first byte in the logged name.
    rig.host.setModes({std::string(30, 'x') + "\xE2\x82\xAC"}, 0, 0);
    TestLogCapture log;
    rig.layout.initFilterConfigurations();
    EXPECT_EQ(log.countEqual("Error: no configuration found for mode: " + std::string(30, 'x') + "."), 1);
}

TEST(GenericEQLayout, FilterTypeValuesMapToKindsAndPanFlags)
{
    EqLayoutRig rig;
    rig.host.setModes({"4 Peaks", "LS-P-P-P-P-HS"}, 0, 0);
    rig.layout.selectFilterMode(0);
    rig.layout.setFilterTypeFromParameter(0, 3.0f);
    EXPECT_EQ(rig.layout.filterKinds[0], Peak) << "no mapping gives Peak";

    // The engine's codes pass through the description's mapping (here: value + 1).
    rig.layout.filterKindMapping = [](std::int32_t v) { return v + 1; };
    const struct
    {
        float value;
        std::int32_t kind;
    } cases[] = {{-1, HighPass}, {0, LowPass}, {1, BandPass}, {2, Peak}, {3, Peak},       {4, LowShelf},
                 {5, HighShelf}, {6, Peak},    {7, Off},      {8, Peak}, {1.9f, BandPass}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        rig.layout.setFilterTypeFromParameter(1, c.value);
        EXPECT_EQ(rig.layout.filterKinds[1], c.kind);
    }
    // The limit on the band index keeps the write inside the eight entries. Value 0 is mapped to
    // 1, which is LowPass.
    rig.layout.setFilterTypeFromParameter(12, 0); // a band above 7 writes band 7
    EXPECT_EQ(rig.layout.filterKinds[7], LowPass);

    // Mode 0 is not gainless: only Peak and shelves take their pan into the drawing.
    rig.layout.setFilterTypeFromParameter(0, 4);  // LowShelf
    rig.layout.setFilterTypeFromParameter(1, 1);  // BandPass
    rig.layout.setFilterTypeFromParameter(2, -1); // HighPass
    EXPECT_TRUE(rig.layout.panFlags[0]);
    EXPECT_FALSE(rig.layout.panFlags[1]);
    EXPECT_FALSE(rig.layout.panFlags[2]);
    // Band 3 was not given a type after the mode was selected, so its flag comes from the Peak of
    // "4 Peaks".
    EXPECT_TRUE(rig.layout.panFlags[3]);
    // In mode 1 every band does.
    rig.layout.selectFilterMode(1);
    // The same BandPass on band 1 that cleared the flag in mode 0 now leaves it set.
    rig.layout.setFilterTypeFromParameter(1, 1);
    for (std::int32_t b = 0; b < rig.layout.bandCount; ++b)
        EXPECT_TRUE(rig.layout.panFlags[static_cast<std::size_t>(b)]) << b;
}

TEST(GenericEQLayout, DescriptionBandCountIsLimitedToEight)
{
    EqLayoutRig rig;
    TestLogCapture log;
    // A count within the limit is taken as it is. Only the 11 is reduced to 8 and logged.
    rig.layout.setBandCountFromDescription(5);
    EXPECT_EQ(rig.layout.bandCount, 5);
    rig.layout.setBandCountFromDescription(11);
    EXPECT_EQ(rig.layout.bandCount, 8);
    EXPECT_EQ(log.countContaining("EqDescription has 11 bands"), 1);
}

TEST(GenericEQLayout, FormantPresetsSendFrequencyGainAndQOfFourBands)
{
    EqLayoutRig rig;
    rig.layout.buildFormantPresets();
    std::vector<std::string> names;
    for (const auto& [name, table] : rig.layout.formantPresets())
        names.push_back(name);
    // Three voices with five vowels each. The presets are grouped by voice, so index 5 is the
    // first one of the second voice.
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "Child A");
    EXPECT_EQ(names[5], "Female A");
    EXPECT_EQ(names.back(), "Male U");

    rig.layout.applyFormantPreset("Male E");
    ASSERT_EQ(rig.host.sent.size(), 12u);
    // Allows lookup by port: band b has its frequency at b, gain at 8 + b and Q at 16 + b. The map
    // would hide repeated sends, so the count of 12 is checked on the list before.
    std::map<std::int32_t, float> byPort(rig.host.sent.begin(), rig.host.sent.end());
    // The note number comes from the fast logarithm, a little off the exact 34.35 and 68.04.
    EXPECT_NEAR(byPort[0], 34.35f, 0.15f);
    EXPECT_EQ(byPort[8], 0.0f);
    EXPECT_EQ(byPort[16], 70.0f);
    EXPECT_NEAR(byPort[3], 68.04f, 0.15f);
    EXPECT_EQ(byPort[11], -12.0f);
    EXPECT_EQ(byPort[19], 47.0f);
    // Frequency, gain and Q of each band in turn.
    EXPECT_EQ(rig.host.sent[0].first, 0);
    EXPECT_EQ(rig.host.sent[1].first, 8);
    EXPECT_EQ(rig.host.sent[2].first, 16);
    EXPECT_EQ(rig.host.sent[3].first, 1);
    // One redraw serves the whole preset, not one for each value sent.
    EXPECT_EQ(rig.host.redraws, 1);

    TestLogCapture log;
    // Cleared so that the empty list below speaks for the unknown name alone.
    rig.host.sent.clear();
    rig.layout.applyFormantPreset("Robot O");
    EXPECT_TRUE(rig.host.sent.empty());
    EXPECT_EQ(log.countEqual("not in it?!?"), 1);
}

// The value is 12 * log2(f / 55): doubling 55 Hz gives 12, and 17740 Hz is about 8.33 octaves up,
// which gives 100, the top of the range.
TEST(GenericEQLayout, FrequencyValuesSpanFiftyFiveHertzToAboutEighteenKilohertz)
{
    EXPECT_NEAR(eqFrequencyValue(55.0f), 0.0f, 0.02f);
    EXPECT_NEAR(eqFrequencyValue(110.0f), 12.0f, 0.02f);
    EXPECT_NEAR(eqFrequencyValue(17740.0f), 100.0f, 0.2f);
}
