#pragma once

#include <cstdint>

// A GUI action's four-character code as the skin writes it in hexadecimal ("undo" is
// 0x756E646F).
constexpr std::uint32_t AM_GuiActionCode(const char (&c)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

// What the view manager asks of a button it builds from a setup line of its own (the
// fallback message skin's link). The buttons are controls, a library over the view
// manager, so the view manager reaches them through this face only.
class AM_View_ActionButton
{
public:
    static constexpr std::uint32_t kLinkAction = AM_GuiActionCode("_lnk");

    // The text (on and off alike, cut to 127 characters), the push switch and the GUI
    // action.
    virtual void configure(std::uint32_t actionCode, const char* text, bool pushOnly) = 0;
    virtual void setTextSize(float size) = 0;

protected:
    ~AM_View_ActionButton() = default;
};
