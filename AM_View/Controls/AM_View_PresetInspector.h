#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/AM_Menu.h"
#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_ControlsRegistrar.h"

class ModulePresetList;
class AM_View_Label;

// The preset info pane of the preset browser ("PresetInspector"): the name and path of the
// preset selected in the "Presets" list, its author and bank, description and usage texts
// and its tags by the groups "Categories", "Features" and "Character". The meta data is
// the engine's (the PCore meta parameters of the loaded preset); two or more selected
// entries show "[Multiple Selection]". The texts are rows of labels the inspector owns;
// a description or usage label is as high as its wrapped lines.
//
// Tags are edited through context menus: a right click on a tag offers to remove it, one
// elsewhere on a group's line lists the group's tags as tick entries; both offer "Create
// Search from Tags". Only a ready library is edited; in any other state the entries are
// shown greyed. After an edit the group's tags go back to the engine's meta parameter
// ("MetaCat", "MetaF", "MetaCha"). GUI thread only.
class AM_View_PresetInspector : public AM_ViewControl
{
public:
    AM_View_PresetInspector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    const AM_ControlTypeEntry* getTypeName() const override { return &typeRecord; }
    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static inline AM_ControlTypeEntry typeRecord{
        "PresetInspector", 200.0f, 100.0f, 0, &AM_View_PresetInspector::create, nullptr, 0, 0};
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

    // What a tag menu is asked for: a tag (a right click on it) or only its group.
    struct TagMenuRequest
    {
        std::optional<std::int64_t> tag;
        std::string text;
        std::int64_t group = 0;
    };
    // The request for a right click at the point; none off the tag lines. The tags' places
    // on their line are measured with the editor's context, or the one given.
    std::optional<TagMenuRequest> tagRequestAt(const vec2& point);
    std::optional<TagMenuRequest> tagRequestAt(const vec2& point, AM_Context& measuring);
    // Empty when the list has no current preset.
    AM_Menu::Menu buildTagMenu(const TagMenuRequest& request);
    void removeTag(std::int64_t tag);
    void addTag(std::int64_t tag);
    // The tags of the tag's group (a category: of all the category's sub-groups) as
    // "Group:Tag, Group:Tag" into the group's meta parameter of the engine.
    void writeGroupTagsToEngine(std::int64_t tag);
    void createSearchFromTags();

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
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
    struct TagSection
    {
        std::string name;
        std::int64_t group = 0;
        std::vector<std::string> tags;
        std::vector<std::int64_t> tagIDs;
    };
    std::vector<TagSection> tagSections;
    float tagLinesTop() const;
    float lineHeight = 16.0f;
    float fontSize = 10.0f;
};
