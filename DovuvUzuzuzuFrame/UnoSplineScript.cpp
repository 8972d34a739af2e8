/*
 * Turns script text into a curve by running it through a wave loader, and pastes that curve into a
 * target unless a handler takes over the whole job.
 */
#include "DovuvUzuzuzuFrame/UnoSplineScript.h"

#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace UnoSpline
{
std::unique_ptr<Array> curveFromScriptText(const std::string& text, std::string& message)
{
    auto result = std::make_unique<Array>();
    auto loader = std::make_unique<AM_WavLoader>();
    if (loader->runScript(1, 2048, text.c_str(), static_cast<std::int32_t>(text.size())) != 0)
    {
        message = loader->infoText;
        return result;
    }
    AM_STD::logPrintf("SUCCESS!");
    // A script can run without error and still make no curve.
    if (loader->curves.empty())
    {
        message = "No Curve to deOsmify";
        return result;
    }
    *result = *loader->curves.back();
    // applyModuleScriptText compares with this exact text to tell success, so the two must change
    // together.
    message = "SUCCESS";
    return result;
}

bool applyModuleScriptText(Array& target, ModuleScriptHandler* handler, const std::string& text)
{
    if (handler) return handler->applyModuleScript(target, text);
    std::string message;
    const std::unique_ptr<Array> curve = curveFromScriptText(text, message);
    if (message != "SUCCESS" || curve->size() < 2) return false;
    target.pasteCurve(*curve);
    return true;
}
} // namespace UnoSpline
