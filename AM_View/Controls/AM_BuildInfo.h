#pragma once

#include <cstdint>

// What a support request needs to know of the build: the version packed as one word
// (major from bit 16, minor in bits 8-15, patch in bits 0-7), the branch, the commit and
// the build number. CMake writes them into this one file's compile definitions when the
// tree is configured; a tree made outside a git checkout reports "unknown".
namespace AM_BuildInfo
{
std::uint32_t versionWord();
const char* branchName();
const char* shortCommitHash();
const char* fullCommitHash();
const char* buildNumber();
} // namespace AM_BuildInfo
