/*
 * Keeps one process-wide finder pointer in an atomic, so installing and asking may happen on
 * different threads.
 */
#include "ObjectLibrary/AM_DirectoryFinderHook.h"

#include <atomic>

namespace
{
std::atomic<AM_DirectoryFinder> gFinder{nullptr};
}

AM_DirectoryFinder setDirectoryFinder(AM_DirectoryFinder finder)
{
    return gFinder.exchange(finder);
}

std::optional<std::filesystem::path> findDirectory(std::int32_t type, std::int32_t domain,
                                                   std::string_view maker, std::string_view product,
                                                   std::string_view subName, std::int32_t createMode)
{
    // Loaded once, so the pointer tested is the pointer called, even when another thread swaps the
    // finder.
    const AM_DirectoryFinder finder = gFinder.load();
    if (!finder) return std::nullopt;
    return finder(type, domain, maker, product, subName, createMode);
}
