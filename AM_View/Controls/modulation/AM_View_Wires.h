#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/graphics/AM_ViewCompressedImageData.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/modulation/AM_View_WireDrawing.h"
#include "AM_View/Controls/tables/AM_KeyValueTable.h"
#include "ObjectLibrary/AM_Name32.h"

class AM_Context;
struct AM_NamedValueList;
class AM_View_WireIn;

// Modulation routings shown as patch cables. A source jack ("Wire Out") stands for one
// modulation source and is named "Wire@" followed by the source's name; a target jack
// ("Wire In") is bound to a parameter that selects a source by index (a matrix slot's
// "Source"). A drag from a source jack onto a target jack sets that parameter to the
// source's index; the cable belongs to the target jack, which draws it above every other
// control. Picking a cable end up and dropping it elsewhere moves or removes the routing.
// Several cables of one source may hang from each other's plugs (a chain).
//
// One target jack, the boss, numbers every target jack with a three-character key and
// keeps the colours and the chains in two engine text parameters ("WireColorMap",
// "WireSequence"), so a preset brings its cables back. Without a boss the colours are
// only local and chains are not kept.
//
// Everything runs on the editor thread except the rendering of "natural" cables, which
// one process-wide worker does (AM_View_WireCache.h); it touches a jack only to replace
// its cached image and clear its busy flag, both under the jack's cacheMutex.
namespace AM_Wires
{
// Command kinds of the jacks' menus: their own (5) and a source (27).
constexpr std::int32_t kOwnCommand = 5;
constexpr std::int32_t kSourceCommand = 27;
constexpr std::int32_t kContextMenuKind = 0;
// The right button (or the context key) and Shift in a mouse event's modifiers.
constexpr std::uint32_t kContextClick = AM_Modifier::Secondary;
constexpr std::uint32_t kShift = AM_Modifier::Shift;

// Process-wide, editor thread only.
inline std::int32_t colourCounter = 0;
inline bool dragActive = false;
inline bool cloneDrag = false;
inline bool newCableFromInput = false;
inline AM_View_WireIn* lastMenuInput = nullptr;

// The next cable colour: the counter advanced, modulo 6.
std::int32_t takeColourFromCounter();
// "WireC1" … "WireC6" for a colour index (reduced modulo 6; a negative one has none).
const char* colourName(std::int32_t index, char (&buffer)[16]);
// The key of a hash: three digits base 62, least significant first.
std::string keyOfHash(std::uint32_t h);
} // namespace AM_Wires

// The source jack: one per modulation source.
class AM_View_WireOut : public AM_ControlClass<AM_View_WireOut, AM_ViewControl>
{
public:
    enum ColourSlot : std::int32_t
    {
        kRing = 0,
        kInner = 1,
        kWire = 2,
    };
    static constexpr std::int32_t kPathCapacity = 128;

    AM_View_WireOut(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_WireOut() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Wire Out", .width = 24.0f, .height = 24.0f, .labelPlacement = kLabel_BelowCentred, .category = 1};

    // The wire messages are the target jacks'; the source jack answers only the control
    // base's own.
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void draw(AM_Context& context) override;
    void drawOverlay(AM_Context& context, const AM_Rect& redraw) override;
    AM_Rect getOverlayBounds() const override;
    // The base entries, then one entry per source the last target menu named that has
    // no jack yet; choosing one renames this jack after it.
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // A copy of another jack moved to another module takes that module's name after
    // "Wire@", and its label shows the module's name.
    void portsReassigned(const AM_ModuleTableEntry& module) override;

    void setWireColour(AM_Colour* colour) { setColour(colour, kWire); }
    AM_Colour* getWireColour() const { return getColour(kWire); }
    // A target jack that picks up its cable lends the source its colour, object and index
    // both: the source's release hands the index back to the jack it lands on.
    void holdCableOf(AM_Colour* colour, std::int32_t index)
    {
        setWireColour(colour);
        colourIndex = index;
    }
    void updateCablePath(bool recompute);
    vec2 centre() const;
    std::int32_t getPathCount() const { return pathCount; }
    const vec2* getPath() const { return path; }
    bool isMovingAll() const { return moveAll; }

private:
    std::int32_t colourIndex = 0;
    bool moveAll = false;
    vec2 cableStart{0, 0};
    vec2 cableEnd{0, 0};
    vec2 path[kPathCapacity] = {};
    std::int32_t pathCount = 0;
};

// The target jack: its port 0 selects a source by index; ports 1 and 2 make it the boss.
class AM_View_WireIn : public AM_ControlClass<AM_View_WireIn, AM_ViewControl>
{
public:
    enum ColourSlot : std::int32_t
    {
        kRing = 0,
        kInner = 1,
        kOuter = 2,
        kWire = 3,
    };
    enum Port : std::int32_t
    {
        kPortWire = 0,
        kPortSequence = 1,
        kPortColours = 2,
    };
    static constexpr std::int32_t kPathCapacity = 256;
    static constexpr std::int32_t kMaxSequenceLength = 10000;

    // One entry of the boss's key table; an empty key marks a free entry.
    struct KeyEntry
    {
        char key[8] = {};
        AM_View_WireIn* jack = nullptr;
    };

    AM_View_WireIn(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_WireIn() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Wire In", .width = 24.0f, .height = 24.0f, .labelPlacement = kLabel_BelowCentred, .category = 1};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void drawOverlay(AM_Context& context, const AM_Rect& redraw) override;
    AM_Rect getOverlayBounds() const override;
    // The context menu: the sources, the weights (commands 50 …), the transparencies
    // (60 …) and the parameter's learn entries. The edit menu adds "Create WireSource clones".
    void showContextMenu(const vec2& point);
    // The source entries (command kind 27); answers the position of the ticked one.
    std::int32_t buildSourceMenu();
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void boundsChanged() override { updateCablePath(true); }
    std::int32_t describeProperties(AM_View_Property* records) override;
    void getPreferenceDefinitions(std::vector<const AM_PreferenceDefinition*>& list) const override;

    // The registry, used on the boss.
    void rebuildSequence(AM_View_WireIn* changed);
    void storeColour(AM_View_WireIn* jack);
    void notifyBossAboutWireColourRemoval(AM_View_WireIn* jack);
    AM_View_WireIn* findInputByKey(const char* key) const;
    void reSequenceWires();
    void removeOrphanWires();

    void setWireColour(AM_Colour* colour) { setColour(colour, kWire); }
    AM_Colour* getWireColour() const { return getColour(kWire); }
    void takeNextColour();
    void updateCablePath(bool recompute);
    void invalidateCable();
    const vec2* getCablePath(std::int32_t& count) const
    {
        count = pathCount;
        return path;
    }
    // The shaded fill, for tools and benchmarks: the cable as the cache renders it.
    void drawCableShaded(AM_Context& context);

    // The cable image cache (AM_View_WireCache.cpp).
    void requestCacheUpdate();
    void setCacheBusy(bool busy);
    bool isCacheBusy();
    // Replaces the cached image by a capture of the context (the worker's side).
    void storeCachedImage(AM_Context* rendered);
    bool hasCachedImage();
    bool wasCacheDrawn() const { return cacheDrawn; }

    // Reads the two wire preferences into the process-wide settings.
    void readPreferences();

    AM_View_WireOut* getSource() const { return source; }
    // A source jack going away (deleted in edit mode): its cables go with it.
    void forgetSource(const AM_View_WireOut* gone);
    AM_View_WireIn* getProxy() const { return proxy; }
    AM_View_WireIn* getBoss() const { return boss; }
    std::int32_t getSourceIndex() const { return sourceIndex; }
    std::int32_t getColourIndex() const { return colourIndex; }
    const char* getKey() const { return key; }
    bool isRegistered() const { return registered; }
    bool isSourcePending() const { return sourcePending; }
    const std::vector<AM_Name32>& getSourceNames() const { return sourceNames; }
    // The product's "ModulationMenu" list, for a stepped source parameter of more than 10
    // values; none otherwise.
    const AM_NamedValueList* getSourceMenu() const { return sourceMenu; }
    std::int32_t getSourceMin() const { return sourceMin; }
    std::int32_t getSourceMax() const { return sourceMax; }
    const char* getSequenceText() const { return sequenceText.empty() ? nullptr : sequenceText.data(); }
    const char* getColourMapText() const { return colourMapText.empty() ? nullptr : colourMapText.data(); }
    AM_KeyValueTable* getColourMap() const { return colourMap.get(); }

private:
    void drawCached(AM_Context& context);
    AM_View_WireOut* findSourceJack(std::int32_t index) const;
    void sendWireColour(std::int32_t index);
    void sendWireColourNone() { setProperty("WireColor", 0, nullptr); }
    void sendWireUp(const char* sourceName) { setProperty("WireUp!", 0, sourceName); }
    void recordPortUndo();
    void setSource(float value);
    void releaseHangers();
    void findBoss();
    void registerWithBoss(AM_View_WireIn* sender, KeyEntry* table, std::int32_t count);
    AM_View_WireIn* nearestCrossingJack(const std::vector<AM_ViewControl*>& floating) const;
    void overlayAdded(std::vector<AM_ViewControl*>& floating, std::vector<std::int32_t>& restack, bool on,
                      std::int32_t extra) override;
    void setFloating(bool on);
    vec2 centreOf(const AM_ViewControl& c) const;
    bool naturalAndRegistered() const { return AM_Wires::wireWeight == AM_Wires::kNatural && registered; }
    // Sends the port's text bounded by its own parameter's length.
    void sendText(std::int32_t port, const std::string& text);

    std::mutex cacheMutex;
    std::chrono::steady_clock::time_point pressTime;
    std::vector<AM_Name32> sourceNames;
    std::int32_t sourceMin = 0;
    std::int32_t sourceMax = 0;
    std::int32_t sourceDefault = 0;
    const AM_NamedValueList* sourceMenu = nullptr;
    std::int32_t sourceIndex = 0;
    AM_View_WireOut* source = nullptr;
    AM_View_WireIn* proxy = nullptr;
    AM_View_WireIn* boss = nullptr;
    bool sourcePending = false;
    vec2 cableStart{0, 0};
    vec2 cableEnd{0, 0};
    vec2 lastStart{0, 0};
    vec2 lastEnd{0, 0};
    vec2 path[kPathCapacity] = {};
    std::int32_t pathCount = 0;
    char key[4] = {};
    std::int32_t colourIndex = 0;
    bool registered = false;
    bool holdingCable = false;
    bool pressHeld = false;
    AM_ViewCompressedImageData cachedImage; // under cacheMutex
    bool cacheBusy = false;                 // under cacheMutex
    bool cacheDrawn = false;

    // The boss's registry.
    std::vector<char> sequenceText;
    std::vector<char> colourMapText;
    std::int32_t textSize = 0;
    std::unique_ptr<AM_KeyValueTable> colourMap;
    std::vector<KeyEntry> keyTable;
    std::int32_t keyCount = 0;
    bool reSequencePending = false;
};
