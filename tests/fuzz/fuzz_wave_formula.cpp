// Random text as a wave-script formula: compiling must never overrun the text or the
// stack, a refused text reports a position inside it, and folding never changes a value.
#include "DovuvUzuzuzuFrame/WaveScriptExpression.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
double scale(void* context, double a, double b)
{
    return *static_cast<double*>(context) * a + b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    double x = 0.375;
    double phase = 0.125;
    double gain = 2.0;
    const ExprSymbol symbols[] = {ExprSymbol::makeVariable("x", &x),
                                  ExprSymbol::makeVariable("phase", &phase),
                                  ExprSymbol::makeContextFunction("scale", &scale, &gain)};
    std::int32_t folded = 0, plain = 0;
    const ExprTree a = compileExpression(text.c_str(), symbols, 3, folded, true);
    const ExprTree b = compileExpression(text.c_str(), symbols, 3, plain, false);
    if (!a != !b || folded != plain) std::abort();
    if (!a)
    {
        const std::size_t length = std::strlen(text.c_str());
        if (folded < 1 || static_cast<std::size_t>(folded) > std::max<std::size_t>(length, 1)) std::abort();
        return 0;
    }
    const double u = evaluateExpression(a.get());
    const double v = evaluateExpression(b.get());
    if (!(u == v || (std::isnan(u) && std::isnan(v)))) std::abort();
    return 0;
}
