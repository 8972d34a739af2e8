// The effect controls skins create by type name, handed to the registry in their order.

#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/effects/AM_ViewFilters.h"
#include "AM_View/effects/AM_ViewPrimitive.h"

void AM_ViewEffect::provideControlClasses()
{
    AM_ViewPrimitive::provideControlClass();
    AM_ViewLight::provideControlClass();
    AM_View_StandardFilter::provideControlClass();
    AM_View_BumpFilter::provideControlClass();
    AM_View_Shadow::provideControlClass();
    AM_View_PNoise::provideControlClass();
}
