/*
 * Keeps the control types and value converters that all editors share in one heap object, which
 * get() makes on demand and release() deletes. Types sit in a singly linked list of owned copies
 * searched from the front, so registration order is also lookup order. Apart from that object, a
 * map that lasts as long as the process holds the class records libraries hand in by name.
 * release() leaves this map alone, so a registry made later can be filled from it again.
 */
#include "AM_View/control/AM_View_ControlsRegistrar.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
AM_View_ControlsRegistrar*& instance()
{
    static AM_View_ControlsRegistrar* registrar = nullptr;
    return registrar;
}

// Counts the registries made so far, not those alive: release() does not lower it, so create,
// release, create logs 1 and then 2.
std::int32_t& instanceCounter()
{
    static std::int32_t count = 0;
    return count;
}

// Built on the first call, so a library may provide classes from a static initialiser whatever
// order the source files are initialised in. It stores the record's address, not a copy, so a
// record must stay alive while its name is listed.
std::map<std::string, std::pair<AM_ControlTypeEntry*, std::int32_t>>& provided()
{
    static std::map<std::string, std::pair<AM_ControlTypeEntry*, std::int32_t>> classes;
    return classes;
}
} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// AM_ObjectHost, and unique_ptr needs the full type to delete it.
AM_View_ControlsRegistrar::AM_View_ControlsRegistrar() : objectHost(std::make_unique<AM_ObjectHost>(256)) {}

AM_View_ControlsRegistrar::~AM_View_ControlsRegistrar()
{
    while (first)
    {
        // The link lives in the entry being freed, so it is read before the delete.
        AM_ControlTypeEntry* next = first->next;
        delete first;
        first = next;
    }
}

AM_View_ControlsRegistrar* AM_View_ControlsRegistrar::get()
{
    if (!instance())
    {
        instance() = new AM_View_ControlsRegistrar();
        AM_STD::logPrintf("AM_View_ControlsRegistrar instanceCounter: %d", ++instanceCounter());
    }
    return instance();
}

// With no registry this does nothing, as deleting null has no effect. Entry and converter pointers
// handed out earlier are invalid from here on.
void AM_View_ControlsRegistrar::release()
{
    delete instance();
    instance() = nullptr;
}

bool AM_View_ControlsRegistrar::exists() { return instance() != nullptr; }

// The walk does two jobs: it looks for a duplicate and leaves last on the tail, or null for an
// empty list. A duplicate returns before anything is written, so neither the listed entry nor the
// caller's record gets the new size.
void AM_View_ControlsRegistrar::registerControlType(AM_ControlTypeEntry& record, std::int32_t instanceSize,
                                                    std::int32_t category)
{
    AM_ControlTypeEntry* last = nullptr;
    for (AM_ControlTypeEntry* e = first; e; e = e->next)
    {
        if (std::strncmp(e->typeName, record.typeName, sizeof e->typeName) == 0)
        {
            AM_STD::logPrintf("warning: control type already registered (call will be ignored. This might be ok, "
                              "if multiple ui instances are initialized)");
            return;
        }
        last = e;
    }
    auto* entry = new AM_ControlTypeEntry(record);
    // The copy also took the caller's next pointer, which must not become part of this list.
    entry->next = nullptr;
    entry->instanceSize = instanceSize;
    entry->category = category;
    record.instanceSize = instanceSize;
    if (last)
        last->next = entry;
    else
        first = entry;
}

// A null name finds nothing: it ends the loop before strncmp could read it.
const AM_ControlTypeEntry* AM_View_ControlsRegistrar::findTypeEntry(const char* name) const
{
    for (const AM_ControlTypeEntry* e = first; name && e; e = e->next)
        if (std::strncmp(e->typeName, name, sizeof e->typeName) == 0) return e;
    return nullptr;
}

// Compares factory addresses, not names; 0 means that no listed type uses the factory.
std::int32_t AM_View_ControlsRegistrar::getRegisteredSize(AM_ControlTypeEntry::Factory factory) const
{
    for (const AM_ControlTypeEntry* e = first; e; e = e->next)
        if (e->factory == factory) return e->instanceSize;
    return 0;
}

std::int32_t AM_View_ControlsRegistrar::countTypes() const
{
    std::int32_t n = 0;
    for (const AM_ControlTypeEntry* e = first; e; e = e->next)
        ++n;
    return n;
}

// The converter is passed by value, so a refused duplicate is destroyed on return.
void AM_View_ControlsRegistrar::addConverter(std::unique_ptr<AM_ValueToString::Converter> converter)
{
    if (!converter) return;
    if (findConverter(converter->name().c_str()))
    {
        AM_STD::logPrintf("warning: ValueToStringObject already registered (call will be ignored. This might be "
                          "ok, if multiple ui instances are initialized)");
        return;
    }
    converters.push_back(std::move(converter));
}

// The registry keeps ownership. A growing vector moves only the unique_ptrs, so a returned pointer
// stays valid until release().
const AM_ValueToString::Converter* AM_View_ControlsRegistrar::findConverter(const char* name) const
{
    for (const auto& c : converters)
        if (name && c->name() == name) return c.get();
    return nullptr;
}

std::vector<const AM_ValueToString::Converter*> AM_View_ControlsRegistrar::listConverters() const
{
    std::vector<const AM_ValueToString::Converter*> out;
    for (const auto& c : converters)
        out.push_back(c.get());
    return out;
}

// The order does not follow the categories: "Button On-Off" (0) stands between "BumpFilter" (7)
// and "CollPane" (6). A name must equal the provided record's typeName exactly, case and blanks
// included, or providedClass does not find it.
const std::vector<AM_View_ControlsRegistrar::BuiltInType>& AM_View_ControlsRegistrar::builtInTypes()
{
    static const std::vector<BuiltInType> types = {
        {"BumpFilter", 7}, {"Button On-Off", 0}, {"CollPane", 6}, {"ColourView", 7}, {"CompositeView", 7},
        {"ControlLink", 1}, {"DataGraph", 3}, {"Display", 0}, {"EditMenus", 1}, {"EncoderRGB", 6},
        {"EQ6_View", 3}, {"EQView", 3}, {"FaderBox16", 6}, {"GenericEQ_View", 3}, {"GenericStep", 3},
        {"GraphicControl", 7}, {"GraphicsScene", 7}, {"Grid", 5}, {"GSwitch", 6}, {"Header", 4},
        {"Hotspot", 7}, {"InfoDisplay", 1}, {"Keyboard", 6}, {"KeyboardV2", 1}, {"Knob", 0},
        {"ModGraphView", 3}, {"KeyFocusViz", 0}, {"Label", 0}, {"LayerSelector", 0}, {"Layout-LineFlow", 4},
        {"Layout-Spacer", 4}, {"Layout-Stack", 4}, {"MetaRange", 7}, {"MetaXY", 6}, {"Meter", 0},
        {"MidiAssignMenu", 1}, {"MidiLearnPane", 1}, {"ModAssigner", 1}, {"ModulationTable", 6},
        {"MultiDataGraph", 3}, {"MultiOrder", 3}, {"MultiPoint", 3}, {"MultiStage", 3}, {"MultiXY", 6},
        {"NodeView", 7}, {"Palette", 1}, {"Pane", 0}, {"PNoise", 7}, {"PreferencesMenu", 1},
        {"PresetBrowser", 2}, {"PresetInspector", 2}, {"PresetManager", 2}, {"PresetSaver", 2},
        {"PresetSelector", 2}, {"PresetTagger", 2}, {"Rack", 5}, {"Radio/Buttongroup", 1}, {"RadiusDial", 1},
        {"RangeSlider", 1}, {"Rec_Knob", 6}, {"Rotary Switch", 0}, {"RoundedPane", 6}, {"Scale4", 3},
        {"SegmentEnvelope", 3}, {"SegmentSelector", 3}, {"Shadow", 7}, {"ShapeEditView", 7}, {"Slider", 0},
        {"SnapshotDial", 1}, {"SplineEQ_View", 3}, {"SplineWave", 6}, {"StandardFilter", 7},
        {"StateButton", 1}, {"Surface", 7}, {"TagFilter", 2}, {"TextInput", 1}, {"TreeGraph", 7},
        {"ZizAvarezAzir", 3}, {"UnoSplineSelect", 3}, {"ValueDisplay", 1}, {"ViewLight", 7},
        {"ViewPrimitive", 7}, {"WavetableSelector On-Off", 2}, {"Modal Profile Selector", 2}, {"Wire In", 1},
        {"Wire Out", 1}, {"XY", 1}, {"EffectDisplay", 6}, {"ScrollView", 1}, {"StackedRack", 5},
        {"CursorsListView", 7}, {"CursorsDetailView", 7}, {"ModuleSelector", 5}, {"DPad", 1},
        {"FilePad", 1}, {"Groups", 5}, {"ModMatrixRack", 5}, {"KnobModCompanion", 1},
        // Created from skins only: a category no create-control menu block shows.
        {"MultiKnob", kHiddenCategory},
        // The sticker, under "Other".
        {"Sticker", 6},
        // The sound panel's screens, made by the product skin.
        {"SoundShape", kHiddenCategory},
    };
    return types;
}

// Providing a name again replaces the earlier record and size, whereas registerControlType keeps
// the first.
void AM_View_ControlsRegistrar::provideControlClass(AM_ControlTypeEntry* record, std::int32_t instanceSize)
{
    if (record) provided()[record->typeName] = {record, instanceSize};
}

// A null name becomes an empty key, since std::string cannot be built from null. Entries already
// copied into a registry stay there.
void AM_View_ControlsRegistrar::withdrawControlClass(const char* name)
{
    provided().erase(name ? name : "");
}

// On a miss instanceSize is left unwritten, so test the result before using it.
AM_ControlTypeEntry* AM_View_ControlsRegistrar::providedClass(const char* name, std::int32_t* instanceSize)
{
    const auto found = provided().find(name ? name : "");
    if (found == provided().end()) return nullptr;
    if (instanceSize) *instanceSize = found->second.second;
    return found->second.first;
}
