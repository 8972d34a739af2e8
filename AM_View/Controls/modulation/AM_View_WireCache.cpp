/*
 * Shows shaded cables from images rendered in the background. drawCached copies the jack's image
 * when there is one and the jack is not busy; otherwise it draws the cable directly and queues a
 * job with everything the renderer needs. A polling worker takes jobs from the front of the queue,
 * renders each into its own context, stores the compressed result in the jack and then clears the
 * busy flag.
 */
#include "AM_View/Controls/modulation/AM_View_WireCache.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>

#include <boost/thread/thread.hpp>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/modulation/AM_View_Wires.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_ThreadName.h"

using namespace AM_Wires;

namespace AM_WireCache
{
namespace
{
constexpr std::size_t kMaxQueue = 4096;

std::mutex queueMutex;
std::list<PaintWireJob> jobQueue;       // under queueMutex
std::unique_ptr<boost::thread> updater; // under queueMutex
std::atomic<std::int32_t> updaterCount{0};
bool workerHeld = false; // under queueMutex

// The shared context the editor copies cached images through; editor thread only.
std::unique_ptr<AM_Context> paintContext;

// The worker's body. Its count is kept for the debug log.
class WireCacheUpdater
{
public:
    WireCacheUpdater() { AM_STD::logPrintf("WireCacheUpdater count: %d", static_cast<int>(++updaterCount)); }
    // Copies count themselves because each of them also runs the destructor; otherwise the count
    // would sink below the number of live bodies.
    WireCacheUpdater(const WireCacheUpdater&)
    {
        AM_STD::logPrintf("copy constructor WireCacheUpdater count: %d", static_cast<int>(++updaterCount));
    }
    WireCacheUpdater& operator=(const WireCacheUpdater&) = delete;
    ~WireCacheUpdater()
    {
        AM_STD::logPrintf("~WireCacheUpdater count: %d", static_cast<int>(--updaterCount));
    }

    void operator()() const
    {
        setThreadName("Brindle WireCacheUpdater");
        try
        {
            for (;;)
            {
                std::size_t size = 0;
                {
                    std::lock_guard<std::mutex> hold(queueMutex);
                    size = workerHeld ? 0 : jobQueue.size();
                }
                if (size == 0)
                {
                    // The worker polls, so a job queued just after the check waits up to about 100
                    // ms. The sleep runs outside the lock and is a point where interrupt() takes
                    // effect.
                    boost::this_thread::sleep_for(boost::chrono::milliseconds(100));
                    continue;
                }
                // While the queue never runs empty the sleep is not reached, so an interrupt gets
                // through here. Standing before the pop, it leaves the job in the queue.
                boost::this_thread::interruption_point();
                PaintWireJob job;
                {
                    std::lock_guard<std::mutex> hold(queueMutex);
                    // The lock was released after the size was read, and dropJobsIf may have
                    // emptied the queue since; front() on an empty list is undefined.
                    if (jobQueue.empty()) continue;
                    job = jobQueue.front();
                    jobQueue.pop_front();
                }
                render(job);
            }
        }
        catch (const boost::thread_interrupted&)
        {
            AM_STD::logPrintf("WireCacheUpdater interrupted");
        }
    }
};

// Truncates to whole pixels as render does: 100.5 units at scale 1.5 make 150.75, which counts as
// 150.
bool sameSize(const AM_Context& c, const AM_Rect& b, float scale)
{
    return c.getPixelWidth() == static_cast<std::int32_t>(b.width * scale) &&
           c.getPixelHeight() == static_cast<std::int32_t>(b.height * scale);
}
} // namespace

void request(const PaintWireJob& job)
{
    // Held to the end, also while the thread starts, so a new worker's first look at the queue
    // waits until this call is done with it.
    std::lock_guard<std::mutex> hold(queueMutex);
    if (!updater)
    {
        AM_STD::logPrintf("start new WireCacheUpdater thread");
        // The thread holds its own copy of the body; the first object goes at once.
        WireCacheUpdater body;
        updater = std::make_unique<boost::thread>(body);
    }
    // Each request removes the jack's older job before appending, so there is at most one to find.
    // The loop must stop after the erase, which invalidates the iterator.
    for (auto it = jobQueue.end(); it != jobQueue.begin();)
        if ((--it)->jack == job.jack)
        {
            jobQueue.erase(it);
            break;
        }
    // Checked after the removal, so a full queue still takes a newer job for a jack already in it:
    // 4096 falls to 4095 and the push refills it. A refused job leaves the busy flag alone; while
    // it is set, drawCached draws directly and asks again.
    if (jobQueue.size() >= kMaxQueue)
    {
        AM_STD::logPrintf("list too long");
        return;
    }
    jobQueue.push_back(job);
}

void dropJobsOf(const AM_View_WireIn* jack)
{
    dropJobsIf([jack](const AM_View_WireIn* j) { return j == jack; });
}

void dropJobsIf(const std::function<bool(const AM_View_WireIn*)>& test)
{
    // The test runs under this non-recursive mutex, so it must not call back into the queue's
    // functions.
    std::lock_guard<std::mutex> hold(queueMutex);
    jobQueue.remove_if([&](const PaintWireJob& j) { return test(j.jack); });
}

void stopCacheUpdater()
{
    std::unique_ptr<boost::thread> running;
    {
        std::lock_guard<std::mutex> hold(queueMutex);
        if (!updater || !updater->joinable()) return;
        // Taking the handle out lets the join run without the lock, which the worker needs to
        // reach its interruption point; joining under it could hang both threads. It also leaves
        // updater null, so the next request starts a new thread.
        running = std::move(updater);
    }
    AM_STD::logPrintf("killing wirePaintWorker thread");
    running->interrupt();
    running->join();
    running.reset();
    AM_STD::logPrintf("WirePaintWorker killed");
}

void render(const PaintWireJob& job)
{
    if (!job.jack) return;
    const auto w = static_cast<std::int32_t>(job.bounds.width * job.scale);
    const auto h = static_cast<std::int32_t>(job.bounds.height * job.scale);
    // A software context in memory whatever the editor's renderer: the device layers
    // belong to the editor thread.
    std::unique_ptr<AM_Context> context;
    // A size that truncates to zero stores nothing, so the jack keeps the image it had, but its
    // busy flag is still cleared below.
    if (w > 0 && h > 0)
    {
        context = std::make_unique<AM_Context>();
        context->resize(w, h);
        context->setScale(job.scale, w, h);
        context->clear();
        context->setOrigin(-job.bounds.x, -job.bounds.y);
        AM_Colour colour;
        colour.setRGBAf(job.colour[0], job.colour[1], job.colour[2], job.colour[3]);
        paintWireUsingFillPath(*context, job.points, job.count, colour, true, job.width, job.look);
        job.jack->storeCachedImage(context.get());
    }
    // Must follow the store, since a cleared flag tells drawCached that the image may be shown.
    job.jack->setCacheBusy(false);
}

std::int32_t getSizeOfPaintWireJobQueue()
{
    std::lock_guard<std::mutex> hold(queueMutex);
    return static_cast<std::int32_t>(jobQueue.size());
}

std::vector<const AM_View_WireIn*> queuedJacks()
{
    std::lock_guard<std::mutex> hold(queueMutex);
    std::vector<const AM_View_WireIn*> out;
    for (const PaintWireJob& j : jobQueue)
        out.push_back(j.jack);
    return out;
}

void holdWorker(bool held)
{
    std::lock_guard<std::mutex> hold(queueMutex);
    workerHeld = held;
}

bool isUpdaterRunning()
{
    std::lock_guard<std::mutex> hold(queueMutex);
    return updater != nullptr;
}

// The editor's side of the cache, on the target jack.
void drawCachedImage(AM_View_WireIn& jack, AM_Context& target, const AM_Rect& b,
                     AM_ViewCompressedImageData& image, std::mutex& mutex, bool& drawn)
{
    const float scale = target.getScale() > 0.0f ? target.getScale() : 1.0f;
    if (paintContext && !sameSize(*paintContext, b, scale)) paintContext.reset();
    if (!paintContext)
    {
        AM_ViewMan* vm = jack.getViewMan();
        paintContext = vm ? vm->createOffscreenContext(b) : nullptr;
        if (!paintContext) return;
    }
    // Held over the whole copy, so storeCachedImage on the worker can't replace the image while it
    // is being read.
    std::lock_guard<std::mutex> hold(mutex);
    // The context may still hold another jack's cable, and only visible runs are written, so old
    // pixels would show in the gaps.
    paintContext->clear();
    image.writeTo(*paintContext);
    drawn = true;
    paintContext->drawOffscreen(target, b, 0);
}

void releasePaintContext()
{
    paintContext.reset();
}
} // namespace AM_WireCache

// --- the target jack's part ------------------------------------------------------------

void AM_View_WireIn::setCacheBusy(bool busy)
{
    std::lock_guard<std::mutex> hold(cacheMutex);
    cacheBusy = busy;
}

bool AM_View_WireIn::isCacheBusy()
{
    std::lock_guard<std::mutex> hold(cacheMutex);
    return cacheBusy;
}

bool AM_View_WireIn::hasCachedImage()
{
    std::lock_guard<std::mutex> hold(cacheMutex);
    return cachedImage.getState() != 0;
}

void AM_View_WireIn::storeCachedImage(AM_Context* rendered)
{
    // One lock spans both steps, so the editor never meets the emptied image between them.
    std::lock_guard<std::mutex> hold(cacheMutex);
    cachedImage.clear();
    cachedImage.compressFrom(rendered);
}

void AM_View_WireIn::requestCacheUpdate()
{
    const AM_Colour* colour = getWireColour();
    if (!colour || !source) return;
    // Set before the job is queued: a quick worker could otherwise clear the flag first, and it
    // would then stay set with no job left to clear it.
    setCacheBusy(true);
    AM_WireCache::PaintWireJob job;
    job.jack = this;
    job.count = pathCount;
    colour->getRGBAf(job.colour);
    // Copies the whole array, not just pathCount points, so job.points must not be shorter than
    // path.
    std::copy(std::begin(path), std::end(path), std::begin(job.points));
    job.width = widthOf(wireWeight);
    job.bounds = getOverlayBounds();
    job.scale = viewMan && viewMan->getGuiScale() > 0.0f ? viewMan->getGuiScale() : 1.0f;
    job.look = WireLook::current();
    AM_WireCache::request(job);
}

void AM_View_WireIn::drawCached(AM_Context& context)
{
    const AM_Rect b = grown(pathBounds(path, pathCount), 8.0f);
    // A busy jack asks again at each draw, which replaces its waiting job with one for the current
    // path.
    if (!hasCachedImage() || isCacheBusy())
    {
        drawCableTube(context, b, path, pathCount, getWireColour());
        requestCacheUpdate();
        return;
    }
    AM_WireCache::drawCachedImage(*this, context, b, cachedImage, cacheMutex, cacheDrawn);
}
