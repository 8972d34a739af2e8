#pragma once

#include <cstdint>

class AM_GuiObject;

// One line of the editor's info display: what a drag is changing and its value. The
// object that fills a line names itself its owner; texts are cut to 31 characters.
struct AM_InfoLine
{
    static constexpr std::int32_t kTextCapacity = 32;

    AM_GuiObject* owner = nullptr;
    const void* parameter = nullptr; // the object being edited, or null
    char nameText[kTextCapacity] = {};
    char valueText[kTextCapacity] = {};
    char secondaryText[kTextCapacity] = {};
    // The heading of the section the named control stands in, as the panel shows it; empty
    // where the panel has none (the status line then names the parameter's module).
    char titleText[2 * kTextCapacity] = {};
    bool panelNamed = false; // named by the panel's texts: no module name stands above it
    std::int32_t state = 0;
    std::int32_t module = -1;      // the module of the parameter shown, -1 for none
    std::int32_t displayValue = 0; // the number a display value puts here


    void setNameText(const char* text);
    void setTitleText(const char* text);
    // Also clears the secondary text, which belongs to the previous value.
    void setValueText(const char* text);
    // The value text and a second form of it (null: none).
    void setValueAndSecondaryText(const char* text, const char* secondary);
};
