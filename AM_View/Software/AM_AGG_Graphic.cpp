/*
 * Loads a PNG's pixels on demand, shares them between graphics through a use-counted cache and
 * draws them into a software context. loadPixels is the central step: it tries the cache, then
 * pixels left by the loader thread, then decodes the file itself; releasePixmap gives the cache
 * reference back. The loader thread's share is decodeForLoader, which hands its map over under
 * handOverLock, while the cache and the counters have no lock and stay with the GUI thread. draw
 * keeps scaled copies as renditions, which must be cleared when the source pixels change.
 */
#include "AM_View/Software/AM_AGG_Graphic.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/Software/AM_PngDecoder.h"

namespace
{
// One decoded bitmap and the number of graphics using it. The entry goes when useCount reaches
// zero, but a shared_ptr still held by a graphic keeps the pixels alive.
struct CacheEntry
{
    std::string path;
    std::string name;
    // Part of the key: a graphic reloading for a new gamma must not find the map that
    // another editor still holds at the old one.
    double gamma = 0.0;
    std::shared_ptr<const AM_PixelMap> map;
    std::int32_t useCount = 0;
};

// The process's pixmap cache, newest first.
std::vector<CacheEntry>& pixmapCache()
{
    static std::vector<CacheEntry> cache;
    return cache;
}

std::int32_t liveCount = 0;
std::int32_t loadNesting = 0;
std::int32_t addNesting = 0;

// Counts entries into a scope. The destructor takes the count back on early returns too, such as
// loadPixels leaving after a failed decode, so the next call raises no false alert.
struct Nesting
{
    std::int32_t& counter;
    explicit Nesting(std::int32_t& c) : counter(c) { ++counter; }
    ~Nesting() { --counter; }
};
} // namespace

AM_AGG_Graphic::AM_AGG_Graphic(AM_ViewMan* vm, const std::string& path, const char* fileName, std::int32_t graphicId)
    : AM_PngGraphic(vm, fileName, graphicId), fullPath(path)
{
    ++liveCount;
    if (vm) gammaIndex = vm->currentGraphicsGamma();
}

AM_AGG_Graphic::~AM_AGG_Graphic()
{
    --liveCount;
    releasePixmap();
    clearRenditions();
}

double AM_AGG_Graphic::gammaForIndex(std::int32_t index)
{
    static constexpr double table[] = {2.6, 2.4, 2.2, 2.05, 1.9};
    // Index 0 gives 2.6 and 4 gives 1.9; -1 or 5 falls back to 2.2, the same as index 2.
    return index >= 0 && index < 5 ? table[index] : 2.2;
}

std::int32_t AM_AGG_Graphic::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                            void* out)
{
    if (message == kMsg_SkinSetUp) clearRenditions();
    if (message == kMsg_LoadPending)
    {
        // A pass of the image-loader thread: it decodes only, the GUI thread's next load
        // takes the pixels into the cache.
        if (out && userCount > 0 && !isLoaded() && !hasDecodedForLoader())
        {
            // `out` carries the count for this pass: once it stands at 10, this graphic waits for
            // a later one. It rises before decoding, so a file that fails uses up a place as well.
            auto& loadedThisPass = *static_cast<std::int32_t*>(out);
            if (loadedThisPass < 10)
            {
                ++loadedThisPass;
                decodeForLoader();
            }
        }
        return AM_Graphic::receiveMessage(sender, message, argument, out);
    }
    return AM_PngGraphic::receiveMessage(sender, message, argument, out);
}

bool AM_AGG_Graphic::ensureLoaded()
{
    // loadPixels returns true on failure, hence the direct assignment. A graphic that failed tries
    // again at each call.
    if (loadFailed || !pixmap) loadFailed = loadPixels("ensureLoaded", graphicsGammaExponent());
    return pixmap != nullptr;
}

bool AM_AGG_Graphic::load()
{
    loadFailed = loadPixels("load", graphicsGammaExponent());
    return !loadFailed;
}

float AM_AGG_Graphic::getWidth()
{
    ensureLoaded();
    return pixmap ? static_cast<float>(pixmap->width) : width;
}

float AM_AGG_Graphic::getHeight()
{
    ensureLoaded();
    return pixmap ? static_cast<float>(pixmap->height) : height;
}

AM_PixelView AM_AGG_Graphic::pixelView() const
{
    // Does not load. The view borrows the pixels, so it must not outlive this graphic's hold on
    // the map; its stride is counted in pixels, not bytes.
    if (!pixmap) return {};
    return {pixmap->pixels.data(), pixmap->width, pixmap->height, pixmap->width};
}

std::shared_ptr<const AM_PixelMap> AM_AGG_Graphic::findCachedPixmap(double gamma)
{
    for (CacheEntry& e : pixmapCache())
        if (e.path == fullPath && e.name == getName() && e.gamma == gamma)
        {
            // A hit makes the caller one more user, to be given back through releasePixmap.
            ++e.useCount;
            return e.map;
        }
    return nullptr;
}

void AM_AGG_Graphic::addCachedPixmap(const std::shared_ptr<const AM_PixelMap>& map, double gamma)
{
    Nesting nesting(addNesting);
    if (addNesting > 1) AM_STD::logPrintf("ALERT! addToPixMapCache pixMapsing > 1 %s %s", fullPath.c_str(), getName());
    auto& cache = pixmapCache();
    for (const CacheEntry& e : cache)
        if (e.path == fullPath && e.name == getName() && e.gamma == gamma)
            AM_STD::logPrintf("ALERT! addToPixMapCache already has %s %s", fullPath.c_str(), getName());
    cache.insert(cache.begin(), CacheEntry{fullPath, getName(), gamma, map, 1});
}

// Returns true on failure. A pixmap already held is kept whatever screenGamma is, so a change of
// gamma has to release it first.
bool AM_AGG_Graphic::loadPixels(const char* who, double screenGamma)
{
    Nesting nesting(loadNesting);
    if (loadNesting > 1) AM_STD::logPrintf("ALERT! countMyselfs > 1 at %s", who ? who : "");
    // A path the cache cannot hold is decoded for this graphic alone: cutting it could
    // make two files share one entry.
    const bool cacheable = fullPath.size() <= kMaxCachedPath;
    if (!pixmap && cacheable) pixmap = findCachedPixmap(screenGamma);
    std::unique_ptr<AM_PixelMap> handedOver;
    {
        // Taken out even after a cache hit: the duplicate is then freed and hasDecodedForLoader
        // turns false again.
        std::lock_guard<std::mutex> guard(handOverLock);
        handedOver = std::move(decodedByLoader);
    }
    if (!pixmap && handedOver)
    {
        pixmap = std::shared_ptr<const AM_PixelMap>(std::move(handedOver));
        if (cacheable) addCachedPixmap(pixmap, screenGamma);
    }
    if (!pixmap)
    {
        std::vector<std::uint8_t> bytes;
        std::int32_t w = 0;
        std::int32_t h = 0;
        std::int32_t strideBytes = 0;
        if (!AM_PngDecoder::decodePngFile(fullPath, screenGamma, bytes, w, h, strideBytes, false)) return true;
        auto map = std::make_shared<AM_PixelMap>(w, h);
        std::memcpy(map->pixels.data(), bytes.data(), map->pixels.size() * 4u);
        pixmap = map;
        if (cacheable) addCachedPixmap(pixmap, screenGamma);
    }
    loadedPixels = true;
    setWidth(static_cast<float>(pixmap->width));
    setHeight(static_cast<float>(pixmap->height));
    transparentPixels = false;
    // Alpha is the top byte: 0x80FFFFFF gives 128 and ends the scan, 0xFF000000 gives 255 and goes
    // on.
    for (const std::uint32_t p : pixmap->pixels)
        if ((p >> 24) != 255)
        {
            transparentPixels = true;
            break;
        }
    // In edit mode an opaque bitmap is still drawn as one with alpha, so the marks of
    // the skin editor under it stay visible.
    if (!transparentPixels && viewMan && viewMan->isEditModeOn())
    {
        transparentPixels = true;
        AM_STD::logPrintf("overriding Alpha - %s\n", getName());
    }
    return false;
}

void AM_AGG_Graphic::releasePixmap()
{
    if (!pixmap) return;
    auto& cache = pixmapCache();
    // Found by map pointer, not by key, because refreshForGamma has already changed gammaIndex
    // when it gets here. A map that was never cached matches nothing and is just dropped.
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->map == pixmap)
        {
            if (--it->useCount <= 0) cache.erase(it);
            break;
        }
    pixmap.reset();
    loadedPixels = false;
}

void AM_AGG_Graphic::decodeForLoader()
{
    if (loadedPixels.load() || hasDecodedForLoader()) return;
    std::vector<std::uint8_t> bytes;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t strideBytes = 0;
    if (!AM_PngDecoder::decodePngFile(fullPath, graphicsGammaExponent(), bytes, w, h, strideBytes, false)) return;
    auto map = std::make_unique<AM_PixelMap>(w, h);
    std::memcpy(map->pixels.data(), bytes.data(), map->pixels.size() * 4u);
    // Locked only for the handover, so the GUI thread does not wait while a file is decoded.
    std::lock_guard<std::mutex> guard(handOverLock);
    decodedByLoader = std::move(map);
}

bool AM_AGG_Graphic::hasDecodedForLoader() const
{
    std::lock_guard<std::mutex> guard(handOverLock);
    return decodedByLoader != nullptr;
}

bool AM_AGG_Graphic::refreshForGamma(std::int32_t index)
{
    // Stored even when nothing is loaded, so that a later load picks it up.
    gammaIndex = index;
    if (!pixmap) return false;
    releasePixmap();
    clearRenditions();
    loadFailed = loadPixels("refresh", graphicsGammaExponent());
    return loadFailed;
}

bool AM_AGG_Graphic::reload(bool withSiblings)
{
    bool failed = false;
    if (viewMan) gammaIndex = viewMan->currentGraphicsGamma();
    if (pixmap)
    {
        failed = refreshForGamma(gammaIndex);
        if (viewMan) viewMan->notifyBoss(AM_ViewControl::kKindControl, kMsg_GraphicChanged, 0, this);
    }
    // The base reload stands first in the expression, so it runs even when the refresh has failed.
    return AM_PngGraphic::reload(withSiblings) || failed;
}

void AM_AGG_Graphic::unloadPixels()
{
    // Without a path the pixels could not be decoded again, so they are kept.
    if (fullPath.empty()) return;
    releasePixmap();
    clearRenditions();
    loadFailed = false;
    std::lock_guard<std::mutex> guard(handOverLock);
    decodedByLoader.reset();
}

bool AM_AGG_Graphic::refreshTree(AM_Graphic* first, std::int32_t index)
{
    bool failed = false;
    for (AM_Tree* t = first; t; t = t->getNext())
    {
        // `|=` does not short-circuit: after one failure the remaining graphics are still
        // refreshed.
        if (auto* g = dynamic_cast<AM_AGG_Graphic*>(t)) failed |= g->refreshForGamma(index);
        if (auto* child = dynamic_cast<AM_Graphic*>(t->getFirstChild())) failed |= refreshTree(child, index);
    }
    return failed;
}

void AM_AGG_Graphic::clearRenditions()
{
    for (auto& r : renditions)
        r.reset();
}

std::int32_t AM_AGG_Graphic::renditionCount() const
{
    std::int32_t n = 0;
    // Slots fill from 0 and are cleared together, so the first empty one ends the count.
    while (n < kRenditions && renditions[n])
        ++n;
    return n;
}

void AM_AGG_Graphic::draw(AM_AGG_Context& context, const AM_Rect& rect)
{
    if (!ensureLoaded()) return;
    // Device width rounded up: scale 1.5 and width 33 give 49.5, so 50.
    const auto target = static_cast<std::int32_t>(std::ceil(context.getScale() * rect.width));
    if (target == pixmap->width)
    {
        context.drawImage(this, rect);
        return;
    }
    std::int32_t slot = 0;
    // Stops at a match or at the first empty slot, which then takes the new rendition.
    for (; slot < kRenditions && renditions[slot]; ++slot)
        if (renditions[slot]->getPixelWidth() == target)
        {
            renditions[slot]->drawOffscreen(context, rect, 0);
            return;
        }
    // With the slots full, the image is scaled anew on each draw; nothing is evicted.
    if (slot == kRenditions || target <= 0)
    {
        context.drawImage(this, rect);
        return;
    }
    // Height follows the bitmap's proportions, not rect: 100 x 41 at target 50 gives 20.5, so 21.
    const auto h = static_cast<std::int32_t>(
        std::ceil(static_cast<double>(pixmap->height) * target / static_cast<double>(pixmap->width)));
    auto rendition = std::make_unique<AM_AGG_Context>(target, h);
    rendition->drawImage(this, {0.0f, 0.0f, static_cast<float>(target), static_cast<float>(h)});
    renditions[slot] = std::move(rendition);
    // A rendition holds premultiplied pixels, so it goes through drawOffscreen; drawImage expects
    // straight colour.
    renditions[slot]->drawOffscreen(context, rect, 0);
}

void AM_AGG_Graphic::paint(AM_Context& context, const AM_Rect& rect, float, float extra, float alpha, const AM_Colour*,
                           const AM_Colour*)
{
    auto* agg = dynamic_cast<AM_AGG_Context*>(&context);
    if (!agg)
    {
        AM_STD::logPrintf("ERROR(AM_AGG_Graphic::paint): %s needs a software context", getName());
        return;
    }
    if (!ensureLoaded()) return;
    // Turned or faded drawing bypasses the renditions and is computed each time.
    if (alpha != 1.0f || extra != 0.0f)
        agg->drawImageTransform(this, rect, extra, alpha);
    else
        draw(*agg, rect);
}

std::int32_t AM_AGG_Graphic::cachedUseCount(const std::string& path, const char* name)
{
    // Gamma is not compared: with entries at two gammas, the newest one's count is returned.
    for (const CacheEntry& e : pixmapCache())
        if (e.path == path && e.name == (name ? name : "")) return e.useCount;
    return 0;
}

std::int32_t AM_AGG_Graphic::cacheSize()
{
    return static_cast<std::int32_t>(pixmapCache().size());
}

std::int32_t AM_AGG_Graphic::liveGraphics()
{
    return liveCount;
}
