#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "DovuvUzuzuzuFrame/AM_ValueTextReader.h"

namespace
{
using AM_ValueTextReader::Shown;

std::string fixed(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Displays of the kinds the modules use.
Shown plain(double v) { return {fixed(v, 2), "%"}; }
Shown shapes(double v)
{
    static const char* kNames[] = {"Sin", "Tri", "Saw", "Sqr"};
    const double k = std::round(v);
    if (std::fabs(v - k) < 1e-9) return {kNames[static_cast<int>(k) - 1], ""};
    return {std::string(kNames[static_cast<int>(v) - 1]) + " > " + kNames[static_cast<int>(v)], ""};
}
Shown curve(double v) { return {fixed(0.01 + 49.99 * v * v, v < 0.4 ? 3 : 1), "Hz"}; } // a rate through a curve
Shown cutoff(double v) // switches to kilohertz
{
    const double hz = 20.0 * std::pow(1000.0, v);
    return hz < 1000.0 ? Shown{fixed(hz, 0), "Hz"} : Shown{fixed(hz / 1000.0, 2), "kHz"};
}
Shown offOrLevel(double v) { return v <= 0.0 ? Shown{"Off", ""} : Shown{fixed(v, 1), "dB"}; }
// A linear level in decibels: most of the decibels lie just above the "Off".
Shown offOrGain(double v)
{
    return v <= 0.0 ? Shown{"Off", ""} : Shown{fixed(20.0 * std::log10(v / 24.0), 1), "dB"};
}
// Displays that carry their unit in the value text: a speed on a note value, a frequency.
Shown onNote(double v)
{
    const double x = std::exp2(v);
    const int decimals = x < 1.0 ? 4 : x < 10.0 ? 2 : 1;
    return {fixed(x, decimals) + " x 1/8 dot", ""};
}
Shown cutoffInText(double v)
{
    const Shown s = cutoff(v);
    return {s.value + " " + s.unit, ""};
}
Shown lengths(double v)
{
    static const char* kNames[] = {"1/16", "1/16T", "1/8", "1/1"};
    return {kNames[static_cast<int>(std::round(v))], ""};
}

TEST(AM_ValueTextReader, EveryShownTextReadsBackToAValueShowingIt)
{
    const struct
    {
        const char* name;
        AM_ValueTextReader::Display show;
        double lo, hi;
        bool whole;
    } displays[] = {
        {"plain", plain, -100, 100, false},      {"shapes", shapes, 1, 4, false},
        {"curve", curve, 0, 1, false},           {"cutoff", cutoff, 0, 1, false},
        {"off or level", offOrLevel, 0, 24, false}, {"lengths", lengths, 0, 3, true},
        {"on a note", onNote, -5, 5, false},     {"in text", cutoffInText, 0, 1, false},
    };
    for (const auto& d : displays)
        for (int i = 0; i <= 64; ++i)
        {
            const double v = d.whole ? std::round(d.lo + (d.hi - d.lo) * i / 64.0) : d.lo + (d.hi - d.lo) * i / 64.0;
            const Shown s = d.show(v);
            for (const std::string& text : {s.value, s.value + " " + s.unit})
            {
                const auto back = AM_ValueTextReader::read(text, d.lo, d.hi, d.whole, d.show);
                ASSERT_TRUE(back.has_value()) << d.name << ": '" << text << "'";
                EXPECT_EQ(d.show(*back).value, s.value) << d.name << ": '" << text << "'";
                // A rounding on the way (a float, a normalised value) keeps the text.
                EXPECT_EQ(d.show(static_cast<float>(*back)).value, s.value) << d.name << ": '" << text << "'";
            }
        }
}

// A text stands for the stretch of values that show it, and reads back to its middle:
// at most half the stretch from any value that showed it, not at its start.
TEST(AM_ValueTextReader, AShownTextReadsBackToTheMiddleOfItsStretch)
{
    const struct
    {
        const char* name;
        AM_ValueTextReader::Display show;
        double lo, hi, v;
    } cases[] = {
        {"between two shapes", shapes, 1, 4, 1.9},
        {"a curve's number at the bottom", curve, 0, 1, 0.003},
        {"a rounded number", plain, -100, 100, 12.504},
        {"a number at the top", offOrLevel, 0, 24, 23.99},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.show(c.v).value;
        constexpr int kGrid = 1 << 16;
        double first = c.hi, last = c.lo;
        for (int g = 0; g <= kGrid; ++g)
        {
            const double x = c.lo + (c.hi - c.lo) * g / kGrid;
            if (c.show(x).value != text) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
        const auto back = AM_ValueTextReader::read(text, c.lo, c.hi, false, c.show);
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_NEAR(*back, 0.5 * (first + last), 2.0 * (c.hi - c.lo) / kGrid) << c.name << ": '" << text << "'";
    }
}

TEST(AM_ValueTextReader, TypedNumbersAndTextsThatAreNoValue)
{
    const struct
    {
        const char* name;
        AM_ValueTextReader::Display show;
        double lo, hi;
        const char* text;
        bool valid;
        const char* shows; // the display of the value read
    } cases[] = {
        {"curve", curve, 0, 1, "0.25", true, "0.250"},   // not the stored value 0.25
        {"curve", curve, 0, 1, "1000", true, "50.0"},    // past the top: the top
        {"cutoff", cutoff, 0, 1, "1.2 kHz", true, "1.20"},
        {"cutoff", cutoff, 0, 1, "1200 Hz", true, "1.20"},
        {"plain", plain, -100, 100, "12,5", true, "12.50"},
        {"plain", plain, -100, 100, "12abc", false, ""},
        {"plain", plain, -100, 100, "", false, ""},
        {"shapes", shapes, 1, 4, "saw", true, "Saw"},
        {"shapes", shapes, 1, 4, "Rumble", false, ""},
        {"lengths", lengths, 0, 3, "1/1", true, "1/1"},
        {"lengths", lengths, 0, 3, "1/16", true, "1/16"},
        {"off or level", offOrLevel, 0, 24, "off", true, "Off"},
        {"off or level", offOrLevel, 0, 24, "6 dB", true, "6.0"},
        // Just above the "Off": nearer the end than the reader's first look for a number.
        {"off or gain", offOrGain, 0, 24, "-40 dB", true, "-40.0"},
        {"off or gain", offOrGain, 0, 24, "-6 dB", true, "-6.0"},
        {"on a note", onNote, -5, 5, "1.5 x 1/8 dot", true, "1.50 x 1/8 dot"},
        {"on a note", onNote, -5, 5, "2", true, "2.00 x 1/8 dot"},
        {"on a note", onNote, -5, 5, "2 x 1/4", false, ""},
        {"in text", cutoffInText, 0, 1, "1200 Hz", true, "1.20 kHz"},
        {"in text", cutoffInText, 0, 1, "1.2 kHz", true, "1.20 kHz"},
    };
    for (const auto& c : cases)
    {
        const auto v = AM_ValueTextReader::read(c.text, c.lo, c.hi, std::string(c.name) == "lengths", c.show);
        ASSERT_EQ(v.has_value(), c.valid) << c.name << ": '" << c.text << "'";
        if (v)
        {
            EXPECT_EQ(c.show(*v).value, c.shows) << c.name << ": '" << c.text << "'";
        }
    }
}
} // namespace
