#pragma once

#include <cstddef>

// printf-style formatting into a fixed buffer of the wave script's texts: never past
// capacity, and a cut text ends at the last whole UTF-8 character.
void formatBounded(char* target, std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Copies at most capacity - 1 bytes, cut the same way.
void copyBounded(char* target, std::size_t capacity, const char* text);
