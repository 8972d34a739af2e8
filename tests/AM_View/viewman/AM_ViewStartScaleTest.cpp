/*
 * Checks which GUI scale an editor starts with: the instance's own step when its flag is 1,
 * otherwise the preferred size. The parameters and the preference are set first, then
 * AM_ApplyStartScale runs once, and the user scale and one exact log line are compared.
 */
#include "AM_View/viewman/AM_ViewStartScale.h"

#include <gtest/gtest.h>

#include "AM_View/ViewInterfaceRig.h"
#include "support/LogCapture.h"

namespace
{
struct StartScaleCase
{
    const char* label;
    float chosen;           // the core module's "GScSet"
    float offset;           // its "GScale", a step offset from -5
    const char* preference; // "AllViews"/"DefaultUISize"
    float scale;            // the user scale the editor starts with
    const char* logged;
};

// The step is the offset plus 5, and the scale is 0.5 plus a tenth per step: offset 5 gives step
// 10 and 1.50, offset -5 gives step 0 and 0.50. The preference 155% falls between steps 10 and 11,
// so the scale stays at 1.0.
const StartScaleCase kStartScaleCases[] = {
    {"the instance's own step wins over the preference", 1, 5, "60%", 1.5f,
     "Ignoring GUI scale value from preferences since this instance has an overwrite value. Applying 10 -> 1.50"},
    {"the smallest own step", 1, -5, "", 0.5f,
     "Ignoring GUI scale value from preferences since this instance has an overwrite value. Applying 0 -> 0.50"},
    {"without an own step the preference decides", 0, 5, "150%", 1.5f,
     "Using default GUI scale value on init from preferences. Applying 10 -> 1.50"},
    {"the largest preferred size", 0, 0, "200%", 2.0f,
     "Using default GUI scale value on init from preferences. Applying 15 -> 2.00"},
    {"a preferred size that is no step", 0, 5, "155%", 1.0f,
     "No instance-specific GUI scale value found. Trying to load default GUI scale from preferences."},
    {"an empty preferred size", 0, 5, "", 1.0f,
     "No instance-specific GUI scale value found. Trying to load default GUI scale from preferences."},
};

class StartScale : public ::testing::TestWithParam<StartScaleCase>
{
};
// GoogleTest finds this overload by the argument's type and prints the label; without it a failing
// case would show as raw bytes.
void PrintTo(const StartScaleCase& c, std::ostream* out) { *out << c.label; }
} // namespace

TEST_P(StartScale, TheEditorStartsAtTheChosenStep)
{
    const StartScaleCase& c = GetParam();
    // The capture begins before the editor is built, so the expected line must occur exactly once
    // over construction and scaling together.
    TestLogCapture log;
    EditorOverEngine editor;
    const AM_ParamInfo* chosen = editor.parameter("PCore", "GScSet");
    const AM_ParamInfo* offset = editor.parameter("PCore", "GScale");
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(offset, nullptr);
    editor.engine.setParameterValue(chosen->ParamID, c.chosen, false);
    editor.engine.setParameterValue(offset->ParamID, c.offset, false);
    editor.viewMan.setPreference("AllViews", "DefaultUISize", c.preference, 0, 1, false);
    AM_ApplyStartScale(editor.viewMan);
    EXPECT_FLOAT_EQ(editor.viewMan.getUserScale(), c.scale);
    EXPECT_EQ(TestLogCapture::countEqual(c.logged), 1);
    // The preferences outlive the editor: no size is left for the next test.
    editor.viewMan.setPreference("AllViews", "DefaultUISize", "", 0, 1, false);
}
// The prefix makes this suite "Editor/StartScale", which keeps it apart from the plain StartScale
// test below.
INSTANTIATE_TEST_SUITE_P(Editor, StartScale, ::testing::ValuesIn(kStartScaleCases));

TEST(StartScale, WithoutTheScaleParameterNothingIsApplied)
{
    TestLogCapture log;
    RecordingViewMan viewMan;
    AM_ApplyStartScale(viewMan);
    EXPECT_FLOAT_EQ(viewMan.getUserScale(), 1.0f);
    EXPECT_EQ(TestLogCapture::countEqual("NO GUIScale on init"), 1);
}
