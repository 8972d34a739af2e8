#include "wavetable/WaveImport.h"

#include "wavetable/WaveAnalyzer.h"

#include "DovuvUzuzuzuFrame/AM_AudioBuffer.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <exception>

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
        double peak = 0.0;
        for (const double v : wave)
            peak = std::max(peak, std::abs(v));
        // Silence and non-finite samples are left for the analysis to name.
        if (peak > 0.0 && std::isfinite(peak))
            for (double& v : wave)
                v /= peak;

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
        std::vector<std::vector<double>> frames = analyzer.get_Frames(picks);
        const std::vector<float> positions = analyzer.get_FramePositions(picks);
        for (std::size_t k = 0; k < frames.size(); ++k)
        {
            const int position =
                static_cast<int>(std::clamp(std::trunc(positions[k] * 100.0f), 0.0f, 100.0f));
            result.frames.push_back({std::move(frames[k]), position});
        }
        std::stable_sort(result.frames.begin(), result.frames.end(),
                         [](const WaveImportFrame& a, const WaveImportFrame& b)
                         { return a.position < b.position; });
        result.analysed = true;
        result.ok = true;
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
