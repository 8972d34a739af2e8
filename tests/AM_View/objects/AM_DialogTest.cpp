/*
 * Checks how a JSON description of a dialog becomes a tree of controls and how that tree is laid
 * out. The read helper parses the text and hands it to createElement; the layout tests pass the
 * result with a FakeDelegate to layoutDescription, which writes the frames into the same
 * Description. Both groups run from case tables that can name the log line a faulty description
 * must leave, so the log capture is made before reading starts. The last tests cover the nesting
 * cap, the cleaning of text and the naming of controls.
 */
#include "AM_View/objects/AM_Dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace
{

using AM_Dialog::Control;
using AM_Dialog::ControlType;
using AM_Dialog::Description;
using AM_Dialog::Rect;

// Natural sizes are 10 pixels per byte of text, so a measured width shows which text the
// layout asked about.
class FakeDelegate final : public AM_Dialog::Delegate
{
public:
    Rect areaRect{0.0f, 0.0f, 1000.0f, 600.0f};
    float scale = 1.0f;

    // The heights tell most kinds apart, for instance 20 for a label and 22 for a text input; the
    // two kinds for longer text share 40.
    Rect sizeOfLabel(const std::string& t) override { return sized(t, 20); }
    Rect sizeOfButton(const std::string& t) override { return sized(t, 24); }
    Rect sizeOfCheckBox(const std::string& t) override { return sized(t, 18); }
    Rect sizeOfTextInput(const std::string& t) override { return sized(t, 22); }
    Rect sizeOfMultilineTextInput(const std::string& t) override { return sized(t, 40); }
    Rect sizeOfScrollableText(const std::string& t) override { return sized(t, 40); }
    AM_Dialog::LayoutDefaults layoutMetrics() override
    {
        AM_Dialog::LayoutDefaults d;
        d.scale = scale;
        return d;
    }
    Rect area() override { return areaRect; }

private:
    static Rect sized(const std::string& t, float height)
    {
        // Counts bytes, not characters: "ab" is 20 wide and an empty text 0.
        return Rect{0.0f, 0.0f, 10.0f * static_cast<float>(t.size()), height};
    }
};

// Searches depth first and tests a control before its children, so the first of two equal tags
// wins. The pointer leads into the given tree and holds only while that tree lives unchanged; null
// means the tag is absent.
const Control* findTag(const Control& c, const std::string& tag)
{
    if (c.tag == tag)
        return &c;
    for (const Control& child : c.children)
        if (const Control* found = findTag(child, tag))
            return found;
    return nullptr;
}

Description read(const std::string& document, const AM_Dialog::Overrides& overrides = {},
                 const AM_Dialog::Translator& translator = {})
{
    // Malformed JSON makes parse throw, which fails the test. "Test" is the name that turns up in
    // the expected log lines.
    return AM_Dialog::createElement(nlohmann::json::parse(document), "Test", overrides,
                                    translator);
}

std::size_t countErrors(const TestLogCapture& log)
{
    return log.countContaining("ERROR");
}

struct LayoutCase
{
    const char* name;
    const char* document;
    // Multiplies the size in the description: with 2.0 a 100 x 50 dialog becomes 200 x 100 and is
    // centred at 400, 250.
    float scale;
    // In the coordinates of the delegate's area. Without a size the dialog takes 800 x 480 of 1000
    // x 600 and lies at (1000 - 800) / 2 = 100 and (600 - 480) / 2 = 60.
    Rect dialog;
    // Relative to the dialog, not to the area: a lone 20 x 20 label in 800 x 480 sits at 390, 230.
    // Tags that are not listed are not checked.
    std::vector<std::pair<std::string, Rect>> frames; // by tag
    const char* logLine;                              // expected once; null: no error at all
};

class DialogLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(DialogLayout, PlacesTheDialogAndItsControls)
{
    const LayoutCase& c = GetParam();
    TestLogCapture log;
    FakeDelegate delegate;
    delegate.scale = c.scale;
    Description d = read(c.document);
    AM_Dialog::layoutDescription(d, delegate);

    EXPECT_EQ(d.frame, c.dialog) << d.frame.x << ' ' << d.frame.y << ' ' << d.frame.width << ' '
                                 << d.frame.height;
    for (const auto& [tag, expected] : c.frames)
    {
        const Control* control = findTag(d.root, tag);
        // Ends the case when the tag is missing, because the next check reads through the pointer.
        ASSERT_NE(control, nullptr) << tag;
        EXPECT_EQ(control->frame, expected)
            << tag << ": " << control->frame.x << ' ' << control->frame.y << ' '
            << control->frame.width << ' ' << control->frame.height;
    }
    if (c.logLine)
        EXPECT_EQ(log.countContaining(c.logLine), 1u);
    else
        EXPECT_EQ(countErrors(log), 0u);
}

// Stretching children share what the natural widths leave. Of 100 the label takes 30 and the input
// 10, so 60 is split: the input gets 10 + 30 = 40, the spacer 30. At 101 the odd pixel goes to the
// input, 41. If nothing stretches, the row is centred: (100 - 45) / 2 = 27.5, rounded to 28. A
// padding of 4 turns a 20 x 20 label into 28 x 28, and that column of 28 + 22 + 22 = 72 starts at
// (100 - 72) / 2 = 14.
const LayoutCase kLayoutCases[] = {
    {"NoSizeTakesFourFifthsOfTheArea",
     R"({"Type":"Dialog","Controls":{"Type":"VStack","Controls":[
         {"Type":"Label","Text":"Hi","Tag":"l"}]}})",
     1.0f, {100, 60, 800, 480}, {{"l", {390, 230, 20, 20}}}, nullptr},
    {"HeightOnlyTakesTheRootWidthAndCentresHalvesAway",
     R"({"Type":"Dialog","Height":300,"Controls":[{"Type":"HStack","Controls":[
         {"Type":"Spacer","Width":301,"Height":10,"Tag":"s"}]}]})",
     1.0f, {350, 150, 301, 300}, {{"s", {0, 145, 301, 10}}}, nullptr},
    {"SharesGoToStretchingChildren",
     R"({"Type":"Dialog","Width":100,"Height":50,"Controls":{"Type":"HStack","Controls":[
         {"Type":"Label","Text":"abc","Tag":"l"},
         {"Type":"TextInput","Text":"x","Tag":"a"},
         {"Type":"Spacer","Tag":"s"}]}})",
     1.0f, {450, 275, 100, 50},
     {{"l", {0, 15, 30, 20}}, {"a", {30, 14, 40, 22}}, {"s", {70, 0, 30, 50}}}, nullptr},
    {"RemainderGoesToTheFirstStretchingChild",
     R"({"Type":"Dialog","Width":101,"Height":50,"Controls":{"Type":"HStack","Controls":[
         {"Type":"Label","Text":"abc","Tag":"l"},
         {"Type":"TextInput","Text":"x","Tag":"a"},
         {"Type":"Spacer","Tag":"s"}]}})",
     1.0f, {450, 275, 101, 50},
     {{"l", {0, 15, 30, 20}}, {"a", {30, 14, 41, 22}}, {"s", {71, 0, 30, 50}}}, nullptr},
    {"WeightsSplitTheFreeSpace",
     R"({"Type":"Dialog","Width":30,"Height":10,"Controls":{"Type":"HStack","Controls":[
         {"Type":"Spacer","HWeight":2,"Tag":"s1"},
         {"Type":"Spacer","HWeight":1,"Tag":"s2"}]}})",
     1.0f, {485, 295, 30, 10}, {{"s1", {0, 0, 20, 10}}, {"s2", {20, 0, 10, 10}}}, nullptr},
    {"ChildrenThatDoNotStretchAreCentred",
     R"({"Type":"Dialog","Width":100,"Height":20,"Controls":{"Type":"HStack","Controls":[
         {"Type":"Label","Text":"abcd","Tag":"l"},
         {"Type":"Spacer","Width":5,"Tag":"s"}]}})",
     1.0f, {450, 290, 100, 20}, {{"l", {28, 0, 40, 20}}, {"s", {68, 0, 5, 20}}}, nullptr},
    {"FixedChildrenSitAtTheirSlotPlusTheirPosition",
     R"({"Type":"Dialog","Width":200,"Height":100,"Controls":{"Type":"VStack","Controls":[
         {"Type":"TextInput","Tag":"t"},
         {"Type":"Fixed","Width":50,"Height":30,"Tag":"f","Controls":[
           {"Type":"Label","Text":"q","Tag":"fl","PosX":5,"PosY":7,"Width":20,"Height":10},
           {"Type":"Label","Text":"z","Tag":"m","PosX":1,"PosY":2,"Width":3}]}]}})",
     1.0f, {400, 250, 200, 100},
     {{"t", {0, 24, 200, 22}}, {"f", {0, 46, 200, 30}}, {"fl", {5, 53, 20, 10}},
      {"m", {1, 48, 3, 20}}},
     "ERROR: control Label:'z' [m] in container Fixed [f] required PosX, PosY, Width and "
     "Height."},
    {"PaddingIsMeasuredAndTextInputsMeasureCleanText",
     R"({"Type":"Dialog","Width":100,"Height":100,"Controls":{"Type":"VStack","Controls":[
         {"Type":"Label","Text":"ab","Padding":4,"Tag":"l"},
         {"Type":"TextInput","Text":"a\tb","HWeight":0,"Tag":"t1"},
         {"Type":"TextInput","HWeight":0,"Tag":"t2"}]}})",
     1.0f, {450, 250, 100, 100},
     {{"l", {36, 14, 28, 28}}, {"t1", {40, 42, 20, 22}}, {"t2", {35, 64, 30, 22}}}, nullptr},
    {"RootThatIsNoStackKeepsTheScaledSize",
     R"({"Type":"Dialog","Width":100,"Height":50,"Controls":{"Type":"Label","Text":"x","Tag":"l"}})",
     2.0f, {400, 250, 200, 100}, {{"l", {0, 0, 0, 0}}},
     "ERROR(dialog): dialog needs exactly one root element of type VStack or HStack"},
    {"StackInsideTheSameKindIsPlacedWhole",
     R"({"Type":"Dialog","Width":100,"Height":40,"Controls":{"Type":"HStack","HAlign":"Leading",
         "Controls":[{"Type":"HStack","Tag":"inner","Width":30,"Controls":[
           {"Type":"Label","Text":"a","Tag":"l"}]}]}})",
     1.0f, {450, 280, 100, 40}, {{"inner", {0, 10, 30, 20}}, {"l", {0, 0, 10, 20}}},
     "ERROR(dialog): HStack inside of another HStack is not allowed. Layout will fail."},
};

// An error does not stop the layout in these cases. Label m lacks a Height, is reported and still
// gets its natural 20. A label as root keeps an empty frame, though the dialog has its own. An
// HStack inside an HStack is centred at (40 - 20) / 2 = 10, while its label stays at 0, 0.
INSTANTIATE_TEST_SUITE_P(Cases, DialogLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadCase
{
    const char* name;
    const char* document;
    // Keyed by a control's tag and a suffix: "kValue" sets the Value of tag k, and "tSize" the
    // MaxTextSize of tag t.
    AM_Dialog::Overrides overrides;
    // An ASSERT in here leaves only this function, so the log is still checked afterwards.
    std::function<void(const Description&)> check;
    const char* logLine; // expected once; null: no error at all
};

class DialogReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(DialogReading, ReadsWhatItCanAndLogsTheRest)
{
    const ReadCase& c = GetParam();
    TestLogCapture log;
    // The translator puts "T:" in front of what it gets, so a text that went through it can be
    // told from one that did not.
    const Description d =
        read(c.document, c.overrides, [](const std::string& s) { return "T:" + s; });
    c.check(d);
    if (c.logLine)
        EXPECT_EQ(log.countContaining(c.logLine), 1u);
    else
        EXPECT_EQ(countErrors(log), 0u);
}

const Control& first(const Description& d)
{
    // Returned when the root has no children, so a failing case reports a wrong value instead of
    // reading an element that does not exist. Otherwise the reference points into d.
    static const Control none;
    return d.root.children.empty() ? none : d.root.children.front();
}

// Wraps control objects as the children of a vertical root stack.
#define ROOT(children) R"({"Type":"Dialog","Controls":{"Type":"VStack","Controls":[)" children "]}}"

// ROOT joins adjacent string literals, so its argument must be a literal; a raw string is one
// token, and its commas do not split the argument. Value and Text overrides replace what the
// object says, but its own TranslateText flag wins, and an override flag counts only as the exact
// "true". Sizes read like std::stoi: " 12abc" gives 12, "abc" leaves the object's 5, and
// 99999999999 exceeds an int and sets nothing.
const ReadCase kReadCases[] = {
    {"NoTypeGivesTheEmptyDescription", R"({"Text":"x"})", {},
     [](const Description& d) {
         EXPECT_EQ(d.type, AM_Dialog::Type::Unknown);
         // The Text "x" does not reach the title: without a type nothing is taken over.
         EXPECT_EQ(d.title, "");
     },
     "ERROR(dialog): dialog description Test has no type."},
    {"AlertIsNotImplemented", R"({"Type":"Alert","Text":"x"})", {},
     [](const Description& d) { EXPECT_EQ(d.type, AM_Dialog::Type::Unknown); },
     "ERROR(dialog): type AM_Dialog::Type::Alert not implemented."},
    {"ControlsAsOneObjectIsTheRoot",
     R"({"Type":"Dialog","Text":"Title","Width":5,"Controls":{"Type":"HStack"}})", {},
     [](const Description& d) {
         EXPECT_EQ(d.type, AM_Dialog::Type::Dialog);
         EXPECT_EQ(d.title, "Title");
         EXPECT_EQ(d.width, 5);
         EXPECT_EQ(d.root.type, ControlType::HStack);
     },
     nullptr},
    {"TwoRootsGiveAnEmptyRoot",
     R"({"Type":"Dialog","Text":"Title","Controls":[{"Type":"HStack"},{"Type":"VStack"}]})", {},
     [](const Description& d) {
         EXPECT_EQ(d.title, "Title");
         // With two candidates neither becomes the root, while the title is still kept.
         EXPECT_EQ(d.root.type, ControlType::Unknown);
     },
     "ERROR(dialog): dialog 'Test' needs exact one root control."},
    {"ControlWithoutTypeIsDroppedWithItsChildren",
     ROOT(R"({"Controls":[{"Type":"Label","Text":"a"}]},{"Type":"Label","Text":"b"})"), {},
     [](const Description& d) {
         // The label "a" goes with its typeless parent and is not moved up; the sibling after that
         // parent is still read.
         ASSERT_EQ(d.root.children.size(), 1u);
         EXPECT_EQ(first(d).text, "b");
     },
     "ERROR(dialog): Dialog contains controls without Type field."},
    {"BooleanValueBecomesText", ROOT(R"({"Type":"CheckBox","Text":"c","Tag":"k","Value":true})"),
     {}, [](const Description& d) { EXPECT_EQ(first(d).value, "true"); }, nullptr},
    {"ValueOverrideWins", ROOT(R"({"Type":"CheckBox","Text":"c","Tag":"k","Value":true})"),
     {{"kValue", "false"}}, [](const Description& d) { EXPECT_EQ(first(d).value, "false"); },
     nullptr},
    {"TextOverrideIsTranslatedWhenTheObjectSaysSo",
     ROOT(R"({"Type":"Label","Tag":"n","TranslateText":true})"), {{"nText", "Name"}},
     [](const Description& d) { EXPECT_EQ(first(d).text, "T:Name"); }, nullptr},
    {"ObjectFlagWinsOverTheOverride",
     ROOT(R"({"Type":"Label","Text":"a","Tag":"n","TranslateText":false})"),
     {{"nTranslateText", "true"}}, [](const Description& d) { EXPECT_EQ(first(d).text, "a"); },
     nullptr},
    {"OverrideFlagTranslatesOnlyWhenExactlyTrue",
     ROOT(R"({"Type":"Label","Text":"a","Tag":"n"},{"Type":"Label","Text":"b","Tag":"m"})"),
     {{"nTranslateText", "True"}, {"mTranslateText", "true"}},
     [](const Description& d) {
         // Guards the two index accesses below. "True" with a capital leaves the first text alone,
         // "true" sends the second through the translator.
         ASSERT_EQ(d.root.children.size(), 2u);
         EXPECT_EQ(d.root.children[0].text, "a");
         EXPECT_EQ(d.root.children[1].text, "T:b");
     },
     nullptr},
    {"SizeOverrideReadsLeadingDigits",
     ROOT(R"({"Type":"TextInput","Tag":"t","MaxTextSize":5})"), {{"tSize", " 12abc"}},
     [](const Description& d) { EXPECT_EQ(first(d).maxTextSize, 12); }, nullptr},
    {"SizeOverrideWithoutDigitsKeepsTheObjectsSize",
     ROOT(R"({"Type":"TextInput","Tag":"t","MaxTextSize":5})"), {{"tSize", "abc"}},
     [](const Description& d) { EXPECT_EQ(first(d).maxTextSize, 5); },
     "ERROR(dialog): MaxTextSize parameter error: invalid stoi argument"},
    {"SizeOverrideOutOfRange", ROOT(R"({"Type":"TextInput","Tag":"t"})"),
     {{"tSize", "99999999999"}},
     [](const Description& d) { EXPECT_FALSE(first(d).maxTextSize); },
     "ERROR(dialog): MaxTextSize parameter error: stoi argument out of range"},
    {"ButtonWithoutActionTakesItsText", ROOT(R"({"Type":"Button","Text":"OK","Default":true})"),
     {},
     [](const Description& d) {
         EXPECT_EQ(first(d).action, "OK");
         // The boolean Default of the object turns into the name of a style.
         EXPECT_EQ(first(d).styles, std::vector<std::string>{"Default"});
     },
     nullptr},
    {"ButtonWithNeitherTextNorAction", ROOT(R"({"Type":"Button"})"), {},
     [](const Description& d) { EXPECT_FALSE(first(d).action); },
     "ERROR(dialog): Button '' requires name & action."},
    {"TextInputNeedsATag", ROOT(R"({"Type":"TextInput","Text":"x"})"), {},
     [](const Description& d) { EXPECT_EQ(first(d).type, ControlType::TextInput); },
     "ERROR(dialog): TextInput/MultilineTextInput 'x' requires tag."},
    {"MaxTextSizeOnlyOnTextInputs", ROOT(R"({"Type":"Label","Text":"x","MaxTextSize":3})"), {},
     [](const Description& d) { EXPECT_EQ(first(d).maxTextSize, 3); },
     "ERROR(dialog): Only (Multiline)TextInput can have key 'MaxTextSize'."},
    {"PaddingNumberIsAllFourSides", ROOT(R"({"Type":"Spacer","Padding":4,"HAlign":"Trailing"})"),
     {},
     [](const Description& d) {
         EXPECT_EQ(first(d).padding, (AM_Dialog::Padding{4, 4, 4, 4}));
         EXPECT_EQ(first(d).hAlign, AM_Dialog::Alignment::Trailing);
     },
     nullptr},
    {"PaddingWithAFractionIsAnError", ROOT(R"({"Type":"Spacer","Padding":4.5,"VAlign":"top"})"),
     {},
     [](const Description& d) {
         // 4.5 is a number but not a whole one, so the padding stays unset instead of being
         // rounded.
         EXPECT_FALSE(first(d).padding);
         EXPECT_FALSE(first(d).vAlign);
     },
     "ERROR(dialog): element for key Padding is neither object nor number"},
    {"PaddingObjectNeedsAllSides",
     ROOT(R"({"Type":"Spacer","Padding":{"Leading":1,"Trailing":2,"Top":3}})"), {},
     [](const Description& d) { EXPECT_FALSE(first(d).padding); },
     "ERROR(dialog): object for key Padding requires int member for keys Leading, Trailing, "
     "Top, Bottom."},
};

#undef ROOT

// Errors about one field leave the control in place: a text input without a tag keeps its type,
// and MaxTextSize on a label is reported but stored as 3. A padding object without Bottom counts
// as no padding at all.
INSTANTIATE_TEST_SUITE_P(Cases, DialogReading, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogReadingDepth, NestingPastTheCapIsLeftOutWithOneLine)
{
    TestLogCapture log;
    std::string document = R"({"Type":"Dialog","Controls":)";
    for (int i = 0; i < 100; ++i)
        document += R"({"Type":"VStack","Controls":)";
    document += R"({"Type":"Label","Text":"deep"})";
    // Each of the 100 stacks and the dialog left one brace open, so 101 are added; the label
    // closes its own.
    document += std::string(100, '}') + "}";
    const Description d = read(document);
    int depth = 0;
    // Follows the single child down and counts the steps. The root is level 1 without a step, so
    // 64 levels give 63.
    for (const Control* c = &d.root; !c->children.empty(); c = &c->children.front())
        ++depth;
    EXPECT_EQ(depth, 63);
    EXPECT_EQ(log.countContaining("ERROR(dialog): controls nested deeper than 64 levels are left out."),
              1u);
}

TEST(DialogText, SanitizeKeepsOnlyAllowedCodePoints)
{
    // Control characters, the line separator U+2028, the direction mark U+200E and the private use
    // U+E000 go, accented letters stay. In the last case 0xFF never occurs in UTF-8, and 0xC3
    // opens a two-byte character that has no second byte.
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"a\tb", "ab"},
        {"x\u2028y", "xy"},
        {"caf\u00e9 \u00fcber", "caf\u00e9 \u00fcber"},
        {"l\u200eeft", "left"},
        {"p\ue000q", "pq"},
        {"line\r\n", "line"},
        {"ok\xff\xc3", "ok"}, // malformed bytes, one cut at the end
    };
    for (const auto& c : cases)
    {
        std::string text = c.in;
        AM_Dialog::sanitizeText(text);
        EXPECT_EQ(text, c.out) << c.in;
        // Cleaning and checking must agree: what sanitizeText leaves has to pass isCleanText.
        EXPECT_TRUE(AM_Dialog::isCleanText(text.data(), text.size())) << c.in;
    }
}

TEST(DialogText, DescribeNamesTypeTextAndTag)
{
    Control button;
    button.type = ControlType::Button;
    button.text = "OK";
    button.tag = "ok";
    // The text stands in quotes and the tag in brackets; parts that are not set are left out with
    // their marks, as the bare "HStack" below shows.
    EXPECT_EQ(AM_Dialog::describeControl(button), "Button:'OK' [ok]");
    Control stack;
    stack.type = ControlType::HStack;
    EXPECT_EQ(AM_Dialog::describeControl(stack), "HStack");
}

} // namespace
