/*
 * Maps format codes to file extensions and back through one table whose index is the code, so that
 * all three functions agree on the spelling.
 */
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

namespace
{
// Dot included; a name that only starts with a dot (".fxp") has none.
std::string extensionOf(const std::filesystem::path& path)
{
    return path.extension().string();
}
} // namespace

std::int64_t formatFromExtension(std::string_view text)
{
    std::string extension = extensionOf(std::filesystem::path(text));
    // As a path, ".fxp" has no extension, so the text itself is used. "fxp" then gains its dot and
    // gives 4, while an empty text becomes "." and gives 0.
    if (extension.empty()) extension = text;
    if (!extension.starts_with('.')) extension.insert(extension.begin(), '.');
    for (const std::int64_t format : {1, 3, 4, 5, 7})
        if (extension == extensionFromFormat(format)) return format;
    return 0;
}

bool isPresetFileExtension(const std::filesystem::path& path)
{
    const std::string extension = extensionOf(path);
    // Starts at 1, since code 0 has the empty extension and would accept files without one.
    for (std::int64_t format = 1; format <= 7; ++format)
        if (extension == extensionFromFormat(format)) return true;
    return false;
}

} // namespace AM_Presets
