#include "AM_Files/AM_FileView.h"

#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_FileView
{

bool FileMap::Impl::load(const std::filesystem::path& path)
{
    try
    {
        // Opening a named pipe would wait for a writer, and a folder or device has no
        // bytes to map: only regular files (after following links) are mapped.
        std::error_code ec;
        const auto st = std::filesystem::status(path, ec);
        if (ec)
        {
            logFormatted("ERROR: FileMap::Impl::load {} failed - {}.", path, ec.message());
            return false;
        }
        if (!std::filesystem::is_regular_file(st))
        {
            logFormatted("ERROR: FileMap::Impl::load {} failed - {}.", path, "not a regular file");
            return false;
        }
        if (std::filesystem::file_size(path) == 0)
        {
            // Nothing to map; the empty view answers a null pointer like a failed one.
            logFormatted("ERROR: FileMap::Impl::load {} failed - is_open() returned false.", path);
            return false;
        }
        // A fresh mapping: closing the current one would close it for the copies sharing it.
        boost::iostreams::mapped_file_source fresh;
        fresh.open(path.string());
        if (fresh.data())
        {
            mapping = fresh;
            return true;
        }
        logFormatted("ERROR: FileMap::Impl::load {} failed - is_open() returned false.", path);
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: FileMap::Impl::load {} failed - {}.", path, e.what());
    }
    return false;
}

bool openFileMap(FileMap::Impl& view, const std::filesystem::path& path)
{
    return view.load(path);
}

Buffer createFileMapView(const std::filesystem::path& path)
{
    try
    {
        auto view = std::make_unique<FileMap::Impl>();
        if (view->load(path)) return Buffer(std::move(view));
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: FileMap::Impl::load {} failed - {}.", path, e.what());
    }
    return Buffer();
}

Buffer createStringView(std::string&& text)
{
    return Buffer(std::make_unique<String::Impl>(std::move(text)));
}

Buffer createBufferedView(std::vector<std::uint8_t>&& buffer, std::size_t count)
{
    return Buffer(std::make_unique<Buffered::Impl>(std::move(buffer), count));
}

} // namespace AM_FileView
