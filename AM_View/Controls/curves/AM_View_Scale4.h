#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/graphics/AM_Rect.h"

// The engine's 16-byte scale block: a key scale and a velocity scale of four breakpoints
// each, as input and output words. Breakpoint i takes bits 24 - 8i … 30 - 8i of a word.
struct Scale4Block
{
    std::uint32_t keyInputs;
    std::uint32_t keyOutputs;
    std::uint32_t velocityInputs;
    std::uint32_t velocityOutputs;
};
static_assert(sizeof(Scale4Block) == 16);

namespace Scale4Model
{
inline std::int32_t entry(std::uint32_t word, std::int32_t i)
{
    return static_cast<std::int32_t>((word >> (24 - 8 * i)) & 0x7F);
}
inline std::uint32_t withEntry(std::uint32_t word, std::int32_t i, std::int32_t v)
{
    const std::uint32_t shift = static_cast<std::uint32_t>(24 - 8 * i);
    return (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v & 0x7F) << shift);
}
// "A-2" for key 21, "C2" for key 60.
void keyName(char* out, std::size_t size, std::int32_t key);
struct Breakpoint
{
    std::int32_t input = 0, output = 0;
};
// The breakpoint for the pointer at that place of the plot: its share across as a velocity
// 0 … 127 (or with keys a key 21 … 109), its share down from 127 to 0, each in whole units
// towards zero, held to the plot.
Breakpoint breakpointAt(const vec2& at, const AM_Rect& plot, bool keys);
} // namespace Scale4Model

// The scale curve (skin type "Scale4"): drags one of the four breakpoints of the key scale,
// or with "scaleVal" the velocity scale, of a scale block, sending the block at every step
// and naming the dragged breakpoint on info line 0. GUI thread only.
class AM_View_Scale4 : public AM_ControlClass<AM_View_Scale4, AM_ViewControl>
{
public:
    static constexpr std::int32_t kPortScale = 0, kPortMeter = 1;

    AM_View_Scale4(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Scale4() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Scale4", .width = 132.0f, .height = 68.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    bool mouseEnter(const vec2& point, const vec2& global) override;
    void mouseMoved(const vec2& point, const vec2& global) override;
    void mouseExited(const vec2& point, const vec2& global) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    virtual vec2 velocityPointPosition(std::uint32_t inputs, std::uint32_t outputs, std::int32_t i) const;
    virtual vec2 keyPointPosition(std::uint32_t inputs, std::uint32_t outputs, std::int32_t i) const;
    vec2 pointPosition(std::int32_t i) const;
    std::int32_t nearestPoint(const vec2& point) const;
    AM_Rect plotRect() const { return {bounds.x + 5, bounds.y + 5, bounds.width - 10, bounds.height - 10}; }
    void showPointInfo(std::int32_t input, std::int32_t output);

    Scale4Block block{0x30405060u, 0x7F7F7F7Fu, 0x30405060u, 0x7F7F7F7Fu};
    std::int32_t scaleMode = 0;
    std::int32_t dragPoint = -1;
    std::int32_t hoverPoint = -1;
    float lineWidth = 1.0f;
    float dotSize = 5.0f;
    std::int32_t dotShape = 0;

private:
    std::uint32_t& inputs() { return scaleMode ? block.velocityInputs : block.keyInputs; }
    std::uint32_t& outputs() { return scaleMode ? block.velocityOutputs : block.keyOutputs; }
    void sendBlock();

    vec2 dragPosition{0, 0};
    vec2 lastPointer{0, 0};
    std::int32_t dragInput = 0, dragOutput = 0;
};
