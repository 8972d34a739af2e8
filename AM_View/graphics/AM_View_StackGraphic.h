#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/graphics/AM_Rect.h"
#include "DovuvUzuzuzuFrame/AM_Tree.h"

class AM_Context;
class AM_ViewMan;

// Layered graphic stacks: a graphic of the skin whose picture is composed at paint time
// from a tree of layers.
//
// Folders group layers: their children paint into an offscreen context of the folder's
// own, which the folder then composites into its parent's context with its opacity and
// blend mode. Image elements show another named graphic of the skin at a position. In a
// sibling list the first child is the top layer: every element paints its next sibling
// before itself. The graphic editor builds stacks from its menu; the skin reader
// rebuilds them from GR_PROPERTY lines, element by element, each naming its parent.
// GUI thread only.

// Told of every change of an element (the graphic editor redraws itself).
class iView_StackController
{
public:
    virtual ~iView_StackController() = default;
    virtual void StackHasChanged() = 0;
};

// A node of a view-side tree with a selection protocol; the base answers as a plain
// listed node and does nothing.
class AM_ViewNode : public AM_Tree
{
public:
    virtual bool isListed() const { return true; }
    virtual bool isSelected() const { return true; }
    // Selecting first deselects every selected ancestor and the whole subtree below.
    virtual void setSelected(bool on);
    // Deselects this node, its subtree and its following siblings with theirs.
    virtual void deselectAll();
    virtual bool isHidden() const { return true; }
    virtual void setHidden(bool) {}
    virtual AM_Rect* getBounds() { return nullptr; }
    virtual bool isFolder() const { return false; }
    virtual bool isOpen() const { return false; }
    virtual void setOpen(bool) {}
    virtual void changed() {}
    virtual bool selectsIndependently() const { return false; }
    virtual bool canRename() const { return false; }
    virtual void setName(const char*) {}
    virtual void moveBy(float, float) {}
    virtual void resizeBy(float, float) {}
    // Paints into the target; a null target only fills the folders' own contexts.
    virtual void paint(AM_Context*, float) {}
    virtual bool isImage() const { return false; }
    virtual void prepare(AM_ViewMan*, const AM_Rect&) {}
    virtual void setListener(iView_StackController*) {}
    virtual void writeLines(std::FILE*, const char*, std::int32_t) {}

protected:
    // Stores the selection; the base stores nothing.
    virtual void storeSelected(bool) {}
};

class AM_View_StackElement : public AM_ViewNode, public iView_PropertyInterface
{
public:
    static constexpr std::size_t kNameCapacity = 32;

    AM_View_StackElement();

    const char* getName() const override { return name; }
    bool isSelected() const override { return selected; }
    bool isHidden() const override { return hidden; }
    void setHidden(bool on) override;
    AM_Rect* getBounds() override { return &bounds; }
    void changed() override;
    void setName(const char* text) override;
    void moveBy(float dx, float dy) override;
    void resizeBy(float dw, float dh) override;
    void paint(AM_Context* target, float position) override;
    void setListener(iView_StackController* l) override { listener = l; }
    void writeLines(std::FILE* file, const char* graphicName, std::int32_t id) override = 0;

    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;

    float getOpacity() const { return opacity; }
    void setOpacity(float o) { opacity = o; }
    std::int32_t getBlendMode() const { return blendMode; }
    void setBlendMode(std::int32_t m) { blendMode = m; }
    std::int32_t getCreateID() const { return createID; }
    void setCreateID(std::int32_t id) { createID = id; }
    void setBounds(const AM_Rect& r) { bounds = r; }

    // The process-wide counter that names new elements "Element %d"; it only grows.
    static std::int32_t elementCounter();

protected:
    void storeSelected(bool on) override;
    // The lines every element writes: its kind and value, parent, bounds, properties.
    void writeElementLines(std::FILE* file, const char* graphicName, std::int32_t id, const char* kind,
                           const char* value);

    AM_Rect bounds{0.0f, 0.0f, 100.0f, 100.0f};
    iView_StackController* listener = nullptr;
    float opacity = 100.0f; // per cent
    std::int32_t blendMode = 1;
    std::int32_t createID = 0;
    bool selected = false;
    bool hidden = false;
    char name[kNameCapacity] = {};
};

class AM_View_StackFolder : public AM_View_StackElement
{
public:
    AM_View_StackFolder();
    ~AM_View_StackFolder() override;

    bool isFolder() const override { return true; }
    bool isOpen() const override { return open != 0; }
    void setOpen(bool on) override { open = on ? 1 : 0; }
    bool canRename() const override { return true; }
    void moveBy(float dx, float dy) override;
    void resizeBy(float dw, float dh) override;
    void paint(AM_Context* target, float position) override;
    void prepare(AM_ViewMan* viewMan, const AM_Rect& rect) override;
    void writeLines(std::FILE* file, const char* graphicName, std::int32_t id) override;

    AM_Context* getOffscreen() const { return offscreen.get(); }

private:
    std::unique_ptr<AM_Context> offscreen;
    std::int32_t open = 0;
};

class AM_View_StackImage : public AM_View_StackElement
{
public:
    bool isImage() const override { return true; }
    void paint(AM_Context* target, float position) override;
    void writeLines(std::FILE* file, const char* graphicName, std::int32_t id) override;
    // The element's three records, then those of its graphic.
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;

    // Shows the graphic (not owned). With an area the element takes the graphic's size,
    // centred in the area's size; it takes the graphic's name.
    virtual void setGraphic(AM_Graphic* graphic, const AM_Rect* area);
    AM_Graphic* getGraphic() const { return graphic; }

private:
    AM_Graphic* graphic = nullptr;
};

class AM_View_StackGraphic : public AM_Graphic
{
public:
    // Named "Stack 1", or "Stack <n>" with the smallest free n from 2.
    AM_View_StackGraphic(AM_ViewMan* viewMan, std::int32_t id);
    ~AM_View_StackGraphic() override;

    const char* typeName() const override { return "stack"; }
    // Fills the folders' contexts and draws the root folder's into the target by the
    // target's blend mode.
    void paint(AM_Context& context, const AM_Rect& rect, float position, float extra, float alpha,
               const AM_Colour* colourOverride, const AM_Colour* secondColourOverride) override;
    void writeElements(std::FILE* file) override;
    // Lines of id 0 are the graphic's own; the others build the element tree.
    void readProperty(const char* name, std::int32_t id, const char* value) override;

    virtual void paintStack(AM_Context& context, const AM_Rect& rect, float position);
    // Stores the rectangle at 0, 0 and prepares every element for it.
    virtual void setWorkbenchBounds(const AM_Rect& rect);
    // The one selected element of the tree, or null for none or several.
    virtual AM_View_StackElement* getSingleSelected();
    // Inserts the element above the single selected one, else at the top of the root.
    virtual void addElement(AM_View_StackElement* element);
    virtual void setNumFrames(std::int32_t);
    virtual void bake();

    AM_View_StackElement* getWorkbench() const { return paintWorkbench; }
    const AM_Rect& getWorkbenchBounds() const { return workbenchBounds; }

private:
    void readElementLine(const char* name, std::int32_t id, const char* value);
    void readParent(const char* value);
    // The element being read, when it never joined the tree.
    bool creatingIsOrphan() const;

    AM_View_StackElement* paintWorkbench = nullptr; // owned with its siblings
    AM_Rect workbenchBounds;
    std::int32_t inID = 0;
    AM_View_StackElement* creating = nullptr;
};
