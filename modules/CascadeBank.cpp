#include "modules/CascadeBank.h"

#include "modules/SvfMath.h"

namespace
{
inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

CascadeBank::CascadeBank() = default;

void CascadeBank::setup(float fs)
{
    if (fs == rate) return;
    rate = fs;
    core.setupRate(fs);
    clearState();
}

void CascadeBank::clearState()
{
    core.clearState();
    prevOut0 = prevOut1 = 0.0f;
}

void CascadeBank::coefficients(float note, float resonance, float mix)
{
    const float n = clampf(note, 0.0f, 160.0f);
    const float ceiling = clampf(1.08f - 0.0025f * n, 0.7475f, 1e9f);
    const float rho[4] = {resonance * 0.5f * 0.9f, resonance * 0.5f * 0.9f, resonance * 0.9f,
                          resonance * 0.9f};
    for (int l = 0; l < SvfCore::kLanes; ++l)
    {
        const float g = SvfMath::noteToGain((n + core.noteOffset[l]) * 0.01f);
        core.G[l] = g;
        float d = 0.83f;
        d = ceiling < d ? ceiling : d;
        d = 0.83f * rho[l] < d ? 0.83f * rho[l] : d;
        d = d * resonanceScale + resonanceOffset;
        core.c[l] = 2.0f - 2.0f * d;
        const float amount = clampf(0.03f / (g > 0.001f ? g : 0.001f), 0.02f, 1.0f);
        core.A[l] = amount * clampf((d - 0.7f) * 3.3333333f, 0.0f, 1.0f);
    }
    const float m = clampf(2.0f * mix, 0.0f, 2.0f);
    wH = m < 1.0f ? m : 1.0f;
    wL = m < 1.0f ? 1.0f : 2.0f - m;
}

float CascadeBank::step(float x)
{
    SvfCore::Vec in;
    in[0] = x;
    switch (cascadeMode)
    {
    case 0:
        in[1] = in[2] = in[3] = x;
        break;
    case 1:
        in[1] = in[2] = in[3] = prevOut0;
        break;
    default:
        in[1] = prevOut0;
        in[2] = in[3] = prevOut1;
        break;
    }
    core.solve(in);
    float out[4];
    for (int l = 0; l < SvfCore::kLanes; ++l)
    {
        const float hL = core.dc[0].step(l, core.LP[l]);
        const float hH = core.dc[2].step(l, core.HP[l]);
        out[l] = wH * hH + wL * hL;
    }
    prevOut0 = out[0];
    prevOut1 = out[1];
    return out[2];
}
