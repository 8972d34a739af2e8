#include "ObjectLibrary/AM_ReplacingFile.h"

#include <atomic>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
std::atomic<unsigned> gTempCounter{0};
}

AM_ReplacingFile::AM_ReplacingFile(const std::filesystem::path& target) : target_(target)
{
    // A target that is a link to the user's real file keeps being a link: the file it
    // leads to is the one replaced.
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec)))
    {
        const auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec) target_ = resolved;
    }
    // Unique per process and per writer, so concurrent writers never share a file.
    const std::string name = "." + target_.filename().string() + "." + std::to_string(::getpid()) + "." +
                             std::to_string(gTempCounter.fetch_add(1)) + ".tmp";
    temp_ = target_.parent_path() / name;
    file_ = std::fopen(temp_.c_str(), "wb");
}

AM_ReplacingFile::~AM_ReplacingFile()
{
    if (file_)
    {
        std::fclose(file_);
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

std::size_t AM_ReplacingFile::write(const void* data, std::size_t size)
{
    if (!file_) return 0;
    const std::size_t written = std::fwrite(data, 1, size, file_);
    if (written != size) failed_ = true;
    return written;
}

bool AM_ReplacingFile::commit()
{
    if (!file_) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    std::error_code ec;
    if (ok)
    {
        std::filesystem::rename(temp_, target_, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(temp_, ec);
    return ok;
}
