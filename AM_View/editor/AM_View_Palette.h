#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_PaletteClient.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// A grid of small cells in titled groups, owned by other objects (its clients, up to
// eight; place 0 is the active one). Groups flow across the palette in lines; a cell takes
// one or more grid cells of its group. The palette keeps pointers into its active client's
// item list in display order, with one header record per group at the front.
//
// A press on a cell goes to the cell's own mouse handler when it wants it, else a
// two-state cell is switched and a push cell sends 1; a cell that carries an object can be
// dragged onto a control that takes palette drops. Cells jump to their places at once.
// GUI thread only.
class PaletteSatellite;

class AM_View_Palette : public AM_ControlClass<AM_View_Palette, AM_ViewControl>
{
public:
    static constexpr std::int32_t kMaxClients = 8;

    AM_View_Palette(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Palette() override;

    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Palette", .width = 24.0f, .height = 103.0f, .labelPlacement = kLabel_BelowCentred, .category = 1};

    // Detaches the client from every place of this palette (clearing its palette pointer
    // when it points here); with connect it then takes the first free place, leaving any
    // other palette first, and the items are set up and redrawn.
    void connectClient(iPaletteClient* client, bool connect);
    void disconnectClient(iPaletteClient* client, bool connect) { connectClient(client, connect); }
    iPaletteClient* getClient(std::int32_t place) const
    {
        return place >= 0 && place < kMaxClients ? clients[static_cast<std::size_t>(place)] : nullptr;
    }

    // Shows the cells of group `group` in the palette `target` too, through a satellite
    // client of that palette; a group shows in one other palette at most.
    bool addSatellite(std::int32_t group, AM_View_Palette* target);
    // The satellite that shows that group elsewhere, null when none.
    PaletteSatellite* findSatellite(std::int32_t group) const;

    // Reads the active client's items and lays the shown cells out in groups and lines.
    void setupItems();
    // One step of the cells' glide to their targets and of their fades; true when
    // anything changed. The editor timer runs it on every tick.
    bool animationStep();
    void timerTick() override;
    // The pace of the glide in percent: 100 and more arrive in one step, above 100 the
    // cells jump at once.
    void setTimeScale(float percent) { timeScale = percent; }
    // Set up, then redraw.
    void refresh();

    // The layout's settings, as skin lines and the inspector set them.
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;

    float getWidth() const { return bounds.width; }
    float getHeight() const { return bounds.height; }
    float getMarginX() const { return marginX; }
    float getMarginY() const { return marginY; }
    float getCellWidth() const { return cellWidth; }
    float getCellHeight() const { return cellHeight; }
    float getHeadingHeight() const { return headingHeight; }
    bool getShowHeadings() const { return showHeadings; }
    std::int32_t getDefaultSpanX() const { return defaultSpanX; }
    std::int32_t getDefaultSpanY() const { return defaultSpanY; }
    const char* getGraphicsPrefix() const { return graphicsPrefix; }
    // The records in display order: the group headers, then the client's items.
    const std::vector<PaletteItem*>& getDisplayOrder() const { return order; }
    // The layout a skin gives one cell over what its client says: spans, label position
    // and value alignment, each 0 for the client's own. Kept by item identifier.
    struct ItemOverride
    {
        std::int32_t id = 0;
        std::int32_t spanX = 0;
        std::int32_t spanY = 0;
        std::int32_t labelPosition = 0;
        std::int32_t valueAlign = 0;
    };
    // The override of that identifier; a new one of all 0 when asked to create, else null.
    ItemOverride* findOverride(std::int32_t id, bool create);
    // The first shown cell (not a header) under the point, null when none.
    PaletteItem* itemAt(const vec2& point);

    // A palette lies over the controls it serves: the hit test and the overlays put it
    // before every control of a lower rank.
    static constexpr std::int32_t kPalettePriority = 101;
    std::int32_t getPriority() const override { return kPalettePriority; }
    void draw(AM_Context& context) override;
    // The drag image: the dragged cell's icon, or its name, in the drag rectangle, drawn
    // as an overlay above the editor while a cell is dragged out.
    const AM_Rect& getDrawBounds() const { return dragRect; }
    void drawInto(AM_Context& context);
    void drawOverlay(AM_Context& context, const AM_Rect&) override { drawInto(context); }
    bool isDragFeedbackShown() const { return dragFeedbackShown; }
    // The base entries, "Show Groups", the cell's "Label", "Align", "Span Columns" and
    // "Span Rows" and "Palette Clients".
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point, bool extra) override;

private:
    struct GroupGrid
    {
        std::int32_t columns = 1;
        std::vector<std::vector<bool>> rows; // rows of occupied cells
        bool taken(std::int32_t column, std::int32_t row) const;
        void take(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height);
        bool blockFree(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height) const;
    };
    void rebuildOrder(iPaletteClient& client);
    void applyOverride(PaletteItem& item) const;
    void placeInGrid(GroupGrid& grid, std::int32_t sx, std::int32_t sy, std::int32_t& column, std::int32_t& row) const;
    void layout();
    void setHover(PaletteItem* item, const vec2& point);
    // The display-order range [first, end) of the family the cell belongs to; false when
    // it belongs to none.
    bool familyOf(const PaletteItem& item, std::size_t& first, std::size_t& end) const;
    PaletteItem* itemById(std::int32_t id) const;
    void openChoiceMenu(const vec2& point, const PaletteItem& item);
    void openFamilyMenu(const vec2& point, const PaletteItem& item);
    void sendValue(PaletteItem& item, std::int32_t value);
    // The view manager's graphic named by the prefix and the cell's name (".svg" first),
    // looked up once per cell.
    AM_Graphic* iconOf(PaletteItem& item);
    iPaletteClient* activeClient() const { return clients[0]; }
    friend class PaletteSatellite;

    std::array<iPaletteClient*, kMaxClients> clients{};
    std::vector<std::unique_ptr<PaletteItem>> headers;
    std::vector<PaletteItem*> order;
    std::vector<ItemOverride> overrides;
    std::vector<std::unique_ptr<PaletteSatellite>> satellites;
    bool overridesChanged = false;
    std::uint32_t shownGroups = 0xFFFFFFFFu;
    PaletteItem* hoverItem = nullptr;
    PaletteItem* pressedItem = nullptr;
    PaletteItem* handlerItem = nullptr; // the cell whose handler holds the gesture
    bool dragging = false;
    bool dragFeedbackShown = false; // listed as an overlay that draws the drag image
    AM_Rect dragRect{};
    std::int32_t numberItemId = 0; // the number cell being dragged, 0 for none
    std::int32_t pressedMomentaryId = 0; // the push cell held down, 0 for none
    float numberLastY = 0.0f;      // where its last counted step was

    bool vertical = true;
    bool showHeadings = true;
    float headingHeight = 20.0f;
    float headingFontSize = 12.0f;
    float menuFontSize = 10.0f;
    float labelFontSize = 8.0f;
    float labelInsetX = 4.0f;
    float labelInsetY = 4.0f;
    float integerFontSize = 12.0f;
    float integerLabelOffset = 10.0f;
    std::int32_t defaultSpanX = 1;
    std::int32_t defaultSpanY = 1;
    float cellWidth = 20.0f;
    float cellHeight = 20.0f;
    float arrowSize = 10.0f;
    float marginX = 2.0f;
    float marginY = 1.0f;
    float unselectedIconAlpha = 50.0f;
    float timeScale = 100.0f;
    std::int32_t menuItemId = 0; // the cell the open edit menu was built for
    char graphicsPrefix[33] = "Palette_";
};

// The client through which a palette shows one group of another palette: its cells are
// copies of that group's cells (without the header, in group 0) under the group's title.
// Their state follows the source's cells of the same identifiers at every refresh, and a
// change goes to the source's active client. Never written to the skin as a client.
class PaletteSatellite : public iPaletteClient
{
public:
    PaletteSatellite(AM_View_Palette& source, std::int32_t group);
    bool isSavedAsClient() override { return false; }
    void updateItems() override;
    void itemChanged(std::int32_t id, std::int32_t value) override;
    std::int32_t getGroup() const { return group; }
    AM_View_Palette& getSource() const { return source; }

private:
    AM_View_Palette& source;
    std::int32_t group = 0;
};
