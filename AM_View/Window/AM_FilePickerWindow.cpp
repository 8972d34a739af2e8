/*
 * Drives a modal open-file or select-folder window. Events come in through pump or the nested loop
 * of run, and the window callbacks turn them into changes of selection, scroll position, field
 * text or focus, after which the whole window is drawn again. Opening an entry or confirming the
 * field goes to the model, and afterStep turns its answer into a closed picker, a fresh list or no
 * change. Every way of closing ends in finish, which keeps the first answer and sets done;
 * handlers return early once done is set. Painting and hit-testing share partRect, so what is
 * drawn and what can be clicked stay aligned.
 */
#include "AM_View/Window/AM_FilePickerWindow.h"

#include <algorithm>
#include <cmath>
#include <poll.h>
#include <xcb/xcb.h>

#include "AM_View/Window/AM_WindowKeys.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "platform/x11/AM_XcbConnection.h"

using namespace AM_WindowKeys;

namespace
{

// The layout, in pixels of the fixed-size window.
constexpr std::int32_t kMargin = 12;
// The vertical positions are chained: list 36 to 324, problem line from 328, field 350 to 374,
// buttons 382 to 408. With the 12 pixel margin that fills kHeight, 420, exactly, so a change to
// one height here needs a matching change of kHeight.
constexpr std::int32_t kFolderLineY = 12;
constexpr std::int32_t kLineHeight = 20;
constexpr std::int32_t kListY = 36;
constexpr std::int32_t kRowHeight = 18;
// Sixteen row heights make 288 pixels, but the frame takes one pixel at the top and one at the
// bottom, so only 15 whole rows fit; visibleRows() gives the number to use for scrolling.
constexpr std::int32_t kListHeight = 16 * kRowHeight;
constexpr std::int32_t kProblemY = kListY + kListHeight + 4;
constexpr std::int32_t kFieldY = kProblemY + 22;
constexpr std::int32_t kFieldX = 96;
constexpr std::int32_t kFieldHeight = 24;
constexpr std::int32_t kButtonY = kFieldY + kFieldHeight + 8;
constexpr std::int32_t kButtonWidth = 80;
constexpr std::int32_t kButtonHeight = 26;
constexpr std::int32_t kScrollBarWidth = 12;
constexpr float kInset = 4.0f;
constexpr auto kDoubleClick = std::chrono::milliseconds(500);

constexpr std::uint32_t kFolderColour = 0xd9a53cffu;
constexpr std::uint32_t kFrameColour = 0x7a7a7affu;
// Fills the selected row while the focus is outside the list, so the selection stays visible
// without looking like the place where keys go.
constexpr std::uint32_t kMutedSelection = 0xcfd8e6ffu;

AM_Rect rectOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
}

// Gives the lower-cased first byte of a name, or an empty string for an empty name. The cast to
// unsigned char matters because std::tolower is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string lowerFirst(const std::string& name)
{
    return name.empty() ? std::string() : std::string(1, static_cast<char>(std::tolower(
                                                            static_cast<unsigned char>(name.front()))));
}
} // namespace

AM_FilePickerWindow::AM_FilePickerWindow(const AM_FileDialogRequest& request, const AM_DialogWindow::Options& o)
    : options(o), model(request), context(std::make_unique<AM_AGG_Context>())
{
    titleText = !request.title.empty() ? request.title : request.pickFolders ? "Select Folder" : "Open";
    // An index equal to the number of entries means that nothing is selected, so the window starts
    // without a selection.
    selected = model.entries().size();
}

// Defined here, where AM_XcbConnection and AM_AGG_Context are complete types; the header only
// declares them, and unique_ptr needs the full type to delete. The order goes from dependent to
// owner: the context holds the connection and window id, the window was made on the connection, so
// the connection goes last.
AM_FilePickerWindow::~AM_FilePickerWindow()
{
    context.reset();
    x11.reset();
    display.reset();
}

std::unique_ptr<AM_FilePickerWindow> AM_FilePickerWindow::open(const AM_FileDialogRequest& request,
                                                               const AM_DialogWindow::Options& options,
                                                               std::string& error)
{
    // The constructor is private, so std::make_unique cannot reach it. An early return below
    // destroys the half-built picker; its destructor copes, since resetting an empty unique_ptr
    // does nothing.
    std::unique_ptr<AM_FilePickerWindow> self(new AM_FilePickerWindow(request, options));
    self->display = AM_XcbConnection::open(options.display.empty() ? nullptr : options.display.c_str(), error);
    if (!self->display) return nullptr;
    // Centred on the editor, kept on the screen, as the dialogs are.
    AM_DialogWindow::placeCentred(options, *self->display, kWidth, kHeight, self->placedX, self->placedY);
    // The picker passes itself as the client that receives the window's events, so it must stay at
    // this address while the window exists; copying is deleted in the class.
    self->x11 = AM_X11Window::createDialog(*self->display, options.transientFor, self->placedX, self->placedY,
                                           kWidth, kHeight, self->titleText, *self, error);
    if (!self->x11) return nullptr;
    // The context needs the connection and window id before the first draw, which ends by
    // presenting the pixels.
    self->context->setOwnWindow(self->display.get(), self->x11->id());
    self->draw();
    return self;
}

bool AM_FilePickerWindow::pump()
{
    // A picker that has already closed answers true without reading events, so false is kept for a
    // broken connection.
    if (done) return true;
    if (!x11->pump())
    {
        finish(std::nullopt);
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> AM_FilePickerWindow::run(const std::function<void()>& tick,
                                                              std::int32_t periodMs,
                                                              const std::function<bool()>& keepRunning)
{
    // The loop learns through the first lambda that the picker is done, cancels through the second
    // and handles events through the third. The answer is read only after the loop returns and is
    // empty after a cancel.
    AM_DialogWindow::runNestedLoop(
        *display, periodMs, tick, keepRunning, [this] { return done; }, [this] { finish(std::nullopt); },
        [this] { return pump(); });
    return chosen;
}

void AM_FilePickerWindow::finish(std::optional<std::filesystem::path> answer)
{
    // The first answer wins: a close or a lost connection that arrives after a path was chosen
    // cannot replace it with a cancel.
    if (done) return;
    chosen = std::move(answer);
    done = true;
}

const std::uint32_t* AM_FilePickerWindow::pixels() const
{
    return context->getPixels();
}

std::int32_t AM_FilePickerWindow::width() const
{
    return x11->width();
}

std::int32_t AM_FilePickerWindow::height() const
{
    return x11->height();
}

// The single source of the layout for drawing, hit-testing and outside callers. The two buttons
// are placed from the right edge: Cancel starts at 560 - 12 - 80 = 468 and OK at 560 - 12 - 160 -
// 8 = 380, leaving a gap of 8 between them.
void AM_FilePickerWindow::partRect(Part part, std::int32_t& x, std::int32_t& y, std::int32_t& w,
                                   std::int32_t& h) const
{
    switch (part)
    {
    case Part::List:
        x = kMargin, y = kListY, w = kWidth - 2 * kMargin, h = kListHeight;
        return;
    case Part::Field:
        x = kFieldX, y = kFieldY, w = kWidth - kMargin - kFieldX, h = kFieldHeight;
        return;
    case Part::OK:
        x = kWidth - kMargin - 2 * kButtonWidth - 8, y = kButtonY, w = kButtonWidth, h = kButtonHeight;
        return;
    case Part::Cancel:
        x = kWidth - kMargin - kButtonWidth, y = kButtonY, w = kButtonWidth, h = kButtonHeight;
        return;
    }
}

bool AM_FilePickerWindow::rowRect(std::size_t index, std::int32_t& x, std::int32_t& y, std::int32_t& w,
                                  std::int32_t& h) const
{
    // When the row is out of view the outputs are left untouched, so callers must check the result
    // or pass an index they know is visible. The test against firstRow comes first and keeps the
    // unsigned subtraction below from wrapping.
    if (index < firstRow || index >= firstRow + visibleRows() || index >= model.entries().size()) return false;
    partRect(Part::List, x, y, w, h);
    y += 1 + static_cast<std::int32_t>(index - firstRow) * kRowHeight;
    x += 1;
    // Leaves out the frame on both sides and the scroll bar: 536 - 2 - 12 = 522 pixels, so a
    // selected row's fill ends where the track begins.
    w -= 2 + kScrollBarWidth;
    h = kRowHeight;
    return true;
}

void AM_FilePickerWindow::scrollTrackRect(float& x, float& y, float& w, float& h) const
{
    std::int32_t lx = 0, ly = 0, lw = 0, lh = 0;
    partRect(Part::List, lx, ly, lw, lh);
    x = static_cast<float>(lx + lw - kScrollBarWidth - 1);
    y = static_cast<float>(ly + 1);
    w = static_cast<float>(kScrollBarWidth);
    h = static_cast<float>(lh - 2);
}

bool AM_FilePickerWindow::scrollThumbRect(float& x, float& y, float& w, float& h) const
{
    float tx = 0, ty = 0, tw = 0, th = 0;
    scrollTrackRect(tx, ty, tw, th);
    const std::size_t count = model.entries().size();
    // With everything in view there is no thumb, and the outputs stay as they were. This also
    // keeps a count of zero away from the divisions below.
    if (count <= visibleRows()) return false;
    const auto total = static_cast<float>(count);
    x = tx + 2.0f;
    // The thumb's top and height are the shares of the entries above the view and in it. With 60
    // entries, 15 in view and firstRow 30 on the 286 pixel track, the top lies 143 pixels down and
    // the height is 71.5. The minimum of 8 keeps the thumb easy to grab in a long list.
    y = ty + static_cast<float>(firstRow) / total * th;
    w = tw - 4.0f;
    h = std::max(8.0f, static_cast<float>(visibleRows()) / total * th);
    return true;
}

std::size_t AM_FilePickerWindow::lastFirstRow() const
{
    const std::size_t count = model.entries().size();
    // The largest firstRow that still fills the view: 40 entries give 25, and 10 entries give 0.
    // The comparison guards the unsigned subtraction, which would otherwise wrap to a huge row.
    return count > visibleRows() ? count - visibleRows() : 0;
}

// True means the press was on the bar and must not select a row, even when there is nothing to
// scroll. Paging moves by a full view of 15 rows and stops at either end; a press on the thumb
// only records where it was grabbed, and windowMotion does the scrolling. The caller redraws.
bool AM_FilePickerWindow::scrollBarPress(float px, float py)
{
    float tx = 0, ty = 0, tw = 0, th = 0;
    scrollTrackRect(tx, ty, tw, th);
    if (px < tx || px >= tx + tw || py < ty || py >= ty + th) return false;
    float x = 0, y = 0, w = 0, h = 0;
    if (!scrollThumbRect(x, y, w, h)) return true; // nothing to scroll
    if (py < y)
        firstRow = firstRow > visibleRows() ? firstRow - visibleRows() : 0;
    else if (py >= y + h)
        firstRow = std::min(lastFirstRow(), firstRow + visibleRows());
    else
        thumbGrab = py - y;
    return true;
}

void AM_FilePickerWindow::windowMotion(float, float y, std::uint32_t, bool buttonHeld)
{
    if (done || !thumbGrab) return;
    // The button can be up without a release having been seen here, so a motion without it also
    // ends the drag.
    if (!buttonHeld)
    {
        thumbGrab.reset();
        return;
    }
    float tx = 0, ty = 0, tw = 0, th = 0;
    scrollTrackRect(tx, ty, tw, th);
    const auto total = static_cast<float>(model.entries().size());
    // Subtracting the grab distance keeps the same point of the thumb under the pointer. The clamp
    // to zero must come before the conversion below, since converting a negative float to an
    // unsigned type is undefined.
    const float top = std::max(0.0f, y - *thumbGrab - ty);
    // Reverses the formula of scrollThumbRect and rounds to the nearest row: with 60 entries on a
    // 286 pixel track, a top of 145 gives 30.4 and so row 30.
    const auto row = static_cast<std::size_t>(top / th * total + 0.5f);
    const std::size_t next = std::min(lastFirstRow(), row);
    // Many motions stay within the same row; leaving here spares a full redraw for each of them.
    if (next == firstRow) return;
    firstRow = next;
    draw();
}

bool AM_FilePickerWindow::hit(Part part, float px, float py) const
{
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    partRect(part, x, y, w, h);
    // The left and top edges belong to the part, the right and bottom ones do not, which matches
    // the pixels that a rectangle of this size covers.
    return px >= static_cast<float>(x) && py >= static_cast<float>(y) && px < static_cast<float>(x + w) &&
           py < static_cast<float>(y + h);
}

std::size_t AM_FilePickerWindow::visibleRows() const
{
    return static_cast<std::size_t>((kListHeight - 2) / kRowHeight);
}

void AM_FilePickerWindow::select(std::size_t index)
{
    const auto& entries = model.entries();
    if (entries.empty()) return;
    // Indexes past the end are clamped to the last entry, so callers such as Down and Page Down
    // can add without checking. On an empty list nothing changes, not even the field.
    selected = std::min(index, entries.size() - 1);
    // The field follows the selection, so that OK takes what is selected; ".." is only a
    // way up and leaves the field empty.
    field = entries[selected].parent ? std::string() : entries[selected].name;
    // The caret is a byte offset into the UTF-8 field text, not a count of characters, and must
    // stay on a character boundary.
    caret = field.size();
    fieldSelected = false;
    scrollToSelection();
}

void AM_FilePickerWindow::scrollToSelection()
{
    if (selected >= model.entries().size()) return;
    // Scrolls only as far as needed. With 15 rows in view from row 0, selecting entry 20 sets
    // firstRow to 6, which makes it the bottom row; selecting one above the view makes it the top
    // row.
    if (selected < firstRow) firstRow = selected;
    if (selected >= firstRow + visibleRows()) firstRow = selected + 1 - visibleRows();
}

// Applies the model's answer to the window's own state but does not draw. Callers must check done
// afterwards, because a chosen path closes the picker.
void AM_FilePickerWindow::afterStep(AM_FilePicker::Step step)
{
    switch (step)
    {
    case AM_FilePicker::Step::Chosen:
        finish(model.chosen());
        return;
    case AM_FilePicker::Step::Entered:
        // The model already holds the new folder's entries here, so its new size is the mark for
        // no selection. Keeping the old index would point at an unrelated entry, and the old field
        // text would name something from the previous folder.
        selected = model.entries().size();
        firstRow = 0;
        field.clear();
        caret = 0;
        fieldSelected = false;
        break;
    // The field is kept as typed, so the user can correct it instead of starting again.
    case AM_FilePicker::Step::Stayed:
        break;
    }
}

void AM_FilePickerWindow::confirmField()
{
    afterStep(model.confirm(field));
}

void AM_FilePickerWindow::listKey(std::int32_t virtualKey, std::uint32_t character)
{
    const std::size_t count = model.entries().size();
    // One less than a full view, 14 rows, so a page step keeps one row of the earlier view for
    // orientation.
    const std::size_t page = visibleRows() - 1;
    const bool none = selected >= count;
    switch (virtualKey)
    {
    case kKeyUp:
        // Without a selection Up and Down both begin at the first entry. Testing for 0 stops the
        // unsigned index from wrapping below the top.
        select(none || selected == 0 ? 0 : selected - 1);
        return;
    case kKeyDown:
        select(none ? 0 : selected + 1);
        return;
    case kKeyPageUp:
        select(none || selected < page ? 0 : selected - page);
        return;
    case kKeyPageDown:
        select(none ? page : selected + page);
        return;
    case kKeyHome:
        select(0);
        return;
    case kKeyEnd:
        select(count == 0 ? 0 : count - 1);
        return;
    case kKeyBackspace:
        // Going up works by activating the parent entry, which is expected at index 0; where the
        // first entry is not a parent, the key does nothing.
        if (!model.entries().empty() && model.entries().front().parent) afterStep(model.activate(0));
        return;
    case kKeyReturn:
        // With nothing selected, Return falls back to the field's text, so a path can still be
        // confirmed while the list has the focus.
        if (none)
            confirmField();
        else
            afterStep(model.activate(selected));
        return;
    default:
        break;
    }
    if (character == '/' || character == '~')
    {
        // A path typed in the list goes to the field.
        focus = Part::Field;
        field = AM_STD::encodeUtf8Char(character);
        caret = field.size();
        fieldSelected = false;
        return;
    }
    // Leaves out control characters and Space, and an empty list, for which the modulo below would
    // divide by zero.
    if (character <= 0x20 || character == 0x7F || count == 0) return;
    // Type-ahead by the first letter, going round from the entry after the selected one.
    const std::string wanted = lowerFirst(AM_STD::encodeUtf8Char(character));
    for (std::size_t step = 1; step <= count; ++step)
    {
        // With 5 entries and entry 3 selected the search visits 4, 0, 1, 2 and then 3 itself, so
        // repeated presses cycle through the matches. Without a selection it starts from count -
        // 1, which makes entry 0 the first one tried.
        const std::size_t at = ((none ? count - 1 : selected) + step) % count;
        const auto& entry = model.entries()[at];
        if (!entry.parent && lowerFirst(entry.name) == wanted)
        {
            select(at);
            return;
        }
    }
}

// Edits the field around the byte offset in caret. While fieldSelected is set the whole text
// counts as selected: deleting clears it, typing replaces it, and Left or Right drops the
// selection at its start or end.
void AM_FilePickerWindow::fieldKey(std::int32_t virtualKey, std::uint32_t character)
{
    switch (virtualKey)
    {
    case kKeyBackspace:
    case kKeyDelete:
        if (fieldSelected)
        {
            field.clear();
            caret = 0;
        }
        else if (virtualKey == kKeyBackspace)
        {
            const std::size_t from = AM_STD::previousUtf8Character(field, caret);
            // Removes a whole character, not a byte: with "é" taking two bytes after "a", the
            // caret at 3 moves to 1 and two bytes go.
            field.erase(from, caret - from);
            caret = from;
        }
        else
            field.erase(caret, AM_STD::nextUtf8Character(field, caret) - caret);
        fieldSelected = false;
        return;
    case kKeyLeft:
        caret = fieldSelected ? 0 : AM_STD::previousUtf8Character(field, caret);
        fieldSelected = false;
        return;
    case kKeyRight:
        caret = fieldSelected ? field.size() : AM_STD::nextUtf8Character(field, caret);
        fieldSelected = false;
        return;
    case kKeyHome:
    case kKeyEnd:
        caret = virtualKey == kKeyHome ? 0 : field.size();
        fieldSelected = false;
        return;
    case kKeyUp:
    case kKeyDown:
        // The arrows still walk the list, as in the pickers users know.
        listKey(virtualKey, 0);
        return;
    default:
        break;
    }
    // Unlike the list, the field accepts Space (0x20), which can be part of a file name.
    if (character < 0x20 || character == 0x7F) return;
    const std::string bytes = AM_STD::encodeUtf8Char(character);
    if (bytes.empty()) return;
    if (fieldSelected)
    {
        field.clear();
        caret = 0;
        fieldSelected = false;
    }
    field.insert(caret, bytes);
    // Advances by the encoded length, which can be more than one byte, so the caret stays on a
    // character boundary.
    caret += bytes.size();
}

// Sends each key press to the focused part and redraws once at the end. Key releases, and anything
// after the picker is done, are ignored.
void AM_FilePickerWindow::windowKey(bool down, std::int32_t virtualKey, std::uint32_t character,
                                    std::uint32_t modifiers)
{
    if (!down || done) return;
    switch (virtualKey)
    {
    case kKeyTab:
    {
        if (modifiers & kControl) return;
        static constexpr Part order[] = {Part::List, Part::Field, Part::OK, Part::Cancel};
        const auto at = static_cast<std::size_t>(std::find(std::begin(order), std::end(order), focus) - order);
        // Adding 3 modulo 4 steps one back without going below zero: from List, at 0, Shift+Tab
        // gives 3, which is Cancel.
        focus = order[(modifiers & kShift) ? (at + 3) % 4 : (at + 1) % 4];
        // Arriving by Tab selects the whole text, so typing replaces it. An empty field is not
        // marked as selected, since drawField hides the caret while the mark is set.
        fieldSelected = focus == Part::Field && !field.empty();
        caret = field.size();
        break;
    }
    case kKeyEscape:
        finish(std::nullopt);
        return;
    // Return on Cancel cancels and in the list opens the selection; from the field or from OK it
    // confirms the text.
    case kKeyReturn:
        if (focus == Part::Cancel)
            finish(std::nullopt);
        else if (focus == Part::List)
            listKey(virtualKey, character);
        else
            confirmField();
        // The picker may have just closed, in which case there is nothing left to draw.
        if (done) return;
        break;
    case ' ':
        if (focus == Part::OK || focus == Part::Cancel)
        {
            if (focus == Part::OK)
                confirmField();
            else
                finish(std::nullopt);
            if (done) return;
            break;
        }
        // Space presses a button only when one has the focus; in the list or the field it is
        // handled like any other key.
        [[fallthrough]];
    default:
        if (focus == Part::List)
            listKey(virtualKey, character);
        else if (focus == Part::Field)
            fieldKey(virtualKey, character);
        if (done) return;
        break;
    }
    draw();
}

// Only button 1 is handled. A press moves the focus and acts on the list at once, while OK and
// Cancel wait for the release.
void AM_FilePickerWindow::windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t)
{
    if (done || button != 1) return;
    std::optional<Part> part;
    for (const Part p : {Part::List, Part::Field, Part::OK, Part::Cancel})
        if (hit(p, x, y)) part = p;
    if (down)
    {
        // Remembered for the release and also used by drawButton to show the pressed colour.
        pressed = part;
        if (!part)
            return;
        if (*part == Part::List && scrollBarPress(x, y))
        {
            focus = Part::List;
            // The press belonged to the scroll bar, so it must not be taken for the start of a
            // click on the list.
            pressed.reset();
        }
        else if (*part == Part::List)
        {
            focus = Part::List;
            // The row is counted from inside the frame, whose top pixel is at kListY. A press at y
            // = 73 gives 73 - 36 - 1 = 36, so row 2 of the view; the clamp keeps the frame line
            // itself in row 0.
            const auto row = static_cast<std::size_t>(std::max(0.0f, y - static_cast<float>(kListY) - 1.0f)) /
                             static_cast<std::size_t>(kRowHeight);
            const std::size_t index = firstRow + row;
            if (index < model.entries().size())
            {
                const auto now = std::chrono::steady_clock::now();
                // Must be worked out before select and the two assignments below overwrite the
                // earlier click. Requiring the row to be still selected means that moving the
                // selection by key between two clicks, or entering a folder, breaks the pair.
                const bool again = index == lastClickRow && selected == index && now - lastClick < kDoubleClick;
                select(index);
                lastClickRow = index;
                lastClick = now;
                if (again)
                {
                    // Clearing the time stops a third quick click from pairing with the second and
                    // opening an entry in the folder just entered.
                    lastClick = {};
                    afterStep(model.activate(index));
                    if (done) return;
                }
            }
        }
        else
        {
            focus = *part;
            if (*part == Part::Field)
            {
                fieldSelected = false;
                caret = field.size();
            }
        }
        draw();
        return;
    }
    // Any release of button 1 ends a thumb drag, wherever the pointer is by then.
    thumbGrab.reset();
    const std::optional<Part> was = pressed;
    pressed.reset();
    // A button counts where it was released on the one the press began on.
    if (part && was == part)
    {
        if (*part == Part::OK) confirmField();
        else if (*part == Part::Cancel)
            finish(std::nullopt);
    }
    // Redraws even when no button was triggered, to remove the pressed colour and the darker
    // thumb.
    if (!done) draw();
}

void AM_FilePickerWindow::windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t)
{
    if (horizontal || done || !hit(Part::List, x, y)) return;
    const std::size_t last = lastFirstRow();
    // A positive delta scrolls towards the top, by three rows a step whatever its size. The test
    // avoids unsigned wrap: from row 2 the view goes to 0. The selection stays where it is and may
    // leave the view.
    if (delta > 0)
        firstRow = firstRow > 3 ? firstRow - 3 : 0;
    else
        firstRow = std::min(last, firstRow + 3);
    draw();
}

void AM_FilePickerWindow::windowClose()
{
    finish(std::nullopt);
}

void AM_FilePickerWindow::windowPaint(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    // The context still holds the last drawing, so an exposed area only needs presenting again;
    // the whole window is sent, whatever part was asked for.
    context->presentRect(rectOf(0, 0, x11->width(), x11->height()), true);
}

void AM_FilePickerWindow::drawList()
{
    AM_AGG_Context& g = *context;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    partRect(Part::List, x, y, w, h);
    const AM_Rect box = rectOf(x, y, w, h);
    g.setColourRGBA32(AM_DialogWindow::kInputColour);
    g.fillRect(box);
    g.setColourRGBA32(focus == Part::List ? AM_DialogWindow::kFocusColour : kFrameColour);
    g.frameRect(box);
    g.pushClip();
    // Keeps long names and the last row inside the frame; the matching popClip comes before the
    // scroll bar is drawn.
    g.intersectClip({box.x + 1.0f, box.y + 1.0f, box.width - 2.0f, box.height - 2.0f});
    const auto& entries = model.entries();
    for (std::size_t i = firstRow; i < entries.size() && i < firstRow + visibleRows(); ++i)
    {
        std::int32_t rx = 0, ry = 0, rw = 0, rh = 0;
        // The result can be ignored, because the loop only visits indexes that rowRect accepts.
        rowRect(i, rx, ry, rw, rh);
        const AM_Rect row = rectOf(rx, ry, rw, rh);
        const bool isSelected = i == selected;
        if (isSelected)
        {
            g.setColourRGBA32(focus == Part::List ? AM_DialogWindow::kFocusColour : kMutedSelection);
            g.fillRect(row);
        }
        // A small glyph tells folders from files.
        const float gx = row.x + 4.0f;
        const float gy = row.y + 3.0f;
        if (entries[i].folder)
        {
            g.setColourRGBA32(kFolderColour);
            g.fillRect({gx, gy, 6.0f, 3.0f});
            g.fillRect({gx, gy + 2.0f, 14.0f, 10.0f});
        }
        else
        {
            g.setColourRGBA32(0xffffffffu);
            g.fillRect({gx + 2.0f, gy, 10.0f, 12.0f});
            g.setColourRGBA32(kFrameColour);
            g.frameRect({gx + 2.0f, gy, 10.0f, 12.0f});
            g.fillRect({gx + 4.0f, gy + 4.0f, 6.0f, 1.0f});
            g.fillRect({gx + 4.0f, gy + 7.0f, 6.0f, 1.0f});
        }
        g.setColourRGBA32(isSelected && focus == Part::List ? 0xffffffffu : AM_DialogWindow::kTextColour);
        // Starts 24 pixels in to clear the glyph and leaves 4 free at the right, hence 28 less in
        // width.
        const AM_Rect text{row.x + 24.0f, row.y, row.width - 28.0f, row.height};
        g.drawText(entries[i].name.c_str(), text, 0, 1);
    }
    g.popClip();
    // The bar shows which part of the entries is in view.
    AM_Rect track;
    scrollTrackRect(track.x, track.y, track.width, track.height);
    g.setColourRGBA32(0xe4e4e4ffu);
    g.fillRect(track);
    AM_Rect thumb;
    if (scrollThumbRect(thumb.x, thumb.y, thumb.width, thumb.height))
    {
        g.setColourRGBA32(thumbGrab ? 0x808080ffu : 0xa0a0a0ffu);
        g.fillRect(thumb);
    }
}

void AM_FilePickerWindow::drawField()
{
    AM_AGG_Context& g = *context;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    partRect(Part::Field, x, y, w, h);
    const AM_Rect box = rectOf(x, y, w, h);
    const bool hasFocus = focus == Part::Field;
    g.setColourRGBA32(AM_DialogWindow::kTextColour);
    g.drawText(model.picksFolders() ? "Folder:" : "File name:", rectOf(kMargin, y, kFieldX - kMargin - 4, h), 0, 1);
    g.setColourRGBA32(AM_DialogWindow::kInputColour);
    g.fillRect(box);
    g.setColourRGBA32(hasFocus ? AM_DialogWindow::kFocusColour : kFrameColour);
    g.frameRect(box);
    g.pushClip();
    g.intersectClip({box.x + 1.0f, box.y + 1.0f, box.width - 2.0f, box.height - 2.0f});
    // A text wider than the field slides left so the caret stays in view.
    const float textWidth = box.width - 2.0f * kInset;
    const float caretAt = g.measureText(field.substr(0, caret).c_str()).width;
    // The text area is 452 - 8 = 444 pixels wide. A caret at 500 gives a slide of 58 and so stands
    // at 442 within it, leaving room for its own one pixel width. Whole pixels keep the text from
    // shifting by fractions while typing.
    const float slide = caretAt > textWidth - 2.0f ? std::floor(caretAt - textWidth + 2.0f) : 0.0f;
    const float lineWidth = std::ceil(g.measureText(field.c_str()).width);
    // The row is widened to the full text plus some spare room, so it is the clip set above that
    // cuts a long text, not the rectangle given to drawText.
    const AM_Rect row{box.x + kInset - slide, box.y, std::max(textWidth, lineWidth + 16.0f), box.height};
    if (hasFocus && fieldSelected && !field.empty())
    {
        g.setColourRGBA32(AM_DialogWindow::kFocusColour);
        g.fillRect({row.x, box.y + 3.0f, lineWidth, box.height - 6.0f});
        g.setColourRGBA32(0xffffffffu);
    }
    else
        g.setColourRGBA32(AM_DialogWindow::kTextColour);
    g.drawText(field.c_str(), row, 0, 1);
    // The caret is hidden while the whole text is selected, as the highlight already shows what
    // the next key will act on.
    if (hasFocus && !fieldSelected)
    {
        g.setColourRGBA32(AM_DialogWindow::kTextColour);
        g.fillRect({std::floor(row.x + caretAt), box.y + 3.0f, 1.0f, box.height - 6.0f});
    }
    g.popClip();
}

void AM_FilePickerWindow::drawButton(Part part, const char* label)
{
    AM_AGG_Context& g = *context;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    partRect(part, x, y, w, h);
    const AM_Rect box = rectOf(x, y, w, h);
    const bool isDefault = part == Part::OK;
    const bool hasFocus = focus == part;
    g.setColourRGBA32(pressed == part ? 0xc8d8eeffu : 0xe1e1e1ffu);
    g.fillRect(box);
    g.setColourRGBA32(isDefault || hasFocus ? AM_DialogWindow::kFocusColour : 0xadadadffu);
    g.frameRect(box);
    // The second frame marks OK as the default button whether or not it has the focus; the focus
    // itself is shown by the inner frame further down.
    if (isDefault) g.frameRect({box.x + 1.0f, box.y + 1.0f, box.width - 2.0f, box.height - 2.0f});
    g.setColourRGBA32(AM_DialogWindow::kTextColour);
    g.drawText(label, box, 1, 1);
    if (hasFocus)
    {
        g.setColourRGBA32(0x606060ffu);
        g.frameRect({box.x + 3.0f, box.y + 3.0f, box.width - 6.0f, box.height - 6.0f});
    }
}

// Repaints everything from the current state, so handlers change their fields first and call this
// last. It needs both the window and the context set up, which open ensures before its first call.
void AM_FilePickerWindow::draw()
{
    AM_AGG_Context& g = *context;
    const auto w = static_cast<float>(x11->width());
    const auto h = static_cast<float>(x11->height());
    g.setBounds(0.0f, 0.0f, w, h);
    g.beginDraw();
    g.setColourRGBA32(AM_DialogWindow::kBackgroundColour);
    g.fillRect({0.0f, 0.0f, w, h});
    // Set before any text is measured or drawn, since the cut of the folder line and the caret
    // position depend on the font size.
    g.setFontSize(options.fontSize);
    const float lineWidth = static_cast<float>(kWidth - 2 * kMargin);
    g.setColourRGBA32(AM_DialogWindow::kTextColour);
    const std::string folderLine = "Look in: " + model.folder().string();
    g.drawText(g.truncateTextFront(folderLine, lineWidth).c_str(),
               rectOf(kMargin, kFolderLineY, kWidth - 2 * kMargin, kLineHeight), 0, 1);
    drawList();
    if (!model.problem().empty())
    {
        g.setColourRGBA32(kProblemColour);
        g.drawText(model.problem().c_str(), rectOf(kMargin, kProblemY, kWidth - 2 * kMargin, 18), 0, 1);
    }
    drawField();
    const std::string type = model.typeLine();
    if (!type.empty())
    {
        std::int32_t okX = 0, y = 0, bw = 0, bh = 0;
        partRect(Part::OK, okX, y, bw, bh);
        g.setColourRGBA32(AM_DialogWindow::kTextColour);
        // The width runs from the margin to 8 pixels before OK: 380 - 12 - 8 = 360, so the type
        // line keeps clear of the button.
        g.drawText(("Files of type: " + type).c_str(), rectOf(kMargin, kButtonY, okX - kMargin - 8, kButtonHeight), 0, 1);
    }
    drawButton(Part::OK, "OK");
    drawButton(Part::Cancel, "Cancel");
    g.presentRect({0.0f, 0.0f, w, h}, true);
}
