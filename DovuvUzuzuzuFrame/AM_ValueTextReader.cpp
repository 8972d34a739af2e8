#include "DovuvUzuzuzuFrame/AM_ValueTextReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool AM_ValueTextReader::shows(const Shown& s, std::string_view rawText)
{
    const std::string_view text = trim(rawText);
    const std::string_view value = trim(s.value);
    const std::string_view unit = trim(s.unit);
    if (equalNoCase(value, text)) return true;
    if (unit.empty()) return false;
    const std::string spaced = std::string(value) + " " + std::string(unit);
    return equalNoCase(spaced, text) || equalNoCase(std::string(value) + std::string(unit), text);
}

namespace
{

// Factors to the base unit of the units whose prefix a display may switch.
double unitScale(std::string_view unit)
{
    if (equalNoCase(unit, "kHz")) return 1000.0;
    if (equalNoCase(unit, "ms")) return 0.001;
    return 1.0;
}

struct Number
{
    double value = 0.0;
    std::string unit; // what follows the number, trimmed
};

// A whole number text, optionally followed by a unit word; the decimal comma is read as
// a point. Anything else after the number is no number.
std::optional<Number> readNumber(std::string_view text)
{
    std::string s(trim(text));
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    const std::string_view rest = trim(std::string_view(end));
    // A unit of words may name a note value ("x 1/16 dot"): figures only after a letter, so
    // "1/4" stays a name and no number.
    const bool worded = !rest.empty() && std::isalpha(static_cast<unsigned char>(rest.front()));
    for (const char c : rest)
    {
        const auto u = static_cast<unsigned char>(c);
        const bool figure = worded && (std::isdigit(u) || c == '.');
        if (!std::isalpha(u) && c != '%' && c != '/' && c != ' ' && !figure) return std::nullopt;
    }
    return Number{v, std::string(rest)};
}

// The unit a display shows: its unit text, or the words after the number where the value
// text carries them itself.
std::string shownUnit(const AM_ValueTextReader::Shown& s)
{
    const std::string_view unit = trim(s.unit);
    if (!unit.empty()) return std::string(unit);
    const std::optional<Number> n = readNumber(s.value);
    return n ? n->unit : std::string();
}
} // namespace

std::optional<double> AM_ValueTextReader::read(std::string_view rawText, double lo, double hi, bool whole,
                                               const Display& show)
{
    const std::string_view text = trim(rawText);
    if (text.empty() || !(lo <= hi)) return std::nullopt;
    const auto fit = [&](double v) { return std::clamp(whole ? std::round(v) : v, lo, hi); };
    const std::optional<Number> number = readNumber(text);

    // The middle of the stretch of values around v that show the text, its ends found by
    // bisection: a text stands for a stretch of values (a morph's marker, a rounded number,
    // a rate through a curve), and its middle is at most half the stretch from any value
    // that showed it.
    const auto middleOfStretch = [&](double v)
    {
        if (whole) return v;
        const auto end = [&](double towards)
        {
            if (shows(show(towards), text)) return towards;
            double in = v, out = towards;
            for (int i = 0; i < 48; ++i)
            {
                const double m = 0.5 * (in + out);
                (shows(show(m), text) ? in : out) = m;
            }
            return in;
        };
        return fit(0.5 * (end(lo) + end(hi)));
    };

    // A number the display shows as it is.
    if (number)
    {
        const double plain = fit(number->value);
        if (shows(show(plain), text)) return middleOfStretch(plain);
        const double scaled = fit(number->value * unitScale(number->unit));
        if (shows(show(scaled), text)) return middleOfStretch(scaled);
    }

    // A text of the display: look for a value that shows it.
    if (!number)
    {
        const double span = hi - lo;
        const bool allWholes = span <= 4096.0 && (whole || std::floor(lo) == lo);
        if (allWholes)
            for (double v = lo; v <= hi; v += 1.0)
                if (shows(show(v), text)) return v;
        if (!whole)
        {
            constexpr int kSteps = 1024;
            for (int k = 0; k <= kSteps; ++k)
            {
                const double v = lo + span * k / kSteps;
                if (shows(show(v), text)) return middleOfStretch(v);
            }
        }
        return std::nullopt;
    }

    // A number between what the display shows: the displayed number, in base units (1.2
    // kHz is 1200 Hz), rises or falls with the value, so bisection finds where it reaches
    // the one asked for. An untyped unit may be any the display shows.
    const auto baseNumber = [&](double v) -> std::optional<double>
    {
        const Shown s = show(v);
        const std::optional<Number> n = readNumber(s.value);
        if (!n) return std::nullopt;
        return n->value * unitScale(shownUnit(s));
    };
    // Ends that show no number (an "Off" at the bottom) are left out.
    double a = lo, b = hi;
    std::optional<double> ga = baseNumber(a), gb = baseNumber(b);
    for (int k = 1; k <= 64 && !ga; ++k)
        ga = baseNumber(a = lo + (hi - lo) * k / 64.0);
    for (int k = 1; k <= 64 && !gb; ++k)
        gb = baseNumber(b = hi - (hi - lo) * k / 64.0);
    // The first number lies within the 64th before the one found: bisection finds where the
    // numbers start, so the values just past such an end read back too.
    const auto edge = [&](double none, double some)
    {
        for (int i = 0; i < 48; ++i)
        {
            const double m = 0.5 * (none + some);
            (baseNumber(m) ? some : none) = m;
        }
        return some;
    };
    if (!whole && ga && a != lo) ga = baseNumber(a = edge(a - (hi - lo) / 64.0, a));
    if (!whole && gb && b != hi) gb = baseNumber(b = edge(b + (hi - lo) / 64.0, b));
    if (!ga || !gb || !(a <= b) || *ga == *gb) return std::nullopt;
    const bool rising = *ga < *gb;

    const auto solve = [&](double wanted) -> std::optional<double>
    {
        // At or past an end: the stretch at that end when it shows the text.
        const auto atEnd = [&](double e) { return shows(show(e), text) ? middleOfStretch(e) : fit(e); };
        if (rising ? wanted <= *ga : wanted >= *ga) return atEnd(a);
        if (rising ? wanted >= *gb : wanted <= *gb) return atEnd(b);
        // The first value that reaches the number, and the first that passes it: the
        // middle of the two shows the number and keeps showing it after a rounding.
        const auto firstWhere = [&](double from, double to, bool passing) -> std::optional<double>
        {
            for (int i = 0; i < 64; ++i)
            {
                const double m = 0.5 * (from + to);
                const std::optional<double> g = baseNumber(m);
                if (!g) return std::nullopt;
                const bool reached = passing ? (rising ? *g > wanted : *g < wanted)
                                             : (rising ? *g >= wanted : *g <= wanted);
                (reached ? to : from) = m;
            }
            return to;
        };
        const std::optional<double> reach = firstWhere(a, b, false);
        if (!reach) return std::nullopt;
        const std::optional<double> pass = firstWhere(*reach, b, true);
        return fit(pass ? 0.5 * (*reach + *pass) : *reach);
    };
    const auto sameFamily = [](std::string_view typed, std::string_view shownUnit)
    {
        const auto family = [](std::string_view u) -> int
        {
            if (equalNoCase(u, "Hz") || equalNoCase(u, "kHz")) return 1;
            if (equalNoCase(u, "ms") || equalNoCase(u, "s")) return 2;
            return 0;
        };
        return equalNoCase(typed, shownUnit) || (family(typed) != 0 && family(typed) == family(shownUnit));
    };
    if (!number->unit.empty())
    {
        const std::optional<double> v = solve(number->value * unitScale(number->unit));
        if (!v || !sameFamily(number->unit, shownUnit(show(*v)))) return std::nullopt;
        return v;
    }
    // Without a unit the number is read in the unit the display shows at the answer; a
    // number beyond the range in every reading gives the nearer end.
    std::optional<double> first;
    for (const double scale : {1.0, 1000.0, 0.001})
    {
        const double wanted = number->value * scale;
        const std::optional<double> v = solve(wanted);
        if (!v) continue;
        if (!first) first = v;
        const bool inside = rising ? wanted > *ga && wanted < *gb : wanted < *ga && wanted > *gb;
        if (inside && unitScale(shownUnit(show(*v))) == scale) return v;
    }
    return first;
}
