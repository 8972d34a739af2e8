// Stack graphics rebuilt from random skin lines: each input line "name id value" (the
// name picked from the names a stack reads, or taken as it is) goes to readProperty; the
// stack is then prepared, painted and written. Trees that loop, elements left without a
// parent (leaked or freed twice) and reads past a field must not happen.
#include <cstdint>
#include <cstdio>
#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_StackGraphic.h"

namespace
{
class Plain : public AM_Graphic
{
public:
    Plain(AM_ViewMan* vm, const char* n) : AM_Graphic(vm, vm->nextObjectId()) { setName(n); }
    void paint(AM_Context& context, const AM_Rect& rect, float, float, float alpha, const AM_Colour*,
               const AM_Colour*) override
    {
        context.setColourRGBAf(0.5f, 0.2f, 0.9f, alpha);
        context.fillRect(rect);
    }
};

const char* const kNames[] = {"Folder",    "Image", "Parent",   "Bounds", "Opacity",
                              "Blendmode", "Name",  "Exposure", "width",  "height"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AM_ViewMan vm;
    vm.addGraphic(new Plain(&vm, "a"));
    vm.addGraphic(new Plain(&vm, "b"));
    auto* stack = new AM_View_StackGraphic(&vm, vm.nextObjectId());
    vm.addGraphic(stack);

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() < 2) continue;
        const auto pick = static_cast<unsigned char>(line[0]);
        const std::string name = pick < 200 ? kNames[pick % 10] : line.substr(2, line.find(' ', 2) - 2);
        const std::int32_t id = static_cast<unsigned char>(line[1]) % 8;
        const std::size_t space = line.find(' ');
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        stack->readProperty(name.c_str(), id, value.c_str());
    }
    stack->setWorkbenchBounds({0, 0, 24, 24});
    AM_Context target;
    target.resize(24, 24);
    stack->paint(target, {0, 0, 24, 24}, 0.5f, 0, 1, nullptr, nullptr);
    if (std::FILE* f = std::fopen("/dev/null", "w"))
    {
        stack->receiveMessage(nullptr, kMsg_WriteSkin, 0, f);
        stack->receiveMessage(nullptr, kMsg_WriteProperties, 0, f);
        std::fclose(f);
    }
    return 0;
}
