#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// What a writer to a stdio stream produced, caught in memory: the skin writers take a
// FILE*, and a test reads their text without a file on disk.
inline std::string writtenText(const std::function<void(std::FILE*)>& write)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    write(f);
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}
