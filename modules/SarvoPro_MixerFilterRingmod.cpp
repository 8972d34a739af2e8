/*
 * Builds default settings: a value-initialised Data with five fields then set explicitly.
 */
#include "modules/SarvoPro_MixerFilterRingmod.h"

SarvoPro_MixerFilterRingmod::Data SarvoPro_MixerFilterRingmod::defaultData()
{
    Data d{};
    d.vcfMode = kModeLpHp;
    d.cutoff = 150.0f;
    d.envSource = 1;
    d.ringModMode = 1;
    d.ringModIn2 = 1;
    return d;
}
