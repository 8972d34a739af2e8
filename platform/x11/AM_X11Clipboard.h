#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_Clipboard.h"
#include "platform/x11/AM_X11DataFormats.h"

struct xcb_connection_t;

// The editor's side of the X CLIPBOARD selection: publishing the editor's items to other
// programs and reading theirs.
//
// It keeps a connection of its own to the editor's display, with one unmapped window,
// because reading another owner's data waits for that owner in a loop of its own, and such
// a loop must neither swallow nor reorder the editor window's events. The editor pumps
// it from its timer and when its file descriptor is readable, so other programs get our
// data while the editor idles.
//
// Other programs may ask for several targets in one request (MULTIPLE).
// Large data go by INCR in chunks; what other programs send is bounded in size and waited
// for at most the time-out, so a silent or endless owner cannot hang the editor. Owner
// changes reported by XFixes raise ownerChanges(), which tells a reader whether the
// selection can still hold what it read last. At close a clipboard manager, when one runs,
// is asked to keep our data (SAVE_TARGETS).
//
// GUI thread only.
class AM_X11Clipboard
{
public:
    struct Limits
    {
        // The most bytes one read takes from another program, all targets together.
        std::size_t maxBytes = std::size_t{64} << 20;
        // How long one answer of another program is waited for.
        std::int32_t timeoutMs = 2000;
        // Larger data go by INCR in pieces of this size.
        std::size_t chunkBytes = std::size_t{256} << 10;
    };

    // Null and a reason when the display cannot be reached.
    // selection: the selection read and owned; drag and drop uses "XdndSelection".
    static std::unique_ptr<AM_X11Clipboard> open(const char* display, std::string& error,
                                                 const char* selection = "CLIPBOARD");
    // Hands our data to a clipboard manager first (handOver), unless it already has them.
    ~AM_X11Clipboard();
    AM_X11Clipboard(const AM_X11Clipboard&) = delete;
    AM_X11Clipboard& operator=(const AM_X11Clipboard&) = delete;

    void setLimits(const Limits& limits) { bounds = limits; }
    const Limits& limits() const { return bounds; }
    // Called about every 10 ms while waiting for another program, so the editor's timer
    // keeps ticking during a paste.
    void setWaitHook(std::function<void()> hook) { waitHook = std::move(hook); }

    // Takes the selection with what the items offer. False (with a log line) when they
    // offer nothing or the server did not make us the owner.
    bool publish(const AM_Clipboard::Items& items);
    bool owns() const { return owning; }
    // Whether we own the selection, asking the server rather than waiting for its notice.
    bool stillOwns();
    // What the selection offers, target by target (the first target of each format key
    // and the file list); our own offer while we own it. None when no program owns the
    // selection, the owner did not answer in time or sent more than the limit.
    std::optional<AM_X11DataFormats::Blobs> readOffer();
    // The targets of our own offer while we own the selection, in order, without making
    // what is made only on request.
    std::vector<std::string> offeredTargets() const;
    // The selection as editor items; none as for readOffer.
    std::optional<AM_Clipboard::Items> read();
    // Raised by every change of the selection's owner the server reports.
    std::uint64_t ownerChanges() const { return ownerSerial; }
    // Whether the server reports owner changes (XFixes); without, ownerChanges stays put.
    bool followsOwner() const { return hasFixes; }

    // Answers what waits on the connection: other programs' requests, INCR pieces, owner
    // changes. False once the connection broke.
    bool pump();
    int fileDescriptor() const;
    // Asks the running clipboard manager to copy our data, and serves it while it does.
    // False when we own nothing, no manager runs or it did not finish in time.
    bool handOver();

    // Client messages sent to our window (the drag-and-drop protocol's) go here.
    void setMessageHook(std::function<void(const void* event)> hook) { messageHook = std::move(hook); }
    // Events of no concern to the selection (pointer and keys under a grab of a drag).
    void setOtherEventHook(std::function<void(const void* event)> hook) { otherHook = std::move(hook); }
    std::uint32_t atomOf(const std::string& name) { return atom(name); }
    std::string atomNameOf(std::uint32_t a) { return atomName(a); }

    std::uint32_t windowId() const { return window; }
    xcb_connection_t* raw() const { return connection; }

private:
    struct Transfer;

    AM_X11Clipboard() = default;
    std::uint32_t atom(const std::string& name);
    std::string atomName(std::uint32_t atom);
    std::uint32_t serverTime();
    void handle(const void* event);
    void answerRequest(const void* event);
    bool serveTarget(std::uint32_t requestor, std::uint32_t property, std::uint32_t target);
    // A MULTIPLE request: every pair it lists, each as a request of its own.
    bool serveMultiple(std::uint32_t requestor, std::uint32_t property);
    void continueTransfer(std::uint32_t requestor, std::uint32_t property);
    // Waits for an event the test accepts, handling every other one; null after the
    // time-out or when the connection broke.
    using EventTest = std::function<bool(const void* event)>;
    std::unique_ptr<void, void (*)(void*)> waitFor(const EventTest& accept);
    std::optional<AM_Clipboard::Bytes> convert(std::uint32_t target, std::size_t budget,
                                               std::string& failure);
    std::optional<AM_Clipboard::Bytes> readProperty(std::size_t budget, std::uint32_t& type, bool& tooLarge);

    xcb_connection_t* connection = nullptr;
    std::uint32_t window = 0;
    std::uint8_t fixesEvent = 0;
    bool hasFixes = false;
    std::map<std::string, std::uint32_t> atoms;
    Limits bounds;
    std::function<void()> waitHook;
    std::function<void(const void*)> messageHook;
    std::function<void(const void*)> otherHook;
    std::string selectionName;
    bool owning = false;
    bool handedOver = false;
    std::uint32_t ownedSince = 0;
    AM_X11DataFormats::Blobs offer;
    std::vector<std::unique_ptr<Transfer>> transfers;
    std::uint64_t ownerSerial = 0;
};
