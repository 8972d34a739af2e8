#pragma once

#include "ObjectLibrary/AM_Name32.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Value-to-text converters: a parameter value becomes a value text, a unit text and a
// template that joins them. They only produce text; typed text is read back elsewhere.
namespace AM_ValueToString
{

// The result of every conversion: three fixed fields of 95 bytes (94 characters and a
// terminator). Longer texts are cut; the converters never produce them.
struct ValueString
{
    static constexpr std::size_t kFieldSize = 95;
    char value[kFieldSize] = {};
    char unit[kFieldSize] = {};
    char templ[kFieldSize] = {};

    ValueString() = default;
    // An empty unit turns the template "{value} {unit}" into "{value}{unit}", so no
    // trailing blank is shown.
    ValueString(std::string_view valueText, std::string_view unitText, std::string_view templateText);

    // The value text alone.
    std::string_view text() const { return value; }
    std::string_view unitText() const { return unit; }
    std::string_view templateText() const { return templ; }
};
static_assert(sizeof(ValueString) == 3 * 95);
static_assert(offsetof(ValueString, unit) == 95 && offsetof(ValueString, templ) == 190);

inline constexpr const char* kTemplate = "{value} {unit}";

// Display flags set by the caller.
enum : std::uint32_t
{
    kFlagFine = 0x1,     // more digits
    kFlagBaseUnit = 0x2, // no switch to kilohertz or seconds
    kFlagPlain = 0x4,    // mix and balance values as plain numbers
};

// A parameter value: a 32-bit integer or a real.
using ParamValue = std::variant<std::int32_t, float>;
// As an integer a real is rounded (half away from zero); as a real an integer is converted.
std::int32_t paramValueToInt(const ParamValue& v);
float paramValueToFloat(const ParamValue& v);

// Parameter kinds and unit types of the parameter records.
enum ParamKind : std::int32_t
{
    kKindInteger = 0,
    kKindReal = 1,
    kKindXYAxis = 2,
    kKindMeter = 3,
    kKindComplex = 4,
    kKindParamRef = 5,
};
enum UnitType : std::int32_t
{
    kUnitGeneric = 0,
    kUnitRatio = 1,
    kUnitMix = 2,
    kUnitMixFloat = 3,
    kUnitPercent = 4,
    kUnitHertz = 5,
    kUnitMilliseconds = 6,
    kUnitDecibel = 7,
    kUnitInchesPerSecond = 8,
    kUnitNote = 9,
    kUnitBalance = 10,
    kUnitCent = 11,
    kUnitCustom = 12,
};

// What a converter reads of a parameter record. The parameter layer, which sits above
// this library, fills it from its own records.
struct ParamRecord
{
    std::int32_t id = 0;
    std::int32_t kind = kKindInteger; // low byte of the record's kind word
    std::int32_t unitType = kUnitGeneric;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    std::int32_t moduleIndex = -1;
    std::string longName;
};

// The engine's (or the editor's) parameter interface, as far as converters use it.
class ParameterProvider
{
public:
    virtual ~ParameterProvider() = default;
    // The record of a parameter id, or none.
    virtual std::optional<ParamRecord> parameterRecord(std::int32_t id) const = 0;
    // The short name of a module by index; none (or empty) when the module has no name.
    virtual std::optional<std::string> moduleShortName(std::int32_t moduleIndex) const = 0;
    // The display value string of a parameter for a value.
    virtual ValueString valueString(std::int32_t id, const ParamValue& value, std::uint32_t flags) const = 0;
};

class Converter
{
public:
    explicit Converter(std::string name = "generic") : name_(std::move(name)) {}
    virtual ~Converter() = default;

    virtual ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const;
    virtual ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const;
    virtual ValueString& convertParam(ValueString& out, const ParameterProvider& provider,
                                      const ParamRecord* record, const ParamValue& value,
                                      std::uint32_t flags) const;

    // For editor controls holding a converter chosen by name: reads the parameter's
    // raw 32-bit storage cell by the record's kind and converts it.
    static ValueString toText(const Converter& converter, ValueString& out, const ParameterProvider& provider,
                              const ParamRecord* record, std::uint32_t rawCell, std::uint32_t flags);

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class RatioConverter : public Converter
{
public:
    RatioConverter() : Converter("ratio") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class HertzConverter : public Converter
{
public:
    HertzConverter() : Converter("hertz") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class MillisecondsConverter : public Converter
{
public:
    MillisecondsConverter() : Converter("msec") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class PercentConverter : public Converter
{
public:
    PercentConverter() : Converter("percent") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class CentConverter : public Converter
{
public:
    CentConverter() : Converter("cent") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

// Pitch offsets in semitones ("st").
class SemitoneConverter : public Converter
{
public:
    SemitoneConverter() : Converter("semitone") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class MixConverter : public Converter
{
public:
    MixConverter() : Converter("mix") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;

protected:
    explicit MixConverter(std::string name) : Converter(std::move(name)) {}
};

class MixFloatConverter : public MixConverter
{
public:
    MixFloatConverter() : MixConverter("mixfloat") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
};

class BalanceConverter : public Converter
{
public:
    BalanceConverter() : Converter("balance") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class DecibelConverter : public Converter
{
public:
    DecibelConverter() : Converter("dbval") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class NoteConverter : public Converter
{
public:
    NoteConverter() : Converter("note") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

class IpsConverter : public Converter
{
public:
    IpsConverter() : Converter("ips") {}
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;
};

// Two states: the false text for values up to 0, the true text above.
class BooleanConverter : public Converter
{
public:
    BooleanConverter(std::string name, std::string falseText, std::string trueText)
        : Converter(std::move(name)), falseText_(std::move(falseText)), trueText_(std::move(trueText))
    {
    }
    ValueString& convertFloat(ValueString& out, double x, std::uint32_t flags) const override;
    ValueString& convertInt(ValueString& out, std::int32_t v, std::uint32_t flags) const override;

private:
    std::string falseText_;
    std::string trueText_;
};

// Converts like the generic converter, but its general entry always gives an empty value string.
class EmptyConverter : public Converter
{
public:
    EmptyConverter() : Converter("empty") {}
    ValueString& convertParam(ValueString& out, const ParameterProvider& provider, const ParamRecord* record,
                              const ParamValue& value, std::uint32_t flags) const override;
};

// The converter's text of a real value: for modules that show a physical quantity
// (hertz, milliseconds) computed from the stored value.
ValueString convertFloat(const Converter& converter, double x, std::uint32_t flags);

ValueString convertInt(const Converter& converter, std::int32_t v, std::uint32_t flags);

// Picks the converter by the record's unit type and converts the value.
ValueString& makeConverter(ValueString& out, const ParameterProvider& provider, const ParamRecord* record,
                           const ParamValue& value, std::uint32_t flags);

// The template rendered with the value and unit texts.
std::string formatValueString(const ValueString& vs);

// The provider's value text of every integer from the record's minimum to its maximum
// (both truncated), each cut to 31 characters. Empty when the maximum is below the minimum.
std::vector<AM_Name32> listValueStrings(const ParameterProvider& provider, const ParamRecord& record);

} // namespace AM_ValueToString

namespace AM_STD
{
// x with n significant digits (one fewer below magnitude 1), at most n decimals.
std::string toStringSignificant(double x, std::int32_t digits);
// x with `digits` significant digits however small it is, at most `maxDecimals` decimals (0 as
// "0"): a text that reads back to a value of its own where the shown figure would round it away.
std::string toStringDigits(double x, std::int32_t digits, std::int32_t maxDecimals);
// x in fixed notation with the given decimals.
std::string toStringFixed(double x, std::int32_t decimals);
// Note name and octave, counting octaves from -1: 60 is C4, 0 is C-1, -1 is B-2.
std::string noteName(std::int32_t note);
} // namespace AM_STD
