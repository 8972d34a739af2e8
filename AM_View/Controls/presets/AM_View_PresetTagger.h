#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class ModulePresetList;
namespace AM_Tags
{
struct TagGroup;
class Description;
} // namespace AM_Tags

// The preset tagger ("PresetTagger"): the tags of one tag group of the preset library
// ("Categories", "Features" or "Character") as a grid of text cells, the current preset's
// tags highlighted; a click sets or removes a tag. Groups of categories with
// sub-categories show the categories on the left and the selected category's
// sub-categories on the right, joined by an arrow.
//
// The preset's tags come from the engine's meta text parameter on port 0, whose name
// also chooses the group ("MetaCat", "MetaF", "MetaCha"). A change goes, when the current
// preset of the "Presets" list is in the library, to the library and to the preset file's
// meta header at once; the tagger never sends the parameter itself. The library is
// reached through the editor interface's "Presets" list each time: none, and the tagger
// has no group and ignores clicks. GUI thread only.
class AM_View_PresetTagger : public AM_ControlClass<AM_View_PresetTagger, AM_FontControl>
{
public:
    static constexpr std::int32_t kMetaTextKind = 1540;

    AM_View_PresetTagger(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_PresetTagger() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "PresetTagger", .width = 64.0f, .height = 12.0f, .labelPlacement = kLabel_BelowLeft};

    // Chooses the group by name (empty: none).
    void setTagGroup(const std::string& name);
    const AM_Tags::TagGroup* getTagGroup() const { return group; }
    bool isTwoLevel() const { return twoLevel; }
    std::int32_t getSelectedCategory() const { return selectedCategory; }
    std::int32_t getRows() const { return rows; }
    const std::vector<std::int64_t>& getCurrentTags() const { return currentTags; }
    // The cells' tags, in order (two-level: the categories, each by its first tag).
    std::vector<std::int64_t> cellTags() const;
    // The sub-categories of the selected category (its tags after the first).
    std::vector<std::int64_t> subCategoryTags() const;
    AM_Rect cellRect(std::int32_t index) const;
    AM_Rect subCellRect(std::int32_t index) const;
    // The group the parameter's names choose, or null for another name.
    static const char* groupForParameter(const AM_ParamInfo& parameter);

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    void visibilitySet(bool visible) override;

private:
    ModulePresetList* presetList() const;
    const AM_Tags::Description* description() const;
    bool isSet(std::int64_t tag) const;
    // The group's tags of the preset text.
    void readTags(const char* text);
    void addCurrent(std::int64_t tag);
    void removeCurrent(std::int64_t tag);
    // The tag into the current tags and the library; a refusal takes it out again and
    // shows the box. False on refusal.
    bool setTag(std::int64_t tag);
    void clearTag(std::int64_t tag);
    void toggleSubCategory(std::int64_t tag);
    std::int32_t kind() const;
    // The showcase tag while it is left out of the cells ("Factory Content Creation" off).
    std::optional<std::int64_t> hiddenShowcase() const;
    void findPendingGroup();

    const AM_Tags::TagGroup* group = nullptr;
    std::string pendingGroup;
    const AM_Tags::Description* groupSource = nullptr;
    std::string lastText;
    std::vector<std::int64_t> availableTags;
    std::vector<std::int64_t> currentTags;
    bool twoLevel = false;
    std::int32_t selectedCategory = -1;
    float arrowWidth = 20.0f;
    std::int32_t rows = 10;
};
