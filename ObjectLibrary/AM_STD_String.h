#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small text tools shared by the whole system. Narrow texts are UTF-8 unless a
// function says otherwise; wide texts are UTF-16 in char16_t.
namespace AM_STD
{

// A reading position in a NUL-terminated text owned by someone else; hands out one
// line per call, optionally skipping blanks and comments.
class LineReader
{
public:
    LineReader() = default;
    LineReader(const char* t, bool skip) : text(t), skipComments(skip) {}

    // Returns 0 at the end of the text (the buffer is untouched), else the number of
    // characters stored plus 1. Stores at most capacity characters and always a NUL
    // after them, so the buffer must hold capacity + 1 bytes.
    std::int32_t nextLine(char* buffer, std::int32_t capacity);

    const char* text = nullptr;
    std::int32_t position = 0;
    std::int32_t line = 0;
    bool skipComments = false;
};

// Tab, line feed, carriage return, '"', '\'' and '\\' become two-character escapes.
std::string escape(std::string_view text);
// Unescapes a NUL-terminated text in place and returns it. "\n" and "\r" each stand
// for a carriage-return-line-feed pair; "\r\n" and "\n\r" together give one pair.
char* unescape(char* text);
// The same on a text with a length (stopping at the first zero byte), except that a
// backslash before an unknown character keeps the backslash and drops the character.
std::string unescapeString(std::string_view text);

// Decodes the code point that begins the text and stores its byte count. Malformed
// input is logged and decoded anyway; the terminating NUL is never passed over.
std::uint32_t decodeUtf8Char(const char* text, std::int32_t& length);
// The UTF-8 bytes of one code point; empty for a surrogate or a value past U+10FFFF.
std::string encodeUtf8Char(std::uint32_t codePoint);
// Where the character before the byte offset `at` starts, and where the one at `at` ends
// (continuation bytes are stepped over; the ends of the text stop both).
std::size_t previousUtf8Character(std::string_view text, std::size_t at);
std::size_t nextUtf8Character(std::string_view text, std::size_t at);
// The number of characters (bytes that are no continuation byte).
std::size_t utf8CharacterCount(std::string_view text);
// The longest prefix of whole grapheme clusters of at most 30 bytes. Throws utfcpp's
// exceptions on malformed UTF-8.
std::string utf8ShortName(std::string_view text);
// The NFD form of the text cut to the longest prefix of whole grapheme clusters that
// is shorter than limit bytes. Throws utfcpp's exceptions on malformed UTF-8.
std::string utf8NormalizedPrefix(std::string_view text, std::uint64_t limit);
// UTF-8 to UTF-16 with surrogate pairs; throws utfcpp's exceptions on malformed input.
std::u16string utf8ToWide(std::string_view text);
// As utf8ToWide, replacing malformed sequences by U+FFFD instead of throwing.
std::u16string utf8ToWideLenient(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string wideToUtf8(std::u16string_view text);
// The same for the platform's wide texts (UTF-32 here, as file-system paths hand them);
// values that are no code point become U+FFFD.
std::string wideToUtf8(std::wstring_view text);
// UTF-8 to the platform's wide text, replacing malformed sequences by U+FFFD.
std::wstring utf8ToWString(std::string_view text);
// Legacy 8-bit text to UTF-8: encoding 1 Mac OS Roman, 2 Windows-1252; any other
// encoding returns the text unchanged.
std::string toUtf8(std::string_view text, int encoding);

// Index of the first occurrence of needle in haystack, or -1 (also for an empty needle).
std::int32_t findSubstring(std::string_view needle, std::string_view haystack);
// Type-to-select: a positive match position or 0. Callers prefer the smallest
// positive result below 64.
std::int32_t abbreviationMatch(std::string_view candidate, std::string_view abbreviation);
// The non-empty pieces between separators; a separator after an odd number of
// backslashes does not split, and the backslashes stay in the piece.
std::vector<std::string> split(std::string_view text, char separator);
// Trims blanks, tabs, line feeds and carriage returns from both ends of every text.
std::vector<std::string> trimAll(const std::vector<std::string>& list, bool dropEmpty);
// The pieces between matches of an ECMAScript regular expression.
std::vector<std::string> splitRegex(const std::string& text, const std::string& expression);

// Cuts the first extension of the comma-separated list (without dots) that ends the path.
void removeExtension(std::string& path, std::string_view extensionList);
// Writes source into target, shortened in the middle with "..." to length characters
// when it is longer; returns the characters written. target holds length + 1 bytes.
std::int32_t shortenMiddle(char* target, const char* source, std::int32_t length);

} // namespace AM_STD
