// sarvo_clap_host: drives a CLAP plug-in library from the command line.
//
//   sarvo_clap_host render PLUGIN.clap OUT.wav [seconds] [--preset FILE]
//                                                          render the demo phrase, with FILE loaded
//                                                          through the preset-load extension first
//   sarvo_clap_host check PLUGIN.clap                      load, play, save, restore, save, compare;
//                                                          every parameter's texts of NaN, infinities
//                                                          and values past its range
//   sarvo_clap_host validate PLUGIN.clap                   the validator checks
//   sarvo_clap_host discover PLUGIN.clap [PRESET...]       preset discovery's metadata of files, or
//                                                          without files its locations and their presets
//   sarvo_clap_host editor PLUGIN.clap [--scale S]         the editor embedded in a window on $DISPLAY,
//                                                          again at host scale S when given
//   sarvo_clap_host hold PLUGIN.clap [seconds]            the editor in a window on $DISPLAY, served for
//                                                          that long (60 s unless given; SIGTERM ends
//                                                          it early, closing the editor), for a user's
//                                                          or a script's pointer and keys
//   sarvo_clap_host concurrent PLUGIN.clap [--loads N]     loads on the main thread beside a running
//                                                          audio thread (ClapConcurrent.h)
//   sarvo_clap_host compare OUT.wav REFERENCE.wav [--max-db D]
//                                                          fails when the RMS of the difference is more
//                                                          than D dB (-80 unless given) below the
//                                                          reference's (a render of another build)
//
// The plug-in id is the library's first descriptor unless --id ID is given.

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/clap_host/ClapConcurrent.h"
#include "tools/clap_host/ClapEditorCheck.h"
#include "tools/clap_host/ClapEditorHost.h"
#include "tools/clap_host/ClapPresetDiscovery.h"
#include "tools/clap_host/ClapTestHost.h"
#include "tools/clap_host/ClapTextCheck.h"
#include "tools/clap_host/ClapValidator.h"

using namespace clap_test_host;

namespace
{
int usage()
{
    std::fprintf(stderr,
                 "usage: sarvo_clap_host render|check|validate|discover|editor|hold|concurrent PLUGIN.clap "
                 "[OUT.wav [seconds] | [PRESET...]] [--id ID] [--loads N] [--scale S] [--preset FILE]\n"
                 "       sarvo_clap_host compare OUT.wav REFERENCE.wav [--max-db D]\n");
    return 2;
}

volatile std::sig_atomic_t holdEnded = 0;

std::string firstId(PluginLibrary& lib)
{
    const clap_plugin_factory_t* f = lib.pluginFactory();
    if (!f || f->get_plugin_count(f) == 0) return {};
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    return d && d->id ? d->id : "";
}

int compareRenders(const std::string& path, const std::string& referencePath, double maxDb)
{
    std::vector<float> l, r, refL, refR;
    std::uint32_t rate = 0, refRate = 0;
    if (!readWav(path, l, r, rate)) return std::fprintf(stderr, "cannot read %s\n", path.c_str()), 1;
    if (!readWav(referencePath, refL, refR, refRate))
        return std::fprintf(stderr, "cannot read %s\n", referencePath.c_str()), 1;
    if (rate != refRate || l.size() != refL.size())
        return std::fprintf(stderr, "%s: %zu frames at %u Hz, the reference %zu at %u Hz\n", path.c_str(),
                            l.size(), rate, refL.size(), refRate),
               1;
    const double db = differenceDb(l, r, refL, refR);
    const bool same = l == refL && r == refR;
    std::printf("%s against %s: difference %.1f dB RMS (%s)%s\n", path.c_str(), referencePath.c_str(), db,
                same ? "the same samples" : "samples differ", db <= maxDb ? "" : ", above the bound");
    return db <= maxDb ? 0 : 1;
}

// The demo plays the default preset with its chorus switched on, which sets the voices
// apart in the two channels; the preset itself is not changed.
std::vector<std::pair<clap_id, double>> demoSettings(const Instance& i)
{
    const auto* params = i.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (!params) return {};
    for (std::uint32_t k = 0; k < params->count(i.get()); ++k)
    {
        clap_param_info_t info{};
        if (params->get_info(i.get(), k, &info) && std::strcmp(info.name, "Chorus Active") == 0)
            return {{info.id, info.max_value}};
    }
    return {};
}

// Loads a preset file as a host's preset browser does; false, with the reason on stderr, when
// the plug-in refuses it or reports an error for it.
bool loadPreset(Instance& i, Host& host, const std::string& path)
{
    const auto* load = i.extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    if (!load) return std::fprintf(stderr, "%s: no preset-load extension\n", path.c_str()), false;
    const std::string absolute = std::filesystem::absolute(path).string();
    const bool loaded =
        load->from_location(i.get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, absolute.c_str(), nullptr);
    i.onMainThread();
    if (!loaded || !host.presetErrors.empty())
        return std::fprintf(stderr, "%s: the plug-in did not load the preset%s%s\n", path.c_str(),
                            host.presetErrors.empty() ? "" : ": ",
                            host.presetErrors.empty() ? "" : host.presetErrors.front().c_str()),
               false;
    return true;
}

bool startInstance(Instance& i, double rate, std::uint32_t block)
{
    return i.created() && i.init() && i.activate(rate, 1, block) && i.startProcessing();
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    std::string id;
    int loads = 1000;
    double scale = 1.0;
    double maxDb = -80.0;
    std::string preset;
    for (int k = 1; k < argc; ++k)
    {
        if (std::strcmp(argv[k], "--id") == 0 && k + 1 < argc)
            id = argv[++k];
        else if (std::strcmp(argv[k], "--loads") == 0 && k + 1 < argc)
            loads = std::atoi(argv[++k]);
        else if (std::strcmp(argv[k], "--scale") == 0 && k + 1 < argc)
            scale = std::atof(argv[++k]);
        else if (std::strcmp(argv[k], "--max-db") == 0 && k + 1 < argc)
            maxDb = std::atof(argv[++k]);
        else if (std::strcmp(argv[k], "--preset") == 0 && k + 1 < argc)
            preset = argv[++k];
        else
            args.emplace_back(argv[k]);
    }
    if (args.size() < 2) return usage();
    const std::string& command = args[0];
    if (command == "compare") return args.size() == 3 ? compareRenders(args[1], args[2], maxDb) : usage();
    PluginLibrary lib(args[1]);
    if (!lib.ok())
    {
        std::fprintf(stderr, "cannot load %s: %s\n", args[1].c_str(), lib.error().c_str());
        return 1;
    }
    if (id.empty()) id = firstId(lib);
    const double rate = 48000.0;
    const std::uint32_t block = 512;

    if (command == "render")
    {
        if (args.size() < 3) return usage();
        const double seconds = args.size() > 3 ? std::atof(args[3].c_str()) : 3.0;
        Host host("sarvo_clap_host");
        Instance instance(lib, host, id.c_str());
        if (!startInstance(instance, rate, block))
        {
            std::fprintf(stderr, "cannot start %s\n", id.c_str());
            return 1;
        }
        // A preset plays as it is stored; only the init sound gets the demo's chorus.
        if (!preset.empty() && !loadPreset(instance, host, preset)) return 1;
        renderPhrase(instance, rate, static_cast<std::uint32_t>(seconds * rate), block,
                     preset.empty() ? demoSettings(instance) : std::vector<std::pair<clap_id, double>>{});
        if (!writeWav(args[2], instance.left, instance.right, static_cast<std::uint32_t>(rate)))
        {
            std::fprintf(stderr, "cannot write %s\n", args[2].c_str());
            return 1;
        }
        const double p = std::max(peak(instance.left), peak(instance.right));
        std::printf("%s: %.2f s of %s at %.0f Hz, peak %.1f dBFS%s\n", args[2].c_str(), seconds, id.c_str(),
                    rate, p > 0.0 ? 20.0 * std::log10(p) : -INFINITY, p > 0.0 ? "" : " (silent)");
        return 0;
    }
    if (command == "check")
    {
        Host host("sarvo_clap_host");
        Instance a(lib, host, id.c_str());
        if (!startInstance(a, rate, block)) return std::fprintf(stderr, "cannot start %s\n", id.c_str()), 1;
        renderPhrase(a, rate, 24000, block);
        std::vector<std::uint8_t> state;
        if (!a.saveState(state)) return std::fprintf(stderr, "state save failed\n"), 1;
        Instance b(lib, host, id.c_str());
        if (!b.created() || !b.init() || !b.loadState(state))
            return std::fprintf(stderr, "state load failed\n"), 1;
        // A restored state saves as the bytes it was restored from.
        std::vector<std::uint8_t> again;
        if (!b.saveState(again)) return std::fprintf(stderr, "state save after the load failed\n"), 1;
        if (again != state)
            return std::fprintf(stderr, "save, load and save again gave other bytes (%zu against %zu), %s\n",
                                again.size(), state.size(), firstDifference(again, state).c_str()),
                   1;
        if (!b.activate(rate, 1, block) || !b.startProcessing()) return 1;
        Instance c(lib, host, id.c_str());
        if (!c.created() || !c.init() || !c.loadState(state) || !c.activate(rate, 1, block) ||
            !c.startProcessing())
            return 1;
        renderPhrase(b, rate, 24000, block);
        renderPhrase(c, rate, 24000, block);
        const bool same = b.left == c.left && b.right == c.right;
        int asked = 0;
        const std::vector<std::string> textFailures = checkValueTextsOfUnheldValues(a, asked);
        for (const std::string& f : textFailures)
            std::fprintf(stderr, "%s\n", f.c_str());
        std::printf("%s: %d value texts of NaN, infinities and values past the range %s\n", id.c_str(), asked,
                    textFailures.empty() ? "answered" : "FAILED");
        std::printf(
            "%s: state %zu bytes, first line '%.*s', restored renders %s, peak %.4f\n", id.c_str(),
            state.size(), static_cast<int>(std::find(state.begin(), state.end(), '\n') - state.begin()),
            reinterpret_cast<const char*>(state.data()), same ? "identical" : "DIFFERENT", peak(a.left));
        const std::string wrongThreads = host.wrongThreadReport();
        if (!wrongThreads.empty()) std::fprintf(stderr, "%s\n", wrongThreads.c_str());
        return same && allFinite(a.left) && textFailures.empty() && wrongThreads.empty() ? 0 : 1;
    }
    if (command == "validate")
    {
        const std::vector<std::string> failures = validate(lib, id.c_str());
        for (const std::string& f : failures)
            std::printf("FAIL: %s\n", f.c_str());
        std::printf("%s: %s\n", id.c_str(),
                    failures.empty() ? "all validator checks passed" : "validator checks failed");
        return failures.empty() ? 0 : 1;
    }
    if (command == "editor")
    {
        std::string summary;
        const std::vector<std::string> failures = checkEditor(lib, id.c_str(), nullptr, summary, scale);
        for (const std::string& f : failures)
            std::printf("FAIL: %s\n", f.c_str());
        std::printf("%s: %s\n", id.c_str(), failures.empty() ? summary.c_str() : "editor checks failed");
        return failures.empty() ? 0 : 1;
    }
    if (command == "hold")
    {
        const double seconds = args.size() > 2 ? std::atof(args[2].c_str()) : 60.0;
        // Taken from the start: a SIGTERM while the plug-in still loads ends the hold as soon as
        // the editor is up, which then closes as a host closes it.
        std::signal(SIGTERM, [](int) { holdEnded = 1; });
        EditorHost x(nullptr);
        if (!x.ok()) return std::fprintf(stderr, "%s\n", x.error().c_str()), 1;
        Host host("sarvo_clap_host");
        Instance instance(lib, host, id.c_str());
        const auto* gui = instance.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        const clap_plugin_t* p = instance.get();
        if (!startInstance(instance, rate, block) || !gui || !gui->create(p, CLAP_WINDOW_API_X11, false))
            return std::fprintf(stderr, "cannot open the editor of %s\n", id.c_str()), 1;
        std::uint32_t w = 0, h = 0;
        gui->get_size(p, &w, &h);
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = x.createWindow(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
        if (!window.x11 || !gui->set_parent(p, &window))
            return std::fprintf(stderr, "set parent failed\n"), 1;
        gui->show(p);
        std::printf("%s: editor %u x %u in window 0x%x for %.0f s\n", id.c_str(), w, h,
                    static_cast<unsigned>(window.x11), seconds);
        std::fflush(stdout);
        // Blocks keep running beside the editor, silent, as a host's transport stopped.
        EventList events;
        for (int round = 0; round < static_cast<int>(seconds * 20) && !holdEnded; ++round)
        {
            x.run(host, p, 50);
            events.clear();
            instance.process(block, &events);
        }
        gui->destroy(p);
        x.run(host, p, 50);
        return 0;
    }
    if (command == "concurrent")
    {
        ConcurrentOptions options;
        options.loads = loads;
        options.folder =
            (std::filesystem::temp_directory_path() / ("sarvo_concurrent_" + std::to_string(getpid())))
                .string();
        const ConcurrentResult result = runConcurrent(lib, id.c_str(), options);
        std::error_code ignored;
        std::filesystem::remove_all(options.folder, ignored);
        for (const std::string& f : result.failures)
            std::printf("FAIL: %s\n", f.c_str());
        std::printf("%s: %s\n", id.c_str(), describe(result).c_str());
        return result.failures.empty() ? 0 : 1;
    }
    if (command == "discover")
    {
        if (args.size() == 2)
        {
            const Discovery discovery = discoverLocations(lib);
            std::fputs(describe(discovery).c_str(), stdout);
            return discovery.provider ? 0 : 1;
        }
        bool all = true;
        for (std::size_t k = 2; k < args.size(); ++k)
        {
            const DiscoveredPreset preset = discoverPreset(lib, args[k]);
            std::fputs(describe(preset).c_str(), stdout);
            all = all && preset.ok;
        }
        return all ? 0 : 1;
    }
    return usage();
}
