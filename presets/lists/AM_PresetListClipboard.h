#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_Clipboard.h"

class ModulePresetList;
class PresetFolder;
class iAM_ViewMan;

// A preset list as the clipboard items see it: where an item comes from (the editor's product
// and sub-product names and the list's module type, stamped on copy and drag) and whether an
// item may go into it. Items are judged against the product the engine describes itself as.
class ModulePresetListSource final : public AM_Clipboard::SourceList
{
public:
    explicit ModulePresetListSource(const ModulePresetList& list);

    std::int32_t moduleKind() const override;
    std::string shortModuleType() const override;
    std::string productName() const override;
    std::string subProductName() const override;
    std::vector<std::int32_t> clipboardTypes() const override;
    std::int32_t matchProductName(const std::string& itemSubProduct,
                                  const std::string& listSubProduct) const override;
    std::int32_t matchModulePreset(const std::string& itemSubProduct, const std::string& listSubProduct,
                                   const std::string& listModuleType,
                                   const std::string& itemModuleType) const override;

private:
    const ModulePresetList& list;
};

namespace AM_Presets
{

// The product name of the engine's process description; without an engine (or with a blank
// description) the editor's product name, empty without either.
std::string listProductName(const ModulePresetList& list);

// Stamps the item with the list's origin (module type, and product texts when the list's
// content is product bound). A list of an unsupported kind raises std::runtime_error.
void fromList(AM_Clipboard::Item& item, const ModulePresetList& list);

// The item's own origin against the list: 0 fits, 1 another product, 2 another module, 3
// the item carries no origin.
std::int32_t checkCompatibility(const AM_Clipboard::Item& item, const ModulePresetList& list);

// 0 fits, 1 another product, 2 another module, 3 nothing to judge it by. Items stamped with
// an origin are judged by it; others by the file or folder at path.
std::int32_t checkClipboardCompatibility(const AM_Clipboard::Item& item, const ModulePresetList& list,
                                         const std::filesystem::path& path);

// Copies the folder's own presets into the new directory (created here), a name taken twice
// numbered within the name limit; with a library each copy is scanned and keeps the
// source's favourite mark. False when the directory cannot be made; a preset that cannot
// be copied is logged and left out.
bool copyFolderPresets(PresetFolder& folder, const std::filesystem::path& directory, ModulePresetList& list);

// True when the key is one of the types or a kind of one of them.
bool acceptsClipboardType(const std::vector<std::int32_t>& types, std::int32_t key);

// The user data key under which paste and move mark an item they refused, with the answer
// of the compatibility check (std::int32_t: 1 another product, 2 another module, 3 a file
// the list cannot take).
inline constexpr const char* kClipboardErrorKey = "ClipboardError";

// What a paste or move refused, counted per item, for the one report at its end.
struct IncompatibleItems
{
    // Every item with an entry of one of the types counts: unmarked as accepted, marked by
    // its clipboard error.
    static IncompatibleItems of(const std::vector<AM_Clipboard::Item>& items,
                                const std::vector<std::int32_t>& acceptedTypes);

    std::int32_t accepted = 0;
    std::int32_t products = 0;
    std::int32_t modules = 0;
    std::int32_t files = 0;

    // A compatibility answer of one item: 0 accepted, 1 product, 2 module, 3 file.
    void add(std::int32_t error);
    // The report's text (its locale key), empty when nothing was refused.
    std::string message() const;
};

// One box naming what was refused: titleSome when some items went in, else titleNone.
// Nothing is shown when no item was refused.
void reportIncompatibleItems(iAM_ViewMan* viewMan, const std::vector<AM_Clipboard::Item>& items,
                             const std::vector<std::int32_t>& acceptedTypes, const std::string& titleNone,
                             const std::string& titleSome);

} // namespace AM_Presets
