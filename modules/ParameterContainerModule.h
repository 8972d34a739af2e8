#pragma once

// A module that only publishes parameters on behalf of another module (its owner).
//
// The owner keeps the value cells and reacts to changes; the container gives those
// parameters a module name of their own, so presets, hosts and the editor address them
// as "<container>:<parameter>". It renders nothing and takes no events: its kernel is the
// base's, which calls the empty per-voice process.

#include <cstdint>
#include <map>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"

class ParameterContainerModule;

class ParameterContainerOwner
{
public:
    virtual ~ParameterContainerOwner() = default;

    // The 32-bit value cell the owner keeps for that parameter of that container, or null.
    virtual void* getParameterPointer(ParameterContainerModule* container, std::int32_t index) = 0;
    virtual void* getParameterData(ParameterContainerModule* container, std::int32_t index) = 0;
    // After the parameter manager changed a value; the owner may rewrite *value.
    virtual void parameterChanged(ParameterContainerModule* container, std::int32_t* index, float* value,
                                  float extra) = 0;
    // The text of a value of that parameter of that container; an empty text leaves the
    // display to the engine's generic converter.
    virtual AM_ValueToString::ValueString containerValueText(ParameterContainerModule*, std::int32_t, float,
                                                             std::int32_t)
    {
        return {};
    }
    // Whether the container's cells lie at fixed offsets in the parameter block of the module
    // the container is a child of, moving only when memory is assigned again.
    virtual bool hasFixedContainerCells(ParameterContainerModule*) { return false; }
};

class ParameterContainerModule : public AM_AudioObject
{
public:
    struct ValueList
    {
        const AM_Name32* first = nullptr;
        std::uint32_t count = 0;
    };

    // `records` points at `count` contiguous definitions that outlive the container.
    ParameterContainerModule(AM_IAudioObjectEngine* engine, const char* name, ParameterContainerOwner* owner,
                             const AM_ParamInfo* records, std::int32_t count);
    ~ParameterContainerModule() override;

    std::int32_t getStateSize() override { return 0; }
    std::int32_t getParameterBlockSize() override { return 0; }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t localIndex) override;
    std::int32_t getValueNames(std::int32_t localIndex, const AM_Name32** table) override;
    void* getParameterPointer(std::int32_t localIndex) override;
    // The owner's text of the value, else the generic one.
    AM_ValueToString::ValueString valueToString(std::int32_t localIndex, float value,
                                                std::int32_t option) override;
    // The cells are the owner's; they stay put only where the owner says so.
    bool hasFixedParameterCells() override;
    void* getParameterData(std::int32_t localIndex) override;
    void parameterChanged(AM_ParameterUpdate& change) override;

    ParameterContainerOwner* getOwner() const { return owner; }

    std::vector<const AM_ParamInfo*> records;
    // Entered directly by the owner after construction.
    std::map<std::uint32_t, ValueList> valueLists;

private:
    ParameterContainerOwner* owner;
};
