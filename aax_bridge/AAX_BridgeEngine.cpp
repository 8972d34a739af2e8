/*
 * Finds the engine library, opens it and binds its entry points into one process-wide record.
 * loadEngine() gathers candidate paths from the registry and the environment, opens the first one
 * it can and hands it to resolveEngineSymbols(). ACFStartup and ACFGetSDKVersion trigger the load,
 * the other exports only read the record, and ACFShutdown calls unloadEngine() after the engine's
 * own shutdown has returned.
 */
#include "aax_bridge/AAX_BridgeEngine.h"

#include "aax_bridge/AAX_BridgeLog.h"
#include "platform/AM_Registry.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <sys/stat.h>

namespace AAX_Bridge
{
namespace
{
// The module handle alone decides whether an engine counts as loaded. Function pointers beside it
// can still be null, so the exports test each one before calling.
EngineEntries gEntries;

constexpr const char* kClapKey = "Software\\OSTRA\\SarvoPro\\SarvoPro";
constexpr const char* kDataKey = "Software\\OSTRA\\SarvoPro";

// The cast checks nothing: the caller must name the type that matches the symbol's real signature.
template <class Proc>
Proc toProc(void* symbol)
{
    return reinterpret_cast<Proc>(symbol);
}

// A regular file or anything else that is not a folder, as the loader would open it.
bool isLoadableCandidate(const std::string& path)
{
    // stat follows symbolic links, so a link to a library passes and a dangling link fails.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return !S_ISDIR(st.st_mode);
}
} // namespace

EngineEntries& engineEntries()
{
    return gEntries;
}

std::optional<std::string> readRegistryString(std::string_view subKey, std::string_view valueName)
{
    auto value = AM_Registry::readRegistryString(AM_Registry::Root::CurrentUser, subKey, valueName);
    // An empty value must count as missing, or the path builders below would produce a file in the
    // root folder, such as "/SarvoPro.clap".
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::optional<std::string> readEnvironmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> readClapRegistryPath()
{
    auto value = readRegistryString(kClapKey, "CLAP_64");
    if (!value) return std::nullopt;
    return *value + "/SarvoPro.clap";
}

std::optional<std::string> readDataRegistryPath()
{
    auto value = readRegistryString(kDataKey, "DataPath");
    if (!value) return std::nullopt;
    return *value + "/Engine/SarvoPro.engine";
}

void addClapCandidates(CandidateList& list, std::string_view folder)
{
    // Only the end is trimmed, so "/a/clap \n" becomes "/a/clap" while leading white space stays
    // part of the path.
    while (!folder.empty())
    {
        const char c = folder.back();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') break;
        folder.remove_suffix(1);
    }
    if (folder.empty()) return;
    std::string base(folder);
    // base cannot be empty here, which back() requires. "/a" and "/a/" both yield
    // "/a/ostra/SarvoPro.clap" and then "/a/SarvoPro.clap"; the order matters because the first
    // one that loads wins.
    if (base.back() != '/') base += '/';
    list.push_back(base + "ostra/SarvoPro.clap");
    list.push_back(base + "SarvoPro.clap");
}

void addClapPathCandidates(CandidateList& list, std::string_view text, std::string_view separators)
{
    // With ";:" as separators, "/a;;/b:" splits into "/a", "", "/b" and "", and the empty pieces
    // add nothing. After a final separator start equals the text's size, which substr still
    // accepts.
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
        {
            addClapCandidates(list, text.substr(start));
            return;
        }
        addClapCandidates(list, text.substr(start, end - start));
        start = end + 1;
    }
}

CandidateList buildEngineCandidates()
{
    CandidateList list;
    // Each registry lookup has its own try block, so an exception there costs only that source and
    // the remaining ones are still added.
    try
    {
        if (auto path = readClapRegistryPath())
        {
            list.push_back(*path);
            logInfo("CLAP reg key found: '{}'.", *path);
        }
        else
            logInfo("No CLAP reg key found.");
    }
    catch (const std::exception& e)
    {
        logError("Exception '{}' raised during getting CLAP reg key.", e.what());
    }
    catch (...)
    {
        logError("Unkown Exception raised during getting CLAP reg key.");
    }

    if (auto common = readEnvironmentVariable("COMMONFILES")) addClapCandidates(list, *common + "/CLAP/");

    if (auto clapPath = readEnvironmentVariable("CLAP_PATH"))
        addClapPathCandidates(list, *clapPath, ";:");
    else
        logInfo("Env variable 'CLAP_PATH' not set.");

    try
    {
        if (auto path = readDataRegistryPath())
        {
            list.push_back(*path);
            logInfo("Data Registry key: '{}'.", *path);
        }
        else
            logInfo("No Data Registry key 'Software\\OSTRA\\SarvoPro\\DataPath' found.");
    }
    catch (const std::exception& e)
    {
        logError("Exception '{}' raised during getting data reg key.", e.what());
    }
    catch (...)
    {
        logError("Unkown Exception raised during getting data reg key.");
    }

    logInfo("Path list created.");
    return list;
}

// allFound is only ever cleared here, never set, so the caller starts it at true and can pass one
// flag through a whole series of lookups.
void* resolveOptionalSymbol(void* module, const char* name, bool& allFound)
{
    void* symbol = ::dlsym(module, name);
    if (!symbol)
    {
        logError("Could not find symbol '{}'.", name);
        allFound = false;
    }
    return symbol;
}

bool resolveEngineSymbols(void* module, EngineEntries& binding)
{
    logInfo("Library loaded.");
    // A missing symbol does not stop the lookups: the log names each one that is absent, and those
    // that were found stay bound even when the result is false.
    bool all = true;
    binding.registerPlugin =
        toProc<ACFRegisterPluginProc>(resolveOptionalSymbol(module, "ACFRegisterPlugin", all));
    binding.registerComponent =
        toProc<ACFRegisterComponentProc>(resolveOptionalSymbol(module, "ACFRegisterComponent", all));
    binding.getClassFactory =
        toProc<ACFGetClassFactoryProc>(resolveOptionalSymbol(module, "ACFGetClassFactory", all));
    binding.canUnloadNow = toProc<ACFCanUnloadNowProc>(resolveOptionalSymbol(module, "ACFCanUnloadNow", all));
    binding.startup = toProc<ACFStartupProc>(resolveOptionalSymbol(module, "ACFStartup", all));
    binding.shutdown = toProc<ACFShutdownProc>(resolveOptionalSymbol(module, "ACFShutdown", all));
    binding.getSDKVersion =
        toProc<ACFGetSDKVersionProc>(resolveOptionalSymbol(module, "ACFGetSDKVersion", all));
    if (all) logInfo("All symbols found.");
    return all;
}

bool loadEngine()
{
    // This tests the handle, not the symbols, so after an incomplete binding a further call
    // answers true without searching again.
    if (gEntries.module) return true;
    logInfo("Looking for Engine:");
    const CandidateList candidates = buildEngineCandidates();
    for (const std::string& path : candidates)
    {
        try
        {
            logInfo("Trying to load CLAP plugin @'{}'.", path);
            // A path that does not exist or is a folder is passed over without an error entry,
            // since most candidates are just possible locations.
            if (!isLoadableCandidate(path)) continue;
            logInfo("File exists.");
            // Local binding: the engine's entry points must not resolve to ours.
            gEntries.module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!gEntries.module)
            {
                logError("Library could not be loaded.");
                continue;
            }
            // The search ends with the first library that opens. If symbols are missing from it,
            // later candidates are not tried.
            return resolveEngineSymbols(gEntries.module, gEntries);
        }
        catch (const std::exception& e)
        {
            logError("Exception '{}' raised during loading.", e.what());
        }
        catch (...)
        {
            logError("Unkown Exception raised during engine loading.");
        }
    }
    flushLog();
    return false;
}

void unloadEngine()
{
    if (!gEntries.module) return;
    if (::dlclose(gEntries.module) != 0) logError("Error unloading plugin dll.");
    // The whole record is cleared even if dlclose reports an error: the old pointers must not be
    // called any more, and a null module lets the next loadEngine() search afresh.
    gEntries = EngineEntries{};
}
} // namespace AAX_Bridge
