/*
 * Adapts a preset text to the current product through three tables: modules and parameters are
 * renamed while the text is read, and values are converted afterwards. renameModule leaves its
 * position in the alias table in aliasStart, and renameParameter searches from there, so a module
 * has to be handled before its parameters. applyRules works on the values the engine holds, not on
 * the text, and therefore belongs after the last parameter. A null table is treated like an empty
 * one.
 */
#include "DovuvUzuzuzuFrame/AM_PresetAdapter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Table names are 8-byte fields that need not be terminated.
std::string field(const char* text)
{
    return std::string(text, strnlen(text, 8));
}
bool fieldEquals(const char* field8, const char* text)
{
    // The length check rejects a longer text that merely shares its first 8 characters with the
    // field.
    return std::strncmp(field8, text, 8) == 0 && (std::strlen(text) <= 8);
}
} // namespace

AM_PresetAdapter::AM_PresetAdapter(AM_IParaManEngine* e, const char* productName) : engine(e)
{
    // The array starts zeroed and its last byte is never written, so a name over 31 characters is
    // cut but still terminated.
    if (productName) std::strncpy(name, productName, sizeof name - 1);
}

AM_PresetAdapter::~AM_PresetAdapter() = default;

const char* AM_PresetAdapter::getName() const
{
    return name;
}

bool AM_PresetAdapter::renameModule(char* moduleName)
{
    if (!moduleName) return false;
    for (std::int32_t k = 0; k < numModuleRenames && moduleRenames; ++k)
        if (fieldEquals(moduleRenames[k].oldName, moduleName))
        {
            const std::string oldName = field(moduleRenames[k].oldName);
            const std::string newName = field(moduleRenames[k].newName);
            AM_STD::logPrintf("renamed %s into %s\n", oldName.c_str(), newName.c_str());
            std::memset(moduleName, 0, 8);
            // At most 7 characters are copied into the cleared buffer, which keeps the terminator
            // that the alias search and the log need.
            std::memcpy(moduleName, newName.data(), std::min<std::size_t>(newName.size(), 7));
            break;
        }
    // The search uses the name after renaming, so an alias section must carry the new module name.
    for (std::int32_t i = 0; i < numAliases && aliases; ++i)
        if (fieldEquals(aliases[i].oldName, "#cm") && fieldEquals(aliases[i].newName, moduleName))
        {
            aliasStart = i + 1;
            AM_STD::logPrintf("Module %s has Parameter aliases starting at %X\n", moduleName, aliasStart);
            return true;
        }
    return false;
}

const char* AM_PresetAdapter::renameParameter(const char* key)
{
    if (!key) return key;
    for (std::int32_t i = aliasStart; i >= 0 && i < numAliases && aliases; ++i)
    {
        // The next "#cm" entry starts another module's section, so the key stays as it is.
        if (fieldEquals(aliases[i].oldName, "#cm")) return key;
        if (fieldEquals(aliases[i].oldName, key))
        {
            // The new name may fill all 8 bytes; hand out a terminated copy.
            thread_local char renamed[9];
            std::memset(renamed, 0, sizeof renamed);
            std::memcpy(renamed, aliases[i].newName, 8);
            AM_STD::logPrintf("renamed %s into %s\n", key, renamed);
            // The buffer is reused: the next renamed parameter on this thread overwrites the text.
            return renamed;
        }
    }
    return key;
}

bool AM_PresetAdapter::translateParameter(const char*, const char*, char*, char*)
{
    return false;
}
void AM_PresetAdapter::noteParameter(const char*, const char*, const char*) {}
void AM_PresetAdapter::noteModSource(std::int32_t, const char*) {}
bool AM_PresetAdapter::wantsDefaults()
{
    return true;
}
void AM_PresetAdapter::begin() {}
void AM_PresetAdapter::setVersion(std::int32_t number)
{
    version = number;
}

float AM_PresetAdapter::applyOperation(std::int32_t operation, float v, float a, float b, float minimum,
                                       float maximum)
{
    switch (operation)
    {
    case 0:
        return v * a;
    case 1:
        return v * a + b;
    case 2:
        // Scales the distance from b: v = 6, a = 0.5, b = 4 gives 5.
        return (v - b) * a + b;
    case 3:
        return v + a;
    case 4:
        return a;
    case 5:
    {
        const float range = maximum - minimum;
        // An empty, reversed or NaN range would make the division below meaningless, so the value
        // is kept.
        if (!(range > 0.0f)) return v;
        const float e = (v - minimum) / range;
        // In a range of 0 to 10, v = 5 has position 0.5, squared 0.25, giving 2.5.
        return e * e * range + minimum;
    }
    default:
        return v;
    }
}

void AM_PresetAdapter::applyRules()
{
    if (!engine) return;
    for (std::int32_t k = 0; k < numRules && rules; ++k)
    {
        const Rule& r = rules[k];
        const std::string module = field(r.module);
        const std::string parameter = field(r.parameter);
        const AM_ParamInfo* info = engine->findParameter(module.c_str(), parameter.c_str());
        if (!info)
        {
            AM_STD::logPrintf("AM_PresetAdapter::applyRules() parameter not found: %s %s", module.c_str(),
                              parameter.c_str());
            continue;
        }
        // The value is fetched anew for each rule, so table order matters when several rules
        // address one parameter.
        const float v = engine->getParameterValue(info->ParamID, false);
        AM_STD::logPrintf("current value: %f", static_cast<double>(v));
        const float n = applyOperation(r.operation, v, r.a, r.b, info->minValue, info->maxValue);
        AM_STD::logPrintf("new value: %f", static_cast<double>(n));
        engine->setParameterValue(info->ParamID, n, false);
    }
}
