// A stand-in for the external tuning library: the entry points the tuning client binds
// by name, plus a few controls with which the tests play the tuning master.
#include <cmath>

namespace
{
bool gMaster = false;
bool gMultiChannel[16] = {};
double gGlobal[128];
double gChannel[16][128];
bool gChannelTable[16] = {};
int gClients = 0;

void fill(double* table, double cents)
{
    for (int n = 0; n < 128; ++n)
        table[n] = 440.0 * std::exp2((n - 69 + cents / 100.0) / 12.0);
}
} // namespace

extern "C"
{
    bool MTS_HasMaster()
    {
        return gMaster;
    }
    bool MTS_UseMultiChannelTuning(char channel)
    {
        return channel >= 0 && channel < 16 && gMultiChannel[static_cast<int>(channel)];
    }
    const double* MTS_GetTuningTable()
    {
        return gGlobal;
    }
    const double* MTS_GetMultiChannelTuningTable(char channel)
    {
        if (channel < 0 || channel >= 16 || !gChannelTable[static_cast<int>(channel)]) return nullptr;
        return gChannel[static_cast<int>(channel)];
    }
    void MTS_RegisterClient()
    {
        ++gClients;
    }
    void MTS_DeregisterClient()
    {
        --gClients;
    }

    // Test controls.
    void FakeMts_setMaster(bool connected, double globalCents)
    {
        gMaster = connected;
        fill(gGlobal, globalCents);
    }
    void FakeMts_setChannel(int channel, bool multiChannel, double cents)
    {
        gMultiChannel[channel] = multiChannel;
        gChannelTable[channel] = true;
        fill(gChannel[channel], cents);
    }
    int FakeMts_clients()
    {
        return gClients;
    }
}
