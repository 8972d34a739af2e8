/*
 * Throws instead of aborting, so a failed Eigen assertion unwinds through the caller's
 * destructors.
 */
#include "wavetable/WaveEigen.h"

#include <stdexcept>
#include <string>

namespace WaveAnalysis
{
void eigenAssertionFailed(const char* condition)
{
    throw std::runtime_error(std::string("Eigen assertion failed: ") + condition);
}
} // namespace WaveAnalysis
