// Builds the factory presets from a patch list: each patch starts from the init sound of a
// fresh engine, sets its parameters by module and name, takes its name, author, description
// and tags into the engine's meta texts and is written with the engine's own preset writer,
// as a save from the browser writes it.
//
//   sarvo_factory_presets PATCHES.txt OUT_FOLDER   one "<name>.kpz" per patch into OUT_FOLDER (a
//                                                  name "Folder/Name" into that sub-folder)
//   sarvo_factory_presets --list                   every parameter: module/name, range, default, value names
//
// The patch list is text. A line "[Name]" starts a patch; inside one, "Author:", "Description:",
// "Usage:", "Categories:", "Features:", "Character:" and "Bank:" lines give the meta texts, and
// "Module/Parameter=value" lines the settings: a number is the engine's own (plain) value, a
// name one of a list parameter's value names, "@Source" a modulation source by name. "#"
// starts a comment line. Any setting the engine does not take as written (no such parameter,
// out of range, a name the list does not hold, read back other than set) fails the run with
// the patch and line on stderr and writes nothing.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "ObjectLibrary/AM_Name32.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
namespace fs = std::filesystem;

struct Setting
{
    std::string module, parameter, value;
    int line = 0;
};

struct Patch
{
    std::string name;
    std::map<std::string, std::string> meta; // PCore meta parameter -> text
    std::vector<Setting> settings;
    int line = 0;
};

// The engine's meta-text parameters of the preset file's meta keys.
const std::map<std::string, std::string>& metaParameters()
{
    static const std::map<std::string, std::string> keys = {
        {"Author", "MetaA"},   {"Description", "MetaD"}, {"Usage", "MetaH"}, {"Categories", "MetaCat"},
        {"Features", "MetaF"}, {"Character", "MetaCha"}, {"Bank", "MetaB"}};
    return keys;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    return false;
}

bool readPatches(const fs::path& path, std::vector<Patch>& patches)
{
    std::ifstream in(path);
    if (!in) return fail(path.string(), "cannot be read");
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        const std::string text = trimmed(line);
        const std::string where = path.string() + ":" + std::to_string(number);
        if (text.empty() || text[0] == '#') continue;
        if (text.front() == '[' && text.back() == ']')
        {
            patches.push_back({trimmed(text.substr(1, text.size() - 2)), {}, {}, number});
            if (patches.back().name.empty()) return fail(where, "a patch without a name");
            continue;
        }
        if (patches.empty()) return fail(where, "a line before the first patch");
        Patch& patch = patches.back();
        const std::size_t colon = text.find(':'), equals = text.find('=');
        if (colon != std::string::npos && (equals == std::string::npos || colon < equals))
        {
            const auto key = metaParameters().find(text.substr(0, colon));
            if (key == metaParameters().end())
                return fail(where, "no meta key '" + text.substr(0, colon) + "'");
            patch.meta[key->second] = trimmed(text.substr(colon + 1));
            continue;
        }
        const std::size_t slash = text.find('/');
        if (slash == std::string::npos || equals == std::string::npos || equals < slash)
            return fail(where, "not Module/Parameter=value: " + text);
        patch.settings.push_back({trimmed(text.substr(0, slash)),
                                  trimmed(text.substr(slash + 1, equals - slash - 1)),
                                  trimmed(text.substr(equals + 1)), number});
    }
    return true;
}

std::string nameText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The modulation source's index in the engine's list; -1 when there is none.
float sourceIndex(SarvoPro_AudioMan& engine, const std::string& name)
{
    const AM_ProcessRecord* pr = engine.getProcessRecord();
    for (std::int32_t i = 0; pr && pr->modSourceNames && i < pr->modSourceCount; ++i)
        if (name == nameText(pr->modSourceNames[i].name, sizeof pr->modSourceNames[i].name))
            return static_cast<float>(i);
    return -1.0f;
}

// The value a setting's text stands for; false with the reason when it stands for none.
bool settingValue(SarvoPro_AudioMan& engine, const AM_ParamInfo& info, const std::string& text, float& value,
                  std::string& why)
{
    if (text.empty()) return why = "no value", false;
    if (text[0] == '@')
    {
        value = sourceIndex(engine, text.substr(1));
        return value >= 0.0f || (why = "no modulation source " + text.substr(1), false);
    }
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() && *end == '\0') return true;
    const AM_Name32* names = nullptr;
    const std::int32_t count = engine.getValueNames(info.ParamID, &names, false);
    for (std::int32_t k = 0; names && k < count; ++k)
        if (text == names[k].c_str())
        {
            value = info.minValue + static_cast<float>(k);
            return true;
        }
    why = "neither a number nor one of its " + std::to_string(count) + " value names: " + text;
    return false;
}

void writeMeta(SarvoPro_AudioMan& engine, const std::string& parameter, const std::string& text)
{
    const AM_ParamInfo* info = engine.findParameter("PCore", parameter.c_str());
    if (!info) return;
    // The engine reads a text parameter's whole capacity.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(1.0f, info->maxValue)), '\0');
    std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
    engine.setParameterValueComplex(info->ParamID, buffer.data(), 0);
}

bool build(const Patch& patch, const fs::path& folder, const std::string& listPath)
{
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    engine.engage();
    for (const Setting& s : patch.settings)
    {
        const std::string where = listPath + ":" + std::to_string(s.line) + " [" + patch.name + "]";
        const AM_ParamInfo* info = engine.findParameter(s.module.c_str(), s.parameter.c_str());
        if (!info) return fail(where, "no parameter " + s.module + "/" + s.parameter);
        float value = 0.0f;
        std::string why;
        if (!settingValue(engine, *info, s.value, value, why)) return fail(where, why);
        if (value < info->minValue || value > info->maxValue)
            return fail(where, s.value + " lies outside " + std::to_string(info->minValue) + " .. " +
                                   std::to_string(info->maxValue));
        engine.setParameterValue(info->ParamID, value, false);
        const float back = engine.getParameterValue(info->ParamID, false);
        if (std::fabs(back - value) > 1e-4f * std::max(1.0f, std::fabs(value)))
            return fail(where, "set to " + std::to_string(value) + ", reads back " + std::to_string(back));
    }
    for (const auto& [parameter, text] : patch.meta)
        writeMeta(engine, parameter, text);
    std::int32_t length = 0;
    const char* state = engine.getStateInfo(&length, 0, nullptr);
    if (!state || length <= 0) return fail(patch.name, "the engine wrote no preset");
    // The writer's text ends at its terminator, which a preset file does not hold.
    const std::size_t size = strnlen(state, static_cast<std::size_t>(length));
    // A patch named "Folder/Name" goes into that sub-folder.
    const fs::path path = folder / (patch.name + ".kpz");
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(state, static_cast<std::streamsize>(size));
    return out.good() || fail(patch.name, "could not be written into " + folder.string());
}

void list()
{
    SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
    engine.engage();
    for (std::int32_t id = 0; id < engine.getNumParams(false); ++id)
    {
        const AM_ParamInfo* info = engine.getParamInfo(id, false);
        if (!info || info->kindLow() == kParamKind_Complex) continue;
        const AM_ModuleTableEntry* module = engine.getModuleDescriptor(info->ownerIndex);
        std::string line = (module ? nameText(module->shortName, 8) : std::string("?")) + "/" +
                           nameText(info->shortName, AM_ParamInfo::kShortNameWritten) + "\t" +
                           std::to_string(info->minValue) + ".." + std::to_string(info->maxValue) + "\tdef " +
                           std::to_string(info->defaultValue) + "\tnow " +
                           std::to_string(engine.getParameterValue(id, false)) + "\t" +
                           nameText(info->longName, sizeof info->longName) + "\t" +
                           engine.getCurrentValueString(id, false).value;
        const AM_Name32* names = nullptr;
        const std::int32_t count = engine.getValueNames(id, &names, false);
        for (std::int32_t k = 0; names && k < count && k < 40; ++k)
            line += std::string(k ? "," : "\t{") + names[k].c_str() + (k + 1 == count || k == 39 ? "}" : "");
        std::printf("%s\n", line.c_str());
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0)
    {
        list();
        AM_InstanceRecs::destroyPreferences();
        return 0;
    }
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: sarvo_factory_presets PATCHES.txt OUT_FOLDER | --list\n");
        return 2;
    }
    std::vector<Patch> patches;
    if (!readPatches(argv[1], patches)) return 1;
    const fs::path folder = argv[2];
    std::error_code ec;
    fs::create_directories(folder, ec);
    bool ok = true;
    for (const Patch& patch : patches)
        ok = build(patch, folder, argv[1]) && ok;
    AM_InstanceRecs::destroyPreferences();
    return ok ? 0 : 1;
}
