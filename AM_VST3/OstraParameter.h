#pragma once

// OstraParameter: the host's view of one engine parameter, built on the stack whenever a
// normalised value has to become a plain one or back. It copies the engine's record, so
// it stays valid whatever the engine does meanwhile; it never allocates.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "sdk/vst3/controller.h"

class OstraParameter
{
public:
    static constexpr std::int32_t kPrecision = 4;
    static constexpr const char* kClassName = "Parameter";

    explicit OstraParameter(const AM_ParamInfo& record);

    const Steinberg::Vst::ParameterInfo& getInfo() const { return info; }
    Steinberg::Vst::ParameterInfo& getInfo() { return info; }
    Steinberg::Vst::UnitID getUnitID() const { return info.unitId; }
    Steinberg::Vst::ParamValue getNormalized() const { return normalized; }
    void setNormalized(Steinberg::Vst::ParamValue v) { normalized = v; }
    std::int32_t getPrecision() const { return precision; }
    void setPrecision(std::int32_t p) { precision = p; }
    bool canAutomate() const { return (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0; }
    const AM_ParamInfo& record() const { return source; }

    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalizedValue) const;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const;
    // "%.2f" of the plain value, at most 31 characters.
    void toString(Steinberg::Vst::ParamValue normalizedValue, Steinberg::Vst::String128 out) const;
    // False for an empty or blank text; otherwise true with the normalised value of the
    // number the text begins with (0 when it begins with none).
    bool fromString(const Steinberg::Vst::TChar* text, Steinberg::Vst::ParamValue& normalizedValue) const;

    // The normalised form of a plain value for any record: clamped to 0..1, 0 when the
    // range is empty.
    static double normalize(const AM_ParamInfo& record, double plain);
    // toPlain for any record without building its host view (the audio thread's
    // conversion of each host change).
    static double plainOf(const AM_ParamInfo& record, double normalizedValue);

private:
    static double plainOf(const AM_ParamInfo& record, double normalizedValue, std::int32_t stepCount);

    AM_ParamInfo source;
    Steinberg::Vst::ParameterInfo info{};
    Steinberg::Vst::ParamValue normalized = 0.0;
    std::int32_t precision = kPrecision;
};
