#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/objects/AM_DialogTemplate.h"
#include "platform/x11/AM_X11Window.h"

class AM_AGG_Context;
class AM_XcbConnection;

// A dialog template run as a modal window of ours: the items the template holds (labels,
// push buttons, check boxes, one- and multi-line text inputs, scrollable texts) drawn by
// the software renderer in a top-level window transient for the editor's, centred on the
// editor. It behaves as a dialog manager's dialog does:
// - Tab and Shift+Tab move the focus through the tab stops (the records' tab indices
//   first, then the rest in template order); a text input the focus enters is selected
//   whole, so typing replaces it.
// - Return presses the focused push button, otherwise the default one (in a multi-line
//   input Shift+Return or Control+Return starts a new line); Escape and the close box
//   close with Cancel.
// - Space presses the focused button or flips the focused check box; clicks do the same.
// - A text input with a length limit n takes at most n characters; the results cut its
//   text to n - 1 bytes at a whole character.
// Commands follow the identifiers: OK (1) closes only when the template named a control
// OK, Cancel (2) always closes, a button closes with its own identifier, a check box only
// flips.
//
// The window has an X connection of its own (as menus do), so the editor's connection
// keeps its events. GUI thread only.
class AM_DialogWindow final : private AM_X11WindowClient
{
public:
    // The sign a message box shows left of its message, drawn by us.
    enum class Icon
    {
        None,
        Warning, // a yellow triangle with "!"
        Error,   // a red disc with a white cross
    };
    static constexpr std::int32_t kIconSize = 32;

    struct Options
    {
        std::string display; // empty: $DISPLAY
        // The editor's top-level window, which the dialog stays above; 0: none.
        std::uint32_t transientFor = 0;
        // The rectangle, in root coordinates, the dialog is centred in; an empty one: the
        // screen.
        std::int32_t areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
        float fontSize = 12.0f;
        // The icon and its top left corner in the window, in pixels (kIconSize square).
        Icon icon = Icon::None;
        std::int32_t iconX = 0, iconY = 0;
    };

    // Where a window of that size opens: centred in the options' area (the screen when it is empty), kept on the
    // screen.
    static void placeCentred(const Options& options, const AM_XcbConnection& display, std::int32_t width,
                             std::int32_t height, std::int32_t& x, std::int32_t& y);
    // The nested loop of a modal window of ours on its own connection: waits for events up to the next tick and
    // hands them to `pump` (false once the connection broke), calls `tick` every periodMs while `finished`
    // answers false, and ends through `cancel` once `keepRunning` answers false.
    static void runNestedLoop(AM_XcbConnection& display, std::int32_t periodMs, const std::function<void()>& tick,
                              const std::function<bool()>& keepRunning, const std::function<bool()>& finished,
                              const std::function<void()>& cancel, const std::function<bool()>& pump);

    // Null with the reason when the template cannot be read or the window cannot open.
    static std::unique_ptr<AM_DialogWindow> open(const AM_DialogTemplate::Builder& dialog, const Options& options,
                                                 std::string& error);
    ~AM_DialogWindow() override;
    AM_DialogWindow(const AM_DialogWindow&) = delete;
    AM_DialogWindow& operator=(const AM_DialogWindow&) = delete;

    // Handles waiting events; false once the connection broke (the dialog then closed
    // with Cancel).
    bool pump();
    // The nested loop: pumps until the dialog closes, calling tick every periodMs (the
    // editor timer goes on while the dialog is open), and while keepRunning answers true
    // (false: the dialog was replaced; it ends as Cancel). Answers the closing identifier.
    std::int32_t run(const std::function<void()>& tick, std::int32_t periodMs,
                     const std::function<bool()>& keepRunning = {});
    // A command as the dialog manager hands it on (a button's identifier, 1 for Return
    // without a default button, 2 for Escape).
    void command(std::int32_t identifier);
    // Ends the dialog with that identifier, collecting the results first.
    void close(std::int32_t identifier);

    bool isDone() const { return done; }
    std::int32_t closingIdentifier() const { return closedWith; }
    // The name the template gave the closing control ("Cancel" for none).
    std::string closingName() const;
    // The inputs' texts (cut to their limits) and the check boxes' states, by result key,
    // as they were when the dialog closed.
    const std::map<std::string, std::string>& results() const { return collected; }

    // The live contents of a control.
    std::string textOf(std::int32_t identifier) const;
    bool isChecked(std::int32_t identifier) const;
    // A check box's state before the user changes it.
    void setChecked(std::int32_t identifier, bool checked);
    // The control with the focus; 0 for none.
    std::int32_t focusedIdentifier() const;
    // Where a control lies in the window, in pixels; false for an unknown identifier.
    bool controlRect(std::int32_t identifier, std::int32_t& x, std::int32_t& y, std::int32_t& width,
                     std::int32_t& height) const;
    const std::string& title() const { return titleText; }
    std::int32_t rootX() const { return placedX; }
    std::int32_t rootY() const { return placedY; }

    AM_X11Window& window() { return *x11; }
    AM_XcbConnection& connection() { return *display; }
    // The pixels as drawn last (premultiplied BGRA, rows of width() words).
    const std::uint32_t* pixels() const;
    std::int32_t width() const;
    std::int32_t height() const;

    static constexpr std::uint32_t kBackgroundColour = 0xf0f0f0ffu;
    static constexpr std::uint32_t kTextColour = 0x101010ffu;
    static constexpr std::uint32_t kFocusColour = 0x3d7fd6ffu;
    static constexpr std::uint32_t kInputColour = 0xffffffffu;

private:
    enum class Kind
    {
        Label,
        Button,
        CheckBox,
        TextInput,
        MultilineTextInput,
        ScrollableText,
    };
    struct Control
    {
        Kind kind = Kind::Label;
        std::int32_t identifier = 0;
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        std::string text;
        bool isDefault = false;
        bool tabStop = false;
        bool checked = false;
        bool allSelected = false;
        std::size_t caret = 0;
        std::int32_t limit = 0; // characters a text input takes; 0: no limit
        std::int32_t firstLine = 0;
    };

    explicit AM_DialogWindow(const AM_DialogTemplate::Builder& dialog, const Options& options);
    void windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers) override;
    void windowMotion(float, float, std::uint32_t, bool) override {}
    void windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t modifiers) override;
    void windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers) override;
    void windowClose() override;

    bool build(const AM_DialogTemplate::TemplateView& view, std::string& error);
    Control* find(std::int32_t identifier);
    const Control* find(std::int32_t identifier) const;
    Control* focused();
    Control* controlAt(float x, float y);
    void setFocus(std::size_t index, bool selectAll);
    void moveFocus(bool backwards);
    void activate(Control& control);
    void editKey(Control& control, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers);
    std::vector<std::string> linesOf(const Control& control) const;
    void draw();
    void drawIcon();
    void drawControl(Control& control, bool hasFocus);

    AM_DialogTemplate::Builder dialog;
    Options options;
    std::string titleText;
    std::unique_ptr<AM_XcbConnection> display;
    std::unique_ptr<AM_X11Window> x11;
    std::unique_ptr<AM_AGG_Context> context;
    std::vector<Control> controls;
    std::vector<std::size_t> tabStops; // indices into controls, in tab order
    std::size_t focus = 0;             // index into controls; controls.size(): none
    std::size_t pressed = 0;           // the button held down; controls.size(): none
    std::map<std::string, std::string> collected;
    std::int32_t placedX = 0, placedY = 0;
    std::int32_t closedWith = -1;
    bool done = false;
};
