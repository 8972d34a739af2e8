#pragma once

#include <cstdint>
#include <string>

// The generic EQ view's 79 ports: their names and the one parameter kind each accepts.
namespace GenericEQPorts
{
constexpr std::int32_t kCount = 79;
constexpr std::int32_t kOutputGain = 24, kOutputGainMeter = 49, kMode = 50, kActions = 51, kDescription = 52,
                       kDescriptionChanged = 53, kFilterType = 54, kSelectedBand = 62, kPan = 63,
                       kStereoShift = 71;

// "Freq band1", "Gain band3 M", "Output Gain", "StereoFreqShift band8"; empty outside 0 .. 78.
std::string name(std::int32_t port);
// 1 for the edited values, 3 for the polled meter values, 0 for modes, actions, filter
// types and the selected band, 0xC04 for the description block; -1 outside 0 .. 78.
std::int32_t acceptedKind(std::int32_t port);

// The last "EQ Description Changed" value: a change after the first value asks for the
// held description to be applied again (logged).
class DescriptionCounter
{
public:
    // The value limited to 0 .. 1 and truncated; true when the description must be re-applied.
    bool update(float value, bool holdsDescription);
    std::int32_t value() const { return counter; }

private:
    std::int32_t counter = -1;
};
} // namespace GenericEQPorts
