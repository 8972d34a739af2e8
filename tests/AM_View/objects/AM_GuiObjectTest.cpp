/*
 * Checks GUI objects: their bounded names, the tree of children and siblings, the messages they
 * answer and the properties they offer as text. The property tests use PropertyHolder, whose
 * describeProperties hands out records that point at its own members. Property_string sets values
 * through such records, while formatPropertyValue and writePropertyLines turn them back into text.
 * Property_string keeps the records of an object for later calls, so the tests count how often
 * they are described.
 */
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "support/LogCapture.h"

namespace
{
// Returns a plain pointer from new: the tests put the top object into a unique_ptr and link the
// others to it with add or appendSibling.
AM_GuiObject* named(const char* name)
{
    auto* o = new AM_GuiObject(nullptr);
    o->setName(name);
    return o;
}

// An object with one property of each kind, as a graphic declares them.
struct PropertyHolder : AM_GuiObject
{
    // The empty name ends the list, so there are three modes, 0 to 2.
    static inline const AM_Name32 kModes[] = {{"off"}, {"soft"}, {"hard"}, {""}};

    float level = 0.5f;
    // Starts at 0 while its record gives 1 as the default, so a fresh holder already has a value
    // that differs.
    std::int32_t mode = 0;
    std::int32_t count = 3;
    char label[8] = "abc";
    bool shown = true;
    std::int32_t describeCalls = 0;

    PropertyHolder() : AM_GuiObject(nullptr) {}

    std::int32_t describeProperties(AM_View_Property* r) override
    {
        ++describeCalls;
        // Minimum, maximum, default and step follow the pointer. The pointers lead into this
        // object, so the records are of use only while it lives.
        r[0] = {AM_View_Property::kFloat, "level", nullptr, &level, 0.0f, 1.0f, 0.5f, 0.01f};
        r[1] = {AM_View_Property::kInteger, "mode", kModes, &mode, 0.0f, 2.0f, 1.0f, 1.0f};
        r[2] = {AM_View_Property::kInteger, "count", nullptr, &count, 0.0f, 10.0f, 3.0f, 1.0f};
        r[3] = {AM_View_Property::kText, "label", nullptr, label, 0.0f, 0.0f, 0.0f, 0.0f};
        r[4] = {AM_View_Property::kYesNo, "shown", nullptr, &shown, 0.0f, 1.0f, 1.0f, 1.0f};
        return 5;
    }
    // 8 bytes with the terminator. The argument can be ignored because label is the only text
    // property.
    std::size_t textPropertyCapacity(const AM_View_Property&) const override { return sizeof label; }
};

std::string written(iView_PropertyInterface* object)
{
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    writePropertyLines(f, object, "knob", 0);
    // Has to come before data and size are used, since open_memstream sets them only on a flush or
    // close. The buffer then belongs to the caller, who frees it.
    std::fclose(f);
    std::string s(data, size);
    std::free(data);
    return s;
}
} // namespace

TEST(GuiObject, NamesKeepAtMost31BytesAndCutAtWholeCharacters)
{
    AM_GuiObject o(nullptr);
    const std::string name31(31, 'n');
    o.setName(name31);
    EXPECT_EQ(std::string(o.getName()), name31);
    o.setName(name31 + "x");
    EXPECT_EQ(std::string(o.getName()), name31) << "the 32nd character is dropped";
    // 30 bytes, then a two-byte character that would end on byte 32: it goes whole.
    o.setName(std::string(30, 'a') + "\xC3\xA9");
    EXPECT_EQ(std::string(o.getName()), std::string(30, 'a'));
    o.setName(static_cast<const char*>(nullptr));
    EXPECT_STREQ(o.getName(), "");
}

TEST(GuiObject, FormattedNamesAreCutToTheirField)
{
    char field[32];
    // Filled with a visible byte, so that untouched bytes cannot pass for cleared ones.
    std::memset(field, '#', sizeof field);
    const std::string longName(40, 'q');
    // The prefix takes 8 bytes, which leaves 31 - 8 = 23 of the 40 letters.
    AM_NameField::format(field, sizeof field, "Copy of %s", longName.c_str());
    EXPECT_EQ(std::string(field), "Copy of " + std::string(23, 'q'));
    AM_NameField::format(field, sizeof field, "Shape %d", 12);
    EXPECT_STREQ(field, "Shape 12");
    for (std::size_t i = std::strlen(field); i < sizeof field; ++i)
        EXPECT_EQ(field[i], 0) << "the field behind the name is cleared";
    // "default" and a slot name ending in a three-byte character across byte 31.
    AM_NameField::format(field, sizeof field, "default%s", (std::string(23, 's') + "\xE2\x82\xAC").c_str());
    // 7 + 23 = 30 bytes fit; the last character would end at byte 33, so it is dropped whole.
    EXPECT_EQ(std::string(field), "default" + std::string(23, 's'));
}

TEST(GuiObject, ConstructionTakesFlagsAndIdFromTheViewManager)
{
    // Declared before the objects that point to it, and therefore destroyed after them.
    AM_ViewMan vm;
    AM_GuiObject a(&vm), b(&vm), loose(nullptr);
    EXPECT_EQ(a.getFlags(), 0x100400u);
    EXPECT_TRUE(a.isEditable());
    EXPECT_TRUE(a.isPersistent());
    EXPECT_EQ(b.getObjectId(), a.getObjectId() + 1);
    EXPECT_EQ(loose.getObjectId(), 0);
    EXPECT_EQ(a.getViewMan(), &vm);
}

TEST(GuiObject, FindByNameSearchesTheFirstChildsSubtreeBeforeTheSiblings)
{
    std::unique_ptr<AM_GuiObject> root(named("root"));
    AM_GuiObject* child = named("child");
    AM_GuiObject* deep = named("target");
    AM_GuiObject* sibling = named("target");
    root->add(child);
    child->add(deep);
    child->appendSibling(sibling);
    // Two objects carry this name. deep lies below child and is reached first; sibling comes after
    // child.
    EXPECT_EQ(findGuiObjectByName(root.get(), "target"), deep);
    EXPECT_EQ(findGuiObjectByName(sibling, "target"), sibling);
    EXPECT_EQ(findGuiObjectByName(root.get(), "child"), child);
    EXPECT_EQ(findGuiObjectByName(root.get(), "targe"), nullptr) << "names match exactly";
    EXPECT_EQ(findGuiObjectByName(root.get(), nullptr), nullptr);
}

TEST(GuiObject, EditFlagsReachTheSubtreeAndSiblingsOnlyWhenAsked)
{
    std::unique_ptr<AM_GuiObject> first(named("first"));
    AM_GuiObject* child = named("child");
    AM_GuiObject* grandChild = named("grand child");
    AM_GuiObject* childSibling = named("child sibling");
    AM_GuiObject* sibling = named("sibling");
    first->add(child);
    child->add(grandChild);
    child->appendSibling(childSibling);
    first->appendSibling(sibling);

    // The true in second place takes persistence away. childSibling is reached although the last
    // argument is false, because it is one of the children of first.
    first->setEditFlags(false, true, false);
    for (AM_GuiObject* o : {first.get(), child, grandChild, childSibling})
    {
        EXPECT_FALSE(o->isEditable()) << o->getName();
        EXPECT_FALSE(o->isPersistent()) << o->getName();
    }
    EXPECT_TRUE(sibling->isPersistent()) << "siblings only with withSiblings";
    // The last argument extends the call to the siblings of first, and the false before it gives
    // persistence back.
    first->setEditFlags(true, false, true);
    EXPECT_TRUE(sibling->isEditable());
    EXPECT_TRUE(grandChild->isPersistent());
}

TEST(GuiObject, AnswersQueryAndEchoMessages)
{
    struct Recorder : AM_GuiObject
    {
        Recorder() : AM_GuiObject(nullptr) {}
        std::uint32_t lastMessage = 0;
        std::int32_t lastArgument = 0;
        std::int32_t receiveMessage(AM_Object* s, std::uint32_t m, std::int32_t a, void* o) override
        {
            lastMessage = m;
            lastArgument = a;
            return AM_GuiObject::receiveMessage(s, m, a, o);
        }
    } sender;
    AM_GuiObject o(nullptr);
    int marker = 0;
    o.setUserPointer(&marker);
    // The answer comes back through the pointer argument: the object writes its user pointer into
    // this variable.
    void* user = nullptr;
    o.receiveMessage(&sender, kMsg_UserPointer, 0, &user);
    EXPECT_EQ(user, &marker);
    o.receiveMessage(&sender, kMsg_ReplyRequest, 77, nullptr);
    EXPECT_EQ(sender.lastMessage, 77u) << "the echo sends the argument back as the message";
    EXPECT_EQ(sender.lastArgument, 34);
}

TEST(FindNameIndex, ListEntriesThenWholeNumbers)
{
    // The empty entry closes the list and is no name itself: the text "" gives -1, not 2.
    const AM_Name32 list[] = {{"vertical"}, {"horizontal"}, {""}};
    struct Case
    {
        const char* text;
        std::int32_t expected;
    };
    // A number need not lie inside the list: "7" gives 7 with two entries, so a caller has to test
    // the range. -1 means no match, also for a number too large for 32 bits or one with other
    // characters behind it.
    for (const Case& c : {Case{"vertical", 0}, Case{"horizontal", 1}, Case{"7", 7}, Case{"-3", -3},
                          Case{"+2", 2}, Case{"Vertical", -1}, Case{"12x", -1}, Case{"", -1}, Case{"-", -1},
                          Case{"99999999999", -1}})
        EXPECT_EQ(findNameIndex(list, c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(findNameIndex(nullptr, "4"), 4);
}

TEST(PropertyString, SetsEachKindFromText)
{
    PropertyHolder h;
    struct Case
    {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"level", "0.25"}, Case{"mode", "hard"}, Case{"count", "42"},
                          Case{"label", "xyz"}, Case{"shown", "NO"}})
        Property_string(&h, c.name, c.text);
    EXPECT_FLOAT_EQ(h.level, 0.25f);
    EXPECT_EQ(h.mode, 2);
    EXPECT_EQ(h.count, 42) << "a plain integer takes any number, also one past its maximum";
    EXPECT_STREQ(h.label, "xyz");
    EXPECT_FALSE(h.shown);
    EXPECT_EQ(h.describeCalls, 1) << "the records of the object are described once and reused";

    Property_string(&h, "shown", "YES");
    EXPECT_TRUE(h.shown);
    Property_string(&h, "shown", "yes");
    EXPECT_FALSE(h.shown) << "only the exact text YES is true";
    Property_string(&h, "unknown", "1");
    Property_string(&h, "count", "abc");
    EXPECT_EQ(h.count, 42) << "a text without digits leaves a plain integer alone";
}

TEST(PropertyString, ListValuesOutsideTheRangeTakeTheDefault)
{
    PropertyHolder h;
    // "3" and "-1" lie outside 0 to 2, and "nonsense" is neither a name nor a number. A property
    // with a list then takes its default of 1, unlike the plain integer above, which keeps its
    // value.
    for (const char* text : {"3", "nonsense", "-1"})
    {
        // Reset each time, so that the 1 below can only come from this call.
        h.mode = 0;
        Property_string(&h, "mode", text);
        EXPECT_EQ(h.mode, 1) << text;
    }
    Property_string(&h, "mode", "2");
    EXPECT_EQ(h.mode, 2);
}

TEST(PropertyString, TextIsBoundedByTheCapacityTheObjectGives)
{
    TestLogCapture log;
    PropertyHolder h;
    Property_string(&h, "label", "a text far longer than eight bytes");
    EXPECT_STREQ(h.label, "a text ");
    EXPECT_EQ(log.countContaining("cut to 7 bytes"), 1);

    struct NoCapacity : PropertyHolder
    {
        std::size_t textPropertyCapacity(const AM_View_Property&) const override { return 0; }
    } n;
    Property_string(&n, "label", "zz");
    EXPECT_STREQ(n.label, "abc") << "a buffer of unknown size is never written";
}

TEST(PropertyString, ADeletedObjectIsNotServedFromTheCache)
{
    auto first = std::make_unique<PropertyHolder>();
    Property_string(first.get(), "count", "5");
    // Freed before the second object is made, so the allocator can hand out the same address
    // again.
    first.reset();
    // The next object may well take the same address; its records are its own.
    auto second = std::make_unique<PropertyHolder>();
    Property_string(second.get(), "count", "6");
    EXPECT_EQ(second->count, 6);
    EXPECT_EQ(second->describeCalls, 1);
}

TEST(WritePropertyLines, WritesOnlyValuesThatDifferFromTheirDefaults)
{
    PropertyHolder h;
    // mode is written because 0 differs from its default of 1. label comes out although nothing
    // has changed it, since its record carries no default text.
    EXPECT_EQ(written(&h), "\nGR_PROPERTY graphic='knob' name='mode' id='0' value='off'"
                           "\nGR_PROPERTY graphic='knob' name='label' id='0' value='abc'");
    // Exactly halfway between 0.12 and 0.13, and exact in binary; the output rounds to the even
    // digit, 0.12.
    h.level = 0.125f;
    // Equals the default, so the line for mode disappears, while count gains one with 7 instead of
    // 3.
    h.mode = 1;
    h.count = 7;
    h.shown = false;
    EXPECT_EQ(written(&h), "\nGR_PROPERTY graphic='knob' name='level' id='0' value='0.12'"
                           "\nGR_PROPERTY graphic='knob' name='count' id='0' value='7'"
                           "\nGR_PROPERTY graphic='knob' name='label' id='0' value='abc'"
                           "\nGR_PROPERTY graphic='knob' name='shown' id='0' value='NO'");
    h.mode = 9;
    EXPECT_NE(written(&h).find("name='mode' id='0' value='9'"), std::string::npos)
        << "a value past the list is written as its number, not looked up";
}

TEST(FormatPropertyValue, WritesEachKindWithinTheBuffer)
{
    PropertyHolder h;
    AM_View_Property r[iView_PropertyInterface::kMaxProperties];
    h.describeProperties(r);
    // Set after the records were made; the pointer in r[1] still leads to the new value.
    h.mode = 2;
    char text[16];
    struct Case
    {
        int record;
        const char* expected;
    };
    for (const Case& c : {Case{0, "0.50"}, Case{1, "hard"}, Case{2, "3"}, Case{3, "abc"}, Case{4, "YES"}})
    {
        formatPropertyValue(r[c.record], text, sizeof text);
        EXPECT_STREQ(text, c.expected) << r[c.record].name;
    }
    // Changes the local record only. The step decides the number of decimals: 0.01 gives two,
    // 0.001 gives five.
    r[0].step = 0.001f;
    formatPropertyValue(r[0], text, sizeof text);
    EXPECT_STREQ(text, "0.50000");
    formatPropertyValue(r[1], text, 3);
    EXPECT_STREQ(text, "ha") << "at most capacity - 1 characters";
    h.mode = 5;
    formatPropertyValue(r[1], text, sizeof text);
    EXPECT_STREQ(text, "5");
}
