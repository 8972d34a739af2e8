#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_CString.h"
#include "sdk/aax/AAX_Delegates.h"

// The host's side of parameter automation: a plug-in that changes a value itself asks
// the host to set it; the host then calls the effect's UpdateParameterNormalizedValue.
class AAX_IAutomationDelegate
{
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID identifier, double normalizedValue) = 0;
    // The user took hold of a parameter in the editor (touch) and let it go (release), so
    // the host writes the values in between as one automation pass. Hosts that do not
    // follow gestures accept both.
    virtual AAX_Result PostTouchRequest(AAX_CParamID) { return AAX_SUCCESS; }
    virtual AAX_Result PostReleaseRequest(AAX_CParamID) { return AAX_SUCCESS; }
};

// One parameter of the effect's list, whatever its value type.
class AAX_IParameter
{
public:
    virtual ~AAX_IParameter() = default;
    virtual const AAX_CString& Identifier() const = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual bool Automatable() const = 0;
    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) = 0;

    virtual double GetNormalizedValue() const = 0;
    // Takes the host's value without asking the host again.
    virtual void UpdateNormalizedValue(double normalizedValue) = 0;
    // Asks the host to set the value (directly when there is no host).
    virtual void SetNormalizedValue(double normalizedValue) = 0;

    virtual bool GetValueAsBool(bool* value) const = 0;
    virtual bool GetValueAsInt32(std::int32_t* value) const = 0;
    virtual bool GetValueAsFloat(float* value) const = 0;
    virtual bool SetValueWithBool(bool value) = 0;
    virtual bool SetValueWithInt32(std::int32_t value) = 0;
    virtual bool SetValueWithFloat(float value) = 0;

    virtual bool GetValueString(std::int32_t maxNumChars, AAX_CString* valueString) const = 0;
    virtual bool GetNormalizedValueString(double normalizedValue, std::int32_t maxNumChars,
                                          AAX_CString* valueString) const = 0;

    // Step counts of 0 are refused: the parameter keeps the count it had.
    virtual void SetNumberOfSteps(std::uint32_t steps) = 0;
    virtual std::uint32_t GetNumberOfSteps() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    virtual AAX_EParameterType GetType() const = 0;
};

template <class T>
class AAX_CParameter : public AAX_IParameter
{
public:
    static constexpr std::uint32_t kInitialSteps = 128;

    AAX_CParameter(AAX_CParamID identifier, const AAX_CString& name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                   bool automatable)
        : identifier_(identifier), name_(name), taper_(taper.Clone()), display_(display.Clone()),
          automatable_(automatable), default_(taper_->ConstrainRealValue(defaultValue)),
          normalized_(taper_->RealToNormalized(default_))
    {
        if constexpr (std::is_same_v<T, bool>) steps_ = 2;
    }

    const AAX_CString& Identifier() const override { return identifier_; }
    const AAX_CString& Name() const override { return name_; }
    bool Automatable() const override { return automatable_; }
    void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override { automation_ = delegate; }

    double GetNormalizedValue() const override { return normalized_; }
    // Held to 0..1, NaN at 0.
    void UpdateNormalizedValue(double normalizedValue) override
    {
        normalized_ = std::isnan(normalizedValue) ? 0.0 : std::clamp(normalizedValue, 0.0, 1.0);
    }
    void SetNormalizedValue(double normalizedValue) override
    {
        normalizedValue = std::isnan(normalizedValue) ? 0.0 : std::clamp(normalizedValue, 0.0, 1.0);
        if (automation_)
            automation_->PostSetValueRequest(identifier_.Get(), normalizedValue);
        else
            normalized_ = normalizedValue;
    }

    T GetValue() const { return taper_->NormalizedToReal(normalized_); }
    T GetDefaultValue() const { return default_; }
    const AAX_ITaperDelegate<T>& Taper() const { return *taper_; }
    const AAX_IDisplayDelegate<T>& Display() const { return *display_; }

    bool GetValueAsBool(bool* value) const override
    {
        if constexpr (!std::is_same_v<T, bool>) return false;
        *value = static_cast<bool>(GetValue());
        return true;
    }
    bool GetValueAsInt32(std::int32_t* value) const override
    {
        if constexpr (!std::is_integral_v<T>) return false;
        *value = static_cast<std::int32_t>(GetValue());
        return true;
    }
    bool GetValueAsFloat(float* value) const override
    {
        if constexpr (!std::is_floating_point_v<T>) return false;
        *value = static_cast<float>(GetValue());
        return true;
    }
    bool SetValueWithBool(bool value) override
    {
        if constexpr (!std::is_same_v<T, bool>) return false;
        SetNormalizedValue(taper_->RealToNormalized(T(value)));
        return true;
    }
    bool SetValueWithInt32(std::int32_t value) override
    {
        if constexpr (!std::is_integral_v<T> || std::is_same_v<T, bool>) return false;
        SetNormalizedValue(taper_->RealToNormalized(taper_->ConstrainRealValue(static_cast<T>(value))));
        return true;
    }
    bool SetValueWithFloat(float value) override
    {
        if constexpr (!std::is_floating_point_v<T>) return false;
        SetNormalizedValue(taper_->RealToNormalized(taper_->ConstrainRealValue(static_cast<T>(value))));
        return true;
    }

    bool GetValueString(std::int32_t maxNumChars, AAX_CString* valueString) const override
    {
        return display_->ValueToString(GetValue(), maxNumChars, valueString);
    }
    bool GetNormalizedValueString(double normalizedValue, std::int32_t maxNumChars,
                                  AAX_CString* valueString) const override
    {
        return display_->ValueToString(taper_->NormalizedToReal(normalizedValue), maxNumChars, valueString);
    }

    void SetNumberOfSteps(std::uint32_t steps) override
    {
        if (steps > 0) steps_ = steps;
    }
    std::uint32_t GetNumberOfSteps() const override { return steps_; }
    void SetType(AAX_EParameterType type) override { type_ = type; }
    AAX_EParameterType GetType() const override { return type_; }

private:
    AAX_CString identifier_, name_;
    std::unique_ptr<AAX_ITaperDelegate<T>> taper_;
    std::unique_ptr<AAX_IDisplayDelegate<T>> display_;
    bool automatable_;
    T default_;
    double normalized_;
    std::uint32_t steps_ = kInitialSteps;
    AAX_EParameterType type_ = AAX_eParameterType_Continuous;
    AAX_IAutomationDelegate* automation_ = nullptr;
};

// The effect's ordered parameter list; owns its parameters.
class AAX_CParameterManager
{
public:
    void Initialize(AAX_IAutomationDelegate* delegate) { automation_ = delegate; }
    void AddParameter(AAX_IParameter* parameter)
    {
        if (!parameter) return;
        parameter->SetAutomationDelegate(automation_);
        parameters_.emplace_back(parameter);
    }
    std::int32_t NumParameters() const { return static_cast<std::int32_t>(parameters_.size()); }
    AAX_IParameter* GetParameter(std::int32_t index) const
    {
        if (index < 0 || index >= NumParameters()) return nullptr;
        return parameters_[static_cast<std::size_t>(index)].get();
    }
    AAX_IParameter* GetParameterByID(AAX_CParamID identifier) const
    {
        if (!identifier) return nullptr;
        for (const auto& p : parameters_)
            if (p->Identifier() == identifier) return p.get();
        return nullptr;
    }
    void RemoveAllParameters() { parameters_.clear(); }

private:
    std::vector<std::unique_ptr<AAX_IParameter>> parameters_;
    AAX_IAutomationDelegate* automation_ = nullptr;
};
