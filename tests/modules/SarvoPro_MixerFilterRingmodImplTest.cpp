/*
 * Checks a filter module from its tables inward to its sound. The look-up tests attach a plain
 * Data struct as the parameter block and compare records, cell addresses and name lists with
 * literal tables. The last two tests also give the module zeroed, 16-byte aligned state memory,
 * and they call update only after the memory, block, copy count and stride are set. The final one
 * compares process sample by sample with a voice driven directly on the same input. State memory
 * is the test's own and is freed after the module is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_MixerFilterRingmodImpl.h"

namespace
{

using Impl = SarvoPro_MixerFilterRingmodImpl;
using Data = SarvoPro_MixerFilterRingmod::Data;

// Splits the packed shortName array into its strings, which lie one after another, each ended by a
// zero byte. "FM1Dpt" with the alias "FM1" is read at position 0, then at 7, and the loop stops at
// 11 if a zero byte stands there. Each string must end inside the array, because the std::string
// constructor reads on until it finds a zero.
std::vector<std::string> shortNames(const AM_ParamInfo& p)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < sizeof p.shortName && p.shortName[pos] != '\0')
    {
        names.emplace_back(p.shortName + pos);
        pos += names.back().size() + 1;
        // Without the alias flag only the first string counts, whatever bytes follow it.
        if (!p.hasAlias) break;
    }
    return names;
}

// Returns a std::string so that EXPECT_EQ compares text instead of pointers. It does no range
// check, so the callers compare the list's count first.
std::string nameAt(const AM_Name32* list, int i)
{
    return list[i].c_str();
}

// The module keeps a raw pointer to this rig's own data, so a rig must stay where it was built: a
// moved one would still point into the old object. Declaring data first also makes it outlive the
// module on destruction.
struct ModuleRig
{
    Data data = SarvoPro_MixerFilterRingmod::defaultData();
    std::unique_ptr<Impl> module = std::make_unique<Impl>(nullptr);
    ModuleRig() { module->parameterBlock = reinterpret_cast<std::uint8_t*>(&data); }
};

TEST(MixerFilterModule, ParameterTableAndCells)
{
    ModuleRig rig;
    Impl& m = *rig.module;
    EXPECT_EQ(m.numParameters, 24);
    EXPECT_EQ(m.getParameterBlockSize(), static_cast<std::int32_t>(sizeof(Data)));
    // Valid indices run from 0 to 23, so 24 is the first one past the end; both look-ups answer
    // null there, and the record look-up does so for -1 too.
    EXPECT_EQ(m.getLocalParameterInfo(24), nullptr);
    EXPECT_EQ(m.getParameterPointer(24), nullptr);
    EXPECT_EQ(m.getLocalParameterInfo(-1), nullptr);

    struct Case
    {
        int index;
        const char* shortName;
        const char* alias;
        const char* longName;
        float minValue, maxValue, defaultValue;
        std::uint32_t flags;
        void* cell;
    };
    Data& d = rig.data;
    // A selection of records, each row giving the field of the rig's Data whose address the module
    // must return. A null alias means that exactly one short name is expected.
    const Case cases[] = {
        {0, "VCFMode", nullptr, "VCF Mode", 0, 4, 0, 0x4, &d.vcfMode},
        {1, "Cutoff", nullptr, "Cutoff", 30, 150, 150, 0xF, &d.cutoff},
        {3, "FM1Dpt", "FM1", "Mod 1 Depth", -120, 120, 0, 0xF, &d.fm1Depth},
        {4, "FM1src", nullptr, "Mod 1 Source", 0, 0, 0, 0x14, &d.fm1Source},
        {5, "FM2Dpt", "FM2", "Mod 2 Depth", -120, 120, 0, 0xF, &d.fm2Depth},
        {8, "FEnvSrc", nullptr, "Env Source", 0, 1, 1, 0x4, &d.envSource},
        {12, "FFMDpt", "FFMdpt", "FM Depth", 0, 100, 0, 0xF, &d.filterFmDepth},
        {13, "Stages", "Poles", "Stages", 0, 2, 0, 0x4, &d.stages},
        {14, "KeySrc", nullptr, "Key Source", 0, 0, 0, 0x20110, &d.keySource},
        {17, "kDC", nullptr, "kDC", -100, 100, 0, 0x1000103, &d.kDC},
        {20, "tanSc", nullptr, "tanhScale", -12, 12, 0, 0x1000103, &d.sinhScale},
        {21, "sinSc", nullptr, "sinhScale", -12, 12, 0, 0x1000103, &d.tanhScale},
        {22, "dmpBi", nullptr, "Dampbias", -1, 1, 0, 0x1000103, &d.dampBias},
        {23, "VCFBhv", "VCFStab", "Filter Behavior", 0, 1, 0, 0x4, &d.behavior},
    };
    for (const Case& c : cases)
    {
        const AM_ParamInfo* p = m.getLocalParameterInfo(c.index);
        // Fatal, unlike the EXPECT checks below, because the next lines dereference the record.
        ASSERT_NE(p, nullptr);
        const auto names = shortNames(*p);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0], c.shortName);
        if (c.alias)
        {
            // The count must be settled before names[1] is read; a missing alias would otherwise
            // index past the vector.
            ASSERT_EQ(names.size(), 2u) << c.shortName;
            EXPECT_EQ(names[1], c.alias);
        }
        else
        {
            EXPECT_EQ(names.size(), 1u) << c.shortName;
        }
        EXPECT_STREQ(p->longName, c.longName);
        EXPECT_EQ(p->minValue, c.minValue) << c.shortName;
        EXPECT_EQ(p->maxValue, c.maxValue) << c.shortName;
        EXPECT_EQ(p->defaultValue, c.defaultValue) << c.shortName;
        EXPECT_EQ(p->flags, c.flags) << c.shortName;
        // Compares addresses, not values, so two cells that happen to hold the same default cannot
        // be mistaken for each other.
        EXPECT_EQ(m.getParameterPointer(c.index), c.cell) << c.shortName;
    }
    // Every record's default is what a fresh block holds.
    for (int i = 0; i < 24; ++i)
    {
        const AM_ParamInfo* p = m.getLocalParameterInfo(i);
        const void* cell = m.getParameterPointer(i);
        // The record's kind decides how the cell's bytes are read. An integer 1 read as a float
        // would be about 1.4e-45 and never match a default of 1.
        const float stored = p->kindLow() == kParamKind_Int
                                 ? static_cast<float>(*static_cast<const std::int32_t*>(cell))
                                 : *static_cast<const float*>(cell);
        EXPECT_EQ(stored, p->defaultValue) << i;
    }
}

TEST(MixerFilterModule, ValueListsShowNamesAndRecordsKeepKeywords)
{
    ModuleRig rig;
    Impl& m = *rig.module;
    struct Case
    {
        int index;
        int shown;
        const char* firstShown;
        int keywords;
        const char* lastKeyword;
    };
    // Shown names and stored keywords are separate lists and may differ in length: parameter 0
    // shows 3 names but has 5 keywords, one for each value from 0 to its maximum of 4.
    const Case cases[] = {{0, 3, "LP/HP", 5, "TravAr3"},
                          {8, 2, "Envelope 1", 2, "env2"},
                          {11, 11, "Osc1", 11, "inFiltMixerNoFeedb"},
                          {13, 3, "1 Stage", 3, "thirtySix"},
                          {23, 2, "Stabilized", 2, "Anal"}};
    for (const Case& c : cases)
    {
        const AM_Name32* list = nullptr;
        ASSERT_EQ(m.getValueNames(c.index, &list), c.shown) << c.index;
        EXPECT_EQ(nameAt(list, 0), c.firstShown);
        const AM_ParamInfo* p = m.getLocalParameterInfo(c.index);
        ASSERT_NE(p->valueNames, nullptr);
        const AM_Name32* keys = nullptr;
        ASSERT_EQ(p->valueNames(c.index, &keys), c.keywords);
        EXPECT_EQ(nameAt(keys, c.keywords - 1), c.lastKeyword);
    }
    const AM_Name32* list = nullptr;
    EXPECT_EQ(m.getValueNames(11, &list), 11);
    EXPECT_EQ(nameAt(list, 10), "Mixer-Feedback");
    // A parameter without names (1, the cutoff) and an index outside the table (30) both report a
    // count of 0, and the list is not read after either.
    EXPECT_EQ(m.getValueNames(1, &list), 0);
    EXPECT_EQ(m.getValueNames(30, &list), 0);
}

TEST(MixerFilterModule, ChildRecordsAndTheirCells)
{
    ModuleRig rig;
    Impl& m = *rig.module;
    Data& d = rig.data;
    const AM_ParamInfo* mix = Impl::mixerParameters();
    const char* mixNames[6][2] = {{"Osc1", "osc1"},   {"Osc2", "osc2"},   {"OscSub", "oscSub"},
                                  {"Noise", nullptr}, {"Ringm", nullptr}, {"Feedb", nullptr}};
    void* mixCells[6] = {&d.osc1Gain,  &d.osc2Gain,    &d.subOscGain,
                         &d.noiseGain, &d.ringmodGain, &d.feedbackGain};
    for (int i = 0; i < 6; ++i)
    {
        const auto names = shortNames(mix[i]);
        EXPECT_EQ(names[0], mixNames[i][0]);
        // A null second entry in mixNames stands for a record without an alias, so only one name
        // may come back.
        EXPECT_EQ(names.size(), mixNames[i][1] ? 2u : 1u);
        EXPECT_EQ(mix[i].minValue, -100.0f);
        EXPECT_EQ(mix[i].maxValue, 25.0f);
        // The first mixer record carries the bits 0xE0000 on top of the 0xF that all six share.
        EXPECT_EQ(mix[i].flags, i == 0 ? 0xE000Fu : 0xFu);
        EXPECT_EQ(m.getChildParameterPointer(Impl::kChildMixer, i), mixCells[i]);
    }
    EXPECT_EQ(m.getChildParameterPointer(Impl::kChildMixer, 6), nullptr);

    const AM_ParamInfo* ring = Impl::ringParameters();
    void* ringCells[4] = {&d.ringModMode, &d.ringModIn1, &d.ringModIn2, &d.ringModDrive};
    const float defaults[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m.getChildParameterPointer(Impl::kChildRing, i), ringCells[i]);
        EXPECT_EQ(ring[i].defaultValue, defaults[i]);
    }
    EXPECT_EQ(m.getChildParameterPointer(Impl::kChildRing, 4), nullptr);
    const AM_Name32* list = nullptr;
    // The counts follow the record index: 2 modes, 6 first inputs, 3 second inputs, and none for
    // the drive, which has no named values.
    EXPECT_EQ(Impl::ringValueNames(0, &list), 2);
    EXPECT_EQ(nameAt(list, 1), "Analog");
    EXPECT_EQ(Impl::ringValueNames(1, &list), 6);
    EXPECT_EQ(nameAt(list, 5), "VCF");
    EXPECT_EQ(Impl::ringValueNames(2, &list), 3);
    EXPECT_EQ(Impl::ringValueNames(3, &list), 0);
    const AM_Name32* keys = nullptr;
    EXPECT_EQ(ring[1].valueNames(1, &keys), 6);
    EXPECT_EQ(nameAt(keys, 5), "in1VCF");
}

// A module that only offers modulation sources, for the envelope look-up.
class SourceModule : public AM_AudioObject
{
public:
    SourceModule(const char* n, int first) : AM_AudioObject(nullptr, n)
    {
        // Announces a single source under the given number. The test passes 3, 7 and 5, so a
        // look-up that took the numbers from the tree would show up as a non-zero envelopeSource.
        numModSources = 1;
        firstModSource = first;
    }
    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
};

TEST(MixerFilterModule, TakesTheEnvelopesOnlyFromTheEngineAndBuildsItsVoices)
{
    auto* root = new SourceModule("LFO1: LFO1", 3);
    root->add(new SourceModule("ENV2: Envelope 2", 7));
    root->add(new SourceModule("ENV1: Envelope 1", 5));
    auto* filter = new Impl(nullptr);
    root->add(filter);

    // One voice copy in aligned state memory, as the circuit would place it.
    const std::size_t size = (static_cast<std::size_t>(filter->getStateSize()) + 15) & ~std::size_t{15};
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up above:
    // 100 bytes would become 115 & ~15 = 112.
    void* memory = std::aligned_alloc(16, size);
    std::memset(memory, 0, size);
    Data data = SarvoPro_MixerFilterRingmod::defaultData();
    filter->stateMemory = static_cast<std::uint8_t*>(memory);
    filter->parameterBlock = reinterpret_cast<std::uint8_t*>(&data);
    filter->copyCount = 1;
    filter->copyStride = static_cast<std::int32_t>(size);
    // Needs the four fields above in place, since the voice is built in stateMemory; afterwards
    // one constructed voice is reported.
    filter->update();
    // The tree offers both envelopes, but the numbering is the engine's source table's
    // (the product engine's test checks the indices); without an engine there is none.
    EXPECT_EQ(filter->envelopeSource[0], 0);
    EXPECT_EQ(filter->envelopeSource[1], 0);
    ASSERT_EQ(filter->getConstructedVoices(), 1);
    auto* voice = dynamic_cast<SarvoPro_MixerFilterRingmodVoice*>(filter->voiceAt(0));
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->jump, 1);
    // Still zero because nothing has been rendered: update alone does not give the voice a sample
    // rate.
    EXPECT_EQ(voice->filterRate, 0.0f);
    EXPECT_NE(filter->getFlags() & kAM_GateChainMember, 0u);

    float detune = 0.0f;
    filter->setDetuneSource(&detune);
    EXPECT_EQ(filter->detuneSource, &detune);
    // Only root is deleted here, the filter having been added to it, and this comes before the
    // free because the voice lives in that memory.
    delete root;
    std::free(memory);
}

// The circuit's road: the module's process reaches the voice, which reads its channels
// from the slice buffers at the entry's offsets and its parameters from the entry.
TEST(MixerFilterModule, RendersThroughTheCircuitEntry)
{
    auto module = std::make_unique<Impl>(nullptr);
    const std::size_t size = (static_cast<std::size_t>(module->getStateSize()) + 15) & ~std::size_t{15};
    void* memory = std::aligned_alloc(16, size);
    std::memset(memory, 0, size);
    Data data = SarvoPro_MixerFilterRingmod::defaultData();
    data.cutoff = 100.0f;
    data.res = 40.0f;
    module->stateMemory = static_cast<std::uint8_t*>(memory);
    module->parameterBlock = reinterpret_cast<std::uint8_t*>(&data);
    module->copyCount = 1;
    module->copyStride = static_cast<std::int32_t>(size);
    module->update();

    // Eight channels of 64 samples. The entry's offsets count channels, so inputs 2 to 5 start at
    // sample 128 and output 6 at sample 384.
    alignas(16) static float scratch[8 * 64];
    alignas(16) static float rows[6 * 16];
    std::memset(scratch, 0, sizeof scratch);
    std::memset(rows, 0, sizeof rows);
    AM_ProcessRecord record{};
    record.sampleRate = 48000.0f;
    record.scratch = scratch;
    record.modSourceBuffer = rows;
    record.modSourceValueCount = 6;
    CircuitModule entry{};
    entry.state = memory;
    entry.parameters = &data;
    entry.module = module.get();
    entry.inputOffset = 2;
    entry.outputOffset = 6;
    entry.runChannels = 4;

    // A second voice outside the module, fed the same Data and input, supplies the expected
    // output.
    SarvoPro_MixerFilterRingmodVoice reference;
    reference.firstRun();
    float in[4][64], out[64];
    SarvoPro_MixerFilterRingmodSlice io;
    for (int c = 0; c < 4; ++c)
        io.input[c] = in[c];
    io.output = out;
    io.modulation = rows;
    io.numModSources = 6;
    io.sampleRate = 48000.0f;
    // Several slices in a row also test the state carried from one to the next. The sine's
    // argument runs on across them: slice 1 starts at sample 64.
    for (int slice = 0; slice < 3; ++slice)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 64; ++i)
                in[c][i] = scratch[(2 + c) * 64 + i] = std::sin(0.01f * (c + 1) * (slice * 64 + i));
        // Four sub-blocks of 16 samples fill the 64-sample slice. Both values are passed by
        // address, so they are set afresh for each slice.
        std::int32_t start = 0, length = 4;
        module->process(&start, &length, &entry, &record);
        reference.render(data, 0, 4, io);
        // Exact equality, with no tolerance, because both paths should run the same voice
        // arithmetic.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(scratch[6 * 64 + i], out[i]) << slice << " " << i;
    }
    // Keeps the comparison from passing on two silent outputs.
    EXPECT_NE(out[63], 0.0f);
    // Destroys the module by hand, since the unique_ptr would otherwise do so at the end of the
    // scope, after the memory holding its voice was freed.
    module.reset();
    std::free(memory);
}

} // namespace
