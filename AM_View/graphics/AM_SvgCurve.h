#pragma once

#include <memory>
#include <string>

#include "DovuvUzuzuzuFrame/UnoSpline.h"

// Spline curves as SVG documents, for the clipboard and the thumbnails of the curve
// editors' lists: a "Curve" group with the unselected segments and a "Segments" group
// with the selected ones, each one path of absolute M, L and C commands. A curve point
// (x, y) lies at (m + s x, m + s - s y) of a document of size S and margin m, s = S - 2m.

// The document text; the curve's selected-segment flags are recomputed first.
// `stroke` ("#RRGGBB") draws both groups in one colour; by default the curve is green and
// its segments orange.
std::string writeCurveSvg(UnoSpline::Array& curve, float size, float margin, const char* stroke = nullptr);
// The curve of any SVG text: the two groups of a document written here, or every path of
// another program's drawing, sorted by x. Unreadable text gives an empty curve.
std::unique_ptr<UnoSpline::Array> readCurveSvg(const std::string& text);
