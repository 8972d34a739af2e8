#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_LayoutBase.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_UserDataMixIn.h"

// The title strip of a foldable section inside a layout (skin type "Header"): a strip
// 16 high with a text, an optional triangle at its left or right end and an optional line,
// above one content control, its first child. Collapsed it is the strip alone; expanded it
// is the strip and the content below it. A press in the triangle's square folds or opens
// the section, and the layout the header sits in is marked to lay out again, with every
// layout nested in it; as a layouter itself the header lays out its content first and then
// takes its height, so the enclosing stack measures the new height.
//
// A header without a content control stays strip-high even when expanded. Browser views
// create headers in code and install a collapse callback, a hook asked first on a right
// press and a key handler. GUI thread only.
class AM_View_Header : public AM_ControlClass<AM_View_Header, AM_FontControl>,
                       public AM_Layout::ResizeSetable,
                       public AM_Layout::ILayouter,
                       public AM_UserDataMixIn
{
public:
    static constexpr float kStripHeight = 16.0f;
    enum TrianglePosition : std::int32_t
    {
        kTriangleNone = 0,
        kTriangleLeft = 1,
        kTriangleRight = 2,
    };
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBackgroundDisabled = 1,
        kColourText = 2,
        kColourTextDisabled = 3,
        kColourTriangle = 4,
        kColourLine = 5,
    };
    enum GraphicSlot : std::int32_t
    {
        kGraphicBackground = 0,
        kGraphicBackgroundDisabled = 1,
        kGraphicExpanded = 2,
        kGraphicCollapsed = 3,
    };

    using CollapseCallback = std::function<void(AM_View_Header&)>;
    struct HookResult
    {
        bool handled = false;
        bool value = false;
    };
    using MouseHook = std::function<HookResult(AM_View_Header&, const vec2&, std::uint32_t)>;
    using KeyHandler = std::function<void(AM_View_Header&, std::int32_t key, std::int32_t character)>;

    AM_View_Header(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{.typeName = "Header", .width = 64.0f, .height = 12.0f};

    // Stores the state, marks the enclosing layout (and the layouts nested in it and in
    // the content) to lay out again and tells the callback; the same state again does
    // nothing at all.
    void setCollapsed(bool value);
    bool isCollapsed() const { return collapsed; }
    virtual void clearText();
    void setText(const std::string& value);
    const std::string& getText() const { return text; }
    void setTrianglePosition(std::int32_t position) { trianglePosition = position; }
    std::int32_t getTrianglePosition() const { return trianglePosition; }
    void setCollapseCallback(CollapseCallback callback) { collapseCallback = std::move(callback); }
    // The background graphic and colour fill the whole bounds, the section below the strip
    // included, which skins use as the section's panel; a section whose content draws on its
    // owner's background fills only the strip.
    void setBackgroundStripOnly(bool value) { backgroundStripOnly = value; }
    void setMouseHook(MouseHook hook) { mouseHook = std::move(hook); }
    void setKeyHandler(KeyHandler handler) { keyHandler = std::move(handler); }
    // The first child when it is a control.
    AM_ViewControl* content() const { return firstChildControl(); }
    // The strip alone when collapsed or without content, else the strip and the content,
    // which is put under the strip at the header's width.
    void updateHeight();

    // The fitted text depends on the font, its size and the width.
    void setFont(AM_Font* f) override;
    void setFontSize(float size) override;
    void boundsChanged() override { fitted.clear(); }

    bool layout(AM_Context& context, const AM_Rect& area) override;
    void reposition() override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool checkKeyFocus() override { return static_cast<bool>(keyHandler); }
    void draw(AM_Context& context) override;
    const std::string& getShownText() const { return shown; }
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    // The font line, the records below, and the text with its style keys.
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    // The alignment actions of the edit menu on the menu model.
    void buildEditMenuItems(AM_Menu::Menu& menu);

private:
    // The triangle's square at the strip's left or right end.
    AM_Rect triangleSquare() const;
    void relayoutParent();

    std::string text;
    std::string fitted;
    std::string shown;
    float stripHeight = kStripHeight;
    std::int32_t textTruncation = 1;
    bool collapsed = false;
    bool backgroundStripOnly = false;
    std::int32_t renderStyle = 0;
    std::int32_t trianglePosition = kTriangleNone;
    CollapseCallback collapseCallback;
    MouseHook mouseHook;
    KeyHandler keyHandler;
};
