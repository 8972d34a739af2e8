/*
 * Builds a preset chunk in one pass: a zeroed header is filled at fixed offsets, replaces the
 * output, and the state bytes follow it.
 */
#include "AM_View/viewman/AM_FxpProgram.h"

#include <algorithm>
#include <cstring>

namespace
{
void putBigEndian(char* at, std::uint32_t v)
{
    // The shifts are 24, 16, 8 and 0, so 0x12345678 is stored as 12 34 56 78 whatever the
    // machine's byte order.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
} // namespace

std::vector<char>& AM_FxpProgram::write(std::vector<char>& out, std::uint32_t pluginId, std::uint32_t parameterCount,
                                        const std::string& programName, const char* state, std::size_t length)
{
    const auto size = static_cast<std::uint32_t>(length);
    char header[kHeaderSize] = {};
    std::memcpy(header, "CcnK", 4);
    // The size leaves out the first 8 bytes, the magic and this field: 100 state bytes give 152.
    putBigEndian(header + 4, size + static_cast<std::uint32_t>(kHeaderSize - 8));
    std::memcpy(header + 8, "FPCh", 4);
    putBigEndian(header + 12, 1);
    putBigEndian(header + 16, pluginId);
    putBigEndian(header + 20, 1);
    putBigEndian(header + 24, parameterCount);
    const std::string name = programName.empty() ? std::string("init") : programName;
    // At most 27 bytes are copied, so the zeroed header supplies the terminator.
    std::memcpy(header + 28, name.data(), std::min(name.size(), kNameSize - 1));
    putBigEndian(header + 28 + kNameSize, size);
    // This overwrites the old contents before the state is read, so state must not point into out.
    out.assign(header, header + kHeaderSize);
    if (state && length > 0) out.insert(out.end(), state, state + length);
    return out;
}
