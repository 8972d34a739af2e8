// Built with AVX2 (see modules/CMakeLists.txt); the noise voice calls this only where AVX2
// is in use. Integer steps and one exact subtraction per value: the same values as the
// SSE2 and scalar forms of the white stream. The weighted sums multiply and add apart (no
// FMA flag), as the plain loop does.
#include "modules/SarvoPro_Noise_Voice.h"

#if defined(__AVX2__)
#include <immintrin.h>

std::uint32_t SarvoPro_Noise_Voice::whiteEightsAvx2(float* out, std::int32_t count, std::uint32_t s)
{
    // Eight consecutive states per register, each lane jumping eight steps at a time.
    constexpr WhiteJump j[9] = {whiteJump(0), whiteJump(1), whiteJump(2), whiteJump(3), whiteJump(4),
                                whiteJump(5), whiteJump(6), whiteJump(7), whiteJump(8)};
    const auto at = [&](int k) { return static_cast<int>(j[k].multiplier * s + j[k].increment); };
    __m256i lanes = _mm256_setr_epi32(at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8));
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(j[8].multiplier));
    const __m256i increment = _mm256_set1_epi32(static_cast<int>(j[8].increment));
    const __m256i mantissa = _mm256_set1_epi32(0x7FFFFF);
    const __m256i two = _mm256_set1_epi32(0x40000000);
    const __m256 three = _mm256_set1_ps(3.0f);
    for (std::int32_t i = 0;;)
    {
        const __m256i bits = _mm256_or_si256(_mm256_and_si256(lanes, mantissa), two);
        _mm256_storeu_ps(out + i, _mm256_sub_ps(_mm256_castsi256_ps(bits), three));
        i += 8;
        if (i >= count) break;
        lanes = _mm256_add_epi32(_mm256_mullo_epi32(lanes, multiplier), increment);
    }
    return static_cast<std::uint32_t>(_mm256_extract_epi32(lanes, 7));
}

void SarvoPro_Noise_Voice::addScaledAvx2(float* accumulator, const float* x, float w, std::int32_t count)
{
    const __m256 weight = _mm256_set1_ps(w);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(accumulator + i, _mm256_add_ps(_mm256_loadu_ps(accumulator + i),
                                                        _mm256_mul_ps(weight, _mm256_loadu_ps(x + i))));
    for (; i < count; ++i)
        accumulator[i] += w * x[i];
}
#elif defined(__x86_64__)
#error "SarvoPro_NoiseAvx2.cpp must be built with -mavx2 on x86-64"
#endif
