#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_ViewControl.h"

class ModulePresetList;
class AM_View_Label;

// The preset info pane of the preset browser ("PresetInspector"): the name and path of the
// preset selected in the "Presets" list, its author and bank, description and usage texts
// and its tags by the groups "Categories", "Features" and "Character". The meta data is
// the engine's (the PCore meta parameters of the loaded preset); two or more selected
// entries show "[Multiple Selection]". The texts are rows of labels the inspector owns;
// a description or usage label is as high as its wrapped lines. GUI thread only.
class AM_View_PresetInspector : public AM_ViewControl
{
public:
    AM_View_PresetInspector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    const AM_ControlTypeEntry* getTypeName() const override { return &typeRecord; }
    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static inline AM_ControlTypeEntry typeRecord{"PresetInspector", 200.0f, 300.0f, 0,
                                                 &AM_View_PresetInspector::create, nullptr, 0, 0};
    static void provideControlClass();

    // Reads the list's selection and current preset and the engine's meta data again.
    void updateFromSelection();

    const std::string& getNameText() const { return nameText; }
    const std::string& getPathText() const { return pathText; }
    const std::string& getAuthorText() const { return authorText; }
    const std::string& getBankText() const { return bankText; }
    bool showsAuthorAndBank() const { return authorShown; }
    // Wrapped lines and height of the description and usage texts.
    const std::vector<std::string>& getDescriptionLines() const;
    float getDescriptionHeight() const;
    float getUsageHeight() const;
    // The shown tags of a group ("Categories", "Features", "Character").
    std::vector<std::string> getTags(const std::string& group) const;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* data) override;
    void draw(AM_Context& context) override;
    void visibilitySet(bool visible) override;

private:
    ModulePresetList* presetList() const;
    void showMeta(ModulePresetList& list);
    void fitText(AM_View_Label& label, const std::string& text);
    void layoutRows();

    std::string nameText;
    std::string pathText;
    std::string authorText;
    std::string bankText;
    bool authorShown = false;
    AM_View_Label* description = nullptr;
    AM_View_Label* usage = nullptr;
    std::vector<std::pair<std::string, std::vector<std::string>>> tagSections;
    float lineHeight = 16.0f;
    float fontSize = 10.0f;
};
