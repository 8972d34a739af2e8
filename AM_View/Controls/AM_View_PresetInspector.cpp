#include "AM_View/Controls/AM_View_PresetInspector.h"

#include <algorithm>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_NameField.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_TextControlShared.h"
#include "AM_View/Controls/AM_View_Label.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetListItem.h"
#include "presets/tags/AM_TagsDescription.h"

namespace
{
const AM_Name32 kInspectorColours[3] = {AM_Name32("Background"), AM_Name32("Header Text"), AM_Name32("Tag Text")};

AM_View_Label* inspectorLabel(AM_ViewMan* vm, AM_ViewControl& parent)
{
    auto* label = new AM_View_Label(vm, {0, 0, 10, 16});
    label->multiLine = true;
    parent.addChildControl(label, 0xFFFFFFFFu, false);
    return label;
}
} // namespace

AM_View_PresetInspector::AM_View_PresetInspector(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
{
    declareResources(0, 0, nullptr, 0, nullptr, 3, kInspectorColours, 0, nullptr, false);
    char name[40];
    AM_NameField::format(name, sizeof name, "%s %d", typeRecord.typeName, getObjectId());
    setName(name);
    if (viewMan)
        for (std::int32_t i = 0; i < 3; ++i)
        {
            const std::string defaultName = std::string("default") + kInspectorColours[i].c_str();
            if (AM_Colour* c = viewMan->findColour(defaultName.c_str())) setColour(c, i);
        }
    description = inspectorLabel(vm, *this);
    usage = inspectorLabel(vm, *this);
    description->lineHeight = usage->lineHeight = lineHeight;
}

AM_ViewControl* AM_View_PresetInspector::create(AM_ViewMan* viewMan, const AM_Rect& bounds)
{
    return new AM_View_PresetInspector(viewMan, bounds);
}

void AM_View_PresetInspector::provideControlClass()
{
    if (!AM_View_ControlsRegistrar::providedClass(typeRecord.typeName, nullptr))
        AM_View_ControlsRegistrar::provideControlClass(&typeRecord, sizeof(AM_View_PresetInspector));
}

ModulePresetList* AM_View_PresetInspector::presetList() const
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return vi ? vi->findModulePresetList("Presets") : nullptr;
}

const std::vector<std::string>& AM_View_PresetInspector::getDescriptionLines() const { return description->getLines(); }
float AM_View_PresetInspector::getDescriptionHeight() const { return description->getBounds().height; }
float AM_View_PresetInspector::getUsageHeight() const { return usage->getBounds().height; }

std::vector<std::string> AM_View_PresetInspector::getTags(const std::string& group) const
{
    for (const auto& [name, tags] : tagSections)
        if (name == group) return tags;
    return {};
}

void AM_View_PresetInspector::fitText(AM_View_Label& label, const std::string& text)
{
    label.setMultiLineText(text);
    label.setLayoutSize(bounds.width, lineHeight);
    if (AM_Context* context = viewMan ? viewMan->getContext() : nullptr)
    {
        label.splitLines(*context);
    }
    else
    {
        AM_Context measuring;
        label.splitLines(measuring);
    }
    label.setLayoutSize(bounds.width, static_cast<float>(label.getLines().size()) * lineHeight);
}

void AM_View_PresetInspector::updateFromSelection()
{
    ModulePresetList* list = presetList();
    if (!list) return;
    if (list->getSelection().size() >= 2)
    {
        nameText = "[Multiple Selection]";
        pathText.clear();
        authorShown = false;
        layoutRows();
        return;
    }
    AM_Presets::Database* db = list->getDatabase(0);
    const auto [item, index] = list->findCurrentItem();
    bool native = false;
    if (!item || !db || !db->impl)
    {
        nameText = list->getPresetName();
        pathText = "[Loaded]";
    }
    else
    {
        const auto id = list->getPresetID();
        const std::unique_ptr<AM_Presets::PresetInfo> row = id ? db->impl->getPresetInfo(*id) : nullptr;
        if (!row) return;
        nameText = row->name;
        pathText = AM_STD::wideToUtf8(row->folder);
        native = row->extension == ".kpz";
    }
    authorShown = db && (!item || native);
    if (authorShown) showMeta(*list);
    layoutRows();
}

void AM_View_PresetInspector::showMeta(ModulePresetList& list)
{
    const std::string author = list.readPCoreText("MetaA"), bank = list.readPCoreText("MetaB");
    authorText = "by " + (author.empty() ? std::string("[no Author]") : author);
    bankText = "in " + (bank.empty() ? std::string("[no Bank]") : bank);
    fitText(*description, list.readPCoreText("MetaD"));
    fitText(*usage, list.readPCoreText("MetaH"));
    tagSections.clear();
    AM_Presets::Database* db = list.getDatabase(0);
    if (!db || !db->impl) return;
    const AM_Tags::Description& tags = db->impl->tagsDescription();
    const std::pair<const char*, const char*> sections[] = {
        {"Categories", "MetaCat"}, {"Features", "MetaF"}, {"Character", "MetaCha"}};
    for (const auto& [groupName, parameter] : sections)
        if (const AM_Tags::TagGroup* group = tags.findGroupByName(groupName))
        {
            std::vector<std::string> shown;
            const std::string text = list.readPCoreText(parameter);
            if (!text.empty())
                for (std::int64_t id : tags.parseTagList(text, *group))
                    shown.push_back(tags.getTagName(id, tags.displaysGroups ? AM_Tags::kQualified : AM_Tags::kPlain));
            tagSections.emplace_back(groupName, std::move(shown));
        }
}

void AM_View_PresetInspector::layoutRows()
{
    // Name, path, author, bank, then the description and usage labels.
    float y = bounds.y + 4.0f * lineHeight;
    for (AM_View_Label* label : {description, usage})
    {
        const AM_Rect& b = label->getBounds();
        label->moveBy(bounds.x - b.x, y - b.y, false, false);
        label->setVisibleInLayers(authorShown, 0xFFFFFFFFu, false);
        y += b.height;
    }
    invalidate();
}

std::int32_t AM_View_PresetInspector::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                                     void* data)
{
    if (message == ModulePresetList::kMsgPresetsChanged || message == ModulePresetList::kMsgContentsChanged ||
        message == 127 || message == 75)
        updateFromSelection();
    return AM_ViewControl::receiveMessage(sender, message, argument, data);
}

void AM_View_PresetInspector::visibilitySet(bool visible)
{
    if (visible) updateFromSelection();
}

void AM_View_PresetInspector::draw(AM_Context& context)
{
    if (AM_Colour* back = getColour(0))
    {
        context.setColour(back);
        context.fillRect(bounds);
    }
    if (AM_Colour* text = getColour(1))
        context.setColour(text);
    else
        context.setColourRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    context.setFontSize(fontSize);
    const auto row = [&](const std::string& text, std::int32_t n) {
        AM_TextControl::drawAligned(context, text.c_str(),
                                    {bounds.x, bounds.y + static_cast<float>(n) * lineHeight, bounds.width, lineHeight},
                                    0, 1, fontSize);
    };
    row(nameText, 0);
    row(pathText, 1);
    if (!authorShown) return;
    row(authorText, 2);
    row(bankText, 3);
    float y = usage->getBounds().y + usage->getBounds().height;
    for (const auto& [group, tags] : tagSections)
    {
        std::string line = group + ": ";
        for (std::size_t i = 0; i < tags.size(); ++i) line += (i ? ", " : "") + tags[i];
        AM_TextControl::drawAligned(context, line.c_str(), {bounds.x, y, bounds.width, lineHeight}, 0, 1, fontSize);
        y += lineHeight;
    }
}
