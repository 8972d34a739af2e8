// The parameter manager's own module "PCore": records, storage, value names and change hook.

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "DovuvUzuzuzuFrame/AM_TempoSync.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_MidiCCNames.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_ValueToString.h"

namespace
{
// One row of the constant table below. Rows hold plain values so that the table can be constexpr;
// fixedRecords() turns them into full AM_ParamInfo records at run time. A row's position is its
// index, and the k... constants used in the switches of this file count the same way, so a row may
// not be moved or inserted without them.
struct CoreRow
{
    const char* shortName;
    const char* longName;
    std::uint32_t kind;
    // Ranges and defaults are floats for integer rows too. The largest whole number in the table
    // is 99999, which a float holds exactly.
    float min;
    float max;
    float def;
    // A complete bit mask, copied unchanged into the record by makeRecord().
    std::uint32_t flags;
};

constexpr std::uint32_t kInt = kParamKind_Int;
constexpr std::uint32_t kReal = kParamKind_Float;
constexpr std::uint32_t kMeter = kParamKind_Meter;
constexpr std::uint32_t kCplx = kParamKind_Complex;
constexpr std::uint32_t kText = kParamKind_Text;
constexpr std::uint32_t kBlock = kParamKind_DataBlock;

// The usage meters and the fixed parameters, in index order.
constexpr std::array<CoreRow, AM_ParaMan::kFixedParameters> kCoreRows = {{
    {"ModU1", "Mod usage1", kMeter, 1, 2, 1, 0x0},
    {"ModU2", "Mod usage2", kMeter, 1, 2, 1, 0x0},
    {"SBase", "SwingBase", kInt, 0, 23, 4, 0x0},
    {"Swing", "Swing", kReal, 0, 100, 0, 0x3},
    {"SLite", "Swing Light", kMeter, 0, 1, 0, 0x0},
    {"STrig", "SwingTrigger", kInt, 0, 1, 1, 0x1000000},
    {"SelMod", "SelectModule", kInt, 0, 1000, 0, 0x1000100},
    {"PForm", "PatchFormat", kInt, 0, 2, 1, 0x21000100},
    {"PComp", "PatchCompression", kInt, 0, 1, 0, 0x21000100},
    {"PName", "PatchNamed", kInt, 0, 1, 1, 0x1000100},
    {"PFold", "PatchFolder", kText, 0, 256, 0, 0x8000000},
    {"PFile", "PatchFileName", kText, 0, 64, 0, 0x8000080},
    {"GFile", "GUI FileName", kText, 0, 64, 0, 0x28008000},
    {"GScale", "GUI Scale", kInt, -5, 10, 0, 0x21008000},
    {"MetaA", "MetaA", kText, 0, 128, 0, 0x100},
    {"MetaD", "MetaD", kText, 0, 512, 0, 0x100},
    {"MetaH", "MetaH", kText, 0, 512, 0, 0x100},
    {"ChLay", "Channel Layout", kInt, 0, 8, 0, 0x1008000},
    {"SurrO", "DEPRECATED Surround Options", kInt, 0, 2, 1, 0x1008000},
    {"Levels", "Levels", kBlock, 0, 16, 1, 0x400},
    {"MidiLed", "Midi Activity", kMeter, 0, 1, 0, 0x0},
    {"MonoIn", "Mono Input PWFS*", kInt, 0, 1, 0, 0x1008000},
    {"Rev", "Revision", kInt, 23941, 23941, 23941, 0x0},
    {"LED", "LED Colour", kReal, 0, 1, 0, 0x1000001},
    {"PAGE", "PAGE", kInt, 0, 128, 0, 0x1008080},
    {"MidiL", "MIDI Learn", kInt, 0, 7, 1, 0x1000100},
    {"MidiT", "MIDI Type", kInt, 0, 3, 2, 0x1000100},
    {"MidiC", "MIDI Learn Cmd", kCplx, 0, 8, 1, 0x1001180},
    {"PagesOn", "Display PAGES", kInt, 0, 1, 0, 0x1008000},
    {"CoreN", "CoreN", kCplx, 0, 64, 0, 0x8008000},
    {"Slice", "Slice", kCplx, 0, 4, 0, 0x8008000},
    {"UI_op", "GUI opens", kInt, 0, 100, 0, 0x1009000},
    {"inVU", "input VU", kMeter, -100, 6, 0, 0x0},
    {"inPeak", "input Peak", kMeter, -100, 6, 0, 0x0},
    {"outVU", "output VU", kMeter, -100, 6, 0, 0x0},
    {"outPeak", "output Peak", kMeter, -100, 6, 0, 0x0},
    {"MidiA", "Midi A param", kText, 0, 256, 0, 0x0},
    {"MidiP", "Midi P param", kText, 0, 128, 0, 0x0},
    {"updCplx", "update complex", kCplx, 0, 4, 0, 0x100},
    {"CPU", "CPU Load", kMeter, 0, 100, 0, 0x0},
    {"MetaCat", "MetaCatebories", kText, 0, 512, 0, 0x100},
    {"MetaF", "MetaFeatures", kText, 0, 512, 0, 0x100},
    {"MetaCha", "MetaCharacter", kText, 0, 512, 0, 0x100},
    {"0Instnc", "Do Not Save Instance", kInt, 0, 1, 0, 0x1000100},
    {"outDtd", "outDated", kMeter, 0, 1, 0, 0x0},
    {"DFold", "Display Folder", kText, 0, 256, 0, 0x8008000},
    {"API", "Plugin API", kInt, 0, 0, 0, 0x100},
    {"Arch", "Architecture", kInt, 0, 0, 0, 0x100},
    {"CtrlA", "Control A", kInt, 0, 119, 2, 0x1008080},
    {"CtrlB", "Control B", kInt, 0, 119, 11, 0x1008080},
    {"MetaB", "MetaBank", kText, 0, 128, 0, 0x100},
    {"BranchN", "Commit Branch Name", kText, 0, 255, 0, 0x100},
    {"HashSh", "Commit SHA1 Short", kText, 0, 255, 0, 0x100},
    {"GScSet", "GUI Scale Set", kInt, 0, 1, 0, 0x21008000},
    {"ModGrps", "Module Display Groups", kText, 0, 512, 0, 0x100},
    {"EditorW", "Editor Width", kInt, 0, 99999, 2048, 0x100},
    {"EditorH", "Editor Height", kInt, 0, 99999, 1024, 0x100},
    {"ChOC", "Channel Out Count", kInt, 0, 8, 2, 0x1008000},
    {"LFE", "LFE Channel Available", kInt, 0, 1, 0, 0x1008000},
    {"Cen", "Center Channel Available", kInt, 0, 1, 0, 0x1008000},
    {"LFEBy", "Bypass LFE", kInt, 0, 1, 1, 0x1008000},
    {"CenBy", "Bypass Center", kInt, 0, 1, 0, 0x1008000},
    {"StCh1", "State Channel 1", kReal, 0, 8, 0, 0x1008400},
    {"StCh2", "State Channel 2", kReal, 0, 8, 0, 0x1008400},
    {"StCh3", "State Channel 3", kReal, 0, 8, 0, 0x1008400},
    {"StCh4", "State Channel 4", kReal, 0, 8, 0, 0x1008400},
    {"StCh5", "State Channel 5", kReal, 0, 8, 0, 0x1008400},
    {"StCh6", "State Channel 6", kReal, 0, 8, 0, 0x1008400},
    {"StCh7", "State Channel 7", kReal, 0, 8, 0, 0x1008400},
    {"StCh8", "State Channel 8", kReal, 0, 8, 0, 0x1008400},
    {"ROSO", "Read-Only Surr Opt", kInt, 0, 1, 0, 0x1008000},
    {"CtrlC", "Control C", kInt, 0, 119, 75, 0x1008080},
    {"CtrlD", "Control D", kInt, 0, 119, 76, 0x1008080},
    {"MPE_CC", "MPE Timbre CC", kInt, 0, 119, 74, 0x1008080},
    {"MPE_Tgt", "MPE Timbre Target", kInt, 0, 4, 1, 0x1000080},
    {"bCA", "Control A Bipolar", kInt, 0, 1, 0, 0x1000080},
    {"bCB", "Control B Bipolar", kInt, 0, 1, 0, 0x1000080},
    {"bCC", "Control C Bipolar", kInt, 0, 1, 0, 0x1000080},
    {"bCD", "Control D Bipolar", kInt, 0, 1, 0, 0x1000080},
}};

// Builds a record from value-initialised storage. The unit falls back to generic, and the callers
// fill in ParamID and localIndex themselves, since this function does not know the index.
AM_ParamInfo makeRecord(const char* shortName, const char* longName, std::uint32_t kind, float min, float max,
                        float def, std::uint32_t flags, std::int32_t unit = kUnit_Generic)
{
    AM_ParamInfo r{};
    AM_ParamInfo::init(r, shortName, longName, static_cast<std::int32_t>(kind), min, max, def, unit);
    // init() takes no flags argument, so the mask is stored after it and replaces whatever the
    // field held.
    r.flags = flags;
    return r;
}

// The records are built on the first call and then stay unchanged for the rest of the program, so
// coreRecord() can hand out addresses into this table without copying. Initialisation of the local
// static is thread-safe.
const std::array<AM_ParamInfo, AM_ParaMan::kFixedParameters>& fixedRecords()
{
    static const auto table = []
    {
        std::array<AM_ParamInfo, AM_ParaMan::kFixedParameters> t{};
        for (std::size_t k = 0; k < t.size(); ++k)
        {
            // Row and record share the index k. An array with too few initialisers would still
            // compile and leave null names at its end, so the row count has to match
            // kFixedParameters.
            const CoreRow& row = kCoreRows[k];
            // The swing amount is a percentage.
            const std::int32_t unit = k == AM_ParaMan::kSwing ? kUnit_Percent : kUnit_Generic;
            t[k] =
                makeRecord(row.shortName, row.longName, row.kind, row.min, row.max, row.def, row.flags, unit);
            t[k].ParamID = static_cast<std::int32_t>(k);
            t[k].localIndex = static_cast<std::int32_t>(k);
        }
        return t;
    }();
    return table;
}

// Templates for the pad axes, X and Y alternating, so an even index is an X axis; coreRecord()
// relies on the same parity when it names the targets. The table has eight entries, so numXYAxes
// may not exceed eight. Identity fields are stamped later, on the copy in scratch.
const std::array<AM_ParamInfo, 8>& axisRecords()
{
    static const auto table = []
    {
        static const char* const names[8][2] = {{"X_1", "X1"}, {"Y_1", "Y1"}, {"X_2", "X2"}, {"Y_2", "Y2"},
                                                {"X_3", "X3"}, {"Y_3", "Y3"}, {"X_4", "X4"}, {"Y_4", "Y4"}};
        std::array<AM_ParamInfo, 8> t{};
        for (std::size_t k = 0; k < t.size(); ++k)
            t[k] = makeRecord(names[k][0], names[k][1], kParamKind_XYAxis, -100, 100, 0, 0x7);
        return t;
    }();
    return table;
}

// Converts a list of literals into an array of the same length, with N deduced from the argument.
// getValueNamesById() keeps the results in statics, because callers receive pointers into them.
template <std::size_t N>
std::array<AM_Name32, N> names(const char* const (&list)[N])
{
    std::array<AM_Name32, N> out{};
    for (std::size_t k = 0; k < N; ++k)
        out[k].assign(list[k]);
    return out;
}

// In this and the following lists the position of a text is the parameter value it stands for, so
// reordering a list changes the meaning of stored values.
const char* const kPatchFormats[] = {"native", "kpz", "kpz extended", "nksf"};
const char* const kCompression[] = {"all modules", "active only"};
const char* const kLayouts[] = {"Auto/Surround", "Multichannel",    "Stereo 1+2",
                                "Stereo 3+4",    "Stereo 5+6",      "Stereo 7+8",
                                "Mono",          "Stereo-Surround", "Mono-Surround"};
const char* const kSurround[] = {"All Channels", "No LFE", "Dry C + LFE"};
const char* const kMpeTargets[] = {"None", "Control A", "Control B", "Control C", "Control D"};
const char* const kPolarity[] = {"Positive", "Bipolar"};
} // namespace

// --- records -------------------------------------------------------------------------------

const AM_ParamInfo* AM_ParaMan::coreRecord(std::int32_t local)
{
    // Rejecting negative indexes here lets the divisions and remainders below assume k >= 0. The
    // result points either into the static table or to the member scratch; a scratch result is
    // overwritten by the next call that builds a record there, so a caller who needs two records
    // at once has to copy the first.
    if (local < 0 || local >= numOwnParameters) return nullptr;
    // Local indexes run in this order: axes, three parameters per axis target, two usage meters,
    // five parameters per matrix row, then the remaining fixed parameters. firstFixed has to equal
    // targetsEnd, because the meter branch subtracts it from any index between targetsEnd and
    // matrixBase.
    const std::int32_t targetsEnd = numXYAxes + 3 * numXYAxes * targetsPerAxis;
    const std::int32_t usageBase = firstFixed;
    const std::int32_t matrixBase = usageBase + 2;
    const std::int32_t fixedBase = matrixBase + 5 * matrixRows;
    if (local < numXYAxes)
    {
        scratch = axisRecords()[static_cast<std::size_t>(local)];
    }
    else if (local < targetsEnd)
    {
        // Three parameters per slot, targetsPerAxis slots per axis. If there were four slots per
        // axis, k = 17 would give axis 17 / 12 = 1, slot 5 % 4 = 1 and role 2, which is named
        // "MR22" and "XY1 Down2". coreChanged() splits the index the same way, so both must change
        // together.
        const std::int32_t k = local - numXYAxes;
        const std::int32_t axis = k / (3 * targetsPerAxis);
        const std::int32_t slot = (k / 3) % targetsPerAxis;
        const std::int32_t role = k % 3;
        const bool xAxis = axis % 2 == 0;
        // Two neighbouring axes form one pad: axes 0 and 1 are pad 1, axes 2 and 3 are pad 2.
        const std::int32_t pad = axis / 2 + 1;
        char shortName[32] = {};
        char longName[60] = {};
        static const char* const shortFormats[3] = {"MT%d%d", "ML%d%d", "MR%d%d"};
        static const char* const longX[3] = {"XY%d TargetX%d", "XY%d Right%d", "XY%d Left%d"};
        static const char* const longY[3] = {"XY%d TargetY%d", "XY%d Up%d", "XY%d Down%d"};
        AM_STD::sprint(shortName, shortFormats[role], axis + 1, slot + 1);
        AM_STD::sprint(longName, xAxis ? longX[role] : longY[role], pad, slot + 1);
        // Role 0 refers to another parameter by id, with -1 as the default for no target. Roles 1
        // and 2 are the amounts for the two directions, starting at +50 and -50 so that opposite
        // movements act in opposite directions.
        if (role == 0)
            scratch = makeRecord(shortName, longName, kParamKind_ParamRef, -1, 0, -1, 0x10080);
        else
            scratch = makeRecord(shortName, longName, kParamKind_Float, -100, 100, role == 1 ? 50.0f : -50.0f,
                                 0x1000081);
    }
    else if (local < matrixBase)
    {
        // Index 0 or 1 here: the two meters are the first rows of the table but sit in front of
        // the matrix in the local order.
        return &fixedRecords()[static_cast<std::size_t>(local - usageBase)];
    }
    else if (local < fixedBase)
    {
        // Rows are numbered from 1 in the names. The local index matrixBase + 7 gives row 2 and
        // role 2, so "MMD2" and "Matrix2 Depth".
        const std::int32_t row = (local - matrixBase) / 5 + 1;
        const std::int32_t role = (local - matrixBase) % 5;
        static const char* const shortFormats[5] = {"MMT%d", "MMS%d", "MMD%d", "MMVS%d", "MMVD%d"};
        static const char* const longFormats[5] = {"Matrix%d Target", "Matrix%d Source", "Matrix%d Depth",
                                                   "Matrix%d ViaSrc", "Matrix%d Via"};
        char shortName[32] = {};
        char longName[60] = {};
        AM_STD::sprint(shortName, shortFormats[role], row);
        AM_STD::sprint(longName, longFormats[role], row);
        switch (role)
        {
        case 0:
            scratch = makeRecord(shortName, longName, kParamKind_ParamRef, -1, 0, -1, 0x10080);
            break;
        case 1:
        case 3:
            scratch = makeRecord(shortName, longName, kParamKind_Int, 0, 0, 0, 0x14);
            // A source names the depth that belongs to it: the main source points to MMD, the via
            // source to MMVD. These texts have to stay equal to the short names made by
            // shortFormats[2] and shortFormats[4].
            AM_STD::sprint(scratch.companionShortName, role == 1 ? "MMD%d" : "MMVD%d", row);
            break;
        // Roles 2 and 4, the depth and the via depth, share one bipolar range.
        default:
            scratch = makeRecord(shortName, longName, kParamKind_Float, -100, 100, 0, 0x7);
            break;
        }
    }
    else
    {
        // The first parameter after the matrix is table row 2, since rows 0 and 1 were placed
        // before it. The same + 2 appears wherever this file turns a local index into a table
        // index.
        const std::int32_t index = local - fixedBase + 2;
        const AM_ParamInfo& fixed = fixedRecords()[static_cast<std::size_t>(index)];
        // Without an engine both conditions are false, and the table's full ranges are reported.
        const bool fewChannels = paraEngine && paraEngine->getPluginInfo().numOutputChannels < 3;
        const bool live =
            paraEngine && paraEngine->getHostName() && std::strcmp(paraEngine->getHostName(), "Live") == 0;
        // Channel layout depends on the channel count and on the host, surround options on the
        // channel count alone. The record is copied to scratch before it is adapted, because the
        // static table is shared by all instances.
        if ((index == kChLay || index == kSurrO) && (fewChannels || (index == kChLay && live)))
        {
            scratch = fixed;
            if (fewChannels)
            {
                // With fewer than three output channels the range shrinks to the single value 0.
                // getValueNamesById() tests the same condition and then offers one name, so range
                // and list stay the same length.
                scratch.maxValue = 0.0f;
                scratch.defaultValue = 0.0f;
            }
            if (index == kChLay && live) scratch.defaultValue = 2.0f;
        }
        else
            return &fixed;
    }
    // Stamped at the end because the branches that reach this point have replaced the whole of
    // scratch, including its identity.
    scratch.ParamID = local;
    scratch.localIndex = local;
    return &scratch;
}

const AM_ParamInfo* AM_ParaMan::getLocalParameterInfo(std::int32_t localIndex)
{
    // The pointer has the lifetime described in coreRecord(): it may refer to scratch.
    return coreRecord(localIndex);
}

// --- storage -------------------------------------------------------------------------------

void* AM_ParaMan::getParameterPointer(std::int32_t local)
{
    // Returns the address of the live value, or null if the index has none here. The pointer is
    // untyped: depending on the parameter it leads to a number, a text buffer or an array, so the
    // caller has to know which from the record.
    if (local < 0 || local >= numOwnParameters) return nullptr;
    if (local < numXYAxes) return &axisCells[local];
    if (local < numXYAxes + 3 * numXYAxes * targetsPerAxis) return nullptr; // the XY cells serve these
    const std::int32_t matrixBase = firstFixed + 2;
    // The cells lie row after row, five to a row, in the role order that coreRecord() uses for the
    // names.
    if (local >= matrixBase && local < matrixBase + 5 * matrixRows)
        return &matrixCells[static_cast<std::size_t>(local - matrixBase)];
    // Maps both fixed ranges back to table rows. The first index behind the matrix gives 0 + 2 =
    // 2, which is SwingBase.
    std::int32_t core = local < matrixBase ? local - firstFixed : local - matrixBase - 5 * matrixRows + 2;
    // Some values live in cells owned by the engine, the others in this object. If the engine or
    // its cells are absent, the engine-held parameters yield null while the rest remain reachable.
    AM_CoreProcessCells* p = paraEngine ? paraEngine->getCoreProcessCells() : nullptr;
    AM_CoreEngineCells* e = paraEngine ? paraEngine->getCoreEngineCells() : nullptr;
    switch (core)
    {
    case kModU1:
        return p ? &p->modUsage[0] : nullptr;
    case kModU2:
        return p ? &p->modUsage[1] : nullptr;
    case kSBase:
        return p ? &p->swingBase : nullptr;
    case kSwing:
        return p ? &p->swing : nullptr;
    case kSLite:
        return p ? &p->swingLight : nullptr;
    case kSTrig:
        return p ? &p->swingTrigger : nullptr;
    case kSelMod:
        return &selectModule;
    case kPForm:
        return &patchFormat;
    case kPComp:
        return &patchCompression;
    case kPName:
        return &patchNamed;
    case kPFold:
        return presetFolder;
    case kPFile:
        return presetFileName;
    case kGFile:
        return guiFileName;
    case kGScale:
        return &guiScale;
    case kMetaA:
        // The Meta texts share one two-dimensional buffer; the constant selects the row.
        return metaText[kMetaAuthor];
    case kMetaD:
        return metaText[kMetaDescription];
    case kMetaH:
        return metaText[kMetaUsage];
    case kChLay:
        return p ? &p->channelLayout : nullptr;
    case kSurrO:
        return p ? &p->surroundOptions : nullptr;
    case kMidiLed:
        return e ? &e->midiActivity : nullptr;
    case kMonoIn:
        return p ? &p->monoInput : nullptr;
    case kLED:
        return &ledColour;
    case kPAGE:
        return &page;
    case kMidiL:
        return &midiLearnMode;
    case kMidiT:
        return &midiType;
    case kMidiC:
        // The same array is read by coreChanged() when this parameter changes, so the command has
        // to be written here before the change is reported.
        return learnCommand;
    case kPagesOn:
        return &pagesOn;
    case kCoreN:
        return coreName;
    case kSlice:
        return p ? p->slice : nullptr;
    case kUIop:
        return &guiOpens;
    case kInVU:
        return e ? &e->inVU : nullptr;
    case kInPeak:
        return e ? &e->inPeak : nullptr;
    case kOutVU:
        return e ? &e->outVU : nullptr;
    case kOutPeak:
        return e ? &e->outPeak : nullptr;
    case kMidiA:
        return firstAuthor;
    case kMidiP:
        return authorChangePreset;
    case kCPU:
        return &cpuLoad;
    case kMetaCat:
        return metaText[kMetaCategories];
    case kMetaF:
        return metaText[kMetaFeatures];
    case kMetaCha:
        return metaText[kMetaCharacter];
    case k0Instnc:
        return &doNotSaveInstance;
    case kOutDtd:
        return &outDated;
    case kDFold:
        return displayFolder;
    case kCtrlA:
        // The controllers A and B are not adjacent to C and D in the table, so the four cells are
        // assigned one by one instead of by subtraction.
        return &controlCC[0];
    case kCtrlB:
        return &controlCC[1];
    case kMetaB:
        return metaText[kMetaBank];
    case kBranchN:
        return branchName;
    case kHashSh:
        return commitHash;
    case kGScSet:
        return &guiScaleSet;
    case kModGrps:
        return e ? e->moduleGroups : nullptr;
    case kEditorW:
        return e ? &e->editorWidth : nullptr;
    case kEditorH:
        return e ? &e->editorHeight : nullptr;
    case kChOC:
        return p ? &p->channelOutCount : nullptr;
    case kLFE:
        return p ? &p->lfeAvailable : nullptr;
    case kCen:
        return p ? &p->centerAvailable : nullptr;
    case kLFEBy:
        return p ? &p->bypassLfe : nullptr;
    case kCenBy:
        return p ? &p->bypassCenter : nullptr;
    case kStCh1:
    case kStCh2:
    case kStCh3:
    case kStCh4:
    case kStCh5:
    case kStCh6:
    case kStCh7:
    case kStCh8:
        // The subtraction needs the eight StCh constants to stay consecutive and in order: kStCh3
        // gives cell 2.
        return p ? &p->stateChannel[core - kStCh1] : nullptr;
    case kROSO:
        return p ? &p->readOnlySurround : nullptr;
    case kCtrlC:
        return &controlCC[2];
    case kCtrlD:
        return &controlCC[3];
    case kMPE_CC:
        return &mpeTimbreCC;
    case kMPE_Tgt:
        return &mpeTimbreTarget;
    case kBCA:
    case kBCB:
    case kBCC:
    case kBCD:
        // As with the state channels, the four polarity constants have to be consecutive.
        // coreChanged() derives its bit number from the same difference.
        return &bipolar[core - kBCA];
    default:
        return nullptr; // Levels, Rev, updCplx, API, Arch
    }
}

void* AM_ParaMan::getParameterData(std::int32_t local)
{
    // The - 2 for the meters and the + 2 of the table cancel out, so this is the same table index
    // as elsewhere. It is valid for indexes behind the matrix; matrix indexes give at most 1 and
    // so cannot match either case below.
    const std::int32_t core = local - firstFixed - 5 * matrixRows;
    if (local >= firstFixed + 2 && core == kLevels)
    {
        // Packs a level into four bits. Negative input gives 0, silence up to 0.001 gives 1, and
        // the rest is spread over 2 to 15: 0.5 gives 2 + 6 = 8, and 1.0 or more gives 2 + 13 = 15.
        // Without the clamp a loud level would exceed 15 and spill into the neighbouring half of
        // the byte.
        auto code = [](float x) -> std::uint8_t
        {
            if (x < 0.0f) return 0;
            const float y = x < 1.0f ? x : 1.0f;
            if (y < 0.001f) return 1;
            return static_cast<std::uint8_t>(2 + static_cast<std::int32_t>(13.0f * y));
        };
        // A missing level array is read as -1 in the loop, which code() turns into 0, so it stays
        // distinguishable from a silent one, which gives 1.
        const float* a = paraEngine ? paraEngine->getLevels(0) : nullptr;
        const float* b = paraEngine ? paraEngine->getLevels(1) : nullptr;
        // The first set goes into the high four bits and the second into the low four: codes 8 and
        // 15 make 0x8F. The bytes are written to a member buffer that the next read overwrites.
        for (std::int32_t k = 0; k < 16; ++k)
            levels[k] = static_cast<std::uint8_t>((code(a ? a[k] : -1.0f) << 4) | code(b ? b[k] : -1.0f));
        // Asked for after the copy, so this call returns the levels as they stood before the
        // request.
        if (paraEngine) paraEngine->requestMeters();
        return levels;
    }
    if (local >= firstFixed + 2 && core == kUpdCplx)
    {
        // Reading consumes: one call takes the first non-zero entry in array order, clears it and
        // returns it through complexResult. Zero marks a free slot, so a result of 0 means nothing
        // was waiting. A caller who wants every entry has to read until 0 comes back, and use each
        // result before the next read.
        complexResult = 0;
        for (std::int32_t& slot : complexQueue)
            if (slot != 0)
            {
                complexResult = slot;
                slot = 0;
                break;
            }
        return &complexResult;
    }
    AM_STD::logPrintf("AM_ParaMan::getParameterData ( int id ) wrong id!!!|n");
    return nullptr;
}

// --- value names ----------------------------------------------------------------------------

namespace
{
// Linear search through the first count entries; with count 0 it answers false, which
// distinctNames() uses for its first entry.
bool listHolds(const AM_Name32* names, std::int32_t count, std::string_view name)
{
    for (std::int32_t k = 0; k < count; ++k)
        if (names[k].view() == name) return true;
    return false;
}
} // namespace

// Entries that repeat an earlier entry's name (sources of one name in several slots, the
// values between a selector's allowed ones) are told apart by a number after the name,
// " 2" for the second: a host or a preset that names an entry then names that entry
// alone, and the first keeps its name. Lists without repeats are answered as they are.
const AM_Name32* AM_ParaMan::distinctNames(const AM_Name32* names, std::int32_t count)
{
    // One buffer per thread, so threads do not disturb each other. The returned pointer is good
    // until the next call on the same thread that has to rename something.
    thread_local std::array<AM_Name32, 129> distinct{};
    // A list longer than the buffer is returned as it came, repeats included.
    if (count > static_cast<std::int32_t>(distinct.size())) return names;
    bool repeats = false;
    // Blank names do not count as repeats and are not numbered.
    for (std::int32_t k = 1; k < count && !repeats; ++k)
        repeats = !names[k].view().empty() && listHolds(names, k, names[k].view());
    if (!repeats) return names;
    for (std::int32_t k = 0; k < count; ++k)
    {
        const AM_Name32& name = names[k];
        AM_Name32 unique = name;
        // A name is taken if an earlier result already uses it, or if it was made up here and the
        // original list contains it anywhere. The second test protects later entries: "A", "A", "A
        // 2" becomes "A", "A 3", "A 2", so the genuine "A 2" keeps its name.
        const auto taken = [&]
        {
            return listHolds(distinct.data(), k, unique.view()) ||
                   (!(unique == name) && listHolds(names, count, unique.view()));
        };
        // The number grows until the name is free. Each attempt starts again from the original
        // name, so suffixes do not pile up.
        for (std::int32_t n = 2; !name.view().empty() && taken(); ++n)
        {
            const std::string suffix = " " + std::to_string(n);
            // The name is cut rather than the suffix. If the number were lost at the end of a long
            // name, the candidates would stay equal and the loop would not finish.
            const std::size_t room = AM_Name32::kCapacity - 1 - suffix.size();
            unique.assign(std::string(name.view().substr(0, room)) + suffix);
        }
        distinct[static_cast<std::size_t>(k)] = unique;
    }
    return distinct.data();
}

AM_ValueToString::ValueString AM_ParaMan::coreValueText(std::int32_t id, float value) const
{
    // Ids count across the whole plugin; subtracting parameterOffset gives this module's local
    // index.
    const std::int32_t local = id - parameterOffset;
    const std::int32_t fixedBase = firstFixed + 2 + 5 * matrixRows;
    // An empty result means there is no special text for the value here. That covers the axes,
    // their targets, the meters and the matrix, as well as the fixed parameters not handled below.
    if (local < fixedBase || local >= numOwnParameters) return {};
    const std::int32_t core = local - fixedBase + 2;
    if (core >= kStCh1 && core <= kStCh8)
    {
        // An output channel's role as the IO routing publishes it: the main pair's left and
        // right, none, or the routing's other roles by their codes.
        const auto role = static_cast<std::int32_t>(std::floor(value + 0.5f));
        const std::string name = role == 0   ? "No Part"
                                 : role == 3 ? "Main Left"
                                 : role == 4 ? "Main Right"
                                             : "Role " + std::to_string(role);
        return AM_ValueToString::ValueString(name, "", AM_ValueToString::kTemplate);
    }
    if (core == kLED)
    {
        // The activity light's colour, from 0 to 1: a percentage of the way.
        AM_ValueToString::ValueString out;
        // The stored 0 to 1 is scaled first: 0.25 is converted as 25.
        AM_ValueToString::PercentConverter().convertFloat(out, static_cast<double>(value) * 100.0, 0);
        return out;
    }
    return {};
}

std::int32_t AM_ParaMan::getValueNames(std::int32_t localIndex, const AM_Name32** table)
{
    return getValueNamesById(parameterOffset + localIndex, table);
}

std::int32_t AM_ParaMan::getValueNamesById(std::int32_t id, const AM_Name32** table)
{
    // Function statics, because the pointer handed out through table has to outlive the call.
    static const auto patchFormats = names(kPatchFormats);
    static const auto compression = names(kCompression);
    static const auto layouts = names(kLayouts);
    static const auto surround = names(kSurround);
    static const auto mpeTargets = names(kMpeTargets);
    static const auto polarity = names(kPolarity);
    const AM_Name32* out = nullptr;
    std::int32_t count = 0;
    const AM_ParamInfo* info = getParamInfo(id);
    // An unknown id gives no names, and the caller's pointer is cleared so that it cannot keep a
    // previous list.
    if (!info)
    {
        if (table) *table = nullptr;
        return 0;
    }
    // True for this module's meters, matrix and fixed parameters; the axes and their targets lie
    // below firstFixed and are left out.
    const bool own = info->ownerIndex == moduleIndex && id - parameterOffset < numOwnParameters &&
                     id - parameterOffset >= firstFixed;
    const std::int32_t local = id - parameterOffset;
    const std::int32_t core =
        local < firstFixed + 2 ? local - firstFixed : local - firstFixed - 5 * matrixRows;
    const auto numSources = static_cast<std::int32_t>(sourceNames.size());
    const bool fewChannels = paraEngine && paraEngine->getPluginInfo().numOutputChannels < 3;
    // Matrix parameters are kept out of the switch. They have no case in it, and entering it would
    // stop the matrix sources from reaching the modulation source names below.
    if (own && !(local >= firstFixed + 2 && local < firstFixed + 2 + 5 * matrixRows))
    {
        const auto& cc = midiCCChoiceListConst();
        switch (core)
        {
        case kSBase:
            out = AM_TempoSync::syncNames().names;
            count = static_cast<std::int32_t>(AM_TempoSync::syncNames().count);
            break;
        case kPForm:
            out = patchFormats.data();
            // The counts given as plain numbers match the record ranges: 0 to 2 needs three names.
            // If a range in the table changes, its count has to follow.
            count = 3;
            break;
        case kPComp:
            out = compression.data();
            count = 2;
            break;
        case kChLay:
            out = layouts.data();
            // One name when coreRecord() has reduced the range to 0, otherwise nine for the values
            // 0 to 8.
            count = fewChannels ? 1 : 9;
            break;
        case kSurrO:
            out = surround.data();
            count = fewChannels ? 1 : 3;
            break;
        case kMidiL:
            out = AM_MIDIAssign::modeLabels().data();
            count = 8;
            break;
        case kAPI:
            out = &apiText;
            count = 1;
            break;
        case kArch:
            out = &architectureText;
            count = 1;
            break;
        case kCtrlA:
        case kCtrlB:
        case kCtrlC:
        case kCtrlD:
        case kMPE_CC:
            out = cc.data();
            count = static_cast<std::int32_t>(cc.size());
            break;
        case kMPE_Tgt:
            out = mpeTargets.data();
            count = 5;
            break;
        case kBCA:
        case kBCB:
        case kBCC:
        case kBCD:
            out = polarity.data();
            count = 2;
            break;
        default:
            break;
        }
    }
    else if ((info->flags & kParam_ModSourceSelector) && info->maxValue <= static_cast<float>(numSources) &&
             numSources > 0)
    {
        const auto lo = static_cast<std::int32_t>(info->minValue);
        const auto hi = static_cast<std::int32_t>(info->maxValue);
        if (info->flags & kParam_VcaSourceSelector)
        {
            out = vcaNames.data();
            count = std::min(hi + 1, static_cast<std::int32_t>(vcaNames.size()));
        }
        else if (info->stepMaskActive)
        {
            // With a step mask, some values between lo and hi are not allowed, yet the list still
            // needs an entry for each position. Such a value borrows the name of the nearest
            // allowed one above it, or failing that below it. With 1 and 3 allowed in 0 to 4, the
            // entries name the sources 1, 1, 3, 3, 3, and distinctNames() then numbers the
            // repeats.
            thread_local std::array<AM_Name32, 129> mapped{};
            count = std::min(hi - lo + 1, static_cast<std::int32_t>(mapped.size()));
            for (std::int32_t k = 0; k < count; ++k)
            {
                std::int32_t v = lo + k;
                std::int32_t pick = -1;
                for (std::int32_t u = v; u <= hi && pick < 0; ++u)
                    if (AM_ParamInfo::isMappedValue(*info, u)) pick = u;
                for (std::int32_t u = v - 1; u >= lo && pick < 0; --u)
                    if (AM_ParamInfo::isMappedValue(*info, u)) pick = u;
                // No allowed value, or one without a source name, leaves a blank entry, so the
                // later entries keep their positions.
                mapped[static_cast<std::size_t>(k)] = pick >= 0 && pick < numSources
                                                          ? sourceNames[static_cast<std::size_t>(pick)]
                                                          : AM_Name32{};
            }
            out = mapped.data();
        }
        else
        {
            out = sourceNames.data();
            count = std::min(hi - lo + 1, numSources);
        }
    }
    else if (info->kindLow() == kParamKind_Int && !own)
    {
        // Other modules name their own integer values. The comparison with this prevents endless
        // recursion, because getValueNames() of this object leads straight back here.
        if (AM_AudioObject* m = moduleOf(*info); m && m != this)
            count = m->getValueNames(info->localIndex, &out);
    }
    // Runs on the finished list whatever its origin, so repeats from another module are numbered
    // too.
    if (count > 0 && out) out = distinctNames(out, count);
    // Whenever the count is 0 the table pointer is null. Passing a null table is allowed and asks
    // for the count alone.
    if (table) *table = count > 0 ? out : nullptr;
    return count > 0 ? count : 0;
}

// --- change hook ------------------------------------------------------------------------------

void AM_ParaMan::parameterChanged(AM_ParameterUpdate& change)
{
    coreChanged(change);
}

void AM_ParaMan::coreChanged(AM_ParameterUpdate& change)
{
    const std::int32_t local = change.localIndex;
    const std::int32_t targetsEnd = numXYAxes + 3 * numXYAxes * targetsPerAxis;
    // A moved axis needs no further work in this hook.
    if (local < numXYAxes) return;
    if (local < targetsEnd)
    {
        const std::int32_t k = local - numXYAxes;
        const std::int32_t axis = k / (3 * targetsPerAxis);
        const std::int32_t slot = (k / 3) % targetsPerAxis;
        if (k % 3 == 0)
        {
            // The id of the target arrives as a float, like any other parameter value.
            auto target = static_cast<std::int32_t>(change.value);
            const AM_ParamInfo* t = getParamInfo(target);
            // A target has to exist, be a float parameter and lie at or above firstXYTarget.
            // Anything else becomes -1, which is also written back into change so that whoever
            // reads the update afterwards sees the value really in force.
            if (target != -1 && (!t || t->kindLow() != kParamKind_Float || target < firstXYTarget))
            {
                target = -1;
                change.value = -1.0f;
            }
            setXYTarget(axis, slot, target);
        }
        else if (XYCell* c = getXYCell(axis, slot))
        {
            // The amount's new value reaches the cell before the amounts are re-applied.
            if (k % 3 == 1)
                c->positiveAmount = change.value;
            else
                c->negativeAmount = change.value;
            // Setting the unchanged target again is what applies the new amount. If the cell does
            // not exist, the change has no effect here.
            setXYTarget(axis, slot, c->target);
        }
        return;
    }
    const std::int32_t matrixBase = firstFixed + 2;
    if (local < matrixBase) return;
    if (local < matrixBase + 5 * matrixRows)
    {
        const std::int32_t row = (local - matrixBase) / 5;
        // Of the five roles in a row, the target alone is acted on here; sources and depths pass
        // through.
        if ((local - matrixBase) % 5 == 0)
        {
            auto target = static_cast<std::int32_t>(change.value);
            const AM_ParamInfo* t = getParamInfo(target);
            const AM_ModuleTableEntry* d =
                t && paraEngine ? paraEngine->getModuleDescriptor(t->ownerIndex) : nullptr;
            const std::int32_t self = parameterOffset + local;
            // Stricter than for the pads: the target must also not lie before this matrix
            // parameter itself, and its module needs a descriptor whose infoValue is not negative.
            // Without an engine there is no descriptor, so any target other than -1 is refused and
            // written back as -1.
            if (target != -1 &&
                (!t || t->kindLow() != kParamKind_Float || target < self || !d || d->infoValue < 0))
            {
                target = -1;
                change.value = -1.0f;
            }
            // Also called with -1, so that a refused or removed target clears the row's old one.
            if (paraEngine) paraEngine->setMatrixTarget(row, target);
        }
        return;
    }
    const std::int32_t core = local - matrixBase - 5 * matrixRows + 2;
    switch (core)
    {
    case kPFile:
        // The host is told of a new file name when stateInfoLevel is negative; at other levels the
        // change stays silent.
        if (stateInfoLevel < 0 && paraEngine) paraEngine->notifyHost(2, 0);
        break;
    case kMidiC:
        if (paraEngine)
        {
            // The command comes from the array that getParameterPointer() exposes, not from
            // change.value: element 1 selects the action and element 0 is its argument. Action 4
            // ignores the argument, and unknown actions do nothing.
            const std::int32_t argument = learnCommand[0];
            switch (learnCommand[1])
            {
            case 1:
                paraEngine->startMidiLearn(argument);
                break;
            case 3:
                paraEngine->addMidiLearnParameter(argument);
                break;
            case 0:
                paraEngine->forgetMidiAssignment(argument);
                break;
            case 4:
                paraEngine->clearMidiAssignments();
                break;
            default:
                break;
            }
        }
        break;
    case kCtrlA:
    case kCtrlB:
    case kCtrlC:
    case kCtrlD:
        if (paraEngine) paraEngine->notifyHost(8, 0);
        break;
    case kBCA:
    case kBCB:
    case kBCC:
    case kBCD:
    {
        const std::int32_t i = core - kBCA;
        const bool on = change.value >= 0.5f;
        // The mask remembers the last polarity reported for each control, so writing the same
        // value again sends no message.
        const bool was = (bipolarMask >> i) & 1u;
        if (on != was)
        {
            bipolarMask = on ? bipolarMask | (1u << i) : bipolarMask & ~(1u << i);
            // Control and state travel in one number: twice the control's index, plus 1 for
            // bipolar. Control C has index 2, so it sends 5 when switched to bipolar and 4 when
            // switched back.
            if (paraEngine) paraEngine->postToBoss(kMsg_ControlPolarity, 2 * i + (on ? 1 : 0));
        }
        break;
    }
    default:
        break;
    }
}
