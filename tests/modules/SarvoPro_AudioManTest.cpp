#include <gtest/gtest.h>

#include "tests/modules/SarvoPro_ProductTestRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"
#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_MultiChannelMIDI_NoteCount.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "modules/AM_MIDI_Feedback.h"
#include "modules/Brindle_ADSR.h"
#include "modules/SarvoPro_AudioMan.h"
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"
#include "modules/SarvoPro_OscSectionImpl.h"

namespace
{

std::vector<std::string> childOrder(AM_AudioObject* circuit)
{
    std::vector<std::string> names;
    for (AM_Tree* node = circuit ? circuit->getFirstChild() : nullptr; node; node = node->getNext())
        if (auto* module = dynamic_cast<AM_AudioObject*>(node)) names.emplace_back(module->getShortName());
    return names;
}

std::vector<std::string> mainCircuitOrder(SarvoPro_AudioMan& engine)
{
    return childOrder(engine.mainCircuit);
}

// The note ends the engine reports to the host (channel x 65536 + key), in order.
void collectNoteEnds(SarvoPro_AudioMan& engine, std::vector<std::intptr_t>& ended)
{
    engine.setHostCallback(
        [](std::int32_t opcode, std::intptr_t value, void* context, std::intptr_t) -> std::intptr_t
        {
            if (opcode == 9) static_cast<std::vector<std::intptr_t>*>(context)->push_back(value);
            return 0;
        },
        &ended);
}


} // namespace

TEST(SarvoPro_AudioMan, IdentityVersionAndInstanceCount)
{
    AM_InstanceRecs::resetForTesting();
    auto first = std::make_unique<SarvoPro_AudioMan>(AM_PluginDefinitions::kSarvoProId);
    EXPECT_STREQ(first->processDescription.displayName, "Sarvo Pro 0.9.0 BETA");
    EXPECT_STREQ(versionText, "0.9.0");
    EXPECT_EQ(first->version.major, 0);
    EXPECT_EQ(first->version.minor, 9);
    EXPECT_EQ(first->version.patch, 0);
    EXPECT_EQ(first->processDescription.numOutputs, 2);
    EXPECT_EQ(first->processDescription.numInputBuses, 0);
    EXPECT_EQ(first->processDescription.numOutputBuses, 1);
    EXPECT_EQ(first->numScratchChannels, SarvoPro_AudioMan::kMainChannels);
    for (std::int32_t id : first->receiverParameterIds)
        EXPECT_EQ(id, -1);
    EXPECT_EQ(first->getInstanceCount(), 1);
    {
        SarvoPro_AudioMan second(AM_PluginDefinitions::kSarvoProId);
        EXPECT_EQ(first->getInstanceCount(), 2);
    }
    EXPECT_EQ(first->getInstanceCount(), 1);

    SarvoPro_AudioMan other(AM_PluginDefinitions::fourCC("Xxxx"));
    EXPECT_STREQ(other.processDescription.displayName, "AM_Plugin");
    other.createModules();
    EXPECT_TRUE(mainCircuitOrder(other).empty());
    first.reset();
    AM_InstanceRecs::resetForTesting();
}

TEST(SarvoPro_AudioMan, ModuleTreeOrder)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.createModules();
        std::vector<std::string> expected = {"RPNs", "MPE", "Hold", "MIDI", "VCC"};
        for (int i = 1; i <= 8; ++i)
            expected.push_back("MM" + std::to_string(i));
        for (int j = 1; j <= 16; ++j)
            expected.push_back("PMod" + std::to_string(j));
        for (int k = 1; k <= 38; ++k)
            expected.push_back("ViMod" + std::to_string(k));
        for (const char* name : {"Chrs", "Dly", "Rev", "LayMem"})
            expected.emplace_back(name);
        EXPECT_EQ(mainCircuitOrder(engine), expected);
        EXPECT_EQ(engine.mainCircuit->getParaModRegistry().modulators.size(), 16u);
        ASSERT_NE(engine.findPresetAdapter("SarvoMk1"), nullptr);
        auto* voices = AM_AudioObject::findByShortName(engine.mainCircuit, "VCC");
        EXPECT_EQ(childOrder(voices), (std::vector<std::string>{"ModX", "VKnob", "ENV1", "ENV2", "LFO1",
                                                                "LFO2", "VCO", "NSE", "VCF", "VCA"}));
        auto* amplifier = AM_AudioObject::findByShortName(voices, "VCA");
        ASSERT_NE(amplifier, nullptr);
        EXPECT_TRUE(amplifier->hasAlias);
        EXPECT_STREQ(amplifier->getShortName() + 4, "VCA1");
        auto* layers =
            dynamic_cast<AM_AudioObject*>(AM_AudioObject::findByShortName(engine.mainCircuit, "LayMem"));
        ASSERT_NE(layers, nullptr);
        EXPECT_EQ(layers->numParameters, 2);
        EXPECT_STREQ(layers->getLocalParameterInfo(1)->longName, "Tab Layer Memory");
    }
    AM_InstanceRecs::resetForTesting();
}

TEST(SarvoPro_AudioMan, DefaultAndInitPresetTexts)
{
    EXPECT_EQ(defaultPresetLength, static_cast<std::int32_t>(std::strlen(defaultPresetText)));
    const std::string text(defaultPresetText);
    EXPECT_EQ(text.rfind("#AM=Sarvo Pro\n#Vers=23156\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 28), "Ringm=-100.00\nFeedb=-100.00\n");
    EXPECT_EQ(SarvoPro_AudioMan::initPresetText(nullptr), text);
    EXPECT_EQ(SarvoPro_AudioMan::initPresetText("abc"), "\n/*@meta\nAuthor:\n'abc'\n*/\n" + text);
}

// States and presets name the spaced sub-name; texts of either spelling are this product's
// own, so none of them looks for a foreign-preset adapter. The instance keys stay unspaced.
TEST(SarvoPro_AudioMan, StatesNameTheSpacedSubNameAndReadBothSpellingsAsTheirOwn)
{
    ProcessRecordsGuard guard;
    ProductTestEngine engine;
    TestLogCapture log;
    engine.engage(); // loads the built-in default preset
    EXPECT_EQ(log.countContaining("seeking for a PresetAdapter"), 0) << "the default preset";
    EXPECT_STREQ(engine.getPluginInfo().names.subName.c_str(), "Sarvo Pro");
    EXPECT_STREQ(engine.processDescription.pluginName, "SarvoPro");

    std::int32_t length = 0;
    const std::string saved(engine.paraMan->createBinarySection(&length, nullptr));
    EXPECT_EQ(saved.rfind("#AM=Sarvo Pro\n#Vers=", 0), 0u) << saved.substr(0, 40);

    const std::int32_t osc2 = engine.getParameterId("Mix", "osc2");
    ASSERT_GE(osc2, 0);
    const struct
    {
        const char* header;
        float osc2;
    } cases[] = {{"#AM=Sarvo Pro\n", -20.0f}, {"#AM=SarvoPro\n", -30.0f}, {"#AM= Sarvo Pro\n", -40.0f}};
    for (const auto& c : cases)
        for (std::int32_t mode : {0, 1})
        {
            const std::string text =
                std::string(c.header) + "#Vers=23156\n#cm=Mix\nosc2=" + std::to_string(c.osc2) + "\n";
            TestLogCapture lines;
            engine.paraMan->readSetting(text.c_str(), static_cast<std::int32_t>(text.size() + 1), mode);
            EXPECT_EQ(lines.countContaining("seeking for a PresetAdapter"), 0) << c.header << mode;
            EXPECT_FLOAT_EQ(engine.getParameterValue(osc2, false), c.osc2) << c.header << mode;
        }

    TestLogCapture foreign;
    const std::string other = "#AM=Brindle\n#cm=Mix\nosc2=-10.0\n";
    engine.paraMan->readSetting(other.c_str(), static_cast<std::int32_t>(other.size() + 1), 0);
    EXPECT_GE(foreign.countContaining("seeking for a PresetAdapter for 'Brindle'"), 1);
}

TEST(SarvoPro_AudioMan, EngagesWithItsTreeAndPublishesTheLayerMemory)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        const std::int32_t id = engine.getParameterId("LayMem", "LayMem2");
        ASSERT_GE(id, 0);
        EXPECT_EQ(engine.getParamInfo(id, false)->maxValue, 2.0f);
        engine.setParameterValue(id, 2.0f, false);
        EXPECT_EQ(engine.getParameterValue(id, false), 2.0f);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// The value texts a player reads on the panel and in the host carry the parameter's unit;
// a choice shows its name. Stored values stay what they were: only the text changes.
TEST(SarvoPro_AudioMan, ValueTextsCarryTheirUnits)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        struct Case
        {
            const char* module;
            const char* parameter;
            float value;
            const char* text;
        };
        const Case cases[] = {
            {"VCF", "Res", 50.0f, "50.00 %"},      {"VCF", "KeyFol", 100.0f, "100.00 %"},
            {"ENV2", "Sus", 25.0f, "25.00 %"},     {"ENV2", "Vel", 60.0f, "60.00 %"},
            {"VCO", "Fine2", -12.5f, "-12.50 ct"}, {"Chrs", "Mix", 40.0f, "40.00 %"},
            {"Dly", "FeedBck", 30.0f, "30.00 %"},  {"Rev", "Pre", 20.0f, "20.0 ms"},
            {"Rev", "Mix", 10.0f, "10.00 %"},      {"VCO", "Wave2", 4.0f, "Sqr"},
            {"VCF", "Stages", 1.0f, "2 Stages"},
            // The filter's cutoff note (an octave below the stored value) in hertz.
            {"VCF", "Cutoff", 93.0f, "880 Hz"},    {"VCF", "Cutoff", 105.0f, "1.76 kHz"},
            {"VCF", "Cutoff", 150.0f, "23.7 kHz"}, {"VCF", "Cutoff", 30.0f, "23.1 Hz"},
            // Stage times: 99 percent of the way in 20 (t / 100)^3 seconds.
            {"ENV1", "Atk", 30.0f, "540 ms"},      {"ENV2", "Dec", 50.0f, "2.50 s"},
            {"ENV1", "Rel", 100.0f, "20.0 s"},     {"ENV2", "Atk", 1.0f, "0.02 ms"},
            // Pitch offsets in semitones, the circuit's fine tune in cents.
            {"VCO", "Tune1", -12.0f, "-12.00 st"}, {"VCO", "Tune2", 7.5f, "7.50 st"},
            {"VCC", "Trsp", -12.0f, "-12 st"},     {"VCC", "FTun", 25.0f, "25.00 ct"},
            // The rate is octaves around the base the sync sets: 1 Hz when free at "1 Hz".
            {"LFO2", "Rate", 1.0f, "2.00 Hz"},     {"LFO2", "Rate", -5.0f, "0.0312 Hz"},
            // Glide: t^3 / 4 seconds.
            {"VCC", "Porta", 100.0f, "250 ms"},    {"VCC", "Porta", 2.0f, "0.00200 ms"},
        };
        const Case depthsAndAmounts[] = {
            // Pitch depths and offsets in semitones; amounts of a range in percent.
            {"VCO", "TMDpt1", -12.0f, "-12.00 st"},
            {"VCO", "TMDpt2", 0.5f, "0.50 st"},
            {"VCC", "Vc1", 7.0f, "7.00 st"},
            {"VCC", "Vc8", -24.0f, "-24.00 st"},
            {"VCC", "Glide2", -25.0f, "-25.00 %"},
            {"ENV1", "FR", -30.0f, "-30.00 %"},
            {"ENV2", "FR", 75.5f, "75.50 %"},
            {"VCO", "Sync", 60.0f, "60.00 %"},
            {"VCO", "PWDpt", -40.0f, "-40.00 %"},
            {"VCO", "XMDpt", 12.5f, "12.50 %"},
            {"VCO", "VibDpt", 80.0f, "80.00 %"},
            {"LFO1", "Phse", 25.0f, "25.00 %"},
            {"LFO2", "Dly", 70.0f, "70.00 %"},
            {"LFO1", "DMDpt", 100.0f, "100.00 %"},
            {"VCA", "Vol", 50.0f, "50.00 %"},
            // The stack detune: cents per voice of the stack.
            {"VCO", "Detune", -12.5f, "-12.50 ct"},
            // Mixer gains as the voice applies them: linear up to full level, half a decibel
            // a step above it, silent at the bottom.
            {"Mix", "Osc1", 0.0f, "0.00 dB"},
            {"Mix", "Osc2", -50.0f, "-6.02 dB"},
            {"Mix", "OscSub", 25.0f, "12.50 dB"},
            {"Mix", "Noise", -99.0f, "-40.00 dB"},
            {"Mix", "Feedb", -100.0f, "Off"},
            // In time with the song (LFO 1 at its "1/16"): a speed on the note value.
            {"LFO1", "Rate", 0.0f, "1.00 x 1/16"},
            {"LFO1", "Rate", 1.0f, "2.00 x 1/16"},
            {"LFO1", "Rate", -5.0f, "0.0312 x 1/16"},
            {"LFO1", "Rate", 5.0f, "32.0 x 1/16"},
        };
        const Case panelValues[] = {
            // Shapes by name, a morph between two of them compact enough for its knob.
            {"VCO", "subWav", 4.0f, "Sqr"},
            {"VCO", "subWav", 2.0f, "Tri"},
            {"VCO", "subWav", 3.25f, "Saw < Sqr"},
            {"VCO", "Wave1", 3.5f, "Saw v Sqr"},
            {"VCO", "Wave2", 1.75f, "Sin > Tri"},
            // The filter's cutoff moves by the depths in semitones at a full source, by
            // 0.18 semitones a step of the FM depth.
            {"VCF", "FM1Dpt", -24.0f, "-24.00 st"},
            {"VCF", "FM2Dpt", 60.5f, "60.50 st"},
            {"VCF", "FEnvDpt", 36.0f, "36.00 st"},
            {"VCF", "FFMDpt", 50.0f, "9.00 st"},
            // The LFO's rate modulation in octaves at a full source.
            {"LFO1", "FMDpt", -2.5f, "-2.50 oct"},
            // The chorus rate in hertz ("Classic"), the delay's low-pass corner in hertz; its
            // high-pass, which holds at 10 Hz over a stretch, in percent.
            {"Chrs", "Rate", 0.0f, "0.40 Hz"},
            {"Chrs", "Rate", 100.0f, "5.00 Hz"},
            {"Dly", "HP", 50.0f, "50.00 %"},
            {"Dly", "LP", 100.0f, "11.8 kHz"},
            {"Dly", "LP", 0.0f, "208 Hz"},
            // Amounts, depths and positions without a unit of their own: shares of the range.
            {"NSE", "Vol", 50.0f, "50.00 %"},
            {"VCA", "Pan", -35.0f, "-35.00 %"},
            {"VCA", "ModDpt", 20.0f, "20.00 %"},
            {"VCA", "PanDpt", -100.0f, "-100.00 %"},
            {"ENV1", "TScale", 40.0f, "40.00 %"},
            {"ENV2", "LMod", -10.0f, "-10.00 %"},
            {"ENV1", "RMod2", 15.0f, "15.00 %"},
            {"ENV1", "FRRng", 80.0f, "80.00 %"},
            {"ENV2", "Attr", 5.0f, "5.00 %"},
            {"ENV1", "Lag", 12.5f, "12.50 %"},
            {"MM1", "ViaDpt", 100.0f, "100.00 %"},
            {"MM3", "Depth1", -62.5f, "-62.50 %"},
            {"VCC", "PRange", 100.0f, "100.00 %"},
            {"VKnob", "ViAmt", 30.0f, "30.00 %"},
            {"Dly", "Wow", 50.0f, "50.00 %"},
            {"Dly", "Diffuse", 0.0f, "0.00 %"},
            {"Dly", "Pan", 25.0f, "25.00 %"},
            // The plate's size against its published design's, and shares of the rest.
            {"Rev", "Size", 150.0f, "150.00 %"},
            {"Rev", "Decay", 50.0f, "50.00 %"},
            {"Rev", "Diff", 100.0f, "100.00 %"},
            {"Rev", "Damp", 80.0f, "80.00 %"},
            // The output level: a percentage of unity gain.
            {"main", "CcOp", 100.0f, "100.00 %"},
            {"main", "CcOp", 150.0f, "150.00 %"},
        };
        std::vector<Case> all(std::begin(cases), std::end(cases));
        all.insert(all.end(), std::begin(depthsAndAmounts), std::end(depthsAndAmounts));
        all.insert(all.end(), std::begin(panelValues), std::end(panelValues));
        const std::int32_t sync = engine.getParameterId("LFO2", "Sync");
        ASSERT_GE(sync, 0);
        engine.setParameterValue(sync, -2.0f, false);
        for (const Case& c : all)
        {
            const std::int32_t id = engine.getParameterId(c.module, c.parameter);
            ASSERT_GE(id, 0) << c.module << " " << c.parameter;
            const float before = engine.getParameterValue(id, false);
            EXPECT_EQ(AM_ValueToString::formatValueString(engine.getValueString(id, c.value, false)), c.text)
                << c.module << " " << c.parameter;
            // The text reads back to a value that shows it again.
            const SarvoPro_AudioMan::ParsedValue back = engine.parseValueText(id, c.text, false, false);
            ASSERT_TRUE(back.valid) << c.module << " " << c.parameter << " '" << c.text << "'";
            EXPECT_EQ(AM_ValueToString::formatValueString(
                          engine.getValueString(id, static_cast<float>(back.value), false)),
                      c.text)
                << c.module << " " << c.parameter;
            EXPECT_EQ(engine.getParameterValue(id, false), before) << "a text leaves the value alone";
        }
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// A value no parameter holds (NaN, an infinity, a value past either end) reaches the value
// texts from a host or a broken control: each module's own text takes it without undefined
// behaviour (the editor asks the modules directly), and the engine's texts show the end of
// the range it passed, or nothing for NaN. On 32-bit x86 lround(NaN) is INT_MIN, so an
// unguarded marker position writes far outside its text.
TEST(SarvoPro_AudioMan, ValueTextsTakeValuesNoParameterHolds)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        const auto text = [](const AM_ValueToString::ValueString& s)
        {
            // Every field ends inside its array and holds printable text.
            for (const char* field : {s.value, s.unit, s.templ})
            {
                const std::size_t n = strnlen(field, AM_ValueToString::ValueString::kFieldSize);
                EXPECT_LT(n, AM_ValueToString::ValueString::kFieldSize);
                EXPECT_TRUE(std::all_of(field, field + n, [](char c) { return c >= 0x20 && c < 0x7f; }))
                    << field;
            }
            return AM_ValueToString::formatValueString(s);
        };
        int walked = 0;
        for (std::int32_t id = 0; id < engine.getNumParams(false); ++id)
        {
            const AM_ParamInfo* info = engine.getParamInfo(id, false);
            if (!info || info->kindLow() == kParamKind_Complex) continue;
            const float low = std::min(info->minValue, info->maxValue);
            const float high = std::max(info->minValue, info->maxValue);
            const float span = std::max(high - low, 1.0f);
            const struct
            {
                float value;
                std::optional<float> end; // the value whose text it shows; none for no text
            } cases[] = {{std::nanf(""), std::nullopt}, {INFINITY, high}, {-INFINITY, low}, {low - span, low},
                         {high + span, high},           {-3.0e38f, low},  {3.0e38f, high}};
            const std::string name = std::string(engine.getModuleInfo(info->ownerIndex)
                                                     ? engine.getModuleInfo(info->ownerIndex)->shortName
                                                     : "?") +
                                     " " + info->shortName;
            AM_AudioObject* module = engine.getModule(info->ownerIndex);
            const std::set<std::int32_t> variants = getAlternativeDisplayKinds(*info);
            for (const auto& c : cases)
            {
                ++walked;
                if (module)
                    for (const std::int32_t option : {0, 1, 2, 4})
                    {
                        text(module->valueToString(info->localIndex, c.value, option));
                        for (const std::int32_t variant : variants)
                        {
                            text(module->valueToUnitString(info->localIndex, c.value, variant));
                            text(module->valueToHostUnitString(info->localIndex, c.value, variant));
                        }
                    }
                const std::string shown = text(engine.getValueString(id, c.value, false));
                const std::string host = engine.hostValueText(
                    id, c.value, false, std::string(engine.getValueString(id, c.value, false).text()));
                for (const std::int32_t variant : variants)
                    text(engine.getValueStringVariant(id, c.value, variant, false));
                text(engine.getHostDisplayValueString(id, c.value, false));
                if (!c.end)
                {
                    EXPECT_EQ(engine.getValueString(id, c.value, false).text(), "") << name << " shows NaN";
                    EXPECT_EQ(host, "") << name << " shows NaN to a host";
                    continue;
                }
                EXPECT_EQ(shown, text(engine.getValueString(id, *c.end, false))) << name << " " << c.value;
                EXPECT_EQ(host,
                          engine.hostValueText(id, *c.end, false,
                                               std::string(engine.getValueString(id, *c.end, false).text())))
                    << name << " " << c.value;
            }
        }
        EXPECT_GT(walked, 1000);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// Every list or switch of the sound shows a name (or a number with its unit) at each of its
// steps, never a bare number, and each text reads back to its step: what the panel's lists,
// the status line and a host show is what sets the value.
TEST(SarvoPro_AudioMan, EveryListOfTheSoundShowsItsNamesAndReadsThemBack)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        const std::vector<std::string> soundModules = {
            "VCC",  "VKnob", "ENV1", "ENV2", "LFO1", "LFO2", "VCO", "NSE", "VCF", "Mix", "Ring", "VCA",
            "Chrs", "Dly",   "Rev",  "MM1",  "MM2",  "MM3",  "MM4", "MM5", "MM6", "MM7", "MM8"};
        // Numbers that are the value itself: voice counts, and what the engine writes for
        // itself (the last note and velocity, the quantizer's bit mask).
        const std::vector<std::string> numbers = {"VCC Voices", "VCC Voicing", "VCC RNote",
                                                  "VCC RVel",   "VCC QtzKeys", "VCC Drft"};
        const auto bareNumber = [](const std::string& text)
        {
            std::size_t k = !text.empty() && text[0] == '-' ? 1 : 0;
            return k < text.size() && text.find_first_not_of("0123456789", k) == std::string::npos;
        };
        int lists = 0;
        for (std::int32_t id = 0; id < engine.getNumParams(false); ++id)
        {
            const AM_ParamInfo* info = engine.getParamInfo(id, false);
            if (!info || info->kindLow() != kParamKind_Int) continue;
            const AM_ModuleTableEntry* module = engine.getModuleInfo(info->ownerIndex);
            if (!module) continue;
            const std::string owner(module->shortName);
            const std::string name = owner + " " + info->shortName;
            if (std::find(soundModules.begin(), soundModules.end(), owner) == soundModules.end() ||
                std::find(numbers.begin(), numbers.end(), name) != numbers.end())
                continue;
            ++lists;
            for (float v = info->minValue; v <= info->maxValue; v += 1.0f)
            {
                const std::string text =
                    AM_ValueToString::formatValueString(engine.getValueString(id, v, false));
                EXPECT_FALSE(text.empty()) << name << " " << v;
                EXPECT_FALSE(bareNumber(text)) << name << " " << v << " shows '" << text << "'";
                const SarvoPro_AudioMan::ParsedValue back =
                    engine.parseValueText(id, text.c_str(), false, false);
                EXPECT_TRUE(back.valid) << name << " '" << text << "'";
                EXPECT_EQ(back.value, v) << name << " '" << text << "'";
            }
        }
        EXPECT_GT(lists, 100) << "the walk met the sound's lists";
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// Every continuous value of the engine, the ones no panel control shows included (the
// randomisation amount, the swing, the output channels' roles, the internal wheels, the
// oscillators' phase offsets, the filter's calibrations, the vintage modulators' ranges),
// reads in a host's generic list and the status line with its unit, as a percentage or by
// a name, never as a bare number; so do the on/off switches of the main circuit and the
// vintage modulators. Each text reads back to a value that shows it.
TEST(SarvoPro_AudioMan, EveryValueReadsWithItsUnitOrNameAndBack)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        const auto bareNumber = [](const std::string& text)
        {
            std::size_t k = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
            return k < text.size() && text.find_first_not_of("0123456789.", k) == std::string::npos;
        };
        int walked = 0;
        for (std::int32_t id = 0; id < engine.getNumParams(false); ++id)
        {
            const AM_ParamInfo* info = engine.getParamInfo(id, false);
            if (!info) continue;
            const AM_ModuleTableEntry* module = engine.getModuleInfo(info->ownerIndex);
            const std::string owner = module ? module->shortName : "?";
            const bool switchOfItsOwn = info->kindLow() == kParamKind_Int && info->minValue == 0.0f &&
                                        info->maxValue == 1.0f &&
                                        (owner == "main" || owner.rfind("ViMod", 0) == 0);
            if (info->kindLow() != kParamKind_Float && !switchOfItsOwn) continue;
            const std::string name = owner + " " + info->shortName;
            for (const float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            {
                float v = info->minValue + f * (info->maxValue - info->minValue);
                if (switchOfItsOwn) v = std::round(v);
                ++walked;
                const AM_ValueToString::ValueString s = engine.getValueString(id, v, false);
                const std::string text = AM_ValueToString::formatValueString(s);
                const std::string host = engine.hostValueText(id, v, false, std::string(s.text()));
                EXPECT_FALSE(bareNumber(text)) << name << " " << v << " shows '" << text << "'";
                EXPECT_FALSE(bareNumber(host + std::string(s.unitText())))
                    << name << " " << v << " shows a host '" << host << "'";
                const SarvoPro_AudioMan::ParsedValue back =
                    engine.parseValueText(id, text.c_str(), false, false);
                ASSERT_TRUE(back.valid) << name << " '" << text << "'";
                EXPECT_EQ(AM_ValueToString::formatValueString(engine.getValueString(id, back.value, false)),
                          text)
                    << name << " '" << text << "' reads back as " << back.value;
            }
        }
        EXPECT_GT(walked, 500) << "the walk met the engine's values";
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

namespace
{

struct EngineWithOscillator : SarvoPro_AudioMan
{
    EngineWithOscillator() : SarvoPro_AudioMan(AM_PluginDefinitions::kSarvoProId) {}
};

} // namespace

TEST(SarvoPro_AudioMan, DetuneOfOldPresetRevisionsIsDoubled)
{
    AM_InstanceRecs::resetForTesting();
    {
        EngineWithOscillator engine;
        engine.engage();
        const std::int32_t id = engine.getParameterId("VCO", "detune");
        ASSERT_GE(id, 0);
        struct
        {
            std::int32_t revision;
            bool locked;
            float expected;
        } cases[] = {{22948, false, 20.0f}, {1, false, 20.0f},  {22949, false, 10.0f},
                     {0, false, 10.0f},     {-5, false, 10.0f}, {22948, true, 10.0f}};
        for (const auto& c : cases)
        {
            engine.setParameterValue(id, 10.0f, false);
            auto* info = const_cast<AM_ParamInfo*>(engine.getParamInfo(id, false));
            const std::uint32_t saved = info->flags;
            if (c.locked) info->flags |= kParam_Locked;
            engine.receiveMessage(nullptr, kMsg_PresetRead, c.revision, nullptr);
            info->flags = saved;
            EXPECT_FLOAT_EQ(engine.getParameterValue(id, false), c.expected) << c.revision << " " << c.locked;
        }
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

namespace
{
struct GateLog : AM_GateEventChain
{
    bool receiveGate(AM_GateRecord& gate, AM_ProcessRecord*) override
    {
        kinds.push_back(gate.kind);
        return false;
    }
    std::vector<std::int32_t> kinds;
};
} // namespace

TEST(SarvoPro_AudioMan, NotesRunDownTheWholeChain)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        AM_ProcessRecord* pr = engine.getProcessRecord();
        pr->sampleRate = 48000.0f;
        engine.requestReset();
        GateLog gates;
        AM_GateEventChain* last = pr->gateChainHead;
        while (last && last->nextGateLink)
            last = last->nextGateLink;
        ASSERT_NE(last, nullptr);
        last->nextGateLink = &gates;
        std::vector<float> in(256, 0.0f), left(256), right(256);
        auto block = [&]
        {
            pr->numSamples = 256;
            pr->inputs[0] = pr->inputs[1] = in.data();
            pr->outputs[0] = left.data();
            pr->outputs[1] = right.data();
            engine.render();
        };
        for (int b = 0; b < 10; ++b)
            block();
        auto* feedback = dynamic_cast<AM_MIDI_Feedback*>(engine.findModuleByName("MIDI"));
        ASSERT_NE(feedback, nullptr);

        engine.queueMidiEvent(AMET_Note, 0, 57.0f, 100.0f, 0);
        block();
        EXPECT_TRUE(feedback->keyboard.isKeyDown(57));
        ASSERT_FALSE(gates.kinds.empty());
        EXPECT_EQ(gates.kinds[0], kGate_Started);
        engine.queueMidiEvent(AMET_Note, 0, 57.0f, 0.0f, 0);
        block();
        EXPECT_FALSE(feedback->keyboard.isKeyDown(57));
        EXPECT_EQ(gates.kinds.back(), kGate_Released);
        last->nextGateLink = nullptr;
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

TEST(SarvoPro_AudioMan, DefaultPresetAtEngageAndAsTheInitialPreset)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        auto value = [&](const char* module, const char* parameter)
        { return engine.getParameterValue(engine.getParameterId(module, parameter), false); };
        struct Expected
        {
            const char* module;
            const char* parameter;
            float value;
        } const expected[] = {{"VKnob", "viTog", 1.0f},
                              {"VKnob", "ViAmt", 20.0f},
                              {"Mix", "osc1", 0.0f},
                              {"Mix", "osc2", -100.0f},
                              {"Mix", "Feedb", -100.0f}};
        for (const Expected& e : expected)
            EXPECT_EQ(value(e.module, e.parameter), e.value) << e.parameter;

        engine.setParameterValue(engine.getParameterId("VKnob", "ViAmt"), 70.0f, false);
        engine.setParameterValue(engine.getParameterId("Mix", "osc2"), 0.0f, false);
        engine.receiveMessage(nullptr, kMsg_InitState, 0, const_cast<char*>("abc"));
        EXPECT_EQ(value("VKnob", "ViAmt"), 20.0f);
        EXPECT_EQ(value("Mix", "osc2"), -100.0f);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

TEST(SarvoPro_AudioMan, TheDefaultPresetPlaysAnA4AndFallsSilentAfterItsRelease)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        std::vector<std::intptr_t> ended;
        collectNoteEnds(engine, ended);
        engine.engage();
        std::vector<float> left(480), right(480);
        startRendering(engine, left, right);
        auto blockLevel = [&]
        {
            engine.render();
            double sum = 0.0;
            bool finite = true;
            for (std::size_t k = 0; k < left.size(); ++k)
            {
                finite = finite && std::isfinite(left[k]) && std::isfinite(right[k]);
                sum += static_cast<double>(left[k]) * left[k] + static_cast<double>(right[k]) * right[k];
            }
            EXPECT_TRUE(finite);
            return std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
        };
        for (int b = 0; b < 20; ++b)
            EXPECT_EQ(blockLevel(), 0.0) << "silence before the note, block " << b;
        engine.queueMidiEvent(AMET_Note, 3, 69.0f, 100.0f, 0);
        double held = 0.0;
        std::vector<float> steady;
        for (int b = 0; b < 50; ++b) // half a second
        {
            held = std::max(held, blockLevel());
            if (b >= 25 && b < 35) steady.insert(steady.end(), left.begin(), left.end());
        }
        EXPECT_GT(held, 0.01);
        EXPECT_NEAR(SignalMeasure::fundamental(steady, 0, steady.size(), 48000.0), 440.0, 440.0 * 0.006); // within 10 cents
        // One note, one voice: the event reaches the voice circuit once.
        ASSERT_NE(engine.getEventSink(), nullptr);
        EXPECT_EQ(engine.getEventSink()->countSoundingNotes(-1, -1), 1);
        engine.queueMidiEvent(AMET_Note, 3, 69.0f, 0.0f, 0);
        double tail = 1.0;
        for (int b = 0; b < 400; ++b) // four seconds of release, delay and reverb
            tail = blockLevel();
        EXPECT_LT(tail, held * 1e-3);
        // The host hears once that key 69 of channel 3 has ended.
        EXPECT_EQ(ended, (std::vector<std::intptr_t>{3 * 65536 + 69}));
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// A key released under the sustain pedal sounds on while the pedal is down and ends when
// it comes up: the note-off held back by the hold module reaches the voices.
TEST(SarvoPro_AudioMan, ANoteReleasedUnderThePedalEndsWhenThePedalComesUp)
{
    ProcessRecordsGuard guard;
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    std::vector<std::intptr_t> ended;
    collectNoteEnds(engine, ended);
    engine.engage();
    std::vector<float> left(480), right(480);
    startRendering(engine, left, right);
    auto peakOver = [&](int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            engine.render();
            for (float x : left)
                peak = std::max(peak, std::fabs(x));
        }
        return peak;
    };
    engine.queueMidiEvent(AMET_Note, 2, 69.0f, 100.0f, 0);
    const float held = peakOver(20);
    engine.midiController(2, 64, 127, 0);
    engine.queueMidiEvent(AMET_Note, 2, 69.0f, 0.0f, 0);
    // The default sound sustains: a second later the note still sounds at its level.
    peakOver(100);
    EXPECT_GT(peakOver(10), 0.5f * held);
    EXPECT_EQ(engine.getEventSink()->countSoundingNotes(-1, -1), 1);
    EXPECT_TRUE(ended.empty());

    engine.midiController(2, 64, 0, 0);
    peakOver(400); // its release, delay and reverb
    EXPECT_LT(peakOver(10), held * 1e-3f);
    EXPECT_EQ(engine.getEventSink()->countSoundingNotes(-1, -1), 0);
    EXPECT_EQ(ended, (std::vector<std::intptr_t>{2 * 65536 + 69}));
}

// Pitch-bend sensitivity (RPN 0) sent by a controller sets the range that the bend
// settings "MPE" follow, up and down.
TEST(SarvoPro_AudioMan, PitchBendSensitivitySetsTheRangeTheMpeBendSettingFollows)
{
    ProcessRecordsGuard guard;
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    engine.engage();
    std::vector<float> left(480), right(480);
    startRendering(engine, left, right);
    for (const char* bend : {"PB", "PBD"})
        engine.setParameterValue(engine.findParameter("VCC", bend)->ParamID, 27.0f, false);
    engine.midiController(0, 101, 0, 0);
    engine.midiController(0, 100, 0, 0);
    engine.midiController(0, 6, 12, 0);
    engine.queueMidiEvent(AMET_Note, 0, 69.0f, 100.0f, 0);
    auto pitchAfterBend = [&](float bend)
    {
        engine.queueMidiEvent(AMET_PitchBend, 0, 0.0f, bend, 0);
        std::vector<float> played;
        for (int b = 0; b < 40; ++b)
        {
            engine.render();
            if (b >= 20) played.insert(played.end(), left.begin(), left.end());
        }
        return SignalMeasure::fundamental(played, 0, played.size(), 48000.0);
    };
    EXPECT_NEAR(pitchAfterBend(1.0f), 880.0, 880.0 * 0.006);
    EXPECT_NEAR(pitchAfterBend(-1.0f), 220.0, 220.0 * 0.006);
}

TEST(SarvoPro_AudioMan, TheModulationMenuIsRegisteredAtLoad)
{
    const AM_NamedValueList* list = AM_NamedValueLists::find("Sarvo Pro", "ModulationMenu");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->group, "");
    ASSERT_EQ(list->entries.size(), 20u);
    EXPECT_EQ(list->entries[11].index, 5);
    EXPECT_EQ(list->entries[11].name, "Gate");
    EXPECT_EQ(list->entries[19].name, "LFO 2");
    std::int32_t separators = 0;
    for (const AM_NamedValueEntry& e : list->entries)
        separators += e.index == -1 && e.name == "-" ? 1 : 0;
    EXPECT_EQ(separators, 3);
}

TEST(SarvoPro_AudioMan, BakingControlAMovesTheMatrixTarget)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(512), right(512);
        AM_ProcessRecord* pr = startRendering(engine, left, right);
        auto id = [&](const char* module, const char* parameter)
        {
            const AM_ParamInfo* info = engine.findParameter(module, parameter);
            return info ? info->ParamID : -1;
        };
        const std::int32_t cutoff = id("VCF", "Cutoff");
        const std::int32_t control = engine.findModSourceIndex("CtrlA");
        ASSERT_GE(cutoff, 0);
        ASSERT_GT(control, 0);
        engine.setParameterValue(id("MM1", "Active"), 1.0f, false);
        engine.setParameterValue(id("MM1", "Source"), static_cast<float>(control), false);
        engine.setParameterValue(id("MM1", "Dest1"), static_cast<float>(cutoff), false);
        engine.setParameterValue(id("MM1", "Depth1"), 50.0f, false);
        engine.setParameterValue(cutoff, 80.0f, false);
        // Control A at three quarters, through the main circuit's smoothing.
        engine.queueMidiEvent(AMET_ControlA, 0, 2.0f, 0.75f, 0);
        for (int b = 0; b < 50; ++b)
            engine.render();
        ASSERT_NEAR(pr->modSourceValues[control], 0.75f, 1e-3f);

        auto* matrix = dynamic_cast<AM_ModMatrix*>(engine.findModuleByName("MM1"));
        ASSERT_NE(matrix, nullptr);
        matrix->executeCommand("BakeModulation", "CtrlA");
        EXPECT_GT(engine.getParameterValue(cutoff, false), 80.0f);
        const float baked = engine.getParameterValue(cutoff, false);
        matrix->executeCommand("BakeModulation", "LFO1"); // no slot takes LFO1
        EXPECT_FLOAT_EQ(engine.getParameterValue(cutoff, false), baked);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

TEST(SarvoPro_AudioMan, TheDefaultStateWrittenBackLoadsIntoAFreshEngineWithTheSameValues)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan first(AM_PluginDefinitions::kSarvoProId);
        first.engage();
        std::int32_t length = 0;
        const char* text = first.getStateInfo(&length, 1, nullptr);
        ASSERT_NE(text, nullptr);
        const std::string saved(text, static_cast<std::size_t>(length));

        SarvoPro_AudioMan second(AM_PluginDefinitions::kSarvoProId);
        second.engage();
        // Move the second engine away from the default first, so the load has to set them.
        second.setParameterValue(second.getParameterId("VKnob", "ViAmt"), 70.0f, false);
        second.setParameterValue(second.getParameterId("Mix", "osc2"), -3.0f, false);
        second.setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 1);

        ASSERT_EQ(first.getNumParams(false), second.getNumParams(false));
        std::int32_t compared = 0;
        for (std::int32_t id = 0; id < first.getNumParams(false); ++id)
        {
            const AM_ParamInfo* info = first.getParamInfo(id, false);
            if (!info) continue;
            const std::uint32_t kind = info->kindLow();
            if (kind != kParamKind_Int && kind != kParamKind_Float) continue;
            if (info->flags & (kParam_InstanceSetting | kParam_DisplayOnly)) continue;
            EXPECT_FLOAT_EQ(second.getParameterValue(id, false), first.getParameterValue(id, false))
                << info->shortName << " of module " << info->ownerIndex;
            ++compared;
        }
        EXPECT_GT(compared, 300);
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// A host state cut at the end of any settings line, before its chunk section, reads as a
// shorter text; it is refused as a whole and leaves the engine's values as they were.
TEST(SarvoPro_AudioMan, AHostStateCutAtALineEndIsRefusedAndChangesNothing)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        engine.setParameterValue(engine.getParameterId("Mix", "osc2"), -3.0f, false);
        std::int32_t length = 0;
        const char* text = engine.getHostStateInfo(&length, nullptr);
        ASSERT_NE(text, nullptr);
        const std::string whole(text, static_cast<std::size_t>(length));
        const std::size_t chunk = whole.find("\n$$$$");
        ASSERT_NE(chunk, std::string::npos) << "the product's state has a chunk section";

        // Every line end from the first module section to the chunk section, and the
        // text just before the chunk's size line.
        std::vector<std::size_t> cuts;
        for (std::size_t at = whole.find("\n#cm="); at != std::string::npos && at <= chunk; at = whole.find('\n', at + 1))
            cuts.push_back(at + 1);
        ASSERT_GT(cuts.size(), 400u);
        for (std::size_t cut : cuts)
        {
            const std::string part = whole.substr(0, cut);
            EXPECT_FALSE(engine.loadHostState(part.data(), static_cast<std::int32_t>(part.size()), 0))
                << "cut after " << cut << " of " << whole.size() << " bytes";
        }
        length = 0;
        text = engine.getHostStateInfo(&length, nullptr);
        EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), whole);
        // The whole text still loads.
        EXPECT_TRUE(engine.loadHostState(whole.data(), static_cast<std::int32_t>(whole.size()), 0));
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// The filter and the envelopes look their sources up through the engine's table. The
// indices are the ones their own walks of the module tree found before, and each names a
// source of the module that offers it under that name.
TEST(SarvoPro_AudioMan, ModulesFindTheirSourcesWhereTheTreeOffersThem)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        auto* voices = AM_AudioObject::findByShortName(engine.mainCircuit, "VCC");
        auto* filter =
            dynamic_cast<SarvoPro_MixerFilterRingmodImpl*>(AM_AudioObject::findByShortName(voices, "VCF"));
        auto* env1 = dynamic_cast<SarvoPro_Brindle_ADSR*>(AM_AudioObject::findByShortName(voices, "ENV1"));
        auto* env2 = dynamic_cast<SarvoPro_Brindle_ADSR*>(AM_AudioObject::findByShortName(voices, "ENV2"));
        ASSERT_TRUE(filter && env1 && env2);
        struct Case
        {
            const char* reader;
            std::int32_t found;
            const char* source;
            std::int32_t index;
            const char* owner;
        };
        const Case cases[] = {
            {"VCF", filter->envelopeSource[0], "Envelope 1", 13, "ENV1"},
            {"VCF", filter->envelopeSource[1], "Envelope 2", 14, "ENV2"},
            {"ENV1", env1->velocitySourceIndex, "Velocity", 6, "VCC"},
            {"ENV1", env1->keyFollowSourceIndex, "KeyFollow", 8, "VCC"},
            {"ENV2", env2->velocitySourceIndex, "Velocity", 6, "VCC"},
            {"ENV2", env2->keyFollowSourceIndex, "KeyFollow", 8, "VCC"},
        };
        const AM_ProcessRecord* record = engine.getProcessRecord();
        ASSERT_NE(record, nullptr);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.reader) + " " + c.source);
            EXPECT_EQ(c.found, c.index);
            std::string owner, offered;
            for (std::int32_t m = 0; m < record->moduleCount; ++m)
            {
                AM_AudioObject* module = record->modules[m];
                if (!module || c.index < module->firstModSource ||
                    c.index >= module->firstModSource + module->numModSources)
                    continue;
                AM_ModSourceName name{};
                module->getModulationSourceName(c.index - module->firstModSource, &name);
                owner = module->getShortName();
                offered = name.name;
            }
            EXPECT_EQ(owner, c.owner);
            EXPECT_EQ(offered, c.source);
        }
    }
    AM_InstanceRecs::resetForTesting();
}

// Two drift modulators on one voice-circuit setting: the circuit modulates its live block for
// the voices' run, so after every run the setting must be back at its own value.
TEST(SarvoPro_AudioMan, TwoModulatorsOnTheVoiceCircuitLeaveItsSettingAsItWas)
{
    AM_InstanceRecs::resetForTesting();
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(512), right(512);
        startRendering(engine, left, right);
        auto id = [&](const char* module, const char* parameter)
        {
            const AM_ParamInfo* info = engine.findParameter(module, parameter);
            return info ? info->ParamID : -1;
        };
        const AM_ParamInfo* porta = engine.findParameter("VCC", "Porta");
        AM_AudioObject* circuit = engine.findModuleByName("VCC");
        ASSERT_NE(porta, nullptr);
        ASSERT_NE(circuit, nullptr);
        engine.setParameterValue(porta->ParamID, 0.5f * (porta->minValue + porta->maxValue), false);
        engine.setParameterValue(id("ViMod38", "Dest"), static_cast<float>(porta->ParamID), false);
        engine.setParameterValue(id("ViMod38", "Range"), 20.0f, false);
        engine.setParameterValue(id("VKnob", "viTog"), 1.0f, false);
        engine.setParameterValue(id("VKnob", "ViAmt"), 100.0f, false);
        engine.setParameterValue(id("VKnob", "viMod"), 0.0f, false);
        for (int v = 0; v < 4; ++v)
            engine.queueMidiEvent(AMET_Note, 0, static_cast<float>(48 + 5 * v), 100.0f, 0);
        engine.render();
        const float own = *static_cast<const float*>(circuit->getParameterPointer(porta->localIndex));
        for (int b = 0; b < 20; ++b)
        {
            engine.render();
            ASSERT_EQ(*static_cast<const float*>(circuit->getParameterPointer(porta->localIndex)), own) << b;
        }
    }
    AM_InstanceRecs::destroyPreferences();
    AM_InstanceRecs::resetForTesting();
}

// The editor's output meter polls "PCore" "outVU" and "outPeak": they follow what the engine
// renders, in dB within the meters' range, and the peak reads the block's largest sample.
TEST(SarvoPro_AudioMan, TheOutputMetersFollowTheRenderedSound)
{
    ProcessRecordsGuard guard;
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    engine.engage();
    std::vector<float> left(480), right(480);
    startRendering(engine, left, right);
    const AM_ParamInfo* level = engine.findParameter("PCore", "outVU");
    const AM_ParamInfo* peak = engine.findParameter("PCore", "outPeak");
    ASSERT_TRUE(level && peak);
    EXPECT_EQ(engine.getParameterValue(peak->ParamID, false), -100.0f) << "silence before the first block";
    EXPECT_EQ(engine.getParameterValue(level->ParamID, false), -100.0f);
    for (int b = 0; b < 10; ++b)
        engine.render();
    const float restLevel = engine.getParameterValue(level->ParamID, false);
    EXPECT_GE(restLevel, -100.0f);
    EXPECT_EQ(engine.getParameterValue(peak->ParamID, false), -100.0f) << "silence has no peak";

    engine.queueMidiEvent(AMET_Note, 0, 57.0f, 100.0f, 0);
    float largest = 0.0f;
    for (int b = 0; b < 30; ++b)
    {
        engine.render();
        largest = 0.0f;
        for (std::size_t k = 0; k < left.size(); ++k)
            largest = std::max({largest, std::fabs(left[k]), std::fabs(right[k])});
    }
    ASSERT_GT(largest, 0.05f);
    const float playing = engine.getParameterValue(level->ParamID, false);
    EXPECT_GT(playing, restLevel + 20.0f) << "the level moves while a note plays";
    EXPECT_LE(playing, 6.0f);
    // The peak follows the samples' size, smoothed over the block: within a few dB.
    EXPECT_NEAR(engine.getParameterValue(peak->ParamID, false), 20.0f * std::log10(largest), 3.0f);
}
