#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "sdk/aax/AAX_CString.h"

// Taper delegates map a parameter's real value to the host's normalised 0..1 and back;
// display delegates turn a real value into text and back. Each parameter owns one of
// each (its own clones).

template <class T>
class AAX_ITaperDelegate
{
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T GetMaximumValue() const = 0;
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
};

template <class T>
class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, AAX_CString* valueString) const = 0;
    virtual bool ValueToString(T value, std::int32_t maxNumChars, AAX_CString* valueString) const = 0;
    virtual bool StringToValue(const AAX_CString& valueString, T* value) const = 0;
};

// Linear between minimum and maximum; RealPrecision rounds real values to 1/RealPrecision
// steps (0: no rounding).
template <class T, std::int32_t RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate(T minValue, T maxValue) : min_(minValue), max_(maxValue) {}
    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMinimumValue() const override { return min_; }
    T GetMaximumValue() const override { return max_; }
    T ConstrainRealValue(T value) const override
    {
        if constexpr (RealPrecision != 0)
            value = static_cast<T>(std::round(static_cast<double>(value) * RealPrecision) / RealPrecision);
        const T lo = std::min(min_, max_), hi = std::max(min_, max_);
        return std::clamp(value, lo, hi);
    }
    T NormalizedToReal(double normalized) const override
    {
        const double real = normalized * (static_cast<double>(max_) - static_cast<double>(min_)) + min_;
        return ConstrainRealValue(static_cast<T>(real));
    }
    double RealToNormalized(T real) const override
    {
        if (max_ == min_) return 0.0;
        real = ConstrainRealValue(real);
        return (static_cast<double>(real) - static_cast<double>(min_)) /
               (static_cast<double>(max_) - static_cast<double>(min_));
    }

private:
    T min_, max_;
};

// Whole states from minimum to maximum, evenly spread over 0..1.
template <class T>
class AAX_CStateTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CStateTaperDelegate(T minValue, T maxValue) : min_(minValue), max_(maxValue) {}
    AAX_CStateTaperDelegate* Clone() const override { return new AAX_CStateTaperDelegate(*this); }
    T GetMinimumValue() const override { return min_; }
    T GetMaximumValue() const override { return max_; }
    T ConstrainRealValue(T value) const override
    {
        return std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    }
    T NormalizedToReal(double normalized) const override
    {
        // Held to the states in double: NaN and values past 0..1 have no state of their own.
        const double n = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
        const double real = n * (static_cast<double>(max_) - static_cast<double>(min_)) + min_;
        const double low = std::min<double>(min_, max_), high = std::max<double>(min_, max_);
        return ConstrainRealValue(static_cast<T>(std::clamp(std::floor(real + 0.5), low, high)));
    }
    double RealToNormalized(T real) const override
    {
        if (max_ == min_) return 0.0;
        real = ConstrainRealValue(real);
        return (static_cast<double>(real) - static_cast<double>(min_)) /
               (static_cast<double>(max_) - static_cast<double>(min_));
    }

private:
    T min_, max_;
};

// Off below one half, on from one half.
template <class T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T GetMinimumValue() const override { return T(false); }
    T GetMaximumValue() const override { return T(true); }
    T ConstrainRealValue(T value) const override { return value; }
    T NormalizedToReal(double normalized) const override { return T(normalized >= 0.5); }
    double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
};

// A number with Precision digits after the point, a blank before the unit when
// SpaceAfter is set (no unit here).
template <class T, std::int32_t Precision = 2, std::int32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ValueToString(T value, AAX_CString* valueString) const override
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f%s", static_cast<int>(Precision), static_cast<double>(value),
                      SpaceAfter ? " " : "");
        valueString->Set(text);
        return true;
    }
    bool ValueToString(T value, std::int32_t maxNumChars, AAX_CString* valueString) const override
    {
        ValueToString(value, valueString);
        if (maxNumChars >= 0 && valueString->Length() > static_cast<std::size_t>(maxNumChars))
            valueString->Set(valueString->StdString().substr(0, static_cast<std::size_t>(maxNumChars)));
        return true;
    }
    bool StringToValue(const AAX_CString& valueString, T* value) const override
    {
        char* end = nullptr;
        double v = std::strtod(valueString.Get(), &end);
        // "nan", "inf" and numbers past what T holds are no value of it.
        if (end == valueString.Get() || !std::isfinite(v)) return false;
        if constexpr (std::is_integral_v<T>)
        {
            v = std::trunc(v);
            if (v < static_cast<double>(std::numeric_limits<T>::min()) ||
                v > static_cast<double>(std::numeric_limits<T>::max()))
                return false;
        }
        else if (std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max()))
            return false;
        *value = static_cast<T>(v);
        return true;
    }
};

template <class T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText)
        : false_(falseText), true_(trueText)
    {
    }
    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ValueToString(T value, AAX_CString* valueString) const override
    {
        *valueString = value ? true_ : false_;
        return true;
    }
    bool ValueToString(T value, std::int32_t, AAX_CString* valueString) const override
    {
        return ValueToString(value, valueString);
    }
    bool StringToValue(const AAX_CString& valueString, T* value) const override
    {
        if (valueString == true_)
            *value = T(true);
        else if (valueString == false_)
            *value = T(false);
        else
            return false;
        return true;
    }

private:
    AAX_CString false_, true_;
};
