#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "sdk/aax/AAX_CString.h"
#include "sdk/aax/AAX_Delegates.h"

// Shows a list parameter's value as its value name, and finds the value of a name. The
// first name stands for the minimum state; hosts get the whole name whatever length
// they ask for, since a cut name would no longer read back.
template <class T>
class AM_AAX_CStateDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    static constexpr std::size_t kNameSlot = 32;

    // count name slots of 32 bytes, each a zero-terminated text (cut at the slot's end).
    AM_AAX_CStateDisplayDelegate(std::int32_t count, const char* nameSlots, T minimumState)
        : minimumState_(minimumState)
    {
        for (std::int32_t i = 0; nameSlots && i < count; ++i)
        {
            const char* slot = nameSlots + static_cast<std::size_t>(i) * kNameSlot;
            names_.emplace_back(std::string_view(slot, strnlen(slot, kNameSlot)));
        }
    }

    AM_AAX_CStateDisplayDelegate* Clone() const override { return new AM_AAX_CStateDisplayDelegate(*this); }

    bool ValueToString(T value, AAX_CString* valueString) const override
    {
        if constexpr (std::is_floating_point_v<T>)
            if (!(std::fabs(value) < static_cast<T>(1.0e9))) return false; // NaN, infinite or no state
        const auto index = static_cast<std::int64_t>(value) - static_cast<std::int64_t>(minimumState_);
        if (index < 0 || index >= static_cast<std::int64_t>(names_.size())) return false;
        *valueString = names_[static_cast<std::size_t>(index)];
        return true;
    }

    bool ValueToString(T value, std::int32_t, AAX_CString* valueString) const override
    {
        return ValueToString(value, valueString);
    }

    bool StringToValue(const AAX_CString& valueString, T* value) const override
    {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == valueString)
            {
                *value = static_cast<T>(minimumState_ + static_cast<T>(i));
                return true;
            }
        *value = minimumState_;
        return false;
    }

    T minimumState() const { return minimumState_; }
    const std::vector<AAX_CString>& names() const { return names_; }

private:
    T minimumState_;
    std::vector<AAX_CString> names_;
};
