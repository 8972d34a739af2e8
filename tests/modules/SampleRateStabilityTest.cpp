// The same note at every host rate a host may choose peaks at about the same level: the
// filter's cutoff and the oscillators' frequency limits follow the oversampled rate, so a
// low rate neither puts the filter's tangent past its pole nor an oscillator past Nyquist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/modules/SarvoPro_ProductTestRig.h"

namespace
{

struct RatePreset
{
    const char* name;
    float cutoff;
    float envDepth;
    float resonance;
    float mode = 0.0f;
};

// The envelope sweeps the filter from its cutoff to the top of its range at full resonance.
const RatePreset kPresets[] = {{"default", -1.0f, -1.0f, -1.0f},
                               {"LP/HP full envelope and resonance", 90.0f, 100.0f, 100.0f, 0.0f},
                               {"BP full envelope and resonance", 40.0f, 100.0f, 100.0f, 1.0f}};
const double kRates[] = {
    AM_AudioMan::kLowestSampleRate, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000, 384000};

void set(SarvoPro_AudioMan& engine, const char* module, const char* parameter, float value)
{
    const AM_ParamInfo* info = engine.findParameter(module, parameter);
    ASSERT_NE(info, nullptr) << module << " " << parameter;
    engine.setParameterValue(info->ParamID, value, false);
}

// The peak of a third of a second of one held note (key 60), both channels.
double notePeak(const RatePreset& preset, double rate)
{
    double peak = 0.0;
    {
        ProcessRecordsGuard guard;
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        std::vector<float> left(256), right(256);
        startRendering(engine, left, right, static_cast<float>(rate));
        if (preset.envDepth >= 0.0f)
        {
            set(engine, "VCF", "Cutoff", preset.cutoff);
            set(engine, "VCF", "VCFMode", preset.mode);
            set(engine, "VCF", "FEnvDpt", preset.envDepth);
            set(engine, "VCF", "Res", preset.resonance);
        }
        engine.queueMidiEvent(AMET_Note, 0, 60.0f, 100.0f, 0);
        const auto blocks = static_cast<int>(rate / 3.0 / 256.0) + 1;
        for (int b = 0; b < blocks; ++b)
        {
            engine.render();
            for (int i = 0; i < 256; ++i)
                peak = std::max({peak, std::fabs(static_cast<double>(left[i])), std::fabs(static_cast<double>(right[i]))});
            if (!std::isfinite(peak)) break;
        }
    }
    return peak;
}

} // namespace

TEST(SampleRateStability, OneNotePeaksWithin6dBOfItsPeakAt48kHzAtEveryRate)
{
    for (const RatePreset& preset : kPresets)
    {
        const double reference = notePeak(preset, 48000.0);
        ASSERT_GT(reference, 1e-3) << preset.name;
        for (double rate : kRates)
        {
            const double peak = notePeak(preset, rate);
            const double db = 20.0 * std::log10(peak / reference);
            EXPECT_TRUE(std::isfinite(db) && std::fabs(db) <= 6.0)
                << preset.name << " at " << rate << " Hz peaks " << db << " dB from its peak at 48 kHz";
        }
    }
}
