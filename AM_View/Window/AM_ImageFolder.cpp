#include "AM_View/Window/AM_ImageFolder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>
#include <vector>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/Window/AM_GraphicFactory.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
struct Scan
{
    AM_ViewMan& viewMan;
    std::int32_t theme;
    const std::string& product;
    std::int32_t added = 0;
};

std::string lowerExtension(const std::filesystem::path& p)
{
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

AM_Graphic* graphicFor(Scan& scan, const std::filesystem::path& file)
{
    const std::string ext = lowerExtension(file);
    const std::string name = file.filename().string();
    AM_Graphic* g = nullptr;
    // Both kinds read their file through the regular-file reader, which refuses a pipe,
    // a device or a socket with an image's name (opening one could wait for a writer or
    // read without end) and anything larger than an image can be. The vector graphic
    // reads at once, so one it could not read is no graphic; a bitmap is read when it is
    // first drawn and then draws nothing.
    if (ext == ".svg")
    {
        auto* svg = new AM_View_SVG(&scan.viewMan, scan.viewMan.nextObjectId(), file.string().c_str());
        if (!svg->isFileRead())
        {
            delete svg;
            return nullptr;
        }
        g = svg;
    }
    else if (ext == ".png")
        g = AM_MakePngGraphic(scan.viewMan, file.string(), name.c_str(), scan.viewMan.nextObjectId());
    if (g)
    {
        g->setTheme(scan.theme);
        g->setName(name.c_str());
    }
    return g;
}

// The entries of a folder in name order, so graphics and frames come in a stable order.
std::vector<std::filesystem::directory_entry> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error)
        AM_STD::logPrintf("ERROR(addImageFolder): cannot read '%s': %s", folder.string().c_str(),
                          error.message().c_str());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

void scanFolder(Scan& scan, const std::filesystem::path& folder, std::int32_t level, std::int32_t pathNumber,
                AM_MultiFrameGraphic* strip)
{
    for (const auto& entry : entriesOf(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 2) continue; // ".", ".." and names too short to mean a graphic
        std::error_code error;
        if (entry.is_directory(error))
        {
            // Below the root only the product's own folder and the strips contribute files.
            if (level == 1 && (name == "Animations" || name == "Stickers"))
            {
                auto* multi = new AM_MultiFrameGraphic(&scan.viewMan, scan.viewMan.nextObjectId());
                multi->setTheme(scan.theme);
                multi->setName(name.c_str());
                multi->setPath(AM_ViewMan::findGraphicFolder(name.c_str()));
                scan.viewMan.addGraphic(multi);
                ++scan.added;
                scanFolder(scan, entry.path(), level + 1, multi->getPath(), multi);
            }
            else if (level == 2 && strip && std::strcmp(strip->getName(), "Stickers") == 0)
            {
                // Each folder of stickers is a picture set of its own, named after it.
                auto* set = new AM_MultiFrameGraphic(&scan.viewMan, scan.viewMan.nextObjectId());
                set->setTheme(scan.theme);
                set->setName(name.c_str());
                set->setPath(strip->getPath());
                scan.viewMan.addGraphic(set);
                ++scan.added;
                scanFolder(scan, entry.path(), level + 1, set->getPath(), set);
            }
            else if (level == 1 && name == scan.product)
                scanFolder(scan, entry.path(), level + 1, AM_ViewMan::findGraphicFolder(name.c_str()),
                           nullptr);
            continue;
        }
        if (name.size() < 5) continue;
        AM_Graphic* g = graphicFor(scan, entry.path());
        if (!g) continue;
        g->setPath(pathNumber);
        if (strip)
            strip->add(g);
        else
            scan.viewMan.addGraphic(g);
        ++scan.added;
    }
}
} // namespace

std::int32_t AM_ScanImageFolder(AM_ViewMan& viewMan, const std::filesystem::path& folder,
                                std::int32_t themeIndex, const std::string& productName)
{
    if (folder.empty()) return 0;
    Scan scan{viewMan, themeIndex, productName};
    scanFolder(scan, folder, 1, 0, nullptr);
    return scan.added;
}
