#pragma once

#include <memory>
#include <string>

#include "DovuvUzuzuzuFrame/UnoSpline.h"

// Curves from script text: Bezier curve text, or any wave script that makes a curve
// ("FitCurve"), run as a script from no file, so it has no file access.
namespace UnoSpline
{
// The last curve the text makes. message: "SUCCESS", "No Curve to deOsmify" or the script's
// error ("Error in Line ..."); on failure the result is a new, empty record.
std::unique_ptr<Array> curveFromScriptText(const std::string& text, std::string& message);

// Where an editor handles module-script text itself.
class ModuleScriptHandler
{
public:
    virtual ~ModuleScriptHandler() = default;
    virtual bool applyModuleScript(Array& target, const std::string& text) = 0;
};

// The text's curve pasted into the target (its selected runs, or the whole curve); false,
// the target unchanged, when the text makes no curve of two points or more. A handler,
// when given, does the whole work.
bool applyModuleScriptText(Array& target, ModuleScriptHandler* handler, const std::string& text);
} // namespace UnoSpline
