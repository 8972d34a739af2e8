#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "AM_View/graphics/AM_Context.h"
#include "support/GoldenPng.h"

// Goldens of one picture at scales 1 and 2: the picture is drawn again at each scale and
// compared with its own file, "<name>_1x" and "<name>_2x" unless given two names.
namespace GoldenPng
{

// The golden files of one picture at scales 1 and 2.
struct ScaleNames
{
    ScaleNames(const std::string& name) : at1(name + "_1x"), at2(name + "_2x") {}
    ScaleNames(const char* name) : ScaleNames(std::string(name)) {}
    ScaleNames(std::string atScale1, std::string atScale2)
        : at1(std::move(atScale1)), at2(std::move(atScale2))
    {
    }

    const std::string& at(std::int32_t scale) const { return scale == 1 ? at1 : at2; }

    std::string at1;
    std::string at2;
};

// Runs `body(scale)` at scales 1 and 2, each under a trace naming the scale. A fatal failure
// at scale 1 ends the loop, as it would end the test.
template <class Body>
void forEachScale(Body&& body)
{
    for (const std::int32_t scale : {1, 2})
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        body(scale);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// At each scale `render(scale, picture)` leaves the picture in `picture`; it is compared with
// that scale's golden, every channel within `tolerance`. A render that fails fatally is not
// compared.
template <class Render>
void expectAtScales(const ScaleNames& names, std::int32_t tolerance, Render&& render)
{
    forEachScale(
        [&](std::int32_t scale)
        {
            Image picture;
            render(scale, picture);
            if (::testing::Test::HasFatalFailure()) return;
            EXPECT_TRUE(matches(names.at(scale), picture, tolerance));
        });
}

// The whole of a context's pixels.
inline Image wholeOf(AM_Context& context)
{
    return fromBuffer(context.getPixels(), context.getPixelWidth(), context.getPixelHeight(),
                      context.getStride());
}

// At each scale `draw(context, scale)` draws into a cleared context of `width` x `height`
// view units at that scale; the whole context is compared with that scale's golden.
template <class Draw>
void expectDrawnAtScales(const ScaleNames& names, std::int32_t width, std::int32_t height,
                         std::int32_t tolerance, Draw&& draw)
{
    expectAtScales(names, tolerance,
                   [&](std::int32_t scale, Image& picture)
                   {
                       AM_Context context;
                       context.resize(width * scale, height * scale);
                       context.setScale(static_cast<float>(scale), width * scale, height * scale);
                       context.clear();
                       draw(context, scale);
                       picture = wholeOf(context);
                   });
}

} // namespace GoldenPng
