// The view manager's side of the GUI scale and the graphics gamma: AM_GuiScale holds the
// rules, the view manager answers what they ask of the editor around them.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "ObjectLibrary/AM_PreferencesView.h"

namespace
{
constexpr const char* kGammaSection = "AllViews";
constexpr const char* kGammaName = "Graphics Gamma";
constexpr std::int32_t kPreferenceId = 0;
constexpr std::int32_t kKindStored = 1;
} // namespace

void AM_ViewMan::applyGuiScale(float scale) { scaleState.applyGuiScale(scale); }

void AM_ViewMan::setUserScale(float scale, bool skipFitCheck) { scaleState.setUserScale(scale, skipFitCheck); }

void AM_ViewMan::setDpiScale(float factor) { scaleState.setDpiScale(factor); }

const char* AM_ViewMan::getScaleLabel(std::int32_t step, std::int32_t width, std::int32_t height)
{
    return scaleState.getScaleLabel(step, width, height);
}

void AM_ViewMan::setGraphicsGamma(std::int32_t index)
{
    // The index is taken before the reload walk runs, since the graphics read it.
    graphicsGammaIndex = static_cast<std::uint32_t>(index) > 4u ? AM_GuiScale::kGammaNeutral : index;
    scaleState.setGraphicsGamma(index);
}

std::int32_t AM_ViewMan::getGraphicsGamma()
{
    graphicsGammaIndex = scaleState.getGraphicsGamma();
    return graphicsGammaIndex;
}

bool AM_ViewMan::getSafeViewSize(float&, float&) { return false; }

void AM_ViewMan::setPreferenceTable(AM_PreferencesView* table, const AM_PluginNames* description)
{
    preferenceTable = table;
    preferenceDescription = description;
}

// The table handed in, else the product's shared preferences once the editor knows its
// product, else values of this editor alone (an editor without a product writes no file).
bool AM_ViewMan::hasProductPreferences() const
{
    return preferenceTable || pluginDescription.pluginName[0] != 0;
}

const char* AM_ViewMan::storedPreference(const char* section, const char* name)
{
    if (preferenceTable)
    {
        const AM_PreferenceEntry* e = preferenceTable->getSetupPreferences(section, name, kPreferenceId);
        return e ? e->value : nullptr;
    }
    const std::string key = std::string(section) + "/" + name;
    if (hasProductPreferences())
    {
        const std::optional<std::string> value = getPreference(section, name, kPreferenceId);
        if (!value) return nullptr;
        return (localPreferences[key] = *value).c_str();
    }
    const auto it = localPreferences.find(key);
    return it == localPreferences.end() ? nullptr : it->second.c_str();
}

void AM_ViewMan::storePreference(const char* section, const char* name, const char* value)
{
    if (preferenceTable)
        preferenceTable->setPreference(section, name, value, kPreferenceId, kKindStored, preferenceDescription, true,
                                       true);
    else if (hasProductPreferences())
        setPreference(section, name, value, kPreferenceId, kKindStored, true);
    else
        localPreferences[std::string(section) + "/" + name] = value;
}

std::int32_t AM_ViewMan::getPreferenceInt(const char* section, const char* name, std::int32_t fallback)
{
    if (const char* text = storedPreference(section, name))
    {
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        if (end != text && v >= INT32_MIN && v <= INT32_MAX) return static_cast<std::int32_t>(v);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", fallback);
    storePreference(section, name, text);
    return fallback;
}

float AM_ViewMan::getPreferenceFloat(const char* section, const char* name, float fallback)
{
    if (const char* text = storedPreference(section, name))
    {
        char* end = nullptr;
        const float v = std::strtof(text, &end);
        if (end != text) return v;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(fallback));
    storePreference(section, name, text);
    return fallback;
}

std::string AM_ViewMan::getFontsFolder() const
{
    if (const std::optional<std::wstring> folder = getPath(kFontsFolder)) return std::filesystem::path(*folder).string();
    return fontsFolderPath;
}

bool AM_ViewMan::topViewSize(float& width, float& height)
{
    if (!rootControl) return false;
    width = rootControl->getBounds().width;
    height = rootControl->getBounds().height;
    return true;
}

void AM_ViewMan::requestHostResize(std::int32_t width, std::int32_t height)
{
    if (viewInterface) viewInterface->requestResize(static_cast<float>(width), static_cast<float>(height));
}

// The owner (the window around the editor) hears of the new scale through the host the
// view manager itself is registered with, not through the editor's own object host.
void AM_ViewMan::scaleChanged()
{
    AM_Object::notifyBoss(kMsgToAll, kMsg_BoundsChanged, 0, nullptr);
}

void AM_ViewMan::redrawAll()
{
    if (rootControl) invalidateRect(rootControl->getBounds());
}

const char* AM_ViewMan::storedGraphicsGamma() { return storedPreference(kGammaSection, kGammaName); }

void AM_ViewMan::storeGraphicsGamma(const char* text) { storePreference(kGammaSection, kGammaName, text); }

bool AM_ViewMan::reloadGraphics()
{
    if (!graphics) return false;
    graphics->reload(true);
    return true;
}
