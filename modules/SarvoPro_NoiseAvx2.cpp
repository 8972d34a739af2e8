// NoiseLanes.h's kernels on AVX2 registers: built with AVX2 (see modules/CMakeLists.txt), no
// FMA flag; the noise voice calls these only where the process's path is AVX2.
#include "modules/NoiseLanes.h"

#if defined(__AVX2__)
#include "simd/SimdAvx2.h"

std::int32_t SarvoPro_Noise_Voice::whiteLanesAvx2(float* out, std::int32_t count, std::uint32_t& s)
{
    return NoiseLanes::white<I8>(out, count, s);
}

void SarvoPro_Noise_Voice::addScaledAvx2(float* accumulator, const float* x, float w, std::int32_t count)
{
    NoiseLanes::addScaled<F8>(accumulator, x, w, count);
}
#elif defined(__x86_64__) || defined(__i386__)
#error "SarvoPro_NoiseAvx2.cpp must be built with -mavx2 on x86"
#endif
