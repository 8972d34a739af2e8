#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_Object.h"

class AM_IParaManEngine;
struct AM_PluginNames;

// One host-visible parameter of the published table.
class ParamTableItem : public AM_Object
{
public:
    ~ParamTableItem() override = default;

    std::int32_t publishedSlot = -1;
    std::int32_t hostIndex = -1;
    char displayName[24] = {};
    char reference[24] = {};
    std::int32_t itemNumber = -1;
    std::int32_t parameterId = -1;
};

// Which parameter sits on which host automation slot, and under which name the host
// shows it. Built once per product and process from the engine's host-visible parameters
// and the published-parameters text file in the support folder:
//     <slot>:<module>:<parameter> "<display name>"
// one line per slot. Named parameters take their slots; the others fill the free slots
// in host order. Built and read on the main thread; unchanged afterwards.
class CustomParamTable : public AM_Object
{
public:
    CustomParamTable() = default;
    ~CustomParamTable() override;
    const char* getName() const override { return "CustomParamTable"; }

    void fillItems(AM_IParaManEngine* engine);
    // The file is named after instanceNames when given (the engine passes its instance
    // description, whose plug-in name keys its files), else after its plug-in name record.
    void createCrossReference(AM_IParaManEngine* engine, const AM_PluginNames* instanceNames = nullptr);
    // The cross-reference from an already loaded file text (the reading half of
    // createCrossReference, without step 7).
    void readText(AM_IParaManEngine* engine, const char* text);
    // Gives every slot without a parameter the next free item in host order.
    void completeAssignment(AM_IParaManEngine* engine);

    std::int32_t getInternalIDFromPublished(std::int32_t slot) const;
    const char* getPublishedName(std::int32_t slot) const;

    std::int32_t getCount() const { return count; }
    const ParamTableItem* itemAt(std::int32_t k) const { return items[static_cast<std::size_t>(k)]; }
    std::int32_t itemOfSlot(std::int32_t slot) const { return itemSlot[slot]; }

    // The engine's listing of its host-visible parameters in host-index order, one line
    // "%d: %s:%s:\"%s\"\t\t//%s->%s\n" each; saved as the file it reads back the same slots.
    static std::string listing(AM_IParaManEngine* engine);

    // "com.<maker>.<sub-name>.publicparams.txt"
    static constexpr const char* kFileNameFormat = "com.%s.%s.publicparams.txt";

private:
    void freeMaps();

    std::int32_t count = 0;
    std::vector<ParamTableItem*> items;
    std::int32_t* itemSlot = nullptr;
    std::int32_t* parameterSlot = nullptr;
};
