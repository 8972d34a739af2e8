#include "AM_View/Window/AM_GraphicFactory.h"

#include "AM_View/Cairo/AM_DX2D_Graphic.h"
#include "AM_View/Window/AM_DX2D_ViewMan.h"
#include "AM_View/Software/AM_AGG_Graphic.h"

AM_Graphic* AM_MakePngGraphic(AM_ViewMan& viewMan, const std::string& path, const char* name, std::int32_t id)
{
    // A software graphic refuses to draw into a native context, so a native editor with
    // software graphics would show its skin without any of its images.
    if (const auto* device = dynamic_cast<const AM_DX2D_ViewMan*>(&viewMan); device && device->isNative())
        return new AM_DX2D_Graphic(&viewMan, path, name, id);
    return new AM_AGG_Graphic(&viewMan, path, name, id);
}
