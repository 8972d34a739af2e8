// What the first modulation matrix needs of the engine to bake the current modulation
// of a source into its targets: parameter look-ups, the controls' polarity and their reset.

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"

std::int32_t AM_AudioMan::findMidiModuleParameter(const char* shortName)
{
    const AM_ParamInfo* info = shortName ? findParameterQuiet("MIDI", shortName) : nullptr;
    return info ? info->ParamID : -1;
}

std::int32_t AM_AudioMan::findModuleParameter(std::int32_t moduleIndex, const char* shortName)
{
    const AM_ParamInfo* info = shortName ? findInModule(moduleIndex, shortName) : nullptr;
    return info ? info->ParamID : -1;
}

bool AM_AudioMan::isControlBipolar(std::int32_t control)
{
    return paraMan && control >= 0 && control < 4 && ((paraMan->bipolarMask >> control) & 1u) != 0;
}

bool AM_AudioMan::sendControlEvent(std::int32_t type)
{
    // A baked control starts again from rest: the main circuit's source follows the event.
    if (!eventSink) return false;
    queueMidiEvent(type, 0, 0.0f, 0.0f, 0);
    return true;
}
