#pragma once

// The "LP/HP" filter: the four lanes of an SvfCore as one, two or three stages in series
// (one sample of delay between stages), a low-pass and a high-pass output mixed per lane.
// Earlier stages carry half the resonance of the output stage, which always has the full
// amount; lane 2 is the output, lane 3 runs along unused.

#include <cstdint>

#include "modules/SvfCore.h"

class CascadeBank
{
public:
    static constexpr float kResonanceScale = 1.34f;
    static constexpr int kOutputLane = 2;

    CascadeBank();

    // Sets the per-rate values for fs and clears every state; nothing when fs is unchanged.
    void setup(float fs);
    void clearState();
    // The stage count for the coming samples. Stages switched on while a note sounds start
    // from rest: in the one-stage mode only the output lane is heard, in the two-stage mode
    // the first lane and the output lane, so whoever renders it (a voice alone, or a group
    // of voices sharing cores lane by lane) need not keep the other lanes running.
    void setStages(std::int32_t stages);

    // Per oversampled sample: cutoff note, curved resonance r' and the LP/HP mix (0..1).
    void coefficients(float note, float resonance, float mix);
    float step(float x);

    float rate = 0.0f;
    std::int32_t cascadeMode = 0; // "Stages": 0, 1 or 2 (set through setStages)
    float prevOut0 = 0.0f;
    float prevOut1 = 0.0f;
    float wL = 1.0f;
    float wH = 0.0f;
    float resonanceOffset = 0.0f;
    float resonanceScale = kResonanceScale;
    SvfCore core;

private:
    // The inputs of the last coefficient update: the cutoff only moves between modulation
    // steps and ramps, so most oversampled samples would compute the same values again.
    struct CoefficientInputs
    {
        float note, resonance, mix, scale, offset, noteOffset, excitation;
        bool operator==(const CoefficientInputs&) const = default;
    };
    CoefficientInputs lastInputs{-1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool haveCoefficients = false;
};
