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
    std::int32_t state = 0;

    void setNameText(const char* text);
    // Also clears the secondary text, which belongs to the previous value.
    void setValueText(const char* text);
};
