// Random bytes as a VST3 component state, read by one processor in random read sizes:
// foreign containers, broken texts and stray zeros never crash it, never make it read
// past the stream, and afterwards it still saves a state that loads back.
//
// Input: one byte choosing the host's read size (1 .. 255, or all at once for 0), then the
// stream.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/AM_VST3/Vst3TestHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static vst3test::Plugin plugin;
    if (size < 1 || size > (1u << 20)) return 0;
    vst3test::MemoryStream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (data[0] != 0) in.maxChunk = data[0];
    plugin.processor->setState(&in);
    vst3test::MemoryStream saved;
    if (plugin.processor->getState(&saved) != Steinberg::kResultOk) std::abort();
    vst3test::MemoryStream back(saved.bytes);
    if (plugin.processor->setState(&back) != Steinberg::kResultOk) std::abort();
    return 0;
}
