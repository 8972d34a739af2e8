#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Rect.h"
#include "ObjectLibrary/AM_ValueToString.h"

class AM_ViewMan;
class AM_ViewControl;
class AM_ObjectHost;

// Where a control's own label goes when the control is made: an alignRect mode against the
// control in bits 8..13 (labelAlignMode), 0 for no label.
enum AM_LabelPlacement : std::uint16_t
{
    kLabel_None = 0,
    kLabel_BelowLeft = alignMode(kAlign_Start, kAlign_After) << 8,
    kLabel_BelowCentred = alignMode(kAlign_Centre, kAlign_After) << 8,
};
static_assert(kLabel_BelowLeft == 0x1100 && kLabel_BelowCentred == 0x1700);
constexpr std::int32_t labelAlignMode(std::uint16_t placement)
{
    return (placement >> 8) & 0x3F;
}

// One control class as skin scripts name it. Each class keeps one static record; the
// registry keeps copies, in registration order.
struct AM_ControlTypeEntry
{
    using Factory = AM_ViewControl* (*)(AM_ViewMan* viewMan, const AM_Rect& bounds);

    char typeName[32] = {};
    float defaultWidth = 0.0f;
    float defaultHeight = 0.0f;
    std::uint16_t labelPlacement = kLabel_None; // an AM_LabelPlacement
    Factory factory = nullptr;
    AM_ControlTypeEntry* next = nullptr;
    std::int32_t instanceSize = 0;
    std::int32_t category = 0; // the group of the edit-mode "create control" menu, 0 .. 7
};

// The process-wide registry of control types and value converters, shared by every open
// editor. The first view manager creates it, the last one deletes it. GUI thread only.
class AM_View_ControlsRegistrar
{
public:
    AM_View_ControlsRegistrar();
    virtual ~AM_View_ControlsRegistrar();
    AM_View_ControlsRegistrar(const AM_View_ControlsRegistrar&) = delete;
    AM_View_ControlsRegistrar& operator=(const AM_View_ControlsRegistrar&) = delete;

    // The registry, created on first use.
    static AM_View_ControlsRegistrar* get();
    // Deletes the registry; the next get() makes a new one.
    static void release();
    static bool exists();

    // Appends a copy of the class's record; a second registration of a name is ignored.
    void registerControlType(AM_ControlTypeEntry& record, std::int32_t instanceSize, std::int32_t category);
    const AM_ControlTypeEntry* findTypeEntry(const char* name) const;
    const AM_ControlTypeEntry* getFirstControlType() const { return first; }
    std::int32_t getRegisteredSize(AM_ControlTypeEntry::Factory factory) const;
    std::int32_t countTypes() const;

    // Takes the converter unless one of its name is registered already.
    void addConverter(std::unique_ptr<AM_ValueToString::Converter> converter);
    const AM_ValueToString::Converter* findConverter(const char* name) const;
    std::vector<const AM_ValueToString::Converter*> listConverters() const;

    // The control types every editor registers, in their fixed order, with their menu
    // groups. The libraries that hold the control classes hand their records in with
    // provideControlClass before the first editor opens; a name no class was provided
    // for is left out.
    // The category of a built-in type that skins create but the create-control menu
    // leaves out (its blocks show categories 0 .. 7).
    static constexpr std::int32_t kHiddenCategory = -1;
    struct BuiltInType
    {
        const char* name;
        std::int32_t category;
    };
    static const std::vector<BuiltInType>& builtInTypes();
    static void provideControlClass(AM_ControlTypeEntry* record, std::int32_t instanceSize);
    // The record provided for a built-in name, or null.
    static AM_ControlTypeEntry* providedClass(const char* name, std::int32_t* instanceSize);
    // Forgets the class provided for the name; later editors leave the type out.
    static void withdrawControlClass(const char* name);

private:
    AM_ControlTypeEntry* first = nullptr;
    std::unique_ptr<AM_ObjectHost> objectHost;
    std::vector<std::unique_ptr<AM_ValueToString::Converter>> converters;
};
