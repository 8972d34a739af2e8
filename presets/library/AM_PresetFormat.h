#pragma once

#include <cstdint>
#include <string>

namespace AM_Presets
{

// The extension stored as format code (column format of main.presets): 1 ".kpz",
// 2 ".nksf", 3 ".aupreset", 4 ".fxp", 5 ".vstpreset", 6 ".nksfx", 7 ".tfx"; any other code
// gives an empty text.
std::string extensionFromFormat(std::int64_t format);

} // namespace AM_Presets
