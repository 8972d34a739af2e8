/*
 * Runs one, two or three filter stages in series as lanes of a single vector solve per sample.
 * Lanes cannot feed each other within that solve, so each stage takes the preceding lane's output
 * from the sample before. The output always comes from lane 2, whatever the stage setting.
 */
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
    // An unchanged rate returns early, so repeated calls leave the ringing state alone.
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

void CascadeBank::setStages(std::int32_t stages)
{
    // The output lane keeps its state across the switch, while the lanes feeding it start from
    // zero.
    if (cascadeMode == 0 && stages != 0)
    {
        for (int l = 0; l < SvfCore::kLanes; ++l)
            if (l != kOutputLane) core.clearLane(l);
        prevOut0 = prevOut1 = 0.0f;
    }
    else if (cascadeMode == 1 && stages == 2)
    {
        // Two stages do not hear the second lane; three do.
        core.clearLane(1);
        prevOut1 = 0.0f;
    }
    cascadeMode = stages;
}

void CascadeBank::coefficients(float note, float resonance, float mix)
{
    const CoefficientInputs inputs{note, resonance, mix, resonanceScale, resonanceOffset, core.noteOffset[0],
                                   core.An[0]};
    if (haveCoefficients && inputs == lastInputs) return;
    lastInputs = inputs;
    haveCoefficients = true;
    const float n = clampf(note, 0.0f, 160.0f);
    // This cap drops below 0.83 only above note 100, and reaches its floor at note 133.
    const float ceiling = clampf(1.08f - 0.0025f * n, 0.7475f, 1e9f);
    // All lanes share the cutoff; only the resonance differs between stages.
    const float g = SvfMath::noteToGainAtRate(n, core.noteOffset[0]);
    const float amount = clampf(core.An[0] / (g > 0.001f ? g : 0.001f), 0.02f, 1.0f);
    // With resonance 1, scale 1 and offset 0, lanes 0 and 1 get d = 0.3735 and lanes 2 and 3 get
    // 0.747, so only the latter pass 0.7 and receive excitation.
    const float rho[2] = {resonance * 0.5f * 0.9f, resonance * 0.9f};
    for (int k = 0; k < 2; ++k)
    {
        float d = 0.83f;
        d = ceiling < d ? ceiling : d;
        d = 0.83f * rho[k] < d ? 0.83f * rho[k] : d;
        d = d * resonanceScale + resonanceOffset;
        const float cc = 2.0f - 2.0f * d;
        const float excitation = amount * clampf((d - 0.7f) * 3.3333333f, 0.0f, 1.0f);
        for (int l = 2 * k; l < 2 * k + 2; ++l)
        {
            core.G[l] = g;
            core.c[l] = cc;
            core.A[l] = excitation;
        }
    }
    // Mix 0 gives low only, 0.5 both at full weight, 1 high only.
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
    using SvfSimd::F4;
    const F4 hL = dcStep4(core.dc[0], F4::load(core.LP.v));
    const F4 hH = dcStep4(core.dc[2], F4::load(core.HP.v));
    alignas(16) float out[4];
    (F4(wH) * hH + F4(wL) * hL).store(out);
    // Stored after the solve, so the next call reads them one sample late.
    prevOut0 = out[0];
    prevOut1 = out[1];
    return out[2];
}
