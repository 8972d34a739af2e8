/*
 * Turns one constant table of rows into the section's definition records, its default value block
 * and its displayed texts. The records are built on first request and shared by all instances,
 * while defaultData walks the same rows, so a default is stated in one place. At run time a
 * parameter change goes through the base first and then, for the waveform knobs and lists, sets
 * the partner, which comes back through parameterChanged and settles there. update turns the names
 * of the modulation sources into indices before it hands over to the base's update, where the
 * voices are created.
 */
#include "modules/SarvoPro_OscSectionImpl.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "ObjectLibrary/AM_Name32.h"

using namespace SarvoPro_OscSection;

namespace
{
// Entry n - 1 names waveform value n, as the two list rows run from 1 to 5. "Mix" is value 5, the
// one coupleWaveform selects when the knob stands between two shapes.
const AM_Name32 kWaveNames[5] = {AM_Name32("Sin"), AM_Name32("Tri"), AM_Name32("Saw"), AM_Name32("Sqr"),
                                 AM_Name32("Mix")};
const AM_Name32 kSyncNames[7] = {AM_Name32("Nudge"),   AM_Name32("Jump"),   AM_Name32("Flip"),
                                 AM_Name32("Detune"),  AM_Name32("Divide"), AM_Name32("Bounce"),
                                 AM_Name32("Polarity")};
const AM_Name32 kXModNames[3] = {AM_Name32("Off"), AM_Name32("FM"), AM_Name32("PWM")};
const AM_Name32 kOffOnNames[2] = {AM_Name32("Off"), AM_Name32("On")};
// The sub-oscillator sounds one or two octaves below oscillator 1 (value -2 first).
const AM_Name32 kSubOctaveNames[2] = {AM_Name32("-2 Oct"), AM_Name32("-1 Oct")};

// The names of the morph texts, each with its length.
struct NamedText
{
    const char* text;
    std::size_t length;
};
// Same order as kWaveNames: waveformText indexes it with the value minus 1, so 3 gives "Saw".
constexpr NamedText kMorphNames[5] = {{"Sin", 3}, {"Tri", 3}, {"Saw", 3}, {"Sqr", 3}, {"Mix", 3}};

// The value-name function of a parameter record, one for each list.
template <std::size_t N, const AM_Name32 (&List)[N]>
std::int32_t listOf(std::int32_t, const AM_Name32** table)
{
    // A caller may pass null to learn the count alone. The list is a template argument, so each
    // list gets a function of its own and the plain function pointer needs no context.
    if (table) *table = List;
    return static_cast<std::int32_t>(N);
}
constexpr AM_ValueNamesFunction waveNames = listOf<5, kWaveNames>;
constexpr AM_ValueNamesFunction syncNames = listOf<7, kSyncNames>;
constexpr AM_ValueNamesFunction xmodNames = listOf<3, kXModNames>;
constexpr AM_ValueNamesFunction offOnNames = listOf<2, kOffOnNames>;
constexpr AM_ValueNamesFunction subOctaveNames = listOf<2, kSubOctaveNames>;

// One parameter's definition. Rows stand in the order of Param, because buildTable takes the row's
// position as the parameter number; the place in Data comes from offset alone.
struct Row
{
    // The short-name area: the name, then its aliases, each ended by a zero byte.
    const char* names;
    // Counts the literal's closing zero too: "Tune1\0tune1" gives 12, "TMSrc1" gives 7.
    std::size_t namesSize;
    const char* longName;
    // Also decides how defaultData stores the default, so it must agree with the type of the field
    // at offset.
    std::uint32_t kind;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
    // Null for a parameter without a list. With a list, the range spans as many values as there
    // are names, such as 0 to 6 for the seven sync modes.
    AM_ValueNamesFunction valueNames;
    std::size_t offset;
    bool morph; // the "Waveform" knobs also offer the plain-number display (variant 12)
};

#define OSC_NAMES(s) s, sizeof(s)
#define OSC_AT(field) offsetof(Data, field)

constexpr std::uint32_t I = kParamKind_Int;
constexpr std::uint32_t F = kParamKind_Float;

// Sync comes before syncMd here, as in Param, although Data holds them the other way round;
// offsetof keeps each row on its own field. A new parameter needs its row, its Param entry and its
// Data field together.
const Row kRows[kNumParams] = {
    {OSC_NAMES("Tune1\0tune1"), "Tune 1", F, -48, 48, 0, 0xF, nullptr, OSC_AT(Tune1), false},
    {OSC_NAMES("TMSrc1"), "Tune Mod Src 1", I, 0, 0, 0, 0x14, nullptr, OSC_AT(TMSrc1), false},
    {OSC_NAMES("TMDpt1"), "Tune Mod Depth 1", F, -48, 48, 0, 0xF, nullptr, OSC_AT(TMDpt1), false},
    {OSC_NAMES("Fine1\0fine1"), "Fine 1", F, -100, 100, 0, 0xF, nullptr, OSC_AT(Fine1), false},
    {OSC_NAMES("Wave1\0wave1"), "Waveform 1", F, 1, 4, 3, 0x8F, nullptr, OSC_AT(Wave1), true},
    {OSC_NAMES("waveI1"), "Waveform Select 1", I, 1, 5, 3, 0x80, waveNames, OSC_AT(waveI1), false},
    {OSC_NAMES("saw1Fa"), "Phase Invert 1", I, 0, 1, 0, 0x4, offOnNames, OSC_AT(saw1Fa), false},
    {OSC_NAMES("Tune2\0tune2"), "Tune 2", F, -48, 48, 0, 0xF, nullptr, OSC_AT(Tune2), false},
    {OSC_NAMES("TMSrc2"), "Tune Mod Src 2", I, 0, 0, 0, 0x14, nullptr, OSC_AT(TMSrc2), false},
    {OSC_NAMES("TMDpt2"), "Tune Mod Depth 2", F, -48, 48, 0, 0xF, nullptr, OSC_AT(TMDpt2), false},
    {OSC_NAMES("Fine2\0fine2"), "Fine 2", F, -100, 100, 0, 0xF, nullptr, OSC_AT(Fine2), false},
    {OSC_NAMES("Wave2\0wave2"), "Waveform 2", F, 1, 4, 3, 0x8F, nullptr, OSC_AT(Wave2), true},
    {OSC_NAMES("waveI2"), "Waveform Select 2", I, 1, 5, 3, 0x80, waveNames, OSC_AT(waveI2), false},
    {OSC_NAMES("saw2Fa"), "Phase Invert 2", I, 0, 1, 0, 0x4, offOnNames, OSC_AT(saw2Fa), false},
    {OSC_NAMES("PWSrc\0PWSrc1"), "PWM Source", I, 0, 0, 0, 0x14, nullptr, OSC_AT(PWSrc), false},
    {OSC_NAMES("PWDpt\0PWpt1\0PWDpt1"), "PWM Depth", F, -100, 100, 0, 0xF, nullptr, OSC_AT(PWDpt), false},
    {OSC_NAMES("Sync\0sync"), "Osc Sync", F, 0, 100, 0, 0xF, nullptr, OSC_AT(Sync), false},
    {OSC_NAMES("syncMd"), "Osc Sync Mode", I, 0, 6, 0, 0x4, syncNames, OSC_AT(syncMd), false},
    {OSC_NAMES("subOct"), "Sub Octave", I, -2, -1, -1, 0x4, subOctaveNames, OSC_AT(subOct), false},
    {OSC_NAMES("subWav"), "Sub Waveform", F, 1, 4, 4, 0xF, nullptr, OSC_AT(subWav), false},
    {OSC_NAMES("ph1Sin"), "Phase Offset 1 Sin", F, 0, 1, 0, 0xF, nullptr, OSC_AT(ph1Sin), false},
    {OSC_NAMES("ph1Tri"), "Phase Offset 1 Tri", F, 0, 1, 0, 0xF, nullptr, OSC_AT(ph1Tri), false},
    {OSC_NAMES("ph1Rmp"), "Phase Offset 1 Rmp", F, 0, 1, 0, 0xF, nullptr, OSC_AT(ph1Rmp), false},
    {OSC_NAMES("ph1Sqr"), "Phase Offset 1 Sqr", F, 0, 1, 0, 0xF, nullptr, OSC_AT(ph1Sqr), false},
    {OSC_NAMES("ph2Sin"), "Phase Offset 2 Sin", F, 0, 1, 0.2f, 0xF, nullptr, OSC_AT(ph2Sin), false},
    {OSC_NAMES("ph2Tri"), "Phase Offset 2 Tri", F, 0, 1, 0.2f, 0xF, nullptr, OSC_AT(ph2Tri), false},
    {OSC_NAMES("ph2Rmp"), "Phase Offset 2 Rmp", F, 0, 1, 0.2f, 0xF, nullptr, OSC_AT(ph2Rmp), false},
    {OSC_NAMES("ph2Sqr"), "Phase Offset 2 Sqr", F, 0, 1, 0.2f, 0xF, nullptr, OSC_AT(ph2Sqr), false},
    {OSC_NAMES("Detune\0detune"), "Detune", F, -100, 100, 0, 0xF, nullptr, OSC_AT(Detune), false},
    {OSC_NAMES("XMMode\0fmMode"), "XMod Mode", I, 0, 2, 0, 0x4, xmodNames, OSC_AT(XMMode), false},
    {OSC_NAMES("XMDpt\0fmDpt"), "XMod Depth", F, 0, 100, 0, 0xF, nullptr, OSC_AT(XMDpt), false},
    {OSC_NAMES("VibDpt\0vibDpt"), "Vibrato Depth", F, 0, 100, 0, 0xF, nullptr, OSC_AT(VibDpt), false},
};

#undef OSC_NAMES
#undef OSC_AT

std::array<AM_ParamInfo, kNumParams> buildTable()
{
    std::array<AM_ParamInfo, kNumParams> table{};
    for (int i = 0; i < kNumParams; ++i)
    {
        const Row& r = kRows[i];
        AM_ParamInfo& p = table[static_cast<std::size_t>(i)];
        // The fine tunings and the stack detune (per voice offset) are in cents; the sync
        // amount and the pulse-width, cross-modulation and vibrato depths in percent.
        const bool cents = i == kFine1 || i == kFine2 || i == kDetune;
        const bool percent = i == kSync || i == kPWDpt || i == kXMDpt || i == kVibDpt;
        // A value list takes precedence over the number units, and a parameter in none of the
        // groups stays generic, the semitone tunings and phase offsets included; valueToString
        // gives those their own texts.
        const std::int32_t unit = r.valueNames ? kUnit_Custom
                                  : cents      ? kUnit_Cent
                                  : percent    ? kUnit_Percent
                                               : kUnit_Generic;
        AM_ParamInfo::init(p, r.names, r.longName, static_cast<std::int32_t>(r.kind), r.minValue, r.maxValue,
                           r.defaultValue, unit);
        // strlen stops at the first zero, so anything beyond it means aliases: 5 + 1 < 12 for
        // "Tune1\0tune1", but 6 + 1 = 7 for "TMSrc1", which has none. The copy goes by size
        // because a string copy would end after the first name. shortName must hold the longest
        // area, the 19 bytes of PWDpt.
        if (std::strlen(r.names) + 1 < r.namesSize)
        {
            std::memcpy(p.shortName, r.names, r.namesSize);
            p.hasAlias = 1;
        }
        p.flags = r.flags;
        p.localIndex = i;
        p.storageKind = kParamStorage_ParameterBlock;
        p.storageOffset = static_cast<std::int64_t>(r.offset);
        p.valueNames = r.valueNames;
        if (r.morph)
        {
            p.displayVariants[0] = 12;
            p.numDisplayVariants = 1;
        }
    }
    return table;
}
} // namespace

// Writes each default through its row's offset into a zeroed block, so the order of the fields in
// Data does not matter.
Data SarvoPro_OscSection::defaultData()
{
    Data d{};
    auto* bytes = reinterpret_cast<unsigned char*>(&d);
    for (const Row& r : kRows)
    {
        if (r.kind == kParamKind_Int)
        {
            // Integer fields need the converted value: the bytes of the float 3.0 would read back
            // as 1077936128 in waveI1, not 3.
            const auto v = static_cast<std::int32_t>(r.defaultValue);
            std::memcpy(bytes + r.offset, &v, sizeof v);
        }
        else
            std::memcpy(bytes + r.offset, &r.defaultValue, sizeof r.defaultValue);
    }
    return d;
}

// --- module ---------------------------------------------------------------------------------

SarvoPro_OscSectionImpl::SarvoPro_OscSectionImpl(AM_IAudioObjectEngine* owningEngine)
    : AM_AudioObjectTmpl(owningEngine, "VCO: Oscillator")
{
    numParameters = kNumParams;
    // One channel each for oscillator 1, oscillator 2 and the sub-oscillator, matching
    // Slice::output.
    numChannels = 3;
}

const AM_ParamInfo* SarvoPro_OscSectionImpl::parameterTable()
{
    // A local static is initialised once even when several threads ask first at the same time, and
    // the returned pointer stays valid until the process ends.
    static const std::array<AM_ParamInfo, kNumParams> table = buildTable();
    return table.data();
}

const AM_ParamInfo* SarvoPro_OscSectionImpl::getLocalParameterInfo(std::int32_t localIndex)
{
    if (localIndex < 0 || localIndex >= kNumParams) return nullptr;
    return parameterTable() + localIndex;
}

// Fills sourceIndex in the order of Source, then runs the base's update. The indices come first so
// that voices created there find them resolved.
void SarvoPro_OscSectionImpl::connectModulationSources(SourceFinder find, void* context)
{
    for (int k = 0; k < kNumSources; ++k)
    {
        // Without a finder every source counts as absent. The registry's 0 and below both become
        // -1, the value that Slice reads as "not present".
        const std::int32_t index = find ? find(context, kSourceNames[k]) : 0;
        sourceIndex[k] = index > 0 ? index : -1;
    }
    AM_AudioObjectTmpl::update();
}

void SarvoPro_OscSectionImpl::update()
{
    // Runs once the engine has registered every module's modulation-source names.
    if (auto* audioMan = dynamic_cast<AM_AudioMan*>(engine))
        connectModulationSources([](void* context, const char* name)
                                 { return static_cast<AM_AudioMan*>(context)->findModSourceIndex(name); },
                                 audioMan);
    else
        AM_AudioObjectTmpl::update();
}

// A whole value from 1 to 5 gives the shape's bare name; anything else gives the two neighbouring
// names with a marker between them. Expects a finite value, which valueToString checks first.
AM_ValueToString::ValueString SarvoPro_OscSectionImpl::waveformText(float v)
{
    const float lo = std::floor(v);
    if (v == lo && lo >= 1.0f && lo <= 5.0f)
    {
        const NamedText& name = kMorphNames[static_cast<int>(lo) - 1];
        return AM_ValueToString::ValueString(std::string_view(name.text, name.length), "",
                                             AM_ValueToString::kTemplate);
    }
    auto nameAt = [](float x) -> const NamedText&
    {
        // Held to the names before it becomes an integer: a value far past them has none.
        const int k = static_cast<int>(std::clamp(x, 1.0f, 5.0f));
        return kMorphNames[k - 1];
    };
    // Between two shapes: the nearer one's side marked, "v" half way ("Saw < Sqr" leans to
    // the saw). One blank each side, so the whole text fits the knob's display.
    const long m = std::lround(8.0f * (v - lo));
    const char marker = m <= 3 ? '<' : (m == 4 ? 'v' : '>');
    const NamedText& a = nameAt(lo);
    const NamedText& b = nameAt(std::ceil(v));
    std::string text(a.text, a.length);
    text += ' ';
    text += marker;
    text += ' ';
    text.append(b.text, b.length);
    return AM_ValueToString::ValueString(text, "", AM_ValueToString::kTemplate);
}

// Picks the text by parameter number: semitones, percent of a cycle, morph names, and the base's
// text for the rest. A tuning or phase offset that is not finite fails its own test and falls
// through to the base.
AM_ValueToString::ValueString SarvoPro_OscSectionImpl::valueToString(std::int32_t localIndex, float value,
                                                                     std::int32_t option)
{
    // The coarse tunings are semitones as they are stored, the tune modulation depths
    // semitones per unit of their source.
    const bool semitones =
        localIndex == kTune1 || localIndex == kTune2 || localIndex == kTMDpt1 || localIndex == kTMDpt2;
    if (semitones && std::isfinite(value))
        return AM_ValueToString::convertFloat(AM_ValueToString::SemitoneConverter(), value,
                                              static_cast<std::uint32_t>(option));
    // The waves' phase offsets are fractions of a cycle: a percentage of it.
    if (localIndex >= kPh1Sin && localIndex <= kPh2Sqr && std::isfinite(value))
        return AM_ValueToString::convertFloat(AM_ValueToString::PercentConverter(),
                                              static_cast<double>(value) * 100.0,
                                              static_cast<std::uint32_t>(option));
    // The sub-oscillator's shape morphs over the same first four shapes.
    if (localIndex != kWave1 && localIndex != kWave2 && localIndex != kSubWav)
        return AM_AudioObjectTmpl::valueToString(localIndex, value, option);
    // Callers that ask for the base unit or a plain number get the number, not a shape name.
    // Infinities and NaN go the same way, since waveformText would turn them into integers.
    if ((option & (AM_ValueToString::kFlagBaseUnit | AM_ValueToString::kFlagPlain)) != 0 ||
        !std::isfinite(value))
    {
        static const AM_ValueToString::Converter generic;
        AM_ValueToString::ValueString out;
        generic.convertFloat(out, value, static_cast<std::uint32_t>(option));
        return out;
    }
    // A value past the range shows the shape at its end.
    return waveformText(std::clamp(value, 1.0f, 5.0f));
}

// Keeps a morph knob and its list in step. Choosing 2 in the list sets the knob to 2; the knob's
// own change then finds the list at 2 already and stops. Turning the knob to 2.5 sets the list to
// 5, which leaves the knob alone.
void SarvoPro_OscSectionImpl::coupleWaveform(std::int32_t knob, std::int32_t list, std::int32_t changed,
                                             float v)
{
    if (changed == knob)
    {
        if (v == std::floor(v))
        {
            // This comparison ends the exchange: without it knob and list would go on setting each
            // other to the same value.
            if (getParameterFloat(list) != v) setParameterValue(list, v, true);
        }
        else
            setParameterValue(list, 5.0f, true);
    }
    else if (changed == list && v != 5.0f)
        setParameterValue(knob, v, true);
}

void SarvoPro_OscSectionImpl::parameterChanged(AM_ParameterUpdate& change)
{
    // The base handles the change before the partner is set, so the nested call for the partner
    // starts only after this one has passed through the base. Index and value are read afterwards,
    // as the base left them.
    AM_AudioObjectTmpl::parameterChanged(change);
    const std::int32_t index = change.localIndex;
    const float v = change.value;
    if (index == kWave1 || index == kWaveI1)
        coupleWaveform(kWave1, kWaveI1, index, v);
    else if (index == kWave2 || index == kWaveI2)
        coupleWaveform(kWave2, kWaveI2, index, v);
}
