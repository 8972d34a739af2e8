#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// A RIFF file held in memory: the form type and the top-level chunks in file order.
//
// Reading is strict, because the bytes come from outside: every size is checked against
// the bytes that are really there before anything is copied, and a broken structure
// throws FormatException. Writing lays the chunks out in their order with little-endian
// sizes and a zero pad byte after each odd-sized body.
class AM_RiffFile
{
public:
    using Id = std::array<char, 4>;

    struct Chunk
    {
        Id id{};
        std::vector<std::uint8_t> body;
    };

    static constexpr Id makeId(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

    // A new file without chunks.
    explicit AM_RiffFile(Id formType);
    // Parses a whole file image; throws FormatException when it is no RIFF file or its
    // sizes do not fit the bytes.
    static AM_RiffFile fromBytes(const std::uint8_t* bytes, std::size_t size);
    // Reads and parses a file; a file that cannot be read throws std::runtime_error.
    static AM_RiffFile open(const std::filesystem::path& path);

    Id getFormType() const { return formType; }
    // The first chunk with this id, or null.
    Chunk* getSubChunk(Id id);
    const Chunk* getSubChunk(Id id) const;
    // Appends a chunk with a zeroed body of `size` bytes.
    Chunk& addSubChunk(Id id, std::uint32_t size);
    const std::vector<Chunk>& getChunks() const { return chunks; }

    // The file image; throws std::length_error when it would not fit 32-bit sizes.
    std::vector<std::uint8_t> toBytes() const;
    // Writes the file so that a failure leaves an existing file at the path unchanged;
    // throws std::runtime_error when it cannot be written.
    void save(const std::filesystem::path& path) const;

private:
    Id formType;
    std::vector<Chunk> chunks;
};
