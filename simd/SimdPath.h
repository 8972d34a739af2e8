#pragma once

// Which register width the engine's kernels run on, for the whole process. Every kernel
// with a wider form asks here, and only here; lower code that takes the choice as an
// argument is handed what this says.
//
// Three things are kept apart:
//  - what the processor has (CPUID, once, through the compiler's run-time probe; the probe
//    also checks that the operating system saves the wider registers);
//  - what this build carries (the per-width translation units are compiled on x86-64 only);
//  - what the process chose: at start-up the widest path the first two allow, or the one
//    SARVO_SIMD names in the environment ("sse2", "avx2" or "avx512"; a path the processor
//    lacks falls back to the widest it has). Tests and benchmarks choose with choose() or,
//    scoped, with ForcedPath.
// Every path gives the same bits (see Simd.h): the choice changes speed, never sound. It is
// read with relaxed loads on the audio thread; choose it while nothing renders.

#include <atomic>
#include <cstdint>
#include <string>

namespace Simd
{

// Whether this build carries the per-width translation units (they are compiled on x86 only;
// see the CMakeLists of the folders that hold them).
#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool kWideBuilt = true;
#else
inline constexpr bool kWideBuilt = false;
#endif

enum class Path : std::uint8_t
{
    sse2,   // four floats a register, the x86-64 baseline
    avx2,   // eight floats; AVX2 with fused multiply-adds
    avx512, // sixteen floats; AVX-512F, used only beside the AVX2 path
};

// The name SARVO_SIMD takes for the path ("sse2", "avx2", "avx512").
const char* name(Path p);

// Whether this build carries the per-width kernels of p and the processor runs them.
bool available(Path p);
// The widest available path.
Path widest();

// The processor's level on the scale the engine's process record logs: 5 SSE2, 6 AVX,
// 7 AVX2, 8 AVX-512F, 9 AVX-512F with VL.
std::int32_t instructionLevel();

namespace detail
{
extern std::atomic<Path> chosen;
}

// The process's path.
inline Path path()
{
    return detail::chosen.load(std::memory_order_relaxed);
}
inline bool avx2InUse()
{
    return path() >= Path::avx2;
}
inline bool avx512InUse()
{
    return path() == Path::avx512;
}

// The processor's brand text (CPUID's), leading blanks trimmed; "Unknown CPU" where the
// processor does not give one.
std::string processorName();

// Makes wanted the process's path, or the widest available one below it; returns the path
// now in use.
Path choose(Path wanted);

// For tests and benchmarks that set the SSE2 registers against the wide ones: the widest
// available path (wide) or SSE2. Returns whether a wide path is now in use.
inline bool chooseWide(bool wide)
{
    return choose(wide ? widest() : Path::sse2) != Path::sse2;
}

// A path for one scope (a test case, a benchmark run), the previous one restored after it.
// A test that compares paths asks ran() and skips where its path cannot run here, so it
// never compares a path with itself.
class ForcedPath
{
public:
    explicit ForcedPath(Path wanted) : previous(path()), wantedPath(wanted), now(choose(wanted)) {}
    ~ForcedPath() { choose(previous); }
    ForcedPath(const ForcedPath&) = delete;
    ForcedPath& operator=(const ForcedPath&) = delete;

    bool ran() const { return now == wantedPath; }
    Path inUse() const { return now; }
    // Switches this scope to another path; false where it cannot run here.
    bool to(Path wanted)
    {
        wantedPath = wanted;
        now = choose(wanted);
        return ran();
    }

private:
    Path previous;
    Path wantedPath;
    Path now;
};

} // namespace Simd
