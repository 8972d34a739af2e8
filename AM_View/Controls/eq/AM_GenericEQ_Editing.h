#pragma once

#include <cstdint>
#include <string>

// The generic EQ view's editing rules as plain functions: where a band's handle box lies,
// what a drag makes of a band's frequency, gain and Q, which port a double click resets,
// and the info-line texts shown while dragging. Editor thread only.
namespace GenericEQEditing
{
struct Box
{
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(float px, float py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct View
{
    float x = 0, y = 0, width = 221, height = 117, xs = 1, ys = 1;
};

// True for a LowPass or HighPass band of a layout with gains: its handle shows and edits Q.
bool handleShowsQ(std::int32_t kind, bool gainless);

// The band handle's box for a handle of (hw, hh) design units.
Box bandHandleBox(const View& v, float frequency, float gain, float q, std::int32_t kind, bool gainless,
                  float hw, float hh);
// The output-gain handle's box (20 x 20, unscaled), its gain limited to -24 .. 24.
Box outputGainBox(const View& v, float outputGain);

struct BandValues
{
    float frequency = 0, gain = 0, q = 0;
};

// A left-button drag by (dx, dy) pixels from the press: a unit of frequency is 2 xs
// pixels and a dB 2 ys pixels, a hundredth of each per pixel with Shift; a Q-showing
// handle changes Q by a unit per pixel instead of its gain.
BandValues dragBand(const BandValues& start, float dx, float dy, bool shift, bool editsQ, const View& v);
// A right-button drag changes Q only.
float dragQ(float startQ, float dy, bool shift);
// The output gain after the pointer moved dy pixels since the last drag event.
float dragOutputGain(float gain, float dy, const View& v);

// The port a double click on band i resets and the value it gets: with Ctrl the band's
// Filter Type (0, or 3 in mode 0 and 2 in others for a switched-off band); else its Q
// for a Q-showing handle or its gain, to the parameter's default.
struct Reset
{
    std::int32_t port = 0;
    bool toDefault = true;
    float value = 0;
};
Reset doubleClickReset(std::int32_t band, std::int32_t kind, bool gainless, bool ctrl,
                       std::int32_t currentMode);

// 2^x by a cubic on the fraction, as the info line computes frequencies.
float fastPow2(float x);
// The info line of a dragged band: name "Band %d" and the Q (kind 1) or gain with the
// frequency in Hz or kHz.
struct InfoTexts
{
    std::string name, value;
};
InfoTexts bandInfo(std::int32_t band, std::int32_t infoKind, const BandValues& values);
} // namespace GenericEQEditing
