/*
 * Computes one output sample of a nonlinear three-node filter per call, carrying node values,
 * integrator states and history from one call to the next. setup comes first, as coefficients
 * divides by the rate it stores and solve uses its DC blocker gains. coefficients then sets the
 * values with which solve iterates on the coupled nodes.
 */
#pragma once

// The LP+HP mode's three-node network section written out from its formulas in double
// precision, for tests that hold the filter against them.

#include <algorithm>
#include <cmath>

namespace network_reference
{

// One section of the three-node network as its formulas give it, in double precision: the
// tangent, tanh and exponential approximations, the coefficients, the extrapolated start,
// the Newton iterations with their clamped steps, the correction, the trapezoidal state
// update and the DC blocker behind the middle node.
struct Section
{
    double s1 = 0, s2 = 0, s3 = 0, x1 = 0, x2 = 0, x3 = 0, x1p = 0, x2p = 0, x3p = 0, x1pp = 0, x2pp = 0, x3pp = 0;
    double z1 = 0, z2 = 0, a1 = 0, a2 = 0, a3 = 0, fs = 0;
    double w = 0, B = 0, E = 0, C0 = 0, F = 0, sp = 1, sm = 1;
    // After solve, 1 to 49 is the step that converged; 50 means the loop ran out.
    int iterations = 0;

    static double tangent(double x)
    {
        return 0.719752312 * x * (x + 3.48281765) * (x - 3.15879965) * (x - 16.5881672) /
               ((x + 9.96000099) * (x + 1.57661855) * (x - 1.57079697) * (x - 5.32510662));
    }
    static double tanhNet(double v)
    {
        // q approximates sinh(v), and sinh / sqrt(sinh^2 + 1) is tanh, which bounds the result to
        // -1..1.
        const double q = 0.999972863 * v + 0.166796193 * std::pow(v, 3) + 0.008205501647 * std::pow(v, 5) +
                         0.0002344393379 * std::pow(v, 7);
        return q / std::sqrt(q * q + 1);
    }
    static double exp(double z)
    {
        const double x = z * 1.4426950408889634, n = std::floor(x), f = x - n;
        const double p = (((0.013696280528407528 * f + 0.05175391331182067) * f + 0.2415454936200987) * f +
                          0.6930043125396731) *
                             f +
                         1;
        // p nears 2 as f nears 1; the cap keeps it below the next power of two.
        return std::ldexp(std::min(p, 1.99999999999), static_cast<int>(n));
    }
    static double exp2Cubic(double x)
    {
        // Acts as floor except on ties: x = 1 gives n = 0 and r = 1, where the cubic is about 2,
        // so r stays within 0..1.
        const double n = std::nearbyint(x - 0.5), r = x - n;
        return (((0.0794402361 * r + 0.224494338) * r + 0.696065664) * r + 1) * std::ldexp(1.0, static_cast<int>(n));
    }

    void setup(double rate)
    {
        fs = rate;
        const double g = tangent(5 * M_PI / rate);
        a1 = 1 / ((g + 2) * g + 1), a2 = g * a1, a3 = g * a2;
    }
    void coefficients(double note, double q, double blend, double offset, double gainDb, double tiltDb)
    {
        B = ((3 * q - 1) * blend + 1) * exp(gainDb * 0.115129255);
        // B is zero for q = 0 with blend = 1, which would make this 0 / 0.
        E = B == 0 ? 0 : 3 * q / B;
        sp = exp(tiltDb * 0.115129255), sm = 1 / sp;
        C0 = offset;
        F = tanhNet(offset) * E;
        const double n = std::clamp(note, 0.0, 150.0);
        const double f = 110 * exp2Cubic((n - 69) / 12) * 4;
        // The 0.4 cap keeps the argument below 1.26, short of tangent's pole near 1.5708; at 48
        // kHz it holds f to 19200 Hz.
        w = tangent(std::clamp(std::clamp(f, 0.0, 30000.0) / fs, 0.0, 0.4) * M_PI);
    }
    double solve(double v, double m)
    {
        const double c = sp * v, d = sm * v;
        // Quadratic extrapolation: a history of 1, 4, 9 gives 18 - 12 + 1 = 7, predicting 16.
        const double d1 = 2 * x1 - 3 * x1p + x1pp, d2 = 2 * x2 - 3 * x2p + x2pp, d3 = 2 * x3 - 3 * x3p + x3pp;
        const double big = std::max({std::fabs(d1), std::fabs(d1 - d2), std::fabs(d2 - d3), std::fabs(d3), 1e-20});
        // Shrinks the prediction so that no node or neighbour difference changes by more than 1.
        const double lambda = std::min(1.0, 1 / big);
        double p1 = x1 + lambda * d1, p2 = x2 + lambda * d2, p3 = x3 + lambda * d3;
        double u = 0, vd = 0, step2 = 0;
        for (iterations = 1; iterations <= 49; ++iterations)
        {
            const double ga = w * exp(c - p1), i = w * exp(p1 - p2), o = w * exp(p2 - p3), qq = w * exp(p3 - d);
            const double t = tanhNet(B * p2 + C0);
            u = E * t - F;
            vd = (1 - t * t) * E * B;
            const double f1 = ga - i - p1 + s1 + u, f2 = i - o - p2 + s2 + m, f3 = o - qq - p3 + s3 + u;
            // J (step) = -f, by Gaussian elimination of the tridiagonal system.
            const double j11 = -ga - i - 1, j12 = i + vd, j21 = i, j22 = -i - o - 1, j23 = o, j32 = o + vd,
                         j33 = -o - qq - 1;
            const double m22 = j22 - j21 / j11 * j12, r2 = -f2 - j21 / j11 * -f1;
            const double m33 = j33 - j32 / m22 * j23, r3 = -f3 - j32 / m22 * r2;
            double e3 = r3 / m33, e2 = (r2 - j23 * e3) / m22, e1 = (-f1 - j12 * e2) / j11;
            e1 = std::clamp(e1, -2.0, 2.0), e2 = std::clamp(e2, -2.0, 2.0), e3 = std::clamp(e3, -2.0, 2.0);
            p1 += e1, p2 += e2, p3 += e3;
            step2 = e2;
            if (std::max({std::fabs(e1), std::fabs(e2), std::fabs(e3)}) <= 2e-5) break;
        }
        // u was taken at p2 before the last step; its slope times that step carries it to the
        // final p2.
        u += vd * step2;
        x1pp = x1p, x2pp = x2p, x3pp = x3p, x1p = x1, x2p = x2, x3p = x3, x1 = p1, x2 = p2, x3 = p3;
        // u and m are subtracted because they add to the nodes directly, outside the integrators.
        s1 = 2 * (x1 - u) - s1, s2 = 2 * (x2 - m) - s2, s3 = 2 * (x3 - u) - s3;
        const double v3 = x2 - z2, v1 = a1 * z1 + a2 * v3, v2 = z2 + a2 * z1 + a3 * v3;
        z1 = 2 * v1 - z1, z2 = 2 * v2 - z2;
        // High-pass output: for a constant x2, v1 settles at 0 and v2 at x2, leaving 0.
        return x2 - 2 * v1 - v2;
    }
};

} // namespace network_reference
