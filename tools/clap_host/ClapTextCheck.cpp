/*
 * Asks a plug-in for the texts of values its parameters cannot hold, feeds its parser words such
 * as "nan", and returns a line for each wrong answer it keeps. Each parameter goes through three
 * rounds: NaN and the infinities, a value beyond each end, then the parser. The first two share
 * textOf, which also looks for writes past the buffer at each call.
 */
#include "tools/clap_host/ClapTextCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace clap_test_host
{

std::vector<std::string> checkValueTextsOfUnheldValues(const Instance& instance, int& asked)
{
    std::vector<std::string> failures;
    asked = 0;
    const auto* params = instance.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const clap_plugin_t* p = instance.get();
    if (!params || !p) return {"no parameters extension"};
    const auto fail = [&](const clap_param_info_t& info, const std::string& what)
    {
        // Failures after the twentieth are dropped without a total, while asked goes on counting
        // the calls.
        if (failures.size() < 20) failures.push_back(std::string("parameter '") + info.name + "': " + what);
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::uint32_t n = params->count(p);
    for (std::uint32_t k = 0; k < n; ++k)
    {
        clap_param_info_t info{};
        if (!params->get_info(p, k, &info)) continue;
        const double low = std::min(info.min_value, info.max_value),
                     high = std::max(info.min_value, info.max_value);
        // At least 1.0, so that a range of no width still gives values outside it: 0 to 0.5 is
        // tested at -1 and 1.5, 20 to 20000 at -19960 and 39980.
        const double span = std::max(high - low, 1.0);
        // The text is written into a buffer with room to spare behind it: a write past the
        // size given shows in the guard bytes.
        const auto textOf = [&](double v, bool& given)
        {
            char buffer[256 + 16];
            std::fill(std::begin(buffer), std::end(buffer), '#');
            ++asked;
            given = params->value_to_text(p, info.id, v, buffer, 256);
            if (!std::all_of(buffer + 256, std::end(buffer), [](char c) { return c == '#'; }))
                fail(info, "value_to_text wrote past its buffer");
            // Ends the string inside the stated size even if the plug-in wrote no zero byte there.
            buffer[255] = 0;
            return given ? std::string(buffer) : std::string();
        };
        for (const double v : {kNaN, kInf, -kInf})
        {
            bool given = false;
            const std::string text = textOf(v, given);
            // A text, if there is one, must not pass as a number of the range.
            if (given && (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos))
                fail(info, "value_to_text(" + std::to_string(v) + ") gave '" + text + "'");
        }
        const struct
        {
            double past, end;
        } ends[] = {{low - span, low}, {high + span, high}};
        for (const auto& e : ends)
        {
            bool given = false, givenEnd = false;
            const std::string text = textOf(e.past, given), endText = textOf(e.end, givenEnd);
            // Two refusals count as equal, as both texts are then empty.
            if (given != givenEnd || text != endText)
                fail(info, "value_to_text(" + std::to_string(e.past) + ") gave '" + text + "', its end '" +
                               endText + "'");
        }
        for (const char* text : {"nan", "inf", "-inf", "NaN", "infinity"})
        {
            double v = 0.5;
            ++asked;
            // A value inside the range passes just as a refusal does. The negated test also
            // catches NaN, for which both comparisons are false.
            if (params->text_to_value(p, info.id, text, &v) && !(v >= low && v <= high))
                fail(info, std::string("text_to_value('") + text + "') gave " + std::to_string(v));
        }
    }
    if (n == 0) failures.push_back("no parameters");
    return failures;
}

} // namespace clap_test_host
