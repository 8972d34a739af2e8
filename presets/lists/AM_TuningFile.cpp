#include "presets/lists/AM_TuningFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_TuningFile
{
namespace
{
constexpr std::size_t kLineBuffer = 512;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The scanner counts a "%f" that read no digit at all (as 0), so a value such as "abc" must
// be told from a number before it is scanned.
bool startsWithNumber(const char* p)
{
    if (*p == '+' || *p == '-') ++p;
    if (*p == '.' || *p == ',') ++p;
    return isDigit(*p);
}

// One line, cut to the buffer with its terminating NUL.
void copyLine(std::string_view line, char (&buffer)[kLineBuffer])
{
    const std::size_t n = std::min(line.size(), kLineBuffer - 1);
    std::memcpy(buffer, line.data(), n);
    buffer[n] = '\0';
}

// True when the line starts another section.
bool readLine(Table& table, std::string_view line)
{
    char buffer[kLineBuffer];
    copyLine(line, buffer);
    const char* p = buffer;
    while (isBlank(*p))
        ++p;
    if (*p == ';') return false;
    if (*p == '[') return true;
    std::int32_t note = -1;
    if (AM_STD::SScanf(p, "note %d", &note) != 1 || note < 0 || note > 127) return false;
    const char* value = std::strchr(p, '=');
    if (!value) return false;
    ++value;
    while (isBlank(*value))
        ++value;
    float cents = 0.0f;
    const std::int32_t found = startsWithNumber(value) ? AM_STD::SScanf(value, "%f", &cents) : 0;
    // A pitch that is not a finite number would pass the upper limit and reach the voices.
    if (found != 1)
        AM_STD::logPrintf("bad line! found vars: %d", found);
    else if (!std::isfinite(cents))
        AM_STD::logPrintf("bad line! pitch of note %d is not a finite number", note);
    else
        table[static_cast<std::size_t>(note)] = cents * 0.01f;
    return false;
}

void readSectionAfter(Table& table, std::string_view text, std::string_view header)
{
    const std::size_t at = text.find(header);
    if (at != std::string_view::npos) readTuningSection(table, text.substr(at + header.size()));
}
} // namespace

void readTuningSection(Table& table, std::string_view text)
{
    while (!text.empty())
    {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (readLine(table, line)) return;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

Table& readTuningTable(Table& table, std::string_view text)
{
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(i);
    readSectionAfter(table, text, "[Tuning]");
    readSectionAfter(table, text, "[Exact Tuning]");
    return table;
}

void limitPitches(Table& table)
{
    for (float& pitch : table)
        pitch = std::min(pitch, kMaxPitch);
}

std::uint32_t nextPowerOfTwo(std::uint32_t n)
{
    if (n <= 1) return 1;
    // Halved in 64 bits, so the largest n does not wrap to 0 on the way.
    return 2 * nextPowerOfTwo(static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) + 1) / 2));
}
} // namespace AM_TuningFile
