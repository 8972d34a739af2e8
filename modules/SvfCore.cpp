#include "modules/SvfCore.h"

#include <cmath>

#include "modules/SvfMath.h"

using namespace SvfMath;

SvfCore::SvfCore()
{
    for (int l = 0; l < kLanes; ++l)
    {
        sigma[l] = 1.0f;
        Ae[l] = 1.0f;
        An[l] = 0.03f;
        S[l] = invS[l] = K[l] = invK[l] = 1.0f;
        c[l] = 2.0f;
        a[l] = 1.42f;
    }
}

void SvfCore::setupRate(float fs)
{
    float r = 1.0f / fs;
    r = r - (r * fs - 1.0f) * r;
    const float offset = noteOffsetForRate(fs);
    const float g = tanApprox(5.0f * 3.14159265f * r);
    for (int l = 0; l < kLanes; ++l)
    {
        invFs[l] = r;
        noteOffset[l] = offset;
    }
    for (auto& d : dc)
        d.setup(g);
}

void SvfCore::clearState()
{
    for (int l = 0; l < kLanes; ++l)
        clearLane(l);
}

void SvfCore::clearLane(int l)
{
    s1[l] = s2[l] = 0.0f;
    y[l] = yPrev[l] = 0.0f;
    LP[l] = HP[l] = BP[l] = 0.0f;
    for (auto& d : dc)
        d.clearLane(l);
}

void SvfCore::setShape(float dampingOffset, float sinhScale, float tanhScale)
{
    for (int l = 0; l < kLanes; ++l)
    {
        a[l] = dampingOffset;
        S[l] = sinhScale;
        invS[l] = 1.0f / sinhScale;
        K[l] = tanhScale;
        invK[l] = 1.0f / tanhScale;
    }
}

SvfCore::Vec SvfCore::solve(const Vec& x)
{
    Vec yy, k;
    for (int l = 0; l < kLanes; ++l)
    {
        k[l] = c[l] - a[l];
        yy[l] = 2.0f * y[l] - yPrev[l];
    }

    int it = 0;
    while (it < kMaxIterations)
    {
        ++it;
        float worst = 0.0f;
        for (int l = 0; l < kLanes; ++l)
        {
            const float E = fastExp(yy[l] * invS[l]);
            const float iE = 1.0f / E;
            const float sh = (E - iE) * S[l] * 0.5f;
            const float ch = (E + iE) * 0.5f;
            const float T = fastTanhSvf(yy[l] * invK[l]);
            const float g = G[l];
            const float F = g * (x[l] - k[l] * yy[l] - sh - (g * K[l] * T + s2[l])) - yy[l] + s1[l];
            const float dF = -k[l] * g - 1.0f - g * ch - g * g * (1.0f - T * T);
            const float delta = F / dF;
            yy[l] -= delta;
            const float m = std::fabs(delta);
            worst = m > worst ? m : worst;
        }
        // A NaN lane compares false here and so does not hold the others back.
        if (!(worst > kTolerance)) break;
    }
    lastIterations = it;

    Vec out;
    for (int l = 0; l < kLanes; ++l)
    {
        const float yl = yy[l];
        const float sh = (fastExp(yl * invS[l]) - fastExp(-yl * invS[l])) * S[l] * 0.5f;
        const float T = fastTanhSvf(yl * invK[l]);
        const float lp0 = s2[l] + G[l] * K[l] * T;
        HP[l] = x[l] - k[l] * yl - sh - lp0;
        BP[l] = yl;
        out[l] = lp0 + Ae[l] * A[l] * sigma[l];
        sigma[l] = -sigma[l];
        yPrev[l] = y[l];
        y[l] = yl;
        s1[l] = 2.0f * yl - s1[l];
        s2[l] = 2.0f * out[l] - s2[l];
        LP[l] = out[l];
    }
    for (int l = 0; l < kLanes; ++l)
    {
        if (!std::isfinite(out[l]) || !std::isfinite(s1[l]) || !std::isfinite(s2[l]))
        {
            clearLane(l);
            out[l] = 0.0f;
            ++laneResets;
        }
    }
    return out;
}
