/*
 * Looks for curve text on the clipboard in a fixed order of formats and passes it to the reader
 * that fits, which writes into the target curve. Module script comes first, then SVG, then plain
 * text, whose kind is told by marker strings. The first format that yields text decides: if its
 * reader refuses, the later formats are not tried.
 */
#include "AM_View/viewman/AM_CurvePaste.h"

#include <memory>
#include <optional>
#include <string>

#include "AM_View/graphics/AM_SvgCurve.h"
#include "DovuvUzuzuzuFrame/UnoSplineScript.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The clipboard's format keys (the platform layer names them): the module-script type,
// "image/svg+xml" and plain text.
constexpr std::int32_t kModuleScriptKey = 20;
constexpr std::int32_t kSvgKey = 21;
constexpr std::int32_t kPlainTextKey = 24;

bool contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

// Both markers are required, so a drawing needs the XML prolog and a version as the first
// attribute of its svg tag.
bool isSvg(const std::string& text)
{
    return contains(text, "xml version") && contains(text, "svg version");
}

bool pasteSvg(const std::string& text, UnoSpline::Array& target)
{
    const std::unique_ptr<UnoSpline::Array> curve = readCurveSvg(text);
    target.pasteCurve(*curve);
    return true;
}

// The first item's text under the key, from the clipboard's own values only: a path
// under a text key is not read.
std::optional<std::string> textOf(const AM_Clipboard::Items& items, std::int32_t key)
{
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& entry : item.entries())
            if (entry.formatKey == key && entry.kind == AM_Clipboard::kTextEntry)
                if (auto text = item.getText(key, false)) return text;
    // Byte entries are the second choice: a text entry in the last item wins over a byte entry in
    // the first.
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& entry : item.entries())
            if (entry.formatKey == key && entry.kind == AM_Clipboard::kBytesEntry)
                if (auto text = item.getText(key, false)) return text;
    return std::nullopt;
}
} // namespace

bool classifyPastedCurveText(const AM_Clipboard::Items& items, UnoSpline::Array& target)
{
    if (const auto script = textOf(items, kModuleScriptKey))
        return UnoSpline::applyModuleScriptText(target, nullptr, *script);
    // Text under this key that fails the SVG test ends the paste with false, even when usable
    // plain text lies beside it.
    if (const auto svg = textOf(items, kSvgKey)) return isSvg(*svg) && pasteSvg(*svg, target);
    const auto text = textOf(items, kPlainTextKey);
    if (!text) return false;
    if (isSvg(*text)) return pasteSvg(*text, target);
    if (contains(*text, "// ostra Bezier Curve") && contains(*text, "// Version 1.0"))
        return UnoSpline::applyModuleScriptText(target, nullptr, *text);
    // Bezier curve text needs both words; either one alone falls through to the log line.
    if (contains(*text, "FitCurve ") && contains(*text, "MaxPoints"))
        return UnoSpline::applyModuleScriptText(target, nullptr, *text);
    AM_STD::logPrintf("Pasted Text looks like neither .svg nor .osm");
    return false;
}
