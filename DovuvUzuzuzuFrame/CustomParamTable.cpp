/*
 * Keeps a one-to-one assignment between the slots published to the host and the engine's
 * parameters, which a text file can reorder and rename. fillItems must run first: it sizes the
 * items and the two slot maps and marks everything unassigned. createCrossReference then lets
 * readText place the parameters the file names and completeAssignment fill the slots left over.
 * The getters read the finished maps by slot, while listing writes the engine's own order in the
 * line form readText parses.
 */
#include "DovuvUzuzuzuFrame/CustomParamTable.h"

#include <cstring>
#include <string>

#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace
{
// The zero fill supplies the terminator, so cut must be smaller than size. The source is read for
// at most cut bytes and need not end within them.
void copyCut(char* target, std::size_t size, const char* source, std::size_t cut)
{
    std::memset(target, 0, size);
    std::memcpy(target, source, strnlen(source, cut));
}

// Builds the "module:parameter" text from the engine's descriptors, not from what the file said.
// Without a descriptor the module part stays empty and the text starts with the colon.
void setReference(ParamTableItem& item, AM_IParaManEngine* engine, const AM_ParamInfo& info)
{
    const AM_ModuleTableEntry* d = engine->getModuleDescriptor(info.ownerIndex);
    // One byte more than the 32 copied, so a short name that fills its field still ends in a zero.
    char moduleName[33] = {};
    if (d) std::memcpy(moduleName, d->shortName, 32);
    char reference[128] = {};
    AM_STD::sprint(reference, "%s:%s", moduleName, info.shortName);
    copyCut(item.reference, sizeof item.reference, reference, 23);
}
} // namespace

// The table owns its items through raw pointers, so they are deleted here one by one; the maps
// come from a different allocator and go back through freeMaps.
CustomParamTable::~CustomParamTable()
{
    for (ParamTableItem* item : items)
        delete item;
    items.clear();
    freeMaps();
    count = 0;
}

// Both pointers are cleared because fillItems and the destructor each call this, and because a
// null itemSlot is how the other methods recognise a table that has not been filled.
void CustomParamTable::freeMaps()
{
    if (itemSlot) AM_MemoryRecord::free(itemSlot, __FILE__, __LINE__);
    if (parameterSlot) AM_MemoryRecord::free(parameterSlot, __FILE__, __LINE__);
    itemSlot = nullptr;
    parameterSlot = nullptr;
}

// Discards all earlier assignments. Items are reused and only the surplus or shortfall is deleted
// or created. A null engine gives a count of 0, which empties the table and keeps the loop below
// from touching the engine.
void CustomParamTable::fillItems(AM_IParaManEngine* engine)
{
    count = engine ? std::max(engine->getNumHostParameters(), 0) : 0;
    while (static_cast<std::int32_t>(items.size()) > count)
    {
        delete items.back();
        items.pop_back();
    }
    while (static_cast<std::int32_t>(items.size()) < count)
        items.push_back(new ParamTableItem);
    freeMaps();
    // Four bytes for each 32-bit entry; an empty table still requests room for one entry instead
    // of zero bytes.
    const auto bytes = static_cast<std::uint64_t>(std::max(count, 1)) * 4;
    itemSlot = static_cast<std::int32_t*>(AM_MemoryRecord::alloc(bytes, __FILE__, __LINE__));
    parameterSlot = static_cast<std::int32_t*>(AM_MemoryRecord::alloc(bytes, __FILE__, __LINE__));
    for (std::int32_t i = 0; i < count; ++i)
    {
        ParamTableItem& item = *items[static_cast<std::size_t>(i)];
        item.hostIndex = i;
        // -1 means unassigned here and in both maps. readText and completeAssignment test for it,
        // so it must be set before either runs.
        item.publishedSlot = -1;
        if (const AM_ParamInfo* info = engine->getHostParamInfo(i))
            copyCut(item.displayName, sizeof item.displayName, info->longName, 23);
        itemSlot[i] = -1;
        parameterSlot[i] = -1;
    }
}

// A missing file is normal and passes without a log line; an unreadable or empty one is logged.
// Every one of these outcomes still reaches completeAssignment, so the slots get their default
// order.
void CustomParamTable::createCrossReference(AM_IParaManEngine* engine, const AM_PluginNames* instanceNames)
{
    if (!engine) return;
    const AM_PluginNames& names = instanceNames ? *instanceNames : engine->getPluginInfo().names;
    const auto folder = AM_Preferences::buildInstancePath(8, 1, &names, 0);
    if (!folder)
        AM_STD::logPrintf("Error(CustomParamTable::createCrossReference): Could not get App Support Dir.");
    else
    {
        char fileName[256] = {};
        AM_STD::sprint(fileName, kFileNameFormat, names.maker.c_str(), names.subName.c_str());
        const std::filesystem::path path = *folder / fileName;
        std::error_code ec;
        std::string text, reason;
        // The link itself is examined, not its target, so a dangling link counts as present and
        // ends in a logged read error. The error code argument keeps a failed lookup from
        // throwing.
        const bool present = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
        if (present && !AM_RegularFile::read(path, AM_RegularFile::kSettingsBound, text, reason))
            AM_STD::logPrintf("Error(CustomParamTable::createCrossReference): Can't load Published: %s",
                              reason.c_str());
        else if (present)
        {
            if (text.empty())
                AM_STD::logPrintf("Error(CustomParamTable::createCrossReference): Can't load Published");
            else
            {
                AM_STD::logPrintf("LOADING CUSTOM PARAMS");
                readText(engine, text.c_str());
            }
        }
    }
    completeAssignment(engine);
}

// Applies one line per slot and skips lines it can't use, leaving their slots at -1 for
// completeAssignment. For duplicates the first line wins, both for a slot and for a parameter.
void CustomParamTable::readText(AM_IParaManEngine* engine, const char* text)
{
    if (!engine || !text || !itemSlot) return;
    AM_STD::LineReader reader(text, false);
    char line[64];
    std::int32_t previous = -1;
    while (reader.nextLine(line, 63) != 0)
    {
        std::int32_t slot = -1;
        char reference[64] = {};
        char display[64] = {};
        if (AM_STD::SScanf(line, "%d:%s\"%s\" ", &slot, reference, display) < 3) continue;
        // In 64 bits: the slot after the largest one the text can name is no int.
        if (static_cast<std::int64_t>(slot) != static_cast<std::int64_t>(previous) + 1)
            AM_STD::logPrintf(
                "WARNING(CustomParamTable::createCrossReference): Out Of order: Param %d after %d", slot,
                previous);
        // Updated before the range check, so a rejected slot still counts as the predecessor in
        // the order warning.
        previous = slot;
        if (slot < 0 || slot >= count) continue;
        if (parameterSlot[slot] != -1)
        {
            AM_STD::logPrintf(
                "WARNING(CustomParamTable::createCrossReference): double assignemnt to Param %d - ignored",
                slot);
            continue;
        }
        // The reference may start with blanks (the engine's own listing has one after the slot).
        const char* r = reference;
        while (*r == ' ')
            ++r;
        const char* colon = nullptr;
        // The colon must be among the first eight characters, which limits the module name to
        // seven and keeps the copy below inside its buffer.
        for (std::int32_t k = 0; k < 8 && r[k]; ++k)
            if (r[k] == ':')
            {
                colon = r + k;
                break;
            }
        if (!colon) continue;
        char moduleName[16] = {};
        std::memcpy(moduleName, r, static_cast<std::size_t>(colon - r));
        char parameterName[16] = {};
        // The name ends at the first blank or colon: "Cutoff:" stops at n = 6. The colon is the
        // one listing puts before the quoted name.
        std::size_t n = 0;
        const char* p = colon + 1;
        while (n < 8 && p[n] && p[n] != ' ' && p[n] != ':')
            ++n;
        if (n == 8 && p[n] && p[n] != ' ' && p[n] != ':') n = strnlen(p, sizeof parameterName - 1);
        std::memcpy(parameterName, p, std::min(n, sizeof parameterName - 1));
        const AM_ParamInfo* info = engine->findParameter(moduleName, parameterName);
        if (!info) continue;
        if (!(info->flags & kParam_Automatable))
        {
            AM_STD::logPrintf(
                "WARNING(CustomParamTable::createCrossReference): non-automatable parameter %s %s can "
                "not be assigned automation slot",
                moduleName, parameterName);
            continue;
        }
        // The host index is also the index into items, so it is checked before use.
        const std::int32_t k = info->hostIndex;
        if (k < 0 || k >= count) continue;
        ParamTableItem& item = *items[static_cast<std::size_t>(k)];
        // One parameter on two slots would leave another parameter on none.
        if (item.publishedSlot >= 0)
        {
            AM_STD::logPrintf("WARNING(CustomParamTable::createCrossReference): %s %s already on Param %d - "
                              "Param %d ignored",
                              moduleName, parameterName, item.publishedSlot, slot);
            continue;
        }
        item.publishedSlot = slot;
        // Replaces the long name fillItems stored; parameters the file doesn't place keep that
        // long name.
        copyCut(item.displayName, sizeof item.displayName, display, 23);
        item.itemNumber = k;
        item.parameterId = info->ParamID;
        setReference(item, engine, *info);
        // itemSlot and publishedSlot are inverses and must change together: completeAssignment
        // finds free slots by one and free parameters by the other.
        itemSlot[slot] = k;
        parameterSlot[slot] = info->ParamID;
    }
}

// Gives free slots, in rising order, the unplaced parameters in rising order. With four parameters
// and parameter 2 already on slot 0, slots 1, 2 and 3 receive parameters 0, 1 and 3.
void CustomParamTable::completeAssignment(AM_IParaManEngine* engine)
{
    if (!engine || !itemSlot) return;
    std::int32_t last = -1;
    for (std::int32_t s = 0; s < count; ++s)
    {
        if (itemSlot[s] != -1) continue;
        // Parameters up to last are already placed, so the search resumes behind it instead of
        // starting over for each slot.
        std::int32_t k = last + 1;
        while (k < count && items[static_cast<std::size_t>(k)]->publishedSlot != -1)
            ++k;
        if (k >= count) continue;
        const AM_ParamInfo* info = engine->getHostParamInfo(k);
        if (!info) continue;
        ParamTableItem& item = *items[static_cast<std::size_t>(k)];
        item.itemNumber = k;
        item.parameterId = info->ParamID;
        item.publishedSlot = s;
        setReference(item, engine, *info);
        itemSlot[s] = k;
        parameterSlot[s] = info->ParamID;
        last = k;
    }
}

// Out of range gives 0, but a valid slot without a parameter gives -1, so callers must tell the
// two apart.
std::int32_t CustomParamTable::getInternalIDFromPublished(std::int32_t slot) const
{
    if (slot < 0 || slot >= count || !parameterSlot)
    {
        AM_STD::logPrintf("CustomParamTable::getInternalIDFromPublished out of bounds!");
        return 0;
    }
    return parameterSlot[slot];
}

// The pointer leads into the item's own buffer: a later fillItems may overwrite or delete it, and
// the destructor deletes it. Null stands for both a bad slot and an unassigned one.
const char* CustomParamTable::getPublishedName(std::int32_t slot) const
{
    if (slot < 0 || slot >= count || !itemSlot)
    {
        AM_STD::logPrintf("CustomParamTable::getInternalIDFromPublished out of bounds!");
        return nullptr;
    }
    const std::int32_t k = itemSlot[slot];
    return k >= 0 ? items[static_cast<std::size_t>(k)]->displayName : nullptr;
}

// Reads only the engine, so it shows the default order whatever the table has assigned.
std::string CustomParamTable::listing(AM_IParaManEngine* engine)
{
    std::string out;
    if (!engine) return out;
    for (std::int32_t i = 0; i < engine->getNumHostParameters(); ++i)
    {
        const AM_ParamInfo* info = engine->getHostParamInfo(i);
        if (!info) continue;
        if (info->hostIndex != i) AM_STD::logPrintf("WRONG! %d != %d", info->hostIndex, i);
        const AM_ModuleTableEntry* d = engine->getModuleDescriptor(info->ownerIndex);
        AM_AudioObject* m = engine->getModule(info->ownerIndex);
        char moduleName[33] = {};
        if (d) std::memcpy(moduleName, d->shortName, 32);
        char line[512];
        AM_STD::sprint(line, "%d: %s:%s:\"%s\"\t\t//%s->%s\n", i, moduleName, info->shortName, info->longName,
                       m ? m->getName() : moduleName, info->longName);
        out += line;
    }
    return out;
}
