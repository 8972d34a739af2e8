// Random folder trees as the MIDI programs folder: the input is cut at zero bytes into
// entries, each a relative path on its first line (one folder level at most) and the
// file's bytes after it. Reading the folder must stay inside every file, list only
// what it could load, name each program within its 63 characters, and give the engine
// its own sound back at the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "platform/AM_DirectoryFinder.h"
#include "tests/DovuvUzuzuzuFrame/AM_AudioManTestEngine.h"

namespace fs = std::filesystem;

namespace
{
fs::path gRoot;

std::optional<fs::path> finder(std::int32_t type, std::int32_t, std::string_view, std::string_view,
                               std::string_view, std::int32_t)
{
    if (type == DirectoryType::MidiPrograms) return gRoot / "MIDI Programs";
    if (type == DirectoryType::Support) return gRoot / "Support";
    return std::nullopt;
}

// A name of plain characters, so every entry lands inside the programs folder.
std::string safePath(const std::string& line)
{
    std::string out;
    bool slash = false;
    for (char c : line.substr(0, 48))
    {
        if (c == '/' && !slash && !out.empty() && out.back() != '.')
        {
            slash = true;
            out += c;
        }
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                 c == '_' || c == '-' || (c == '.' && !out.empty() && out.back() != '.' && out.back() != '/'))
            out += c;
    }
    while (!out.empty() && (out.back() == '/' || out.back() == '.'))
        out.pop_back();
    return out;
}

struct Rig
{
    std::unique_ptr<AM_TestEngine> engine;
    std::int32_t cutoff = -1;
    Rig()
    {
        gRoot = fs::temp_directory_path() / ("sarvo-fuzz-programs-" + std::to_string(::getpid()));
        fs::create_directories(gRoot / "Support");
        setDirectoryFinder(&finder);
        engine = std::make_unique<AM_TestEngine>();
        engine->engage();
        const AM_ParamInfo* info = engine->findParameter("FLT", "Cutoff");
        cutoff = info ? info->ParamID : -1;
    }
    ~Rig()
    {
        engine.reset();
        std::error_code ec;
        fs::remove_all(gRoot, ec);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Rig rig;
    if (size > (1u << 16)) return 0;
    const fs::path programs = gRoot / "MIDI Programs";
    std::error_code ec;
    fs::remove_all(programs, ec);
    fs::create_directories(programs);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    for (int entries = 0; at < input.size() && entries < 8; ++entries)
    {
        std::size_t end = input.find('\0', at);
        if (end == std::string::npos) end = input.size();
        const std::string entry = input.substr(at, end - at);
        at = end + 1;
        const std::size_t lf = entry.find('\n');
        const std::string name = safePath(entry.substr(0, lf));
        if (name.empty()) continue;
        const fs::path p = programs / name;
        fs::create_directories(p.parent_path(), ec);
        std::ofstream(p, std::ios::binary)
            << (lf == std::string::npos ? std::string() : entry.substr(lf + 1));
    }

    rig.engine->setParameterValue(rig.cutoff, 1000.0f, false);
    rig.engine->createMidiPrograms();
    if (rig.engine->getParameterValue(rig.cutoff, false) != 1000.0f) std::abort();
    const AM_InstanceRec* rec = rig.engine->getInstanceRecord();
    if (!rec || !rec->midiPrograms) std::abort();
    for (const AM_MidiProgram& p : *rec->midiPrograms)
        if (strnlen(p.name, sizeof p.name) >= sizeof p.name || p.bank < 0 || p.program < 0 || p.state.empty())
            std::abort();
    return 0;
}
