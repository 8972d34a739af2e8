/*
 * Checks how AM_GuiScale turns a user scale and a dpi factor into the scale the view runs at, and
 * how it keeps the graphics gamma. Each test builds a fake Host, whose fields decide what the
 * scale object is told and record what it asks for, then calls the scale object and reads both
 * sides. The Host is declared before the AM_GuiScale that takes it, so it is still there when the
 * scale object goes. A Host without a work area reports no safe size, and the user scale then
 * stands as asked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_GuiScale.h"
#include "support/LogCapture.h"

namespace
{
// The view manager side: a top view, a work area, a context and a host, with what was
// asked of them recorded.
struct Host : iGuiScaleHost
{
    std::optional<std::pair<float, float>> topView = std::make_pair(1000.0f, 700.0f);
    std::optional<std::pair<float, float>> workArea;
    bool pluginInterface = true;
    AM_Context context;
    bool withContext = true;
    std::vector<std::pair<std::int32_t, std::int32_t>> hostResizes;
    std::int32_t scaleMessages = 0;
    std::int32_t redraws = 0;
    std::optional<std::string> gamma;
    std::int32_t reloads = 0;
    bool hasGraphics = true;

    bool topViewSize(float& w, float& h) override
    {
        if (!topView) return false;
        w = topView->first;
        h = topView->second;
        return true;
    }
    bool hasPluginInterface() override { return pluginInterface; }
    bool safeViewSize(float& w, float& h) override
    {
        if (!workArea) return false;
        w = workArea->first;
        h = workArea->second;
        return true;
    }
    AM_Context* drawingContext() override { return withContext ? &context : nullptr; }
    // Requests are only recorded and topView keeps its size, so a later scale is again worked out
    // from 1000 x 700 and not from a window that has already grown.
    void requestHostResize(std::int32_t w, std::int32_t h) override { hostResizes.emplace_back(w, h); }
    void scaleChanged() override { ++scaleMessages; }
    void redrawAll() override { ++redraws; }
    // The pointer leads into the string held by gamma, so it is good only until the next store.
    // Null stands for nothing stored yet.
    const char* storedGraphicsGamma() override { return gamma ? gamma->c_str() : nullptr; }
    void storeGraphicsGamma(const char* text) override { gamma = text; }
    bool reloadGraphics() override
    {
        if (hasGraphics) ++reloads;
        return hasGraphics;
    }
};
} // namespace

TEST(GuiScale, UserScaleThatDoesNotFitShrinksToAFittingStepAndIsKept)
{
    Host host;
    host.workArea = std::make_pair(1600.0f, 900.0f);
    AM_GuiScale scale(host);
    TestLogCapture log;
    // At 1.5 the 1000 x 700 top view would need 1500 x 1050, too tall for the 1600 x 900 work
    // area. At 1.2 it takes 1200 x 840 and fits, while 1.3 would already need 910. The wish of 1.5
    // is kept apart from the scale applied.
    scale.setUserScale(1.5f, false);
    EXPECT_FLOAT_EQ(scale.getGuiScale(), 1.2f);
    EXPECT_FLOAT_EQ(scale.getUserScale(), 1.5f);
    EXPECT_EQ(TestLogCapture::countEqual("GUI user scale 1.50 does not fit safe view 1600x900 at dpiScale 1.00. "
                                         "Applying 1.20 instead."),
              1);
    ASSERT_EQ(host.hostResizes.size(), 1u);
    EXPECT_EQ(host.hostResizes[0], std::make_pair(1200, 840));
    EXPECT_FLOAT_EQ(host.context.getClipRect().width, 1000.0f) << "the context got the scale and the size";
    EXPECT_FLOAT_EQ(host.context.getScale(), 1.2f);
    EXPECT_EQ(host.scaleMessages, 1);
    EXPECT_EQ(host.redraws, 1);
    // Skipping the check applies what was asked.
    scale.setUserScale(1.5f, true);
    EXPECT_FLOAT_EQ(scale.getGuiScale(), 1.5f);
}

TEST(GuiScale, TinyMonitorGetsTheSmallestStep)
{
    Host host;
    host.workArea = std::make_pair(300.0f, 200.0f);
    AM_GuiScale scale(host);
    scale.setUserScale(1.0f, false);
    // Even at 0.5 the view takes 500 x 350, more than the 300 x 200 on offer, so the search ends
    // at its smallest step instead of failing.
    EXPECT_FLOAT_EQ(scale.getGuiScale(), 0.5f);
}

TEST(GuiScale, DpiFactorMultipliesAndNonPositiveFactorsCountAsOne)
{
    for (const float bad : {0.0f, -2.0f})
    {
        Host host;
        AM_GuiScale scale(host);
        scale.setDpiScale(bad);
        EXPECT_FLOAT_EQ(scale.getDpiScale(), 1.0f);
        EXPECT_FLOAT_EQ(scale.getGuiScale(), 1.0f);
    }
    Host host;
    AM_GuiScale scale(host);
    scale.setUserScale(1.2f, false);
    scale.setDpiScale(1.5f);
    // User scale times dpi factor: 1.2 * 1.5 = 1.8. The product is rounded in float, hence the
    // tolerance.
    EXPECT_NEAR(scale.getGuiScale(), 1.8f, 1e-6f);
    EXPECT_NEAR(scale.getInverseGuiScale(), 1.0f / 1.8f, 1e-6f);
}

TEST(GuiScale, SameResultTwiceResizesOnce)
{
    Host host;
    AM_GuiScale scale(host);
    scale.applyGuiScale(1.3f);
    scale.applyGuiScale(1.3f);
    EXPECT_EQ(scale.getScaleChangeCount(), 1);
    EXPECT_EQ(host.hostResizes.size(), 1u);
    // Without a context the shortcut is never taken.
    host.withContext = false;
    scale.applyGuiScale(1.3f);
    EXPECT_EQ(scale.getScaleChangeCount(), 2);
    // The suppression flags keep the host size and the redraw.
    scale.setSuppressHostResize(true);
    scale.setSuppressRedrawOnScale(true);
    const std::int32_t redraws = host.redraws;
    scale.applyGuiScale(1.7f);
    // The two requests come from the first 1.3 and from the 1.3 without a context; the 1.7 adds
    // none.
    EXPECT_EQ(host.hostResizes.size(), 2u);
    EXPECT_EQ(host.redraws, redraws);
}

TEST(GuiScale, WithoutTopViewOrInterfaceTheScaleIsOnlyRemembered)
{
    Host noView;
    noView.topView.reset();
    AM_GuiScale a(noView);
    a.applyGuiScale(2.0f);
    EXPECT_FLOAT_EQ(a.getGuiScale(), 2.0f);
    EXPECT_TRUE(noView.hostResizes.empty());
    Host noInterface;
    noInterface.pluginInterface = false;
    AM_GuiScale b(noInterface);
    b.setUserScale(1.5f, false);
    EXPECT_TRUE(noInterface.hostResizes.empty());
    // Without the plug-in interface the work stops before the context is touched, so it keeps its
    // initial scale.
    EXPECT_FLOAT_EQ(noInterface.context.getScale(), 1.0f);
}

TEST(GuiScale, ScaleLabelsNameTheStepAndTheSize)
{
    Host host;
    host.pluginInterface = false;
    AM_GuiScale scale(host);
    scale.setDpiScale(1.25f);
    EXPECT_STREQ(scale.getScaleLabel(5, 1000, 700), "100% - 1250 x 875");
    // Step 0 is 0.5, and 0.5 * 1.25 = 0.625 turns 1000 x 700 into 625 x 437.5; the label drops the
    // fraction.
    EXPECT_STREQ(scale.getScaleLabel(0, 1000, 700), "50% - 625 x 437");
    EXPECT_STREQ(scale.getScaleLabel(16, 1000, 700), "");
    EXPECT_STREQ(scale.getScaleLabel(-1, 1000, 700), "");
}

TEST(GuiScale, GammaIsStoredByNameAndReloadsOnlyOnChange)
{
    Host host;
    AM_GuiScale scale(host);
    TestLogCapture log;
    EXPECT_EQ(scale.getGraphicsGamma(), 2);
    EXPECT_EQ(TestLogCapture::countEqual("ALERT! int\tAM_ViewMan::getGraphicsGamma() value undefined"), 1);
    scale.setGraphicsGamma(3);
    EXPECT_EQ(*host.gamma, "dark");
    EXPECT_EQ(host.reloads, 1);
    EXPECT_EQ(TestLogCapture::countEqual("RELOAD INITIATED"), 1);
    scale.setGraphicsGamma(3);
    EXPECT_EQ(host.reloads, 1) << "the stored gamma again reloads nothing";
    EXPECT_EQ(TestLogCapture::countEqual("inGamma == graphicsGamma - 3"), 1);
    // An index outside the range is logged and stored as "neutral", so the stored text stays one
    // that can be read back.
    scale.setGraphicsGamma(9);
    EXPECT_EQ(*host.gamma, "neutral");
    EXPECT_EQ(TestLogCapture::countEqual("inGamma 9"), 1);
}

struct GammaTextCase
{
    const char* text;
    std::int32_t index;
};

class GuiScaleGammaText : public ::testing::TestWithParam<GammaTextCase>
{
};

TEST_P(GuiScaleGammaText, ReadsNamesAndNumbers)
{
    Host host;
    host.gamma = GetParam().text;
    AM_GuiScale scale(host);
    EXPECT_EQ(scale.getGraphicsGamma(), GetParam().index);
}

// Names must match with their case: "dark" is index 3, but "Dark" falls back to 2. A number must
// be the whole text and no higher than 4, so "5" falls back as well.
INSTANTIATE_TEST_SUITE_P(Texts, GuiScaleGammaText,
                         ::testing::Values(GammaTextCase{"brighter", 0}, GammaTextCase{"darker", 4},
                                           GammaTextCase{"1", 1}, GammaTextCase{"4", 4}, GammaTextCase{"5", 2},
                                           GammaTextCase{"2x", 2}, GammaTextCase{"", 2}, GammaTextCase{"Dark", 2}));
