// Random bytes as a sound-set archive: opening, listing, loading every entry and checking
// the configuration must never crash or read out of bounds, every listed name must pass the
// entry-name check, and unpacking must write nothing outside its destination folder.
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveUnpack.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
void quiet(const char*) {}

// Removed again when the fuzzer exits.
struct Scratch
{
    fs::path folder = fs::temp_directory_path() / ("sarvo-fuzz-archive-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(folder); }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const fs::path& scratch()
{
    static const Scratch s;
    return s.folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = []
    {
        AM_STD::LogTesting::setDebuggerSink(&quiet);
        AM_FileArchive::Limits limits;
        limits.maxEntries = 4096;
        limits.maxEntrySize = 1 << 20;
        limits.maxTotalSize = 8 << 20;
        AM_FileArchive::setDefaultLimits(limits);
        return true;
    }();
    (void)prepared;

    const fs::path file = scratch() / "input.ostra-soundset";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    AM_FileArchive::ZIP::Reader reader;
    if (reader.open(file, false, AM_FileArchive::keepEverything))
    {
        for (const AM_FileArchive::Entry& entry : reader.entries())
        {
            if (AM_FileArchive::entryNameProblem(entry.name.generic_string())) std::abort();
            if (!entry.folder)
            {
                const auto view = reader.loadFile(entry.name);
                if (view && view->size() != entry.size) std::abort();
            }
        }
        AM_FileArchive::VerifyResult result;
        reader.checkConfig(result);
        (void)reader.title();
        reader.close();
    }
    const fs::path out = scratch() / "out";
    AM_FileArchive::unpackSynced(file, out);
    for (const auto& item : fs::directory_iterator(scratch()))
        if (item.path() != file && item.path() != out) std::abort();
    fs::remove_all(out);
    return 0;
}
