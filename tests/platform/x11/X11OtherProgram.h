/*
 * Plays the far side of clipboard and drag exchanges over its own xcb connection, either serving a
 * selection from a table or reading one that somebody else owns. The drag source builds on this:
 * it sends the XDND messages and answers the target's requests for the data in between. Both sides
 * are meant to run on one thread, so the waits take a callback that pumps the other side; without
 * it neither could answer. An owner has to fill its table and take the selection before the other
 * side asks.
 */
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

// The other program: a plain xcb client that owns or reads a selection by hand, the way
// toolkits do, so our side is checked against the protocol rather than against itself.
struct OtherProgram
{
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    // Maps a target name to the bytes served for it. It is read at each request, so a change
    // counts from the next one.
    std::map<std::string, std::string> offer; // what it serves while it owns a selection
    // When false, requests are taken from the queue but get no reply at all, not even a refusal,
    // so the requestor has to time out.
    bool answers = true;

    explicit OtherProgram(const std::string& display)
    {
        c = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        // An incremental transfer announces each piece as a property change on this window, so the
        // mask is needed to see them. Selection events and client messages are sent to the
        // window's creator and need no mask.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    ~OtherProgram() { xcb_disconnect(c); }

    xcb_atom_t atom(const std::string& name)
    {
        // The 0 makes the server create an atom that doesn't exist yet, so a new name still gets a
        // valid atom. Events that arrive during the round trip stay queued.
        auto* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }
    std::string name(xcb_atom_t a)
    {
        auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
        // The name in the reply has no terminating zero, so its length must be passed.
        std::string n(xcb_get_atom_name_name(r), static_cast<std::size_t>(xcb_get_atom_name_name_length(r)));
        std::free(r);
        return n;
    }

    void own(const std::string& selection)
    {
        xcb_set_selection_owner(c, window, atom(selection), XCB_CURRENT_TIME);
        // A round trip: the server has made us the owner before anyone asks it.
        std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(selection)), nullptr));
    }

    // Answers one selection request from the offer (with TARGETS).
    void answerOne(xcb_generic_event_t* e)
    {
        if (!answers) return;
        const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
        xcb_selection_notify_event_t n{};
        // The reply repeats the request's fields so that the requestor can match it. A property of
        // none, set below when the target isn't in the offer, means refusal.
        n.response_type = XCB_SELECTION_NOTIFY;
        n.requestor = r->requestor;
        n.selection = r->selection;
        n.target = r->target;
        n.time = r->time;
        n.property = r->property;
        if (r->target == atom("TARGETS"))
        {
            std::vector<xcb_atom_t> list;
            for (const auto& [target, data] : offer)
                list.push_back(atom(target));
            // With format 32 the length counts atoms, not bytes; the data branch below uses format
            // 8, where it counts bytes.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(list.size()), list.data());
        }
        else if (auto found = offer.find(name(r->target)); found != offer.end())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, r->target, 8,
                                static_cast<std::uint32_t>(found->second.size()), found->second.data());
        else
            n.property = XCB_ATOM_NONE;
        // Sent after the property is written, because the requestor reads the property as soon as
        // this event arrives. The empty mask directs it to the client that created the requestor
        // window.
        xcb_send_event(c, 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
        xcb_flush(c);
    }

    // Answers the requests waiting.
    void serve()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        {
            // The mask strips the top bit, which marks events sent by another client rather than
            // by the server.
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answerOne(e);
            std::free(e);
        }
    }

    // Waits for an event that `accept` takes, letting `idle` run (our side's pump).
    xcb_generic_event_t* waitFor(const std::function<bool(xcb_generic_event_t*)>& accept,
                                 const std::function<void()>& idle)
    {
        // Requests still in the output buffer, such as the conversion just asked for, must leave
        // before the wait or no answer can come.
        xcb_flush(c);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            idle();
            while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            {
                // The accepted event passes to the caller, who must free it. All others are
                // dropped here, including selection requests, so this program doesn't serve while
                // it waits. Null means five seconds went by.
                if (accept(e)) return e;
                std::free(e);
            }
        }
        return nullptr;
    }

    std::string readProperty(xcb_atom_t property, xcb_atom_t& type)
    {
        // The 1 deletes the property once it has been read; in an incremental transfer that tells
        // the owner to write the next piece. The length counts four-byte units, so 1 << 24 allows
        // 64 MiB in one read.
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 24), nullptr);
        type = r->type;
        std::string value(static_cast<const char*>(xcb_get_property_value(r)),
                          static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        xcb_flush(c);
        return value;
    }

    struct Received
    {
        // False both when no reply came in time and when the owner refused.
        bool answered = false;
        bool incremental = false;
        std::string data;
        xcb_atom_t type = 0;
    };
    // Converts the CLIPBOARD to target, following INCR, while `idle` pumps the owner.
    Received request(const std::string& target, const std::function<void()>& idle,
                     const std::string& selection = "CLIPBOARD")
    {
        Received out;
        const xcb_atom_t property = atom("OTHER_PROP");
        xcb_convert_selection(c, window, atom(selection), atom(target), property, XCB_CURRENT_TIME);
        xcb_generic_event_t* e = waitFor(
            [](xcb_generic_event_t* ev) { return (ev->response_type & 0x7f) == XCB_SELECTION_NOTIFY; }, idle);
        if (!e) return out;
        out.answered = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property != XCB_ATOM_NONE;
        std::free(e);
        if (!out.answered) return out;
        out.data = readProperty(property, out.type);
        // For INCR the property holds a size hint rather than data, so it is thrown away below.
        // Reading it has already deleted it, which starts the transfer.
        if (out.type != atom("INCR")) return out;
        out.incremental = true;
        out.data.clear();
        for (;;)
        {
            e = waitFor(
                [&](xcb_generic_event_t* ev)
                {
                    // Our own deletions raise this event too, so only new values count. The event
                    // for the INCR marker came before the selection reply and was dropped by the
                    // first wait.
                    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                    const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                    return p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
                },
                idle);
            // A transfer that stalls returns the pieces so far, with `answered` and `incremental`
            // still true.
            if (!e) return out;
            std::free(e);
            const std::string piece = readProperty(property, out.type);
            // An empty piece ends the transfer: "ab", "c" and "" give "abc".
            if (piece.empty()) return out;
            out.data += piece;
        }
    }
};

// The test's drag source: the other program, dragging files by hand over XDND.
struct XdndSource : OtherProgram
{
    using OtherProgram::OtherProgram;

    xcb_window_t proxyOf(xcb_window_t target)
    {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, target, atom("XdndProxy"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t proxy = target;
        // Only a value of exactly one window ID counts; without the property the target receives
        // its messages itself.
        if (r && xcb_get_property_value_length(r) == 4)
            proxy = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
        std::free(r);
        return proxy;
    }
    void send(xcb_window_t to, xcb_window_t target, const char* type, std::uint32_t l1, std::uint32_t l2,
              std::uint32_t l3, std::uint32_t l4)
    {
        (void)target;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        // The message names the target window even when it is delivered to a proxy. Word 0 carries
        // our window, where the target sends its answers.
        m.window = target;
        m.type = atom(type);
        m.data.data32[0] = window;
        m.data.data32[1] = l1;
        m.data.data32[2] = l2;
        m.data.data32[3] = l3;
        m.data.data32[4] = l4;
        xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }
    // Serves our selection while the target reads it, keeping the messages it sends.
    void serveKeeping()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        {
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answerOne(e);
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
            {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                // Copied because the event is freed below; format 32 carries five words.
                kept.push_back({m->type, std::vector<std::uint32_t>(m->data.data32, m->data.data32 + 5)});
            }
            std::free(e);
        }
    }
    // The next client message of that type; the target is pumped meanwhile.
    std::vector<std::uint32_t> await(const char* type, const std::function<void()>& pumpTarget)
    {
        const xcb_atom_t wanted = atom(type);
        // Each round sleeps at most a millisecond, so a message that never comes costs about five
        // seconds plus the pumping.
        for (int i = 0; i < 5000; ++i)
        {
            // Looks at the kept messages first, as the wanted one may have come in during an
            // earlier wait. The oldest of its type is taken.
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it->first == wanted)
                {
                    std::vector<std::uint32_t> data = it->second;
                    kept.erase(it);
                    return data;
                }
            pumpTarget();
            serveKeeping();
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, 1);
        }
        return {};
    }
    // What the target answered to a whole drag: its last status and its finish (each empty
    // when it never came).
    struct DragAnswers
    {
        std::vector<std::uint32_t> status, finished;
        // The size test keeps an answer that never came from counting as a yes. Bit 0 of word 1 is
        // the target's acceptance.
        bool accepted() const { return status.size() == 5u && (status[1] & 1u) != 0; }
        bool dropped() const { return finished.size() == 5u && (finished[1] & 1u) != 0; }
    };
    // Drags what this program offers (as "text/uri-list") to the point of the target window
    // and drops it there: the pointer moves on a pixel at a time until the target says it
    // takes the drag, or 20 times; `hovering` runs before the drop.
    DragAnswers dragAndDrop(xcb_window_t window, std::int16_t x, std::int16_t y,
                            const std::function<void()>& pumpTarget,
                            const std::function<void()>& hovering = {})
    {
        DragAnswers answers;
        // The parameter `window` is the target and hides the member of that name; `send` still
        // puts the member, our own window, in word 0.
        const xcb_window_t proxy = proxyOf(window);
        // XDND positions are relative to the root window, so the point is translated first. If
        // that fails, both answers stay empty and nothing is sent.
        auto* at = xcb_translate_coordinates_reply(
            c,
            xcb_translate_coordinates(c, window, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, x, y),
            nullptr);
        if (!at) return answers;
        const auto rootX = static_cast<std::uint32_t>(at->dst_x),
                   rootY = static_cast<std::uint32_t>(at->dst_y);
        std::free(at);
        // The top byte holds the protocol version, 5. Bit 0 is clear, so the types are the ones
        // listed in the message itself, here just one.
        send(proxy, window, "XdndEnter", 5u << 24, atom("text/uri-list"), 0, 0);
        for (std::uint32_t step = 0; step < 20 && !answers.accepted(); ++step)
        {
            // Packs x into the upper half and y into the lower: root point (100, 50) at step 3
            // gives 0x00670032.
            send(proxy, window, "XdndPosition", 0, ((rootX + step) << 16) | rootY, XCB_CURRENT_TIME,
                 atom("XdndActionCopy"));
            answers.status = await("XdndStatus", pumpTarget);
        }
        // Calling an empty std::function would throw, hence the test.
        if (hovering) hovering();
        send(proxy, window, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
        // The target fetches the data between the drop and its finish, and this wait answers those
        // requests. This program must therefore own XdndSelection by then.
        answers.finished = await("XdndFinished", pumpTarget);
        return answers;
    }
    // In order of arrival, each with its message type and five words. What nobody awaited stays
    // and can answer a later wait for the same type.
    std::vector<std::pair<xcb_atom_t, std::vector<std::uint32_t>>> kept;
};
