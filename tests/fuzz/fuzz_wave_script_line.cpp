// Random text as a wave-script line: parsing must stay inside the token slots and the
// error buffer whatever the quotes, escapes and lengths, and answer one of its result codes.
#include "DovuvUzuzuzuFrame/os_CLP.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
void quiet(const char*) {}
const os_CLP::ListChoice kBlends[] = {{"Replace", 0}, {"Add", 1}};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (AM_STD::LogTesting::setDebuggerSink(&quiet), true);
    (void)silenced;
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::int32_t seed = 0, blend = 0, start = 0, to = 0;
    float gain = 1.0f;
    const char* value = nullptr;
    auto local = std::make_unique<os_CLP::commandParser>(); // 40 KB of token slots
    os_CLP::commandParser& parser = *local;
    parser.addCommand("Seed", 1).addInt("Seed", &seed, true);
    auto& wave = parser.addCommand("Wave", 2);
    wave.addString("Value", &value, true);
    wave.addList("Blend", kBlends, 2, &blend);
    wave.addFloat("Gain", &gain);
    auto& move = parser.addCommand("Move", 3);
    move.addInt("Start", &start, true, &seed);
    move.addInt("To", &to, true);
    char error[os_CLP::kErrorCapacity];
    std::uint32_t code = 0;
    const std::int32_t r = parser.parseLine(line.c_str(), code, error);
    if (r < 0 || r > 5 || std::memchr(error, 0, sizeof error) == nullptr) std::abort();
    for (const auto& slot : parser.slots)
        if (!std::memchr(slot.name, 0, sizeof slot.name) || !std::memchr(slot.value, 0, sizeof slot.value))
            std::abort();
    if (value && std::strlen(value) >= os_CLP::TokenSlot::kCapacity) std::abort();
    return 0;
}
