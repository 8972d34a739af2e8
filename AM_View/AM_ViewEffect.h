#pragma once

#include <cstdint>

#include "AM_View/AM_GuiObject.h"
#include "AM_View/AM_Rect.h"

class AM_Colour;
class AM_Context;

// Skin controls that draw finishing effects: the 3-D primitives and lights and the
// filters that work on a pane's offscreen picture.
//
// They share what a control of the skin needs of them until the control base takes
// over: a rectangle in view coordinates, the rectangle of the parent they sit in (when
// they have one), a few colour slots that refer to the view manager's named colours
// (never owned) and their property records. Each is named "<type name> <id>" and starts
// its slots with the view manager's "default<slot name>" colours. The registry makes
// them by type name at 128 x 32. GUI thread only.
class AM_ViewEffect : public AM_GuiObject
{
public:
    static constexpr std::int32_t kMaxColourSlots = 4;
    static constexpr float kDefaultWidth = 128.0f;
    static constexpr float kDefaultHeight = 32.0f;

    // slotNames: up to four names, ended by a null pointer (or none).
    AM_ViewEffect(AM_ViewMan* viewMan, const AM_Rect& bounds, const char* typeName, const char* const* slotNames);

    virtual const char* getTypeName() const { return typeName; }
    virtual const AM_Rect& getBounds() const { return bounds; }
    virtual void setBounds(const AM_Rect& r) { bounds = r; }
    // The parent's rectangle, or null when the control stands alone. Not owned.
    virtual void setParentRect(const AM_Rect* rect) { parentRect = rect; }
    const AM_Rect* getParentRect() const { return parentRect; }
    // The rectangle the control lays itself out in: the parent's when it has one.
    virtual const AM_Rect& getLayoutRect() const { return parentRect ? *parentRect : bounds; }

    std::int32_t getNumColourSlots() const { return numSlots; }
    const char* getColourSlotName(std::int32_t i) const;
    AM_Colour* getColourSlot(std::int32_t i) const;
    void setColourSlot(std::int32_t i, AM_Colour* colour);

    // Menu commands these controls take without acting (true), so that the control base
    // does not offer its own entries for them: any with flag 0, group 5 commands from
    // number 50 given at index 0, and every group 5 command given at the largest index.
    // The rest (false) belong to the control base.
    static bool swallowsMenuCommand(std::int32_t index, std::int32_t flag, std::uint32_t command);
    // The GUI scale of the view manager, or 1 without one.
    float pixelScale() const;

private:
    AM_Rect bounds;
    const AM_Rect* parentRect = nullptr;
    const char* typeName;
    const char* const* slotNames;
    std::int32_t numSlots = 0;
    AM_Colour* slots[kMaxColourSlots] = {};
};

// Property records of integer, list and yes/no fields.
AM_View_Property integerProperty(const char* name, std::int32_t* value, const AM_Name32* list, float minimum,
                                 float maximum, float defaultValue);
AM_View_Property yesNoProperty(const char* name, bool* value, bool defaultValue);

// Whether two rectangles overlap, their edges included.
bool rectsTouch(const AM_Rect& a, const AM_Rect& b);

// A float as an int32, limited to its range (NaN gives 0): skin text can hold any number.
std::int32_t toInt32Limited(double v);
