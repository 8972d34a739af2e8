// Random text as a preferences file: the reader must stay inside its buffers and hand on
// only values split at colons without a backslash before them.
#include "ObjectLibrary/AM_Preferences.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Looks back one character only, so "a:b" and ":a" give true and "a\:b" gives false; a colon at
// index 0 has nothing before it and counts as unescaped.
bool unescapedColon(const char* part)
{
    for (std::size_t i = 0; part[i]; ++i)
        if (part[i] == ':' && (i == 0 || part[i - 1] != '\\')) return true;
    return false;
}

class CheckingStorage : public AM_IPreferencesStorage
{
public:
    void setPreference(const char* section, const char* name, const char* value, std::int32_t,
                       std::int32_t kind, bool write) override
    {
        // Kind 3 must come with section "AudioPrefs" and kind 0 with any other section; comparing
        // the two tests catches a mismatch either way.
        if (write || (kind != 0 && kind != 3) || (kind == 3) != (std::strcmp(section, "AudioPrefs") == 0))
            std::abort();
        if (std::strlen(section) + std::strlen(name) + std::strlen(value) > 252) std::abort();
        // One leading colon of the section is skipped, so ":x" passes while "::x" aborts.
        if (unescapedColon(section + (section[0] == ':' ? 1 : 0)) || unescapedColon(name) ||
            unescapedColon(value))
            std::abort();
    }
    std::optional<std::string> getPreference(const char*, const char*, std::int32_t) override
    {
        return std::nullopt;
    }
    void setAuthor(const char* text) override
    {
        if (std::strlen(text) > 1023) std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The string adds the terminating zero that the raw input lacks.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckingStorage storage;
    AM_Preferences::readPropertyLines(text.c_str(), storage);
    return 0;
}
