#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "DovuvUzuzuzuFrame/AM_Tree.h"
#include "ObjectLibrary/AM_Name32.h"

// Layer numbers asked for by threads other than the editor's: a bounded lock-free queue
// for many producers and the editor thread as its one consumer. Each cell carries two
// position stamps, so a producer takes a cell only once the consumer has freed it for
// that position and the consumer reads it only once the producer has filled it. A full
// queue drops the request.
class AM_LayerRequestQueue
{
public:
    static constexpr std::int64_t kCells = 64;
    AM_LayerRequestQueue();
    bool push(std::int32_t layer);
    bool pop(std::int32_t& layer);

private:
    struct Cell
    {
        std::atomic<std::int64_t> freeStamp{0};
        std::atomic<std::int64_t> fullStamp{-1};
        std::int32_t layer = 0;
    };
    std::array<Cell, kCells> cells;
    std::atomic<std::int64_t> enqueuePosition{0};
    std::atomic<std::int64_t> dequeuePosition{0};
};

// A container control whose children can sit in named layers: the pane shows one layer
// at a time (its current layer), and the parameter on its port 0, when one is connected,
// follows the layer shown, so a page switch is one parameter change. The editor's root
// pane and every pane of a skin are these.
//
// Threads: everything runs on the editor thread except setParameterValue on port 0,
// which the engine side may call from its own threads. Off the editor thread that call
// only puts the layer into the request queue; the pane's timer tick takes the requests
// out in order, stores each as the port value and shows it.
class AM_View_Pane : public AM_ControlClass<AM_View_Pane, AM_ViewControl>
{
public:
    static constexpr std::int32_t kMaxLayers = 32;

    AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Pane() override;

    // A collapsible pane is written back as "CollPane", every other one (a "RoundedPane"
    // too, with its graphic) as "Pane".
    const AM_ControlTypeEntry* getTypeName() const override
    {
        return collapsible ? &collapsibleRecord : &typeRecord;
    }
    static AM_ViewControl* createCollapsible(AM_ViewMan* viewMan, const AM_Rect& bounds);
    // A pane whose background is the view manager's shared "defaultRoundRect", made on
    // first use with the skin's default fill and border colours.
    static AM_ViewControl* createRounded(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t getLayerCount() const { return layerCount; }
    // The layer's name, null past the last layer.
    const char* getLayerName(std::int32_t index) const override;
    // Sends the index to the parameter on port 0 unless it is one the engine only
    // reports, then sets the port to it, which shows the layer.
    void selectLayer(std::int32_t index) override;
    // Shows the layer (one past the last, or below 0, shows layer 0): a collapsible pane
    // folds for a layer named "-", the children follow, the boss hears kMsg_LayerChanged and a
    // change loses the offscreen cache.
    void showLayer(std::int32_t index);
    // Port 0 is the layer: on the editor thread it is shown at once, from any other
    // thread it is queued for the next tick.
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    // A parameter on port 0 makes the pane a timer client.
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    // The queued layer requests, in order; then a parameter the engine only reports is
    // polled and its layer shown when it changed.
    void timerTick() override;

    // Something that watches the pane once per tick of its timer (the mod-matrix rack's
    // slot colouring). Observers form a chain through their sibling links; the pane owns
    // the first and with it the chain.
    class PaneObserver : public AM_Tree
    {
    public:
        virtual void update() = 0;
    };
    // Takes ownership; a second observer joins the first one's chain.
    void attachObserver(PaneObserver* observer);
    PaneObserver* getObserver() const { return observer.get(); }
    // A pane the mod-matrix rack made for one of its matrix modules.
    bool isModMatrixSlot() const { return modMatrixSlot; }
    void setModMatrixSlot(bool on) { modMatrixSlot = on; }
    bool isLayerPortConnected() const { return layerPortConnected; }
    // The children follow the pane, each only while its mask holds the shown layer. A
    // hideOnInit pane does not follow its parent's layer switch (the call with siblings):
    // it hides and stays hidden until shown directly.
    ChildVisibility childVisibility() const override { return {1u << currentLayer, true}; }
    bool hidesOnInit() const override { return hideOnInit; }
    // A child added is hidden unless the pane is visible and its mask holds the shown
    // layer.
    void addChildControl(AM_ViewControl* child, std::uint32_t layerMask, bool offset) override;
    // A new layer named "Layer <n>", selected at once; false (and logged) when the pane
    // holds 32 layers already.
    bool addLayer() override;
    // Names the layer (cut to 31 bytes, never inside a character); the shown layer is
    // selected again, so a collapsible pane folds or unfolds for its new name.
    virtual void setLayerName(std::int32_t index, const char* name);
    // The clone takes the layers, their names and graphics, the rack-member switch and
    // the collapsible variant.
    void cloned(AM_ViewControl* copy) override;

    // Two graphic slots per layer: slot 0 ("PaneBackground") of layer L at index L, slot 1
    // ("PaneBackgroundLayer") at L + 32. Index 0 is the control's own graphic slot.
    static constexpr std::int32_t kLayerGraphics = 2 * kMaxLayers;
    AM_Graphic* getLayerGraphic(std::int32_t index) const;
    void setLayerGraphic(std::int32_t index, AM_Graphic* graphic);

    // --- painting (AM_View_PaneDraw.cpp) -------------------------------------------------
    // Children the pane composites through its offscreen context, by their object flags.
    static constexpr std::uint32_t kSurfaceChild = 0x4000;
    static constexpr std::uint32_t kFilterChild = 0x8000;
    static constexpr std::uint32_t kLightChild = 0x10000;
    static constexpr std::uint32_t kCompositedChildren = kSurfaceChild | kFilterChild | kLightChild;
    enum CacheMode : std::int32_t
    {
        kDontCache = 0,
        kAlwaysCache = 1,
        kAutoCache = 2, // keeps the image only while the editing features are off
    };
    // The paint step the view manager runs for every control. A pane with a Z layer above
    // 0 paints only in the overlay pass; one with useOffscreen (outside edit mode) paints
    // its surface, filter and light children (or every child with compositeControls)
    // into its offscreen context, keeps that image while its cache mode allows, and draws
    // it at its bounds; the other children paint directly.
    void drawTree(AM_Context& context, const AM_Rect& dirty, bool content, bool decorations, bool siblings) override;
    bool paintsItself() const override { return true; }
    // Nothing while collapsed; else the fill (BackHighlight at Radius 0 while highlighted,
    // else Background when no background graphic is set), the graphic, the border where
    // no graphic is set, and the highlight outline unless it is drawn above the children.
    void draw(AM_Context& context) override;
    // The rounded outline in BackHighlight while highlighted with a Radius above 0.
    virtual void drawHighlight(AM_Context& context);
    // After the children: the highlight when it is drawn above them, and in edit mode the
    // cache cross of an offscreen pane (green "Don't Cache" and "Auto", red "Always").
    virtual void drawOverlay(AM_Context& context);
    // The overlay pass of the view manager.
    void drawOverlay(AM_Context& context, const AM_Rect& rect) override { drawInto(context, rect); }
    // The base's frame, handles and name, and in edit mode "<name> - Layer <n>".
    void drawEditDecorations(AM_Context& context) override;
    // Paints the pane even with a Z layer above 0 (the overlay pass and the drag image).
    void drawInto(AM_Context& context, const AM_Rect& rect);
    // Whether the pane, drawn as an overlay, hides the rectangle completely.
    bool coversRegion(const AM_Rect& rect) override;
    // A new offscreen context of the pane's bounds (logged and replaced when there is
    // one); without a view manager a software context.
    virtual void createOffScreenContext(AM_Context& context);
    // Sizes the offscreen context to the pane at the drawing scale; a changed size loses
    // the cache.
    void updateOffScreenContext();
    AM_Context* getOffScreenContext() const { return offscreen.get(); }
    bool isCacheValid() const { return cacheValid; }
    void invalidateCache() { cacheValid = false; }
    // The current layer's graphics, or layer 0's when it has no slot-0 graphic.
    void drawLayerGraphics(AM_Context& context, const AM_Rect& rect);
    // Highlight by a layer's name: below 32 while highlighted.
    bool isHighlighted() const { return highlight < 32; }
    void setHighlighted(bool on) { highlight = on ? 0 : 32; }

    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;

    // Inspector and skin properties of the pane's painting; the Z layer is the control's
    // drawing level.
    std::int32_t BlendMode = 1; // 1 to 14 set on the context while the pane paints, 0 keeps it
    float Inset = 0.0f;
    float Radius = 12.0f;
    float HighlightWidth = 2.0f;
    bool highlightAbove = true;
    bool useOffscreen = false;
    std::int32_t keepOffscreenCached = kAutoCache;
    bool filtersOnBackground = true;
    bool compositeControls = false;
    bool isCollapsed() const { return collapsed; }

    // Modifier keys choosing the layer: 1 "Alt", 2 "Shift", 3 "Both", 0 "none". A pane
    // whose port holds a layer memory cannot have both: once the skin is read (and at a
    // state change) the mode is reset with an error line.
    enum ModifierModes : std::int32_t
    {
        kModifierNone = 0,
        kModifierAlt = 1,
        kModifierShift = 2,
        kModifierBoth = 3,
    };
    std::int32_t ModifierMode = kModifierNone;
    // The layer the keys' states choose when the Alt key (fromShift false) or the Shift
    // key changed: with two layers the key's own state, with three Alt the second and
    // Shift the third (neither while both are held in "Both"), with four in "Both" Alt
    // counts 1 and Shift 2; otherwise, and below two layers, none (-1).
    std::int32_t modifierLayer(bool alt, bool shift, bool fromShift) const;
    // A key's change: shows the chosen layer when it differs (the port keeps its value).
    void onAltKey(bool alt, bool shift);
    void onShiftKey(bool alt, bool shift);
    // Hands onAltKey and onShiftKey to the view manager's Alt and Shift keys as the mode
    // asks (one listener per pane and key; the other key's or both listeners removed).
    void applyModifierMode();
    // The inspector changed ModifierMode: the keys are registered anew.
    void propertyChanged(const char* name) override;

    // --- interaction (AM_View_PaneInput.cpp) ------------------------------------------
    // A left press: a "#page<n>" layer sets the page, a movable pane starts its drag and
    // comes on top, an associated module is selected, a press within 7 of a rack
    // member's top or bottom edge swaps it with its visible neighbour, and a clickThrough
    // pane hands the press to its parent. A right press opens the editor-wide menu.
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    // In edit mode the pane's name is edited in place.
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    // A clickThrough pane is hit itself only in edit mode.
    AM_ViewControl* getControlInPoint(const vec2& point, bool relative, AM_ViewControl* best) override;
    // The editor-wide menu (context 0): the skins, the display scale, the scale steps and
    // the appearance entries. Without disableStandardMenu it is shown and true answered.
    bool openEditorMenu(const vec2& point, std::uint32_t modifiers);
    // Before that menu, while the editing features are on outside edit mode: a pane that
    // composites through an offscreen it does not always cache lists its filter children,
    // and the one chosen is selected for editing with its colours in the inspector. False
    // when there is no such menu.
    bool openFilterChildrenMenu(const vec2& point);
    // That menu's entries as popup items, from the appearance menu the appearance switch
    // shows too, with the pane's own rules: skins only when there are two, the scale steps
    // past the screen disabled unless Shift was held, and without `withTextEntries` no
    // "make default", "Text Antialiasing" or "Gamma".
    void addAppearanceEntries(AM_ViewMan& vm, std::int32_t subMenu, bool withTextEntries);
    // Editor-wide commands: codes of the editor menu (kEditorScale, kEditorSkin, ...).
    static constexpr std::int32_t kEditorScale = 5;
    static constexpr std::int32_t kEditorSkin = 27;
    static constexpr std::int32_t kEditorMakeDefault = 999;
    static constexpr std::int32_t kEditorAntialiasing = 35;
    static constexpr std::int32_t kEditorGamma = 36;
    bool executeEditorCommand(std::int32_t code, std::int32_t index);
    // The pane tells the module grid of its rack to select its module's cell, or a
    // modulation source to be chosen; misplaced panes are logged.
    void selectAssociatedModule();
    const char* getAssociatedModule() const { return associatedModule.c_str(); }
    void setAssociatedModule(const char* name) { associatedModule.assign(cutLayerNameView(name ? name : "")); }
    bool isClickThrough() const { return clickThrough; }
    void setClickThrough(bool on) { clickThrough = on; }
    bool isStandardMenuDisabled() const { return disableStandardMenu; }
    // A pane that must not be drawn over (a dialog-like pane): while one of them is shown
    // the view manager leaves its overlays out.
    bool isAboveOverlays() const { return aboveOverlays; }
    void setAboveOverlays(bool on) { aboveOverlays = on; }
    // Counts the pane with the view manager's shown above-overlay panes while it is shown.
    void visibilitySet(bool shown) override;

    // The edit menu adds the pane's own entries (code kOwnEntries, the entry in the
    // high 16 bits) after the base ones: renaming the shown layer, the pane's switches,
    // writing the pane's children into a skin file of their own, naming and rounding its
    // descendants and reading a skin file into it.
    static constexpr std::int32_t kOwnEntries = 5;
    enum PaneEntry : std::int32_t
    {
        kPaneMovable = 1,
        kPaneEmbedToLayer = 2,
        kPaneHideOnInit = 3,
        kPaneRenameLayer = 4,
        kPaneRackMember = 5,
        kPaneCollapsible = 6,
        kPaneSaveToFile = 7,
        kPaneEditScript = 8,
        kPaneEnumerateChildren = 9,
        kPaneCacheAllAuto = 10,
        kPaneIntegerizeChildren = 11,
        kPaneFiltersOnBackground = 12,
        kPaneResize = 13,
        kPaneUncache = 14,
        kPaneInjectFile = 16,
        kPaneBlendModeBase = 100, // 101 and above set BlendMode to the entry minus 100
    };
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // A wheel over a pane belongs to what holds it (a scroll view scrolls on): a pane
    // inside a control hands the gesture and the question of its target to its parent;
    // a top-level pane is a target only when it takes the wheel itself.
    void beginWheelGesture() override;
    void endWheelGesture() override;
    AM_ViewControl* getWheelTarget() override;

    // Skin keys "layer" (id the layer, value its name: ids of 32 and more are refused
    // with a log line), "graphics" (ids 1 to 63, the per-layer graphics), and "movable",
    // "hideOnInit", "RackMember", "clickThrough" and "disableStandardMenu" ("YES" sets
    // them); the layers, their graphics and the set switches are written back after the
    // control's own lines.
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    bool isMovable() const { return movable; }
    bool isHideOnInit() const { return hideOnInit; }
    bool isRackMember() const { return rackMember; }
    bool isCollapsible() const { return collapsible; }
    // A collapsible pane folds away while it shows a layer named "-"; it watches its
    // layer at every tick.
    void makeCollapsible()
    {
        collapsible = true;
        setTimerActive(true);
    }

    // Names every descendant prefix + the first two letters of its type + a running
    // number (or letters, number and prefix when that would not fit in 31 characters).
    // Each control's later siblings come before its children.
    void enumerateChildren(const char* prefix);
    // Moves every descendant to whole coordinates and cuts its size to whole units; a
    // nearly square one (sides within 1) becomes square at its height.
    void integerizeChildren();

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Pane", .width = 200.0f, .height = 200.0f, .category = 2};
    static inline AM_ControlTypeEntry collapsibleRecord = makeControlType(
        {.typeName = "CollPane", .width = 200.0f, .height = 200.0f, .category = 6}, &createCollapsible);
    static inline AM_ControlTypeEntry roundedRecord = makeControlType(
        {.typeName = "RoundedPane", .width = 200.0f, .height = 200.0f, .category = 6}, &createRounded);
    static constexpr AM_ControlTypeEntry* variantRecords[]{&collapsibleRecord, &roundedRecord};

    // 60 embeds the sender; 68 redraws when the edited text was the shown layer's name,
    // 55 when the changed graphic (data) is one the shown layer draws; 101 shows the
    // sender's layer; 110 in edit mode drops the cache.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

protected:
    // A rack member given a module by the edit menu names its first layer after it.
    void nameAfterModule(std::int32_t module);
    void highlightByName(const char* name, bool on);
    // A child asks to be shown: the first layer of its mask is selected, unless that
    // would hide the control that has the key focus.
    void revealChild(AM_ViewControl* child);
    void defineLayer(std::int32_t id, const char* name);
    void checkModifierMode(const char* error);
    struct SkinSwitch
    {
        const char* key;
        bool AM_View_Pane::*flag;
    };
    static const std::array<SkinSwitch, 5>& switches();

    // Every pane of the tree below `top` that paints offscreen with "Auto" keeps its
    // image from now on ("Always Cache") and is redrawn.
    static void cacheAllAutoPanes(AM_ViewControl* top);
    // Paints the children that go through the offscreen into it, in their order.
    void paintIntoOffscreen();
    // The same, timed into the thread's paint statistics on the native device renderer.
    void paintIntoOffscreenMeasured();
    bool intersectsAncestors(const AM_Rect& clip) const;
    // The graphic that stands for the background, or none.
    AM_Graphic* backgroundGraphic() const;

    std::int32_t layerCount = 1;
    std::unique_ptr<AM_Context> offscreen;
    std::int32_t offscreenWidth = 0; // pixel size last given to the offscreen context
    std::int32_t offscreenHeight = 0;
    std::int32_t cachedWidth = 0; // the offscreen's pixel size when its image was kept
    std::int32_t cachedHeight = 0;
    std::uintptr_t redrawGeneration = 0;
    std::uint32_t highlight = 32;
    std::int32_t appliedZ = 0;
    bool cacheValid = false;
    bool forcePaint = false;
    bool collapsed = false;
    // Room for every layer from the start: a layer's name is edited in place.
    std::vector<AM_Name32> layerNames;
    bool movable = false;
    bool hideOnInit = false;
    bool rackMember = false;
    bool collapsible = false;
    bool clickThrough = false;
    bool disableStandardMenu = false;
    bool aboveOverlays = false;
    // Whether this pane is one of the view manager's shown above-overlay panes; the count
    // follows this flag, so switching the setting while shown never unbalances it.
    bool aboveOverlaysCounted = false;
    bool layerPortConnected = false;
    bool offscreenRefused = false; // the view manager could make no offscreen context
    bool polledLayerValid = false;
    std::unique_ptr<PaneObserver> observer;
    bool modMatrixSlot = false;
    std::int32_t polledLayer = 0;
    std::array<AM_Graphic*, kLayerGraphics> layerGraphics{};
    AM_LayerRequestQueue layerRequests;
    // Interaction state: the module the pane stands for, a press handed to the parent,
    // and the Shift state of the right-click for the scale command.
    AM_Name32 associatedModule;
    bool clickForwarded = false;
    bool scaleShiftHeld = false;
    static std::string_view cutLayerNameView(const char* name);
};

// The container under which a skin script's controls live. In the skin editor it also
// carries the alignment grid the transform tools snap to.
class AM_RootView : public AM_ControlClass<AM_RootView, AM_View_Pane>
{
public:
    AM_RootView(AM_ViewMan* viewMan, const AM_Rect& bounds);

    bool isGridShown() const { return gridShown != 0; }
    void setGridShown(bool on) { gridShown = on ? 1 : 0; }
    std::int32_t getGridSpacing() const { return gridSpacing; }
    // Whole pixels, at least 1.
    void setGridSpacing(std::int32_t pixels) { gridSpacing = pixels < 1 ? 1 : pixels; }
    // While the grid is shown: each coordinate of point that lies less than 8 past a grid
    // line gets the step back to it in offset (the other coordinate of offset is kept);
    // true when either did.
    bool snap(const vec2& point, vec2& offset) const;

    // The skin root's edit menu: the base entries, then the grid, the skin editor's
    // switches, the cloning modes, saving the skin, leaving and re-entering edit mode and
    // the skin editor's keys (code kOwnEntries, the entry in the high 16 bits).
    enum RootEntry : std::int32_t
    {
        kRootShowGrid = 1,
        kRootGridSpacing = 2,
        kRootSaveChanges = 3,
        kRootEditMode = 5,
        kRootCloning = 6,
        kRootConstructionHistory = 7,
        kRootLiveScale = 8,
        kRootFirstClick = 9,
        kRootKey = 10,
        kRootSaveOptimised = 11,
    };
    static constexpr std::int32_t kMinGridSpacing = 8;
    static constexpr std::int32_t kMaxGridSpacing = 32;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    // The transform tools: the selection's move in whole units (-100 to 100) and its
    // scale in per cent (25 to 400); and how many copies the array tool ends up with
    // (2 to 16). Values past a range are held at its end.
    std::int32_t getTransformX() const { return transformX; }
    std::int32_t getTransformY() const { return transformY; }
    std::int32_t getTransformW() const { return transformW; }
    std::int32_t getTransformH() const { return transformH; }
    void setTransform(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    std::int32_t getCloneArrayCount() const { return cloneArrayCount; }
    void setCloneArrayCount(std::int32_t count);
    // When the skin is built and when the inspector opens (kMsg_SkinSetUp), the skin editor's
    // rows for the grid, the transform tools and the array tool are bound to the fields
    // above; a row that is missing is skipped.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "RootView", .width = 1200.0f, .height = 800.0f, .category = 2};

    // Message 65 (the 'g' key) toggles the grid and says so in info line 0, with the
    // pitch as its value.

    // In edit mode with the grid on, the grid over the editor: one line per pitch inside
    // the root, every fourth one stronger.
    void drawOverlay(AM_Context& context) override;
    using AM_View_Pane::drawOverlay;

    // The tool strip: the root's bottom 24 units hold one zone per tool, side by side,
    // each floor(width / tools) wide. A press in a zone types the tool's key into the
    // view manager; the press itself is never taken.
    struct Tool
    {
        const char* name;
        std::int32_t key;
    };
    static constexpr std::int32_t kToolStripHeight = 24;
    static const std::vector<Tool>& tools();
    // The zone under the point, -1 for none.
    std::int32_t toolZoneAt(const vec2& point) const;
    // A press outside the strip is a click on empty background: the view manager hears
    // of it (kMsg_BackgroundClicked, which drops the modulation sources' highlights) before the
    // press goes on as on any control (the edit menu, in edit mode).
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    // In edit mode the editor lies on a light grey sheet with a faint blue edge, under
    // every control.
    void drawEditDecorations(AM_Context& context) override;

private:
    void bindEditorRows();
    void toggleGrid();

    std::int32_t gridShown = 0; // 0 or 1: an inspector row edits it as a choice
    std::int32_t gridSpacing = 20;
    std::int32_t transformX = 0;
    std::int32_t transformY = 0;
    std::int32_t transformW = 100;
    std::int32_t transformH = 100;
    std::int32_t cloneArrayCount = 8;
};

// Makes the container classes (the pane, its collapsible and rounded variants, the root)
// and the surface known to the registry, unless a class of that name was provided
// before (tests that bring their own pane keep it).
void provideContainerClasses();
