// The band-limited oscillator's residual adds eight ring slots at a time on one AVX register.
// This file alone is built with AVX2 (see modules/CMakeLists.txt); the oscillator calls it only
// while the AVX2 path is in use. Each slot takes the operations of the SSE2 loop in the same
// order (no fused multiply-add), so both paths give the same bits.
#include "modules/SarvoPro_OscBlep.h"

#if defined(__AVX2__)
#include <immintrin.h>

void SarvoPro_OscBlep::addResidualRunAvx2(float* ring, const float* t0, const float* t1, float a0, float a1,
                                          int count)
{
    const __m256 w0 = _mm256_set1_ps(a0);
    const __m256 w1 = _mm256_set1_ps(a1);
    int k = 0;
    for (; k + 8 <= count; k += 8)
    {
        const __m256 add = _mm256_add_ps(_mm256_mul_ps(w0, _mm256_loadu_ps(t0 + k)),
                                         _mm256_mul_ps(w1, _mm256_loadu_ps(t1 + k)));
        _mm256_storeu_ps(ring + k, _mm256_add_ps(_mm256_loadu_ps(ring + k), add));
    }
    for (; k < count; ++k)
        ring[k] += a0 * t0[k] + a1 * t1[k];
}
#else
// Built without AVX2 (another processor family): the plain loop serves.
void SarvoPro_OscBlep::addResidualRunAvx2(float* ring, const float* t0, const float* t1, float a0, float a1,
                                          int count)
{
    for (int k = 0; k < count; ++k)
        ring[k] += a0 * t0[k] + a1 * t1[k];
}
#endif
