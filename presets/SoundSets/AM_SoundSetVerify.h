#pragma once

// Verification of sound sets before they are packed: every file of a folder or archive is
// held against the set layout (config file, the fixed top folders and what each may hold,
// sub-product folders, trimmed names, the product each preset and NKS file was made for),
// then presets, NKS presets and NKS previews are compared per sub-product. Each source
// gets one VerifyResult: problems (any one fails it) and notes (the manifest).
//
// The verification runs on the worker of the verify-and-pack task. It never throws: what
// goes wrong is a problem of the source, and the next entry or source is examined.

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchive.h"
#include "AM_Files/AM_FileArchiveTask.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace AM_FileArchive
{

// Sub-product → names below it, without extension(s).
using NameSetsBySubProduct = std::map<std::string, std::unordered_set<std::string>>;

// What verification asks of the product and the preset manager. The defaults read the
// process's product table and the module preset folders of this product.
struct VerifyLookups
{
    // True for an effect product, false for an instrument, none for an unknown product.
    std::function<std::optional<bool>(const std::string& product)> isEffectProduct;
    // The module short name presets of a "Modules/<folder>" folder are made for.
    std::function<std::optional<std::string>(const std::string& folder)> moduleShortNameForFolder;
};
VerifyLookups defaultVerifyLookups();

// The module short name of a module preset folder of this product.
std::optional<std::string> moduleShortNameForFolder(const std::string& folder);

// The name below the sub-product folder (the second element) without its extension, and
// without the inner one too when bothExtensions is set.
std::filesystem::path presetNameOf(const std::filesystem::path& entryName, bool bothExtensions);

// Non-factory content must lie at least one folder below its sub-product folder; factory
// content may lie in it directly. Writes the sub-product (the second element) and returns
// true when it recorded a problem.
bool checkSubProductFolder(const std::vector<std::string>& subProducts, const Entry& entry,
                           VerifyResult& result, const std::string& folderName, std::string& subProduct,
                           bool factoryContent);

// Verifies every source in order, appending one result each to the context's results.
// True when every source passed.
bool verify(const std::vector<std::filesystem::path>& sources, AM_DisplayInfo::Progress& progress,
            VerifyThreadContext& context, const VerifyLookups& lookups = defaultVerifyLookups());

// Base names (last element) that occur more than once, with their counts.
void findDuplicateNames(const std::vector<std::pair<std::string, std::string>>& pairs,
                        std::map<std::string, std::int32_t>& counts);

// The comparisons of one product kind (instrument or effect sets).
void crossCheckPresets(VerifyResult& result, const NameSetsBySubProduct& presets,
                       const NameSetsBySubProduct& nksPresets, const NameSetsBySubProduct& nksPreviews,
                       const std::vector<std::string>& subProducts);

// The verify-and-pack task: verification of all sources, and packing only when all passed.
bool verifyAndPack(ArchiveType type, const std::vector<std::filesystem::path>& sources,
                   AM_DisplayInfo::Progress& progress, VerifyThreadContext& context,
                   const VerifyLookups& lookups = defaultVerifyLookups());
// Starts it on a worker; the caller stores the thread as the context's worker. Fails with
// a system error when no thread can be made.
std::thread startVerifyAndPack(std::vector<std::filesystem::path> sources,
                               std::shared_ptr<AM_DisplayInfo::Progress> progress,
                               std::shared_ptr<VerifyThreadContext> context,
                               VerifyLookups lookups = defaultVerifyLookups());

} // namespace AM_FileArchive
