/*
 * Turns modulation sources into parameter offsets, slot by slot and voice by voice, and can bake
 * the offsets of one source into the parameters themselves. The slots of a matrix share one source
 * and one via source, while target, depth and shaping belong to the slot. Parameter changes cache
 * facts about the source, prepareSlots derives the slew coefficients from the sample rate, and
 * gate events flag slews for a restart; computeModulation reads all three and advances the
 * trigger, hold and slew state. Baking repeats the shaping without that state and writes the sums
 * through the engine.
 */
#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "ObjectLibrary/AM_RealtimeLog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "DovuvUzuzuzuFrame/AM_CubicSpline.h"
#include "DovuvUzuzuzuFrame/AM_MidiEvent.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

#if defined(__SSE__) || defined(__x86_64__)
#include "simd/Simd.h"
#endif

namespace
{
constexpr std::int32_t kMaxSources = 128;

// Module flags of a matrix beyond the base's: it joins both event chains.
constexpr std::uint32_t kMatrixFlags = kAM_IsAudioObject | kAM_MidiChainMember | kAM_GateChainMember;

// The order is the order of a slot's parameters and of the rows in the parameter block, so moving
// an entry changes both the parameter indices and the block layout.
enum Template : std::int32_t
{
    kDest = 0,
    kDepthRow,
    kCurveRow,
    kQuantizeRow,
    kRectifyRow,
    kSampleHoldRow,
    kSlewRow
};

struct Tables
{
    AM_ParamInfo global[AM_ModMatrix::kGlobalParameters];
    AM_ParamInfo perSlot[AM_ModMatrix::kSlotParameters];
};

AM_ParamInfo row(const char* shortName, const char* longName, std::int32_t kind, float lo, float hi,
                 float def, std::uint32_t flags, std::int32_t automationSlot = 0,
                 std::int32_t unit = kUnit_Generic)
{
    AM_ParamInfo r{};
    AM_ParamInfo::init(r, shortName, longName, kind, lo, hi, def, unit);
    r.flags = flags;
    r.automationSlot = automationSlot;
    return r;
}

// Built once, on the first call. The constructor makes that call, so later lookups find the tables
// ready.
const Tables& tables()
{
    static const Tables t = []
    {
        Tables x{};
        x.global[0] = row("Active", "Active", kParamKind_Int, 0, 1, 1, 0x4);
        x.global[1] = row("Source", "Source", kParamKind_Int, 0, 0, 0, 0x94);
        x.global[2] = row("Via", "Via Source", kParamKind_Int, 0, 0, 0, 0x94);
        // The depths are signed shares of the source's full effect.
        x.global[3] = row("ViaDpt", "Via Depth", kParamKind_Float, -100, 100, 100, 0xf, 0, kUnit_Percent);
        x.perSlot[kDest] = row("Dest", "Target", kParamKind_ParamRef, -1, 0, -1, 0x10080);
        x.perSlot[kDepthRow] = row("Depth", "Depth", kParamKind_Float, -100, 100, 0, 0xf, 0, kUnit_Percent);
        x.perSlot[kCurveRow] = row("Curve", "Curve", kParamKind_Int, 0, 4, 2, 0x4, 16279);
        x.perSlot[kQuantizeRow] = row("Qntze", "Quantize", kParamKind_Int, 0, 20, 0, 0x4, 16279);
        x.perSlot[kRectifyRow] = row("Rect", "Rectify", kParamKind_Int, 0, 5, 0, 0x4, 16279);
        x.perSlot[kSampleHoldRow] = row("SH", "S+H Trigger", kParamKind_Int, 0, 0, 0, 0xe0014);
        x.perSlot[kSlewRow] = row("Slew", "Slew Limiter", kParamKind_Int, 0, 3, 0, 0x4, 16279);
        return x;
    }();
    return t;
}

const AM_Name32 kActiveNames[] = {{"Off"}, {"On"}};
const AM_Name32 kCurveNames[] = {
    {"Very Compressed"}, {"Compressed"}, {"None / Linear"}, {"Expanded"}, {"Very Expanded"}};
// The position of a name is the parameter value that quantize tests: 1 to 12 are step sizes, 13 is
// the overtone series and 14 to 20 index kScales. An insertion would shift the meaning of the
// values after it.
const AM_Name32 kQuantizeNames[] = {{"None"},
                                    {"Integer"},
                                    {"Steps Of 2"},
                                    {"Steps Of 3"},
                                    {"Steps Of 4"},
                                    {"Steps Of 5"},
                                    {"Steps Of 6"},
                                    {"Steps Of 7 (Fifths)"},
                                    {"Steps Of 8"},
                                    {"Steps Of 9"},
                                    {"Steps Of 10"},
                                    {"Steps Of 11"},
                                    {"Steps Of 12 (Octaves)"},
                                    {"Overtone Series"},
                                    {"Minor Scale"},
                                    {"Minor Chord"},
                                    {"Minor Series"},
                                    {"Major Scale"},
                                    {"Major Chord"},
                                    {"Major Series"},
                                    {"Fifths And Octaves"}};
const AM_Name32 kRectifyNames[] = {{"None"},        {"Half Wave +"}, {"Half Wave -"},
                                   {"Full Wave +"}, {"Full Wave -"}, {"Unipolarize"}};
const AM_Name32 kSlewNames[] = {{"None"}, {"Fast"}, {"Smooth"}, {"Slow"}};

// The count comes from the array itself, so it cannot drift from the list. A caller that wants
// just the count may pass null.
template <std::size_t N>
std::int32_t names(const AM_Name32 (&list)[N], const AM_Name32** table)
{
    if (table) *table = list;
    return static_cast<std::int32_t>(N);
}

// steps[r] replaces the r-th semitone of a period. An entry may equal the period, which rounds up
// to the start of the next one. With period 7 the last five entries are not reached.
struct Scale
{
    std::int32_t period;
    std::int32_t steps[12];
};
// Quantize 14..20.
constexpr Scale kScales[7] = {
    {12, {0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10}}, // Minor Scale
    {12, {0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7, 12}},  // Minor Chord
    {7, {0, 0, 0, 3, 3, 3, 3}},                   // Minor Series
    {12, {0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11}},  // Major Scale
    {12, {0, 0, 0, 4, 4, 4, 4, 7, 7, 7, 7, 12}},  // Major Chord
    {7, {0, 0, 0, 4, 4, 4, 4}},                   // Major Series
    {12, {0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 12}},  // Fifths And Octaves
};

float overtoneTable[AM_ModMatrix::kOvertones];

void fillOvertones()
{
    // The logarithm of zero is minus infinity, so entry 0 is set by hand. The others are semitones
    // above the first partial: entry 2 is 12, entry 3 about 19.02, entry 4 is 24.
    overtoneTable[0] = 0.0f;
    for (std::int32_t i = 1; i < AM_ModMatrix::kOvertones; ++i)
        overtoneTable[i] = static_cast<float>(12.0 * std::log(static_cast<double>(i)) / std::log(2.0));
}

// The two branches need not agree to the last bit, so shaped values can differ slightly between
// platforms.
float reciprocalSqrt(float x)
{
#if defined(__SSE__) || defined(__x86_64__)
    return Simd::reciprocalSqrtEstimate(x);
#else
    return 1.0f / std::sqrt(x);
#endif
}

// A soft saturation close to tanh, as a polynomial over a square-root estimate.
float softCurve(float v)
{
    // An odd polynomial d divided by sqrt(d * d + 1) keeps the sign and stays close to the range
    // -1 to 1. For v = 1, d is about 1.1747 and the result about 0.7615.
    const float v2 = v * v;
    const float d = v + 0.16489087f * v2 * v + 0.00985468f * v2 * v2 * v;
    return d * reciprocalSqrt(d * d + 1.0f);
}

constexpr float kTanhOne = 0.76159415595576488812f;

// Dividing by tanh(1) brings a full-scale input of 1 back to about 1. All curves keep the sign: an
// input of 0.5 gives about 0.61 for curve 0, about 0.55 for 1, 0.25 for 3 and 0.125 for 4. Curve 2
// and unknown values pass through.
float applyCurve(float v, std::int32_t curve)
{
    switch (curve)
    {
    case 0:
        return softCurve(v) / kTanhOne;
    case 1:
        return (softCurve(v) / kTanhOne + v) * 0.5f;
    case 3:
        return v * std::fabs(v);
    case 4:
        return v * v * v;
    default:
        return v;
    }
}

float applyRectify(float v, std::int32_t rectify)
{
    switch (rectify)
    {
    case 1:
        return std::fmax(v, 0.0f);
    case 2:
        return std::fmin(v, 0.0f);
    case 3:
        return std::fabs(v);
    case 4:
        return -std::fabs(v);
    case 5:
        // Maps -1..1 to 0..1, so a source resting at 0 yields 0.5 and still moves the target.
        return (v + 1.0f) * 0.5f;
    default:
        return v;
    }
}

// Target units per percent of depth. A range of 0 to 200 gives 2, so 50 percent moves 100. A range
// symmetric about zero is halved: -12 to 12 gives 0.12, so full depth reaches from the centre to
// one end. Without a record the amount stays in percent.
float rangeScaleOf(const AM_ParamInfo* info)
{
    if (!info) return 1.0f;
    float k = (info->maxValue - info->minValue) / 100.0f;
    if (info->minValue == -info->maxValue) k *= 0.5f;
    return k;
}

// Quantises y (target units, offset from base). v is the shaped source in percent after
// depth; bakeBothBounds checks the upper bound and then the lower one for the scales.
float quantize(float y, float v, std::int32_t q, float base, const AM_ParamInfo* info, bool keepInRange,
               bool bakeBothBounds)
{
    const float lo = info ? info->minValue : -1e30f;
    const float hi = info ? info->maxValue : 1e30f;
    // Infinity and NaN leave here, before the scale branch converts y to an integer.
    if (!std::isfinite(y)) return y;
    if (q >= 1 && q <= 12)
    {
        const float step = static_cast<float>(q);
        // Rounds to the nearest step, halves upward: with step 3, 7 becomes 6 and -4.5 becomes -3.
        y = std::floor(y / step + 0.5f) * step;
        if (keepInRange && info)
        {
            // Whole steps back inside the range, computed rather than counted so a huge
            // amount costs no more than a small one.
            if (y + base > hi) y -= std::ceil((y + base - hi) / step) * step;
            // Works on the y that the upper check may already have lowered. With lo 0, base 2,
            // step 5 and y -5 the sum is -3, one step is added and y ends at 0, which leaves the
            // target at 2.
            if (y + base < lo) y += std::ceil((lo - (y + base)) / step) * step;
        }
        return y;
    }
    if (q == 13)
    {
        // The series follows v, the percentage, and not y, so the target's range does not alter
        // which overtone is picked. Four percent make one entry: v = 50 gives index 12, about
        // 43.02 semitones. Negative amounts and anything below 4 give 0.
        if (v < 1.0f) return 0.0f;
        if (keepInRange && info && y + base > hi) return hi - base;
        const float index = std::floor(v / 4.0f);
        // The limit is tested on the float, before the cast, so a huge amount takes the last entry
        // instead of overflowing the integer.
        return overtoneTable[index >= AM_ModMatrix::kOvertones - 1 ? AM_ModMatrix::kOvertones - 1
                                                                   : static_cast<std::int32_t>(index)];
    }
    if (q >= 14 && q <= 20)
    {
        const Scale& scale = kScales[q - 14];
        // Limiting to a thousand million either way keeps the rounded value well inside 64 bits.
        const double limited = std::fmax(-1e9, std::fmin(1e9, static_cast<double>(y)));
        const auto h = static_cast<std::int64_t>(std::floor(limited + 0.5));
        // Negative amounts fold into the table from its top: -1 is one below the octave.
        const std::int64_t r = ((h % scale.period) + scale.period) % scale.period;
        // h - r is the start of the period and the table supplies the rest. In the minor scale 13
        // has r = 1 and gives 12 + 0 = 12, while -1 has r = 11 and gives -12 + 10 = -2.
        float result = static_cast<float>(h - r + scale.steps[r]);
        if (keepInRange && info)
        {
            // With minValue at or below maxValue at most one bound can be exceeded, so both
            // branches then give the same result; the order matters only for a reversed range.
            if (bakeBothBounds)
            {
                if (y + base > hi) result = hi - base;
                if (y + base < lo) result = lo - base;
            }
            else if (y + base > hi)
                result = hi - base;
            else if (y + base < lo)
                result = lo - base;
        }
        return result;
    }
    return y;
}
} // namespace

float AM_ModMatrix::overtone(std::int32_t i)
{
    return i >= 0 && i < kOvertones ? overtoneTable[i] : 0.0f;
}

AM_ModMatrix::AM_ModMatrix(AM_IAudioObjectEngine* owningEngine, const char* moduleName,
                           AM_ParameterProcessor* previous, std::int32_t slotCount)
    : AM_ParameterProcessor(owningEngine, moduleName, previous)
{
    // Slot loops run to numSlots while the state arrays have kMaxSlots entries, so the count is
    // held between 1 and that size.
    numSlots = slotCount < 1 ? 1 : (slotCount > kMaxSlots ? kMaxSlots : slotCount);
    numParameters = kSlotParameters * numSlots + kGlobalParameters;
    flags |= kMatrixFlags;

    // A one-pole coefficient for 1000 Hz at 44100 Hz, about 0.133. It serves until prepareSlots
    // sees a sample rate that differs from the stored one.
    const float initial = 1.0f - std::exp(-2.0f * 3.14159265f * 1000.0f / 44100.0f);
    for (float& c : slewCoefficients)
        c = initial;
    // With the flags set, the first slewed result takes the reset path instead of gliding from the
    // tiny initial state below.
    std::memset(resetPending, 1, sizeof resetPending);
    for (std::int32_t s = 0; s < kMaxSlots; ++s)
        for (std::int32_t r = 0; r < kRows; ++r)
            slewState[s][r] = {1e-10f, &slewCoefficients[0]};

    // The static makes the first matrix fill the shared overtone table, once for the program.
    // Without this the overtone quantiser would read zeros.
    static const bool overtonesFilled = (fillOvertones(), true);
    (void)overtonesFilled;
    seedFromString(randomState, getName());
    (void)tables();
}

AM_ModMatrix::~AM_ModMatrix() = default;

// A global index answers with a pointer into the shared table. A slot index answers with
// slotParameterInfo, which the next slot query on this matrix overwrites, so a caller that needs
// two records must copy the first. Slot numbers in the names count from 1.
const AM_ParamInfo* AM_ModMatrix::getLocalParameterInfo(std::int32_t i)
{
    if (i < 0 || i >= numParameters) return nullptr;
    if (i < kGlobalParameters) return &tables().global[i];
    const std::int32_t k = (i - kGlobalParameters) % kSlotParameters;
    const std::int32_t n = (i - kGlobalParameters) / kSlotParameters + 1;
    const AM_ParamInfo& t = tables().perSlot[k];
    slotParameterInfo = t;

    // Room for any name and number: setNames cuts them to the record's fields.
    char shortText[sizeof t.shortName + 12];
    std::snprintf(shortText, sizeof shortText, "%s%d", t.shortName, n);
    char longText[16 + sizeof t.longName + 16];
    // Integer rows carry the module name up to its colon, at most 15 characters: a module called
    // "Mod:x" gives "Mod #2 Curve" for the second slot. The target and depth rows give "Target #2"
    // and "Depth #2".
    if (t.kindLow() != kParamKind_Int)
        std::snprintf(longText, sizeof longText, "%s #%d", t.longName, n);
    else
    {
        char moduleShort[16] = {};
        const char* colon = std::strchr(getName(), ':');
        const std::size_t len = colon ? static_cast<std::size_t>(colon - getName()) : std::strlen(getName());
        std::memcpy(moduleShort, getName(), len < sizeof moduleShort - 1 ? len : sizeof moduleShort - 1);
        std::snprintf(longText, sizeof longText, "%s #%d %s", moduleShort, n, t.longName);
    }
    AM_ParamInfo::setNames(slotParameterInfo, shortText, longText);
    if (k == kRectifyRow)
    {
        char alias[16];
        const int written = std::snprintf(alias, sizeof alias, "Polar%d", n);
        // The alias lies behind the terminator of the short name, in the same field: "Rect2", a
        // zero, then "Polar2". If it does not fit with its own terminator, it is left out and
        // hasAlias is not set here.
        const std::size_t at = std::strlen(slotParameterInfo.shortName) + 1;
        if (written > 0 && at + static_cast<std::size_t>(written) < sizeof slotParameterInfo.shortName)
        {
            std::memcpy(slotParameterInfo.shortName + at, alias, static_cast<std::size_t>(written) + 1);
            slotParameterInfo.hasAlias = 1;
        }
    }
    return &slotParameterInfo;
}

std::int32_t AM_ModMatrix::getValueNames(std::int32_t i, const AM_Name32** table)
{
    // Clearing the pointer first means a parameter without names answers 0 together with a null
    // table.
    if (table) *table = nullptr;
    if (i == 0) return names(kActiveNames, table);
    if (i < kGlobalParameters || i >= numParameters) return 0;
    switch ((i - kGlobalParameters) % kSlotParameters)
    {
    case kCurveRow:
        return names(kCurveNames, table);
    case kQuantizeRow:
        return names(kQuantizeNames, table);
    case kRectifyRow:
        return names(kRectifyNames, table);
    case kSlewRow:
        return names(kSlewNames, table);
    default:
        return 0;
    }
}

void* AM_ModMatrix::getParameterPointer(std::int32_t i)
{
    Block* b = block();
    if (!b || i < 0 || i >= numParameters) return nullptr;
    if (i < kGlobalParameters) return &b->v[i];
    const std::int32_t s = (i - kGlobalParameters) / kSlotParameters;
    const std::int32_t k = (i - kGlobalParameters) % kSlotParameters;
    // Parameter indices run slot by slot, but the block runs row by row: the first four entries
    // are the globals, then each row holds one parameter for four slots. Depth, k = 1, of the slot
    // with s = 2 is therefore v[10].
    return &b->v[4 * (k + 1) + s];
}

void AM_ModMatrix::parameterChanged(AM_ParameterUpdate& change)
{
    const auto value = static_cast<std::int32_t>(change.value);
    if (change.localIndex == kSource)
    {
        // Cleared first, so a missing record or an index outside the name table leaves the source
        // neither static nor random.
        sourceIsStatic = 0;
        sourceIsRandom = 0;
        const AM_ProcessRecord* record = engine ? engine->getProcessRecord() : nullptr;
        if (record && record->modSourceNames && value >= 0 && value < record->modSourceCount)
        {
            // The extra byte ends the text even when the name fills its field.
            char text[sizeof(AM_ModSourceName::name) + 1] = {};
            std::memcpy(text, record->modSourceNames[value].name, sizeof(AM_ModSourceName::name));
            // The static mark decides where a slew starts after a gate, and the random mark makes
            // a triggered slot draw its own values.
            sourceIsStatic = std::strcmp(text, "Velocity") == 0 || std::strcmp(text, "Constant") == 0;
            sourceIsRandom = std::strcmp(text, "Random") == 0;
        }
        // The source belongs to the whole matrix, so the index is copied into all slot records;
        // the via index below is treated the same way.
        for (SlotRecord& slot : slots)
            slot.sourceIndex = value;
    }
    else if (change.localIndex == kVia)
    {
        for (SlotRecord& slot : slots)
            slot.viaIndex = value;
    }
}

std::int32_t AM_ModMatrix::getSlotTarget(std::int32_t slot)
{
    const Block* b = block();
    // -1 answers for an absent block and a slot out of range, the same value the target parameter
    // has by default.
    return b && slot >= 0 && slot < kMaxSlots ? b->v[kTarget + slot].i : -1;
}

std::int32_t AM_ModMatrix::getNumSlots()
{
    return numSlots;
}

void AM_ModMatrix::prepareSlots(AM_ProcessRecord* record)
{
    // The exponentials are recomputed just when the rate changes; the base preparation below still
    // runs on each call, also with a null record.
    if (record && record->sampleRate != lastSampleRate)
    {
        lastSampleRate = record->sampleRate;
        // A clamp without branches: x = 5 between 0 and 3 gives (5 + 0 + 3 - 2) / 2 = 3.
        const auto clamp = [](float x, float lo, float hi)
        { return (std::fabs(x - lo) + lo + hi - std::fabs(x - hi)) * 0.5f; };
        const float s = clamp(lastSampleRate, 1.0f, 384000.0f);
        // Each coefficient has a quarter of the cutoff before it. At 48000 the first three are
        // 3000, 750 and 187.5 Hz, which give about 0.325, 0.094 and 0.024.
        float f = s / 16.0f;
        for (float& c : slewCoefficients)
        {
            const float cutoff = clamp(f, 0.0001f, s * 0.5f);
            c = 1.0f - std::exp(-2.0f * 3.14159265f * cutoff / s);
            f /= 4.0f;
        }
    }
    AM_ParameterProcessor::prepareSlots(record);
}

void AM_ModMatrix::receiveGateFields(std::int32_t& voice, std::int32_t& kind, float&, float&,
                                     AM_ProcessRecord*)
{
    // Only a plain start restarts the slews. Legato and continuing starts leave the flags alone,
    // so their values glide on from where they were.
    if (kind != kGate_Started || voice < 0 || voice >= kRows) return;
    // Targets with a single copy are passed over, so a new note does not restart their slew.
    for (std::int32_t s = 0; s < numSlots; ++s)
        if (AM_AudioObject* target = slots[s].targetModule; target && target->copyCount > 1)
            resetPending[s][voice] = 1;
}

// Positions 1 to 15 read a per-voice source from its row of sixteen: source 3 at position 2 is
// entry 50. Position 0, other sources and a missing buffer fall back to the common value, and an
// index without data gives 0.
float AM_ModMatrix::sourceValue(const AM_ProcessRecord* record, std::int32_t index,
                                std::int32_t position) const
{
    if (!record || index < 0 || index >= kMaxSources) return 0.0f;
    const bool perVoice = record->modSourceNames && index < record->modSourceCount &&
                          (record->modSourceNames[index].flags & kSource_PerVoice) != 0;
    if (perVoice && position > 0 && position < 16 && record->modSourceBuffer &&
        index < record->modSourceValueCount)
        return record->modSourceBuffer[16 * index + position];
    if (record->modSourceValues && index < record->modSourceValueCount) return record->modSourceValues[index];
    return 0.0f;
}

// Takes one slot s and row r through source, via, curve, rectify, depth, range, quantise, hold and
// slew, in that order. The call advances the state of that pair, so a second call for the same
// step would move the slew twice and could miss a trigger edge.
float AM_ModMatrix::computeModulation(AM_AudioObject* target, std::int32_t r, std::int32_t s,
                                      std::int32_t position, AM_ProcessRecord* sources, float* targetValue,
                                      const Block& p)
{
    if (s < 0 || s >= kMaxSlots || r < 0 || r >= kRows) return 0.0f;
    const bool reset = resetPending[s][r] != 0;

    const std::int32_t trigger = p.v[kSampleHold + s].i;
    bool fired = false;
    if (trigger != 0)
    {
        TriggerState& t = triggerState[s][r];
        bool zeroCross = false;
        // The zero-crossing bits span two words: triggers 0 to 22 use the first, 23 to 54 the
        // second, so trigger 25 is bit 2 of the second. Higher triggers go by level alone.
        if (sources && trigger >= 0)
        {
            if (trigger < 23)
                zeroCross = (sources->sampleAndHoldZeroCross[0] >> trigger) & 1u;
            else if (trigger < 23 + 32)
                zeroCross = (sources->sampleAndHoldZeroCross[1] >> (trigger - 23)) & 1u;
        }
        // The gap of 0.1 between the thresholds stops a wavering signal from firing repeatedly. By
        // level, 0.55 fires, 0.45 keeps the state high, and a value below 0.4 must come before the
        // next firing.
        t.upperThreshold = zeroCross ? 0.0f : 0.5f;
        t.lowerThreshold = zeroCross ? -0.1f : 0.4f;
        const float x = sourceValue(sources, trigger, position);
        t.fired = 0;
        t.released = 0;
        if (x > t.upperThreshold && !t.high)
        {
            t.fired = 1;
            t.high = 1;
            t.everFired = 1;
            fired = true;
        }
        else if (x < t.lowerThreshold && t.high)
        {
            t.high = 0;
            t.released = 1;
        }
    }

    float v = sourceValue(sources, p.v[kSource].i, position);
    // A triggered random source draws a new number on firing and repeats it in between, separately
    // for each slot and row. Without a trigger the source's own value is used.
    if (sourceIsRandom && trigger != 0)
    {
        if (fired)
        {
            // The shifts permute the non-zero states, but zero maps to itself, so the seed must
            // not be zero.
            randomState ^= randomState << 13;
            randomState ^= randomState >> 7;
            randomState ^= randomState << 17;
            heldRandom[s][r] = 2.0f * (static_cast<float>(randomState) * randomScale) - 1.0f;
        }
        v = heldRandom[s][r];
    }

    // Index 0 means no via. A positive depth blends towards v * g, a negative one towards v * (1 -
    // g): with g = 0.2, a depth of 50 gives a factor of 0.6 and -50 gives 0.9.
    if (p.v[kVia].i != 0)
    {
        const float g = sourceValue(sources, p.v[kVia].i, position);
        const float h = p.v[kViaDepth].f / 100.0f;
        const float a = std::fabs(h);
        v *= (1.0f - a) + (h >= 0.0f ? g : 1.0f - g) * a;
    }
    v = applyCurve(v, p.v[kCurve + s].i);
    v = applyRectify(v, p.v[kRectify + s].i);
    // Switching the matrix off zeroes the amount but does not leave the method, so a slew glides
    // down to the new result, and a held slot keeps its value until the next firing.
    v = p.v[kActive].i == 0 ? 0.0f : v * p.v[kDepth + s].f;

    const AM_ParamInfo* info = slots[s].targetInfo;
    float y = v * rangeScaleOf(info);
    const bool keepInRange = target ? target->keepsModulationInRange() : true;
    const float base = targetValue ? *targetValue : 0.0f;
    y = quantize(y, v, p.v[kQuantize + s].i, base, info, keepInRange, false);

    if (trigger != 0)
    {
        // The value is captured after quantising and before the slew, so the slew smooths the
        // jumps between held values.
        if (fired) heldValue[s][r] = y;
        y = heldValue[s][r];
    }

    const std::int32_t w = p.v[kSlew + s].i;
    if (w >= 1 && w <= 3)
    {
        SlewState& st = slewState[s][r];
        st.smoothing = &slewCoefficients[w - 1];
        // After a gate a moving source starts at its own value, without a glide from the previous
        // note. A static one would then have nothing to glide to, so it starts from zero and ramps
        // up.
        if (reset) st.state = sourceIsStatic ? 0.0f : y;
        // Moves the state by a fixed share of the remaining distance: with 0.25 and a target of 1,
        // it goes 0, 0.25, 0.4375.
        y = st.state + (y - st.state) * *st.smoothing;
        st.state = y;
    }
    // The flag is spent here even when the slew is off.
    resetPending[s][r] = 0;
    return y;
}

// Computes a single amount for baking, with the control value x and via value g supplied by the
// caller. Trigger, hold and slew play no part, since there is no running signal to follow.
float AM_ModMatrix::bakeValue(float x, float g, float base, const AM_ModMatrixSlotInfo& slot,
                              const AM_ParamInfo* info)
{
    float v = x;
    if (slot.via != 0)
    {
        const float h = slot.viaDepth / 100.0f;
        const float a = std::fabs(h);
        v *= (1.0f - a) + (h >= 0.0f ? g : 1.0f - g) * a;
    }
    if (slot.curve == 1 || slot.curve == 3 || slot.curve == 4) v = applyCurve(v, slot.curve);
    v = applyRectify(v, slot.rectify);
    v *= slot.depth;
    const float y = v * rangeScaleOf(info);
    return quantize(y, v, slot.quantize, base, info, slot.keepInRange, true);
}

// --- BakeModulation ---------------------------------------------------------------------

namespace
{
struct ControlName
{
    const char* names[3];
    const char* parameter;
};
constexpr ControlName kControlSources[4] = {
    {{"Control A", "CtrlA", "Internal Control A"}, "mCA"},
    {{"Control B", "CtrlB", "Internal Control B"}, "mCB"},
    {{"Control C", "CtrlC", "Internal Control C"}, "mCC"},
    {{"Control D", "CtrlD", "Internal Control D"}, "mCD"},
};
// Searched with the command's argument, whereas the list above is searched with the name of a
// source; the accepted spellings and the parameters differ.
constexpr ControlName kControlResets[4] = {
    {{"Control A", "ControlA", "Internal Control A"}, "rCA"},
    {{"Control B", "ControlB", "Internal Control B"}, "rCB"},
    {{"Control C", "ControlC", "Internal Control C"}, "rCC"},
    {{"Control D", "ControlD", "Internal Control D"}, "rCD"},
};

std::int32_t controlOf(const ControlName (&list)[4], const char* name)
{
    for (std::int32_t c = 0; c < 4; ++c)
        for (const char* n : list[c].names)
            if (std::strcmp(n, name) == 0) return c;
    return -1;
}

std::string sourceName(const AM_ProcessRecord* record, std::int32_t index)
{
    if (!record || !record->modSourceNames || index < 0 || index >= record->modSourceCount) return {};
    const char* n = record->modSourceNames[index].name;
    // The name may fill its field without a terminator, so the length is bounded by the field.
    return std::string(n, strnlen(n, sizeof(AM_ModSourceName::name)));
}
} // namespace

float AM_ModMatrix::controlValue(AM_IModMatrixBakeHost* host, std::int32_t index)
{
    AM_ProcessRecord* record = engine->getProcessRecord();
    const std::string name = sourceName(record, index);
    const std::int32_t control = controlOf(kControlSources, name.c_str());
    if (control >= 0)
    {
        const std::int32_t id = host->findMidiModuleParameter(kControlSources[control].parameter);
        if (id >= 0)
        {
            // The parameter runs in percent: 75 becomes 0.75, or 0.5 when the control is bipolar
            // and its centre of 50 means zero. If the parameter is not found, the common source
            // value below is used.
            float c = engine->getParameterValue(id, false) / 100.0f;
            if (host->isControlBipolar(control)) c = (c - 0.5f) * 2.0f;
            return c;
        }
    }
    if (!record || index < 0 || index >= kMaxSources || !record->modSourceValues ||
        index >= record->modSourceValueCount)
        return 0.0f;
    return record->modSourceValues[index];
}

// A processor with a predecessor returns at once, so a command handed along a row of matrices is
// not baked again by the later ones.
void AM_ModMatrix::executeCommand(const char* command, const char* argument)
{
    if (previousProcessor || !command || std::strcmp(command, "BakeModulation") != 0 || !argument ||
        argument[0] == '\0')
        return;
    // The cast gives null for a null engine as well as for one without the bake interface, so the
    // code below and controlValue may use engine unchecked.
    auto* host = dynamic_cast<AM_IModMatrixBakeHost*>(engine);
    if (!host) return;

    // Amounts are gathered before anything is written, so they are all computed from the unbaked
    // values. Several contributions to one target add up under its id.
    std::map<std::int32_t, float> offsets;
    AM_ProcessRecord* record = engine->getProcessRecord();
    // An unknown source skips the gathering, but the control reset and the notification at the end
    // still take place.
    const std::int32_t index = record ? host->findModSourceIndex(argument) : 0;
    if (index > 0)
    {
        const float c = controlValue(host, index);
        forEachActiveSlot(
            [&](const AM_ModMatrixSlotInfo& slot)
            {
                // The command names one source, so slots fed by another are left out.
                if (slot.source != index) return;
                const AM_ParamInfo* info = engine->getParamInfo(slot.target, false);
                if (!info) return;
                const float g = controlValue(host, slot.via);
                const float amount =
                    bakeValue(c, g, engine->getParameterValue(slot.target, false), slot, info);
                if (amount != 0.0f) offsets[slot.target] += amount;
            });

        // The second pass covers modules with their own source selector. The selector names its
        // depth parameter as companion and the depth names its target, both looked up within the
        // owning module. The depth is used in its own units: a depth of 30 and a control at 0.5
        // add 15 to the target.
        const std::int32_t count = host->getNumParameters();
        for (std::int32_t id = 0; id < count; ++id)
        {
            const AM_ParamInfo* selector = engine->getParamInfo(id, false);
            if (!selector || selector->ownerIndex < 0 || (selector->flags & kParam_ModSourceSelector) == 0)
                continue;
            if (selector->kindLow() != kParamKind_Int && selector->kindLow() != kParamKind_ParamRef) continue;
            if (selector->companionShortName[0] == '\0') continue;
            if (static_cast<std::int32_t>(engine->getParameterValue(id, false)) != index) continue;
            char depthName[sizeof selector->companionShortName + 1] = {};
            std::memcpy(depthName, selector->companionShortName, sizeof selector->companionShortName);
            const std::int32_t depthId = host->findModuleParameter(selector->ownerIndex, depthName);
            const AM_ParamInfo* depth = depthId >= 0 ? engine->getParamInfo(depthId, false) : nullptr;
            if (!depth || depth->companionShortName[0] == '\0') continue;
            char targetName[sizeof depth->companionShortName + 1] = {};
            std::memcpy(targetName, depth->companionShortName, sizeof depth->companionShortName);
            const std::int32_t targetId = host->findModuleParameter(selector->ownerIndex, targetName);
            const AM_ParamInfo* target = targetId >= 0 ? engine->getParamInfo(targetId, false) : nullptr;
            if (!target || target->kindLow() == kParamKind_Complex) continue;
            const float x = engine->getParameterValue(depthId, false) * c;
            if (x != 0.0f) offsets[targetId] += x;
        }
    }

    for (const auto& [id, amount] : offsets)
    {
        if (!engine->getParamInfo(id, false)) continue;
        const float before = engine->getParameterValue(id, false);
        // The value is read back after the write, and a report goes out just when the engine
        // really holds something new.
        engine->setParameterValue(id, before + amount, false);
        if (engine->getParameterValue(id, false) != before) engine->reportParameterChange(id);
    }

    // Comes after the baking, which had to read the control at its old position. Now that its
    // effect is in the parameters, the control returns to rest, 50 for a bipolar one and the
    // minimum otherwise, so that it does not count twice.
    if (const std::int32_t control = controlOf(kControlResets, argument); control >= 0)
    {
        const std::int32_t id = host->findMidiModuleParameter(kControlResets[control].parameter);
        if (const AM_ParamInfo* info = id >= 0 ? engine->getParamInfo(id, false) : nullptr)
        {
            const float before = engine->getParameterValue(id, false);
            engine->setParameterValue(id, host->isControlBipolar(control) ? 50.0f : info->minValue, false);
            if (engine->getParameterValue(id, false) != before) engine->reportParameterChange(id);
        }
        // The four control codes are consecutive, so control 2 sends code 20. The event goes out
        // even when no parameter was found.
        host->sendControlEvent(AMET_ControlA + control);
    }
    notifyBoss(kMsgToAll, kMsg_ResetControllers, 0, nullptr);
}

// --- channel offsets --------------------------------------------------------------------

std::int32_t GetBufferChannelOffset(const CircuitModule* entry, std::int32_t channel, std::int32_t kind)
{
    // The result counts buffer elements, 64 to a channel: a base of 2 and channel 1 give 192. A
    // null entry, zero channels or an unknown kind gives 0, which is also the valid offset of the
    // first channel, so callers cannot tell the cases apart.
    if (!entry) return 0;
    const std::int32_t count = entry->runChannels;
    if (count == 0)
    {
        // Kernels ask this on the audio thread: the line waits for the timer to write it.
        AM_RealtimeLog::post("Zero Channels means we don't have any per bus... that is can't work");
        return 0;
    }
    if (channel < 0 || channel >= count)
    {
        AM_RealtimeLog::post("GetBufferChannelOffset: channel is out of range (%d vs %d)", channel, count);
        // A channel out of range, negative ones included, is replaced by the last one, so the
        // offset stays within the entry's channels.
        channel = count - 1;
    }
    std::int32_t base = 0;
    switch (kind)
    {
    case 0:
        base = entry->inputOffset;
        break;
    case 1:
        base = entry->auxOffset;
        break;
    case 2:
        base = entry->outputOffset;
        break;
    default:
        return 0;
    }
    return (base + channel) * 64;
}
