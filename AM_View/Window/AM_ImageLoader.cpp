/*
 * Passes work back and forth between a decoding thread and the GUI timer through one `phase` value
 * guarded by `lock`. The thread moves Waiting to Ready and Decoding to Decoded; tick() moves Ready
 * to Decoding by filling `pass`, and Decoded back to Waiting by installing it. Each side therefore
 * touches `pass` only when the phase gives it the turn. An empty pass or stop() ends the cycle,
 * and the run flag goes off only after the thread has been joined.
 */
#include "AM_View/Window/AM_ImageLoader.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_ThreadName.h"
#include "AM_View/Software/AM_AGG_Graphic.h"

AM_ImageLoader::AM_ImageLoader(Timing loaderTiming) : timing(loaderTiming)
{
    // With a limit of 0 collect() would find nothing and the first pass would end the loader.
    if (timing.perPass == 0) timing.perPass = 1;
}

AM_ImageLoader::~AM_ImageLoader()
{
    stop();
}

bool AM_ImageLoader::start(std::function<AM_Graphic*()> graphics)
{
    bool expected = false;
    // Testing and setting in one step lets just one of two competing callers through to launch().
    if (!running->compare_exchange_strong(expected, true)) return false;
    return launch(std::move(graphics));
}

bool AM_ImageLoader::launch(std::function<AM_Graphic*()> graphics)
{
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // thread is joined first.
    if (imageLoaderThread.joinable()) imageLoaderThread.join();
    graphicsRoot = std::move(graphics);
    {
        std::lock_guard<std::mutex> hold(lock);
        // Clears what an earlier stop() left behind, so the loader can be started again. The
        // passes and installed counters carry on across runs.
        stopping = false;
        phase = Phase::Waiting;
        pass.clear();
    }
    try
    {
        imageLoaderThread = std::thread([this] { run(); });
    }
    catch (const std::system_error& e)
    {
        AM_STD::logPrintf("ERROR(AM_ImageLoader::start): no thread (%s); images load when drawn", e.what());
        running->store(false);
        return false;
    }
    return true;
}

bool AM_ImageLoader::sleepFor(std::chrono::milliseconds interval)
{
    std::unique_lock<std::mutex> hold(lock);
    const auto deadline = std::chrono::steady_clock::now() + interval;
    // tick() notifies on the same condition, so wakes come early; the fixed deadline and the
    // predicate keep the full wait unless the loader is stopping. False tells run() to end.
    wake.wait_until(hold, deadline, [this] { return stopping; });
    return !stopping;
}

void AM_ImageLoader::run()
{
    setThreadName("com.ostra.SarvoPro.image-loader");
    if (!sleepFor(timing.firstDelay))
    {
        std::lock_guard<std::mutex> hold(lock);
        phase = Phase::Done;
        return;
    }
    for (;;)
    {
        std::vector<AM_AGG_Graphic*> work;
        {
            std::unique_lock<std::mutex> hold(lock);
            phase = Phase::Ready;
            // tick() answers Ready with Decoding when it found work, or with Done when nothing is
            // left.
            wake.wait(hold, [this] { return stopping || phase == Phase::Decoding || phase == Phase::Done; });
            if (stopping || phase == Phase::Done)
            {
                phase = Phase::Done;
                return;
            }
            // The list is copied so that decoding runs without `lock` and a tick() in the meantime
            // does not have to wait for it.
            work = pass;
        }
        // The graphics stay alive meanwhile: the GUI thread stops the loader before it
        // deletes any. Decoding holds the renderer's image lock, not ours.
        for (AM_AGG_Graphic* g : work)
        {
            g->decodeForLoader();
            std::lock_guard<std::mutex> hold(lock);
            // Checked after each image, so stop() waits for at most the one being decoded.
            if (stopping) break;
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            if (stopping)
            {
                phase = Phase::Done;
                return;
            }
            phase = Phase::Decoded;
        }
        wake.notify_all();
        {
            // Wait until the GUI thread took the pass, then pause before asking again.
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [this] { return stopping || phase != Phase::Decoded; });
            if (stopping)
            {
                phase = Phase::Done;
                return;
            }
        }
        // The pause counts from the moment tick() installed the pass, not from the end of
        // decoding.
        if (!sleepFor(timing.passInterval))
        {
            std::lock_guard<std::mutex> hold(lock);
            phase = Phase::Done;
            return;
        }
    }
}

void AM_ImageLoader::collect(AM_Graphic* first, std::size_t limit, std::vector<AM_AGG_Graphic*>& out)
{
    // Depth first: a graphic, its children (the frames of a strip), then its siblings.
    std::vector<AM_Tree*> stack;
    if (first) stack.push_back(first);
    while (!stack.empty() && out.size() < limit)
    {
        AM_Tree* node = stack.back();
        stack.pop_back();
        // The sibling is pushed before the child, so the child comes off the stack first. For A
        // with frames A1 and A2 and a sibling B the order is A, A1, A2, B.
        if (node->getNext()) stack.push_back(node->getNext());
        if (node->getFirstChild()) stack.push_back(node->getFirstChild());
        auto* g = dynamic_cast<AM_AGG_Graphic*>(node);
        if (g && !g->getFullPath().empty() && !g->isLoaded() && !g->hasDecodedForLoader() && !g->lastLoadFailed())
            out.push_back(g);
    }
}

std::size_t AM_ImageLoader::tick()
{
    if (!running->load()) return 0;
    std::size_t count = 0;
    bool ended = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (phase == Phase::Decoded)
        {
            // A file the thread could not decode is tried once more here, which marks it
            // failed, so no later pass picks it again.
            for (AM_AGG_Graphic* g : pass)
                if (g->ensureLoaded()) ++count;
            installed += static_cast<std::int64_t>(count);
            pass.clear();
            phase = Phase::Waiting;
        }
        else if (phase == Phase::Ready)
        {
            pass.clear();
            // graphicsRoot runs with `lock` held, so it must not call tick() or stop(): the mutex
            // is not recursive.
            collect(graphicsRoot ? graphicsRoot() : nullptr, timing.perPass, pass);
            if (pass.empty())
                phase = Phase::Done;
            else
            {
                ++passes;
                phase = Phase::Decoding;
            }
        }
        // Noted under the lock but acted on after its release, because the thread needs the same
        // lock to finish and a join inside would deadlock.
        ended = phase == Phase::Done;
    }
    wake.notify_all();
    if (ended)
    {
        if (imageLoaderThread.joinable()) imageLoaderThread.join();
        // The flag goes off before `finished` runs, so the callback can start the loader again.
        running->store(false);
        if (finished) finished();
    }
    return count;
}

// `finished` is not called on this path. A second call finds no thread to join and only clears the
// flag again. It must not run on the loader's own thread, which cannot join itself.
void AM_ImageLoader::stop()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        // Set under the lock so that a thread between testing its condition and falling asleep
        // cannot miss the notification.
        stopping = true;
    }
    wake.notify_all();
    if (imageLoaderThread.joinable())
    {
        AM_STD::logText("killing ImageLoader thread");
        imageLoaderThread.join();
        AM_STD::logText("ImageLoader thread killed");
    }
    running->store(false);
}
