#pragma once

#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/Software/AM_PixelMap.h"

class AM_AGG_Context;

// A bitmap graphic of the software renderer: a PNG file decoded into a straight-colour
// pixel map that the software context draws from.
//
// Graphics of every editor of the process that show the same file (same path and name)
// share one decoded map through the pixmap cache; the last one to let go frees it. Each
// graphic keeps up to 16 renditions pre-scaled to the pixel widths it was drawn at, so a
// graphic drawn at another size is filtered once and then copied.
//
// The cache, its use counts and the nesting counters are touched on the GUI thread only;
// decoding itself holds the process-wide image lock (AM_PngDecoder), so an image-loader
// thread may decode while the GUI thread draws.
class AM_AGG_Graphic : public AM_PngGraphic
{
public:
    static constexpr std::int32_t kRenditions = 16;
    static constexpr std::size_t kMaxCachedPath = 511;
    static constexpr std::size_t kMaxCachedName = 127;

    AM_AGG_Graphic(AM_ViewMan* viewMan, const std::string& fullPath, const char* fileName, std::int32_t id);
    ~AM_AGG_Graphic() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* out) override;
    bool isLoaded() override { return loadedPixels.load(); }
    // Loads when the last load failed or nothing is loaded; true when pixels are there.
    bool ensureLoaded() override;
    bool load() override;
    // extra is a rotation in degrees; with a rotation or an alpha other than 1 the
    // graphic is drawn transformed, else through the renditions.
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    float getWidth() override;
    float getHeight() override;

    // Draws into the rectangle: the graphic itself at its own pixel width, else a
    // rendition of that width (made on first use while slots are free).
    void draw(AM_AGG_Context& context, const AM_Rect& rect);
    // Gives up the pixel map (freed with its last user).
    void releasePixmap();
    // Decodes with the given screen gamma unless pixels are there; true on failure.
    bool loadPixels(const char* who, double screenGamma);
    // The image-loader thread's part of a load: decodes the file (holding the image lock)
    // into a hand-over buffer without touching the cache; the next load on the GUI thread
    // takes it. Nothing happens when pixels or a decoded buffer are there already.
    void decodeForLoader();
    bool hasDecodedForLoader() const;
    // Reloads for a new gamma index (0 brighter .. 4 darker) when pixels were loaded;
    // true when that failed.
    bool refreshForGamma(std::int32_t gammaIndex);
    // The view manager's refresh walk of a new gamma: a graphic with pixels reloads them
    // at the view manager's gamma and tells the controls (kMsg_GraphicChanged); then its children
    // and, withSiblings, the following graphics. True when something failed or changed.
    bool reload(bool withSiblings) override;
    // A graphic read from a file gives up its pixels, renditions and any pass the loader
    // decoded, and may be tried again after a failed load.
    void unloadPixels() override;

    // The graphics refresh walk of a new gamma: every software graphic of the tree that
    // starts at `first` (its siblings and children) reloads when it had pixels. True when
    // a reload failed.
    static bool refreshTree(AM_Graphic* first, std::int32_t gammaIndex);

    void setGammaIndex(std::int32_t index) { gammaIndex = index; }
    // The screen gamma of a gamma index; 2.2 outside 0..4.
    static double gammaForIndex(std::int32_t index);
    double graphicsGammaExponent() const { return gammaForIndex(gammaIndex); }

    AM_PixelView pixelView() const;
    const std::string& getFullPath() const { return fullPath; }
    bool lastLoadFailed() const { return loadFailed; }
    std::int32_t renditionCount() const;

    // The cache's use count of a (path, name) pair; 0 when it is not cached.
    static std::int32_t cachedUseCount(const std::string& path, const char* name);
    static std::int32_t cacheSize();
    static std::int32_t liveGraphics();

private:
    std::shared_ptr<const AM_PixelMap> findCachedPixmap(double gamma);
    void addCachedPixmap(const std::shared_ptr<const AM_PixelMap>& map, double gamma);
    void clearRenditions();

    std::string fullPath;
    std::shared_ptr<const AM_PixelMap> pixmap;
    bool loadFailed = false;
    std::atomic<std::int32_t> gammaIndex{2};
    std::unique_ptr<AM_AGG_Context> renditions[kRenditions];
    // Hand-over from the image-loader thread: guarded by handOverLock, which is held only
    // while the pointer moves.
    mutable std::mutex handOverLock;
    std::unique_ptr<AM_PixelMap> decodedByLoader;
    std::atomic<bool> loadedPixels{false};
};
