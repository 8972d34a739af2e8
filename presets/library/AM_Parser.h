#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The meta block at the top of a native preset, and the tag list that uses the same grammar
// without the opening marker. The parser reports what it reads to a delegate; it keeps no
// state between calls, never writes to the text and never reads past its end.
namespace AM_Parser
{

// Header kind passed with every value: 2 for "/*@meta" (values in Windows-1252), 3 for
// "/*@Meta" (values in UTF-8), 0 without a marker.
enum HeaderKind : std::int32_t
{
    kNoHeader = 0,
    kHeaderWindows1252 = 2,
    kHeaderUtf8 = 3,
};

inline constexpr std::string_view kAuthor = "Author";
inline constexpr std::string_view kDescription = "Description";
inline constexpr std::string_view kUsage = "Usage";
inline constexpr std::string_view kBank = "Bank";
inline constexpr std::string_view kCategories = "Categories";
inline constexpr std::string_view kCategoriesHidden = "CategoriesHidden";
inline constexpr std::string_view kFavourites = "Favourites";
inline constexpr std::string_view kNoAuthor = "[no Author]";
inline constexpr std::string_view kNoBank = "[no Bank]";

// The text views passed to a delegate are valid only during the call.
class Delegate
{
public:
    virtual ~Delegate() = default;
    // The number after a "Favourites" key.
    virtual void favourites(std::int32_t count) = 0;
    virtual void key(std::string_view name) = 0;
    // A category inside the "Categories" section; the alternative is the part after a "/".
    virtual void category(std::string_view key, std::string_view name, std::optional<std::string_view> alternative) = 0;
    // A quoted single value whole, or one tag of a list.
    virtual void value(std::string_view key, std::string_view category, std::string_view text,
                       std::optional<std::string_view> alternative, std::int32_t headerKind) = 0;
    virtual bool end() = 0;
    // When true, a word of the "Categories" section without a current category becomes one.
    virtual bool categoriesAreTags() = 0;
    // When true, a text without the opening marker is refused.
    virtual bool requiresMetaHeader() = 0;
    // Called with false for the key "CategoriesHidden".
    virtual void displaysGroups(bool shown) = 0;
    virtual std::optional<std::int32_t> favouritesCount() { return std::nullopt; }
    // A block that cannot be read as written: a block without its closing "*/", or a quote
    // left open (its value would swallow the keys after it). True reads on as far as the
    // text allows; false stops the parse, which then gives false without calling end.
    virtual bool malformed(std::string_view) { return true; }
};

// False when the delegate requires the marker and the text lacks it, when "*/" stands in a
// text without the marker, or when the delegate stops at a malformed block (end is not
// called then); true otherwise, after end.
bool parseMeta(std::string_view text, Delegate& delegate);

} // namespace AM_Parser
