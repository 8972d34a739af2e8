#pragma once

#include <cstdint>

#include "AM_View/objects/AM_GuiObject.h"

class AM_Colour;
class AM_Graphic;
class AM_View_Header;

// The layout settings of the tag lists the preset inspector and the tag filter draw, with
// the skin properties both write for them (the first fourteen of each control's list).
struct AM_TagLayoutSettings
{
    float layoutLineHeight = 16.0f;
    float itemSpacing = 4.0f;
    float itemHeight = 14.0f;
    float textMarginH = 2.0f;
    float textMarginV = 2.0f;
    float tagFontSize = 9.0f;
    float tagFontVOffset = -2.0f;
    float separatorLineSize = 1.0f;
    std::int32_t tagSeparatorLineAlign = 0;
    std::int32_t headerAlignment = 0;
    std::int32_t headerTrianglePosition = 0;
    float headerFontSize = 10.0f;
    float headerFontVOffset = -2.0f;
    float headerLineSize = 1.0f;

    static constexpr std::int32_t kTagLayoutProperties = 14;
    // Fills the first kTagLayoutProperties records.
    void describeTagLayout(AM_View_Property* records);
    // A section header in the layout's look: its colours and triangle pictures (the
    // control's own slots), its alignment, triangle position and font.
    void styleHeader(AM_View_Header& header, AM_Colour* background, AM_Colour* text, AM_Colour* line,
                     AM_Graphic* open, AM_Graphic* closed) const;
};
