/*
 * Gives the script tests a machine joined to a keyword manager, runs sections on it and reads
 * variables back by name. Construction silences the debugger output and collects log messages;
 * destruction undoes both. Messages pile up over all sections until a test clears them.
 */
#pragma once

#include "DovuvUzuzuzuFrame/AM_MachineCompiler.h"
#include "DovuvUzuzuzuFrame/AM_PScript.h"
#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"
#include "DovuvUzuzuzuFrame/ParamKeyWords.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One preset load's script machine with its keyword manager, and the messages it logged.
struct ScriptRig
{
    explicit ScriptRig(AM_ScriptParamAccess* manager = nullptr) : keyWords(manager)
    {
        initMachine(machine.get(), &keyWords);
        previousSink = AM_STD::LogTesting::setDebuggerSink([](const char*) {});
        AM_PScriptLog::setObserver([this](const std::string& s) { messages.push_back(s); });
    }
    ~ScriptRig()
    {
        // The observer holds this rig's address, so it must be gone before the members are
        // destroyed. The silent sink goes last and still covers the release.
        AM_PScriptLog::setObserver(nullptr);
        releaseVariables(machine.get());
        AM_STD::LogTesting::setDebuggerSink(previousSink);
    }

    // Compiles and runs one section (the text after "<?"); returns the characters consumed.
    int section(const std::string& text, int line = 1)
    {
        return AM_MachineCompiler::compileAndRun(machine.get(), text.c_str(), line);
    }

    AM_Variable* var(const char* name) { return findVisibleVariable(machine.get(), name); }
    float f(const char* name)
    {
        AM_Variable* v = var(name);
        // The number stands for a name that isn't visible. The variable's type is not checked, so
        // an int read through here would take an unrelated float slot.
        return v ? machine->floatVars[v->index] : -12345.0f;
    }
    int32_t i(const char* name)
    {
        AM_Variable* v = var(name);
        return v ? machine->intVars[v->index] : -12345;
    }
    float fa(const char* name, int k)
    {
        AM_Variable* v = var(name);
        // Only the name is checked; k must lie inside the array.
        return v ? machine->floatArrays[v->index][k] : -12345.0f;
    }
    int32_t ia(const char* name, int k)
    {
        AM_Variable* v = var(name);
        return v ? machine->intArrays[v->index][k] : -12345;
    }

    bool logged(const std::string& text) const
    {
        for (const auto& s : messages)
            if (s == text) return true;
        return false;
    }
    int count(const std::string& text) const
    {
        int n = 0;
        for (const auto& s : messages)
            n += s == text;
        return n;
    }
    // The code of the last compile failure, 0 when none was logged.
    int lastError() const
    {
        int line, code = 0;
        for (const auto& s : messages)
            if (std::sscanf(s.c_str(), "Error in Line %d: Code %d", &line, &code) != 2) continue;
        // Searches from the newest message back, so after several failed sections the latest code
        // is returned.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (std::sscanf(it->c_str(), "Error in Line %d: Code %d", &line, &code) == 2) return code;
        return 0;
    }

    // Declared before the machine and therefore destroyed after it, since the machine was given
    // its address.
    ParamKeyWords keyWords;
    std::unique_ptr<AM_PScript> machine = std::make_unique<AM_PScript>();
    std::vector<std::string> messages;
    AM_STD::LogTesting::DebuggerSink previousSink = nullptr;
};
