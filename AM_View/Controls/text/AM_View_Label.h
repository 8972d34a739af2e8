#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/control/AM_View_LabelText.h"
#include "AM_View/Controls/text/AM_PortText.h"

// The editor's text label (skin type "Label"): one text drawn in the font of its font
// control base, over an optional background graphic and colour. The text is its own
// (the control's name at first), a skin's "labeltext", what the control that owns the
// label puts in, or the value of a text parameter on its "Text" port. A text parameter
// longer than 32 characters is kept in a buffer of the parameter's length.
//
// A label that belongs to another control (a parent label) passes the mouse on to it;
// a click-through label lets clicks fall through outside edit mode. In a layout it is
// fixed in both directions, weights 100, until its skin or inspector says otherwise.
// GUI thread only.
class AM_View_Label : public AM_ControlClass<AM_View_Label, AM_FontControl>,
                      public AM_Layout::ResizeSetable,
                      public AM_View_LabelText
{
public:
    static constexpr std::size_t kShortText = 256;
    static constexpr std::size_t kMaxShortText = 254;
    static constexpr std::int32_t kLongTextThreshold = AM_PortText<kShortText>::kLongThreshold;
    static constexpr std::int32_t kTextPort = 0;
    AM_View_Label(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{.typeName = "Label", .width = 64.0f, .height = 12.0f};

    // The short text; the one a text parameter of more than 32 characters shows is
    // displayedText().
    const char* getText() const override { return portText.shortBuffer(); }
    const char* displayedText() const;
    // The short text, cut to 254 characters; the caches follow.
    void setShortText(const char* value) override;
    std::int32_t getTextCapacity() const { return portText.getCapacity(); }
    bool isParentLabel() const { return parentLabel; }
    void setParentLabel(bool on) override { parentLabel = on; }
    // With the text locked the owning control alone sets the text: "labeltext" is ignored.
    void setTextLocked(bool on) { textLocked = on; }
    bool isTextLocked() const { return textLocked; }
    bool isClickThrough() const { return clickThrough; }
    bool isParentHoldingMouse() const { return parentHoldsMouse; }

    // The text the label would draw in a budget of that many pixels: with truncation
    // "left" the tail behind "..."; a bound label too wide for the budget ends in "...",
    // losing characters before the dots and then the dots themselves.
    std::string fitDisplayText(AM_Context& context, float budget);

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void draw(AM_Context& context) override;
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    // In edit mode '+' and '-' change the font size (never below 3).
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    AM_ViewControl* clone(bool siblings, AM_ViewControl* parent, float dx, float dy) override;
    // Edits the text in the "AM_View_Label.edit" dialog ("AM_View_Label.editLong" above 32
    // characters): in edit mode always, outside it only a bound label that allows it.
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    // The preset's description, usage, author, category, features and character from the
    // core module, a blank line between each two; "- no information available -" when
    // all are empty.
    void updateMetaText();
    // Meta display: the height moves towards the text's, at most 16 a tick.
    void timerTick() override;
    float getTextHeight() const { return textHeight; }
    void setTextHeight(float height) { textHeight = height; }
    bool isMetaDisplay() const { return metaDisplay; }
    bool hasShadowSet() const { return hasShadow; }

    // Multi-line mode: the lines of the multi-line text (or of the short text when that is
    // empty) are drawn one under the other, lineHeight apart. The builder of the label sets
    // both members directly.
    bool multiLine = false;
    float lineHeight = 0.0f;
    // Stores the text the lines come from; the caches follow.
    void setMultiLineText(const std::string& value);
    // Word-wraps the source into the line list for the label's width, measured in the
    // context at the label's font size; only in multi-line mode and only when the list is
    // empty. Paragraphs end at line feeds and carriage returns; a line breaks at a space
    // (dropped) or after one of , - . : ;
    void splitLines(AM_Context& context);
    const std::vector<std::string>& getLines() const { return lines; }

    // The edit menu: the control's entries, then "parentClickThrough", "metaDisplay", the
    // three horizontal alignments and "hasShadow".
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // The label's own edit-menu entries carry this command group in the id's low 16 bits
    // and their item number (1 ... 6) in the high ones.
    static constexpr std::int32_t kOwnEntries = 5;
    enum OwnEntry : std::int32_t
    {
        kEntryParentClickThrough = 1,
        kEntryMetaDisplay = 2,
        kEntryAlignLeft = 3,
        kEntryAlignCenter = 4,
        kEntryAlignRight = 5,
        kEntryHasShadow = 6,
    };

private:
    void textChanged();

    // The text the "Text" port writes into: the short text up to 32 characters, the long
    // buffer above.
    AM_PortText<kShortText> portText;
    std::string truncated;
    std::string multiLineText;
    std::vector<std::string> lines;
    bool userEdit = true;
    bool parentLabel = false;
    bool textLocked = false;
    bool parentHoldsMouse = false;
    bool metaDisplay = false;
    bool hasShadow = false;
    bool clickThrough = false;
    bool fitTextToRect = false;
    std::int32_t truncation = 0; // 0 none, 1 left
    char editDialogName[64] = {};
    float textHeight = 0.0f;
    // Shared with an edit dialog that may answer after the label went.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
