/*
 * Exercises the colour commands without a view: reading and writing clipboard text, pasting,
 * deleting, sorting and adding gradient stops, copying hex text and laying out the colour menu.
 * Most tests build a gradient in a fresh view manager with makeGradient, run one command on it and
 * compare stopsOf with the expected stops. Paste and delete also take an undo history and leave
 * their records in its open step, which recordTitles lists; the tests commit that step before they
 * undo it. A command that refuses its input must leave both the colour and the history as they
 * were.
 */
#include "AM_View/editor/AM_ColourCommands.h"
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace
{
// A registered gradient of opaque stops, one per location, element 0 first. The view
// manager owns it.
AM_Colour* makeGradient(AM_ViewMan& vm, const char* name, const std::vector<std::pair<std::uint32_t, float>>& stops)
{
    // Element 0 of a gradient is the colour object itself, so the first stop goes into g and the
    // later ones become its children. The checked at(0) throws on an empty list before the
    // unchecked stops[0] below is reached.
    auto* g = new AM_Colour(&vm, name, stops.at(0).first);
    g->setLocation(stops[0].second);
    for (std::size_t i = 1; i < stops.size(); ++i)
    {
        auto* e = new AM_Colour(&vm, ("Stop " + std::to_string(i)).c_str(), stops[i].first);
        e->setLocation(stops[i].second);
        g->add(e);
    }
    vm.addColour(g);
    return g;
}

std::vector<std::pair<std::uint32_t, float>> stopsOf(AM_Colour& c)
{
    // Locations are copied unrounded, so comparing two of these lists with == is an exact test of
    // value, location and order.
    std::vector<std::pair<std::uint32_t, float>> out;
    for (std::int32_t i = 0; i < c.getNumElements(); ++i)
        out.emplace_back(c.getElement(i)->getRGBA32(), c.getElement(i)->getLocation());
    return out;
}

// The records of an open undo step: the step and its children.
std::vector<std::string> recordTitles(const AM_UndoHistory& history)
{
    // The first record is the step itself and later ones hang below it as children, so three
    // records are one step with two children. With no open step the list is empty.
    std::vector<std::string> titles;
    if (AM_UndoObject* open = history.getOpenStep())
    {
        titles.emplace_back(open->getName());
        for (AM_UndoObject* r = AM_UndoObject::firstChildOf(open); r; r = AM_UndoObject::nextOf(r))
            titles.emplace_back(r->getName());
    }
    return titles;
}
} // namespace

TEST(ColourClipboardText, RecognisesHexAndFullGradientTexts)
{
    struct Case
    {
        const char* text;
        bool hex;
        bool fullGradient;
    };
    // The first run of hex digits decides: lengths 3, 4, 6 and 8 pass, while 2, 5 and 9 fail, as
    // does a run followed by '@'. A gradient needs two lines with an '@'; blank lines do not count
    // towards them.
    const Case cases[] = {
        {"", false, false},
        {"A1B2C3", true, false},
        {"a1b2c3 trailing words", true, false},
        {"A1B2C3@0.5", false, false},
        {"A1B2C", false, false},        // a run of five
        {"ABCDEFGH", true, false},      // the run of six is enough
        {"FFF", true, false},
        {"FFFA", true, false},
        {"FFFFFFFF", true, false},
        {"FFFFFFFFF", false, false},    // nine digits
        {"12", false, false},
        {"FF0000FF@0", false, false},   // a single line is not a gradient
        {"FF0000FF@0\n\n00FF00FF@1", false, true},
        {"FF0000FF@0\n00FF00FF@1\n", false, true},
        {"FF0000FF@0\n00FF00FF", false, false},
        {"\n\nFF0000FF@0\n", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(isHexColourText(c.text), c.hex) << '"' << c.text << '"';
        EXPECT_EQ(isFullGradientText(c.text), c.fullGradient) << '"' << c.text << '"';
    }
}

TEST(ColourClipboardText, FullGradientTextHasOneLinePerElementAndReadsBack)
{
    AM_ViewMan vm;
    AM_Colour* g = makeGradient(vm, "Sky", {{0xFF000080u, 0.0f}, {0x00FF00FFu, 0.5f}, {0x0000FFFFu, 1.0f}});
    const std::string text = makeFullGradientText(*g);
    // Each hex text has eight upper-case digits with alpha last, locations drop needless zeros,
    // and no line break follows the last element.
    EXPECT_EQ(text, "FF000080@0\n00FF00FF@0.5\n0000FFFF@1");
    EXPECT_TRUE(isFullGradientText(text));

    // Neither 0.1 nor 0.3333333 has an exact float value, so these locations would show a text
    // with too few digits; 0.5 and 1 could not.
    AM_Colour* odd = makeGradient(vm, "Odd", {{0x102030FFu, 0.1f}, {0x405060FFu, 0.3333333f}});
    std::vector<AM_FullGradientEntry> entries;
    std::string error;
    ASSERT_TRUE(parseFullGradientText(makeFullGradientText(*odd), entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].location, 0.1f) << "the shortest text still reads back as the same float";
    EXPECT_EQ(entries[1].location, 0.3333333f);
    EXPECT_EQ(entries[1].hex, "405060FF");

    // A plain colour gives a single line at location 0, which isFullGradientText does not accept
    // as a gradient.
    AM_Colour plain(&vm, "Plain", 0x11223344u);
    EXPECT_EQ(makeFullGradientText(plain), "11223344@0");
}

TEST(ColourCommands, PasteFullGradientReplacesTheElementsUnderOneUndoRecord)
{
    AM_ViewMan vm;
    AM_Colour* g = makeGradient(vm, "Target", {{0x111111FFu, 0.0f}, {0x222222FFu, 0.2f}, {0x333333FFu, 0.4f},
                                               {0x444444FFu, 1.0f}});
    AM_UndoHistory history;
    // The blank line and the line without '@' are skipped, so two entries remain and the four old
    // elements shrink to two.
    ASSERT_TRUE(AM_ColourCommands::pasteFullGradient(history, *g, "FF0000FF@0\n\n00FF0080@0.75\nnot a line\n", &vm));
    EXPECT_EQ(stopsOf(*g), (std::vector<std::pair<std::uint32_t, float>>{{0xFF0000FFu, 0.0f}, {0x00FF0080u, 0.75f}}));
    EXPECT_EQ(recordTitles(history), std::vector<std::string>{"Paste Full Gradient"});
    EXPECT_TRUE(history.commit());
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(g->getRGBA32(), 0x111111FFu) << "the record restores the colour's own value";

    AM_Colour plain(&vm, "Plain", 0x123456FFu);
    // "GGG" is no hex text, but its location can be read, so the entry still counts and its
    // element becomes opaque black. An unreadable location, by contrast, refuses the whole paste.
    ASSERT_TRUE(AM_ColourCommands::pasteFullGradient(history, plain, "ABCDEFFF@0\nGGG@1", &vm));
    EXPECT_TRUE(plain.isGradient()) << "a plain colour becomes a gradient";
    EXPECT_EQ(plain.getElement(1)->getRGBA32(), 0x000000FFu) << "an unreadable hex text leaves the new element black";
    // plain was declared after history and is destroyed before it, so the records are dropped here
    // while the colour they restore still exists.
    history.clear();
}

TEST(ColourCommands, PasteFullGradientGivesUpWholeOnAnUnreadableLocation)
{
    // The bad locations are a word, a number with a tail, nothing at all, a value beyond the float
    // range, nan and inf. In the text ending in "AA@?" two good lines come first, so the whole
    // text has to be parsed before the gradient is touched.
    const char* texts[] = {
        "FF0000FF@0\n00FF00FF@half",  "FF0000FF@0\n00FF00FF@0.5x", "FF0000FF@0\n00FF00FF@",
        "FF0000FF@0\n00FF00FF@1e99",  "FF0000FF@nan\n00FF00FF@1",  "FF0000FF@0\n00FF00FF@inf",
        "FF0000FF@0\n00FF00FF@1\nAA@?",
        "FF0000FF@0.5", // a single entry changes nothing either
    };
    for (const char* text : texts)
    {
        TestLogCapture log;
        AM_ViewMan vm;
        AM_Colour* g = makeGradient(vm, "Keep", {{0x111111FFu, 0.0f}, {0x222222FFu, 0.6f}, {0x333333FFu, 1.0f}});
        const auto before = stopsOf(*g);
        AM_UndoHistory history;
        EXPECT_FALSE(AM_ColourCommands::pasteFullGradient(history, *g, text, &vm)) << text;
        EXPECT_EQ(stopsOf(*g), before) << text;
        EXPECT_EQ(history.getOpenStep(), nullptr) << "no record for a paste that did not happen: " << text;
        // The single entry parses well and is refused without a log line; each of the other texts
        // must log exactly once. The capture is created anew in every pass, so counts do not add
        // up across texts.
        const bool unreadable = std::string(text) != "FF0000FF@0.5";
        EXPECT_EQ(log.countContaining("nothing was pasted"), unreadable ? 1 : 0) << text;
    }
}

TEST(ColourCommands, DeletingAGradientMakesOneRecordPerElementThatUndoFully)
{
    AM_ViewMan vm;
    AM_Colour* g = makeGradient(vm, "Doomed", {{0x102030FFu, 0.0f}, {0x405060FFu, 0.5f}, {0x708090FFu, 1.0f}});
    const auto stops = stopsOf(*g);
    AM_UndoHistory history;
    ASSERT_TRUE(AM_ColourCommands::deleteColour(history, g));
    EXPECT_EQ(recordTitles(history), (std::vector<std::string>{"Delete Colour", "Delete Colour", "Delete Colour"}));
    EXPECT_STREQ(g->getName(), "- deleted -");
    EXPECT_STREQ(g->getElement(2)->getName(), "Stop 2") << "elements keep their names";
    // Element 0 is g itself, so the loop covers the whole gradient. Deleting clears values and
    // flags but frees no object: the pointers stay usable, and undo can fill the same objects
    // again.
    for (std::int32_t i = 0; i < 3; ++i)
    {
        AM_Colour* e = g->getElement(i);
        EXPECT_FALSE(e->isEditable()) << i;
        EXPECT_FALSE(e->isPersistent()) << i;
        EXPECT_EQ(e->getRGBA32(), 0u) << i;
    }
    ASSERT_TRUE(history.commit());

    ASSERT_TRUE(history.undo());
    EXPECT_STREQ(g->getName(), "Doomed");
    EXPECT_EQ(stopsOf(*g), stops);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(g->getElement(i)->isEditable()) << i;
        EXPECT_TRUE(g->getElement(i)->isPersistent()) << i;
    }
    ASSERT_TRUE(history.redo());
    EXPECT_STREQ(g->getName(), "- deleted -");
    EXPECT_EQ(g->getElement(1)->getRGBA32(), 0u);

    AM_Colour* scratch = makeGradient(vm, "Scratch", {{0xFFu, 0.0f}});
    scratch->setEditFlags(true, true, false);
    EXPECT_FALSE(AM_ColourCommands::deleteColour(history, scratch)) << "a transient colour is not deleted";
    EXPECT_FALSE(AM_ColourCommands::deleteColour(history, nullptr));
    EXPECT_EQ(history.getOpenStep(), nullptr);
    EXPECT_STREQ(scratch->getName(), "Scratch");
    history.clear();
}

TEST(ColourCommands, SortingOrdersValuesByLocationAndKeepsNames)
{
    struct Case
    {
        std::vector<std::pair<std::uint32_t, float>> stops, sorted;
    };
    // In the second case 0xAA and 0xCC share location 0.5 and must stay in that order behind 0xBB,
    // so the sort has to be stable.
    const Case cases[] = {
        {{{0xAAu, 1.0f}, {0xBBu, 0.0f}, {0xCCu, 0.5f}}, {{0xBBu, 0.0f}, {0xCCu, 0.5f}, {0xAAu, 1.0f}}},
        {{{0xAAu, 0.5f}, {0xBBu, 0.2f}, {0xCCu, 0.5f}}, {{0xBBu, 0.2f}, {0xAAu, 0.5f}, {0xCCu, 0.5f}}}, // ties keep order
        {{{0xAAu, 0.0f}, {0xBBu, 1.0f}}, {{0xAAu, 0.0f}, {0xBBu, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        AM_ViewMan vm;
        AM_Colour* g = makeGradient(vm, "Mixed", c.stops);
        AM_ColourCommands::sortGradientElements(*g);
        EXPECT_EQ(stopsOf(*g), c.sorted);
        // Values and locations move between the objects while the objects stay in place. In the
        // first case g starts as 0xAA at 1 and ends as 0xBB at 0, yet is still "Mixed", so
        // pointers to the gradient remain valid.
        EXPECT_STREQ(g->getName(), "Mixed");
        EXPECT_STREQ(g->getElement(1)->getName(), "Stop 1");
    }
}

TEST(ColourCommands, DeletingAGradientElementKeepsAtLeastTwo)
{
    using Stops = std::vector<std::pair<std::uint32_t, float>>;
    const Stops three{{0x111111FFu, 0.0f}, {0x222222FFu, 0.4f}, {0x333333FFu, 1.0f}};
    struct Case
    {
        Stops stops;
        std::int32_t index;
        bool deleted;
        Stops after;
    };
    // Deleting index 0 cannot remove the gradient object, so g takes over 0x222222FF at 0.4 from
    // its first child; the location is not stretched to 0. Index 3 lies one past the end, and the
    // last case would leave a single element.
    const Case cases[] = {
        {three, 0, true, {{0x222222FFu, 0.4f}, {0x333333FFu, 1.0f}}},
        {three, 1, true, {{0x111111FFu, 0.0f}, {0x333333FFu, 1.0f}}},
        {three, 2, true, {{0x111111FFu, 0.0f}, {0x222222FFu, 0.4f}}},
        {three, 3, false, three},
        {three, -1, false, three},
        {{{0x111111FFu, 0.0f}, {0x222222FFu, 1.0f}}, 1, false, {{0x111111FFu, 0.0f}, {0x222222FFu, 1.0f}}},
    };
    for (const Case& c : cases)
    {
        AM_ViewMan vm;
        AM_Colour* g = makeGradient(vm, "Trim", c.stops);
        EXPECT_EQ(AM_ColourCommands::deleteGradientElement(*g, c.index), c.deleted) << c.index;
        EXPECT_EQ(stopsOf(*g), c.after) << c.index;
    }
}

TEST(ColourCommands, AddingAnElementTakesTheValueAtItsPositionOrTheClipboard)
{
    using Stops = std::vector<std::pair<std::uint32_t, float>>;
    struct Case
    {
        Stops stops;
        float position;
        const char* hex;
        std::uint32_t added;
    };
    // Without a hex text the gradient's own value at the position is used: halfway between 0x00
    // and 0xFE is 127, or 0x7F, with nothing to round. Six digits get alpha FF, and an unreadable
    // text gives opaque black.
    const Case cases[] = {
        {{{0x336699FFu, 0.0f}}, 1.0f, nullptr, 0x336699FFu}, // a plain colour turned into a gradient
        {{{0x000000FFu, 0.0f}, {0xFEFEFEFFu, 1.0f}}, 0.5f, nullptr, 0x7F7F7FFFu},
        {{{0x336699FFu, 0.0f}}, 0.25f, "ABCDEF", 0xABCDEFFFu},
        {{{0x336699FFu, 0.0f}}, 0.25f, "nonsense", 0x000000FFu},
    };
    for (const Case& c : cases)
    {
        AM_ViewMan vm;
        AM_Colour* g = makeGradient(vm, "Grow", c.stops);
        AM_Colour* e = AM_ColourCommands::addGradientElement(*g, c.position, c.hex, &vm);
        // The element is appended whatever its location, so the second case ends with locations 0,
        // 1 and 0.5; putting them in order is left to sortGradientElements.
        ASSERT_EQ(g->getNumElements(), static_cast<std::int32_t>(c.stops.size()) + 1);
        EXPECT_EQ(g->getElement(g->getNumElements() - 1), e) << "the new element is the last";
        EXPECT_EQ(e->getRGBA32(), c.added) << c.position;
        EXPECT_EQ(e->getLocation(), c.position);
    }
}

TEST(ColourCommands, CopyHexTakesTheHoveredElementOrThePaintedColour)
{
    struct Case
    {
        std::int32_t hovered;
        float position;
        const char* text;
    };
    // The positions without a valid hovered element lie exactly on a stop, so the expected texts
    // need no blending. In the first case the gradient paints red at 0, but the hovered green
    // element wins.
    const Case cases[] = {
        {1, 0.0f, "00FF00FF"},  // the hovered element, wherever the pointer is
        {2, 0.0f, "0000FFFF"},
        {-1, 0.0f, "FF0000FF"}, // no element hovered: what the gradient paints there
        {-1, 1.0f, "0000FFFF"},
        {7, 0.5f, "00FF00FF"},  // a missing element counts as none hovered
    };
    for (const Case& c : cases)
    {
        AM_ViewMan vm;
        AM_Colour* g = makeGradient(vm, "Rgb", {{0xFF0000FFu, 0.0f}, {0x00FF00FFu, 0.5f}, {0x0000FFFFu, 1.0f}});
        EXPECT_EQ(AM_ColourCommands::copyHexText(*g, c.hovered, c.position), c.text) << c.hovered << ' ' << c.position;
    }
    AM_ViewMan vm;
    AM_Colour plain(&vm, "Plain", 0x12345678u);
    EXPECT_EQ(AM_ColourCommands::copyHexText(plain, -1, 0.3f), "12345678") << "a plain colour copies itself";
}

TEST(ColourMenuLayout, GroupsRunsOfAPrefixAndSendsDefaultsToTheirMenu)
{
    // Both constants share the menu field with indexes into groups, so 0 or 1 in the table below
    // means the first or second group.
    constexpr std::int32_t top = AM_ColourMenuLayout::kTop;
    constexpr std::int32_t deflt = AM_ColourMenuLayout::kDefault;
    struct Case
    {
        std::vector<std::string> names;
        std::vector<std::string> groups;
        std::vector<std::pair<std::string, std::int32_t>> entries;
    };
    // Names are sorted ignoring case, and neighbours with the same prefix up to a space, '-' or
    // '_' form a group. In the first case "Pad A", "pad B" and "Pad-C" become neighbours and go to
    // group 0, while "Lead" stands alone and stays in the top menu.
    const Case cases[] = {
        {{"Pad-C", "pad B", "Pad A", "Lead"}, {"Pad"}, {{"Lead", top}, {"Pad A", 0}, {"pad B", 0}, {"Pad-C", 0}}},
        {{"zeta", "Alpha"}, {}, {{"Alpha", top}, {"zeta", top}}},
        // A run whose colours all go to "Default" still names a group; "WireC" is matched
        // with its case, the group ignoring it.
        {{"default bg", "default fg", "WireC 1", "Wirec x"},
         {"default", "WireC"},
         {{"default bg", deflt}, {"default fg", deflt}, {"WireC 1", deflt}, {"Wirec x", 1}}},
        // Names beginning with a separator have an empty prefix, which never groups.
        {{"-a", "_b", " c"}, {}, {{" c", top}, {"-a", top}, {"_b", top}}},
        // Two runs: groups in the order of their first repetition, spelled by the run's first.
        {{"key_2", "Bass 1", "BASS 2", "Key_1"}, {"Bass", "Key"},
         {{"Bass 1", 0}, {"BASS 2", 0}, {"Key_1", 1}, {"key_2", 1}}},
    };
    for (const Case& c : cases)
    {
        const AM_ColourMenuLayout layout = layoutColourMenu(c.names);
        EXPECT_EQ(layout.groups, c.groups);
        std::vector<std::pair<std::string, std::int32_t>> got;
        for (const auto& e : layout.entries)
            got.emplace_back(e.name, e.menu);
        EXPECT_EQ(got, c.entries);
    }
}
