/*
 * Publishes a control's stretch settings as four property records that point at its own fields, so
 * the caller's array needs room for four more.
 */
#include "AM_View/control/AM_Layout.h"

#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"

namespace
{
// Positions match kFixed (0) and kFlexible (1); the empty name ends the list.
const AM_Name32 kResizeTypeNames[] = {AM_Name32("Fixed"), AM_Name32("Flexible"), AM_Name32()};
} // namespace

namespace AM_Layout
{
std::int32_t ResizeSetable::addResizeProperties(AM_View_Property* records)
{
    records[0] = integerProperty("Resize Type H", &resizeTypeH, kResizeTypeNames, 0.0f, 1.0f, 0.0f);
    records[1] = integerProperty("Resize Type V", &resizeTypeV, kResizeTypeNames, 0.0f, 1.0f, 0.0f);
    records[2] = floatProperty("Weight H", &weightH, 1.0f, 1000.0f, kDefaultWeight, 1.0f);
    records[3] = floatProperty("Weight V", &weightV, 1.0f, 1000.0f, kDefaultWeight, 1.0f);
    return kNumResizeProperties;
}
} // namespace AM_Layout
