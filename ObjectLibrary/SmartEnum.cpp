/*
 * Keeps a value's name and looks up its siblings by linear search through a list built on demand.
 */
#include "ObjectLibrary/SmartEnum.h"

#include <utility>

SmartEnum::SmartEnum(std::string n) : name(std::move(n)) {}

SmartEnum::~SmartEnum() = default;

const std::vector<const SmartEnum*>& SmartEnum::getValues() const
{
    // fillValues is pure virtual here, so the constructor could not fill the list.
    std::call_once(filled, [this] { fillValues(values); });
    return values;
}

const SmartEnum* SmartEnum::fromName(std::string_view text) const
{
    for (const SmartEnum* value : getValues())
        if (value->name == text) return value;
    return nullptr;
}
