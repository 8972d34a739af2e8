#pragma once

// Reads a parameter's value back from a text its display shows or a user types.
//
// The display of a value is not always its number: lists of shapes ("Sin", "Saw"), the
// in-between positions of a morph, note lengths ("1/16T"), rates shown through a curve,
// units that switch (Hz to kHz). Rather than one inverse per display, the reader asks
// the display itself: a text it shows is found among the values, and a number is found
// by bisection over the displayed numbers, which rise or fall with the value. So every
// text the display shows reads back to a value that shows the same text: the middle of
// the stretch of values that show it, at most half a step from any of them. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace AM_ValueTextReader
{
struct Shown
{
    std::string value;
    std::string unit;
};
using Display = std::function<Shown(double)>;

// Whether `text` is what `s` shows: its value alone or with its unit, blanks around and
// case aside.
bool shows(const Shown& s, std::string_view text);

// The value in [lo, hi] (a whole number when `whole`) that `text` stands for; nothing
// when the text is no value of this display.
std::optional<double> read(std::string_view text, double lo, double hi, bool whole, const Display& show);
} // namespace AM_ValueTextReader
