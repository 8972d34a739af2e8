#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/aax/AAX_ACF.h"

// Finding, loading and binding the engine library.
//
// The bridge does not know where the engine is installed. It tries, in this order, the
// folder the installer stored as "CLAP_64", the CLAP folder below "COMMONFILES", every
// folder of "CLAP_PATH" and the engine copy below the stored "DataPath", and loads the
// first candidate file that exists and loads. Folders are joined with '/'; "CLAP_PATH"
// pieces are separated by ';' or ':'.
//
// Nothing here is locked: hosts call the entry points one at a time.
namespace AAX_Bridge
{
struct EngineEntries
{
    ACFRegisterPluginProc registerPlugin = nullptr;
    ACFRegisterComponentProc registerComponent = nullptr;
    ACFGetClassFactoryProc getClassFactory = nullptr;
    ACFCanUnloadNowProc canUnloadNow = nullptr;
    ACFStartupProc startup = nullptr;
    ACFShutdownProc shutdown = nullptr;
    ACFGetSDKVersionProc getSDKVersion = nullptr;
    void* module = nullptr; // set as soon as a candidate loads, even with symbols missing
};

// The process-wide binding; all zero while no engine is loaded.
EngineEntries& engineEntries();

// True when an engine library is loaded and bound; searches and loads when none is loaded.
// A library that loaded without all seven symbols answers false once and stays loaded.
bool loadEngine();
// Releases the engine library and clears the binding.
void unloadEngine();

using CandidateList = std::vector<std::string>;
CandidateList buildEngineCandidates();

std::optional<std::string> readClapRegistryPath();
std::optional<std::string> readDataRegistryPath();
// A plain string value of the current user's store; missing, of another type or empty: none.
std::optional<std::string> readRegistryString(std::string_view subKey, std::string_view valueName);
// Missing or empty: none.
std::optional<std::string> readEnvironmentVariable(const char* name);

// Appends folder + "ostra/SarvoPro.clap" and folder + "SarvoPro.clap"; trailing white
// space is dropped first and a folder that is then empty adds nothing.
void addClapCandidates(CandidateList& list, std::string_view folder);
// Splits text at every separator and adds the candidates of each piece, in order.
void addClapPathCandidates(CandidateList& list, std::string_view text, std::string_view separators);

bool resolveEngineSymbols(void* module, EngineEntries& binding);
void* resolveOptionalSymbol(void* module, const char* name, bool& allFound);
} // namespace AAX_Bridge
