/*
 * Turns module names into the shared names that presets are stored and compared under. Each mapper
 * first cuts at '/' or strips the trailing instance number, and only then folds envelope and "Osc"
 * variants together, so those tests see a trimmed name. normaliseModuleName builds on
 * mapEnvelopeName, and sameModuleFolderName compares two names without regard to trailing blanks.
 */
#include "presets/manager/AM_PresetManagerNames.h"

#include <cstring>
#include <stdexcept>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

namespace AM_PresetManager
{

namespace
{
// Plain ASCII ranges rather than std::isdigit, which is undefined for the negative char values
// that UTF-8 bytes can have.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

std::string mapEnvelopeName(std::string_view text, std::optional<std::size_t> count)
{
    std::string name(text);
    if (auto slash = name.find('/'); slash != std::string::npos)
        name.resize(slash);
    else if (count)
    {
        // Without this check the unsigned subtraction would wrap and ask resize for an enormous
        // length.
        if (*count > name.size()) throw std::out_of_range("mapEnvelopeName: count larger than the name");
        name.resize(name.size() - *count);
    }
    else
        while (!name.empty() && (isDigit(name.back()) || isBlank(name.back())))
            name.pop_back();

    if (name == "AmpEnv" || name == "ModEnv") return "Env";
    if (name.size() >= 3 && name.starts_with("Osc"))
    {
        // "Osc2Geo" becomes "OscGeo" here.
        if (name.size() > 4 && isDigit(name[3])) name.erase(3, 1);
    }
    else if (name.size() >= 3 && name[0] == 'O' && name.find("Geo") != std::string::npos && isDigit(name[1]))
        name.erase(1, 1);
    return name;
}

std::string mapEnvelopeDisplayName(std::string_view text)
{
    std::string name(text);
    if (auto slash = name.find('/'); slash != std::string::npos)
        name.resize(slash);
    else
    {
        // Digits go first, then blanks, one pass each: "Filter 1 2" ends as "Filter 1", where
        // mapEnvelopeName without a count gives "Filter".
        while (!name.empty() && isDigit(name.back()))
            name.pop_back();
        while (!name.empty() && isBlank(name.back()))
            name.pop_back();
    }
    if (name == "Amp Envelope" || name == "Mod Envelope") name = "Envelope";
    if (name.starts_with("Osc") && name.size() > 4 && isDigit(name[3])) name.erase(3, 1);
    return name;
}

std::string normaliseModuleName(const AM_ModuleTableEntry& module)
{
    const std::string_view shortName(module.shortName, strnlen(module.shortName, sizeof module.shortName));
    const std::string_view longName(module.longName, strnlen(module.longName, sizeof module.longName));
    std::size_t digits = 0;
    while (digits < shortName.size() && isDigit(shortName[shortName.size() - 1 - digits]))
        ++digits;
    // Without digits no count is passed rather than 0, since a count of 0 would keep digits that
    // end the long name.
    std::string name = digits == 0 ? mapEnvelopeName(longName) : mapEnvelopeName(longName, digits);
    // "Envelope 1" under "ENV1" loses only its digit; the blank before it would otherwise
    // stay in the name that items are stamped with and compared by.
    while (!name.empty() && isBlank(name.back()))
        name.pop_back();
    return name;
}

bool sameModuleFolderName(std::string_view a, std::string_view b)
{
    const auto trimmed = [](std::string_view text)
    {
        while (!text.empty() && isBlank(text.back()))
            text.remove_suffix(1);
        return text;
    };
    return trimmed(a) == trimmed(b);
}

} // namespace AM_PresetManager
