/*
 * Talks the X selection protocol as owner and as reader on a connection of its own. Publishing
 * stores an offer and takes the selection; after that, requests are answered as events reach
 * handle(), whether from pump() or from inside waitFor(). Reading converts one target after
 * another into a property on the hidden window and blocks in waitFor() until the owner answers.
 * Because waitFor() passes on every event it was not waiting for, this object keeps serving others
 * while it waits itself. The owning flag, the offer and the running INCR transfers are the state
 * both sides share, without locks.
 */
#include "platform/x11/AM_X11Clipboard.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{

using Clock = std::chrono::steady_clock;

// One property on our window does three jobs: it fetches timestamps, receives converted data and
// carries the target list for SAVE_TARGETS. The jobs therefore have to run one after the other.
constexpr const char* kProperty = "SARVO_CLIPBOARD";
// Upper bound of one sleep in waitFor(), and so also the pace at which the wait hook is called.
constexpr std::int32_t kWaitSliceMs = 10;
// A MULTIPLE request names at most this many targets; the rest are not read.
constexpr std::uint32_t kMaxMultiplePairs = 256;

// xcb allocates replies with malloc, so they are released with free, not delete. A null reply
// means that the request failed; the callers test for it.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}

// The top bit only marks an event sent by another client through SendEvent. SelectionNotify
// arrives that way: 159 & 127 gives 31, its real type. Without the mask no answer of an owner
// would be recognised.
std::uint8_t eventType(const void* event)
{
    return static_cast<std::uint8_t>(static_cast<const xcb_generic_event_t*>(event)->response_type & 0x7f);
}

} // namespace

// One INCR transfer to a requestor: the next piece goes when it deleted the last one.
struct AM_X11Clipboard::Transfer
{
    std::uint32_t requestor = 0;
    std::uint32_t property = 0;
    std::uint32_t type = 0;
    // A copy of the data, so a transfer runs to its end even if the selection is lost or a new
    // offer is published meanwhile.
    AM_Clipboard::Bytes bytes;
    std::size_t sent = 0;
    // Set once the closing empty piece is written; pump() removes the entry later.
    bool finished = false;
    // Renewed with every piece, so the time-out measures the requestor's silence and not the
    // length of the whole transfer.
    Clock::time_point lastActivity;
};

std::unique_ptr<AM_X11Clipboard> AM_X11Clipboard::open(const char* display, std::string& error,
                                                       const char* selection)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    // xcb_connect reports failure through an error state on the object it returns, and that object
    // still has to be disconnected to be freed.
    if (!c || xcb_connection_has_error(c))
    {
        if (c) xcb_disconnect(c);
        error = std::string("cannot connect to the X display ") + (display ? display : "$DISPLAY");
        return nullptr;
    }
    std::unique_ptr<AM_X11Clipboard> self(new AM_X11Clipboard());
    // From here on the destructor closes the connection.
    self->connection = c;
    self->selectionName = selection ? selection : "CLIPBOARD";
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display string names: for ":0.1" screenNumber is 1, so the iterator
    // advances once.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    self->window = xcb_generate_id(c);
    // Property events on our own window are what serverTime() and incoming INCR pieces wait for;
    // without this mask both would run into the time-out.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The window is never mapped; it exists to own the selection and to hold properties. An
    // input-only window must have depth 0 and no border.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, self->window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);

    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes && fixes->present)
    {
        // XFixes requires the client to state its version before it makes other requests of the
        // extension, so this comes before the selection input is chosen.
        auto version = reply(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (version)
        {
            self->hasFixes = true;
            // The server assigns extension event numbers at run time, so the base is kept for
            // handle() to compare with.
            self->fixesEvent = fixes->first_event;
            xcb_xfixes_select_selection_input(c, self->window, self->atom(self->selectionName),
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    if (!self->hasFixes)
        AM_STD::logPrintf("X11 clipboard: the server has no XFixes; every paste reads the selection again.");
    xcb_flush(c);
    return self;
}

AM_X11Clipboard::~AM_X11Clipboard()
{
    // The hand-over must come before the disconnect: closing the connection destroys the window,
    // and the selection's data go with it. It can delay closing by up to the time-out.
    if (owning && !handedOver) handOver();
    if (connection) xcb_disconnect(connection);
}

int AM_X11Clipboard::fileDescriptor() const
{
    return xcb_get_file_descriptor(connection);
}

// The first use of a name costs a round trip to the server, later ones come from the map. The
// server creates the atom if it does not exist yet.
std::uint32_t AM_X11Clipboard::atom(const std::string& name)
{
    if (auto found = atoms.find(name); found != atoms.end()) return found->second;
    auto r = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    const std::uint32_t a = r ? r->atom : std::uint32_t{XCB_ATOM_NONE};
    // A failure is not remembered, so the next call asks again.
    if (a != XCB_ATOM_NONE) atoms[name] = a;
    return a;
}

std::string AM_X11Clipboard::atomName(std::uint32_t a)
{
    // The same map serves both directions; going from value to name is a linear search.
    for (const auto& [name, value] : atoms)
        if (value == a) return name;
    auto r = reply(xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, a), nullptr));
    if (!r) return std::string();
    // The name in the reply is not zero-terminated, so its length has to be passed.
    std::string name(xcb_get_atom_name_name(r.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
    atoms[name] = a;
    return name;
}

// The server's time now: ICCCM wants selection changes stamped with a real time, and an
// empty append to our own property answers with one.
std::uint32_t AM_X11Clipboard::serverTime()
{
    const std::uint32_t property = atom(kProperty);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    std::uint32_t time = XCB_CURRENT_TIME;
    waitFor(
        [&](const void* e)
        {
            if (eventType(e) != XCB_PROPERTY_NOTIFY) return false;
            const auto* p = static_cast<const xcb_property_notify_event_t*>(e);
            if (p->window != window || p->atom != property) return false;
            time = p->time;
            return true;
        });
    return time;
}

// Builds the new offer first, then claims the selection, and replaces the stored offer only once
// the server confirms us as owner.
bool AM_X11Clipboard::publish(const AM_Clipboard::Items& items)
{
    AM_X11DataFormats::Blobs blobs = AM_X11DataFormats::offerOf(items);
    if (blobs.empty())
    {
        AM_STD::logPrintf("X11 clipboard: the items offer nothing another program could take.");
        return false;
    }
    const std::uint32_t selection = atom(selectionName);
    const std::uint32_t time = serverTime();
    xcb_set_selection_owner(connection, window, selection, time);
    // Setting the owner has no reply, and the server silently ignores a claim whose time is older
    // than the last change. Asking for the owner is how success is known.
    auto owner = reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner || owner->owner != window)
    {
        AM_STD::logPrintf("ERROR[CopySession::writeToSystemClipboard]: set Data Object to Clipboard failed.");
        return false;
    }
    offer = std::move(blobs);
    owning = true;
    // The clipboard manager may hold an earlier offer, so the new one has to be handed over again
    // at close.
    handedOver = false;
    ownedSince = time;
    return true;
}

bool AM_X11Clipboard::stillOwns()
{
    pump();
    if (!owning) return false;
    // The notice of a loss may still be on its way; the server knows now.
    const std::uint32_t selection = atom(selectionName);
    auto owner = reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    // Without a reply the last known state stands; only a definite other owner, or none, ends our
    // ownership.
    if (owner && owner->owner != window)
    {
        owning = false;
        offer.clear();
    }
    return owning;
}

bool AM_X11Clipboard::pump()
{
    if (xcb_connection_has_error(connection)) return false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
    {
        handle(event);
        std::free(event);
    }
    // A requestor that stopped taking pieces is dropped after the time-out.
    const auto now = Clock::now();
    // Finished transfers are removed here and not in continueTransfer(), which is still walking
    // the list when it ends one.
    transfers.erase(std::remove_if(transfers.begin(), transfers.end(),
                                   [&](const std::unique_ptr<Transfer>& t) {
                                       return t->finished || now - t->lastActivity >
                                                                 std::chrono::milliseconds(bounds.timeoutMs);
                                   }),
                    transfers.end());
    // Requests made while handling events may still sit in xcb's output buffer; the flush sends
    // them before control goes back to the editor.
    xcb_flush(connection);
    return !xcb_connection_has_error(connection);
}

void AM_X11Clipboard::handle(const void* event)
{
    const std::uint8_t type = eventType(event);
    // The hasFixes test matters: the notify offset is 0, so without XFixes the sum would be 0, the
    // type X errors carry, and each error would count as an owner change.
    if (hasFixes && type == static_cast<std::uint8_t>(fixesEvent + XCB_XFIXES_SELECTION_NOTIFY))
    {
        // Our own publish() raises the count too, since the server reports every new owner.
        ++ownerSerial;
        return;
    }
    switch (type)
    {
    case XCB_SELECTION_REQUEST:
        answerRequest(event);
        break;
    case XCB_SELECTION_CLEAR:
    {
        const auto* clear = static_cast<const xcb_selection_clear_event_t*>(event);
        if (clear->selection == atom(selectionName))
        {
            owning = false;
            offer.clear();
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY:
    {
        const auto* p = static_cast<const xcb_property_notify_event_t*>(event);
        // A deletion is the requestor's sign that it has taken a piece. New values are ignored
        // here; convert() looks for those itself.
        if (p->state == XCB_PROPERTY_DELETE) continueTransfer(p->window, p->atom);
        break;
    }
    case XCB_CLIENT_MESSAGE:
        if (messageHook) messageHook(event);
        break;
    default:
        // Type 0, an X error such as one for a requestor window that is already gone, also ends up
        // here, so the hook can be called with it.
        if (otherHook) otherHook(event);
        break;
    }
}

void AM_X11Clipboard::answerRequest(const void* event)
{
    const auto* request = static_cast<const xcb_selection_request_event_t*>(event);
    // Clients of before ICCCM 2 name no property: the target stands for it.
    const std::uint32_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
    // A request stamped before we took the selection was meant for the previous owner: with
    // ownedSince 5000, one of time 4990 is refused.
    const bool ours = owning && request->selection == atom(selectionName) &&
                      (request->time == XCB_CURRENT_TIME || request->time >= ownedSince);
    // MULTIPLE needs the property its pairs are in: ICCCM does not allow None for it.
    const bool multiple = request->target == atom("MULTIPLE");
    // The data are written before the notify is sent, because the requestor reads the property as
    // soon as it is told.
    const bool served = ours && (multiple ? request->property != XCB_ATOM_NONE &&
                                                serveMultiple(request->requestor, request->property)
                                          : serveTarget(request->requestor, property, request->target));

    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    // None tells the requestor that it was refused. An answer goes out in either case, so it need
    // not wait for its own time-out.
    notify.property = served ? property : std::uint32_t{XCB_ATOM_NONE};
    xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

bool AM_X11Clipboard::serveMultiple(std::uint32_t requestor, std::uint32_t property)
{
    // The requestor's property lists (target, property) pairs; each is served as a request
    // of its own, and a pair we cannot serve gets None in place of its property.
    auto pairs =
        reply(xcb_get_property_reply(connection,
                                     xcb_get_property(connection, 0, requestor, property,
                                                      XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxMultiplePairs * 2),
                                     nullptr));
    // A property that does not exist comes back with type None and format 0.
    if (!pairs || pairs->format != 32 || pairs->type == XCB_ATOM_NONE) return false;
    // Each pair is two 32-bit atoms, 8 bytes: 24 bytes make 3 pairs, while 20 make 2 and the odd
    // atom is dropped.
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(pairs.get())) / 8;
    if (count == 0) return false;
    std::vector<std::uint32_t> list(count * 2);
    std::memcpy(list.data(), xcb_get_property_value(pairs.get()), list.size() * 4);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t target = list[2 * i];
        const std::uint32_t into = list[2 * i + 1];
        // A pair naming MULTIPLE again, or no property, cannot be served.
        if (into == XCB_ATOM_NONE || target == atom("MULTIPLE") || !serveTarget(requestor, into, target))
            list[2 * i + 1] = XCB_ATOM_NONE;
    }
    // The list goes back with its original type even when every pair failed; the refusals are then
    // in the list, and the request as a whole counts as served.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, pairs->type, 32,
                        static_cast<std::uint32_t>(list.size()), list.data());
    return true;
}

bool AM_X11Clipboard::serveTarget(std::uint32_t requestor, std::uint32_t property, std::uint32_t target)
{
    if (target == atom("TARGETS"))
    {
        // These three are answered by the code itself and are not part of the offer, so they are
        // added by hand.
        std::vector<std::uint32_t> list{atom("TARGETS"), atom("TIMESTAMP"), atom("MULTIPLE")};
        for (const AM_X11DataFormats::Blob& blob : offer)
            list.push_back(atom(blob.target));
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(list.size()), list.data());
        return true;
    }
    if (target == atom("TIMESTAMP"))
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &ownedSince);
        return true;
    }
    const std::string name = atomName(target);
    const auto blob = std::find_if(offer.begin(), offer.end(),
                                   [&](const AM_X11DataFormats::Blob& b) { return b.target == name; });
    // resolve() has to come before the size test: some data are made only on request, and their
    // size is not known earlier.
    if (blob == offer.end() || !AM_X11DataFormats::resolve(*blob)) return false;
    // With the default limit, 262144 bytes still go in one property; 262145 go by INCR.
    if (blob->bytes.size() <= bounds.chunkBytes)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                            static_cast<std::uint32_t>(blob->bytes.size()), blob->bytes.data());
        return true;
    }
    // INCR: announce the size, then a piece after each deletion of the property by the
    // requestor, and an empty piece at the end.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The requestor's window belongs to another client, so its property events must be asked for.
    // That has to precede the announcement, or the first deletion could be missed and the transfer
    // would never start.
    xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &mask);
    const auto size = static_cast<std::uint32_t>(blob->bytes.size());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, atom("INCR"), 32, 1, &size);
    auto transfer = std::make_unique<Transfer>();
    transfer->requestor = requestor;
    transfer->property = property;
    transfer->type = target;
    transfer->bytes = blob->bytes;
    transfer->lastActivity = Clock::now();
    transfers.push_back(std::move(transfer));
    return true;
}

void AM_X11Clipboard::continueTransfer(std::uint32_t requestor, std::uint32_t property)
{
    for (const std::unique_ptr<Transfer>& t : transfers)
    {
        if (t->finished || t->requestor != requestor || t->property != property) continue;
        // With 256 KiB chunks, 600000 bytes go as 262144, 262144, 75712 and then 0; the empty last
        // piece tells the requestor that the data are complete.
        const std::size_t piece = std::min(bounds.chunkBytes, t->bytes.size() - t->sent);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, t->type, 8,
                            static_cast<std::uint32_t>(piece), t->bytes.data() + t->sent);
        t->sent += piece;
        t->finished = piece == 0;
        t->lastActivity = Clock::now();
        xcb_flush(connection);
        // One deletion releases one piece of one transfer, so the search stops at the first match.
        return;
    }
}

// The accepted event passes to the caller, who frees it through the returned pointer; all others
// go to handle() and are freed here.
std::unique_ptr<void, void (*)(void*)> AM_X11Clipboard::waitFor(const EventTest& accept)
{
    // The request whose answer is awaited may still be in the output buffer.
    xcb_flush(connection);
    // The deadline is fixed once, so a stream of unrelated events cannot extend it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounds.timeoutMs);
    while (!xcb_connection_has_error(connection))
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        {
            if (accept(event)) return {event, &std::free};
            handle(event);
            std::free(event);
        }
        xcb_flush(connection);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Tested after the queue is drained, so an answer that has already arrived is accepted
        // even when time is up.
        if (left <= 0) break;
        // The hook first: what it runs (the editor's timer, an owner in this process) may
        // be what answers.
        if (waitHook)
        {
            waitHook();
            // The hook may have made requests on this connection, and xcb queues events it reads
            // along with a reply. Those no longer make the descriptor readable, so the queue is
            // checked again before sleeping.
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            {
                if (accept(event)) return {event, &std::free};
                handle(event);
                std::free(event);
                continue;
            }
        }
        pollfd fd{fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
    }
    return {nullptr, &std::free};
}

// Reads our property in parts and deletes it at the end. An empty or absent property gives empty
// bytes; no value means a failed read or too much data. tooLarge is only ever set to true, so the
// caller has to start it at false.
std::optional<AM_Clipboard::Bytes> AM_X11Clipboard::readProperty(std::size_t budget, std::uint32_t& type,
                                                                 bool& tooLarge)
{
    const std::uint32_t property = atom(kProperty);
    AM_Clipboard::Bytes out;
    std::uint32_t offsetWords = 0;
    type = XCB_ATOM_NONE;
    for (;;)
    {
        auto r =
            reply(xcb_get_property_reply(connection,
                                         xcb_get_property(connection, 0, window, property,
                                                          XCB_GET_PROPERTY_TYPE_ANY, offsetWords, 1 << 16),
                                         nullptr));
        if (!r) return std::nullopt;
        type = r->type;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
        // bytes_after counts what is still on the server, so the first reply already shows the
        // full size and oversized data are refused before they are fetched.
        if (out.size() + length + r->bytes_after > budget)
        {
            tooLarge = true;
            xcb_delete_property(connection, window, property);
            return std::nullopt;
        }
        const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(r.get()));
        out.insert(out.end(), value, value + length);
        if (r->bytes_after == 0) break;
        // Offsets count 4-byte units. For 300000 bytes the first reply brings 262144, the offset
        // becomes 65536, and the second brings the other 37856.
        offsetWords += static_cast<std::uint32_t>(length / 4);
    }
    // During an INCR transfer this deletion asks the owner for the next piece, so it must wait
    // until the current one is read completely.
    xcb_delete_property(connection, window, property);
    xcb_flush(connection);
    return out;
}

// Asks the owner for one target and returns its data, whether they come in one property or by
// INCR. On failure the reason is in failure; otherwise that string is left alone.
std::optional<AM_Clipboard::Bytes> AM_X11Clipboard::convert(std::uint32_t target, std::size_t budget,
                                                            std::string& failure)
{
    const std::uint32_t property = atom(kProperty);
    const std::uint32_t selection = atom(selectionName);
    xcb_convert_selection(connection, window, selection, target, property, XCB_CURRENT_TIME);
    bool answered = false;
    auto notify = waitFor(
        [&](const void* e)
        {
            if (eventType(e) != XCB_SELECTION_NOTIFY) return false;
            const auto* n = static_cast<const xcb_selection_notify_event_t*>(e);
            // Comparing the target keeps a late answer to an earlier, timed-out conversion of
            // another target from being taken for this one.
            return n->requestor == window && n->selection == selection && n->target == target;
        });
    if (!notify)
    {
        failure = "the clipboard's owner did not answer in time";
        return std::nullopt;
    }
    answered = static_cast<const xcb_selection_notify_event_t*>(notify.get())->property != XCB_ATOM_NONE;
    if (!answered)
    {
        failure = "the clipboard's owner refused the format";
        return std::nullopt;
    }
    std::uint32_t type = 0;
    bool tooLarge = false;
    std::optional<AM_Clipboard::Bytes> bytes = readProperty(budget, type, tooLarge);
    // The property's type tells the two forms apart: INCR means that the bytes just read are only
    // an announcement of the size, not data.
    if (!bytes || type != atom("INCR"))
    {
        if (tooLarge)
            failure = "the clipboard holds more than the editor takes";
        else if (!bytes)
            failure = "the clipboard's data could not be read";
        return bytes;
    }
    // INCR: our deletion above asked for the first piece; an empty piece ends the data.
    AM_Clipboard::Bytes whole;
    for (;;)
    {
        // Each piece gets a full time-out of its own. The transfer still ends, since every piece
        // that is not empty uses up budget.
        auto piece = waitFor(
            [&](const void* e)
            {
                if (eventType(e) != XCB_PROPERTY_NOTIFY) return false;
                const auto* p = static_cast<const xcb_property_notify_event_t*>(e);
                // Our own deletion also raises a PropertyNotify for this property; the state test
                // keeps it from passing as a new piece.
                return p->window == window && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
            });
        if (!piece)
        {
            failure = "the clipboard's owner stopped sending in time";
            return std::nullopt;
        }
        // The subtraction cannot go below zero, because each part was held to what the earlier
        // ones had left.
        std::optional<AM_Clipboard::Bytes> part = readProperty(budget - whole.size(), type, tooLarge);
        if (!part)
        {
            failure = tooLarge ? "the clipboard holds more than the editor takes"
                               : "the clipboard's data could not be read";
            return std::nullopt;
        }
        if (part->empty()) return whole;
        whole.insert(whole.end(), part->begin(), part->end());
    }
}

std::vector<std::string> AM_X11Clipboard::offeredTargets() const
{
    std::vector<std::string> names;
    if (owning)
        for (const AM_X11DataFormats::Blob& blob : offer)
            names.push_back(blob.target);
    return names;
}

std::optional<AM_X11DataFormats::Blobs> AM_X11Clipboard::readOffer()
{
    // Our own data are taken straight from the offer, without a conversion and without the byte
    // limit. Blobs that cannot be resolved are left out.
    if (stillOwns())
    {
        AM_X11DataFormats::Blobs made;
        for (AM_X11DataFormats::Blob& blob : offer)
            if (AM_X11DataFormats::resolve(blob)) made.push_back({blob.target, blob.bytes, {}});
        return made;
    }
    const std::uint32_t selection = atom(selectionName);
    auto owner = reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;

    std::string failure;
    // The list may take 262144 bytes, which is 65536 atoms.
    std::optional<AM_Clipboard::Bytes> list = convert(atom("TARGETS"), 4 << 16, failure);
    if (!list)
    {
        AM_STD::logPrintf("X11 clipboard: no paste: %s.", failure.c_str());
        return std::nullopt;
    }
    // A remainder of less than 4 bytes is ignored: 10 bytes give 2 atoms.
    std::vector<std::uint32_t> offered(list->size() / 4);
    std::memcpy(offered.data(), list->data(), offered.size() * 4);

    // The first target of each key and the file list, in the owner's order.
    std::vector<std::pair<std::uint32_t, std::string>> wanted;
    std::vector<std::int32_t> keys;
    for (const std::uint32_t a : offered)
    {
        const std::string name = atomName(a);
        const std::optional<std::int32_t> key = AM_X11DataFormats::keyOfTarget(name);
        // If two targets share a key, the one listed first is fetched and the other skipped. The
        // file list is taken regardless of its key, and other targets without a key are passed
        // over.
        if (name == "text/uri-list" || (key && std::find(keys.begin(), keys.end(), *key) == keys.end()))
        {
            if (key) keys.push_back(*key);
            wanted.emplace_back(a, name);
        }
    }
    AM_X11DataFormats::Blobs blobs;
    std::size_t total = 0;
    for (const auto& [target, name] : wanted)
    {
        // The targets share one budget: with a 64 MiB limit, a first target of 10 MiB leaves 54
        // for the rest. One failure gives up the whole paste, so the caller does not get half an
        // offer.
        std::optional<AM_Clipboard::Bytes> bytes = convert(target, bounds.maxBytes - total, failure);
        if (!bytes)
        {
            AM_STD::logPrintf("X11 clipboard: no paste of %s: %s.", name.c_str(), failure.c_str());
            return std::nullopt;
        }
        total += bytes->size();
        blobs.push_back({name, std::move(*bytes), {}});
    }
    return blobs;
}

// No value means that nothing could be read; items that are present but empty mean that an offer
// was read and gave none.
std::optional<AM_Clipboard::Items> AM_X11Clipboard::read()
{
    std::optional<AM_X11DataFormats::Blobs> blobs = readOffer();
    if (!blobs) return std::nullopt;
    AM_Clipboard::Items items;
    AM_X11DataFormats::readInto(*blobs, items);
    return items;
}

bool AM_X11Clipboard::handOver()
{
    // The manager looks after CLIPBOARD alone, so an instance opened for another selection, such
    // as the drag-and-drop one, has nothing to hand over.
    if (!owning || selectionName != "CLIPBOARD") return false;
    const std::uint32_t manager = atom("CLIPBOARD_MANAGER");
    auto owner = reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, manager), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return false;
    std::vector<std::uint32_t> targets;
    for (const AM_X11DataFormats::Blob& blob : offer)
        targets.push_back(atom(blob.target));
    const std::uint32_t property = atom(kProperty);
    const std::uint32_t save = atom("SAVE_TARGETS");
    // For SAVE_TARGETS the property named in the request lists the targets to save, so it has to
    // be filled before the conversion is asked for.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(targets.size()), targets.data());
    xcb_convert_selection(connection, window, manager, save, property, XCB_CURRENT_TIME);
    // The manager asks for each target meanwhile; waitFor answers it.
    auto done = waitFor(
        [&](const void* e)
        {
            if (eventType(e) != XCB_SELECTION_NOTIFY) return false;
            const auto* n = static_cast<const xcb_selection_notify_event_t*>(e);
            return n->requestor == window && n->selection == manager && n->target == save;
        });
    if (!done)
    {
        AM_STD::logPrintf("X11 clipboard: the clipboard manager did not take our data in time.");
        return false;
    }
    // None here means that the manager refused; the flag stays false, and the destructor tries
    // once more if we still own the selection.
    handedOver = static_cast<const xcb_selection_notify_event_t*>(done.get())->property != XCB_ATOM_NONE;
    return handedOver;
}
