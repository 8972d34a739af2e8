// AM_VST3_Processor: buses, speaker arrangements and the mapping of host buffers onto the
// engine's channel pointers.

#include <algorithm>
#include <bit>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/AM_VST3_Text.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Indexed by channel count, so entry n has exactly n speaker bits: entry 5 is 55 = 32+16+4+2+1 and
// entry 7 is 1591, the same five plus 512 and 1024. standardArrangement relies on this position
// rule, and adaptSpeakerArrangement searches the same table for the layouts it accepts unchanged,
// so a new entry must keep both uses valid.
constexpr SpeakerArrangement kStandard[9] = {0, kSpeakerM, 3, 7, 15, 55, 63, 1591, 1599};

// Each speaker is one bit of the arrangement, so the number of set bits is the channel count: 63
// gives 6, 0 gives 0.
std::int32_t channelsOf(SpeakerArrangement a)
{
    return std::popcount(a);
}

// Used for log texts only. It also names 51 and 59, which are not in kStandard, because
// setBusArrangements logs the host's request before adapting it.
const char* arrangementName(SpeakerArrangement a)
{
    switch (a)
    {
    case 0:
        return "Empty";
    case kSpeakerM:
        return "Mono";
    case 3:
        return "Stereo";
    case 7:
        return "30 Music";
    case 15:
        return "31 Music";
    case 51:
        return "40 Music";
    case 55:
        return "50";
    case 59:
        return "41 Music";
    case 63:
        return "51";
    case 1591:
        return "70 Music";
    case 1599:
        return "71 Music";
    default:
        return "Unknown";
    }
}
} // namespace

// Counts outside 0 to 8 are clamped to the ends of the table, so the index is valid for every
// input: 12 channels yield the 8-channel layout.
SpeakerArrangement AM_VST3_Processor::standardArrangement(std::int32_t channels)
{
    return kStandard[std::clamp(channels, 0, 8)];
}

void AM_VST3_Processor::busChannelLimits(const AM_ProcessDescription& d, std::int32_t& minChannels,
                                         std::int32_t& maxChannels)
{
    // A bus carries one channel at least and at most as many as the engine renders.
    minChannels = 1;
    // The larger side decides, so an engine with 2 outputs and no inputs gets the range 1 to 2,
    // and one with more than 8 channels is capped at 8, the last entry of kStandard.
    maxChannels = std::clamp(std::max(d.numOutputs, d.numInputs), 1, 8);
}

// Turns a requested layout into one the buses can hold. Only a request that is within the limits
// and found in kStandard comes back as supported; in the other cases r.arrangement is a substitute
// that the caller stores and reports to the host as a counter-proposal.
AM_VST3_Processor::Adaptation AM_VST3_Processor::adaptSpeakerArrangement(SpeakerArrangement a,
                                                                         std::int32_t minChannels,
                                                                         std::int32_t maxChannels)
{
    Adaptation r;
    const std::int32_t n = channelsOf(a);
    // With a minimum of 1, an empty request (0 channels) ends here and becomes mono, so the 0
    // entry of kStandard is not accepted below.
    if (n < minChannels)
    {
        r.arrangement = standardArrangement(minChannels);
        return r;
    }
    // Too many channels fall back to the widest layout allowed: with a maximum of 2, a request for
    // 63 becomes 3, plain stereo.
    if (n > maxChannels)
    {
        r.arrangement = standardArrangement(maxChannels);
        return r;
    }
    for (SpeakerArrangement s : kStandard)
        if (a == s)
        {
            r.supported = true;
            r.arrangement = a;
            return r;
        }
    // The two layouts with left and right surrounds but no centre, 51 and 59, are widened to their
    // counterparts with a centre rather than matched by count. By count alone, 51 (4 channels)
    // would become 15, which has a centre and an LFE but no surrounds.
    if (a == (kSpeakerL | kSpeakerR | kSpeakerLs | kSpeakerRs) ||
        a == (kSpeakerL | kSpeakerR | kSpeakerLfe | kSpeakerLs | kSpeakerRs))
    {
        // 59 contains the LFE bit and becomes 63; 51 does not and becomes 55. The added speaker is
        // the centre in both cases, which noCentre records.
        r.arrangement = (a & kSpeakerLfe) ? 63 : 55;
        r.noCentre = true;
        r.quad = true;
        return r;
    }
    // The count fits but the speakers are not a known set, so the standard layout of the same
    // width is offered: left, right and one rear speaker, 3 channels, becomes 7.
    r.arrangement = standardArrangement(n);
    return r;
}

// Rebuilds all four lists from the engine's process description. Without an engine or a
// description they stay empty, and the host then sees no buses at all.
void AM_VST3_Processor::createBuses()
{
    audioInputs.clear();
    audioOutputs.clear();
    eventInputs.clear();
    eventOutputs.clear();
    const AM_ProcessDescription* d = engine ? engine->getProcessDescription() : nullptr;
    if (!d) return;
    std::int32_t lo = 1, hi = 2;
    busChannelLimits(*d, lo, hi);
    // Stereo is the starting layout, passed through the limits so that an engine with a single
    // channel starts in mono instead.
    const SpeakerArrangement arrangement = adaptSpeakerArrangement(SpeakerArr::kStereo, lo, hi).arrangement;
    auto audio = [&](const char* name, BusType type)
    {
        Bus b;
        b.name = AM_VST3_Text::toUtf16(name);
        b.busType = type;
        b.flags = BusInfo::kDefaultActive;
        b.arrangement = arrangement;
        b.channelCount = channelsOf(arrangement);
        b.active = true;
        return b;
    };
    // The main input must come first: mapBusBuffers takes index 0 as the main input and index 1 as
    // the side-chain.
    if (d->numInputBuses >= 1) audioInputs.push_back(audio("Audio Input", kMain));
    if (d->numInputBuses > 1) audioInputs.push_back(audio("Audio Sidechain", kAux));
    audioOutputs.push_back(audio("Audio Output", kMain));
    Bus midi;
    midi.name = AM_VST3_Text::toUtf16("Midi In");
    midi.busType = kMain;
    midi.flags = BusInfo::kDefaultActive;
    // For an event bus this is the number of MIDI channels; there is no arrangement to derive it
    // from.
    midi.channelCount = 16;
    midi.active = true;
    eventInputs.push_back(midi);
}

// Answers null for an unknown media type or direction, which the callers must test before using
// the list. The event output list is valid but stays empty, so its count is 0.
std::vector<AM_VST3_Processor::Bus>* AM_VST3_Processor::busList(MediaType type, BusDirection dir)
{
    if (type == kAudio) return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
    if (type == kEvent) return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
    return nullptr;
}

int32 AM_VST3_Processor::getBusCount(MediaType type, BusDirection dir)
try
{
    const std::vector<Bus>* list = busList(type, dir);
    return list ? static_cast<int32>(list->size()) : 0;
}
catch (...)
{
    // The function-level try keeps an exception from unwinding into the host, whose side of the
    // interface expects plain return values. The other host entry points here follow the same
    // pattern.
    return AM_Guarded::caught("VST3 getBusCount", 0);
}

tresult AM_VST3_Processor::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
try
{
    const std::vector<Bus>* list = busList(type, dir);
    if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
    const Bus& b = (*list)[static_cast<std::size_t>(index)];
    info.mediaType = type;
    info.direction = dir;
    // Audio buses are counted from the current arrangement because setBusArrangements changes only
    // that field, leaving channelCount at its value from createBuses.
    info.channelCount = type == kAudio ? channelsOf(b.arrangement) : b.channelCount;
    std::fill(std::begin(info.name), std::end(info.name), 0);
    // At most 127 characters are copied into the zeroed 128-character field, so the name stays
    // terminated even when it is cut.
    std::copy_n(b.name.begin(), std::min<std::size_t>(b.name.size(), 127), info.name);
    info.busType = b.busType;
    info.flags = b.flags;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getBusInfo", kInternalError);
}

// Only records the host's choice on the bus; the buffer mapping below does not consult this flag.
tresult AM_VST3_Processor::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
try
{
    std::vector<Bus>* list = busList(type, dir);
    if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kInvalidArgument;
    (*list)[static_cast<std::size_t>(index)].active = state != 0;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 activateBus", kInternalError);
}

// After setBusArrangements has answered kResultFalse, this is where a host reads the layout that
// was stored instead of its request.
tresult AM_VST3_Processor::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
try
{
    const std::vector<Bus>* list = dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
    if (!list || index < 0 || index >= static_cast<int32>(list->size())) return kResultFalse;
    arr = (*list)[static_cast<std::size_t>(index)].arrangement;
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getBusArrangement", kInternalError);
}

// Negotiates all buses in one call. kResultOk means every request was taken as it stood. Once the
// counts and pointers have passed, kResultFalse means the buses already hold adapted layouts,
// which the host can query and propose again.
tresult AM_VST3_Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                              SpeakerArrangement* outputs, int32 numOuts)
try
{
    if (!engine)
    {
        AM_STD::logPrintf("AudioMan == NULL in AM_VST3_Processor::setBusArrangements");
        return kResultFalse;
    }
    const AM_ProcessDescription* d = engine->getProcessDescription();
    if (!d)
    {
        AM_STD::logPrintf("AM_VST3_Processor::setBusArrangements: AM_ProcessDescription was null");
        return kResultFalse;
    }
    AM_STD::logPrintf("AM_VST3_Processor::setBusArrangements %d %d vs %d %d", numIns, numOuts,
                      d->numInputBuses, d->numOutputBuses);
    // Saves the outcome of the previous negotiation before this one decides its own.
    rememberedQuad = quadAdapted;
    quadAdapted = false;

    // A host that offers other bus counts than ours cannot be served by adapting them.
    if (numIns != d->numInputBuses || numOuts != d->numOutputBuses) return kResultFalse;
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kResultFalse;

    std::int32_t lo = 1, hi = 2;
    busChannelLimits(*d, lo, hi);
    bool adapted = false;
    struct Side
    {
        std::int32_t mainChannels = 0;
        SpeakerArrangement mainArrangement = 0;
        bool uniform = true;
    };
    // Adapts and stores each bus of one direction, and returns what the cross-check below needs:
    // the layout of the main bus and whether all buses of that side have equal channel counts.
    auto negotiate =
        [&](SpeakerArrangement* requested, int32 count, std::vector<Bus>& buses, const char* label)
    {
        Side side;
        std::int32_t first = -1;
        for (int32 i = 0; i < count; ++i)
        {
            AM_STD::logPrintf("%s bus %d: requested '%s' (%d)", label, i, arrangementName(requested[i]),
                              static_cast<int>(requested[i]));
            const Adaptation r = adaptSpeakerArrangement(requested[i], lo, hi);
            if (!r.supported)
            {
                AM_STD::logPrintf(
                    "%s bus %d: unsupported speaker arrangement '%s' (%d), adapting to '%s' (%d)", label, i,
                    arrangementName(requested[i]), static_cast<int>(requested[i]),
                    arrangementName(r.arrangement), static_cast<int>(r.arrangement));
                noCentreRequest = noCentreRequest || r.noCentre;
                noLfeRequest = noLfeRequest || r.noLfe;
                if (r.quad) quadAdapted = true;
                adapted = true;
            }
            // The lists are built separately from the counts checked above, so the index is tested
            // before a bus is written.
            if (i < static_cast<int32>(buses.size()))
            {
                Bus& bus = buses[static_cast<std::size_t>(i)];
                bus.arrangement = r.arrangement;
                if (bus.busType == kMain)
                {
                    side.mainChannels = channelsOf(r.arrangement);
                    side.mainArrangement = r.arrangement;
                }
            }
            const std::int32_t channels = channelsOf(r.arrangement);
            if (first < 0)
                first = channels;
            else if (channels != first)
                side.uniform = false;
        }
        return side;
    };
    const Side in = negotiate(inputs, numIns, audioInputs, "Input");
    const Side out = negotiate(outputs, numOuts, audioOutputs, "Output");

    // Applies only when both main buses are wider than stereo; a stereo input beside a 5.1 output
    // passes. Surround on both sides must have one width throughout, so a stereo side-chain next
    // to a 5.1 main input also triggers it.
    if (in.mainChannels > 2 && out.mainChannels > 2 &&
        (in.mainChannels != out.mainChannels || !in.uniform || !out.uniform))
    {
        // The wider main layout wins, and the output's on a tie. With 63 in and 55 out, every
        // audio bus, side-chain included, becomes 63.
        const SpeakerArrangement one =
            in.mainChannels > out.mainChannels ? in.mainArrangement : out.mainArrangement;
        for (Bus& b : audioInputs)
            b.arrangement = one;
        for (Bus& b : audioOutputs)
            b.arrangement = one;
        AM_STD::logPrintf("Bus arrangements adapted to supported formats, returning kResultFalse");
        return kResultFalse;
    }
    // Tested after the cross-check, which can still replace the layouts stored by negotiate.
    if (adapted)
    {
        AM_STD::logPrintf("Bus arrangements adapted to supported formats, returning kResultFalse");
        return kResultFalse;
    }
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setBusArrangements", kInternalError);
}

// Stores the host's buffer pointer for one channel and records which speaker it carries. VST3
// orders channels by ascending speaker bit, so channel n belongs to the n-th set bit: in 63,
// channel 3 is the LFE (kind 3) and channel 4 the left surround (kind 6).
void AM_VST3_Processor::mapChannel(SpeakerArrangement arrangement, float** pointers,
                                   const AudioBusBuffers& bus, std::int32_t channel, std::int32_t row)
{
    pointers[channel] = bus.channelBuffers32[channel];
    std::int32_t seen = 0;
    for (std::int32_t bit = 0; bit < 64; ++bit)
    {
        const SpeakerArrangement speaker = SpeakerArrangement{1} << bit;
        if (!(arrangement & speaker)) continue;
        // The counter advances on set bits only, so gaps are skipped: in 1599, channel 6 is bit 9,
        // the left side speaker, kind 4.
        if (seen++ != channel) continue;
        std::uint8_t kind = kNoChannelKind;
        switch (speaker)
        {
        case kSpeakerL:
        case kSpeakerM:
            kind = 0;
            break;
        case kSpeakerR:
            kind = 1;
            break;
        case kSpeakerC:
            kind = 2;
            break;
        case kSpeakerLfe:
            kind = 3;
            break;
        case kSpeakerSl:
            kind = 4;
            break;
        case kSpeakerSr:
            kind = 5;
            break;
        case kSpeakerLs:
            kind = 6;
            break;
        case kSpeakerRs:
            kind = 7;
            break;
        default:
            AM_STD::logPrintf("VST3: Unsupported speaker type %d", static_cast<int>(speaker));
            break;
        }
        // Rows are 16 entries apart. The caller clamps channels to kMaxBusChannels, which keeps a
        // channel from spilling into the next bus's row.
        channelKinds[static_cast<std::size_t>(16 * row + channel)] = kind;
        return;
    }
    // Reached when the host supplies more channels than the arrangement has speakers, such as a
    // third channel on a stereo bus. The pointer is set, but the kind entry keeps its former
    // value.
    channelMapFailedFlag = true;
}

// Points the engine's process record at the host's buffers for this block. The engine must exist,
// as it is used without a test. Without an output channel the answer is false and nothing has been
// mapped.
bool AM_VST3_Processor::mapBusBuffers(ProcessData& data)
{
    AM_ProcessRecord* record = engine->getProcessRecord();
    const AM_ProcessDescription* d = engine->getProcessDescription();
    // A bus counts only if the host passed it, it has 32-bit channel pointers and our own list has
    // an entry for it, since the arrangement is read from that list next.
    auto usable = [&](AudioBusBuffers* buses, int32 count, int32 index, const std::vector<Bus>& list)
    {
        return buses && count > index && buses[index].channelBuffers32 &&
                       static_cast<int32>(list.size()) > index
                   ? &buses[index]
                   : nullptr;
    };
    auto channels = [](const AudioBusBuffers* bus)
    { return bus ? std::clamp<std::int32_t>(bus->numChannels, 0, kMaxBusChannels) : 0; };

    const AudioBusBuffers* output = usable(data.outputs, data.numOutputs, 0, audioOutputs);
    const std::int32_t outCount = channels(output);
    if (outCount < 1) return false;

    auto mapBus = [&](const AudioBusBuffers* bus, std::int32_t count, SpeakerArrangement arrangement,
                      float** pointers, std::int32_t row)
    {
        for (std::int32_t c = 0; c < count; ++c)
            mapChannel(arrangement, pointers, *bus, c, row);
        // A mono bus offers its one buffer as the second channel too, so left and right refer to
        // the same samples.
        if (count == 1 || arrangement == kSpeakerM) pointers[1] = pointers[0];
    };

    if (d && d->numInputBuses >= 1)
        if (const AudioBusBuffers* main = usable(data.inputs, data.numInputs, 0, audioInputs))
            mapBus(main, channels(main), audioInputs[0].arrangement, record->inputs, 0);
    if (d && d->numInputBuses >= 2)
        if (const AudioBusBuffers* side = usable(data.inputs, data.numInputs, 1, audioInputs))
            mapBus(side, channels(side), audioInputs[1].arrangement, record->sideChainInputs, 1);
    // The output uses row 2 even when there is no side-chain, so the rows of channelKinds keep
    // fixed meanings.
    mapBus(output, outCount, audioOutputs[0].arrangement, record->outputs, 2);
    return true;
}
