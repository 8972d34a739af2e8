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

    // Stage bookkeeping of the slice: "Stages" 0, 1 or 2.
    void setStages(int stages);

    // One oversampled sample: clamped cutoff note, curved resonance r', spread (0..1), the
    // input and the voice's input gain.
    float process(float note, float resonance, float spread, float x, float inputGain);

    float rate = 0.0f;
    float outputGain = 1.0f;
    float weight1 = 0.0f;
    float weight2 = 0.0f;
    float resonanceOffset = 0.0f;
    float resonanceScale = 1.34f;
    SvfCore core;
};
