/*
 * Finds the file this code was loaded from and lets a caller override it. The path is filled from
 * the loader during static initialisation, or on a later query if it is still empty, with one
 * mutex guarding it. getBinaryPath turns it into a resolved path of an existing file, or nothing.
 */
#include "platform/AM_LibraryModule.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <dlfcn.h>
#include <mutex>
#include <system_error>

namespace
{
std::mutex gMutex;
// A function-local static exists from its first use, so initialisers in other source files may
// call setModulePath early.
std::filesystem::path& modulePathRef()
{
    static std::filesystem::path path;
    return path;
}

// The loader knows which object holds this function: the library itself, or the
// program when the library is linked in statically.
std::filesystem::path loaderModulePath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&loaderModulePath), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

[[maybe_unused]] const bool gModuleInitialised = []
{
    std::lock_guard lock(gMutex);
    // Keeps a path that was set before this initialiser ran.
    if (modulePathRef().empty()) modulePathRef() = loaderModulePath();
    return true;
}();
} // namespace

namespace AM_LibraryModule
{
void setModulePath(const std::filesystem::path& file)
{
    std::lock_guard lock(gMutex);
    modulePathRef() = file;
}

std::filesystem::path modulePath()
{
    std::lock_guard lock(gMutex);
    if (modulePathRef().empty()) modulePathRef() = loaderModulePath();
    return modulePathRef();
}
} // namespace AM_LibraryModule

std::optional<std::filesystem::path> getBinaryPath()
{
    namespace fs = std::filesystem;
    try
    {
        const fs::path name = AM_LibraryModule::modulePath();
        if (name.empty()) return std::nullopt;
        std::error_code ec;
        // Accepts a missing tail without an error, hence the separate existence test below.
        const fs::path full = fs::weakly_canonical(fs::absolute(name));
        if (!fs::exists(full, ec)) return std::nullopt;
        return full;
    }
    catch (const std::exception&)
    {
        AM_STD::logPrintf("ERROR: Could not find binary path");
        return std::nullopt;
    }
}
