/*
 * Checks how parameter values become display text, from single converters up to whole lists. The
 * converters are called directly through render, then chosen by a record's kind and unit through
 * makeConverter, and then fed raw 32-bit cells through toText. FakeProvider supplies the records
 * and module names that the upper levels look up, and its valueString leads back into
 * makeConverter, which is the path listValueStrings takes for its entries.
 */
#include "ObjectLibrary/AM_ValueToString.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>

using namespace AM_ValueToString;

namespace
{
// A parameter table in memory that tests fill through the public maps. An id or index without an
// entry gives nullopt, which is different from an entry whose name is empty.
class FakeProvider : public ParameterProvider
{
public:
    std::map<std::int32_t, ParamRecord> records;
    std::map<std::int32_t, std::string> modules;

    std::optional<ParamRecord> parameterRecord(std::int32_t id) const override
    {
        auto it = records.find(id);
        return it == records.end() ? std::nullopt : std::optional<ParamRecord>(it->second);
    }
    std::optional<std::string> moduleShortName(std::int32_t index) const override
    {
        auto it = modules.find(index);
        return it == modules.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    ValueString valueString(std::int32_t id, const ParamValue& value, std::uint32_t flags) const override
    {
        // An id without a record goes on as a null record, which makeConverter turns into empty
        // text.
        ValueString out;
        auto rec = parameterRecord(id);
        return makeConverter(out, *this, rec ? &*rec : nullptr, value, flags);
    }
};

// The alternative held by the variant picks the method, so 7 and 7.0f take different paths and
// give "7" and "7.00" with the generic converter.
std::string render(const Converter& c, const ParamValue& v, std::uint32_t flags = 0)
{
    ValueString out;
    if (std::holds_alternative<std::int32_t>(v))
        c.convertInt(out, std::get<std::int32_t>(v), flags);
    else
        c.convertFloat(out, std::get<float>(v), flags);
    return formatValueString(out);
}
} // namespace

TEST(ValueToString, ConverterTable)
{
    const Converter generic;
    // Three significant digits, with kHz from 1000 on: 1234.5 becomes "1.23 kHz". kFlagBaseUnit
    // keeps the unit at Hz and drops no integer digits, giving "1235 Hz".
    const HertzConverter hertz;
    // kFlagFine adds decimals, so 0.25 goes from "0.25 ms" to "0.2500 ms", but 2500 still moves on
    // to seconds as "2.500 s". Only kFlagBaseUnit holds it at "2500 ms".
    const MillisecondsConverter msec;
    const PercentConverter percent;
    const RatioConverter ratio;
    const DecibelConverter decibel;
    const CentConverter cent;
    // A value v reads as 100 - v to v. Without a flag both sides are whole numbers, so 30.4 gives
    // "70:30"; kFlagFine shows "69.60:30.40", and kFlagPlain prints the bare value.
    const MixConverter mix;
    const MixFloatConverter mixFloat;
    // Both sides are 100 at the centre, 50, and moving away lowers one of them at double rate. For
    // 25 the right side is 2 * 25 = 50; for 62.3 the left side is 2 * (100 - 62.3) = 75.4, shown
    // as 75 without kFlagFine.
    const BalanceConverter balance;
    // Fractions are not rounded to the nearest note: 59.9 is still B3, although 60 is C4.
    const NoteConverter note;
    const IpsConverter ips;
    // Integers above zero read "On", zero and negative ones "Off". A float is not mapped to either
    // name, so 0.5 prints as "0.50".
    const BooleanConverter onOff("onoff", "Off", "On");
    struct Case
    {
        // A reference keeps the derived converter's overrides in play; a Converter member held by
        // value would slice them off.
        const Converter& converter;
        ParamValue value;
        std::uint32_t flags;
        const char* text;
    } cases[] = {
        {generic, 7, 0, "7"},
        {generic, 7.0f, 0, "7.00"},
        {hertz, 440.0f, 0, "440 Hz"},
        {hertz, 1234.5f, 0, "1.23 kHz"},
        {hertz, 1234.5f, kFlagBaseUnit, "1235 Hz"},
        {hertz, 1500, 0, "1.50 kHz"},
        {hertz, 440, 0, "440 Hz"},
        {hertz, -1500, kFlagBaseUnit, "-1500 Hz"},
        {hertz, 0.5f, 0, "0.50 Hz"},
        {hertz, 12.345f, 0, "12.3 Hz"},
        {hertz, 0.0f, 0, "0.00 Hz"},
        {hertz, 20000.0f, 0, "20.0 kHz"},
        {msec, 0.25f, 0, "0.25 ms"},
        {msec, 0.25f, kFlagFine, "0.2500 ms"},
        {msec, 2500.0f, 0, "2.50 s"},
        {msec, 2500.0f, kFlagFine, "2.500 s"},
        {msec, 2500.0f, kFlagBaseUnit, "2500 ms"},
        {msec, 5.5f, kFlagFine, "5.500 ms"},
        {msec, 250, 0, "250 ms"},
        {msec, 2500, 0, "2.50 s"},
        {percent, 12.5f, 0, "12.50 %"},
        {percent, 12, 0, "12 %"},
        {ratio, 2.5f, 0, "2.50 : 1"},
        {ratio, 4, 0, "4 : 1"},
        {decibel, -6.02f, 0, "-6.02 dB"},
        {decibel, -6, 0, "-6 dB"},
        {cent, 5, 0, "5 ct"},
        {cent, 5.25f, 0, "5.25 ct"},
        {mix, 30, 0, "70:30"},
        {mix, 30, kFlagPlain, "30"},
        {mix, 30.4f, 0, "70:30"},
        {mix, 30.4f, kFlagFine, "69.60:30.40"},
        {mix, 30.4f, kFlagPlain, "30.40"},
        {mixFloat, 30.4f, 0, "69.60:30.40"},
        {mixFloat, 30, 0, "70:30"},
        {balance, 25, 0, "100 : 50"},
        {balance, 50, 0, "100 : 100"},
        {balance, 75, 0, "50 : 100"},
        {balance, 62.3f, 0, "75 : 100"},
        {balance, 62.3f, kFlagFine, "75.4 : 100.0"},
        {balance, 62.3f, kFlagPlain, "62.30"},
        {note, 60, 0, "C4"},
        {note, 61, 0, "C#4"},
        {note, 0, 0, "C-1"},
        {note, -1, 0, "B-2"},
        {note, 59.9f, 0, "B3"},
        {ips, 15.0f, 0, "15.00 ips"},
        {onOff, 0, 0, "Off"},
        {onOff, -3, 0, "Off"},
        {onOff, 1, 0, "On"},
        {onOff, 0.5f, 0, "0.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(c.converter, c.value, c.flags), c.text)
            << c.converter.name() << " flags " << c.flags << " value "
            << (std::holds_alternative<float>(c.value) ? std::get<float>(c.value)
                                                       : std::get<std::int32_t>(c.value));
}

TEST(ValueToString, ValueStringFields)
{
    const ValueString plain("7", "", kTemplate);
    // The template has no blank between its fields, yet "7" with "ms" formats as "7 ms".
    // Formatting adds the blank itself and leaves it out when the unit is empty.
    EXPECT_STREQ(plain.templ, "{value}{unit}");
    EXPECT_EQ(formatValueString(plain), "7");
    EXPECT_EQ(formatValueString(ValueString("7", "ms", kTemplate)), "7 ms");
    EXPECT_EQ(formatValueString(ValueString("7", "", "[{value}]")), "[7]");
    // Text that is too long is cut to 94 characters rather than refused.
    const ValueString longText(std::string(200, 'x'), "u", kTemplate);
    EXPECT_EQ(longText.text(), std::string(94, 'x'));
    // The converter stores number and unit in separate fields of the caller's object, which is why
    // render can format that object after the call.
    ValueString out;
    HertzConverter().convertInt(out, 440, 0);
    EXPECT_EQ(out.text(), "440");
    EXPECT_EQ(out.unitText(), "Hz");
}

TEST(ValueToString, NumberHelpers)
{
    // n counts significant digits, with at least one digit before the point: 12.345 keeps one
    // decimal, 0.5 and 0 keep two. Integer digits are never dropped, so 1234.5 gives "1235". Exact
    // halves go away from zero, as 0.125 to "0.13" shows.
    struct Case
    {
        double x;
        int n;
        const char* text;
    } cases[] = {
        {440, 3, "440"},     {1.2345, 3, "1.23"}, {0.5, 3, "0.50"},   {12.345, 3, "12.3"},
        {1234.5, 3, "1235"}, {0, 3, "0.00"},      {-2.5, 3, "-2.50"}, {0.125, 3, "0.13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_STD::toStringSignificant(c.x, c.n), c.text) << c.x;
    EXPECT_EQ(AM_STD::toStringFixed(2.345, 1), "2.3");
    EXPECT_EQ(AM_STD::toStringFixed(-7, 0), "-7");
    // The octave is the number divided by 12, rounded down, minus 1. For 127 that is 10 - 1 = 9,
    // with remainder 7, a G. For -13 it is -2 - 1 = -3 with remainder 11, a B; division that
    // truncates toward zero would put it one octave too high.
    EXPECT_EQ(AM_STD::noteName(127), "G9");
    EXPECT_EQ(AM_STD::noteName(-12), "C-2");
    EXPECT_EQ(AM_STD::noteName(-13), "B-3");
    // Numbers no float holds, and none at all, print as themselves.
    EXPECT_EQ(AM_STD::toStringSignificant(1.0e300, 3), AM_STD::toStringFixed(1.0e300, 0));
    EXPECT_EQ(AM_STD::toStringSignificant(INFINITY, 3), "inf");
    EXPECT_EQ(AM_STD::toStringSignificant(-INFINITY, 3), "-inf");
    EXPECT_EQ(AM_STD::toStringSignificant(std::nan(""), 3), "nan");
}

// Every converter takes NaN, the infinities and numbers far past any range: a text, never a
// crash or a cast of such a number to an integer.
TEST(ValueToString, ConvertersTakeValuesNoParameterHolds)
{
    const std::unique_ptr<Converter> converters[] = {
        std::make_unique<Converter>(),         std::make_unique<RatioConverter>(),
        std::make_unique<HertzConverter>(),    std::make_unique<MillisecondsConverter>(),
        std::make_unique<PercentConverter>(),  std::make_unique<CentConverter>(),
        std::make_unique<SemitoneConverter>(), std::make_unique<MixConverter>(),
        std::make_unique<MixFloatConverter>(), std::make_unique<BalanceConverter>(),
        std::make_unique<DecibelConverter>(),  std::make_unique<NoteConverter>(),
        std::make_unique<IpsConverter>(),      std::make_unique<BooleanConverter>("b", "Off", "On"),
    };
    // 3.0e38 still fits a float while 1.0e300 does not, so both sides of that border are covered
    // under each flag.
    for (const auto& c : converters)
        for (const double x : {std::nan(""), double(INFINITY), -double(INFINITY), 1.0e300, -1.0e300, 3.0e38})
            for (const std::uint32_t flags :
                 {0u, std::uint32_t(kFlagFine), std::uint32_t(kFlagBaseUnit), std::uint32_t(kFlagPlain)})
            {
                ValueString out;
                c->convertFloat(out, x, flags);
                EXPECT_FALSE(out.text().empty()) << c->name() << " " << x;
                // 1.0e300 written out has 301 digits, so this also needs the cut to the field size
                // to work.
                EXPECT_LT(out.text().size(), ValueString::kFieldSize);
            }
}

TEST(ValueToString, GeneralEntryByKindAndUnit)
{
    FakeProvider p;
    p.modules[3] = "VCF";
    // Record 11 belongs to this module with an empty name, and a reference to it is expected to
    // give empty text.
    p.modules[4] = "";
    p.records[10] = ParamRecord{10, kKindReal, kUnitHertz, 20.0f, 20000.0f, 3, "Cutoff"};
    // An integer kind rounds a real value before showing it, so 2.6 becomes "3".
    p.records[11] = ParamRecord{11, kKindInteger, kUnitCustom, 0.0f, 3.0f, 4, "Mode"};
    // The value of a reference is itself a parameter id. 10 leads to record 10 in module 3 and
    // reads "VCF: Cutoff", -1 reads "none", and 99, which has no record, gives empty text.
    p.records[12] = ParamRecord{12, kKindParamRef, kUnitGeneric, -1.0f, 11.0f, 3, "Target"};
    p.records[13] = ParamRecord{13, kKindComplex, kUnitGeneric, 0.0f, 64.0f, 3, "Text"};
    p.records[14] = ParamRecord{14, kKindInteger, kUnitMix, 0.0f, 100.0f, 3, "Mix"};
    p.records[15] = ParamRecord{15, kKindInteger, kUnitGeneric, 5.0f, 2.0f, 3, "Empty"};
    p.records[16] = ParamRecord{16, kKindReal, kUnitMixFloat, 0.0f, 100.0f, 3, "Blend"};
    p.records[17] = ParamRecord{17, kKindReal, kUnitInchesPerSecond, 0.0f, 30.0f, 3, "Speed"};
    p.records[18] = ParamRecord{18, kKindMeter, kUnitDecibel, -60.0f, 6.0f, 3, "Level"};
    // Unit 99 has no converter of its own here, so the value falls back to the generic form,
    // "0.50".
    p.records[19] = ParamRecord{19, kKindReal, 99, 0.0f, 1.0f, 3, "Odd"};

    struct Case
    {
        std::int32_t id;
        ParamValue value;
        const char* text;
    } cases[] = {
        {10, 1234.5f, "1.23 kHz"},
        {10, 440, "440 Hz"}, // an integer value is converted to a real
        {11, 2.6f, "3"},
        {12, -1, "none"},
        {12, 10, "VCF: Cutoff"},
        {12, 11, ""},
        {12, 99, ""},
        {13, 0, "unknown value"},
        {14, 30.4f, "70:30"},
        {16, 30.4f, "69.60:30.40"},
        {17, 7.5f, "7.50 ips"},
        {18, -6.02f, "-6.02 dB"},
        {19, 0.5f, "0.50"},
    };
    for (const auto& c : cases)
    {
        ValueString out;
        // Each id in the table has a record, so rec may be dereferenced. The null record is
        // checked after the loop.
        const auto rec = p.parameterRecord(c.id);
        EXPECT_EQ(formatValueString(makeConverter(out, p, &*rec, c.value, 0)), c.text) << "id " << c.id;
    }
    ValueString out;
    EXPECT_EQ(formatValueString(makeConverter(out, p, nullptr, 1, 0)), "");
    const auto refRecord = p.parameterRecord(12);
    // EmptyConverter blanks only the general entry: the same reference to 10 reads "VCF: Cutoff"
    // through makeConverter. Its convertInt still prints the number.
    EXPECT_EQ(formatValueString(EmptyConverter().convertParam(out, p, &*refRecord, 10, 0)), "");
    EXPECT_EQ(formatValueString(EmptyConverter().convertInt(out, 5, 0)), "5");
}

TEST(ValueToString, ToTextReadsTheRawCellByKind)
{
    FakeProvider p;
    // The ranges below do not limit the text: 440 is shown in full although this record ends at 1.
    const ParamRecord real{1, kKindReal, kUnitHertz, 0.0f, 1.0f, 0, "F"};
    const ParamRecord integer{2, kKindInteger, kUnitGeneric, 0.0f, 1.0f, 0, "I"};
    const ParamRecord complex{3, kKindComplex, kUnitGeneric, 0.0f, 64.0f, 0, "C"};
    const ParamRecord meter{4, kKindMeter, kUnitGeneric, 0.0f, 1.0f, 0, "M"};
    const HertzConverter hertz;
    ValueString out;
    // The cell is an untyped 32-bit word. Real and meter kinds read its bits as a float, the
    // integer kind as a signed number, so the tests use bit_cast to store 440.0f or -4 unchanged.
    EXPECT_EQ(
        formatValueString(Converter::toText(hertz, out, p, &real, std::bit_cast<std::uint32_t>(440.0f), 0)),
        "440 Hz");
    // The record only decides how the cell is read. Its unit is generic, yet the converter passed
    // in still writes kHz.
    EXPECT_EQ(formatValueString(Converter::toText(hertz, out, p, &integer, 1500u, 0)), "1.50 kHz");
    EXPECT_EQ(formatValueString(
                  Converter::toText(Converter(), out, p, &integer, std::bit_cast<std::uint32_t>(-4), 0)),
              "-4");
    EXPECT_EQ(formatValueString(
                  Converter::toText(Converter(), out, p, &meter, std::bit_cast<std::uint32_t>(0.5f), 0)),
              "0.50");
    EXPECT_EQ(formatValueString(Converter::toText(hertz, out, p, &complex, 0u, 0)), "");
    EXPECT_EQ(formatValueString(Converter::toText(hertz, out, p, nullptr, 0u, 0)), "");
    // The general entry, unlike toText, names a complex value.
    EXPECT_EQ(formatValueString(hertz.convertParam(out, p, &complex, 0, 0)), "unknown value");
}

TEST(ValueToString, ListValueStrings)
{
    FakeProvider p;
    // Fractional limits are cut toward zero: 0 to 3.9 lists 0, 1, 2 and 3, and -1.5 to 1 lists -1,
    // 0 and 1.
    p.records[1] = ParamRecord{1, kKindInteger, kUnitNote, 0.0f, 3.9f, 0, "Key"};
    p.records[2] = ParamRecord{2, kKindInteger, kUnitGeneric, 5.0f, 2.0f, 0, "Empty"};
    p.records[3] = ParamRecord{3, kKindInteger, kUnitBalance, -1.5f, 1.0f, 0, "Bal"};
    const auto notes = listValueStrings(p, p.records[1]);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].view(), "C-1");
    EXPECT_EQ(notes[3].view(), "D#-1");
    // A minimum above the maximum gives an empty list, not an error.
    EXPECT_TRUE(listValueStrings(p, p.records[2]).empty());
    const auto bal = listValueStrings(p, p.records[3]);
    ASSERT_EQ(bal.size(), 3u);
    // The first entry stands for -1, whose right side is 2 * -1 = -2.
    EXPECT_EQ(bal[0].view(), "100 : -2");
}

TEST(ValueToString, ListValueStringsCutsTo31Characters)
{
    // Overrides valueString to show that the list takes its texts from the provider. Value 0 gives
    // forty times 'a', value 1 forty times 'b'.
    class LongNames : public FakeProvider
    {
    public:
        ValueString valueString(std::int32_t, const ParamValue& v, std::uint32_t) const override
        {
            // std::get throws if the list passes anything but an integer value.
            return ValueString(std::string(40, static_cast<char>('a' + std::get<std::int32_t>(v))), "",
                               kTemplate);
        }
    } p;
    const auto names = listValueStrings(p, ParamRecord{1, kKindInteger, kUnitGeneric, 0.0f, 1.0f, 0, "X"});
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].view(), std::string(31, 'b'));
}
