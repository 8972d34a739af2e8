#include "AM_View/Controls/displays/AM_SoundShapes.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "DovuvUzuzuzuFrame/AM_TempoSync.h"

namespace AM_SoundShapes
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The morph's weight of waveform k (1 sine … 4 square): full at k, fading to none one step away.
float weight(float morph, std::int32_t k)
{
    const float d = 1.0f - std::fabs(morph - static_cast<float>(k));
    return d > 0.0f ? d : 0.0f;
}

double noteHz(double note)
{
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

// One two-pole state-variable section at the frequency ratio x = f / fc with quality q.
struct Section
{
    std::complex<double> low, band, high;
};
Section section(double x, double q)
{
    const std::complex<double> s(0.0, x);
    const std::complex<double> d = s * s + s / q + 1.0;
    return {1.0 / d, (s / q) / d, (s * s) / d};
}

// A fixed sequence in -1 … 1, so the random shapes look the same at every redraw.
float randomStep(std::int32_t k)
{
    std::uint32_t h = static_cast<std::uint32_t>(k) * 2654435761u + 0x9E3779B9u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h % 2001u) / 1000.0f - 1.0f;
}
} // namespace

float pulseWidth(float pwmDepth)
{
    // The engine's width with its source at rest (a missing source reads 1).
    const float base = 0.5f * (pwmDepth / 100.0f) + 0.5f;
    return clampf(base * 0.998f + 0.001f, 0.001f, 0.999f);
}

float waveform(float morph, float phase, float width, bool invertSaw)
{
    const float p = phase - std::floor(phase);
    const float sine = static_cast<float>(std::sin(kTwoPi * p));
    const float triangle = 1.0f - 4.0f * std::fabs(p - 0.5f);
    const float saw = invertSaw ? 1.0f - 2.0f * p : 2.0f * p - 1.0f;
    const float pulse = p < width ? 1.0f : -1.0f;
    return weight(morph, 1) * sine + weight(morph, 2) * triangle + weight(morph, 3) * saw +
           weight(morph, 4) * pulse;
}

std::vector<float> envelope(const Envelope& e, std::int32_t samples, float (&stageEnds)[3])
{
    // Widths: a fifth of the picture at least for the held sustain, the time stages share
    // the rest by their knobs, each with a small floor so that a zero still shows its corner.
    const auto width = [](float knob) { return 0.02f + clampf(knob, 0.0f, 100.0f) / 100.0f; };
    const float a = width(e.attack), d = width(e.decay), r = width(e.release), hold = 0.6f;
    const float total = a + d + hold + r;
    stageEnds[0] = a / total;
    stageEnds[1] = (a + d) / total;
    stageEnds[2] = (a + d + hold) / total;
    const float sustain = clampf(e.sustain, 0.0f, 100.0f) / 100.0f;
    // The fall-rise moves the held level towards silence or full over the hold.
    const float slope = clampf(e.fallRise, -100.0f, 100.0f) / 100.0f;
    const float held = slope < 0 ? sustain * (1.0f + slope) : sustain + (1.0f - sustain) * slope;
    std::vector<float> out(static_cast<std::size_t>(std::max(samples, 2)));
    const float n = static_cast<float>(out.size() - 1);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const float x = static_cast<float>(i) / n;
        float level;
        if (x < stageEnds[0])
        {
            const float t = x / stageEnds[0];
            level = 1.0f - (1.0f - t) * (1.0f - t); // the attack's charge bends over at the top
        }
        else if (x < stageEnds[1])
        {
            const float t = (x - stageEnds[0]) / (stageEnds[1] - stageEnds[0]);
            level = sustain + (1.0f - sustain) * std::exp(-5.0f * t) * (1.0f - t);
        }
        else if (x < stageEnds[2])
        {
            const float t = (x - stageEnds[1]) / (stageEnds[2] - stageEnds[1]);
            level = sustain + (held - sustain) * t;
        }
        else
        {
            const float t = (x - stageEnds[2]) / (1.0f - stageEnds[2]);
            level = held * std::exp(-5.0f * t) * (1.0f - t);
        }
        out[i] = clampf(level, 0.0f, 1.0f);
    }
    return out;
}

std::vector<float> filterResponse(const Filter& f, std::int32_t samples)
{
    std::vector<float> out(static_cast<std::size_t>(std::max(samples, 2)));
    const double cutoff = noteHz(clampf(f.cutoff, 30.0f, 150.0f));
    const double q = 0.55 + 20.0 * std::pow(clampf(f.resonance, 0.0f, 100.0f) / 100.0, 2.0);
    const double m = clampf(f.mixSpread, 0.0f, 100.0f) / 100.0;
    const std::int32_t stages = std::clamp(f.stages, 0, 2) + 1;
    // The spread low-pass's high-pass sits on its own note, from note 18 up to the cutoff.
    const double highPass = noteHz(18.0 + (clampf(f.cutoff, 30.0f, 150.0f) - 30.0) * m);
    const double octaves = std::log2(kHighestHz / kLowestHz);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double hz =
            kLowestHz * std::exp2(octaves * static_cast<double>(i) / static_cast<double>(out.size() - 1));
        std::complex<double> h = 1.0;
        for (std::int32_t s = 0; s < stages; ++s)
        {
            // The resonance peaks on the last section; the ones before it are plain.
            const double sq = s == stages - 1 ? q : 0.7071;
            if (f.mode == 0)
            {
                const Section a = section(hz / cutoff, sq);
                h *= (1.0 - m) * a.low + m * a.high;
            }
            else if (f.mode == 1)
            {
                // The spread pulls the band's two edges apart.
                const double edge = std::exp2(2.0 * m);
                h *= section(hz / (cutoff * edge), sq).low * section(hz * edge / cutoff, 0.7071).high;
            }
            else
                h *= section(hz / cutoff, sq).low * section(hz / highPass, 0.7071).high;
        }
        const double magnitude = std::abs(h);
        out[i] = static_cast<float>(20.0 * std::log10(std::max(magnitude, 1e-9)));
    }
    return out;
}

double lfoRateHz(float rate, std::int32_t sync)
{
    const std::int32_t s = std::clamp(sync, AM_TempoSync::kLfoFirstValue,
                                      AM_TempoSync::kLfoFirstValue + AM_TempoSync::kLfoRateCount - 1);
    return std::exp2(static_cast<double>(clampf(rate, -5.0f, 5.0f))) * AM_TempoSync::lfoRateHz(s, 120.0);
}

std::vector<float> lfo(const Lfo& l, std::int32_t samples)
{
    std::vector<float> out(static_cast<std::size_t>(std::max(samples, 2)));
    const double offset = clampf(l.phase, 0.0f, 100.0f) * 0.01;
    // The engine's fade-in takes 4 E^3 seconds for a delay of E (0 … 1).
    const double e = clampf(l.delay, 0.0f, 100.0f) * 0.01;
    const double fadeSeconds = 4.0 * e * e * e;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = kLfoSeconds * static_cast<double>(i) / static_cast<double>(out.size() - 1);
        const double cycles = l.rateHz * t + offset;
        const double a = cycles - std::floor(cycles);
        // The random shapes draw a new value each half cycle.
        const auto half = static_cast<std::int32_t>(std::floor(cycles * 2.0));
        float v;
        switch (l.wave)
        {
        case 0:
            v = static_cast<float>(std::sin(kTwoPi * a));
            break;
        case 2:
            v = static_cast<float>(2.0 * a - 1.0);
            break;
        case 3:
            v = static_cast<float>(1.0 - 2.0 * a);
            break;
        case 4:
            v = a <= 0.5 ? 1.0f : -1.0f;
            break;
        case 5:
            v = a <= 0.5 ? -1.0f : 1.0f;
            break;
        case 6:
            v = randomStep(half);
            break;
        case 7:
        {
            const double f = cycles * 2.0 - std::floor(cycles * 2.0);
            v = static_cast<float>(randomStep(half - 1) + (randomStep(half) - randomStep(half - 1)) * f);
            break;
        }
        default:
            v = static_cast<float>(1.0 - 4.0 * std::fabs(a - 0.5));
            break;
        }
        const float fade = fadeSeconds > 0.0 ? static_cast<float>(std::min(1.0, t / fadeSeconds)) : 1.0f;
        v *= fade;
        out[i] = l.positive ? 0.5f * (v + 1.0f) : v;
    }
    return out;
}
} // namespace AM_SoundShapes
