#pragma once

class AM_ViewMan;
class AM_View_StackGraphic;
class AM_View_StackImage;

// What the graphic editor's menu does to a layered stack when the user asks for a new
// adjustment layer: a new blur or hue/saturation/value graphic, owned by the view
// manager like every graphic of the skin, and an image element that shows it over the
// whole workbench, above the selected layer (or at the top) and selected itself. The
// adjustment then acts on every layer below it in its folder. GUI thread only.
namespace AM_StackLayers
{
enum class Adjustment
{
    Blur,
    HueSaturationValue,
};

// The element made, or null when the stack has no root folder to hold it.
AM_View_StackImage* addAdjustmentLayer(AM_ViewMan& viewMan, AM_View_StackGraphic& stack, Adjustment kind);
} // namespace AM_StackLayers
