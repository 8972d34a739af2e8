/*
 * Turns dotted object paths in scripts, such as module.parameter.attribute, into reads, writes and
 * method calls on the synthesizer's modules through an AM_ScriptParamAccess manager. findProperty
 * and findMethod do the name lookups once and register an accessor that keeps module numbers, base
 * ids and strides; each later access only computes an id from the current indexValues and asks the
 * manager for facts or the value. getValue, setValue and callMethod take the other route,
 * resolving the path anew at every call and keeping no accessor. All of them first run split,
 * which overwrites the shared components array, so the parts of one path are gone once the next is
 * split. Failed lookups travel as negative ids or null pointers and end as 0, false or a dropped
 * write.
 */
#include "DovuvUzuzuzuFrame/ParamKeyWords.h"

#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"
#include "DovuvUzuzuzuFrame/AM_ScriptMachine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kFlagModTarget = 0x8;
constexpr uint32_t kFlagModSource = 0x10;
constexpr uint32_t kFlagHidden = 0x100;
constexpr uint32_t kFlagDisplayOnly = 0x400;
constexpr uint32_t kFlagInstance = 0x8000;
constexpr uint32_t kFlagSelectorDefault = 0x100000;
constexpr uint32_t kFlagAltDefault = 0x800000;
constexpr uint32_t kFlagInternal = 0x10000000;
// Tested against flags2, not flags; it has the same bit value as kFlagModSource, so the two words
// must not be mixed up.
constexpr uint32_t kFlag2NoScript = 0x10;

// These attributes are whole numbers taken from the parameter's facts. The value itself, min and
// max are floats and go through readFloat.
bool isIntAttribute(int32_t a)
{
    return a == kAttrType || a == kAttrId || a == kAttrModuleID || a == kAttrModSource;
}

// -1 when the word is no attribute.
int32_t attributeCode(const char* word)
{
    // The two tables run in parallel: a new word needs its code at the same position and the loop
    // bound of 6 raised. The comparison is case-sensitive.
    static const char* const words[] = {"type", "id", "min", "max", "moduleID", "modSource"};
    static const int32_t codes[] = {kAttrType, kAttrId, kAttrMin, kAttrMax, kAttrModuleID, kAttrModSource};
    for (int k = 0; k < 6; ++k)
        if (std::strcmp(word, words[k]) == 0) return codes[k];
    return -1;
}

// Works on facts the caller has already fetched, so it needs no manager and cannot fail; an
// attribute that is not a whole number gives 0.
int32_t intAttribute(const AM_ScriptParamFacts& f, int32_t attribute)
{
    switch (attribute)
    {
    case kAttrType:
        return f.kind;
    case kAttrId:
        return f.paramID;
    case kAttrModuleID:
        return f.moduleIndex;
    case kAttrModSource:
        // Counts as a modulation source only if the kind is 0, the source bit is set and neither
        // of the two default bits is. One default bit is enough to make the answer 0.
        return (f.kind == 0 && (f.flags & kFlagModSource) && !(f.flags & kFlagSelectorDefault) &&
                !(f.flags & kFlagAltDefault))
                   ? 1
                   : 0;
    default:
        return 0;
    }
}

// A negative id, which is how the locate methods report a bad index, reads as 0.0 here, so a
// script indexing past an array gets zero and no error.
float readFloat(AM_ScriptParamAccess* pm, int32_t id, int32_t attribute)
{
    AM_ScriptParamFacts f;
    if (id < 0 || !pm || !pm->paramFacts(id, &f)) return 0.0f;
    switch (attribute)
    {
    case kAttrValue:
        return pm->readParamValue(id);
    case kAttrMin:
        return f.min;
    case kAttrMax:
        return f.max;
    default:
        return static_cast<float>(intAttribute(f, attribute));
    }
}

// Integer attributes are returned straight from the facts instead of by way of readFloat, since a
// float holds whole numbers exactly only up to 2^24. Value, min and max are read as floats and
// then converted.
int32_t readInt(AM_ScriptParamAccess* pm, int32_t id, int32_t attribute)
{
    if (isIntAttribute(attribute))
    {
        AM_ScriptParamFacts f;
        if (id < 0 || !pm || !pm->paramFacts(id, &f)) return 0;
        return intAttribute(f, attribute);
    }
    return AM_ScriptMachine::toInt(readFloat(pm, id, attribute));
}

// Index values of named arrays count from 1; 0 and below mean the first.
int32_t oneBased(int32_t v)
{
    // 0 and 1 both give 0, and 5 gives 4. The result is never negative, so callers need to check
    // the upper bound only.
    return v <= 1 ? 0 : v - 1;
}

// A module of an accessor's module part: "Module@" counts from 0 over all modules, a named
// module array from 1 over the modules found; -1 for none.
int32_t pickModule(AM_ScriptParamAccess* pm, int32_t moduleCount, const int32_t* modules, int16_t index)
{
    // Returning -1 for a null manager here lets callers use the manager freely once they have a
    // module number of 0 or more.
    if (!pm) return -1;
    // A count of 0 marks the "Module@" form, where the index itself is the module number and is
    // checked against the manager's present number of modules.
    if (moduleCount == 0) return (index >= 0 && index < pm->numModules()) ? index : -1;
    // With a single module the index is ignored. With three, index 3 picks modules[2] and index 4
    // gives -1.
    if (moduleCount == 1) return modules[0];
    int32_t k = oneBased(index);
    return k < moduleCount ? modules[k] : -1;
}
} // namespace

ParamKeyWords::ParamKeyWords(AM_ScriptParamAccess* manager) : paraMan(manager)
{
    // The symbol is allocated here and handed to addFunction; this constructor keeps no pointer to
    // it.
    auto* main = new AM_Symbol;
    AM_Script::copyText(main->name, sizeof main->name, "main");
    main->value = 0;
    addFunction(main);
}

// ---- accessors

AM_GlobalProperty::AM_GlobalProperty(int32_t w, AM_ScriptParamAccess* manager) : which(w), paraMan(manager)
{
    isInt = 1;
}

int32_t AM_GlobalProperty::getInt()
{
    if (!paraMan) return 0;
    // findProperty passes 0 for numModules and 1 for numParameters. The count is asked for at each
    // read, so it follows changes in the manager.
    return which == 0 ? paraMan->numModules() : paraMan->numParameters();
}

float AM_GlobalProperty::getFloat()
{
    return static_cast<float>(getInt());
}

AM_AnyModuleProperty::AM_AnyModuleProperty(AM_ScriptParamAccess* manager, int32_t a)
    : attribute(a), paraMan(manager)
{
    isInt = 1;
}

int32_t AM_AnyModuleProperty::locate()
{
    return pickModule(paraMan, moduleCount, modules, indexValues[0]);
}

int32_t AM_AnyModuleProperty::getInt()
{
    int32_t module = locate();
    // This also covers a null manager, for which locate gives -1, so the calls below can use
    // paraMan unchecked.
    if (module < 0)
    {
        AM_PScriptLog::log("NO MODULE FOUND! %d\n", indexValues[0]);
        return 0;
    }
    // These codes are private to findProperty and this switch (0 active, 1 id, otherwise the
    // parameter count); they are not the kAttr codes used for parameters.
    switch (attribute)
    {
    case 0:
        return paraMan->moduleActive(module);
    case 1:
        return paraMan->moduleId(module);
    default:
        return paraMan->moduleParameterCount(module);
    }
}

float AM_AnyModuleProperty::getFloat()
{
    return static_cast<float>(getInt());
}

AM_ParamProperty::AM_ParamProperty(AM_ScriptParamAccess* manager, int32_t a) : attribute(a), paraMan(manager)
{
}

// Computes the parameter id from the indices at the moment of access. With base 40, paramStride 3
// and subStride 1, parameter index 3 and sub-parameter index 2 become pi = 2 and si = 1, giving 40
// + 1 + 6 = 47. Any index past its count gives -1.
int32_t AM_ParamProperty::locate()
{
    if (!paraMan) return -1;
    if (wholeManager)
    {
        // For "Global.Parameter@" the index is the parameter id itself, counted from 0, and it
        // arrives in slot 1 like any parameter index; bases, counts and strides are not used.
        int32_t id = indexValues[1];
        return (id >= 0 && id < paraMan->numParameters()) ? id : -1;
    }
    // A dimension with a count of 1 keeps offset 0 whatever its index value holds.
    int32_t mi = 0, pi = 0, si = 0;
    if (moduleCount > 1)
    {
        mi = oneBased(indexValues[0]);
        AM_PScriptLog::log("ModuleIndex %d!\n", mi);
        if (mi >= moduleCount) return -1;
    }
    if (paramCount > 1)
    {
        pi = oneBased(indexValues[1]);
        AM_PScriptLog::log("ParamIndex %d!\n", pi);
        if (pi >= paramCount) return -1;
    }
    if (subCount > 1)
    {
        si = oneBased(indexValues[2]);
        AM_PScriptLog::log("SubParamIndex %d!\n", si);
        if (si >= subCount) return -1;
    }
    // Negative when this module of the array has no parameter of that name; the array's other
    // modules stay usable.
    if (bases[mi] < 0) return -1;
    // The strides were measured in the first module and are applied to every module's base, so the
    // modules of an array must lay out their parameters alike.
    int32_t id = bases[mi] + si * subStride + pi * paramStride;
    return (id >= 0 && id < paraMan->numParameters()) ? id : -1;
}

int32_t AM_ParamProperty::getInt()
{
    return readInt(paraMan, locate(), attribute);
}
float AM_ParamProperty::getFloat()
{
    return readFloat(paraMan, locate(), attribute);
}
void AM_ParamProperty::setInt(int32_t value)
{
    setFloat(static_cast<float>(value));
}

void AM_ParamProperty::setFloat(float value)
{
    // Only the plain value can be written. Assignments to min, max, type and the other attributes
    // are dropped without a message.
    if (attribute != kAttrValue) return;
    int32_t id = locate();
    AM_ScriptParamFacts f;
    if (id < 0 || !paraMan->paramFacts(id, &f)) return;
    // Kinds 3 and 4 take no numerical value; setValue refuses the same two.
    if (f.kind == 3 || f.kind == 4) return;
    // admitsWrite takes value by reference and may limit it, so the number written can differ from
    // the one the script gave.
    if (admitsWrite(id, f, value)) paraMan->setParamFromScript(id, value);
}

bool AM_ParamProperty::admitsWrite(int32_t id, const AM_ScriptParamFacts& f, float& value)
{
    // The value of a kind 5 parameter is itself a parameter id. It is first limited to min..max,
    // then the parameter it names must be of kind 1, not complex, and a modulation target. With a
    // range of 0 to 200, a value of 250 becomes 200 and parameter 200 is the one tested.
    if (f.kind == 5)
    {
        float limited = value < f.min ? f.min : (value > f.max ? f.max : value);
        AM_ScriptParamFacts target;
        int32_t ref = AM_ScriptMachine::toInt(limited);
        if (!paraMan->paramFacts(ref, &target) || target.kind != 1 || target.complexKind != 0 ||
            !(target.flags & kFlagModTarget))
            return false;
        // Taken over only once the target has passed, so a refused target leaves the caller's
        // value as it was.
        value = limited;
    }
    if ((f.flags & (kFlagHidden | kFlagDisplayOnly | kFlagInstance | kFlagInternal)) ||
        (f.flags2 & kFlag2NoScript))
        return false;
    AM_PScriptLog::log("setting Parameter %d (%s) to %.2f\n", id, f.name ? f.name : "",
                       static_cast<double>(value));
    return true;
}

AM_AnyParamProperty::AM_AnyParamProperty(AM_ScriptParamAccess* manager, int32_t a) : AM_ParamProperty(manager, a)
{
    // The kind of the parameter is unknown until an index picks one, so only the attribute decides
    // here. A named parameter gets the same flag from findProperty, which looks at the kind too.
    isInt = isIntAttribute(a) ? 1 : 0;
}

// Works in two steps: the first index picks the module, the second a parameter within it, counted
// from 0. If the module's first parameter is 30 and it has 12, index 4 gives id 34 and index 12
// gives -1.
int32_t AM_AnyParamProperty::locate()
{
    int32_t module = pickModule(paraMan, moduleCount, modules, indexValues[0]);
    if (module < 0) return -1;
    int32_t count = paraMan->moduleParameterCount(module);
    int32_t k = indexValues[1];
    if (k < 0 || k >= count) return -1;
    int32_t id = paraMan->moduleFirstParameter(module) + k;
    // The facts are fetched to confirm that the id exists and to have its name for the log.
    AM_ScriptParamFacts f;
    if (!paraMan->paramFacts(id, &f)) return -1;
    AM_PScriptLog::log("Module '%s' has %d Params, %d is '%s'\n", paraMan->moduleName(module), count, k,
                       f.name ? f.name : "");
    return id;
}

// Parameters by number reach further than named ones: only what the user cannot see is kept
// from scripts, and the writes are not logged.
bool AM_AnyParamProperty::admitsWrite(int32_t, const AM_ScriptParamFacts& f, float&)
{
    return !(f.flags & (kFlagHidden | kFlagDisplayOnly));
}

// ---- resolution

int ParamKeyWords::split(const char* path)
{
    // Clearing everything leaves the unused components as empty strings. setValue and callMethod
    // rely on that, reading components[1] even when the path has no dot.
    std::memset(components, 0, sizeof components);
    int n = 0, len = 0;
    int dots = 0;
    for (const char* p = path; *p; ++p)
    {
        if (*p == '.')
        {
            ++dots;
            if (dots == 8)
                AM_PScriptLog::log("Eeeek, more than 7 dots in an Object. That doesn't work here/n");
            // n stops at 7, the last component. Every further dot clears that component and
            // refills it, so the count returned is at most 8.
            if (n < 7) ++n;
            std::memset(components[n], 0, sizeof components[n]);
            len = 0;
            continue;
        }
        // Longer parts are cut to 31 characters; the cleared buffer supplies the terminating zero.
        if (len < 31) components[n][len++] = *p;
    }
    // n is the index of the last component. "Osc.Level" gives 2, and a path without a dot gives 1.
    return n + 1;
}

namespace
{
// A run of numbered parameters: the id of number 1, how many follow without a gap, and the
// distance from number 1 to number 2. The stride stays 0 for a run of one.
struct ProbeResult
{
    int32_t base = -1;
    int32_t count = 0;
    int32_t stride = 0;
};

// Probes name1, name2, ... (made by `make`) in one module until the first that is missing.
template <class Make>
ProbeResult probe(AM_ScriptParamAccess* pm, int32_t module, Make make)
{
    ProbeResult r;
    char name[96];
    for (int k = 1; k <= 255; ++k)
    {
        make(name, sizeof name, k);
        int32_t id = pm->findParameter(module, name);
        // The first gap ends the run: with Level1, Level2 and Level4 present, the count is 2.
        if (id < 0) break;
        // Only the first two hits set base and stride. Ids 12, 15 and 18 give base 12, stride 3
        // and count 3; later ids are counted, not compared with the stride, so a run has to be
        // evenly spaced.
        if (r.count == 0)
            r.base = id;
        else if (r.count == 1)
            r.stride = id - r.base;
        ++r.count;
    }
    return r;
}
} // namespace

// Returns a registered accessor, or null if the path cannot be resolved. The special forms are
// sorted out first (Global, module properties, Parameter@), and what is left is a named parameter
// with an optional sub-parameter and attribute.
AMM_ObjectAccessor* ParamKeyWords::findProperty(const char* path, char)
{
    if (!paraMan || !path) return nullptr;
    // Checked before anything is allocated. Each successful path below creates one accessor and
    // adds it at once, so no early return has one to free.
    if (!accessorRoom())
    {
        AM_PScriptLog::log("ERROR: more than %d object paths in one preset\n", kMaxAccessors);
        return nullptr;
    }
    int n = split(path);
    if (n < 2) return nullptr;
    char modulePart[32];
    std::memcpy(modulePart, components[0], sizeof modulePart);
    size_t mlen = std::strlen(modulePart);
    // A trailing '@' marks an indexed part. The length test keeps an empty module part, as in
    // ".Level", from reading before the buffer.
    bool moduleArray = mlen > 0 && modulePart[mlen - 1] == '@';
    bool anyModule = false;
    int32_t modules[8] = {};
    int32_t moduleCount = 0;

    if (moduleArray)
    {
        AM_PScriptLog::log("found Object Array: %s\n", modulePart);
        modulePart[mlen - 1] = '\0';
        // moduleCount stays 0 for this form, which pickModule takes as an index over all modules.
        if (std::strcmp(modulePart, "Module") == 0)
            anyModule = true;
        else
        {
            // Tries the names with 1, 2 and so on appended, up to 8, which is the size of modules.
            for (int k = 1; k <= 8; ++k)
            {
                char name[48];
                std::snprintf(name, sizeof name, "%s%d", modulePart, k);
                int32_t mod = paraMan->findModule(name);
                if (mod <= 0) break;
                modules[moduleCount++] = mod;
            }
            if (moduleCount == 0) return nullptr;
        }
    }
    else if (std::strcmp(modulePart, "Global") == 0)
    {
        if (std::strcmp(components[1], "numModules") == 0 || std::strcmp(components[1], "numParameters") == 0)
        {
            auto* g = new AM_GlobalProperty(std::strcmp(components[1], "numModules") == 0 ? 0 : 1, paraMan);
            addAccessor(g);
            return g;
        }
        if (std::strcmp(components[1], "Parameter@") == 0)
        {
            int32_t attribute = kAttrValue;
            if (n >= 3)
            {
                attribute = attributeCode(components[2]);
                if (attribute < 0 || n > 3) return nullptr;
            }
            auto* p = new AM_ParamProperty(paraMan, attribute);
            // Makes locate take the index as an id over the whole manager, so the counts and bases
            // can stay unset.
            p->wholeManager = true;
            p->isInt = isIntAttribute(attribute) ? 1 : 0;
            addAccessor(p);
            return p;
        }
        // Other words after "Global" refer to a module of that name, which is then handled like
        // any single module.
        int32_t mod = paraMan->findModule(modulePart);
        if (mod < 0) return nullptr;
        modules[moduleCount++] = mod;
    }
    else
    {
        int32_t mod = paraMan->findModule(modulePart);
        if (mod < 0) return nullptr;
        modules[moduleCount++] = mod;
    }

    const char* second = components[1];
    // With exactly two components these words mean the module's own properties and hide a
    // parameter of the same name. With a third component, the second is taken as a parameter name
    // again.
    if (n == 2 && (std::strcmp(second, "id") == 0 || std::strcmp(second, "active") == 0 ||
                   std::strcmp(second, "numParameters") == 0))
    {
        // The numbering must match the switch in AM_AnyModuleProperty::getInt.
        int32_t attribute = std::strcmp(second, "active") == 0 ? 0 : std::strcmp(second, "id") == 0 ? 1 : 2;
        auto* a = new AM_AnyModuleProperty(paraMan, attribute);
        a->moduleCount = anyModule ? 0 : moduleCount;
        std::memcpy(a->modules, modules, sizeof modules);
        addAccessor(a);
        return a;
    }

    bool anyParam = std::strcmp(second, "Parameter@") == 0;
    if (n >= 4 && (moduleArray || anyParam))
    {
        AM_PScriptLog::log("Cannot directly access parameters of Module[] or Parameter[]/n");
        return nullptr;
    }
    if (anyParam)
    {
        int32_t attribute = kAttrValue;
        if (n == 3)
        {
            attribute = attributeCode(components[2]);
            if (attribute < 0) return nullptr;
        }
        // Nothing about the parameter is looked up yet; the module and the id are found at each
        // access from the two indices.
        auto* a = new AM_AnyParamProperty(paraMan, attribute);
        a->moduleCount = anyModule ? 0 : moduleCount;
        std::memcpy(a->modules, modules, sizeof modules);
        addAccessor(a);
        return a;
    }
    // A parameter name has to be looked up in a definite module, and this form has none until the
    // script runs.
    if (anyModule)
    {
        AM_PScriptLog::log("Cannot directly access parameters of Module[]/n");
        return nullptr;
    }

    // A named parameter, optionally with a sub-parameter and an attribute.
    const char* subPart = nullptr;
    int32_t attribute = kAttrValue;
    if (n == 3)
    {
        // An attribute word wins over a sub-parameter: "Filter.Cutoff.min" reads the minimum,
        // while "Filter.Env.Attack" fails this lookup and goes on to the parameter named "Env
        // Attack".
        attribute = attributeCode(components[2]);
        if (attribute < 0)
        {
            attribute = kAttrValue;
            subPart = components[2];
        }
    }
    else if (n >= 4)
    {
        if (n == 4)
            AM_PScriptLog::log("woah, numStrings == 4\n");
        else
            AM_PScriptLog::log("woah, numStrings = %d\n", n);
        subPart = components[2];
        // With four or more components the third is the sub-parameter and the last must be an
        // attribute word.
        attribute = attributeCode(components[n - 1]);
        if (attribute < 0) return nullptr;
    }
    if (subPart && moduleArray)
    {
        AM_PScriptLog::log("Cannot directly access parameters of Module[]/n");
        return nullptr;
    }

    // subName is filled only when there is a sub-parameter, and only the subPart branches below
    // read it.
    char param[32], subName[32];
    std::memcpy(param, second, sizeof param);
    size_t plen = std::strlen(param);
    bool paramIndexed = plen > 0 && param[plen - 1] == '@';
    if (paramIndexed) param[plen - 1] = '\0';
    bool subIndexed = false;
    if (subPart)
    {
        std::memcpy(subName, subPart, sizeof subName);
        size_t slen = std::strlen(subName);
        subIndexed = slen > 0 && subName[slen - 1] == '@';
        if (subIndexed) subName[slen - 1] = '\0';
    }

    // Counts and strides are probed in the first module only; the other modules contribute just
    // their base ids.
    int32_t first = modules[0];
    char baseName[96];
    ProbeResult pr, sr;
    // A part without '@' keeps a count of 1 and a stride of 0, so it adds nothing to the id. A
    // probe replaces the whole result, and its count of 0 means not even number 1 exists.
    pr.count = 1;
    sr.count = 1;
    if (subPart)
    {
        AM_PScriptLog::log("%s must be subparametized\n", path);
        if (paramIndexed && subIndexed)
        {
            // Each dimension is probed with the other held at 1. For "Env@.Attack@", ids 10 and 20
            // for "Env1 Attack1" and "Env2 Attack1" give a stride of 10; ids 10 and 13 for "Env1
            // Attack1" and "Env1 Attack2" give a stride of 3. Env 2, Attack 2 is then 10 + 3 + 10
            // = 23.
            pr = probe(paraMan, first,
                       [&](char* b, size_t s, int k) { std::snprintf(b, s, "%s%d %s1", param, k, subName); });
            sr = probe(paraMan, first,
                       [&](char* b, size_t s, int k) { std::snprintf(b, s, "%s1 %s%d", param, subName, k); });
            std::snprintf(baseName, sizeof baseName, "%s1 %s1", param, subName);
        }
        else if (paramIndexed)
        {
            pr = probe(paraMan, first,
                       [&](char* b, size_t s, int k) { std::snprintf(b, s, "%s%d %s", param, k, subName); });
            std::snprintf(baseName, sizeof baseName, "%s1 %s", param, subName);
        }
        else if (subIndexed)
        {
            sr = probe(paraMan, first,
                       [&](char* b, size_t s, int k) { std::snprintf(b, s, "%s %s%d", param, subName, k); });
            std::snprintf(baseName, sizeof baseName, "%s %s1", param, subName);
        }
        else
            std::snprintf(baseName, sizeof baseName, "%s %s", param, subName);
    }
    else if (paramIndexed)
    {
        AM_PScriptLog::log("found Object Param Array: %s\n", param);
        pr = probe(paraMan, first, [&](char* b, size_t s, int k) { std::snprintf(b, s, "%s%d", param, k); });
        std::snprintf(baseName, sizeof baseName, "%s1", param);
    }
    else
        std::snprintf(baseName, sizeof baseName, "%s", param);
    if (pr.count == 0 || sr.count == 0) return nullptr;
    // baseName is the first element in every dimension, which is the point locate counts its
    // offsets from.
    int32_t base = paraMan->findParameter(first, baseName);
    if (base < 0) return nullptr;

    AM_PScriptLog::log("found %d x %s, striding %d [%d x %d], in %d * %s\n", pr.count, baseName, pr.stride,
                       sr.count, sr.stride, moduleCount, components[0]);
    auto* p = new AM_ParamProperty(paraMan, attribute);
    p->moduleCount = moduleCount;
    p->paramCount = pr.count;
    p->paramStride = pr.stride;
    p->subCount = sr.count;
    p->subStride = sr.stride;
    p->bases[0] = base;
    // A module lacking this parameter stores a negative base here, which locate turns into -1 when
    // that module is indexed.
    for (int k = 1; k < moduleCount; ++k)
        p->bases[k] = paraMan->findParameter(modules[k], baseName);
    AM_ScriptParamFacts f;
    // Kinds 0 and 5 hold whole numbers. Because the kind counts whatever the attribute is, min and
    // max of such a parameter are marked as integers too.
    bool intKind = paraMan->paramFacts(base, &f) && (f.kind == 0 || f.kind == 5);
    p->isInt = (isIntAttribute(attribute) || intKind) ? 1 : 0;
    addAccessor(p);
    return p;
}

// Resolves a path to a method that acts on one module or on a numbered array of them. Only the
// first two components are used: the module part and the method name.
AM_ScriptMethod* ParamKeyWords::findMethod(const char* path)
{
    if (!paraMan || !path) return nullptr;
    if (!accessorRoom())
    {
        AM_PScriptLog::log("ERROR: more than %d object paths in one preset\n", kMaxAccessors);
        return nullptr;
    }
    int n = split(path);
    if (n < 2) return nullptr;
    char modulePart[32];
    std::memcpy(modulePart, components[0], sizeof modulePart);
    size_t mlen = std::strlen(modulePart);
    int32_t modules[8] = {};
    int32_t moduleCount = 0;
    if (mlen > 0 && modulePart[mlen - 1] == '@')
    {
        AM_PScriptLog::log("found Object Array: %s\n", modulePart);
        modulePart[mlen - 1] = '\0';
        for (int k = 1; k <= 8; ++k)
        {
            char name[48];
            std::snprintf(name, sizeof name, "%s%d", modulePart, k);
            int32_t mod = paraMan->findModule(name);
            if (mod <= 0) break;
            modules[moduleCount++] = mod;
        }
    }
    else
    {
        int32_t mod = paraMan->findModule(modulePart);
        if (mod >= 0) modules[moduleCount++] = mod;
    }
    if (moduleCount == 0) return nullptr;
    // The first module decides which method is created; the loop below then adds every module
    // found, the first included.
    AM_ScriptMethod* method = paraMan->createMethod(modules[0], components[1]);
    if (!method) return nullptr;
    for (int k = 0; k < moduleCount; ++k)
    {
        AM_PScriptLog::log("Adding to AM_AudioObjectMethod: '%s'\n", paraMan->moduleName(modules[k]));
        method->addModule(modules[k]);
    }
    // The registered method stays for repeated calls, unlike callMethod's, which is deleted after
    // one.
    addAccessor(method);
    return method;
}

int32_t ParamKeyWords::getSelection()
{
    return paraMan ? paraMan->getSelection() : 0;
}

void ParamKeyWords::setSelection(int32_t value)
{
    if (paraMan) paraMan->setSelection(value);
}

namespace
{
// "ParameterN" names the module's parameter of number N.
int32_t parameterOf(AM_ScriptParamAccess* pm, int32_t module, const char* name)
{
    // A digit must follow, so "ParameterMix" is still looked up by name. The number counts from 0:
    // with 8 parameters starting at id 20, "Parameter3" gives 23 and "Parameter8" gives -1.
    if (std::strncmp(name, "Parameter", 9) == 0 && name[9] >= '0' && name[9] <= '9')
    {
        int32_t k = std::atoi(name + 9);
        if (k < 0 || k >= pm->moduleParameterCount(module)) return -1;
        return pm->moduleFirstParameter(module) + k;
    }
    return pm->findParameter(module, name);
}
} // namespace

// Reads one value by path without using up an accessor. Whenever it returns false, *value has not
// been touched.
bool ParamKeyWords::getValue(const char* path, float* value)
{
    if (!paraMan || !path || !value) return false;
    int n = split(path);
    int32_t module = paraMan->findModule(components[0]);
    if (module < 0)
    {
        AM_PScriptLog::log("ERROR: No Modulator with that name: %s\n", components[0]);
        return false;
    }
    // A bare module name gives the module's index in the manager; "name.id" further down gives the
    // id the module reports, which is a separate number.
    if (n == 1)
    {
        *value = static_cast<float>(module);
        return true;
    }
    // The comparison is case-sensitive and this word has a capital N, whereas findProperty takes
    // "numParameters".
    if (std::strcmp(components[1], "NumParameters") == 0)
    {
        *value = static_cast<float>(paraMan->moduleParameterCount(module));
        return true;
    }
    if (std::strcmp(components[1], "id") == 0 && n == 2)
    {
        *value = static_cast<float>(paraMan->moduleId(module));
        return true;
    }
    int32_t id = parameterOf(paraMan, module, components[1]);
    AM_ScriptParamFacts f;
    if (id < 0 || !paraMan->paramFacts(id, &f))
    {
        AM_PScriptLog::log("Couldn't find ParameterID\n");
        return false;
    }
    // A missing third component and an empty one both read the plain value. The words are matched
    // here and not by attributeCode: this list has "isModSource" instead of "modSource" and no
    // "moduleID".
    const char* attr = n >= 3 ? components[2] : "";
    if (!*attr)
        *value = paraMan->readParamValue(id);
    else if (std::strcmp(attr, "id") == 0)
        *value = static_cast<float>(id);
    else if (std::strcmp(attr, "type") == 0)
        *value = static_cast<float>(f.kind);
    else if (std::strcmp(attr, "min") == 0)
        *value = f.min;
    else if (std::strcmp(attr, "max") == 0)
        *value = f.max;
    else if (std::strcmp(attr, "isModSource") == 0)
        *value = static_cast<float>(intAttribute(f, kAttrModSource));
    else
        return false;
    return true;
}

bool ParamKeyWords::setValue(const char* path, float value)
{
    if (!paraMan || !path) return false;
    int n = split(path);
    int32_t module = paraMan->findModule(components[0]);
    // parameterOf runs only with a module that was found; otherwise the id is -1 and the check
    // below reports the failure.
    int32_t id = module < 0 ? -1 : parameterOf(paraMan, module, components[1]);
    AM_ScriptParamFacts f;
    if (id < 0 || !paraMan->paramFacts(id, &f))
    {
        AM_PScriptLog::log("ERROR: Can't find writable Parameter %s in Module %s\n", components[1],
                           components[0]);
        return false;
    }
    // An attribute cannot be written, so any third component ends the call, even where the
    // parameter exists.
    if (n >= 3)
    {
        AM_PScriptLog::log("ERROR: Can't write to %s.%s.%s\n", components[0], components[1], components[2]);
        return false;
    }
    if (f.kind == 3 || f.kind == 4)
    {
        AM_PScriptLog::log("ERROR: Can't write numerical value to  %s.%s\n", components[0], components[1]);
        return false;
    }
    paraMan->setParamFromScript(id, value);
    return true;
}

// Creates a method, calls it once on one module and deletes it. The result is always an integer,
// and 0 is also what every failure returns.
int32_t ParamKeyWords::callMethod(const char* path, const float* arguments)
{
    if (!paraMan || !path) return 0;
    int n = split(path);
    int32_t module = paraMan->findModule(components[0]);
    if (module < 0)
    {
        AM_PScriptLog::log("ERROR: Can't find method for %s in Module %s\n", components[1], components[0]);
        return 0;
    }
    AM_ScriptMethod* method = paraMan->createMethod(module, components[1]);
    if (!method)
    {
        if (n >= 3)
            AM_PScriptLog::log("ERROR: No method for %s.%s.%s\n", components[0], components[1],
                               components[2]);
        else
            AM_PScriptLog::log("ERROR: No method for %s.%s\n", components[0], components[1]);
        return 0;
    }
    method->addModule(module);
    // signature[0] is the return type and counts towards count, so 17 allows 16 arguments. The
    // caller must supply a float for each of them, or null to leave the method's argument slots as
    // they were created.
    int count = method->count < 17 ? method->count : 17;
    for (int k = 1; k < count && arguments; ++k)
    {
        // For the signature "FIF" with a count of 3, the first argument is converted to an
        // integer, the second stays a float, and the float result is converted on return.
        if (method->signature[k] == 'F')
            method->arguments[k - 1].f = arguments[k - 1];
        else
            method->arguments[k - 1].i = AM_ScriptMachine::toInt(arguments[k - 1]);
    }
    int32_t r = method->signature[0] == 'F' ? AM_ScriptMachine::toInt(method->getFloat()) : method->getInt();
    // This method was never passed to addAccessor, so it has to be freed here, after its result
    // has been read.
    delete method;
    return r;
}
