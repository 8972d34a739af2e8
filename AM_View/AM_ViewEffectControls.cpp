// The registry records of the effect controls: skins create them by these type names.

#include <cstring>

#include "AM_View/AM_ControlClass.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewEffect.h"
#include "AM_View/AM_ViewFilters.h"
#include "AM_View/AM_ViewPrimitive.h"
#include "AM_View/AM_View_ControlsRegistrar.h"

namespace
{
// Each instantiation is a plain function whose address goes into a type record. T needs a
// constructor taking the view manager and bounds, and must convert to AM_ViewControl.
template <class T> AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new T(viewMan, bounds);
}

// Keeps the object size beside the record, since provideControlClass takes the two separately.
struct EffectClass
{
    AM_ControlTypeEntry record;
    std::int32_t instanceSize;
};

constexpr float kW = AM_ViewEffect::kDefaultWidth;
constexpr float kH = AM_ViewEffect::kDefaultHeight;
// The primitive's flag bytes 0x00 0x17 give its label placement: below, centred.

EffectClass gClasses[] = {
    {makeControlType(
         {.typeName = "ViewPrimitive", .width = kW, .height = kH, .labelPlacement = kLabel_BelowCentred},
         &create<AM_ViewPrimitive>),
     sizeof(AM_ViewPrimitive)},
    {makeControlType({.typeName = "ViewLight", .width = kW, .height = kH}, &create<AM_ViewLight>),
     sizeof(AM_ViewLight)},
    {makeControlType({.typeName = "StandardFilter", .width = kW, .height = kH},
                     &create<AM_View_StandardFilter>),
     sizeof(AM_View_StandardFilter)},
    {makeControlType({.typeName = "BumpFilter", .width = kW, .height = kH}, &create<AM_View_BumpFilter>),
     sizeof(AM_View_BumpFilter)},
    {makeControlType({.typeName = "Shadow", .width = kW, .height = kH}, &create<AM_View_Shadow>),
     sizeof(AM_View_Shadow)},
    {makeControlType({.typeName = "PNoise", .width = kW, .height = kH}, &create<AM_View_PNoise>),
     sizeof(AM_View_PNoise)},
};
} // namespace

// Hands out pointers into gClasses, which lives for the whole program. A new effect control needs
// only another entry there.
void AM_ViewEffect::provideControlClasses()
{
    for (EffectClass& c : gClasses)
        AM_View_ControlsRegistrar::provideControlClass(&c.record, c.instanceSize);
}

// Finds the record by comparing text, so the type name given to the constructor must match a
// gClasses entry exactly. Null means no match; typeNameOf in the skin code then prints
// "[unknown]".
const AM_ControlTypeEntry* AM_ViewEffect::getTypeName() const
{
    for (const EffectClass& c : gClasses)
        if (std::strcmp(c.record.typeName, typeName) == 0) return &c.record;
    return nullptr;
}
