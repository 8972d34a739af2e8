#pragma once

// Whether a preset file belongs to the product and module it lies under. Only the header
// keys of the preset text are read (for an NKS file, of the plug-in state inside it).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace AM_Presets
{

enum class PresetFileStatus : std::int32_t
{
    Valid = 0,
    WrongProduct = 1, // found: the product the file names
    WrongModule = 2,  // found: the module the file names
    SupportFile = 3,
    NotRecognised = 4,
};

struct PresetFileCheck
{
    PresetFileStatus status = PresetFileStatus::NotRecognised;
    std::string found;
};

// The native preset text (".kpz") and NKS files are presets; pictures, texts, tunings and
// samples beside them are support files; anything else is not recognised.
PresetFileCheck classifyPresetFile(const std::filesystem::path& path, std::string_view contents,
                                   const std::string& expectedSubProduct, const std::string& expectedModule,
                                   bool nks);

} // namespace AM_Presets
