// The engine displays: the level meter (bars, running-light lamps, record markers, the
// record poll, module re-sends, skin properties and duplicates) and the effect display
// (dither thresholds, properties, the noise animation, the five pictures and their goldens).

#include "AM_View/Controls/displays/AM_View_EffectDisplay.h"
#include "AM_View/Controls/displays/AM_View_Meter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/ViewGraphics.h"
#include "support/WrittenText.h"

namespace
{
constexpr std::int32_t kMeterRecordParameter = 900000; // a record the test publishes

// The engine's interface with values and records the test sets, and the re-sends it sees.
class MeterScriptedEngineInterface : public EngineViewInterface
{
public:
    using EngineViewInterface::EngineViewInterface;
    float getParameterValue(std::int32_t position, bool automatable) override
    {
        const auto found = values.find(position);
        return found != values.end() ? found->second
                                     : EngineViewInterface::getParameterValue(position, automatable);
    }
    void* getParameterValueComplex(std::int32_t position, bool automatable) override
    {
        if (position == kMeterRecordParameter)
        {
            ++recordReads;
            return recordPresent ? &record : nullptr;
        }
        return EngineViewInterface::getParameterValueComplex(position, automatable);
    }
    bool connect(AM_ParameterPort* port, std::int32_t position, bool on) override
    {
        return position == kMeterRecordParameter || EngineViewInterface::connect(port, position, on);
    }
    std::int32_t extern_setParameter(std::int32_t position, const void* value, bool automatable,
                                     bool show) override
    {
        // Only the meter's own sends: a parameter's change may set others in turn.
        if (depth == 0) resent.push_back(position);
        ++depth;
        const std::int32_t result =
            EngineViewInterface::extern_setParameter(position, value, automatable, show);
        --depth;
        return result;
    }
    std::map<std::int32_t, float> values;
    AM_MultiMeterRecord record{{255, 255, 255, 255, 255, 255, 255, 255}, 254};
    bool recordPresent = true;
    std::int32_t recordReads = 0;
    std::vector<std::int32_t> resent;
    std::int32_t depth = 0;
};

struct EngineDisplayRig
{
    InstanceRecordsGuard records;
    EngagedEngine engine;
    MeterScriptedEngineInterface vi{engine};
    RecordingViewMan vm{&vi};

    EngineDisplayRig() { vm.registerControlTypesAndColours(); }
    template <typename T>
    T* make(const char* type, const AM_Rect* bounds = nullptr)
    {
        auto* control = dynamic_cast<T*>(vm.createControl(type, bounds));
        EXPECT_NE(control, nullptr);
        vm.addControl(control, 0);
        control->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return control;
    }
    // LFO 1's meter, with the range the case asks for.
    AM_View_Meter* meter(float minimum, float maximum, const AM_Rect* bounds = nullptr)
    {
        AM_View_Meter* m = make<AM_View_Meter>("Meter", bounds);
        const AM_ParamInfo* real = vi.findParameter("LFO1", "VMet");
        EXPECT_NE(real, nullptr);
        if (!real) return m;
        info = *real;
        info.minValue = minimum;
        info.maxValue = maximum;
        EXPECT_TRUE(m->connectParameterPort(AM_View_Meter::kPortValue, &info));
        return m;
    }
    bool connectRecord(AM_ViewControl* control, std::int32_t port)
    {
        recordInfo = AM_ParamInfo{};
        recordInfo.ParamID = kMeterRecordParameter;
        recordInfo.kind = kParamKind_DataBlock;
        return control->connectParameterPort(port, &recordInfo);
    }
    // A colour the view manager owns.
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
    AM_ParamInfo info{};
    AM_ParamInfo recordInfo{};
};

// The columns of the middle row whose pixel is lit (alpha above 0).
std::vector<std::int32_t> meterLitColumns(AM_Context& context, std::int32_t width, std::int32_t row)
{
    std::vector<std::int32_t> lit;
    for (std::int32_t x = 0; x < width; ++x)
        if ((context.getPixel(x, row) >> 24) != 0) lit.push_back(x);
    return lit;
}

AM_Context& drawnMeter(AM_Context& context, AM_ViewControl& control)
{
    const auto w = static_cast<std::int32_t>(control.getBounds().width);
    const auto h = static_cast<std::int32_t>(control.getBounds().height);
    context.resize(w, h);
    context.setScale(1.0f, w, h);
    context.clear();
    control.draw(context);
    return context;
}

struct MeterBarCase
{
    float minimum, maximum, value;
    bool vertical;
    float storedValue;
    std::int32_t firstLit, lastLit; // -1: nothing lit
};

class MeterBar : public ::testing::TestWithParam<MeterBarCase>
{
};

// The bar starts at the zero line: bipolar bars grow both ways from the middle, a value
// below the minimum is shown and kept as the minimum, and an empty range draws no bar.
TEST_P(MeterBar, StartsAtTheZeroLine)
{
    const MeterBarCase& c = GetParam();
    EngineDisplayRig rig;
    const AM_Rect bounds = c.vertical ? AM_Rect{0, 0, 16, 103} : AM_Rect{0, 0, 103, 16};
    AM_View_Meter* m = rig.meter(c.minimum, c.maximum, &bounds);
    m->setColour(rig.colour("Meter Bar", 0xff0000ffu), AM_View_Meter::kColourValue);
    if (c.vertical) m->setProperty("direction", 0, "vertical");
    m->setParameterValue(AM_View_Meter::kPortValue, &c.value);
    AM_Context context;
    drawnMeter(context, *m);
    EXPECT_FLOAT_EQ(m->getValue(), c.storedValue);
    std::vector<std::int32_t> lit;
    if (!c.vertical)
        lit = meterLitColumns(context, 103, 8);
    else
        for (std::int32_t y = 0; y < 103; ++y)
            if ((context.getPixel(8, y) >> 24) != 0) lit.push_back(y);
    if (c.firstLit < 0)
    {
        EXPECT_TRUE(lit.empty());
        return;
    }
    ASSERT_FALSE(lit.empty());
    EXPECT_NEAR(lit.front(), c.firstLit, 1);
    EXPECT_NEAR(lit.back(), c.lastLit, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, MeterBar,
    ::testing::Values(MeterBarCase{0.0f, 1.0f, -0.5f, false, 0.0f, -1, -1},
                      MeterBarCase{0.0f, 1.0f, 0.5f, false, 0.5f, 1, 50},
                      // Inner width 101: the zero line at 51.5, a quarter of the range 25 pixels.
                      MeterBarCase{-1.0f, 1.0f, -0.5f, false, -0.5f, 26, 51},
                      MeterBarCase{-1.0f, 1.0f, 0.5f, false, 0.5f, 51, 76},
                      MeterBarCase{-1.0f, 1.0f, 0.5f, true, 0.5f, 26, 51},
                      MeterBarCase{0.5f, 0.5f, 0.5f, false, 0.5f, -1, -1}));

// A running-light lamp lights across its own window only, brightest at its start with
// dimming; its duplicate is the next lamp of the chain.
TEST(ViewMeter, RunningLightLampsFadeAcrossTheirWindowAndChainOnDuplicate)
{
    EngineDisplayRig rig;
    AM_View_Meter* m = rig.meter(0.0f, 8.0f);
    m->setColour(rig.colour("Lamp", 0xffffffffu), AM_View_Meter::kColourValue);
    m->setProperty("RunningLight", 0, "Yes");
    m->setProperty("Dimming", 0, "Yes");
    m->setProperty("runningStep", 0, "2");
    m->setProperty("runningRange", 0, "1");
    const struct
    {
        float value;
        std::uint32_t alphaLow, alphaHigh;
    } cases[] = {{1.99f, 0, 0}, {2.0f, 254, 255}, {2.5f, 120, 135}, {2.99f, 0, 8}, {3.0f, 0, 0}};
    for (const auto& c : cases)
    {
        m->setParameterValue(AM_View_Meter::kPortValue, &c.value);
        AM_Context context;
        drawnMeter(context, *m);
        const std::uint32_t alpha = context.getPixel(50, 8) >> 24;
        EXPECT_GE(alpha, c.alphaLow) << c.value;
        EXPECT_LE(alpha, c.alphaHigh) << c.value;
    }
    auto* next = dynamic_cast<AM_View_Meter*>(m->clone(false, nullptr, 0.0f, 20.0f));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isRunningLight());
    EXPECT_TRUE(next->isDimming());
    EXPECT_FLOAT_EQ(next->getRunningStep(), 3.0f);
    EXPECT_FLOAT_EQ(next->getRunningRange(), 1.0f);
    EXPECT_TRUE(next->inRunningWindow(3.5f));
    EXPECT_FALSE(next->inRunningWindow(4.0f));
    ASSERT_NE(next->getPort(0), nullptr);
    EXPECT_EQ(next->getPort(0)->parameter, rig.info.ParamID);
}

// A marker at 127 of 254 sits in the middle; a byte of 255 draws no marker.
TEST(ViewMeter, MarkersFollowTheRecordAndByte255DrawsNone)
{
    EngineDisplayRig rig;
    AM_View_Meter* m = rig.make<AM_View_Meter>("Meter");
    ASSERT_TRUE(rig.connectRecord(m, AM_View_Meter::kPortMultiMeter));
    rig.vi.record = {{255, 127, 255, 255, 255, 255, 255, 255}, 254};
    m->timerTick();
    EXPECT_EQ(m->getCachedDivisor(), 254u);
    AM_Context context;
    drawnMeter(context, *m);
    const std::vector<std::int32_t> lit = meterLitColumns(context, 103, 8);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit.front(), 51);
}

// The engine displays as the registry holds them: their default sizes, their create-control
// group, and a name label centred below one the editor makes.
TEST(EngineDisplays, RegisterWithTheirSizesGroupsAndLabels)
{
    EngineDisplayRig rig;
    const struct
    {
        const char* type;
        float width, height;
        std::int32_t category;
    } types[] = {{"Meter", 103, 16, 0}, {"EffectDisplay", 167, 167, 6}, {"MultiDataGraph", 128, 128, 3}};
    for (const auto& t : types)
    {
        const AM_ControlTypeEntry* entry = rig.vm.getRegistrar()->findTypeEntry(t.type);
        ASSERT_NE(entry, nullptr) << t.type;
        EXPECT_FLOAT_EQ(entry->defaultWidth, t.width) << t.type;
        EXPECT_FLOAT_EQ(entry->defaultHeight, t.height) << t.type;
        EXPECT_EQ(entry->category, t.category) << t.type;
        EXPECT_EQ(entry->labelPlacement, kLabel_BelowCentred) << t.type;
    }
}

// A lamp graphic that lights its rectangle as bright as the frame position it is given.
class MeterLevelLamp : public AM_Graphic
{
public:
    explicit MeterLevelLamp(AM_ViewMan* vm) : AM_Graphic(vm, vm->nextObjectId())
    {
        setWidth(13);
        setHeight(8);
    }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        context.setColourRGBAf(1.0f, 1.0f, 1.0f, position);
        context.fillRect(rect);
    }
};

// A "SurroundVU" record lights a 2 x 8 grid of lamps: the high nibble of each byte the upper
// lamp, the low nibble the lower one, each as a share of 15.
TEST(ViewMeter, SurroundVULampsShowBothNibblesOfEachByte)
{
    EngineDisplayRig rig;
    AM_View_Meter* m = rig.make<AM_View_Meter>("Meter");
    auto* lamp = new MeterLevelLamp(&rig.vm);
    rig.vm.addGraphic(lamp);
    m->setGraphic(lamp, AM_View_Meter::kGraphicValue);
    ASSERT_TRUE(rig.connectRecord(m, AM_View_Meter::kPortSurroundVU));
    rig.vi.record = {{0xF0, 0x0F, 0x88, 0x35, 0x00, 0xFF, 0x1E, 0xA0}, 0};
    m->timerTick();
    AM_Context context;
    drawnMeter(context, *m);
    // 103 x 16: cells 13 wide and 8 high from the left edge.
    for (std::int32_t i = 0; i < 8; ++i)
    {
        const std::uint8_t levels = rig.vi.record.bytes[i];
        const std::int32_t column = i * 13 + 6;
        const auto upper = static_cast<std::int32_t>(context.getPixel(column, 3) >> 24);
        const auto lower = static_cast<std::int32_t>(context.getPixel(column, 11) >> 24);
        EXPECT_NEAR(upper, (levels >> 4) * 255 / 15, 2) << "upper lamp " << i;
        EXPECT_NEAR(lower, (levels & 15) * 255 / 15, 2) << "lower lamp " << i;
    }
}

// A meter with both a frame graphic and a "Value" colour shows the graphic's frame and
// then the bar over it: skins pair a scale picture with a coloured bar.
TEST(ViewMeter, TheBarIsDrawnOverTheFrameGraphic)
{
    EngineDisplayRig rig;
    AM_View_Meter* m = rig.meter(0.0f, 1.0f);
    auto* lamp = new MeterLevelLamp(&rig.vm);
    rig.vm.addGraphic(lamp);
    m->setGraphic(lamp, AM_View_Meter::kGraphicValue);
    m->setColour(rig.colour("Meter Bar", 0xff0000ffu), AM_View_Meter::kColourValue);
    const float value = 0.5f;
    m->setParameterValue(AM_View_Meter::kPortValue, &value);
    AM_Context context;
    drawnMeter(context, *m);
    // The lamp lights the whole meter at half strength; the bar covers the left half.
    const std::uint32_t frame = context.getPixel(90, 8);
    EXPECT_NEAR(static_cast<std::int32_t>(frame >> 24), 128, 2);
    EXPECT_NE(context.getPixel(25, 8), frame);
    EXPECT_EQ(context.getPixel(25, 8) >> 24, 255u);
}

// A record that keeps its bytes is read again only every fifth tick; a change is read on
// the next tick again. A missing record ends the tick without harm.
TEST(ViewMeter, AnUnchangedRecordIsPolledEveryFifthTick)
{
    EngineDisplayRig rig;
    AM_View_Meter* m = rig.make<AM_View_Meter>("Meter");
    ASSERT_TRUE(rig.connectRecord(m, AM_View_Meter::kPortMultiMeter));
    std::vector<std::int32_t> readTicks;
    for (std::int32_t tick = 1; tick <= 12; ++tick)
    {
        const std::int32_t before = rig.vi.recordReads;
        m->timerTick();
        if (rig.vi.recordReads != before) readTicks.push_back(tick);
    }
    // The first read finds new bytes and divisor, the second the same ones.
    EXPECT_EQ(readTicks, (std::vector<std::int32_t>{1, 2, 7, 12}));
    rig.vi.record.bytes[0] = 3;
    for (std::int32_t tick = 0; tick < 5; ++tick)
        m->timerTick();
    EXPECT_EQ(m->getCachedRecord()[0], 3);
    rig.vi.recordPresent = false;
    for (std::int32_t tick = 0; tick < 6; ++tick)
        m->timerTick();
    EXPECT_EQ(m->getCachedRecord()[0], 3);
}

// A changed value re-sends the parameters of the value's module, all but meters and the
// flagged ones, and nothing of other modules.
TEST(ViewMeter, ModuleUpdateResendsTheModulesParameters)
{
    EngineDisplayRig rig;
    AM_View_Meter* m = rig.meter(-1.0f, 1.0f);
    m->setProperty("ModuleUpdate", 0, "Yes");
    rig.vi.values[rig.info.ParamID] = 0.25f;
    m->timerTick();
    ASSERT_FALSE(rig.vi.resent.empty());
    const AM_ParamInfo* rate = rig.vi.findParameter("LFO1", "Rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_NE(std::find(rig.vi.resent.begin(), rig.vi.resent.end(), rate->ParamID), rig.vi.resent.end());
    const AM_ParamInfo* meterInfo = rig.vi.getParamInfo(rig.info.ParamID, false);
    ASSERT_NE(meterInfo, nullptr);
    // The engine's own side-band (its UI operation word) may arrive too: only the module counts.
    std::set<std::int32_t> module;
    for (const std::int32_t id : rig.vi.resent)
    {
        const AM_ParamInfo* p = rig.vi.getParamInfo(id, false);
        ASSERT_NE(p, nullptr);
        if (p->ownerIndex != meterInfo->ownerIndex) continue;
        module.insert(id);
        EXPECT_NE(p->kindLow(), 3u) << p->shortName;
        EXPECT_EQ(p->flags & (kParam_Hidden | kParam_DisplayOnly | kParam_Internal), 0u) << p->shortName;
    }
    EXPECT_TRUE(module.count(rate->ParamID));
    EXPECT_FALSE(module.count(meterInfo->ParamID));
    const std::size_t count = rig.vi.resent.size();
    m->timerTick();
    EXPECT_EQ(rig.vi.resent.size(), count) << "an unchanged value sends nothing";
}

// "direction" is always written; the flags only when set; the lamp's window with its flag.
TEST(ViewMeter, WritesItsPropertiesAndTogglesThemFromTheEditMenu)
{
    EngineDisplayRig rig;
    AM_View_Meter* m = rig.make<AM_View_Meter>("Meter");
    const std::string name = m->getName();
    const auto text = [&] { return writtenText([&](std::FILE* f) { m->outputProperties(f); }); };
    EXPECT_NE(text().find("name='direction' id='0' value='horizontal'"), std::string::npos);
    EXPECT_EQ(text().find("ModuleUpdate"), std::string::npos);
    AM_MenuEntry entry;
    for (std::int32_t toggle = 1; toggle <= 4; ++toggle)
    {
        entry.id = (toggle << 16) | AM_EditMenuCmd_ControlSpecific;
        EXPECT_TRUE(m->executeMenuCommand(vec2{0, 0}, AM_ViewControl::kEditMenuKind, 3, entry));
    }
    m->setProperty("runningStep", 0, "2.5");
    const std::string all = text();
    for (const char* line :
         {"name='direction' id='0' value='vertical'", "name='ModuleUpdate' id='0' value='Yes'",
          "name='Dimming' id='0' value='Yes'", "name='RunningLight' id='0' value='Yes'",
          "name='runningStep' id='0' value='2.50'", "name='runningRange' id='0' value='1.00'"})
        EXPECT_NE(all.find("PROPERTY control='" + name + "' " + line), std::string::npos) << line;
    m->setProperty("direction", 0, "Vertical");
    EXPECT_FALSE(m->isVertical()) << "only the exact word is vertical";
}

// --- the effect display ----------------------------------------------------------------------

struct EffectThresholdCase
{
    std::int32_t x, y, type;
    float threshold;
};

class EffectThreshold : public ::testing::TestWithParam<EffectThresholdCase>
{
};

TEST_P(EffectThreshold, MatchesItsTable)
{
    const EffectThresholdCase& c = GetParam();
    EXPECT_NEAR(AM_EffectPictures::ditherThreshold(c.x, c.y, c.type), c.threshold, 1e-6f);
}

using namespace AM_EffectPictures;
INSTANTIATE_TEST_SUITE_P(
    Dither, EffectThreshold,
    ::testing::Values(
        EffectThresholdCase{0, 0, kBayer4, 0.03125f}, EffectThresholdCase{1, 1, kBayer4, 0.28125f},
        EffectThresholdCase{5, 5, kBayer4, 0.28125f}, EffectThresholdCase{-3, -3, kBayer4, 0.28125f},
        EffectThresholdCase{1, 0, kBayer2, 2.5f / 4}, EffectThresholdCase{4, 4, kBayer8, 1.5f / 64},
        EffectThresholdCase{0, 0, kPattern4, 0.1f}, EffectThresholdCase{0, 0, kPattern8, 0.0803357f},
        EffectThresholdCase{1, 1, kRandom4_1, 0.715111f}, EffectThresholdCase{7, 7, kRandom8_2, 0.875006f},
        EffectThresholdCase{3, 2, kRandom4_2, 0.455556f}, EffectThresholdCase{3, 3, kNone, 0.0f}));

// Pattern16 runs through its listed ranks and is linear in rank between them.
TEST(EffectDither, Pattern16IsLinearBetweenItsRanks)
{
    // Bayer16 rank of a cell: the Bayer16 threshold times 256, less a half.
    std::map<std::int32_t, float> byRank;
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
        {
            const auto rank =
                static_cast<std::int32_t>(std::lround(ditherThreshold(x, y, kBayer16) * 256.0f - 0.5f));
            byRank[rank] = ditherThreshold(x, y, kPattern16);
        }
    ASSERT_EQ(byRank.size(), 256u);
    EXPECT_NEAR(byRank[0], 0.0483176f, 1e-6f);
    EXPECT_NEAR(byRank[64], 0.52172f, 1e-6f);
    EXPECT_NEAR(byRank[255], 0.998482f, 1e-6f);
    EXPECT_NEAR(byRank[80], (0.52172f + 0.623292f) / 2, 1e-6f);
    for (std::int32_t r = 1; r < 256; ++r)
        EXPECT_GT(byRank[r], byRank[r - 1]) << r;
}

struct EffectDitherNameCase
{
    const char* read;
    std::int32_t type;
    const char* written;
};

class EffectDitherName : public ::testing::TestWithParam<EffectDitherNameCase>
{
};

TEST_P(EffectDitherName, ReadsNamesAndNumbersAndWritesBayerAsNumber)
{
    EngineDisplayRig rig;
    auto* d = rig.make<AM_View_EffectDisplay>("EffectDisplay");
    d->setProperty("dithering", 0, GetParam().read);
    EXPECT_EQ(d->getDitherType(), GetParam().type);
    const std::string text = writtenText([&](std::FILE* f) { d->outputProperties(f); });
    EXPECT_NE(text.find(std::string("name='dithering' id='0' value='") + GetParam().written + "'"),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(Names, EffectDitherName,
                         ::testing::Values(EffectDitherNameCase{"8", kBayer8, "8"},
                                           EffectDitherNameCase{"Bayer8", kBayer8, "8"},
                                           EffectDitherNameCase{"16", kBayer16, "16"},
                                           EffectDitherNameCase{"6", kPattern8, "Pattern8"},
                                           EffectDitherNameCase{"Random8_2", kRandom8_2, "Random8_2"},
                                           EffectDitherNameCase{"3", kNone, "None"},
                                           EffectDitherNameCase{"Blue", kNone, "None"}));

TEST(EffectDisplay, ReadsModesAndLimitsItsNumbers)
{
    EngineDisplayRig rig;
    auto* d = rig.make<AM_View_EffectDisplay>("EffectDisplay");
    EXPECT_EQ(d->getBounds().width, 167.0f);
    EXPECT_EQ(std::string(d->getName()).rfind("EffectDisplay ", 0), 0u);
    const std::pair<const char*, std::int32_t> modes[] = {{"Delay", 1}, {"4", 4},           {"Chorus", 2},
                                                          {"3", 3},     {"TesselDelay", 4}, {"Plate", 0}};
    for (const auto& [text, mode] : modes)
    {
        d->setProperty("mode", 0, text);
        EXPECT_EQ(d->getMode(), mode) << text;
    }
    d->setProperty("pixelSize", 0, "0.5");
    EXPECT_EQ(d->getPixelSize(), 1.0f);
    d->setProperty("noiseAmount", 0, "3");
    d->setProperty("ditherDry", 0, "-1");
    EXPECT_EQ(d->getInputs().noiseAmount, 1.0f);
    EXPECT_EQ(d->getInputs().ditherDry, 0.0f);
    d->setProperty("mode", 0, "Chorus2");
    const std::string text = writtenText([&](std::FILE* f) { d->outputProperties(f); });
    EXPECT_NE(text.find("name='mode' id='0' value='Chorus2'"), std::string::npos);
    EXPECT_NE(text.find("name='pixelSize' id='0' value='1.000000'"), std::string::npos);
    EXPECT_NE(text.find("name='noiseSpeed' id='0' value='0.150000'"), std::string::npos);
}

// The inspector lists the eight settings with their choices and limits; an edit through a
// record keeps the skin's limits, and a saved skin names each setting once.
TEST(EffectDisplay, TheInspectorListsItsSettingsAndTheSkinWritesEachOnce)
{
    EngineDisplayRig rig;
    auto* d = rig.make<AM_View_EffectDisplay>("EffectDisplay");
    std::vector<AM_View_Property> records(iView_PropertyInterface::kMaxProperties);
    const std::int32_t n = d->describeProperties(records.data());
    ASSERT_GE(n, 8);
    const AM_View_Property* own = records.data() + (n - 8);
    const struct
    {
        const char* name;
        std::int32_t kind;
        float minimum, maximum, step;
    } expected[] = {{"mode", AM_View_Property::kInteger, 0, 4, 1},
                    {"dithering", AM_View_Property::kInteger, 0, 11, 1},
                    {"pixelSize", AM_View_Property::kFloat, 1, 64, 1},
                    {"noiseSpeed", AM_View_Property::kFloat, 0, 4, 0.01f},
                    {"noiseAmount", AM_View_Property::kFloat, 0, 1, 0.01f},
                    {"ditherDry", AM_View_Property::kFloat, 0, 1, 0.01f},
                    {"delayGradientCenter", AM_View_Property::kFloat, 0, 1, 0.01f},
                    {"delayGradientEdge", AM_View_Property::kFloat, 0, 1, 0.01f}};
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_STREQ(own[i].name, expected[i].name);
        EXPECT_EQ(own[i].kind, expected[i].kind) << expected[i].name;
        EXPECT_FLOAT_EQ(own[i].minimum, expected[i].minimum) << expected[i].name;
        EXPECT_FLOAT_EQ(own[i].maximum, expected[i].maximum) << expected[i].name;
        EXPECT_FLOAT_EQ(own[i].step, expected[i].step) << expected[i].name;
    }
    ASSERT_NE(own[0].nameList, nullptr);
    EXPECT_STREQ(own[0].nameList[4].c_str(), "TesselDelay");
    ASSERT_NE(own[1].nameList, nullptr);
    EXPECT_STREQ(own[1].nameList[11].c_str(), "Random8_2");
    EXPECT_STREQ(own[1].nameList[12].c_str(), "");

    // The inspector writes through the records, then says which changed.
    *static_cast<std::int32_t*>(own[0].value) = 2;
    *static_cast<std::int32_t*>(own[1].value) = 3;
    *static_cast<float*>(own[2].value) = 0.25f;
    d->propertyChanged("pixelSize");
    EXPECT_EQ(d->getMode(), AM_EffectPictures::kChorus);
    EXPECT_EQ(d->getDitherType(), AM_EffectPictures::kBayer8);
    EXPECT_EQ(d->getPixelSize(), 1.0f);

    // Numbers in the skin keep their meaning beside the records' names.
    d->setProperty("mode", 0, "1");
    EXPECT_EQ(d->getMode(), AM_EffectPictures::kDelay);
    d->setProperty("dithering", 0, "4");
    EXPECT_EQ(d->getDitherType(), AM_EffectPictures::kBayer4);
    d->setProperty("noiseSpeed", 0, "2.5");
    const std::string text = writtenText([&](std::FILE* f) { d->outputProperties(f); });
    for (const char* key : {"mode", "dithering", "pixelSize", "noiseSpeed", "noiseAmount", "ditherDry",
                            "delayGradientCenter", "delayGradientEdge"})
    {
        const std::string line = std::string("name='") + key + "'";
        const std::size_t first = text.find(line);
        ASSERT_NE(first, std::string::npos) << key;
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << key << " written twice:\n" << text;
    }
    EXPECT_NE(text.find("name='noiseSpeed' id='0' value='2.500000'"), std::string::npos);
    EXPECT_NE(text.find("name='dithering' id='0' value='4'"), std::string::npos);
}

TEST(EffectPixelMap, CellsFollowThePixelSizeAndTheNoiseScrollsTheLeftHalf)
{
    EffectPixelMap map;
    map.update(9, 4, 3.0f, 20, 10, 0.0f);
    EXPECT_EQ(map.xCell, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
    EXPECT_FLOAT_EQ(map.xNorm[0], 0.5f / 9);
    for (const std::int32_t column : map.xNoise)
    {
        EXPECT_GE(column, 0);
        EXPECT_LT(column, 10);
    }
    map.update(9, 4, 3.0f, 20, 10, 3.0f);
    EXPECT_EQ(map.xNoise[8], 5) << "20 x 8.5/9 = 18.9, less 3 is 15.9, modulo 10";
    EXPECT_EQ(map.yNoise, (std::vector<std::int32_t>{1, 3, 6, 8}));
}

// The animation steps every 34 ms only; the offset wraps at the texture's width.
TEST(EffectDisplay, NoiseOffsetWrapsAfterTwoThousandSteps)
{
    EngineDisplayRig rig;
    auto* d = rig.make<AM_View_EffectDisplay>("EffectDisplay");
    auto* texture = new ViewGraphics::SolidGraphic(&rig.vm, "Noise", 0x808080ffu);
    rig.vm.addGraphic(texture);
    texture->setWidth(200.0f);
    texture->setHeight(8.0f);
    d->setGraphic(texture, AM_View_EffectDisplay::kGraphicNoise);
    auto now = std::chrono::steady_clock::now();
    for (std::int32_t tick = 0; tick < 2000; ++tick)
    {
        now += std::chrono::milliseconds(34);
        d->animate(now);
        d->animate(now + std::chrono::milliseconds(20)); // too soon: no step
    }
    EXPECT_NEAR(d->getNoiseOffset(), 100.0f, 0.05f);
    texture->setWidth(1.0f);
    d->animate(now + std::chrono::seconds(1));
    EXPECT_NEAR(d->getNoiseOffset(), 100.0f, 0.05f) << "a texture 1 pixel wide counts as none";
}

// Black and white stripes four pixels wide.
class StripedGraphic : public AM_Graphic
{
public:
    explicit StripedGraphic(AM_ViewMan* vm) : AM_Graphic(vm, vm->nextObjectId()) { setName("Stripes"); }
    void paint(AM_Context& context, const AM_Rect& rect, float, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        for (float x = 0.0f; x < rect.width; x += 4.0f)
        {
            const bool white = static_cast<std::int32_t>(x / 4.0f) % 2 != 0;
            context.setColourRGBAf(white ? 1.0f : 0.0f, white ? 1.0f : 0.0f, white ? 1.0f : 0.0f, 1.0f);
            context.fillRect({rect.x + x, rect.y, 4.0f, rect.height});
        }
    }
};

// An animation step asks for a redraw only when the moved noise changes the picture as last
// drawn: a texture of one grey moves nothing, a striped one moves the picture, and a hidden
// picture is left until it shows.
TEST(EffectDisplay, AnAnimationStepRedrawsOnlyAPictureItChanges)
{
    const struct
    {
        bool striped;
        bool shown;
        bool redraws;
    } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases)
    {
        EngineDisplayRig rig;
        const AM_Rect bounds{0, 0, 48, 40};
        auto* d = rig.make<AM_View_EffectDisplay>("EffectDisplay", &bounds);
        d->setColour(rig.colour("Effect Value", 0x40c0ffffu), AM_View_EffectDisplay::kColourValue);
        d->setProperty("mode", 0, "Reverb");
        d->setProperty("noiseSpeed", 0, "3");
        const float values[9] = {40.0f, 60.0f, 0.7f, 1.0f, 6.0f, 9.0f, 0.0f, 0.4f, 0.0f};
        for (std::int32_t p = 0; p < 9; ++p)
            d->setParameterValue(p, &values[p]);
        AM_Graphic* texture = c.striped ? static_cast<AM_Graphic*>(new StripedGraphic(&rig.vm))
                                        : new ViewGraphics::SolidGraphic(&rig.vm, "Noise", 0x808080ffu);
        rig.vm.addGraphic(texture);
        texture->setWidth(64.0f);
        texture->setHeight(8.0f);
        d->setGraphic(texture, AM_View_EffectDisplay::kGraphicNoise);
        AM_Context context;
        context.resize(48, 40);
        context.setScale(1.0f, 48, 40);
        context.clear();
        d->draw(context);
        if (!c.shown) d->setVisibleInLayers(false, 0xFFFFFFFFu, false);
        const std::int32_t asked = d->getRedrawCount();
        auto now = std::chrono::steady_clock::now();
        for (std::int32_t step = 0; step < 4; ++step)
            d->animate(now += std::chrono::milliseconds(34));
        EXPECT_EQ(d->getRedrawCount() > asked, c.redraws) << "striped " << c.striped << " shown " << c.shown;
    }
}

EffectInputs effectDelayInputs()
{
    EffectInputs in;
    in.ditherType = kNone;
    for (float& p : in.p)
        p = 0.0f;
    in.p[0] = 1.0f;
    in.p[1] = 1.0f;
    return in;
}

TEST(EffectDelay, TimesLinkAndEchoPatterns)
{
    EXPECT_EQ(delayDivisionIndex(1.0f), 13);
    EXPECT_FLOAT_EQ(delayDivision(13), 0.75f);
    EXPECT_EQ(delayDivisionIndex(0.0f), 0);
    EXPECT_FLOAT_EQ(delayDivision(0), 1.0f / 32);

    EffectInputs in = effectDelayInputs();
    in.p[2] = 1.0f; // P3: 3/4
    in.p[4] = 0.0f; // P5
    in.p[5] = 0.0f; // P6
    in.p[6] = 0.5f; // linked: both rows take P3
    EchoRows rows;
    placeEchoes(in, 100.0f, false, rows);
    ASSERT_EQ(rows.upperCount, 2);
    ASSERT_EQ(rows.lowerCount, 2);
    EXPECT_FLOAT_EQ(rows.upper[1].x, 75.0f);
    EXPECT_FLOAT_EQ(rows.lower[1].x, 75.0f);

    // Alternating in one running position, the first echo upper at 0.
    in.p[6] = 0.0f;
    in.p[5] = 12.0f / 14; // upper 1/2
    in.p[4] = 9.0f / 14;  // lower 1/4
    in.p[8] = 0.5f;       // E = 1
    placeEchoes(in, 100.0f, false, rows);
    ASSERT_GE(rows.upperCount, 2);
    ASSERT_GE(rows.lowerCount, 1);
    EXPECT_FLOAT_EQ(rows.upper[0].x, 0.0f);
    EXPECT_EQ(rows.upper[0].k, 0);
    EXPECT_FLOAT_EQ(rows.lower[0].x, 50.0f);
    EXPECT_EQ(rows.lower[0].k, 1);
    EXPECT_FLOAT_EQ(rows.upper[1].x, 75.0f);
    EXPECT_EQ(rows.upper[1].k, 2);
    // The other style: the lower row from 0, the upper from its own spacing on.
    placeEchoes(in, 100.0f, true, rows);
    EXPECT_FLOAT_EQ(rows.lower[0].x, 0.0f);
    EXPECT_FLOAT_EQ(rows.upper[0].x, 50.0f);
    EXPECT_FLOAT_EQ(rows.upper[1].x, 75.0f);
    EXPECT_EQ(rows.upper[1].k, 1);
}

EffectPixelMap effectMapOf(std::int32_t w, std::int32_t h)
{
    EffectPixelMap map;
    map.update(w, h, 1.0f, 0, 0, 0.0f);
    return map;
}

// Ten rows with P4 = 1: the lines at 3.5 and 6.5, the rows between them stay empty.
TEST(EffectDelay, RowsBetweenTheLinesStayEmptyAndNoFeedbackLightsOnlyTheFirstEcho)
{
    EffectInputs in = effectDelayInputs();
    in.p[3] = 1.0f;
    in.p[5] = 1.0f;
    in.p[4] = 1.0f;
    const EffectPixelMap map = effectMapOf(40, 10);
    std::vector<float> out;
    render(kDelay, in, map, nullptr, out);
    for (std::int32_t j : {4, 5})
        for (std::int32_t i = 0; i < 40; ++i)
            EXPECT_EQ(out[static_cast<std::size_t>(j * 40 + i)], 0.0f);
    float lit = 0.0f;
    for (std::int32_t i = 0; i < 40; ++i)
        lit += out[static_cast<std::size_t>(3 * 40 + i)];
    EXPECT_GT(lit, 0.0f);

    // Without feedback only echo 0 lights: spacing 3/4 of 400, the second echo's centre at 300 + r.
    in.p[1] = 0.0f;
    in.p[3] = 0.0f;
    const EffectPixelMap wide = effectMapOf(400, 40);
    render(kDelay, in, wide, nullptr, out);
    const float radius = 0.3f * 40;
    EXPECT_GT(out[static_cast<std::size_t>(19 * 400 + static_cast<std::int32_t>(radius))], 0.0f);
    EXPECT_EQ(out[static_cast<std::size_t>(19 * 400 + 300 + static_cast<std::int32_t>(radius))], 0.0f);
}

TEST(EffectPictures, ReverbWithoutLevelIsDarkAndChorusVoicesFollowTheMode)
{
    EffectInputs in;
    in.ditherType = kBayer4;
    in.p[0] = 0.5f;
    in.p[1] = 0.5f;
    in.p[2] = 0.0f;
    std::vector<float> out;
    render(kReverb, in, effectMapOf(30, 30), nullptr, out);
    for (const float v : out)
        EXPECT_EQ(v, 0.0f);

    in.p[3] = 2.0f / 3;
    EXPECT_EQ(chorusVoices(in), 4);
    in.p[3] = 0.3f;
    EXPECT_EQ(chorusVoices(in), 2);
    in.p[3] = 0.5f;
    EXPECT_EQ(chorusVoices(in), 2);
}

// Turning the chorus depth (P3) changes the picture.
TEST(EffectPictures, ChorusDepthChangesThePicture)
{
    EffectInputs in;
    in.ditherType = kNone;
    in.p[0] = 0.8f;
    in.p[1] = 0.5f;
    in.p[2] = 0.2f;
    std::vector<float> shallow, deep;
    render(kChorus, in, effectMapOf(60, 60), nullptr, shallow);
    in.p[2] = 0.9f;
    render(kChorus, in, effectMapOf(60, 60), nullptr, deep);
    EXPECT_NE(shallow, deep);
}

TEST(EffectPictures, PixelWordsArePremultiplied)
{
    EXPECT_EQ(pixelWord(1.0f, 1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
    EXPECT_EQ(pixelWord(0.5f, 1.0f, 1.0f, 1.0f, 1.0f), 0x7F7F7F7Fu);
    EXPECT_EQ(pixelWord(3.0f, 1.0f, 1.0f, 1.0f, 0.5f), 0xFFFFFFFFu);
    EXPECT_EQ(pixelWord(-1.0f, 1.0f, 1.0f, 1.0f, 1.0f), 0u);
}

// The five pictures without dither, and the reverb with Bayer4, at scale 1 and 2.
TEST(EffectDisplay, PicturesMatchTheirGoldens)
{
    const struct
    {
        const char* mode;
        const char* dither;
        const char* golden;
    } looks[] = {{"Reverb", "None", "effect_reverb"},      {"Delay", "None", "effect_delay"},
                 {"Chorus", "None", "effect_chorus"},      {"Chorus2", "None", "effect_chorus2"},
                 {"TesselDelay", "None", "effect_tessel"}, {"Reverb", "4", "effect_reverb_bayer4"}};
    for (const auto& look : looks)
    {
        EngineDisplayRig rig;
        const AM_Rect bounds{0, 0, 48, 40};
        auto* d = rig.make<AM_View_EffectDisplay>("EffectDisplay", &bounds);
        d->setColour(rig.colour("Effect Back", 0x101418ffu), AM_View_EffectDisplay::kColourBackground);
        d->setColour(rig.colour("Effect Edge", 0x506070ffu), AM_View_EffectDisplay::kColourBorder);
        d->setColour(rig.colour("Effect Value", 0x40c0ffffu), AM_View_EffectDisplay::kColourValue);
        d->setProperty("mode", 0, look.mode);
        d->setProperty("dithering", 0, look.dither);
        d->setProperty("delayGradientEdge", 0, "0.3");
        const float values[9] = {40.0f, 60.0f, 0.7f, 0.3f, 6.0f, 9.0f, 0.0f, 0.4f, 0.0f};
        for (std::int32_t p = 0; p < 9; ++p)
            d->setParameterValue(p, &values[p]);
        SCOPED_TRACE(look.golden);
        GoldenPng::expectDrawnAtScales(look.golden, 48, 40, 2,
                                       [&](AM_Context& context, std::int32_t) { d->draw(context); });
    }
}
} // namespace
