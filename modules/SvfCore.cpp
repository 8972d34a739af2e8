#include "modules/SvfCore.h"

#include <cmath>
#include <initializer_list>

#include "modules/SvfMath.h"
#include "modules/SvfSimd.h"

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

void SvfCore::copyLane(const SvfCore& from, int f, SvfCore& to, int t)
{
    for (Vec SvfCore::*v : {&SvfCore::s1, &SvfCore::s2, &SvfCore::G, &SvfCore::c, &SvfCore::a, &SvfCore::S,
                            &SvfCore::invS, &SvfCore::K, &SvfCore::invK, &SvfCore::y, &SvfCore::yPrev, &SvfCore::LP,
                            &SvfCore::HP, &SvfCore::BP, &SvfCore::sigma, &SvfCore::A, &SvfCore::Ae, &SvfCore::An,
                            &SvfCore::invFs, &SvfCore::noteOffset})
        (to.*v)[t] = (from.*v)[f];
    using Dc = SvfDcBlocker<float, 4>;
    for (int d = 0; d < 3; ++d)
        for (SvfLanes<float, 4> Dc::*v : {&Dc::g, &Dc::a1, &Dc::a2, &Dc::a3, &Dc::k, &Dc::z1, &Dc::z2})
            (to.dc[d].*v)[t] = (from.dc[d].*v)[f];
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
    using SvfSimd::F4;
    const auto ld = [](const Vec& v) { return F4::load(v.v); };
    const F4 X = ld(x), G4 = ld(G), S4 = ld(S), iS = ld(invS), K4 = ld(K), iK = ld(invK);
    const F4 S1 = ld(s1), S2 = ld(s2);
    const F4 k = ld(c) - ld(a);
    const F4 half(0.5f), one(1.0f);
    F4 yy = F4(2.0f) * ld(y) - ld(yPrev);

    lastResetLanes = 0;
    int it = 0;
    while (it < kMaxIterations)
    {
        ++it;
        const F4 E = SvfSimd::fastExp(yy * iS);
        const F4 iE = one / E;
        const F4 sh = (E - iE) * S4 * half;
        const F4 ch = (E + iE) * half;
        const F4 T = SvfSimd::fastTanhSvf(yy * iK);
        const F4 F = G4 * (X - k * yy - sh - (G4 * K4 * T + S2)) - yy + S1;
        const F4 dF = -k * G4 - one - G4 * ch - G4 * G4 * (one - T * T);
        const F4 delta = F / dF;
        yy = yy - delta;
        // A NaN lane compares false here and does not hold the others back.
        if (!SvfSimd::anyGreater(SvfSimd::abs(delta), F4(kTolerance))) break;
    }
    lastIterations = it;

    const F4 sh = (SvfSimd::fastExp(yy * iS) - SvfSimd::fastExp(-yy * iS)) * S4 * half;
    const F4 T = SvfSimd::fastTanhSvf(yy * iK);
    const F4 lp0 = S2 + G4 * K4 * T;
    (X - k * yy - sh - lp0).store(HP.v);
    yy.store(BP.v);
    const F4 sig = ld(sigma);
    const F4 o = lp0 + ld(Ae) * ld(A) * sig;
    (-sig).store(sigma.v);
    ld(y).store(yPrev.v);
    yy.store(y.v);
    (F4(2.0f) * yy - S1).store(s1.v);
    (F4(2.0f) * o - S2).store(s2.v);
    o.store(LP.v);

    Vec out;
    o.store(out.v);
    // x * 0 is NaN exactly for infinite and NaN lanes.
    const F4 zero(0.0f);
    if (SvfSimd::anyUnordered(o * zero) || SvfSimd::anyUnordered(ld(s1) * zero) ||
        SvfSimd::anyUnordered(ld(s2) * zero))
        for (int l = 0; l < kLanes; ++l)
        {
            if (!std::isfinite(out[l]) || !std::isfinite(s1[l]) || !std::isfinite(s2[l]))
            {
                clearLane(l);
                out[l] = 0.0f;
                ++laneResets;
                lastResetLanes |= 1u << l;
            }
        }
    return out;
}
