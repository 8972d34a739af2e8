#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class AM_String;

// The framework's own printf-style formatter and scanner.
//
// Every call works in two passes over the format: the arguments are first copied into
// an ArgList (one 64-bit slot per conversion, in format order), then a second pass
// walks the format again and takes them from the record. Both passes share one parser
// of the format, so they always agree on which conversions take an argument.
//
// Conversions: %d %u %x %X %c %f %.Nf %s %S (AM_String*) %M/%m (note names) %v
// (four floats, log only) and %%. There are no widths, flags or length modifiers.
namespace AM_STD
{

class ArgList
{
public:
    static constexpr int kMaxSlots = 100;

    // Walks the format and takes one variadic argument per conversion. In integer mode
    // integer conversions take a 32-bit int; in pointer mode every conversion takes a
    // pointer. Conversions beyond kMaxSlots are not collected; the writer then raises.
    void collect(const char* format, va_list args, bool pointerMode);

    // The next slot as a 32-bit integer, a double or a pointer. Each raises
    // std::runtime_error ("Error in getNextInt" and so on) when no slot is left.
    std::int32_t getNextInt();
    double getNextDouble();
    void* getNextPtr();

    // Appends one pointer slot; false when the record is full.
    bool pushPtr(void* p);

    int nextIndex() const { return next; }
    int size() const { return count; }

private:
    std::uint64_t slots[kMaxSlots];
    std::int32_t next = 0;
    std::int32_t count = 0;
};

// Writes into a target that the caller sized for the longest result. Returns the number
// of characters written, not counting the terminating NUL that is always written.
std::int32_t sprint(char* target, const char* format, ...);
std::int32_t formatTo(char* target, const char* format, ...);
std::int32_t sprintv(char* target, const char* format, ArgList& args);

// Number renderers; they do not terminate the text and return the characters written.
std::int32_t ItoA(char* target, std::int32_t value, std::int32_t minDigits);
std::int32_t UtoA(char* target, std::uint32_t value);
// Rounds half to even on the last decimal; 0 decimals truncates. Magnitudes above
// 2147483647 write "beyond". At most kMaxDecimals decimals are produced.
std::int32_t DtoA(char* target, double value, std::int32_t decimals);
constexpr std::int32_t kMaxDecimals = 19;

// Reads a number with '.' or ',' as decimal point; returns the characters consumed and
// stores the value (0 when nothing could be read).
std::int32_t parseDouble(const char* text, float* target);

// 0 when the texts are equal byte for byte, else 1.
std::int32_t differs(const char* a, const char* b);

// ---------------------------------------------------------------------------------
// Scanner.
//
// SScanf's targets are typed, and every target carries its size, so no conversion can
// write past it: a %s field longer than its buffer is cut (and the rest of the field
// skipped), and a target too small for its conversion is left alone. Pass a char array
// directly, or a ScanText for a buffer known only by pointer and capacity.

// A text buffer of `capacity` bytes, the terminating NUL included.
struct ScanText
{
    char* buffer;
    std::size_t capacity;
};

namespace detail
{
struct ScanTarget
{
    void* ptr;
    std::size_t capacity; // bytes the conversion may write
};

template <class T>
inline constexpr bool kScannableNumber =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>;

template <class T>
ScanTarget scanTarget(T&& t)
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>)
        return {nullptr, 0};
    else if constexpr (std::is_same_v<U, ScanText>)
        return {t.buffer, t.buffer ? t.capacity : 0};
    else if constexpr (std::is_array_v<U>)
    {
        static_assert(std::is_same_v<std::remove_extent_t<U>, char>,
                      "SScanf: only char arrays are text targets");
        return {t, sizeof(U)};
    }
    else if constexpr (std::is_pointer_v<U>)
    {
        using P = std::remove_pointer_t<U>;
        static_assert(!std::is_const_v<P>, "SScanf: targets must be writable");
        if constexpr (std::is_same_v<P, AM_String>)
            return {t, 0};
        else
        {
            static_assert(kScannableNumber<P>,
                          "SScanf: target must be a 32-bit integer, a float, a char, a char "
                          "array, a ScanText or an AM_String");
            return {t, sizeof(P)};
        }
    }
    else
    {
        static_assert(sizeof(U) == 0, "SScanf: targets are pointers, char arrays or ScanText");
        return {nullptr, 0};
    }
}
} // namespace detail

// The scanner core: targets[i].capacity belongs to slot i of args.
std::int32_t scanv(const char* text, const char* format, ArgList& args, const detail::ScanTarget* targets);

// Returns the number of conversions performed. Literal format characters skip one text
// character each without comparing; %s reads up to the format character after it.
template <class... T>
std::int32_t SScanf(const char* text, const char* format, T&&... targets)
{
    static_assert(sizeof...(T) <= ArgList::kMaxSlots, "SScanf: too many targets");
    detail::ScanTarget list[sizeof...(T) + 1] = {detail::scanTarget(static_cast<T&&>(targets))...,
                                                 {nullptr, 0}};
    ArgList args;
    for (std::size_t i = 0; i < sizeof...(T); ++i)
        args.pushPtr(list[i].ptr);
    return scanv(text, format, args, list);
}

} // namespace AM_STD

namespace AM_STD::detail
{
// What a conversion takes from the argument record.
enum class ArgKind
{
    Int,
    Double,
    Pointer
};

// The precision form "%." [+] [-] digits 'f'. `resume` is where the walk goes on.
struct PrecisionForm
{
    bool valid;
    std::int32_t precision;
    const char* resume;
};
PrecisionForm parsePrecision(const char* dot);
void reportFormatMismatch();
// Writes a note name and octave ("C5", "N/A-1"); returns the length.
std::int32_t noteText(char* out, std::int32_t note, bool lowerCaseNone);
// The narrow form of an AM_String for %S: empty when the text is empty or too long.
std::string wideToAnsi(const AM_String* s);

// The collecting pass: calls take(kind) once per conversion that takes an argument.
template <class Take>
void walkConversions(const char* f, Take&& take)
{
    while (char c = *f++)
    {
        if (c != '%') continue;
        const char k = *f;
        if (!k) return;
        if (k == '.')
        {
            const PrecisionForm p = parsePrecision(f);
            if (p.valid) take(ArgKind::Double);
            f = p.resume;
            continue;
        }
        switch (k)
        {
        case 'd':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
        case 'm':
        case 'M':
            take(ArgKind::Int);
            break;
        case 'f':
            take(ArgKind::Double);
            break;
        case 's':
        case 'S':
        case 'v':
            take(ArgKind::Pointer);
            break;
        case '%':
            break;
        default:
            continue; // the letter is ordinary text
        }
        ++f;
    }
}

// The writing pass, shared by the text writer and the log writer. The sink receives
// ordinary characters, texts (%s, %S), rendered numbers, reals and %v vectors.
template <class Sink>
void renderFormat(const char* f, ArgList& args, Sink& sink)
{
    static const char kLower[] = "0123456789abcdef";
    static const char kUpper[] = "0123456789ABCDEF";
    char num[24];
    while (char c = *f++)
    {
        if (c != '%')
        {
            sink.ordinary(c);
            continue;
        }
        const char k = *f;
        if (!k) return;
        if (k == '.')
        {
            const PrecisionForm p = parsePrecision(f);
            if (p.valid)
                sink.real(args.getNextDouble(), p.precision);
            else
                reportFormatMismatch();
            f = p.resume;
            continue;
        }
        ++f;
        switch (k)
        {
        case 'd':
            sink.number(num, ItoA(num, args.getNextInt(), 0));
            break;
        case 'u':
            sink.number(num, UtoA(num, static_cast<std::uint32_t>(args.getNextInt())));
            break;
        case 'x':
        case 'X':
        {
            const char* digits = k == 'x' ? kLower : kUpper;
            std::uint32_t v = static_cast<std::uint32_t>(args.getNextInt());
            char rev[8];
            int n = 0;
            do
            {
                rev[n++] = digits[v & 0xF];
                v >>= 4;
            } while (v && n < 8);
            for (int i = 0; i < n; ++i)
                num[i] = rev[n - 1 - i];
            sink.number(num, n);
            break;
        }
        case 'c':
            num[0] = static_cast<char>(args.getNextInt());
            sink.number(num, 1);
            break;
        case 'M':
        case 'm':
            sink.number(num, noteText(num, args.getNextInt(), k == 'm'));
            break;
        case 'f':
            sink.real(args.getNextDouble(), 2);
            break;
        case 's':
        {
            const char* s = static_cast<const char*>(args.getNextPtr());
            if (s)
                sink.text(s);
            else
                sink.number("NULL", 4);
            break;
        }
        case 'S':
            sink.wide(static_cast<const AM_String*>(args.getNextPtr()));
            break;
        case 'v':
            sink.floats(static_cast<const float*>(args.getNextPtr()));
            break;
        default:
            sink.ordinary(k); // '%%' and any unknown letter: the letter itself
            break;
        }
    }
}
} // namespace AM_STD::detail

// Approximate base-2 logarithm: exact at powers of two, within about 0.01 between
// them; 0 for x not above 0.
float fastLog2(float x);
