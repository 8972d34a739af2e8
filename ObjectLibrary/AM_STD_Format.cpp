/*
 * Turns printf-style formats into text in a caller's buffer and scans text back into typed
 * targets. Variadic arguments go into an ArgList first; sprintv then has renderFormat read them
 * back in order and write through BufferSink, with ItoA, UtoA and DtoA producing the digits. The
 * record's read cursor advances with each fetch and returns to the start only in collect, so one
 * filled record serves one rendering. scanv uses the same record for target addresses, matched by
 * slot index to an array of capacities. Null arguments and format mismatches are reported through
 * the log, whose own line writer uses these number routines too.
 */
#include "ObjectLibrary/AM_STD_Format.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_String.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace AM_STD
{

namespace
{
// Indexed by the size of a DtoA digit group, 0 to 7; seven digits also fit easily in the 32-bit
// group value.
const double kPowersOfTen[8] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0};

// Indexed by the count of decimals parseDouble has read; from 24 decimals on it calls std::pow
// instead.
const double kNegativePowersOfTen[24] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                         1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                         1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The -1 for a non-hex character, the terminating NUL included, is what ends scanv's digit loop.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes the k low decimal digits of v, zero-padded.
void appendPadded(char* out, int& n, std::uint32_t v, int k)
{
    // Filled from the right because the remainder yields the lowest digit first. DtoA needs the
    // leading zeros: v = 42 with k = 4 must give "0042", or the decimals would shift left.
    for (int i = k - 1; i >= 0; --i)
    {
        out[n + i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    n += k;
}
} // namespace

// --- Argument record ------------------------------------------------------------------

namespace
{
// Reads one argument per call and returns it as a 64-bit slot. The va_list is held by reference,
// so each read moves the same list on and the calls must follow the order of the arguments.
struct VaSource
{
    va_list& ap;
    // Going through uint32_t keeps a negative int from spreading its sign into the upper half: -1
    // is stored as 0x00000000FFFFFFFF, and getNextInt turns it back.
    std::uint64_t int32() { return static_cast<std::uint32_t>(va_arg(ap, int)); }
    std::uint64_t float64()
    {
        // A float passed through "..." arrives as a double, so double is the type to read; its
        // bits are stored unchanged.
        double d = va_arg(ap, double);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
    std::uint64_t pointer() { return reinterpret_cast<std::uintptr_t>(va_arg(ap, void*)); }
};
} // namespace

// Clears both cursors first, so a record can be filled again; a null format leaves it empty.
void ArgList::collect(const char* format, va_list args, bool pointerMode)
{
    next = 0;
    count = 0;
    if (!format) return;
    va_list ap;
    // The walk runs on a copy, which leaves the caller's list where it was; the va_end below
    // belongs to this va_copy.
    va_copy(ap, args);
    VaSource src{ap};
    detail::walkConversions(format,
                            [&](detail::ArgKind kind)
                            {
                                if (count >= kMaxSlots) return;
                                std::uint64_t v = 0;
                                if (pointerMode)
                                    v = src.pointer();
                                else if (kind == detail::ArgKind::Int)
                                    v = src.int32();
                                else if (kind == detail::ArgKind::Double)
                                    v = src.float64();
                                else
                                    v = src.pointer();
                                slots[count++] = v;
                            });
    va_end(ap);
}

bool ArgList::pushPtr(void* p)
{
    if (count >= kMaxSlots) return false;
    slots[count++] = reinterpret_cast<std::uintptr_t>(p);
    return true;
}

// Slots carry no type tag. The reader has to ask for the kinds in the order in which collect
// stored them, otherwise the bits are read as the wrong type. A failed call leaves the cursor
// unmoved.
std::int32_t ArgList::getNextInt()
{
    if (next >= count) throw std::runtime_error("Error in getNextInt");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(slots[next++]));
}

double ArgList::getNextDouble()
{
    if (next >= count) throw std::runtime_error("Error in getNextDouble");
    double d;
    std::memcpy(&d, &slots[next++], sizeof d);
    return d;
}

void* ArgList::getNextPtr()
{
    if (next >= count) throw std::runtime_error("Error in getNextPtr");
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(slots[next++]));
}

// --- Number rendering -----------------------------------------------------------------

std::int32_t ItoA(char* target, std::int32_t value, std::int32_t minDigits)
{
    // Digits come out lowest first into a small array and are then copied in reverse. Zero padding
    // goes after the sign, so -5 with minDigits 3 gives "-005".
    int n = 0;
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0)
    {
        target[n++] = '-';
        // Negating in unsigned arithmetic also covers the lowest int32, whose magnitude 2147483648
        // doesn't fit a signed int.
        magnitude = 0u - magnitude;
    }
    char digits[12];
    int k = 0;
    // The loop body runs at least once, so that zero still yields the digit "0".
    do
    {
        digits[k++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (minDigits > 10) minDigits = 10;
    for (int i = k; i < minDigits; ++i)
        target[n++] = '0';
    while (k)
        target[n++] = digits[--k];
    return n;
}

// Needs room for up to ten characters (4294967295) and, like ItoA, writes no terminator.
std::int32_t UtoA(char* target, std::uint32_t value)
{
    char digits[12];
    int k = 0;
    do
    {
        digits[k++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    int n = 0;
    while (k)
        target[n++] = digits[--k];
    return n;
}

std::int32_t DtoA(char* target, double value, std::int32_t decimals)
{
    int n = 0;
    // Has to come before the range tests: comparisons with NaN are false, so it would otherwise
    // reach the integer cast, which is undefined for NaN.
    if (std::isnan(value))
    {
        std::memcpy(target, "NaN", 3);
        return 3;
    }
    if (value < 0)
    {
        target[n++] = '-';
        value = -value;
    }
    // Keeps the cast to uint32_t below in range. Infinity ends here too, and a negative value
    // keeps its sign: "-beyond".
    if (value > 2147483647.0)
    {
        std::memcpy(target + n, "beyond", 6);
        return n + 6;
    }
    // With 19 decimals the scratch text takes at most 1 guard + 10 digits + 1 point + 19 = 31 of
    // its 32 characters.
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;

    char scratch[32];
    int s = 0;
    scratch[s++] = '0'; // guard digit for a carry out of the integer part
    const std::uint32_t whole = static_cast<std::uint32_t>(value);
    s += UtoA(scratch + s, whole);
    if (decimals > 0)
    {
        scratch[s++] = '.';
        double rest = value - static_cast<double>(whole);
        for (int left = decimals; left > 0;)
        {
            // Decimals are taken in groups of up to seven, so 10 decimals become a group of 7 and
            // one of 3. After each group, rest holds only the fraction not yet written.
            const int k = left < 7 ? left : 7;
            rest *= kPowersOfTen[k];
            const std::uint32_t group = static_cast<std::uint32_t>(rest);
            appendPadded(scratch, s, group, k);
            rest -= static_cast<double>(group);
            left -= k;
        }
        // Ties go to the even digit: 0.125 with two decimals leaves "12" and rest 0.5, and since 2
        // is even it stays 0.12; 0.375 leaves "37", and the odd 7 rounds up to 0.38.
        const bool lastOdd = ((scratch[s - 1] - '0') & 1) != 0;
        if (rest > 0.5 || (rest == 0.5 && lastOdd))
        {
            // The carry runs leftwards through the text and steps over the point. 9.996 with two
            // decimals stands as "09.99" and becomes "10.00", using up the guard digit.
            for (int i = s - 1; i >= 0; --i)
            {
                if (scratch[i] == '.') continue;
                if (scratch[i] == '9')
                {
                    scratch[i] = '0';
                    continue;
                }
                ++scratch[i];
                break;
            }
        }
    }
    int first = 0;
    // Drops the unused guard zero but keeps one digit before the point: "00.50" becomes "0.50",
    // and "00" becomes "0".
    while (first < s - 1 && scratch[first] == '0' && scratch[first + 1] != '.')
        ++first;
    std::memcpy(target + n, scratch + first, static_cast<std::size_t>(s - first));
    return n + s - first;
}

// --- Text writer ----------------------------------------------------------------------

namespace
{
// The sink renderFormat writes to for plain text. n is both the write position and the length so
// far, so each method must advance it by exactly what it wrote.
struct BufferSink
{
    char* out;
    std::int32_t n = 0;

    void ordinary(char c) { out[n++] = c; }
    void text(const char* s)
    {
        const std::size_t len = std::strlen(s);
        std::memcpy(out + n, s, len);
        n += static_cast<std::int32_t>(len);
    }
    void number(const char* s, int len)
    {
        std::memcpy(out + n, s, static_cast<std::size_t>(len));
        n += len;
    }
    void real(double v, int decimals) { n += DtoA(out + n, v, decimals); }
    // %v writes nothing into plain text, yet renderFormat has already fetched its pointer, so the
    // arguments after it stay in step.
    void floats(const float*) {}
    void wide(const AM_String* s)
    {
        const std::string narrow = detail::wideToAnsi(s);
        std::memcpy(out + n, narrow.data(), narrow.size());
        n += static_cast<std::int32_t>(narrow.size());
    }
};
} // namespace

namespace detail
{
std::string wideToAnsi(const AM_String* s)
{
    if (!s) return {};
    const std::size_t len = s->length();
    // Checked before the conversion; a length of exactly 10000 still converts.
    if (len == 0 || len > 10000) return {};
    return s->toAnsi();
}

// dot points at the '.'. On failure resume stays at the character that broke the form, so "%.3d"
// is reported as a mismatch and the 'd' then comes out as ordinary text. The collecting pass takes
// no argument in that case, which keeps both passes in step.
PrecisionForm parsePrecision(const char* dot)
{
    const char* p = dot + 1;
    bool sign = false;
    bool negative = false;
    if (*p == '+') ++p, sign = true;
    if (*p == '-') ++p, sign = true, negative = true;
    bool digits = false;
    std::int32_t precision = 0;
    while (isDigit(*p))
    {
        digits = true;
        // Further digits are consumed but no longer added, so the value stays below ten million
        // and can't overflow; DtoA later limits it to kMaxDecimals.
        if (precision < 1000000) precision = precision * 10 + (*p - '0');
        ++p;
    }
    if (!sign && !digits) precision = 2; // "%.f" means the default two decimals
    if (negative) precision = -precision;
    if (*p != 'f' || precision < 0) return {false, 0, p};
    return {true, precision, p + 1};
}

// May run in the middle of rendering a log line. logText builds its own line buffer, so the notice
// is a separate message and leaves the pending line intact.
void reportFormatMismatch()
{
    // The host's console stays quiet: the fault of the format goes to the log.
    logText("format mismatch error");
}

std::int32_t noteText(char* out, std::int32_t note, bool lowerCaseNone)
{
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Note 61 gives 61 % 12 = 1, "C#", and 61 / 12 = 5, so "C#5". Negative notes skip the table,
    // where a negative remainder would index before its start.
    const char* name = note < 0 ? (lowerCaseNone ? "n/a" : "N/A") : kNames[note % 12];
    const std::size_t len = std::strlen(name);
    std::memcpy(out, name, len);
    const int n = static_cast<int>(len);
    return n + ItoA(out + n, note < 0 ? -1 : note / 12, 0);
}
} // namespace detail

std::int32_t sprintv(char* target, const char* format, ArgList& args)
{
    if (!target)
    {
        logPrintf("AM_STD::sprintv target NULL");
        return 0;
    }
    if (!format)
    {
        logPrintf("AM_STD::sprintv format NULL");
        return 0;
    }
    BufferSink sink{target};
    // An exception from an exhausted record passes straight through here, before the terminator
    // below is written.
    detail::renderFormat(format, args, sink);
    target[sink.n] = 0;
    return sink.n;
}

std::int32_t sprint(char* target, const char* format, ...)
{
    // Both pointers are checked before the arguments are collected, so a bad call is logged once
    // and writes nothing.
    if (!target)
    {
        logPrintf("AM_STD::sprintv target NULL");
        return 0;
    }
    if (!format)
    {
        logPrintf("AM_STD::sprintv format NULL");
        return 0;
    }
    ArgList args;
    va_list ap;
    va_start(ap, format);
    args.collect(format, ap, false);
    va_end(ap);
    return sprintv(target, format, args);
}

std::int32_t formatTo(char* target, const char* format, ...)
{
    // No checks are needed here: collect turns a null format into an empty record, and sprintv
    // logs the null pointer and returns 0.
    ArgList args;
    va_list ap;
    va_start(ap, format);
    args.collect(format, ap, false);
    va_end(ap);
    return sprintv(target, format, args);
}

// --- Scanner --------------------------------------------------------------------------

std::int32_t parseDouble(const char* text, float* target)
{
    // i is both the read position and the result. "1,5e2x" reads 15, scales it to 1.5, applies the
    // exponent to get 150 and returns 5, leaving the 'x'.
    int i = 0;
    bool negative = false;
    if (text[i] == '+') ++i;
    if (text[i] == '-')
    {
        negative = true;
        ++i;
    }
    double value = 0.0;
    while (isDigit(text[i]))
        value = value * 10.0 + (text[i++] - '0');
    if (text[i] == '.' || text[i] == ',')
    {
        ++i;
        int zeros = 0;
        // A fraction made only of zeros, as in "2.000", is stepped over, so the whole part isn't
        // multiplied up and scaled back.
        while (text[i + zeros] == '0')
            ++zeros;
        if (!isDigit(text[i + zeros]))
            i += zeros;
        else
        {
            int digits = 0;
            while (isDigit(text[i]))
            {
                value = value * 10.0 + (text[i++] - '0');
                ++digits;
            }
            // Decimals were appended to the same number as the whole part, so "3.25" is 325 here
            // and is scaled once by 1e-2.
            value *= digits < 24 ? kNegativePowersOfTen[digits] : std::pow(10.0, -digits);
        }
    }
    if (i > 1 && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        int j = i;
        bool negativeExponent = false;
        if (text[j] == '+') ++j;
        if (text[j] == '-')
        {
            negativeExponent = true;
            ++j;
        }
        int exponent = 0;
        while (isDigit(text[j]))
        {
            // Caps the exponent below one million, so it can't overflow while the remaining digits
            // are still consumed.
            if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
            ++j;
        }
        if (j > i)
        {
            value *= std::pow(10.0, negativeExponent ? -exponent : exponent);
            i = j;
        }
    }
    if (negative) value = -value;
    float result;
    // NaN can arise from zero times an infinite power, as in "0.0e999". The range is sorted out
    // before the cast because converting a double beyond the float range is undefined.
    if (std::isnan(value))
        result = NAN;
    else if (value > FLT_MAX)
        result = INFINITY;
    else if (value < -FLT_MAX)
        result = -INFINITY;
    else
        result = static_cast<float>(value);
    if (target) *target = result;
    return i;
}

// Moves two cursors in parallel: a literal advances both by one, a conversion advances the format
// by two and the text by what it read. A null target uses up its slot but reads no text and isn't
// counted. When the text runs out, the remaining targets keep their old values.
std::int32_t scanv(const char* text, const char* format, ArgList& args, const detail::ScanTarget* targets)
{
    if (!text || !format) return 0;
    const char* t = text;
    const char* f = format;
    std::int32_t count = 0;
    while (isBlank(*f))
        ++f;
    while (isBlank(*t))
        ++t;

    while (*f && *t)
    {
        if (*f != '%')
        {
            ++f;
            ++t;
            continue;
        }
        // Applies to every conversion, so %c can't deliver a blank and a %s field never begins
        // with one.
        while (isBlank(*t))
            ++t;
        const char letter = f[1];
        if (!letter) break;
        switch (letter)
        {
        case 'd':
        case 'u':
        case 'x':
        case 'X':
        {
            // The index must be taken before getNextPtr moves the cursor, or the capacity would
            // belong to the next target.
            const int slot = args.nextIndex();
            void* target = args.getNextPtr();
            if (!target) break;
            std::uint32_t value = 0;
            int consumed = 0;
            bool negative = false;
            if (letter == 'd')
            {
                if (*t == '+') ++t, ++consumed;
                if (*t == '-') ++t, ++consumed, negative = true;
            }
            if (letter == 'd' || letter == 'u')
            {
                // Unsigned arithmetic makes overlong numbers wrap modulo 2^32 instead of
                // overflowing.
                while (isDigit(*t))
                    value = value * 10u + static_cast<std::uint32_t>(*t++ - '0'), ++consumed;
            }
            else
            {
                // Each digit shifts the value by four bits, so beyond eight digits only the last
                // eight remain.
                for (int h; (h = hexValue(*t)) >= 0; ++t, ++consumed)
                    value = (value << 4) | static_cast<std::uint32_t>(h);
            }
            // count goes up below even if nothing was read or the target is too small, so the
            // return value doesn't prove that the target was written.
            if (consumed > 0 && targets[slot].capacity >= sizeof(std::uint32_t))
            {
                if (negative) value = 0u - value;
                std::memcpy(target, &value, sizeof value);
            }
            ++count;
            break;
        }
        case 'c':
        {
            const int slot = args.nextIndex();
            void* target = args.getNextPtr();
            if (!target) break;
            if (*t && targets[slot].capacity >= 1) *static_cast<char*>(target) = *t;
            if (*t) ++t;
            ++count;
            break;
        }
        case 'f':
        {
            const int slot = args.nextIndex();
            void* target = args.getNextPtr();
            if (!target) break;
            float value;
            t += parseDouble(t, &value);
            if (targets[slot].capacity >= sizeof(float)) std::memcpy(target, &value, sizeof value);
            ++count;
            break;
        }
        case 's':
        {
            const int slot = args.nextIndex();
            char* target = static_cast<char*>(args.getNextPtr());
            if (!target) break;
            const std::size_t capacity = targets[slot].capacity;
            // The field ends at the format character after %s, or at the end of the text when the
            // format ends there. With "%s,%d" and "ab,7" the field is "ab"; the comma is then
            // skipped as a literal and 7 is read.
            const char stop = f[2];
            std::size_t n = 0;
            bool cut = false;
            for (; *t && *t != stop; ++t)
            {
                // One byte stays reserved for the terminator: a capacity of 4 turns "abcdef" into
                // "abc".
                if (n + 1 < capacity)
                    target[n++] = *t;
                else
                    cut = true;
            }
            if (capacity > 0) target[n] = 0;
            if (cut)
                logPrintf("WARNING: SScanf text field cut to %d characters", static_cast<std::int32_t>(n));
            ++count;
            break;
        }
        case 'S':
        {
            void* target = args.getNextPtr();
            if (!target) break;
            logPrintf("percent-S not supported in SScanf!");
            // The field is skipped so that later conversions stay aligned with the text; its slot
            // is used up, but it isn't counted.
            const char stop = f[2];
            while (*t && *t != stop)
                ++t;
            break;
        }
        default:
            break;
        }
        if (!*t) break;
        f += 2;
    }
    return count;
}

std::int32_t differs(const char* a, const char* b)
{
    // Two null pointers count as equal; a single null differs from any text, the empty one
    // included.
    if (a == b) return 0;
    if (!a || !b) return 1;
    return std::strcmp(a, b) == 0 ? 0 : 1;
}

} // namespace AM_STD

// Splits the float into exponent and mantissa m in [1, 2) and approximates the mantissa's part
// with a parabola. For 8 the exponent field is 130 and m is 1: the parabola gives 1, plus 130 -
// 128 = 2, makes 3.
float fastLog2(float x)
{
    // Written as a negated comparison so that NaN returns 0 as well.
    if (!(x > 0.0f)) return 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu);
    bits = (bits & 0x807FFFFFu) | (127u << 23);
    float m;
    std::memcpy(&m, &bits, sizeof m);
    const float oneThird = 1.0f / 3.0f;
    const float twoThirds = 2.0f / 3.0f;
    // The parabola runs from 1 at m = 1 to 2 at m = 2, one more than the logarithm itself, which
    // is why 128 is subtracted and not the float bias 127.
    return (2.0f - m * oneThird) * m - twoThirds + static_cast<float>(exponent - 128);
}
