/*
 * Describes ten knob settings as a static parameter table and turns a block of their values into
 * per-voice scale factors. The table ties each row to a byte offset in VintageKnobParameters, so
 * its row order, the struct layout and the name lists have to change together. On the voice side,
 * process picks a parameter block and compute reduces it to an amount, a mode and one factor per
 * group.
 */
#include "modules/VintageKnobImpl.h"

#include <cstddef>
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// Returns the number of names even when table is null, so a caller can ask for the count alone.
// The array is static because the pointer handed out outlives the call.
std::int32_t onOffNames(std::int32_t, const AM_Name32** table)
{
    static const AM_Name32 names[2] = {AM_Name32("Off"), AM_Name32("On")};
    if (table) *table = names;
    return 2;
}
std::int32_t levelNames(std::int32_t, const AM_Name32** table)
{
    // The position is the stored value: compute scales 1 (Min) by a quarter and 2 (Max) in full,
    // so reordering the names would mislabel the settings.
    static const AM_Name32 names[3] = {AM_Name32("Off"), AM_Name32("Min"), AM_Name32("Max")};
    if (table) *table = names;
    return 3;
}
std::int32_t modeNames(std::int32_t, const AM_Name32** table)
{
    // Same order as VintageKnobImpl::Mode, whose values 0 to 2 index this list.
    static const AM_Name32 names[3] = {AM_Name32("Voice Offsets"), AM_Name32("Random"), AM_Name32("Drift")};
    if (table) *table = names;
    return 3;
}

const AM_ParamInfo* table()
{
    // Built once, on the first call; the returned row pointers stay valid afterwards.
    static const struct Table
    {
        AM_ParamInfo rows[VintageKnobImpl::kNumParameters];
        Table()
        {
            AM_ParamInfo::init(rows[0], "viTog", "Vintage Toggle", kParamKind_Int, 0, 1, 1, kUnit_Generic);
            rows[0].flags = 0x4;
            rows[0].valueNames = &onOffNames;
            rows[0].storageOffset = offsetof(VintageKnobParameters, toggle);
            AM_ParamInfo::init(rows[1], "ViAmt", "Vintage Amount", kParamKind_Float, 0, 100, 0,
                               kUnit_Percent);
            rows[1].flags = 0xf;
            // Older presets spell the amount in lower case.
            std::memcpy(rows[1].shortName + 6, "viAmt", 5);
            // "ViAmt" fills bytes 0 to 4, so writing from byte 6 leaves byte 5 between the two
            // spellings.
            rows[1].hasAlias = 1;
            rows[1].storageOffset = offsetof(VintageKnobParameters, amount);
            const struct
            {
                const char* shortName;
                const char* longName;
                float defaultValue;
            } groups[VintageKnobImpl::kNumGroups] = {{"viTun", "Tuning", 1},   {"viTmb", "Timbre", 1},
                                                     {"viFil", "Filter", 1},   {"viGai", "Gainstaging", 1},
                                                     {"viEnv", "Envelope", 1}, {"viLfo", "LFO", 0},
                                                     {"viPan", "Pan", 0}};
            for (int g = 0; g < VintageKnobImpl::kNumGroups; ++g)
            {
                // Groups take rows 2 to 8, in the order of the group array; the mode row follows
                // at 9.
                AM_ParamInfo& r = rows[2 + g];
                AM_ParamInfo::init(r, groups[g].shortName, groups[g].longName, kParamKind_Int, 0, 2,
                                   groups[g].defaultValue, kUnit_Generic);
                r.valueNames = &levelNames;
                // Each group is a four-byte integer: the array starts at byte 8, so viFil (g = 2)
                // lands at 16.
                r.storageOffset = static_cast<std::int64_t>(offsetof(VintageKnobParameters, group) + 4 * g);
            }
            AM_ParamInfo::init(rows[9], "viMod", "Vintage Mode", kParamKind_Int, 0, 2, 0, kUnit_Generic);
            rows[9].valueNames = &modeNames;
            rows[9].storageOffset = offsetof(VintageKnobParameters, mode);
            for (int i = 0; i < VintageKnobImpl::kNumParameters; ++i)
            {
                // Matches the row position that getLocalParameterInfo looks up.
                rows[i].localIndex = i;
                rows[i].storageKind = kParamStorage_ParameterBlock;
            }
        }
    } t;
    return t.rows;
}
} // namespace

VintageKnobImpl::VintageKnobImpl(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObjectTmpl(owningEngine, moduleName)
{
    numParameters = kNumParameters;
    numChannels = 4;
}

std::int32_t VintageKnobImpl::getStateSize()
{
    // Room for two voices behind the fixed offset.
    return kVoiceOffset + 2 * getVoiceSize();
}

const AM_ParamInfo* VintageKnobImpl::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < kNumParameters ? &table()[localIndex] : nullptr;
}

void VintageKnob_Voice::compute(const VintageKnobParameters& p)
{
    // Switching the toggle off zeroes the amount and, through it, every group factor below.
    amount = p.toggle == 0 ? 0.0f : p.amount * 0.01f;
    mode = p.mode;
    // The amount is already multiplied in: 50 percent gives 0.125 for a group at 1 and 0.5 at 2.
    // Values other than 1 and 2 give 0.
    for (std::int32_t g = 0; g < kVintageKnobGroups; ++g)
        groupAmount[g] = amount * (p.group[g] == 1 ? 0.25f : p.group[g] == 2 ? 1.0f : 0.0f);
}

void VintageKnob_Voice::process(std::int32_t*, std::int32_t*, void*, AM_ProcessRecord*)
{
    // The entry's own parameters win over the owner's block; with neither, the voice keeps its
    // previous figures.
    const void* block = entry && entry->parameters ? entry->parameters
                        : owner                    ? owner->getParameterBlock()
                                                   : nullptr;
    if (block) compute(AM_SharedCell::snapshot(*static_cast<const VintageKnobParameters*>(block)));
}
