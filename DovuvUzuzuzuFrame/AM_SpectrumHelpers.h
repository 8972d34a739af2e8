#pragma once

// Magnitudes and phases of a 2048-point spectrum in the split layout: slots 0 .. 1023
// hold the first component of bins 0 .. 1023, slots 1024 .. 2047 the second, and a bin
// of amplitude A and phase p holds A sin p and A cos p. That is the layout AM_FFT's
// forward transform of 2048 points produces, except that slot 1024 (its Nyquist value)
// carries nothing here: readers ignore it and vectorSinCos writes 0 there.

// Magnitudes and phases (atan2 of first over second, 0 where the magnitude is 0; bin 0
// has +-pi/2 by the sign of slot 0).
void magnitudePhaseSpectrum1024(float* magnitudes, float* phases, const float* frame);
// The inverse: frame[k] = A sin p, frame[k + 1024] = A cos p, then frame[1024] = 0.
void vectorSinCos(float* frame, const float* amplitudes, const float* phases);
// 2^(x / ln 2 * ...) as the script's fast power: 10^(dB / 20) for a level in dB.
float fastDbToLinear(float dB);

// The analysis windows, x the position across the window (0 the first sample, 1 the last);
// each weighs 1 at the centre.
namespace AM_math
{
double window_hann(double x);
double window_hamming(double x);
double window_blackman(double x);
double window_nuttall(double x);
double window_blackmann_nuttall(double x);
double window_blackmann_harris(double x);
double window_flatTop(double x);
// a0 - a1 cos 2πx + a2 cos 4πx - a3 cos 6πx + a4 cos 8πx.
double window_cosineSum(double x, double a0, double a1, double a2, double a3, double a4);
} // namespace AM_math

using WindowFunction = double (*)(double);

// Whether the window (Hann when null) weighs 1 at the centre and is symmetric about it, on
// 201 single-precision samples; a failure logs its reason.
bool checkWindowSymmetry(WindowFunction window);

struct NamedWindow
{
    WindowFunction window;
    const char* name;
};
// The library's seven windows, in the order the load-time check tests them.
extern const NamedWindow kAnalysisWindows[7];
// Checks the windows in order and, for the first that fails, logs
// "ALERT: <name> window broken"; the index of that window, or -1 when all pass. The
// library runs it once over kAnalysisWindows while it loads.
int checkWindowFunctions(const NamedWindow* windows, int count);

// Magnitudes of a half-split buffer of n values (the first n/2 the first components of
// bins 0 .. n/2 - 1, the second n/2 their second components, slot n/2 ignored) into its
// first half.
void magnitudeSpectrum(float* buffer, int n);

struct SegmentPoint
{
    float x = 0.0f;
    float y = 0.0f;
};
// Segments p1-p2 and p3-p4: 1 with the crossing in out when they cross within both; 2
// with the middle of p1-p2 when they lie on one line; else 0 and (0, 0).
int segmentIntersection(SegmentPoint p1, SegmentPoint p2, SegmentPoint p3, SegmentPoint p4,
                        SegmentPoint& out);
