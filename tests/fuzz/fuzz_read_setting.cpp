// Random bytes as preset text, host state or clipboard text: the reader must stay inside
// the bytes it is given, whatever they hold. The text is handed over without a zero byte
// in an exact-size buffer, so any read past the end is caught.

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "tests/DovuvUzuzuzuFrame/AM_ParaManTestEngine.h"

namespace
{
struct Engine
{
    ParaManTestEngine engine;
    Engine()
    {
        ParaManTestModule* osc = engine.addModule("OSC1: Oscillator");
        osc->recordHooks = false;
        osc->addParam("Wave", kParamKind_Int, 1, 4, 1, 0x4000);
        osc->addParam("Tune", kParamKind_Float, -24, 24, 0, 0);
        osc->addParam("Src", kParamKind_Int, 0, 0, 0, kParam_ModSourceSelector);
        osc->addParam("Tgt", kParamKind_ParamRef, -1, 0, -1, 0);
        osc->addParam("Table", kParamKind_Complex, 0, 32, 0, 0);
        osc->addParam("Name", kParamKind_Text, 0, 32, 0, 0x4000);
        ParaManTestModule* env = engine.addModule("ENV1: Envelope 1");
        env->recordHooks = false;
        env->addParam("Att", kParamKind_Float, 0, 10, 1, kParam_Smoothed);
        engine.setup();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Engine rig;
    if (size < 1 || size > (1u << 20)) return 0;
    const std::int32_t mode = data[0] % 3;
    rig.engine.paraMan->allowOverrides((data[0] & 0x4) != 0);
    auto text = std::make_unique<char[]>(size - 1 + (size == 1 ? 1 : 0));
    std::memcpy(text.get(), data + 1, size - 1);
    try
    {
        rig.engine.paraMan->readSetting(text.get(), static_cast<std::int32_t>(size - 1), mode);
    }
    catch (const std::invalid_argument&)
    {
    }
    catch (const std::out_of_range&)
    {
    }
    catch (const std::length_error&)
    {
    }
    if (rig.engine.paraMan->stateInfoLevel != -1) __builtin_trap();
    return 0;
}
