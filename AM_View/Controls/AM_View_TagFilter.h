#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_ViewControl.h"

class ModulePresetList;
namespace AM_Tags
{
class Description;
}

// Told of every selection change a click made: the selected tags and the categories
// selected as a whole (every tag of the group matches), both sorted.
class AM_TagFilterDelegate
{
public:
    virtual ~AM_TagFilterDelegate() = default;
    virtual void selectionChanged(const std::vector<std::int64_t>& tags, const std::vector<std::int64_t>& groups) = 0;
};

// The tag panel of the preset browser ("TagFilter"): the tags of the "Presets" list's
// library in sections "Categories", "Features", "Character" and "Favourites". Clicks edit
// two sorted lists, the selected tags and the selected categories, and tell the delegate
// (the browser frame, which turns them into a search). In a pairs group (mode 1) a tag and
// its partner (even id n, odd id n + 1) exclude each other. Category cells show one of
// five states: 0 inactive, 1 selected whole, 2 with selected tags, 3 current and selected
// whole, 4 current with selected tags. GUI thread only.
class AM_View_TagFilter : public AM_ViewControl
{
public:
    static constexpr std::uint32_t kMsgShowCategory = 197;
    static constexpr std::uint32_t kAlt = 8;

    // One clickable cell of the last paint.
    struct Cell
    {
        enum Type : std::int32_t
        {
            kTag = 0,         // Features, Character, Favourites
            kCategory = 1,    // a sub-group of Categories
            kCategoryTag = 2, // a tag of the current category
        };
        Type type = kTag;
        std::int64_t id = 0;
        AM_Rect rect{};
        std::string text;
    };

    AM_View_TagFilter(AM_ViewMan* viewMan, const AM_Rect& bounds);
    const AM_ControlTypeEntry* getTypeName() const override { return &typeRecord; }
    static AM_ViewControl* create(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static inline AM_ControlTypeEntry typeRecord{"TagFilter", 200.0f, 100.0f, 0, &AM_View_TagFilter::create, nullptr,
                                                 0, 0};
    static void provideControlClass();

    void setDelegate(AM_TagFilterDelegate* d) { delegate = d; }
    void setSelection(const std::vector<std::int64_t>& tags, const std::vector<std::int64_t>& groups);
    const std::vector<std::int64_t>& getSelectedTags() const { return selectedTags; }
    const std::vector<std::int64_t>& getSelectedCategories() const { return selectedCategories; }
    std::optional<std::int64_t> getCurrentCategory() const { return currentCategory; }

    void toggleTag(std::int64_t tag);
    void clickCategory(std::int64_t group, std::uint32_t modifiers);
    void toggleCategoryTag(std::int64_t tag);
    void removeSelectedTag(std::int64_t tag);
    // The state of a category cell.
    std::int32_t categoryState(std::int64_t group) const;
    // The selected tags that lie within the Categories group's sub-groups.
    std::vector<std::int64_t> selectedCategoryTags() const;
    const std::vector<Cell>& getCells() const { return cells; }

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* data) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;

private:
    const AM_Tags::Description* description() const;
    bool anySelectedIn(std::int64_t group) const;
    void tell();
    void layoutCells(AM_Context* context);

    std::vector<std::int64_t> selectedTags;
    std::vector<std::int64_t> selectedCategories;
    std::optional<std::int64_t> currentCategory;
    AM_TagFilterDelegate* delegate = nullptr;
    std::vector<Cell> cells;
    std::vector<std::pair<std::string, float>> headers;
    float lineHeight = 16.0f;
    float itemSpacing = 4.0f;
    float fontSize = 9.0f;
};
