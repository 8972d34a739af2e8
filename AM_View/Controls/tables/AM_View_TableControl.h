#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "AM_View/control/AM_FontControl.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "ObjectLibrary/AM_Name32.h"

class AM_Colour;
class AM_Context;
class AM_View_AbstractTableControl;

// The paged table control and the elements it is assembled from.
//
// A concrete table (the modulation table, the MIDI-assignment table) hands the table
// base a list of columns and a list of toolbar buttons at construction; the base owns
// them, lays them out, draws the header, the rows, the scrollbar and the toolbar, and
// routes the mouse to the interaction of the column or button under the pointer, with
// the data row concerned. The concrete table supplies only the row count and the data,
// through its interactions.
//
// Tables of one type chain as master and slaves: the root (the table without master)
// and each slave show consecutive blocks of one long list and turn pages together. The
// master, the slave and the delete-all pane are other controls: the table only points at
// them and forgets them when their control is deleted (kMsg_ControlDeleted).
//
// The table offers the button actions "next Page" and "previous Page" to skin buttons.
// GUI thread only.

// A colour or graphic slot an element needs: the table appends the name to its own
// slots and writes the slot's index back into the element's field.
struct AM_ViewControl_SlotDeclaration
{
    AM_Name32 name;
    std::int32_t* index = nullptr;
};

// The common base of columns and toolbar buttons: their inspector properties and the
// colour and graphic slots they declare.
class AM_ViewControl_Element
{
public:
    virtual ~AM_ViewControl_Element() = default;
    // Writes the element's property records and answers their number.
    virtual std::int32_t getProperties(AM_View_Property* out) = 0;
    std::int32_t getNumGraphicDeclarations() const { return static_cast<std::int32_t>(graphicSlots.size()); }
    const AM_ViewControl_SlotDeclaration* getGraphicDeclaration(std::int32_t i) const;
    std::int32_t getNumColourDeclarations() const { return static_cast<std::int32_t>(colourSlots.size()); }
    const AM_ViewControl_SlotDeclaration* getColourDeclaration(std::int32_t i) const;

protected:
    void declareGraphic(const char* name, std::int32_t* index) { graphicSlots.push_back({AM_Name32(name), index}); }
    void declareColour(const char* name, std::int32_t* index) { colourSlots.push_back({AM_Name32(name), index}); }
    // A float record, its name cut to 30 characters.
    static AM_View_Property floatRecord(const std::string& name, float* value, float minimum, float maximum,
                                        float defaultValue, float step);

private:
    std::vector<AM_ViewControl_SlotDeclaration> colourSlots;
    std::vector<AM_ViewControl_SlotDeclaration> graphicSlots;
};

// What a column or button does with the mouse. `row` is the data row over the whole
// chain of tables.
class AbstractTableColumnInteraction
{
public:
    virtual ~AbstractTableColumnInteraction() = default;
    virtual void onAttached(AM_View_AbstractTableControl*) {}
    void attach(AM_View_AbstractTableControl* owner)
    {
        table = owner;
        onAttached(owner);
    }
    // True for a row with nothing to edit (its cell shows "-").
    virtual bool hasNoValue(std::int32_t) { return false; }
    bool mouseDown(const vec2& point, std::uint32_t modifiers, std::int32_t r)
    {
        row = r;
        active = true;
        return onMouseDown(point, modifiers, r);
    }
    virtual bool onMouseDown(const vec2& point, std::uint32_t modifiers, std::int32_t row) = 0;
    // `delta` is the movement since the last consumed step; true when the value changed.
    virtual bool onMouseDrag(const vec2& point, const vec2& delta) = 0;
    virtual void onMouseUp(const vec2& point) = 0;
    void mouseUp(const vec2& point)
    {
        active = false;
        onMouseUp(point);
    }
    virtual void onDoubleClick(const vec2& point, std::uint32_t modifiers) = 0;
    void doubleClick(const vec2& point, std::uint32_t modifiers)
    {
        mouseUp(point);
        onDoubleClick(point, modifiers);
    }
    bool isActive() const { return active; }
    void setActive(bool on) { active = on; }
    std::int32_t getRow() const { return row; }
    AM_View_AbstractTableControl* getTable() const { return table; }

protected:
    AM_View_AbstractTableControl* table = nullptr;
    std::int32_t row = -1;
    bool active = false;
};

// The press is the action.
class AbstractTriggerColumnInteraction : public AbstractTableColumnInteraction
{
public:
    bool onMouseDrag(const vec2&, const vec2&) override { return false; }
    void onMouseUp(const vec2&) override {}
    void onDoubleClick(const vec2&, std::uint32_t) override {}
};

// An integer per row; an enumeration column shows the name at getValueIndex.
class IntValueInteraction : public AbstractTableColumnInteraction
{
public:
    bool onMouseDown(const vec2&, std::uint32_t, std::int32_t) override { return false; }
    bool onMouseDrag(const vec2&, const vec2&) override { return false; }
    void onMouseUp(const vec2&) override {}
    void onDoubleClick(const vec2&, std::uint32_t) override {}
    virtual std::int32_t getIntValue(std::int32_t) { return 1; }
    virtual void setIntValue(std::int32_t, std::int32_t) {}
    virtual std::int32_t getValueIndex(std::int32_t r) { return getIntValue(r); }
};

// An integer chosen from a pop-up menu.
class ValueChooserMenuInteraction : public IntValueInteraction
{
};

// A float per row, changed by dragging: 400 pixels cover the range (40,000 with Shift).
class DragFloatValueInteraction : public AbstractTableColumnInteraction
{
public:
    static constexpr std::int32_t kVertical = 0;
    static constexpr std::int32_t kHorizontal = 1;

    explicit DragFloatValueInteraction(std::int32_t direction) : direction(direction) {}
    // Captures the row's range and default; fine with Shift. Subclasses call it when they
    // accept the gesture.
    bool onMouseDown(const vec2& point, std::uint32_t modifiers, std::int32_t row) override;
    bool onMouseDrag(const vec2& point, const vec2& delta) override;
    void onMouseUp(const vec2&) override {}
    void onDoubleClick(const vec2&, std::uint32_t) override {}
    virtual float getValue(std::int32_t row) = 0;
    virtual void setValue(std::int32_t row, float value) = 0;
    virtual float getMinValue(std::int32_t row) = 0;
    virtual float getMaxValue(std::int32_t row) = 0;
    virtual float getDefaultValue(std::int32_t row) = 0;
    // The row's value as its cell shows it.
    virtual std::string valueText(std::int32_t row);

protected:
    float sensitivity = 0.25f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    float range = 0.0f;
    bool fine = false;
    std::int32_t direction = kVertical;
};

// One column: its header text (also its width property's suffix), width, place, cell
// alignment and id. Id -1 ignores clicks, -2 makes them scrollbar clicks. Owns its
// interaction.
class AbstractTableColumn : public AM_ViewControl_Element
{
public:
    static constexpr std::int32_t kIgnoreClicks = -1;
    static constexpr std::int32_t kActsAsScrollbar = -2;

    AbstractTableColumn(const char* name, std::int32_t alignment, std::int32_t id,
                        AbstractTableColumnInteraction* interaction);
    ~AbstractTableColumn() override { delete interaction; }
    AbstractTableColumn(const AbstractTableColumn&) = delete;
    AbstractTableColumn& operator=(const AbstractTableColumn&) = delete;

    std::int32_t getProperties(AM_View_Property* out) override;
    AbstractTableColumnInteraction* getInteraction() const { return interaction; }
    const std::string& getName() const { return name; }
    virtual std::string getHeaderText() const { return name; }
    std::int32_t getId() const { return id; }
    float getWidth() const { return width; }
    void setWidth(float w) { width = w; }
    void setX(float v) { x = v; }
    float getX() const { return x; }
    std::int32_t getAlignment() const { return alignment; }
    virtual std::string getWidthPropertyName() const { return "width" + name; }
    void attachToTable(AM_View_AbstractTableControl* owner);
    virtual void onAttached(AM_View_AbstractTableControl*) {}
    // Trigger columns are as wide as a row is high.
    virtual bool isTrigger() const { return false; }
    // The cell of data row `row`, whose top lies `y` below the table's top.
    virtual void drawCell(AM_Context& context, std::int32_t row, float y, float rowHeight, AM_Colour* frame,
                          AM_Colour* text, AM_Colour* background) = 0;

protected:
    std::string name;
    float width = 100.0f;
    float x = 0.0f;
    std::int32_t id = 0;
    std::int32_t alignment = 1;
    AM_View_AbstractTableControl* table = nullptr;
    AbstractTableColumnInteraction* interaction = nullptr;
};

// A square box holding a graphic (a delete cross, a learn button).
class GenericTableColumn_Trigger : public AbstractTableColumn
{
public:
    GenericTableColumn_Trigger(const char* name, std::int32_t id, AbstractTableColumnInteraction* interaction,
                               const char* graphicName);
    bool isTrigger() const override { return true; }
    void drawCell(AM_Context& context, std::int32_t row, float y, float rowHeight, AM_Colour* frame, AM_Colour* text,
                  AM_Colour* background) override;

protected:
    std::int32_t graphicIndex = -1;
};

// The trigger without a header text; its width property keeps the name.
class GenericTableColumn_NoHeaderTrigger : public GenericTableColumn_Trigger
{
public:
    using GenericTableColumn_Trigger::GenericTableColumn_Trigger;
    std::string getHeaderText() const override { return {}; }
};

// The name of the value's index from a table of names.
class GenericTableColumn_Enum : public AbstractTableColumn
{
public:
    GenericTableColumn_Enum(const char* name, std::int32_t alignment, std::int32_t id,
                            IntValueInteraction* interaction, std::vector<AM_Name32> names);
    void drawCell(AM_Context& context, std::int32_t row, float y, float rowHeight, AM_Colour* frame, AM_Colour* text,
                  AM_Colour* background) override;

private:
    std::vector<AM_Name32> names;
};

// A value bar (bipolar from the middle when the minimum is negative) with a handle mark.
class GenericTableColumn_FloatValueSlider : public AbstractTableColumn
{
public:
    GenericTableColumn_FloatValueSlider(const char* name, DragFloatValueInteraction* interaction);
    std::int32_t getProperties(AM_View_Property* out) override;
    void drawCell(AM_Context& context, std::int32_t row, float y, float rowHeight, AM_Colour* frame, AM_Colour* text,
                  AM_Colour* background) override;

private:
    float valueBarHeightShrink = 5.0f;
    float valueBarHeightYOffset = 0.0f;
    std::int32_t graphicUni = -1;
    std::int32_t graphicBi = -1;
    std::int32_t colourHandleNeutral = -1;
    std::int32_t colourHandle = -1;
    std::int32_t colourMeter = -1;
};

// The value as text ("%f"), "-" for a row without value.
class GenericTableColumn_FloatValueDisplay : public AbstractTableColumn
{
public:
    GenericTableColumn_FloatValueDisplay(const char* name, std::int32_t alignment, std::int32_t id,
                                         DragFloatValueInteraction* interaction);
    void drawCell(AM_Context& context, std::int32_t row, float y, float rowHeight, AM_Colour* frame, AM_Colour* text,
                  AM_Colour* background) override;

private:
    char buffer[96] = {};
};

// A clickable text box below the rows; its interaction does the work.
class TableToolbarButton : public AM_ViewControl_Element
{
public:
    TableToolbarButton(const char* text, AbstractTableColumnInteraction* interaction, bool followsPrevious);
    ~TableToolbarButton() override { delete interaction; }
    TableToolbarButton(const TableToolbarButton&) = delete;
    TableToolbarButton& operator=(const TableToolbarButton&) = delete;

    std::int32_t getProperties(AM_View_Property* out) override;
    void attach(AM_View_AbstractTableControl* owner);
    virtual void onAttached(AM_View_AbstractTableControl*) {}
    // State 0 normal, 1 inactive.
    virtual void draw(AM_Context& context, std::int32_t state, float rowHeight, bool flag);
    // The state the table draws the button in.
    virtual std::int32_t drawState() const { return 0; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getHeight() const { return height; }
    float getWidth() const { return width; }
    const std::string& getText() const { return text; }
    float getOffset() const { return offset; }
    void setX(float v) { x = v; }
    void setY(float v) { y = v; }
    void setHeight(float h) { height = h; }
    void setWidth(float w) { width = w; }
    std::string getWidthPropertyName() const { return "width" + text; }
    std::string getOffsetPropertyName() const { return "offsetX" + text; }
    AbstractTableColumnInteraction* getInteraction() const { return interaction; }

protected:
    bool followsPrevious = false;
    float x = 0.0f;
    float y = 0.0f;
    float width = 100.0f;
    float height = 100.0f;
    float offset = 10.0f;
    std::string text;
    AbstractTableColumnInteraction* interaction = nullptr;
    AM_View_AbstractTableControl* table = nullptr;
};

// Inactive while the new row is shown.
class TableToolbarAddRowButton : public TableToolbarButton
{
public:
    using TableToolbarButton::TableToolbarButton;
    std::int32_t drawState() const override;
};

// Active only with a hidden delete-all pane attached and at least one row.
class TableToolbarDeleteAllButton : public TableToolbarButton
{
public:
    using TableToolbarButton::TableToolbarButton;
    std::int32_t drawState() const override;
};

class AM_View_AbstractTableControl : public AM_FontControl, public View_AbstractButtonActionProvider
{
public:
    // Colour slots of the table, before those its elements declare.
    enum Colour : std::int32_t
    {
        kBackground = 0,
        kBorder,
        kText,
        kBackgroundInactive,
        kBorderInactive,
        kTextInactive,
        kTextHighLight,
        kScrollbarBG,
        kScrollbarHandle,
        kHeaderTextColour,
        kCurrentRowBG,
        kCurrentRowText,
        kToolbarInactiveBG,
        kNumTableColours
    };
    static constexpr std::int32_t kGraphicScrollUp = 0;
    static constexpr std::int32_t kGraphicScrollDown = 1;
    static constexpr std::int32_t kNumTableGraphics = 2;
    static constexpr std::int32_t kNumTableProperties = 10;
    static constexpr std::int32_t kMaxDescriptors = 100;
    static constexpr std::int32_t kCmdMasterTable = 5;
    static constexpr std::int32_t kCmdAttachPane = 16;

    AM_View_AbstractTableControl(AM_ViewMan* viewMan, const AM_Rect& bounds, std::vector<AbstractTableColumn*> columns,
                                 std::vector<TableToolbarButton*> buttons);
    ~AM_View_AbstractTableControl() override;

    // --- the table's own operations ---------------------------------------------------
    virtual bool dragTo(const vec2& point);
    virtual void createPageActions();
    virtual AM_ViewControl* getDeleteAllPane() const { return deleteAllPane; }
    // True once, when the delete-all pane that was shown at a draw is gone or hidden: the
    // state is forgotten, and the caller redraws the toolbar.
    bool takeDeleteAllPaneClosed();
    virtual void setSlaveTable(AM_View_AbstractTableControl* table);
    virtual void showNewRow(bool on);
    virtual void selectRow(std::int32_t displayRow, bool clearMasters, bool clearSlaves);
    virtual void setPage(std::int32_t page);
    virtual std::int32_t getPage() const;
    virtual bool hasNewRow() const { return newRowPending; }
    virtual void drawRows(AM_Context& context);
    virtual void drawRow(AM_Context& context, std::int32_t row, std::int32_t state, float y);
    virtual std::int32_t getRowCount() = 0;
    virtual std::int32_t toAbsoluteRow(std::int32_t displayRow);
    virtual std::int32_t getVisibleRowCount();
    virtual void refreshRows() = 0;
    virtual void refreshDownChain();
    virtual void refreshUpChain();

    void layoutColumns();
    // The highest page index.
    std::int32_t getPageCount();
    void drawTableCell(AM_Context& context, const char* text, float x, float y, float width, AM_Colour* border,
                       AM_Colour* textColour, AM_Colour* fill, std::int32_t alignment);
    // Flat-menu entries (c << 16) + 5 for names first..last, the current one checked.
    void addChoiceEntries(std::int32_t command, std::int32_t first, std::int32_t last, std::int32_t current,
                          const AM_Name32* names);

    AM_View_AbstractTableControl* getMasterTable() const { return masterTable; }
    AM_View_AbstractTableControl* getSlaveTable() const { return slaveTable; }
    void setDeleteAllPane(AM_ViewControl* pane) { deleteAllPane = pane; }
    std::int32_t getTopRow() const { return topRow; }
    std::int32_t getSelectedRow() const { return selectedRow; }
    std::int32_t getSelectedDataRow() const { return selectedDataRow; }
    std::int32_t getMaxDisplayedRows() const { return maxDisplayedRows; }
    float getRowHeight() const { return fontSize * rowHeightFactor; }
    float getRowPitch() const { return rowPitch; }
    float getHeaderOffsetY() const { return headerOffsetY; }
    float getRowsAreaHeight() const { return rowsAreaHeight; }
    float getScrollbarX() const { return scrollbarX; }
    const std::vector<AbstractTableColumn*>& getColumns() const { return columns; }
    const std::vector<TableToolbarButton*>& getToolbarButtons() const { return toolbarButtons; }
    // The table's slot arrays, for its elements.
    AM_Colour* slotColour(std::int32_t index) const;
    AM_Graphic* slotGraphic(std::int32_t index) const;
    // The descriptors gathered at construction (font, table, elements; at most 100).
    const std::vector<AM_View_Property>& getDescriptors() const { return descriptors; }
    // The rows shown by the tables before this one in the chain.
    std::int32_t rowsBefore() const;
    std::int32_t getScrollRowOffset() const { return topRow + rowsBefore(); }

    // --- control overrides ----------------------------------------------------------------
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    std::string getProviderName() override { return getName(); }
    std::string getProviderTypeName() override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point, bool extra) override;
    bool passesWheel(const vec2&) override { return false; }
    void draw(AM_Context& context) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputProperties(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;

protected:
    // The resolved drawing colours (null: not drawn).
    struct Resolved
    {
        AM_Colour* slot[kNumTableColours] = {};
    };
    AM_Colour* resolved(std::int32_t slot) const { return colourCache.slot[slot]; }
    void resolveColours();
    void clampTopRow();
    void setSelectedRow(std::int32_t displayRow);
    AM_View_AbstractTableControl* rootTable();
    // The rows the table and its masters cover: the root's (page + 1) x rows, each later
    // table's rows after its master's.
    std::int32_t chainOffset() const;
    void scrollBy(std::int32_t rows);
    void computeScrollbar();
    void drawScrollbar(AM_Context& context, float x, float y);
    void drawHeader(AM_Context& context);
    // The hit test of a press: the display row and column (none when outside).
    struct Hit
    {
        bool inRows = false;
        std::int32_t row = -1;
        AbstractTableColumn* column = nullptr;
        bool scrollbar = false;
        bool validRow = false;
    };
    Hit hitTest(const vec2& relative);
    bool scrollbarPress(float t);

    bool newRowPending = false;
    std::int32_t topRow = 0;
    float headerOffsetY = 10.0f;
    float headerFontSize = 10.0f;
    float offsetYToolbar = 20.0f;
    float offsetXRowIndex = 10.0f;
    float widthScrollbar = 10.0f;
    float offsetXScrollbar = 0.0f;
    std::int32_t maxDisplayedRows = 15;
    float gapXColumn = 10.0f;
    float gapYRow = 10.0f;
    float rowHeightFactor = 1.2f;
    float rowPitch = 0.0f;
    float rowsAreaHeight = 0.0f;
    float scrollbarX = 0.0f;
    float trackTop = 0.0f;
    float trackLength = 0.0f;
    float handleY = 0.0f;
    float handleLength = 0.0f;
    float pixelsPerRow = 0.0f;
    float downArrowTop = 0.0f;
    float grabOffset = 0.0f;
    bool draggingHandle = false;
    vec2 lastMouse{0.0f, 0.0f};
    bool coloursResolved = false;
    Resolved colourCache;
    AM_ViewControl* deleteAllPane = nullptr;
    bool deleteAllPaneShown = false;
    std::vector<AM_ViewControl_Element*> declarers;
    std::vector<AbstractTableColumn*> columns;
    std::vector<TableToolbarButton*> toolbarButtons;
    std::vector<AM_Name32> colourNames;
    std::vector<AM_Name32> graphicNames;
    std::vector<AM_View_Property> descriptors;
    AM_View_AbstractTableControl* masterTable = nullptr;
    AM_View_AbstractTableControl* slaveTable = nullptr;
    std::int32_t currentPage = 0;
    std::int32_t selectedRow = -1;
    std::int32_t selectedDataRow = -1;
    Hit lastHit;
};
