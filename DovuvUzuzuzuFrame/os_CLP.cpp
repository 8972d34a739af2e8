#include "DovuvUzuzuzuFrame/os_CLP.h"

#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdio>
#include <cstring>

namespace os_CLP
{
namespace
{
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// Appends to a slot text, dropping what does not fit.
struct SlotWriter
{
    char* text;
    std::int32_t length = 0;
    explicit SlotWriter(char* t) : text(t) { text[0] = '\0'; }
    void put(char c)
    {
        if (length >= TokenSlot::kCapacity - 1) return;
        text[length++] = c;
        text[length] = '\0';
    }
};

void setText(char* slotText, const char* text)
{
    SlotWriter w(slotText);
    while (*text)
        w.put(*text++);
}

const char* readName(const char* p, char* slotText)
{
    SlotWriter w(slotText);
    while (*p && !isBlank(*p) && *p != '=')
        w.put(*p++);
    return p;
}

const char* readValue(const char* p, char* slotText)
{
    SlotWriter w(slotText);
    if (!isQuote(*p))
    {
        while (*p && !isBlank(*p))
            w.put(*p++);
        return p;
    }
    const char quote = *p++;
    while (*p && *p != quote)
    {
        char c = *p++;
        if (c == '\\' && *p)
        {
            const char next = *p++;
            c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
        }
        w.put(c);
    }
    if (*p == quote) ++p;
    return p;
}

// Logs the message and copies it, cut to the buffer, into the caller's error text.
template <class... A>
void report(char* errorText, const char* format, const A&... args)
{
    AM_STD::logPrintf(format, args...);
    // Long values make long messages; the buffer keeps their start.
    if (errorText && std::snprintf(errorText, kErrorCapacity, format, args...) < 0) errorText[0] = '\0';
}
} // namespace

bool equalsIgnoreCase(const char* a, const char* b)
{
    if (!a || !b) return a == b;
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

IntArgument::IntArgument(const char* n, std::int32_t* t, bool req, const std::int32_t* from)
    : iArgument(n, req), target(t), defaultValue(*t), defaultFrom(from)
{
}

void IntArgument::printUsage() const
{
    AM_STD::logPrintf("\tint %s [%s, default=%d]", name, requiredText(),
                      defaultFrom ? *defaultFrom : defaultValue);
}

// The scanner counts a conversion even where it found no number to store, so whether a
// value was read is told by the text itself: a sign or a digit must start it.
const char* skipBlanks(const char* t)
{
    while (isBlank(*t))
        ++t;
    return t;
}

std::int32_t IntArgument::parse(const char* value)
{
    const char* t = skipBlanks(value);
    const bool number = *t == '+' || *t == '-' || (*t >= '0' && *t <= '9');
    std::int32_t v = *target;
    if (!number || AM_STD::SScanf(t, "%d", &v) != 1) return kBadValue;
    *target = v;
    return kOk;
}

void IntArgument::setDefault()
{
    *target = defaultFrom ? *defaultFrom : defaultValue;
}

FloatArgument::FloatArgument(const char* n, float* t) : iArgument(n, false), target(t), defaultValue(*t) {}

void FloatArgument::printUsage() const
{
    AM_STD::logPrintf("\tfloat %s [%s, default=%f]", name, requiredText(), static_cast<double>(defaultValue));
}

std::int32_t FloatArgument::parse(const char* value)
{
    // The scanner's own number reader, which tells how much of the text it took.
    float v = *target;
    if (AM_STD::parseDouble(skipBlanks(value), &v) == 0) return kBadValue;
    *target = v;
    return kOk;
}

void FloatArgument::setDefault()
{
    *target = defaultValue;
}

StringArgument::StringArgument(const char* n, const char** t, bool req) : iArgument(n, req), target(t) {}

void StringArgument::printUsage() const
{
    AM_STD::logPrintf("\tstring %s [%s]", name, requiredText());
}

std::int32_t StringArgument::parse(const char* value)
{
    *target = value;
    return kOk;
}

void StringArgument::setDefault()
{
    *target = nullptr;
}

ListArgument::ListArgument(const char* n, const ListChoice* c, std::int32_t k, std::int32_t* t)
    : iArgument(n, false), target(t), choices(c), count(c ? k : 0), defaultValue(*t)
{
}

void ListArgument::printUsage() const
{
    AM_STD::logPrintf("\tlist %s [%s]", name, requiredText());
    for (std::int32_t i = 0; i < count; ++i)
        AM_STD::logPrintf("\t\t%s %s", choices[i].name, choices[i].value == defaultValue ? "(default)" : "");
}

std::int32_t ListArgument::parse(const char* value)
{
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (equalsIgnoreCase(value, choices[i].name))
        {
            *target = choices[i].value;
            return kOk;
        }
    }
    return kBadValue;
}

void ListArgument::setDefault()
{
    *target = defaultValue;
}

void argumentParser::addString(const char* n, const char** target, bool required)
{
    arguments.push_back(std::make_shared<StringArgument>(n, target, required));
}

void argumentParser::addInt(const char* n, std::int32_t* target, bool required,
                            const std::int32_t* defaultFrom)
{
    arguments.push_back(std::make_shared<IntArgument>(n, target, required, defaultFrom));
}

void argumentParser::addFloat(const char* n, float* target)
{
    arguments.push_back(std::make_shared<FloatArgument>(n, target));
}

void argumentParser::addList(const char* n, const ListChoice* choices, std::int32_t count,
                             std::int32_t* target)
{
    arguments.push_back(std::make_shared<ListArgument>(n, choices, count, target));
}

std::int32_t argumentParser::parse(const TokenSlot* slots, std::int32_t count, char* errorText)
{
    for (auto& a : arguments)
        a->reset();
    if (count < 1) return kNothingGiven;

    std::int32_t result = kNothingGiven;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const TokenSlot& slot = slots[i];
        if (slot.name[0] == '\0') continue;
        if (arguments.size() == 1)
        {
            // The only argument takes the value whatever the slot was called.
            result = arguments[0]->parse(slot.value);
            if (result != kOk)
            {
                report(errorText, "ERROR: Unidentified argument '%s' with value '%s'", slot.name, slot.value);
                return kUnknownArgument;
            }
            arguments[0]->given = true;
            continue;
        }
        iArgument* match = nullptr;
        for (auto& a : arguments)
        {
            if (equalsIgnoreCase(a->name, slot.name))
            {
                match = a.get();
                break;
            }
        }
        if (!match)
        {
            report(errorText, "ERROR: Unidentified argument '%s' with value '%s'", slot.name, slot.value);
            return kUnknownArgument;
        }
        match->given = true;
        result = match->parse(slot.value);
        if (result != kOk)
        {
            report(errorText, "ERROR: Unidentified value '%s' for argument '%s'", slot.value, slot.name);
            return result;
        }
    }
    if (result != kOk) return result;
    for (auto& a : arguments)
        if (const std::int32_t r = a->check(); r != kOk) return r;
    return kOk;
}

void argumentParser::printUsage() const
{
    AM_STD::logPrintf("");
    AM_STD::logPrintf("---------------------------------------------------");
    AM_STD::logPrintf("> %s", name);
    AM_STD::logPrintf("");
    for (const auto& a : arguments)
        a->printUsage();
}

argumentParser& commandParser::addCommand(const char* name, std::uint32_t code)
{
    commands.push_back(std::make_shared<argumentParser>(name, code));
    return *commands.back();
}

std::int32_t commandParser::parseLine(const char* line, std::uint32_t& code, char* errorText)
{
    for (auto& slot : slots)
        slot.name[0] = slot.value[0] = '\0';
    if (errorText) errorText[0] = '\0';
    if (!line) line = "";

    // The name only has to start the line: "WaveValue=x" is Wave with Value=x.
    argumentParser* command = nullptr;
    const char* p = line;
    for (auto& c : commands)
    {
        const char* n = c->getName();
        const char* l = line;
        while (*n && *l && upper(*n) == upper(*l))
            ++n, ++l;
        if (*n == '\0')
        {
            command = c.get();
            p = l;
            break;
        }
    }
    if (!command)
    {
        AM_STD::logPrintf("unknown parser command: %s", line);
        char word[100];
        std::size_t n = 0;
        while (line[n] && line[n] != ' ' && n < sizeof word - 1)
        {
            word[n] = line[n];
            ++n;
        }
        word[n] = '\0';
        if (errorText) std::snprintf(errorText, kErrorCapacity, "ERROR: Unknown command: %s", word);
        return kUnknownCommand;
    }

    const bool single = command->argumentCount() == 1;
    std::int32_t k = 0;
    while (*p && k < kMaxTokens)
    {
        while (isBlank(*p))
            ++p;
        if (!*p) break;
        if (*p == '=')
        {
            if (single) setText(slots[k].name, "value");
            ++p;
            while (isBlank(*p))
                ++p;
            p = readValue(p, slots[k].value);
            ++k;
            continue;
        }
        // A name not followed by "=" stays without a value and is passed over.
        if (slots[k].name[0] != '\0' && ++k == kMaxTokens) break;
        if (isQuote(*p))
        {
            setText(slots[k].name, "value");
            p = readValue(p, slots[k].value);
            ++k;
        }
        else
        {
            p = readName(p, slots[k].name);
        }
    }
    const std::int32_t result = command->parse(slots, k, errorText);
    code = command->getCode();
    return result;
}
} // namespace os_CLP
