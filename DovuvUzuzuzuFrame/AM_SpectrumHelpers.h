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
