#include "support/FileText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const fs::path kSourceRoot = fs::path(SARVO_TEST_DATA) / ".." / "..";

// The calls through which code asks the locale table for a text. A key given as a literal
// anywhere in the call's arguments (also as a branch of a choice) is asked for as it stands.
const char* const kLookups[] = {"AM_Locale::getString(", "localize(", "AM_Menu::translate("};

// The string literals (adjacent ones joined, escapes read) inside the balanced argument list
// that starts at `at`, just behind its opening parenthesis.
std::vector<std::string> literalsOfCall(const std::string& text, std::size_t at)
{
    std::vector<std::string> found;
    int depth = 1;
    bool joining = false;
    while (at < text.size() && depth > 0)
    {
        const char c = text[at];
        if (c == '"')
        {
            std::string literal;
            for (++at; at < text.size() && text[at] != '"'; ++at)
            {
                if (text[at] != '\\' || at + 1 >= text.size())
                {
                    literal += text[at];
                    continue;
                }
                const char e = text[++at];
                literal += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            ++at;
            if (joining)
                found.back() += literal;
            else
                found.push_back(literal);
            joining = true;
            continue;
        }
        if (c == '\'')
        {
            at += text[at + 1] == '\\' ? 4 : 3;
            joining = false;
            continue;
        }
        if (c == '/' && at + 1 < text.size() && text[at + 1] == '/')
        {
            at = text.find('\n', at);
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) joining = false;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        ++at;
    }
    return found;
}

// Every key the product's own code asks the locale table for, with the file that asks.
std::map<std::string, std::string> keysAskedFor()
{
    std::map<std::string, std::string> keys;
    for (const char* folder : {"AM_View", "AM_Files", "AM_CLAP", "AM_VST3", "DovuvUzuzuzuFrame", "ObjectLibrary",
                               "modules", "platform", "presets", "wavetable"})
    {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / folder))
        {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string text = fileText(entry.path());
            for (const char* lookup : kLookups)
            {
                const std::string call = lookup;
                for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
                {
                    // A longer name that merely ends in the call's name is another function.
                    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
                        continue;
                    for (const std::string& key : literalsOfCall(text, at + call.size()))
                        keys.emplace(key, entry.path().lexically_relative(kSourceRoot).generic_string());
                }
            }
        }
    }
    return keys;
}
} // namespace

// A text missing from the English table shows as its key and logs an error at every
// lookup, so each key the code asks for by name must be in the table the product ships.
TEST(ShippedStrings, HoldEveryKeyTheCodeAsksFor)
{
    const nlohmann::json strings =
        nlohmann::json::parse(fileText(kSourceRoot / "resources" / "Locale" / "en" / "strings.json"));
    const std::map<std::string, std::string> keys = keysAskedFor();
    // The scan itself must see the lookups, or the check below proves nothing.
    EXPECT_GT(keys.size(), 20u);
    EXPECT_TRUE(keys.contains("folder empty"));
    for (const auto& [key, file] : keys)
        EXPECT_TRUE(strings.contains(key)) << "'" << key << "' asked for in " << file;
}
