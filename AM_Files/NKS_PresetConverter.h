#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AM_Files/NKS_Mapping.h"

class NKS_Data;

// The sound information of an exported NKS preset. The exporter knows the preset's name,
// vendor, device type and the start of its bank chain; everything else comes from the meta
// block of the native preset text, whose categories, features and characters become NKS
// types and modes through the tag mapping and are then cut down to what the NKS lists of
// the library's kind and version allow.
namespace NKS_PresetConverter
{

struct SoundInfoHeader
{
    std::string name;
    std::string vendor;
    // "INST" or "FX".
    std::string deviceType;
    // The exporter puts the product name first.
    std::vector<std::string> bankChain;
};

// Fills `data` from the header and the preset text (`length` bytes, read up to a NUL) and
// stores the text as the plug-in state. False, with `data` untouched, when `data` is none
// or the header lacks a name, vendor, exact device type or a one- to three-entry bank chain
// starting with a non-empty entry.
bool convert(NKS_Data* data, SoundInfoHeader header, const NKS_Mapping& mapping, const char* text,
             std::uint32_t length, const NKS_TagVocabulary& description);

// The single-quoted value after `key` (with its colon) in the text's meta block ("@meta",
// else "@Meta"), escapes untouched; empty when anything is missing.
std::string getMetaValue(std::string_view key, std::string_view text);
// Backslash escapes of a meta value to characters, in place.
void unescapeMetaText(std::string& text);
// "Category:Sub-category, ..." as pairs. Effects (kind 1) keep only pairs of two different
// names; any kind but 0 and 1 keeps none.
std::vector<NKS_CategoryPair> parseCategories(const std::string& value, int nksKind,
                                              const std::string& presetName);

} // namespace NKS_PresetConverter
