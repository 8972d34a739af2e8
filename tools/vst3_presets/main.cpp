// Wraps the factory presets into VST3 preset files, where VST3 hosts list a plug-in's
// presets in their preset menus: each "<name>.kpz" below FACTORY_FOLDER becomes
// OUT_FOLDER/<vendor>/<class name>/<name>.vstpreset, as the preset locations of the VST3
// format name the folders (the install puts OUT_FOLDER's tree into ~/.vst3/presets). The
// component state of each file is the preset's text, which the processor's setState reads
// as it reads a preset file.
//
//   sarvo_vst3_presets FACTORY_FOLDER OUT_FOLDER
//
// The file: "VST3", version 1, the processor's class id as 32 hexadecimal characters and
// the offset of the chunk list, then the state, then the list ("List", one entry "Comp"
// with its offset and size), all numbers little-endian.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AM_VST3/AM_VST3_PluginFactory.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"

namespace
{
namespace fs = std::filesystem;

template <typename T>
void put(std::string& out, T value)
{
    for (std::size_t i = 0; i < sizeof value; ++i)
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

std::string presetFile(const std::string& classId, const std::string& state)
{
    constexpr std::int64_t kHeader = 4 + 4 + 32 + 8;
    std::string out = "VST3";
    put<std::int32_t>(out, 1);
    out += classId;
    put<std::int64_t>(out, kHeader + static_cast<std::int64_t>(state.size()));
    out += state;
    out += "List";
    put<std::int32_t>(out, 1);
    out += "Comp";
    put<std::int64_t>(out, kHeader);
    put<std::int64_t>(out, static_cast<std::int64_t>(state.size()));
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: sarvo_vst3_presets FACTORY_FOLDER OUT_FOLDER\n");
        return 2;
    }
    Steinberg::TUID cid{};
    AM_VST3_PluginFactory::classId(cid, AM_PluginDefinitions::kSarvoProId);
    std::string classId;
    for (char byte : cid)
    {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        classId += hex;
    }
    const fs::path folder =
        fs::path(argv[2]) / AM_VST3_PluginFactory::kVendor / AM_VST3_PluginFactory::kClassName;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    std::vector<fs::path> presets;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1], ec))
        if (entry.path().extension() == ".kpz") presets.push_back(entry.path());
    if (ec || presets.empty())
    {
        std::fprintf(stderr, "no factory presets in %s\n", argv[1]);
        return 1;
    }
    for (const fs::path& p : presets)
    {
        std::ifstream in(p, std::ios::binary);
        const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const fs::path target = folder / (p.stem().string() + ".vstpreset");
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << presetFile(classId, state);
        if (!in || !out)
        {
            std::fprintf(stderr, "could not write %s\n", target.string().c_str());
            return 1;
        }
    }
    return 0;
}
