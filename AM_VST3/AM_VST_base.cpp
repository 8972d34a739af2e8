/*
 * Renders one audio block: points the engine's process record at the host's channel buffers,
 * passes on the host's time and calls the engine's render. No samples are copied here; the record
 * holds the host's own pointers, laid out anew for each block in one of two ways picked by
 * surroundAware. beginBlock has to come before render, as it brings the block's transport and
 * length. A missing engine or record, or a block shorter than one sample, ends the call before any
 * of this.
 */
#include "AM_VST3/AM_VST_base.h"

#include <algorithm>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_HostIntake.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_RealtimeLog.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Only the first call of the process logs the pin layout.
bool gFirstCallLogged = false;
constexpr std::int32_t kPins = AM_ProcessRecord::kMaxChannels;
} // namespace

void AM_VST_base::processReplacing23941(float** inputs, float** outputs, std::int32_t sampleFrames) noexcept
try
{
    const AM_RealtimeLog::Scope realtime;
    ++callCount;
    if (!engine || sampleFrames < 1) return;
    AM_ProcessRecord* record = engine->getProcessRecord();
    if (!record) return;

    // The level is looked up when processLevelCheck asks for it, and on each block while render
    // mode 1 is in force, so that leaving that mode is noticed. Level 4 gives mode 1, levels 1 to
    // 3 give 0 and anything else gives -1.
    if (processLevelCheck != 0 || engine->getRenderMode() == 1)
    {
        const std::int32_t level = getCurrentProcessLevel();
        engine->setRenderMode(level == 4 ? 1 : level >= 1 && level <= 3 ? 0 : -1);
        processLevelCheck = 0;
    }

    const std::int32_t inPins = std::clamp(numInputPins, 0, kPins);
    const std::int32_t outPins = std::clamp(numOutputPins, 0, kPins);
    // The inner max keeps the divisor off zero and the outer one gives at least one bus: 4 pins at
    // 2 per bus make 2 buses, and 1 pin at 2 per bus still makes 1.
    const std::int32_t buses = noInputs ? 0 : std::max(1, inPins / std::max(1, maxChannelsPerBus));

    // The last block's pointers are cleared first, because the branches below fill only the
    // channels the host has now.
    for (std::int32_t i = 0; i < kPins; ++i)
    {
        record->inputs[i] = nullptr;
        record->sideChainInputs[i] = nullptr;
        record->outputs[i] = nullptr;
    }
    if (surroundAware)
    {
        if (!gFirstCallLogged)
        {
            AM_STD::logPrintf("SurroundAware! numInputBusses = %d", buses);
            AM_STD::logPrintf("plugOutput->numChannels = %d", outPins);
            if (buses == 0)
                AM_STD::logPrintf(
                    "ERROR?: SurroundAware but busses == 0? not sure we cover that case at the moment?");
            else
            {
                AM_STD::logPrintf("VST2ProcessReplacing(): numInputBusses = %d, numChannels = %d", buses,
                                  inPins);
                if (inPins == 4 && buses == 2) AM_STD::logPrintf("yo, stereo input + stereo sidechain");
                if (inPins == 2 && buses == 1)
                    AM_STD::logPrintf("hm, stereo input.. and nothing else.. thanks host.");
            }
        }
        if (buses > 0 && inputs)
        {
            // With 4 pins on 2 buses perBus is 2: pins 0 and 1 become the main input, pins 2 and 3
            // become side-chain channels 0 and 1.
            const std::int32_t perBus = inPins / buses;
            for (std::int32_t i = 0; i < kPins; ++i)
            {
                record->inputs[i] = i < perBus ? inputs[i] : nullptr;
                if (i >= perBus && i < inPins) record->sideChainInputs[i - perBus] = inputs[i];
            }
            // Two buses of one channel each: the main input and the side chain are both doubled
            // from mono to two channels.
            if (inPins == 2 && buses == 2)
            {
                record->inputs[1] = record->inputs[0];
                record->sideChainInputs[1] = record->sideChainInputs[0];
            }
        }
        for (std::int32_t i = 0; i < outPins && outputs; ++i)
            record->outputs[i] = outputs[i];
        if (outPins == 1) record->outputs[1] = record->outputs[0];
        gFirstCallLogged = true;
    }
    else
    {
        if (buses >= 1 && inputs && inPins >= 1)
        {
            record->inputs[0] = inputs[0];
            // A single pin feeds both sides. The side chain below needs a second bus and at least
            // four pins, otherwise its pointers stay null.
            record->inputs[1] = inPins >= 2 ? inputs[1] : inputs[0];
            if (buses > 1 && inPins >= 4 && inputs[2])
            {
                record->sideChainInputs[0] = inputs[2];
                record->sideChainInputs[1] = inputs[3];
            }
        }
        if (outputs && outPins >= 1)
        {
            record->outputs[0] = outputs[0];
            record->outputs[1] = outPins >= 2 ? outputs[1] : outputs[0];
        }
    }

    // Without time information the block plays stopped, at 120 in 4/4, from the start.
    AM_HostTransport transport;
    transport.flags = AM_HostTransport::kHasPlayState | AM_HostTransport::kHasTempo |
                      AM_HostTransport::kHasSignature | AM_HostTransport::kHasPosition;
    transport.tempo = 120.0;
    if (const AM_VST_TimeInfo* time = getTimeInfo(kTimeInfoMask))
    {
        transport.numerator = time->timeSigNumerator;
        transport.denominator = time->timeSigDenominator;
        transport.tempo = time->tempo;
        transport.quarters = time->ppqPos;
        transport.barStart = time->barStartPos;
        transport.playing = (time->flags & AM_VST_TimeInfo::kTransportPlaying) != 0;
        cycleActive = (time->flags & AM_VST_TimeInfo::kTransportCycleActive) != 0;
        cycleStartPos = time->cycleStartPos;
        cycleEndPos = time->cycleEndPos;
        if (time->flags & AM_VST_TimeInfo::kTransportChanged) engine->transportChanged = 1;
        samplePos = time->samplePos;
        ppqPos = time->ppqPos;
        tempo = time->tempo;
        barStartPos = time->barStartPos;
        timeSigNumerator = time->timeSigNumerator;
        timeSigDenominator = time->timeSigDenominator;
        samplesToNextClock = time->samplesToNextClock;
    }
    // The intake holds the one transport rule of every format: the reset on start, the
    // tempo and signature a host cannot mean.
    engine->getHostIntake().beginBlock(transport, sampleFrames);

    engine->render();
}
catch (...)
{
    // The function is noexcept, so an exception leaving it would end the process; it is logged
    // here and the block ends early.
    AM_Guarded::logCurrent("VST2 processReplacing");
}
