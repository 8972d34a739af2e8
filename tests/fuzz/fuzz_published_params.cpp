// Random text as the published-parameters file: every line is checked on its own, and
// whatever the text holds, each host slot ends with exactly one parameter, and slot and
// item point at each other.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/CustomParamTable.h"
#include "tests/DovuvUzuzuzuFrame/AM_ParaManTestEngine.h"

namespace
{
struct Engine
{
    ParaManTestEngine engine;
    Engine()
    {
        ParaManTestModule* osc = engine.addModule("Osc: Oscillator");
        osc->recordHooks = false;
        for (int k = 0; k < 6; ++k)
            osc->addParam(("A" + std::to_string(k)).c_str(), kParamKind_Float, 0, 1, 0, kParam_Automatable);
        // Flags 0 make this the one parameter here without kParam_Automatable.
        osc->addParam("Hid", kParamKind_Float, 0, 1, 0, 0);
        ParaManTestModule* env = engine.addModule("ENV1: Envelope 1");
        env->recordHooks = false;
        env->addParam("Att", kParamKind_Float, 0, 10, 1, kParam_Automatable);
        engine.setup();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The engine is built on the first input and reused, while each input fills a table of its
    // own.
    static Engine rig;
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CustomParamTable table;
    table.fillItems(&rig.engine);
    table.readText(&rig.engine, text.c_str());
    // The slot checks below rely on this step, since the text may assign few slots or none.
    table.completeAssignment(&rig.engine);
    const std::int32_t n = table.getCount();
    // One bit per item already met. If n slots name n different items from 0 to n - 1, each item
    // is used once: with n = 3, items 2, 0, 2 abort at the third slot because bit 2 is set. The
    // shift needs item numbers below 64.
    std::uint64_t seen = 0;
    for (std::int32_t slot = 0; slot < n; ++slot)
    {
        const std::int32_t item = table.itemOfSlot(slot);
        // The range test comes first, so itemAt is not called with an index outside 0 to n - 1.
        if (item < 0 || item >= n || table.itemAt(item)->publishedSlot != slot) std::abort();
        if (seen & (1ull << item)) std::abort();
        seen |= 1ull << item;
        const AM_ParamInfo* info = rig.engine.paraMan->getParamInfo(table.getInternalIDFromPublished(slot));
        if (!info) std::abort();
        const char* name = table.getPublishedName(slot);
        if (!name || std::strlen(name) > 23) std::abort();
    }
    return 0;
}
