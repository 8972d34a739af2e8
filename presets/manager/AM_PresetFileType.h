#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "presets/library/AM_Parser.h"
#include "presets/library/AM_PresetMetaData.h"

// Tells what a file on disk is, for drags out of the editor, drops onto it and files that
// appear in a library's roots: by its extension, and for preset files by the product and
// module their header names. Header keys are read from a read-only mapping with plain byte
// searches, nothing else of the file is parsed. Everything here keeps no state of its own
// beyond tables built once, so any thread may call it.
namespace AM_Parser
{

struct TypeScanResult
{
    std::int32_t type = 0; // a file-type key (AM_FileTypeKey), 0 when not recognised
    std::string product;   // the product the file was made for, empty when not read
    std::string module;    // the module it was made for, "main" for the whole instrument
};

// The text after the first occurrence of key up to the nearer line end. False when the key
// is missing, nothing follows it, or the value runs to the end of the text without a line
// end (a half-written last line is no value).
bool findHeaderValue(std::string_view text, std::string_view key, std::string& value);

// Module from "#cm=" ("PCore" is the whole instrument, "main"), product from "#AM=" or an
// "M=" that starts any line but the first. True when a product was found; the module is
// set either way.
bool scanHeaderKeys(std::string_view text, std::string& module, std::string& product);

// The name a product has now for a name its headers carry ("Sarvo Pro" is "SarvoPro", as
// the engine describes itself); any other name unchanged.
std::string_view currentProductName(std::string_view name);

// scanHeaderKeys over the whole file, mapped read-only and released before returning. A
// file that cannot be mapped raises std::runtime_error; an empty file has no keys.
bool readHeaderKeys(const std::filesystem::path& path, std::string& module, std::string& product);

// The file-type key of the file or folder at path. Never throws: a missing path or a file
// that cannot be read gives 0 with a log line. With an expected product, plug-in presets of
// other products are not recognised.
TypeScanResult determinteTypeFromFile(const std::filesystem::path& path,
                                      const std::optional<std::string>& expectedProduct);

// Collects the four texts of a meta block (author, usage, description, bank) unchanged, as
// the sound-set checks need them; tags and other keys are passed over, and a key given twice
// keeps its last text.
class MetaDelegate : public Delegate
{
public:
    explicit MetaDelegate(AM_Presets::PresetMetaData& target) : meta(target) {}

    void favourites(std::int32_t) override {}
    void key(std::string_view) override {}
    void category(std::string_view, std::string_view, std::optional<std::string_view>) override {}
    void value(std::string_view key, std::string_view category, std::string_view text,
               std::optional<std::string_view> alternative, std::int32_t headerKind) override;
    bool end() override { return true; }
    bool categoriesAreTags() override { return true; }
    bool requiresMetaHeader() override { return true; }
    void displaysGroups(bool) override {}

private:
    AM_Presets::PresetMetaData& meta;
};

// The four texts of a preset's meta block; a text without the opening marker gives four
// empty texts. The tag map stays empty.
AM_Presets::PresetMetaData readMetaData(std::string_view text);

} // namespace AM_Parser
