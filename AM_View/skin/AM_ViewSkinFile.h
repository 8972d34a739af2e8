#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Log.h"

// Whether a skin script's path names a file the editor reads: a regular file within the
// script bound. Anything else there (a named pipe, a device, a folder, a file far too large)
// is passed over with the reason in the log, so a user who left it there learns why the
// editor did not take it; a path with nothing at it is passed over quietly.
inline bool AM_ReadableSkinFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::status(path, error))) return false;
    std::string reason;
    if (AM_RegularFile::check(path, AM_RegularFile::kSkinScriptBound, reason)) return true;
    AM_STD::logFormatted("Skin file '{}' passed over: {}", path.string(), reason);
    return false;
}
