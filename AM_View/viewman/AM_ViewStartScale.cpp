/*
 * Picks the GUI scale an editor starts with and hands it to setUserScale. AM_ReadInstanceScale
 * first sorts the instance's own parameters into a kind, and AM_ApplyStartScale acts on that kind.
 * Only kNotChosen goes on to the preference; a missing parameter or a refused step ends the search
 * without setting a scale.
 */
#include "AM_View/viewman/AM_ViewStartScale.h"

#include <cmath>
#include <optional>
#include <string>

#include "AM_View/viewman/AM_GuiScale.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_InstanceScale AM_ReadInstanceScale(AM_View_Interface* vi)
{
    AM_InstanceScale s;
    // The view's own look-up knows the parameters once the editor connected them; the
    // engine's knows them from the start.
    AM_AudioMan* engine = vi ? vi->getAudioMan() : nullptr;
    const auto find = [&](const char* name)
    {
        const AM_ParamInfo* info = vi->findParameter("PCore", name);
        return info || !engine ? info : engine->findParameter("PCore", name);
    };
    // The null test must come first, because find calls through vi.
    const AM_ParamInfo* offset = vi ? find("GScale") : nullptr;
    if (!offset) return s;
    const AM_ParamInfo* chosen = find("GScSet");
    // A missing "GScSet" counts as chosen, so the offset alone then decides. The negated test also
    // sends a NaN to the preference.
    if (chosen && !(vi->getParameterValue(chosen->ParamID, false) > 0.0f))
    {
        s.kind = AM_InstanceScale::kNotChosen;
        return s;
    }
    // Offset -5 becomes step 0 and offset 2 becomes step 7; rounding keeps a stored 1.9999 from
    // being cut to 1.
    s.step = static_cast<std::int32_t>(std::lround(vi->getParameterValue(offset->ParamID, false))) + 5;
    // This guards the table index below; the refused step stays in s for the caller's log line.
    if (s.step < 0 || s.step >= AM_GuiScale::kSteps)
    {
        s.kind = AM_InstanceScale::kOutOfRange;
        return s;
    }
    s.kind = AM_InstanceScale::kChosen;
    s.factor = AM_GuiScale::scaleSteps[s.step];
    return s;
}

// The size the editor opens at: the instance's own step once the user chose one for it,
// else the user's default size from the preferences.
void AM_ApplyStartScale(AM_ViewMan& v)
{
    const AM_InstanceScale own = AM_ReadInstanceScale(v.getViewInterface());
    switch (own.kind)
    {
    case AM_InstanceScale::kNoParameter:
        AM_STD::logText("NO GUIScale on init");
        return;
    case AM_InstanceScale::kOutOfRange:
        AM_STD::logPrintf("ERROR(AM_ViewMan::initialize): GUI scale step %d refused", own.step);
        return;
    case AM_InstanceScale::kChosen:
        AM_STD::logPrintf(
            "Ignoring GUI scale value from preferences since this instance has an overwrite value. "
            "Applying %d -> %f",
            own.step, static_cast<double>(own.factor));
        v.setUserScale(own.factor, false);
        return;
    case AM_InstanceScale::kNotChosen:
        break;
    }
    AM_STD::logText(
        "No instance-specific GUI scale value found. Trying to load default GUI scale from preferences.");
    const std::optional<std::string> size = v.getPreference("AllViews", "DefaultUISize", 0);
    if (!size) return;
    // The text must match exactly: "100%" gives step 5, the step that offset 0 also names, while
    // "105%" matches nothing and no scale is set.
    for (std::int32_t step = 0; step < AM_GuiScale::kSteps; ++step)
        if (*size == std::to_string(50 + 10 * step) + "%")
        {
            const float factor = AM_GuiScale::scaleSteps[step];
            AM_STD::logPrintf("Using default GUI scale value on init from preferences. Applying %d -> %f",
                              step, static_cast<double>(factor));
            v.setUserScale(factor, false);
            return;
        }
}
