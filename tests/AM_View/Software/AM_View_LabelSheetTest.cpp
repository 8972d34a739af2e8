/*
 * Builds one label per table row through a view manager, stacks them in a column and compares the
 * drawn sheet with a golden picture per scale. The labels are created and configured once; the
 * drawing callback then paints those same objects into a context of its own for the scale it is
 * given. Layout therefore stays in unscaled units, and only the context knows the scale. The
 * labels have to outlive the comparison, so they are deleted after it, while the view manager
 * still exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Font.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"

namespace
{
const char* const kSheetVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// One label of the sheet: its text and what it does with it.
struct SheetRow
{
    const char* text;
    float width;
    float height;
    const char* truncation;
    bool fitToRect;
    bool multiLine;
};

const SheetRow kRows[] = {
    {"Plain label", 180, 16, nullptr, false, false},
    {"A label text too long for its box, cut on the left", 140, 16, "left", false, false},
    {"Three words wrapped into the box", 110, 40, nullptr, true, false},
    {"Multi-line: well-known words, split after punctuation", 120, 60, nullptr, false, true},
};
} // namespace

// Plain, left-truncated, word-wrapped and multi-line labels in Vera, at both scales the
// editor draws at, against their goldens.
TEST(LabelSheet, PlainTruncatedWrappedAndMultiLineLabelsMatchTheirGoldens)
{
    if (!std::filesystem::exists(std::string(kSheetVeraFolder) + "/Vera.ttf"))
        GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    AM_AGG_Context::setSharedFontFolder(kSheetVeraFolder);
    AM_ViewMan vm;
    vm.setFontsFolderPath(kSheetVeraFolder);
    vm.registerControlTypesAndColours();
    std::vector<AM_View_Label*> labels;
    // Running top edge, with 4 units left above, between and below the rows: the tops are 4, 24,
    // 44 and 88, and y ends at 152, which becomes the sheet height.
    float y = 4.0f;
    for (const SheetRow& row : kRows)
    {
        const AM_Rect bounds{4.0f, y, row.width, row.height};
        auto* label = dynamic_cast<AM_View_Label*>(vm.createControl("Label", &bounds));
        ASSERT_NE(label, nullptr);
        label->setProperty("font", 0, "Vera");
        ASSERT_NE(label->getFont(), nullptr);
        label->setFontSize(11.0f);
        label->setFontAlignment(0);
        label->setFontVOffset(0.0f);
        AM_ViewControl::setLabelText(label, row.text);
        // Only the option a row names is set, so each label differs from the plain one in a single
        // way.
        if (row.truncation) label->setProperty("text truncation", 0, row.truncation);
        if (row.fitToRect) label->setProperty("fitTextToRect", 0, "yes");
        if (row.multiLine)
        {
            label->multiLine = true;
            // At 14 units a line, the 60-unit box of this row has room for four full lines.
            label->lineHeight = 14.0f;
            label->setFontVAlignment(0);
        }
        labels.push_back(label);
        y += row.height + 4.0f;
    }
    constexpr std::int32_t kWidth = 190;
    const auto height = static_cast<std::int32_t>(y);
    GoldenPng::expectAtScales(
        {"label_sheet_x1", "label_sheet_x2"}, 8,
        [&](std::int32_t pixelsPerUnit, GoldenPng::Image& picture)
        {
            const auto scale = static_cast<float>(pixelsPerUnit);
            // The buffer is sized in pixels while drawing stays in sheet units: the 190 x 152
            // sheet needs 380 x 304 pixels at scale 2.
            const auto w = static_cast<std::int32_t>(kWidth * scale);
            const auto h = static_cast<std::int32_t>(static_cast<float>(height) * scale);
            AM_AGG_Context context(w, h);
            context.setScale(scale, w, h);
            context.beginDraw();
            context.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
            context.fillRect({0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(height)});
            for (AM_View_Label* label : labels)
                label->draw(context);
            picture = GoldenPng::fromBuffer(context.getPixels(), w, h, w);
        });
    for (AM_View_Label* label : labels)
        delete label;
}
