/*
 * Settles the register path during static initialisation: the widest one that both the build and
 * the processor allow, unless the environment names another. The result sits in detail::chosen,
 * which choose() overwrites later and path() reads. Both walk down one path at a time until
 * available() agrees. The instruction level and brand text come straight from the processor and
 * ignore the chosen path.
 */
#include "simd/SimdPath.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Simd
{
namespace
{
bool processorHas(Path p)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init(); // this may run during static initialisation
    switch (p)
    {
    case Path::sse2:
        return true;
    case Path::avx2:
        // The Newton iterations' eight-lane path fuses multiply-adds; every processor with
        // AVX2 known to us has them.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case Path::avx512:
        // A module without AVX-512 kernels runs its AVX2 ones on this path, so AVX2 and FMA must
        // be there too.
        return __builtin_cpu_supports("avx512f") && processorHas(Path::avx2);
    }
    return false;
#else
    return p == Path::sse2;
#endif
}

Path startingPath()
{
    Path p = widest();
    // A value that matches none of the three names leaves the widest path in place.
    if (const char* wanted = std::getenv("SARVO_SIMD"))
        for (Path q : {Path::sse2, Path::avx2, Path::avx512})
            if (std::strcmp(wanted, name(q)) == 0) p = q;
    // Relies on the enumerators being ordered by width; it ends at the latest at SSE2, which is
    // available in every build.
    while (!available(p))
        p = static_cast<Path>(static_cast<int>(p) - 1);
    return p;
}
} // namespace

std::atomic<Path> detail::chosen{startingPath()};

const char* name(Path p)
{
    switch (p)
    {
    case Path::sse2:
        return "sse2";
    case Path::avx2:
        return "avx2";
    case Path::avx512:
        return "avx512";
    }
    return "?";
}

bool available(Path p)
{
    return p == Path::sse2 || (kWideBuilt && processorHas(p));
}

Path widest()
{
    return available(Path::avx512) ? Path::avx512 : available(Path::avx2) ? Path::avx2 : Path::sse2;
}

std::int32_t instructionLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return __builtin_cpu_supports("avx512vl") ? 9 : 8;
    if (__builtin_cpu_supports("avx2")) return 7;
    if (__builtin_cpu_supports("avx")) return 6;
#endif
    return 5;
}

std::string processorName()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000004u) return "Unknown CPU";
    // Three leaves of 16 bytes fill 48; the 49th byte stays zero and ends the text.
    char brand[49] = {};
    for (unsigned k = 0; k < 3; ++k)
    {
        unsigned r[4] = {};
        __get_cpuid(0x80000002u + k, &r[0], &r[1], &r[2], &r[3]);
        std::memcpy(brand + 16 * k, r, 16);
    }
    const char* text = brand;
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
#else
    return "Unknown CPU";
#endif
}

Path choose(Path wanted)
{
    Path p = wanted;
    while (!available(p))
        p = static_cast<Path>(static_cast<int>(p) - 1);
    detail::chosen.store(p, std::memory_order_relaxed);
    return p;
}

} // namespace Simd
