#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The framework's owned wide string. The text is UTF-16 (char16_t, since wchar_t is
// 32 bits on this platform) in one heap block with a terminating zero, or null when
// the string holds no text. The narrow side ("ANSI") is UTF-8 here.
class AM_String
{
public:
    AM_String() = default;
    explicit AM_String(const char* ansi) { toWide(ansi); }
    explicit AM_String(std::u16string_view wide);
    AM_String(const AM_String& other);
    AM_String(AM_String&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    AM_String& operator=(const AM_String& other);
    AM_String& operator=(AM_String&& other) noexcept;
    virtual ~AM_String();

    // A debugging aid: "AM_String:" and at most 31 bytes of the text. The result is
    // one process-wide field, overwritten by the next call from any thread.
    virtual const char* describe() const;

    // Replaces the text by the UTF-8 text converted to UTF-16. Malformed bytes become
    // U+FFFD, as the platform's code-page conversion never rejects a text either.
    void toWide(const char* ansi);
    // Appends at most count units, stopping early at a zero. When the block cannot
    // grow, the string is left with no text.
    void append(const char16_t* chars, std::int32_t count);
    void clear();

    // Null when there is no text.
    const char16_t* c_str() const { return text_; }
    std::size_t length() const;
    bool empty() const { return length() == 0; }
    std::u16string_view view() const { return text_ ? std::u16string_view(text_) : std::u16string_view(); }
    // The text in the narrow encoding (UTF-8); unpaired surrogates become U+FFFD.
    std::string toAnsi() const;

private:
    char16_t* text_ = nullptr;
};
