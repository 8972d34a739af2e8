#include "presets/manager/AM_PresetManagerNames.h"

#include <stdexcept>

namespace AM_PresetManager
{

namespace
{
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
        if (*count > name.size()) throw std::out_of_range("mapEnvelopeName: count larger than the name");
        name.resize(name.size() - *count);
    }
    else
        while (!name.empty() && (isDigit(name.back()) || isBlank(name.back())))
            name.pop_back();

    if (name == "AmpEnv" || name == "ModEnv") return "Env";
    if (name.size() >= 3 && name.starts_with("Osc"))
    {
        if (name.size() > 4 && isDigit(name[3])) name.erase(3, 1);
    }
    else if (name.size() >= 3 && name[0] == 'O' && name.find("Geo") != std::string::npos && isDigit(name[1]))
        name.erase(1, 1);
    return name;
}

} // namespace AM_PresetManager
