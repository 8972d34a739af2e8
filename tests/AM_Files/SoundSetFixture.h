#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "AM_Files/AM_DisplayInfo.h"
#include "AM_Files/AM_FileArchivePack.h"

// A sound set for a product as a maker lays it out, packed by our own packer beside its
// folder: two presets ("Wide", "Deep") in a folder named as the set. The archive's path, or
// an empty path when it could not be packed.
inline std::filesystem::path packSoundSet(const std::filesystem::path& parent, const std::string& title,
                                          const std::string& product = "SarvoPro")
{
    namespace fs = std::filesystem;
    const fs::path set = parent / title;
    fs::create_directories(set / "Presets" / "SarvoPro" / title);
    std::ofstream(set / "config.json")
        << R"({"type": "ostra-soundset", "title": ")" << title << R"(", "main_product": ")" << product
        << R"(", "sub_product": [")" << product << R"("]})";
    for (const char* name : {"Wide", "Deep"})
        std::ofstream(set / "Presets" / "SarvoPro" / title / (std::string(name) + ".kpz"))
            << "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n";
    AM_DisplayInfo::SingleReporterProgress progress;
    AM_FileArchive::PackThreadContext context;
    context.mode = AM_FileArchive::OverwriteMode::Replace;
    const fs::path archive = parent / (title + ".ostra-soundset");
    if (!AM_FileArchive::packFolders(AM_FileArchive::ArchiveType::SoundSet, {set}, progress, context) ||
        !fs::exists(archive))
        return {};
    return archive;
}
