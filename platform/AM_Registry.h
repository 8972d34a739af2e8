#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The small value store that keeps the settings the installer and the data-folder
// relocation leave behind ("Software\OSTRA\..." keys with values such as "DataPath").
// There are two roots: the current user's store, which the program may write, and the
// machine-wide store, which only the installer writes and the program only reads.
// Key paths are compared without regard to ASCII case and a trailing '\' is ignored;
// value names are compared without regard to ASCII case.
//
// Each store is a UTF-8 text file of key sections and typed values:
//     [Software\OSTRA\SarvoPro]
//     DataPath=sz:/home/me/SarvoPro.data
// with the types "sz" (plain string) and "expand_sz" (expandable string).
namespace AM_Registry
{

enum class Root
{
    CurrentUser,
    LocalMachine,
};

// The value valueName under key subKey of root, when it exists as a plain string ("sz");
// a value stored as an expandable string is not read.
std::optional<std::string> readRegistryString(Root root, std::string_view subKey, std::string_view valueName);

// Creates the key when missing and sets the value to text as a plain string. Only the
// current user's store can be written; false for LocalMachine, for a text holding a
// line break and when the store cannot be written. The store is replaced whole, so a
// failed write leaves the earlier contents in place.
bool writeRegistryString(Root root, std::string_view subKey, std::string_view valueName,
                         std::string_view text);

// Where a root's store lives: the user's file in the configuration folder, the
// machine-wide one in the system configuration. Tests point them elsewhere; an empty
// path brings the default back.
std::filesystem::path storeFile(Root root);
void setStoreFile(Root root, const std::filesystem::path& file);

} // namespace AM_Registry
