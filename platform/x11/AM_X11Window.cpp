/*
 * Creates editor, popup and dialog windows over xcb and turns their X events into calls on a
 * client object. The three kinds share one checked creation step and then add what sets them
 * apart. The pump drains the connection and dispatches each event at once or, while input is held,
 * keeps input back and lets painting and the rest go on. The records of buttons and keys that are
 * down link dispatch and hold, since they decide which releases still matter after a modal hold.
 * Other methods send requests and flush, or ask the server and wait for its reply.
 */
#include "platform/x11/AM_X11Window.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/render.h>
#include <xcb/xcb_cursor.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/x11/AM_X11Keyboard.h"
#include "platform/x11/AM_XcbConnection.h"

namespace
{
// Waits for the server's reply. The 0 lets the server create a name it does not know yet, so
// XCB_ATOM_NONE comes back only when the request failed; callers test for it before they use the
// atom.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!r) return XCB_ATOM_NONE;
    const xcb_atom_t atom = r->atom;
    std::free(r);
    return atom;
}

// The screen belongs to the connection's setup data, so callers must not free it and may use it
// only while the connection lives.
xcb_screen_t* firstScreen(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// The server's 32-bit ARGB picture format (alpha in the top byte, then red, green, blue),
// or 0 when RENDER is missing, older than cursors (0.5) or has no such format.
xcb_render_pictformat_t argbFormat(xcb_connection_t* c)
{
    xcb_render_query_version_reply_t* version =
        xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr);
    // Any major version above 0 passes whatever its minor; within major 0 the minor decides, so
    // 0.11 passes and 0.4 does not.
    const bool cursors = version && (version->major_version > 0 || version->minor_version >= 5);
    std::free(version);
    if (!cursors) return 0;
    xcb_render_query_pict_formats_reply_t* formats =
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (!formats) return 0;
    xcb_render_pictformat_t found = 0;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem && !found;
         xcb_render_pictforminfo_next(&it))
    {
        const xcb_render_pictforminfo_t& f = *it.data;
        const xcb_render_directformat_t& d = f.direct;
        // The shifts and masks must match exactly the way renderCursor packs its pixels, or the
        // colours would land in the wrong channels.
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && d.alpha_shift == 24 && d.alpha_mask == 0xFF &&
            d.red_shift == 16 && d.red_mask == 0xFF && d.green_shift == 8 && d.green_mask == 0xFF &&
            d.blue_shift == 0 && d.blue_mask == 0xFF)
            found = f.id;
    }
    std::free(formats);
    return found;
}

// A full-colour cursor through RENDER: the pixels premultiplied once into a 32-bit pixmap.
xcb_cursor_t renderCursor(xcb_connection_t* c, xcb_window_t window, const std::uint32_t* pixels, std::int32_t size,
                          std::int32_t hotX, std::int32_t hotY)
{
    const xcb_render_pictformat_t format = argbFormat(c);
    if (!format) return 0;
    // RENDER blends with colours already multiplied by their alpha; plain ARGB would show bright
    // fringes where the cursor is half transparent.
    std::vector<std::uint32_t> premultiplied(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < premultiplied.size(); ++i)
    {
        const std::uint32_t p = pixels[i];
        const std::uint32_t a = p >> 24;
        // Adding 127 rounds to the nearest value: v = 200 at a = 128 gives (25600 + 127) / 255 =
        // 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
        const auto scale = [a](std::uint32_t v) { return (v * a + 127) / 255; };
        premultiplied[i] =
            (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
    }
    const auto side = static_cast<std::uint16_t>(size);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // The window only tells the server which screen the pixmap is for; the depth of 32 has to
    // match the picture format found above.
    xcb_create_pixmap(c, 32, pixmap, window, side, side);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, side, side, 0, 0, 0, 32,
                  static_cast<std::uint32_t>(premultiplied.size() * sizeof(std::uint32_t)),
                  reinterpret_cast<const std::uint8_t*>(premultiplied.data()));
    const xcb_render_picture_t picture = xcb_generate_id(c);
    xcb_render_create_picture(c, picture, pixmap, format, 0, nullptr);
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_render_create_cursor(c, cursor, picture, static_cast<std::uint16_t>(hotX), static_cast<std::uint16_t>(hotY));
    // The server's cursor no longer needs its picture or pixmap once it is created, so the helpers
    // go at once and the caller owns just the cursor.
    xcb_render_free_picture(c, picture);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    return cursor;
}
} // namespace

// Shift, Control and Mod1 keep their X bits 1, 4 and 8. X's Lock bit, 2, is masked out first and
// then reused for the third button: state 0x0405 (button 3, Control, Shift) gives 4 + 1 + 2 = 7.
std::uint32_t AM_X11Modifiers(std::uint16_t state)
{
    std::uint32_t m = state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    if (state & XCB_BUTTON_MASK_3) m |= 2u;
    return m;
}

AM_X11Window::AM_X11Window(AM_XcbConnection& connection, AM_X11WindowClient& windowClient)
    : display(connection), client(windowClient)
{
}

// The editor window proper, a child of parent or of the root when parent is 0. Only a failure in
// make gives null; a missing atom or keyboard merely leaves that feature out. The embedding
// property is written before the window is mapped, so that an embedder reacting to the map finds
// it there.
std::unique_ptr<AM_X11Window> AM_X11Window::create(AM_XcbConnection& connection, std::uint32_t parent,
                                                   std::int32_t width, std::int32_t height,
                                                   AM_X11WindowClient& client, std::string& error)
{
    auto self = make(connection, parent, 0, 0, width, height, false, client, error);
    if (!self) return nullptr;
    xcb_connection_t* c = connection.raw();
    // Embedders read the protocol version and the mapped flag from here.
    const xcb_atom_t xembed = internAtom(c, "_XEMBED_INFO");
    if (xembed != XCB_ATOM_NONE)
    {
        const std::uint32_t info[] = {0, 1};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, self->window, xembed, xembed, 32, 2, info);
    }
    self->keyboard = AM_X11Keyboard::open(c);
    // The screen's colour profile is a property of the root window: its changes reach
    // this connection from now on.
    self->colourProfileAtom = internAtom(c, "_ICC_PROFILE");
    if (self->colourProfileAtom != XCB_ATOM_NONE)
    {
        self->rootWindow = firstScreen(c)->root;
        // The server keeps an event mask per client, so this replaces only what this connection
        // had selected on the root window, not what other programs selected.
        const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, self->rootWindow, XCB_CW_EVENT_MASK, &rootMask);
    }
    xcb_map_window(c, self->window);
    xcb_flush(c);
    return self;
}

// The step shared by create, createPopup and createDialog: checks the size, creates the window and
// leaves it unmapped, so the callers can set properties first. On failure it returns null and
// fills error.
std::unique_ptr<AM_X11Window> AM_X11Window::make(AM_XcbConnection& connection, std::uint32_t parent, std::int32_t x,
                                                 std::int32_t y, std::int32_t width, std::int32_t height,
                                                 bool overrideRedirect, AM_X11WindowClient& client, std::string& error)
{
    // The protocol carries sizes in 16 bits, so larger values would be cut by the casts below.
    // 32767 still passes and 32768 is refused; x and y are not checked.
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
    {
        error = "editor window size " + std::to_string(width) + " x " + std::to_string(height) + " refused";
        return nullptr;
    }
    xcb_connection_t* c = connection.raw();
    std::unique_ptr<AM_X11Window> self(new AM_X11Window(connection, client));
    self->window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                               XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE |
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // No background: the server would clear exposed parts before we paint them. Values
    // go in the order of their mask bits.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, overrideRedirect ? 1u : 0u, mask};
    const xcb_window_t under = parent ? parent : firstScreen(c)->root;
    // The checked form waits for the server's verdict, so a bad parent is reported here to the
    // caller and not later as a stray error in the event loop.
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, self->window, under, static_cast<std::int16_t>(x),
                                     static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                                     static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                     XCB_COPY_FROM_PARENT,
                                     XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values));
    if (e)
    {
        error = "the X server refused the editor window (X error " + std::to_string(e->error_code) + ")";
        std::free(e);
        // Without this the destructor would ask the server to destroy a window that was never
        // created.
        self->window = 0;
        return nullptr;
    }
    self->windowWidth = width;
    self->windowHeight = height;
    return self;
}

// A menu-like window at root coordinates. Override-redirect keeps the window manager from placing
// or framing it, and the input grabs route presses outside it to it as well.
std::unique_ptr<AM_X11Window> AM_X11Window::createPopup(AM_XcbConnection& connection, std::int32_t rootX,
                                                        std::int32_t rootY, std::int32_t width, std::int32_t height,
                                                        AM_X11WindowClient& client, std::string& error)
{
    auto self = make(connection, 0, rootX, rootY, width, height, true, client, error);
    if (!self) return nullptr;
    xcb_connection_t* c = connection.raw();
    self->keyboard = AM_X11Keyboard::open(c);
    // The map has to come before the grabs, because the server refuses to grab for a window that
    // is not viewable. grabInput also does the flush.
    xcb_map_window(c, self->window);
    self->grabInput();
    return self;
}

// A top-level window that the window manager frames and places. Its properties are set before the
// map request, since window managers read them when the window is mapped. A transientFor of 0
// makes a dialog that is neither tied to another window nor modal.
std::unique_ptr<AM_X11Window> AM_X11Window::createDialog(AM_XcbConnection& connection, std::uint32_t transientFor,
                                                         std::int32_t rootX, std::int32_t rootY, std::int32_t width,
                                                         std::int32_t height, const std::string& title,
                                                         AM_X11WindowClient& client, std::string& error)
{
    auto self = make(connection, 0, rootX, rootY, width, height, false, client, error);
    if (!self) return nullptr;
    xcb_connection_t* c = connection.raw();
    const xcb_window_t w = self->window;
    const auto textProperty = [c, w](xcb_atom_t property, xcb_atom_t type, const std::string& text)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<std::uint32_t>(text.size()),
                            text.data());
    };
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    textProperty(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    // Window managers that follow the newer hints take this UTF-8 title in place of WM_NAME; it is
    // left out if either atom is missing.
    if (const xcb_atom_t netName = internAtom(c, "_NET_WM_NAME"); netName && utf8) textProperty(netName, utf8, title);
    // Instance and class, each with its terminator.
    const std::string wmClass("sarvopro-dialog\0SarvoPro\0", 25);
    // The length is given by hand because the text has a zero byte inside: 15 + 1 + 8 + 1 = 25.
    // Built from the bare literal, the string would end after the first name.
    textProperty(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    if (transientFor)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &transientFor);
    self->protocolsAtom = internAtom(c, "WM_PROTOCOLS");
    self->deleteAtom = internAtom(c, "WM_DELETE_WINDOW");
    // With this the window manager asks for a close by message, which handle turns into
    // windowClose. A window without it would be closed by cutting its connection.
    if (self->protocolsAtom && self->deleteAtom)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, self->protocolsAtom, XCB_ATOM_ATOM, 32, 1,
                            &self->deleteAtom);
    const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dialog = internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    if (type && dialog) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, type, XCB_ATOM_ATOM, 32, 1, &dialog);
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t modal = internAtom(c, "_NET_WM_STATE_MODAL");
    // Written directly as a property because the window is still unmapped; once it is mapped, the
    // state belongs to the window manager and changes go through messages to the root.
    if (state && modal && transientFor)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, 1, &modal);
    // WM_NORMAL_HINTS: the program's position, and one size only.
    std::uint32_t hints[18] = {};
    hints[0] = 4u | 16u | 32u; // PPosition, PMinSize, PMaxSize
    hints[1] = static_cast<std::uint32_t>(rootX);
    hints[2] = static_cast<std::uint32_t>(rootY);
    hints[3] = static_cast<std::uint32_t>(width);
    hints[4] = static_cast<std::uint32_t>(height);
    // Equal minimum and maximum sizes are how a window tells the window manager that the user
    // cannot resize it. For 400 x 300, slots 5 and 7 hold 400, and 6 and 8 hold 300.
    hints[5] = hints[7] = static_cast<std::uint32_t>(width);
    hints[6] = hints[8] = static_cast<std::uint32_t>(height);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    self->keyboard = AM_X11Keyboard::open(c);
    // The window manager may show the dialog some time after the request, so the focus waits for
    // the map event in handle.
    self->focusOnMap = true;
    xcb_map_window(c, w);
    xcb_flush(c);
    return self;
}

// Climbs from parent to parent until the next one up is the root, with one round trip per level.
// Gives 0 for window 0, for a failed query and after 64 levels without reaching the root.
std::uint32_t AM_X11Window::topLevelOf(AM_XcbConnection& connection, std::uint32_t window)
{
    xcb_connection_t* c = connection.raw();
    // A window nests only so deep; the bound keeps a broken tree from holding us.
    for (int depth = 0; window && depth < 64; ++depth)
    {
        xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!r) return 0;
        // Both ids are copied out before the reply that holds them is freed.
        const xcb_window_t parent = r->parent;
        const xcb_window_t root = r->root;
        std::free(r);
        if (parent == root || parent == XCB_NONE) return window;
        window = parent;
    }
    return 0;
}

// Sends the window the same message a window manager would, so a close from the program takes the
// same path through pump and handle. handle accepts it only when deleteAtom is set, which
// createDialog does.
void AM_X11Window::sendCloseRequest()
{
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = protocolsAtom;
    e.data.data32[0] = deleteAtom;
    e.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers to the client that created the window, which is
    // this connection.
    xcb_send_event(display.raw(), 0, window, 0, reinterpret_cast<const char*>(&e));
    xcb_flush(display.raw());
}

void AM_X11Window::grabInput()
{
    xcb_connection_t* c = display.raw();
    // With the grabs every press reaches the popup, outside ones in its coordinates, so a
    // press anywhere else closes it as a menu should.
    const std::uint16_t pointerMask =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    // The first 1 (owner events) lets windows of this connection still get their own events, and
    // the async modes keep events flowing during the grab. Dropping the replies unread avoids a
    // wait here and keeps them from piling up in the connection.
    xcb_discard_reply(c, xcb_grab_pointer(c, 1, window, pointerMask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                          XCB_NONE, XCB_NONE, XCB_CURRENT_TIME)
                             .sequence);
    xcb_discard_reply(c,
                      xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC).sequence);
    // Tells the destructor to release both grabs.
    grabbing = true;
    xcb_flush(c);
}

void AM_X11Window::moveResize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1) return;
    // The server takes these in the order of the mask bits: x, y, width, height. A negative
    // position survives the cast, since -5 becomes 0xFFFFFFFB and its low 16 bits are still -5.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(display.raw(), window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // Stored at once so that callers see the new size before the server confirms it; a later
    // ConfigureNotify overwrites it with the size really given.
    windowWidth = width;
    windowHeight = height;
    xcb_flush(display.raw());
}

// Releases the grabs before the window they belong to. shownCursor is not freed, because it is
// only a second name for ownedCursor. The flush matters, since the requests could otherwise stay
// in xcb's buffer with the window still on screen.
AM_X11Window::~AM_X11Window()
{
    xcb_connection_t* c = display.raw();
    if (grabbing)
    {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    }
    if (window) xcb_destroy_window(c, window);
    if (hiddenCursor) xcb_free_cursor(c, hiddenCursor);
    if (ownedCursor) xcb_free_cursor(c, ownedCursor);
    xcb_flush(c);
}

// For the caller's own poll loop. xcb may already have read events into its queue while waiting
// for a reply, so a quiet descriptor does not prove that pump has nothing to do.
int AM_X11Window::fileDescriptor() const
{
    return xcb_get_file_descriptor(display.raw());
}

namespace
{
bool isInputEvent(const xcb_generic_event_t* event)
{
    // The top bit marks events sent by a client. Masking it off treats those from sendInputEvent
    // like the server's own: 0x84 & 0x7F is 4, a button press.
    switch (event->response_type & 0x7F)
    {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: return true;
    default: return false;
    }
}
} // namespace

// Handles events until the connection has none ready, without blocking, and returns false once the
// connection is broken. Held input is replayed before new events are read, so its order is kept.
// The hold flags are read anew on each turn because a handler may change them.
bool AM_X11Window::pump()
{
    xcb_connection_t* c = display.raw();
    for (;;)
    {
        // Input held back goes first once the hold ended; a handler may pump again.
        const bool holding = inputHeld || inputHeldModally;
        if (!holding && !heldEvents.empty())
        {
            // Taken off the queue before it is handled, so a handler that pumps again neither sees
            // this event twice nor disturbs the front.
            const HeldEvent held = std::move(heldEvents.front());
            heldEvents.pop_front();
            // Input kept by an ordinary hold is replayed in full; from a modal hold only a release
            // whose press was dispatched gets through. Each event carries the kind of hold it
            // arrived under, so both kinds can share the queue.
            if (!held.modal || endsAPress(held.event.get())) handle(held.event.get());
            continue;
        }
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) break;
        if (holding && isInputEvent(event))
        {
            // A modal hold keeps only releases (the others would be dropped when it ends), so
            // a long dialog over a busy pointer keeps no more than the buttons' and keys' ends.
            const std::uint8_t type = event->response_type & 0x7F;
            if (inputHeldModally && type != XCB_BUTTON_RELEASE && type != XCB_KEY_RELEASE)
                std::free(event);
            else
                heldEvents.push_back({{event, &std::free}, inputHeldModally});
            continue;
        }
        // Reached during a hold too, by events that are not input, so the window goes on painting
        // and following its size behind a dialog.
        handle(event);
        std::free(event);
    }
    return xcb_connection_has_error(c) == 0;
}

// True for a release whose press handle has recorded. With button 1 down when a dialog opens,
// buttonsDown is 2 and the release passes, so the client's drag can end. A click made wholly
// during the hold has set no bit, and its release is dropped with it.
bool AM_X11Window::endsAPress(const void* raw) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    switch (event->response_type & 0x7F)
    {
    case XCB_BUTTON_RELEASE:
    {
        const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
        return e->event == window && e->detail >= 1 && e->detail <= 3 && (buttonsDown & (1u << e->detail));
    }
    case XCB_KEY_RELEASE:
    {
        const auto* e = reinterpret_cast<const xcb_key_release_event_t*>(event);
        return e->event == window && keysDown.test(e->detail);
    }
    default:
        return false;
    }
}

// Sleeps until the connection has data or timeoutMs has passed; 0 does not wait and a negative
// value sets no limit. The flush comes first because a reaction to a request still in the buffer
// could never arrive. pump runs whatever poll reports.
bool AM_X11Window::waitAndPump(std::int32_t timeoutMs)
{
    xcb_flush(display.raw());
    pollfd p{fileDescriptor(), POLLIN, 0};
    ::poll(&p, 1, timeoutMs);
    return pump();
}

// Dispatches one event and does not take ownership of it. Events that name another window are
// passed over, apart from property changes on the watched root window.
void AM_X11Window::handle(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    switch (event->response_type & 0x7F)
    {
    case XCB_EXPOSE:
    {
        const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (e->window == window) client.windowPaint(e->x, e->y, e->width, e->height);
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (e->event != window) break;
        const bool down = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
        const float x = e->event_x;
        const float y = e->event_y;
        const std::uint32_t mods = AM_X11Modifiers(e->state);
        // A press's state holds the buttons held before it: a second button pressed during
        // a press is no press of its own (its release still ends the press).
        constexpr std::uint16_t kPressButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
        if (e->detail >= 1 && e->detail <= 3 && !(down && (e->state & kPressButtons)))
        {
            // The record changes before the client is called, so a handler that opens a modal hold
            // or pumps again finds it up to date.
            if (down)
                buttonsDown |= 1u << e->detail;
            else
                buttonsDown &= ~(1u << e->detail);
            client.windowButton(down, e->detail, x, y, mods);
        }
        else if (e->detail >= 4 && e->detail <= 7 && down)
        {
            // Each press of the wheel buttons is one notch; their releases carry nothing.
            const bool horizontal = e->detail >= 6;
            // X numbers the wheel directions as buttons: 4 up and 7 right give +120, 5 down and 6
            // left give -120.
            const std::int32_t delta = (e->detail == 4 || e->detail == 7) ? 120 : -120;
            client.windowWheel(horizontal, delta, x, y, mods);
        }
        break;
    }
    case XCB_MOTION_NOTIFY:
    {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (e->event != window) break;
        const bool held = (e->state & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
        client.windowMotion(e->event_x, e->event_y, AM_X11Modifiers(e->state), held);
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    {
        const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (e->event != window) break;
        const bool down = (event->response_type & 0x7F) == XCB_KEY_PRESS;
        keysDown.set(e->detail, down);
        AM_X11Keyboard::Key key;
        // Without a keyboard the key event still reaches the client, with its virtual key and
        // character both 0.
        if (keyboard) key = keyboard->translate(e->detail, e->state);
        client.windowKey(down, key.virtualKey, key.character, AM_X11Modifiers(e->state));
        break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
    {
        const auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (e->event == window) client.windowFocus((event->response_type & 0x7F) == XCB_FOCUS_IN);
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
    {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (e->window == window)
        {
            // Only the size is recorded and the client is not called; the repaint follows from the
            // expose events.
            windowWidth = e->width;
            windowHeight = e->height;
        }
        break;
    }
    case XCB_MAP_NOTIFY:
    {
        // The focus can go only to a window that shows.
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (e->window == window && focusOnMap)
        {
            // Cleared so that only the first map takes the focus; showing the window again later
            // leaves the focus where it is.
            focusOnMap = false;
            focus();
        }
        break;
    }
    case XCB_CLIENT_MESSAGE:
    {
        const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // The test of deleteAtom comes first because both atoms may be unset, and a message with
        // zero fields would then look like a close request.
        if (e->window == window && deleteAtom && e->type == protocolsAtom && e->format == 32 &&
            e->data.data32[0] == deleteAtom)
            client.windowClose();
        break;
    }
    case XCB_PROPERTY_NOTIFY:
    {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (rootWindow && e->window == rootWindow && e->atom == colourProfileAtom)
            client.windowColourProfileChanged();
        break;
    }
    case 0:
    {
        // Type 0 is an error answering an earlier unchecked request, such as a focus request for a
        // window no longer viewable. It is logged and the loop goes on.
        const auto* e = reinterpret_cast<const xcb_generic_error_t*>(event);
        AM_STD::logPrintf("AM_X11Window: X error %d (request %d)", static_cast<int>(e->error_code),
                          static_cast<int>(e->major_code));
        break;
    }
    default:
        break;
    }
}

// Like moveResize but leaves the position alone, so a parent's placement of the window stays.
// Sizes below 1 are ignored, as X has no empty windows.
void AM_X11Window::resize(std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1) return;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(display.raw(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    windowWidth = width;
    windowHeight = height;
    xcb_flush(display.raw());
}

// Loads a cursor by its theme name. On failure it returns false and the current cursor stays,
// because the old one is freed only after the new one has loaded.
bool AM_X11Window::setThemeCursor(const char* name)
{
    xcb_connection_t* c = display.raw();
    xcb_cursor_context_t* context = nullptr;
    if (xcb_cursor_context_new(c, firstScreen(c), &context) < 0) return false;
    const xcb_cursor_t cursor = xcb_cursor_load_cursor(context, name);
    xcb_cursor_context_free(context);
    if (cursor == XCB_CURSOR_NONE) return false;
    if (ownedCursor) xcb_free_cursor(c, ownedCursor);
    ownedCursor = cursor;
    shownCursor = cursor;
    // While the pointer is hidden the new cursor is only remembered; setPointerHidden(false) puts
    // it on the window.
    if (!pointerHidden) xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &shownCursor);
    xcb_flush(c);
    return true;
}

bool AM_X11Window::setArgbCursor(const std::uint32_t* pixels, std::int32_t size, std::int32_t hotX,
                                 std::int32_t hotY)
{
    // pixels must hold size x size values, row by row, with alpha in the top byte and colours not
    // yet multiplied by it.
    if (!pixels || size < 1 || size > 64) return false;
    xcb_connection_t* c = display.raw();
    if (const xcb_cursor_t cursor = renderCursor(c, window, pixels, size, hotX, hotY))
    {
        useOwnedCursor(cursor);
        return true;
    }
    // A server without RENDER cursors has only the two-colour core cursor; the drawn
    // cursor becomes its shape (alpha above half) in black.
    const std::int32_t rowBytes = (size + 7) / 8;
    std::vector<std::uint8_t> shape(static_cast<std::size_t>(rowBytes) * size, 0);
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x)
            if ((pixels[static_cast<std::size_t>(y) * size + x] >> 24) >= 128)
                shape[static_cast<std::size_t>(y) * rowBytes + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    const xcb_pixmap_t bits = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, bits, window, static_cast<std::uint16_t>(size), static_cast<std::uint16_t>(size));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, bits, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_XY_BITMAP, bits, gc, static_cast<std::uint16_t>(size),
                  static_cast<std::uint16_t>(size), 0, 0, 0, 1, static_cast<std::uint32_t>(shape.size()), shape.data());
    const xcb_cursor_t cursor = xcb_generate_id(c);
    xcb_create_cursor(c, cursor, bits, bits, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, static_cast<std::uint16_t>(hotX),
                      static_cast<std::uint16_t>(hotY));
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, bits);
    useOwnedCursor(cursor);
    return true;
}

// Takes over the cursor id and frees the one before it. Freeing a cursor the window still shows is
// allowed: the server keeps it until nothing uses it any more.
void AM_X11Window::useOwnedCursor(std::uint32_t cursor)
{
    xcb_connection_t* c = display.raw();
    if (ownedCursor) xcb_free_cursor(c, ownedCursor);
    ownedCursor = cursor;
    shownCursor = cursor;
    if (!pointerHidden) xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &shownCursor);
    xcb_flush(c);
}

void AM_X11Window::setPointerHidden(bool hidden)
{
    if (hidden == pointerHidden) return;
    xcb_connection_t* c = display.raw();
    // Made at the first hide and kept for later ones; the destructor frees it.
    if (hidden && !hiddenCursor)
    {
        // An empty one-pixel shape: the pointer is there but draws nothing.
        const xcb_pixmap_t empty = xcb_generate_id(c);
        xcb_create_pixmap(c, 1, empty, window, 1, 1);
        hiddenCursor = xcb_generate_id(c);
        xcb_create_cursor(c, hiddenCursor, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_pixmap(c, empty);
    }
    pointerHidden = hidden;
    // If no cursor has been set, a shownCursor of 0 means none to X, and the window shows its
    // parent's cursor again.
    const std::uint32_t cursor = hidden ? hiddenCursor : shownCursor;
    xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &cursor);
    xcb_flush(c);
}

// Gives root coordinates, although the query names this window. On failure x and y are left
// untouched.
bool AM_X11Window::pointerPosition(std::int32_t& x, std::int32_t& y) const
{
    xcb_connection_t* c = display.raw();
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
    if (!r) return false;
    x = r->root_x;
    y = r->root_y;
    std::free(r);
    return true;
}

// Asks the server for the state at this moment, which may differ from that of the event being
// handled. A failed query gives 0, just like no modifiers.
std::uint32_t AM_X11Window::getModifierState() const
{
    xcb_connection_t* c = display.raw();
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
    if (!r) return 0;
    const std::uint32_t modifiers = AM_X11Modifiers(r->mask);
    std::free(r);
    return modifiers;
}

void AM_X11Window::warpPointer(std::int32_t rootX, std::int32_t rootY)
{
    xcb_connection_t* c = display.raw();
    // With the root as destination and no source window, the move is absolute and happens wherever
    // the pointer is now.
    xcb_warp_pointer(c, XCB_NONE, firstScreen(c)->root, 0, 0, 0, 0, static_cast<std::int16_t>(rootX),
                     static_cast<std::int16_t>(rootY));
    xcb_flush(c);
}

// Has the server translate the window's corner to the root, which also holds when the window lies
// deep inside an embedder's windows. On failure x and y are left untouched.
bool AM_X11Window::originOnScreen(std::int32_t& x, std::int32_t& y) const
{
    xcb_connection_t* c = display.raw();
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, firstScreen(c)->root, 0, 0), nullptr);
    if (!r) return false;
    x = r->dst_x;
    y = r->dst_y;
    std::free(r);
    return true;
}

void AM_X11Window::focus()
{
    // If the window later stops being viewable, the focus falls back to its closest viewable
    // ancestor.
    xcb_set_input_focus(display.raw(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(display.raw());
}

// Sends this window an input event that comes back through pump and handle like a real one. The
// state must be that from before the event, as X reports it: a press of button 1 carries no button
// bits, and its release carries 0x100.
void AM_X11Window::sendInputEvent(std::uint8_t type, std::uint8_t detail, std::int32_t x, std::int32_t y,
                                  std::uint16_t state)
{
    // Key, button and motion events share one wire layout; the button event's struct stands for all three.
    xcb_button_press_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = type;
    e.detail = detail;
    e.root = firstScreen(display.raw())->root;
    e.event = window;
    e.event_x = static_cast<std::int16_t>(x);
    e.event_y = static_cast<std::int16_t>(y);
    e.state = state;
    e.same_screen = 1;
    xcb_send_event(display.raw(), 0, window, 0, reinterpret_cast<const char*>(&e));
    xcb_flush(display.raw());
}

void AM_X11Window::sendButton(bool down, std::int32_t button, std::int32_t x, std::int32_t y, std::uint16_t state)
{
    sendInputEvent(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<xcb_button_t>(button), x, y, state);
}

void AM_X11Window::sendMotion(std::int32_t x, std::int32_t y, std::uint16_t state)
{
    // Whether the client sees this as a drag depends on the button bits in state alone, not on
    // earlier sendButton calls.
    sendInputEvent(XCB_MOTION_NOTIFY, 0, x, y, state);
}

void AM_X11Window::sendKey(bool down, std::uint8_t keycode, std::uint16_t state)
{
    // The position is left at 0, 0, which handle does not read for keys.
    sendInputEvent(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, 0, 0, state);
}

// Gives 0 both when there is no keyboard and when no key has the symbol, so callers should test
// for it before sendKey.
std::uint8_t AM_X11Window::keycodeOf(std::uint32_t keysym) const
{
    return keyboard ? keyboard->keycodeOf(keysym) : 0;
}
