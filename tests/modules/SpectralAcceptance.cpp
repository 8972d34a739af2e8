/*
 * Compares two renders of a note by level, third-octave spectrum, pitch and envelope times, and
 * reports the differences as text. The compare function runs each measurement on both renders and
 * appends a line for each one outside its tolerance, so an empty string means a match. Spectrum
 * and pitch both rest on powerSpectrum and look only at the held part, from 0.1 s to the release.
 * Levels are in dB of unscaled power, so they have meaning only relative to each other.
 */
#include "tests/modules/SpectralAcceptance.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fftw3.h>

namespace SpectralAcceptance
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Power per bin of a Hann-windowed frame of n samples from x[at], zero-padded to `size`.
std::vector<double> powerSpectrum(const std::vector<float>& x, std::size_t at, std::size_t n, std::size_t size)
{
    float* in = fftwf_alloc_real(size);
    fftwf_complex* out = fftwf_alloc_complex(size / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < size; ++i)
        in[i] = i < n && at + i < x.size()
                    ? static_cast<float>(x[at + i] * (0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) /
                                                                          static_cast<double>(n))))
                    : 0.0f;
    fftwf_execute(plan);
    std::vector<double> power(size / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k)
        power[k] = static_cast<double>(out[k][0]) * out[k][0] + static_cast<double>(out[k][1]) * out[k][1];
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    return power;
}

double db(double power)
{
    // The small offset keeps silence finite: a power of 0 gives -300 dB instead of minus infinity.
    return 10.0 * std::log10(power + 1e-30);
}

std::string describe(const char* what, double kept, double now, const char* unit)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s: kept %.3f%s, now %.3f%s; ", what, kept, unit, now, unit);
    return text;
}
} // namespace

double levelDb(const std::vector<float>& x)
{
    double e = 0.0;
    for (const float v : x)
        e += static_cast<double>(v) * v;
    // The mean is taken over at least one sample, so an empty render gives -300 dB and no division
    // by zero.
    return db(e / static_cast<double>(std::max<std::size_t>(x.size(), 1)));
}

std::vector<double> thirdOctaveBandsDb(const std::vector<float>& x, std::size_t end, double rate)
{
    constexpr std::size_t kWindow = 8192;
    end = std::min(end, x.size());
    std::vector<double> power(kWindow / 2 + 1, 0.0);
    // The held sound, after the attack's first tenth of a second (the envelopes judge the
    // attack).
    const std::size_t from = std::min(end, static_cast<std::size_t>(0.1 * rate));
    // Frames overlap by half, and the first one runs even when fewer than 8192 samples are held.
    // With a start of 4800 and an end of 20000, frames begin at 4800 and 8896; a third would reach
    // 21184 and is left out. Powers are summed and not averaged, so two results compare well only
    // when their held parts have the same length.
    for (std::size_t at = from; at + kWindow <= end || at == from; at += kWindow / 2)
    {
        const std::vector<double> p = powerSpectrum(x, at, std::min(kWindow, end - at), kWindow);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += p[k];
        if (at + kWindow > end) break;
    }
    // Centres 1 kHz x 2^(k/3) from 19.7 Hz to 20.2 kHz; a band without a bin is NaN.
    std::vector<double> bands;
    for (int k = -17; k <= 13; ++k)
    {
        const double centre = 1000.0 * std::exp2(k / 3.0);
        const double lo = centre * std::exp2(-1.0 / 6.0), hi = centre * std::exp2(1.0 / 6.0);
        double sum = 0.0;
        bool any = false;
        // Bin 0 is skipped, so a constant offset does not count towards a band.
        for (std::size_t b = 1; b < power.size(); ++b)
        {
            const double f = static_cast<double>(b) * rate / kWindow;
            // The upper edge is exclusive, which keeps a bin out of two bands. At 96 kHz the bins
            // lie 11.7 Hz apart, and the lowest band, 17.5 to 22.1 Hz, falls between two of them
            // and becomes NaN.
            if (f >= lo && f < hi)
            {
                sum += power[b];
                any = true;
            }
        }
        bands.push_back(any ? db(sum) : std::nan(""));
    }
    return bands;
}

double pitchHz(const std::vector<float>& x, std::size_t end, double rate, double fundamentalHz)
{
    constexpr std::size_t kSize = std::size_t{1} << 19;
    end = std::min(end, x.size());
    // The held part after the attack's first tenth of a second.
    const std::size_t from = std::min(end, static_cast<std::size_t>(0.1 * rate));
    const std::vector<double> p = powerSpectrum(x, from, std::min(end - from, kSize), kSize);
    const double binHz = rate / kSize;
    // The search covers one semitone either side of fundamentalHz, so the caller has to know the
    // note. For 440 Hz it runs from about 415 to 466 Hz.
    const auto lo = static_cast<std::size_t>(fundamentalHz * std::exp2(-1.0 / 12.0) / binHz);
    const auto hi = static_cast<std::size_t>(fundamentalHz * std::exp2(1.0 / 12.0) / binHz);
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi && k + 1 < p.size(); ++k)
        if (p[k] > p[best]) best = k;
    // At either end of the spectrum a neighbour is missing, so the bin's own frequency is
    // returned.
    if (best == 0 || best + 1 >= p.size()) return static_cast<double>(best) * binHz;
    // A parabola through the log powers of the peak and its neighbours.
    const double a = db(p[best - 1]), b = db(p[best]), c = db(p[best + 1]);
    const double d = a - 2.0 * b + c;
    // The offset moves towards the louder neighbour. With a = -3, b = 0 and c = -1, d is -4 and
    // the offset 0.25 of a bin upwards. Three equal powers, as in silence, give d = 0 and no
    // offset.
    const double offset = d != 0.0 ? 0.5 * (a - c) / d : 0.0;
    return (static_cast<double>(best) + offset) * binHz;
}

std::vector<double> envelopeTimes(const std::vector<float>& x, std::size_t releaseAt, double rate)
{
    // The RMS of 20 ms (two periods of the lowest notes, so a period's shape does not
    // ripple it) every quarter millisecond.
    const auto window = static_cast<std::size_t>(rate * 0.02);
    // At 48 kHz the window is 960 samples and the hop 240.
    const std::size_t hop = std::max<std::size_t>(window / 4, 1);
    std::vector<double> env;
    for (std::size_t at = 0; at + window <= x.size(); at += hop)
    {
        double e = 0.0;
        for (std::size_t i = at; i < at + window; ++i)
            e += static_cast<double>(x[i]) * x[i];
        env.push_back(std::sqrt(e / static_cast<double>(window)));
    }
    // Clamping to the number of frames lets the result serve as a loop limit when the release lies
    // at or past the end.
    const auto frameOf = [&](std::size_t sample) { return std::min(env.size(), sample / hop); };
    // The held level: the mean envelope over the second half of the held part.
    const std::size_t releaseFrame = frameOf(std::min(releaseAt, x.size()));
    double held = 0.0;
    for (std::size_t f = releaseFrame / 2; f < releaseFrame; ++f)
        held += env[f];
    held /= static_cast<double>(std::max<std::size_t>(releaseFrame - releaseFrame / 2, 1));
    // The time (s, centre of the window) the envelope first crosses `level` from `from`
    // on, rising or falling, between frames by a straight line; -1 when it never does.
    const auto crossing = [&](std::size_t from, double level, bool rising)
    {
        // Starts at frame 1 at the earliest because the line is drawn from the frame before.
        for (std::size_t f = std::max<std::size_t>(from, 1); f < env.size(); ++f)
            if (rising ? env[f] >= level : env[f] <= level)
            {
                const double a = env[f - 1], b = env[f];
                // The clamp matters when the first frame tested is already past the level.
                // Otherwise, with frame 3 at 0.2, frame 4 at 0.6 and a level of 0.5, t is 0.75 and
                // the time at 48 kHz is (3.75 * 240 + 480) / 48000 = 0.02875 s.
                const double t = b != a ? std::clamp((level - a) / (b - a), 0.0, 1.0) : 0.0;
                return ((static_cast<double>(f) - 1.0 + t) * static_cast<double>(hop) + 0.5 * static_cast<double>(window)) /
                       rate;
            }
        return -1.0;
    };
    // All five times count from the start of the render, the two release times included. Their
    // order must match kNames in compare.
    return {crossing(0, 0.1 * held, true), crossing(0, 0.5 * held, true), crossing(0, 0.9 * held, true),
            crossing(releaseFrame, 0.5 * held, false), crossing(releaseFrame, 0.1 * held, false)};
}

std::string compare(const Render& kept, const Render& now, double fundamentalHz)
{
    std::string failures;
    const double levelKept = levelDb(kept.samples), levelNow = levelDb(now.samples);
    if (std::abs(levelKept - levelNow) > 0.5) failures += describe("level", levelKept, levelNow, " dB");

    const std::vector<double> bandsKept = thirdOctaveBandsDb(kept.samples, kept.releaseAt, kept.rate);
    const std::vector<double> bandsNow = thirdOctaveBandsDb(now.samples, now.releaseAt, now.rate);
    double totalKept = 0.0, totalNow = 0.0;
    // The totals include only bands that have a value in both renders, since one NaN would spoil
    // the sum.
    for (std::size_t b = 0; b < bandsKept.size(); ++b)
        if (!std::isnan(bandsKept[b]) && !std::isnan(bandsNow[b]))
        {
            totalKept += std::pow(10.0, bandsKept[b] / 10.0);
            totalNow += std::pow(10.0, bandsNow[b] / 10.0);
        }
    for (std::size_t b = 0; b < bandsKept.size(); ++b)
    {
        if (std::isnan(bandsKept[b]) || std::isnan(bandsNow[b])) continue;
        // A band is ignored only when it lies 90 dB below the total in both renders, so a band
        // that is loud in just one is still reported.
        if (bandsKept[b] < db(totalKept) - 90.0 && bandsNow[b] < db(totalNow) - 90.0) continue;
        if (std::abs(bandsKept[b] - bandsNow[b]) > 1.0)
        {
            char what[48];
            std::snprintf(what, sizeof what, "band %.0f Hz", 1000.0 * std::exp2((static_cast<int>(b) - 17) / 3.0));
            failures += describe(what, bandsKept[b], bandsNow[b], " dB");
        }
    }

    const double pitchKept = pitchHz(kept.samples, kept.releaseAt, kept.rate, fundamentalHz);
    const double pitchNow = pitchHz(now.samples, now.releaseAt, now.rate, fundamentalHz);
    // The difference is in cents; at 440 Hz the limit of 1 cent is about 0.25 Hz.
    if (std::abs(1200.0 * std::log2(pitchNow / pitchKept)) > 1.0) failures += describe("pitch", pitchKept, pitchNow, " Hz");

    const std::vector<double> timesKept = envelopeTimes(kept.samples, kept.releaseAt, kept.rate);
    const std::vector<double> timesNow = envelopeTimes(now.samples, now.releaseAt, now.rate);
    static const char* const kNames[5] = {"attack 10 %", "attack 50 %", "attack 90 %", "release 50 %", "release 10 %"};
    // A level never reached is -1 in the list. If only one render reaches it, that counts as a
    // failure; if neither does, the difference is 0 and passes.
    for (std::size_t k = 0; k < timesKept.size(); ++k)
        if ((timesKept[k] < 0.0) != (timesNow[k] < 0.0) || std::abs(timesKept[k] - timesNow[k]) > 0.001)
            failures += describe(kNames[k], timesKept[k] * 1000.0, timesNow[k] * 1000.0, " ms");
    return failures;
}
} // namespace SpectralAcceptance
