// Turns engine settings into what a host sees: for each "Module/Parameter=value" (or
// "Module/Parameter=@Source", the index of a modulation source in the engine's list, by
// name) one line "hostIndex<TAB>value<TAB>longName", the parameter's index in the list the
// plug-in publishes to hosts, the value a host gives it (the engine's own value, which the
// VST3 and CLAP layers pass as the plain value) and the name hosts show. The Ardour cost
// script sets a patch in a session with it. Exit status 1 with a line on stderr for a
// setting the engine does not know or a parameter hosts do not see.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessRecord.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
// The index of a modulation source in the engine's list; -1 when there is none.
float sourceIndex(SarvoPro_AudioMan& engine, const std::string& name)
{
    const AM_ProcessRecord* pr = engine.getProcessRecord();
    for (std::int32_t i = 0; pr && pr->modSourceNames && i < pr->modSourceCount; ++i)
        if (name == std::string(pr->modSourceNames[i].name,
                                strnlen(pr->modSourceNames[i].name, sizeof pr->modSourceNames[i].name)))
            return static_cast<float>(i);
    return -1.0f;
}

// One setting: its line on stdout, or false with the reason on stderr.
bool print(SarvoPro_AudioMan& engine, const std::string& setting)
{
    const std::size_t slash = setting.find('/'), equals = setting.find('=');
    if (slash == std::string::npos || equals == std::string::npos || equals < slash ||
        equals + 1 == setting.size())
    {
        std::fprintf(stderr, "not Module/Parameter=value: %s\n", setting.c_str());
        return false;
    }
    const std::string module = setting.substr(0, slash),
                      parameter = setting.substr(slash + 1, equals - slash - 1);
    const std::string text = setting.substr(equals + 1);
    const AM_ParamInfo* info = engine.findParameter(module.c_str(), parameter.c_str());
    if (!info)
    {
        std::fprintf(stderr, "no parameter %s/%s\n", module.c_str(), parameter.c_str());
        return false;
    }
    if (info->hostIndex < 0)
    {
        std::fprintf(stderr, "%s/%s is not published to hosts\n", module.c_str(), parameter.c_str());
        return false;
    }
    float value = 0.0f;
    if (text[0] == '@')
    {
        value = sourceIndex(engine, text.substr(1));
        if (value < 0.0f)
        {
            std::fprintf(stderr, "no modulation source %s\n", text.c_str() + 1);
            return false;
        }
    }
    else
    {
        char* end = nullptr;
        value = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0')
        {
            std::fprintf(stderr, "not a number: %s\n", setting.c_str());
            return false;
        }
    }
    std::printf("%d\t%.9g\t%.*s\n", info->hostIndex, static_cast<double>(value),
                static_cast<int>(strnlen(info->longName, sizeof info->longName)), info->longName);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: sarvo_engine_patch Module/Parameter=value|@Source ...\n");
        return 2;
    }
    bool ok = true;
    {
        SarvoPro_AudioMan engine(AM_PluginDefinitions::kSarvoProId);
        engine.engage();
        for (int k = 1; k < argc && ok; ++k)
            ok = print(engine, argv[k]);
    }
    AM_InstanceRecs::destroyPreferences();
    return ok ? 0 : 1;
}
