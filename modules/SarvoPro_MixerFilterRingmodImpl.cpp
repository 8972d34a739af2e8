/*
 * Turns parameter indices into records, display texts and memory cells for the filter, mixer and
 * ring modulator, whose values share one block. Each table is built on first use from rows whose
 * order is the parameter index, and a record's byte offset leads to its cell. The two child
 * containers get their cells from this module, which recognises them by the pointers
 * createChildModules stores. On the audio side, update stores the envelope source indices that the
 * voices' slices take, and the claim path works on a private copy of the block to tell which
 * oscillator channels a voice will not hear.
 */
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_STD_Log.h"

using SarvoPro_MixerFilterRingmod::Data;

namespace
{

template <std::size_t N>
struct NameList
{
    std::array<AM_Name32, N> names;
};

// Each use defines a function that returns the number of names and, if table is not null, points
// it at the list. The list is a function-local static, so the pointer stays valid after the call.
// The position of a name is the parameter value it stands for, so names must not be reordered.
#define SARVO_NAMES(fn, ...)                                                                                 \
    std::int32_t fn(std::int32_t, const AM_Name32** table)                                                   \
    {                                                                                                        \
        static const AM_Name32 list[] = {__VA_ARGS__};                                                       \
        if (table) *table = list;                                                                            \
        return static_cast<std::int32_t>(sizeof list / sizeof list[0]);                                      \
    }

// The texts the editor shows.
SARVO_NAMES(shownMode, AM_Name32("LP/HP"), AM_Name32("BP"), AM_Name32("LP+HP"))
SARVO_NAMES(shownEnv, AM_Name32("Envelope 1"), AM_Name32("Envelope 2"))
SARVO_NAMES(shownFmSource, AM_Name32("Osc1"), AM_Name32("Feedback"), AM_Name32("Noise"), AM_Name32("Osc2"),
            AM_Name32("SubOsc"), AM_Name32("Osc1+2"), AM_Name32("Osc1+Sub"), AM_Name32("Osc2+Sub"),
            AM_Name32("Osc1+2+Sub"), AM_Name32("Mixer"), AM_Name32("Mixer-Feedback"))
SARVO_NAMES(shownStages, AM_Name32("1 Stage"), AM_Name32("2 Stages"), AM_Name32("3 Stages"))
SARVO_NAMES(shownBehavior, AM_Name32("Stabilized"), AM_Name32("Analog"))
SARVO_NAMES(shownRingMode, AM_Name32("Digital"), AM_Name32("Analog"))
SARVO_NAMES(shownRingIn1, AM_Name32("Osc1"), AM_Name32("Osc2"), AM_Name32("SubOsc"), AM_Name32("Osc1+2"),
            AM_Name32("Osc1+Sub"), AM_Name32("VCF"))
SARVO_NAMES(shownRingIn2, AM_Name32("Osc1"), AM_Name32("Osc2"), AM_Name32("SubOsc"))

// The identifiers preset texts use (the records' own value-name functions).
SARVO_NAMES(keyMode, AM_Name32("LPHP"), AM_Name32("BP"), AM_Name32("Traveller"), AM_Name32("TravAr2"),
            AM_Name32("TravAr3"))
SARVO_NAMES(keyEnv, AM_Name32("env1"), AM_Name32("env2"))
SARVO_NAMES(keyFmSource, AM_Name32("inFiltOsc1"), AM_Name32("inFiltFeedb"), AM_Name32("inFiltNoise"),
            AM_Name32("inFiltOsc2"), AM_Name32("inFiltSubOsc"), AM_Name32("inFiltOsc1_2"),
            AM_Name32("inFiltOsc1_Sub"), AM_Name32("inFiltOsc2_Sub"), AM_Name32("inFiltOsc1_2_Sub"),
            AM_Name32("inFiltMixer"), AM_Name32("inFiltMixerNoFeedb"))
SARVO_NAMES(keyStages, AM_Name32("twelve"), AM_Name32("twentyfour"), AM_Name32("thirtySix"))
SARVO_NAMES(keyBehavior, AM_Name32("Stabilized"), AM_Name32("Anal"))
SARVO_NAMES(keyRingIn1, AM_Name32("in1Osc1"), AM_Name32("in1Osc2"), AM_Name32("in1SubOsc"),
            AM_Name32("in1Osc1_2"), AM_Name32("in1Osc1_Sub"), AM_Name32("in1VCF"))
SARVO_NAMES(keyRingIn2, AM_Name32("in2Osc1"), AM_Name32("in2Osc2"), AM_Name32("in2SubOsc"))

#undef SARVO_NAMES

struct Row
{
    // Also the name valueToString compares with for two of the calibrations, so renaming a row can
    // change how its value is shown.
    const char* shortName;
    const char* alias; // or null
    const char* longName;
    std::int32_t kind;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
    std::int32_t unit;
    // Byte offset of the value in Data. The row's name and its cell are tied together only here,
    // which is how two rows can cross over to each other's element.
    std::size_t offset;
    // Null where the value is a plain number or has no fixed list of names.
    AM_ValueNamesFunction names;
};

constexpr std::int32_t kInt = kParamKind_Int;
constexpr std::int32_t kFloat = kParamKind_Float;

// Fills one table record from its row. The flags, storage place and value names are not arguments
// of init, so they are assigned after it.
void fill(AM_ParamInfo& r, const Row& row)
{
    AM_ParamInfo::init(r, row.shortName, row.longName, row.kind, row.minValue, row.maxValue, row.defaultValue,
                       row.unit);
    if (row.alias)
    {
        // Primary name, then the alias, then the empty name that ends the list.
        const std::size_t n = std::strlen(row.shortName);
        // For "FM1Dpt" with the alias "FM1", n is 6 and the alias starts at byte 7, just behind
        // the terminator. The copy brings the alias's own terminator but not the empty name after
        // it, so that byte must already be zero, and the name buffer must have room for all of it.
        std::memcpy(r.shortName + n + 1, row.alias, std::strlen(row.alias) + 1);
        r.hasAlias = 1;
    }
    r.flags = row.flags;
    r.storageKind = kParamStorage_ParameterBlock;
    // Counted in bytes from the start of the parameter block; getChildParameterPointer adds it to
    // the block's address unchanged.
    r.storageOffset = static_cast<std::int64_t>(row.offset);
    r.valueNames = row.names;
}

// N comes from the number of rows. The table functions return arrays of a fixed size, so a row
// added or removed without changing the matching kNum constant does not compile.
template <std::size_t N>
std::array<AM_ParamInfo, N> build(const Row (&rows)[N])
{
    std::array<AM_ParamInfo, N> table{};
    for (std::size_t i = 0; i < N; ++i)
    {
        fill(table[i], rows[i]);
        // The row's position becomes the parameter's index. Moving a row therefore also means
        // changing the index numbers in getValueNames and valueToString.
        table[i].localIndex = static_cast<std::int32_t>(i);
    }
    return table;
}

const std::array<AM_ParamInfo, SarvoPro_MixerFilterRingmodImpl::kNumParameters>& filterTable()
{
    // A static local is initialised once, on the first call, even if several threads arrive
    // together. Pointers to its records stay valid until the process ends.
    static const auto table = []
    {
        // The first row allows values up to 4, while the voice has filters for 0 to 2; beginSlice
        // fills the output with zeros for the other two.
        const Row rows[] = {
            {"VCFMode", nullptr, "VCF Mode", kInt, 0, 4, 0, 0x4, kUnit_Generic, offsetof(Data, vcfMode),
             keyMode},
            {"Cutoff", nullptr, "Cutoff", kFloat, 30, 150, 150, 0xF, kUnit_Generic, offsetof(Data, cutoff),
             nullptr},
            {"Res", nullptr, "Resonance", kFloat, 0, 100, 0, 0xF, kUnit_Percent, offsetof(Data, res),
             nullptr},
            {"FM1Dpt", "FM1", "Mod 1 Depth", kFloat, -120, 120, 0, 0xF, kUnit_Generic,
             offsetof(Data, fm1Depth), nullptr},
            {"FM1src", nullptr, "Mod 1 Source", kInt, 0, 0, 0, 0x14, kUnit_Generic, offsetof(Data, fm1Source),
             nullptr},
            {"FM2Dpt", "FM2", "Mod 2 Depth", kFloat, -120, 120, 0, 0xF, kUnit_Generic,
             offsetof(Data, fm2Depth), nullptr},
            {"FM2src", nullptr, "Mod 2 Source", kInt, 0, 0, 0, 0x14, kUnit_Generic, offsetof(Data, fm2Source),
             nullptr},
            {"FEnvDpt", nullptr, "Env Depth", kFloat, 0, 100, 0, 0xF, kUnit_Generic, offsetof(Data, envDepth),
             nullptr},
            {"FEnvSrc", nullptr, "Env Source", kInt, 0, 1, 1, 0x4, kUnit_Generic, offsetof(Data, envSource),
             keyEnv},
            {"MixSp", nullptr, "Mix / Spread / HP", kFloat, 0, 100, 0, 0xF, kUnit_Percent,
             offsetof(Data, mixSpread), nullptr},
            {"KeyFol", nullptr, "Key Follow", kFloat, 0, 100, 0, 0xF, kUnit_Percent,
             offsetof(Data, keyFollow), nullptr},
            {"FFMsrc", nullptr, "FM Source", kInt, 0, 10, 0, 0x4, kUnit_Generic,
             offsetof(Data, filterFmSource), keyFmSource},
            {"FFMDpt", "FFMdpt", "FM Depth", kFloat, 0, 100, 0, 0xF, kUnit_Generic,
             offsetof(Data, filterFmDepth), nullptr},
            {"Stages", "Poles", "Stages", kInt, 0, 2, 0, 0x4, kUnit_Generic, offsetof(Data, stages),
             keyStages},
            {"KeySrc", nullptr, "Key Source", kInt, 0, 0, 0, 0x20110, kUnit_Generic,
             offsetof(Data, keySource), nullptr},
            {"kScale", nullptr, "kScale", kFloat, -24, 24, 0, 0x1000103, kUnit_Generic,
             offsetof(Data, kScale), nullptr},
            {"kBlend", nullptr, "kBlend", kFloat, 0, 100, 0, 0x1000103, kUnit_Percent, offsetof(Data, kBlend),
             nullptr},
            {"kDC", nullptr, "kDC", kFloat, -100, 100, 0, 0x1000103, kUnit_Percent, offsetof(Data, kDC),
             nullptr},
            {"SigAtt", nullptr, "SignalAtt", kFloat, -24, 24, 0, 0x1000103, kUnit_Decibel,
             offsetof(Data, signalAtt), nullptr},
            {"SigTilt", nullptr, "SignalTilt", kFloat, -24, 24, 0, 0x1000103, kUnit_Decibel,
             offsetof(Data, signalTilt), nullptr},
            // Crosswise: the parameter named after tanh sets the sinh element and vice versa.
            {"tanSc", nullptr, "tanhScale", kFloat, -12, 12, 0, 0x1000103, kUnit_Decibel,
             offsetof(Data, sinhScale), nullptr},
            {"sinSc", nullptr, "sinhScale", kFloat, -12, 12, 0, 0x1000103, kUnit_Decibel,
             offsetof(Data, tanhScale), nullptr},
            {"dmpBi", nullptr, "Dampbias", kFloat, -1, 1, 0, 0x1000103, kUnit_Generic,
             offsetof(Data, dampBias), nullptr},
            {"VCFBhv", "VCFStab", "Filter Behavior", kInt, 0, 1, 0, 0x4, kUnit_Generic,
             offsetof(Data, behavior), keyBehavior},
        };
        return build(rows);
    }();
    return table;
}

const std::array<AM_ParamInfo, SarvoPro_MixerFilterRingmodImpl::kNumMixerParameters>& mixerTable()
{
    static const auto table = []
    {
        // A level of 0 is full level, not silence: mixerGain gives 1 there, 0.5 at -50 and 0 at
        // -100. Above 0 each step adds half a decibel, so the top value 25 is about 12.5 dB.
        const Row rows[] = {
            {"Osc1", "osc1", "Osc1 Gain", kFloat, -100, 25, 0, 0xE000F, kUnit_Generic,
             offsetof(Data, osc1Gain), nullptr},
            {"Osc2", "osc2", "Osc2 Gain", kFloat, -100, 25, 0, 0xF, kUnit_Generic, offsetof(Data, osc2Gain),
             nullptr},
            {"OscSub", "oscSub", "SubOsc Gain", kFloat, -100, 25, 0, 0xF, kUnit_Generic,
             offsetof(Data, subOscGain), nullptr},
            {"Noise", nullptr, "Noise Gain", kFloat, -100, 25, 0, 0xF, kUnit_Generic,
             offsetof(Data, noiseGain), nullptr},
            {"Ringm", nullptr, "Ringmod Gain", kFloat, -100, 25, 0, 0xF, kUnit_Generic,
             offsetof(Data, ringmodGain), nullptr},
            {"Feedb", nullptr, "Feedback Gain", kFloat, -100, 25, 0, 0xF, kUnit_Generic,
             offsetof(Data, feedbackGain), nullptr},
        };
        return build(rows);
    }();
    return table;
}

const std::array<AM_ParamInfo, SarvoPro_MixerFilterRingmodImpl::kNumRingParameters>& ringTable()
{
    static const auto table = []
    {
        // The first row takes the displayed names as its value names too, having no list of
        // identifiers of its own. Changing those two texts therefore also changes what the record
        // itself reports, unlike for the two input rows.
        const Row rows[] = {
            {"RMmode", nullptr, "RingMod Mode", kInt, 0, 1, 1, 0x4, kUnit_Generic,
             offsetof(Data, ringModMode), shownRingMode},
            {"RMi1", nullptr, "RingMod In1", kInt, 0, 5, 0, 0x4, kUnit_Generic, offsetof(Data, ringModIn1),
             keyRingIn1},
            {"RMi2", nullptr, "RingMod In2", kInt, 0, 2, 1, 0x4, kUnit_Generic, offsetof(Data, ringModIn2),
             keyRingIn2},
            {"Drv", nullptr, "Ringmod Drive", kFloat, 0, 100, 0, 0xF, kUnit_Percent,
             offsetof(Data, ringModDrive), nullptr},
        };
        return build(rows);
    }();
    return table;
}

} // namespace

SarvoPro_MixerFilterRingmodImpl::SarvoPro_MixerFilterRingmodImpl(AM_IAudioObjectEngine* owningEngine,
                                                                 const char* moduleName)
    : AM_AudioObjectTmpl(owningEngine, moduleName)
{
    // Counts the filter's own parameters only; the ten of the mixer and ring modulator belong to
    // the child containers.
    numParameters = kNumParameters;
    numChannels = 4; // reads voice channels 0..3, writes channel 0
    flags |= kAM_GateChainMember;
}

SarvoPro_MixerFilterRingmodImpl::~SarvoPro_MixerFilterRingmodImpl()
{
    AM_STD::logPrintf("SarvoPro_MixerFilterRingmodImpl destructor called.");
}

void SarvoPro_MixerFilterRingmodImpl::update()
{
    // The base runs first, as it creates the voices.
    AM_AudioObjectTmpl::update();
    // The engine's source table, built before the tree is updated, numbers the sources.
    auto* audioMan = dynamic_cast<AM_AudioMan*>(getEngine());
    // With an engine of another type the index falls back to 0. An index outside the slice's
    // source rows is harmless to the voice: modRow then reads a row of zeros.
    envelopeSource[0] = audioMan ? audioMan->findModSourceIndex("Envelope 1") : 0;
    envelopeSource[1] = audioMan ? audioMan->findModSourceIndex("Envelope 2") : 0;
}

const AM_ParamInfo* SarvoPro_MixerFilterRingmodImpl::getLocalParameterInfo(std::int32_t localIndex)
{
    // The children's parameters are not reachable through this index; they have tables and indices
    // of their own.
    if (localIndex < 0 || localIndex >= kNumParameters) return nullptr;
    return &filterTable()[static_cast<std::size_t>(localIndex)];
}

// Gives the texts for display, whereas the records carry the identifiers for presets. Both lists
// of a parameter must keep the same order, because each is indexed by the same value.
std::int32_t SarvoPro_MixerFilterRingmodImpl::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    // The case numbers are row positions in filterTable: 0 mode, 8 envelope source, 11 FM source,
    // 13 stages, 23 behavior.
    switch (localIndex)
    {
    case 0:
        return shownMode(localIndex, table);
    case 8:
        return shownEnv(localIndex, table);
    case 11:
        return shownFmSource(localIndex, table);
    case 13:
        return shownStages(localIndex, table);
    case 23:
        return shownBehavior(localIndex, table);
    default:
        return AM_AudioObjectTmpl::getValueNames(localIndex, table);
    }
}

// A cutoff of 81 gives note 69 and so 440 Hz. The range's ends are 30, which is note 18 and about
// 23 Hz, and 150, which is note 138 and about 23.7 kHz.
double SarvoPro_MixerFilterRingmodImpl::cutoffHertz(float cutoff)
{
    // The voice's cutoff note is the parameter less an octave; note 69 is 440 Hz.
    return 440.0 * std::exp2((static_cast<double>(cutoff) - 12.0 - 69.0) / 12.0);
}

AM_ValueToString::ValueString SarvoPro_MixerFilterRingmodImpl::valueToString(std::int32_t localIndex,
                                                                             float value, std::int32_t option)
{
    // Infinities and NaN are left to the base before any of the conversions below calculates with
    // them.
    if (!std::isfinite(value)) return AM_AudioObjectTmpl::valueToString(localIndex, value, option);
    const auto flags = static_cast<std::uint32_t>(option);
    // The cutoff note moves by the modulation and envelope depths in semitones at a full
    // source, and by 0.18 semitones a step of the FM depth at a full FM signal.
    if (localIndex == 3 || localIndex == 5 || localIndex == 7)
        return AM_ValueToString::convertFloat(AM_ValueToString::SemitoneConverter(), value, flags);
    // The voice scales the depth by 0.36 x 0.5, which is this 0.18: a depth of 100 shows as 18
    // semitones.
    if (localIndex == 12)
        return AM_ValueToString::convertFloat(AM_ValueToString::SemitoneConverter(),
                                              static_cast<double>(value) * 0.18, flags);
    // Two calibrations without a unit of their own read as a percentage of their range: the
    // key scale (stored, no effect on the sound) and the damping offset the voice adds to
    // the core's damping.
    if (const AM_ParamInfo* info = getLocalParameterInfo(localIndex);
        info && (std::strcmp(info->shortName, "kScale") == 0 || std::strcmp(info->shortName, "dmpBi") == 0))
        return AM_ValueToString::convertFloat(AM_ValueToString::PercentConverter(),
                                              static_cast<double>(value) * 100.0 / info->maxValue, flags);
    // The cutoff is the one parameter left that needs its own text; the others take the base's.
    if (localIndex != 1) return AM_AudioObjectTmpl::valueToString(localIndex, value, option);
    return AM_ValueToString::convertFloat(AM_ValueToString::HertzConverter(), cutoffHertz(value), flags);
}

AM_ValueToString::ValueString
SarvoPro_MixerFilterRingmodImpl::containerValueText(ParameterContainerModule* container, std::int32_t,
                                                    float value, std::int32_t option)
{
    // An empty result for the ring modulator's container, or for a value that isn't finite, means
    // there is no text from here.
    if (container != mixerChild || !std::isfinite(value)) return {};
    // Above full level the voice applies half a decibel a step (through a close
    // approximation), below it the level falls linearly to silence.
    const double linear = 1.0 + static_cast<double>(value) * 0.01;
    // Catches -100 and anything below it before the logarithm, which has no finite value at zero.
    if (value <= 0.0f && !(linear > 0.0)) return {"Off", "", AM_ValueToString::kTemplate};
    // A value of -50 leaves half the level and reads about -6 dB, 10 reads 5 dB, and 0 reads 0 dB
    // by the logarithm of 1.
    const double decibels = value > 0.0f ? static_cast<double>(value) * 0.5 : 20.0 * std::log10(linear);
    return AM_ValueToString::convertFloat(AM_ValueToString::DecibelConverter(), decibels,
                                          static_cast<std::uint32_t>(option));
}

// Only forwards to the base. The class also declares an overload for containers, and that
// declaration alone would hide the base's function of the same name.
void* SarvoPro_MixerFilterRingmodImpl::getParameterPointer(std::int32_t localIndex)
{
    return AM_AudioObjectTmpl::getParameterPointer(localIndex);
}

// Points at the first of kNumMixerParameters records. The length does not travel with the pointer,
// so callers must pass it along, as createChildModules does.
const AM_ParamInfo* SarvoPro_MixerFilterRingmodImpl::mixerParameters()
{
    return mixerTable().data();
}

const AM_ParamInfo* SarvoPro_MixerFilterRingmodImpl::ringParameters()
{
    return ringTable().data();
}

// For an index without a list, such as 3 for the drive, it returns 0 and leaves *table untouched.
std::int32_t SarvoPro_MixerFilterRingmodImpl::ringValueNames(std::int32_t index, const AM_Name32** table)
{
    switch (index)
    {
    case 0:
        return shownRingMode(index, table);
    case 1:
        return shownRingIn1(index, table);
    case 2:
        return shownRingIn2(index, table);
    default:
        return 0;
    }
}

// Finds the cell through the child's record. Ring index 3, for example, has the offset of
// ringModDrive, 132 bytes into the block. An index outside the chosen child's table gives null, as
// does a module without a block.
void* SarvoPro_MixerFilterRingmodImpl::getChildParameterPointer(Child child, std::int32_t index)
{
    if (!parameterBlock || index < 0) return nullptr;
    const AM_ParamInfo* info = nullptr;
    if (child == kChildMixer && index < kNumMixerParameters)
        info = &mixerTable()[static_cast<std::size_t>(index)];
    if (child == kChildRing && index < kNumRingParameters)
        info = &ringTable()[static_cast<std::size_t>(index)];
    return info ? parameterBlock + info->storageOffset : nullptr;
}

// The caller must have checked that the block exists, since it is read here without a test. The
// returned reference is to a member that the next sub-block's call overwrites.
const SarvoPro_MixerFilterRingmodImpl::Data& SarvoPro_MixerFilterRingmodImpl::claimView()
{
    const AM_ProcessRecord* record = engine ? engine->getProcessRecord() : nullptr;
    // Voices asking within one sub-block share one result. Without a process record there is
    // nothing to tell the sub-blocks apart, so the key is made different from the last one and the
    // view is worked out anew.
    const std::uint64_t key = record ? record->subBlockCount : viewKey + 1;
    if (key == viewKey) return view;
    viewKey = key;
    view = AM_SharedCell::snapshot(*getData()); // the editor writes the live cells meanwhile
    // A setting in the copied view, and the value that makes the claims treat it as heard.
    struct Cell
    {
        float* cell;
        float audible;
    };
    // For the levels 0 is full level, so it counts as audible; for the FM depth 0 means off, so 1
    // stands in. The feedback level is absent because the voice's claim does not look at it.
    const Cell cells[] = {{&view.osc1Gain, 0.0f},  {&view.osc2Gain, 0.0f},    {&view.subOscGain, 0.0f},
                          {&view.noiseGain, 0.0f}, {&view.ringmodGain, 0.0f}, {&view.filterFmDepth, 1.0f}};
    // Slots point at cells of the live block, but the changes go into the copy. The two base
    // addresses let a cell be matched by its byte offset in either.
    const auto* live = reinterpret_cast<const std::uint8_t*>(getData());
    const auto* copy = reinterpret_cast<const std::uint8_t*>(&view);
    // Takes every slot of every processor. If a slot could raise an oscillator level from -100 and
    // this were skipped, the channel would be claimed as unheard and the slice would miss the
    // sound.
    for (AM_ParameterProcessor* m = modulators; m; m = m->getPreviousProcessor())
        for (std::int32_t s = 0; s < AM_ParameterProcessor::kMaxSlots; ++s)
        {
            const AM_ParameterProcessor::SlotRecord& slot = m->slotRecord(s);
            // The children are included because their parameters live in this module's block as
            // well.
            if (!slot.targetInfo || (slot.targetModule != this && slot.targetModule != mixerChild &&
                                     slot.targetModule != ringChild))
                continue;
            const auto* target =
                static_cast<const std::uint8_t*>(slot.targetModule->getParameterPointer(slot.targetInfo->localIndex));
            // The slot is asked with the value now in the view. Once a setting has been made
            // audible, later slots on the same cell see that value, and nothing turns it back.
            for (const Cell& c : cells)
                if (target == live + (reinterpret_cast<const std::uint8_t*>(c.cell) - copy) &&
                    m->mayModulate(s, *c.cell))
                    *c.cell = c.audible;
        }
    return view;
}

// Returns one bit per oscillator channel that the voice will not hear; 0 promises nothing and is
// the answer for a missing block or voice. The voice keeps the mask too, and its next beginSlice
// aims those levels at zero, so the promise holds even if a level moves in between.
std::uint32_t SarvoPro_MixerFilterRingmodImpl::claimUnheardChannels(std::int32_t voice)
{
    if (!getData() || voice < 0 || voice >= getConstructedVoices()) return 0;
    auto* v = static_cast<SarvoPro_MixerFilterRingmodVoice*>(voiceAt(voice));
    return v ? v->claimUnheardChannels(claimView()) : 0;
}

// Has an effect once: a second call finds the children and returns, so no duplicates are added.
void SarvoPro_MixerFilterRingmodImpl::createChildModules(AM_IAudioObjectEngine* owningEngine)
{
    if (mixerChild || ringChild) return;
    // The container gets this module as its owner, the shared static records and their count. Its
    // values stay in this module's block.
    mixerChild = new ParameterContainerModule(owningEngine, "Mix: Mixer", this, mixerParameters(),
                                              kNumMixerParameters);
    ringChild = new ParameterContainerModule(owningEngine, "Ring: Ringmod", this, ringParameters(),
                                             kNumRingParameters);
    add(mixerChild);
    add(ringChild);
    // Only the ring modulator's first three parameters are choices with names; the fourth, the
    // drive, is a plain number. The stored lists are static, so keeping a pointer to them is fine.
    for (std::int32_t index = 0; index < 3; ++index)
    {
        const AM_Name32* table = nullptr;
        const std::int32_t count = ringValueNames(index, &table);
        if (count > 0 && table)
            ringChild->valueLists[static_cast<std::uint32_t>(index)] = {table,
                                                                        static_cast<std::uint32_t>(count)};
    }
}

void* SarvoPro_MixerFilterRingmodImpl::getParameterPointer(ParameterContainerModule* container,
                                                           std::int32_t index)
{
    // The test for null matters before the children exist: mixerChild is then null itself, and a
    // null container would otherwise match it and be given a mixer cell.
    if (container && container == mixerChild) return getChildParameterPointer(kChildMixer, index);
    if (container && container == ringChild) return getChildParameterPointer(kChildRing, index);
    return nullptr;
}
