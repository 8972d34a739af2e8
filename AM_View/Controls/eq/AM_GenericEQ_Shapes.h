#pragma once

#include <cstdint>

// The simple band shapes the generic EQ view draws when a band curve cannot be built
// from the skin's animation frames. Each lowers or raises the y of N points around a
// centre index; x and y stay in the view's pixels (xs and ys are its scale factors).
namespace GenericEQShapes
{
struct Point
{
    float x;
    float y;
};

// sin by its odd Taylor polynomial up to x^9, in single precision.
float fastSin(float x);

void peakShape(Point* points, std::int32_t n, float x, float a, float q, float xs, float ys);
void lowShelfShape(Point* points, std::int32_t n, float x, float a, float q, float ys);
void highShelfShape(Point* points, std::int32_t n, float x, float a, float q, float ys);
void lowPassShape(Point* points, std::int32_t n, float x, float a, float q, float ys);
void highPassShape(Point* points, std::int32_t n, float x, float a, float q, float ys);
void bandPassShape(Point* points, std::int32_t n, float x, float a, float q, float ys);
// The shape of the filter kind (an EqFilterType); Off and unknown kinds change nothing.
void applyShape(Point* points, std::int32_t n, float x, float a, float q, std::int32_t kind, float xs,
                float ys);
} // namespace GenericEQShapes
