/*
 * Lets tests run the shared Direct2D primitives without a window, by binding a DC render target to
 * a plain pixel vector. A primitive asks the host to begin, draws into the current target and
 * reports dirty rectangles, which are collected in a list. A test then calls finish() and reads
 * pixels with at().
 */
#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/Cairo/AM_DX2D_Primitives.h"

// A primitive host drawing into a memory target over its own pixels: one pass, opened
// by the first primitive, closed by finish().
class DXTestHost : public AM_DXPrimitiveHost
{
public:
    explicit DXTestHost(int w = 64, int h = 64) : pixels(std::size_t(w) * h, 0), width(w), height(h)
    {
        d2d::D2D1CreateFactory(d2d::D2D1_FACTORY_TYPE_SINGLE_THREADED, &state.factory);
        state.factory->CreateDCRenderTarget({}, &target);
        mapping.clip = {0, 0, float(w), float(h)};
    }
    AM_DXState& dxState() override { return state; }
    bool beginNativeDrawing() override
    {
        // Refuses before anything is bound or opened, so a test can watch a primitive meet a
        // failed begin.
        if (failBegin)
            return false;
        if (state.drawingOpen)
            return true;
        const d2d::D2D_MemoryDC dc{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4};
        if (d2d::FAILED(target->BindDC(dc, {0, 0, std::uint32_t(width), std::uint32_t(height)})))
            return false;
        // The state learns of the target after the bind has succeeded.
        state.currentTarget = target;
        target->BeginDraw();
        state.drawingOpen = true;
        return true;
    }
    AM_DXMapping dxMapping() const override { return mapping; }
    void addDirtyRect(const AM_Rect& r) override { dirty.push_back(r); }
    void finish()
    {
        if (state.drawingOpen)
            target->EndDraw();
        state.drawingOpen = false;
    }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    const d2d::D2D_CallCounts& calls() const { return target->calls(); }

    AM_DXState state;
    d2d::Ref<d2d::ID2D1DCRenderTarget> target;
    AM_DXMapping mapping;
    std::vector<AM_Rect> dirty;
    // Bound by address while drawing, so it must not be resized.
    std::vector<std::uint32_t> pixels;
    int width, height;
    bool failBegin = false;
};
