// The product skin's value displays, author input, effect section headers and preferences
// page in a real editor window under Xvfb, over a plug-in interface that holds the cutoff,
// the CPU meter and the preset's author.
#include "AM_View/Window/AM_Editor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_TextFieldWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/TableInterfaceRig.h"
#include "tests/AM_View/Window/EditorWindowRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& textControlsXvfb()
{
    static XvfbServer s;
    return s;
}

// The plug-in behind the editor: "VCF" with "Cutoff", "PCore" with the "CPU" meter and the
// author's text "MetaA". Display texts are the value with one decimal and " Hz".
class TextControlsPlugin : public TableInterface
{
public:
    TextControlsPlugin()
    {
        addModule("VCF");
        cutoff = addParameter("Cutoff", kParamKind_Float, 30.0f, 150.0f, 0);
        addModule("PCore");
        cpu = addParameter("CPU", kParamKind_Meter, 0.0f, 100.0f, 0);
        author = addParameter("MetaA", static_cast<std::int32_t>(kParamKind_Text), 0.0f, 128.0f, 0);
        finishTable();
        values[static_cast<std::size_t>(cutoff)] = 90.0f;
        values[static_cast<std::size_t>(cpu)] = 12.5f;
    }
    void* getParameterValueComplex(std::int32_t p, bool) override
    {
        return p == author ? static_cast<void*>(authorText) : nullptr;
    }
    std::int32_t view_setParameter(std::int32_t p, const void* value) override
    {
        if (p == author && value)
        {
            std::memset(authorText, 0, sizeof authorText);
            std::strncpy(authorText, static_cast<const char*>(value), sizeof authorText - 1);
            return 0;
        }
        return TableInterface::view_setParameter(p, value);
    }
    ValueString& getParameterDisplay(ValueString& out, std::int32_t position, std::int32_t format) override
    {
        if (position != cutoff) return TableInterface::getParameterDisplay(out, position, format);
        char text[32];
        std::snprintf(text, sizeof text, "%.1f",
                      static_cast<double>(values[static_cast<std::size_t>(cutoff)]));
        out = ValueString(text, "Hz", AM_ValueToString::kTemplate);
        return out;
    }
    std::int32_t cutoff = 0;
    std::int32_t cpu = 0;
    std::int32_t author = 0;
    char authorText[129] = {};
};

AM_ProcessDescription textControlsProduct()
{
    return productProcessDescription();
}

class TextControlsEditor : public EditorWindowRig
{
protected:
    XvfbServer& xvfb() override { return textControlsXvfb(); }
    void SetUp() override
    {
        EditorWindowRig::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        copyResources({"Images", "Scripts"});
        // The value displays and effect headers of the product's earlier main view, kept as a
        // fixture of the control kinds it shows.
        useFixtureSkin("MainViewFixtureSkin.txt");
        installVera();
        installProductLocale(data.path);
        std::string error;
        editor = AM_Editor::open(&plugin, textControlsProduct(), parent, options, error);
        ASSERT_TRUE(editor) << error;
        tickUntil([this] { return editor->window().getPaintCount() > 0; });
    }
    template <class T>
    T* find(const char* name)
    {
        return dynamic_cast<T*>(findGuiObjectByName(editor->viewMan().getRootControl(), name));
    }
    // The rectangle of the last full frame the window showed.
    GoldenPng::Image frameOf(const AM_Rect& r)
    {
        const std::int32_t painted = editor->window().getPaintCount();
        editor->viewMan().invalidateAll();
        tickUntil([&] { return editor->window().getPaintCount() != painted; });
        editor->connection().sync();
        AM_Win_Context* context = editor->viewMan().getWinContext();
        if (!context) return {};
        const std::int32_t stride = context->getStride();
        const std::uint32_t* pixels = context->getPixels();
        return GoldenPng::fromBuffer(
            pixels + static_cast<std::ptrdiff_t>(r.y) * stride + static_cast<std::ptrdiff_t>(r.x),
            static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height), stride);
    }
    void clickAt(float x, float y, const std::function<bool()>& done)
    {
        AM_X11Window& window = editor->window().window();
        window.sendButton(true, 1, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0);
        window.sendButton(false, 1, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0);
        tickUntil(done);
    }

    VeraFontOnlyScope vera;
    TextControlsPlugin plugin;
};
} // namespace

// The cutoff shows the plug-in's text and the CPU load its number; a change of the cutoff
// shows in the next tick, and both match their golden.
TEST_F(TextControlsEditor, ValueDisplaysShowTheTextsAndFollowAChangeInATick)
{
    auto* cutoff = find<AM_View_ValueDisplay>("Cutoff Value");
    auto* cpu = find<AM_View_ValueDisplay>("CPU Value");
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cutoff->valueText(), "90.0 Hz");
    EXPECT_EQ(cpu->valueText(), "12.5");
    plugin.values[static_cast<std::size_t>(plugin.cutoff)] = 120.0f;
    const std::int32_t before = cutoff->getRedrawCount();
    editor->tick();
    EXPECT_GT(cutoff->getRedrawCount(), before);
    EXPECT_EQ(cutoff->valueText(), "120.0 Hz");
    EXPECT_EQ(cutoff->getLastValue(), 120.0f);
    // Unchanged values redraw nothing.
    const std::int32_t settled = cutoff->getRedrawCount();
    const std::int32_t cpuSettled = cpu->getRedrawCount();
    editor->tick();
    editor->tick();
    EXPECT_EQ(cutoff->getRedrawCount(), settled);
    EXPECT_EQ(cpu->getRedrawCount(), cpuSettled);
    const AM_Rect c = cutoff->getBounds();
    EXPECT_TRUE(GoldenPng::matches("text_controls_cutoff_value", frameOf({c.x, c.y, c.width, c.height}), 8));
    const AM_Rect p = cpu->getBounds();
    EXPECT_TRUE(GoldenPng::matches("text_controls_cpu_value", frameOf({p.x, p.y, p.width, p.height}), 8));
}

// A click opens the in-place field over the author's input; the typed text and Return go
// to "MetaA", and a name longer than the field is drawn cut at the left.
TEST_F(TextControlsEditor, TheAuthorInputEditsMetaAInPlace)
{
    auto* input = find<AM_View_TextInput>("Author Input");
    ASSERT_NE(input, nullptr);
    const AM_Rect b = input->getBounds();
    clickAt(b.x + b.width / 2, b.y + b.height / 2, [&] { return editor->openTextField() != nullptr; });
    AM_TextFieldWindow* field = editor->openTextField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(input->isEditing());
    const std::string typed = "Wolfgang Amadeus Mozart of Salzburg";
    for (const char ch : typed + "\r")
    {
        // Capitals are their letter's key with Shift held.
        const bool upper = ch >= 'A' && ch <= 'Z';
        const char key = upper ? static_cast<char>(ch - 'A' + 'a') : ch;
        const std::uint32_t keysym = key == '\r'  ? XKB_KEY_Return
                                     : key == ' ' ? XKB_KEY_space
                                                  : static_cast<std::uint32_t>(key);
        const std::uint8_t code = field->window().keycodeOf(keysym);
        ASSERT_NE(code, 0) << ch;
        field->window().sendKey(true, code, upper ? 1 : 0);
        field->window().sendKey(false, code, upper ? 1 : 0);
    }
    tickUntil([&] { return editor->openTextField() == nullptr; });
    EXPECT_FALSE(input->isEditing());
    EXPECT_STREQ(plugin.authorText, typed.c_str());
    EXPECT_EQ(input->getText(), typed);
    frameOf(b);
    EXPECT_EQ(input->getShownText().rfind("...", 0), 0u) << input->getShownText();
    EXPECT_EQ(input->getShownText().substr(input->getShownText().size() - 8), "Salzburg");
}

// A click in the chorus header's triangle folds its section: the delay's header moves up
// by the body it no longer has below the chorus strip.
TEST_F(TextControlsEditor, AHeaderFoldsItsEffectSectionAndTheStackFollows)
{
    auto* chorus = find<AM_View_Header>("Chrs Header");
    auto* delay = find<AM_View_Header>("Dly Header");
    ASSERT_NE(chorus, nullptr);
    ASSERT_NE(delay, nullptr);
    frameOf({0, 0, 1, 1});
    EXPECT_EQ(chorus->getBounds().height, 40.0f);
    const float delayTop = delay->getBounds().y;
    const AM_Rect b = chorus->getBounds();
    clickAt(b.x + 4, b.y + 4, [&] { return chorus->isCollapsed(); });
    ASSERT_TRUE(chorus->isCollapsed());
    frameOf({0, 0, 1, 1});
    EXPECT_EQ(chorus->getBounds().height, 16.0f);
    EXPECT_EQ(delay->getBounds().y, delayTop - 24.0f);
}

// The page opens hidden; shown through its pane it lists the editor's preferences and hides
// an open preset browser, which shows again when the page closes.
TEST_F(TextControlsEditor, ThePreferencesPageOpensByItsPaneAndHidesTheBrowser)
{
    auto* pane = find<AM_ViewControl>("Preferences Pane");
    auto* page = find<AM_View_PreferencesMenu>("Preferences List");
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isVisible(false));
    // The product skin's preset browser overlay.
    auto* browser = find<AM_ViewControl>("PresetBrowserOVL");
    ASSERT_NE(browser, nullptr);
    browser->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    pane->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    EXPECT_TRUE(page->isVisible(false));
    EXPECT_FALSE(browser->isVisible(false));
    std::vector<std::string> names;
    for (const auto& g : page->getGroups())
        names.push_back(g->name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Editor"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Audio and MIDI"), names.end());
    pane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    EXPECT_TRUE(browser->isVisible(false));
}
