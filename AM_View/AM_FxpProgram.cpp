/*
 * Writes a plug-in state as a VST2 program file with an opaque chunk: big-endian header,
 * fixed-size name field, state length, state bytes.
 */
#include "AM_View/AM_FxpProgram.h"

#include <algorithm>
#include <cstring>

namespace
{
void putBigEndian(std::vector<char>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void putTag(std::vector<char>& out, const char (&tag)[5])
{
    out.insert(out.end(), tag, tag + 4);
}
} // namespace

std::vector<char>& AM_FxpProgram::write(std::vector<char>& out, std::uint32_t pluginId, std::uint32_t parameterCount,
                                        const std::string& programName, const char* state, std::size_t length)
{
    out.clear();
    out.reserve(kHeaderSize + length);
    const auto size = static_cast<std::uint32_t>(length);
    putTag(out, "CcnK");
    // The size counts only what follows the first tag and the size field itself, hence 8 bytes
    // less than header and state together.
    putBigEndian(out, size + static_cast<std::uint32_t>(kHeaderSize - 8));
    putTag(out, "FPCh");
    putBigEndian(out, 1);
    putBigEndian(out, pluginId);
    putBigEndian(out, 1);
    putBigEndian(out, parameterCount);
    const std::string& name = programName.empty() ? std::string("init") : programName;
    char field[kNameSize] = {};
    // One byte of the zeroed field is left over, so a name that is cut still ends in a zero.
    std::memcpy(field, name.data(), std::min(name.size(), kNameSize - 1));
    out.insert(out.end(), field, field + kNameSize);
    putBigEndian(out, size);
    if (state) out.insert(out.end(), state, state + length);
    return out;
}
