/*
 * Writes a control and its tree as skin text, and applies single settings from such text back to a
 * control. outputControl gives the CONTROL line with colours, graphics and parameter connections;
 * outputProperties gives prototype, listeners and declared settings; the two tree functions run
 * these over siblings and children. setProperty and connectParameter are the way back in. Both
 * directions go through the records of describeProperties, whose value pointers are read when
 * writing and written through when setting. A flag shared by the whole file switches the output to
 * the shorter style form.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/skin/AM_ViewSkinStyleMode.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Format.h"

namespace
{
std::string typeNameOf(const AM_ViewControl& control)
{
    const AM_ControlTypeEntry* type = control.getTypeName();
    // The length is bounded by the array size, so a type name that fills its array without a
    // terminator is still read correctly.
    return type ? std::string(type->typeName, strnlen(type->typeName, sizeof type->typeName)) : "[unknown]";
}

// Only the lower-case spelling counts, and null is not "none"; callers test for null themselves.
bool isNone(const char* value) { return value && std::strcmp(value, "none") == 0; }

// One flag for the whole program, changed only by the Scope constructor and destructor below.
bool styleModeFlag = false;

// An empty slot is written as "none" so that reading the text back empties it again. A
// style file only needs that where a "default" object of the slot's name would otherwise
// fill the slot.
template <class Find> bool writesEmptySlot(const char* slotName, Find find)
{
    // Outside style mode an empty slot is written regardless. In style mode a slot called "Knob"
    // is written only if find knows "defaultKnob"; a slot without a name asks for plain "default".
    if (!AM_ViewSkinStyleMode::active()) return true;
    return find((std::string("default") + (slotName ? slotName : "")).c_str()) != nullptr;
}

// The records of a control into room for as many as a class may declare; a count outside
// the room is the class's fault and is cut to it.
std::int32_t describeControl(AM_ViewControl& control, AM_View_Property* records)
{
    // `records` must have room for kMaxProperties entries. A negative count becomes 0, so the
    // callers' loops simply do not run.
    const std::int32_t n = control.describeProperties(records);
    return n < 0 ? 0 : std::min(n, iView_PropertyInterface::kMaxProperties);
}


// The scanner reads a text without digits as 0; a hand-edited skin line with a word
// where a number belongs must leave the setting as it was instead.
bool startsWithNumber(const char* text)
{
    // Skips blanks, then at most one sign and one decimal point or comma, and then wants a digit:
    // " -.5" passes, while "- 5", "abc" and an empty text do not.
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+' || *text == '-') ++text;
    if (*text == '.' || *text == ',') ++text;
    return *text >= '0' && *text <= '9';
}

// The entry of a choice list at index, null when the list has no such entry.
const char* choiceName(const AM_Name32* list, std::int32_t index)
{
    if (!list || index < 0) return nullptr;
    // The list carries no length; an entry with empty text ends it. Walking there instead of
    // indexing directly keeps a stored 5 in a list of three entries from reading beyond the end.
    for (std::int32_t i = 0; list[i].text[0]; ++i)
        if (i == index) return list[i].c_str();
    return nullptr;
}
} // namespace

bool AM_ViewSkinStyleMode::active() { return styleModeFlag; }
// The earlier state is kept and put back, so when scopes are nested the end of the inner one
// leaves style mode on for the outer one.
AM_ViewSkinStyleMode::Scope::Scope() : previous(styleModeFlag) { styleModeFlag = true; }
AM_ViewSkinStyleMode::Scope::~Scope() { styleModeFlag = previous; }

void AM_ViewControl::outputControl(std::FILE* file)
{
    // Only reported; the control is still written.
    if (isDisposing()) AM_STD::logPrintf("%s OUTPUTTING DESPITE DISPOSEFLAG!!!!", getName());
    if (!getTypeName())
    {
        // The type is what the CONTROL line starts with, so a control without one gets no lines at
        // all, only this log entry.
        AM_STD::logPrintf("# unspecified control %s", getName());
        return;
    }
    if (!file) return;
    const std::string type = typeNameOf(*this);
    std::fprintf(file, "\n\nCONTROL type='%s' name='%s'", type.c_str(), getName());
    // The position is the relative one, while width and height come straight from the bounds.
    std::fprintf(file, " bounds='%.2f %.2f %.2f %.2f'", static_cast<double>(getRelativeX()),
                 static_cast<double>(getRelativeY()), static_cast<double>(bounds.width),
                 static_cast<double>(bounds.height));
    if (AM_ViewControl* parent = parentControl()) std::fprintf(file, " parent='%s'", parent->getName());
    std::fprintf(file, " layerMask='%x'", layerMask);

    // Slots are written by index, so a filled slot keeps its id even when empty ones before it are
    // left out.
    for (std::int32_t i = 0; i < numColours; ++i)
    {
        if (AM_Colour* colour = colours[static_cast<std::size_t>(i)])
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='%s'", getName(), i,
                         colour->getName());
        else if (writesEmptySlot(getColourSlotName(i),
                                 [this](const char* n) { return viewMan ? viewMan->findColour(n) : nullptr; }))
            std::fprintf(file, "\nPROPERTY control='%s' name='colours' id='%d' value='none'", getName(), i);
    }
    for (std::int32_t i = 0; i < numGraphicSlots; ++i)
    {
        if (AM_Graphic* graphic = graphics[static_cast<std::size_t>(i)])
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", getName(), i,
                         graphic->getName());
        else if (writesEmptySlot(getGraphicSlotName(i),
                                 [this](const char* n) { return viewMan ? viewMan->findGraphic(n) : nullptr; }))
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='none'", getName(), i);
    }

    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // Parameter names come from the interface. Without it the text ends here, with the colour and
    // graphic lines already written.
    if (!vi) return;
    for (const AM_ParameterPort& port : ports)
    {
        // A negative number marks a port that is not connected.
        if (port.parameter < 0) continue;
        // The port may follow a shifted copy of its parameter (a module slot the control
        // was moved to); the text names the parameter the skin connects it to.
        const AM_ParamInfo* info = vi->getParamInfo(port.parameter - port.parameterOffset, false);
        if (!info) continue;
        const AM_ModuleTableEntry* module = vi->getModuleInfo(info->ownerIndex);
        // The precision of 32 limits how much of each short name is read, so the names need no
        // terminator within those 32 characters. An unknown module is written as an empty name.
        std::fprintf(file, "\nPARAMETER control='%s' port='%s' module='%.*s' parameter='%.*s'", getName(),
                     port.definition ? port.definition->name : "", 32, module ? module->shortName : "", 32,
                     info->shortName);
        if (port.converter) std::fprintf(file, " valuestring='%s'", port.converter->name().c_str());
    }
}

void AM_ViewControl::outputProperties(std::FILE* file)
{
    if (!file) return;
    const bool styleMode = AM_ViewSkinStyleMode::active();
    // The prototype is referred to by name alone, so one with an empty name could not be found
    // again and is logged instead of written.
    if (prototype && !styleMode)
    {
        if (prototype->getName()[0])
            std::fprintf(file, "\nPROPERTY control='%s' name='prototype' id='0' value='%s'", getName(),
                         prototype->getName());
        else
            AM_STD::logFormatted("ALERT! Control '{}' has Prototype of type {} with empty name - omitting it...",
                                 std::string(getName()), typeNameOf(*prototype));
    }
    for (std::int32_t i = 0; i < numListenerPorts; ++i)
    {
        const AM_ParameterPort* linked = getListenerPort(i);
        // A listener port that is linked to nothing, or whose link has no owning control, has no
        // name to write after listento.
        if (!linked || !linked->owner) continue;
        const AM_ViewPortDefinition* own = getListenerPortDefinition(i);
        std::fprintf(file, "\nLISTENER control='%s' port='%s' listento='%s' extport='%s'", getName(),
                     own ? own->name : "", linked->owner->getName(),
                     linked->definition ? linked->definition->name : "");
    }
    // Style output stops before the declared settings; of this function's lines it holds only the
    // listeners.
    if (styleMode) return;

    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = describeControl(*this, records);
    static const char kLine[] = "\nPROPERTY control='%s' name='%s' id='0' value=";
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_View_Property& r = records[i];
        // Settings that still hold their default are left out. The range test relies on kFloat
        // being the first and kYesNo the last of the kinds written here, so a new kind placed
        // outside them is skipped, and one placed between them without its own case would be read
        // as a bool below.
        if (!r.value || r.kind < AM_View_Property::kFloat || r.kind > AM_View_Property::kYesNo || r.holdsDefault())
            continue;
        std::fprintf(file, kLine, getName(), r.name);
        switch (r.kind)
        {
        case AM_View_Property::kFloat:
            // The step picks the precision: 0.256 is written as '0.26' with a step of 0.01, but as
            // '0.25600' with a step of 0.001, where two decimals would lose the setting.
            std::fprintf(file, r.step >= 0.01f ? "'%.2f'" : "'%.5f'",
                         static_cast<double>(*static_cast<const float*>(r.value)));
            break;
        case AM_View_Property::kInteger:
        {
            const std::int32_t v = *static_cast<const std::int32_t*>(r.value);
            // An index the list has no entry for is written as its number: reading that
            // back finds the same index instead of crashing on a missing name.
            if (const char* choice = choiceName(r.nameList, v))
                std::fprintf(file, "'%s'", choice);
            else
                std::fprintf(file, "'%d'", v);
            break;
        }
        case AM_View_Property::kText:
        {
            const std::size_t capacity = textPropertyCapacity(r);
            const auto* text = static_cast<const char*>(r.value);
            // The length is limited by the field's capacity, so an unterminated field is not
            // overrun; a capacity of 0 writes an empty text.
            std::fprintf(file, "'%.*s'", static_cast<int>(capacity ? strnlen(text, capacity) : 0), text);
            break;
        }
        default:
            std::fprintf(file, "'%s'", *static_cast<const bool*>(r.value) ? "YES" : "NO");
            break;
        }
    }
}

void AM_ViewControl::outputControlTree(std::FILE* file)
{
    // Starts at this control and goes on through its following siblings, not just its own subtree.
    for (AM_ViewControl* c = this; c; c = c->nextControl())
    {
        // Skipping a control here also skips everything below it, as the descent comes after this
        // test.
        if (!c->isMutable()) continue;
        c->outputControl(file);
        // The parent's line is written before those of its children, which name it in their parent
        // part.
        if (AM_ViewControl* child = c->firstChildControl()) child->outputControlTree(file);
    }
}

// Makes the same walk as outputControlTree, so both cover the same controls in the same order. The
// lines written here refer to controls by name, among them ones that may come later in the tree.
void AM_ViewControl::outputPropertiesTree(std::FILE* file)
{
    for (AM_ViewControl* c = this; c; c = c->nextControl())
    {
        if (!c->isMutable()) continue;
        c->outputProperties(file);
        if (AM_ViewControl* child = c->firstChildControl()) child->outputPropertiesTree(file);
    }
}

// Tries the name in a fixed order: colour slots, graphic slots, declared records, then the
// prototype in edit mode. What is not settled on the way ends in propertyChanged.
void AM_ViewControl::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (!name) return;
    if (std::strcmp(name, "colours") == 0)
    {
        // Slots count from 0: with numColours at 4, ids 0 to 3 are accepted and 4 is logged and
        // ignored.
        if (id < 0 || id >= numColours)
        {
            AM_STD::logFormatted("ERROR: control {}:'{}' setProperty addresses colour with id {}, valid range [0, {}]",
                                 typeNameOf(*this), std::string(getName()), id, numColours);
            return;
        }
        // "none", a null value or a missing view manager empties the slot.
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
        // The control's address serves as the user's key; an emptied slot registers no user.
        if (graphic) graphic->addUser(reinterpret_cast<std::intptr_t>(this));
        return;
    }
    // Null has a meaning only for the two slot kinds above. From here on the value is compared and
    // parsed, so it must be a text.
    if (!value) return;
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = describeControl(*this, records);
    for (std::int32_t i = 0; i < n; ++i)
    {
        AM_View_Property& r = records[i];
        // The search does not stop at the first match; whether later records of the same name are
        // reached depends on the kind, by break or return below.
        if (!r.value || std::strcmp(r.name, name) != 0) continue;
        switch (r.kind)
        {
        case AM_View_Property::kFloat:
            // Every number record of the name takes the value: classes that mirror one
            // setting in two fields declare it twice.
        {
            float number = 0.0f;
            // The number goes through a local, so a failed scan leaves the field untouched.
            if (startsWithNumber(value) && AM_STD::SScanf(value, "%f", &number) == 1)
                *static_cast<float*>(r.value) = number;
            break;
        }
        case AM_View_Property::kInteger:
        {
            auto* target = static_cast<std::int32_t*>(r.value);
            if (!r.nameList)
            {
                if (std::int32_t number = 0; startsWithNumber(value) && AM_STD::SScanf(value, "%d", &number) == 1)
                    *target = number;
                // Returns even if no number was read, so unlike decimal numbers and texts, an
                // integer does not reach propertyChanged.
                return;
            }
            // The value is looked up as a list entry. With a range of 0 to 3, an index of 5 or -1
            // is replaced by the record's default instead of being stored.
            const std::int32_t index = findNameIndex(r.nameList, value);
            *target = static_cast<float>(index) < r.minimum || static_cast<float>(index) > r.maximum
                          ? static_cast<std::int32_t>(r.defaultValue)
                          : index;
            return;
        }
        case AM_View_Property::kText:
        {
            const std::size_t capacity = textPropertyCapacity(r);
            if (capacity == 0)
            {
                AM_STD::logPrintf("WARNING: control '%s': text property '%s' has no capacity, left unchanged",
                                  getName(), name);
                break;
            }
            // The terminator needs one byte: with a capacity of 16, a text of 15 bytes fits and
            // one of 16 is reported as cut to 15.
            if (std::strlen(value) >= capacity)
                AM_STD::logPrintf("WARNING: control '%s': text for '%s' cut to %d bytes", getName(), name,
                                  static_cast<std::int32_t>(capacity - 1));
            AM_NameField::copy(static_cast<char*>(r.value), capacity, value);
            break;
        }
        case AM_View_Property::kYesNo:
            // Skin files have been written by hand in both cases; any other text is no.
            *static_cast<bool*>(r.value) = std::strcmp(value, "YES") == 0 || std::strcmp(value, "yes") == 0;
            return;
        default:
            break;
        }
    }
    // Reached only if no integer or yes/no record took the name. A name that is too short, unknown
    // or not that of a control sets no prototype and falls through to propertyChanged.
    if (isEditMode() && std::strcmp(name, "prototype") == 0)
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
    // Also runs after a decimal number or text was matched, so an override hears of those changes
    // as well as of names no record has.
    propertyChanged(name);
}

void AM_ViewControl::connectParameter(const char* portName, const char* moduleName, const char* parameterName,
                                      const char* converterName)
{
    AM_ParameterPort* port = numPorts > 0 ? findPort(portName) : nullptr;
    if (!port)
    {
        // Named, so the skin line to mend can be found.
        AM_STD::logFormatted("AM_ViewControl::connectParameter wrong port! '{}' of '{}'",
                             std::string(portName ? portName : ""), std::string(getName()));
        return;
    }
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    // Both names and the interface are needed for the lookup; if any is missing it counts as not
    // found.
    const AM_ParamInfo* parameter = vi && moduleName && parameterName ? vi->findParameter(moduleName, parameterName) : nullptr;
    if (!parameter)
    {
        AM_STD::logPrintf("AM_ViewControl::connectParameter no target -> '%s' '%s'!!!", moduleName ? moduleName : "",
                          parameterName ? parameterName : "");
        return;
    }
    // Set only once the parameter is known, so a failed lookup leaves the port's old converter and
    // connection alone. No converter name clears the converter.
    port->converter = converterName && viewMan ? viewMan->findConverter(converterName) : nullptr;
    // findPort gives a pointer into `ports`, and the distance from its start is the port's index:
    // the third entry gives 2.
    connectParameterPort(static_cast<std::int32_t>(port - ports.data()), parameter);
}
