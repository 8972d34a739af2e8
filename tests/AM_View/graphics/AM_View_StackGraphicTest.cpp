/*
 * Exercises a stack graphic, which paints a tree of folder and image elements into one picture.
 * The fixture builds a view manager, two solid graphics and a stack with a root folder; the tests
 * then change the tree through its elements and look at the results: painted pixels, property
 * lines, selection state or captured log texts. Property lines go full circle, from one stack to
 * text and through readProperty into a second stack of the same view manager. The first child of a
 * folder is its top layer, and it keeps that place when lines are written and read back.
 */
#include "AM_View/graphics/AM_View_StackGraphic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_BlendModes.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"

namespace
{
using ViewGraphics::SolidGraphic;

// Counts the notifications it gets, so a test can compare them with the number of edits it made.
class CountingController : public iView_StackController
{
public:
    void StackHasChanged() override { ++count; }
    int count = 0;
};

// A view manager with two solid graphics and a stack graphic it owns.
struct StackFixture
{
    // Must stay the first member: members are built in declaration order, and the graphics below
    // take its address.
    AM_ViewMan vm;
    SolidGraphic* red = new SolidGraphic(&vm, "red", 0xff0000ffu);
    SolidGraphic* white = new SolidGraphic(&vm, "white", 0xffffffffu);
    AM_View_StackGraphic* stack = new AM_View_StackGraphic(&vm, vm.nextObjectId());
    AM_View_StackFolder* root = new AM_View_StackFolder;
    StackFixture()
    {
        vm.addGraphic(red);
        vm.addGraphic(white);
        vm.addGraphic(stack);
        root->setName("root");
        // The first element added to an empty stack becomes its root; elements added later with
        // nothing selected or with several selected go inside it.
        stack->addElement(root);
    }
    AM_View_StackImage* image(AM_Graphic* g, const AM_Rect& bounds, AM_Tree* parent)
    {
        auto* e = new AM_View_StackImage;
        // The element takes over the graphic's name, which is why the tests find "red" and "white"
        // among the child names. The bounds are set afterwards, so the caller's rectangle is the
        // one that stays.
        e->setGraphic(g, nullptr);
        e->setBounds(bounds);
        // add appends, so of two images made in turn the first lies on top.
        parent->add(e);
        return e;
    }
    AM_Context& paint(std::int32_t size)
    {
        // Stack bounds, target size and painted rectangle are all size x size, so element
        // coordinates can be read as target pixels. The clear lets pixels that no layer reaches
        // read as 0.
        stack->setWorkbenchBounds({0, 0, static_cast<float>(size), static_cast<float>(size)});
        target.resize(size, size);
        target.clear();
        stack->paint(target, {0, 0, static_cast<float>(size), static_cast<float>(size)}, 0, 0, 1, nullptr,
                     nullptr);
        // The context belongs to the fixture: the reference ends with it, and the next paint
        // overwrites the pixels.
        return target;
    }
    AM_Context target;
};

// The element lines of a stack, written through kMsg_WriteProperties as the skin writer does.
std::string elementLines(AM_Graphic& g)
{
    return ViewGraphics::skinLines(g, kMsg_WriteProperties);
}

// Feeds "GR_PROPERTY graphic='g' name='n' id='i' value='v'" lines to readProperty.
void readLines(AM_Graphic& g, const std::string& text)
{
    std::size_t at = 0;
    while ((at = text.find("GR_PROPERTY", at)) != std::string::npos)
    {
        // The line is cut out while at still points to its tag. A last line without a newline runs
        // to the end of the text.
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Steps over the 11 characters of GR_PROPERTY; otherwise the next find would return the
        // same tag again and the loop would not end.
        at += 11;
        // Returns the text between key=' and the next quote. With key "name" the value starts at k
        // + 4 + 2, behind the equals sign and the opening quote. The line has to contain the key,
        // and a value ends at its first quote.
        auto field = [&](const char* key)
        {
            const std::size_t k = line.find(std::string(key) + "='");
            const std::size_t from = k + std::strlen(key) + 2;
            return line.substr(from, line.find('\'', from) - from);
        };
        // The strings from field are temporaries that live until this statement ends, which covers
        // the whole call. The id has to be a number, as std::stoi throws otherwise.
        g.readProperty(field("name").c_str(), std::stoi(field("id")), field("value").c_str());
    }
}

// Names from the top layer down. A null parent gives an empty list, so a stack that has no root
// can be compared with {} like any other.
std::vector<std::string> childNames(AM_Tree* parent)
{
    std::vector<std::string> out;
    for (AM_Tree* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNext())
        out.push_back(c->getName());
    return out;
}
} // namespace

TEST(StackGraphic, NamesKindAndPath)
{
    AM_ViewMan vm;
    auto* first = new AM_View_StackGraphic(&vm, 1);
    vm.addGraphic(first);
    auto* second = new AM_View_StackGraphic(&vm, 2);
    vm.addGraphic(second);
    auto* third = new AM_View_StackGraphic(&vm, 3);
    vm.addGraphic(third);
    EXPECT_STREQ(first->getName(), "Stack 1");
    EXPECT_STREQ(second->getName(), "Stack 2");
    EXPECT_STREQ(third->getName(), "Stack 3");
    EXPECT_EQ(first->getKind(), 3);
    EXPECT_EQ(first->getPath(), 8);
    EXPECT_STREQ(first->typeName(), "stack");
    EXPECT_EQ(vm.findGraphic("Stack 2"), second);

    TestLogCapture log;
    AM_Context target;
    target.resize(4, 4);
    // No element has been added yet, so the stack has nothing to paint and says so in the log.
    first->paint(target, {0, 0, 4, 4}, 0, 0, 1, nullptr, nullptr);
    EXPECT_EQ(log.countEqual("trying to paint an empty paintWorkbench"), 1);
    first->setNumFrames(3);
    first->bake();
    EXPECT_EQ(log.countEqual("AM_View_StackGraphic::setNumFrames()"), 1);
    EXPECT_EQ(log.countEqual("AM_View_StackGraphic::bake()"), 1);
}

TEST(StackGraphic, ElementDefaultsMovesAndSizes)
{
    // The counter is static and other tests may already have advanced it, so the expected name is
    // worked out from its present value: after 7 elements the folder is "Element 8".
    const std::int32_t before = AM_View_StackElement::elementCounter();
    AM_View_StackFolder folder;
    EXPECT_EQ(std::string(folder.getName()), "Element " + std::to_string(before + 1));
    EXPECT_EQ(folder.getOpacity(), 100.0f);
    EXPECT_EQ(folder.getBlendMode(), kBlend_Normal);
    CountingController controller;
    auto* a = new AM_View_StackImage;
    auto* b = new AM_View_StackImage;
    // Only a gets the listener. The count of 2 at the end of this part stands for one resizeBy and
    // one moveBy, the latter arriving through the folder.
    a->setListener(&controller);
    folder.add(a);
    folder.add(b);
    a->resizeBy(-99.5f, -200.0f);
    EXPECT_EQ(a->getBounds()->width, 1.0f); // never below 1
    EXPECT_EQ(a->getBounds()->height, 1.0f);
    folder.moveBy(5, 7); // moves the children, not the folder
    EXPECT_EQ(a->getBounds()->x, 5.0f);
    EXPECT_EQ(b->getBounds()->y, 7.0f);
    EXPECT_EQ(folder.getBounds()->x, 0.0f);
    EXPECT_EQ(controller.count, 2);

    AM_ViewMan vm;
    SolidGraphic g(&vm, "knob", 0xffffffffu); // 40 x 20
    AM_View_StackImage centred;
    const AM_Rect area{1000, 1000, 300, 200};
    // The graphic is centred by the size of the area alone: x = (300 - 40) / 2 = 130 and y = (200
    // - 20) / 2 = 90. The area's origin of 1000 is not added.
    centred.setGraphic(&g, &area);
    EXPECT_STREQ(centred.getName(), "knob");
    EXPECT_EQ(centred.getBounds()->x, 130.0f);
    EXPECT_EQ(centred.getBounds()->y, 90.0f);
    EXPECT_EQ(centred.getBounds()->width, 40.0f);
    // Taking the graphic away leaves the name it gave, so the element can still be recognised.
    centred.setGraphic(nullptr, &area);
    EXPECT_STREQ(centred.getName(), "knob");
    EXPECT_EQ(centred.getGraphic(), nullptr);

    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t own = folder.describeProperties(records);
    EXPECT_EQ(own, 3);
    EXPECT_STREQ(records[1].name, "Blendmode");
    centred.setGraphic(&g, nullptr);
    // An image describes its own three properties and then those of its graphic. Both calls write
    // to the same array, which does no harm here because only the returned counts are compared.
    EXPECT_EQ(centred.describeProperties(records), 3 + g.describeProperties(records));
}

TEST(StackGraphic, SelectionAndInsertion)
{
    StackFixture f;
    auto* a = f.image(f.red, {}, f.root);
    auto* b = f.image(f.white, {}, f.root);
    EXPECT_EQ(f.stack->getSingleSelected(), nullptr);
    b->setSelected(true);
    EXPECT_EQ(f.stack->getSingleSelected(), b);
    f.root->setSelected(true); // selecting a parent deselects its subtree
    EXPECT_FALSE(b->isSelected());
    a->setSelected(true); // selecting a child deselects its ancestors
    EXPECT_FALSE(f.root->isSelected());
    EXPECT_EQ(f.stack->getSingleSelected(), a);

    auto* c = new AM_View_StackImage;
    c->setName("c");
    f.stack->addElement(c); // above the selected one
    // c went in directly before a, which carries the name "red" from its graphic.
    EXPECT_EQ(childNames(f.root), (std::vector<std::string>{"c", "red", "white"}));
    a->setSelected(true);
    b->setSelected(true); // two selected: no single selection, so the top of the root
    auto* d = new AM_View_StackImage;
    d->setName("d");
    f.stack->addElement(d);
    EXPECT_EQ(childNames(f.root), (std::vector<std::string>{"d", "c", "red", "white"}));
    // Called on the root, deselectAll also reaches the children, here both selected images.
    f.root->deselectAll();
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
}

// The first child is the top layer; hidden layers are left out; a folder's opacity
// scales all four channels of its context (as the context's alpha filter does) before
// it is composited.
TEST(StackGraphic, PaintingOrderHiddenLayersAndOpacity)
{
    // overlap is the pixel expected where both images lie, bottomOnly the one where just the white
    // image lies.
    struct Case
    {
        const char* what;
        bool hideTop;
        float folderOpacity;
        std::uint32_t overlap;
        std::uint32_t bottomOnly;
    };
    // At 50 % the factor is 127, and 255 * 127 = 32385, shifted right by 8, gives 126 or 0x7E.
    // Alpha is scaled along with the colours, and the zero channels of red stay zero.
    const Case cases[] = {
        {"first child on top", false, 100.0f, 0xFFFF0000u, 0xFFFFFFFFu},
        {"hidden top layer", true, 100.0f, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"folder at 50 %", false, 50.0f, 0x7E7E0000u, 0x7E7E7E7Eu}, // 255 * 127 >> 8
    };
    for (const Case& c : cases)
    {
        StackFixture f;
        auto* inner = new AM_View_StackFolder;
        inner->setName("inner");
        inner->setOpacity(c.folderOpacity);
        f.root->add(inner);
        // Red covers 0 to 19 and white 10 to 29 on both axes. So (15, 15) lies in both, (25, 25)
        // in white only, and (30, 2) in neither.
        auto* top = f.image(f.red, {0, 0, 20, 20}, inner);
        f.image(f.white, {10, 10, 20, 20}, inner);
        top->setHidden(c.hideTop);
        AM_Context& out = f.paint(32);
        // The graphic was made with 0xff0000ff and reads back as 0xFFFF0000: getPixel orders the
        // channels differently from the SolidGraphic argument.
        EXPECT_EQ(out.getPixel(15, 15), c.overlap) << c.what;
        EXPECT_EQ(out.getPixel(25, 25), c.bottomOnly) << c.what;
        EXPECT_EQ(out.getPixel(30, 2), 0u) << c.what;
    }
}

// A folder in Erase above an opaque image: where the folder has pixels the image goes;
// elsewhere its transparent pixels still round the bytes down by one (n(255 x 255)).
TEST(StackGraphic, FolderBlendModeComposites)
{
    StackFixture f;
    f.image(f.white, {0, 0, 16, 16}, f.root);
    auto* eraser = new AM_View_StackFolder;
    eraser->setBlendMode(kBlend_Erase);
    // The eraser has to lie above the white image to act on it, so it goes before the first child;
    // add would put it underneath.
    eraser->insertBefore(f.root->getFirstChild());
    f.image(f.red, {0, 0, 8, 16}, eraser);
    AM_Context& out = f.paint(16);
    EXPECT_EQ(out.getPixel(4, 4), 0u);
    // Right of the eraser's image, which ends at x = 8: 255 * 255 = 65025, shifted right by 8, is
    // 254 or 0xFE.
    EXPECT_EQ(out.getPixel(12, 4), 0xFEFEFEFEu);
}

TEST(StackGraphic, SkinLinesRoundTripWithTheFirstChildOnTop)
{
    StackFixture f;
    f.image(f.red, {1, 2, 30, 40}, f.root)->setName("top");
    auto* folder = new AM_View_StackFolder;
    folder->setName("middle");
    folder->setOpacity(40.0f);
    folder->setBlendMode(kBlend_Screen);
    f.root->add(folder);
    f.image(f.white, {5, 6, 7, 8}, folder);
    f.image(f.white, {0, 0, 10, 10}, f.root)->setName("bottom");
    // The ids number the elements, with the root as 1, "top" as 2 and "middle" as 3. A Parent line
    // refers to its folder by name and an Image line to its graphic by name.
    const std::string written = elementLines(*f.stack);
    EXPECT_NE(written.find("GR_PROPERTY graphic='Stack 1' name='Folder' id='1' value='root'"),
              std::string::npos);
    EXPECT_NE(written.find("GR_PROPERTY graphic='Stack 1' name='Parent' id='3' value='root'"),
              std::string::npos);
    EXPECT_NE(written.find("GR_PROPERTY graphic='Stack 1' name='Image' id='4' value='white'"),
              std::string::npos);
    EXPECT_NE(written.find("name='Blendmode' id='3' value='Screen'"), std::string::npos);
    EXPECT_NE(written.find("name='Bounds' id='2' value='1.00 2.00 30.00 40.00'"), std::string::npos);

    // The copy lives in the same view manager, so the names "red" and "white" in the lines lead to
    // the graphics of the fixture. As the second stack there it is called "Stack 2".
    auto* copy = new AM_View_StackGraphic(&f.vm, f.vm.nextObjectId());
    f.vm.addGraphic(copy);
    TestLogCapture log;
    readLines(*copy, written);
    EXPECT_EQ(log.countContaining("ALERT"), 0);
    AM_View_StackElement* root = copy->getWorkbench();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"top", "middle", "bottom"}));
    // The tree hands out AM_Tree pointers; the casts rely on the known order and types of the
    // children just checked by name.
    auto* middle = static_cast<AM_View_StackElement*>(root->getFirstChild()->getNext());
    EXPECT_EQ(middle->getOpacity(), 40.0f);
    EXPECT_EQ(middle->getBlendMode(), kBlend_Screen);
    EXPECT_EQ(childNames(middle), (std::vector<std::string>{"white"}));
    auto* top = static_cast<AM_View_StackImage*>(root->getFirstChild());
    EXPECT_EQ(top->getGraphic(), f.red);
    EXPECT_EQ(top->getBounds()->height, 40.0f);

    // Written again, the lines are the same but for the graphic's name.
    std::string again = elementLines(*copy);
    std::string expected = written;
    // Search text and replacement are both 9 characters with their quotes. The loop ends because
    // the replacement does not contain the text searched for.
    for (std::size_t at; (at = expected.find("'Stack 1'")) != std::string::npos;)
        expected.replace(at, 9, "'Stack 2'");
    EXPECT_EQ(again, expected);
}

TEST(StackGraphic, ReadingProblemsAreLoggedAndIgnored)
{
    struct Line
    {
        const char* name;
        std::int32_t id;
        const char* value;
    };
    // logged is the exact message expected once, or null where the log is not checked;
    // rootChildren is what the root holds after the last line.
    struct Case
    {
        const char* what;
        std::vector<Line> lines;
        const char* logged;
        std::vector<std::string> rootChildren;
    };
    // A Folder line starts an element and its Parent line places it at once. In the third case b
    // is not placed either, although its own Parent line names the root. A Bounds line with a
    // foreign id is dropped and leaves a where it is.
    const Case cases[] = {
        {"properties before any element",
         {{"Opacity", 2, "50"}},
         "ALERT, starting properties without object created",
         {}},
        {"bounds for another id",
         {{"Folder", 1, "root"}, {"Folder", 2, "a"}, {"Parent", 2, "root"}, {"Bounds", 3, "1 2 3 4"}},
         "creating->createID 2 != inID 3",
         {"a"}},
        {"an element that never got a parent",
         {{"Folder", 1, "root"}, {"Folder", 2, "a"}, {"Folder", 3, "b"}, {"Parent", 3, "root"}},
         "ALERT! Stack Element a has no Parent",
         {}},
        {"an unknown parent",
         {{"Folder", 1, "root"}, {"Folder", 2, "a"}, {"Parent", 2, "nowhere"}},
         "ALERT! Stack Element a Parent nowhere without Stack",
         {}},
        {"the root naming itself as parent", {{"Folder", 1, "root"}, {"Parent", 1, "root"}}, nullptr, {}},
        // A second element of id 1 is never placed and is replaced by the next one.
        {"a second id 1",
         {{"Folder", 1, "root"},
          {"Folder", 2, "a"},
          {"Parent", 2, "root"},
          {"Folder", 1, "x"},
          {"Folder", 3, "y"},
          {"Parent", 3, "root"}},
         nullptr,
         {"a", "y"}},
    };
    for (const Case& c : cases)
    {
        AM_ViewMan vm;
        auto* stack = new AM_View_StackGraphic(&vm, 1);
        vm.addGraphic(stack);
        // Made anew for each case, so a message from an earlier case cannot add to the count.
        TestLogCapture log;
        for (const Line& l : c.lines)
            stack->readProperty(l.name, l.id, l.value);
        if (c.logged)
        {
            EXPECT_EQ(log.countEqual(c.logged), 1) << c.what;
        }
        EXPECT_EQ(childNames(stack->getWorkbench()), c.rootChildren) << c.what;
    }
    // The graphic's own lines (id 0) still reach it.
    AM_ViewMan vm;
    auto* stack = new AM_View_StackGraphic(&vm, 1);
    vm.addGraphic(stack);
    stack->readProperty("width", 0, "123");
    stack->readProperty("Folder", 1, "root");
    // Id 1 addresses the root folder, so this value must not end up in the stack's own adjustment
    // 0, unlike the width sent with id 0.
    stack->readProperty("Exposure", 1, "30");
    EXPECT_EQ(stack->getWidth(), 123.0f);
    EXPECT_EQ(stack->getOwnAdjustment(0), 0.0f);
}

// An image element edits its graphic's properties through its own records; after it
// takes another graphic the edits reach the new one.
TEST(StackGraphic, ImagePropertiesFollowItsGraphic)
{
    AM_ViewMan vm;
    SolidGraphic a(&vm, "a", 0xffffffffu), b(&vm, "b", 0xffffffffu);
    AM_View_StackImage image;
    image.setGraphic(&a, nullptr);
    Property_string(&image, "Exposure", "30");
    // Opacity belongs to the element itself, not to the graphic, and therefore survives the change
    // of graphic below.
    Property_string(&image, "Opacity", "25");
    image.setGraphic(&b, nullptr);
    Property_string(&image, "Exposure", "60");
    // The first graphic keeps the 30 it was given; the later 60 went to b alone.
    EXPECT_EQ(a.getOwnAdjustment(0), 30.0f);
    EXPECT_EQ(b.getOwnAdjustment(0), 60.0f);
    EXPECT_EQ(image.getOpacity(), 25.0f);
}
