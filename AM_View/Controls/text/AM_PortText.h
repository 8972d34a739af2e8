#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AM_View/objects/AM_NameField.h"

// The text a control keeps for the text parameter on one of its ports: a short buffer of
// its own and, once a text parameter of more than 32 characters is connected, a long buffer
// of that parameter's length, which from then on holds the text. A shorter parameter
// connected later leaves a longer buffer in place. Texts are cut at whole UTF-8 characters.
// GUI thread only.
template <std::size_t ShortSize>
class AM_PortText
{
public:
    static constexpr std::int32_t kLongThreshold = 32;

    // A text parameter of `length` characters (0 when it gives none) is connected.
    void connect(std::int32_t length)
    {
        if (length > capacity && length > kLongThreshold)
            longText.assign(static_cast<std::size_t>(length), 0);
        capacity = std::max(length, 0);
    }
    // The connected parameter's length; 0 before one is connected.
    std::int32_t getCapacity() const { return capacity; }
    // Whether the long buffer holds the text.
    bool isLong() const { return capacity > kLongThreshold && !longText.empty(); }

    // The buffer that holds the text: the long one for a long parameter, else the short one.
    char* current() { return isLong() ? longText.data() : shortText; }
    const char* current() const { return isLong() ? longText.data() : shortText; }
    char* shortBuffer() { return shortText; }
    const char* shortBuffer() const { return shortText; }
    char* longBuffer() { return longText.data(); }
    std::size_t longSize() const { return longText.size(); }

    // The long buffer made at least `bytes` long and cleared; it holds the text from now on,
    // as for a parameter of that length.
    void makeLong(std::size_t bytes)
    {
        if (longText.size() < bytes) longText.resize(bytes);
        std::fill(longText.begin(), longText.end(), 0);
        capacity = static_cast<std::int32_t>(bytes);
    }
    // The short text becomes `source`, cut to at most `maxBytes` bytes and to what the buffer
    // holds.
    void setShort(const char* source, std::size_t maxBytes)
    {
        const char* from = source ? source : "";
        const std::size_t n = AM_NameField::wholeCharacterLength(from, std::min(maxBytes, ShortSize - 1));
        std::memcpy(shortText, from, n);
        shortText[n] = 0;
    }
    // The long buffer is cleared and takes `source`, cut to fewer than `limit` bytes and to
    // what the buffer holds. Only while the text is long.
    void setLong(const char* source, std::size_t limit)
    {
        std::fill(longText.begin(), longText.end(), 0);
        const std::size_t n =
            AM_NameField::wholeCharacterLength(source ? source : "", std::min(limit, longText.size()) - 1);
        std::memcpy(longText.data(), source ? source : "", n);
    }

private:
    char shortText[ShortSize] = {};
    std::vector<char> longText;
    std::int32_t capacity = 0;
};
