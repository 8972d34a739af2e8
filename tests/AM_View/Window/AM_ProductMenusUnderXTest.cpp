// Every popup menu of the product skin opened as a user opens it, in the product's editor
// under Xvfb, with the software and the native renderer at scales 1 and 2: a right click on
// every control shown (the main view, the preset browser overlay, the preferences page), a
// left click on every value display and every value box of the preferences page, and the
// help button. Each menu shows in our popup window at the editor's scale, and nothing is
// printed on the console meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/objects/AM_DialogTemplate.h"
#include "AM_View/objects/AM_PopupMenuPages.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_PopupMenuWindow.h"
#include "AM_View/Window/AM_RendererChoice.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/EngineInterfaceRig.h"
#include "tests/AM_View/Window/EditorWindowRig.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{
namespace fs = std::filesystem;

// Large enough for the editor at twice its size.
XvfbServer& productMenusXvfb()
{
    static XvfbServer s("-screen 0 3840x2160x24");
    return s;
}

// One menu as the popup window showed it.
struct ShownMenu
{
    std::vector<std::string> labels;    // of its main page
    std::int32_t width = 0, height = 0; // of its window, in pixels
    std::int32_t unscaledHeight = 0;    // of its main page
    std::int32_t screenHeight = 0;      // a taller page scrolls in a window this tall
    float scale = 0.0f;                 // the popup's
    bool iconsAtScale = true;           // every icon drawn at its size on the screen
};

class ProductMenusUnderX : public EditorWindowRig
{
protected:
    ProductMenusUnderX()
    {
        windowWidth = 2400;
        windowHeight = 1580;
    }
    XvfbServer& xvfb() override { return productMenusXvfb(); }
    // The renderer the preferences choose.
    void SetUp() override
    {
        EditorWindowRig::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        options.forceSoftware = false;
        installProductSkin(data.path, kTestVeraFolder);
    }
    // A press and release of the button at a point of the skin, the window's pixels being
    // the skin's times the scale.
    void click(std::int32_t button, const vec2& at, std::uint32_t modifiers = 0)
    {
        AM_X11Window& w = editor->window().window();
        const auto x = static_cast<std::int32_t>(at.x * scale);
        const auto y = static_cast<std::int32_t>(at.y * scale);
        w.sendButton(true, button, x, y, modifiers);
        w.sendButton(false, button, x, y, modifiers | (button == 3 ? 0x400u : 0x100u));
        settle();
    }
    // The button clicked until the pane it opens shows (or hides, when not `shown`): the
    // right clicks before may have pressed it already.
    bool showPane(const char* button, const char* pane, bool shown = true)
    {
        AM_ViewControl* b = control(button);
        AM_ViewControl* p = control(pane);
        for (int i = 0; i < 2 && b && p && p->isVisible(true) != shown; ++i)
        {
            click(1, middle(b->getBounds()));
            tickUntil([&] { return p->isVisible(true) == shown; });
        }
        return p && p->isVisible(true) == shown;
    }
    // A right click on every control shown below `top`, deepest first.
    void rightClickEveryShownControl(AM_ViewControl* top)
    {
        std::vector<AM_ViewControl*> shown;
        const std::function<void(AM_ViewControl*)> collect = [&](AM_ViewControl* c)
        {
            if (!c || !c->isVisible(true)) return;
            for (AM_Tree* t = c->getFirstChild(); t; t = t->getNext())
                collect(dynamic_cast<AM_ViewControl*>(t));
            shown.push_back(c);
        };
        collect(top);
        for (AM_ViewControl* c : shown)
            click(3, middle(c->getBounds()));
    }
    // The editor's menus shown in our popup window, then closed without a choice.
    void showMenusInPopups()
    {
        editor->viewMan().setPopupRunner(
            [this](AM_PopupMenuPages&& pages) -> std::int32_t
            {
                ShownMenu m;
                for (const AM_PopupMenuRow& row : pages.pages.at(0))
                    m.labels.push_back(row.separator ? "-" : row.label);
                m.unscaledHeight = pages.pageHeight(0);
                for (const auto& page : pages.pages)
                    for (const AM_PopupMenuRow& row : page)
                        if (!row.icon.empty())
                            m.iconsAtScale =
                                m.iconsAtScale &&
                                row.iconSize == static_cast<std::int32_t>(std::lround(16.0f * scale));
                std::string reason;
                auto popup = AM_PopupMenuWindow::open(productMenusXvfb().displayName(), std::move(pages), 20,
                                                      20, reason);
                if (!popup)
                {
                    ADD_FAILURE() << reason;
                    return 0;
                }
                popup->connection().sync();
                popup->pump();
                m.width = popup->width();
                m.height = popup->height();
                m.screenHeight = popup->connection().screenHeight();
                m.scale = popup->getScale();
                menus.push_back(std::move(m));
                return 0;
            });
    }
    // The menus shown since `first` that are not at the editor's scale (their first rows).
    std::vector<std::string> notAtScale(std::size_t first) const
    {
        std::vector<std::string> wrong;
        for (std::size_t i = first; i < menus.size(); ++i)
        {
            const ShownMenu& m = menus[i];
            const bool right =
                m.scale == scale &&
                m.height == std::min(m.screenHeight, static_cast<std::int32_t>(
                                                         std::ceil(m.unscaledHeight * scale - 0.001f))) &&
                m.width >= static_cast<std::int32_t>(AM_PopupMenuWindow::kMinimumWidth * scale) &&
                m.iconsAtScale;
            if (!right) wrong.push_back(m.labels.empty() ? "" : m.labels.front());
        }
        return wrong;
    }

    // The product's editor over the host window, painted, its images loaded.
    void openProductEditor(AM_View_Interface& viewInterface)
    {
        std::string error;
        editor = AM_Editor::open(&viewInterface, productProcessDescription(), parent, options, error);
        ASSERT_TRUE(editor) << error;
        tickUntil([&] { return editor->window().getPaintCount() > 0 && !editor->imageLoader().isRunning(); });
    }
    // The product's editor over the host window, every menu of it opened in turn.
    void openAndShowEveryMenu(AM_View_Interface& viewInterface)
    {
        ASSERT_NO_FATAL_FAILURE(openProductEditor(viewInterface));
        ASSERT_EQ(editor->viewMan().getGuiScale(), scale);
        showMenusInPopups();
        // Every click is a click of its own, however close to the one before.
        editor->viewMan().setDoubleClickTime(-1);
        // A right click on a button presses it: a box it opens is cancelled.
        editor->dialogs()->setOpened([](AM_DialogWindow& d)
                                     { d.command(AM_DialogTemplate::kCancelIdentifier); });

        rightClickEveryShownControl(editor->viewMan().getRootControl());
        std::vector<AM_ViewControl*> displays;
        editor->viewMan().getRootControl()->collectControlsOfType("ValueDisplay", displays);
        for (AM_ViewControl* c : displays)
            if (c->isVisible(true)) click(1, middle(c->getBounds()));
        if (AM_ViewControl* help = control("Help Button"))
        {
            click(1, middle(help->getBounds()));
            click(1, middle(help->getBounds()), XCB_MOD_MASK_SHIFT);
        }
        const std::size_t onTheMainView = menus.size();
        EXPECT_GE(onTheMainView, 10u) << "the main view's controls offer their menus";
        EXPECT_EQ(notAtScale(0), std::vector<std::string>{}) << "the main view's menus";

        // A right click in the header's gap lands on the learn button behind it: the learn
        // pane, over every other control, closes first.
        ASSERT_TRUE(showPane("MIDI Learn Button", "MidiLearnPane", false));
        ASSERT_TRUE(showPane("Presets Button", "PresetBrowserOVL"))
            << "the header's button opens the browser";
        AM_ViewControl* browser = control("PresetBrowserOVL");
        rightClickEveryShownControl(browser);
        EXPECT_GT(menus.size(), onTheMainView) << "the browser's panes offer their menus";
        EXPECT_EQ(notAtScale(onTheMainView), std::vector<std::string>{}) << "the browser's menus";
        ASSERT_TRUE(showPane("Presets Button", "PresetBrowserOVL", false));

        // Each value box of the preferences page opens the menu of its values.
        ASSERT_TRUE(showPane("Preferences Button", "Preferences Pane"))
            << "the footer's button opens the page";
        auto* preferences = dynamic_cast<AM_View_PreferencesMenu*>(control("Preferences List"));
        ASSERT_TRUE(preferences && preferences->isVisible(true));
        tickUntil([&] { return !preferences->getValueBoxes().empty(); });
        const std::vector<AM_View_PreferencesMenu::ValueBox> boxes = preferences->getValueBoxes();
        const AM_Rect& page = preferences->getBounds();
        std::size_t clicked = 0;
        for (const AM_View_PreferencesMenu::ValueBox& box : boxes)
        {
            const vec2 at{page.x + box.rect.x + box.rect.width / 2.0f,
                          page.y + box.rect.y + box.rect.height / 2.0f};
            if (at.y < page.y || at.y > page.y + page.height) continue;
            const std::size_t before = menus.size();
            click(1, at);
            ++clicked;
            ASSERT_EQ(menus.size(), before + 1) << box.entry->name << " opens its menu";
            EXPECT_EQ(static_cast<std::int32_t>(menus.back().labels.size()), box.entry->optionCount)
                << box.entry->name;
            if (std::string(box.entry->name) == "Windows Renderer")
            {
                EXPECT_EQ(menus.back().labels, (std::vector<std::string>{"Software", "Cairo"}))
                    << "the renderers we draw with";
            }
        }
        EXPECT_GE(clicked, 10u) << "the page shows its preferences";
        // The browser names the file manager as a user here knows it.
        bool fileManager = false;
        for (const ShownMenu& m : menus)
            for (const std::string& label : m.labels)
            {
                EXPECT_EQ(label.find("in Finder"), std::string::npos) << label;
                fileManager = fileManager || label == "Show in File Manager";
            }
        EXPECT_TRUE(fileManager) << "the browser's list offers to show a preset in the file manager";
        EXPECT_EQ(notAtScale(onTheMainView), std::vector<std::string>{}) << "the preferences' menus";
    }

    float scale = 1.0f;
    std::vector<ShownMenu> menus;
};
} // namespace

TEST_F(ProductMenusUnderX, EveryMenuOpensAtTheEditorsScaleUnderBothRenderersAndNothingIsPrinted)
{
    VeraFontOnlyScope vera;
    options.forceSoftware = false;
    for (const std::int32_t renderer : {AM_RendererChoice::kSoftware, AM_RendererChoice::kNative})
        for (const float s : {1.0f, 2.0f})
        {
            SCOPED_TRACE(std::string(renderer == AM_RendererChoice::kSoftware ? "software" : "native") +
                         " renderer at scale " + std::to_string(static_cast<int>(s)));
            scale = s;
            options.renderer = renderer;
            options.dpiScale = s;
            menus.clear();
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            {
                InstanceRecordsGuard records;
                EngagedEngine engine;
                EngineViewInterface viewInterface{engine};
                openAndShowEveryMenu(viewInterface);
                editor.reset();
            }
            const std::string printed = testing::internal::GetCapturedStdout();
            const std::string warned = testing::internal::GetCapturedStderr();
            EXPECT_EQ(printed, "") << "nothing on the host's console";
            EXPECT_EQ(warned, "") << "nothing on the host's console";
        }
}

// The preferences page shows what a user of this system reads: no key of the stored files
// where it names another system or the format's own word, and every label whole in its
// column (a longer one was cut in its middle).
TEST_F(ProductMenusUnderX, ThePreferencesPageShowsWholeLabelsAUserReads)
{
    VeraFontOnlyScope vera;
    options.forceSoftware = true;
    InstanceRecordsGuard records;
    EngagedEngine engine;
    EngineViewInterface viewInterface{engine};
    ASSERT_NO_FATAL_FAILURE(openProductEditor(viewInterface));
    ASSERT_TRUE(showPane("Preferences Button", "Preferences Pane"));
    auto* page = dynamic_cast<AM_View_PreferencesMenu*>(control("Preferences List"));
    ASSERT_NE(page, nullptr);
    AM_AGG_Context measure(8, 8);
    measure.setFontSize(page->getFontSize());
    std::vector<std::string> labels;
    // A stored key written as one word ("ResetMidiCtrls") is no label a user reads.
    const auto isStoredKey = [](const std::string& text)
    {
        for (std::size_t i = 1; i < text.size(); ++i)
            if (std::islower(static_cast<unsigned char>(text[i - 1])) &&
                std::isupper(static_cast<unsigned char>(text[i])))
                return true;
        return false;
    };
    for (const auto& group : page->getGroups())
    {
        EXPECT_FALSE(isStoredKey(group->name)) << group->name << " is a stored key";
        for (const AM_View_PreferencesMenu::Item& item : group->items)
        {
            const std::string label = item.label();
            labels.push_back(label);
            EXPECT_LE(measure.measureText(label.c_str()).width, page->propertyNameWidth)
                << label << " is cut";
            for (const char* internal : {"Windows", "Clap", "DirectX"})
                EXPECT_EQ(label.find(internal), std::string::npos) << label;
            EXPECT_FALSE(isStoredKey(label)) << label << " is a stored key";
            const std::string value = page->boxText(*item.entry);
            EXPECT_EQ(value.find("DirectX"), std::string::npos) << label << ": " << value;
        }
    }
    for (const char* shown : {"Renderer", "Remote Control Pages", "Save Into User Folder"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), shown), labels.end()) << shown;
    editor.reset();
}

// The favourite mark is a five-pointed star: filled at its middle and its top point, empty
// in the notch between its two upper points, where a pentagon is filled.
TEST_F(ProductMenusUnderX, TheFavouriteMarkIsAStar)
{
    options.forceSoftware = true;
    InstanceRecordsGuard records;
    EngagedEngine engine;
    EngineViewInterface viewInterface{engine};
    // The mark stands on the modulation row of the product's earlier main view, a fixture of
    // the control kinds it shows.
    std::filesystem::copy_file(
        std::filesystem::path(SARVO_TEST_DATA) / "view" / "skins" / "MainViewFixtureSkin.txt",
        data.path / "Scripts" / "SarvoPro.txt", std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(openProductEditor(viewInterface));
    AM_ViewControl* mark = control("Favourite");
    ASSERT_NE(mark, nullptr);
    const std::int32_t painted = editor->window().getPaintCount();
    editor->viewMan().invalidateAll();
    tickUntil([&] { return editor->window().getPaintCount() != painted; });
    AM_Win_Context* context = editor->viewMan().getWinContext();
    ASSERT_NE(context, nullptr);
    const AM_Rect& b = mark->getBounds();
    const auto at = [&](float x, float y)
    {
        const auto px = static_cast<std::size_t>(b.x + x), py = static_cast<std::size_t>(b.y + y);
        return context->getPixels()[py * static_cast<std::size_t>(context->getStride()) + px] & 0x00FFFFFFu;
    };
    const std::uint32_t back = at(0.5f, 13.5f);
    EXPECT_NE(at(7.0f, 7.5f), back) << "the middle";
    EXPECT_NE(at(7.0f, 2.5f), back) << "the top point";
    EXPECT_EQ(at(9.3f, 4.2f), back) << "the notch right of the top point";
    EXPECT_EQ(at(4.7f, 4.2f), back) << "the notch left of the top point";
    editor.reset();
}
