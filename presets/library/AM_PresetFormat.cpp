#include "presets/library/AM_PresetFormat.h"

#include <iterator>

namespace AM_Presets
{

std::string extensionFromFormat(std::int64_t format)
{
    static const char* const extensions[] = {"",     ".kpz",       ".nksf",  ".aupreset",
                                             ".fxp", ".vstpreset", ".nksfx", ".tfx"};
    if (format < 0 || format >= static_cast<std::int64_t>(std::size(extensions))) return {};
    return extensions[format];
}

} // namespace AM_Presets
