// Random bytes as a WAV file: reading must never touch memory outside what it allocated,
// never allocate what a size field merely claims, and a file it accepts must describe a
// buffer that holds every frame it reports.
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
void quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (AM_STD::LogTesting::setDebuggerSink(&quiet), true);
    (void)silenced;
    static const std::string path = "/tmp/sarvo_fuzz_wave_" + std::to_string(::getpid()) + ".wav";
    static const bool removedAtExit = (std::atexit([] { std::remove(path.c_str()); }), true);
    (void)removedAtExit;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    AM_WavLoader loader;
    if (loader.readWave(path.c_str()))
    {
        // Every reported frame of every channel is readable, and the name is terminated.
        const std::int64_t frames = loader.audio.getFrames();
        float sum = 0.0f;
        for (std::int32_t c = 0; c < loader.audio.getChannels(); ++c)
            if (frames > 0) sum += loader.audio.channel(c)[0] + loader.audio.channel(c)[frames - 1];
        if (static_cast<std::uint64_t>(frames) > size || loader.name[255] != '\0') std::abort();
        (void)sum;
    }
    return 0;
}
