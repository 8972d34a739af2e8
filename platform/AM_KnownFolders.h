#pragma once

#include <filesystem>
#include <optional>

// The user's shell folders the program keeps files in or offers in pickers.
enum class AM_KnownFolder
{
    Desktop,
    Documents,
    PublicDocuments, // documents shared by all users
    Downloads,
    RoamingAppData, // per-user application data
};

// The folder's path, whether or not it exists (nothing is created: callers that keep
// their own files below it create those folders); no value when it cannot be determined.
std::optional<std::filesystem::path> getKnownFolder(AM_KnownFolder folder);
