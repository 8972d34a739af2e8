#pragma once

#include <string>

#include "AM_View/objects/AM_Dialog.h"

// Measures every text as 7 pixels per byte and 16 high inside a 1000 x 600 area, so layouts
// come out the same on every machine, without fonts.
class FixedSizeDialogDelegate : public AM_Dialog::Delegate
{
public:
    AM_Dialog::Rect sizeOfLabel(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfButton(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfCheckBox(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfTextInput(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfMultilineTextInput(const std::string& t) override { return sized(t); }
    AM_Dialog::Rect sizeOfScrollableText(const std::string& t) override { return sized(t); }
    AM_Dialog::LayoutDefaults layoutMetrics() override
    {
        AM_Dialog::LayoutDefaults d;
        d.padding = {2, 2, 2, 2};
        d.rootPadding = {8, 8, 0, 8};
        return d;
    }
    AM_Dialog::Rect area() override { return {0, 0, 1000, 600}; }

protected:
    static AM_Dialog::Rect sized(const std::string& t)
    {
        return {0, 0, 7.0f * static_cast<float>(t.size()), 16};
    }
};
