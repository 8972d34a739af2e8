#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"

class AM_Font;

// The base of every control that draws text in a chosen font: one font of the process's
// font list (none lets the drawing context use its default font), a size, a horizontal
// and a vertical alignment and a vertical offset of the text. Every such control offers
// the same "font" skin property, the same four inspector records and the same "Font" and
// "Font Size" submenus, and hands these settings on to its clones. Subclasses draw their
// text themselves with them.
//
// The font list is loaded by the first font control of the process from the view
// manager's fonts folder and freed with the last one, so every font pointer a control
// holds outlives it. GUI thread only.
class AM_FontControl : public AM_ViewControl
{
public:
    static constexpr std::int32_t kNumFontProperties = 4;
    static constexpr std::uint32_t kFontCommand = 23;
    static constexpr std::uint32_t kFontSizeCommand = 0x10017;
    static constexpr std::uint32_t kContextMenuId = 0x7FFFFFFF;
    static constexpr std::int32_t kNumMenuSizes = 15;
    static const float menuSizes[kNumMenuSizes];

    // One entry of the font submenus: a font (kFontCommand) or a size (kFontSizeCommand).
    // Each applies to every selected control in edit mode.
    struct MenuEntry
    {
        std::string label;
        std::uint32_t command = 0;
        AM_Font* font = nullptr;
        float size = 0.0f;
        bool ticked = false;
    };
    struct Submenu
    {
        std::string title;
        std::vector<MenuEntry> entries;
    };

    // Reads the four settings from the "Font" UI preferences (storing the defaults that
    // are missing); the first font control of the process loads the font list.
    AM_FontControl(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_FontControl() override;

    virtual void setFont(AM_Font* f) { font = f; }
    virtual AM_Font* getFont() const { return font; }
    virtual void setFontSize(float size) { fontSize = size; }
    virtual float getFontSize() const { return fontSize; }
    virtual void setFontAlignment(std::int32_t alignment) { fontAlignment = alignment; }
    virtual void setFontVAlignment(std::int32_t alignment) { fontVAlignment = alignment; }
    virtual void setFontVOffset(float offset) { fontVOffset = offset; }
    virtual float getFontVOffset() const { return fontVOffset; }
    std::int32_t getFontAlignment() const { return fontAlignment; }
    std::int32_t getFontVAlignment() const { return fontVAlignment; }

    // "font" names a font of the list exactly (a missing value takes the list's first);
    // a name the list lacks leaves the control without a font and is logged. Every name,
    // "font" included, then goes on to the control base.
    void setProperty(const char* name, std::int32_t index, const char* value) override;
    // The "font" line, which no property record carries, then the base lines (size,
    // alignments and offset among the PROPERTY lines).
    void outputProperties(std::FILE* file) override;
    // The four font records; subclasses append theirs after them.
    std::int32_t describeProperties(AM_View_Property* records) override;
    // The "Font" and "Font Size" submenus of the context menu.
    std::vector<Submenu> buildFontMenus() const;
    // The control base's entries, then the two submenus; each of their entries applies to
    // every selected control. At top level the menu is begun (titled with the control's
    // name) and run.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    // Command 23 of the edit menu is the font entries' in every font control: a font, or
    // (1 in the upper 16 bits) a size. Everything else goes to the control base.
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // A chosen entry of the context menu: true when it was one of the font entries (or
    // nothing was chosen), false when it belongs to the control base.
    virtual bool executeMenuCommand(std::uint32_t menuId, const MenuEntry* chosen);
    using AM_ViewControl::executeMenuCommand;
    // The clone takes the four settings and the font.
    virtual void copyAttributesTo(AM_FontControl& copy) const;

    // Font controls alive in the process.
    static std::int32_t liveCount();

protected:
    AM_Font* font = nullptr;
    std::int32_t fontAlignment = 1;
    std::int32_t fontVAlignment = 1;
    float fontSize = 9.0f;
    float fontVOffset = -2.0f;
};
