// Arbitrary bytes as a skin's SVG file: the reader and the graphic built from it must
// never crash, leak or read out of bounds, whatever the XML, path data, transforms and
// paints hold, and painting the result into a small context must stay inside it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_View_SVG.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AM_View_SVG graphic(text);
    AM_Context context;
    context.resize(32, 32);
    graphic.setSoloLayer(-1);
    graphic.paint(context, {0, 0, 32, 32}, 0.5f, 0.0f, 1.0f, nullptr, nullptr);
    const auto curve = graphic.readCurveGroups();
    if (curve->pointCount > UnoSpline::Array::kCapacity) std::abort();
    return 0;
}
