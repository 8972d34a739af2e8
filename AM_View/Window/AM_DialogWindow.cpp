/*
 * Runs a modal dialog built from a template, drawn in software and shown in its own X11 window.
 * open reads the template, builds the control list, then connects, creates the window and draws
 * the first frame; run pumps events until close sets done. Input handlers change the control
 * state, pass activations to command and redraw the whole dialog. focus and pressed are indexes
 * into controls, with controls.size() standing for none. close takes the results once; after it
 * the input handlers ignore further events.
 */
#include "AM_View/Window/AM_DialogWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <xcb/xcb.h>

#include "AM_View/objects/AM_NameField.h"
#include "AM_View/Window/AM_WindowKeys.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "platform/x11/AM_XcbConnection.h"

using namespace AM_WindowKeys;

namespace
{
// Space between a text field's left or right edge and its text; the click-to-caret search in
// windowButton subtracts the same inset that drawControl adds.
constexpr float kInset = 4.0f;
constexpr float kBoxSize = 13.0f;
// Taken off the text width of every multi-line field, even when its lines fit, because the track
// is drawn there regardless.
constexpr float kScrollBarWidth = 12.0f;
} // namespace

AM_DialogWindow::AM_DialogWindow(const AM_DialogTemplate::Builder& d, const Options& o)
    : dialog(d), options(o), context(std::make_unique<AM_AGG_Context>())
{
}

AM_DialogWindow::~AM_DialogWindow()
{
    // The context presents into the window and the window lives on the connection.
    context.reset();
    x11.reset();
    display.reset();
}

// Returns null with the reason in error when a step fails; the half-built object then cleans up
// through its destructor. The template is read and the controls are built before connecting, so a
// bad template never opens a window.
std::unique_ptr<AM_DialogWindow> AM_DialogWindow::open(const AM_DialogTemplate::Builder& dialog,
                                                       const Options& options, std::string& error)
{
    AM_DialogTemplate::TemplateView view;
    if (!AM_DialogTemplate::readTemplate(dialog.words(), view, error)) return nullptr;
    std::unique_ptr<AM_DialogWindow> self(new AM_DialogWindow(dialog, options));
    if (!self->build(view, error)) return nullptr;
    self->display = AM_XcbConnection::open(options.display.empty() ? nullptr : options.display.c_str(), error);
    if (!self->display) return nullptr;
    // X11 refuses a window of zero width or height, so an empty template still gets one pixel each
    // way.
    const std::int32_t w = std::max(1, AM_DialogTemplate::toPixelsX(view.width));
    const std::int32_t h = std::max(1, AM_DialogTemplate::toPixelsY(view.height));
    placeCentred(options, *self->display, w, h, self->placedX, self->placedY);
    self->x11 = AM_X11Window::createDialog(*self->display, options.transientFor, self->placedX, self->placedY, w, h,
                                           self->titleText, *self, error);
    if (!self->x11) return nullptr;
    // The context needs the window before the first draw, which takes its size from x11 and
    // presents into it.
    self->context->setOwnWindow(self->display.get(), self->x11->id());
    self->draw();
    return self;
}

// Turns the template items into controls and works out the tab order. It runs before the window
// exists, so nothing called from here may draw or read x11. Pointers and indexes into controls are
// used throughout the class, so the list must not grow or be reordered afterwards.
bool AM_DialogWindow::build(const AM_DialogTemplate::TemplateView& view, std::string& error)
{
    using namespace AM_DialogTemplate;
    titleText = view.title;
    for (const TemplateItem& item : view.items)
    {
        Control c;
        c.identifier = item.identifier;
        c.x = toPixelsX(item.x);
        c.y = toPixelsY(item.y);
        c.width = std::max(0, toPixelsX(item.width));
        c.height = std::max(0, toPixelsY(item.height));
        c.text = item.text;
        c.tabStop = (item.style & kStyleTabStop) != 0;
        if (item.windowClass == "button")
        {
            // The button class covers both push buttons and check boxes; the type bits of the
            // style tell them apart, and the types other than check box and default become plain
            // buttons.
            const std::uint32_t type = item.style & kButtonTypeMask;
            c.kind = type == kButtonCheckBox ? Kind::CheckBox : Kind::Button;
            c.isDefault = type == kButtonDefault;
        }
        else if (item.windowClass == "edit")
            c.kind = (item.style & kEditMultiline) ? Kind::MultilineTextInput : Kind::TextInput;
        else if (item.windowClass == "static")
            c.kind = (item.style & kStyleVerticalScroll) ? Kind::ScrollableText : Kind::Label;
        else
        {
            // One unknown item fails the whole dialog rather than leaving out a control the user
            // may need.
            error = "a dialog item of the unknown class '" + item.windowClass + "'";
            return false;
        }
        // The caret is a byte offset into the UTF-8 text, kept on a character boundary; it starts
        // behind the last character.
        c.caret = c.text.size();
        for (const ControlRecord& r : dialog.records())
            if (r.identifier == c.identifier && r.lengthLimit) c.limit = std::max(0, *r.lengthLimit);
        controls.push_back(std::move(c));
    }
    // The records with a tab index come first, in its order; every other tab stop follows
    // in template order.
    for (const std::int32_t id : tabOrder(dialog.records()))
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (controls[i].identifier == id && controls[i].tabStop &&
                std::find(tabStops.begin(), tabStops.end(), i) == tabStops.end())
            {
                // One record claims one control. If two controls share an identifier, a second
                // record with it gets the second control, since the search skips indexes already
                // listed.
                tabStops.push_back(i);
                break;
            }
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].tabStop && std::find(tabStops.begin(), tabStops.end(), i) == tabStops.end())
            tabStops.push_back(i);
    // Both start as none; focus stays so when the dialog has no tab stop.
    focus = controls.size();
    pressed = controls.size();
    if (!tabStops.empty()) setFocus(tabStops.front(), true);
    return true;
}

// Handles the pending window events. False means the window's pump failed; the dialog is then
// closed as cancelled, so run still has a result to return. A finished dialog answers true without
// touching the window.
bool AM_DialogWindow::pump()
{
    if (done) return true;
    if (!x11->pump())
    {
        close(AM_DialogTemplate::kCancelIdentifier);
        return false;
    }
    return true;
}

// Centres the dialog on the given area, or on the screen when that area is empty, then keeps it on
// the screen. With a 1920 x 1080 screen as the area, a 400 x 300 dialog lands at 760, 390. An area
// at x 1800 of width 400 would give x 1800, which is pulled back to 1520.
void AM_DialogWindow::placeCentred(const Options& options, const AM_XcbConnection& display, std::int32_t width,
                                   std::int32_t height, std::int32_t& x, std::int32_t& y)
{
    std::int32_t ax = options.areaX, ay = options.areaY, aw = options.areaWidth, ah = options.areaHeight;
    if (aw <= 0 || ah <= 0)
    {
        ax = 0;
        ay = 0;
        aw = display.screenWidth();
        ah = display.screenHeight();
    }
    // Integer halves, as the dialog manager centres.
    x = std::max(0, std::min(ax + (aw - width) / 2, display.screenWidth() - width));
    // The outer max comes last on purpose: a dialog larger than the screen gets a negative limit
    // from the min and is then placed at 0, keeping its top left corner visible.
    y = std::max(0, std::min(ay + (ah - height) / 2, display.screenHeight() - height));
}

// Event loop shared through callbacks: it waits for the connection or the next tick, whichever is
// first, then pumps and ticks. It ends when finished says so, when pump fails, or when keepRunning
// turns false, in which case cancel is called first. tick and keepRunning may be empty; the other
// callbacks are called unchecked.
void AM_DialogWindow::runNestedLoop(AM_XcbConnection& display, std::int32_t periodMs,
                                    const std::function<void()>& tick, const std::function<bool()>& keepRunning,
                                    const std::function<bool()>& finished, const std::function<void()>& cancel,
                                    const std::function<bool()>& pump)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(std::max(1, periodMs));
    auto nextTick = Clock::now() + period;
    while (!finished())
    {
        if (keepRunning && !keepRunning())
        {
            cancel();
            break;
        }
        // xcb buffers requests on the client side; without the flush the loop could sleep while
        // the drawing it waits on was never sent.
        xcb_flush(display.raw());
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
        pollfd p{xcb_get_file_descriptor(display.raw()), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::clamp<long long>(wait, 0, periodMs)));
        // The pump runs after a timeout too, not just when poll saw data, so events xcb had
        // already read into its own queue wait one period at most.
        if (!pump()) break;
        if (Clock::now() >= nextTick)
        {
            // The next tick is counted from now, not from the missed time, so a long stall leads
            // to one tick instead of a burst. With a period of 20 ms and a stall of 100 ms, one
            // tick follows and the next comes 20 ms later.
            nextTick = Clock::now() + period;
            // The pump just before may have closed the dialog, so finished is asked again before
            // the caller's code runs.
            if (tick && !finished()) tick();
        }
    }
}

// Blocks until the dialog is closed and returns the identifier it closed with; a dialog closed
// already returns at once. When keepRunning turns false the dialog counts as cancelled.
std::int32_t AM_DialogWindow::run(const std::function<void()>& tick, std::int32_t periodMs,
                                  const std::function<bool()>& keepRunning)
{
    runNestedLoop(
        *display, periodMs, tick, keepRunning, [this] { return done; },
        [this] { close(AM_DialogTemplate::kCancelIdentifier); }, [this] { return pump(); });
    return closedWith;
}

// Decides what activating an identifier does. Identifiers outside the automatic range are the
// fixed ones: Cancel closes, OK closes if the dialog names it, others are logged. Inside the range
// the first record with the identifier decides: a button closes the dialog, and an identifier
// without a record does nothing.
void AM_DialogWindow::command(std::int32_t id)
{
    if (done) return;
    using namespace AM_DialogTemplate;
    const auto& names = dialog.identifierNames();
    const auto automaticEnd = kFirstAutomaticIdentifier + static_cast<std::int32_t>(names.size());
    if (id < kFirstAutomaticIdentifier || id > automaticEnd)
    {
        if (id == kOkIdentifier)
        {
            // Return falls back to OK even in a dialog that has no OK button; the name check keeps
            // such a dialog open.
            if (names.count(static_cast<std::uint32_t>(kOkIdentifier)) != 0) close(kOkIdentifier);
        }
        else if (id == kCancelIdentifier)
            close(kCancelIdentifier);
        else
            AM_STD::logPrintf("WARNING: Missing implementation for control identifier %d !", id);
        return;
    }
    for (const ControlRecord& r : dialog.records())
        if (r.identifier == id)
        {
            if (r.kind == ControlKind::Button)
                close(id);
            else if (static_cast<std::int32_t>(r.kind) > 5)
                AM_STD::logPrintf("WARNING: Implement callback %d !", static_cast<int>(r.kind));
            return;
        }
}

// Ends the dialog once. The first call wins, so a later window close cannot turn an accepted
// dialog into a cancelled one.
void AM_DialogWindow::close(std::int32_t identifier)
{
    if (done) return;
    closedWith = identifier;
    // Results are copied out of the controls here, at the moment of closing, and for a cancelled
    // dialog as well; the caller tells the two apart by the identifier.
    collected = AM_DialogTemplate::collectResults(
        dialog.records(), [this](std::int32_t id) { return textOf(id); },
        [this](std::int32_t id) { return isChecked(id); });
    done = true;
}

std::string AM_DialogWindow::closingName() const
{
    return dialog.nameOfIdentifier(closedWith);
}

// A linear search in template order, so of several controls sharing an identifier the first one
// answers. Null when there is none.
AM_DialogWindow::Control* AM_DialogWindow::find(std::int32_t identifier)
{
    for (Control& c : controls)
        if (c.identifier == identifier) return &c;
    return nullptr;
}

const AM_DialogWindow::Control* AM_DialogWindow::find(std::int32_t identifier) const
{
    for (const Control& c : controls)
        if (c.identifier == identifier) return &c;
    return nullptr;
}

std::string AM_DialogWindow::textOf(std::int32_t identifier) const
{
    const Control* c = find(identifier);
    return c ? c->text : std::string();
}

// Sets the mark without going through command, so unlike a click it has no further effect.
// Identifiers that are unknown or not a check box are ignored.
void AM_DialogWindow::setChecked(std::int32_t identifier, bool checked)
{
    if (Control* c = find(identifier); c && c->kind == Kind::CheckBox)
    {
        c->checked = checked;
        draw();
    }
}

bool AM_DialogWindow::isChecked(std::int32_t identifier) const
{
    const Control* c = find(identifier);
    return c && c->checked;
}

// Gives 0 when no control has the focus.
std::int32_t AM_DialogWindow::focusedIdentifier() const
{
    return focus < controls.size() ? controls[focus].identifier : 0;
}

bool AM_DialogWindow::controlRect(std::int32_t identifier, std::int32_t& x, std::int32_t& y, std::int32_t& w,
                                  std::int32_t& h) const
{
    const Control* c = find(identifier);
    if (!c) return false;
    x = c->x;
    y = c->y;
    w = c->width;
    h = c->height;
    return true;
}

const std::uint32_t* AM_DialogWindow::pixels() const
{
    return context->getPixels();
}

std::int32_t AM_DialogWindow::width() const
{
    return x11->width();
}

std::int32_t AM_DialogWindow::height() const
{
    return x11->height();
}

AM_DialogWindow::Control* AM_DialogWindow::focused()
{
    return focus < controls.size() ? &controls[focus] : nullptr;
}

// Finds the topmost control under a point. Left and top edges belong to a control, right and
// bottom ones do not, so of two controls side by side the shared edge hits only the right one.
AM_DialogWindow::Control* AM_DialogWindow::controlAt(float x, float y)
{
    // Later items lie above earlier ones.
    for (std::size_t i = controls.size(); i-- > 0;)
    {
        Control& c = controls[i];
        if (x >= static_cast<float>(c.x) && y >= static_cast<float>(c.y) &&
            x < static_cast<float>(c.x + c.width) && y < static_cast<float>(c.y + c.height))
            return &c;
    }
    return nullptr;
}

// Moves the focus without drawing, which lets build use it before the window exists; other callers
// draw afterwards. The index must be valid, and the caller clears the selection of the control
// losing the focus. In a text field the caret goes to the end.
void AM_DialogWindow::setFocus(std::size_t index, bool selectAll)
{
    focus = index;
    Control& c = controls[index];
    if (c.kind == Kind::TextInput || c.kind == Kind::MultilineTextInput)
    {
        c.allSelected = selectAll && !c.text.empty();
        c.caret = c.text.size();
    }
}

// Steps through tabStops and wraps at both ends; the text of the field reached is selected, so
// typing replaces it. If the focus is on no tab stop, the first one is taken in either direction.
void AM_DialogWindow::moveFocus(bool backwards)
{
    if (tabStops.empty()) return;
    const auto at = std::find(tabStops.begin(), tabStops.end(), focus);
    // Adding the size before subtracting one keeps the unsigned value from wrapping below zero:
    // with three stops, going back from place 0 gives (0 + 2) % 3 = 2.
    std::size_t place = at == tabStops.end() ? 0 : static_cast<std::size_t>(at - tabStops.begin());
    if (at != tabStops.end())
        place = backwards ? (place + tabStops.size() - 1) % tabStops.size() : (place + 1) % tabStops.size();
    if (focus < controls.size()) controls[focus].allSelected = false;
    setFocus(tabStops[place], true);
}

void AM_DialogWindow::activate(Control& c)
{
    if (c.kind == Kind::CheckBox)
    {
        // The mark flips before command runs, so whatever command does reads the new state.
        // command may end the dialog, so callers test done before drawing.
        c.checked = !c.checked;
        command(c.identifier);
    }
    else if (c.kind == Kind::Button)
        command(c.identifier);
}

// Splits the text at line feeds and drops carriage returns. There is at least one line, even for
// empty text, and a final line feed opens an empty last line: "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string> AM_DialogWindow::linesOf(const Control& c) const
{
    std::vector<std::string> lines(1);
    for (const char ch : c.text)
    {
        if (ch == '\n')
            lines.emplace_back();
        else if (ch != '\r')
            lines.back().push_back(ch);
    }
    return lines;
}

// Applies one key to a text field: deletion, caret movement or a typed character. allSelected is
// the only selection there is, so an edit replaces either the whole text or nothing. Steps go by
// whole UTF-8 characters, which keeps the caret from landing inside one.
void AM_DialogWindow::editKey(Control& c, std::int32_t virtualKey, std::uint32_t character, std::uint32_t)
{
    switch (virtualKey)
    {
    case kKeyBackspace:
    case kKeyDelete:
        if (c.allSelected)
        {
            c.text.clear();
            c.caret = 0;
        }
        else if (virtualKey == kKeyBackspace)
        {
            // For text ending in a two-byte character with the caret at 5, from is 3: both bytes
            // go and the caret moves to 3.
            const std::size_t from = AM_STD::previousUtf8Character(c.text, c.caret);
            c.text.erase(from, c.caret - from);
            c.caret = from;
        }
        else
            c.text.erase(c.caret, AM_STD::nextUtf8Character(c.text, c.caret) - c.caret);
        c.allSelected = false;
        return;
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd:
    case kKeyUp:
    case kKeyDown:
        // With everything selected, a movement key only drops the selection, leaving the caret at
        // the start or the end instead of stepping from its old place.
        if (c.allSelected)
            c.caret = (virtualKey == kKeyLeft || virtualKey == kKeyHome || virtualKey == kKeyUp) ? 0 : c.text.size();
        else if (virtualKey == kKeyLeft)
            c.caret = AM_STD::previousUtf8Character(c.text, c.caret);
        else if (virtualKey == kKeyRight)
            c.caret = AM_STD::nextUtf8Character(c.text, c.caret);
        else
            c.caret = (virtualKey == kKeyHome || virtualKey == kKeyUp) ? 0 : c.text.size();
        c.allSelected = false;
        return;
    default:
        break;
    }
    // Keys without a character arrive here with a control value and are dropped, as is delete
    // (0x7F). The line feed passes because windowKey sends it for a new line.
    if (character != '\n' && (character < 0x20 || character == 0x7F)) return;
    // The selection goes before the limit is tested, so typing over a selected field that is full
    // still works: with a limit of 4 and four characters selected, the count is 0 by then.
    if (c.allSelected)
    {
        c.text.clear();
        c.caret = 0;
        c.allSelected = false;
    }
    const std::string bytes = AM_STD::encodeUtf8Char(character);
    if (bytes.empty()) return;
    // The limit counts characters, as the field shows them.
    if (c.limit > 0 && AM_STD::utf8CharacterCount(c.text) >= static_cast<std::size_t>(c.limit)) return;
    c.text.insert(c.caret, bytes);
    c.caret += bytes.size();
}

// Handles presses only and nothing after closing. Keys the dialog itself uses are taken first; the
// rest go to the focused text field, if there is one. Paths that do not close the dialog end in a
// redraw.
void AM_DialogWindow::windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers)
{
    if (!down || done) return;
    Control* c = focused();
    const bool isInput = c && (c->kind == Kind::TextInput || c->kind == Kind::MultilineTextInput);
    switch (virtualKey)
    {
    case kKeyTab:
        if (modifiers & kControl) return;
        moveFocus((modifiers & kShift) != 0);
        break;
    case kKeyEscape:
        command(AM_DialogTemplate::kCancelIdentifier);
        return;
    case kKeyReturn:
        // Return alone activates a button even from a multi-line field; Shift or Control is what
        // makes it a new line. Key 0 is passed so that editKey treats it as typed text.
        if (c && c->kind == Kind::MultilineTextInput && (modifiers & (kShift | kControl)))
        {
            editKey(*c, 0, '\n', modifiers);
            break;
        }
        // A focused button takes precedence over the default one, so tabbing to Cancel and
        // pressing Return cancels. Without either, OK is tried.
        if (c && c->kind == Kind::Button)
            command(c->identifier);
        else if (const auto id = dialog.defaultIdentifier())
            command(*id);
        else
            command(AM_DialogTemplate::kOkIdentifier);
        if (done) return;
        break;
    case kKeySpace:
        if (c && (c->kind == Kind::Button || c->kind == Kind::CheckBox))
        {
            // Space presses the control instead of typing; in a text field it falls through to
            // editKey below.
            activate(*c);
            if (done) return;
            break;
        }
        if (isInput) editKey(*c, virtualKey, character, modifiers);
        break;
    default:
        if (isInput) editKey(*c, virtualKey, character, modifiers);
        break;
    }
    draw();
}

void AM_DialogWindow::windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t)
{
    if (done || button != 1) return;
    Control* c = controlAt(x, y);
    // The index follows from the pointer's place in the vector; a miss becomes controls.size(),
    // the same value that means none for pressed.
    const std::size_t index = c ? static_cast<std::size_t>(c - controls.data()) : controls.size();
    if (down)
    {
        // Every control hit is remembered, but only tab stops take the focus, so clicking a label
        // leaves the focus where it was.
        pressed = index;
        if (c && c->tabStop)
        {
            if (focus < controls.size()) controls[focus].allSelected = false;
            setFocus(index, false);
            if (c->kind == Kind::TextInput)
            {
                // The caret goes to the character boundary nearest the click.
                context->setFontSize(options.fontSize);
                const float px = x - static_cast<float>(c->x) - kInset;
                std::size_t best = 0;
                // Starts with the boundary before the first character, then tries the one after
                // each character. If these lie at 7, 14 and 21 and the click at 10, the distances
                // are 10, 3, 4 and 11, and the caret goes behind the first character. On a tie the
                // earlier boundary stays.
                float bestDistance = std::fabs(px);
                for (std::size_t at = 0; at < c->text.size();)
                {
                    at = AM_STD::nextUtf8Character(c->text, at);
                    const float d = std::fabs(context->measureText(c->text.substr(0, at).c_str()).width - px);
                    if (d < bestDistance)
                    {
                        bestDistance = d;
                        best = at;
                    }
                }
                c->caret = best;
            }
        }
        draw();
        return;
    }
    const std::size_t was = pressed;
    // Cleared before activating, so the redraw shows the button released whatever command does.
    // The test of c below keeps a press and a release that both missed from counting as a match.
    pressed = controls.size();
    // A press counts where it was released on the control it began on.
    if (c && index == was) activate(*c);
    if (!done) draw();
}

void AM_DialogWindow::windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t)
{
    if (horizontal || done) return;
    Control* c = controlAt(x, y);
    if (!c || (c->kind != Kind::ScrollableText && c->kind != Kind::MultilineTextInput)) return;
    const auto lines = static_cast<std::int32_t>(linesOf(*c).size());
    // One line per wheel event whatever the size of delta, positive being up. The last line can be
    // scrolled to the top but not beyond: five lines allow a first line from 0 to 4.
    c->firstLine = std::clamp(c->firstLine + (delta > 0 ? -1 : 1), 0, std::max(0, lines - 1));
    draw();
}

void AM_DialogWindow::windowClose()
{
    close(AM_DialogTemplate::kCancelIdentifier);
}

// Shows the finished pixels again without redrawing, since each change of state has already been
// drawn. The damaged area is ignored and the whole window presented.
void AM_DialogWindow::windowPaint(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    context->presentRect({0.0f, 0.0f, static_cast<float>(x11->width()), static_cast<float>(x11->height())}, true);
}

// Draws one control, clipped to its box so that long text cannot spill over its neighbours. Each
// case must leave with break: a return would skip popClip and keep the clip for the controls drawn
// next.
void AM_DialogWindow::drawControl(Control& c, bool hasFocus)
{
    AM_AGG_Context& g = *context;
    const AM_Rect box{static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.width),
                      static_cast<float>(c.height)};
    // Row height of wrapped-free text, rounded up to whole pixels so rows stay on the grid: a font
    // size of 12 gives 15.6, hence 16.
    const float lineHeight = std::ceil(options.fontSize * 1.3f);
    g.pushClip();
    g.intersectClip(box);
    switch (c.kind)
    {
    case Kind::Label:
    {
        g.setColourRGBA32(kTextColour);
        float top = box.y;
        for (const std::string& line : linesOf(c))
        {
            g.drawText(line.c_str(), {box.x, top, box.width, lineHeight}, 0, 0);
            top += lineHeight;
        }
        break;
    }
    case Kind::Button:
    {
        const bool down = pressed < controls.size() && &controls[pressed] == &c;
        g.setColourRGBA32(down ? 0xc8d8eeffu : 0xe1e1e1ffu);
        g.fillRect(box);
        g.setColourRGBA32(c.isDefault || hasFocus ? kFocusColour : 0xadadadffu);
        g.frameRect(box);
        // The default button is marked by a second frame one pixel inside the first, whether or
        // not it has the focus.
        if (c.isDefault) g.frameRect({box.x + 1.0f, box.y + 1.0f, box.width - 2.0f, box.height - 2.0f});
        g.setColourRGBA32(kTextColour);
        g.drawText(c.text.c_str(), box, 1, 1);
        if (hasFocus)
        {
            g.setColourRGBA32(0x606060ffu);
            g.frameRect({box.x + 3.0f, box.y + 3.0f, box.width - 6.0f, box.height - 6.0f});
        }
        break;
    }
    case Kind::CheckBox:
    {
        // Centres the square on the control's height and rounds down to a whole pixel for sharp
        // edges: a height of 20 leaves 3.5 above, which becomes 3.
        const float top = std::floor(box.y + (box.height - kBoxSize) * 0.5f);
        const AM_Rect square{box.x, top, kBoxSize, kBoxSize};
        g.setColourRGBA32(kInputColour);
        g.fillRect(square);
        g.setColourRGBA32(hasFocus ? kFocusColour : 0x7a7a7affu);
        g.frameRect(square);
        if (c.checked)
        {
            g.setColourRGBA32(kTextColour);
            g.fillRect({square.x + 3.0f, square.y + 3.0f, kBoxSize - 6.0f, kBoxSize - 6.0f});
        }
        g.setColourRGBA32(kTextColour);
        g.drawText(c.text.c_str(), {box.x + kBoxSize + 5.0f, box.y, box.width - kBoxSize - 5.0f, box.height}, 0, 1);
        break;
    }
    case Kind::TextInput:
    case Kind::MultilineTextInput:
    case Kind::ScrollableText:
    {
        const bool input = c.kind != Kind::ScrollableText;
        g.setColourRGBA32(input ? kInputColour : kBackgroundColour);
        g.fillRect(box);
        if (input)
        {
            g.setColourRGBA32(hasFocus ? kFocusColour : 0x7a7a7affu);
            g.frameRect(box);
        }
        g.setFontSize(options.fontSize);
        const bool single = c.kind == Kind::TextInput;
        // A single-line field is shown as one row without splitting, so the caret's byte offset is
        // its column as it stands.
        const std::vector<std::string> lines = single ? std::vector<std::string>{c.text} : linesOf(c);
        const float textWidth = box.width - 2.0f * kInset - (single ? 0.0f : kScrollBarWidth);
        // Where the caret is: its line and the bytes before it on that line.
        std::size_t caretLine = 0, caretColumn = c.caret, start = 0;
        if (!single)
            for (std::size_t i = 0; i < lines.size(); ++i)
            {
                const std::size_t end = c.text.find('\n', start);
                if (end == std::string::npos || c.caret <= end)
                {
                    caretLine = i;
                    // linesOf drops carriage returns that the caret offset still counts, so the
                    // column is held to the line's length; substr would throw beyond it.
                    caretColumn = std::min(c.caret - start, lines[i].size());
                    break;
                }
                start = end + 1;
            }
        float top = single ? box.y : box.y + 2.0f;
        const float rowHeight = single ? box.height : lineHeight;
        for (std::size_t i = static_cast<std::size_t>(c.firstLine); i < lines.size(); ++i)
        {
            if (top > box.y + box.height) break;
            // A line wider than the control is drawn whole and slid left so the caret stays
            // in view; the control's clip cuts it (a shortened line would misplace the caret).
            const float lineWidth = std::ceil(g.measureText(lines[i].c_str()).width);
            float slide = 0.0f;
            if (input && i == caretLine)
            {
                const float caretAt = g.measureText(lines[i].substr(0, caretColumn).c_str()).width;
                // Two pixels are kept free for the caret. With a text width of 100 and the caret
                // at 130 the row slides left by 32, which puts the caret at 98.
                if (caretAt > textWidth - 2.0f) slide = std::floor(caretAt - textWidth + 2.0f);
            }
            const AM_Rect row{box.x + kInset - slide, top, std::max(textWidth, lineWidth + 16.0f), rowHeight};
            // The selection is shown only while the field has the focus. Text on it is white, so
            // the colour is set anew for each row.
            if (input && c.allSelected && hasFocus && !lines[i].empty())
            {
                g.setColourRGBA32(kFocusColour);
                g.fillRect({row.x, single ? box.y + 3.0f : top, g.measureText(lines[i].c_str()).width,
                            single ? box.height - 6.0f : lineHeight});
                g.setColourRGBA32(0xffffffffu);
            }
            else
                g.setColourRGBA32(kTextColour);
            g.drawText(lines[i].c_str(), row, 0, single ? 1 : 0);
            if (input && hasFocus && !c.allSelected && i == caretLine)
            {
                // row.x already contains the slide, so the caret moves together with the text.
                const float cx = row.x + g.measureText(lines[i].substr(0, caretColumn).c_str()).width;
                g.setColourRGBA32(kTextColour);
                g.fillRect({std::floor(cx), single ? box.y + 3.0f : top + 1.0f, 1.0f,
                            single ? box.height - 6.0f : lineHeight - 2.0f});
            }
            top += rowHeight;
        }
        if (!single)
        {
            // The bar shows which part of the lines is in view.
            const AM_Rect track{box.x + box.width - kScrollBarWidth - 1.0f, box.y + 1.0f, kScrollBarWidth,
                                box.height - 2.0f};
            g.setColourRGBA32(0xe4e4e4ffu);
            g.fillRect(track);
            const float total = static_cast<float>(lines.size()) * lineHeight;
            if (total > box.height)
            {
                // Ten lines of 16 pixels in a box 80 high give a share of 0.5; with the fifth line
                // scrolled out, the offset is 0.5 as well, so the thumb covers the lower half. It
                // never gets shorter than 8 pixels, to stay visible in long texts.
                const float share = box.height / total;
                const float offset = static_cast<float>(c.firstLine) * lineHeight / total;
                g.setColourRGBA32(0xa0a0a0ffu);
                g.fillRect({track.x + 2.0f, track.y + offset * track.height, track.width - 4.0f,
                            std::max(8.0f, share * track.height)});
            }
        }
        break;
    }
    }
    g.popClip();
}

// Redraws the whole dialog and presents it; there is no partial update. The size is read from the
// window each time, and x11 must exist, so this cannot run before open has created the window.
void AM_DialogWindow::draw()
{
    const auto w = static_cast<float>(x11->width());
    const auto h = static_cast<float>(x11->height());
    context->setBounds(0.0f, 0.0f, w, h);
    context->beginDraw();
    context->setColourRGBA32(kBackgroundColour);
    context->fillRect({0.0f, 0.0f, w, h});
    context->setFontSize(options.fontSize);
    for (std::size_t i = 0; i < controls.size(); ++i)
        drawControl(controls[i], i == focus);
    // Drawn after the controls, so the icon lies above any control it overlaps.
    drawIcon();
    context->presentRect({0.0f, 0.0f, w, h}, true);
}

void AM_DialogWindow::drawIcon()
{
    if (options.icon == Icon::None) return;
    AM_AGG_Context& g = *context;
    const auto x = static_cast<float>(options.iconX);
    const auto y = static_cast<float>(options.iconY);
    constexpr auto size = static_cast<float>(kIconSize);
    if (options.icon == Icon::Warning)
    {
        // A rounded-off triangle: the dark outline first, the yellow face inside it.
        const vec2 outline[4] = {{x + size * 0.5f, y + 1.0f}, {x + size - 0.5f, y + size - 2.0f},
                                 {x + 0.5f, y + size - 2.0f}, {x + size * 0.5f, y + 1.0f}};
        g.setColourRGBA32(0x8a6d00ffu);
        g.fillPoints(outline, 4, nullptr);
        const vec2 face[4] = {{x + size * 0.5f, y + 3.5f}, {x + size - 2.5f, y + size - 3.25f},
                              {x + 2.5f, y + size - 3.25f}, {x + size * 0.5f, y + 3.5f}};
        g.setColourRGBA32(0xf6c431ffu);
        g.fillPoints(face, 4, nullptr);
        g.setColourRGBA32(0x202020ffu);
        g.fillRect({x + size * 0.5f - 1.5f, y + 11.0f, 3.0f, 10.0f});
        g.fillRect({x + size * 0.5f - 1.5f, y + 23.0f, 3.0f, 3.0f});
        return;
    }
    // Any icon other than None and Warning ends up here: a red disc with a white cross. The inner
    // circle is 1.25 pixels smaller in radius, which leaves the darker one visible as a rim.
    const vec2 centre{x + size * 0.5f, y + size * 0.5f};
    g.setColourRGBA32(0x9c1c14ffu);
    g.fillCircle(centre, size * 0.5f - 0.5f);
    g.setColourRGBA32(0xd93a2effu);
    g.fillCircle(centre, size * 0.5f - 1.75f);
    g.setColourRGBA32(0xffffffffu);
    constexpr float arm = 6.5f;
    g.drawLine({centre.x - arm, centre.y - arm}, {centre.x + arm, centre.y + arm}, 3.0f);
    g.drawLine({centre.x - arm, centre.y + arm}, {centre.x + arm, centre.y - arm}, 3.0f);
}
