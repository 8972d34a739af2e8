#pragma once
// A host-side extension some hosts query on the processor to show a gain-reduction meter.
//
// It is an ordinary VST3 interface: FUnknown's three slots, then one method returning the
// current reduction in decibels (0 or negative). Hosts that do not know it never ask.

#include "sdk/vst3/funknown.h"

namespace Presonus
{

class IGainReductionInfo : public Steinberg::FUnknown
{
public:
    virtual double getGainReductionValueInDb() = 0;

    SARVO_VST3_INTERFACE_ID(0x8E3C292C, 0x95924F9D, 0xB2590B1E, 0x100E4198);
};

} // namespace Presonus
