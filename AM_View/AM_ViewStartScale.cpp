#include "AM_View/AM_ViewStartScale.h"

#include <cmath>
#include <optional>
#include <string>

#include "AM_View/AM_GuiScale.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

// The size the editor opens at: the instance's own step (the core module's "GScale",
// an offset from -5) once the user chose one for it ("GScSet"), else the user's default
// size from the preferences.
void AM_ApplyStartScale(AM_ViewMan& v)
{
    AM_View_Interface* vi = v.getViewInterface();
    const AM_ParamInfo* offset = vi ? vi->findParameter("PCore", "GScale") : nullptr;
    if (!offset)
    {
        AM_STD::logText("NO GUIScale on init");
        return;
    }
    const AM_ParamInfo* chosen = vi->findParameter("PCore", "GScSet");
    if (chosen && !(vi->getParameterValue(chosen->ParamID, false) > 0.0f))
    {
        AM_STD::logText("No instance-specific GUI scale value found. Trying to load default GUI scale from preferences.");
        const std::optional<std::string> size = v.getPreference("AllViews", "DefaultUISize", 0);
        if (!size) return;
        for (std::int32_t step = 0; step < AM_GuiScale::kSteps; ++step)
            if (*size == std::to_string(50 + 10 * step) + "%")
            {
                const float factor = AM_GuiScale::scaleSteps[step];
                AM_STD::logPrintf("Using default GUI scale value on init from preferences. Applying %d -> %f", step,
                                  static_cast<double>(factor));
                v.setUserScale(factor, false);
                return;
            }
        return;
    }
    const auto step = static_cast<std::int32_t>(std::lround(vi->getParameterValue(offset->ParamID, false))) + 5;
    // A stored offset outside the parameter's range names no step.
    if (step < 0 || step >= AM_GuiScale::kSteps)
    {
        AM_STD::logPrintf("ERROR(AM_ViewMan::initialize): GUI scale step %d refused", step);
        return;
    }
    const float factor = AM_GuiScale::scaleSteps[step];
    AM_STD::logPrintf("Ignoring GUI scale value from preferences since this instance has an overwrite value. "
                      "Applying %d -> %f",
                      step, static_cast<double>(factor));
    v.setUserScale(factor, false);
}
