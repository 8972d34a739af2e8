#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/Controls/modulation/AM_View_WireDrawing.h"

class AM_Context;
class AM_View_WireIn;
class AM_ViewCompressedImageData;

// The cable image cache: one process-wide worker thread renders shaded "natural" cables
// into offscreen pixels, and each target jack keeps its last one as runs of visible
// pixels, which the editor copies instead of shading again.
//
// A job is a value: the jack it is for, a copy of its path, its colour's components,
// its bounds and scale and the look of the cable. The worker touches the jack only to
// replace its image and clear its busy flag (under the jack's cacheMutex). queueMutex
// guards the queue and the thread handle; no code holds both mutexes. A jack being
// destroyed drops its queued jobs and stops the worker, which finishes the job it is
// rendering first, so no job outlives its jack.
namespace AM_WireCache
{
struct PaintWireJob
{
    AM_View_WireIn* jack = nullptr; // not owned
    std::int32_t count = 0;
    float colour[4] = {0, 0, 0, 1};
    vec2 points[256] = {};
    AM_Rect bounds;
    float scale = 1.0f;
    float width = 3.0f;
    AM_Wires::WireLook look;
};

// Queues a job (editor thread): an older job of the same jack goes, the new one is
// appended; starts the worker when none runs.
void request(const PaintWireJob& job);
// Drops the queued jobs of one jack, or of the jacks the test picks.
void dropJobsOf(const AM_View_WireIn* jack);
void dropJobsIf(const std::function<bool(const AM_View_WireIn*)>& test);
// Interrupts the worker and waits for it; queued jobs stay for the next one.
void stopCacheUpdater();
// Renders a job as the worker does; for tests and benchmarks.
void render(const PaintWireJob& job);

// The editor's copy of a jack's cached image into the target at b, through the one
// shared paint context (made anew when b's size changes).
void drawCachedImage(AM_View_WireIn& jack, AM_Context& target, const AM_Rect& b,
                     AM_ViewCompressedImageData& image, std::mutex& mutex, bool& drawn);
void releasePaintContext();

// For tests: the queue's jacks in order, and whether a worker runs.
std::int32_t getSizeOfPaintWireJobQueue();
std::vector<const AM_View_WireIn*> queuedJacks();
bool isUpdaterRunning();
// For tests: a held worker takes no job, as if the queue were empty.
void holdWorker(bool held);
} // namespace AM_WireCache
