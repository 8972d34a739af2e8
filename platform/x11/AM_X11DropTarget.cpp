#include "platform/x11/AM_X11DropTarget.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/x11/AM_X11Clipboard.h"

namespace
{
constexpr std::uint32_t kXdndVersion = 5;

struct Action
{
    const char* name;
    std::uint32_t effect;
};
constexpr Action kActions[] = {
    {"XdndActionCopy", AM_DragDrop::kCopy},
    {"XdndActionMove", AM_DragDrop::kMove},
    {"XdndActionLink", AM_DragDrop::kLink},
    {"XdndActionPrivate", AM_DragDrop::kOther},
};
} // namespace

std::uint32_t AM_X11DropTarget::effectOfAction(const std::string& action)
{
    for (const Action& a : kActions)
        if (action == a.name) return a.effect;
    // "XdndActionAsk" and unknown actions: the receiver chooses, copying being the safe one.
    return AM_DragDrop::kCopy;
}

const char* AM_X11DropTarget::actionOfEffect(std::uint32_t effect)
{
    for (const Action& a : kActions)
        if (effect & a.effect) return a.name;
    return nullptr;
}

std::uint32_t AM_X11DropTarget::offeredEffects(std::uint32_t sourceEffects)
{
    // Unpacking, marking and the other effects of a drop on its own never change the
    // source's data, so a target may choose them whatever the source asked for.
    if (sourceEffects == AM_DragDrop::kEffectNone) return AM_DragDrop::kEffectNone;
    return sourceEffects | AM_DragDrop::kUnpack | AM_DragDrop::kLink | AM_DragDrop::kOther;
}

const char* AM_X11DropTarget::actionAnswering(std::uint32_t effect, std::uint32_t sourceEffects)
{
    if (effect == AM_DragDrop::kEffectNone) return nullptr;
    if (const char* own = actionOfEffect(effect & sourceEffects)) return own;
    // An effect the target adds: XDND lets a target always answer a copy, and a copy is
    // what leaves the source's data alone.
    return "XdndActionCopy";
}

AM_X11DropTarget::AM_X11DropTarget(AM_X11DropClient& client) : client(client) {}

std::unique_ptr<AM_X11DropTarget> AM_X11DropTarget::attach(const char* display, std::uint32_t window,
                                                           AM_X11DropClient& client, std::string& error)
{
    std::unique_ptr<AM_X11DropTarget> self(new AM_X11DropTarget(client));
    self->data = AM_X11Clipboard::open(display, error, "XdndSelection");
    if (!self->data) return nullptr;
    self->target = window;
    xcb_connection_t* c = self->data->raw();
    const std::uint32_t proxy = self->data->windowId();
    const std::uint32_t aware = self->data->atomOf("XdndAware");
    const std::uint32_t proxyAtom = self->data->atomOf("XdndProxy");
    // Sources look for XdndProxy on the window and then check it on the proxy itself.
    for (const std::uint32_t w : {window, proxy})
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, aware, XCB_ATOM_ATOM, 32, 1, &kXdndVersion);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, proxyAtom, XCB_ATOM_WINDOW, 32, 1, &proxy);
    }
    xcb_flush(c);
    AM_X11DropTarget* raw = self.get();
    self->data->setMessageHook([raw](const void* event) { raw->message(event); });
    return self;
}

AM_X11DropTarget::~AM_X11DropTarget()
{
    if (!data) return;
    data->setMessageHook(nullptr);
    // The proxy goes with us: a window that kept naming it would send sources to nothing.
    // Should the window be gone already, the server's error is dropped. One round trip, so
    // that no source reads the old properties once we are gone.
    xcb_connection_t* c = data->raw();
    xcb_delete_property(c, target, data->atomOf("XdndProxy"));
    xcb_delete_property(c, target, data->atomOf("XdndAware"));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool AM_X11DropTarget::pump()
{
    return data->pump();
}

void AM_X11DropTarget::answer(std::uint32_t to, const char* type, std::uint32_t l1, std::uint32_t action)
{
    xcb_client_message_event_t reply{};
    reply.response_type = XCB_CLIENT_MESSAGE;
    reply.format = 32;
    reply.window = to;
    reply.type = data->atomOf(type);
    reply.data.data32[0] = target;
    reply.data.data32[1] = l1;
    reply.data.data32[4] = action;
    if (std::strcmp(type, "XdndFinished") == 0) reply.data.data32[2] = action;
    if (std::strcmp(type, "XdndStatus") != 0) reply.data.data32[4] = 0;
    xcb_send_event(data->raw(), 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    xcb_flush(data->raw());
}

void AM_X11DropTarget::message(const void* event)
{
    const auto* m = static_cast<const xcb_client_message_event_t*>(event);
    if (m->format != 32) return;
    const std::uint32_t* l = m->data.data32;
    const std::string type = [&]
    {
        for (const char* name : {"XdndEnter", "XdndPosition", "XdndLeave", "XdndDrop"})
            if (m->type == data->atomOf(name)) return std::string(name);
        return std::string();
    }();
    if (type.empty()) return;
    if (type == "XdndEnter")
    {
        source = l[0];
        items.reset();
        effect = sourceEffects = AM_DragDrop::kEffectNone;
        if ((l[1] >> 24) > kXdndVersion) AM_STD::logPrintf("XDND: the source speaks version %u.", l[1] >> 24);
        return;
    }
    if (l[0] != source) return; // a message of a drag that is not ours
    if (type == "XdndPosition")
    {
        xcb_connection_t* c = data->raw();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const auto rootX = static_cast<std::int16_t>(l[2] >> 16);
        const auto rootY = static_cast<std::int16_t>(l[2] & 0xffff);
        auto* where = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, screen->root, target, rootX, rootY), nullptr);
        if (where)
        {
            x = where->dst_x;
            y = where->dst_y;
            std::free(where);
        }
        if (!items)
        {
            items = data->read();
            if (!items) items.emplace(); // nothing readable: every target refuses
        }
        sourceEffects = effectOfAction(data->atomNameOf(l[4]));
        effect = client.dragOver(*items, x, y, offeredEffects(sourceEffects));
        const char* action = actionAnswering(effect, sourceEffects);
        // Bit 1: send positions even inside this window, as the answer depends on the spot.
        answer(source, "XdndStatus", (action ? 1u : 0u) | 2u, action ? data->atomOf(action) : 0u);
        return;
    }
    if (type == "XdndLeave")
    {
        client.dragLeave();
        source = 0;
        items.reset();
        return;
    }
    // XdndDrop
    bool taken = false;
    if (items && effect != AM_DragDrop::kEffectNone) taken = client.drop(*items, x, y, effect);
    const char* action = taken ? actionAnswering(effect, sourceEffects) : nullptr;
    answer(source, "XdndFinished", taken ? 1u : 0u, action ? data->atomOf(action) : 0u);
    source = 0;
    items.reset();
}
