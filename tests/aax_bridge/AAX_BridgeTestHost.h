/*
 * Gives the bridge tests a private user account on disk and a host that calls the bridge through
 * its exported functions. BridgeSandbox changes environment variables of the whole process, so
 * only one may exist at a time, and it has to be prepared before BridgeHost loads the library.
 * After the calls, the sandbox's log readers turn the bridge's log file back into messages and
 * attempted paths for comparison. The host object passed along is a FakeEngineRecorder in
 * disguise, made by asHost.
 */
#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/aax/AAX_ACF.h"
#include "tests/aax_bridge/fake_engine/FakeEngineRecorder.h"

namespace fs = std::filesystem;

// A user account of its own for one test: home, Desktop, configuration (where the
// current user's value store lives) and the two environment variables the bridge reads.
class BridgeSandbox
{
public:
    BridgeSandbox()
    {
        // A writable array, because mkdtemp replaces the X characters in place with the unique
        // name it creates.
        char pattern[] = "/tmp/sarvo_aax_bridge_XXXXXX";
        root = fs::path(::mkdtemp(pattern));
        // The log folder is deliberately not created here, so logging stays off until a test calls
        // enableLog.
        fs::create_directories(root / "Desktop");
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
        ::unsetenv("COMMONFILES");
        ::unsetenv("CLAP_PATH");
    }
    ~BridgeSandbox()
    {
        ::unsetenv("COMMONFILES");
        ::unsetenv("CLAP_PATH");
        // With an error code the removal reports problems without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    BridgeSandbox(const BridgeSandbox&) = delete;
    BridgeSandbox& operator=(const BridgeSandbox&) = delete;

    fs::path logFolder() const { return root / "Desktop" / "ostra-log"; }
    fs::path logFile() const { return logFolder() / "SarvoPro_AAX_Bridge.txt"; }
    void enableLog() const { fs::create_directories(logFolder()); }

    // Value lines ("name=type:text") under one key of the current user's store.
    void writeRegistry(const std::string& key, const std::string& valueLine)
    {
        // Collects the sections of all calls, since the file is rewritten as a whole each time;
        // without this a second key would erase the first.
        registry += "[" + key + "]\n" + valueLine + "\n";
        fs::create_directories(root / ".config" / "OSTRA");
        // The temporary stream closes at the end of the statement, so the values are on disk
        // before the bridge looks for them.
        std::ofstream(root / ".config" / "OSTRA" / "Registry.txt") << registry;
    }

    // Copies the library, so each test has an engine under a path of its own that isLoaded can ask
    // about.
    static void placeEngine(const fs::path& where, const char* library = SARVO_FAKE_ACF_ENGINE)
    {
        fs::create_directories(where.parent_path());
        fs::copy_file(library, where, fs::copy_options::overwrite_existing);
    }

    // A log that does not exist reads as empty text, so the functions built on this return empty
    // lists.
    std::string readLog() const
    {
        std::ifstream in(logFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The messages of the log, without the time and level prefix.
    std::vector<std::string> logMessages() const
    {
        std::vector<std::string> out;
        const std::string text = readLog();
        std::size_t pos = 0;
        while (pos < text.size())
        {
            const std::size_t end = text.find("\r\n", pos);
            const std::string line =
                text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            // The first closing bracket ends the prefix: "[time info] ACFStartup" becomes
            // "ACFStartup". A line without a prefix is kept whole.
            const std::size_t close = line.find("] ");
            out.push_back(close == std::string::npos ? line : line.substr(close + 2));
            // A last line without CR LF is still returned. The loop must end here, because npos +
            // 2 wraps round to 1 and would start over.
            if (end == std::string::npos) break;
            pos = end + 2;
        }
        return out;
    }

    // The paths of the "Trying to load" lines, in order.
    std::vector<std::string> triedPaths() const
    {
        std::vector<std::string> out;
        // Includes the opening quote. The closing quote and full stop are the two characters cut
        // from the end, which leaves the bare path.
        const std::string head = "Trying to load CLAP plugin @'";
        for (const auto& m : logMessages())
            if (m.rfind(head, 0) == 0) out.push_back(m.substr(head.size(), m.size() - head.size() - 2));
        return out;
    }

    fs::path root;
    std::string registry;
};

// The host side: loads the bridge library from its file and calls its seven exports.
class BridgeHost
{
public:
    BridgeHost()
    {
        // Local binding keeps the bridge's exports out of the global scope, as the engine library
        // exports functions of the same names.
        library = ::dlopen(SARVO_AAX_BRIDGE, RTLD_NOW | RTLD_LOCAL);
        // Marks the test as failed but does not leave the constructor; each bind then yields null
        // and reports its own failure.
        if (!library) ADD_FAILURE() << ::dlerror();
        registerPlugin = bind<ACFRegisterPluginProc>("ACFRegisterPlugin");
        registerComponent = bind<ACFRegisterComponentProc>("ACFRegisterComponent");
        getClassFactory = bind<ACFGetClassFactoryProc>("ACFGetClassFactory");
        canUnloadNow = bind<ACFCanUnloadNowProc>("ACFCanUnloadNow");
        startup = bind<ACFStartupProc>("ACFStartup");
        shutdown = bind<ACFShutdownProc>("ACFShutdown");
        getSDKVersion = bind<ACFGetSDKVersionProc>("ACFGetSDKVersion");
    }
    ~BridgeHost()
    {
        if (library) ::dlclose(library);
    }
    BridgeHost(const BridgeHost&) = delete;
    BridgeHost& operator=(const BridgeHost&) = delete;

    static bool bridgeLoaded() { return isLoaded(SARVO_AAX_BRIDGE); }
    static bool isLoaded(const std::string& path)
    {
        // With RTLD_NOLOAD a handle comes back only if the library is already in memory. It counts
        // as a further reference, so it is closed at once; otherwise the question itself would
        // keep the library loaded.
        void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) ::dlclose(h);
        return h != nullptr;
    }

    void* library = nullptr;
    ACFRegisterPluginProc registerPlugin = nullptr;
    ACFRegisterComponentProc registerComponent = nullptr;
    ACFGetClassFactoryProc getClassFactory = nullptr;
    ACFCanUnloadNowProc canUnloadNow = nullptr;
    ACFStartupProc startup = nullptr;
    ACFShutdownProc shutdown = nullptr;
    ACFGetSDKVersionProc getSDKVersion = nullptr;

private:
    template <class Proc>
    Proc bind(const char* name)
    {
        // A null handle is not passed on, because dlsym can take it as a request to search the
        // global scope.
        void* p = library ? ::dlsym(library, name) : nullptr;
        if (!p) ADD_FAILURE() << "bridge lacks " << name;
        return reinterpret_cast<Proc>(p);
    }
};

inline IACFUnknown* asHost(FakeEngineRecorder& recorder)
{
    return reinterpret_cast<IACFUnknown*>(&recorder);
}
