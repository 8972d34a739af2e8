/*
 * Turns entries of the view manager's folder table into open files and folders on disk, and cuts
 * file names out of path text. Creating a folder writes the entry through setPath or clearPath and
 * opening a file reads it through getPath, so an index has to be set before a file can be opened
 * through it.
 */
#include "AM_View/viewman/AM_ViewFolders.h"

#include <optional>
#include <system_error>

#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_ViewFolders
{

std::FILE* openFile(AM_ViewMan& vm, std::int32_t index, bool write)
{
    const std::optional<std::wstring> path = vm.getPath(index);
    if (!path)
    {
        AM_STD::logPrintf("ERROR(AM_ViewMan::openFile): path(%d) not defined.", index);
        return nullptr;
    }
    const std::string narrow = std::filesystem::path(*path).string();
    AM_STD::logPrintf("(AM_ViewMan::openFile) path is '%s'.", narrow.c_str());
    return std::fopen(narrow.c_str(), write ? "wb+" : "rb");
}

bool createFolder(AM_ViewMan& vm, const std::filesystem::path& base, const std::string& name,
                  std::int32_t index)
{
    const std::filesystem::path folder = base / name;
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
    {
        // create_directory also answers false when the directory is already there, so the second
        // test keeps a folder that appeared since the exists check from counting as a failure.
        const bool made = std::filesystem::create_directory(folder, error);
        if (!made && !std::filesystem::is_directory(folder, error))
        {
            AM_STD::logPrintf("ERROR: could not create %s folder at %s\n", name.c_str(),
                              folder.string().c_str());
            vm.clearPath(index);
            return false;
        }
        AM_STD::logPrintf("created %s folder at %s\n", name.c_str(), folder.string().c_str());
    }
    vm.setPath(index, folder.wstring());
    return true;
}

std::string_view fileNameOfPath(std::string_view path)
{
    // Both separators count on every platform: "Dark\set/knob.png" gives "knob.png". The result
    // views the caller's text and must not outlive it.
    const std::size_t last = path.find_last_of("/\\");
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

} // namespace AM_ViewFolders
