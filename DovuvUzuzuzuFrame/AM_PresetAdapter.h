#pragma once

#include <cstdint>

class AM_IParaManEngine;

// Lets the preset reader load texts written by another product (or an older one).
//
// Three tables, owned by the concrete adapter (usually constant data):
//   module renames    old module name -> new module name
//   parameter aliases sections opened by an entry ("#cm", module); the entries up to the
//                     next "#cm" rename that module's parameters
//   rules             value conversions run once the whole text was read
// The reader calls the hooks in reading order (begin, setVersion, noteModSource per "#ms",
// renameModule per "#cm", noteParameter / translateParameter / renameParameter per
// parameter line, applyRules at the end), all on the thread that loads the state.
class AM_PresetAdapter
{
public:
    struct Rename
    {
        char oldName[8];
        char newName[8];
    };
    struct Rule
    {
        char module[8];
        char parameter[8];
        std::int32_t operation; // 0 v*a, 1 v*a+b, 2 (v-b)*a+b, 3 v+a, 4 a, 5 squared position
        float a;
        float b;
    };
    static_assert(sizeof(Rename) == 16);
    static_assert(sizeof(Rule) == 28);

    AM_PresetAdapter() = default;
    AM_PresetAdapter(AM_IParaManEngine* engine, const char* productName);
    virtual ~AM_PresetAdapter();
    // The product whose texts the adapter reads; kept right after the destructor, where
    // the engine's adapter table has always called it.
    virtual const char* getName() const;

    // Renames the module in place (8-byte buffer); answers whether it has parameter aliases.
    virtual bool renameModule(char* moduleName);
    virtual const char* renameParameter(const char* key);
    // A new (module, parameter) pair in the two 8-byte outputs, or false.
    virtual bool translateParameter(const char* moduleName, const char* parameterName, char* outModule,
                                    char* outParameter);
    virtual void noteParameter(const char* moduleName, const char* parameterName, const char* value);
    virtual void noteModSource(std::int32_t storedIndex, const char* name);
    virtual void applyRules();
    virtual bool wantsDefaults();
    virtual void begin();
    virtual void setVersion(std::int32_t number);

    // New value of a rule's operation for the current value and the parameter's range.
    static float applyOperation(std::int32_t operation, float v, float a, float b, float minimum,
                                float maximum);

    AM_IParaManEngine* engine = nullptr;
    std::int32_t numModuleRenames = 0;
    const Rename* moduleRenames = nullptr;
    std::int32_t numAliases = 0;
    const Rename* aliases = nullptr;
    std::int32_t numRules = 0;
    const Rule* rules = nullptr;
    std::int32_t aliasStart = 0;
    char name[32] = {};
    std::int32_t version = 0;
};
