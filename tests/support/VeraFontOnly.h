#pragma once

#include <filesystem>
#include <string>

#include "AM_View/Software/AM_AGG_Context.h"

// Window goldens draw their text with the Vera font the test machine installs and with no system font, so the
// pixels do not depend on what fontconfig finds.
inline const char* const kTestVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// In a fixture's SetUp: skips when Vera is not installed, else makes it the only font.
// Undo with AM_AGG_Context::setSystemFontFinder(nullptr) in TearDown.
#define SARVO_USE_ONLY_VERA_FONT()                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!std::filesystem::exists(std::string(kTestVeraFolder) + "/Vera.ttf"))                                    \
            GTEST_SKIP() << "ttf-bitstream-vera is not installed";                                                     \
        AM_AGG_Context::setSharedFontFolder(kTestVeraFolder);                                                          \
        AM_AGG_Context::setSystemFontFinder([](const char*) { return std::string(); });                                \
    } while (false)

// The same for one test body, without the skip: Vera is the only font while the object lives.
class VeraFontOnlyScope
{
public:
    VeraFontOnlyScope()
    {
        AM_AGG_Context::setSharedFontFolder(kTestVeraFolder);
        AM_AGG_Context::setSystemFontFinder([](const char*) { return std::string(); });
    }
    ~VeraFontOnlyScope() { AM_AGG_Context::setSystemFontFinder(nullptr); }
    VeraFontOnlyScope(const VeraFontOnlyScope&) = delete;
    VeraFontOnlyScope& operator=(const VeraFontOnlyScope&) = delete;
};
