#pragma once

// What the effect tests share: one effect module laid out in memory the way engage lays it
// out (state, parameter block, shared block, prepare), driven slice by slice on a stereo pair
// as the main circuit drives it, and a few measurements on the rendered signals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"
#include "modules/SarvoPro_DelayLine.h"

using Stereo = std::vector<float>;

template <class Module>
struct EffectRig
{
    using State = typename Module::State;
    using Parameters = typename Module::Parameters;

    explicit EffectRig(const char* name, float rate = 48000.0f) : sampleRate(rate)
    {
        auto m = std::make_unique<Module>(nullptr, name);
        const std::int64_t stateBytes = m->computeStateTotal();
        const std::int64_t paramBytes = m->computeParameterTotal();
        state.assign(static_cast<std::size_t>(stateBytes + 32), 0);
        params.assign(static_cast<std::size_t>(paramBytes + 64), 0);
        std::uint8_t* s = align(state.data());
        std::uint8_t* p = align(params.data());
        m->assignMemory(&s, &p, nullptr);
        module = std::move(m);
        for (std::int32_t i = 0; i < module->numParameters; ++i)
            if (const AM_ParamInfo* info = module->getLocalParameterInfo(i)) set(i, info->defaultValue);
        module->reset();
    }
    ~EffectRig() { module.reset(); } // the memory outlives the module, as in the engine

    static std::uint8_t* align(std::uint8_t* p)
    {
        return p + ((16 - reinterpret_cast<std::uintptr_t>(p) % 16) % 16);
    }

    // Writes a parameter cell and tells the module, as the parameter manager does.
    void set(std::int32_t index, float value)
    {
        const AM_ParamInfo* info = module->getLocalParameterInfo(index);
        ASSERT_NE(info, nullptr);
        void* cell = module->getParameterPointer(index);
        ASSERT_NE(cell, nullptr);
        if (info->kind == kParamKind_Int)
            *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(std::lround(value));
        else
            *static_cast<float*>(cell) = value;
        AM_ParameterUpdate change{index, value, 0.0f};
        module->parameterChanged(change);
    }

    Parameters& block() { return *reinterpret_cast<Parameters*>(module->parameterBlock); }
    State& instance() { return *module->stateAt(0); }

    // Renders the pair in slices of `slice` samples (a multiple of 16, at most 64) through
    // `kernel` (the module's processSlice bound to this rig).
    template <class Kernel>
    void render(const Stereo& inL, const Stereo& inR, Stereo& outL, Stereo& outR, Kernel kernel,
                int slice = 64)
    {
        outL.assign(inL.size(), 0.0f);
        outR.assign(inR.size(), 0.0f);
        SarvoPro_EffectSlice io;
        io.sampleRate = sampleRate;
        io.inverseRate = 1.0f / sampleRate;
        io.tempo = tempo;
        float l[64], r[64];
        for (std::size_t pos = 0; pos + static_cast<std::size_t>(slice) <= inL.size();
             pos += static_cast<std::size_t>(slice))
        {
            // In place on the slice buffers, as the circuit runs the effects.
            std::memcpy(l, inL.data() + pos, sizeof(float) * static_cast<std::size_t>(slice));
            std::memcpy(r, inR.data() + pos, sizeof(float) * static_cast<std::size_t>(slice));
            io.inL = l;
            io.inR = r;
            io.outL = l;
            io.outR = r;
            kernel(slice / 16, io);
            std::memcpy(outL.data() + pos, l, sizeof(float) * static_cast<std::size_t>(slice));
            std::memcpy(outR.data() + pos, r, sizeof(float) * static_cast<std::size_t>(slice));
        }
    }

    std::vector<std::uint8_t> state;
    std::vector<std::uint8_t> params;
    std::unique_ptr<Module> module;
    float sampleRate;
    double tempo = 120.0;
};

// The same pair through an up/down oversampling round trip alone: the dry path of an effect.
inline void oversampledReference(const Stereo& inL, const Stereo& inR, Stereo& outL, Stereo& outR, int factor,
                                 int slice = 64)
{
    OversamplingFilter filter;
    outL.assign(inL.size(), 0.0f);
    outR.assign(inR.size(), 0.0f);
    std::vector<float> work(static_cast<std::size_t>(2 * factor * slice));
    for (std::size_t pos = 0; pos + static_cast<std::size_t>(slice) <= inL.size();
         pos += static_cast<std::size_t>(slice))
    {
        filter.upsample_Interleave(work.data(), inL.data() + pos, inR.data() + pos, slice, factor);
        filter.downsample_DeInterleave(outL.data() + pos, outR.data() + pos, work.data(), slice, factor);
    }
}

inline double energy(const Stereo& x, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

// Position of the largest magnitude in [from, to), refined by a parabola through its
// neighbours.
inline double peakPosition(const Stereo& x, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    if (best == 0 || best + 1 >= x.size()) return static_cast<double>(best);
    const double a = std::fabs(x[best - 1]), b = std::fabs(x[best]), c = std::fabs(x[best + 1]);
    const double den = a - 2.0 * b + c;
    return static_cast<double>(best) + (den != 0.0 ? 0.5 * (a - c) / den : 0.0);
}

inline Stereo impulse(std::size_t length, std::size_t at, float amplitude = 1.0f)
{
    Stereo x(length, 0.0f);
    x[at] = amplitude;
    return x;
}
