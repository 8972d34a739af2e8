/*
 * Describes a control's stretch settings as property records that hold the addresses of its
 * members, so the control must outlive the records.
 */
#include "AM_View/AM_LayoutResize.h"

#include "AM_View/AM_GuiObject.h"
#include "AM_View/AM_Shape.h"
#include "AM_View/AM_ViewEffect.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
// The position is the stored value: 0 is kFixed, 1 is kFlexible.
const AM_Name32 kResizeTypeNames[] = {AM_Name32("Fixed"), AM_Name32("Flexible"), AM_Name32()};
} // namespace

namespace AM_Layout
{

std::int32_t ResizeSetable::describeResizeSettings(AM_View_Property* records)
{
    // The caller's array needs room for four records from here on.
    records[0] = integerProperty("Resize Type H", &resizeTypeH, kResizeTypeNames, 0, 1, 0);
    records[1] = integerProperty("Resize Type V", &resizeTypeV, kResizeTypeNames, 0, 1, 0);
    records[2] = floatProperty("Weight H", &weightH, 1, 1000, kDefaultWeight, 1.0f);
    records[3] = floatProperty("Weight V", &weightV, 1, 1000, kDefaultWeight, 1.0f);
    return 4;
}

} // namespace AM_Layout
