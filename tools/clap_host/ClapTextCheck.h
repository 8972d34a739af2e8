#pragma once

#include <string>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"

namespace clap_test_host
{

// The parameters' texts of values no parameter holds, as a careless host asks for them:
// value_to_text of NaN and of both infinities refuses (or gives some text) and returns,
// a value past either end shows the text of that end, and text_to_value refuses "nan",
// "inf" and "-inf". Each failed check is one line of the answer; `asked` counts the calls.
std::vector<std::string> checkValueTextsOfUnheldValues(const Instance& instance, int& asked);

} // namespace clap_test_host
