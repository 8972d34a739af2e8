/*
 * Turns font files into named objects and keeps one process-wide list of them, counted by its
 * users. The first addUser walks the folder and chains the usable files as siblings behind
 * fontList; head and find read that chain, and the last removeUser deletes it. A font pointer is
 * therefore valid only while some user is registered. Apart from the list, makeRendererPath gives
 * a font a fixed-size path buffer on demand, which the font then owns.
 */
#include "AM_View/graphics/AM_Font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <boost/filesystem.hpp>

#include "AM_View/objects/AM_NameField.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Log.h"

AM_Font::AM_Font(AM_ViewMan* vm, const std::string& filePath) : AM_GuiObject(vm), path(filePath)
{
    // Stems are UTF-8 on Linux; a long one is cut after its last whole character.
    const std::string stem = boost::filesystem::path(filePath).stem().string();
    setName(stem.substr(0, AM_NameField::wholeCharacterLength(stem.c_str(), kNameCapacity - 1)).c_str());
}

AM_Font::~AM_Font()
{
    if (rendererPath) AM_MemoryRecord::free(rendererPath, __FILE__, __LINE__);
}

bool AM_Font::makeRendererPath()
{
    if (rendererPath) return true;
    // The test is >= because the terminating zero needs a byte too: 511 bytes of path fit, 512 do
    // not. It comes before the allocation, so a refused path leaves rendererPath null.
    if (path.size() >= kRendererPathBytes)
    {
        AM_STD::logPrintf("ERROR(AM_Font): font path of %d bytes does not fit: %s",
                          static_cast<std::int32_t>(path.size()), path.c_str());
        return false;
    }
    rendererPath = static_cast<char*>(AM_MemoryRecord::alloc(kRendererPathBytes, __FILE__, __LINE__));
    if (!rendererPath) return false;
    // The zero fill supplies the terminator, since the copy below moves only the path's own bytes.
    std::memset(rendererPath, 0, kRendererPathBytes);
    std::memcpy(rendererPath, path.data(), path.size());
    return true;
}

namespace
{
AM_Font* fontList = nullptr;
std::int32_t fontUsers = 0;

void appendFont(const boost::filesystem::path& file)
{
    auto* f = new AM_Font(nullptr, file.string());
    if (!fontList)
        fontList = f;
    else
        fontList->appendSibling(f);
}

// In name order (byte-wise), so the list and its menu do not depend on the order in
// which the file system hands out a folder's entries.
void walk(const boost::filesystem::path& folder, std::int32_t depth)
{
    std::vector<boost::filesystem::path> entries;
    boost::system::error_code ec;
    // With the error code form, a folder that cannot be opened throws nothing and adds no entries.
    boost::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(),
              [](const boost::filesystem::path& a, const boost::filesystem::path& b)
              { return a.filename().string() < b.filename().string(); });
    for (const boost::filesystem::path& entry : entries)
    {
        boost::system::error_code statusError;
        const auto status = boost::filesystem::status(entry, statusError);
        if (statusError) continue;
        if (boost::filesystem::is_directory(status))
        {
            // The folder given to addUser has depth 0. status follows symbolic links, so the bound
            // also ends a walk through a link that leads back to a parent folder.
            if (depth < 8) walk(entry, depth + 1);
        }
        else if (boost::filesystem::is_regular_file(status) && entry.extension() == ".ttf")
        {
            // Faces are opened by the text engines by name: only a file they can read whole.
            std::string reason;
            if (AM_RegularFile::check(entry.string(), AM_RegularFile::kFontBound, reason))
                appendFont(entry);
            else
                AM_STD::logPrintf("ERROR(AM_FontList): '%s' is not read: %s", entry.string().c_str(), reason.c_str());
        }
    }
}
} // namespace

namespace AM_FontList
{
void addUser(const std::string& fontsFolder)
{
    // The count rises even when the folder name is empty, so each addUser needs its removeUser.
    // Later users share the first one's list and their folder name is ignored.
    if (fontUsers++ > 0) return;
    if (fontsFolder.empty())
    {
        AM_STD::logText("ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set.");
        return;
    }
    fontList = nullptr;
    walk(fontsFolder, 0);
}

void removeUser()
{
    if (fontUsers <= 0 || --fontUsers > 0) return;
    // The head owns its siblings.
    delete fontList;
    fontList = nullptr;
}

AM_Font* head()
{
    return fontList;
}

std::int32_t userCount()
{
    return fontUsers;
}

AM_Font* find(const char* name)
{
    if (!name) return nullptr;
    for (AM_Tree* t = fontList; t; t = t->getNext())
        if (std::strcmp(t->getName(), name) == 0) return static_cast<AM_Font*>(t);
    return nullptr;
}
} // namespace AM_FontList
