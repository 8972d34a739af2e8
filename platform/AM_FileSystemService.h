#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

// The operating-system side of moving, trashing and showing files: what the portable
// file-system library cannot do itself. The file-system support of the sound sets and
// preset lists calls this service; the platform installs its own by default and tests
// install a scripted one to provoke refusals (a rename across volumes, access denied, a
// trash that cannot be written) that a test machine cannot produce on demand.
//
// Every operation answers 0 on success or the system's error number; none throws.
class AM_FileSystemService
{
public:
    virtual ~AM_FileSystemService() = default;

    // Renames within one volume, replacing an existing file at the target. EXDEV when
    // the target lies on another volume; EACCES or EPERM when the system refuses access.
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

    // Moves a file or folder into the user's trash so that a file manager can restore it.
    virtual int moveToTrash(const std::filesystem::path& path) = 0;

    // Hands the path to the desktop, which opens a file in its application and a folder
    // in the file manager. Answers once the opener has started; it is never waited for.
    virtual int openWithDesktop(const std::filesystem::path& path) = 0;

    // The number of the volume an existing path lies on (following links).
    virtual std::optional<std::uint64_t> volumeOf(const std::filesystem::path& path, std::error_code& ec) = 0;
};

// Installs the service (not owned) and returns the previous one; null brings back the
// platform's own service.
AM_FileSystemService* setFileSystemService(AM_FileSystemService* service);
AM_FileSystemService& fileSystemService();

// The platform's own service, for doubles that script some operations and pass the rest on.
AM_FileSystemService& platformFileSystemService();
