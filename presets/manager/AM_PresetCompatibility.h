#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Whether a preset file, a folder of presets or a clipboard item was made for a list's
// product and module, before it is pasted, dropped or installed. Native and plug-in format
// presets are judged by the product and module their header names; presets of related
// products pass through a product alias table, module presets of related products through a
// module table. Pure functions of their arguments, two read-only tables and the disk: any
// thread may call them.
namespace AM_Presets
{

enum PresetCheckCode : std::int32_t
{
    kPresetCompatible = 0,
    kPresetOtherProduct = 1, // detail: the product named in the file
    kPresetOtherModule = 2,  // detail: the module, "product:module", or "Tuning"
    kPresetAcceptedFile = 3, // no preset, but a file the list takes (audio and scripts)
    kPresetNotRecognised = 4,
    kPresetUnreadable = 5, // missing, unreadable or empty (file check only)
};

struct PresetCheckResult
{
    std::int32_t code = kPresetCompatible;
    std::string detail;
};

// True when a file made for fileProduct may go into a list of listProduct: the same name,
// or an older or lighter edition the list's product reads.
bool productMatches(std::string_view listProduct, std::string_view fileProduct);

// True when a module preset of fileProduct's fileModule may go into listProduct's
// listModule. A whole-instrument preset ("main") is never a module preset.
bool moduleCompatible(std::string_view listProduct, std::string_view fileProduct, std::string_view listModule,
                      std::string_view fileModule);

// Kinds of module texts: none (empty), instrument ("main"), tuning ("Tuning"), module.
enum class ModuleTextKind
{
    None,
    Instrument,
    Tuning,
    Module,
};
ModuleTextKind moduleTextKind(std::string_view module);

// Files that are no preset but that one product's instrument list takes (audio, scripts).
bool isSpecialAcceptedFile(ModuleTextKind kind, std::string_view extension, std::string_view product,
                           std::string_view module);

// data is the file's bytes; path only gives the extension (a ".bak" looks behind itself).
// allowNks: ".nksf"/".nksfx" are judged by their header; allowPlugInFormats: ".fxp",
// ".vstpreset" and ".tfx" are. Both apply only to a whole-instrument list.
PresetCheckResult checkPresetData(const std::filesystem::path& path, std::string_view data,
                                  std::string_view expectedProduct, std::string_view expectedModule,
                                  std::int32_t allowNks, std::int32_t allowPlugInFormats);

// Maps the file read-only; a missing, unreadable or empty file gives kPresetUnreadable.
PresetCheckResult checkPresetFile(const std::filesystem::path& path, std::string_view expectedProduct,
                                  std::string_view expectedModule);

// A preset file's text and its check: the code as checkPresetFile gives it (kPresetUnreadable
// with no text for a missing, unreadable or empty file), the text whatever the code.
struct PresetFileText
{
    std::int32_t code = kPresetUnreadable;
    std::string text;
};
PresetFileText readFileToString(const std::filesystem::path& path, std::string_view moduleType,
                                std::string_view product);

// Walks the folder depth first: 0 when every file passes (hidden files, "__MACOSX" and
// folders themselves are passed over, their contents are not), else the first refusal as
// 1 (product), 2 (module) or 3 (not a preset, or unreadable).
std::int32_t checkPresetFolder(const std::filesystem::path& directory, std::string_view expectedProduct,
                               std::string_view expectedModule);

// A file check's code in clipboard terms (0 fits, 1 product, 2 module, 3 cannot take).
std::int32_t clipboardErrorForCode(std::int32_t code);

} // namespace AM_Presets
