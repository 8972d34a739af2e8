#include "AM_Files/PathHelper.h"

#include "AM_Files/AM_FileArchiveUnpack.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_TempFolder.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::optional<fs::path> PathHelper::getPath()
{
    if (!item_) return std::nullopt;
    if (ownedPath_) return ownedPath_;
    const bool unpack = type_ == kFolderPacked && mode_ == 1;
    const auto plain = item_->getPath(type_);
    if (plain && !unpack) return fs::path(*plain);
    if (plain)
    {
        const auto folder = makeTempFolderPath();
        if (!folder) return std::nullopt;
        ownedFolder_ = *folder;
        return unpackBeside(fs::path(*plain));
    }
    const auto promised = takePromise();
    // A folder dragged out of our own browser as a zip is a promise too: the archive is
    // written into the helper's folder first, then unpacked beside it.
    if (!promised || !unpack) return promised;
    return unpackBeside(*promised);
}

fs::path PathHelper::unpackBeside(const fs::path& archive)
{
    ownedPath_ = *ownedFolder_;
    const fs::path target = *ownedFolder_ / archive.stem();
    // A failed unpack still hands out the target; the paste then finds nothing there.
    AM_FileArchive::unpackSynced(archive, target);
    // Our own folder drags pack the folder as the archive's one top directory, of the
    // archive's name: that directory is the folder, not a folder inside it.
    std::error_code ec;
    std::vector<fs::path> top;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end && top.size() < 2; it.increment(ec))
        top.push_back(it->path());
    if (!ec && top.size() == 1 && top[0].filename() == target.filename() && fs::is_directory(top[0], ec))
        return top[0];
    return target;
}

std::optional<fs::path> PathHelper::takePromise()
{
    // Another helper, perhaps of another process, may take the same free number between
    // the look and the creation: then the next free one is taken.
    std::optional<fs::path> folder;
    std::error_code ec;
    for (int attempt = 0; attempt < 16 && !folder; ++attempt)
    {
        folder = makeTempFolderPath();
        if (!folder) return std::nullopt;
        if (!fs::create_directory(*folder, ec)) folder.reset();
        if (ec) return std::nullopt;
    }
    if (!folder) return std::nullopt;
    ownedFolder_ = *folder;
    const auto promised = item_->getPromisedPath(folder->u16string(), type_);
    if (!promised)
    {
        removePath();
        return std::nullopt;
    }
    // What a promise wrote must lie in the folder this helper removes again, or the paste
    // would take (and the clean-up leave) something else.
    const fs::path written = fs::weakly_canonical(fs::path(*promised), ec);
    const fs::path inside = fs::weakly_canonical(*folder, ec);
    const auto rel = written.lexically_relative(inside);
    if (ec || rel.empty() || rel.begin()->string() == ".." || rel == ".")
    {
        logFormatted("ERROR: promised path '{}' lies outside '{}'.", fs::path(*promised).string(), folder->string());
        removePath();
        return std::nullopt;
    }
    ownedPath_ = fs::path(*promised);
    return ownedPath_;
}

void PathHelper::removePath()
{
    if (!ownedFolder_) return;
    std::error_code ec;
    fs::remove_all(*ownedFolder_, ec);
    if (ec) logFormatted("PathHelper could not delete path '{}' - {}", ownedFolder_->string(), ec.message());
    ownedFolder_.reset();
    ownedPath_.reset();
}

std::optional<fs::path> PathHelper::makeTempFolderPath()
{
    const auto temp = AM_TempFolder::userTempFolder();
    if (!temp) return std::nullopt;
    const std::string base = (*temp / "com.ostra.clipboard-promises").string();
    for (std::uint64_t n = 1;; ++n)
    {
        fs::path candidate = base + "." + std::to_string(n);
        std::error_code ec;
        const auto status = fs::symlink_status(candidate, ec);
        if (ec || !fs::exists(status)) return candidate;
    }
}
