/*
 * Feeds one input to all lanes of a single SvfCore, each at its own cutoff, and mixes the
 * DC-blocked band-pass outputs into one sample. setup must supply the rate before process runs,
 * since the lanes' note offsets come from it. process derives the coefficients anew for each
 * sample, while setStages decides the mixing weights.
 */
#include "modules/SpreadBank.h"

#include "modules/SvfMath.h"

namespace
{
inline float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

void SpreadBank::setup(float fs)
{
    if (fs == rate) return;
    rate = fs;
    core.setupRate(fs);
    clearState();
}

void SpreadBank::clearState()
{
    core.clearState();
}

void SpreadBank::setStages(int stages)
{
    static constexpr float kGain[3] = {1.0f, 0.6f, 0.45f};
    const int s = stages < 0 ? 0 : (stages > 2 ? 2 : stages);
    // Clears just the lanes that become audible: going from heardBands 1 to two stages clears
    // lanes 1 and 2, and lowering the stages clears none.
    for (int l = heardBands; l <= s; ++l)
        core.clearLane(l);
    heardBands = s + 1;
    outputGain = kGain[s];
    weight1 = s >= 1 ? 1.0f : 0.0f;
    weight2 = s >= 2 ? 1.0f : 0.0f;
}

void SpreadBank::laneCoefficients(int l, float note, float resonance, float spread, float& G, float& c,
                                  float& A) const
{
    const float n = clampf(note, 0.0f, 160.0f);
    const float lane = l == 1 ? clampf(n + 24.0f * spread, 0.0f, 160.0f)
                              : (l == 2 ? clampf(n - 24.0f * spread, 0.0f, 160.0f) : n);
    const float g = SvfMath::noteToGainAtRate(lane, core.noteOffset[l]);
    G = g;
    // The ceiling falls below 0.83 above note 100 and stops at 0.7475 from note 133 on.
    const float ceiling = clampf(1.08f - 0.0025f * lane, 0.7475f, 1e9f);
    float d = 0.83f;
    d = ceiling < d ? ceiling : d;
    const float r = 0.83f * 0.95f * resonance;
    d = r < d ? r : d;
    d = d * resonanceScale + resonanceOffset;
    c = 2.0f - 2.0f * d;
    const float amount = clampf(core.An[l] / (g > 0.001f ? g : 0.001f), 0.02f, 1.0f);
    A = amount * clampf((d - 0.7f) * 3.3333333f, 0.0f, 1.0f);
}

float SpreadBank::process(float note, float resonance, float spread, float x, float inputGain)
{
    SvfCore::Vec in;
    const float drive = 2.0f * inputGain * x;
    for (int l = 0; l < SvfCore::kLanes; ++l)
    {
        laneCoefficients(l, note, resonance, spread, core.G[l], core.c[l], core.A[l]);
        in[l] = drive;
    }
    core.solve(in);
    // Lane 3 keeps its DC blocker in step with the others.
    alignas(16) float h[4];
    dcStep4(core.dc[1], SvfSimd::F4::load(core.BP.v)).store(h);
    // Takes the drive of 2 * inputGain back out, so inputGain must not be zero.
    return (h[0] + weight1 * h[1] + weight2 * h[2]) * outputGain * 0.5f / inputGain;
}
