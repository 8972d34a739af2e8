/*
 * Applies skin text to a control. setProperty routes colours and graphics into numbered slots by
 * looking their names up in the view manager, and hands other names to the property records.
 * connectParameter resolves a port name and a module and parameter name, then leaves the actual
 * connection to connectParameterPort.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Graphic.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
std::string typeNameOf(const AM_ViewControl& control)
{
    const AM_ControlTypeEntry* type = control.getTypeName();
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    return type ? std::string(type->typeName, strnlen(type->typeName, sizeof type->typeName)) : "[unknown]";
}

bool isNone(const char* value) { return value && std::strcmp(value, "none") == 0; }
} // namespace

void AM_ViewControl::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (!name) return;
    if (std::strcmp(name, "colours") == 0)
    {
        if (id < 0 || id >= numColours)
        {
            AM_STD::logFormatted("ERROR: control {}:'{}' setProperty addresses colour with id {}, valid range [0, {}]",
                                 typeNameOf(*this), std::string(getName()), id, numColours);
            return;
        }
        // The null test on value matters: findColour answers the first colour for a null name, but
        // here null must empty the slot, as "none" does. An unknown name empties it too.
        colours[static_cast<std::size_t>(id)] = isNone(value) || !viewMan || !value ? nullptr : viewMan->findColour(value);
        return;
    }
    if (std::strcmp(name, "graphics") == 0)
    {
        if (id < 0 || id >= numGraphicSlots)
        {
            AM_STD::logFormatted("ERROR: control {}:'{}' setProperty addresses graphic with id {}, valid range [0, {}]",
                                 typeNameOf(*this), std::string(getName()), id, numGraphicSlots);
            return;
        }
        AM_Graphic* graphic = isNone(value) || !viewMan || !value ? nullptr : viewMan->findGraphic(value);
        graphics[static_cast<std::size_t>(id)] = graphic;
        if (graphic) graphic->addUser(reinterpret_cast<std::intptr_t>(this));
        return;
    }
    // The value is stored before the prototype is looked up, so the text is kept even when no such
    // control exists.
    Property_string(this, name, value);
    // Only edit mode resolves the prototype. When a control is found, setPrototype takes over and
    // propertyChanged is not called; a short or unknown name still reaches propertyChanged.
    if (isEditMode() && std::strcmp(name, "prototype") == 0 && value)
    {
        const std::size_t length = std::strlen(value);
        if (length < 3)
            AM_STD::logFormatted("ERROR: Control '{}' Property '{}' has of size {}", std::string(getName()),
                                 std::string(name), length);
        else if (auto* model = dynamic_cast<AM_ViewControl*>(
                     viewMan ? findGuiObjectByName(viewMan->getRootControl(), value) : nullptr))
        {
            setPrototype(model);
            return;
        }
    }
    propertyChanged(name);
}

void AM_ViewControl::connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                      const char* converterName)
{
    AM_ParameterPort* port = numPorts > 0 ? findPort(portName) : nullptr;
    if (!port)
    {
        std::printf("AM_ViewControl::connectParameter wrong port!\n");
        return;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    const AM_ParamInfo* parameter = vi && moduleName && parameterName ? vi->findParameter(moduleName, parameterName) : nullptr;
    if (!parameter)
    {
        std::printf("AM_ViewControl::connectParameter no target -> '%s' '%s'!!!\n", moduleName ? moduleName : "",
                    parameterName ? parameterName : "");
        return;
    }
    // Set before connecting, because connectParameterPort may push the first value straight away.
    // A null name clears an earlier converter.
    port->converter = converterName && viewMan ? viewMan->findConverter(converterName) : nullptr;
    // The port's distance from the start of ports is its index: the third record gives 2.
    connectParameterPort(static_cast<std::int32_t>(port - ports.data()), parameter);
}
