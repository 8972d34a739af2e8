/*
 * Supplies the voice circuit's parameter records, the texts for their values and the rule that
 * turns a pitch-bend step into semitones. Two tables are filled once inside function-local statics
 * and handed out by const pointer, so callers own nothing they receive. A parameter's index is its
 * row position, so the header's Index values, the rows in table() and the switch in valueNames
 * must change together.
 */
#include "DovuvUzuzuzuFrame/AM_VoiceCircuitParams.h"

#include <cstdio>

namespace AM_VoiceCircuitParams
{
namespace
{
// Sets flags after init has filled the record. Extras such as flags2 or automationSlot are patched
// in by table() after the row is stored, because storing a row replaces the whole record.
AM_ParamInfo row(const char* shortName, const char* longName, std::uint32_t kind, float lo, float hi,
                 float def, std::uint32_t flags, std::int32_t unit = kUnit_Generic)
{
    AM_ParamInfo r{};
    AM_ParamInfo::init(r, shortName, longName, static_cast<std::int32_t>(kind), lo, hi, def, unit);
    r.flags = flags;
    return r;
}

// Wraps the array so the building lambda can return it by value, which a bare array cannot do.
struct Table
{
    AM_ParamInfo r[kCount];
};

const Table& table()
{
    static const Table t = []
    {
        Table b{};
        // Holds a step, not a voice count: the default 5 selects kVoiceCounts[5], 8 voices, and
        // the same position in kVoiceNames.
        b.r[0] = row("Voices", "Voices", kParamKind_Int, 0, 7, 5, 0x84);
        b.r[1] = row("Voicing", "Voice Stack", kParamKind_Int, 1, 8, 1, 0x84);
        b.r[2] = row("Mode", "Mode", kParamKind_Int, 0, 3, 0, 0x84);
        b.r[3] = row("PortaM", "GlideMode", kParamKind_Int, 0, 1, 0, 0xa4);
        b.r[4] = row("Porta", "Glide", kParamKind_Float, 0, 100, 0, 0xf);
        b.r[5] = row("Porta2", "Glide2", kParamKind_Float, -100, 100, 0, 0xf);
        b.r[6] = row("PRange", "GlideRange", kParamKind_Float, 0, 100, 100, 0xf, kUnit_Percent);
        b.r[7] = row("PB", "PitchBend Up", kParamKind_Int, 0, 27, 2, 0x84);
        b.r[8] = row("PBD", "PitchBend Down", kParamKind_Int, 0, 27, 2, 0x84);
        b.r[9] = row("Drft", "Drift", kParamKind_Int, 0, 1, 1, 0x0);
        b.r[10] = row("MTunS", "TuningMode", kParamKind_Int, 0, 1, 0, 0x0);
        b.r[11] = row("MTunN", "Tuning", kParamKind_Text, 0, kTuningNameBytes, 0, 0x8000080);
        // The 512 bytes match the 128 floats of VoiceParameters::tuningTable.
        b.r[12] = row("MTunT", "TuningTable", kParamKind_DataBlock, 0, 512, 1, 0x80);
        b.r[13] = row("Trsp", "Transpose", kParamKind_Int, -24, 24, -12, 0x4);
        b.r[14] = row("FTun", "FineTuneCents", kParamKind_Float, -100, 100, 0, 0x4);
        for (std::int32_t k = 0; k < 8; ++k)
        {
            char shortName[8];
            char longName[16];
            std::snprintf(shortName, sizeof shortName, "Vc%d", k + 1);
            std::snprintf(longName, sizeof longName, "Voice%d", k + 1);
            // k = 0 fills row 15 as Vc1 and Voice1, k = 7 fills row 22, just before Note Priority
            // at 23.
            b.r[kVoice1 + k] = row(shortName, longName, kParamKind_Float, -24, 24, 0, 0x0);
        }
        b.r[23] = row("Prior", "Note Priority", kParamKind_Int, 0, 2, 0, 0x80);
        b.r[24] = row("MuCore", "MultiCore", kParamKind_Int, 0, 1, 0, 0x8080);
        b.r[25] = row("ContEn", "ContinuousEnv", kParamKind_Int, 0, 1, 1, 0x80, kUnit_Custom);
        b.r[26] = row("RNote", "InternalNote", kParamKind_Int, 0, 127, 0, 0x100);
        b.r[26].flags2 = kParam2_EditorDirect;
        b.r[27] = row("RVel", "InternalVel", kParamKind_Int, 0, 127, 0, 0x180);
        b.r[27].flags2 = kParam2_EditorDirect;
        b.r[28] = row("KeyP", "KeyPressed", kParamKind_DataBlock, 0, 16, 1, 0x400);
        b.r[29] = row("rMW", "Internal ModWheel", kParamKind_Float, 0, 100, 0, 0x180, kUnit_Percent);
        b.r[30] = row("mMW", "ModWheel Meter", kParamKind_Meter, 0, 100, 0, 0x0);
        b.r[31] = row("rPW", "Internal PitchWheel", kParamKind_Float, -100, 100, 0, 0x180, kUnit_Percent);
        b.r[32] = row("mPW", "PitchWheel Meter", kParamKind_Meter, -100, 100, 0, 0x0);
        b.r[33] = row("QtzKeys", "Quantize Key Bits", kParamKind_Int, 0, 4095, 0, 0x4);
        b.r[33].automationSlot = 8200;
        // The custom unit carries no suffix of its own.
        b.r[25].unitText[0] = '\0';
        return b;
    }();
    return t;
}

// Built at load so the first engine finds the tables complete.
[[maybe_unused]] const Table& kBuiltAtLoad = table();

const AM_Name32 kVoiceNames[] = {{"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"8"}, {"12"}, {"16"}};
// duo is step 3 here, while AM_VoiceCircuitCore::Mode gives kDuo the value 4, so a step is not
// interchangeable with that enum.
const AM_Name32 kModeNames[] = {{"poly"}, {"mono"}, {"legato"}, {"duo"}};
const AM_Name32 kGlideModeNames[] = {{"time"}, {"rate"}};
const AM_Name32 kPriorityNames[] = {{"last"}, {"lowest"}, {"highest"}};
const AM_Name32 kOffOnNames[] = {{"Off"}, {"On"}};
// Mode 1 tunes the keys by the tuning table; mode 0 keeps the standard (or the tuning
// host's) pitches.
const AM_Name32 kTuningModeNames[] = {{"Standard"}, {"Table"}};

struct BendNames
{
    AM_Name32 n[28];
};
const BendNames& bendNames()
{
    static const BendNames b = []
    {
        BendNames out{};
        // Steps 25 and 26 become "36 st" and "48 st"; step 27 is named apart because it stands for
        // MPE.
        for (std::int32_t k = 0; k < 28; ++k)
        {
            char text[8];
            // The ranges in semitones, as a player reads a bend range.
            if (k < 27)
                std::snprintf(text, sizeof text, "%d st", bendRangeSemitones(k));
            else
                std::snprintf(text, sizeof text, "MPE");
            out.n[k].assign(text);
        }
        return out;
    }();
    return b;
}
[[maybe_unused]] const BendNames& kBendBuiltAtLoad = bendNames();

template <std::size_t N>
std::int32_t give(const AM_Name32 (&list)[N], const AM_Name32** out)
{
    // A null out asks for the count alone. N comes from the array type, so the count follows the
    // list when entries are added.
    if (out) *out = list;
    return static_cast<std::int32_t>(N);
}
} // namespace

const AM_ParamInfo* info(std::int32_t index)
{
    if (index < 0 || index >= kCount) return nullptr;
    return &table().r[index];
}

std::int32_t valueNames(std::int32_t index, const AM_Name32** out)
{
    switch (index)
    {
    case kVoices:
        return give(kVoiceNames, out);
    case kMode:
        return give(kModeNames, out);
    case kGlideMode:
        return give(kGlideModeNames, out);
    case kBendUp:
    case kBendDown:
        if (out) *out = bendNames().n;
        return 28;
    case kPriority:
        return give(kPriorityNames, out);
    case kTuningMode:
        return give(kTuningModeNames, out);
    case kMultiCore:
    case kContinuousEnv:
        return give(kOffOnNames, out);
    default:
        // Indices outside the table land here too; clearing the pointer keeps a caller from using
        // a list left by an earlier call.
        if (out) *out = nullptr;
        return 0;
    }
}

std::int32_t bendRangeSemitones(std::int32_t index)
{
    if (index <= 0) return 0;
    if (index <= 24) return index;
    // Up to 24 a step equals its semitones, then 25 gives 36 and everything above gives 48. Step
    // 27 therefore returns 48 as well, so a caller that must tell MPE apart has to compare with
    // kBendRangeMpe.
    return index == 25 ? 36 : 48;
}
} // namespace AM_VoiceCircuitParams
