#pragma once

// The configuration of a sound set or locale archive ("config.json"), the stricter check
// that words every problem for the verification report, and the install receipts.
//
// readConfigValues keeps what it understands as typed values of the archive's reader:
// texts as std::string, "sub_product" as std::vector<std::string>, "min_product_version"
// as the packed std::uint32_t, "revision" as std::int32_t. Nothing here throws except
// readInstallReceipt, whose parse errors its caller handles.

#include "AM_Files/AM_FileArchive.h"
#include "ObjectLibrary/AM_UserDataMixIn.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_FileArchive
{

// Reads the bytes of "config.json" into values; false when they are malformed or of an
// unknown type. archivePath only names the archive in log lines.
bool readConfigValues(AM_UserDataMixIn& values, const std::filesystem::path& archivePath,
                      std::string_view bytes);

// Appends problems and notes for the bytes of "config.json" (none: the file is missing).
void checkConfigValues(const std::optional<std::string_view>& bytes, VerifyResult& result);

// The "title" value, or the archive's file name with its extension.
std::string titleOf(const AM_UserDataMixIn& values, const std::filesystem::path& archivePath);

// A path ending in "<product>_NKS_Previews.zip" whose entry names all begin with ".previews".
bool isNksPreviewsArchive(const std::filesystem::path& archivePath, const std::vector<Entry>& entries,
                          const std::string& productName);

// A title as a plain file name: "/", "\" and NUL become "_", as does a leading "."; other
// titles stay unchanged.
std::string receiptFileName(const std::string& title);

struct InstallTimes
{
    std::int64_t started = 0; // seconds since 1970-01-01 UTC
    std::int64_t finished = 0;
};

// <receipts folder of the product>/<receipt file name of the title>.json; the folder is
// created when missing. None when there is no such folder.
std::optional<std::filesystem::path>
installReceiptPath(const std::string& manufacturer, const std::string& mainProduct, const std::string& title);
// With placedFiles the receipt also lists, under "placed_files", the entries the install
// wrote (an entry that failed is not among them); readers look keys up by name, so older
// ones pass it by.
bool writeInstallReceipt(const std::string& manufacturer, const std::string& mainProduct,
                         const std::string& subProduct, std::uint32_t packedVersion, const std::string& title,
                         std::int32_t revision, const InstallTimes& times,
                         const std::vector<std::string>* placedFiles = nullptr);
// None when there is no receipt; throws nlohmann::json::exception for one that does not parse.
std::optional<nlohmann::json> readInstallReceipt(const std::string& manufacturer,
                                                 const std::string& mainProduct, const std::string& title);

} // namespace AM_FileArchive
