#pragma once

// The "BP" filter: band-pass lanes at the cutoff and at cutoffs spread up and down by up
// to two octaves, summed by the number of stages. Lane 3 runs along unused.

#include "modules/SvfCore.h"

class SpreadBank
{
public:
    SpreadBank() = default;

    void setup(float fs);
    void clearState();

    // Stage bookkeeping of the slice: "Stages" 0, 1 or 2. Bands switched on while a note
    // sounds start from rest, so whoever renders the bank (a voice alone, or a group of
    // voices sharing cores band by band) need only keep the heard bands running.
    void setStages(int stages);

    // One oversampled sample: clamped cutoff note, curved resonance r', spread (0..1), the
    // input and the voice's input gain.
    float process(float note, float resonance, float spread, float x, float inputGain);
    // The coefficients process gives lane `lane` of the core for those values.
    void laneCoefficients(int lane, float note, float resonance, float spread, float& G, float& c, float& A) const;

    float rate = 0.0f;
    float outputGain = 1.0f;
    float weight1 = 0.0f;
    float weight2 = 0.0f;
    float resonanceOffset = 0.0f;
    float resonanceScale = 1.34f;
    int heardBands = 3; // 1 + "Stages"; 3 until the first slice says
    SvfCore core;
};
