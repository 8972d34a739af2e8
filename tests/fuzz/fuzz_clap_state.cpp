// Random bytes as a CLAP state stream, handed to one plug-in instance in random read
// sizes: whatever a host or a damaged project gives it, the instance never crashes, and
// after each attempt it still saves a state that loads back.
//
// Input: one byte choosing the host's read size (1 .. 256, or all at once for 0), then
// the stream.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "tools/clap_host/ClapTestHost.h"

namespace
{
struct Rig
{
    clap_test_host::PluginLibrary library{&clap_entry, "/fuzz/SarvoPro.clap"};
    clap_test_host::Host host;
    clap_test_host::Instance instance{library, host, "com.ostra.sarvopro"};
    Rig() { instance.init(); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size < 1 || size > (1u << 20)) return 0;
    const std::int64_t chunk = data[0];
    const std::vector<std::uint8_t> stream(data + 1, data + size);
    rig.instance.loadState(stream, chunk == 0 ? -1 : chunk);
    std::vector<std::uint8_t> saved;
    if (!rig.instance.saveState(saved) || !rig.instance.loadState(saved)) std::abort();
    return 0;
}
