/*
 * Connects the ports of a control with engine parameters and moves values both ways.
 * connectParameterPort checks the kind, registers the port with the interface and pulls in the
 * current value. An edit goes through setAndSendParameterValue, which bends it by the parameter's
 * curve, passes it to the interface and has the info line show it. Values from both directions end
 * in setParameterValue, which stores them, notifies watchers, queues waiting port work and
 * redraws. Value texts come from the port's converter or from the interface, with small provider
 * classes giving converters access to parameter records.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_View/control/AM_PanelNames.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_ValueToString.h"

namespace
{
// Compares the full kind, not just kindLow(). A port without a definition or without a type list
// accepts nothing, so it can never be connected.
bool acceptsKind(const AM_ParameterPort& port, std::uint32_t kind)
{
    if (!port.definition || !port.definition->types) return false;
    for (std::int32_t i = 0; i < port.definition->numTypes; ++i)
        if (static_cast<std::uint32_t>(port.definition->types[i]) == kind) return true;
    return false;
}

// Set in the second flags word of parameters whose value has no text of its own.
constexpr std::uint32_t kParam2_NoValueText = 0x800;

// Kinds whose value the port keeps itself; the others are read from the engine or are
// data blocks the port only points at.
bool storesValue(std::uint32_t kindLow)
{
    return kindLow == kParamKind_Int || kindLow == kParamKind_Float || kindLow == kParamKind_XYAxis ||
           kindLow == kParamKind_ParamRef;
}

// A port's converter reads parameter records through the editor's interface.
class InterfaceProvider final : public AM_ValueToString::ParameterProvider
{
public:
    explicit InterfaceProvider(AM_View_Interface& vi) : vi(vi) {}
    std::optional<AM_ValueToString::ParamRecord> parameterRecord(std::int32_t id) const override
    {
        const AM_ParamInfo* info = vi.getParamInfo(id, false);
        if (!info) return std::nullopt;
        return recordOf(*info);
    }
    std::optional<std::string> moduleShortName(std::int32_t moduleIndex) const override
    {
        const AM_ModuleTableEntry* m = vi.getModuleInfo(moduleIndex);
        if (!m) return std::nullopt;
        // The name sits in a fixed array that may be filled to its last byte, so the length is
        // bounded by the array and not left to a terminator.
        return std::string(m->shortName, strnlen(m->shortName, sizeof m->shortName));
    }
    AM_ValueToString::ValueString valueString(std::int32_t id, const AM_ValueToString::ParamValue& value,
                                              std::uint32_t flags) const override
    {
        AM_View_Interface::ValueString out;
        vi.getParameterDisplayForValue(out, id, AM_ValueToString::paramValueToFloat(value),
                                       static_cast<std::int32_t>(flags));
        return out;
    }
    // The record carries kindLow() and not the full kind that acceptsKind compares.
    static AM_ValueToString::ParamRecord recordOf(const AM_ParamInfo& info)
    {
        AM_ValueToString::ParamRecord r;
        r.id = info.ParamID;
        r.kind = static_cast<std::int32_t>(info.kindLow());
        r.unitType = info.unitType;
        r.minValue = info.minValue;
        r.maxValue = info.maxValue;
        r.moduleIndex = info.ownerIndex;
        r.longName = info.longName;
        return r;
    }

private:
    // Only a reference is kept, so a provider must not outlive the interface. The methods below
    // make one on the stack for each call.
    AM_View_Interface& vi;
};

// The step names a list control shows: each step's whole display text, its unit included
// ("-12 st"), so a list of numbers reads as what they are.
class ShownTextProvider final : public AM_ValueToString::ParameterProvider
{
public:
    explicit ShownTextProvider(const AM_ValueToString::ParameterProvider& inner) : inner(inner) {}
    std::optional<AM_ValueToString::ParamRecord> parameterRecord(std::int32_t id) const override
    {
        return inner.parameterRecord(id);
    }
    std::optional<std::string> moduleShortName(std::int32_t moduleIndex) const override
    {
        return inner.moduleShortName(moduleIndex);
    }
    AM_ValueToString::ValueString valueString(std::int32_t id, const AM_ValueToString::ParamValue& value,
                                              std::uint32_t flags) const override
    {
        // The inner provider's answer is put together into one finished text, which then serves as
        // the step's name. Records and module names pass through unchanged.
        return AM_ValueToString::ValueString(
            AM_ValueToString::formatValueString(inner.valueString(id, value, flags)), "",
            AM_ValueToString::kTemplate);
    }

private:
    const AM_ValueToString::ParameterProvider& inner;
};

} // namespace

std::string AM_ViewControl::converterValueText(const char* converterName, const AM_ParamInfo& parameter,
                                               float value, bool truncate, std::uint32_t flags) const
{
    // An unknown converter name falls back to this plain converter, so text still comes out as
    // long as there is an interface. It is shared by all calls and never changed.
    static const AM_ValueToString::Converter plain;
    const AM_ValueToString::Converter* converter = viewMan ? viewMan->findConverter(converterName) : nullptr;
    return converterValueText(converter ? *converter : plain, parameter, value, truncate, flags);
}

std::string AM_ViewControl::converterValueText(const AM_ValueToString::Converter& converter,
                                               const AM_ParamInfo& parameter, float value, bool truncate,
                                               std::uint32_t flags) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return {};
    const std::uint32_t kindLow = parameter.kindLow();
    // Converters take the value as a raw 32-bit cell: integer bits for Int and ParamRef, float
    // bits for the rest. The bits of 3.0f read as an integer would be 1077936128, hence the
    // conversion below. There 2.7 becomes 2 with truncate and 3 without, and -2.5 becomes -2
    // either way.
    std::uint32_t cell = std::bit_cast<std::uint32_t>(value);
    if (kindLow == kParamKind_Int || kindLow == kParamKind_ParamRef)
        cell = std::bit_cast<std::uint32_t>(
            static_cast<std::int32_t>(truncate ? std::trunc(value) : std::floor(value + 0.5f)));
    const InterfaceProvider provider(*vi);
    const AM_ValueToString::ParamRecord record = InterfaceProvider::recordOf(parameter);
    AM_ValueToString::ValueString text;
    AM_ValueToString::Converter::toText(converter, text, provider, &record, cell, flags);
    return AM_ValueToString::formatValueString(text);
}

// Takes a value into the control without passing it on to the interface, so values that arrive
// from there are not sent back. For the stored kinds the pointer must lead to a float. The result
// is 0 in every case.
std::int32_t AM_ViewControl::setParameterValue(std::int32_t port, const void* value)
{
    AM_ParameterPort* p = getPort(port);
    if (!p || !value) return 0;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* info = vi && p->parameter >= 0 ? vi->getParamInfo(p->parameter, false) : nullptr;
    // A data block may be shorter than a float and an engine output is read when asked,
    // so only the stored kinds are copied; a port without a parameter keeps what it is
    // given, which is how a control holds a value of its own.
    if (!info || storesValue(info->kindLow())) p->value = *static_cast<const float*>(value);
    // Watchers get the caller's own pointer, which may lead to a local variable as in
    // setAndSendParameterValue, so it must be read during the call and not kept. Without a
    // definition the port's own number is sent in place of the definition's.
    if (p->watchers > 0)
        notifyAllControls(
            kMsg_PortChanged,
            static_cast<std::int32_t>(p->definition ? p->definition->number : static_cast<std::uint32_t>(p->port)),
            const_cast<void*>(value));
    // Work waiting for this port runs on the editor thread, whichever thread set it.
    if (viewMan && getPortExecs(port)) viewMan->addParameterPortExec(*p);
    invalidate();
    return 0;
}

void AM_ViewControl::showParameterValue(std::int32_t port, const void* value)
{
    AM_ParameterPort* p = getPort(port);
    // While a preset is being taken over, the values arriving are not the user's edits.
    if (!p || !value || p->parameter < 0 || !viewMan || viewMan->isPluginNotificationPending()) return;
    AM_View_Interface* vi = viewMan->getViewInterface();
    const AM_ParamInfo* info = vi ? vi->getParamInfo(p->parameter, false) : nullptr;
    AM_InfoLine* line = viewMan->getInfoLine(0);
    if (!info || !line) return;
    // A setting kept from the player (the on-screen keyboard's note and velocity) is named
    // only where the panel names its control.
    if ((info->flags & kParam_Hidden) && AM_PanelNames::captionOf(*this).name.empty()) return;
    // Bit 0 of the modifiers held at mouse down asks for the alternative wording. It goes to the
    // converter and to the interface alike; the other modifiers have no effect on the text.
    const std::int32_t alternative = static_cast<std::int32_t>(getMouseDownModifiers() & 1u);
    const std::uint32_t kindLow = info->kindLow();
    std::string valueText;
    if (p->converter)
        valueText = converterValueText(*p->converter, *info, *static_cast<const float*>(value), false,
                                       static_cast<std::uint32_t>(alternative));
    else if (kindLow != kParamKind_Complex && !(info->flags2 & kParam2_NoValueText))
    {
        AM_View_Interface::ValueString text;
        vi->getParameterDisplay(text, p->parameter, alternative);
        valueText = AM_ValueToString::formatValueString(text);
    }
    else
        return;
    // A destination goes by the name the panel shows it under, as its target box reads it.
    if (kindLow == kParamKind_ParamRef && *static_cast<const float*>(value) >= 0.0f)
        if (const AM_PanelNames::Caption caption = AM_PanelNames::captionOfParameter(
                *viewMan, static_cast<std::int32_t>(std::lround(*static_cast<const float*>(value))));
            !caption.empty())
            valueText = caption.joined();
    // Every early return lies above this point, so a value that is not shown leaves the previous
    // contents of the line whole.
    line->owner = this;
    line->parameter = info;
    line->module = info->ownerIndex;
    line->setNameText(info->longName);
    std::string scaled;
    if (info->numDisplayVariants > 0)
    {
        AM_View_Interface::ValueString text;
        vi->getParameterDisplayEx(text, p->parameter, info->displayVariants[0], alternative);
        scaled = AM_ValueToString::formatValueString(text);
    }
    // Suppose the value reads "64" and its first display variant "50 %": form 1 shows both, form 2
    // only "50 %", and any other form only "64". A parameter without variants shows "64" in every
    // form.
    const std::int32_t form = viewMan->getParameterValuesPreference();
    if (form == 1 && !scaled.empty())
        line->setValueAndSecondaryText(valueText.c_str(), scaled.c_str());
    else if (form == 2 && !scaled.empty())
        line->setValueText(scaled.c_str());
    else
        line->setValueText(valueText.c_str());
    viewMan->showInfoLine(0);
}

std::vector<AM_Name32> AM_ViewControl::listParameterValueStrings(const AM_ParamInfo& parameter) const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return {};
    // This has to be a named local: ShownTextProvider keeps only a reference to it, and it is used
    // until the list is finished.
    const InterfaceProvider provider(*vi);
    return AM_ValueToString::listValueStrings(ShownTextProvider(provider),
                                              InterfaceProvider::recordOf(parameter));
}

// Moves the ports of this control and of everything below it to the parameters of the same short
// name in another module. The first child is called with siblings set and walks its later siblings
// with it cleared, so with children A, B and C the call on A reaches B and C once each.
void AM_ViewControl::reassignModule(std::int32_t module, bool siblings)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ModuleTableEntry* target = vi ? vi->getModuleInfo(module) : nullptr;
    if (target)
    {
        const std::string moduleName(target->shortName, strnlen(target->shortName, sizeof target->shortName));
        for (std::int32_t i = 0; i < numPorts; ++i)
        {
            const AM_ParamInfo* current = getParamInfo(i);
            if (!current) continue;
            const AM_ParamInfo* found = vi->findParameter(moduleName.c_str(), current->shortName);
            // A parameter that the new module lacks leaves its port connected to the old one, so a
            // control can end up split between two modules.
            if (!found) continue;
            AM_STD::logPrintf("%s port %d reassigned to %s:%s", getName(), i, moduleName.c_str(),
                              found->longName);
            // Connecting a new parameter does not release the old one, so that is done first. If
            // the new connection then fails, the port stays empty.
            connectParameterPort(i, nullptr);
            connectParameterPort(i, found);
        }
        portsReassigned(*target);
    }
    if (AM_ViewControl* child = firstChildControl()) child->reassignModule(module, true);
    if (siblings)
        for (AM_ViewControl* next = nextControl(); next; next = next->nextControl())
            next->reassignModule(module, false);
}

// Looks at this control's own ports only, not at its children. Results are appended to the list,
// and a parameter that sits on two ports appears twice.
void AM_ViewControl::collectLearnableParameters(std::vector<const AM_ParamInfo*>& list)
{
    for (std::int32_t i = 0; i < numPorts; ++i)
    {
        const AM_ParamInfo* info = getParamInfo(i);
        if (!info) continue;
        const std::uint32_t kindLow = info->kindLow();
        if (kindLow == kParamKind_Meter || kindLow == kParamKind_Complex || kindLow == kParamKind_ParamRef) continue;
        if (info->flags & (kParam_DisplayOnly | kParam_Hidden | kParam_NoMidiLearn)) continue;
        if (info->minValue == info->maxValue) continue;
        list.push_back(info);
    }
}

bool AM_ViewControl::hasLearnableParameters()
{
    std::vector<const AM_ParamInfo*> list;
    collectLearnableParameters(list);
    if (list.empty()) AM_STD::logPrintf("weird control has no learnable params connected?");
    return !list.empty();
}

AM_ParameterPort* AM_ViewControl::findPort(const char* name)
{
    if (!name) return nullptr;
    // Names live in the port definitions, so a port without one cannot be found, and the first
    // match wins. The result points into the control's own port list and is not valid after that
    // list has been resized.
    for (AM_ParameterPort& p : ports)
        if (p.definition && std::strcmp(p.definition->name, name) == 0) return &p;
    return nullptr;
}

const AM_ParamInfo* AM_ViewControl::getParamInfo(std::int32_t port)
{
    AM_ParameterPort* p = getPort(port);
    // Only a port number that does not exist is logged, with a stack trace. An unconnected port or
    // a missing interface gives null silently, and callers must expect it.
    if (!p)
    {
        AM_STD::logPrintf("AM_ViewControl::getParamInfo( %d ) exceeds port in %s", port, getName());
        printStackTrace();
        return nullptr;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi && p->parameter >= 0 ? vi->getParamInfo(p->parameter, false) : nullptr;
}

// A null parameter disconnects the port, which succeeds even when nothing was connected. Otherwise
// the new id is stored only after the kind test and the registration have passed, so a failed
// attempt leaves the previous id in place.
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
        AM_STD::logPrintf("trying to connect wrong parameter type! %s %d %s", getName(), port,
                          parameter->longName);
        return false;
    }
    // The interface receives the port in the call below, so its owner is filled in beforehand.
    p->owner = this;
    const std::uint32_t kindLow = parameter->kindLow();
    // Meters are not registered, because getValue fetches them on request. For every other kind a
    // missing interface counts as a failed connection.
    if (kindLow != kParamKind_Meter && (!vi || !vi->connect(p, parameter->ParamID, true)))
    {
        AM_STD::logPrintf("Error: AM_ViewControl::connectParameterPort failed to connect the parameter, will simply "
                          "return. param: %s",
                          parameter->longName);
        return false;
    }
    p->parameter = parameter->ParamID;
    // The control's name label shows what its lowest connected port controls.
    bool lowest = true;
    // With port 1 connected, connecting port 2 leaves the label alone, while connecting port 0
    // later renames it.
    for (std::int32_t below = 0; below < port && lowest; ++below)
        if (const AM_ParameterPort* other = getPort(below); other && other->parameter >= 0) lowest = false;
    if (lowest)
        setLinkedLabelText(
            std::string(parameter->longName, strnlen(parameter->longName, sizeof parameter->longName))
                .c_str());
    // The current value is pulled in at once, so the control does not show an old one until the
    // next change. Meters are left to getValue, and parameters of kind kParamKind_DataBlock get no
    // first value here.
    if (vi && kindLow != kParamKind_Meter && parameter->kind != kParamKind_DataBlock)
    {
        if (kindLow == kParamKind_Complex)
        {
            // A complex parameter whose block is not available yet leaves the port connected but
            // without a first notification.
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
    // A meter is fetched anew on each call and overwrites the stored value; other kinds return
    // what setParameterValue left. A record comes back only when there is a view manager, so
    // viewMan needs no test of its own here.
    if (const AM_ParamInfo* info = getParamInfo(port); info && info->kindLow() == kParamKind_Meter)
        if (AM_View_Interface* vi = viewMan->getViewInterface())
            p->value = vi->fetchParameterValue(p->parameter, false);
    return p->value;
}

void* AM_ViewControl::getPortComplexData(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    // The port is tested before getParamInfo is asked, so a wrong port number gives null here
    // without a log entry and stack trace.
    const AM_ParamInfo* info = p ? getParamInfo(port) : nullptr;
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!info || !vi || info->kindLow() != kParamKind_Complex) return nullptr;
    return vi->getParameterValueComplex(p->parameter, false);
}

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
    // An unconnected port reports a range of 0 to 1 through getMinValue and this method, so a
    // caller can still scale by it. A port that does not exist gives 0 for both ends.
    return info ? info->maxValue : 1.0f;
}

float AM_ViewControl::applyParameterCurve(std::int32_t port, std::int32_t direction, float x)
{
    const AM_ParameterPort* p = getPort(port);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* info = p && vi && p->parameter >= 0 ? vi->getParamInfo(p->parameter, false) : nullptr;
    // Without a parameter there is no curve, range or rounding, and the value comes back as it was
    // given.
    if (!info) return x;
    return mapThroughParameterCurve(*info, direction, x);
}

float mapThroughParameterCurve(const AM_ParamInfo& info, std::int32_t direction, float x)
{
    const float minimum = info.minValue;
    const float maximum = info.maxValue;
    float result = minimum;
    // Equal ends would divide by zero below; the result then stays at the minimum.
    if (maximum != minimum)
    {
        const float s = info.curvation;
        const float k = std::fabs(s);
        const float coefficient = direction == 0 ? k : 1.0f - k;
        // A coefficient of 0 makes e infinite: the curve then snaps to its ends, and the
        // division below must not run on infinities.
        const float e = coefficient != 0.0f ? 1.0f - 1.0f / coefficient : -INFINITY;
        // A value outside the range is moved to the nearer end before it is bent.
        float d = std::clamp((x - minimum) / (maximum - minimum), 0.0f, 1.0f);
        // Leaves 0 and 1 in place and moves 0.5 to the coefficient itself, so 0.5 gives a straight
        // line (e is -1). With a coefficient of 1 the divisor becomes 0 at f = 0, which the last
        // test catches.
        auto bend = [e](float f)
        {
            if (std::isinf(e)) return f >= 1.0f ? 1.0f : 0.0f;
            const float divisor = e * (f - 1.0f) + f;
            return divisor != 0.0f ? f / divisor : 0.0f;
        };
        // A curvation of 0 or more bends the whole range in one piece. A negative one bends each
        // half outward from the middle, which stays fixed: with -0.25 in direction 0, a position
        // of 0.75 becomes 0.625 and 0.25 becomes 0.375.
        if (s >= 0.0f)
            d = bend(d);
        else if (d > 0.5f)
            d = bend(2.0f * d - 1.0f) * 0.5f + 0.5f;
        else
            d = (1.0f - bend(1.0f - 2.0f * d)) * 0.5f;
        result = minimum + d * (maximum - minimum);
    }
    const std::uint32_t kindLow = info.kindLow();
    // Halves go up, so 2.5 becomes 3 and -2.5 becomes -2.
    if (kindLow == kParamKind_Int || kindLow == kParamKind_ParamRef) result = std::floor(result + 0.5f);
    // The result is rounded to two decimals by its size and then given its sign back, so 0.126 and
    // -0.126 become 0.13 and -0.13. Steps finer than a hundredth are lost here.
    const float hundredths = std::round(std::fabs(result) * 100.0f) * 0.01f;
    return std::copysign(hundredths, result);
}

void AM_ViewControl::sendParameterValue(std::int32_t port, const void* value)
{
    AM_ParameterPort* p = getPort(port);
    if (!p || !value || p->parameter < 0) return;
    if (AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr)
        vi->view_setParameter(p->parameter, value);
    // This has to follow the write: for a port without a converter the text is asked for by
    // parameter id alone, so it describes the value the interface holds at that moment.
    showParameterValue(port, value);
}

void AM_ViewControl::setAndSendParameterValue(std::int32_t port, const void* value)
{
    // For a port without a parameter this is the whole job, as the control just keeps the value. A
    // connected port is set a second time below, so its watchers are notified twice for one edit.
    setParameterValue(port, value);
    AM_ParameterPort* p = getPort(port);
    if (!p || !value || p->parameter < 0) return;
    const AM_ParamInfo* info = getParamInfo(port);
    // A complex value is a data block, and the curve below would read its first bytes as a float,
    // so it is sent as it is.
    if (info && info->kindLow() == kParamKind_Complex)
    {
        sendParameterValue(port, value);
        setParameterValue(port, value);
        return;
    }
    const float mapped = applyParameterCurve(port, 0, *static_cast<const float*>(value));
    sendParameterValue(port, &mapped);
    // The control takes over what was sent, not what was entered. For an Int parameter from 0 to
    // 10 with curvation 0.5, an entry of 3.6 is sent and stored as 4.
    setParameterValue(port, &mapped);
}

void AM_ViewControl::addPortExec(std::int32_t port, const PortExec& exec)
{
    if (!getPort(port)) return;
    // The table is sized on first use, so it can be shorter than the port list. The methods below
    // therefore check against its own size.
    if (portExecs.size() < ports.size()) portExecs.resize(ports.size());
    portExecs[static_cast<std::size_t>(port)].push_back(exec);
}

void AM_ViewControl::removePortExec(std::int32_t port, const void* owner)
{
    if (port < 0 || static_cast<std::size_t>(port) >= portExecs.size()) return;
    auto& list = portExecs[static_cast<std::size_t>(port)];
    // One call removes just the first entry of this owner, so an owner that was added twice to a
    // port has to be removed twice.
    const auto found = std::find_if(list.begin(), list.end(), [owner](const PortExec& e) { return e.owner == owner; });
    if (found != list.end()) list.erase(found);
}

const std::vector<AM_ViewControl::PortExec>* AM_ViewControl::getPortExecs(std::int32_t port) const
{
    if (port < 0 || static_cast<std::size_t>(port) >= portExecs.size()) return nullptr;
    const auto& list = portExecs[static_cast<std::size_t>(port)];
    // A list that has been emptied counts as none, which lets setParameterValue use the result as
    // a plain yes or no. The pointer is good only until entries are next added or removed.
    return list.empty() ? nullptr : &list;
}
