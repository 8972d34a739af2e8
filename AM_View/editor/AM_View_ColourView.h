#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_PaletteClient.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_View_ColourView;
class AM_View_Palette;

// The channel sliders of the colour editor: a control that edits one channel of one
// colour for a colour view (channels 0 red, 1 green, 2 blue, 3 alpha, 4 location, 5 hue,
// 6 saturation, 7 value). A null view and colour unbinds it.
class iColourComponentEditor
{
public:
    virtual ~iColourComponentEditor() = default;
    virtual void editColourComponent(AM_View_ColourView* view, AM_Colour* colour, std::int32_t channel,
                                     bool highlighted) = 0;
};

// The sample drawn in a colour cell of the palette: a square of the sample colour (slot 0)
// over a black and white checker, framed in slot 1.
class AM_ColourSwatch : public AM_RoundRect
{
public:
    AM_ColourSwatch();
    const char* typeName() const override { return "colour swatch"; }
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;

    float size = 70.0f;     // side, per cent of the smaller side of the cell
    float topOffset = 5.0f; // distance from the top, per cent of the cell's height
};

// The skin editor's colour editor: shows one colour of the skin, the current colour, as a
// filled bar; as the main editor it also shows one handle per gradient element, to drag
// along the bar, lays out a column of channel sliders per element and a palette of every
// editable colour beside itself. Its context menu holds the colour commands; every change
// a command makes to a colour goes to the undo history first. It never owns colours: they
// belong to the view manager. GUI thread only.
//
// As the client of its palette it declares eleven option cells (filters, cell size,
// order, scrolling) and 256 colour cells, and rewrites their contents on every refresh.
class AM_View_ColourView : public AM_ControlClass<AM_View_ColourView, AM_ViewControl>, public iPaletteClient
{
public:
    static constexpr std::int32_t kColourCells = 256;
    static constexpr std::int32_t kFirstColourCell = 100;
    static constexpr std::int32_t kBlinkTicks = 100;
    static constexpr std::int32_t kSliderRows = 16;

    AM_View_ColourView(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_ColourView() override;

    // Makes the colour view and the palette known to the registry, unless a class of either
    // name was provided before.
    static void provideControlClasses();
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "ColourView", .width = 100.0f, .height = 100.0f, .labelPlacement = kLabel_BelowCentred, .category = 7};

    // --- the current colour ----------------------------------------------------------------
    AM_Colour* getCurrentColour() const { return colour; }
    // Makes the colour current and rebuilds the palette; tells the picked-colour listeners
    // and the selection partner.
    void setCurrentColour(AM_Colour* c);
    // The same without the palette rebuild (menu entries, new and duplicated colours).
    void selectColour(AM_Colour* c);
    // A null colour first makes a new one.
    void assignColour(AM_Colour* c, std::int32_t slot);
    // Pushes the current colour to the linked controls, the info line and, as the main
    // editor, to the editor layout (palette, sliders, sizes).
    void refreshLinkedControls();
    void openPalette(float x, float y, float width, float height);
    AM_View_Palette* getOwnPalette() const { return getPalette(); }

    // --- the bar and its handles -----------------------------------------------------------
    AM_Rect getGradientBarRect() const;
    float gradientPositionAt(const vec2& point) const;
    // The element whose handle is nearest the point within reach, the lower on a tie; -1.
    std::int32_t findHandleAt(const vec2& point);
    const std::vector<vec2>& getHandleCentres() const { return handleCentres; }
    static void copyColourChannel(AM_Colour& destination, const AM_Colour& source, std::int32_t channel);

    // --- blink ---------------------------------------------------------------------------
    // Shows where a colour is used by flashing it grey; null ends any blink and restores.
    void startBlink(AM_Colour* c);
    AM_Colour* getBlinkColour() const { return blinkColour; }
    std::int32_t getBlinkCount() const { return blinkCount; }

    // --- commands (AM_View_ColourViewCommands.cpp) --------------------------------------
    void showColourMenu(const vec2& point, std::uint32_t button);
    void newColour();
    void newGradient();
    void duplicateColour();
    void renameColour();
    void deleteColour(AM_Colour* c);
    void addGradientElement(float position, bool paste);
    void sortGradientElements();
    void deleteGradientElement(std::int32_t index);
    void setGradientRotation(std::int32_t rotation);
    void copyFullGradient();
    void pasteFullGradient();
    void copyHexColour(AM_Colour* c);
    void pasteHexColour(AM_Colour* c);
    bool clipboardHoldsHexColour();
    bool clipboardHoldsFullGradient();

    // --- state the editor's parts read ------------------------------------------------------
    bool isMainEditor() const { return mainEditor; }
    void setMainEditor(bool on) { mainEditor = on; }
    bool isHsvMode() const { return hsvMode; }
    std::int32_t getHoveredElement() const { return hoveredElement; }
    std::int32_t getDraggedElement() const { return draggedElement; }
    AM_ViewControl* getSelectionPartner() const { return selectionPartner; }
    std::int32_t getFirstRow() const { return firstRow; }
    std::int32_t getRowStep() const { return rowStep; }

    // --- the palette client (AM_View_ColourViewPalette.cpp) -----------------------------
    void updateItems() override;
    void itemChanged(std::int32_t id, std::int32_t value) override;
    // The handler of every colour cell: a context click opens the cell's menu, hovering
    // blinks the cell's colour.
    class ColourPaletteMousing : public iPaletteMouseHandler
    {
    public:
        ColourPaletteMousing(AM_ViewMan* viewMan, AM_View_ColourView* view) : viewMan(viewMan), view(view) {}
        bool wantsMouseDown(const vec2& point, std::uint32_t modifiers, PaletteItem& item) override;
        bool paletteMouseDown(const vec2& point, std::uint32_t modifiers, PaletteItem& item) override;
        void mouseEntered(const vec2& point, PaletteItem& item) override;
        void mouseLeft(const vec2& point, PaletteItem& item) override;

    private:
        AM_ViewMan* viewMan;
        AM_View_ColourView* view;
    };

    // --- control overrides ----------------------------------------------------------------
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    void listenerPortChanged(std::int32_t index, const void* value) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2& point) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point, bool extra) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseMoved(const vec2& previous, const vec2& point) override;
    void mouseExited(const vec2& previous, const vec2& point) override;
    void timerTick() override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    void draw(AM_Context& context) override;
    void outputControl(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    // The edit-mode switch "MainEditor": into the flat popup table (opening and tracking
    // it when asked) and as an action of a menu object.
    bool buildEditMenu(const vec2& point, bool openMenu) override;
    void addEditMenuActions(AM_Menu::Menu& menu);

private:
    friend class ColourPaletteMousing;
    bool redLinked() const { return getListenerPort(0) != nullptr; }
    void layoutHandles();
    void drawHandles(AM_Context& context);
    void showInfoLine();
    // The attached label names the current colour ("no colour" without one).
    void showColourName();
    void layoutEditor();
    void bindSliders(std::int32_t elements);
    void postColourChanged(AM_Colour* c);
    void postPicked(AM_Colour* c);
    void tellPartner(AM_Colour* c);
    void rebuildPalette();
    // The text on the clipboard, none when it holds none.
    bool readClipboardText(std::string& text);
    void writeClipboardText(const std::string& text);
    void declarePaletteItems();
    void finishRename(bool aborted);

    vec2 contextPoint{0.0f, 0.0f};
    AM_Colour* colour = nullptr;
    AM_ViewControl* selectionPartner = nullptr;
    std::int32_t partnerIndex = 0;
    bool hsvMode = false;
    bool mainEditor = false;

public:
    // The palette's filters and cell shape, switched by its option cells.
    bool Editable = false;
    bool Default = false;
    bool Full = false;
    bool Alpha = false;
    bool Single = false;
    bool Gradient = false;
    bool large = true;
    bool Labels = true;
    bool SortHue = false;

private:
    std::int32_t firstRow = 0;
    std::int32_t rowStep = 1;
    bool mouseInside = false;
    vec2 mousePoint{0.0f, 0.0f};
    std::int32_t hoveredElement = -1;
    std::int32_t draggedElement = -1;
    std::vector<vec2> handleCentres;
    float handleRadius = 6.0f;
    float handleRingWidth = 1.5f;
    std::unique_ptr<ColourPaletteMousing> paletteMousing;
    std::int32_t blinkCount = 0;
    AM_Colour blinkSaved;
    AM_Colour* blinkColour = nullptr;
    // The rename edits this copy of the name; the colour takes it when the input ends.
    char renameBuffer[AM_GuiObject::kNameCapacity] = {};
    AM_Colour* renaming = nullptr;
};
