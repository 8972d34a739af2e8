#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

// One connection to an X server, owned by one editor, used on the GUI thread only.
//
// It makes plain child or top-level windows and shows 32-bit pixel rows in them. Our
// pixel maps hold bytes blue, green, red, alpha per pixel, which is what a 24-bit
// TrueColor window takes as a 32-bit-per-pixel Z image on a little-endian client, so
// rows go to the server unconverted; the alpha byte is ignored there.
//
// Presenting prefers MIT-SHM (the pixels are copied once into a shared segment kept for
// the connection) and falls back to put-image in bands small enough for one request,
// because many containers and remote displays offer no shared memory.
class AM_XcbConnection
{
public:
    ~AM_XcbConnection();
    AM_XcbConnection(const AM_XcbConnection&) = delete;
    AM_XcbConnection& operator=(const AM_XcbConnection&) = delete;

    // Connects to the display (null: $DISPLAY); null and a reason when that fails.
    static std::unique_ptr<AM_XcbConnection> open(const char* display, std::string& error);

    // A window of width x height under parent (0: the root window), mapped at once. 0 when
    // the server refuses it.
    std::uint32_t createWindow(std::uint32_t parent, std::int32_t width, std::int32_t height);
    void destroyWindow(std::uint32_t window);

    // Whether the server offers MIT-SHM and shared memory is allowed for this connection.
    bool usesSharedMemory() const { return shmAvailable && shmAllowed; }
    // Turns shared memory off (or back on, when the server has it).
    void setSharedMemoryAllowed(bool allowed) { shmAllowed = allowed; }

    // Shows the rectangle (srcX, srcY, width, height) of a pixel buffer of strideWords
    // words per row at (dstX, dstY) of the window. False when the server reported an error.
    bool putPixels(std::uint32_t window, const std::uint32_t* pixels, std::int32_t strideWords, std::int32_t srcX,
                   std::int32_t srcY, std::int32_t width, std::int32_t height, std::int32_t dstX, std::int32_t dstY);
    // Reads a rectangle of the window back as words 0x00RRGGBB (a screenshot). False when
    // the server cannot give it.
    bool getPixels(std::uint32_t window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::vector<std::uint32_t>& out);
    // Waits until the server has handled every request sent so far.
    void sync();

    // The largest put-image request of this connection, in bytes: the server's limit, or
    // a smaller one set here (a caller that wants to keep requests short).
    std::size_t maxRequestBytes() const;
    void limitRequestBytes(std::size_t bytes) { requestLimit = bytes; }
    std::int32_t screenWidth() const { return rootWidth; }
    std::int32_t screenHeight() const { return rootHeight; }
    std::uint8_t rootDepth() const { return depth; }
    xcb_connection_t* raw() const { return connection; }

    // Called with the raw connection just before any connection closes: drawing layers
    // that cache per connection forget it there. One hook per process; null clears it.
    using CloseHook = void (*)(xcb_connection_t*);
    static void setCloseHook(CloseHook hook);

private:
    AM_XcbConnection() = default;
    bool putShared(std::uint32_t window, const std::uint32_t* pixels, std::int32_t strideWords, std::int32_t srcX,
                   std::int32_t srcY, std::int32_t width, std::int32_t height, std::int32_t dstX, std::int32_t dstY);
    bool putBands(std::uint32_t window, const std::uint32_t* pixels, std::int32_t strideWords, std::int32_t srcX,
                  std::int32_t srcY, std::int32_t width, std::int32_t height, std::int32_t dstX, std::int32_t dstY);
    bool ensureSegment(std::size_t bytes);
    void releaseSegment();
    bool ensureGc(std::uint32_t window);

    xcb_connection_t* connection = nullptr;
    std::uint32_t root = 0;
    std::uint32_t visual = 0;
    std::uint8_t depth = 0;
    std::int32_t rootWidth = 0;
    std::int32_t rootHeight = 0;
    std::uint32_t gc = 0;
    bool shmAvailable = false;
    bool shmAllowed = true;
    std::uint32_t shmSegment = 0;
    int shmId = -1;
    void* shmAddress = nullptr;
    std::size_t shmBytes = 0;
    std::size_t requestLimit = 0;
};
