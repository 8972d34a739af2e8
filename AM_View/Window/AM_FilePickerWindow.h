#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_FilePicker.h"
#include "platform/x11/AM_X11Window.h"

class AM_AGG_Context;
class AM_XcbConnection;

// Our own file and folder picker, a modal window drawn and placed as the dialog windows
// are (same connection of its own, fonts, colours, nested loop). From the top: the folder
// shown, the list of its entries, a line for problems, the typed-path field, the type of
// files listed, OK and Cancel.
//
// Keys: Tab and Shift+Tab go round list, field, OK and Cancel. In the list Up, Down, Page
// Up, Page Down, Home and End move the selection, a letter jumps to the next entry that
// begins with it, Backspace goes up a folder, Return enters a folder or takes a file, and
// "/" or "~" starts a typed path. Selecting an entry puts its name in the field; Return in
// the field or OK confirms the field's text (AM_FilePicker::confirm). Escape and the close
// box cancel. A double click acts like Return in the list. GUI thread only.
class AM_FilePickerWindow final : private AM_X11WindowClient
{
public:
    enum class Part
    {
        List,
        Field,
        OK,
        Cancel,
    };

    // Null with the reason when the window cannot open.
    static std::unique_ptr<AM_FilePickerWindow> open(const AM_FileDialogRequest& request,
                                                     const AM_DialogWindow::Options& options, std::string& error);
    ~AM_FilePickerWindow() override;
    AM_FilePickerWindow(const AM_FilePickerWindow&) = delete;
    AM_FilePickerWindow& operator=(const AM_FilePickerWindow&) = delete;

    // Handles waiting events; false once the connection broke (the picker then cancels).
    bool pump();
    // The nested loop, as AM_DialogWindow::run: until the picker closes, calling tick every
    // periodMs while keepRunning answers true. Answers the path chosen, if any.
    std::optional<std::filesystem::path> run(const std::function<void()>& tick, std::int32_t periodMs,
                                             const std::function<bool()>& keepRunning = {});

    bool isDone() const { return done; }
    const std::optional<std::filesystem::path>& result() const { return chosen; }
    const std::string& title() const { return titleText; }

    const AM_FilePicker& picker() const { return model; }
    // The selected entry; entries().size() for none.
    std::size_t selectedIndex() const { return selected; }
    std::size_t firstVisibleRow() const { return firstRow; }
    const std::string& fieldText() const { return field; }
    Part focusedPart() const { return focus; }

    // Where a part or a row of the list lies in the window, in pixels; false for a row
    // out of view.
    void partRect(Part part, std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const;
    bool rowRect(std::size_t index, std::int32_t& x, std::int32_t& y, std::int32_t& width,
                 std::int32_t& height) const;
    // The list's scroll bar: its track and the thumb in it (false when all entries are in
    // view and there is no thumb). Dragging the thumb scrolls; a press in the track above or
    // below it moves a page that way.
    void scrollTrackRect(float& x, float& y, float& width, float& height) const;
    bool scrollThumbRect(float& x, float& y, float& width, float& height) const;

    AM_X11Window& window() { return *x11; }
    AM_XcbConnection& connection() { return *display; }
    const std::uint32_t* pixels() const;
    std::int32_t width() const;
    std::int32_t height() const;
    std::int32_t rootX() const { return placedX; }
    std::int32_t rootY() const { return placedY; }

    static constexpr std::int32_t kWidth = 560;
    static constexpr std::int32_t kHeight = 420;
    static constexpr std::uint32_t kProblemColour = 0xb01818ffu;

private:
    AM_FilePickerWindow(const AM_FileDialogRequest& request, const AM_DialogWindow::Options& options);
    void windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers) override;
    void windowMotion(float x, float y, std::uint32_t modifiers, bool buttonHeld) override;
    void windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t modifiers) override;
    void windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers) override;
    void windowClose() override;

    std::size_t visibleRows() const;
    void select(std::size_t index);
    void scrollToSelection();
    std::size_t lastFirstRow() const;
    bool scrollBarPress(float x, float y);
    void afterStep(AM_FilePicker::Step step);
    void confirmField();
    void listKey(std::int32_t virtualKey, std::uint32_t character);
    void fieldKey(std::int32_t virtualKey, std::uint32_t character);
    void finish(std::optional<std::filesystem::path> answer);
    bool hit(Part part, float x, float y) const;
    void draw();
    void drawList();
    void drawField();
    void drawButton(Part part, const char* label);

    AM_DialogWindow::Options options;
    AM_FilePicker model;
    std::string titleText;
    std::unique_ptr<AM_XcbConnection> display;
    std::unique_ptr<AM_X11Window> x11;
    std::unique_ptr<AM_AGG_Context> context;
    std::size_t selected = 0;
    std::size_t firstRow = 0;
    std::string field;
    std::size_t caret = 0;
    bool fieldSelected = false;
    Part focus = Part::List;
    std::optional<Part> pressed;
    // While the thumb is dragged: the pointer's distance below the thumb's top.
    std::optional<float> thumbGrab;
    std::size_t lastClickRow = 0;
    std::chrono::steady_clock::time_point lastClick{};
    std::optional<std::filesystem::path> chosen;
    std::int32_t placedX = 0, placedY = 0;
    bool done = false;
};
