// The effect kernels as the main circuit calls them: module entry, sub-block range and the
// engine's process record, reading one stereo pair of the slice buffers and writing another.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "SarvoPro_DelayTestRig.h"
#include "modules/Lumen_Chorus.h"
#include "modules/SarvoPro_Lumen_Plate.h"
#include "modules/SarvoPro_Tessel_Delay.h"

namespace
{
// Renders `in` through the module's kernel in slices of sub-blocks 1..3 of the slice
// buffers, input pair on channels 0/1 and output pair on channels 2/3.
template <class Module>
void renderThroughKernel(EffectRig<Module>& rig, const Stereo& inL, const Stereo& inR, Stereo& outL,
                         Stereo& outR)
{
    auto record = std::make_unique<AM_ProcessRecord>();
    // The record starts all zero, so a field not set below reaches the kernel as zero.
    std::memset(record.get(), 0, sizeof(AM_ProcessRecord));
    // Four channels of 64 floats laid end to end: channel 0 starts at float 0, channel 1 at 64,
    // channel 2 at 128 and channel 3 at 192.
    std::vector<float> slices(64 * 4, 0.0f);
    record->sampleRate = rig.sampleRate;
    record->tempo = rig.tempo;
    record->scratch = slices.data();
    CircuitModule entry{};
    entry.module = rig.module.get();
    entry.state = rig.module->stateAt(0);
    entry.parameters = rig.module->parameterBlock;
    entry.inputOffset = 0;
    entry.outputOffset = 2;
    outL.assign(inL.size(), 0.0f);
    outR.assign(inR.size(), 0.0f);
    // Only whole steps of 48 samples are rendered; a shorter tail would stay zero in the outputs.
    for (std::size_t pos = 0; pos + 48 <= inL.size(); pos += 48)
    {
        std::memcpy(slices.data() + 16, inL.data() + pos, 48 * sizeof(float));
        std::memcpy(slices.data() + 64 + 16, inR.data() + pos, 48 * sizeof(float));
        // Both count sub-blocks of 16 samples: start 1 skips the first 16 floats of each channel,
        // and length 3 covers the 48 after them, hence the + 16 in the copies.
        std::int32_t start = 1, length = 3;
        AM_ProcessKernel kernel = rig.module->getProcessFunction(record.get());
        kernel(&start, &length, &entry, record.get());
        std::memcpy(outL.data() + pos, slices.data() + 128 + 16, 48 * sizeof(float));
        std::memcpy(outR.data() + pos, slices.data() + 192 + 16, 48 * sizeof(float));
    }
}

// Repeatable noise in [-0.5, 0.5): the top 24 bits of the seed fit a float exactly. Seed 1 steps
// to 1015568748, which shifts to 3967065 and gives about -0.2635.
Stereo noise(std::size_t length, std::uint32_t seed)
{
    Stereo x(length);
    for (float& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    return x;
}

// Two rigs get the same settings and input, one driven through the kernel and one through
// `direct`. State carries over between slices, so both advance 48 samples per call.
template <class Module, class Direct>
void expectKernelMatches(const char* name, Direct direct, void (*configure)(EffectRig<Module>&))
{
    EffectRig<Module> viaKernel(name), viaSlice(name);
    viaKernel.tempo = viaSlice.tempo = 97.0;
    configure(viaKernel);
    configure(viaSlice);
    const std::size_t length = 48 * 2000;
    const Stereo inL = noise(length, 1), inR = noise(length, 2);
    Stereo kL, kR, sL, sR;
    renderThroughKernel(viaKernel, inL, inR, kL, kR);
    // This path works in place on one buffer pair, while the kernel path reads one pair and writes
    // another.
    viaSlice.render(
        inL, inR, sL, sR,
        [&](std::int32_t blocks, const SarvoPro_EffectSlice& io) { direct(viaSlice, blocks, io); }, 48);
    for (std::size_t i = 0; i < length; ++i)
    {
        // Equality is exact, with no tolerance, and the first differing sample ends the
        // comparison.
        ASSERT_EQ(kL[i], sL[i]) << name << " " << i;
        ASSERT_EQ(kR[i], sR[i]) << name << " " << i;
    }
    // Two silent outputs would match as well, so the second half must carry signal.
    EXPECT_GT(energy(kL, length / 2, length), 1.0);
}
} // namespace

TEST(SarvoPro_EffectKernels, ReadTheProcessRecordsSliceBuffers)
{
    expectKernelMatches<SarvoPro_Tessel_Delay>(
        "Dly: Delay",
        [](EffectRig<SarvoPro_Tessel_Delay>& rig, std::int32_t blocks, const SarvoPro_EffectSlice& io)
        { Tessel_Delay::processSlice(*rig.module, rig.instance(), rig.block(), blocks, io); },
        [](EffectRig<SarvoPro_Tessel_Delay>& rig)
        {
            rig.set(5, 60);  // Mix
            rig.set(1, 3);   // a short left delay, so echoes arrive within the render
            rig.set(10, 50); // Diffuse
        });
    for (int type = 0; type < 3; ++type)
    {
        // `configure` is a plain function pointer, which a capturing lambda can't convert to; a
        // static can be read without a capture.
        static int selected;
        selected = type;
        expectKernelMatches<Lumen_Chorus>(
            "Chrs: Chorus",
            [](EffectRig<Lumen_Chorus>& rig, std::int32_t blocks, const SarvoPro_EffectSlice& io)
            {
                Lumen_Chorus::processSlice(static_cast<Lumen_Chorus::Type>(rig.block().type), rig.instance(),
                                           rig.block(), blocks, io);
            },
            [](EffectRig<Lumen_Chorus>& rig) { rig.set(0, static_cast<float>(selected)); });
    }
    expectKernelMatches<SarvoPro_Lumen_Plate>(
        "Rev: Reverb",
        [](EffectRig<SarvoPro_Lumen_Plate>& rig, std::int32_t blocks, const SarvoPro_EffectSlice& io)
        {
            // The mix is applied to the block ahead of each slice, since processSlice is called
            // here directly on the base reverb.
            SarvoPro_Lumen_Plate::applyMix(rig.block());
            Lumen_Plate::processSlice(rig.instance(), rig.block(), blocks, io);
        },
        [](EffectRig<SarvoPro_Lumen_Plate>& rig) { rig.set(5, 70); });
}
