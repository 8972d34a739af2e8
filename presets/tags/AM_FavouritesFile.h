#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Favourites files (".ostra-fav") carry favourite marks out of one library and into another:
// a JSON object with the writer's product identity and, under "tag-category-fav", one array
// of presets (stored folder, name, extension) per mark name ("Junk", "Favourite 3").
namespace AM_Presets
{

struct FavouritesFileInfo
{
    std::string manufacturer;
    std::string mainProduct;
    std::string subProduct;
    // One per member of "tag-category-fav", in the byte order of the member names; -1 for a
    // name that is no mark.
    std::vector<std::int32_t> marks;
    std::optional<std::string> error;
};

struct FavouritesImportResult
{
    std::optional<std::string> error;
};

// The product identity and mark list of a favourites file; the library's scanFavouritesFile,
// and the file-type detection, which needs no library.
FavouritesFileInfo readFavouritesFileInfo(const std::u16string& path);

// "Junk" 0; "Favourite " and a number of 1 to 99 that number; anything else -1.
std::int32_t favouriteMarkFromName(const std::string& name);
// 0 "Junk", n "Favourite n".
std::string favouriteMarkName(std::int32_t mark);

} // namespace AM_Presets
