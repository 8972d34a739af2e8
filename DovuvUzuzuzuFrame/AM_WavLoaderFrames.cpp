/*
 * Fills and reshapes the loader's buffers, which hold frames of 2048 samples: formulas are
 * evaluated into them, and frames are moved, interpolated, normalised or printed as script lines.
 * Results that are blended rather than stored go through blendSamples with the current blend mode.
 * Spectral work turns a frame in place into magnitudes and phases with toSpectralLayout, edits it
 * and turns it back with fromSpectralLayout, and the two calls must be paired for the frame to
 * hold samples again. The methods take their range and options from the loader's members, so these
 * must be set before a call.
 */
#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "DovuvUzuzuzuFrame/WaveScriptExpression.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr std::int32_t N = AM_WavLoader::kFrameSize;
constexpr std::int32_t kHalf = N / 2;
constexpr int kSizeCode = 11; // 2^11 = 2048 points

// Combines the stored sample d with the new value s. Modes without a case of their own replace d
// by s.
float blendOne(float d, float s, std::int32_t mode)
{
    switch (mode)
    {
    case WaveBlend::kAdd:
        return d + s;
    case WaveBlend::kSub:
        return d - s;
    case WaveBlend::kMultiply:
        return d * s;
    case WaveBlend::kMultiplyAbs:
        return d * std::fabs(s);
    case WaveBlend::kDivide:
    {
        const float u = 1.0f - std::fabs(s);
        return 1.0f - u * u;
    }
    case WaveBlend::kDivideAbs:
        // Works on magnitudes and gives the result the sign of d: d = -0.5 and s = 0.5 give -(1 -
        // 0.5 * 0.5) = -0.75.
        return (1.0f - (1.0f - std::fabs(s)) * (1.0f - std::fabs(d))) * (d < 0.0f ? -1.0f : 1.0f);
    case WaveBlend::kMin:
        // Magnitudes are compared but the signed value is returned, so -0.2 wins over 0.5 here and
        // loses under kMax. A tie returns s in both.
        return std::fabs(d) < std::fabs(s) ? d : s;
    case WaveBlend::kMax:
        return std::fabs(d) > std::fabs(s) ? d : s;
    default:
        return s;
    }
}

// Frame f of a buffer of `frames` frames, or null beyond them: the editor's runs hold
// one frame, while formulas may name any of 0 .. 255.
const float* frameOf(const float* buffer, std::int32_t frames, double frame)
{
    // The comparisons are negated so that a NaN frame number fails them too and yields null.
    if (!buffer || !(frame >= 0.0) || !(frame < frames)) return nullptr;
    return buffer + static_cast<std::int64_t>(frame) * N;
}

// Holds the address of the loader's buffer pointer, not the buffer, so each read uses the
// pointer's current value.
struct BufferContext
{
    const AM_WavLoader* loader;
    const float* const* buffer;
};

// Formula access by frame and sample index. Both are truncated towards zero, and anything out of
// range reads as 0 instead of failing the formula.
double readFrameSample(void* context, double frame, double index)
{
    const auto* c = static_cast<const BufferContext*>(context);
    const float* f = frameOf(*c->buffer, c->loader->allocatedFrames(), std::trunc(frame));
    const double i = std::trunc(index);
    if (!f || !(i >= 0.0) || !(i < N)) return 0.0;
    return f[static_cast<std::int32_t>(i)];
}

// Formula access by position in the cycle, where 0 to 1 spans the frame; 0.25 gives p = 512 and
// reads f[512] exactly. Positions between samples are interpolated linearly. The cycle does not
// wrap: the neighbour past sample 2047 counts as 0.
double readFramePosition(void* context, double frame, double position)
{
    const auto* c = static_cast<const BufferContext*>(context);
    const float* f = frameOf(*c->buffer, c->loader->allocatedFrames(), std::trunc(frame));
    if (!f || !std::isfinite(position)) return 0.0;
    const double p = position * N;
    if (!(std::fabs(p) < 1e9)) return 0.0;
    const double i = std::floor(p) == p ? p : std::trunc(p);
    const auto at = [&](double k) { return k >= 0.0 && k < N ? static_cast<double>(f[static_cast<std::int32_t>(k)]) : 0.0; };
    const double a = at(i);
    const double b = at(i + 1.0);
    return a + (b - a) * (p - i);
}

double envelopeFunction(void* context, double x)
{
    return static_cast<const AM_WavLoader*>(context)->envelopeAt(x);
}

// Each filter call in a formula takes the next of 16 slots in order of evaluation. Because
// filterSlot goes back to 0 before every evaluation, a call finds the state it left at the
// previous sample, as long as the formula makes its calls in the same order. Calls beyond the
// sixteenth return 0.
double filterFunction(AM_WavLoader* loader, int response, double input, double cutoff, double resonance)
{
    if (loader->filterSlot >= 16) return 0.0;
    WaveScriptFilter& filter = loader->filters[loader->filterSlot++];
    // A cutoff of 0 to 1 covers 20 to 120, so 0.5 gives 70. NaN gets through clamp because
    // comparisons with it are false, hence the separate test after it.
    float pitch = std::clamp(static_cast<float>(cutoff * 100.0 + 20.0), 20.0f, 120.0f);
    if (std::isnan(pitch)) pitch = 20.0f;
    // The resonance is squared, so its sign has no effect: 0.5 gives 2.5 + 0.707 = 3.207.
    float q = std::max(static_cast<float>(resonance * resonance * 10.0 + 0.707), 0.707f);
    if (std::isnan(q)) q = 0.707f;
    float gain = 0.0f;
    WaveScriptFilter::process(filter, response, pitch, q, gain);
    return filter.step(static_cast<float>(input));
}
double scriptLowpass(void* c, double i, double f, double r)
{
    return filterFunction(static_cast<AM_WavLoader*>(c), WaveScriptFilter::kLowpass, i, f, r);
}
double scriptBandpass(void* c, double i, double f, double r)
{
    return filterFunction(static_cast<AM_WavLoader*>(c), WaveScriptFilter::kBandpass, i, f, r);
}
double scriptHighpass(void* c, double i, double f, double r)
{
    return filterFunction(static_cast<AM_WavLoader*>(c), WaveScriptFilter::kHighpass, i, f, r);
}
// The second parameter is ignored. A value is read only when the loader holds exactly one curve;
// otherwise the result is 0.
double readCurve(void* c, double, double x)
{
    const auto* loader = static_cast<const AM_WavLoader*>(c);
    if (loader->curves.size() != 1) return 0.0;
    return loader->curves.front()->valueAt(static_cast<float>(x), true);
}

// A frame into its magnitudes (0 .. 1023) and phases (1024 .. 2047), in place.
void toSpectralLayout(const AM_FFT& fft, float* frame)
{
    // The transform writes to a separate array, from which the frame is then overwritten with
    // magnitudes and phases.
    float packed[N];
    fft.forward(kSizeCode, frame, packed);
    magnitudePhaseSpectrum1024(frame, frame + kHalf, packed);
}

// Inverse of toSpectralLayout: rebuilds the packed spectrum from both halves and overwrites the
// frame with samples.
void fromSpectralLayout(const AM_FFT& fft, float* frame)
{
    float packed[N];
    vectorSinCos(packed, frame, frame + kHalf);
    fft.inverse(kSizeCode, packed, frame);
}

// One peak with the bins start to end, both inclusive, that belong to it. The two weights say how
// much the gain drops per bin away from the peak; 0 means no taper.
struct SpectralPeak
{
    std::int32_t peak = 0;
    // Base-2 logarithm of the peak's bin, so a difference of 1 is an octave: bin 8 has pitch 3 and
    // bin 16 has 4.
    float pitch = 0.0f;
    float value = 0.0f;
    float riseWeight = 0.0f;
    float fallWeight = 0.0f;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t matchCount = 0;
    float weightSum = 0.0f;
};

// Brings p into -pi to pi by whole turns: 4.0 becomes about -2.283. The loops take one turn at a
// time, which suits sums and differences of a few phases.
float wrapPhase(float p)
{
    while (p > kPi)
        p -= 2.0f * kPi;
    while (p < -kPi)
        p += 2.0f * kPi;
    return p;
}

// --- The spectral peak morph of Interpolate.

std::int32_t findSpectralPeaks(const float* m, SpectralPeak* records)
{
    // Walks up the bins and records a peak when the magnitude first falls after a rise. Returns
    // the number of records, ordered by bin; as each peak needs a rise and a fall, 1023 bins hold
    // at most 511.
    std::int32_t n = 0;
    float previous = 0.0f;
    bool rising = false;
    bool silence = true;
    float candidate = 0.0f;
    std::int32_t previousPeak = 0;
    std::int32_t lastZero = 0;
    for (std::int32_t b = 1; b < 1024; ++b)
    {
        // The last bin is taken as zero, so a peak that is still rising at the top is closed as
        // well.
        const float v = b == 1023 ? 0.0f : m[b];
        if (v > previous)
        {
            candidate = static_cast<float>(b);
            rising = true;
        }
        else if (v == previous && rising)
        {
            // On a plateau the candidate moves half a bin per equal bin and so ends at its middle:
            // bins 10, 11 and 12 give 11.
            candidate += 0.5f;
        }
        else if (v < previous && rising)
        {
            SpectralPeak& r = records[n];
            r = SpectralPeak{};
            r.peak = static_cast<std::int32_t>(candidate);
            r.pitch = std::log2(candidate);
            r.value = m[r.peak];
            if (silence || n == 0)
            {
                r.start = lastZero + 1;
                r.riseWeight = 0.0f;
            }
            else
            {
                // Neighbouring peaks share the bins between them. For peaks at 10 and 14 the
                // weight is 0.25; at bin 11 the lower peak keeps 0.75 and the upper one 0.25, so
                // the two parts add up to the original magnitude.
                const float weight = 1.0f / static_cast<float>(r.peak - previousPeak);
                r.start = previousPeak + 1;
                r.riseWeight = weight;
                records[n - 1].end = r.peak - 1;
                records[n - 1].fallWeight = weight;
            }
            r.end = b;
            r.fallWeight = 0.0f;
            previousPeak = r.peak;
            silence = false;
            rising = false;
            ++n;
        }
        if (v == 0.0f)
        {
            // A zero bin ends the last peak just before it, and the next peak starts after the
            // zero without a taper.
            if (previous != 0.0f && n > 0 && !silence) records[n - 1].end = b - 1;
            silence = true;
            rising = false;
            lastZero = b;
        }
        previous = v;
    }
    return n;
}

// Adds a tapered copy of a peak to output with its top at position, which may be fractional. The
// shape keeps its width in bins, and whatever falls outside 0 to limit - 1 is dropped.
void transferPeak(float* output, const float* spectrum, float position, const SpectralPeak& r, float gain,
                  std::int32_t limit)
{
    // Splits a value between the two nearest bins: 1.0 at 20.25 puts 0.75 into bin 20 and 0.25
    // into bin 21.
    const auto place = [&](float q, float value) {
        const float f = std::floor(q);
        const auto i = static_cast<std::int32_t>(f);
        const float frac = q - f;
        if (i >= 0 && i < limit) output[i] += value * (1.0f - frac);
        if (i + 1 >= 0 && i + 1 < limit) output[i + 1] += value * frac;
    };
    float taper = 1.0f;
    // Runs outwards from the peak so that the taper starts at 1 on the peak itself.
    for (std::int32_t b = r.peak; b >= r.start; --b)
    {
        const float q = position - static_cast<float>(r.peak - b);
        if (q < 0.0f) break;
        place(q, spectrum[b] * gain * std::max(taper, 0.0f));
        taper -= r.riseWeight;
    }
    // The peak bin was laid down by the first loop, so this side starts one bin further out and
    // one step down the taper.
    taper = 1.0f - r.fallWeight;
    for (std::int32_t b = r.peak + 1; b <= r.end; ++b)
    {
        const float q = position + static_cast<float>(b - r.peak);
        if (q >= static_cast<float>(limit)) break;
        place(q, spectrum[b] * gain * std::max(taper, 0.0f));
        taper -= r.fallWeight;
    }
}

// One in-between frame of the peak morph, in the spectral layout, from the layouts of A
// and B: the peaks of both are cut out of their spectra, moved along the log-frequency
// axis towards their partners and laid over the interpolated residual.
void morphPeaks(const float* specA, const float* specB, float w, const AM_WavLoader& l, float* out)
{
    struct Side
    {
        float magnitudes[kHalf];
        float residual[kHalf];
        float shape[2 * N] = {};
        SpectralPeak peaks[kHalf];
        SpectralPeak packed[kHalf];
        std::int32_t count = 0;
        float dc = 0.0f;
    };
    const float threshold = fastDbToLinear(l.interpolationThreshold);
    // Limits the requested number of peaks to the size of the peak arrays.
    const std::int32_t maxPeaks = std::clamp(l.snippets, 0, kHalf);
    const auto prepare = [&](const float* spec, Side& side) {
        std::memcpy(side.magnitudes, spec, sizeof side.magnitudes);
        // The sign of the DC value sits in its phase; keep it so a negative offset stays one.
        side.dc = spec[kHalf] < 0.0f ? -spec[0] : spec[0];
        // Bin 0 is cleared before the residual is copied, so the offset travels through dc alone
        // and is not added twice.
        side.magnitudes[0] = 0.0f;
        std::memcpy(side.residual, side.magnitudes, sizeof side.residual);
        std::int32_t n = findSpectralPeaks(side.magnitudes, side.peaks);
        // Loudest first, so the loop below can stop at the first peak under the threshold and the
        // limit drops the quietest ones.
        std::stable_sort(side.peaks, side.peaks + n,
                         [](const SpectralPeak& a, const SpectralPeak& b) { return a.value > b.value; });
        std::int32_t kept = 0;
        while (kept < n && kept < maxPeaks && side.peaks[kept].value >= threshold)
            ++kept;
        // Peaks are later paired by their place in this list. For "mor1" the kept peaks are put in
        // order of falling bin, so pairs follow pitch; otherwise they follow loudness.
        if (l.interpolationType == waveScriptCode("mor1"))
            std::stable_sort(side.peaks, side.peaks + kept,
                             [](const SpectralPeak& a, const SpectralPeak& b) { return a.peak > b.peak; });
        // The kept peaks are copied one after another into shape, with an empty bin between them:
        // a peak of width 4 at cursor 1 fills bins 1 to 5 and the next begins at 7.
        std::int32_t cursor = 1;
        for (std::int32_t k = 0; k < kept; ++k)
        {
            const SpectralPeak& r = side.peaks[k];
            const std::int32_t width = r.end - r.start;
            if (width < 0 || cursor + width >= 2 * N) break;
            transferPeak(side.shape, side.magnitudes, static_cast<float>(cursor + r.peak - r.start), r, 1.0f, 2 * N);
            // Takes away just the tapered part that was copied, so the share belonging to a
            // neighbouring peak stays in the residual.
            for (std::int32_t b = r.start; b <= r.end; ++b)
                side.residual[b] -= side.shape[cursor + b - r.start];
            SpectralPeak& p = side.packed[side.count++];
            // The bin numbers now refer to shape, while pitch still tells where the peak lay in
            // the spectrum; the placement below depends on both.
            p = r;
            p.peak = cursor + r.peak - r.start;
            p.start = cursor;
            p.end = cursor + width;
            // Tapered once on the way out; laid down as it is.
            p.riseWeight = p.fallWeight = 0.0f;
            cursor += width + 2;
        }
    };
    // Each Side takes about 96 KB, so both are kept on the heap rather than the stack.
    auto a = std::make_unique<Side>();
    auto b = std::make_unique<Side>();
    prepare(specA, *a);
    prepare(specB, *b);

    float placed[kHalf] = {};
    const bool aLonger = a->count >= b->count;
    Side& longer = aLonger ? *a : *b;
    Side& shorter = aLonger ? *b : *a;
    // The weight w belongs to B whichever side has more peaks: at w = 0.25 the peaks of A get 0.75
    // and those of B 0.25.
    const float gainLong = aLonger ? 1.0f - w : w;
    const float gainShort = aLonger ? w : 1.0f - w;
    // With no partners to move towards, the peaks stay at their own pitch and are just scaled by
    // their side's gain.
    if (shorter.count == 0)
    {
        for (std::int32_t j = 0; j < longer.count; ++j)
            transferPeak(placed, longer.shape, std::exp2(longer.packed[j].pitch), longer.packed[j], gainLong, kHalf - 1);
    }
    else
    {
        std::vector<std::int32_t> partner(static_cast<std::size_t>(longer.count));
        std::vector<float> weight(static_cast<std::size_t>(longer.count));
        std::vector<float> weightSum(static_cast<std::size_t>(shorter.count), 0.0f);
        for (std::int32_t j = 0; j < longer.count; ++j)
        {
            std::int32_t k = j;
            if (longer.count != shorter.count)
            {
                // Spreads the longer list evenly over the shorter one: 5 peaks against 3 give
                // partners 0, 1, 1, 2, 2. The divisor is not zero here, because the longer list
                // has at least two entries when the counts differ.
                k = shorter.count == 1 ? 0
                                       : static_cast<std::int32_t>(std::lround(static_cast<double>(j) * (shorter.count - 1) /
                                                                               (longer.count - 1)));
                if (k >= shorter.count)
                {
                    AM_STD::logPrintf("going past peaksInA %d vs %d", k, shorter.count);
                    k = shorter.count - 1;
                }
            }
            const SpectralPeak& pl = longer.packed[j];
            const SpectralPeak& ps = shorter.packed[k];
            const float distance = std::fabs(1.0f / (pl.pitch + 1.0f - ps.pitch));
            float wgt = 1.0f;
            if (l.weighting == 1) wgt = pl.value;
            if (l.weighting == 2) wgt = distance;
            if (l.weighting == 3) wgt = distance * pl.value;
            // A partner exactly one octave above makes the divisor zero and the distance infinite;
            // such a weight falls back to 1.
            if (!std::isfinite(wgt)) wgt = 1.0f;
            partner[static_cast<std::size_t>(j)] = k;
            weight[static_cast<std::size_t>(j)] = wgt;
            weightSum[static_cast<std::size_t>(k)] += wgt;
        }
        for (std::int32_t j = 0; j < longer.count; ++j)
        {
            const std::int32_t k = partner[static_cast<std::size_t>(j)];
            const SpectralPeak& pa = aLonger ? longer.packed[j] : shorter.packed[k];
            const SpectralPeak& pb = aLonger ? shorter.packed[k] : longer.packed[j];
            // Moves along the logarithmic axis: from bin 8 to bin 32 the halfway point is 16, not
            // 20.
            const float position = std::exp2(pa.pitch + (pb.pitch - pa.pitch) * w);
            const float sum = weightSum[static_cast<std::size_t>(k)];
            // A partner shared by several peaks is laid down once for each of them, so its gain is
            // divided: weights 3 and 1 give 0.75 and 0.25. With equal counts the pairing is one to
            // one and no split is needed.
            const float share = longer.count == shorter.count || !(sum > 0.0f)
                                    ? 1.0f
                                    : weight[static_cast<std::size_t>(j)] / sum;
            transferPeak(placed, longer.shape, position, longer.packed[j], gainLong, kHalf - 1);
            transferPeak(placed, shorter.shape, position, shorter.packed[k], gainShort * share, kHalf - 1);
        }
    }

    std::fill(out, out + N, 0.0f);
    // Residual and placed peaks are summed and cut at zero, as a magnitude cannot be negative.
    for (std::int32_t k = 1; k < kHalf - 1; ++k)
        out[k] = std::max(a->residual[k] + (b->residual[k] - a->residual[k]) * w + placed[k], 0.0f);
    for (std::int32_t k = 0; k < kHalf - 1; ++k)
    {
        const float pa = specA[kHalf + k];
        // Turns by the shorter way round: from 3.0 to -3.0 the step is +0.283 across pi, not -6.0
        // back through zero.
        out[kHalf + k] = wrapPhase(pa + w * wrapPhase(specB[kHalf + k] - pa));
    }
    const float dc = a->dc + (b->dc - a->dc) * w;
    // Stores the offset as a magnitude with its sign in the phase, the form in which prepare reads
    // it. This must follow the phase loop, which also writes the slot at kHalf.
    out[0] = std::fabs(dc);
    out[kHalf] = dc >= 0.0f ? kPi / 2 : -kPi / 2;
}
} // namespace

void blendSamples(float* destination, const float* values, std::int32_t count, std::int32_t mode)
{
    for (std::int32_t i = 0; i < count; ++i)
        destination[i] = blendOne(destination[i], values[i], mode);
}

// Walks through eight segments, taking each duration off x until x falls inside one. With
// durations 0.5 and 0.5, x = 0.75 lands halfway through the second. Segments without a positive
// duration are skipped, so the level jumps there. Before the start the first level holds, after
// the end the last.
double AM_WavLoader::envelopeAt(double x) const
{
    if (x < 0.0) return envelopeLevels[0];
    for (int i = 1; i <= 8; ++i)
    {
        const double t = envelopeTimes[i - 1];
        if (t <= 0.0) continue;
        if (x < t)
        {
            const double b = envelopeLevels[i - 1];
            const double c = envelopeLevels[i] - b;
            if (c == 0.0) return b;
            const double u = x / t;
            // The sign is split off so that the power and the logarithm work on a positive height.
            // Each curve starts at b for u = 0 and reaches b + c for u = 1.
            const double sign = c < 0.0 ? -1.0 : 1.0;
            const double a = std::fabs(c);
            if (envelopeCurve == waveScriptCode("quad")) return b + c * (1.0 - (1.0 - u) * (1.0 - u));
            if (envelopeCurve == waveScriptCode("loga")) return b + sign * (std::pow(a + 1.0, u) - 1.0);
            if (envelopeCurve == waveScriptCode("expo"))
                return b + sign * (std::log((std::exp(a + 1.0) - std::exp(1.0)) * u + std::exp(1.0)) - 1.0);
            return b + c * u;
        }
        x -= t;
    }
    return envelopeLevels[8];
}

// Evaluates a formula for every sample (mode 0), or for a range of magnitudes (mode 1) or phases
// (other modes), in each frame from start to end. Returns 0, or 9 for a missing buffer, a formula
// that does not compile or an empty bin range, 10 for NaN and 11 for infinity.
std::int32_t AM_WavLoader::generateFrames(const char* formulaText, std::int32_t mode)
{
    // Filter states are cleared once per run, not per frame, so they carry over from one frame to
    // the next.
    for (auto& f : filters)
        f = WaveScriptFilter{};
    float* buffer = bufferOf(target);
    if (!buffer) return 9;
    FormulaState& v = formula;
    v = FormulaState{};
    BufferContext mainCtx{this, &mainBuffer}, aux1Ctx{this, &aux1Buffer}, aux2Ctx{this, &aux2Buffer};
    // The symbols hold the addresses of the fields of formula; evaluateAt writes those fields
    // before each evaluation. "x" and "y" are second names for input and value.
    const ExprSymbol symbols[] = {
        ExprSymbol::makeVariable("phase", &v.phase),
        ExprSymbol::makeVariable("table", &v.table),
        ExprSymbol::makeVariable("input", &v.input),
        ExprSymbol::makeVariable("x", &v.input),
        ExprSymbol::makeVariable("value", &v.value),
        ExprSymbol::makeVariable("y", &v.value),
        ExprSymbol::makeVariable("yz", &v.yz),
        ExprSymbol::makeVariable("index", &v.index),
        ExprSymbol::makeVariable("frame", &v.frame),
        ExprSymbol::makeVariable("main", &v.main),
        ExprSymbol::makeVariable("aux1", &v.aux1),
        ExprSymbol::makeVariable("aux2", &v.aux2),
        ExprSymbol::makeVariable("rand", &v.rand),
        ExprSymbol::makeVariable("randf", &v.randf),
        ExprSymbol::makeVariable("rands", &v.rands),
        ExprSymbol::makeContextFunction("env", &envelopeFunction, this),
        ExprSymbol::makeContextFunction("lowpass", &scriptLowpass, this),
        ExprSymbol::makeContextFunction("bandpass", &scriptBandpass, this),
        ExprSymbol::makeContextFunction("highpass", &scriptHighpass, this),
        ExprSymbol::makeContextFunction("main_fi", &readFrameSample, &mainCtx),
        ExprSymbol::makeContextFunction("aux1_fi", &readFrameSample, &aux1Ctx),
        ExprSymbol::makeContextFunction("aux2_fi", &readFrameSample, &aux2Ctx),
        ExprSymbol::makeContextFunction("main_fp", &readFramePosition, &mainCtx),
        ExprSymbol::makeContextFunction("aux1_fp", &readFramePosition, &aux1Ctx),
        ExprSymbol::makeContextFunction("aux2_fp", &readFramePosition, &aux2Ctx),
        ExprSymbol::makeContextFunction("curve", &readCurve, this),
    };
    std::int32_t errorPosition = 0;
    ExprTree tree = compileExpression(formulaText ? formulaText : "", symbols,
                                      static_cast<std::int32_t>(std::size(symbols)), errorPosition);
    if (!tree)
    {
        AM_STD::logPrintf("parse error while compiling at %d", errorPosition);
        return 9;
    }

    const std::int32_t step = end >= start ? 1 : -1;
    // A range may run backwards: start 5 and end 2 give step -1 and 4 frames.
    const std::int32_t frames = std::abs(end - start) + 1;
    std::int32_t count = N;
    std::int32_t offset = 0;     // first addressed position of the frame
    std::int32_t first = 0;      // index of the first evaluation
    if (mode != 0)
    {
        highest = std::clamp(highest, 0, 1023);
        lowest = std::clamp(lowest, 0, 1023);
        if (mode == 2)
        {
            // Phase addressing begins one slot after kHalf, so bin 1022 already lands on 1024 + 1
            // + 1022 = 2047, the last slot of the frame.
            highest = std::min(highest, 1022);
            lowest = std::min(lowest, 1022);
        }
        count = highest - lowest + 1;
        if (count <= 0)
        {
            AM_STD::logPrintf("Error: highestBin %d < lowestBin %d", highest, lowest);
            return 9;
        }
        first = lowest;
        offset = mode == 1 ? lowest : kHalf + 1 + lowest;
    }

    float scratch[N];
    for (std::int32_t k = 0; k < frames; ++k)
    {
        const std::int32_t f = start + k * step;
        float* frame = buffer + static_cast<std::int64_t>(f) * N;
        const std::int64_t base = static_cast<std::int64_t>(f) * N;
        // Follows the order of processing and stays below 1: four frames get 0, 0.25, 0.5 and
        // 0.75.
        v.table = static_cast<double>(k) / frames;
        v.frame = f;
        v.randf = frameRandom[f];
        if (mode != 0) toSpectralLayout(fft, frame);

        const auto evaluateAt = [&](std::int32_t n) -> double {
            // n counts evaluations and drives phase, while index follows the place in the frame.
            // With a nonzero direction the first evaluation handles the last position.
            const std::int32_t position = direction == 0 ? n : count - 1 - n;
            const std::int32_t index = position + first;
            v.phase = static_cast<double>(n) / count;
            v.index = index;
            v.input = frame[offset + position];
            v.main = mainBuffer[base + index];
            v.aux1 = aux1Buffer[base + index];
            v.aux2 = aux2Buffer[base + index];
            // rand is drawn anew for each evaluation, whereas rands depends on the index and randf
            // on the frame number.
            v.rand = nextRandom();
            v.rands = sampleRandom[index];
            filterSlot = 0;
            return evaluateExpression(tree.get());
        };
        // A first pass over the whole frame writes no samples. It leaves value, yz and the filter
        // states behind, so that formulas with feedback do not begin the real pass from zero.
        if (mode == 0)
        {
            for (std::int32_t n = 0; n < count; ++n)
            {
                const double r = evaluateAt(n);
                if (std::isnan(r)) return 10;
                if (std::isinf(r)) return 11;
                v.yz = v.value;
                v.value = r;
            }
        }
        for (std::int32_t n = 0; n < count; ++n)
        {
            const double r = evaluateAt(n);
            if (std::isnan(r)) return 10;
            if (std::isinf(r)) return 11;
            // The clamped result is also what the formula sees next as value and then as yz, so
            // feedback in this pass stays within -16 to 16.
            const double clamped = std::clamp(r, -16.0, 16.0);
            v.yz = v.value;
            v.value = clamped;
            // Results wait in scratch until the frame is finished, because the formula can read
            // other samples of the same buffer while it runs.
            scratch[direction == 0 ? n : count - 1 - n] = static_cast<float>(clamped);
        }
        // For the spectral modes the blend works on magnitudes or phases, before the frame is
        // turned back into samples.
        blendSamples(frame + offset, scratch, count, blendMode);
        if (mode != 0) fromSpectralLayout(fft, frame);
    }
    return 0;
}

// Logs the frame at start as script lines, one sine per kept harmonic, which together rebuild it
// approximately.
void AM_WavLoader::scriptifyFrame()
{
    const float* buffer = bufferOf(source);
    if (!buffer) return;
    float frame[N];
    std::memcpy(frame, buffer + static_cast<std::int64_t>(start) * N, sizeof frame);
    toSpectralLayout(fft, frame);
    const float* m = frame;
    const float* phases = frame + kHalf;
    // Covers bins 1 to 1022, leaving out the offset and the top bin.
    std::int32_t bins[1022];
    std::iota(std::begin(bins), std::end(bins), 1);
    std::stable_sort(std::begin(bins), std::end(bins), [&](std::int32_t a, std::int32_t b) { return m[a] > m[b]; });
    const std::int32_t kept = std::clamp(maxHarmonics, 0, 1022);
    // The first sort picks the strongest bins; this one puts the kept ones back into ascending
    // order for output.
    std::sort(bins, bins + kept);
    const float threshold = fastDbToLinear(scriptifyThreshold);
    for (std::int32_t i = 0; i < kept; ++i)
    {
        const std::int32_t b = bins[i];
        // The first kept bin is printed whatever its level, because its line has no blend=add and
        // so starts the wave to which the others are added.
        if (i > 0 && !(m[b] >= threshold)) continue;
        // The factor is 20 / ln 10, so a magnitude of 0.5 prints as about -6.02 dB.
        const double dB = std::log(m[b]) * 8.685889638065037;
        // Converts radians to turns, as the printed formula multiplies the whole sum by 2*pi: a
        // phase of pi/2 becomes 0.25.
        const double ph = phases[b] / (2.0 * kPi);
        if (i == 0)
            AM_STD::logPrintf("Wave end=0 \"db_lin(%f)*sin(2*pi*(%d*phase + %f))\" // Bin %d", dB, b, ph, b);
        else
            AM_STD::logPrintf("Wave end=0 blend=add \"db_lin(%f)*sin(2*pi*(%d*phase + %f))\" // Bin %d", dB, b, ph,
                              b);
    }
}

void AM_WavLoader::moveFrames()
{
    const float* from_ = bufferOf(source);
    float* to_ = bufferOf(target);
    if (!from_ || !to_) return;
    const std::int32_t s = start, t = from, n = frameCount;
    // One less than the number of frames, matching the inclusive loop below: start 2 and end 5
    // give 3, and four frames are moved.
    std::int32_t span = std::max(start, end) - std::min(start, end);
    // Clips at the end of the buffer: with 10 frames, from = 8 and a span of 3, it becomes 1 and
    // frames 8 and 9 are written. A negative span skips the loop.
    if (t + span >= n) span = n - t - 1;
    // The span starts at Start even when End is below it, so it can also run past the
    // last frame on the source side.
    if (s + span >= n) span = n - s - 1;
    AM_STD::logPrintf("------------------------\nMOVE\n");
    AM_STD::logPrintf("frameSpan %d", span);
    const bool forward = t >= s;
    AM_STD::logPrintf("currentFrom %d", forward ? s : s + span);
    AM_STD::logPrintf("currentTo %d", forward ? t : t + span);
    for (std::int32_t i = 0; i <= span; ++i)
    {
        const std::int32_t k = forward ? i : span - i;
        blendSamples(to_ + static_cast<std::int64_t>(t + k) * N, from_ + static_cast<std::int64_t>(s + k) * N, N,
                     blendMode);
    }
}

// Fills the frames strictly between start and end and leaves both ends as they are. With
// neighbouring or equal ends there is nothing to fill.
void AM_WavLoader::interpolateFrames()
{
    float* buffer = bufferOf(target);
    if (!buffer) return;
    const std::int32_t d = std::abs(end - start);
    if (d <= 1) return;
    const std::int32_t sign = end > start ? 1 : -1;
    const float* a = buffer + static_cast<std::int64_t>(start) * N;
    const float* b = buffer + static_cast<std::int64_t>(end) * N;
    float specA[N], specB[N];
    // The spectra are made from copies, because toSpectralLayout works in place and would
    // overwrite the two end frames.
    std::memcpy(specA, a, sizeof specA);
    std::memcpy(specB, b, sizeof specB);
    toSpectralLayout(fft, specA);
    toSpectralLayout(fft, specB);
    const float stepWeight = 1.0f / static_cast<float>(d + 1);
    const bool spectral = interpolationType == waveScriptCode("spec") || interpolationType == waveScriptCode("zero") ||
                          interpolationType == waveScriptCode("mor1") || interpolationType == waveScriptCode("mor2");
    const bool morph = interpolationType == waveScriptCode("mor1") || interpolationType == waveScriptCode("mor2");
    for (std::int32_t i = 1; i < d; ++i)
    {
        const float w = static_cast<float>(i) * stepWeight;
        float* out = buffer + static_cast<std::int64_t>(start + i * sign) * N;
        // Types other than the four spectral ones are interpolated sample by sample in time.
        if (!spectral)
        {
            for (std::int32_t j = 0; j < N; ++j)
                out[j] = a[j] + (b[j] - a[j]) * w;
            continue;
        }
        if (morph)
        {
            morphPeaks(specA, specB, w, *this, out);
            fromSpectralLayout(fft, out);
            continue;
        }
        const bool zeroPhase = interpolationType == waveScriptCode("zero");
        for (std::int32_t k = 0; k < kHalf; ++k)
        {
            out[k] = specA[k] + (specB[k] - specA[k]) * w;
            const float pa = specA[kHalf + k];
            // "zero" drops the phases of both ends, while "spec" turns each phase by the shorter
            // way from A to B.
            out[kHalf + k] = zeroPhase ? 0.0f : wrapPhase(pa + w * wrapPhase(specB[kHalf + k] - pa));
        }
        if (zeroPhase) out[0] = 0.0f;
        fromSpectralLayout(fft, out);
    }
}

// Scales frames so that the chosen measure equals level, given in decibels. With a target
// amplitude of 0.5 and a measured peak of 0.25 the factor is 2.
void AM_WavLoader::normalizeFrames()
{
    float* buffer = bufferOf(target);
    if (!buffer) return;
    const float amplitude = fastDbToLinear(level);
    const std::int32_t lo = std::min(start, end), hi = std::max(start, end);
    struct Measure
    {
        double squares = 0, absSum = 0, peak = 0, least = 10;
        std::int64_t count = 0;
    };
    const auto measureFrames = [&](std::int32_t f0, std::int32_t f1) {
        Measure m;
        for (std::int64_t i = static_cast<std::int64_t>(f0) * N; i < static_cast<std::int64_t>(f1 + 1) * N; ++i)
        {
            const double x = std::fabs(buffer[i]);
            m.squares += x * x;
            m.absSum += x;
            m.peak = std::max(m.peak, x);
            m.least = std::min(m.least, x);
            ++m.count;
        }
        if (metric == waveScriptCode("peak")) return m.peak;
        if (metric == waveScriptCode("aver")) return m.absSum / static_cast<double>(m.count);
        if (metric == waveScriptCode("ptp ")) return m.peak - m.least;
        // Root mean square is the measure for any metric code not matched above.
        return std::sqrt(m.squares / static_cast<double>(m.count));
    };
    const auto scale = [&](std::int32_t f0, std::int32_t f1) {
        const double measure = measureFrames(f0, f1);
        // A silent range has a measure of 0 and stays unchanged, which avoids dividing by it; a
        // NaN measure is caught by the same test.
        if (!(measure > 0.0)) return;
        const float factor = static_cast<float>(amplitude / measure);
        for (std::int64_t i = static_cast<std::int64_t>(f0) * N; i < static_cast<std::int64_t>(f1 + 1) * N; ++i)
            buffer[i] *= factor;
    };
    // One common factor keeps the loudness relations between frames; otherwise each frame is
    // brought to the level by itself.
    if (base == waveScriptCode("all "))
        scale(lo, hi);
    else
        for (std::int32_t f = lo; f <= hi; ++f)
            scale(f, f);
}
