// Prints what the foundation's text formatter (and the value converters) make of a few
// values, for a quick look on a new machine or compiler.
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_ValueToString.h"

#include <cstdio>

namespace
{
// The input is echoed with six significant digits, so 3000000000.0 appears as 3e+09 beside the
// formatter's own text.
void show(const char* format, double v)
{
    char out[64];
    AM_STD::sprint(out, format, v);
    std::printf("%-8s %-14.6g -> \"%s\"\n", format, v, out);
}

void showInt(const char* format, int v)
{
    char out[64];
    AM_STD::sprint(out, format, v);
    std::printf("%-8s %-14d -> \"%s\"\n", format, v, out);
}

void showConverter(const AM_ValueToString::Converter& c, double v)
{
    // convertFloat fills vs, and formatValueString then turns it into the printed text.
    AM_ValueToString::ValueString vs;
    c.convertFloat(vs, v, 0);
    std::printf("%-8s %-14.6g -> \"%s\"\n", c.name().c_str(), v,
                AM_ValueToString::formatValueString(vs).c_str());
}
} // namespace

int main()
{
    std::printf("formatter\n");
    show("%f", 3.14159);
    // 0.25 and 0.75 are exact in binary, so both are true ties at one decimal and show which way
    // the formatter rounds.
    show("%.1f", 0.25);
    show("%.1f", 0.75);
    // Rounding to two decimals carries into the integer part: C's printf gives 10.00.
    show("%.2f", 9.999);
    show("%.0f", -2.7);
    // Above 2147483647, so the integer part does not fit a signed 32-bit int.
    show("%f", 3000000000.0);
    showInt("%d", -5);
    showInt("%X", 255);
    showInt("%M", 60);
    showInt("%m", -3);

    std::printf("scanner\n");
    float f = 0;
    int n = 0;
    char name[16];
    // The comma in "0,5" tests the decimal separator; C's sscanf in the "C" locale would stop
    // there and return 1.
    const int count = AM_STD::SScanf("0,5 12 gain", "%f %d %s", &f, &n, name);
    std::printf("\"0,5 12 gain\" with \"%%f %%d %%s\" -> %d: %g %d \"%s\"\n", count, f, n, name);

    std::printf("converters\n");
    showConverter(AM_ValueToString::HertzConverter(), 1234.5);
    showConverter(AM_ValueToString::MillisecondsConverter(), 1500.0);
    showConverter(AM_ValueToString::PercentConverter(), 0.42);
    showConverter(AM_ValueToString::DecibelConverter(), 0.5);
    showConverter(AM_ValueToString::NoteConverter(), 60.0);
    // Nothing is compared, so the status is 0 whatever the lines say.
    return 0;
}
