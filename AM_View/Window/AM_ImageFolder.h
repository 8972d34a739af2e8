#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class AM_ViewMan;

// Reads the user graphics of a folder tree into the view manager for one theme: PNG
// files become bitmaps of the editor's renderer (software ones decoded later, by the
// image loader or when first drawn), SVG files vector graphics, and an "Animations" or "Stickers" folder
// directly below the root a strip whose frames are its files; each folder inside "Stickers" is a picture set
// of its own, named after the folder. Only the root and a folder named after the
// product contribute files; every graphic gets the graphic folder number of the folder it
// was found in. Answers how many graphics were added.
std::int32_t AM_ScanImageFolder(AM_ViewMan& viewMan, const std::filesystem::path& folder,
                                std::int32_t themeIndex, const std::string& productName);
