#pragma once

#include <cstddef>
#include <cstdint>

// Tokenizer for property lines: a keyword followed by attribute names and values, as
// in the preferences file ("V_PROPERTY name='Author' id='0' value='...'") and the
// editor's skin files. The lines come from files anyone can edit, so every buffer of
// the record is filled with its capacity in view and nothing is written past it.
namespace AM_Preferences
{

enum PropertyAttributeKind : std::int32_t
{
    kAttributeSigned = 0,   // "%d" into the integers
    kAttributeUnsigned = 1, // "%u" into the integers
    kAttributeFloat = 2,    // "%f" into the floats
    kAttributeText = 3,     // no conversion
    kAttributeHex = 4,      // "%x" into the hex values
};

struct PropertyAttribute
{
    char name[36];
    std::int32_t kind;
};
static_assert(sizeof(PropertyAttribute) == 40);

// Callers name attributes by row number, so the order is fixed. The preferences reader
// uses rows 16 (name), 17 (id) and 18 (value); the skin reader uses the others.
inline constexpr std::int32_t kPropertyAttributeCount = 59;
inline constexpr PropertyAttribute propertyAttributeTable[kPropertyAttributeCount] = {
    {"type", 3},      {"name", 3},      {"bounds", 2},    {"inset", 2},       {"parent", 3},
    {"layerMask", 4}, {"prototype", 3}, {"name", 3},      {"path", 0},        {"type", 3},
    {"filename", 3},  {"control", 3},   {"name", 3},      {"id", 0},          {"value", 3},
    {"graphic", 3},   {"name", 3},      {"id", 0},        {"value", 3},       {"name", 3},
    {"id", 0},        {"value", 3},     {"name", 3},      {"rgba", 4},        {"location", 2},
    {"rotation", 0},  {"name", 3},      {"parent", 3},    {"rgba", 4},        {"location", 2},
    {"control", 3},   {"port", 3},      {"listento", 3},  {"extport", 3},     {"control", 3},
    {"port", 3},      {"module", 3},    {"parameter", 3}, {"valuestring", 3}, {"filename", 3},
    {"filename", 3},  {"name", 3},      {"name", 3},      {"type", 3},        {"property", 3},
    {"id", 0},        {"value", 3},     {"name", 3},      {"graphic", 3},     {"hotspot", 2},
    {"size", 2},      {"of", 3},        {"style", 3},     {"name", 3},        {"id", 0},
    {"value", 3},     {"control", 3},   {"style", 3},     {"id", 0},
};

// The tokenizer state for one line; a plain value. Call reset before each line.
struct PropertyLine
{
    static constexpr std::int32_t kTextSize = 1024;  // at most 1023 characters
    static constexpr std::int32_t kWorkSize = 128;   // at most 127 characters of a numeric value
    static constexpr std::int32_t kNumberCount = 16; // numbers per numeric attribute
    static constexpr std::int32_t kMaxTokens = 32;   // the keyword and 31 further tokens

    // The tokens one after another, each ended by a zero byte.
    char text[kTextSize];
    char work[kWorkSize];
    float floats[kNumberCount];
    std::int32_t integers[kNumberCount];
    std::uint32_t hexValues[kNumberCount];
    std::int32_t furtherTokens;
    // Offsets into text: entry 0 is the first token, entries 1.. the further tokens.
    std::int32_t tokenStarts[kMaxTokens];

    PropertyLine() { reset(); }

    void reset();
    // Reads one line of `line` (length bytes) from position, leaves position behind the
    // last character read and returns the length of the text. Adds to the further-token
    // count, so reset comes first. Tokens past the 32nd of a line are dropped.
    std::int32_t tokenize(std::int32_t& position, const char* line, std::int32_t length);
    // The value text of the attribute of table row `row`, or null. count: 0 when absent,
    // 1 for a text attribute, else the number of numbers converted (at most 16).
    const char* getAttribute(std::int32_t row, std::int32_t& count);

    std::int32_t tokenCount() const { return furtherTokens + 1; }
    // Token i (0 is the keyword); null beyond the last token.
    const char* token(std::int32_t i) const;
};

static_assert(offsetof(PropertyLine, work) == 1024);
static_assert(offsetof(PropertyLine, floats) == 1152);
static_assert(offsetof(PropertyLine, integers) == 1216);
static_assert(offsetof(PropertyLine, hexValues) == 1280);
static_assert(offsetof(PropertyLine, furtherTokens) == 1344);
static_assert(offsetof(PropertyLine, tokenStarts) == 1348);
static_assert(sizeof(PropertyLine) == 1476);

} // namespace AM_Preferences
