#pragma once

#include <cstdint>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/graphics/AM_Rect.h"
#include "AM_View/control/AM_ViewControl.h"

class AM_Colour;
class AM_Context;

// Skin controls that draw finishing effects: the 3-D primitives and lights and the
// filters that work on a pane's offscreen picture.
//
// They are controls of the control base, created by type name through the control
// registry at 128 x 32: each is named "<type name> <id>" and starts its colour (and
// graphic) slots with the view manager's "default<slot name>" colours (and graphics).
// They lay themselves out in the rectangle of the control they sit in, or in a rectangle
// the caller gives them in its place. GUI thread only.
class AM_ViewEffect : public AM_ViewControl
{
public:
    static constexpr std::int32_t kMaxColourSlots = 4;
    static constexpr std::int32_t kMaxGraphicSlots = 2;
    static constexpr float kDefaultWidth = 128.0f;
    static constexpr float kDefaultHeight = 32.0f;

    // slotNames and graphicNames: up to four and two names, each list ended by a null
    // pointer (or none).
    AM_ViewEffect(AM_ViewMan* viewMan, const AM_Rect& bounds, const char* typeName, const char* const* slotNames,
                  const char* const* graphicNames = nullptr);

    const char* getTypeNameText() const { return typeName; }
    virtual void setBounds(const AM_Rect& r) { bounds = r; }
    // A rectangle to lay out in instead of the parent control's, or null. Not owned.
    virtual void setParentRect(const AM_Rect* rect) { parentRect = rect; }
    // The given parent rectangle, else the parent control's bounds, else null.
    const AM_Rect* getParentRect() const;
    // The rectangle the control lays itself out in: the parent's when it has one.
    virtual const AM_Rect& getLayoutRect() const
    {
        const AM_Rect* parent = getParentRect();
        return parent ? *parent : bounds;
    }

    std::int32_t getNumColourSlots() const { return getNumColours(); }
    AM_Colour* getColourSlot(std::int32_t i) const { return getColour(i); }
    // An index outside the slots is ignored.
    void setColourSlot(std::int32_t i, AM_Colour* colour);

    // Menu commands these controls take without acting (true), so that the control base
    // does not offer its own entries for them: any with flag 0, group 5 commands from
    // number 50 given at index 0, and every group 5 command given at the largest index.
    // The rest (false) belong to the control base.
    static bool swallowsMenuCommand(std::int32_t index, std::int32_t flag, std::uint32_t command);
    // The view manager's GUI scale times its extra scale, or 1 without a view manager.
    float pixelScale() const;

    // Hands the six classes' registry records to the control registry (once is enough;
    // a repeated call changes nothing).
    static void provideControlClasses();

private:
    const AM_Rect* parentRect = nullptr;
    const char* typeName;
    AM_Name32 colourSlotTable[kMaxColourSlots];
    AM_Name32 graphicSlotTable[kMaxGraphicSlots];
};

// Property records of integer, list and yes/no fields.
AM_View_Property integerProperty(const char* name, std::int32_t* value, const AM_Name32* list, float minimum,
                                 float maximum, float defaultValue);
AM_View_Property yesNoProperty(const char* name, bool* value, bool defaultValue);

// Whether two rectangles overlap, their edges included.
bool rectsTouch(const AM_Rect& a, const AM_Rect& b);

// A float as an int32, limited to its range (NaN gives 0): skin text can hold any number.
std::int32_t toInt32Limited(double v);
