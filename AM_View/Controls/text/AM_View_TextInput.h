#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// One line of editable text (skin type "TextInput"), drawn in the font of its font control
// base and edited in the view manager's in-place field: a press (or a double click in
// double-click mode, or Return) opens the field over the control with the text, and the
// end of the edit (kMsg_TextInputDone, cancelled as its argument) takes the field's text, tells the
// commit hook and sends the text to the text parameter on the "Text" port. A change of the
// parameter replaces the text. An empty text shows the "empty string replace" text in its
// own colour. The text is shortened at the left to the width ("text truncation"), or
// wrapped into the rectangle with "fitTextToRect".
//
// Owners that build text inputs in code install hooks: the commit hook, a hook asked first
// on a right press, a mouse delegate that takes the mouse in double-click mode and a
// Backspace handler. GUI thread only.
class AM_View_TextInput : public AM_ControlClass<AM_View_TextInput, AM_FontControl>,
                          public AM_Layout::ResizeSetable
{
public:
    static constexpr std::int32_t kTextPort = 0;
    static constexpr std::size_t kTextReserve = 256;
    static constexpr std::size_t kReplacementReserve = 64;
    enum ColourSlot : std::int32_t
    {
        kColourBackground = 0,
        kColourBackgroundDisabled = 1,
        kColourText = 2,
        kColourTextDisabled = 3,
        kColourTextNotSet = 4,
        kColourTextNotSetDisabled = 5,
        kColourCursor = 6,
    };

    // (control, text, cancelled) when an edit ends.
    using CommitCallback = std::function<void(AM_View_TextInput&, const std::string&, bool)>;
    // (control, point, buttons) → handled, and the press's answer when handled.
    struct HookResult
    {
        bool handled = false;
        bool value = false;
    };
    using MouseHook = std::function<HookResult(AM_View_TextInput&, const vec2&, std::uint32_t)>;
    // The mouse in double-click mode: the press's answer.
    struct MouseDelegate
    {
        std::function<bool(AM_View_TextInput&, const vec2&, std::uint32_t)> down;
        std::function<void(AM_View_TextInput&, const vec2&)> drag;
        std::function<void(AM_View_TextInput&, const vec2&)> up;
    };
    using BackspaceHandler =
        std::function<void(AM_View_TextInput&, std::int32_t key, std::int32_t character)>;

    AM_View_TextInput(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "TextInput", .width = 64.0f, .height = 12.0f};

    // Replaces the text (the fitted form follows) and redraws; after an edit that asked
    // for it the control becomes the active one.
    void setText(const std::string& value);
    const std::string& getText() const { return text; }
    // What the last draw showed, after fitting; empty while editing.
    const std::string& getShownText() const { return shown; }
    const std::string& getEditBuffer() const { return editBuffer; }
    bool isEditing() const { return editing; }
    void setMaxLength(std::int32_t length) { maxLength = length; }
    void setDoubleClickToEdit(bool on) { doubleClickToEdit = on; }
    void setEmptyReplacement(const std::string& value);
    void setTextTruncation(std::int32_t mode);
    std::int32_t getTextTruncation() const { return textTruncation; }
    bool getFitTextToRect() const { return fitTextToRect; }

    void setCommitCallback(CommitCallback callback) { commitCallback = std::move(callback); }
    void setMouseHook(MouseHook hook) { mouseHook = std::move(hook); }
    void setMouseDelegate(MouseDelegate delegate) { mouseDelegate = std::move(delegate); }
    void setBackspaceHandler(BackspaceHandler handler) { backspaceHandler = std::move(handler); }

    // Opens the in-place field with the first maxLength − 1 characters of the text.
    void startEditing();

    // The fitted forms depend on the font, its size and the width: a change of any of
    // them empties them.
    void setFont(AM_Font* f) override;
    void setFontSize(float size) override;
    void boundsChanged() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool wantsBackspace() const { return static_cast<bool>(backspaceHandler); }
    bool checkKeyFocus() override { return true; }
    void draw(AM_Context& context) override;
    void propertyChanged(const char* name) override;
    void outputControl(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;

private:
    void textReplaced(const char* value);
    void editEnded(bool cancelled);

    std::string text;
    std::string editBuffer;
    std::string fitted;
    char emptyReplacement[kReplacementReserve] = {};
    std::string fittedEmptyReplacement;
    std::string shown;
    bool fitTextToRect = false;
    std::int32_t textTruncation = 1;
    CommitCallback commitCallback;
    MouseHook mouseHook;
    MouseDelegate mouseDelegate;
    BackspaceHandler backspaceHandler;
    bool editing = false;
    bool notifyAfterEdit = false;
    bool doubleClickToEdit = false;
    std::int32_t maxLength = 0;
};
