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

// The product skin's data folder for an editor under test: its pictures and scripts from
// the source tree, the Vera font the tests draw with, and the locale.
inline void installProductSkin(const std::filesystem::path& dataFolder, const char* veraFolder)
{
    const std::filesystem::path resources =
        std::filesystem::path(SARVO_TEST_DATA) / ".." / ".." / "resources";
    for (const char* folder : {"Images", "Scripts"})
        std::filesystem::copy(resources / folder, dataFolder / folder,
                              std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dataFolder / "Fonts");
    std::filesystem::copy_file(std::filesystem::path(veraFolder) / "Vera.ttf",
                               dataFolder / "Fonts" / "Vera.ttf");
    installProductLocale(dataFolder);
}
