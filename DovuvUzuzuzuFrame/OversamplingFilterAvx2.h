#pragma once

// The two-filter stages of OversamplingFilter on AVX registers: filter a's four lanes in the
// low half, filter b's in the high half, the same multiply, subtract and add per lane as the
// SSE2 stages, so both paths give the same bits. OversamplingFilterAvx2.cpp alone is built
// with AVX2; OversamplingFilter calls these only when its caller asks for AVX2 (which it
// does only where the processor has it). `a` holds the chain's section coefficients.
#include "DovuvUzuzuzuFrame/OversamplingFilter.h"

namespace OversamplingAvx2
{
using Vec4 = OversamplingFilter::Vec4;
using StageState = OversamplingFilter::StageState;

// Built on x86-64 only (see Simd::available).
void upStageTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* srcA, StageState& sb,
                float* dstB, const float* srcB, int m);
void upStageFromChannelsTwo(const Vec4* a, int sections, StageState& sa, float* dstA, const float* leftA,
                            const float* rightA, StageState& sb, float* dstB, const float* leftB, const float* rightB,
                            int m);
// The first two stages of the short chain (two sections) in one pass: m frames from the
// channels become 4m frames at dst, as upStageFromChannelsTwo then upStageTwo give them.
void upTwoStagesFromChannelsTwo(const Vec4* a, StageState& sa0, StageState& sa1, float* dstA, const float* leftA,
                                const float* rightA, StageState& sb0, StageState& sb1, float* dstB,
                                const float* leftB, const float* rightB, int m);
// The down stages always run the long chain (kMaxSections sections). downStage is one
// filter's stage: on a long enough call its sections run staggered in time, two of them to
// an AVX register; a short call takes the SSE2 stage's operations in the three-operand
// forms on 128-bit registers.
void downStage(const Vec4* a, StageState& s, float* buf, int m);
void downStageTwo(const Vec4* a, StageState& sa, float* bufA, StageState& sb, float* bufB, int m);
// downStageTwo with each filter's right channel taken from elsewhere: its vector k is
// (buf[4k], right[4k], buf[4k + 2], right[4k + 2]), buf's odd floats and right's odd ones
// unused (the first stage of two mono pairs, each filter's right channel carrying its
// partner's signal).
void downStageTwoMono(const Vec4* a, StageState& sa, float* bufA, const float* rightA, StageState& sb, float* bufB,
                      const float* rightB, int m);
} // namespace OversamplingAvx2
