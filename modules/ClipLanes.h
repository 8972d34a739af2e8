#pragma once

// The anti-aliased clippers of several voices stepped side by side: two double lanes per SSE2
// register, four per AVX register on the wide paths (the process's register path, read once a
// step from a table of kernels). Each lane gives the bits its clipper's scaledClip would, so
// the clippers can join and leave the lanes at any slice.

#include "modules/ClipMath.h"
#include "modules/VariClip.h"

class ClipLanes
{
public:
    static constexpr int kMaxLanes = ClipMath::LaneArrays::kMaxLanes;
    static constexpr int kWidest = 4; // doubles in an AVX register

    // Takes the clipper's history into the next lane, with the level and threshold its
    // scaledClip is called with; returns the lane.
    int add(const VariClip<ADAA2>& clip, float level, float threshold)
    {
        settle();
        const int lane = count++;
        const ClipMath::History<double> h = clip.history();
        a.x1[lane] = h.x1;
        a.x2[lane] = h.x2;
        a.P[lane] = h.P;
        a.D[lane] = h.D;
        ClipMath::takeLane(a, lane, static_cast<double>(threshold));
        canRest = canRest && 0.0 <= a.c[lane];
        up[lane] = (1.0f + threshold) / level;
        down[lane] = level / (1.0f + threshold);
        return lane;
    }
    void setHistoryTo(int lane, VariClip<ADAA2>& clip) const
    {
        if (resting && lane < count)
        {
            const double x1 = static_cast<double>(restX1[lane]);
            clip.setHistory({x1, static_cast<double>(restX2[lane]), x1, 0.0});
        }
        else
            clip.setHistory({a.x1[lane], a.x2[lane], a.P[lane], a.D[lane]});
    }

    void setInput(int lane, float x) { a.in[lane] = static_cast<double>(x * up[lane]); }
    float output(int lane) const { return static_cast<float>(a.out[lane]) * down[lane]; }
    // setInput and output for n lanes from `first` on, from and into consecutive floats.
    void setInputs(int first, const float* x, int n)
    {
        for (int k = 0; k < n; ++k)
            setInput(first + k, x[k]);
    }
    void outputs(int first, float* y, int n) const
    {
        for (int k = 0; k < n; ++k)
            y[k] = output(first + k);
    }

    // Lets the next clipper start a register of its own (on either path) and returns its
    // lane. The lanes skipped, like those past the last clipper, rest at zero: they stay on
    // the linear path and never ask for the bent one.
    int startRegister()
    {
        count = (count + kWidest - 1) / kWidest * kWidest;
        return count;
    }

    // Clips every lane's input.
    void step();

    // Lanes at rest (their last two inputs zero, of either sign, and their thresholds at or
    // above zero) whose inputs are all zero take step's silent shortcut in every register,
    // which then only moves the zeros' signs along. When every lane is at rest and every
    // input (in, one float per lane) gives zero, this does what setInputs(0, in, size()),
    // step and outputs(0, out, size()) would and returns true; otherwise it changes nothing
    // and returns false.
    bool stepAtRest(const float* in, float* out);

    // `samples` (up to kMaxAhead) rounds of setInputs(0, …), step and outputs(0, …) over
    // every lane at once, for inputs known beforehand: in and out hold `stride` floats per
    // sample. The lanes' own in and out are left as they were.
    static constexpr int kMaxAhead = ClipMath::kMaxAhead;
    void stepAhead(const float* in, float* out, int stride, int samples);

    int size() const { return count; }

private:
    // Writes the resting lanes' histories back into their doubles (out of line: the steps
    // seldom need it).
    void settle()
    {
        if (resting) settleLanes();
    }
    [[gnu::noinline]] void settleLanes();
    [[gnu::noinline]] bool stepAtRestAnyCount(const float* in, float* out);

    ClipMath::LaneArrays a;
    float up[kMaxLanes] = {};
    float down[kMaxLanes] = {};
    // While every lane rests (the last stepAtRest took the shortcut), its history is held as
    // the floats of its last two inputs, zeros of either sign: x1 and P are restX1, x2 is
    // restX2 and D is zero. Until settle, the lanes' doubles are out of date.
    alignas(16) float restX1[kMaxLanes] = {};
    alignas(16) float restX2[kMaxLanes] = {};
    int count = 0;
    bool canRest = true; // every threshold at or above zero
    bool resting = false;
    // Resting with a full group of eight whose outputs' factors (down) are all positive and
    // finite: stepAtRest's straight lines, which pass the zeros out without the factors.
    bool restEight = false;
};

// stepLanes and mapLanes on SSE2 registers (ClipLanes.cpp) and on AVX registers
// (FilterCoresAvx2.cpp); the pointers of mapLanes are aligned to 32 bytes.
void clipLanesSse2(ClipMath::LaneArrays& a, int count);
void clipLanesAvx2(ClipMath::LaneArrays& a, int count);
void clipMapSse2(int which, const double* x, double* y, int count);
// stepLanesAhead on SSE2 and on AVX registers (x and y aligned to 32 bytes).
void clipAheadSse2(ClipMath::LaneArrays& a, const double* x, double* y, int samples, int count);
void clipAheadAvx2(ClipMath::LaneArrays& a, const double* x, double* y, int samples, int count);
void clipMapAvx2(int which, const double* x, double* y, int count);
// ClipLanes::stepAhead of a full group of eight lanes on AVX registers, float inputs and outputs
// included (up and down are the lanes' factors).
void clipAheadEightAvx2(ClipMath::LaneArrays& a, const float* in, float* out, int stride, int samples,
                        const float* up, const float* down);
