/*
 * Handles the control side of the noise module: a five-row parameter table, the text for the
 * colour mix, a by-name search for modulation sources, and the default binder that points a slice
 * at its output, trigger row and note. Parameter values sit in parameterBlock at the offsets the
 * table records, and the zone bytes are reached there through index 1. An update restores the
 * default zones and looks up the gate source before the base class update runs. The binder in use
 * is one atomic pointer shared by all instances.
 */
#include "modules/SarvoPro_NoiseImpl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// Ordered by mix value: entry i names the mix value i + 1, so the order must match the mix range
// of 1 to 6.
const AM_Name32 kColourNames[6] = {AM_Name32("Rumble"), AM_Name32("Red"),    AM_Name32("Pink"),
                                   AM_Name32("White"),  AM_Name32("Violet"), AM_Name32("Static")};

// Run by a circuit: the entry's channel 3, the trigger source's row of the voice's
// modulation values, and the note of the voice's last start.
bool circuitSliceBinder(AM_ProcessRecord* record, const CircuitModule* entry, std::int32_t triggerSource,
                        std::int32_t firstSubBlock, SarvoPro_NoiseSlice& out)
{
    // A false return leaves out untouched.
    if (!record || !entry || !record->scratch || !entry->state) return false;
    // Keeps both offsets below inside a slice of four sub-blocks. Sub-block 2, for example, starts
    // 32 samples into the output and 8 values into the trigger row.
    const std::int32_t s = std::clamp(firstSubBlock, 0, 3);
    out.output = record->scratch + GetBufferChannelOffset(entry, 3, 2) + 16 * s;
    // Each source has a row of 16 values per slice, 4 per sub-block. Source 0 counts as no
    // trigger, and an index past the row count gives null instead of a read beyond the buffer.
    out.trigger = record->modSourceBuffer && triggerSource > 0 && triggerSource < record->modSourceValueCount
                      ? record->modSourceBuffer + static_cast<std::ptrdiff_t>(triggerSource) * 16 + 4 * s
                      : nullptr;
    out.triggerBipolar = false;
    const auto* box = static_cast<const AM_SimpleAudioObject::Mailbox*>(entry->state);
    // A noise module's state copies hold noise voices only.
    if (const auto* voice = static_cast<const SarvoPro_Noise_Voice*>(box->voice))
    {
        out.key = voice->gateKey;
        out.velocity = voice->gateVelocity;
    }
    // Without a positive rate in the record, the rate already in out stays.
    if (record->sampleRate > 0.0f) out.sampleRate = record->sampleRate;
    return true;
}

// Starts with the circuit's binder, so slices can be bound before setSliceBinder is ever called.
std::atomic<SarvoPro_NoiseSliceBinder> gBinder{&circuitSliceBinder};

const AM_ParamInfo* table()
{
    // Built once on the first call and kept for the life of the program, so pointers to its rows
    // stay valid.
    static const struct Table
    {
        AM_ParamInfo rows[5];
        Table()
        {
            const float top = SarvoPro_NoiseImpl::kSourceRangeMax;
            AM_ParamInfo::init(rows[0], "KeySrc", "Key Source", kParamKind_Int, 0, top, 0, kUnit_Generic);
            rows[0].flags = 0x1020110;
            rows[0].storageOffset = offsetof(SarvoPro_NoiseParameters, keySource);
            AM_ParamInfo::init(rows[1], "KVsc", "KeyVelZones", kParamKind_Complex, 0, 16, 2, kUnit_Generic);
            rows[1].flags = 0x0;
            rows[1].storageOffset = offsetof(SarvoPro_NoiseParameters, kvsc);
            AM_ParamInfo::init(rows[2], "Mix", "Mix", kParamKind_Float, 1, 6, 4, kUnit_Generic);
            rows[2].flags = 0xF;
            rows[2].displayVariants[0] = 12;
            rows[2].numDisplayVariants = 1;
            rows[2].storageOffset = offsetof(SarvoPro_NoiseParameters, mix);
            AM_ParamInfo::init(rows[3], "Vol", "Volume", kParamKind_Float, 0, 100, 50, kUnit_Percent);
            rows[3].flags = 0x1000103;
            rows[3].storageOffset = offsetof(SarvoPro_NoiseParameters, volume);
            AM_ParamInfo::init(rows[4], "Trigger", "Trigger Source", kParamKind_Int, 0, top, 0,
                               kUnit_Generic);
            rows[4].flags = 0x10E0110;
            rows[4].storageOffset = offsetof(SarvoPro_NoiseParameters, trigger);
            // A row's position is its local index; the code below relies on 1 being the zones and
            // 2 the mix.
            for (int i = 0; i < 5; ++i)
            {
                rows[i].localIndex = i;
                rows[i].storageKind = kParamStorage_ParameterBlock;
            }
        }
    } t;
    return t.rows;
}

AM_AudioObject* topModule(AM_AudioObject* m)
{
    while (AM_AudioObject* up = m->getParentModule())
        m = up;
    return m;
}

// Depth-first over a module, its children and its following siblings.
std::int32_t searchSource(AM_AudioObject* m, const char* sourceName)
{
    // Siblings are walked by the loop and children by recursion. A module's own sources are tested
    // before its children's, so with duplicate names the first in that order wins. The result is
    // the global index, firstModSource + k, or -1 when nothing matches.
    for (; m; m = m->nextModule())
    {
        for (std::int32_t k = 0; k < m->numModSources; ++k)
        {
            AM_ModSourceName record{};
            m->getModulationSourceName(k, &record);
            if (std::strncmp(record.name, sourceName, sizeof record.name) == 0) return m->firstModSource + k;
        }
        if (const std::int32_t found = searchSource(m->firstChildModule(), sourceName); found >= 0)
            return found;
    }
    return -1;
}
} // namespace

SarvoPro_NoiseImpl::SarvoPro_NoiseImpl(AM_IAudioObjectEngine* owningEngine, const char* moduleName)
    : AM_AudioObjectTmpl(owningEngine, moduleName)
{
    // Must agree with the table's row count and the bound in getLocalParameterInfo.
    numParameters = 5;
    numChannels = 4; // the voice's channels; the noise goes to channel 3
}

std::int32_t SarvoPro_NoiseImpl::getStateSize()
{
    // Room for two voice objects behind the mailbox.
    return kVoiceOffset + 2 * getVoiceSize();
}

void SarvoPro_NoiseImpl::update()
{
    // Every update overwrites zones stored earlier through setParameterComplex.
    if (parameterBlock)
        std::memcpy(reinterpret_cast<SarvoPro_NoiseParameters*>(parameterBlock)->kvsc, kDefaultKvsc,
                    sizeof kDefaultKvsc);
    // A failed search keeps the previous gateSource.
    if (const std::int32_t found = findSource("Gate"); found >= 0) gateSource = found;
    AM_AudioObjectTmpl::update();
}

std::int32_t SarvoPro_NoiseImpl::findSource(const char* sourceName)
{
    return searchSource(topModule(this), sourceName);
}

const AM_ParamInfo* SarvoPro_NoiseImpl::getLocalParameterInfo(std::int32_t localIndex)
{
    return localIndex >= 0 && localIndex < 5 ? &table()[localIndex] : nullptr;
}

AM_ValueToString::ValueString SarvoPro_NoiseImpl::valueToString(std::int32_t localIndex, float value,
                                                                std::int32_t option)
{
    // NaN has to leave here, since clamp would let it through and its conversion to int is
    // undefined.
    if (localIndex != 2 || (option & (2 | 4)) != 0 || std::isnan(value))
        return AM_AudioObject::valueToString(localIndex, value, option);
    // A value past the range shows the colour at its end.
    value = std::clamp(value, 1.0f, 6.0f);
    auto name = [](float v)
    {
        const int i = std::clamp(static_cast<int>(v) - 1, 0, 5);
        return kColourNames[i].view();
    };
    const float lower = std::floor(value);
    // Whole values show a single name. The top value 6 also ends here, so upper never passes the
    // last colour.
    if (value == lower) return AM_ValueToString::ValueString(name(value), "", AM_ValueToString::kTemplate);
    const float upper = std::ceil(value);
    // Position between the two colours in eighths, 0 to 8. A mix of 2.3 gives m = 2, so '<' stands
    // at index 2 between Red and Pink; 4.5 gives 'v' in the middle, and 4.75 gives '>' at index 6.
    const auto m = static_cast<int>(std::lround(8.0f * (value - lower)));
    char marks[10] = "         ";
    if (m <= 3)
        marks[m] = '<';
    else if (m == 4)
        marks[4] = 'v';
    else
        marks[std::min(m, 8)] = '>';
    std::string text(name(lower));
    text += marks;
    text += name(upper);
    return AM_ValueToString::ValueString(text, "", AM_ValueToString::kTemplate);
}

void SarvoPro_NoiseImpl::setParameterComplex(std::int32_t& localIndex, const void* bytes, std::int32_t count)
{
    if (localIndex != 1 || !parameterBlock || !bytes || count <= 0) return;
    auto* p = reinterpret_cast<SarvoPro_NoiseParameters*>(parameterBlock);
    // A longer input is cut to the field's size; a shorter one leaves the remaining bytes as they
    // were.
    std::memcpy(p->kvsc, bytes, static_cast<std::size_t>(std::min<std::int32_t>(count, sizeof p->kvsc)));
}

void* SarvoPro_NoiseImpl::getParameterData(std::int32_t localIndex)
{
    if (localIndex != 1 || !parameterBlock) return nullptr;
    // Points into the live block, not at a copy.
    return reinterpret_cast<SarvoPro_NoiseParameters*>(parameterBlock)->kvsc;
}

const AM_Name32* SarvoPro_NoiseImpl::colourNames()
{
    return kColourNames;
}

void SarvoPro_NoiseImpl::setSliceBinder(SarvoPro_NoiseSliceBinder binder)
{
    // Pairs with the acquire load in sliceBinder: a thread that reads the new pointer also sees
    // what was written before it was stored.
    gBinder.store(binder, std::memory_order_release);
}

SarvoPro_NoiseSliceBinder SarvoPro_NoiseImpl::sliceBinder()
{
    return gBinder.load(std::memory_order_acquire);
}
