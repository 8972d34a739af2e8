/*
 * Describes the tag and header settings as editable properties and applies the header ones to a
 * header control. describeTagLayout() ties each property name to the address of a member, and
 * styleHeader() later reads those members, so a changed setting reaches a header only through
 * another styleHeader() call.
 */
#include "AM_View/Controls/presets/AM_TagLayoutSettings.h"

#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "ObjectLibrary/AM_Name32.h"

// The caller provides room for 14 records, since indices 0 to 13 are written without a check.
void AM_TagLayoutSettings::describeTagLayout(AM_View_Property* records)
{
    // The stored number is the position in this table: 0 is left, 1 center, 2 right. The range 0
    // to 2 given below has to match the order here.
    static const AM_Name32 alignNames[4] = {AM_Name32("left"), AM_Name32("center"), AM_Name32("right"),
                                            AM_Name32("")};
    // Here left is 1 and not 0 as in the alignment table, so the two tables cannot be exchanged.
    static const AM_Name32 triangleNames[4] = {AM_Name32("none"), AM_Name32("left"), AM_Name32("right"),
                                               AM_Name32("")};
    records[0] = floatProperty("layout line height", &layoutLineHeight, 0.0f, 99.0f, 16.0f, 1.0f);
    records[1] = floatProperty("tag item spacing", &itemSpacing, 0.0f, 99.0f, 4.0f, 1.0f);
    records[2] = floatProperty("tag item height", &itemHeight, 0.0f, 99.0f, 14.0f, 1.0f);
    records[3] = floatProperty("tag text marginH", &textMarginH, 0.0f, 99.0f, 2.0f, 1.0f);
    records[4] = floatProperty("tag text marginV", &textMarginV, 0.0f, 99.0f, 2.0f, 1.0f);
    // The written default is 2 while the setting starts at 9, so every control writes its size.
    records[5] = floatProperty("tag font size", &tagFontSize, 0.0f, 99.0f, 2.0f, 1.0f);
    // The two vertical offsets are the only settings that may go below zero, down to -50.
    records[6] = floatProperty("tag font v offset", &tagFontVOffset, -50.0f, 50.0f, -2.0f, 1.0f);
    records[7] = floatProperty("tag separator line size", &separatorLineSize, 0.0f, 99.0f, 1.0f, 1.0f);
    records[8] =
        integerProperty("tag separator line align", &tagSeparatorLineAlign, alignNames, 0.0f, 2.0f, 0.0f);
    records[9] = integerProperty("header alignment", &headerAlignment, alignNames, 0.0f, 2.0f, 0.0f);
    records[10] =
        integerProperty("header triangle position", &headerTrianglePosition, triangleNames, 0.0f, 2.0f, 0.0f);
    records[11] = floatProperty("header font size", &headerFontSize, 0.0f, 99.0f, 10.0f, 1.0f);
    records[12] = floatProperty("header font v offset", &headerFontVOffset, -50.0f, 50.0f, -2.0f, 1.0f);
    records[13] = floatProperty("header line size", &headerLineSize, 0.0f, 99.0f, 1.0f, 1.0f);
}

void AM_TagLayoutSettings::styleHeader(AM_View_Header& header, AM_Colour* background, AM_Colour* text,
                                       AM_Colour* line, AM_Graphic* open, AM_Graphic* closed) const
{
    // Colours and graphics come from the caller and are passed on as given; the layout values
    // further down come from this object's own settings.
    header.setColour(background, AM_View_Header::kColourBackground);
    header.setColour(text, AM_View_Header::kColourText);
    header.setColour(line, AM_View_Header::kColourLine);
    header.setGraphic(open, AM_View_Header::kGraphicExpanded);
    header.setGraphic(closed, AM_View_Header::kGraphicCollapsed);
    header.setFontAlignment(headerAlignment);
    header.setTrianglePosition(headerTrianglePosition);
    header.setFontSize(headerFontSize);
    header.setFontVOffset(headerFontVOffset);
}
