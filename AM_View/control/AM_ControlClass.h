#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_ViewMan;
class AM_ViewControl;

// How a control class appears to skin scripts and to the edit-mode "create control" menu,
// by name: the registry's record is built from these.
struct AM_ControlTypeFields
{
    const char* typeName = "";
    float width = 0.0f; // the size the editor gives a new control
    float height = 0.0f;
    std::uint16_t labelPlacement = kLabel_None; // an AM_LabelPlacement
    std::int32_t category = 0;        // the group of the "create control" menu, 0 .. 7
    // The stem of the name a new control gets ("<stem> <number>"); null for the type name.
    const char* defaultName = nullptr;
};

// The registry record for the fields, made by the factory.
constexpr AM_ControlTypeEntry makeControlType(const AM_ControlTypeFields& fields,
                                              AM_ControlTypeEntry::Factory factory)
{
    AM_ControlTypeEntry entry{};
    for (std::size_t i = 0; i + 1 < sizeof entry.typeName && fields.typeName[i] != '\0'; ++i)
        entry.typeName[i] = fields.typeName[i];
    entry.defaultWidth = fields.width;
    entry.defaultHeight = fields.height;
    entry.labelPlacement = fields.labelPlacement;
    entry.factory = factory;
    entry.category = fields.category;
    return entry;
}

// What every control class shares, written once: mixed in between the class and its base,
// it answers the type record, makes the class for the registry and hands the record in.
// The class declares only its fields, as
//     static constexpr AM_ControlTypeFields typeFields{.typeName = "Knob", ...};
// and, where it needs them, its own variantRecords and whenProvided (below). Both are declared
// here again for each class, so a class derived from another control class does not take
// over its base's.
template <class T, class Base>
class AM_ControlClass : public Base
{
public:
    using Base::Base;

    // The registry's record: the class's fields and its factory (its own create where it
    // has one), made at compile time, so it is there before any static initialiser hands
    // it in.
    static constinit inline AM_ControlTypeEntry typeRecord = makeControlType(T::typeFields, &T::create);

    const AM_ControlTypeEntry* getTypeName() const override { return &T::typeRecord; }

    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds)
    {
        return new T(viewMan, bounds);
    }

    // The records (each with its own factory) of the other type names skins create the class
    // under, handed in after its own, as
    //     static constexpr AM_ControlTypeEntry* variantRecords[]{&collapsibleRecord};
    static constexpr std::span<AM_ControlTypeEntry* const> variantRecords{};
    // Run each time the class is provided: the hooks other parts of the editor call back
    // through.
    static void whenProvided() {}

    // Hands the class's records to the registry; once is enough, later calls do nothing.
    static void provideControlClass()
    {
        provideRecord(T::typeRecord);
        for (AM_ControlTypeEntry* record : T::variantRecords)
            provideRecord(*record);
        T::whenProvided();
    }

protected:
    // Names a new control "<stem> <number>", the stem being the class's default name.
    void setDefaultName(std::int32_t number)
    {
        this->setNumberedName(T::typeFields.defaultName ? T::typeFields.defaultName : T::typeFields.typeName,
                              number);
    }

private:
    // A class already provided under the record's name stays.
    static void provideRecord(AM_ControlTypeEntry& record)
    {
        if (!AM_View_ControlsRegistrar::providedClass(record.typeName, nullptr))
            AM_View_ControlsRegistrar::provideControlClass(&record, sizeof(T));
    }
};
