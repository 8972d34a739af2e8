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

// The folder, created when it is missing; no value when it cannot be determined or
// created.
std::optional<std::filesystem::path> getKnownFolder(AM_KnownFolder folder);
