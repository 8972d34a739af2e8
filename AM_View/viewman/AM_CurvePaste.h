#pragma once

#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "ObjectLibrary/AM_Clipboard.h"

// A curve pasted from the clipboard into the curve editors: module-script text, an SVG
// drawing, or plain text holding either or Bezier curve text. True when the target changed.
bool classifyPastedCurveText(const AM_Clipboard::Items& items, UnoSpline::Array& target);
