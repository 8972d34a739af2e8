#pragma once

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

// Zip bytes written by hand, so that tests can build what no honest writer makes: hostile
// names, sizes that disagree with the data, more entries than a reader accepts.
namespace archive_test
{
namespace fs = std::filesystem;

struct RawMember
{
    RawMember(std::string n = {}, std::string d = {}, std::optional<std::uint32_t> declared = std::nullopt,
              std::uint16_t m = 0, std::optional<std::uint32_t> c = std::nullopt)
        : name(std::move(n)), data(std::move(d)), declaredSize(declared), method(m), crc(c)
    {
    }
    std::string name;
    std::string data;
    // Declared in both headers instead of the data's own size.
    std::optional<std::uint32_t> declaredSize;
    std::uint16_t method;             // 0 stored; 8 deflated data (declaredSize then its inflated size)
    std::optional<std::uint32_t> crc; // in place of the data's own checksum
};

// A deflated member of `size` zero bytes, a few bytes per kilobyte: a large entry from a
// small archive. Made in pieces, so the test never holds the entry whole either.
inline RawMember deflatedZeros(std::string name, std::uint32_t size)
{
    const std::vector<unsigned char> zeros(1 << 20, 0);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    uLong crc = crc32(0, nullptr, 0);
    std::uint32_t left = size;
    int flush = Z_NO_FLUSH;
    do
    {
        const std::uint32_t n = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(zeros.size()));
        crc = crc32(crc, zeros.data(), n);
        z.next_in = const_cast<unsigned char*>(zeros.data());
        z.avail_in = n;
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do
        {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return RawMember(std::move(name), std::move(out), size, 8, static_cast<std::uint32_t>(crc));
}

inline void put16(std::string& out, std::uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void put64(std::string& out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline std::string rawZip(const std::vector<RawMember>& members)
{
    std::string out, central;
    for (const RawMember& m : members)
    {
        const std::uint32_t crc = m.crc.value_or(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), uInt(m.data.size()))));
        const std::uint32_t stored = static_cast<std::uint32_t>(m.data.size());
        const std::uint32_t declared = m.declaredSize.value_or(stored);
        const std::uint32_t compressed = m.method == 0 ? declared : stored;
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, m.method);
        put32(out, 0);
        put32(out, crc);
        put32(out, compressed);
        put32(out, declared);
        put16(out, static_cast<std::uint32_t>(m.name.size()));
        put16(out, 0);
        out += m.name;
        out += m.data;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, m.method);
        put32(central, 0);
        put32(central, crc);
        put32(central, compressed);
        put32(central, declared);
        put16(central, static_cast<std::uint32_t>(m.name.size()));
        put32(central, 0); // extra and comment lengths
        put32(central, 0); // disk, internal attributes
        put32(central, 0);
        put32(central, offset);
        central += m.name;
    }
    const std::uint64_t centralOffset = out.size();
    out += central;
    const std::uint64_t count = members.size();
    if (count > 0xFFFE)
    {
        const std::uint64_t zip64Offset = out.size();
        put32(out, 0x06064b50);
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, central.size());
        put64(out, centralOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, zip64Offset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put32(out, 0);
    const std::uint32_t shortCount = count > 0xFFFE ? 0xFFFF : static_cast<std::uint32_t>(count);
    put16(out, shortCount);
    put16(out, shortCount);
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, static_cast<std::uint32_t>(centralOffset));
    put16(out, 0);
    return out;
}

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files this process writes stop growing at `bytes` while the guard lives, as on a full
// disk: a write past it fails (EFBIG) instead of raising the signal.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uint64_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir
{
public:
    explicit TempDir(const std::string& name)
        : path_(fs::temp_directory_path() / ("sarvo-" + name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline const char* kSetConfig =
    R"({"type":"ostra-soundset","manufacturer":"ostra","main_product":"SarvoPro",)"
    R"("sub_product":"SarvoPro","min_product_version":"1.2.3","title":"Pads","revision":3})";

} // namespace archive_test
