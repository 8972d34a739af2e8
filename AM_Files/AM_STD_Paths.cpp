#include "AM_Files/AM_STD_Paths.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace AM_STD
{
namespace
{

constexpr std::string_view kRefused = "\"%*/:<=>?\\|";

bool isDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// How a name continues to be counted: its fixed part, the number to start at and the
// width of its zero fill.
struct Counting
{
    std::string prefix;
    std::int64_t counter = 2;
    std::size_t zeroFill = 0;
};

Counting countingOf(const std::string& name)
{
    Counting c;
    const std::size_t blank = name.rfind(' ');
    if (blank == std::string::npos || !isDigits(std::string_view(name).substr(blank + 1)))
    {
        c.prefix = name + " ";
        return c;
    }
    c.prefix = name.substr(0, blank + 1);
    const std::string_view tail = std::string_view(name).substr(blank + 1);
    if (tail.empty()) return c;
    std::int32_t start = 0;
    const auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), start);
    if (error != std::errc() || end != tail.data() + tail.size())
    {
        logPrintf("Can't convert countStr for string '%s':%s", c.prefix.c_str(),
                  "the number is out of range");
        c.prefix = name;
        return c;
    }
    c.counter = start;
    if (tail.front() == '0') c.zeroFill = tail.size();
    return c;
}

std::string numberText(std::int64_t counter, std::size_t zeroFill)
{
    std::string number = std::to_string(counter);
    if (number.size() < zeroFill) number.insert(0, zeroFill - number.size(), '0');
    return number;
}

// Shortens the prefix until the whole name is below the limit, cutting before the first
// byte of a character so that the name stays valid UTF-8. False when even an empty
// prefix leaves the name too long.
bool fitPrefix(std::string& prefix, std::size_t rest, std::size_t maxLength)
{
    while (prefix.size() + rest >= maxLength)
    {
        if (prefix.empty()) return false;
        const std::size_t excess = prefix.size() + rest - maxLength + 1;
        std::size_t keep = prefix.size() - std::min(excess, prefix.size());
        while (keep > 0 && (static_cast<unsigned char>(prefix[keep]) & 0xC0) == 0x80)
            --keep;
        prefix.resize(keep);
    }
    return true;
}

} // namespace

std::optional<fs::path> uniquePath(const fs::path& folder, const std::string& name, const NameMaker& maker)
{
    try
    {
        fs::path candidate = folder / fs::path(name);
        std::int32_t counter = 1;
        while (counter < 10000 && fs::exists(candidate))
        {
            candidate = folder / fs::path(maker(counter));
            ++counter;
        }
        if (counter == 10000) throw std::runtime_error("too many files '" + candidate.string() + "'");
        return candidate;
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR[AM_STD::uniquePath({},{})]: {}", folder, name, e.what());
        return std::nullopt;
    }
}

fs::path parseNumberSuffix(const fs::path& folder, const std::string& name, std::size_t maxLength,
                           const std::string& extension)
{
    Counting c = countingOf(name);
    for (;; ++c.counter)
    {
        const std::string number = numberText(c.counter, c.zeroFill);
        if (!fitPrefix(c.prefix, number.size() + extension.size(), maxLength))
        {
            logFormatted(
                "ERROR[AM_STD::parseNumberSuffix({},{})]: the number {} and the extension '{}' alone "
                "reach the limit of {} bytes",
                folder, name, number, extension, maxLength);
            return {};
        }
        fs::path candidate = folder / fs::path(c.prefix + number + extension);
        if (!fs::exists(candidate)) return candidate;
    }
}

fs::path makeFilePath(const fs::path& folder, const std::string& name, const std::string& extension)
{
    const bool dotted = extension.empty() || extension.front() == '.';
    return folder / fs::path(name + (dotted ? "" : ".") + extension);
}

bool findInvalidNameCharacter(std::string_view name)
{
    return name.find_first_of(kRefused) == std::string_view::npos;
}

std::string sanitizeName(std::string_view name)
{
    std::string clean(name);
    for (char& c : clean)
        if (kRefused.find(c) != std::string_view::npos) c = ' ';
    return clean;
}

} // namespace AM_STD
