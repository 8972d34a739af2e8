#pragma once

#include <cstddef>
#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// A small scene of sprites whose places, sizes and opacities come from a data block the
// engine side fills, so a module or a script can animate pictures in the editor. Each
// sprite shows one of the twenty graphics of the skin's slots "Graphic 1" … "Graphic 20".
//
// The block's count is the other side's word: at most 16 sprites are drawn whatever it
// says, and a parameter whose block is shorter than the layout is never read. The editor
// clears the block's changed flag on its timer, without a lock. GUI thread only.
class AM_View_GraphicsPlotter : public AM_ControlClass<AM_View_GraphicsPlotter, AM_ViewControl>
{
public:
    static constexpr std::int32_t kMaxSprites = 16;
    static constexpr std::int32_t kNumGraphics = 20;

#pragma pack(push, 1)
    struct Sprite
    {
        float x; // of the sprite's centre, a fraction of the control's width
        float y; // a fraction of its height
        std::int32_t graphic;
        float opacity;
        float scale;
    };
    struct Scene
    {
        Sprite sprites[kMaxSprites];
        std::uint64_t count;
        std::uint8_t changed;
    };
#pragma pack(pop)
    static constexpr std::size_t kSceneBytes = 329;
    static_assert(sizeof(Scene) == kSceneBytes);

    AM_View_GraphicsPlotter(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "GraphicsScene", .width = 100.0f, .height = 103.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t, const void*) override
    {
        return 0;
    }
    void timerTick() override;
    void draw(AM_Context& context) override;
    // The block of the "Scene" port; none while unconnected, absent or too short.
    Scene* getScene();
};
