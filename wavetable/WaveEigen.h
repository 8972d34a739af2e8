#pragma once

// The one way into Eigen for the wave analysis.
//
// Eigen's assertions stay on in every build, release included: they are what stops a
// period boundary past the end of the signal, an empty vector or a block out of range
// from reading memory that is not there. A failed assertion leaves as a
// std::runtime_error "Eigen assertion failed: <condition>", which the analysis lets
// reach its caller and the wave import catches. The macro has to be in place before
// Eigen's first header is read, hence the check below.
#ifdef EIGEN_CORE_H
#error "Eigen was included before wavetable/WaveEigen.h; include this header instead"
#endif

namespace WaveAnalysis
{
[[noreturn]] void eigenAssertionFailed(const char* condition);
} // namespace WaveAnalysis

#define eigen_assert(x)                                                                                      \
    do                                                                                                       \
    {                                                                                                        \
        if (!static_cast<bool>(x)) ::WaveAnalysis::eigenAssertionFailed(#x);                                 \
    } while (false)

#include <Eigen/Core>
#include <Eigen/QR>

#include <cstdint>

namespace WaveAnalysis
{
using Vector = Eigen::VectorXd;
using ComplexVector = Eigen::VectorXcd;
using Matrix = Eigen::MatrixXd;
using IndexVector = Eigen::Matrix<std::uint64_t, Eigen::Dynamic, 1>;
} // namespace WaveAnalysis
