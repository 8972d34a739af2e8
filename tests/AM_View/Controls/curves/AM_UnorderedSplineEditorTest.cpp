// The spline wave editor over the test interface's "CURVES" and "ENVC" modules: its
// binding through the descriptor and the guards on what arrives there, curve selection and
// modes, drag strength, wheel zoom with its range slider, undo steps, wave import and the
// wavetable export with its folder checks.

#include "AM_View/Controls/curves/AM_UnorderedSplineEditor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/editor/AM_View_Palette.h"
#include "AM_View/graphics/AM_View_SVG.h"
#include "AM_View/Controls/values/AM_View_RangeSlider.h"
#include "AM_View/Controls/curves/AM_View_UnoSplineSelect.h"
#include "AM_View/Controls/curves/spline/UNO_WaveTransfer.h"
#include "AM_View/SliderTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_DragDrop.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
namespace fs = std::filesystem;
constexpr std::uint32_t kEditorLayers = 0xFFFFFFFFu;
using Editor = AM_UnorderedSplineEditor;

// Answers every box with one button by its place (0 the first) and keeps what it showed.
class AnsweringDialogs : public AM_DialogService
{
public:
    // The value OK presses the first button. For the question about a large sample that button is
    // "Cancel", so a test has to set another answer if it wants the import to go on.
    int answer = MessageBoxControl::OK;
    std::vector<AM_MessageBoxRequest> shown;
    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        shown.push_back(request);
        return answer;
    }
    // No value means that no file was chosen.
    std::optional<fs::path> showFileDialog(const AM_FileDialogRequest&) override { return std::nullopt; }
};

struct EditorRig
{
    // The view manager takes the address of vi, so vi has to be declared first and destroyed last.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    Editor* editor = nullptr;
    // The menu entry carries a pointer to this string, so it is a member and lives as long as the
    // rig, not just for the call.
    std::string module = "CURVES";

    EditorRig()
    {
        vm.clearSetup();
        editor = new Editor(&vm, {10, 10, 420, 220});
        vm.getSkinRoot()->addChildControl(editor, kEditorLayers, false);
        editor->setEditMode(false);
        editor->setVisibleInLayers(true, kEditorLayers, false);
    }
    // The edit menu's module entry, as the menu hands it back.
    void assign(const char* name)
    {
        // The name is stored before the entry takes its address. The timer tick after the command
        // comes before the tests read the bound ports and the curves that arrived.
        module = name;
        AM_MenuEntry entry;
        entry.id = Editor::kModuleCommand;
        entry.value = &module;
        editor->executeMenuCommand({0, 0}, 0x7FFFFFFF, 1, entry);
        editor->timerTick();
    }
    // Gives the engine parameter bound to a port, to compare with the interface's position() of a
    // module and parameter name.
    std::int32_t bound(std::int32_t port) { return editor->getPort(port)->parameter; }
};

// A mono 16-bit WAV file of n samples of a sine of the given period.
fs::path writeWav(const fs::path& path, std::int64_t n, double period, double amplitude = 0.8)
{
    // The numbers are written in the machine's byte order, which has to be little-endian, as WAV
    // requires.
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 36 bytes of header plus 2 per sample, so 2000
    // samples give 4036.
    u32(static_cast<std::uint32_t>(36 + 2 * n));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    // Bytes per second: 44100 samples of 2 bytes in one channel.
    u32(88200);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(static_cast<std::uint32_t>(2 * n));
    // The sine goes through a signed 16-bit value first, so negative samples keep their bit
    // pattern. The amplitude must not exceed 1, or the value would leave the 16-bit range; 0.8
    // peaks at about 26213.
    for (std::int64_t k = 0; k < n; ++k)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(
            32767.0 * amplitude * std::sin(2.0 * M_PI * static_cast<double>(k) / period))));
    return path;
}

struct TempFolder
{
    fs::path path;
    TempFolder()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/spline_editor_XXXXXX";
        path = ::mkdtemp(name);
    }
    // A test may have taken the write permission from a folder, and then its contents could not be
    // deleted. The permissions are given back first, from the outside in, and then the tree is
    // removed. The error code keeps a failed call from throwing out of the destructor.
    ~TempFolder()
    {
        std::error_code e;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, e);
        for (const auto& entry : fs::recursive_directory_iterator(path, e))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, e);
        fs::remove_all(path, e);
    }
};

// Records the deltas the editor hands its controller; drags and keys lift the edit curve.
struct RecordingController : UNO_Curve_EditController
{
    // Not owned. It has to point at the editor's curve before the first drag or key, as both write
    // through it.
    UnoSpline::Array* edit = nullptr;
    std::vector<vec2> deltas;
    // Returning true takes the press, so the drags that follow come to this controller.
    bool mouseDown(vec2, bool, bool, bool) override { return true; }
    void mouseDrag(vec2, float dx, float dy) override
    {
        // The delta is noted and point 1 is raised by it, so that a gesture really changes the
        // curve and there is something to undo.
        deltas.push_back({dx, dy});
        edit->points[1].y += dy;
    }
    void mouseUp(vec2, bool, std::uint32_t) override {}
    bool keyDown(std::int32_t, std::uint32_t) override
    {
        edit->points[1].y += 0.01f;
        return true;
    }
};
} // namespace

TEST(UnorderedSplineEditor, ANewEditorShowsItsSawAndSendsNothing)
{
    EditorRig rig;
    EXPECT_STREQ(rig.editor->getTypeName()->typeName, "ZizAvarezAzir");
    EXPECT_EQ(std::string(rig.editor->getName()).rfind("SplineWave ", 0), 0u);
    const UnoSpline::Array& c = rig.editor->getEditCurve();
    // The editor starts with a saw of its own: three points with the middle one at the top.
    ASSERT_EQ(c.pointCount, 3);
    EXPECT_EQ(c.points[1].y, 1.0f);
    EXPECT_EQ(rig.editor->getMorphTarget().pointCount, 7);
    // No module is bound yet, so neither thirty ticks nor an explicit send may reach the engine.
    for (int i = 0; i < 30; ++i)
        rig.editor->timerTick();
    rig.editor->sendCurves();
    EXPECT_EQ(rig.vi.sent, 0);
    EXPECT_EQ(rig.editor->getActiveController(), &rig.editor->getEditController());
}

TEST(UnorderedSplineEditor, TheEditMenusModuleBindsEveryPortThroughItsDescriptor)
{
    EditorRig rig;
    TestLogCapture log;
    // Building the menu logs one line for each module it finds suitable, so the log capture has to
    // exist before this call.
    rig.editor->buildEditMenu({20, 20}, false);
    EXPECT_EQ(log.countContaining("CompatibleModule: CURVES"), 1);
    EXPECT_EQ(log.countContaining("CompatibleModule: ENVC"), 1);
    rig.assign("CURVES");
    auto& vi = rig.vi;
    // The ports have a fixed order: descriptor, positions, preview curve, edit curve, morph
    // target, three guides and the listen switch.
    EXPECT_EQ(rig.bound(0), vi.position("CURVES", "CurveMD"));
    EXPECT_EQ(rig.bound(1), vi.position("CURVES", "CurvePos"));
    EXPECT_EQ(rig.bound(2), vi.position("CURVES", "PreCurve"));
    EXPECT_EQ(rig.bound(3), vi.position("CURVES", "Curve1"));
    EXPECT_EQ(rig.bound(4), vi.position("CURVES", "Curve2"));
    // Guides 1 to 3 sit on ports 5 to 7, right behind the morph target on port 4.
    for (int g = 1; g <= 3; ++g)
        EXPECT_EQ(rig.bound(4 + g), vi.position("CURVES", ("Guide" + std::to_string(g)).c_str()));
    EXPECT_EQ(rig.bound(8), vi.position("CURVES", "PreOn"));
    // The two counts come from different blocks, the positions from "CurvePos" and the curve count
    // from the descriptor.
    EXPECT_EQ(rig.editor->getPositionCount(), 4);
    EXPECT_EQ(rig.editor->getDescriptor().curveCount, 4);
    // The engine's curve 1 arrived as the edit curve: its peak is 0.2.
    EXPECT_FLOAT_EQ(rig.editor->getEditCurve().points[1].y, 0.2f);
    EXPECT_FLOAT_EQ(rig.editor->getMorphTarget().points[1].y, 0.4f);
}

TEST(UnorderedSplineEditor, CurvesFollowThePositionsAndTheLastOneLeavesMorph)
{
    EditorRig rig;
    rig.assign("CURVES");
    Editor& e = *rig.editor;
    // The editor starts on the first of four curves, so Morph has a next curve to aim at.
    e.itemChosen(Editor::kMorph, 1);
    EXPECT_EQ(e.getActiveController(), &e.getMorphController());
    // In Morph, the next curve is refused when it would have no target.
    e.selectCurve(2, true);
    // Curves are counted from 0. In Morph curve 2 already has the last curve as its target, and
    // curve 3 would have none, so the step is refused.
    e.itemChosen(Editor::kNextCurve, 1);
    EXPECT_EQ(e.getCurrentCurve(), 2);
    // Selecting the last curve directly is allowed, but it has no next curve, so the editor falls
    // back to the edit controller.
    e.selectCurve(3, true);
    EXPECT_EQ(e.getNextIndex(), -1);
    EXPECT_EQ(e.getActiveController(), &e.getEditController());
    // Index 3 is "Curve4", because the names count from 1.
    EXPECT_EQ(rig.bound(3), rig.vi.position("CURVES", "Curve4"));
    EXPECT_EQ(rig.bound(4), rig.vi.position("CURVES", "Curve4")) << "the target keeps its old binding";
    // Choosing Morph on the last curve moves to the one before.
    e.itemChosen(Editor::kMorph, 1);
    EXPECT_EQ(e.getCurrentCurve(), 2);
    EXPECT_EQ(e.getActiveController(), &e.getMorphController());
    // The selection went to the engine.
    const auto* sent = reinterpret_cast<const CurvePositionEntry*>(
        rig.vi.getParameterValueComplex(rig.vi.position("CURVES", "CurvePos"), false));
    // The positions block that was sent holds a selection flag for each curve, so the flag of the
    // curve left behind has to be cleared too.
    EXPECT_TRUE(sent[2].flags & CurvePositionEntry::kSelected);
    EXPECT_FALSE(sent[3].flags & CurvePositionEntry::kSelected);
}

TEST(UnorderedSplineEditor, MouseTravelScalesTheDragAndAGestureIsOneUndoStep)
{
    // The travel is the number of pixels for a delta of 1: a drag of 20 pixels gives 0.1 at 200
    // and 0.4 at 50.
    for (float travel : {200.0f, 50.0f})
    {
        SCOPED_TRACE(travel);
        EditorRig rig;
        rig.assign("CURVES");
        RecordingController recorder;
        // The recorder writes straight into the editor's curve, as a real controller would.
        recorder.edit = &rig.editor->getEditCurve();
        rig.editor->useController(&recorder);
        rig.editor->setProperty("Mouse Travel", 0, std::to_string(travel).c_str());
        // Counted after the module and the property are set, so that only the gesture can add to
        // it.
        const std::int32_t steps = rig.vm.getUndoHistory().stepCount();
        ASSERT_TRUE(rig.editor->mouseDown({100, 100}, 0));
        rig.editor->mouseDrag({110, 90});
        rig.editor->mouseDrag({120, 80});
        rig.editor->mouseUp({120, 80});
        ASSERT_EQ(recorder.deltas.size(), 2u);
        // The second delta covers the whole way from the press at (100, 100) to (120, 80), 20
        // pixels and not the 10 since the last drag.
        EXPECT_FLOAT_EQ(recorder.deltas[1].x, 20.0f / travel);
        EXPECT_FLOAT_EQ(recorder.deltas[1].y, 20.0f / travel) << "up is positive";
        // Two drags between one press and one release still make a single step.
        EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), steps + 1);
        // The recorder is destroyed before the rig, so the editor must let go of it here.
        rig.editor->useController(nullptr);
    }
}

TEST(UnorderedSplineEditor, AHeldKeyRecordsItsUndoOncePerStep)
{
    EditorRig rig;
    rig.assign("CURVES");
    RecordingController recorder;
    recorder.edit = &rig.editor->getEditCurve();
    rig.editor->useController(&recorder);
    const std::int32_t steps = rig.vm.getUndoHistory().stepCount();
    const float before = rig.editor->getEditCurve().points[1].y;
    // Clears the mark, so that the first of the five keys has to set it again.
    rig.vm.setKeyUndoPending(false);
    // Each key raises point 1 by 0.01, so the run adds 0.05 in all.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rig.editor->handleKeyEvent(AM_KeyCode::Right, 0));
    EXPECT_TRUE(rig.vm.isKeyUndoPending());
    // The step stays open while the key repeats and is added to the history by this call.
    rig.vm.commitUndo();
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), steps + 1);
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.editor->getEditCurve().points[1].y, before) << "one undo takes back all five";
    rig.editor->useController(nullptr);
}

TEST(UnorderedSplineEditor, WheelZoomKeepsTheStartAtTheLeftEdgeAndTheSliderFollows)
{
    EditorRig rig;
    auto* slider = new AM_View_RangeSlider(&rig.vm, {10, 240, 420, 16});
    rig.vm.getSkinRoot()->addChildControl(slider, kEditorLayers, false);
    // From here on the slider is expected to mirror the editor's zoom, which the checks below read
    // from both sides.
    slider->disconnectClient(rig.editor, true);
    Editor& e = *rig.editor;
    const vec2 left{20.0f, 100.0f}; // the curve area starts at x 20
    // One wheel step inwards shortens the visible range from 1 to 0.75 around the pointer. The
    // pointer is on the left edge, so the start stays at 0 and only the end moves.
    e.mouseWheel(0, 1, 0, left, false);
    EXPECT_FLOAT_EQ(e.getZoomStart(), 0.0f);
    EXPECT_FLOAT_EQ(e.getZoomEnd(), 0.75f);
    EXPECT_FLOAT_EQ(slider->getValueMax(), 0.75f);
    e.mouseWheel(0, -1, 0, left, false);
    EXPECT_FLOAT_EQ(e.getZoomStart(), 0.0f);
    EXPECT_FLOAT_EQ(e.getZoomEnd(), 1.0f) << "at most 1";
    // Zooming in and out at any point stays within 0 .. 1.
    for (float x : {400.0f, 220.0f, 30.0f, 415.0f})
        for (int d : {1, 1, -1, -1, -1})
        {
            // Two steps in are followed by three out, so each round pushes past the full range and
            // has to be stopped at 0 and 1. The zoom is not reset between the pointer positions.
            e.mouseWheel(0, d, 0, {x, 100.0f}, false);
            EXPECT_GE(e.getZoomStart(), 0.0f);
            EXPECT_LE(e.getZoomEnd(), 1.0f);
            EXPECT_LT(e.getZoomStart(), e.getZoomEnd());
            EXPECT_FLOAT_EQ(slider->getValueMin(), e.getZoomStart());
            EXPECT_FLOAT_EQ(slider->getValueMax(), e.getZoomEnd());
        }
}

// The name format is engine data: only text with one integer conversion is used.
TEST(UnorderedSplineEditorDescriptor, HostileNameFormatsAreRefused)
{
    // Accepted is one %d or %i, with flags and a plain width; %% counts as text. A second
    // conversion, another type, a precision, a length prefix or a width taken from an argument is
    // refused, and so is text with no conversion at all.
    const struct
    {
        const char* format;
        bool accepted;
        const char* name;
    } cases[] = {
        {"Curve%d", true, "Curve3"}, {"C%03d", true, "C003"}, {"%-4i|", true, "3   |"}, {"%%%d", true, "%3"},
        {"Curve%s", false, ""},      {"Curve%n", false, ""},  {"%d%d", false, ""},      {"Curve", false, ""},
        {"%5.2d", false, ""},        {"%ld", false, ""},      {"%*d", false, ""},       {"%x", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        ModuleDescriptor d;
        // The format under test is passed as an argument and not as the format of this call, so
        // its percent signs are copied as they are.
        std::snprintf(d.curveNameFormat, sizeof d.curveNameFormat, "%s", c.format);
        EXPECT_EQ(isSafeCurveNameFormat(d.curveNameFormat, sizeof d.curveNameFormat), c.accepted);
        // curveName makes the same check before formatting: "C%03d" with 3 gives "C003", and a
        // refused format gives an empty name.
        EXPECT_EQ(d.curveName(3), c.name);
    }
    // A format that fills its field without a terminator is never read past it.
    ModuleDescriptor d;
    std::memset(d.curveNameFormat, 'A', sizeof d.curveNameFormat);
    // With these two characters the field starts like a good format, "%dAAA", so the missing
    // terminator is the only ground for refusing it.
    d.curveNameFormat[0] = '%';
    d.curveNameFormat[1] = 'd';
    EXPECT_FALSE(isSafeCurveNameFormat(d.curveNameFormat, sizeof d.curveNameFormat));
    EXPECT_EQ(d.curveName(1), "");
    char module[8];
    std::memset(module, 'M', sizeof module);
    // The field has no terminator either, so the reading has to end at the given size: eight
    // letters.
    EXPECT_EQ(ModuleDescriptor::field(module, sizeof module), "MMMMMMMM");
}

TEST(UnorderedSplineEditorDescriptor, BlocksOfTheWrongSizeAreRefusedWhateverTheirTag)
{
    EditorRig rig;
    TestLogCapture log;
    Editor& e = *rig.editor;
    // A 100-byte block that starts with the descriptor's tag.
    EXPECT_TRUE(e.AM_ViewControl::connectParameterPort(0, rig.vi.parameter("CURVES", "ShortMD")));
    // The port connects, but the block's size is wrong, so its content is ignored and the editor
    // keeps its own descriptor of two curves.
    EXPECT_EQ(e.getDescriptor().curveCount, 2);
    EXPECT_EQ(log.countContaining("is not an ModuleDescriptor"), 1);
    // A 64-byte block with the curve's tag on a guide port.
    const UnoSpline::Array before = e.getGuide(0);
    // Here too the connection counts as made while the guide keeps its old points.
    EXPECT_TRUE(e.connectParameterPort(Editor::kPortGuide1, rig.vi.parameter("CURVES", "Short")));
    EXPECT_FALSE(e.getGuide(0).differsFrom(before));
    EXPECT_EQ(e.getGuide(0).pointCount, before.pointCount);
    // A positions block of 40 entries fills the 32 the table holds.
    EXPECT_TRUE(e.connectParameterPort(Editor::kPortPositions, rig.vi.parameter("CURVES", "CurvePos40")));
    // The entries past the 32nd are dropped and not written behind the table. The last slot is
    // read below to show that the table was filled to its end.
    EXPECT_EQ(e.getPositionCount(), 32);
    EXPECT_FLOAT_EQ(e.getPositions()[31].position, 62.0f);
}

TEST(UnorderedSplineEditorImport, PolylinesOfACycle)
{
    // Ends 0.005 apart with optimise ends: a straight tilt over the cycle, about its middle,
    // brings the ends together, with no closing point.
    std::vector<float> s(101);
    for (std::size_t k = 0; k < s.size(); ++k)
        s[k] = 0.5f * std::sin(static_cast<float>(k) * 0.05f) + 0.005f * static_cast<float>(k) / 100.0f;
    // The last sample is set from the first, so the gap is 0.005 whatever the sine gave there.
    s.back() = s.front() + 0.005f;
    const auto tilted = UNO_WaveTransfer::cycleToPolyline(s.data(), 101, true, false);
    ASSERT_EQ(tilted.size(), 101u);
    // A sample s becomes the height 0.5 * s + 0.5, which halves the gap to 0.0025. Spread over 100
    // steps that is 0.000025 a step: the first point rises by 0.00125, the last falls by as much
    // and point 50 stays.
    const double h = 0.5 * 0.005 / 100.0;
    for (std::size_t k : {0u, 50u, 100u})
        EXPECT_NEAR(tilted[k].y, 0.5 * s[k] + 0.5 - h * (static_cast<double>(k) - 50.0), 1e-6) << k;
    EXPECT_NEAR(tilted.back().y, tilted.front().y, 1e-6) << "the ends meet";
    EXPECT_NEAR(tilted[50].y, 0.5 * s[50] + 0.5, 1e-6) << "the middle keeps its level";
    EXPECT_FLOAT_EQ(tilted.back().x, 1.0f);
    // Ends 0.02 apart: a closing point repeats the first y at x 1.
    s.back() = s.front() + 0.02f;
    // This gap is too wide to tilt away, so a point is added instead.
    const auto closed = UNO_WaveTransfer::cycleToPolyline(s.data(), 101, true, false);
    ASSERT_EQ(closed.size(), 102u);
    EXPECT_FLOAT_EQ(closed.back().x, 1.0f);
    EXPECT_FLOAT_EQ(closed.back().y, closed.front().y);
    // 102 points have 101 gaps, so the last sample lies at 100 / 101 and leaves x 1 to the closing
    // point.
    EXPECT_FLOAT_EQ(closed[100].x, 100.0f / 101.0f);
    // Optimise phase alone: 0 to exactly 1 without a closing point.
    const auto phase = UNO_WaveTransfer::cycleToPolyline(s.data(), 101, false, true);
    // Without a closing point there are 100 gaps, and the last sample itself lies at x 1.
    ASSERT_EQ(phase.size(), 101u);
    EXPECT_FLOAT_EQ(phase.back().x, 1.0f);
    EXPECT_FLOAT_EQ(UNO_WaveTransfer::tolerance(10), 0.24f);
    // A setting of 0 still gives a small tolerance above zero.
    EXPECT_FLOAT_EQ(UNO_WaveTransfer::tolerance(0), 0.000001f);
}

TEST(UnorderedSplineEditorImport, ShortFilesMakeOneCurveLongOnesACurveSet)
{
    TempFolder dir;
    EditorRig rig;
    rig.assign("CURVES");
    Editor& e = *rig.editor;
    // 10000 samples still count as one cycle; the file below has one sample more and becomes a
    // curve set.
    ASSERT_TRUE(e.pasteWave(writeWav(dir.path / "short.wav", 10000, 10000.0).string(), nullptr));
    EXPECT_FALSE(e.import.severalCurves);
    EXPECT_GE(e.getEditCurve().pointCount, 2);
    // The file holds one sine period, so its peak is a quarter of the way in. Normalising lifts
    // 0.8 to 1, which is also height 1 on the curve.
    EXPECT_NEAR(e.getEditCurve().valueAt(0.25f, true), 1.0f, 0.05f) << "peak 0.8 normalised to 1";
    ASSERT_TRUE(e.pasteWave(writeWav(dir.path / "long.wav", 10001, 100.0).string(), nullptr));
    EXPECT_TRUE(e.import.severalCurves);
    // A file that cannot be read forgets the wave.
    TestLogCapture log;
    // Opened by hand, so that the check below can see the failed load close it.
    e.import.panelOpen = true;
    EXPECT_FALSE(e.pasteWave((dir.path / "missing.wav").string(), nullptr));
    EXPECT_EQ(log.countContaining("Can't load wavefile"), 1);
    EXPECT_FALSE(e.import.panelOpen);
    EXPECT_FALSE(e.import.waveLoaded);
}

TEST(UnorderedSplineEditorImport, AFileOverTheLimitAsksAndCancelForgetsTheWave)
{
    TempFolder dir;
    AnsweringDialogs dialogs;
    // The service is set for the whole program and dialogs is local to this test, so the previous
    // one is put back at the end.
    AM_DialogService* previous = setDialogService(&dialogs);
    EditorRig rig;
    Editor& e = *rig.editor;
    // One file exactly at the limit of 64000 samples and one a single sample over it.
    writeWav(dir.path / "exact.wav", 64000, 64000.0);
    writeWav(dir.path / "over.wav", 64001, 64001.0);
    const UnoSpline::Array before = e.getEditCurve();
    dialogs.answer = MessageBoxControl::OK; // the first button, "Cancel"
    e.import.panelOpen = true;
    // The call returns true even though the user cancels: the file was read and the question was
    // asked.
    EXPECT_TRUE(e.pasteWave((dir.path / "over.wav").string(), nullptr));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Sample too large to import");
    // The samples were already cut to the limit and stay in the buffer. The cleared waveLoaded
    // flag is what keeps them from being imported.
    EXPECT_EQ(e.wave.size(), 64000u);
    EXPECT_FALSE(e.import.waveLoaded);
    EXPECT_FALSE(e.import.panelOpen);
    EXPECT_FALSE(e.getEditCurve().differsFrom(before));
    TestLogCapture log;
    // With no wave loaded, the import command does nothing but log.
    e.itemChosen(Editor::kImportDo, 1);
    EXPECT_EQ(log.countContaining("Import Do without loaded wav file!"), 1);
    // Exactly 64000 samples import without the question.
    EXPECT_TRUE(e.pasteWave((dir.path / "exact.wav").string(), nullptr));
    // Still the one box from the first file.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(e.import.waveLoaded);
    setDialogService(previous);
}

TEST(UnorderedSplineEditorExport, FramesFollowTheCurvePositions)
{
    // Two flat curves at heights 0.2 and 0.8. A height y becomes the sample 2 * y - 1, so they
    // give -0.6 and 0.6, and halfway between them 0.
    UnoSpline::Array a, b;
    a.pointCount = b.pointCount = 2;
    a.points[0] = {0, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoInHandle, 0};
    a.points[1] = {1, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoOutHandle, 1};
    b = a;
    b.points[0].y = b.points[1].y = 0.8f;
    a.morphType = b.morphType = 1; // point by point: the frames move evenly
    // The curves are flat, so one sample, here number 1000, stands for its whole frame.
    const auto level = [](const std::vector<float>& frames, int frame)
    { return frames[static_cast<std::size_t>(frame) * UNO_WaveTransfer::kFrameLength + 1000]; };
    // Positions are frame numbers from 0 to 100. With curves at 10 and 60, frame 35 is (35 - 10) /
    // 50 = half of the way and gives 0. Frames before the first position hold the first curve, and
    // frames after the last hold the last one. Two curves on one frame have no distance between
    // them, and the later one wins.
    const struct
    {
        std::vector<float> positions;
        std::vector<std::pair<int, float>> expected; // frame, sample level
    } cases[] = {
        {{0, 100}, {{0, -0.6f}, {50, 0.0f}, {100, 0.6f}}},
        {{40}, {{0, -0.6f}, {40, -0.6f}, {100, -0.6f}}},
        {{10, 60}, {{0, -0.6f}, {9, -0.6f}, {10, -0.6f}, {35, 0.0f}, {60, 0.6f}, {61, 0.6f}, {100, 0.6f}}},
        {{30, 30}, {{29, -0.6f}, {30, 0.6f}, {31, 0.6f}}}, // one frame for two: the later curve
    };
    for (const auto& c : cases)
    {
        std::vector<const UnoSpline::Array*> curves{&a};
        // There must be as many curves as positions, so the case with one position uses only the
        // first curve.
        if (c.positions.size() > 1) curves.push_back(&b);
        const std::vector<float> frames = UNO_WaveTransfer::renderFrames(curves, c.positions);
        // Checked before any sample is read, since level() indexes without a check of its own.
        ASSERT_EQ(frames.size(), 101u * 2048u);
        for (auto [frame, expected] : c.expected)
            EXPECT_NEAR(level(frames, frame), expected, 1e-4)
                << "frame " << frame << " of case " << c.positions[0];
    }
}

TEST(UnorderedSplineEditorExport, TheFileReadsBackAndTwoExportsInASecondKeepBoth)
{
    TempFolder dir;
    AnsweringDialogs dialogs;
    AM_DialogService* previous = setDialogService(&dialogs);
    EditorRig rig;
    rig.assign("CURVES");
    // This is a static member, shared by all editors, so it is cleared again before the test ends.
    Editor::exportFolderOverride = (dir.path / "Wavetables").string();
    // Only the base folder is made here; the export adds its "Export" folder itself.
    fs::create_directory(dir.path / "Wavetables");
    // Two exports in direct succession must find different file names, or the second would replace
    // the first.
    rig.editor->itemChosen(ToolCode::ExportWav, 1);
    rig.editor->itemChosen(ToolCode::ExportWav, 1);
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(dir.path / "Wavetables" / "Export"))
        files.push_back(f.path());
    EXPECT_EQ(files.size(), 2u);
    ASSERT_FALSE(files.empty());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].title, "Wavetable Exported");
    AM_WavLoader reader;
    // The folder lists its files in no fixed order, but both exports hold the same curves, so
    // either one will do.
    ASSERT_TRUE(reader.readWave(files[0].string().c_str()));
    ASSERT_EQ(reader.audio.getFrames(), 101 * 2048);
    // Frame 0 holds curve 1 (peak 0.2), frame 100 curve 4 (peak 0.8), at their middles.
    EXPECT_NEAR(reader.audio.channel(0)[1024], 2 * 0.2 - 1, 0.01);
    // Sample 1024 is the middle of a frame of 2048, where the curve has its peak. Height 0.8
    // becomes the sample 0.6, as height 0.2 became -0.6 in frame 0.
    EXPECT_NEAR(reader.audio.channel(0)[100 * 2048 + 1024], 2 * 0.8 - 1, 0.01);
    Editor::exportFolderOverride.clear();
    setDialogService(previous);
}

TEST(UnorderedSplineEditorExport, AReadOnlyExportFolderFailsWithItsMessage)
{
    // Permission bits do not stop root, so for root the export would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    TempFolder dir;
    AnsweringDialogs dialogs;
    AM_DialogService* previous = setDialogService(&dialogs);
    EditorRig rig;
    rig.assign("CURVES");
    const fs::path exportDir = dir.path / "Wavetables" / "Export";
    // The folder is made beforehand, so that it is there and only lacks the write permission.
    fs::create_directories(exportDir);
    // Read and execute remain, so the folder can still be listed for the check below, but no file
    // can be created in it.
    fs::permissions(exportDir, fs::perms::owner_read | fs::perms::owner_exec);
    Editor::exportFolderOverride = (dir.path / "Wavetables").string();
    rig.editor->exportWavetable();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Wavetable Export failed");
    EXPECT_EQ(dialogs.shown[0].message, "Missing File Permission to " + exportDir.string());
    // The failed export leaves no partial file behind.
    EXPECT_TRUE(fs::is_empty(exportDir));
    Editor::exportFolderOverride.clear();
    setDialogService(previous);
}

// The fixture skin: the editor binds its module through the skin's descriptor line, the
// palette and the range slider attach themselves, and each mode and the selector draw.
TEST(UnorderedSplineEditorSkin, TheFixtureSkinDrawsEachModeAndTheSelector)
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.clearSetup();
    // The path comes from a macro set by the build, and the file is read as binary so that its
    // line ends reach the parser unchanged.
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/view/skins/SplineEditorFixtureSkin.txt",
                     std::ios::binary);
    ASSERT_TRUE(in);
    const std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The control types are registered before the skin text that uses them is parsed.
    vm.registerControlTypesAndColours();
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    auto* editor = dynamic_cast<Editor*>(findGuiObjectByName(vm.getRootControl(), "Spline Editor"));
    auto* curves =
        dynamic_cast<AM_View_UnoSplineSelect*>(findGuiObjectByName(vm.getRootControl(), "Spline Curves"));
    ASSERT_TRUE(editor && curves);
    EXPECT_NE(editor->getPalette(), nullptr);
    EXPECT_NE(editor->slider, nullptr);
    EXPECT_FLOAT_EQ(editor->mouseTravel, 100.0f);
    editor->connectCurvePorts();
    // Both controls work on their timers. The ticks let the ports bind and the selector fill its
    // cache with the four curves before anything is drawn.
    for (int i = 0; i < 60; ++i)
    {
        editor->timerTick();
        curves->timerTick();
    }
    EXPECT_EQ(editor->getPort(3)->parameter, vi.position("CURVES", "Curve1"));
    ASSERT_EQ(curves->getCache().size(), 4u);
    const struct
    {
        std::int32_t mode;
        const char* name;
    } modes[] = {{Editor::kEdit, "edit"}, {Editor::kShapes, "shapes"}, {Editor::kMorph, "morph"}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.name);
        editor->itemChosen(m.mode, 1);
        AM_Context context;
        context.resize(480, 330);
        // Scale and size are fixed, because the result is compared with a stored image of 480 by
        // 330 pixels.
        context.setScale(1.0f, 480, 330);
        context.clear();
        // Editor and selector share one context, so each mode has a single image that shows both.
        editor->draw(context);
        curves->draw(context);
        EXPECT_TRUE(
            GoldenPng::matches(std::string("spline_editor_") + m.name,
                               GoldenPng::fromBuffer(context.getPixels(), 480, 330, context.getStride()), 2));
    }
    // A palette laid out before the edit controller knew its tools (they are made when it is
    // first set up) is laid out again at the next tick while the edit controller is active.
    editor->itemChosen(Editor::kEdit, 1);
    ASSERT_NE(editor->findItem(ToolCode::Rotate), nullptr);
    // Hidden by hand to put the palette back into the state of the early layout. The next tick has
    // to show the tool again.
    editor->findItem(ToolCode::Rotate)->shown = false;
    editor->timerTick();
    EXPECT_TRUE(editor->findItem(ToolCode::Rotate)->shown);
}

TEST(UnorderedSplineEditorImport, DroppedWavesAndCurveTextBecomeCurves)
{
    TempFolder dir;
    EditorRig rig;
    rig.assign("CURVES");
    Editor& e = *rig.editor;
    e.import.panelOpen = true;
    AM_Clipboard::Item wave;
    wave.setString(writeWav(dir.path / "cycle.wav", 2000, 2000.0).string(), 23);
    AM_Clipboard::Items waves;
    // The item is moved into the list, and the list is then used for each of the drops below.
    waves.add(std::move(wave));
    const vec2 at{200.0f, 100.0f};
    // While the editor's receiver installs a sound set, nothing is taken.
    struct InstallingReceiver : AM_DragDrop::Receiver
    {
        void examine(AM_DragDrop::Session&) override {}
        void dropVerdict(AM_DragDrop::DropQuery&, AM_DragDrop::Session&) override {}
        bool drop(AM_DragDrop::Session&) override { return true; }
        // This answer makes the editor refuse the drop; the other methods only fill in the
        // interface.
        bool taskRunning() const override { return true; }
    } installing;
    rig.vm.setGlobalDropReceiver(&installing);
    EXPECT_FALSE(e.dropItems(waves, at));
    EXPECT_FALSE(e.import.waveLoaded);
    // The receiver is local to this test, so the manager must not keep it.
    rig.vm.setGlobalDropReceiver(nullptr);
    // Nor while the "Presets" library scans.
    int list = 0, folder = 0;
    rig.vi.setPresetListFactory(
        [&list](AM_View_Interface&, const AM_View_Interface::PresetListRequest&)
        {
            // The pointer is just the address of an int, used as a mark. Its deleter does nothing,
            // and nothing may read through it; the access functions below ignore their argument
            // for that reason.
            return std::shared_ptr<ModulePresetList>(reinterpret_cast<ModulePresetList*>(&list),
                                                     [](ModulePresetList*) {});
        });
    ASSERT_NE(rig.vi.createModulePresetList({"Presets", "main", 0, 0, std::nullopt}), nullptr);
    bool ready = false;
    AM_View_Interface::PresetListAccess access;
    access.rootFolder = [&](ModulePresetList&) { return reinterpret_cast<PresetFolder*>(&folder); };
    // The flag is captured by reference, so setting ready to true later changes the answer without
    // a new access object.
    access.libraryReady = [&](ModulePresetList&) { return ready; };
    rig.vi.setPresetListAccess(access);
    EXPECT_FALSE(e.dropItems(waves, at));
    EXPECT_FALSE(e.import.waveLoaded);
    ready = true;
    ASSERT_TRUE(e.dropItems(waves, at));
    // The access functions and the list refer to locals of this test that are destroyed before the
    // rig, so both are removed here.
    rig.vi.setPresetListAccess({});
    rig.vi.resetModulePresetLists();
    EXPECT_TRUE(e.import.waveLoaded);
    EXPECT_FLOAT_EQ(e.import.dropPoint.x, at.x);
    EXPECT_NEAR(e.getEditCurve().valueAt(0.25f, true), 1.0f, 0.05f);
    // The edit went to the engine's curve 1.
    UnoSpline::Array sent;
    // The engine hands out the parameter as a raw block, which is copied whole into a curve for
    // comparing. The block therefore has to be at least as large as the curve type.
    std::memcpy(static_cast<void*>(&sent),
                rig.vi.getParameterValueComplex(rig.vi.position("CURVES", "Curve1"), false), sizeof sent);
    EXPECT_FALSE(sent.differsFrom(e.getEditCurve()));
    // Bezier curve text of another curve replaces it.
    UnoSpline::Array flat;
    flat.pointCount = 2;
    flat.points[0] = {0, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoInHandle, 0};
    flat.points[1] = {1, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, UnoSpline::Flag::NoOutHandle, 1};
    AM_Clipboard::Item text;
    text.setString(UNO_Curve_BaseController::copyText(flat), 24);
    AM_Clipboard::Items texts;
    texts.add(std::move(text));
    ASSERT_TRUE(e.dropItems(texts, at));
    // The dropped sine had height 0.5 at its middle, so 0.25 can only come from the flat curve in
    // the text.
    EXPECT_NEAR(e.getEditCurve().valueAt(0.5f, true), 0.25f, 1e-4f);
}

TEST(UnorderedSplineEditor, CommandsSetTheirStatesAndThePaletteShowsThem)
{
    EditorRig rig;
    rig.assign("CURVES");
    Editor& e = *rig.editor;
    // "Keep Order" is the point tool's mode 0; the others follow the table.
    for (auto [value, mode] : {std::pair{0, 2}, {1, 1}, {2, 0}, {3, 3}})
    {
        // The menu value is not the tool's mode: 0 and 2 trade places, while 1 and 3 stay the
        // same.
        e.itemChosen(Editor::kSqueezeTrimStop, value);
        EXPECT_EQ(e.getEditController().sharedTools->pointTool.moveMode, mode) << value;
    }
    e.itemChosen(Editor::kListen, 1);
    // The switch works in both directions: the command writes the engine's parameter, and a value
    // that arrives on the port, as below, changes the editor's state.
    EXPECT_FLOAT_EQ(rig.vi.get("CURVES", "PreOn"), 1.0f);
    EXPECT_TRUE(e.isListening());
    const float off = 0.0f;
    e.setParameterValue(Editor::kPortListenSwitch, &off);
    EXPECT_FALSE(e.isListening());
    // The harmonic grid in Morph changes the grid of the edit and shapes controllers only.
    e.itemChosen(Editor::kMorph, 1);
    // Noted before the command, so that the checks can tell which controllers got another grid
    // object.
    Abstract_UNO_Grid* morphGrid = e.getMorphController().grid;
    e.itemChosen(ToolCode::HarmonicGrid, 1);
    EXPECT_NE(e.getEditController().grid, morphGrid);
    // The edit and shapes controllers share one grid object, not two equal ones.
    EXPECT_EQ(e.getShapesController().grid, e.getEditController().grid);
    EXPECT_EQ(e.getMorphController().grid, morphGrid);
    // 'h' and 'm' need a palette.
    EXPECT_FALSE(e.handleKeyEvent('h', 0));
    // The palette's states: Morph is not available on the last curve index.
    e.itemChosen(Editor::kEdit, 1);
    // Item states are worked out in this call, so each change has to be followed by it before an
    // item is read.
    e.updateItems();
    EXPECT_TRUE(e.findItem(Editor::kMorph)->enabled);
    EXPECT_TRUE(e.findItem(Editor::kListen)->shown);
    EXPECT_FALSE(e.findItem(Editor::kImportTolerance)->shown) << "the import panel is closed";
    e.itemChosen(Editor::kImportToggle, 1);
    e.updateItems();
    EXPECT_TRUE(e.findItem(Editor::kImportTolerance)->shown);
    EXPECT_FALSE(e.findItem(Editor::kImportMaxNumFrames)->shown) << "only after a long file";
    e.selectCurve(3, true);
    e.updateItems();
    // Index 3 is the last of the four curves, so there is nothing to morph to and no next curve,
    // only a previous one.
    EXPECT_FALSE(e.findItem(Editor::kMorph)->enabled);
    EXPECT_FALSE(e.findItem(Editor::kNextCurve)->enabled);
    EXPECT_TRUE(e.findItem(Editor::kPreviousCurve)->enabled);
    // Both numbers have to be changed together with the tables when an item or a cursor is added
    // or removed.
    EXPECT_EQ(e.getItems().size(), 112u);
    EXPECT_EQ(Editor::getCursorNames().size(), 26u);
}

TEST(UnorderedSplineEditor, ChangedGuidesAreSentWithNewIcons)
{
    EditorRig rig;
    Editor& e = *rig.editor;
    // Guide 1's icon is drawn in the editor's colour of its slot (16).
    AM_Colour guideColour(&rig.vm, "guide one", 0x20A0F0FFu);
    e.setColour(&guideColour, 16);
    rig.assign("CURVES");
    e.refreshIconsNow();
    // The pointer is kept to check later that the icon object stays the same when its drawing
    // changes.
    const AM_Graphic* first = e.findItem(ToolCode::Guide1)->icon;
    ASSERT_NE(first, nullptr);
    const auto* svg = dynamic_cast<const AM_View_SVG*>(first);
    ASSERT_NE(svg, nullptr);
    ASSERT_FALSE(svg->getLayers().empty());
    // The colour value ends with the alpha byte, which the shift drops: 0x20A0F0FF becomes
    // 0x20A0F0.
    for (const SvgLayer& layer : svg->getLayers())
        EXPECT_EQ(layer.baseStroke->getRGBA32() >> 8, 0x20A0F0u) << layer.name;
    const std::int32_t sent = rig.vi.sent;
    e.refreshIconsNow();
    EXPECT_EQ(rig.vi.sent, sent) << "an unchanged guide is not sent again";
    // The guide is changed directly and nobody tells the editor, so the refresh has to find the
    // change itself. It sends that one guide and not all three.
    e.getGuide(0).points[1].y = 0.9f;
    e.refreshIconsNow();
    EXPECT_EQ(rig.vi.sent, sent + 1);
    EXPECT_EQ(e.findItem(ToolCode::Guide1)->icon, first) << "the icon re-reads its text";
    UnoSpline::Array engine;
    std::memcpy(static_cast<void*>(&engine),
                rig.vi.getParameterValueComplex(rig.vi.position("CURVES", "Guide1"), false), sizeof engine);
    EXPECT_FLOAT_EQ(engine.points[1].y, 0.9f);
    e.setColour(nullptr, 16); // the colour goes before the editor
}

TEST(UnorderedSplineEditorDescriptor, AnotherOwnerResetsTheGridAndEnvelopeModulesGetEnvelopes)
{
    EditorRig rig;
    Editor& e = *rig.editor;
    rig.assign("CURVES");
    e.updateItems();
    EXPECT_EQ(e.findItem(ToolCode::GX)->value, 8) << "the descriptor's division count";
    // The user's choice replaces the 8 that the descriptor gave.
    e.itemChosen(ToolCode::GX, 12);
    // The same owner again keeps the user's choice.
    const void* block = rig.vi.getParameterValueComplex(rig.vi.position("CURVES", "CurveMD"), false);
    // The block is delivered a second time. It has the same owner, so the grid must stay at 12 and
    // not go back to 8.
    e.setParameterValue(Editor::kPortDescriptor, block);
    e.updateItems();
    EXPECT_EQ(e.findItem(ToolCode::GX)->value, 12);
    // The envelope module: received waveforms are marked as envelopes when sent.
    TestLogCapture log;
    rig.assign("ENVC");
    EXPECT_EQ(e.getDescriptor().curveKind, 1);
    EXPECT_EQ(rig.bound(3), rig.vi.position("ENVC", "Env1"));
    e.sendCurves();
    // The editor's own curve is marked as well, not just the copy that is sent.
    EXPECT_TRUE(e.getEditCurve().isEnvelope());
    // Other curves may be converted and logged in the same way, so the count is a lower bound.
    EXPECT_GE(log.countContaining("editCurve is waveform but should be envelope"), 1);
    UnoSpline::Array sent;
    std::memcpy(static_cast<void*>(&sent),
                rig.vi.getParameterValueComplex(rig.vi.position("ENVC", "Env1"), false), sizeof sent);
    EXPECT_TRUE(sent.isEnvelope());
    e.updateItems();
    EXPECT_FALSE(e.findItem(ToolCode::HarmonicGrid)->shown) << "no harmonic grid for envelopes";
}
