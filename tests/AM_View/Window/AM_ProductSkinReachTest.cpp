// The product skin over the real engine in the product's editor under Xvfb, walked as a
// musician walks it: every parameter of the sound modules that a player sets is connected
// to a control that shows in the opening view or after at most two clicks with the real
// pointer on the skin's page switches (a button that opens a pane, a tab of a tab bar).
// The opening view is the sound panel's first page, its tabs the editor's pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/graphics/AM_Win_Context.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/Window/ProductSkinEditorRig.h"
#include "tests/AM_View/EngineInterfaceRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/GoldenScales.h"
#include "tests/support/LocaleFolder.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{

XvfbServer& reachXvfb()
{
    // Large enough for the editor at twice its size.
    static XvfbServer s("-screen 0 2560x1600x24");
    return s;
}

// The modules that make the sound; the others (the core, MIDI, the layer memories) belong
// to the host and the editor.
const char* const kSoundModules[] = {"VCO", "VCF",   "Ring", "Mix", "ENV1", "ENV2", "LFO1", "LFO2",
                                     "VCC", "VKnob", "NSE",  "VCA", "MM1",  "MM2",  "MM3",  "MM4",
                                     "MM5", "MM6",   "MM7",  "MM8", "Chrs", "Dly",  "Rev"};

// What a player never sets on the panel. Besides these, every reading of the engine (a
// parameter of meter kind: the envelope stage lights, the LFO outputs, the wheel meters) is
// left out.
struct LeftOut
{
    const char* module;
    const char* parameter;
    const char* why;
};
const LeftOut kLeftOut[] = {
    {"VCC", "RNote", "the on-screen keyboard's note, written by the keyboard"},
    {"VCC", "RVel", "the on-screen keyboard's velocity, written by the keyboard"},
    {"VCC", "KeyP", "the held keys, written by the engine"},
    {"VCC", "rMW", "the mod wheel, written by MIDI"},
    {"VCC", "rPW", "the pitch wheel, written by MIDI"},
    {"VCC", "QtzKeys", "the scale quantiser's key bits, written by the tuning"},
    {"VCC", "MTunN", "the tuning's name, written by the header's tuning selector"},
    {"VCC", "MTunT", "the tuning table, written by the header's tuning selector"},
    {"VCC", "Drft", "no range: a place kept in stored patches"},
    {"VCA", "AttS", "no range: a place kept in stored patches"},
    {"ENV1", "Label", "the envelope's name, a text the editor keeps"},
    {"ENV2", "Label", "the envelope's name, a text the editor keeps"},
    {"NSE", "KVsc", "the key and velocity zones, a data block"},
    {"VCO", "waveI1", "oscillator 1's waveform index, derived by the engine from its wave"},
    {"VCO", "waveI2", "oscillator 2's waveform index, derived by the engine from its wave"},
    {"VCO", "ph1Sin", "a phase constant of the oscillator model"},
    {"VCO", "ph1Tri", "a phase constant of the oscillator model"},
    {"VCO", "ph1Rmp", "a phase constant of the oscillator model"},
    {"VCO", "ph1Sqr", "a phase constant of the oscillator model"},
    {"VCO", "ph2Sin", "a phase constant of the oscillator model"},
    {"VCO", "ph2Tri", "a phase constant of the oscillator model"},
    {"VCO", "ph2Rmp", "a phase constant of the oscillator model"},
    {"VCO", "ph2Sqr", "a phase constant of the oscillator model"},
    {"VCF", "kScale", "a calibration of the filter model"},
    {"VCF", "kBlend", "a calibration of the filter model"},
    {"VCF", "kDC", "a calibration of the filter model"},
    {"VCF", "SigAtt", "a calibration of the filter model"},
    {"VCF", "SigTilt", "a calibration of the filter model"},
    {"VCF", "tanSc", "a calibration of the filter model"},
    {"VCF", "sinSc", "a calibration of the filter model"},
    {"VCF", "dmpBi", "a calibration of the filter model"},
};

bool leftOut(const std::string& module, const std::string& parameter)
{
    for (const LeftOut& l : kLeftOut)
        if (module == l.module && parameter == l.parameter) return true;
    return false;
}

// The name of a short-name area, without the aliases that follow its terminator.
std::string firstName(const char* area)
{
    return std::string(area);
}

class ProductSkinReach : public ProductSkinEditorRig
{
protected:
    XvfbServer& xvfb() override { return reachXvfb(); }
    static bool inside(const AM_Rect& outer, const vec2& p)
    {
        return p.x >= outer.x && p.y >= outer.y && p.x < outer.x + outer.width &&
               p.y < outer.y + outer.height;
    }

    // Every control shown: visible with all its parents, its middle within each of them
    // (a control a scroll view holds out of sight does not show).
    void collectShown(AM_ViewControl* c, std::vector<const AM_Rect*>& frames,
                      std::vector<AM_ViewControl*>& out)
    {
        if (!c || !c->isVisible(true)) return;
        const vec2 centre = middle(c->getBounds());
        for (const AM_Rect* f : frames)
            if (!inside(*f, centre)) return;
        out.push_back(c);
        frames.push_back(&c->getBounds());
        for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
            collectShown(child, frames, out);
        frames.pop_back();
    }
    std::vector<AM_ViewControl*> shown()
    {
        std::vector<AM_ViewControl*> out;
        std::vector<const AM_Rect*> frames;
        AM_ViewControl* root = editor->viewMan().getRootControl();
        for (AM_ViewControl* c = root->firstChildControl(); c; c = c->nextControl())
            collectShown(c, frames, out);
        return out;
    }
    // The parameters the controls shown connect, with the clicks it took to show them.
    void noteReached(std::int32_t clicks)
    {
        for (AM_ViewControl* c : shown())
            for (std::int32_t p = 0; p < c->getNumPorts(); ++p)
                if (const AM_ParamInfo* info = c->getParamInfo(p))
                {
                    auto [it, added] = reached.emplace(info->ParamID, clicks);
                    if (!added && it->second > clicks) it->second = clicks;
                }
    }
    // The tab bars shown, by name, with their tabs' middles.
    std::map<std::string, std::vector<vec2>> shownTabs()
    {
        std::map<std::string, std::vector<vec2>> tabs;
        for (AM_ViewControl* c : shown())
            if (auto* bar = dynamic_cast<AM_View_LayerSelector*>(c))
            {
                std::vector<vec2>& at = tabs[c->getName()];
                for (const AM_Rect& r : bar->getTabRects())
                    at.push_back(middle(r));
            }
        return tabs;
    }
    // Each tab of the bars shown clicked in turn, one click further than the view it is on.
    void clickEveryTab(const std::map<std::string, std::vector<vec2>>& tabs, std::int32_t clicks)
    {
        for (const auto& [name, middles] : tabs)
            for (const vec2& at : middles)
            {
                click(at);
                noteReached(clicks);
            }
    }

    // The walk: the opening view, every tab of it; then each pane switch of the opening
    // view (a button that opens a client pane) clicked in a fresh editor, and each tab of
    // the bars that it shows.
    void walk()
    {
        ASSERT_NO_FATAL_FAILURE(openEditor());
        noteReached(0);
        const std::map<std::string, std::vector<vec2>> openingTabs = shownTabs();
        std::vector<std::string> switches;
        for (AM_ViewControl* c : shown())
            if (auto* button = dynamic_cast<AM_View_Button*>(c); button && button->getClientPane())
                switches.push_back(c->getName());
        clickEveryTab(openingTabs, 1);
        for (const std::string& name : switches)
        {
            ASSERT_NO_FATAL_FAILURE(openEditor());
            AM_ViewControl* button = dynamic_cast<AM_ViewControl*>(
                findGuiObjectByName(editor->viewMan().getRootControl(), name.c_str()));
            ASSERT_NE(button, nullptr) << name;
            click(middle(button->getBounds()));
            noteReached(1);
            std::map<std::string, std::vector<vec2>> tabs = shownTabs();
            for (const auto& [bar, unused] : openingTabs)
                tabs.erase(bar);
            clickEveryTab(tabs, 2);
        }
    }

    std::map<std::int32_t, std::int32_t> reached; // parameter id -> clicks
};
} // namespace

TEST_F(ProductSkinReach, EverySoundParameterAPlayerSetsIsWithinTwoClicks)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(walk());

    const std::set<std::string> sound(std::begin(kSoundModules), std::end(kSoundModules));
    std::vector<std::string> unreached;
    std::set<std::string> leftOutSeen;
    std::int32_t expected = 0;
    std::int32_t furthest = 0;
    for (std::int32_t i = 0; i < viewInterface.getNumParams(false); ++i)
    {
        const AM_ParamInfo* info = viewInterface.getParamInfo(i, false);
        ASSERT_NE(info, nullptr) << i;
        const AM_ModuleTableEntry* module = viewInterface.getModuleInfo(info->ownerIndex);
        ASSERT_NE(module, nullptr) << info->shortName;
        const std::string moduleName = firstName(module->shortName);
        const std::string name = firstName(info->shortName);
        if (!sound.count(moduleName)) continue;
        if (info->kindLow() == kParamKind_Meter) continue; // the engine's readings
        if (leftOut(moduleName, name))
        {
            leftOutSeen.insert(moduleName + " " + name);
            continue;
        }
        ++expected;
        const auto it = reached.find(info->ParamID);
        if (it == reached.end() || it->second > 2)
            unreached.push_back(moduleName + " " + name);
        else
            furthest = std::max(furthest, it->second);
    }
    EXPECT_EQ(unreached, std::vector<std::string>{})
        << unreached.size() << " of " << expected << " parameters a player sets are out of reach";
    // The pages are the opening view's own: no button stands between a player and a page.
    EXPECT_LE(furthest, 1) << "a page's tab is the only click to any setting";
    std::printf("reach: %d parameters a player sets, %d reached, %zu left out\n", expected,
                expected - static_cast<std::int32_t>(unreached.size()), leftOutSeen.size());
    EXPECT_EQ(leftOutSeen.size(), std::size(kLeftOut)) << "each parameter left out is one the engine has";
}

// Each page of the sound panel as a player sees it, at scales 1 and 2: the editor opens on
// the first, and the tabs turn them.
TEST_F(ProductSkinReach, EachPageOfTheSoundPanelDrawsAtBothScales)
{
    VeraFontOnlyScope vera;
    GoldenPng::forEachScale(
        [&](std::int32_t scale)
        {
            options.dpiScale = static_cast<float>(scale);
            ASSERT_NO_FATAL_FAILURE(openEditor());
            const auto frame = [&]
            {
                const std::int32_t painted = editor->window().getPaintCount();
                editor->viewMan().invalidateAll();
                tickUntil([&] { return editor->window().getPaintCount() != painted; });
                editor->connection().sync();
                AM_Win_Context* context = editor->viewMan().getWinContext();
                return GoldenPng::fromBuffer(context->getPixels(), context->getPixelWidth(),
                                             context->getPixelHeight(), context->getStride());
            };
            auto* tabs = dynamic_cast<AM_View_LayerSelector*>(
                findGuiObjectByName(editor->viewMan().getRootControl(), "Sound Page Tabs"));
            ASSERT_TRUE(tabs && tabs->isVisible(true)) << "the editor opens on the panel";
            ASSERT_GE(tabs->tabCount(), 7);
            EXPECT_EQ(tabs->currentTab(), 0) << "on its first page";
            const std::vector<AM_Rect> rects = tabs->getTabRects();
            for (std::size_t t = 0; t < rects.size(); ++t)
            {
                click(middle(rects[t]));
                EXPECT_EQ(tabs->currentTab(), static_cast<std::int32_t>(t));
                EXPECT_TRUE(GoldenPng::matches(
                    GoldenPng::ScaleNames("sound_panel_page" + std::to_string(t + 1)).at(scale), frame(), 3));
            }
        });
}

// Each page of the sound panel reads as one designed page: its sections lie inside it and
// apart, the lowest reaches down to the page's bottom (no empty band above the footer), and
// within each section no two of its parts overlap and every setting stands under a name
// whose span covers its middle. A knob's value text is its readout, named by the knob's.
TEST_F(ProductSkinReach, EachPageOfTheSoundPanelFillsItsHeightWithNamedControlsApart)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openEditor());
    AM_ViewControl* root = editor->viewMan().getRootControl();
    auto* tabs = dynamic_cast<AM_View_LayerSelector*>(findGuiObjectByName(root, "Sound Page Tabs"));
    auto* pages = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, "Sound Pages"));
    ASSERT_TRUE(tabs && pages);
    const AM_Rect page = pages->getBounds();
    // What the page may leave below its lowest section: less than a row of names.
    constexpr float kBottomBand = 16.0f;
    const auto overlap = [](const AM_Rect& a, const AM_Rect& b)
    { return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height; };
    const auto shownChildren = [](AM_ViewControl* c)
    {
        std::vector<AM_ViewControl*> out;
        for (AM_ViewControl* child = c->firstChildControl(); child; child = child->nextControl())
            if (child->isVisible(true)) out.push_back(child);
        return out;
    };
    const std::vector<AM_Rect> rects = tabs->getTabRects();
    for (std::size_t t = 0; t < rects.size(); ++t)
    {
        click(middle(rects[t]));
        ASSERT_EQ(tabs->currentTab(), static_cast<std::int32_t>(t));
        SCOPED_TRACE(tabs->tabLabel(static_cast<std::int32_t>(t)));
        const std::vector<AM_ViewControl*> sections = shownChildren(pages);
        ASSERT_FALSE(sections.empty());
        float lowest = page.y;
        for (std::size_t i = 0; i < sections.size(); ++i)
        {
            const AM_Rect& a = sections[i]->getBounds();
            EXPECT_TRUE(a.x >= page.x && a.y >= page.y && a.x + a.width <= page.x + page.width &&
                        a.y + a.height <= page.y + page.height)
                << sections[i]->getName() << " leaves the page";
            lowest = std::max(lowest, a.y + a.height);
            for (std::size_t j = i + 1; j < sections.size(); ++j)
                EXPECT_FALSE(overlap(a, sections[j]->getBounds()))
                    << sections[i]->getName() << " and " << sections[j]->getName() << " overlap";
            const std::vector<AM_ViewControl*> parts = shownChildren(sections[i]);
            // A section's heading spans its width, written from the left: what shares its
            // strip (a hint, tabs) stands clear of its words, at most 8 pixels a letter.
            const auto extent = [&](AM_ViewControl* c)
            {
                AM_Rect r = c->getBounds();
                auto* label = dynamic_cast<AM_View_Label*>(c);
                if (label && label->getText() && r.y < a.y + 12.0f)
                    r.width = std::min(r.width, 8.0f * static_cast<float>(std::strlen(label->getText())));
                return r;
            };
            for (std::size_t m = 0; m < parts.size(); ++m)
            {
                for (std::size_t n = m + 1; n < parts.size(); ++n)
                    EXPECT_FALSE(overlap(extent(parts[m]), extent(parts[n])))
                        << parts[m]->getName() << " and " << parts[n]->getName() << " overlap";
                AM_ViewControl* setting = parts[m];
                if (dynamic_cast<AM_View_Label*>(setting) || dynamic_cast<AM_View_ValueDisplay*>(setting) ||
                    !setting->getParamInfo(0))
                    continue;
                const AM_Rect& b = setting->getBounds();
                const float centre = b.x + b.width / 2;
                bool named = false;
                for (AM_ViewControl* other : parts)
                    if (auto* label = dynamic_cast<AM_View_Label*>(other);
                        label && label->getText() && *label->getText())
                    {
                        const AM_Rect& l = label->getBounds();
                        named = named || (l.y + l.height <= b.y && l.x <= centre && centre <= l.x + l.width);
                    }
                EXPECT_TRUE(named) << setting->getName() << " stands under no name";
            }
        }
        EXPECT_GE(lowest, page.y + page.height - kBottomBand)
            << "the page leaves a band empty above the footer";
    }
}
