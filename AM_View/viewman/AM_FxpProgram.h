#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A program chunk in the published VST2 preset layout: a 60-byte header of big-endian
// integers ("CcnK", byte size, "FPCh", version 1, plug-in id, plug-in version 1, parameter
// count, a 28-byte zero-ended program name, chunk size) and the state bytes after it. An
// empty name is written as "init"; a longer one is cut to 27 bytes. Replaces `out`.
struct AM_FxpProgram
{
    static constexpr std::size_t kHeaderSize = 60;
    static constexpr std::size_t kNameSize = 28;
    static std::vector<char>& write(std::vector<char>& out, std::uint32_t pluginId, std::uint32_t parameterCount,
                                    const std::string& programName, const char* state, std::size_t length);
};
