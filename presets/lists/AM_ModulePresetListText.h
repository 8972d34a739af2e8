#pragma once

#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <string>
#include <string_view>
#include <utility>

// Text helpers the list's commands share: the named placeholders of the localised message
// texts, the trimming of typed names and the comparison that tells a change of letter case
// from a real rename.
namespace ModulePresetListText
{

// Fills each "{key}" of the text.
inline std::string fill(std::string text, std::initializer_list<std::pair<const char*, std::string>> values)
{
    for (const auto& [key, value] : values)
    {
        const std::string marker = std::string("{") + key + "}";
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
            text.replace(at, marker.size(), value);
    }
    return text;
}

inline std::string trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Compared without regard to ASCII letter case.
inline bool differBeyondCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return true;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return true;
    return false;
}

// Whether renaming `from` to `to` would replace another file or folder. A change of letter
// case alone names the same one only where the file system ignores case (the same device
// and inode); on Linux "pad" beside "Pad" is another one, which the replacing move destroys.
inline bool renameTargetTaken(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    if (!std::filesystem::exists(to, ec)) return false;
    return differBeyondCase(from.string(), to.string()) || !std::filesystem::equivalent(from, to, ec);
}

} // namespace ModulePresetListText
