#pragma once

#include <cstddef>
#include <cstdint>

#include "AM_View/AM_NameField.h"
#include "AM_View/AM_Rect.h"
#include "AM_View/AM_View_ControlsRegistrar.h"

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

    // Hands the class's record to the registry; once is enough, later calls do nothing.
    static void provideControlClass() { provideVariant(T::typeRecord); }
    // The same for another record of the class: a variant skins create under its own type
    // name. A class already provided under that name stays.
    static void provideVariant(AM_ControlTypeEntry& record)
    {
        if (!AM_View_ControlsRegistrar::providedClass(record.typeName, nullptr))
            AM_View_ControlsRegistrar::provideControlClass(&record, sizeof(T));
    }

protected:
    // Names a new control "<stem> <number>", the stem being the class's default name.
    void setDefaultName(std::int32_t number)
    {
        setDefaultName(T::typeFields.defaultName ? T::typeFields.defaultName : T::typeFields.typeName,
                       number);
    }
    // The same with another stem, for a class whose variants name themselves.
    void setDefaultName(const char* stem, std::int32_t number)
    {
        char name[32];
        AM_NameField::format(name, sizeof name, "%s %d", stem, number);
        this->setName(name);
    }
};
