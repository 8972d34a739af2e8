// Random text as the code section of a preset: decoding must stay inside its buffer, and
// whatever decodes must encode and decode back to the same bytes.
#include "DovuvUzuzuzuFrame/AM_ChunkCodec.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text.push_back('\0');
    constexpr std::int64_t kMax = 1 << 16;
    std::vector<std::uint8_t> out(kMax);
    std::int64_t produced = 0;
    if (!AM_ChunkCodec::decode(out.data(), text.c_str(), kMax, &produced))
        return 0;
    out.resize(static_cast<std::size_t>(produced));
    const std::string again = AM_ChunkCodec::encode(out.data(), static_cast<int>(out.size()));
    std::vector<std::uint8_t> back(out.size() + 1);
    std::int64_t backSize = 0;
    if (!AM_ChunkCodec::decode(back.data(), again.c_str(), static_cast<std::int64_t>(back.size()), &backSize) ||
        backSize != produced || std::memcmp(back.data(), out.data(), out.size()) != 0)
        std::abort();
    return 0;
}
