/*
 * Maps port numbers to names and accepted parameter kinds by range, and detects changes of a flag
 * value that call for a description to be applied again. The ranges here and the constants of the
 * header describe the same numbering, so they must change together.
 */
#include "AM_View/Controls/eq/AM_GenericEQ_Ports.h"

#include <algorithm>

#include "ObjectLibrary/AM_STD_Log.h"

namespace GenericEQPorts
{
namespace
{
std::string bandPort(const char* base, std::int32_t band, bool meter)
{
    return std::string(base) + " band" + std::to_string(band + 1) + (meter ? " M" : "");
}
} // namespace

std::string name(std::int32_t port)
{
    static const char* const kValueBases[3] = {"Freq", "Gain", "Q"};
    // Ports come in blocks of eight bands: 17 / 8 = 2 picks "Q" and 17 % 8 = 1 gives "Q band2".
    if (port >= 0 && port < 24) return bandPort(kValueBases[port / 8], port % 8, false);
    if (port == kOutputGain) return "Output Gain";
    if (port >= 25 && port < 49) return bandPort(kValueBases[(port - 25) / 8], (port - 25) % 8, true);
    if (port == kOutputGainMeter) return "Output Gain M";
    if (port == kMode) return "EQ Mode";
    if (port == kActions) return "EQ Actions";
    if (port == kDescription) return "EQ Description";
    if (port == kDescriptionChanged) return "EQ Description Changed";
    if (port >= kFilterType && port < kSelectedBand)
        return bandPort("Filter Type", port - kFilterType, false);
    if (port == kSelectedBand) return "Selected Band";
    if (port >= kPan && port < kStereoShift) return bandPort("Pan", port - kPan, false);
    if (port >= kStereoShift && port < kCount) return bandPort("StereoFreqShift", port - kStereoShift, false);
    return {};
}

std::int32_t acceptedKind(std::int32_t port)
{
    if (port < 0 || port >= kCount) return -1;
    // The order of the tests matters: after this line only 25 .. 62 remain, so the next test needs
    // no lower bound.
    if (port <= kOutputGain || port >= kPan) return 1;
    if (port <= kOutputGainMeter) return 3;
    if (port == kDescription) return 0xC04;
    return 0;
}

bool DescriptionCounter::update(float value, bool holdsDescription)
{
    // Everything below 1 truncates to 0, so 0.4 after 0 is no change.
    const std::int32_t v = static_cast<std::int32_t>(std::clamp(value, 0.0f, 1.0f));
    if (v == counter) return false;
    const bool reapply = counter != -1 && holdsDescription;
    if (reapply) AM_STD::logPrintf("EqDescription changed, reinitializing!");
    // Stored even when no description is held, so a later equal value does not ask for one.
    counter = v;
    return reapply;
}
} // namespace GenericEQPorts
