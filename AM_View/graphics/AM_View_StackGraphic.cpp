/*
 * Builds a layered picture from a tree of folders and images, paints it through offscreen buffers,
 * and writes it to and reads it back from property lines. Painting recurses from the root: a node
 * first paints the siblings after it, then itself, so earlier siblings lie on top, and a folder
 * gathers its children in its own buffer before blending it into its parent's. Folder buffers
 * exist only once the workbench bounds have been set, so that must come before painting. Reading
 * is a small state machine around the element being created: its Folder or Image line comes first,
 * then its Parent and property lines with the same id.
 */
#include "AM_View/graphics/AM_View_StackGraphic.h"

#include <algorithm>
#include <cstring>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Shared by all stacks and raised by each element constructed, including those created while
// reading, so default names keep counting up across graphics.
std::int32_t gElementCounter = 0;

AM_View_StackElement* asElement(AM_Tree* t)
{
    return dynamic_cast<AM_View_StackElement*>(t);
}

// Depth first: each node, then its children, then its next sibling.
template <typename Visit>
void visitTree(AM_Tree* first, Visit&& visit)
{
    // The next pointer is read after the visit and the descent, so a visitor must not delete or
    // move the node it is given. A null first node means no visits.
    for (AM_Tree* n = first; n; n = n->getNext())
    {
        visit(n);
        if (n->getFirstChild()) visitTree(n->getFirstChild(), visit);
    }
}

void logTreeNames(AM_Tree* root)
{
    visitTree(root, [](AM_Tree* n) { AM_STD::logPrintf("%s", n->getName()); });
}
} // namespace

// ---- AM_ViewNode ----

void AM_ViewNode::setSelected(bool on)
{
    // Selecting a node clears its ancestors and descendants, so a branch does not hold both a
    // selected parent and a selected child. The nested calls pass false, which skips this block
    // and keeps them from spreading further. Nodes that select independently bypass the rule.
    if (on && !selectsIndependently())
    {
        for (AM_Tree* p = parent; p; p = p->getParent())
            if (auto* node = dynamic_cast<AM_ViewNode*>(p); node && node->isSelected())
                node->setSelected(false);
        if (auto* child = dynamic_cast<AM_ViewNode*>(firstChild)) child->deselectAll();
    }
    storeSelected(on);
    changed();
}

// Covers this node, its later siblings and all their subtrees, but not earlier siblings. Callers
// therefore start it at a first child to clear a whole level.
void AM_ViewNode::deselectAll()
{
    for (AM_Tree* n = this; n; n = n->getNext())
    {
        auto* node = dynamic_cast<AM_ViewNode*>(n);
        if (!node) continue;
        // Already unselected nodes are skipped, which spares a change notification for each of
        // them.
        if (node->isSelected()) node->setSelected(false);
        if (auto* child = dynamic_cast<AM_ViewNode*>(node->getFirstChild())) child->deselectAll();
    }
}

// ---- AM_View_StackElement ----

std::int32_t AM_View_StackElement::elementCounter()
{
    return gElementCounter;
}

AM_View_StackElement::AM_View_StackElement()
{
    // The counter is raised before use, so the first element is "Element 1".
    AM_NameField::format(name, sizeof name, "Element %d", ++gElementCounter);
}

void AM_View_StackElement::storeSelected(bool on)
{
    selected = on;
}

void AM_View_StackElement::setHidden(bool on)
{
    hidden = on;
    changed();
}

void AM_View_StackElement::changed()
{
    if (listener) listener->StackHasChanged();
}

void AM_View_StackElement::setName(const char* text)
{
    AM_NameField::copy(name, sizeof name, text ? text : "");
}

void AM_View_StackElement::moveBy(float dx, float dy)
{
    bounds.x += dx;
    bounds.y += dy;
    changed();
}

void AM_View_StackElement::resizeBy(float dw, float dh)
{
    // The size is kept at 1 or more: a width of 10 resized by -15 becomes 1, not -5.
    bounds.width = std::max(1.0f, bounds.width + dw);
    bounds.height = std::max(1.0f, bounds.height + dh);
    changed();
}

// Paints just the following siblings. Derived classes call this before drawing themselves, which
// puts later siblings underneath and lets them appear even when this element is hidden.
void AM_View_StackElement::paint(AM_Context* target, float position)
{
    if (auto* n = dynamic_cast<AM_ViewNode*>(next)) n->paint(target, position);
}

// Fills the first three records and returns how many it wrote; the caller supplies the room. The
// records point straight at this element's fields, so they must not be used after it is destroyed.
std::int32_t AM_View_StackElement::describeProperties(AM_View_Property* records)
{
    auto record = [](AM_View_Property& r, std::int32_t kind, const char* recordName, void* value,
                     float minimum, float maximum, float defaultValue)
    {
        r = {};
        r.kind = kind;
        std::strcpy(r.name, recordName);
        r.value = value;
        r.minimum = minimum;
        r.maximum = maximum;
        r.defaultValue = defaultValue;
        r.step = 1.0f;
    };
    record(records[0], AM_View_Property::kFloat, "Opacity", &opacity, 0.0f, 100.0f, 100.0f);
    record(records[1], AM_View_Property::kInteger, "Blendmode", &blendMode, 1.0f, 14.0f, 1.0f);
    // Set after the record is filled, because filling resets the whole record first.
    records[1].nameList = blendModeNames;
    record(records[2], AM_View_Property::kText, "Name", name, 0.0f, 32.0f, 32.0f);
    return 3;
}

// Recognises the name buffer by its address rather than by the record's name; 0 means the record's
// value is not a text buffer known here.
std::size_t AM_View_StackElement::textPropertyCapacity(const AM_View_Property& record) const
{
    return record.value == name ? sizeof name : 0;
}

// The order of lines matters to the reader: the kind line creates the element, and the Parent,
// Bounds and property lines that follow apply to it. The parent is stored by name, not by id, and
// a root gets no Parent line.
void AM_View_StackElement::writeElementLines(std::FILE* file, const char* graphicName, std::int32_t id,
                                             const char* kind, const char* value)
{
    if (!file) return;
    std::fprintf(file, "\n%s %s='%s' name='%s' id='%d' value='%s'", "GR_PROPERTY", "graphic", graphicName,
                 kind, id, value);
    if (parent)
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='Parent' id='%d' value='%s'", graphicName, id,
                     parent->getName());
    std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='Bounds' id='%d' value='%.2f %.2f %.2f %.2f'",
                 graphicName, id, static_cast<double>(bounds.x), static_cast<double>(bounds.y),
                 static_cast<double>(bounds.width), static_cast<double>(bounds.height));
    writePropertyLines(file, this, graphicName, id);
}

// ---- AM_View_StackFolder ----

AM_View_StackFolder::AM_View_StackFolder() = default;
AM_View_StackFolder::~AM_View_StackFolder() = default;

// A folder passes the move on to its children and leaves its own bounds alone, since those
// describe its buffer's area, not a position in the picture.
void AM_View_StackFolder::moveBy(float dx, float dy)
{
    for (AM_Tree* c = firstChild; c; c = c->getNext())
        if (auto* n = dynamic_cast<AM_ViewNode*>(c)) n->moveBy(dx, dy);
}

void AM_View_StackFolder::resizeBy(float dw, float dh)
{
    for (AM_Tree* c = firstChild; c; c = c->getNext())
        if (auto* n = dynamic_cast<AM_ViewNode*>(c)) n->resizeBy(dw, dh);
}

// Creates the folder's buffer on first use and resizes it afterwards. Without a view manager
// nothing is created, and paint then skips the folder's contents.
void AM_View_StackFolder::prepare(AM_ViewMan* viewMan, const AM_Rect& rect)
{
    if (!viewMan) return;
    const float scale = viewMan->getGuiScale();
    // Pixel sizes are cut, not rounded: a width of 101 at scale 1.5 gives 151 pixels.
    const auto w = static_cast<std::int32_t>(rect.width * scale);
    const auto h = static_cast<std::int32_t>(rect.height * scale);
    if (!offscreen)
        offscreen = viewMan->createOffscreenContext(rect);
    else
        offscreen->resize(w, h);
    if (!offscreen) return;
    offscreen->setScale(scale, w, h);
    offscreen->clear();
    bounds = {0.0f, 0.0f, rect.width, rect.height};
}

// A null target still renders the children into the folder's own buffer and just leaves out the
// final blend. The stack paints its root this way and then draws the buffer itself.
void AM_View_StackFolder::paint(AM_Context* target, float position)
{
    AM_View_StackElement::paint(target, position);
    if (hidden || !offscreen) return;
    offscreen->clear();
    if (parent)
    {
        AM_STD::logPrintf("AM_View_StackFolder %s red %d %d", name, offscreen->getPixelWidth(),
                          offscreen->getPixelHeight());
        AM_STD::logPrintf("paintScreen offsetToNativeX %f %f", 0.0,
                          0.0); // software contexts have no device offset
        AM_STD::logPrintf("paintScreen originX %f %f", static_cast<double>(offscreen->getOrigin().x),
                          static_cast<double>(offscreen->getOrigin().y));
    }
    if (auto* child = dynamic_cast<AM_ViewNode*>(firstChild)) child->paint(offscreen.get(), position);
    if (!target) return;
    AM_STD::logPrintf("AM_View_StackFolder %s paints", name);
    AM_STD::logPrintf("%s: %f %f %f %f", "bounds", static_cast<double>(bounds.x),
                      static_cast<double>(bounds.y), static_cast<double>(bounds.width),
                      static_cast<double>(bounds.height));
    // Opacity is a percentage applied to the finished buffer, so the folder fades as one picture:
    // 50 gives a factor of 0.5, and overlapping children do not show through each other.
    if (opacity != 100.0f) offscreen->alpha(opacity / 100.0f);
    offscreen->drawOffscreen(*target, bounds, blendMode);
}

void AM_View_StackFolder::writeLines(std::FILE* file, const char* graphicName, std::int32_t id)
{
    writeElementLines(file, graphicName, id, "Folder", name);
}

// ---- AM_View_StackImage ----

void AM_View_StackImage::setGraphic(AM_Graphic* g, const AM_Rect* area)
{
    graphic = g;
    forgetDescription(this); // the graphic's records follow the element's own
    if (!g) return;
    // With an area given, the image takes the graphic's size and is centred: a graphic 50 wide in
    // an area 200 wide gets x = 75. Without one the bounds stay as they are, which suits reading,
    // where a Bounds line sets them. A null graphic returns earlier and keeps the old name too.
    if (area)
    {
        bounds.width = g->getWidth();
        bounds.height = g->getHeight();
        bounds.x = area->width / 2.0f - bounds.width / 2.0f;
        bounds.y = area->height / 2.0f - bounds.height / 2.0f;
    }
    setName(g->getName());
}

void AM_View_StackImage::paint(AM_Context* target, float position)
{
    AM_View_StackElement::paint(target, position);
    if (hidden || !graphic || !target) return;
    target->setBlendMode(blendMode);
    // The graphic takes its alpha as a fraction, so an opacity of 80 is passed as 0.8.
    graphic->paint(*target, bounds, position, 0.0f, opacity / 100.0f, nullptr, nullptr);
}

void AM_View_StackImage::writeLines(std::FILE* file, const char* graphicName, std::int32_t id)
{
    writeElementLines(file, graphicName, id, "Image", graphic ? graphic->getName() : "");
}

std::int32_t AM_View_StackImage::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_View_StackElement::describeProperties(records);
    if (graphic)
    {
        // The caller's room is kMaxProperties records; the graphic gets what is left.
        AM_View_Property more[iView_PropertyInterface::kMaxProperties];
        // Limits the copy to the space left after the element's own three records. A negative
        // count copies nothing and leaves the total unchanged.
        const std::int32_t m =
            std::min(graphic->describeProperties(more), iView_PropertyInterface::kMaxProperties - n);
        for (std::int32_t i = 0; i < m; ++i)
            records[n + i] = more[i];
        n += std::max(0, m);
    }
    return n;
}

std::size_t AM_View_StackImage::textPropertyCapacity(const AM_View_Property& record) const
{
    if (record.value == name) return sizeof name;
    return graphic ? graphic->textPropertyCapacity(record) : 0;
}

// ---- AM_View_StackGraphic ----

AM_View_StackGraphic::AM_View_StackGraphic(AM_ViewMan* vm, std::int32_t graphicId) : AM_Graphic(vm, graphicId)
{
    char candidate[kNameCapacity];
    AM_NameField::copy(candidate, sizeof candidate, "Stack 1");
    // Tries "Stack 1", then "Stack 2" and so on until the view manager knows no graphic of that
    // name. Without a view manager "Stack 1" is kept.
    for (std::int32_t n = 2; vm && vm->findGraphic(candidate); ++n)
        AM_NameField::format(candidate, sizeof candidate, "Stack %d", n);
    setName(candidate);
    kind = 3;
    path = 8;
}

AM_View_StackGraphic::~AM_View_StackGraphic()
{
    // Must come before the tree is deleted: the check reads the element's parent, and an element
    // that sits in the tree would already be gone by then.
    if (creatingIsOrphan()) delete creating;
    delete paintWorkbench; // with its siblings and every subtree
}

// True for an element that was read but is neither the root nor placed under a parent. The tree's
// deletion would not reach it, so it has to be deleted separately.
bool AM_View_StackGraphic::creatingIsOrphan() const
{
    return creating && creating != paintWorkbench && !creating->getParent();
}

void AM_View_StackGraphic::paint(AM_Context& context, const AM_Rect& rect, float position, float, float,
                                 const AM_Colour*, const AM_Colour*)
{
    paintStack(context, rect, position);
}

void AM_View_StackGraphic::paintStack(AM_Context& context, const AM_Rect& rect, float position)
{
    if (!paintWorkbench)
    {
        AM_STD::logPrintf("trying to paint an empty paintWorkbench");
        return;
    }
    paintWorkbench->paint(nullptr, position);
    // Only a folder root has a buffer to show; with an image as root nothing is drawn, because it
    // was painted with a null target.
    if (auto* root = dynamic_cast<AM_View_StackFolder*>(paintWorkbench); root && root->getOffscreen())
        root->getOffscreen()->drawOffscreen(context, {0.0f, 0.0f, rect.width, rect.height}, 0);
}

void AM_View_StackGraphic::setWorkbenchBounds(const AM_Rect& rect)
{
    workbenchBounds = {0.0f, 0.0f, rect.width, rect.height};
    visitTree(paintWorkbench,
              [&](AM_Tree* n)
              {
                  if (auto* node = dynamic_cast<AM_ViewNode*>(n)) node->prepare(viewMan, rect);
              });
}

// Returns null both when nothing is selected and when several elements are, so callers act on an
// unambiguous selection only.
AM_View_StackElement* AM_View_StackGraphic::getSingleSelected()
{
    AM_View_StackElement* found = nullptr;
    std::int32_t count = 0;
    visitTree(paintWorkbench,
              [&](AM_Tree* n)
              {
                  if (auto* e = asElement(n); e && e->isSelected())
                  {
                      found = e;
                      ++count;
                  }
              });
    return count == 1 ? found : nullptr;
}

// Takes ownership of the element. The first one becomes the root; later ones go in front of the
// single selected element, or else in front of the root's first child, and so appear on top of it.
void AM_View_StackGraphic::addElement(AM_View_StackElement* element)
{
    if (!element) return;
    if (!paintWorkbench)
    {
        paintWorkbench = element;
        return;
    }
    // The root is excluded because an element inserted before it would be a sibling ahead of the
    // tree's starting point, where no walk from the root finds it.
    if (AM_View_StackElement* selectedOne = getSingleSelected(); selectedOne && selectedOne != paintWorkbench)
        element->insertBefore(selectedOne);
    else if (paintWorkbench->getFirstChild())
        element->insertBefore(paintWorkbench->getFirstChild());
    else
        paintWorkbench->add(element);
}

void AM_View_StackGraphic::setNumFrames(std::int32_t)
{
    AM_STD::logPrintf("AM_View_StackGraphic::setNumFrames()");
}

void AM_View_StackGraphic::bake()
{
    AM_STD::logPrintf("AM_View_StackGraphic::bake()");
}

void AM_View_StackGraphic::writeElements(std::FILE* file)
{
    if (!file) return;
    std::int32_t id = 1;
    visitTree(paintWorkbench,
              [&](AM_Tree* n)
              {
                  // Ids run depth first from 1, leaving 0 for the graphic's own lines. A root
                  // holding folder A (with child A1) and then B gives root 1, A 2, A1 3, B 4, so a
                  // parent's lines precede those of its children, as the lookup by name requires.
                  if (auto* node = dynamic_cast<AM_ViewNode*>(n)) node->writeLines(file, name, id++);
              });
}

void AM_View_StackGraphic::readProperty(const char* propertyName, std::int32_t lineId, const char* value)
{
    if (!propertyName || !value) return;
    // Only the graphic's own lines reach its records: an image element's copy of its
    // graphic's properties must not change the stack's own adjustments.
    if (lineId == 0)
    {
        AM_Graphic::readProperty(propertyName, lineId, value);
        return;
    }
    readElementLine(propertyName, lineId, value);
}

void AM_View_StackGraphic::readElementLine(const char* propertyName, std::int32_t lineId, const char* value)
{
    const bool isFolderLine = std::strcmp(propertyName, "Folder") == 0;
    if (lineId != inID && (isFolderLine || std::strcmp(propertyName, "Image") == 0))
    {
        // A new element is refused while the previous one still lacks a parent; id 1 is exempt
        // because the root has none. The refused element's later lines then fail the id check
        // below and are logged and dropped.
        if (creating && !creating->getParent() && creating->getCreateID() != 1)
        {
            AM_STD::logPrintf("ALERT! Stack Element %s has no Parent", creating->getName());
            return;
        }
        AM_View_StackElement* element = nullptr;
        if (isFolderLine)
        {
            element = new AM_View_StackFolder;
            element->setName(value);
        }
        else
        {
            auto* image = new AM_View_StackImage;
            // The image refers to a graphic by name, so that graphic must already be known to the
            // view manager; otherwise the element is created without one.
            image->setGraphic(viewMan ? viewMan->findGraphic(value) : nullptr, nullptr);
            element = image;
        }
        element->setCreateID(lineId);
        inID = lineId;
        // An element read as id 1 but never placed is replaced here; it belongs to
        // nothing else.
        if (creatingIsOrphan()) delete creating;
        creating = element;
        // The first element read becomes the root, and later Parent lines are looked up from it.
        if (!paintWorkbench) paintWorkbench = element;
        return;
    }
    if (!creating)
    {
        AM_STD::logPrintf("ALERT, starting properties without object created");
        return;
    }
    if (lineId != creating->getCreateID())
    {
        AM_STD::logPrintf("creating->createID %d != inID %d", creating->getCreateID(), lineId);
        return;
    }
    if (std::strcmp(propertyName, "Parent") == 0)
    {
        readParent(value);
        return;
    }
    if (std::strcmp(propertyName, "Bounds") == 0)
    {
        AM_Rect& b = *creating->getBounds();
        AM_STD::SScanf(value, "%f %f %f %f", &b.x, &b.y, &b.width, &b.height);
        AM_STD::logPrintf("%s: %f %f %f %f", value, static_cast<double>(b.x), static_cast<double>(b.y),
                          static_cast<double>(b.width), static_cast<double>(b.height));
    }
    Property_string(creating, propertyName, value);
}

// Places the element being read under the node of the given name. The parent must already be in
// the tree; if it is not, the names present are logged and the element stays unplaced.
void AM_View_StackGraphic::readParent(const char* value)
{
    AM_Tree* found = paintWorkbench ? paintWorkbench->findByName(value) : nullptr;
    if (!found)
    {
        if (paintWorkbench) AM_STD::logPrintf("%s", paintWorkbench->getName());
        logTreeNames(paintWorkbench);
        AM_STD::logPrintf("ALERT! Stack Element %s Parent %s without Stack", creating->getName(), value);
        return;
    }
    // An element joins the tree once; the root, or an element naming itself, never
    // becomes a child (that would make the tree a loop).
    if (found != creating && creating != paintWorkbench && !creating->getParent()) found->add(creating);
    if (!creating->getParent() && creating->getCreateID() != 1)
    {
        AM_STD::logPrintf("ALERT! Stack Element %s has no Parent", creating->getName());
        AM_STD::logPrintf("ALERT! Stack Element %s has Parent %s but isn't ready", creating->getName(),
                          value);
    }
}
