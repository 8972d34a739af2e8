// Random formats and texts through the scanner: whatever the format asks of whichever
// target, nothing is written past a target and nothing reads past the text.
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_String.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace
{
void quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool init = []
    {
        AM_STD::LogTesting::reset("");
        AM_STD::LogTesting::setDebuggerSink(&quiet);
        return true;
    }();
    (void)init;
    AM_STD::LogTesting::setMessageCount(0);

    // The format is the input up to the first line feed, the text the rest.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string format = input.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);

    std::int32_t a = 0, b = 0;
    std::uint32_t u = 0;
    float f = 0;
    char c = 0;
    char s1[16], s2[3];
    char tiny[1];
    AM_String wide;
    try
    {
        AM_STD::SScanf(text.c_str(), format.c_str(), &a, &u, &f, s1, &c, s2,
                       AM_STD::ScanText{tiny, sizeof tiny}, &b, &wide, nullptr);
    }
    catch (const std::runtime_error&)
    {
        // more conversions than targets
    }
    float v = 0;
    AM_STD::parseDouble(text.c_str(), &v);
    AM_STD::parseDouble(format.c_str(), &v);
    return 0;
}
