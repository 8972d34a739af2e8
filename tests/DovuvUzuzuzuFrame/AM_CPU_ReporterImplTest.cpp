/*
 * Sets the timing figures of three gain modules by hand in a small circuit and checks what
 * updateReport() makes of them: sorted text lines, meters, peaks and suggestions. ReporterRig
 * wires the modules, the reporter and a test engine that records which parameters were reported,
 * so the tests can check both the values and the notifications. Parameter 0 decides whether
 * updateReport() does any work, and report() is where the result is read. The last test is a
 * single sequence in which each call starts from the state the previous one left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AM_CircuitTestRig.h"
#include "DovuvUzuzuzuFrame/AM_CPU_ReporterImpl.h"
#include "DovuvUzuzuzuFrame/AM_StopWatch.h"

namespace
{
// Hands out whatever text the test stored in hint. Null, the start value, contributes no
// suggestion.
class HintModule : public AM_GainTestModule
{
public:
    using AM_GainTestModule::AM_GainTestModule;
    const char* getCpuReportText() override { return hint; }
    const char* hint = nullptr;
};

struct ReporterRig
{
    ReporterRig()
    {
        // The casts give the braced list one element type; without them the loop could not deduce
        // a type from pointers to different classes.
        for (AM_AudioObject* m :
             {static_cast<AM_AudioObject*>(reporter), static_cast<AM_AudioObject*>(busy),
              static_cast<AM_AudioObject*>(stale), static_cast<AM_AudioObject*>(perVoice)})
            main.add(m);
        busy->addFlags(kAM_MultiInstance);
        stale->addFlags(kAM_MultiInstance);
        perVoice->addFlags(kAM_GatedByModulation);
        engine.layout(main);
        reporter->setParameterOffset(100);
        // The timed positions below count back from this value: 4990 is 10 sub-blocks old, 4950 is
        // 50 and 4800 is 200. The stale module has the highest load, 20, so it would head the list
        // if its age did not exclude it.
        engine.record.subBlockCount = 5000;
        engine.record.vectorExtension = 7;

        busy->timedPosition = 4990;
        busy->averageLoad = 5.0f;
        busy->peakLoad = 8.0f;
        stale->timedPosition = 4800; // more than 100 sub-blocks back
        stale->averageLoad = 20.0f;
        perVoice->timedPosition = 4950;
        perVoice->averageLoad = 1.0f;
        perVoice->peakLoad = 2.0f;
        // The expected figures use the voice counter's 3 and not these 16 copies: load 1 x 3 = 3,
        // peak 2 x 3 = 6.
        perVoice->copyCount = 16;
        reporter->setVoiceCounter([](void*) { return 3; }, nullptr);
    }
    void setStatus(std::int32_t v) { *static_cast<std::int32_t*>(reporter->getParameterPointer(0)) = v; }
    // The engine stores indices with the offset of 100 included, so local parameter 11 is looked
    // up as 111.
    bool reported(std::int32_t local) const
    {
        return std::count(engine.reported.begin(), engine.reported.end(), 100 + local) > 0;
    }
    // Returns a std::string so that comparing with a literal compares the text and not two
    // pointers.
    std::string line(std::int32_t i) const { return reporter->report().moduleLines[i]; }

    // Members are built in this order, and the circuit and modules take the engine's address, so
    // the engine has to stay first.
    AM_CircuitTestEngine engine;
    AM_CircuitObject main{&engine, "main: Main Output", 2, 0};
    AM_CPU_ReporterImpl* reporter = new AM_CPU_ReporterImpl(&engine);
    HintModule* busy = new HintModule(&engine, "VCF: Filter");
    AM_GainTestModule* stale = new AM_GainTestModule(&engine, "DLY: Delay");
    AM_GainTestModule* perVoice = new AM_GainTestModule(&engine, "VCO: Oscillator");
};
} // namespace

TEST(AM_CPU_ReporterImpl, ParameterTableAndStartTexts)
{
    ReporterRig rig;
    AM_CPU_ReporterImpl& r = *rig.reporter;
    EXPECT_EQ(r.numParameters, 41);
    struct Row
    {
        std::int32_t index;
        const char* shortName;
        std::uint32_t kind;
        float maxValue;
        std::uint32_t flags;
    };
    const Row rows[] = {{0, "Status", kParamKind_Int, 1.0f, 0x8080},
                        {5, "Meter4", kParamKind_Meter, 100.0f, 0x8000},
                        {11, "Module0", kParamKind_Text, 64.0f, 0x8008000},
                        {22, "CPU tot", kParamKind_Meter, 100.0f, 0x8000},
                        {28, "Suggest", kParamKind_Text, 512.0f, 0x8008000},
                        {38, "Peak9", kParamKind_Meter, 100.0f, 0x8000},
                        {40, "PkFact", kParamKind_Int, 1.0f, 0x1008100}};
    for (const Row& row : rows)
    {
        const AM_ParamInfo* info = r.getLocalParameterInfo(row.index);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->shortName, row.shortName);
        EXPECT_EQ(info->kind, row.kind);
        EXPECT_EQ(info->maxValue, row.maxValue);
        EXPECT_EQ(info->flags, row.flags);
    }
    EXPECT_EQ(r.getLocalParameterInfo(41), nullptr);
    EXPECT_EQ(r.getParameterPointer(11), r.report().moduleLines[0]);
    EXPECT_EQ(r.getParameterPointer(0), r.getParameterBlock());
    // The voice object is 48 bytes on x86-64 and 28 on 32-bit x86 (its pointers take 4).
    EXPECT_EQ(r.getStateSize(), (sizeof(void*) == 8 ? 48 : 28) + 4033);
    EXPECT_STREQ(r.report().moduleLines[3], "-");
    EXPECT_STREQ(r.report().suggestionsText, "Run Module Performance Test for suggestions.");
    // rfind(prefix, 0) == 0 means "starts with"; what follows the prefix depends on the machine
    // running the test.
    EXPECT_EQ(std::string(r.report().cpuMakeText).rfind("Machine: ", 0), 0u);
    EXPECT_EQ(std::string(r.report().coresText).rfind("Cores: ", 0), 0u);
    EXPECT_GE(r.machine().physicalCores, 1);
    EXPECT_FALSE(r.machine().cpuName.empty());

    char longName[60];
    // Filling with 'x' proves that the zero found in the last byte was written by copyLongName().
    // The 22-character name is cut to 17.
    std::fill_n(longName, 60, 'x');
    AM_CPU_ReporterImpl::copyLongName(longName, "Oscillator Section Two");
    EXPECT_EQ(std::string(longName), "Oscillator Sectio");
    EXPECT_EQ(longName[59], '\0');
}

TEST(AM_CPU_ReporterImpl, IdleWhileStatusIsOff)
{
    ReporterRig rig;
    EXPECT_EQ(rig.reporter->updateReport(), 2);
    EXPECT_TRUE(rig.engine.reported.empty());
    EXPECT_EQ(rig.line(0), "-");
    EXPECT_EQ(rig.busy->timingEnabled, 0);
}

TEST(AM_CPU_ReporterImpl, ListsTheBusiestRecentModules)
{
    ReporterRig rig;
    rig.busy->hint = "Use fewer filter stages. ";
    AM_StopWatch watch;
    watch.measure(0, 64, 48000.0);
    watch.measure(1, 64, 48000.0);
    rig.reporter->setStopWatch(&watch);
    rig.setStatus(1);
    EXPECT_EQ(rig.reporter->updateReport(), 2);

    const AM_CPU_ReporterImpl::Report& r = rig.reporter->report();
    EXPECT_EQ(rig.busy->timingEnabled, 1);
    EXPECT_EQ(rig.main.timingEnabled, 1);
    // Order follows the total share, 5 before 1 x 3 = 3. The line shows the load of one voice,
    // while the meter holds the product.
    EXPECT_EQ(rig.line(0), "Filter: ~5.000000%");
    EXPECT_EQ(rig.line(1), "Oscillator: ~1.000000% x 3 voices");
    for (std::int32_t i = 2; i < 9; ++i)
    {
        EXPECT_EQ(rig.line(i), "n/a") << i;
        EXPECT_EQ(r.meters[i], 0.0f);
    }
    EXPECT_EQ(r.meters[0], 5.0f);
    EXPECT_EQ(r.meters[1], 3.0f);
    EXPECT_EQ(r.peaks[1], 6.0f);
    // The tenth line adds up the listed modules, 5 + 3 = 8 with peaks 8 + 6 = 14; the stale
    // module's 20 is left out.
    EXPECT_EQ(rig.line(9), "CPU Total: ~8.000000%");
    EXPECT_EQ(r.meters[9], 8.0f);
    EXPECT_EQ(r.peaks[9], 14.0f);
    EXPECT_EQ(r.voiceCount, 3.0f);
    // The measured load differs from run to run, so it is compared with the stop watch and not
    // with a fixed number.
    EXPECT_FLOAT_EQ(r.cpuTotal, static_cast<float>(watch.getLastLoad()));
    EXPECT_STREQ(r.sampleRateText, "SampleRate: 48000");
    EXPECT_STREQ(r.featuresText, "Instruction Set: 7");
    EXPECT_STREQ(r.suggestionsText, "Use fewer filter stages. ");
    for (std::int32_t p : {11, 12, 19, 20, 26, 27, 28})
        EXPECT_TRUE(rig.reported(p)) << p;

    // Nothing changed: nothing is reported again.
    rig.engine.reported.clear();
    rig.reporter->updateReport();
    EXPECT_TRUE(rig.engine.reported.empty());

    // A high rate asks for a lower one; no suggestion at all reads "None available.".
    rig.engine.sampleRate = 96000.0f;
    rig.reporter->updateReport();
    EXPECT_STREQ(r.suggestionsText, "Use fewer filter stages. Reduce Samplerate. ");
    rig.busy->hint = nullptr;
    rig.engine.sampleRate = 44100.0f;
    rig.reporter->updateReport();
    EXPECT_STREQ(r.suggestionsText, "None available.");

    // Peaks off.
    *static_cast<std::int32_t*>(rig.reporter->getParameterPointer(39)) = 0;
    // The answer follows parameters 39 and 40: 2 with both at their start values, 0 with 39 off, 1
    // with only 40 off.
    EXPECT_EQ(rig.reporter->updateReport(), 0);
    EXPECT_EQ(r.peaks[0], 0.0f);
    EXPECT_EQ(r.peaks[9], 0.0f);
    *static_cast<std::int32_t*>(rig.reporter->getParameterPointer(39)) = 1;
    *static_cast<std::int32_t*>(rig.reporter->getParameterPointer(40)) = 0;
    EXPECT_EQ(rig.reporter->updateReport(), 1);

    // Off again: timing stops and the texts stay.
    rig.setStatus(0);
    rig.reporter->updateReport();
    EXPECT_EQ(rig.busy->timingEnabled, 0);
    EXPECT_EQ(rig.line(0), "Filter: ~5.000000%");
}
