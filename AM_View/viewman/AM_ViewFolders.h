#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

class AM_ViewMan;

// File services of the view manager's folder table (AM_ViewMan::getPath): opening the
// file an index names and creating a folder an index then names. GUI thread only.
namespace AM_ViewFolders
{

// The file of folder entry `index`, opened "wb+" for writing or "rb" for reading; null
// (with a log line) when the entry is not set or the file does not open. The caller
// closes it.
std::FILE* openFile(AM_ViewMan& vm, std::int32_t index, bool write);

// base/name, created when it does not exist, stored as entry `index`; when it can be
// neither found nor made the entry is cleared and false answered.
bool createFolder(AM_ViewMan& vm, const std::filesystem::path& base, const std::string& name,
                  std::int32_t index);

// The text after the last '/' or '\\'; the whole text without one, empty after a
// trailing separator.
std::string_view fileNameOfPath(std::string_view path);

} // namespace AM_ViewFolders
