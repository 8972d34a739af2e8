/*
 * Keeps the state one editor shares among its controls: the trees of controls, colours and
 * graphics, the cursors, the selection, the rectangles to repaint and the MIDI learn set, and ties
 * them to the plug-in through the view interface. Objects sit on the manager's own host, which
 * carries its broadcasts. Colours and graphics are found by name through small caches in front of
 * the trees, so whoever deletes some has to clear the caches. The timer and display chains are
 * rebuilt from the control tree when controls arrive, and a dying control is taken out through
 * forgetControl.
 */
#include "AM_View/viewman/AM_ViewMan.h"

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/skin/AM_ColourMisses.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/modulation/AM_ModulationColours.h"
#include "AM_View/control/AM_PanelNames.h"
#include "AM_View/viewman/AM_ViewLocalEngine.h"
#include "AM_View/editor/AM_View_ColourView.h"
#include "AM_View/editor/AM_View_EditMenus.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/editor/AM_View_ShapeView.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Cursor.h"
#include "platform/AM_Dialogs.h"

namespace
{
// Shared by all view managers of the process. The two flags only lead to log lines when
// constructions or destructions overlap and hold nothing back; the count decides when the shared
// registrar is released.
struct ProcessViews
{
    std::int32_t live = 0;
    bool constructing = false;
    bool destructing = false;
};

ProcessViews& processViews()
{
    static ProcessViews views;
    return views;
}

struct GraphicFolder
{
    const char* name;
    // Unused places are null, and findGraphicFolder skips them.
    const char* aliases[4];
};

// A folder's number is its position here, so reordering the table changes what findGraphicFolder
// and getGraphicFolderName answer. Entry 0 doubles as the answer for unknown names and numbers.
constexpr GraphicFolder kGraphicFolders[AM_ViewMan::kNumGraphicFolders] = {
    {"no path", {}},
    {"Shapes", {}},
    {"Controls", {}},
    {"Panes", {"Panels"}},
    {"Animations", {}},
    {"Icons", {"Logos"}},
    {"Stickers", {}},
    {"Other", {}},
    {"Stacks", {}},
    {"Cursors", {}},
    {"Modulators", {"Mods", "Modulation"}},
    {"Generators", {}},
    {"Effects", {}},
    {"Routing", {"Grids"}},
    {"Matrix", {"Modulation Matrix", "ModMatrix"}},
    {"Palettes", {}},
    {"Performance", {"PitchGlides"}},
    {"Textures", {}},
};

struct NamedColour
{
    const char* name;
    // Red is in the highest byte and alpha in the lowest: "trans red", 0xff000080, is full red at
    // alpha 128.
    std::uint32_t rgba;
};

// The first twenty are the basic colours every skin may use; they are never written
// into a saved skin. The wire and learn colours after them are written like any other.
constexpr NamedColour kBasicColours[] = {
    {"black", 0x000000ff},       {"white", 0xffffffff},       {"grey", 0x7f7f7fff},
    {"red", 0xff0000ff},         {"green", 0x00ff00ff},       {"blue", 0x0000ffff},
    {"yellow", 0xffff00ff},      {"orange", 0xff8800ff},      {"trans white", 0xffffff80},
    {"trans black", 0x00000080}, {"trans red", 0xff000080},   {"trans green", 0x00ff0080},
    {"trans blue", 0x0000ff80},  {"trans grey", 0x7f7f7f80},  {"invisible", 0x00000000},
    {"grey20", 0x202020ff},      {"grey40", 0x404040ff},      {"grey60", 0x606060ff},
    {"greyA0", 0xa0a0a0ff},      {"greyC0", 0xc0c0c0ff},
};
constexpr NamedColour kSkinColours[] = {
    {"WireC1", 0xff8800ff},  {"WireC2", 0x8080ffff}, {"WireC3", 0xff0000ff},    {"WireC4", 0xffff00ff},
    {"WireC5", 0x60ff60ff},  {"WireC6", 0xafafafff}, {"CC unset", 0x00ff003f}, {"CC set", 0x00ff005f},
    {"CC select", 0x00ff00ff},
};

constexpr std::uint32_t kImmutableBits = (1u << 20) | (1u << 21);
constexpr std::int32_t kCursorTypes = 12;

float rectArea(const AM_Rect& r) { return r.width * r.height; }

// Closed intervals: rectangles that only touch meet.
bool touches(const AM_Rect& a, const AM_Rect& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

AM_Rect unite(const AM_Rect& a, const AM_Rect& b)
{
    // The result also covers the gap between the two: {0, 0, 10, 10} and {20, 0, 10, 10} give {0,
    // 0, 30, 10}, an area of 300 for two rectangles of 100. invalidateRect weighs this extra area.
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}
} // namespace

// --- the lookup caches ----------------------------------------------------------------

template <class T> T* AM_ViewMan::LookupCache<T>::find(const char* name, bool sortWhenSkewed)
{
    // A repeat of the previous name is answered from `last`; the loop only credits the entry's use
    // count. The name is read through the pointer, so `last` has to be null or a live object.
    if (last && std::strcmp(last->getName(), name) == 0)
    {
        for (Entry& e : entries)
            if (e.object == last) ++e.uses;
        return last;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Busier entries move forward one place per pass: with uses 5, 3, 4 the scan swaps the
        // last two when it reaches index 2, leaving 5, 4, 3.
        if (i > 0 && entries[i].uses > entries[i - 1].uses) std::swap(entries[i], entries[i - 1]);
        // After a swap the entry being looked at may be the one now at i - 1.
        for (std::size_t k = (i > 0 ? i - 1 : 0); k <= i; ++k)
            if (std::strcmp(entries[k].object->getName(), name) == 0)
            {
                Entry& hit = entries[k];
                ++hit.uses;
                // Stored before the sort, because `hit` refers to a place in the vector and that
                // place may hold another entry afterwards.
                last = hit.object;
                // The full sort waits until the hit leads the entry before it by more than ten
                // uses: with 3 uses in front, 13 leaves the order alone and 14 sorts. Being
                // stable, it keeps entries of equal use in their order.
                if (sortWhenSkewed && k > 0 && entries[k - 1].uses + 10 < hit.uses)
                    std::stable_sort(entries.begin(), entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.uses > b.uses; });
                return last;
            }
    }
    return nullptr;
}

template <class T> void AM_ViewMan::LookupCache<T>::add(T* object)
{
    // There is no check for duplicates, so callers add an object only after find has missed it.
    // The cache holds plain pointers and owns nothing: an object deleted later has to be dropped
    // with clearLookupCaches.
    entries.push_back({object, 1});
    last = object;
}

// --- construction ---------------------------------------------------------------------

AM_ViewMan::AM_ViewMan() { construct(nullptr); }

AM_ViewMan::AM_ViewMan(AM_View_Interface* vi, void* platformData) : viewInterface(vi) { construct(platformData); }

void AM_ViewMan::construct(void*)
{
    ProcessViews& views = processViews();
    stopWatch.restart();
    runtime = std::make_unique<AM_ViewRuntime>();
    if (views.constructing) AM_STD::logPrintf("ALERT: MultiThreaded UI constrcution");
    views.constructing = true;
    if (views.destructing) AM_STD::logPrintf("ALERT: MultiThreaded UI deconstrcution/constrcution");
    ++views.live;
    flags = kKindViewMan;
    objectHost.setName("ViewHost");
    // The manager registers on its own host before the local engine is made on the same host.
    setBoss(&objectHost);
    registrar = AM_View_ControlsRegistrar::get();
    if (viewInterface) viewInterface->attachViewMan(this);
    localAudioMan = std::make_unique<AM_ViewLocalEngine>(&objectHost);
    localAudioMan->engage();
    if (viewInterface)
    {
        if (const AM_ParamInfo* opened = viewInterface->findParameter("PCore", "UI_op"))
        {
            // The old value is kept and the raised one sent: a stored 4 leaves uiOpenCount at 4
            // and sets the parameter to 5. Without the parameter the member keeps its initial
            // value.
            uiOpenCount = static_cast<std::int32_t>(viewInterface->getParameterValue(opened->ParamID, false));
            const auto raised = static_cast<float>(uiOpenCount + 1);
            viewInterface->view_setParameter(opened->ParamID, &raised);
        }
        const AM_ParamInfo* complex = viewInterface->findParameter("PCore", "updCplx");
        // 0 stands for a plug-in without this parameter.
        complexUpdateParameter = complex ? complex->ParamID : 0;
    }
    AM_STD::logPrintf("create viewMan 0x%x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
    views.constructing = false;
    AM_STD::logPrintf(viewInterface && viewInterface->getAudioMan() ? "Running View with AudioMan access."
                                                                    : "Running View w/o AudioMan.");
}

AM_ViewMan::~AM_ViewMan()
{
    // The remembered misses are keyed by this object's address, which a later manager may be
    // given, so they must not outlive it.
    AM_ColourMisses::drop(this);
    ProcessViews& views = processViews();
    views.destructing = true;
    closing = true;
    // Stops the engine's timer and takes it off the host before any control goes; the engine
    // object itself is freed only after the controls, graphics and colours.
    if (localAudioMan) localAudioMan->beforeDelete();
    if (viewInterface) viewInterface->viewManClosing();
    unregisterViewsPreferenceListeners();
    // A shown menu's callbacks and the history's records point at controls; removed
    // controls that a deletion record still holds are freed with it.
    clearMenu();
    undoHistory.clear();
    // Controls first: they leave the interface's table and may still use graphics and colours.
    delete rootControl;
    rootControl = nullptr;
    selection = nullptr;
    delete graphics; // the whole tree
    delete colours;  // the whole chain, with every gradient's elements
    localAudioMan.reset();
    for (auto& [name, cursor] : cursors)
        AM_Cursor::destroy(cursor);
    setBoss(nullptr);
    // The registrar and the instance records serve all managers, so only the last one to go
    // releases them: closing one of two editors takes the count from 2 to 1 and leaves both in
    // place.
    if (--views.live == 0)
    {
        AM_View_ControlsRegistrar::release();
        releaseInstanceRecords();
    }
    views.destructing = false;
}

std::int32_t AM_ViewMan::getViewManagerCount() { return processViews().live; }

void AM_ViewMan::notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out)
{
    // Goes to the objects on the manager's own host, with the manager as sender, rather than up to
    // a boss.
    objectHost.broadcast(this, mask, message, argument, out);
}

// The return value is 0 for handled and unhandled messages alike; answers travel through `out`.
// What `out` points to depends on the message: a pointer to fill, a 32-bit integer to fill, or a C
// string to read.
std::int32_t AM_ViewMan::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* out)
{
    switch (message)
    {
    case kMsg_HostGoingAway:
        // Cleared directly rather than through setBoss, since the host itself is what is going
        // away.
        boss = nullptr;
        return 0;
    case kMsg_UserPointer:
        if (out) *static_cast<void**>(out) = userPointer;
        return 0;
    case kMsg_ReplyRequest:
        if (sender) sender->receiveMessage(this, kMsg_ReplyRequest, argument, out);
        return 0;
    case kMsg_PresetChanged:
        setPluginNotification();
        return 0;
    case kMsg_TypeKeys:
    {
        // Each leading '@' adds the command modifier and each '^' the fine one.
        const char* keys = static_cast<const char*>(out);
        if (!keys) return 0;
        std::uint32_t modifiers = 0;
        // Prefixes may come in any order, and a repeated one changes nothing because the bits are
        // ORed. "@^zab" sets Alt and Shift, leaves `keys` at 'z' and hands "ab" on as the rest.
        for (;; ++keys)
        {
            if (*keys == '@')
                modifiers |= AM_Modifier::Alt;
            else if (*keys == '^')
                modifiers |= AM_Modifier::Shift;
            else
                break;
        }
        // Typed keys come from a menu, which runs inside the press that opened it: the
        // press must not keep them out.
        inputBusy = false;
        // A text of prefixes alone types nothing. The cast keeps characters above 127 from turning
        // into negative key codes where char is signed.
        if (*keys) handleKeyEvent(static_cast<unsigned char>(*keys), modifiers, keys + 1);
        return 0;
    }
    case kMsg_QueryErrorShown:
        if (out) *static_cast<std::int32_t*>(out) = errorMessageControl ? 1 : 0;
        return 0;
    default:
        return 0;
    }
}

void AM_ViewMan::updateTimerChain()
{
    // This rebuild answers the pending request, so the mark is taken back here.
    timerChainUpdate = false;
    timerChain = nullptr;
    // `tail` starts as the address of the head pointer, so the first control found is linked in
    // the same way as the later ones.
    AM_ViewControl** tail = &timerChain;
    AM_ViewControl::buildTimerChain(rootControl, tail);
}

void AM_ViewMan::updateDisplayChain()
{
    displayChain = nullptr;
    AM_ViewControl** tail = &displayChain;
    AM_ViewControl::buildDisplayChain(rootControl, tail);
}

// --- registry -------------------------------------------------------------------------

void AM_ViewMan::registerControlTypesAndColours()
{
    for (const NamedColour& c : kBasicColours)
        addColour(new AM_Colour(this, c.name, c.rgba));
    // Marks whatever the chain holds so far, so it has to run before the skin colours are added;
    // after them it would mark those too and keep them out of a saved skin.
    for (AM_Tree* c = colours; c; c = c->getNext())
        c->setFlags(c->getFlags() | kImmutableBits);
    for (const NamedColour& c : kSkinColours)
        addColour(new AM_Colour(this, c.name, c.rgba));

    // These calls hand their classes in first, because the loop below registers only what
    // providedClass can already find. A built-in type nobody has provided is passed over without a
    // log line.
    AM_ViewEffect::provideControlClasses();
    provideContainerClasses();
    provideEditMenusClass();
    AM_View_ColourView::provideControlClasses();
    AM_View_ShapeView::provideControlClass();
    // The controls' own library (labels, layouts, buttons, sliders, racks…) has handed its
    // classes in before the first editor opens (AM_View_Controls::provideControlClasses).
    for (const AM_View_ControlsRegistrar::BuiltInType& type : AM_View_ControlsRegistrar::builtInTypes())
    {
        std::int32_t size = 0;
        if (AM_ControlTypeEntry* record = AM_View_ControlsRegistrar::providedClass(type.name, &size))
            registrar->registerControlType(*record, size, type.category);
    }

    using namespace AM_ValueToString;
    addConverter(std::make_unique<Converter>("generic"));
    addConverter(std::make_unique<RatioConverter>());
    addConverter(std::make_unique<HertzConverter>());
    addConverter(std::make_unique<MillisecondsConverter>());
    addConverter(std::make_unique<PercentConverter>());
    addConverter(std::make_unique<MixConverter>());
    addConverter(std::make_unique<MixFloatConverter>());
    addConverter(std::make_unique<BalanceConverter>());
    addConverter(std::make_unique<DecibelConverter>());
    addConverter(std::make_unique<IpsConverter>());
    addConverter(std::make_unique<BooleanConverter>("onoff", "Off", "On"));
    addConverter(std::make_unique<EmptyConverter>());
    addConverter(std::make_unique<BooleanConverter>("onetwo", "1", "2"));
    addConverter(std::make_unique<BooleanConverter>("bipolarUnipolar", "Bipolar", "Unipolar"));

    // addCursor ignores null and keeps the first cursor of a name, so the result of each call can
    // be passed straight on.
    for (std::int32_t type = 0; type < kCursorTypes; ++type)
        addCursor(AM_Cursor::createSystemCursor(type));
}

AM_ViewControl* AM_ViewMan::createControl(const char* typeName, const AM_Rect* bounds)
{
    const AM_ControlTypeEntry* entry = registrar ? registrar->findTypeEntry(typeName) : nullptr;
    if (!entry || !entry->factory)
    {
        AM_STD::logPrintf("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: %s", typeName ? typeName : "");
        return nullptr;
    }
    // Without bounds the control starts at the origin in its type's default size.
    const AM_Rect rect = bounds ? *bounds : AM_Rect{0.0f, 0.0f, entry->defaultWidth, entry->defaultHeight};
    AM_ViewControl* control = entry->factory(this, rect);
    // The control may carry a type record other than the registered entry. If that record still
    // lacks its instance size, the registered one is copied in; a size already there is left
    // alone.
    if (control)
        if (auto* own = const_cast<AM_ControlTypeEntry*>(control->getTypeName());
            own && own->instanceSize == 0 && entry->instanceSize != 0)
            own->instanceSize = entry->instanceSize;
    return control;
}

void AM_ViewMan::addConverter(std::unique_ptr<AM_ValueToString::Converter> converter)
{
    // The registrar takes the converter over. Without a registrar the converter is freed when this
    // returns.
    if (registrar) registrar->addConverter(std::move(converter));
}

const AM_ValueToString::Converter* AM_ViewMan::findConverter(const char* name) const
{
    return registrar ? registrar->findConverter(name) : nullptr;
}

// --- colours and graphics -------------------------------------------------------------

namespace
{
// One manager's list of colour names known to be absent. It exists only from the first begin to
// the matching last end; outside that span missing answers false and note keeps nothing.
struct ColourMissMemory
{
    std::int32_t readers = 0;
    std::int32_t colourCounter = 0; // the colours made when the names were noted
    std::unordered_set<std::string> names;
};

std::unordered_map<const AM_ViewMan*, ColourMissMemory>& colourMisses()
{
    static std::unordered_map<const AM_ViewMan*, ColourMissMemory> memories;
    return memories;
}
} // namespace

void AM_ColourMisses::begin(const AM_ViewMan* viewMan)
{
    // The index operator makes the memory on the first begin, with zero readers before the
    // increment.
    ++colourMisses()[viewMan].readers;
}

// Spans may nest: after two begin calls the first end leaves one reader and the names stay, and
// the second erases the memory. After drop there is nothing to find and end does nothing.
void AM_ColourMisses::end(const AM_ViewMan* viewMan)
{
    const auto found = colourMisses().find(viewMan);
    if (found != colourMisses().end() && --found->second.readers <= 0) colourMisses().erase(found);
}

void AM_ColourMisses::drop(const AM_ViewMan* viewMan)
{
    colourMisses().erase(viewMan);
}

void AM_ColourMisses::forget(const AM_ViewMan* viewMan)
{
    const auto found = colourMisses().find(viewMan);
    // Only the names go; the readers stay counted, so the span goes on. drop ends it for all
    // readers at once.
    if (found != colourMisses().end()) found->second.names.clear();
}

bool AM_ColourMisses::missing(const AM_ViewMan* viewMan, const char* name)
{
    const auto found = colourMisses().find(viewMan);
    if (found == colourMisses().end()) return false;
    ColourMissMemory& memory = found->second;
    // A colour made since the names were noted may bear one of them, so a changed counter voids
    // the whole list. With names noted at 40 and the counter now at 41, the answer is false and
    // findColour searches the chain again.
    if (memory.colourCounter != AM_Colour::colourCounter())
    {
        memory.names.clear();
        memory.colourCounter = AM_Colour::colourCounter();
    }
    return memory.names.count(name) != 0;
}

void AM_ColourMisses::note(const AM_ViewMan* viewMan, const char* name)
{
    const auto found = colourMisses().find(viewMan);
    if (found == colourMisses().end()) return;
    // Names noted under an older count go first, so that the one stored counter holds for the
    // whole set.
    if (found->second.colourCounter != AM_Colour::colourCounter())
    {
        found->second.names.clear();
        found->second.colourCounter = AM_Colour::colourCounter();
    }
    found->second.names.insert(name);
}

// Asks the cache first, then the remembered misses, and walks the chain only when neither settles
// it. A null name answers the head of the chain, from which a caller can walk the colours.
AM_Colour* AM_ViewMan::findColour(const char* name)
{
    if (!name) return colours;
    if (AM_Colour* cached = colourCache.find(name, false)) return cached;
    if (AM_ColourMisses::missing(this, name)) return nullptr;
    // An object of that name that is not a colour makes the cast answer null and is noted as a
    // miss.
    auto* found = dynamic_cast<AM_Colour*>(findGuiObjectByName(colours, name));
    if (found)
        colourCache.add(found);
    else
        AM_ColourMisses::note(this, name);
    return found;
}

void AM_ViewMan::addColour(AM_Colour* colour)
{
    if (!colour) return;
    colour->setBoss(&objectHost);
    // The chain takes ownership, since the destructor deletes it from its head. Appending keeps
    // the head fixed, and with it the order in which colours were added.
    if (colours)
        colours->appendSibling(colour);
    else
        colours = colour;
}

AM_Graphic* AM_ViewMan::findGraphic(const char* name)
{
    if (!graphics || !name) return nullptr;
    if (AM_Graphic* cached = graphicCache.find(name, true)) return cached;
    // The current theme comes first and theme 0 fills the gaps: with themeIndex 2, a graphic
    // present only in theme 0 is still found. The cache knows names and not themes, so an entry
    // stays bound to the theme it was found under until the caches are cleared.
    AM_Graphic* found = loadGraphic(name, themeIndex);
    if (!found && themeIndex != 0) found = loadGraphic(name, 0);
    // A miss is not remembered, so the next call for the same name searches the tree again.
    if (found)
        graphicCache.add(found);
    else
        graphicCache.last = nullptr;
    return found;
}

namespace
{
// Depth first: the node, its children, then its following siblings.
AM_Graphic* findByNameAndTheme(AM_Tree* start, const char* name, std::int32_t theme)
{
    for (AM_Tree* node = start; node; node = node->getNext())
    {
        auto* g = dynamic_cast<AM_Graphic*>(node);
        // Name and theme both have to match, which lets graphics of the same name from several
        // themes share one tree.
        if (g && g->getTheme() == theme && std::strcmp(g->getName(), name) == 0) return g;
        if (AM_Graphic* found = findByNameAndTheme(node->getFirstChild(), name, theme)) return found;
    }
    return nullptr;
}
} // namespace

AM_Graphic* AM_ViewMan::loadGraphic(const char* name, std::int32_t theme) const
{
    // Searches only what the tree already holds; it reads no file and leaves the cache alone.
    return graphics && name ? findByNameAndTheme(graphics, name, theme) : nullptr;
}

void AM_ViewMan::addGraphic(AM_Graphic* graphic)
{
    if (!graphic) return;
    // Appending from the graphic added last spares the walk along the whole sibling chain.
    // lastGraphicAdded therefore has to be null or a graphic that is still in the tree.
    if (graphics)
        (lastGraphicAdded ? lastGraphicAdded : graphics)->appendSibling(graphic);
    else
        graphics = graphic;
    lastGraphicAdded = graphic;
}

void AM_ViewMan::clearLookupCaches()
{
    // A fresh cache loses its entries and its `last` together. A `last` left behind would be read
    // by the next find even with no entries.
    graphicCache = {};
    colourCache = {};
    // The edit menu's remembered choices may be among the deleted ones.
    currentGraphic = nullptr;
    currentColour = nullptr;
}

std::int32_t AM_ViewMan::findGraphicFolder(const char* name)
{
    if (!name) return 0;
    // Names compare exactly, case included: "Mods" gives 10, the number of "Modulators", while
    // "mods" gives 0.
    for (std::int32_t i = 0; i < kNumGraphicFolders; ++i)
    {
        if (std::strcmp(kGraphicFolders[i].name, name) == 0) return i;
        for (const char* alias : kGraphicFolders[i].aliases)
            if (alias && std::strcmp(alias, name) == 0) return i;
    }
    return 0;
}

const char* AM_ViewMan::getGraphicFolderName(std::int32_t number)
{
    return number >= 0 && number < kNumGraphicFolders ? kGraphicFolders[number].name : kGraphicFolders[0].name;
}

// --- cursors --------------------------------------------------------------------------

void AM_ViewMan::addCursor(AM_Cursor* cursor)
{
    if (!cursor) return;
    // Takes the cursor over. When the name is taken the first cursor stays and the new one is
    // destroyed here, so the caller must not use its pointer afterwards. replaceCursor is the way
    // to exchange one.
    if (!cursors.emplace(cursor->name(), cursor).second) AM_Cursor::destroy(cursor);
}

void AM_ViewMan::replaceCursor(AM_Cursor* cursor)
{
    if (!cursor) return;
    const auto [slot, inserted] = cursors.try_emplace(cursor->name(), cursor);
    if (inserted) return;
    AM_Cursor* old = slot->second;
    // The same object is already in the table, and going on would destroy it there.
    if (old == cursor) return;
    slot->second = cursor;
    // The new cursor is shown before the old one is destroyed, so neither currentCursor nor the
    // screen is left with a freed cursor.
    if (currentCursor == old)
    {
        currentCursor = cursor;
        showCursor(cursor);
    }
    AM_Cursor::destroy(old);
}

AM_Cursor* AM_ViewMan::getCursor(const char* name) const
{
    const auto found = cursors.find(name ? name : "");
    if (found != cursors.end()) return found->second;
    AM_STD::logFormatted("ERROR(getCursor({}): cursor not found.", std::string(name ? name : ""));
    return nullptr;
}

AM_Cursor* AM_ViewMan::setCursor(AM_Cursor* cursor)
{
    AM_Cursor* previous = currentCursor;
    // The arrow is kept as null, so null and "System.Arrow" are one state and changing between
    // them shows nothing anew. The returned previous cursor can likewise be null, and passing it
    // back restores the arrow.
    currentCursor = cursor && cursor->name() != "System.Arrow" ? cursor : nullptr;
    if (currentCursor != previous) showCursor(currentCursor);
    return previous;
}

AM_Cursor* AM_ViewMan::resolveToolCursor(const char* name) const
{
    // Unlike getCursor, an unknown name falls back to the arrow without a log line; null comes
    // back only when the arrow is missing too.
    const auto found = cursors.find(name ? name : "");
    if (found != cursors.end()) return found->second;
    const auto arrow = cursors.find("System.Arrow");
    return arrow != cursors.end() ? arrow->second : nullptr;
}

std::unique_ptr<AM_Context> AM_ViewMan::createOffscreenContext(const AM_Rect& rect)
{
    auto context = std::make_unique<AM_Context>();
    // The pixel size is cut down to whole numbers: 33 units at a scale of 1.5 make 49 pixels, not
    // 49.5. Only the size of `rect` is used, not its position.
    const auto w = static_cast<std::int32_t>(rect.width * guiScale);
    const auto h = static_cast<std::int32_t>(rect.height * guiScale);
    context->resize(w, h);
    context->setScale(guiScale, w, h);
    context->setName("offscreen");
    return context;
}

// --- controls -------------------------------------------------------------------------

void AM_ViewMan::addControl(AM_ViewControl* control, std::int32_t nested)
{
    if (!control) return;
    control->setBoss(&objectHost);
    panelChanged();
    // A nested control is put on the host but not linked among the top-level controls.
    if (nested != 0) return;
    if (!rootControl)
        rootControl = control;
    else
        rootControl->appendSibling(control);
}

void AM_ViewMan::registerControl(AM_ViewControl* control)
{
    if (!control) return;
    control->setBoss(&objectHost);
    panelChanged();
    // The chains are rebuilt from the tree, so a newcomer only has to ask for it.
    if (control->hasTimer()) requestTimerChainUpdate();
    // The timer chain is only requested and rebuilt later, while the display chain is rebuilt here
    // at once, so a display has to be in the tree already to be picked up.
    if (control->hasFlags(AM_ViewControl::kObjectFlagDisplay)) updateDisplayChain();
}

// Clears the manager's pointers to a control that is about to go; it neither deletes the control
// nor takes it out of the tree. A new member that remembers a control needs its own line here, or
// it is left pointing at freed memory.
void AM_ViewMan::forgetControl(AM_ViewControl* control)
{
    if (!control) return;
    panelChanged();
    // If the head goes, the list carries on with the next one; a control further in empties the
    // list. With A, B, C selected, forgetting A leaves B, C and forgetting B leaves nothing.
    if (selection == control) selection = control->getNextSelected();
    for (AM_ViewControl* c = selection; c; c = c->getNextSelected())
        if (c->getNextSelected() == control)
        {
            // The list is rebuilt from the flags on the next selection change.
            selection = nullptr;
            break;
        }
    if (rootControl == control) rootControl = nullptr;
    if (rootView == control) rootView = nullptr;
    if (errorMessageControl == control) errorMessageControl = nullptr;
    if (templateControl == control) templateControl = nullptr;
    forgetInputControl(control);
    for (AM_View_EditMenus* row : inspectorRows)
        row->forgetControl(control);
    // A control deleted outside an edit operation does not rebuild the chains, but the
    // timer must never tick a deleted control: it is spliced out where it stands.
    AM_ViewControl::unlinkFromChains(control, timerChain, displayChain);
    // A rack member or a scroll view deleted while it glides: its animation must not
    // apply to it on the next tick.
    if (runtime) runtime->animations.forget(control);
}

void AM_ViewMan::addInspectorRow(AM_View_EditMenus* row)
{
    // Rows are not owned and each is listed once. A row has to be removed before it is deleted,
    // because forgetControl calls through this list.
    if (row && std::find(inspectorRows.begin(), inspectorRows.end(), row) == inspectorRows.end())
        inspectorRows.push_back(row);
}

void AM_ViewMan::removeInspectorRow(AM_View_EditMenus* row)
{
    inspectorRows.erase(std::remove(inspectorRows.begin(), inspectorRows.end(), row), inspectorRows.end());
}

void AM_ViewMan::updateSelection(AM_ViewControl* clicked, bool clear)
{
    // The list is built anew on each call: the head is emptied, then the controls are linked on
    // through `tail`, starting from the root.
    selection = nullptr;
    if (!rootControl) return;
    AM_ViewControl** tail = &selection;
    rootControl->updateSelection(tail, clicked, false, clear);
}

bool AM_ViewMan::isEditNotificationOn() const
{
    // Holds for no selected control or a single one; with two or more the answer is false even
    // while the switch is on.
    return editNotification && (!selection || !selection->getNextSelected());
}

// Keeps the area to repaint in a few rectangles. The new one is dropped if it is already covered,
// merged where that costs little, and otherwise stored in a slot of its own.
void AM_ViewMan::invalidateRect(const AM_Rect& requested)
{
    AM_Rect r = requested;
    if (rootControl)
    {
        intersectRects(r, rootControl->getBounds());
        if (r.width < 1.0f || r.height < 1.0f) return;
    }
    // A clip rectangle of zero width means there is no clip.
    if (clipRect.width != 0.0f)
    {
        if (!touches(r, clipRect)) return;
        intersectRects(r, clipRect);
        // Rectangles that only touch pass the test above and are dropped here: a right edge at 10
        // against a clip starting at 10 leaves a width of 0.
        if (r.width <= 0.0f || r.height <= 0.0f) return;
    }
    if (!dirtyRectsStarted)
    {
        // Slot 0 is overwritten unseen, so the flag may be false only when the slots hold nothing
        // that still needs painting.
        dirtyRects[0] = r;
        dirtyRectsStarted = true;
        return;
    }
    for (;;)
    {
        std::int32_t freeSlot = -1;
        std::int32_t cheapest = -1;
        float cheapestExtra = 0.0f;
        bool again = false;
        for (std::int32_t i = 0; i < kDirtyRects && !again; ++i)
        {
            AM_Rect& slot = dirtyRects[i];
            // An area under 1 marks a slot as free; the first such slot is remembered for storing.
            if (rectArea(slot) < 1.0f)
            {
                if (freeSlot < 0) freeSlot = i;
                continue;
            }
            const AM_Rect u = unite(slot, r);
            const float au = rectArea(u), as = rectArea(slot), an = rectArea(r);
            // The union is no larger than the slot, so the slot already covers the new rectangle.
            if (au == as) return;
            // Merges when the new rectangle covers the slot or the union wastes less than 500
            // units of area. Two squares of 100 by 100 side by side, 4 apart, unite to 20400,
            // below 20500, and merge; 10 apart they unite to 21000 and stay separate.
            if (au == an || au < as + an + 500.0f)
            {
                // The slot is freed and the scan starts over, because the grown rectangle may now
                // cover or come near slots already passed. Each such round frees one slot, so the
                // rounds come to an end.
                slot = {};
                r = u;
                again = true;
            }
            else if (cheapest < 0 || au - as < cheapestExtra)
            {
                cheapest = i;
                cheapestExtra = au - as;
            }
        }
        if (again) continue;
        if (cheapest >= 0 && rectArea(r) >= cheapestExtra)
        {
            r = unite(dirtyRects[cheapest], r);
            dirtyRects[cheapest] = {};
            continue;
        }
        // With no free slot the rectangle joins the slot that grows least, whatever the waste.
        // `cheapest` is valid then, since every slot was in use and has been compared.
        if (freeSlot < 0)
            dirtyRects[cheapest] = unite(dirtyRects[cheapest], r);
        else
            dirtyRects[freeSlot] = r;
        return;
    }
}

// --- the plug-in side -----------------------------------------------------------------

void AM_ViewMan::attachViewInterface(AM_View_Interface* vi)
{
    viewInterface = vi;
    if (vi) vi->attachViewMan(this);
}

AM_GuiObject* AM_ViewMan::getRootView() const { return rootView ? rootView : rootControl; }

void AM_ViewMan::modulatorParameterChanged(std::int32_t) {}
void AM_ViewMan::setLedValue(float) {}
void AM_ViewMan::selectPage(const char*) {}
void AM_ViewMan::showInfoLine(std::int32_t line)
{
    // Whoever filled the line, it names its control as the panel does: by the name above
    // it and its section's heading.
    if (AM_InfoLine* l = getInfoLine(line))
    {
        auto* control = dynamic_cast<AM_ViewControl*>(l->owner);
        const AM_PanelNames::Caption caption =
            control ? AM_PanelNames::captionOf(*control) : AM_PanelNames::Caption{};
        // A line without an owner, or with one that is not a control, has an empty caption: its
        // title is blanked and the name it was given stays.
        l->panelNamed = !caption.name.empty();
        l->setTitleText(l->panelNamed ? caption.section.c_str() : "");
        if (l->panelNamed) l->setNameText(caption.name.c_str());
    }
    if (displayChain) displayChain->receiveMessage(this, kMsg_DisplayValue, line, getInfoLine(line));
}

// --- MIDI learn -----------------------------------------------------------------------

void AM_ViewMan::sendLearnCommand(std::int32_t value, std::int32_t command)
{
    // The parameter takes a value and a command together. The callers below send 1 to learn an id,
    // 1 with -1 to stop, 3 to add an id, 0 to unassign one and 4 to unassign all. The array lives
    // only for the duration of the call.
    const std::int32_t pair[2] = {value, command};
    if (const AM_ParamInfo* learn = viewInterface ? viewInterface->findParameter("PCore", "MidiC") : nullptr)
        viewInterface->view_setParameter(learn->ParamID, pair);
}

void AM_ViewMan::clearMidiLearnSet()
{
    if (!viewInterface || !viewInterface->findParameter("PCore", "MidiC")) return;
    // The count alone decides what isSelectedId finds; the first place is reset as well, so no old
    // id is left in it.
    selectedCount = 0;
    selectedIds[0] = -1;
}

void AM_ViewMan::stopMidiLearn()
{
    clearMidiLearnSet();
    sendLearnCommand(-1, 1);
}

void AM_ViewMan::midiLearn(std::int32_t id)
{
    if (!viewInterface || !viewInterface->findParameter("PCore", "MidiC")) return;
    // Replaces the whole set: with 3 and 5 selected, learning 9 leaves only 9. midiLearnAdd
    // extends it instead.
    setSelectedId(id);
    sendLearnCommand(id, 1);
}

void AM_ViewMan::midiLearnAdd(std::int32_t id)
{
    if (!viewInterface || !viewInterface->findParameter("PCore", "MidiC")) return;
    // The bound keeps the write inside selectedIds.
    if (selectedCount < kMaxLearnIds) selectedIds[selectedCount++] = id;
    sendLearnCommand(id, 3);
}

void AM_ViewMan::midiUnlearn(std::int32_t id)
{
    clearMidiLearnSet();
    sendLearnCommand(id, 0);
}

void AM_ViewMan::clearAllMidiAssigns()
{
    clearMidiLearnSet();
    sendLearnCommand(0, 4);
}

bool AM_ViewMan::isSelectedId(std::int32_t id) const
{
    // Searches only the first selectedCount places; ids left over behind them do not count.
    return std::find(selectedIds, selectedIds + selectedCount, id) != selectedIds + selectedCount;
}

void AM_ViewMan::setSelectedId(std::int32_t id)
{
    selectedIds[0] = id;
    selectedCount = 1;
}

void AM_ViewMan::setHighlightedModSource(const char* name, AM_ViewControl* object)
{
    // Names are cut to 31 characters before they are compared, so two longer names that agree in
    // the first 31 count as the same source.
    const std::string wanted = std::string(name ? name : "").substr(0, 31);
    if (wanted != highlightedModSource)
    {
        // The old name is switched off on all controls before it is overwritten, because the
        // message carries a pointer into that very string.
        if (!highlightedModSource.empty())
            notifyBoss(AM_ViewControl::kKindControl, kMsg_HighlightByName, 0,
                       const_cast<char*>(highlightedModSource.c_str()));
        highlightedModSource = wanted;
    }
    // Taken after the assignment, which may have moved the string's buffer. An unchanged name is
    // sent again as well, so controls made since the last call light up too.
    char* text = const_cast<char*>(highlightedModSource.c_str());
    if (object)
    {
        // With an object given, only its direct children are told; without one the message goes to
        // all controls.
        for (AM_ViewControl* c = object->firstChildControl(); c; c = c->nextControl())
            c->receiveMessage(this, kMsg_HighlightByName, 1, text);
    }
    else
        notifyBoss(AM_ViewControl::kKindControl, kMsg_HighlightByName, 1, text);
}

// --- message boxes --------------------------------------------------------------------

std::vector<std::string> AM_ViewMan::messageBoxButtonTitles(std::int32_t buttons)
{
    std::vector<std::string> titles;
    // The order is fixed whatever the caller combines: Yes and Cancel together give "Cancel",
    // "Yes".
    if (buttons & MessageBoxButtons::OK) titles.emplace_back("OK");
    if (buttons & MessageBoxButtons::Cancel) titles.emplace_back("Cancel");
    if (buttons & MessageBoxButtons::Yes) titles.emplace_back("Yes");
    if (buttons & MessageBoxButtons::No) titles.emplace_back("No");
    return titles;
}

std::int32_t AM_ViewMan::showMessageBoxText(const std::string& title, const std::string& text, std::int32_t buttons,
                                            std::int32_t icon)
{
    static constexpr std::int32_t kValues[4] = {MessageBoxButtons::OK, MessageBoxButtons::Cancel,
                                                MessageBoxButtons::Yes, MessageBoxButtons::No};
    // The two lists are filled in step, so the index of the pressed button leads back to its
    // value: for Yes and No, index 1 answers the value of No.
    std::vector<std::int32_t> values;
    std::vector<LocaleText> titles;
    for (std::int32_t k = 0; k < 4; ++k)
        if (buttons & kValues[k])
        {
            values.push_back(kValues[k]);
            // A single button bit yields exactly one title, so front() has something to return.
            titles.push_back(LocaleText{messageBoxButtonTitles(kValues[k]).front(), false});
        }
    try
    {
        const std::size_t pressed =
            runMessageBox(nullptr, LocaleText{title, false}, LocaleText{text, false}, titles, icon);
        // An index past the list answers 0, which is no button's value; callers can take 0 as no
        // choice made.
        return pressed < values.size() ? values[pressed] : 0;
    }
    catch (const std::exception& e)
    {
        // A second box on the thread that shows one already.
        AM_STD::logPrintf("AM_ViewMan::showMessageBoxText: %s", e.what());
        return 0;
    }
}
