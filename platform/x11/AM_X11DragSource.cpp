/*
 * Carries a drag to other X windows by client messages, while the dragged data is served through
 * the clipboard object's selection. moveTo() finds the window under the pointer, leaves the old
 * target, enters the new one and sends a position. Answers arrive in message(), a hook that runs
 * while that object pumps its connection, so the waits here keep pumping. target, proxy and
 * version describe the current partner; awaitingStatus and positionPending hold the traffic to one
 * position in flight. begin() has to succeed before moveTo(), and release() or cancel() ends the
 * exchange.
 */
#include "platform/x11/AM_X11DragSource.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_X11DropTarget.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kXdndVersion = 5;
// Older sources and targets differ too much in what the messages mean.
constexpr std::uint32_t kOldestVersion = 3;
// Windows nest rarely deeper than this; a deeper tree stops the search.
constexpr int kMaxDepth = 64;
constexpr std::uint32_t kEscapeKeysym = 0xff1b;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}

// Translates the state mask of a core X event, taking Mod1 for Alt. Other bits are dropped: 0x105
// (button 1, Control, Shift) gives kKeyShift | kKeyControl.
std::uint32_t keyStateOf(std::uint16_t state)
{
    std::uint32_t keys = 0;
    if (state & XCB_MOD_MASK_SHIFT) keys |= AM_DragDrop::kKeyShift;
    if (state & XCB_MOD_MASK_CONTROL) keys |= AM_DragDrop::kKeyControl;
    if (state & XCB_MOD_MASK_1) keys |= AM_DragDrop::kKeyAlt;
    return keys;
}
} // namespace

// On failure the half-built object is destroyed on return, which is why the destructor tests data
// first.
std::unique_ptr<AM_X11DragSource> AM_X11DragSource::open(const char* display, std::string& error)
{
    std::unique_ptr<AM_X11DragSource> self(new AM_X11DragSource());
    self->data = AM_X11Clipboard::open(display, error, "XdndSelection");
    if (!self->data) return nullptr;
    xcb_connection_t* c = self->data->raw();
    self->root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The hook keeps a bare pointer: the object stays at its heap address when the unique_ptr is
    // handed out, and the destructor takes the hook off.
    AM_X11DragSource* raw = self.get();
    self->data->setMessageHook([raw](const void* event) { raw->message(event); });
    return self;
}

AM_X11DragSource::~AM_X11DragSource()
{
    if (!data) return;
    if (target) leaveTarget();
    data->setMessageHook(nullptr);
}

// Control alone needs no case, since copy is the default wish. A wish that is not allowed falls
// back to the first allowed effect in the loop's order: with move and link allowed and no key
// held, the answer is move.
std::uint32_t AM_X11DragSource::suggestedEffect(std::uint32_t keyState) const
{
    const bool shift = (keyState & AM_DragDrop::kKeyShift) != 0;
    const bool control = (keyState & AM_DragDrop::kKeyControl) != 0;
    std::uint32_t wanted = AM_DragDrop::kCopy;
    if (shift && control)
        wanted = AM_DragDrop::kLink;
    else if (shift)
        wanted = AM_DragDrop::kMove;
    if (allowedEffects & wanted) return wanted;
    // Unpacking goes as a copy: XDND has no action of its own for it.
    for (const std::uint32_t effect :
         {AM_DragDrop::kCopy, AM_DragDrop::kMove, AM_DragDrop::kOther, AM_DragDrop::kLink})
        if (allowedEffects & effect) return effect;
    return (allowedEffects & AM_DragDrop::kUnpack) ? std::uint32_t{AM_DragDrop::kCopy}
                                                   : std::uint32_t{AM_DragDrop::kEffectNone};
}

bool AM_X11DragSource::begin(const AM_Clipboard::Items& items, std::uint32_t allowed)
{
    if (target) leaveTarget();
    allowedEffects = allowed;
    accepted = false;
    acceptedAction = AM_DragDrop::kEffectNone;
    finished = false;
    performed = AM_DragDrop::kEffectNone;
    types.clear();
    imageKind = 0;
    for (const AM_Clipboard::Item& item : items.items())
        if (const auto path = item.getPath())
        {
            // With an error code a missing path does not make is_directory() throw; it counts as
            // no directory and gets the page glyph.
            std::error_code ec;
            imageKind = std::filesystem::is_directory(AM_STD::pathOfWide(*path), ec) ? 2 : 1;
            break;
        }
    if (!data->publish(items)) return false;
    // Promised files are written when the target asks for the drop, not now.
    for (const std::string& name : data->offeredTargets())
        types.push_back(data->atomOf(name));
    xcb_connection_t* c = data->raw();
    const std::uint32_t source = data->windowId();
    // More than three types go in a list on our window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, data->atomOf("XdndTypeList"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(types.size()), types.data());
    std::vector<std::uint32_t> actions;
    for (const std::uint32_t effect :
         {AM_DragDrop::kCopy, AM_DragDrop::kMove, AM_DragDrop::kLink, AM_DragDrop::kOther})
        if (allowed & effect) actions.push_back(data->atomOf(AM_X11DropTarget::actionOfEffect(effect)));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, data->atomOf("XdndActionList"), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(actions.size()), actions.data());
    xcb_flush(c);
    return !types.empty();
}

// Needs x and y set, as the window is created centred on them: at x = 100 its left edge is at 84.
void AM_X11DragSource::showImage()
{
    if (imageKind == 0 || image != 0) return;
    xcb_connection_t* c = data->raw();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24 && screen->root_depth != 32) return; // the glyph's colours need true colour
    constexpr std::int32_t n = kImageSize;
    // The glyph is the window's background, so the server paints it without us.
    const xcb_pixmap_t picture = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, picture, screen->root, n, n);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, picture, 0, nullptr);
    const auto fill =
        [&](std::uint32_t rgb, std::int16_t x0, std::int16_t y0, std::uint16_t w, std::uint16_t h)
    {
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t r{x0, y0, w, h};
        xcb_poly_fill_rectangle(c, picture, gc, 1, &r);
    };
    fill(0x505050, 0, 0, n, n); // the edge
    if (imageKind == 2)
    {
        // A folder: a tab over a wide yellow body.
        fill(0xe8b84a, 1, 1, n - 2, n - 2);
        fill(0xf4d27a, 1, 9, n - 2, n - 10);
        fill(0xd9a536, 1, 1, 13, 7);
    }
    else
    {
        // A page with lines of text.
        fill(0xffffff, 1, 1, n - 2, n - 2);
        for (std::int16_t line = 8; line < n - 4; line += 5)
            fill(0x8a8a8a, 6, line, n - 12, 2);
    }
    // The values stand in the order of their mask bits, as X requires. Override-redirect keeps the
    // window manager from framing or placing the image.
    const std::uint32_t values[] = {picture, 1};
    image = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, image, root, static_cast<std::int16_t>(x - n / 2),
                      static_cast<std::int16_t>(y - n / 2), n, n, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, picture);
    // The pointer passes through the image: its input shape is empty, so the window under
    // it is still found and takes the drop.
    xcb_xfixes_query_version_reply_t* version =
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
    // Input shapes came with XFIXES 2. Without them the search would find the image itself under
    // the pointer, so the drag goes on without one.
    const bool shapes = version != nullptr && version->major_version >= 2;
    std::free(version);
    if (!shapes)
    {
        xcb_destroy_window(c, image);
        image = 0;
        return;
    }
    const xcb_xfixes_region_t empty = xcb_generate_id(c);
    xcb_xfixes_create_region(c, empty, 0, nullptr);
    xcb_xfixes_set_window_shape_region(c, image, 2 /* the input shape */, 0, 0, empty);
    xcb_xfixes_destroy_region(c, empty);
    xcb_map_window(c, image);
    xcb_flush(c);
}

void AM_X11DragSource::moveImage()
{
    if (image == 0) return;
    xcb_connection_t* c = data->raw();
    // Near the left or top edge the result is negative: x = 5 gives -11, which wraps in the
    // unsigned list and is read by the server as a signed position again.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x - kImageSize / 2),
                                    static_cast<std::uint32_t>(y - kImageSize / 2), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, image, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(c);
}

void AM_X11DragSource::hideImage()
{
    if (image == 0) return;
    xcb_destroy_window(data->raw(), image);
    xcb_flush(data->raw());
    image = 0;
}

// Needs target and proxy set. The window field names the target even when the message is delivered
// to a proxy, so the proxy can tell which window is meant. Our own window goes first in the data,
// where the target finds whom to answer.
void AM_X11DragSource::send(const char* type, std::uint32_t l1, std::uint32_t l2, std::uint32_t l3,
                            std::uint32_t l4)
{
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = target;
    m.type = data->atomOf(type);
    m.data.data32[0] = data->windowId();
    m.data.data32[1] = l1;
    m.data.data32[2] = l2;
    m.data.data32[3] = l3;
    m.data.data32[4] = l4;
    xcb_send_event(data->raw(), 0, proxy, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(data->raw());
}

// Packs the root coordinates as two 16-bit halves, x in the upper one: (300, 200) becomes
// 0x012C00C8. After this no further position goes out until a status arrives or the target is
// left.
void AM_X11DragSource::sendPosition()
{
    const char* action = AM_X11DropTarget::actionOfEffect(suggestedEffect(keys));
    const auto packed =
        static_cast<std::uint32_t>((static_cast<std::uint16_t>(x) << 16) | static_cast<std::uint16_t>(y));
    send("XdndPosition", 0, packed, stamp, action ? data->atomOf(action) : 0u);
    awaitingStatus = true;
    positionPending = false;
}

void AM_X11DragSource::leaveTarget()
{
    // Sent before the fields are cleared, because send() takes its addressee from them.
    send("XdndLeave", 0, 0, 0, 0);
    target = 0;
    proxy = 0;
    accepted = false;
    acceptedAction = AM_DragDrop::kEffectNone;
    awaitingStatus = false;
    positionPending = false;
}

// Descends from the root, one child under the point per round, until a window announces XdndAware;
// top-level windows are often window manager frames without that property. The result is the
// window itself, while "to" receives the messages and may be its proxy. On a result of 0, "to" and
// "speaks" are left as they were.
std::uint32_t AM_X11DragSource::findTarget(std::int32_t rootX, std::int32_t rootY, std::uint32_t& to,
                                           std::uint32_t& speaks)
{
    xcb_connection_t* c = data->raw();
    const std::uint32_t aware = data->atomOf("XdndAware");
    const std::uint32_t proxyAtom = data->atomOf("XdndProxy");
    // Reads one 32-bit value; nothing when the property is absent, of another type or not four
    // bytes long. A window may vanish between two requests, in which case the reply is null.
    const auto windowProperty = [&](std::uint32_t w, std::uint32_t property, std::uint32_t type)
    {
        auto r = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1), nullptr));
        std::optional<std::uint32_t> value;
        if (r && r->type == type && xcb_get_property_value_length(r.get()) == 4)
            value = *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        return value;
    };
    std::uint32_t w = root;
    for (int depth = 0; depth < kMaxDepth; ++depth)
    {
        if (w != root)
        {
            // A proxy counts only when it names itself as its proxy, as the protocol asks.
            std::uint32_t via = w;
            if (const auto named = windowProperty(w, proxyAtom, XCB_ATOM_WINDOW))
                if (windowProperty(*named, proxyAtom, XCB_ATOM_WINDOW) == named) via = *named;
            if (const auto v = windowProperty(via, aware, XCB_ATOM_ATOM))
            {
                // Too old a target ends the search, so no window further down answers in its
                // place. Otherwise the lower version counts: a target that says 4 is spoken to in
                // 4.
                if (*v < kOldestVersion) return 0;
                to = via;
                speaks = std::min(*v, kXdndVersion);
                return w;
            }
        }
        auto where = reply(xcb_translate_coordinates_reply(
            c,
            xcb_translate_coordinates(c, root, w, static_cast<std::int16_t>(rootX),
                                      static_cast<std::int16_t>(rootY)),
            nullptr));
        if (!where || where->child == XCB_WINDOW_NONE) return 0;
        w = where->child;
    }
    return 0;
}

// Stores the pointer's state first, because moveImage() and sendPosition() read it from the
// fields, the latter possibly later, from message().
void AM_X11DragSource::moveTo(std::int32_t rootX, std::int32_t rootY, std::uint32_t keyState,
                              std::uint32_t time)
{
    x = rootX;
    y = rootY;
    keys = keyState;
    stamp = time;
    moveImage();
    std::uint32_t to = 0;
    std::uint32_t speaks = 0;
    const std::uint32_t under = findTarget(rootX, rootY, to, speaks);
    if (under != target)
    {
        if (target) leaveTarget();
        if (under)
        {
            target = under;
            proxy = to;
            version = speaks;
            // The enter message has room for three types; bit 0 sends the target to XdndTypeList
            // for the full list. Version 5 with four types gives 0x05000001.
            const std::uint32_t many = types.size() > 3 ? 1u : 0u;
            std::uint32_t first[3] = {0, 0, 0};
            for (std::size_t i = 0; i < std::min<std::size_t>(3, types.size()); ++i)
                first[i] = types[i];
            send("XdndEnter", (version << 24) | many, first[0], first[1], first[2]);
        }
    }
    if (!target) return;
    // One position at a time: the next goes when the target answered the last.
    if (awaitingStatus)
        positionPending = true;
    else
        sendPosition();
    // Takes in answers that have already arrived. When three moves come during one outstanding
    // status, the fields hold just the last, and message() sends that single position once the
    // status is in.
    data->pump();
}

// Answers from a window other than the current target are dropped, such as a late status from one
// just left.
void AM_X11DragSource::message(const void* event)
{
    const auto* m = static_cast<const xcb_client_message_event_t*>(event);
    if (m->format != 32 || !target || m->data.data32[0] != target) return;
    const std::uint32_t* l = m->data.data32;
    if (m->type == data->atomOf("XdndStatus"))
    {
        accepted = (l[1] & 1u) != 0;
        acceptedAction = accepted ? AM_X11DropTarget::effectOfAction(data->atomNameOf(l[4]))
                                  : std::uint32_t{AM_DragDrop::kEffectNone};
        // Lowered before the held-back position goes out, because sendPosition() raises it again
        // for the next answer.
        awaitingStatus = false;
        if (positionPending) sendPosition();
        return;
    }
    if (m->type == data->atomOf("XdndFinished"))
    {
        finished = true;
        // Before version 5 a finish says nothing of success or of the action.
        finishedOk = version < 5 || (l[1] & 1u) != 0;
        // A target before version 5, or one that names no action, is taken to have done what its
        // last status accepted: a version 4 target that accepted a move yields kMove.
        performed = !finishedOk ? std::uint32_t{AM_DragDrop::kEffectNone}
                    : version < 5 || l[2] == XCB_ATOM_NONE
                        ? acceptedAction
                        : AM_X11DropTarget::effectOfAction(data->atomNameOf(l[2]));
    }
}

// True once done() holds, false at the time-out or when pumping fails. done() is tested again
// after the idle hook, which may itself run the target's side when the drag is over our own
// window.
bool AM_X11DragSource::waitUntil(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (!data->pump()) return false;
        if (done()) return true;
        if (idle) idle();
        if (!data->pump()) return false;
        if (done()) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{data->fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 10)));
    }
}

// target stays set through both waits, since message() ignores answers without it. With a position
// held back, the first wait spans two answers: the outstanding one and that to the position
// message() then sends.
std::uint32_t AM_X11DragSource::release(std::uint32_t time)
{
    if (!target) return AM_DragDrop::kEffectNone;
    stamp = time;
    // The answer to the last position decides whether this is a drop.
    if (awaitingStatus || positionPending)
        if (!waitUntil([this] { return !awaitingStatus && !positionPending; }))
            AM_STD::logPrintf("XDND: the target did not answer the last position in time.");
    // An earlier acceptance does not count while a newer position is unanswered, as the answer may
    // depend on the spot.
    if (!accepted || awaitingStatus)
    {
        leaveTarget();
        return AM_DragDrop::kEffectNone;
    }
    finished = false;
    send("XdndDrop", 0, stamp, 0, 0);
    // The target reads the data now; our selection serves it while we wait.
    const bool answered = waitUntil([this] { return finished; });
    // No leave follows a drop, even one that timed out. A finish that comes later is ignored
    // because target is 0.
    target = 0;
    proxy = 0;
    accepted = false;
    if (!answered)
    {
        AM_STD::logPrintf("XDND: the target did not finish the drop in time.");
        return AM_DragDrop::kEffectNone;
    }
    return performed;
}

void AM_X11DragSource::cancel()
{
    if (target) leaveTarget();
}

// The pointer grab is required, the keyboard grab optional. Once the pointer is grabbed the
// function has one way out, at its end, where the hook, the image and the grabs are undone.
std::uint32_t AM_X11DragSource::run(const AM_Clipboard::Items& items, std::uint32_t allowed)
{
    if (!begin(items, allowed)) return AM_DragDrop::kEffectNone;
    xcb_connection_t* c = data->raw();
    const std::uint16_t mask = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE;
    auto grab = reply(
        xcb_grab_pointer_reply(c,
                               xcb_grab_pointer(c, 0, root, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                               nullptr));
    if (!grab || grab->status != XCB_GRAB_STATUS_SUCCESS)
    {
        AM_STD::logPrintf("XDND: no drag: the pointer could not be grabbed (%d).", grab ? grab->status : -1);
        return AM_DragDrop::kEffectNone;
    }
    // Escape ends the drag; without the keyboard the button alone does.
    auto keyboard = reply(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    std::vector<std::uint8_t> escapeKeys;
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto map = reply(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
        if (map)
        {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
            const int per = map->keysyms_per_keycode;
            // The map holds "per" keysyms for each keycode: with per = 7 the second keycode owns
            // entries 7 to 13. Several keys may carry Escape, so all matches are kept.
            for (int k = 0; k < count; ++k)
                for (int i = 0; i < per; ++i)
                    if (syms[k * per + i] == kEscapeKeysym)
                        escapeKeys.push_back(static_cast<std::uint8_t>(setup->min_keycode + k));
        }
    }
    // Asking the server for the pointer lets a target already under it hear of the drag before the
    // mouse moves. x and y are set ahead of showImage(), which places the window by them.
    if (auto at = reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr)))
    {
        x = at->root_x;
        y = at->root_y;
        showImage();
        moveTo(at->root_x, at->root_y, keyStateOf(at->mask), XCB_CURRENT_TIME);
    }

    // The pointer's events under the grab come through the selection's pump; motion is
    // compressed to the latest position.
    struct Pending
    {
        bool moved = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t keys = 0;
        std::uint32_t time = 0;
        bool released = false;
        bool escaped = false;
    } pending;
    // The hook refers to locals of this call, so it has to come off before run() returns.
    data->setOtherEventHook(
        [&](const void* e)
        {
            const auto* event = static_cast<const xcb_generic_event_t*>(e);
            switch (event->response_type & 0x7f)
            {
            case XCB_MOTION_NOTIFY:
            {
                const auto* m = static_cast<const xcb_motion_notify_event_t*>(e);
                // A later motion replaces position, keys and time but carries the released and
                // escaped flags over, so it cannot undo them.
                pending = {true,    m->root_x,        m->root_y,      keyStateOf(m->state),
                           m->time, pending.released, pending.escaped};
                break;
            }
            case XCB_BUTTON_RELEASE:
            {
                const auto* b = static_cast<const xcb_button_release_event_t*>(e);
                // Buttons from 4 up, which X uses for the wheel, do not end the drag, and releases
                // after the first are ignored.
                if (b->detail < 1 || b->detail > 3 || pending.released) break;
                pending = {true, b->root_x, b->root_y, keyStateOf(b->state), b->time, true, pending.escaped};
                break;
            }
            case XCB_KEY_PRESS:
            {
                const auto* k = static_cast<const xcb_key_press_event_t*>(e);
                if (std::find(escapeKeys.begin(), escapeKeys.end(), k->detail) != escapeKeys.end())
                    pending.escaped = true;
                break;
            }
            default:
                break;
            }
        });

    std::uint32_t result = AM_DragDrop::kEffectNone;
    while (data->pump())
    {
        // Tested first, so Escape wins over a release taken in by the same pump.
        if (pending.escaped)
        {
            cancel();
            break;
        }
        if (pending.moved)
        {
            // Cleared before the call: moveTo() pumps too, and a motion arriving there sets the
            // flag again for the next round.
            pending.moved = false;
            moveTo(pending.x, pending.y, pending.keys, pending.time);
        }
        if (pending.released)
        {
            result = release(pending.time);
            break;
        }
        if (idle) idle();
        pollfd fd{data->fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 10);
    }
    data->setOtherEventHook(nullptr);
    hideImage();
    if (keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // The ungrab requests may still sit in the output buffer; without the flush the pointer could
    // stay grabbed after the return.
    xcb_flush(c);
    return result;
}
