/*
 * Finds the preset data inside three kinds of preset file already loaded into memory. Each
 * function checks the sizes it depends on, logs why a file is refused, and returns a pointer and
 * length into the caller's buffer rather than a copy, so that buffer must outlive the result.
 */
#include "presets/lists/AM_PresetFileFormats.h"

#include <cstring>

#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "sdk/vst3/presetfile.h"

namespace AM_PresetFileFormats
{
namespace
{
std::uint32_t bigEndian32(const std::uint8_t* p)
{
    // The bytes are widened before shifting, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. Bytes 00 00 01 2C give 300.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
} // namespace

std::optional<Bytes> fxpPresetData(Bytes file, const std::string& path)
{
    // Keeps the unsigned subtraction below from wrapping. A file of exactly the header size passes
    // and yields empty data.
    if (file.size < kFxpHeaderSize)
    {
        AM_STD::logFormatted("Error reading {}: {} bytes are shorter than the {}-byte program header.", path,
                             file.size, kFxpHeaderSize);
        return std::nullopt;
    }
    return Bytes{file.data + kFxpHeaderSize, file.size - kFxpHeaderSize};
}

VstPresetData vstPresetData(Bytes file, const std::string& path)
{
    VstPresetData result;
    AM_STD::logPrintf("loading .vstpreset...");
    Steinberg::Vst::PresetFileReader reader(file.data, file.size);
    if (!reader.readChunkList())
    {
        AM_STD::logPrintf("loading failed obviously.");
        return result;
    }
    // The controller state is only logged; it does not end up in the result.
    if (const auto* controller = reader.find("Cont"))
    {
        AM_STD::logPrintf("loading Steinberg::Vst::kControllerState...");
        AM_STD::logPrintf("size: %d", static_cast<std::int32_t>(controller->size));
    }
    const auto* component = reader.find("Comp");
    if (component)
    {
        AM_STD::logPrintf("loading Steinberg::Vst::kComponentState...");
        AM_STD::logPrintf("size: %d", static_cast<std::int32_t>(component->size));
        const std::uint8_t* entry = file.data + component->offset;
        const auto size = static_cast<std::size_t>(component->size);
        // The length is tested first so that memcmp never reads past a chunk shorter than four
        // bytes. The tag decides how many bytes precede the preset data.
        const bool wrapped = size >= 4 && std::memcmp(entry, "VstW", 4) == 0;
        const std::size_t skip = wrapped ? kVstWrapperSkip : kVstStateSkip;
        if (size < skip)
        {
            AM_STD::logFormatted("Error reading {}: the component state of {} bytes is shorter than the {} bytes "
                                 "before its preset data.",
                                 path, size, skip);
            return result;
        }
        result.componentState = Bytes{entry + skip, size - skip};
    }
    // Set last, so the early returns above leave it untouched. A file without a "Comp" chunk still
    // gets here, with componentState as it was constructed.
    result.readable = true;
    return result;
}

std::optional<Bytes> tfxPresetData(Bytes file, const std::string& path, std::uint32_t pluginId)
{
    if (file.size < kTfxHeaderSize)
    {
        AM_STD::logFormatted("Error reading {}: {} bytes are shorter than the {}-byte header.", path, file.size,
                             kTfxHeaderSize);
        return std::nullopt;
    }
    const auto field = [&](std::size_t at) { return bigEndian32(file.data + at); };
    using AM_PluginDefinitions::fourCC;
    // A file of more than 4 GB cannot carry its size in the header: it never matches.
    const std::uint64_t fileSize = file.size;
    // The stored size counts the header too: a 300-byte file must begin with a field of 300.
    if (field(0) != fileSize)
    {
        AM_STD::logFormatted("Error reading {}: filesize mismatch. file: {} header: {}.", path, fileSize, field(0));
        return std::nullopt;
    }
    struct Check
    {
        std::size_t offset;
        std::uint32_t expected;
        const char* what;
    };
    const Check checks[] = {{4, 1, "version"},
                            {8, fourCC("OSfX"), "manufacturer"},
                            {12, fourCC("vKsm"), "product"},
                            {16, pluginId, "pluginID"},
                            {20, fourCC("ostr"), "chunk ID"}};
    // The checks run in table order and the first mismatch ends the read, so one reason is logged
    // per file. Each offset plus four bytes must stay within kTfxHeaderSize, the only length
    // guaranteed by the check at the top.
    for (const auto& c : checks)
        if (field(c.offset) != c.expected)
        {
            AM_STD::logFormatted("Error reading {}: {} mismatch. expected: {} header: {}.", path, c.what, c.expected,
                                 field(c.offset));
            return std::nullopt;
        }
    return Bytes{file.data + kTfxHeaderSize, file.size - kTfxHeaderSize};
}
} // namespace AM_PresetFileFormats
