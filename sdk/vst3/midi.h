#pragma once
// MIDI controllers as VST3 sees them.
//
// VST3 carries no MIDI controller events into the processor: a host translates incoming
// controllers into parameter changes, asking IMidiMapping which parameter stands for a
// controller on a channel. Controller numbers 0..127 are the MIDI ones; after-touch, pitch
// bend and the rest follow above 127.

#include "sdk/vst3/funknown.h"

namespace Steinberg
{
namespace Vst
{

enum ControllerNumbers
{
    kCtrlBankSelectMSB = 0,
    kCtrlModWheel = 1,
    kCtrlBreath = 2,
    kCtrlFoot = 4,
    kCtrlPortaTime = 5,
    kCtrlDataEntryMSB = 6,
    kCtrlVolume = 7,
    kCtrlBalance = 8,
    kCtrlPan = 10,
    kCtrlExpression = 11,
    kCtrlEffect1 = 12,
    kCtrlEffect2 = 13,
    kCtrlGPC1 = 16,
    kCtrlGPC2 = 17,
    kCtrlGPC3 = 18,
    kCtrlGPC4 = 19,
    kCtrlBankSelectLSB = 32,
    kCtrlDataEntryLSB = 38,
    kCtrlSustainOnOff = 64,
    kCtrlPortaOnOff = 65,
    kCtrlSustenutoOnOff = 66,
    kCtrlSoftPedalOnOff = 67,
    kCtrlLegatoFootSwOnOff = 68,
    kCtrlHold2OnOff = 69,
    kCtrlSoundVariation = 70,
    kCtrlFilterCutoff = 71,
    kCtrlReleaseTime = 72,
    kCtrlAttackTime = 73,
    kCtrlFilterResonance = 74,
    kCtrlDecayTime = 75,
    kCtrlVibratoRate = 76,
    kCtrlVibratoDepth = 77,
    kCtrlVibratoDelay = 78,
    kCtrlSoundCtrler10 = 79,
    kCtrlGPC5 = 80,
    kCtrlGPC6 = 81,
    kCtrlGPC7 = 82,
    kCtrlGPC8 = 83,
    kCtrlPortaControl = 84,
    kCtrlEff1Depth = 91,
    kCtrlEff2Depth = 92,
    kCtrlEff3Depth = 93,
    kCtrlEff4Depth = 94,
    kCtrlEff5Depth = 95,
    kCtrlDataIncrement = 96,
    kCtrlDataDecrement = 97,
    kCtrlNRPNSelectLSB = 98,
    kCtrlNRPNSelectMSB = 99,
    kCtrlRPNSelectLSB = 100,
    kCtrlRPNSelectMSB = 101,
    kCtrlAllSoundsOff = 120,
    kCtrlResetAllCtrlers = 121,
    kCtrlLocalCtrlOnOff = 122,
    kCtrlAllNotesOff = 123,
    kCtrlOmniModeOff = 124,
    kCtrlOmniModeOn = 125,
    kCtrlPolyModeOnOff = 126,
    kCtrlPolyModeOn = 127,
    kAfterTouch = 128,
    kPitchBend = 129,
    kCountCtrlNumber = 130,
    kCtrlProgramChange = 130,
    kCtrlPolyPressure = 131,
    kCtrlQuarterFrame = 132
};

class IMidiMapping : public FUnknown
{
public:
    // kResultTrue with id set when the controller maps to a parameter, kResultFalse otherwise.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID& id) = 0;

    SARVO_VST3_INTERFACE_ID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
};

} // namespace Vst
} // namespace Steinberg
