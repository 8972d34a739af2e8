// The PNG decoder of the software renderer on arbitrary files: a broken or hostile file
// gives a failure and a log line, never a write past the pixel vector.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "AM_View/Software/AM_PngDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/sarvo-fuzz-png-" + std::to_string(getpid()) + ".png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<std::uint8_t> out;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t stride = 0;
    if (AM_PngDecoder::decodePngFile(path, 2.2, out, w, h, stride, (size & 1) != 0))
    {
        if (out.size() != static_cast<std::size_t>(stride) * static_cast<std::size_t>(h) || stride != w * 4)
            __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
