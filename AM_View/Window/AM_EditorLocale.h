#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_PluginNames.h"

class AM_Win_ViewMan;

// What an editor's locale needs from the layers above it: the locale archives are read
// with the project's archive readers (a zip, or a folder of the same name), compiled
// archives are written with the zip writer, Desktop shortcuts are symbolic links, the
// recycle bin is the desktop trash, the report opens as one of the editor's dialogs and
// the fatal box as the process's message box.
//
// The "Locale" folder is the one in the editor's data folder when the editor was given
// one, so the locale and every dialog read through it come from the same place as the
// skin; otherwise the directory finder's. GUI thread only.
class AM_EditorLocale final : public AM_Locale::Owner
{
public:
    struct Host
    {
        AM_PluginNames names;
        std::filesystem::path dataFolder; // empty: the directory finder's
        // The editor's count of mouse presses; none: 0.
        std::function<std::int64_t()> mousePresses;
        // Opens a named dialog with initial element texts ("<element>Text" values).
        std::function<void(const std::string& name, const std::map<std::string, std::string>& values)> dialog;
    };

    explicit AM_EditorLocale(Host host);

    const AM_PluginNames& pluginNames() const override { return host.names; }
    std::optional<std::filesystem::path> findDirectory(std::int32_t type) const override;
    std::int64_t mousePressCount() const override;
    std::unique_ptr<AM_Locale::Reader> openArchive(const std::filesystem::path& path) override;
    std::unique_ptr<AM_Locale::Writer> createZipWriter() override;
    std::optional<std::filesystem::path> resolveShellLink(const std::filesystem::path& path) override;
    bool moveToRecycleBin(const std::filesystem::path& path) override;
    void showDialog(const std::string& name, const std::map<std::string, std::string>& texts) override;
    void showMessageBox(const std::string& title, const std::string& message, std::int32_t buttons,
                        std::int32_t icon) override;

private:
    Host host;
};

// The editor's locale: made over its owner, installed in the view manager's runtime in
// place of an earlier one, "en" made current and the strings read from the archive. When
// no archive opens, the "Installation Error!" box is queued as a deferred task that runs
// once on the editor's timer; the editor then shows its text keys. True when the strings
// were read.
bool AM_InstallEditorLocale(AM_Win_ViewMan& viewMan, AM_Locale::Owner& owner);
