// Random bytes as a preset library file: the library either refuses it with a runtime error
// (which the preset manager reports) or opens it; it never crashes, never throws anything
// else, and a file it cannot even read stays byte for byte as it was.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "tests/presets/PresetsTestSupport.h"

namespace
{
void quiet(const char*) {}

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void exercise(AM_Presets::Database& library, const TempFolder& folder)
{
    auto& impl = *library.impl;
    impl.open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
    impl.loadBrowserTree(false);
    impl.getScanState();
    AM_Sqlite::statement rows(impl.database(),
                              "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM "
                              "main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID "
                              "AND m.tagID < 10000;");
    impl.readPresetRows(rows);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = []
    {
        AM_STD::LogTesting::reset("");
        AM_STD::LogTesting::setDebuggerSink(&quiet);
        return true;
    }();
    (void)silenced;
    static const TempFolder folder;
    static const bool tagsWritten = (writeTagsDatabase(folder.file("t.tagsdb"), 0), true);
    (void)tagsWritten;
    const auto file = folder.path / "lib.presetsdb";
    for (const char* extra : {"", "-wal", "-shm", "-journal", ".lock"})
        std::filesystem::remove(file.string() + extra);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << bytes;

    std::unique_ptr<AM_Presets::Database> library;
    try
    {
        library = std::make_unique<AM_Presets::Database>(AM_STD::utf8ToWide(file.string()));
    }
    catch (const std::runtime_error&)
    {
        if (contents(file) != bytes) std::abort();
        return 0;
    }
    try
    {
        exercise(*library, folder);
    }
    catch (const std::runtime_error&)
    {
    }
    return 0;
}
