#pragma once

#include <cstdint>
#include <vector>

// The pictures of the sound the panel's screens draw, worked out from the modules' own
// parameter values in the editor: the oscillators' waveforms, an envelope's stages, the
// filter's response and an LFO's shape over time. Each is a run of samples across the
// screen; the engine's exact phases and smoothing are left out, the shapes follow its
// formulas (the waveform morph's weights, the pulse width of the PWM depth, the filter's
// note scale and high-pass spread, the LFO's rate table). Plain code without GUI state.
namespace AM_SoundShapes
{
// One oscillator's waveform of the morph 1 (sine) … 4 (square) with the weights the
// engine blends by, at phase 0 … 1; a value -1 … 1. `invertSaw` turns the saw down.
float waveform(float morph, float phase, float pulseWidth, bool invertSaw);
// The pulse width the "PWM Depth" sets while no source moves it (-100 … 100 %).
float pulseWidth(float pwmDepth);

// The settings an envelope is drawn from, as the panel's knobs hold them (0 … 100, the
// fall-rise -100 … 100).
struct Envelope
{
    float attack = 1, decay = 50, sustain = 100, release = 20, fallRise = 0;
};
// The envelope's points: attack, decay, a held sustain that falls or rises, release. The
// x of each point is 0 … 1 across the picture, the level 0 … 1; `stageEnds` gets the x
// where attack, decay and sustain end. Each time stage takes a width that grows with its
// knob, so a short stage still shows.
std::vector<float> envelope(const Envelope& e, std::int32_t samples, float (&stageEnds)[3]);

// The filter's settings: "VCF Mode" 0 low/high-pass, 1 band-pass, 2 … 4 the low-pass with
// a spread high-pass; the cutoff as its note (30 … 150), the resonance and "Mix / Spread /
// HP" in %, "Stages" 0 … 2.
struct Filter
{
    std::int32_t mode = 0;
    float cutoff = 150, resonance = 0, mixSpread = 0;
    std::int32_t stages = 0;
};
constexpr float kLowestHz = 20.0f, kHighestHz = 20000.0f;
// The response in dB at `samples` frequencies spaced evenly in octaves from 20 Hz to 20 kHz.
std::vector<float> filterResponse(const Filter& f, std::int32_t samples);

// An LFO's settings: "Waveform" 0 … 7, the rate in Hz, "Phase" and "Delay" in %, positive
// polarity or not.
struct Lfo
{
    std::int32_t wave = 1;
    double rateHz = 1.0;
    float phase = 0, delay = 0;
    bool positive = false;
};
// The seconds an LFO screen spans: its rate shows as the number of cycles in it.
constexpr double kLfoSeconds = 2.0;
// The rate in Hz of "Rate" (-5 … 5 octaves) and "Sync" (the rate list) at 120 BPM.
double lfoRateHz(float rate, std::int32_t sync);
// The LFO's output over kLfoSeconds, -1 … 1 (0 … 1 when positive).
std::vector<float> lfo(const Lfo& l, std::int32_t samples);
} // namespace AM_SoundShapes
