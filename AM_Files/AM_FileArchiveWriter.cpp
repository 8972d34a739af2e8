#include "AM_Files/AM_FileArchiveWriter.h"

#include "AM_Files/AM_FileArchiveReader.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <zip.h>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace ZIP
{

Writer::~Writer()
{
    if (archive_ && !closeArchive())
    {
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

bool Writer::create(const fs::path& path)
{
    if (archive_)
    {
        logFormatted("ERROR: Zip archive already open at {}.", path_.string());
        return false;
    }
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec)))
    {
        logFormatted("ERROR: Archive {} already exists.", path.string());
        return false;
    }
    archive_ = openZip(path, ZIP_CREATE | ZIP_EXCL);
    if (!archive_)
    {
        logFormatted("ERROR: Could not create archive at {}.", path.string());
        return false;
    }
    path_ = path;
    return true;
}

bool Writer::closeArchive()
{
    if (!closeZip(archive_, path_)) return false;
    held_.clear();
    return true;
}

bool Writer::close()
{
    if (!archive_) return false;
    if (!closeArchive()) return false;
    path_.clear();
    return true;
}

bool Writer::commit()
{
    if (!archive_) return false;
    if (!closeArchive()) return false;
    archive_ = openZip(path_, ZIP_CREATE | ZIP_CHECKCONS);
    if (!archive_)
    {
        logFormatted("ERROR: Could not create archive at {}.", path_.string());
        return false;
    }
    return true;
}

bool Writer::addBuffer(const fs::path& name, const void* data, std::uint64_t count, bool overwrite)
{
    const std::string member = slashName(name);
    if (const auto problem = entryNameProblem(member))
    {
        logFormatted("ERROR: Could not add file {} to archive - {}.", member, *problem);
        return false;
    }
    if (!archive_) return false;
    zip_source_t* source = zip_source_buffer(archive_, data, count, 0);
    if (!source)
    {
        logFormatted("ERROR: Could not add file {} to archive, zip_source_buffer failed. - {}.", member,
                     zip_strerror(archive_));
        return false;
    }
    const zip_flags_t flags = ZIP_FL_ENC_UTF_8 | (overwrite ? ZIP_FL_OVERWRITE : 0);
    if (zip_file_add(archive_, member.c_str(), source, flags) < 0)
    {
        logFormatted("ERROR: Could not add file {} to archive, zip_file_add failed - {}.", member,
                     zip_strerror(archive_));
        zip_source_free(source);
        return false;
    }
    return true;
}

bool Writer::addView(const fs::path& name, const AM_FileView::Buffer& view, bool overwrite)
{
    return addBuffer(name, view.data(), view.size(), overwrite);
}

bool Writer::addBytes(const fs::path& name, const std::vector<std::uint8_t>& bytes, bool overwrite)
{
    return addBuffer(name, bytes.data(), bytes.size(), overwrite);
}

bool Writer::addDirectory(const fs::path& name)
{
    std::string member = slashName(name);
    while (!member.empty() && member.back() == '/')
        member.pop_back();
    if (const auto problem = entryNameProblem(member))
    {
        logFormatted("ERROR: Could not add directory {} to archive - {}.", member, *problem);
        return false;
    }
    if (!archive_) return false;
    if (zip_dir_add(archive_, member.c_str(), ZIP_FL_ENC_UTF_8) < 0)
    {
        logFormatted("ERROR: Could not add directory {} to archive, zip_dir_add failed - {}.", member,
                     zip_strerror(archive_));
        return false;
    }
    return true;
}

bool Writer::addFile(const fs::path& name, const fs::path& source, bool overwrite)
{
    // A plain file has no archive reader of its own; it is read through a view, kept
    // until the bytes are written.
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
    {
        logFormatted("ERROR: Could not add file {} to archive, no reader for source file {}.",
                     slashName(name), source.string());
        return false;
    }
    if (fs::file_size(source, ec) == 0 && !ec) return addBuffer(name, nullptr, 0, overwrite);
    AM_FileView::Buffer view = AM_FileView::createFileMapView(source);
    if (!view.data())
    {
        logFormatted("ERROR: Could not add file {} to archive, could not load file {}.", slashName(name),
                     source.string());
        return false;
    }
    if (!addView(name, view, overwrite)) return false;
    held_.push_back(std::move(view));
    return true;
}

} // namespace ZIP

std::unique_ptr<Writer> createWriter(ArchiveType type)
{
    switch (type)
    {
    case ArchiveType::Zip:
        return std::make_unique<ZIP::Writer>(kZipExtension);
    case ArchiveType::SoundSet:
        return std::make_unique<ZIP::Writer>(kSoundSetExtension);
    case ArchiveType::Locale:
        return std::make_unique<ZIP::Writer>(kLocaleExtension);
    default:
        return nullptr;
    }
}

} // namespace AM_FileArchive
