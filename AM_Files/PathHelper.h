#pragma once

// Turns one clipboard or drag entry into a real path the paste code can copy from. A plain
// path is handed back as it is. A packed folder (format key 3) is unpacked (a promised one
// written first), and a promised file is written, into a fresh folder "com.ostra.clipboard-promises.<N>" in the user's
// private temporary folder; that folder, and only that folder, is removed with everything
// in it when the PathHelper goes, so a paste leaves nothing behind.

#include "ObjectLibrary/AM_Clipboard.h"

#include <cstdint>
#include <filesystem>
#include <optional>

class PathHelper
{
public:
    // mode 1 enables unpacking of packed folders; the item is not owned.
    PathHelper(const AM_Clipboard::Item* item, std::int32_t type, std::int32_t mode = 1)
        : item_(item), type_(type), mode_(mode)
    {
    }
    ~PathHelper() { removePath(); }
    PathHelper(const PathHelper&) = delete;
    PathHelper& operator=(const PathHelper&) = delete;

    std::optional<std::filesystem::path> getPath();
    void removePath();
    // The first "com.ostra.clipboard-promises.<N>" that does not exist yet (not created);
    // none without a private temporary folder.
    static std::optional<std::filesystem::path> makeTempFolderPath();

private:
    // Writes the promised entry into a fresh temporary folder of this helper.
    std::optional<std::filesystem::path> takePromise();
    // Unpacks the archive into the helper's folder, under the archive's name.
    std::filesystem::path unpackBeside(const std::filesystem::path& archive);

    const AM_Clipboard::Item* item_;
    std::int32_t type_;
    std::optional<std::filesystem::path> ownedPath_;   // what getPath handed out
    std::optional<std::filesystem::path> ownedFolder_; // the temporary folder it lies in
    std::int32_t mode_;
};
