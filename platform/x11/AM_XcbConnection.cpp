/*
 * Opens a connection to an X server, makes child windows on it and copies 32-bit pixels to and
 * from them. A frame enters through putPixels, which prefers a shared memory segment that the
 * server reads directly and falls back to put-image requests cut into bands of rows. The graphics
 * context and the segment are made on first use, kept for later frames and released by the
 * destructor before it disconnects. Requests whose failure matters go through one helper that
 * waits for the server's verdict, so those calls block for a round trip.
 */
#include "platform/x11/AM_XcbConnection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Bytes of a put-image request before its pixels.
constexpr std::size_t kPutImageHeader = 24;

// Waits for the server's answer to a request sent in its _checked form. The error object belongs
// to the caller of xcb, hence the free after logging.
bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* what)
{
    xcb_generic_error_t* e = xcb_request_check(c, cookie);
    if (!e) return true;
    AM_STD::logPrintf("ERROR(AM_XcbConnection): %s failed with X error %d", what, static_cast<int>(e->error_code));
    std::free(e);
    return false;
}
} // namespace

std::unique_ptr<AM_XcbConnection> AM_XcbConnection::open(const char* display, std::string& error)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    // xcb_connect reports failure through an error state on the object it returns, and that object
    // still has to be disconnected.
    if (!c || xcb_connection_has_error(c))
    {
        error = std::string("cannot connect to X display ") + (display ? display : "(default)");
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen the display name picked: ":0.1" gives screenNumber 1 and so one step. If
    // the server has a single screen, rem is 0 after that step and the open fails.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
    {
        error = "the X display has no such screen";
        xcb_disconnect(c);
        return nullptr;
    }
    std::unique_ptr<AM_XcbConnection> self(new AM_XcbConnection);
    self->connection = c;
    self->root = it.data->root;
    self->visual = it.data->root_visual;
    self->depth = it.data->root_depth;
    self->rootWidth = it.data->width_in_pixels;
    self->rootHeight = it.data->height_in_pixels;

    // Only the arrival of a reply counts, not the version in it. It does not prove that the server
    // can reach this machine's memory; the checked attach in ensureSegment finds that out.
    xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    self->shmAvailable = shm != nullptr;
    std::free(shm);
    return self;
}

namespace
{
// One hook for the whole process, shared by every connection; setting another replaces it and null
// turns it off.
AM_XcbConnection::CloseHook closeHook = nullptr;
} // namespace

void AM_XcbConnection::setCloseHook(CloseHook hook)
{
    closeHook = hook;
}

// The order matters: the segment and the graphics context are given back through the live
// connection, and the hook still gets a valid pointer because it runs before the disconnect.
AM_XcbConnection::~AM_XcbConnection()
{
    if (!connection) return;
    releaseSegment();
    if (gc) xcb_free_gc(connection, gc);
    if (closeHook) closeHook(connection);
    xcb_disconnect(connection);
}

std::uint32_t AM_XcbConnection::createWindow(std::uint32_t parent, std::int32_t width, std::int32_t height)
{
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
    {
        AM_STD::logPrintf("ERROR(AM_XcbConnection::createWindow): size %d x %d refused", width, height);
        return 0;
    }
    const xcb_window_t w = xcb_generate_id(connection);
    // The values must follow the order of the mask bits, lowest first: background pixel, then
    // event mask.
    const std::uint32_t values[] = {0, XCB_EVENT_MASK_EXPOSURE};
    const auto cookie = xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, w, parent ? parent : root, 0, 0,
                                                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                                  0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                                                  XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    if (!checked(connection, cookie, "create window")) return 0;
    xcb_map_window(connection, w);
    // The round trip makes sure the server has processed the map request before the caller gets
    // the id.
    sync();
    return w;
}

void AM_XcbConnection::destroyWindow(std::uint32_t window)
{
    if (!window) return;
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
}

// requestLimit can only lower the server's limit; 0 means no limit of its own. A server limit of
// 65535 units gives 262140 bytes.
std::size_t AM_XcbConnection::maxRequestBytes() const
{
    // The server's limit in four-byte units (BIG-REQUESTS raises it where offered).
    const std::size_t server = static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4u;
    return requestLimit ? std::min(requestLimit, server) : server;
}

// Made against the root window, so it fits windows of the root's depth, which createWindow gives
// to children of the root. On failure gc returns to 0 and the next call tries again.
bool AM_XcbConnection::ensureGc(std::uint32_t)
{
    if (gc) return true;
    gc = xcb_generate_id(connection);
    const std::uint32_t values[] = {0};
    if (!checked(connection, xcb_create_gc_checked(connection, gc, root, XCB_GC_GRAPHICS_EXPOSURES, values),
                 "create gc"))
    {
        gc = 0;
        return false;
    }
    return true;
}

// The source rectangle must lie within a row of strideWords. The buffer's height is not passed in,
// so the caller guarantees that rows srcY to srcY + height - 1 exist.
bool AM_XcbConnection::putPixels(std::uint32_t window, const std::uint32_t* pixels, std::int32_t strideWords,
                                 std::int32_t srcX, std::int32_t srcY, std::int32_t width, std::int32_t height,
                                 std::int32_t dstX, std::int32_t dstY)
{
    if (!window || !pixels || width < 1 || height < 1 || srcX < 0 || srcY < 0 || srcX + width > strideWords)
        return false;
    if (depth != 24 && depth != 32)
    {
        AM_STD::logPrintf("ERROR(AM_XcbConnection::putPixels): screen depth %d is not shown", static_cast<int>(depth));
        return false;
    }
    if (!ensureGc(window)) return false;
    // A failed shared put is not final: the same frame is then sent in bands.
    if (usesSharedMemory() && putShared(window, pixels, strideWords, srcX, srcY, width, height, dstX, dstY))
        return true;
    return putBands(window, pixels, strideWords, srcX, srcY, width, height, dstX, dstY);
}

// The segment only grows: after an 800 x 600 frame (1920000 bytes), a 400 x 300 one (480000)
// reuses it. A larger frame releases the old segment first, so a failure here leaves none.
bool AM_XcbConnection::ensureSegment(std::size_t bytes)
{
    if (shmAddress && shmBytes >= bytes) return true;
    releaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    // shmat signals failure with -1, not with null.
    if (address == reinterpret_cast<void*>(-1))
    {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const std::uint32_t segment = xcb_generate_id(connection);
    // Waiting for the answer means the server has its own attachment, or has refused, before the
    // segment is marked for removal.
    const bool attached = checked(connection, xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 0),
                                  "shared memory attach");
    // Marked for removal at once: the segment goes away with the last detach, even when
    // the process ends without tidying up.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached)
    {
        shmdt(address);
        return false;
    }
    shmId = id;
    shmAddress = address;
    shmBytes = bytes;
    shmSegment = segment;
    return true;
}

// Does nothing without a segment, so ensureSegment and the destructor can both call it freely. The
// flush sends the detach now instead of leaving it in xcb's buffer.
void AM_XcbConnection::releaseSegment()
{
    if (!shmAddress) return;
    xcb_shm_detach(connection, shmSegment);
    xcb_flush(connection);
    shmdt(shmAddress);
    shmAddress = nullptr;
    shmBytes = 0;
    shmId = -1;
    shmSegment = 0;
}

bool AM_XcbConnection::putShared(std::uint32_t window, const std::uint32_t* pixels, std::int32_t strideWords,
                                 std::int32_t srcX, std::int32_t srcY, std::int32_t width, std::int32_t height,
                                 std::int32_t dstX, std::int32_t dstY)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u;
    // Failing to get a segment clears shmAllowed, whereas a put-image the server refuses leaves it
    // set.
    if (!ensureSegment(rowBytes * static_cast<std::size_t>(height)))
    {
        AM_STD::logText("AM_XcbConnection: no shared memory segment, presenting with put-image");
        shmAllowed = false;
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(shmAddress);
    // Packs the rows without gaps, so the request describes an image exactly width wide. With a
    // stride of 1000, srcX 20 and srcY 10, the first row starts at word 10020.
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(out + rowBytes * static_cast<std::size_t>(y),
                    pixels + static_cast<std::size_t>(srcY + y) * static_cast<std::size_t>(strideWords) + srcX, rowBytes);
    // Checked, so the segment is not overwritten by the next frame before the server read it.
    return checked(connection,
                   xcb_shm_put_image_checked(connection, window, gc, static_cast<std::uint16_t>(width),
                                             static_cast<std::uint16_t>(height), 0, 0,
                                             static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                             static_cast<std::int16_t>(dstX), static_cast<std::int16_t>(dstY), depth,
                                             XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shmSegment, 0),
                   "shared memory put-image");
}

bool AM_XcbConnection::putBands(std::uint32_t window, const std::uint32_t* pixels, std::int32_t strideWords,
                                std::int32_t srcX, std::int32_t srcY, std::int32_t width, std::int32_t height,
                                std::int32_t dstX, std::int32_t dstY)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u;
    const std::size_t limit = maxRequestBytes();
    // Guarantees at least one row per band; with zero rows the loop below would never advance.
    if (limit <= kPutImageHeader + rowBytes)
    {
        AM_STD::logPrintf("ERROR(AM_XcbConnection::putPixels): a row of %d pixels exceeds the request limit", width);
        return false;
    }
    // For 1000 x 600 pixels and a limit of 262140 bytes, (262140 - 24) / 4000 gives 65 rows: nine
    // full bands and a last one of 15.
    const auto rowsPerBand = static_cast<std::int32_t>(
        std::min<std::size_t>((limit - kPutImageHeader) / rowBytes, static_cast<std::size_t>(height)));
    std::vector<std::uint8_t> band;
    // Full-width rows already lie back to back and are sent straight from the source; an empty
    // band marks that case in the loop.
    if (srcX != 0 || width != strideWords) band.resize(rowBytes * static_cast<std::size_t>(rowsPerBand));
    xcb_void_cookie_t last{};
    for (std::int32_t y = 0; y < height; y += rowsPerBand)
    {
        const std::int32_t rows = std::min(rowsPerBand, height - y);
        const std::uint8_t* data;
        const std::uint32_t* first = pixels + static_cast<std::size_t>(srcY + y) * static_cast<std::size_t>(strideWords) + srcX;
        if (band.empty())
            data = reinterpret_cast<const std::uint8_t*>(first);
        else
        {
            for (std::int32_t r = 0; r < rows; ++r)
                std::memcpy(band.data() + rowBytes * static_cast<std::size_t>(r),
                            first + static_cast<std::size_t>(r) * static_cast<std::size_t>(strideWords), rowBytes);
            data = band.data();
        }
        last = xcb_put_image_checked(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc,
                                     static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows),
                                     static_cast<std::int16_t>(dstX), static_cast<std::int16_t>(dstY + y), 0, depth,
                                     static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)), data);
        // Gives up the answers of all bands but the last, so they don't pile up in xcb. The result
        // therefore reflects the last band alone.
        if (y + rowsPerBand < height) xcb_discard_reply(connection, last.sequence);
    }
    return checked(connection, last, "put-image");
}

// Leaves out empty on every failure, since it is cleared first and sized only once the reply
// proves long enough.
bool AM_XcbConnection::getPixels(std::uint32_t window, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, std::vector<std::uint32_t>& out)
{
    out.clear();
    if (!window || width < 1 || height < 1) return false;
    xcb_generic_error_t* e = nullptr;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0xFFFFFFFFu),
        &e);
    if (!reply)
    {
        // There is no error object when the connection itself broke.
        if (e) AM_STD::logPrintf("ERROR(AM_XcbConnection::getPixels): X error %d", static_cast<int>(e->error_code));
        std::free(e);
        return false;
    }
    const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Guards the copy against a server that packs pixels tighter: at two bytes each, a 10 x 10
    // reply holds 200 bytes where 400 are needed.
    const bool fits = static_cast<std::size_t>(xcb_get_image_data_length(reply)) >= words * 4u;
    if (fits)
    {
        out.resize(words);
        std::memcpy(out.data(), xcb_get_image_data(reply), words * 4u);
        // Clears the top byte, which carries no colour: 0xFF102030 becomes 0x00102030.
        for (auto& w : out)
            w &= 0x00FFFFFFu;
    }
    std::free(reply);
    return fits;
}

// The server handles a connection's requests in order, so any reply proves that the earlier ones
// were processed. The focus itself is not used.
void AM_XcbConnection::sync()
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
