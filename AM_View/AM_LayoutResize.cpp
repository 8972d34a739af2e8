#include "AM_View/AM_LayoutResize.h"

#include <cstdio>

#include "AM_View/AM_GuiObject.h"
#include "ObjectLibrary/AM_Name32.h"

namespace
{
const AM_Name32 kResizeTypeNames[] = {AM_Name32("Fixed"), AM_Name32("Flexible"), AM_Name32()};
} // namespace

namespace AM_Layout
{

AM_View_Property propertyRecord(std::int32_t kind, const char* name, void* value, float minimum, float maximum,
                                float defaultValue, const AM_Name32* names)
{
    AM_View_Property r;
    r.kind = kind;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.nameList = names;
    r.value = value;
    r.minimum = minimum;
    r.maximum = maximum;
    r.defaultValue = defaultValue;
    r.step = 1.0f;
    return r;
}

std::int32_t describeResizeSettings(ResizeSetable& settings, AM_View_Property* records)
{
    records[0] = propertyRecord(AM_View_Property::kInteger, "Resize Type H", &settings.resizeTypeH, 0, 1, 0, kResizeTypeNames);
    records[1] = propertyRecord(AM_View_Property::kInteger, "Resize Type V", &settings.resizeTypeV, 0, 1, 0, kResizeTypeNames);
    records[2] = propertyRecord(AM_View_Property::kFloat, "Weight H", &settings.weightH, 1, 1000, 100, nullptr);
    records[3] = propertyRecord(AM_View_Property::kFloat, "Weight V", &settings.weightV, 1, 1000, 100, nullptr);
    return 4;
}

} // namespace AM_Layout
