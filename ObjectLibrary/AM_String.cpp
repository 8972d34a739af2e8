/*
 * Manages one malloc'ed, zero-terminated UTF-16 block per string, with conversion to and from
 * UTF-8. Copies allocate their own block, moves hand the pointer over, and a null pointer stands
 * for no text.
 */
#include "ObjectLibrary/AM_String.h"

#include "ObjectLibrary/AM_STD_String.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Returns null when malloc fails. An empty view still gets a one-unit block holding just the
// terminator, so its pointer is not null.
char16_t* copyBlock(std::u16string_view s)
{
    auto* block = static_cast<char16_t*>(std::malloc((s.size() + 1) * sizeof(char16_t)));
    if (!block) return nullptr;
    if (!s.empty()) std::memcpy(block, s.data(), s.size() * sizeof(char16_t));
    block[s.size()] = 0;
    return block;
}
} // namespace

AM_String::AM_String(std::u16string_view wide) : text_(copyBlock(wide)) {}

AM_String::AM_String(const AM_String& other) : text_(other.text_ ? copyBlock(other.view()) : nullptr) {}

AM_String& AM_String::operator=(const AM_String& other)
{
    if (this != &other)
    {
        // The copy is made before the old block is freed. If allocation fails, the string ends up
        // with no text.
        char16_t* copy = other.text_ ? copyBlock(other.view()) : nullptr;
        std::free(text_);
        text_ = copy;
    }
    return *this;
}

AM_String& AM_String::operator=(AM_String&& other) noexcept
{
    if (this != &other)
    {
        std::free(text_);
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

AM_String::~AM_String()
{
    std::free(text_);
}

void AM_String::clear()
{
    std::free(text_);
    text_ = nullptr;
}

std::size_t AM_String::length() const
{
    return view().size();
}

void AM_String::toWide(const char* ansi)
{
    clear();
    if (!ansi) return;
    text_ = copyBlock(AM_STD::utf8ToWideLenient(ansi));
}

void AM_String::append(const char16_t* chars, std::int32_t count)
{
    if (!chars || count <= 0) return;
    std::size_t add = 0;
    while (add < static_cast<std::size_t>(count) && chars[add] != 0)
        ++add;
    const std::size_t old = length();
    auto* grown = static_cast<char16_t*>(std::realloc(text_, (old + add + 1) * sizeof(char16_t)));
    // A failed realloc leaves the old block allocated, so clear() still has to free it.
    if (!grown)
    {
        clear();
        return;
    }
    std::memcpy(grown + old, chars, add * sizeof(char16_t));
    grown[old + add] = 0;
    text_ = grown;
}

std::string AM_String::toAnsi() const
{
    return AM_STD::wideToUtf8(view());
}

const char* AM_String::describe() const
{
    static char result[10 + 32];
    constexpr std::size_t kField = 32;
    const std::string narrow = toAnsi();
    // Cut at a character boundary so the field never ends in half a character.
    std::size_t n = narrow.size() < kField - 1 ? narrow.size() : kField - 1;
    // If byte 31 continues a character that began at byte 30, n steps back to 30 and the whole
    // character is dropped.
    while (n > 0 && n < narrow.size() && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(result, "AM_String:", 10);
    std::memcpy(result + 10, narrow.data(), n);
    result[10 + n] = 0;
    return result;
}
