// Audio ports, port configurations, surround layouts and the note port of AM_CLAP_Plugin.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "AM_CLAP/AM_CLAP_Product.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// Answers the host's questions about the audio ports and the single note port, using a table of
// eight channel layouts, the port counts in product and the configuration in force. A
// configuration id is a row index in that table, so the id plus one is the channel count.
// getConfiguration builds a configuration from a row, and audioPortsSetConfig stores it in
// currentConfig and auxiliaryConfig, which audioPortsInfo and getChannelMap then read. Requests
// for configurable ports are checked first, reduced to one channel count and end in the same
// audioPortsSetConfig.
struct Layout
{
    const char* name;
    const char* portType;
    // Speaker position of each channel, in channel order. Entries past the layout's channel count
    // are zero fill and carry no meaning: 5.0 uses {0, 1, 2, 4, 5} and leaves out position 3, the
    // LFE.
    std::uint8_t map[8];
    // One bit per position in map: 5.0 has 1 + 2 + 4 + 16 + 32 = 55. Change the two together,
    // since isChannelMaskSupported compares mask while getChannelMap hands out map.
    std::uint64_t mask;
};

// Index = channel count - 1.
constexpr Layout kLayouts[8] = {
    {"Mono", CLAP_PORT_MONO, {0}, 1},
    {"Stereo", CLAP_PORT_STEREO, {0, 1}, 3},
    {"LRC", CLAP_PORT_SURROUND, {0, 1, 2}, 7},
    {"LRC+LFE", CLAP_PORT_SURROUND, {0, 1, 2, 3}, 15},
    {"5.0", CLAP_PORT_SURROUND, {0, 1, 2, 4, 5}, 55},
    {"5.1", CLAP_PORT_SURROUND, {0, 1, 2, 3, 4, 5}, 63},
    {"6.0", CLAP_PORT_SURROUND, {0, 1, 2, 4, 5, 9, 10}, 1591},
    {"7.1", CLAP_PORT_SURROUND, {0, 1, 2, 3, 4, 5, 9, 10}, 1599},
};

// The type names the port's present channel layout: a host pairs a one-channel port
// called "stereo" with a stereo bus.
const char* portTypeFor(std::uint32_t channels)
{
    // CLAP reads a null port type as unspecified, which suits a port without channels.
    if (channels == 0) return nullptr;
    if (channels == 1) return CLAP_PORT_MONO;
    if (channels == 2) return CLAP_PORT_STEREO;
    return CLAP_PORT_SURROUND;
}
} // namespace

// Fills config from one table row. An index the product is not wide enough for returns false and
// leaves config untouched: with 6 port channels the indices 0 to 5 exist, Mono to 5.1.
bool AM_CLAP_Plugin::getConfiguration(std::uint32_t index, clap_audio_ports_config_t& config)
{
    const std::int32_t channels = product ? product->portChannels : 0;
    if (channels <= 0 || index >= static_cast<std::uint32_t>(channels)) return false;
    // portChannels may exceed the table's eight rows, so this keeps the access to kLayouts in
    // bounds.
    if (index >= 8)
    {
        AM_STD::logPrintf("Unknown configuration!");
        return false;
    }
    const Layout& l = kLayouts[index];
    config = {};
    // Id and index are the same number, which lets audioPortsSetConfig pass an id straight back in
    // here as an index.
    config.id = index;
    std::snprintf(config.name, sizeof config.name, "%s", l.name);
    // A host lays out its routing from these flags, so they describe only the ports
    // that exist: this instrument has no audio input.
    config.input_port_count = static_cast<std::uint32_t>(std::max(product->inputPorts, 0));
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    config.output_port_count = static_cast<std::uint32_t>(std::max(product->outputPorts, 0));
    config.has_main_input = config.input_port_count > 0;
    // A main port is as wide as the row: index 5 gives 6 channels. A port that does not exist gets
    // 0 channels and a null type.
    config.main_input_channel_count = config.has_main_input ? index + 1 : 0;
    config.main_input_port_type = config.has_main_input ? l.portType : nullptr;
    config.has_main_output = config.output_port_count > 0;
    config.main_output_channel_count = config.has_main_output ? index + 1 : 0;
    config.main_output_port_type = config.has_main_output ? l.portType : nullptr;
    return true;
}

std::uint32_t AM_CLAP_Plugin::audioPortsCount(bool isInput)
{
    if (!engine || !product) return 0;
    return static_cast<std::uint32_t>(isInput ? product->inputPorts : product->outputPorts);
}

// Describes a port as the current configuration has it, not at the product's full width, so the
// answers change after audioPortsSetConfig. Output knows index 0 alone; input may also have index
// 1.
bool AM_CLAP_Plugin::audioPortsInfo(std::uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (!engine || !product) return false;
    if (index == 0)
    {
        if ((isInput ? currentConfig.input_port_count : currentConfig.output_port_count) == 0) return false;
        *info = {};
        info->id = 0;
        std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Main Input" : "Main Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count =
            isInput ? currentConfig.main_input_channel_count : currentConfig.main_output_channel_count;
        info->port_type = portTypeFor(info->channel_count);
        // No pair is named, so the host is not offered one shared buffer for input and output.
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    }
    if (index == 1 && isInput)
    {
        if (currentConfig.input_port_count < 2) return false;
        *info = {};
        info->id = 1;
        std::snprintf(info->name, sizeof info->name, "%s", "Auxiliary");
        info->flags = 0;
        // The auxiliary input takes its width from the main input; the two cannot differ here.
        info->channel_count = currentConfig.main_input_channel_count;
        info->port_type = portTypeFor(info->channel_count);
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    }
    AM_STD::logPrintf("AM_CLAP_Plugin: Port index %d does not exist", static_cast<int>(index));
    return false;
}

std::uint32_t AM_CLAP_Plugin::audioPortsConfigCount()
{
    if (!engine || !product || product->portChannels < 0) return 0;
    return static_cast<std::uint32_t>(product->portChannels);
}

bool AM_CLAP_Plugin::audioPortsGetConfig(std::uint32_t index, clap_audio_ports_config_t* config)
{
    // audioPortsConfigCount is 0 without a product, so this comparison covers that case as well.
    if (!engine || index >= audioPortsConfigCount()) return false;
    return getConfiguration(index, *config);
}

bool AM_CLAP_Plugin::audioPortsSetConfig(clap_id id)
{
    if (!engine) return false;
    // Built in a local, so that an id refused by getConfiguration leaves both stored
    // configurations as they were.
    clap_audio_ports_config_t c;
    if (!getConfiguration(id, c)) return false;
    currentConfig = c;
    auxiliaryConfig = c;
    AM_STD::logPrintf("AM_CLAP_Plugin::audioPortsSetConfig set to ID %d", static_cast<int>(id));
    return true;
}

// Decides, without changing any state, whether one layout can satisfy the whole list. A single
// request that does not fit refuses all of them.
bool AM_CLAP_Plugin::configurableAudioPortsCanApplyConfiguration(
    const clap_audio_port_configuration_request_t* requests, std::uint32_t count)
{
    if (!requests || count == 0) return false;
    if (!engine || !product)
    {
        AM_STD::logPrintf(
            "AM_CLAP_Plugin::configurableAudioPortsCanApplyConfiguration: AudioMan unavailable!");
        return false;
    }
    std::uint32_t channels = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const clap_audio_port_configuration_request_t& r = requests[i];
        if (r.channel_count > static_cast<std::uint32_t>(product->portChannels)) return false;
        if (r.channel_count != 0)
        {
            // One configuration sets the width of inputs and outputs alike, so the non-zero counts
            // must agree: 2 in with 2 out passes, 2 in with 6 out does not.
            if (channels != 0 && r.channel_count != channels) return false;
            channels = r.channel_count;
        }
        if (r.port_type && std::strcmp(r.port_type, CLAP_PORT_AMBISONIC) == 0)
            AM_STD::logPrintf(
                "AM_CLAP_Plugin::configurableAudioPortsCanApplyConfiguration: Received ambisonics "
                "request. Not supported but will continue to process.");
        // A request names a port of ours; one we do not have cannot take channels, though a
        // host may well ask for none on it (an instrument's input with 0 channels).
        const std::int32_t ports = r.is_input ? product->inputPorts : product->outputPorts;
        if (r.channel_count != 0 && r.port_index >= static_cast<std::uint32_t>(std::max(ports, 0)))
        {
            AM_STD::logPrintf(
                "AM_CLAP_Plugin::configurableAudioPortsCanApplyConfiguration: Received port index %d "
                "as %s, which does not exist!",
                static_cast<int>(r.port_index), r.is_input ? "input" : "output");
            return false;
        }
        // This also catches a request for 0 channels, which the test for existing ports lets
        // through.
        if (r.is_input && r.port_index > 1)
        {
            AM_STD::logPrintf(
                "AM_CLAP_Plugin::configurableAudioPortsCanApplyConfiguration: Received port index %d "
                "as input. We don't yet support more than two input ports!",
                static_cast<int>(r.port_index));
            return false;
        }
        if (!r.is_input && r.port_index != 0)
        {
            AM_STD::logPrintf(
                "AM_CLAP_Plugin::configurableAudioPortsCanApplyConfiguration: Received port index %d "
                "as output. We don't yet support more than one output port!",
                static_cast<int>(r.port_index));
            return false;
        }
        if (r.port_type && std::strcmp(r.port_type, CLAP_PORT_SURROUND) == 0)
        {
            // The count picks the row of kLayouts below, so its range is tested before the map is
            // compared. Six channels pass only in the order 0, 1, 2, 3, 4, 5.
            if (r.channel_count < 1 || r.channel_count > 8) return false;
            const auto* map = static_cast<const std::uint8_t*>(r.port_details);
            if (!map) return false;
            for (std::uint32_t k = 0; k < r.channel_count; ++k)
                if (map[k] != kLayouts[r.channel_count - 1].map[k]) return false;
        }
    }
    return true;
}

bool AM_CLAP_Plugin::configurableAudioPortsApplyConfiguration(
    const clap_audio_port_configuration_request_t* requests, std::uint32_t count)
{
    // Only what can be applied is applied, so a refused request leaves the ports as they were.
    if (!configurableAudioPortsCanApplyConfiguration(requests, count)) return false;
    // The check has made the non-zero counts agree, so the first one found stands for the list. A
    // count of 6 becomes id 5, the 5.1 row.
    std::uint32_t channels = 0;
    for (std::uint32_t i = 0; i < count && channels == 0; ++i)
        channels = requests[i].channel_count;
    return channels != 0 && audioPortsSetConfig(channels - 1);
}

// Accepts the layouts up to the product's width: with 2 port channels the masks 1 and 3 match,
// while 63 needs at least 6.
bool AM_CLAP_Plugin::isChannelMaskSupported(std::uint64_t mask)
{
    if (!engine || !product) return false;
    const std::int32_t channels = product->portChannels;
    if (channels < 1 || channels > 8)
    {
        AM_STD::logPrintf("AM_CLAP_Plugin::isChannelMaskSupported: unhandled channel count %d", channels);
        return false;
    }
    for (std::int32_t c = 0; c < channels; ++c)
        if (kLayouts[c].mask == mask) return true;
    return false;
}

// Writes a port's speaker positions to map and returns how many there are; 0 means nothing was
// written. Port index 1 gives a map for input only, taken from auxiliaryConfig.
std::uint32_t AM_CLAP_Plugin::getChannelMap(bool isInput, std::uint32_t portIndex, std::uint8_t* map,
                                            std::uint32_t capacity)
{
    if (!engine || portIndex >= 2) return 0;
    std::uint32_t count = 0;
    if (isInput)
    {
        const clap_audio_ports_config_t& c = portIndex == 0 ? currentConfig : auxiliaryConfig;
        count = c.has_main_input ? c.main_input_channel_count : 0;
    }
    else if (portIndex == 0)
        count = currentConfig.has_main_output ? currentConfig.main_output_channel_count : 0;
    if (count == 0) return 0;
    // A short buffer is refused rather than partly filled: 6 channels with a capacity of 2 write
    // nothing.
    if (capacity < count)
    {
        AM_STD::logPrintf("AM_CLAP_Plugin::getChannelMap: channel_map_capacity too small (%d < %d)",
                          static_cast<int>(capacity), static_cast<int>(count));
        return 0;
    }
    if (count > 8)
    {
        AM_STD::logFormatted("Unsupported channel count: {}", count);
        return 0;
    }
    // count is 1 to 8 by now, which keeps both the row index and the copy from the eight-byte map
    // in range.
    std::memcpy(map, kLayouts[count - 1].map, count);
    return count;
}

std::uint32_t AM_CLAP_Plugin::notePortsCount(bool isInput)
{
    if (!engine) return 0;
    return isInput ? 1 : 0;
}

bool AM_CLAP_Plugin::notePortsInfo(std::uint32_t index, bool isInput, clap_note_port_info_t* info)
{
    if (!engine || !isInput || index != 0) return false;
    *info = {};
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_MIDI_MPE;
    // The CLAP dialect is preferred to MIDI because its events carry note ids, which
    // handleInputEvent passes on to the intake.
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    std::snprintf(info->name, sizeof info->name, "%s", "MIDI Input");
    return true;
}
