/*
 * Scales samples to their peak, then either hands a short wave back as a single frame or cuts a
 * longer one into periods and keeps the picked ones if they pass two checks. The buffer overload
 * of run extracts the first channel for the vector overload, which does the work. Both are
 * noexcept, so failures travel in the result's error text. WaveImportTask runs the vector overload
 * on a worker thread that shares a control block, a result and a finished flag with its owner; the
 * result is ready once the flag is set or the thread is joined.
 */
#include "wavetable/WaveImport.h"

#include "wavetable/WaveAnalyzer.h"

#include "DovuvUzuzuzuFrame/AM_AudioBuffer.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace
{
// The mean correlation of each picked period with the stretch of its length after it (before
// it, for a period at the end); periods with neither are left out. 0 when none is left.
double periodStrength(const WaveAnalyzer& analyzer, const WaveAnalysis::Selection& picks)
{
    const WaveAnalysis::Vector& signal = analyzer.signal();
    double sum = 0.0;
    int measured = 0;
    for (const std::uint64_t i : picks)
    {
        const auto [start, end] = analyzer.periods().at(i);
        const auto length = static_cast<Eigen::Index>(end - start);
        // With 1000 samples, a period 800..950 would need 950..1100 for its successor, so the 150
        // samples before it, 650..800, are compared instead.
        auto next = static_cast<Eigen::Index>(end);
        if (next + length > signal.size()) next = static_cast<Eigen::Index>(start) - length;
        // Skipped periods do not count in the mean: those under two samples, those without a full
        // stretch on either side and those ending past the signal.
        if (length < 2 || next < 0 || static_cast<Eigen::Index>(end) > signal.size()) continue;
        WaveAnalysis::Vector a = signal.segment(static_cast<Eigen::Index>(start), length);
        WaveAnalysis::Vector b = signal.segment(next, length);
        // With the means removed, the dot product over the norms is the correlation coefficient,
        // independent of level and offset. A flat stretch has norm 0: it adds 0 but still counts,
        // so it lowers the mean.
        a.array() -= a.mean();
        b.array() -= b.mean();
        const double norms = a.norm() * b.norm();
        sum += norms > 0.0 ? a.dot(b) / norms : 0.0;
        ++measured;
    }
    return measured > 0 ? sum / measured : 0.0;
}

// The length of the longest voiced period picked, in samples; 0 when none is voiced.
double longestVoiced(const WaveAnalyzer& analyzer, const WaveAnalysis::Selection& picks)
{
    double longest = 0.0;
    for (const std::uint64_t i : picks)
        if (analyzer.voiced().at(i))
            longest = std::max(longest, static_cast<double>(analyzer.periods().at(i).second -
                                                            analyzer.periods().at(i).first));
    return longest;
}

double meanLength(const WaveAnalyzer& analyzer, const WaveAnalysis::Selection& picks)
{
    double total = 0.0;
    for (const std::uint64_t i : picks)
        total += static_cast<double>(analyzer.periods().at(i).second - analyzer.periods().at(i).first);
    return picks.empty() ? 0.0 : total / static_cast<double>(picks.size());
}
} // namespace

// Out-of-range requests are clamped, not refused: 0 becomes 2 and 40 becomes 16.
std::uint64_t WaveImport::frameCount(int maxFrames)
{
    return static_cast<std::uint64_t>(std::clamp(maxFrames, 2, 16));
}

std::uint32_t WaveImport::fftLength(int precision)
{
    // 256 << precision, where a shift that leaves nothing counts as the lowest length and
    // anything above 1792 as the highest.
    if (precision < 0 || precision > 3) return precision < 0 ? 256u : 2048u;
    return 256u << precision;
}

// Values outside 0 to 4 fall back to 0, so the cast to DissimilarityMode in run starts from that
// range.
int WaveImport::mode(int dissimilarity)
{
    return dissimilarity >= 0 && dissimilarity <= 4 ? dissimilarity : 0;
}

WaveImportResult WaveImport::run(const AM_AudioBuffer& buffer, const WaveImportSettings& settings) noexcept
{
    try
    {
        if (buffer.getChannels() < 1 || buffer.getFrames() < 1)
            return run(std::vector<float>(), buffer.getSampleRate(), settings);
        const float* first = buffer.channel(0);
        return run(std::vector<float>(first, first + buffer.getFrames()), buffer.getSampleRate(), settings);
    }
    catch (const std::exception& e)
    {
        WaveImportResult result;
        result.error = std::string(kNotConvertible) + ": " + e.what();
        AM_STD::logFormatted("ERROR(WaveImport): {}", result.error);
        return result;
    }
}

WaveImportResult WaveImport::run(const std::vector<float>& samples, std::int32_t sampleRate,
                                 const WaveImportSettings& settings) noexcept
{
    WaveImportResult result;
    try
    {
        std::vector<double> wave(samples.begin(), samples.end());
        // std::max keeps the old peak when v is NaN, so a NaN leaves the scale alone, while an
        // infinity makes the peak infinite and the division is skipped.
        double peak = 0.0;
        for (const double v : wave)
            peak = std::max(peak, std::abs(v));
        // Silence and non-finite samples are left for the analysis to name.
        if (peak > 0.0 && std::isfinite(peak))
            for (double& v : wave)
                v /= peak;

        // The limit is inclusive: 10000 samples still make one frame, 10001 go to the analysis.
        if (static_cast<std::int64_t>(wave.size()) <= kLongWave)
        {
            result.frames.push_back({std::move(wave), 0});
            result.ok = true;
            return result;
        }

        const auto rate = static_cast<std::uint32_t>(sampleRate < 1 ? 44100 : sampleRate);
        WaveAnalyzer analyzer(std::move(wave), rate, kTolerance);
        const WaveAnalysis::Selection picks = analyzer.get_FrameSelection(
            frameCount(settings.maxFrames), fftLength(settings.precision), settings.pitchOrAll,
            static_cast<DissimilarityMode>(mode(settings.dissimilarity)));
        const double strength = periodStrength(analyzer, picks);
        // When none of the picks could be measured the strength is 0, so the import stops here
        // too.
        if (strength < kMinPeriodStrength)
        {
            const double length = meanLength(analyzer, picks);
            result.error = fmt::format(
                "{}: the periods found do not repeat (strength {:.2f}, at least {:.2f} "
                "needed; about {:.1f} Hz), so they are no cycle of this wave",
                kNotConvertible, strength, kMinPeriodStrength, length > 0.0 ? rate / length : 0.0);
            result.periodStrength = strength;
            AM_STD::logFormatted("ERROR(WaveImport): {}", result.error);
            return result;
        }
        const double longest = longestVoiced(analyzer, picks);
        // One overlong voiced pick is enough to reject the wave. At 44100 Hz, 2205 samples give 20
        // Hz and fail, while 1764 give exactly 25 Hz and pass.
        result.longestPeriodHz = longest > 0.0 ? rate / longest : 0.0;
        if (longest > 0.0 && result.longestPeriodHz < kLowestPitchHz)
        {
            result.error = fmt::format(
                "{}: a period found lasts {:.0f} ms (about {:.1f} Hz), longer than a cycle of the "
                "lowest pitch the analysis looks for ({:.0f} Hz), so the periods are no cycle of this wave",
                kNotConvertible, 1000.0 * longest / rate, result.longestPeriodHz, kLowestPitchHz);
            result.periodStrength = strength;
            AM_STD::logFormatted("ERROR(WaveImport): {}", result.error);
            return result;
        }
        std::vector<std::vector<double>> frames = analyzer.get_Frames(picks);
        const std::vector<float> positions = analyzer.get_FramePositions(picks);
        for (std::size_t k = 0; k < frames.size(); ++k)
        {
            // Truncated, not rounded: 0.298 becomes 29.
            const int position =
                static_cast<int>(std::clamp(std::trunc(positions[k] * 100.0f), 0.0f, 100.0f));
            result.frames.push_back({std::move(frames[k]), position});
        }
        // Stable, so frames with equal truncated positions keep the order of the picks.
        std::stable_sort(result.frames.begin(), result.frames.end(),
                         [](const WaveImportFrame& a, const WaveImportFrame& b)
                         { return a.position < b.position; });
        result.analysed = true;
        result.ok = true;
        result.periodStrength = strength;
    }
    catch (const WaveAnalysis::Cancelled&)
    {
        // Handled ahead of the general cases, so a cancel is marked as such and not logged as an
        // error. Rebuilding the result drops frames already added.
        result = WaveImportResult();
        result.cancelled = true;
        result.error = WaveAnalysis::Cancelled::kText;
    }
    catch (const std::exception& e)
    {
        result = WaveImportResult();
        result.error = std::string(kNotConvertible) + ": " + e.what();
        AM_STD::logFormatted("ERROR(WaveImport): {}", result.error);
    }
    catch (...)
    {
        result = WaveImportResult();
        result.error = kNotConvertible;
        AM_STD::logFormatted("ERROR(WaveImport): {}", result.error);
    }
    return result;
}

WaveImportTask::WaveImportTask(std::vector<float> samples, std::int32_t sampleRate,
                               WaveImportSettings settings)
{
    // Started in the body, when the members reached through this are constructed. The lambda owns
    // the samples, so the thread does not depend on the caller's data.
    worker_ = std::thread(
        [this, samples = std::move(samples), sampleRate, settings]
        {
            {
                const WaveAnalysis::ControlScope scope(control_);
                result_ = WaveImport::run(samples, sampleRate, settings);
            }
            control_.progress.store(1.0f, std::memory_order_relaxed);
            // The release store follows the writing of result_ and pairs with the acquire load in
            // finished(), so whoever sees true also sees the complete result, including after a
            // failure or cancel.
            finished_.store(true, std::memory_order_release);
        });
}

WaveImportTask::~WaveImportTask()
{
    // Cancelling first avoids waiting for a whole analysis. The join is needed because the worker
    // uses the members and destroying a joinable std::thread ends the program.
    cancel();
    if (worker_.joinable()) worker_.join();
}

const WaveImportResult& WaveImportTask::wait()
{
    // A second call finds nothing to join and returns at once. The reference is valid while the
    // task lives.
    if (worker_.joinable()) worker_.join();
    return result_;
}
