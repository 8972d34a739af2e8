/*
 * Links a control's ports to plug-in parameters and carries values both ways. connectParameterPort
 * checks the kind, registers the port with the view interface and pushes the current value into
 * setParameterValue; edits go back through sendParameterValue or setAndSendParameterValue. A
 * port's parameter number ties it together: while it is negative, nothing is sent and no parameter
 * info is found. Port callbacks sit in portExecs, a separate table indexed like ports.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Compares the complete kind, not just its low part. A port without a definition or a type list
// accepts nothing.
bool acceptsKind(const AM_ParameterPort& port, std::uint32_t kind)
{
    if (!port.definition || !port.definition->types) return false;
    for (std::int32_t i = 0; i < port.definition->numTypes; ++i)
        if (static_cast<std::uint32_t>(port.definition->types[i]) == kind) return true;
    return false;
}

} // namespace

// Exact, case-sensitive match; the first port with the name wins. The result points into ports,
// which connectParameter relies on to work out the index.
AM_ParameterPort* AM_ViewControl::findPort(const char* name)
{
    if (!name) return nullptr;
    for (AM_ParameterPort& p : ports)
        if (p.definition && std::strcmp(p.definition->name, name) == 0) return &p;
    return nullptr;
}

// Null has several meanings here: a bad port, no interface, or a port that is not connected. Only
// the bad port is logged.
const AM_ParamInfo* AM_ViewControl::getParamInfo(std::int32_t port)
{
    AM_ParameterPort* p = getPort(port);
    if (!p)
    {
        AM_STD::logPrintf("AM_ViewControl::getParamInfo( %d ) exceeds port in %s", port, getName());
        printStackTrace();
        return nullptr;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi && p->parameter >= 0 ? vi->getParamInfo(p->parameter, false) : nullptr;
}

// A null parameter disconnects the port and succeeds even if nothing was connected. On a refused
// kind or a failed connect, the port keeps its previous parameter number.
bool AM_ViewControl::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    AM_ParameterPort* p = getPort(port);
    if (!p) return false;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!parameter)
    {
        if (vi && p->parameter >= 0) vi->connect(p, p->parameter, false);
        p->parameter = -1;
        return true;
    }
    if (!acceptsKind(*p, parameter->kind))
    {
        std::printf("trying to connect wrong parameter type! %s %d %s\n", getName(), port, parameter->longName);
        return false;
    }
    // Set before connect, because the interface's table points at this record and finds the
    // control through it.
    p->owner = this;
    const std::uint32_t kindLow = parameter->kindLow();
    // Meters are not registered with the interface, so they connect even without one; getValue
    // polls them instead.
    if (kindLow != kParamKind_Meter && (!vi || !vi->connect(p, parameter->ParamID, true)))
    {
        AM_STD::logPrintf("Error: AM_ViewControl::connectParameterPort failed to connect the parameter, will simply "
                          "return. param: %s",
                          parameter->longName);
        return false;
    }
    // Stored before the first value is pushed, so that a setParameterValue override can already
    // ask for this parameter's info and range.
    p->parameter = parameter->ParamID;
    // Brings the control up to date at once. Meters and data blocks get no initial value; complex
    // parameters pass a pointer to their data, the others a pointer to a float.
    if (vi && kindLow != kParamKind_Meter && parameter->kind != kParamKind_DataBlock)
    {
        if (kindLow == kParamKind_Complex)
        {
            if (const void* block = vi->getParameterValueComplex(parameter->ParamID, false))
                setParameterValue(port, block);
        }
        else
        {
            const float value = vi->fetchParameterValue(parameter->ParamID, false);
            setParameterValue(port, &value);
        }
    }
    return true;
}

float AM_ViewControl::getValue(std::int32_t port)
{
    AM_ParameterPort* p = getPort(port);
    if (!p)
    {
        AM_STD::logPrintf("AM_ViewControl::getValue( %d ) exceeds port in %s", port, getName());
        printStackTrace();
        return 0.0f;
    }
    // Meters are read afresh on each call, other kinds answer the value stored in the port.
    // viewMan needs no check here, since getParamInfo answers null without it.
    if (const AM_ParamInfo* info = getParamInfo(port); info && info->kindLow() == kParamKind_Meter)
        if (AM_View_Interface* vi = viewMan->getViewInterface())
            p->value = vi->fetchParameterValue(p->parameter, false);
    return p->value;
}

// Checks the port itself first, so a bad one is logged under this name and not by getParamInfo. An
// unconnected port has the range 0 to 1, together with getMaxValue.
float AM_ViewControl::getMinValue(std::int32_t port)
{
    if (!getPort(port))
    {
        AM_STD::logPrintf("AM_ViewControl::getMinValue( %d ) exceeds port in %s", port, getName());
        printStackTrace();
        return 0.0f;
    }
    const AM_ParamInfo* info = getParamInfo(port);
    return info ? info->minValue : 0.0f;
}

float AM_ViewControl::getMaxValue(std::int32_t port)
{
    if (!getPort(port))
    {
        AM_STD::logPrintf("AM_ViewControl::getMaxValue( %d ) exceeds port in %s", port, getName());
        printStackTrace();
        return 0.0f;
    }
    const AM_ParamInfo* info = getParamInfo(port);
    return info ? info->maxValue : 1.0f;
}

// Without a connected parameter x comes back unchanged, neither clamped nor rounded.
float AM_ViewControl::applyParameterCurve(std::int32_t port, std::int32_t direction, float x)
{
    const AM_ParameterPort* p = getPort(port);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* info = p && vi && p->parameter >= 0 ? vi->getParamInfo(p->parameter, false) : nullptr;
    if (!info) return x;
    return mapThroughParameterCurve(*info, direction, x);
}

// Clamps x to the parameter's range, bends its position there and rounds the result. Direction 0
// applies the curve; any other value undoes it, apart from rounding, for a curvation strictly
// between -1 and 1. With range 0 to 1 and curvation 0.25, x = 0.5 gives e = -3 and 0.5 / 2 = 0.25;
// the other direction turns 0.25 back into 0.5. A curvation of 0.5 gives e = -1, a straight line.
float mapThroughParameterCurve(const AM_ParamInfo& info, std::int32_t direction, float x)
{
    const float minimum = info.minValue;
    const float maximum = info.maxValue;
    float result = minimum;
    // An empty range would divide by zero, so its result is simply the minimum.
    if (maximum != minimum)
    {
        const float s = info.curvation;
        const float k = std::fabs(s);
        const float coefficient = direction == 0 ? k : 1.0f - k;
        // A coefficient of 0 makes e infinite: the curve then snaps to its ends, and the
        // division below must not run on infinities.
        const float e = coefficient != 0.0f ? 1.0f - 1.0f / coefficient : -INFINITY;
        float d = std::clamp((x - minimum) / (maximum - minimum), 0.0f, 1.0f);
        auto bend = [e](float f)
        {
            if (std::isinf(e)) return f >= 1.0f ? 1.0f : 0.0f;
            const float divisor = e * (f - 1.0f) + f;
            // The divisor is 0 when e and f are both 0, as at the lower end with a coefficient of
            // 1.
            return divisor != 0.0f ? f / divisor : 0.0f;
        };
        // A negative curvation bends each half outwards from the middle, mirrored: at -0.25 a
        // position of 0.75 becomes 0.625, 0.25 becomes 0.375 and 0.5 stays.
        if (s >= 0.0f)
            d = bend(d);
        else if (d > 0.5f)
            d = bend(2.0f * d - 1.0f) * 0.5f + 0.5f;
        else
            d = (1.0f - bend(1.0f - 2.0f * d)) * 0.5f;
        result = minimum + d * (maximum - minimum);
    }
    const std::uint32_t kindLow = info.kindLow();
    if (kindLow == kParamKind_Int || kindLow == kParamKind_ParamRef) result = std::floor(result + 0.5f);
    // Rounds the magnitude and restores the sign afterwards, so both signs round alike: -0.126
    // becomes -0.13.
    const float hundredths = std::round(std::fabs(result) * 100.0f) * 0.01f;
    return std::copysign(hundredths, result);
}

void AM_ViewControl::sendParameterValue(std::int32_t port, const void* value)
{
    AM_ParameterPort* p = getPort(port);
    if (!p || !value || p->parameter < 0) return;
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
        vi->view_setParameter(p->parameter, value);
    showParameterValue(port, value);
}

// The control takes the raw value first, so an unconnected port still follows the edit. For a
// connected float the curved value is then sent and set again, leaving control and plug-in with
// the same number.
void AM_ViewControl::setAndSendParameterValue(std::int32_t port, const void* value)
{
    setParameterValue(port, value);
    AM_ParameterPort* p = getPort(port);
    if (!p || !value || p->parameter < 0) return;
    const AM_ParamInfo* info = getParamInfo(port);
    // Complex values are not floats, so they must skip the curve.
    if (info && info->kindLow() == kParamKind_Complex)
    {
        sendParameterValue(port, value);
        setParameterValue(port, value);
        return;
    }
    const float mapped = applyParameterCurve(port, 0, *static_cast<const float*>(value));
    sendParameterValue(port, &mapped);
    setParameterValue(port, &mapped);
}

// The table grows to the size of ports on first use. Adding the same owner twice keeps both
// entries.
void AM_ViewControl::addPortExec(std::int32_t port, const PortExec& exec)
{
    if (!getPort(port)) return;
    if (portExecs.size() < ports.size()) portExecs.resize(ports.size());
    portExecs[static_cast<std::size_t>(port)].push_back(exec);
}

// Drops only the first entry of that owner, so an owner added twice must be removed twice.
void AM_ViewControl::removePortExec(std::int32_t port, const void* owner)
{
    if (port < 0 || static_cast<std::size_t>(port) >= portExecs.size()) return;
    auto& list = portExecs[static_cast<std::size_t>(port)];
    const auto found = std::find_if(list.begin(), list.end(), [owner](const PortExec& e) { return e.owner == owner; });
    if (found != list.end()) list.erase(found);
}

// Answers null instead of an empty list. Don't keep the pointer across addPortExec, which may
// resize the table.
const std::vector<AM_ViewControl::PortExec>* AM_ViewControl::getPortExecs(std::int32_t port) const
{
    if (port < 0 || static_cast<std::size_t>(port) >= portExecs.size()) return nullptr;
    const auto& list = portExecs[static_cast<std::size_t>(port)];
    return list.empty() ? nullptr : &list;
}
