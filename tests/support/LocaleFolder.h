#pragma once

#include <filesystem>

// Puts the product's locale into a data folder as the installer does (here in the folder
// form of the archive), so an editor opened on that folder finds its texts and dialogs and
// no box asks for a reinstall.
inline void installProductLocale(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path source =
        std::filesystem::path(SARVO_TEST_DATA) / ".." / ".." / "resources" / "Locale" / "en";
    std::filesystem::create_directories(dataFolder / "Locale");
    std::filesystem::copy(source, dataFolder / "Locale" / "en.ostra-locale",
                          std::filesystem::copy_options::recursive);
}
