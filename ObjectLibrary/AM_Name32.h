#pragma once

#include <array>
#include <cstring>
#include <string_view>

// A fixed 32-byte name slot: at most 31 characters and a terminating zero. Option
// labels, value names, controller names and the plug-in's names travel in these,
// so a longer text is cut rather than spilled into the next slot.
struct AM_Name32
{
    static constexpr std::size_t kCapacity = 32;
    std::array<char, kCapacity> text{};

    AM_Name32() = default;
    AM_Name32(std::string_view s) { assign(s); }

    void assign(std::string_view s)
    {
        const std::size_t n = s.size() < kCapacity - 1 ? s.size() : kCapacity - 1;
        std::memcpy(text.data(), s.data(), n);
        std::memset(text.data() + n, 0, kCapacity - n);
    }
    const char* c_str() const { return text.data(); }
    std::string_view view() const { return std::string_view(text.data()); }
    bool operator==(const AM_Name32& o) const { return view() == o.view(); }
};
static_assert(sizeof(AM_Name32) == 32);
