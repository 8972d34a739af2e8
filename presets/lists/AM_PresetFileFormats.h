#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Where the engine's preset data sits inside foreign preset files. Each reader looks only
// at the borrowed bytes and never past them; what is broken or foreign is logged (naming
// `path`) and answers nothing, so no byte of it reaches the engine.
namespace AM_PresetFileFormats
{
struct Bytes
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// A program file: the preset data follows a 60-byte program header that is not examined.
inline constexpr std::size_t kFxpHeaderSize = 60;
std::optional<Bytes> fxpPresetData(Bytes file, const std::string& path);

// A VST3 preset: the component state entry of the chunk list. A state saved through a VST2
// wrapper ("VstW") holds the preset data 176 bytes into the entry, any other 4 bytes in.
struct VstPresetData
{
    bool readable = false;             // the chunk list and its entries lie inside the file
    std::optional<Bytes> componentState; // none when the list holds no component state
};
inline constexpr std::size_t kVstWrapperSkip = 176;
inline constexpr std::size_t kVstStateSkip = 4;
VstPresetData vstPresetData(Bytes file, const std::string& path);

// A Pro Tools settings file of this product: a 56-byte big-endian header (file size,
// version 1, maker "OSfX", product "vKsm", the plug-in id, chunk id "ostr") and the preset
// data after it.
inline constexpr std::size_t kTfxHeaderSize = 56;
std::optional<Bytes> tfxPresetData(Bytes file, const std::string& path, std::uint32_t pluginId);
} // namespace AM_PresetFileFormats
