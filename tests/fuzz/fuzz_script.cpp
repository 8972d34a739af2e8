// Script sections as they arrive inside presets: every "<?" of the input starts a section
// that is compiled and run in one machine, against a small parameter manager.
#include "DovuvUzuzuzuFrame/AM_MachineCompiler.h"
#include "DovuvUzuzuzuFrame/AM_PScript.h"
#include "DovuvUzuzuzuFrame/ParamKeyWords.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "tests/DovuvUzuzuzuFrame/AM_ScriptFakeParams.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{
FakeParamManager& manager()
{
    static FakeParamManager pm = []
    {
        FakeParamManager p;
        p.addModule("Global");
        p.addModule("Osc1");
        p.addParam("Volume", 1, 0.0f, 1.0f);
        p.addParam("Wave", 0, 0.0f, 4.0f);
        p.addParam("Level1 Amt1");
        p.addParam("Level1 Amt2");
        p.addParam("Level2 Amt1");
        p.addParam("Level2 Amt2");
        p.addModule("Osc2");
        p.addParam("Volume", 1, 0.0f, 1.0f);
        p.addParam("Wave", 0, 0.0f, 4.0f);
        p.addModule("Env");
        p.addParam("Stage1", 1, -1.0f, 1.0f);
        p.addParam("Stage2", 1, -1.0f, 1.0f);
        p.addParam("Stage3", 1, -1.0f, 1.0f);
        p.addParam("Hidden", 1, 0.0f, 1.0f, 0x100);
        return p;
    }();
    return pm;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        AM_STD::LogTesting::setDebuggerSink([](const char*) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    // An exact copy, so that a read past the terminating NUL leaves the allocation.
    std::unique_ptr<char[]> exact(new char[size + 1]);
    std::memcpy(exact.get(), data, size);
    exact[size] = '\0';
    FakeParamManager& pm = manager();
    pm.writes.clear();
    pm.methodCalls.clear();
    ParamKeyWords keyWords(&pm);
    auto machine = std::make_unique<AM_PScript>();
    initMachine(machine.get(), &keyWords);
    const char* c = exact.get();
    size_t pos = 0;
    bool any = false;
    // Each section may run up to the chain limit; a few sections per input keep one input's
    // run time within the fuzzer's time-out.
    int sections = 0;
    while (sections++ < 16 && (pos = text.find("<?", pos)) != std::string::npos)
    {
        any = true;
        int used = AM_MachineCompiler::compileAndRun(machine.get(), c + pos + 2, 1);
        if (used < 0 || pos + 2 + static_cast<size_t>(used) > text.size()) __builtin_trap();
        pos += 2 + static_cast<size_t>(used);
    }
    if (!any) AM_MachineCompiler::compileAndRun(machine.get(), c, 1);
    releaseVariables(machine.get());
    return 0;
}
