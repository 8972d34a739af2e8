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

#include <emmintrin.h>

#include <cmath>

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
        const __m128 p = _mm_setr_ps(b[0]->pole, b[1]->pole, b[2]->pole, b[3]->pole);
        __m128 px = _mm_setr_ps(b[0]->x1, b[1]->x1, b[2]->x1, b[3]->x1);
        __m128 py = _mm_setr_ps(b[0]->y1, b[1]->y1, b[2]->y1, b[3]->y1);
        for (int i = 0; i + 4 <= n; i += 4)
        {
            // Four samples of four voices, turned so that each register holds one sample
            // time of every voice.
            __m128 r0 = _mm_loadu_ps(x[0] + i), r1 = _mm_loadu_ps(x[1] + i);
            __m128 r2 = _mm_loadu_ps(x[2] + i), r3 = _mm_loadu_ps(x[3] + i);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            __m128* const t[4] = {&r0, &r1, &r2, &r3};
            for (__m128* s : t)
            {
                const __m128 in = *s;
                py = _mm_add_ps(_mm_sub_ps(in, px), _mm_mul_ps(p, py));
                px = in;
                *s = py;
            }
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(x[0] + i, r0);
            _mm_storeu_ps(x[1] + i, r1);
            _mm_storeu_ps(x[2] + i, r2);
            _mm_storeu_ps(x[3] + i, r3);
        }
        alignas(16) float sx[4], sy[4];
        _mm_store_ps(sx, px);
        _mm_store_ps(sy, py);
        for (int l = 0; l < count; ++l)
        {
            blockers[l]->x1 = sx[l];
            blockers[l]->y1 = sy[l];
        }
    }
};
