// Random text as a whole wave script, run with room for two frames and no file behind it:
// the run must end with one of its result codes and a terminated info text, stay inside
// its buffers (frames named beyond them read 0) and never reach the file system.
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
void quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (AM_STD::LogTesting::setDebuggerSink(&quiet), true);
    (void)silenced;
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A curve fit searches handles for up to a second of sanitized time per line, so a few
    // of them in one input would only run into the fuzzer's time-out: one fit per input
    // keeps the command covered.
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const auto first = folded.find("fitcurve");
    if (first != std::string::npos && folded.find("fitcurve", first + 1) != std::string::npos) return 0;
    auto loader = std::make_unique<AM_WavLoader>();
    float progress = 0.0f;
    const std::int32_t r = loader->runScript(2, AM_WavLoader::kFrameSize, text.c_str(),
                                             static_cast<std::int32_t>(size), &progress);
    const bool known = r == 0 || (r >= 6 && r <= 14);
    if (!known || !std::memchr(loader->infoText, 0, sizeof loader->infoText)) std::abort();
    if (loader->frameCount < 1 || loader->frameCount > 2) std::abort();
    if (!(progress >= 0.0f && progress <= 0.8f)) std::abort();
    return 0;
}
