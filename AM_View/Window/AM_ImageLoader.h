#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class AM_AGG_Graphic;
class AM_Graphic;

// Decodes the editor's bitmaps in the background so that the editor opens before its
// images are read. The GUI thread owns everything about the graphics: on its timer it
// picks the next pass (at most ten graphics that have a file and no pixels), hands their
// list to the thread, and installs the pixels the thread decoded into the graphics'
// hand-over buffers. The thread only decodes; it never walks the graphics or sends the
// controls anything, so it cannot meet a draw or a tree change halfway.
//
// The first pass waits 500 ms, the next ones 10 ms after the previous one; every wait
// ends at once when the loader is stopped. The view manager keeps the run flag and the
// redrawAfterImages request, which `finished` takes; the thread is imageLoaderThread here,
// beside the loader that owns it, since the view manager's library does not see the
// software renderer's bitmaps.
class AM_ImageLoader
{
public:
    struct Timing
    {
        std::chrono::milliseconds firstDelay{500};
        std::chrono::milliseconds passInterval{10};
        std::size_t perPass = 10;
    };
    AM_ImageLoader() : AM_ImageLoader(Timing{}) {}
    explicit AM_ImageLoader(Timing timing);
    // Stops and joins the thread.
    ~AM_ImageLoader();
    AM_ImageLoader(const AM_ImageLoader&) = delete;
    AM_ImageLoader& operator=(const AM_ImageLoader&) = delete;

    // Starts the thread unless it runs; `graphics` answers the first graphic of the tree
    // to load from at each pass (the tree may change between passes). False when it ran.
    bool start(std::function<AM_Graphic*()> graphics);
    // Starts the thread for a caller that has already switched the run flag on (the view
    // manager's tick claims it). False, with the flag off again, when no thread started.
    bool launch(std::function<AM_Graphic*()> graphics);
    // The run flag lives in the view manager, which claims it before a start; only while
    // the loader is idle.
    void shareRunFlag(std::atomic<bool>& flag) { running = &flag; }
    // Back to a flag of its own, before the view manager goes.
    void useOwnRunFlag() { running = &ownRunning; }
    // The GUI timer's part: installs a decoded pass and picks the next one when the thread
    // waits for it. Answers how many graphics got their pixels now. When a pass finds
    // nothing left the thread ends and `finished` runs once.
    std::size_t tick();
    void setFinished(std::function<void()> callback) { finished = std::move(callback); }
    // Interrupts a wait and joins; returns once the thread has ended.
    void stop();
    bool isRunning() const { return running->load(); }
    std::int32_t getPasses() const { return passes; }
    std::int64_t getInstalled() const { return installed; }

    // The graphics a pass would take now, in tree order: software bitmaps with a file,
    // without pixels and without decoded pixels waiting.
    static void collect(AM_Graphic* first, std::size_t limit, std::vector<AM_AGG_Graphic*>& out);

private:
    enum class Phase
    {
        Waiting,  // the thread sleeps before its next pass
        Ready,    // the thread asks for a pass
        Decoding, // the thread decodes the pass it was given
        Decoded,  // the pass waits to be installed
        Done,     // the thread ended or is ending
    };
    void run();
    bool sleepFor(std::chrono::milliseconds interval);

    Timing timing;
    std::function<AM_Graphic*()> graphicsRoot;
    std::function<void()> finished;
    std::atomic<bool> ownRunning{false};
    std::atomic<bool>* running = &ownRunning;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    Phase phase = Phase::Done;
    std::vector<AM_AGG_Graphic*> pass;
    std::thread imageLoaderThread;
    std::int32_t passes = 0;
    std::int64_t installed = 0;
};
