#pragma once

#include <functional>

class AM_Context;
class AM_ViewControl;
struct AM_Rect;

// The effect controls' part of a pane's offscreen paint, in the pane's child order: a
// filter works on what the children before it painted into the offscreen context; at the
// first light or primitive every light and primitive of the pane is registered with the
// context and then the primitives render (a primitive's shadows need the lights and the
// other primitives, wherever they come in the order). Other children are the control
// base's to paint. GUI thread only.
// `other`, when given, is called for each of the other children at its place in the order.
using AM_ChildPainter = std::function<void(AM_ViewControl& child, AM_Context& offscreen, const AM_Rect& paintArea)>;
void paintEffectChildren(AM_ViewControl& pane, AM_Context& offscreen, const AM_Rect& paintArea,
                         const AM_ChildPainter& other = {});
