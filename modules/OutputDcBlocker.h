#pragma once

// A one-pole DC blocker for a voice's output at the host rate: y = (x - x1) + p*y1, with its
// pole p = exp(-2 pi fc / rate) for a corner fc of a few hertz. The LP+HP filter blocks DC
// inside every section, but its output clipper comes after them: a resonant signal that
// swings further one way than the other comes out of it with a steady offset (about -0.017
// of full scale per heavy voice), which this takes away.
//
// Voices are filtered four at a time, one per lane of an SSE2 register, so each voice's
// recursion runs beside the others' instead of one after another; a lane whose voice is
// missing works on a scratch buffer. Every lane does the same operations in the same order,
// so a voice gives the same bits whichever lane, and whichever group, it is in.

#include <cmath>

#include "simd/Simd.h"

struct OutputDcBlocker
{
    static constexpr float kCornerHz = 5.0f;

    float x1 = 0.0f;
    float y1 = 0.0f;
    float pole = 0.0f; // 0 until set for a rate: the blocker passes its input unchanged

    void setRate(float rate)
    {
        pole = rate > 0.0f ? static_cast<float>(std::exp(-2.0 * 3.141592653589793 * kCornerHz / rate)) : 0.0f;
    }
    void clear() { x1 = y1 = 0.0f; }

    // The blockers of up to four voices, each over n samples of its buffer in place (n a
    // multiple of 4, at most kMaxSamples: a slice).
    static constexpr int kMaxSamples = 64;
    static void process(OutputDcBlocker* const* blockers, float* const* buffers, int count, int n)
    {
        alignas(16) float scratch[kMaxSamples];
        if (count < 4)
            for (int i = 0; i < n; ++i)
                scratch[i] = 0.0f;
        OutputDcBlocker idle;
        OutputDcBlocker* b[4];
        float* x[4];
        for (int l = 0; l < 4; ++l)
        {
            b[l] = l < count ? blockers[l] : &idle;
            x[l] = l < count ? buffers[l] : scratch;
        }
        using Simd::F4;
        const F4 p = F4::ofLanes(b[0]->pole, b[1]->pole, b[2]->pole, b[3]->pole);
        F4 px = F4::ofLanes(b[0]->x1, b[1]->x1, b[2]->x1, b[3]->x1);
        F4 py = F4::ofLanes(b[0]->y1, b[1]->y1, b[2]->y1, b[3]->y1);
        for (int i = 0; i + 4 <= n; i += 4)
        {
            // Four samples of four voices, turned so that each register holds one sample
            // time of every voice.
            F4 r[4] = {F4::loadUnaligned(x[0] + i), F4::loadUnaligned(x[1] + i), F4::loadUnaligned(x[2] + i),
                       F4::loadUnaligned(x[3] + i)};
            Simd::transpose(r[0], r[1], r[2], r[3]);
            for (F4& s : r)
            {
                const F4 in = s;
                py = (in - px) + p * py;
                px = in;
                s = py;
            }
            Simd::transpose(r[0], r[1], r[2], r[3]);
            for (int l = 0; l < 4; ++l)
                r[l].storeUnaligned(x[l] + i);
        }
        alignas(16) float sx[4], sy[4];
        px.store(sx);
        py.store(sy);
        for (int l = 0; l < count; ++l)
        {
            blockers[l]->x1 = sx[l];
            blockers[l]->y1 = sy[l];
        }
    }
};
