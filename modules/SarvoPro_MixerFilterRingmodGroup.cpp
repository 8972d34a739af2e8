// The filter voices' part in the voice circuit's grouped render: a voice keeps its slice
// in the first pass, the module renders the kept voices of one range together, and each
// voice's channels go back into the slice buffers for the modules after the filter.
#include <cstring>

#include "DovuvUzuzuzuFrame/AM_ModMatrix.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"

namespace
{
using FilterVoice = SarvoPro_MixerFilterRingmodVoice;

// The state pointer leads to the voice's mailbox, and the mailbox to the filter voice. A null
// state, or a mailbox without a voice, gives null, which the callers below test before use.
FilterVoice* voiceOf(void* state)
{
    auto* mailbox = static_cast<AM_SimpleAudioObject::Mailbox*>(state);
    return mailbox ? static_cast<FilterVoice*>(mailbox->voice) : nullptr;
}
} // namespace

// Copies the slice's settings and inputs into the voice so that its rendering can wait for
// renderRecordedVoices. On false, process renders the voice at once; modes 3 and 4 go that way and
// come out as zeros.
bool SarvoPro_MixerFilterRingmodVoice::keepSlice(const Data& p, std::int32_t firstSubBlock, std::int32_t numSubBlocks,
                                                 AM_ProcessRecord* record)
{
    // Every mode's filters renderGroup steps together, whatever the stages: the LP/HP and BP
    // cores and the LP+HP mode's single-precision sections.
    const bool groupable = p.vcfMode >= SarvoPro_MixerFilterRingmod::kModeLpHp &&
                           p.vcfMode <= SarvoPro_MixerFilterRingmod::kModeLpPlusHp;
    // Assigned on refusal too, so an older slice can't stay marked as waiting. The range limits
    // are those beginSlice checks, so a kept slice is not turned away later for its length.
    kept.pending = groupable && firstSubBlock >= 0 && numSubBlocks >= 1 &&
                   firstSubBlock + numSubBlocks <= kMaxSubBlocks && record && record->scratch;
    if (!kept.pending) return false;
    kept.params = p;
    kept.firstSubBlock = firstSubBlock;
    kept.numSubBlocks = numSubBlocks;
    // Samples keep their position in the buffer instead of moving to its start, because beginSlice
    // adds this same offset to the pointers it is given.
    const std::int32_t first = kSubBlock * firstSubBlock;
    const auto bytes = sizeof(float) * static_cast<std::size_t>(kSubBlock * numSubBlocks);
    for (int c = 0; c < 4; ++c)
        std::memcpy(kept.input[c] + first, record->scratch + GetBufferChannelOffset(entry, c, 0) + first, bytes);
    return true;
}

// Relies on an earlier successful keepSlice for the range. The pending flag is no guide here,
// since the render has cleared it by then.
void SarvoPro_MixerFilterRingmodVoice::restoreKeptSlice(AM_ProcessRecord* record) const
{
    if (!record || !record->scratch || !entry) return;
    const std::int32_t first = kSubBlock * kept.firstSubBlock;
    const auto bytes = sizeof(float) * static_cast<std::size_t>(kSubBlock * kept.numSubBlocks);
    // The inputs first: the output channel may be one of them.
    for (int c = 0; c < 4; ++c)
        std::memcpy(record->scratch + GetBufferChannelOffset(entry, c, 0) + first, kept.input[c] + first, bytes);
    std::memcpy(record->scratch + GetBufferChannelOffset(entry, 0, 2) + first, kept.output + first, bytes);
}

bool SarvoPro_MixerFilterRingmodImpl::voiceRecorded(void* state)
{
    const FilterVoice* voice = voiceOf(state);
    return voice && voice->kept.pending;
}

// Gathers the waiting voices whose range matches exactly. A voice kept for another range stays
// pending.
void SarvoPro_MixerFilterRingmodImpl::renderRecordedVoices(void* const* states, const float* const* modulation,
                                                           std::int32_t rows, std::int32_t count, std::int32_t start,
                                                           std::int32_t length, AM_ProcessRecord* record)
{
    if (!states || !modulation || !record) return;
    FilterVoice* group[FilterVoice::kMaxGroup];
    const Data* params[FilterVoice::kMaxGroup];
    SarvoPro_MixerFilterRingmodSlice io[FilterVoice::kMaxGroup];
    const SarvoPro_MixerFilterRingmodSlice* ios[FilterVoice::kMaxGroup];
    int size = 0;
    const auto flush = [&]
    {
        if (size > 0) FilterVoice::renderGroup(group, params, ios, size, start, length);
        size = 0;
    };
    for (std::int32_t k = 0; k < count; ++k)
    {
        FilterVoice* voice = voiceOf(states[k]);
        if (!voice || !voice->kept.pending || voice->kept.firstSubBlock != start || voice->kept.numSubBlocks != length)
            continue;
        // Cleared before rendering, so that a repeated call can't run the same slice through the
        // filter states twice.
        voice->kept.pending = false;
        SarvoPro_MixerFilterRingmodSlice& slice = io[size];
        slice = SarvoPro_MixerFilterRingmodSlice{};
        for (int c = 0; c < 4; ++c)
            slice.input[c] = voice->kept.input[c];
        slice.output = voice->kept.output;
        // Indexed by k, not by size, because skipped voices leave gaps: with voices 0 and 2
        // waiting, voice 2 is group[1] but reads modulation[2].
        slice.modulation = modulation[k];
        slice.numModSources = rows;
        slice.envelopeSource[0] = envelopeSource[0];
        slice.envelopeSource[1] = envelopeSource[1];
        slice.sampleRate = record->sampleRate;
        group[size] = voice;
        // Points at the snapshot from the first pass, so edits made since then wait for the next
        // slice.
        params[size] = &voice->kept.params;
        ios[size] = &slice;
        if (++size == FilterVoice::kMaxGroup) flush();
    }
    flush();
}

void SarvoPro_MixerFilterRingmodImpl::restoreRecordedVoice(CircuitModule* entry, AM_ProcessRecord* record)
{
    if (const FilterVoice* voice = entry ? voiceOf(entry->state) : nullptr) voice->restoreKeptSlice(record);
}
