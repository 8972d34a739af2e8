#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_Name32.h"

// A container control whose children can sit in named layers: the pane shows one layer
// at a time (its current layer), and the parameter on its port 0, when one is connected,
// follows the layer shown, so a page switch is one parameter change. The editor's root
// pane and every pane of a skin are these.
class AM_View_Pane : public AM_ViewControl
{
public:
    static constexpr std::int32_t kMaxLayers = 32;

    AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds);

    const AM_ControlTypeEntry* getTypeName() const override { return &typeRecord; }
    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);

    std::int32_t getLayerCount() const { return layerCount; }
    // The layer's name, null past the last layer.
    const char* getLayerName(std::int32_t index) const override;
    // Shows the layer; its index goes to the port (and the parameter on port 0 unless it
    // is one the engine only reports).
    void selectLayer(std::int32_t index) override;
    // A new layer named "Layer <n>", selected at once; false when the pane is full.
    bool addLayer() override;

    // Background colour, then the graphic over it, then the children.
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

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
        kPaneEnumerateChildren = 9,
        kPaneIntegerizeChildren = 11,
        kPaneInjectFile = 16,
    };
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // Skin keys "movable", "hideOnInit" and "RackMember" ("YES" sets them); the set ones
    // are written back after the control's own lines.
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    bool isMovable() const { return movable; }
    bool isHideOnInit() const { return hideOnInit; }
    bool isRackMember() const { return rackMember; }
    bool isCollapsible() const { return collapsible; }

    // Names every descendant prefix + the first two letters of its type + a running
    // number (or letters, number and prefix when that would not fit in 31 characters).
    // Each control's later siblings come before its children.
    void enumerateChildren(const char* prefix);
    // Moves every descendant to whole coordinates and cuts its size to whole units; a
    // nearly square one (sides within 1) becomes square at its height.
    void integerizeChildren();

    static inline AM_ControlTypeEntry typeRecord{"Pane", 200.0f, 200.0f, 0, &AM_View_Pane::create, nullptr, 0, 2};

    // A rack member asks its rack to place it after taking a module's name.
    static constexpr std::uint32_t kMsg_PlaceRackMember = 100;
    // The sender moves into this pane, visible in the layers of the argument's mask; a
    // control never moves into itself or into one of its own descendants.
    static constexpr std::uint32_t kMsg_EmbedInto = 60;
    // 60 embeds the sender; 68 redraws when the edited text was the shown layer's name.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

protected:
    // A rack member given a module by the edit menu names its first layer after it.
    void nameAfterModule(std::int32_t module);

    std::int32_t layerCount = 1;
    // Room for every layer from the start: a layer's name is edited in place.
    std::vector<AM_Name32> layerNames;
    bool movable = false;
    bool hideOnInit = false;
    bool rackMember = false;
    bool collapsible = false;
};

// The container under which a skin script's controls live. In the skin editor it also
// carries the alignment grid the transform tools snap to.
class AM_RootView : public AM_View_Pane
{
public:
    AM_RootView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    const AM_ControlTypeEntry* getTypeName() const override { return &rootRecord; }
    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);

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
    // When the skin is built and when the inspector opens (message 75), the skin editor's
    // rows for the grid, the transform tools and the array tool are bound to the fields
    // above; a row that is missing is skipped.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

    static inline AM_ControlTypeEntry rootRecord{"RootView", 1200.0f, 800.0f, 0, &AM_RootView::create, nullptr, 0, 2};

private:
    void bindEditorRows();

    std::int32_t gridShown = 0; // 0 or 1: an inspector row edits it as a choice
    std::int32_t gridSpacing = 8;
    std::int32_t transformX = 0;
    std::int32_t transformY = 0;
    std::int32_t transformW = 100;
    std::int32_t transformH = 100;
    std::int32_t cloneArrayCount = 8;
};

// Makes the two container classes known to the registry, unless a class of either name
// was provided before (tests that bring their own pane keep it).
void provideContainerClasses();
