/*
 * Cuts a signal into periods by walking a cursor, g_, from its start with a running period length,
 * P_. Each pass of the main loop detects the pitch at the cursor, appends up to two periods of
 * that length and may slide them into phase with the one before. The tail then fills the remaining
 * stretch with the last length, and a final pass moves each period's ends towards equal sample
 * values. The order matters: every stage relies on the cursor, length or period list left by the
 * previous one.
 */
#include "wavetable/WavePeriods.h"

#include "wavetable/WaveAnalysisControl.h"
#include "wavetable/WavePitch.h"

#include <algorithm>
#include <cmath>

namespace WaveAnalysis
{
namespace
{
// Half away from zero, as a sample count.
std::uint64_t rnd(double v)
{
    // NaN and negative values also give 0, which the loops take as no usable period.
    return v > 0.0 ? static_cast<std::uint64_t>(std::round(v)) : 0;
}

Eigen::Index idx(std::uint64_t v)
{
    return static_cast<Eigen::Index>(v);
}

// Mean removed, unit length; a constant stretch becomes NaN and never wins a comparison.
Vector normalised(Vector v)
{
    v.array() -= v.mean();
    return v / v.norm();
}

// Serves a single run, which moves the result out. It refers to the transform and the signal
// without copying them, so both must outlive it.
class Segmenter
{
public:
    Segmenter(WaveFFT& fft, const Vector& x, std::uint32_t Fs, double tolerance)
        : fft_(fft), x_(x), Fs_(Fs), tolerance_(tolerance), N_(static_cast<std::uint64_t>(x.size()))
    {
    }

    Segmentation run()
    {
        // Starts from a 25 Hz period, or a quarter of the signal if that is shorter, so that a
        // window of 3.5 periods can fit: 1764 samples at 44100 Hz, but 1000 for a signal of 4000.
        P_ = std::min(static_cast<double>(N_) / 4.0, static_cast<double>(Fs_) / 25.0);
        F_ = static_cast<double>(Fs_) / P_;
        mainLoop();
        tail();
        matchBoundaries();
        return std::move(out_);
    }

private:
    bool roomForWindow() const
    {
        return static_cast<double>(N_) > std::ceil(3.5 * P_) + static_cast<double>(g_);
    }

    void append(std::uint64_t start, std::uint64_t end, bool voiced)
    {
        out_.periods.emplace_back(start, end);
        out_.voiced.push_back(voiced);
    }

    void detect()
    {
        const auto len = static_cast<std::uint64_t>(std::ceil(3.5 * P_));
        // The floor of 0.55 times the last frequency lets the pitch fall by almost an octave:
        // after 440 Hz the search reaches down to 242 Hz.
        const auto [f1, p1] = detectPitchYin(fft_, x_.segment(idx(g_), idx(len)), 0.55 * F_, Fs_);
        if (p1 != 0.0)
        {
            F_ = f1;
            P_ = p1;
            voiced_ = true;
            return;
        }
        // Lost the pitch: look again over a window long enough for 25 Hz, wherever it was.
        const auto wide =
            std::min(static_cast<std::uint64_t>(static_cast<double>(Fs_) / 25.0 * 3.5), N_ - g_);
        const auto [f2, p2] = detectPitchYin(fft_, x_.segment(idx(g_), idx(wide)), 25.0, Fs_);
        (void)f2;
        if (p2 != 0.0)
        {
            P_ = p2;
            voiced_ = true;
            return;
        }
        voiced_ = false;
        // Unvoiced stretches are cut up too, with the last period's length or, before there is
        // one, 2048 samples, so the walk can go on.
        if (out_.periods.empty())
        {
            P_ = 2048.0;
            F_ = static_cast<double>(Fs_) / 2048.0;
        }
        else
        {
            P_ = static_cast<double>(out_.periods.back().second - out_.periods.back().first);
        }
    }

    void mainLoop()
    {
        while (roomForWindow())
        {
            checkpoint(0.0f, 0.4f, static_cast<double>(g_) / static_cast<double>(N_));
            detect();
            const std::uint64_t r1 = rnd(P_);
            // Rounded from twice P_, not doubled from r1, so the rounding error does not double:
            // 100.4 gives ends at 100 and 201, not 200.
            const std::uint64_t r2 = rnd(2.0 * P_);
            if (r1 == 0 || g_ + r1 >= N_) break;
            if (g_ + r2 >= N_)
            {
                append(g_, g_ + r1, voiced_);
                g_ += r1;
                break;
            }
            append(g_, g_ + r1, voiced_);
            append(g_ + r1, g_ + r2, voiced_);
            if (tolerance_ > 0.0 && out_.periods.size() >= 4) align();
            // Read back from the list because align may have moved the end.
            g_ = out_.periods.back().second;
        }
    }

    // Slides the two newest periods to where the last one correlates best with the period
    // before them, so that consecutive cycles start at the same phase.
    void align()
    {
        // This reference period stays put, so a shift leaves a gap or an overlap between it and
        // the two that move.
        const Period before = out_.periods[out_.periods.size() - 3];
        Vector templ = x_.segment(idx(before.first), idx(before.second - before.first));
        if (P_ > static_cast<double>(templ.size())) templ = resampleFourier(fft_, templ, idx(rnd(P_)));
        templ = normalised(std::move(templ));

        const double span = P_ * tolerance_;
        // A period of 110 samples at a tolerance of 0.04 gives a span of 4.4, so 5 shifts either
        // way. A span of one sample or less tries nearly a whole period instead: 19 either way for
        // 20 samples.
        const std::int32_t M = span > 1.0 ? static_cast<std::int32_t>(std::ceil(span))
                                          : static_cast<std::int32_t>(std::floor(P_)) - 1;
        const auto [a, b] = out_.periods.back();
        const auto N = static_cast<std::int64_t>(N_);
        double best = 0.0;
        std::int64_t shift = 0;
        for (std::int64_t i = -M; i <= M; ++i)
        {
            if (static_cast<std::int64_t>(b) + i - 1 >= N) break;
            const Vector candidate = normalised(resampleFourier(
                fft_, x_.segment(static_cast<Eigen::Index>(a) + i, idx(b - a)), templ.size()));
            // The absolute value lets an inverted cycle match as well. A tie keeps the earliest
            // shift, and without a winner the periods stay where they are.
            const double score = std::abs(candidate.dot(templ));
            if (score > best)
            {
                best = score;
                shift = i;
            }
        }
        for (std::size_t k = out_.periods.size() - 2; k < out_.periods.size(); ++k)
        {
            out_.periods[k].first =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(out_.periods[k].first) + shift);
            out_.periods[k].second =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(out_.periods[k].second) + shift);
        }
        P_ = static_cast<double>(out_.periods.back().second - out_.periods.back().first);
    }

    void tail()
    {
        // Without a pass of the main loop there is no pitch to inherit: the tail is unvoiced.
        const bool voiced = !out_.voiced.empty() && out_.voiced.back();
        // With 1000 samples, g_ at 700 and P_ at 90, the ends fall on 790, 880 and 970. The strict
        // test above the append keeps each end below the signal's length.
        for (int k = 0; k < 3; ++k)
        {
            const std::uint64_t r = rnd(P_);
            if (r == 0 || static_cast<double>(r) + static_cast<double>(g_) >= static_cast<double>(N_)) break;
            append(g_, g_ + r, voiced);
            g_ += r;
        }
    }

    void matchBoundaries()
    {
        // An empty signal has no periods and returns here, before maxCoeff, which needs at least
        // one entry.
        if (out_.periods.empty()) return;
        const double pk = x_.cwiseAbs().maxCoeff();
        const double close = 0.001 * pk;
        // x_(...) is checked: an end on the signal's end fails instead of reading past it.
        for (Period& period : out_.periods)
        {
            auto s = idx(period.first);
            auto e = idx(period.second);
            bool everMoved = false;
            // The end moves right and the start left, each only when that narrows the difference,
            // so the loop ends. With x_(s) = 0.02, x_(e) = 0.10 and x_(e + 1) = 0.05, the
            // difference falls from 0.08 to 0.03 and e advances.
            while (std::abs(x_(s) - x_(e)) > close)
            {
                bool moved = false;
                if (e < x_.size() - 1 && std::abs(x_(e) - x_(s)) > std::abs(x_(e + 1) - x_(s)))
                {
                    ++e;
                    moved = everMoved = true;
                }
                if (s > 0 && std::abs(x_(e) - x_(s)) > std::abs(x_(e) - x_(s - 1)))
                {
                    --s;
                    continue;
                }
                if (!moved) break;
            }
            period.first = static_cast<std::uint64_t>(s);
            period.second = static_cast<std::uint64_t>(everMoved ? e + 2 : e);
        }
    }

    WaveFFT& fft_;
    const Vector& x_;
    const std::uint32_t Fs_;
    const double tolerance_;
    const std::uint64_t N_;
    Segmentation out_;
    std::uint64_t g_ = 0;
    double P_ = 0.0;
    double F_ = 0.0;
    bool voiced_ = false;
};
} // namespace

// A tolerance of 0 or less turns the phase alignment off.
Segmentation segmentPeriods(WaveFFT& fft, const Vector& signal, std::uint32_t Fs, double tolerance)
{
    return Segmenter(fft, signal, Fs, tolerance).run();
}
} // namespace WaveAnalysis
