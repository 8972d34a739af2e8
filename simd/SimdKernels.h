#pragma once

// A module's kernels for each register path, chosen in one place. A module gathers the
// functions of one width in a small struct of pointers (or flags), one struct per width it
// builds, and keeps them in a Kernels table:
//
//     struct Passes { void (*down)(State&, float*, int); };
//     constexpr Simd::Kernels<Passes> kPasses{Passes{&downSse2}, [] { return Passes{&downAvx2}; }};
//
// A width the module has no kernels of takes the next narrower one's (a table of two widths
// runs its AVX2 entry on the AVX-512 path too). The wide entries are made by functions called
// only where this build carries the per-width translation units (kWideBuilt), so a build
// without them never names their symbols. A module reads the process's entry once where a
// piece of work starts (a render, a slice, a pass: inUse(), one relaxed load) and calls its
// kernels from it, so a test or benchmark that sets the paths against each other chooses the
// path with Simd::ForcedPath (or Simd::choose) between renders, or reads an entry by its path
// (operator[]).
#include "simd/SimdPath.h"

namespace Simd
{

template <class K>
class Kernels
{
public:
    // The SSE2 entry alone: every path runs it.
    constexpr explicit Kernels(K sse2) : byPath{sse2, sse2, sse2} {}
    // SSE2 and AVX2 entries; AVX-512 runs the AVX2 one.
    template <class MakeAvx2>
    constexpr Kernels(K sse2, MakeAvx2 avx2) : byPath{sse2, wide(sse2, avx2), wide(sse2, avx2)}
    {
    }
    template <class MakeAvx2, class MakeAvx512>
    constexpr Kernels(K sse2, MakeAvx2 avx2, MakeAvx512 avx512)
        : byPath{sse2, wide(sse2, avx2), wide(sse2, avx512)}
    {
    }

    constexpr const K& operator[](Path p) const { return byPath[static_cast<int>(p)]; }
    // The entry of the process's path.
    const K& inUse() const { return (*this)[path()]; }

private:
    template <class Make>
    static constexpr K wide(K narrow, Make make)
    {
        if constexpr (kWideBuilt)
            return make();
        else
            return narrow;
    }

    K byPath[3];
};

} // namespace Simd
