/*
 * Sorts a sound-set file into valid preset, wrong product, wrong module, support file or
 * unrecognised. An NKS file first has its plug-in state extracted, and that text then takes the
 * same header test as a native preset. Other files are judged by extension alone.
 */
#include "presets/SoundSets/AM_SoundSetPresetCheck.h"

#include "AM_Files/NKS_PresetIO.h"
#include "presets/manager/AM_PresetFileType.h"

#include <array>

namespace AM_Presets
{
namespace
{

// Compared exactly, with the dot and in lower case, so ".PNG" is not a support file.
constexpr std::array<std::string_view, 6> kSupportExtensions = {".txt", ".pdf", ".png", ".jpg", ".tun", ".wav"};

PresetFileCheck classifyText(std::string_view text, const std::string& expectedSubProduct,
                             const std::string& expectedModule)
{
    std::string module, product;
    if (!AM_Parser::scanHeaderKeys(text, module, product)) return {PresetFileStatus::NotRecognised, {}};
    // The product is tested before the module, so a file wrong in both is reported as
    // WrongProduct.
    if (product != expectedSubProduct) return {PresetFileStatus::WrongProduct, product};
    // A text without a module key is a whole-instrument preset.
    if (module.empty()) module = "main";
    if (module != expectedModule) return {PresetFileStatus::WrongModule, module};
    return {PresetFileStatus::Valid, product};
}

} // namespace

PresetFileCheck classifyPresetFile(const std::filesystem::path& path, std::string_view contents,
                                   const std::string& expectedSubProduct, const std::string& expectedModule,
                                   bool nks)
{
    const std::string extension = path.extension().string();
    // The extension plays no part here; the caller has to check it. The reader's error text is
    // dropped and any failure becomes NotRecognised.
    if (nks)
    {
        std::string state, error;
        if (!NKS_PresetIO::readPluginState(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size(),
                                           0, state, error))
            return {PresetFileStatus::NotRecognised, {}};
        return classifyText(state, expectedSubProduct, expectedModule);
    }
    if (extension == ".kpz") return classifyText(contents, expectedSubProduct, expectedModule);
    for (std::string_view support : kSupportExtensions)
        if (extension == support) return {PresetFileStatus::SupportFile, {}};
    return {PresetFileStatus::NotRecognised, {}};
}

} // namespace AM_Presets
