#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Rect.h"
#include "ObjectLibrary/AM_Name32.h"

class AM_Graphic;
class AM_View_Palette;
struct PaletteItem;

// A palette shows the cells of other objects, its clients: the client hands it a list of
// item records and group titles and is told when the user clicks or switches a cell. The
// palette keeps pointers into the client's list, so a client never reallocates its list
// once it is connected (it declares its items once and rewrites their contents).
// Everything here runs on the GUI thread.

// A cell's own mouse handling: the palette asks it first on a press over the cell, hands
// it the gesture, and tells it when the pointer enters or leaves the cell.
class iPaletteMouseHandler
{
public:
    virtual ~iPaletteMouseHandler() = default;
    virtual bool wantsMouseDown(const vec2& point, std::uint32_t modifiers, PaletteItem& item) = 0;
    virtual bool paletteMouseDown(const vec2& point, std::uint32_t modifiers, PaletteItem& item) = 0;
    virtual void paletteMouseDrag(const vec2&, PaletteItem&) {}
    virtual void paletteMouseUp(const vec2&, PaletteItem&) {}
    virtual void mouseEntered(const vec2& point, PaletteItem& item) = 0;
    virtual void mouseLeft(const vec2& point, PaletteItem& item) = 0;
};

// A control that takes objects dragged out of a palette cell, chosen by the cell's type text.
class iInternalPaletteDrag
{
public:
    virtual ~iInternalPaletteDrag() = default;
    virtual bool acceptsPaletteDrop(const vec2& point, const char* type) = 0;
    virtual void dropPaletteItem(const vec2& point, void* payload, const char* type) = 0;
};

// One cell of a palette. The client writes the first block; the rest is the palette's.
struct PaletteItem
{
    enum Kind : std::int32_t
    {
        kHeader = 1,
        kPlain = 2,
        kOnOff = 3,
        kTwoState = 4,
        kChoice = 5,
        kPush = 6,
        kNumber = 7,
        kSeparator = 8,
    };

    std::int32_t id = 0;
    std::int32_t group = 0;
    AM_Name32 label;
    bool shown = false;
    bool enabled = false;
    bool marked = false;
    std::int32_t kind = 0;
    std::int32_t spanX = 0; // 1..8 cells; anything else takes the palette's default span
    std::int32_t spanY = 0;
    std::int32_t labelMode = 0; // 0 no label, else the label is drawn under the swatch
    std::int32_t labelPosition = 0; // 0 the palette's choice, 1 top, 2 middle, 3 bottom
    std::int32_t valueAlign = 0;    // 0 the palette's choice, 1 left, 2 centre, 3 right
    std::unique_ptr<AM_Graphic> swatch; // the cell's picture, owned by the cell
    void* object = nullptr;             // what a drag out of the cell carries
    AM_Name32 objectType;
    std::uint8_t objectFlag = 0;
    iPaletteMouseHandler* mouseHandler = nullptr;
    // Families: a cell flagged familyStart and the cells right after it flagged
    // familyMember are one family; only the member flagged currentMember (the first when
    // none is) takes a cell, and the others share its place.
    bool familyStart = false;
    bool familyMember = false;
    bool currentMember = false;
    // Choice and number cells: the value, its range and (choice) the value names.
    std::vector<AM_Name32> valueNames;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t value = 0;

    // The palette's own.
    AM_Rect rect{};     // where the cell is drawn
    vec2 offset{0.0f, 0.0f}; // its place inside its group
    float appear = 1.0f;
    vec2 target{0.0f, 0.0f}; // where the layout wants the cell; the timer moves it there
    float alpha = 0.0f;      // the fade: 1 shown, 0.25 not available, 0 hidden
    AM_Graphic* icon = nullptr; // the view manager's, found by the palette's graphics prefix
    bool iconLooked = false;
    bool takesCell = true; // false for a family's members other than the current one

    PaletteItem();
    ~PaletteItem();
    PaletteItem(PaletteItem&&) noexcept;
    PaletteItem& operator=(PaletteItem&&) noexcept;
};

// The interface of every palette client. It holds the palette it is connected to, its
// items and its group titles; destroying a connected client disconnects it first.
class iPaletteClient
{
public:
    iPaletteClient() = default;
    iPaletteClient(const iPaletteClient&) = delete;
    iPaletteClient& operator=(const iPaletteClient&) = delete;
    virtual ~iPaletteClient();

    // When the palette writes its skin lines it names the clients that answer true.
    virtual bool isSavedAsClient() { return true; }
    // Brings the item records up to date before the palette reads them.
    virtual void updateItems() = 0;
    // Always refreshed first, so the palette never reads stale cells.
    virtual std::vector<PaletteItem>& getItems()
    {
        updateItems();
        return items;
    }
    // A click on a cell, or a new state of a two-state cell.
    virtual void itemChanged(std::int32_t id, std::int32_t value) = 0;
    virtual bool clientHook() { return true; }
    virtual const std::vector<std::string>& getGroupNames() { return groupNames; }
    AM_View_Palette* getPalette() const { return palette; }
    // Keys the palette does not use itself; not handled here.
    virtual bool handleKey(std::int32_t, std::uint32_t) { return false; }

private:
    friend class AM_View_Palette;
    AM_View_Palette* palette = nullptr;

protected:
    std::vector<PaletteItem> items;
    std::vector<std::string> groupNames;
};
