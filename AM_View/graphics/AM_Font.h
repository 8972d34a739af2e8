#pragma once

#include <cstdint>
#include <string>

#include "AM_View/objects/AM_GuiObject.h"

// One font file of the process-wide font list: its name (the file name without its
// extension, at most 31 characters) is the key by which skins and menus name it.
// The software renderer makes an 8-bit copy of the path (512 bytes) the first time the
// font is made current and keeps it with the font, so later frames do not convert again.
class AM_Font : public AM_GuiObject
{
public:
    static constexpr std::size_t kRendererPathBytes = 512;

    AM_Font(AM_ViewMan* viewMan, const std::string& filePath);
    ~AM_Font() override;

    const std::string& getPath() const { return path; }
    // The renderer's copy of the path, or null before the first use.
    const char* getRendererPath() const { return rendererPath; }
    // Makes the copy when missing; false (and no copy) when the path does not fit.
    bool makeRendererPath();

private:
    std::string path;
    char* rendererPath = nullptr;
};

// The fonts of one folder, shared by every font user of the process: the first user
// loads the list, the last one frees it. GUI thread only, not locked.
namespace AM_FontList
{
// Registers a user; the first one walks the folder (and up to eight levels below it)
// for ".ttf" files, in the order the walk meets them. An empty folder name logs an
// error and keeps no list.
void addUser(const std::string& fontsFolder);
void removeUser();
AM_Font* head();
std::int32_t userCount();
// The font of exactly that name, or null.
AM_Font* find(const char* name);
} // namespace AM_FontList
