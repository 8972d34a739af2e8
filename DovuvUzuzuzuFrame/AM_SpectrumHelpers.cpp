#include "DovuvUzuzuzuFrame/AM_SpectrumHelpers.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Single-precision sine and cosine by the classic minimax polynomials over a quarter
// period; good to a few ulp for the phases a spectrum holds.
void sinCos(float p, float& s, float& c)
{
    const float a = std::fabs(p);
    std::int32_t j = static_cast<std::int32_t>(a * (4.0f / kPi));
    j = (j + 1) & ~1;
    const float jf = static_cast<float>(j);
    const float r = ((a - jf * 0.78515625f) - jf * 2.4187564849853515625e-4f) - jf * 3.77489497744594108e-8f;
    const float z = r * r;
    const float cp = 1.0f - z * 0.5f + z * z * ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z +
                                                4.166664568298827e-2f);
    const float sp = r + r * z * ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f);
    float sv = (j & 2) ? cp : sp;
    float cv = (j & 2) ? sp : cp;
    if (((j & 4) != 0) != (p < 0.0f)) sv = -sv;
    if (((j - 2) & 4) == 0) cv = -cv;
    s = sv;
    c = cv;
}
} // namespace

void magnitudePhaseSpectrum1024(float* magnitudes, float* phases, const float* frame)
{
    magnitudes[0] = std::fabs(frame[0]);
    phases[0] = frame[0] >= 0.0f ? kPi / 2 : -kPi / 2;
    for (int k = 1; k < 1024; ++k)
    {
        const float a = frame[k];
        const float b = frame[k + 1024];
        magnitudes[k] = std::sqrt(a * a + b * b);
        phases[k] = magnitudes[k] == 0.0f ? 0.0f : std::atan2(a, b);
    }
}

void vectorSinCos(float* frame, const float* amplitudes, const float* phases)
{
    for (int k = 0; k < 1024; ++k)
    {
        float s, c;
        sinCos(phases[k], s, c);
        frame[k] = s;
        frame[k + 1024] = c;
    }
    for (int k = 0; k < 1024; ++k)
    {
        frame[k] *= amplitudes[k];
        frame[k + 1024] *= amplitudes[k];
    }
    frame[1024] = 0.0f;
}

float fastDbToLinear(float dB)
{
    const float y = dB * 0.115129255f / 0.69314718f;
    const float n = std::nearbyint(y);
    const float f = y - n;
    const float poly = 1.0f + f * (0.6930043f + f * (0.2415455f + f * (0.05175391f + f * 0.01369628f)));
    return std::ldexp(poly, static_cast<int>(std::fmax(std::fmin(n, 200.0f), -200.0f)));
}
