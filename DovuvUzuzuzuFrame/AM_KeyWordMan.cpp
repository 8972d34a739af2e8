/*
 * Keeps a script's functions and object accessors in two linked lists and resolves function names,
 * built-in ones first. Property and method lookups find nothing at this level and are left to
 * derived classes.
 */
#include "DovuvUzuzuzuFrame/AM_KeyWordMan.h"

#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"
#include "DovuvUzuzuzuFrame/AM_ScriptMachine.h"

#include <cstring>

KeyWordMan::~KeyWordMan()
{
    // During destruction this runs this class's clear, not a derived override.
    clear();
}

const AM_FunctionRecord* KeyWordMan::findFunction(const char* name)
{
    AM_PScriptLog::log("searching function '%s'\n", name);
    // The table ends at the row with a null handler.
    for (const AM_FunctionRecord* row = AM_ScriptMachine::builtinFunctions(); row->handler; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    for (AM_Symbol* s = functions; s; s = s->next)
    {
        if (std::strncmp(s->name, name, 63) != 0) continue;
        AM_PScriptLog::log("found Symbol '%s'\n", name);
        // All script lookups share this one record, so the next hit overwrites it.
        std::memset(&lookupResult, 0, sizeof lookupResult);
        std::memcpy(lookupResult.name, s->name, sizeof lookupResult.name - 1);
        std::memcpy(lookupResult.signature, s->signature, sizeof lookupResult.signature);
        lookupResult.count = s->count;
        // Script functions share one handler; the symbol tells them apart.
        lookupResult.handler = AM_ScriptMachine::callHandler();
        lookupResult.symbol = s;
        return &lookupResult;
    }
    AM_PScriptLog::log("Not found... returning NULL\n");
    return nullptr;
}

AMM_ObjectAccessor* KeyWordMan::findProperty(const char*, char)
{
    return nullptr;
}

AM_ScriptMethod* KeyWordMan::findMethod(const char*)
{
    return nullptr;
}

void KeyWordMan::addAccessor(AMM_ObjectAccessor* object)
{
    if (!object) return;
    object->next = accessors;
    accessors = object;
    ++accessorCount;
}

void KeyWordMan::addFunction(AM_Symbol* symbol)
{
    if (!symbol) return;
    // New symbols go in front, so the latest definition of a name is found first.
    symbol->next = functions;
    functions = symbol;
}

void KeyWordMan::clear()
{
    delete accessors;
    // The first symbol's destructor deletes the rest of the list.
    delete functions;
    accessors = nullptr;
    accessorCount = 0;
    functions = nullptr;
    context = nullptr;
}

int32_t KeyWordMan::callMethod(const char*, const float*)
{
    return 0;
}
