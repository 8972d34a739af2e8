#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/iostreams/device/mapped_file.hpp>

// One read-only way to reach bytes, wherever they live: a file mapped into memory (skins,
// layouts, presets, archives cost no copy), a string held in memory, or a buffer that an
// archive reader filled with a decompressed entry. Readers take a Buffer and read data()
// and size() without caring which.
//
// Views never change once made, so any number of threads may read one at once. A mapped
// file's mapping is shared by copies of its FileMap::Impl with atomic reference counts and
// is unmapped when the last owner lets go; until then the file cannot be replaced under
// the reader's feet by a rename, but a program that truncates it in place still can.
namespace AM_FileView
{

class Buffer
{
public:
    class Impl
    {
    public:
        virtual ~Impl() = default;
        virtual const std::uint8_t* data() const = 0;
        virtual std::uint64_t size() const = 0;
    };

    Buffer() = default;
    explicit Buffer(std::unique_ptr<Impl> view) : impl(std::move(view)) {}
    Buffer(Buffer&&) noexcept = default;
    Buffer& operator=(Buffer&&) noexcept = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Null and 0 for an empty handle.
    const std::uint8_t* data() const { return impl ? impl->data() : nullptr; }
    std::uint64_t size() const { return impl ? impl->size() : 0; }
    std::string_view text() const
    {
        return impl
                   ? std::string_view(reinterpret_cast<const char*>(data()), static_cast<std::size_t>(size()))
                   : std::string_view();
    }
    bool empty() const { return !impl; }

private:
    std::unique_ptr<Impl> impl;
};

namespace FileMap
{
class Impl final : public Buffer::Impl
{
public:
    // Maps the whole file read-only. False, with one log line naming the path, for a file
    // that cannot be mapped and for anything that is not a regular file (a folder, a pipe
    // that would wait for a writer, a device).
    bool load(const std::filesystem::path& path);

    const std::uint8_t* data() const override
    {
        return reinterpret_cast<const std::uint8_t*>(mapping.data());
    }
    std::uint64_t size() const override { return mapping.size(); }

private:
    boost::iostreams::mapped_file_source mapping;
};
} // namespace FileMap

namespace String
{
class Impl final : public Buffer::Impl
{
public:
    explicit Impl(std::string&& text) : bytes(std::move(text)) {}
    const std::uint8_t* data() const override { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }
    std::uint64_t size() const override { return bytes.size(); }

private:
    const std::string bytes;
};
} // namespace String

namespace Buffered
{
class Impl final : public Buffer::Impl
{
public:
    // The first `count` bytes of the buffer are the view (all of them when it holds fewer).
    Impl(std::vector<std::uint8_t>&& buffer, std::size_t count)
        : bytes(std::move(buffer)), length(std::min(count, bytes.size()))
    {
    }
    const std::uint8_t* data() const override { return bytes.data(); }
    std::uint64_t size() const override { return length; }

private:
    const std::vector<std::uint8_t> bytes;
    const std::size_t length;
};
} // namespace Buffered

// Loads the path into a view that the caller constructed.
bool openFileMap(FileMap::Impl& view, const std::filesystem::path& path);
// A handle owning the mapped file, or an empty handle (and one log line).
Buffer createFileMapView(const std::filesystem::path& path);
Buffer createStringView(std::string&& text);
Buffer createBufferedView(std::vector<std::uint8_t>&& buffer, std::size_t count);

} // namespace AM_FileView
