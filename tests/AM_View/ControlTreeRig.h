#pragma once

#include <cstdint>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"

namespace control_rig
{
inline const AM_Name32 kKnobColours[] = {AM_Name32("Background"), AM_Name32("Pointer")};
inline const AM_Name32 kLabelColours[] = {AM_Name32("Text")};
inline const AM_ViewPortDefinition kOnePort[] = {{0, "Value", 0, nullptr}};

// A control with named colour slots, so selections can be told apart by slot names.
class SlotControl : public AM_ViewControl
{
public:
    SlotControl(AM_ViewMan* vm, const AM_Rect& r, const AM_Name32* names, std::int32_t count)
        : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kOnePort, 0, nullptr, count, names, 0, nullptr, false);
    }
};

// A root with controls in it, all visible, built in code.
struct ControlTree
{
    AM_ViewMan viewMan;
    AM_ViewControl* root = nullptr;

    ControlTree()
    {
        root = new AM_ViewControl(&viewMan, {0, 0, 400, 300});
        root->setFlags(0); // play mode: hit tests follow levels, not edit frames
        viewMan.addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    template <class C = AM_ViewControl, class... A> C* add(AM_ViewControl* parent, AM_Rect r, A... args)
    {
        auto* c = new C(&viewMan, r, args...);
        c->setFlags(0);
        parent->addChildControl(c, 0xFFFFFFFFu, true);
        return c;
    }
};
} // namespace control_rig
