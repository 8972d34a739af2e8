/*
 * Checks a builder that writes a dialog template as a flat list of 16-bit words, and the helpers
 * around it. The builder tests call begin first, then add controls, and look at the words, the
 * records and the identifiers that result. The item cases take their expected words from kHeader
 * plus one item. Other tests read a template back, turn records into results and a tab order, or
 * pin the rounding from pixels to dialog units.
 */
#include "AM_View/objects/AM_DialogTemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace
{

using AM_Dialog::Rect;
using AM_DialogTemplate::Builder;
using AM_DialogTemplate::ControlKind;
using Words = std::vector<std::uint16_t>;

// A text as template words: its UTF-16 units and the terminator.
Words text(std::u16string_view s)
{
    Words w(s.begin(), s.end());
    w.push_back(0);
    return w;
}

Words join(std::initializer_list<Words> parts)
{
    Words all;
    for (const Words& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Header of a 300 x 100 pixel dialog titled "T": 304 x 104 after rounding up, 152 x 52
// dialog units. 33 words, so the first item follows one alignment word.
const Words kHeader = join({{1, 0xFFFF, 0, 0, 0, 0, 0x0048, 0x10C8, 0, 0, 0, 152, 52, 0, 0},
                            text(u"T"),
                            {8, 400, 0x0100},
                            text(u"MS Shell Dlg")});

TEST(DialogTemplate, HeaderIsTheExtendedFormInDialogUnits)
{
    Builder b;
    b.begin(Rect{0, 0, 300, 100}, "T");
    EXPECT_EQ(b.words(), kHeader);
    EXPECT_EQ(b.words().size(), 33u);

    AM_DialogTemplate::Font font{11, 700, 1, 0};
    // The same builder starts again, so this also fails if begin keeps words of the first header.
    // The empty title still costs its terminator, and 8 x 8 pixels become 8 * 4 / 8 = 4 by 8 * 8 /
    // 16 = 4 units.
    b.begin(Rect{0, 0, 8, 8}, "", font);
    EXPECT_EQ(b.words(),
              join({{1, 0xFFFF, 0, 0, 0, 0, 0x0048, 0x10C8, 0, 0, 0, 4, 4, 0, 0, 0, 11, 700, 1},
                    text(u"MS Shell Dlg")}));
}

struct ItemCase
{
    const char* name;
    // Gets a builder on which begin has already run, and must add exactly one control, because the
    // test expects a count of 1.
    std::function<void(Builder&)> add;
    Words item; // after the header and its alignment word
    std::optional<ControlKind> kind;
    // The tag plus "Text" for the inputs and plus "Value" for the check box; a button has no key.
    std::optional<std::string> resultKey;
    std::optional<std::int32_t> defaultId;
};

class DialogTemplateItem : public ::testing::TestWithParam<ItemCase>
{
};

TEST_P(DialogTemplateItem, WritesTheItemWordForWord)
{
    const ItemCase& c = GetParam();
    Builder b;
    b.begin(Rect{0, 0, 300, 100}, "T");
    c.add(b);
    Words expected = kHeader;
    // kHeader holds a count of 0, so the copy is patched to match the one control that was added.
    expected[AM_DialogTemplate::kControlCountWord] = 1;
    // The header ends after 33 words, an odd count, while an item starts on an even word; one zero
    // word fills the gap.
    expected.push_back(0);
    expected.insert(expected.end(), c.item.begin(), c.item.end());
    EXPECT_EQ(b.words(), expected);
    if (c.kind)
    {
        ASSERT_EQ(b.records().size(), 1u);
        EXPECT_EQ(b.records()[0].kind, *c.kind);
        EXPECT_EQ(b.records()[0].resultKey, c.resultKey);
    }
    else
        EXPECT_TRUE(b.records().empty());
    EXPECT_EQ(b.defaultIdentifier(), c.defaultId);
}

// Multiples of 8 throughout, so no rounding takes part in the cases that use it.
const Rect kBox{16, 24, 80, 40}; // 8, 12, 40, 20 in dialog units

// The style is written low word first, and the position, the size and the identifier follow. 12 is
// the first automatic identifier. The action "cancel" gives the reserved 2 although that button
// reads "Close"; the "ok" button gets 1 and becomes the default without the flag, which another
// button needs. Class name and text come next, and a zero word closes the item.
const ItemCase kItems[] = {
    // 21 pixels high rounds to 24: the label moves down by 3 (to 27, 13.5 units rounded
    // away from zero) and loses 1.5 of its height (19, 9.5 units).
    {"Label", [](Builder& b) { b.addLabel(Rect{16, 24, 80, 21}, "Hi"); },
     join({{0, 0, 0, 0, 0x000C, 0x1000, 8, 14, 40, 10, 12, 0}, text(u"static"), text(u"Hi"), {0}}),
     std::nullopt, std::nullopt, std::nullopt},
    {"OkButtonIsTheDefault", [](Builder& b) { b.addButton(kBox, "ok", "ok", false, 0); },
     join({{0, 0, 0, 0, 0x0001, 0x1001, 8, 12, 40, 20, 1, 0}, text(u"button"), text(u"ok"), {0}}),
     ControlKind::Button, std::nullopt, 1},
    {"Button", [](Builder& b) { b.addButton(kBox, "Apply", "apply", false, std::nullopt); },
     join({{0, 0, 0, 0, 0x0000, 0x1001, 8, 12, 40, 20, 12, 0}, text(u"button"), text(u"Apply"),
           {0}}),
     ControlKind::Button, std::nullopt, std::nullopt},
    {"DefaultButton", [](Builder& b) { b.addButton(kBox, "Go", "go", true, std::nullopt); },
     join({{0, 0, 0, 0, 0x0001, 0x1001, 8, 12, 40, 20, 12, 0}, text(u"button"), text(u"Go"), {0}}),
     ControlKind::Button, std::nullopt, 12},
    {"CancelButton", [](Builder& b) { b.addButton(kBox, "Close", "cancel", false, std::nullopt); },
     join({{0, 0, 0, 0, 0x0000, 0x1001, 8, 12, 40, 20, 2, 0}, text(u"button"), text(u"Close"),
           {0}}),
     ControlKind::Button, std::nullopt, std::nullopt},
    {"CheckBox", [](Builder& b) { b.addCheckBox(kBox, "Loop", "Loop \u00e9", std::nullopt); },
     join({{0, 0, 0, 0, 0x0003, 0x1001, 8, 12, 40, 20, 12, 0}, text(u"button"),
           text(u"Loop \u00e9"), {0}}),
     ControlKind::CheckBox, "LoopValue", std::nullopt},
    // An input reading "OK" is data: it keeps an automatic identifier.
    {"TextInput",
     [](Builder& b) { b.addTextInput(kBox, "OK", "Name", 10, std::nullopt, std::nullopt); },
     join({{0, 0, 0x0200, 0, 0x0080, 0x1001, 8, 12, 40, 20, 12, 0}, text(u"edit"), text(u"OK"),
           {0}}),
     ControlKind::TextInput, "NameText", std::nullopt},
    {"MultilineTextInput",
     [](Builder& b) {
         // The euro sign is three bytes in UTF-8 but one word in the template, so this text takes
         // 4 words with its terminator.
         b.addMultilineTextInput(kBox, "a\u20acb", "Notes", 0, "notes", std::nullopt);
     },
     join({{0, 0, 0x0200, 0, 0x0044, 0x1021, 8, 12, 40, 20, 12, 0}, text(u"edit"),
           text(u"a\u20acb"), {0}}),
     ControlKind::MultilineTextInput, "NotesText", std::nullopt},
    {"ScrollableText", [](Builder& b) { b.addScrollableText(kBox, "log"); },
     join({{0, 0, 0, 0, 0x0000, 0x1020, 8, 12, 40, 20, 12, 0}, text(u"static"), text(u"log"),
           {0}}),
     std::nullopt, std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Kinds, DialogTemplateItem, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogTemplate, ItemsAlignCountAndNumberThemselves)
{
    Builder b;
    b.begin(Rect{0, 0, 300, 100}, "T");
    b.addLabel(kBox, "ab"); // 33 + 1 + 12 + 7 + 3 + 1 = 57 words: the next item pads again
    const std::size_t afterLabel = b.words().size();
    EXPECT_EQ(afterLabel, 57u);
    // Starts at word 58 and takes 12 + 7 + 6 + 1 = 26 words. That ends at 84, an even count, so
    // the next button follows without padding.
    b.addButton(kBox, "Start", "start", false, std::nullopt);
    b.addButton(kBox, "Stop", "Cancel", false, std::nullopt);
    // The label counts as an item although it leaves no record, hence 3 here and 2 below.
    EXPECT_EQ(b.words()[AM_DialogTemplate::kControlCountWord], 3u);
    EXPECT_EQ(b.words()[afterLabel], 0u); // alignment word before the first button
    ASSERT_EQ(b.records().size(), 2u);
    EXPECT_EQ(b.records()[0].identifier, 13); // the label took 12
    EXPECT_EQ(b.records()[1].identifier, 2);
    EXPECT_EQ(b.nameOfIdentifier(13), "start");
    EXPECT_EQ(b.nameOfIdentifier(2), "Cancel");
    EXPECT_EQ(b.nameOfIdentifier(1), "Cancel"); // closed by the box with no OK entry

    b.begin(Rect{0, 0, 300, 100}, "T"); // a new template forgets the controls
    EXPECT_TRUE(b.records().empty());
    EXPECT_TRUE(b.identifierNames().empty());
}

TEST(DialogTemplate, LimitedTextCutsAtTheLastWholeCharacter)
{
    // At most limit - 1 bytes stay: 10 keeps nine digits, 7 keeps 6 bytes and so two euro signs of
    // three bytes, 1 keeps nothing. A limit of 0 means no limit.
    const struct
    {
        std::string in;
        std::int32_t limit;
        std::string out;
    } cases[] = {
        {"0123456789", 10, "012345678"},
        {"01234567\u00e9", 10, "01234567"}, // the two-byte character would end at byte 10
        {"0123456\u00e9", 10, "0123456\u00e9"},
        {"\u20ac\u20ac\u20ac", 7, "\u20ac\u20ac"},
        {"anything", 0, "anything"},
        {"a", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_DialogTemplate::limitedText(c.in, c.limit), c.out) << c.in << ' ' << c.limit;
}

TEST(DialogTemplate, ResultsComeFromTheInputsAndCheckBoxes)
{
    Builder b;
    b.begin(Rect{0, 0, 300, 100}, "T");
    b.addLabel(kBox, "Name");
    b.addTextInput(kBox, "", "Name", 10, std::nullopt, std::nullopt);
    b.addCheckBox(kBox, "Loop", "Loop", std::nullopt);
    b.addButton(kBox, "OK", "OK", false, std::nullopt);
    // Both callbacks answer the same for any identifier, so what differs in the map comes from the
    // records. The ten digits are cut to nine by the limit of 10 given to the input; the label and
    // the button add no entry.
    const auto results = AM_DialogTemplate::collectResults(
        b.records(), [](std::int32_t) { return std::string("0123456789"); },
        [](std::int32_t) { return true; });
    EXPECT_EQ(results, (std::map<std::string, std::string>{{"NameText", "012345678"},
                                                            {"LoopValue", "true"}}));
    EXPECT_EQ(b.nameOfIdentifier(1), "OK");
}

TEST(DialogTemplate, TabOrderTakesTheLaterOfTwoAndIgnoresIndicesPastTheEnd)
{
    TestLogCapture log;
    std::vector<AM_DialogTemplate::ControlRecord> records(3);
    records[0].identifier = 12;
    records[0].tabIndex = 0;
    records[1].identifier = 13;
    records[1].tabIndex = 0;
    records[2].identifier = 14;
    records[2].tabIndex = 3;
    // Record 13 replaces 12 at index 0 and record 14 is left out. Indices 1 and 2, which nobody
    // claims, leave no gaps, so one identifier remains.
    EXPECT_EQ(AM_DialogTemplate::tabOrder(records), std::vector<std::int32_t>{13});
    EXPECT_EQ(log.countContaining("ERROR: dialog tab index 0 provided more than once."), 1u);
    EXPECT_EQ(log.countContaining(
                  "ERROR: dialog tab index 3 is larger than the number of indexable controls 3."),
              1u);
}

TEST(DialogTemplate, DialogUnitsRoundHalvesAwayFromZero)
{
    // 27 * 8 / 16 is 13.5 and goes to 14; the negative case goes to -14, where plain integer
    // division would give -13.
    EXPECT_EQ(AM_DialogTemplate::mulDiv(27, 8, 16), 14);
    EXPECT_EQ(AM_DialogTemplate::mulDiv(-27, 8, 16), -14);
    EXPECT_EQ(AM_DialogTemplate::mulDiv(5, 1, 0), -1);
    EXPECT_EQ(AM_DialogTemplate::toDialogUnitsX(15.9f), 8); // truncated to 15 first
    // Only the low 16 bits count: 70000 - 65536 = 4464, which makes 2232 units.
    EXPECT_EQ(AM_DialogTemplate::toDialogUnitsY(70000.0f), AM_DialogTemplate::mulDiv(4464, 8, 16));
    // Rectangles from a faulty description: saturated, never undefined.
    EXPECT_EQ(AM_DialogTemplate::toDialogUnitsX(std::nanf("")), 0);
    EXPECT_EQ(AM_DialogTemplate::toDialogUnitsX(-1e30f), 0); // INT32_MIN keeps no low bits
}

TEST(DialogTemplate, ReadingATemplateBackGivesEveryItemAsWritten)
{
    AM_DialogTemplate::Builder b;
    b.begin({0, 0, 300, 100}, "Titl\xC3\xA9");
    b.addLabel({8, 8, 100, 16}, "Label");
    // Gets the reserved 1 but still uses up 13: an automatic identifier is 12 plus the position of
    // the item, so the check box in third place has 14.
    b.addButton({8, 30, 60, 24}, "OK", "ok", false, std::nullopt);
    b.addCheckBox({8, 60, 60, 20}, "Keep", "Keep it", 0);
    // The literal is split before the 1 because a hex escape takes in every hex digit that follows
    // it.
    b.addTextInput({80, 30, 100, 24}, "\xE2\x82\xAC" "1", "Name", 10, std::string("go"), std::nullopt);
    b.addMultilineTextInput({80, 60, 100, 30}, "a", "Notes", 0, std::nullopt, std::nullopt);
    b.addScrollableText({190, 8, 100, 80}, "long");
    AM_DialogTemplate::TemplateView v;
    std::string error;
    ASSERT_TRUE(AM_DialogTemplate::readTemplate(b.words(), v, error)) << error;
    EXPECT_EQ(v.title, "Titl\xC3\xA9");
    EXPECT_EQ(v.width, 152);
    EXPECT_EQ(v.height, 52);
    EXPECT_EQ(v.typeface, "MS Shell Dlg");
    struct Expected
    {
        const char* windowClass;
        const char* text;
        std::uint32_t style;
        std::uint32_t exStyle;
        std::int32_t identifier;
    };
    const Expected expected[] = {
        {"static", "Label", 0x1000000Cu, 0, 12},
        {"button", "OK", 0x10010001u, 0, 1},
        {"button", "Keep it", 0x10010003u, 0, 14},
        {"edit", "\xE2\x82\xAC" "1", 0x10010080u, 0x200u, 15},
        {"edit", "a", 0x10210044u, 0x200u, 16},
        {"static", "long", 0x10200000u, 0, 17},
    };
    // Ends the test on a wrong count, since the loop runs over v.items and uses the same index for
    // expected.
    ASSERT_EQ(v.items.size(), std::size(expected));
    for (std::size_t i = 0; i < v.items.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.items[i].windowClass, expected[i].windowClass);
        EXPECT_EQ(v.items[i].text, expected[i].text);
        EXPECT_EQ(v.items[i].style, expected[i].style);
        EXPECT_EQ(v.items[i].exStyle, expected[i].exStyle);
        EXPECT_EQ(v.items[i].identifier, expected[i].identifier);
    }
    EXPECT_EQ(v.items[3].x, 40);
    EXPECT_EQ(v.items[3].height, 12);
    EXPECT_EQ(AM_DialogTemplate::toPixelsX(v.items[3].x), 80);
    EXPECT_EQ(AM_DialogTemplate::toPixelsY(v.items[3].height), 24);
}

TEST(DialogTemplate, ATruncatedOrPaddedTemplateIsRefused)
{
    AM_DialogTemplate::Builder b;
    b.begin({0, 0, 100, 50}, "T");
    b.addButton({8, 8, 40, 20}, "Go", "go", false, std::nullopt);
    AM_DialogTemplate::TemplateView v;
    std::string error;
    // The cuts leave nothing at all, a part of the fixed fields, everything up to the typeface (15
    // + 2 + 3 = 20 words), and all but the closing zero word.
    for (std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{20}, b.words().size() - 1})
    {
        SCOPED_TRACE(keep);
        // Two calls supply the two ends of one range, so words() has to return a reference to the
        // same vector both times.
        const std::vector<std::uint16_t> cut(b.words().begin(), b.words().begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_FALSE(AM_DialogTemplate::readTemplate(cut, v, error));
        EXPECT_FALSE(error.empty());
    }
    std::vector<std::uint16_t> longer = b.words();
    // A word after the last item is refused too: the reader must finish exactly where the words
    // end.
    longer.push_back(7);
    EXPECT_FALSE(AM_DialogTemplate::readTemplate(longer, v, error));
    EXPECT_TRUE(AM_DialogTemplate::readTemplate(b.words(), v, error));
}

} // namespace
