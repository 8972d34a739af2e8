#pragma once

#include <cstdint>

// The cubic resampling kernel of scaled offscreen drawing, a member of the
// Mitchell-Netravali family with parameters B and C.
struct AM_CubicKernel
{
    float b;
    float c;
};

// The kernel for a resampling filter index ("Cubic", "Catrom", "Mitchell"); any other
// index takes Mitchell when the picture shrinks in either direction (fx or fy source
// pixels per target pixel above 1) and Catmull-Rom otherwise.
AM_CubicKernel chooseResampleKernel(std::int32_t filter, float fx, float fy);
// The kernel's weight at a distance x (0 from 2 on).
float resampleWeight(const AM_CubicKernel& kernel, float x);
