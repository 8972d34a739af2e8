#include "AM_View/skin/AM_ViewSkinSetupSave.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_CursorProtocol.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_GraphicCursor.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/skin/AM_ViewSkinStyleMode.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Cursor.h"

using AM_ViewSkinSetupSave::Style;

namespace
{
constexpr std::uint32_t kControls = 2048;
constexpr std::uint32_t kGraphics = 4096;
constexpr std::uint32_t kColours = 8192;

// Styles are told apart by this much of each value: two long texts that differ only
// further on count as one style.
constexpr std::size_t kCompareLength = 32;
// The longest value an S_PROPERTY line carries.
constexpr std::size_t kValueLength = 256;

bool changed(const AM_View_Property& r)
{
    switch (r.kind)
    {
    case AM_View_Property::kFloat:
    case AM_View_Property::kInteger:
    case AM_View_Property::kYesNo:
        return !r.holdsDefault();
    case AM_View_Property::kText:
        return static_cast<const char*>(r.value)[0] != 0;
    default:
        // A kind the writer does not know may still mean something to the reader.
        return true;
    }
}

std::string valueText(const AM_View_Property& r, std::size_t capacity)
{
    char buffer[kValueLength] = {};
    formatPropertyValue(r, buffer, std::min(capacity, sizeof buffer));
    return buffer;
}

bool matches(const Style& style, const std::vector<AM_View_Property>& records)
{
    if (style.entries.size() != records.size()) return false;
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const Style::Entry& e = style.entries[i];
        if (e.kind != records[i].kind || e.name != records[i].name ||
            e.value != valueText(records[i], kCompareLength))
            return false;
    }
    return true;
}
// The graphics the skin has: the graphics tree's top level, which the view host does not
// know, then any graphic registered with the host, each once, in that order.
std::vector<AM_Graphic*> skinGraphics(AM_ViewMan& viewMan)
{
    std::vector<AM_Graphic*> out;
    auto take = [&out](AM_Graphic* g) {
        if (g && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    };
    for (AM_Tree* t = viewMan.getFirstGraphic(); t; t = t->getNext()) take(dynamic_cast<AM_Graphic*>(t));
    const AM_ObjectHost& host = viewMan.getObjectHost();
    for (std::int32_t i = 0; i < host.getCount(); ++i)
        if (host.entryAt(i).flags & kGraphics) take(dynamic_cast<AM_Graphic*>(host.entryAt(i).object));
    return out;
}

// The colours in the view host's order, each gradient followed by its elements in the
// gradient's own order: the reader takes an element only under a gradient it already
// has, and the host's order of elements need not be the gradient's (a skin read again
// for editing re-registers them). Each colour decides whether it belongs to the skin.
void writeColours(AM_ViewMan& viewMan, std::FILE* file, bool withStyles)
{
    const AM_ObjectHost& host = viewMan.getObjectHost();
    for (std::int32_t i = 0; i < host.getCount(); ++i)
    {
        if (!(host.entryAt(i).flags & kColours)) continue;
        auto* colour = dynamic_cast<AM_Colour*>(host.entryAt(i).object);
        if (!colour || colour->isGradientElement()) continue;
        colour->receiveMessage(&viewMan, kMsg_WriteSkin, withStyles, file);
        for (std::int32_t e = 1; e < colour->getNumElements(); ++e)
            if (AM_Colour* element = colour->getElement(e))
                element->receiveMessage(&viewMan, kMsg_WriteSkin, withStyles, file);
    }
}

// The property pass: each control that has a CONTROL line above hears it, in the same
// tree order, so that a saved skin saved again gives the same text; the control decides
// whether it belongs to the edited skin.
void writeProperties(AM_ViewMan& viewMan, AM_ViewControl* first, bool withStyles, std::FILE* file)
{
    for (AM_ViewControl* c = first; c; c = c->nextControl())
    {
        if (!c->isMutable()) continue;
        c->receiveMessage(&viewMan, kMsg_WriteProperties, withStyles, file);
        writeProperties(viewMan, c->firstChildControl(), withStyles, file);
    }
}

// The preference defaults the skin's DEFAULT lines made, and the other values that live
// only in memory, newest first.
void writeDefaults(AM_ViewMan& viewMan, std::FILE* file)
{
    const AM_PreferencesView* view = viewMan.getSharedPreferenceView();
    const AM_PreferenceEntry* entry = view ? view->transientList() : nullptr;
    if (!entry) return;
    AM_ViewSkinFileSave::writeBanner(file, "\n*\t\t\t\t\t   Default/Pref Properties           *");
    int written = 0;
    for (; entry; entry = entry->next, ++written)
        std::fprintf(file, "\n\nDEFAULT type='%s' property='%s' id='%d' value='%s'", entry->section, entry->name,
                     static_cast<int>(entry->id), entry->value);
    AM_STD::logPrintf("%d preferences written", written);
}

// The cursors drawn from skin graphics that a control of the tree uses; system cursors
// and cursors nobody uses are left out.
void writeCursors(AM_ViewMan& viewMan, std::FILE* file, AM_ViewControl* root)
{
    const std::map<std::string, AM_Cursor*>& cursors = viewMan.getCursors();
    if (cursors.empty()) return;
    AM_ViewSkinFileSave::writeBanner(file, "\n*                       Cursors                         *");
    std::fputs("\n\n", file);
    const std::set<std::string> used = collectCursorNames(root);
    for (const auto& [name, cursor] : cursors)
    {
        if (!cursor || !used.count(name)) continue;
        const auto* source = dynamic_cast<const AM_GraphicCursorSource*>(cursor->graphic());
        if (!source) continue;
        const char* graphic = source->getGraphic().getName();
        if (cursor->size().isSet)
            std::fprintf(file, "CURSOR name='%s' graphic='%s' hotspot='%.2f, %.2f' size='%.2f, %.2f'\n", name.c_str(),
                         graphic, cursor->hotSpotX(), cursor->hotSpotY(), cursor->size().width,
                         cursor->size().height);
        else
            std::fprintf(file, "CURSOR name='%s' graphic='%s' hotspot='%.2f, %.2f'\n", name.c_str(), graphic,
                         cursor->hotSpotX(), cursor->hotSpotY());
    }
}
} // namespace

std::vector<AM_View_Property> AM_ViewSkinSetupSave::collectChangedProperties(AM_ViewControl& control)
{
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n =
        std::clamp(control.describeProperties(records), 0, iView_PropertyInterface::kMaxProperties);
    std::vector<AM_View_Property> kept;
    for (std::int32_t i = 0; i < n; ++i)
        if (records[i].value && changed(records[i])) kept.push_back(records[i]);
    return kept;
}

void AM_ViewSkinSetupSave::writeControlStyle(std::FILE* file, std::vector<Style>& styles, AM_ViewControl& control)
{
    if (control.isDisposing() || !control.isMutable() || !control.isEditMode()) return;
    if (std::string_view(control.getName()) == "editRootControl") return;
    const std::vector<AM_View_Property> records = collectChangedProperties(control);
    if (records.empty()) return;

    for (std::size_t i = 0; i < styles.size(); ++i)
    {
        if (!matches(styles[i], records)) continue;
        ++styles[i].uses;
        std::fprintf(file, "\nSTYLE control='%s' style='%s' id='%d'", control.getName(), styles[i].owner->getName(),
                     static_cast<int>(i));
        return;
    }
    Style style;
    style.owner = &control;
    std::fprintf(file, "\nADD_STYLE of='%s'", control.getName());
    for (const AM_View_Property& r : records)
    {
        style.entries.push_back({r.kind, r.name, valueText(r, kCompareLength)});
        std::fprintf(file, "\nS_PROPERTY style='%s' name='%s' id='0' value='%s'", control.getName(), r.name,
                     valueText(r, kValueLength).c_str());
    }
    styles.push_back(std::move(style));
    std::fprintf(file, "\nSTYLE control='%s' style='%s' id='%d'", control.getName(), control.getName(),
                 static_cast<int>(styles.size() - 1));
}

void AM_ViewSkinSetupSave::writeStyleTree(std::FILE* file, std::vector<Style>& styles, AM_ViewControl* control)
{
    for (AM_ViewControl* c = control; c; c = c->nextControl())
    {
        writeControlStyle(file, styles, *c);
        writeStyleTree(file, styles, c->firstChildControl());
    }
}

void AM_ViewSkinSetupSave::writeSetup(AM_ViewMan& viewMan, std::FILE* file, bool withStyles)
{
    using AM_ViewSkinFileSave::writeBanner;
    // A control on its way out hands its dependants over now, so the text names no
    // control that is about to disappear.
    viewMan.notifyBoss(kControls, kMsg_AnnounceDeletion, 0, nullptr);
    // Graphics have their own reduced form of the same idea: a style file leaves their
    // sizes to the images.
    viewMan.setReducedOutput(withStyles);
    std::optional<AM_ViewSkinStyleMode::Scope> styleMode;
    if (withStyles) styleMode.emplace();

    writeDefaults(viewMan, file);
    if (viewMan.findColour(nullptr))
    {
        writeBanner(file, "\n*\t\t\t\t\t   Colours                           *");
        writeColours(viewMan, file, withStyles);
    }
    if (viewMan.getFirstGraphic())
    {
        writeBanner(file, "\n*\t\t\t\t\t Graphics                            *");
        // Every GRAPHIC line first: a graphic's properties may name another graphic.
        const std::vector<AM_Graphic*> all = skinGraphics(viewMan);
        for (AM_Graphic* g : all)
            g->receiveMessage(&viewMan, kMsg_WriteSkin, withStyles, file);
        for (AM_Graphic* g : all)
            g->receiveMessage(&viewMan, kMsg_WriteProperties, withStyles, file);
    }
    AM_ViewControl* root = viewMan.getSkinRoot();
    writeCursors(viewMan, file, root);
    AM_ViewControl* first = root ? root->firstChildControl() : nullptr;
    if (first)
    {
        writeBanner(file, "\n*\t\t\t\t\t Controls                            *");
        first->outputControlTree(file);
        writeBanner(file, "\n*\t\t\t\t\tProperties                           *");
        writeProperties(viewMan, first, withStyles, file);
    }
    if (withStyles)
    {
        std::vector<Style> styles;
        writeStyleTree(file, styles, first);
        for (const Style& s : styles)
            AM_STD::logPrintf("Style of %s - %d times %d properties", s.owner->getName(), static_cast<int>(s.uses),
                              static_cast<int>(s.entries.size()));
    }
    // What the skin pulls in comes after all of its own: included texts hang their
    // controls on the skin's.
    for (const std::string& line : viewMan.getSkinReferenceLines())
        std::fputs(line.c_str(), file);
    std::fprintf(file, "\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'",
                 static_cast<int>(viewMan.getObjectCounter()));
}

bool AM_ViewSkinSetupSave::saveSetup(AM_ViewMan& viewMan, bool withStyles, const AM_ViewSkinFileSave::Backup& backup)
{
    const std::filesystem::path target(viewMan.getCurrentSetupPath());
    if (target.empty())
    {
        AM_STD::logPrintf("ERROR: the skin was not read from a file, nothing to save it to");
        return false;
    }
    return AM_ViewSkinFileSave::save(
        target,
        [&](std::FILE* file) {
            writeSetup(viewMan, file, withStyles);
            return true;
        },
        backup);
}

namespace
{
// Without the builder's backup the old skin waits beside the new one as "<file>.bak"; an
// older backup of that name gives way.
std::optional<std::filesystem::path> renameToBackup(const std::filesystem::path& file)
{
    std::filesystem::path backup = file;
    backup += ".bak";
    std::error_code error;
    std::filesystem::rename(file, backup, error);
    if (!error) return backup;
    AM_STD::logFormatted("ERROR: cannot back up '{}' to '{}': {}", file.string(), backup.string(), error.message());
    return std::nullopt;
}
} // namespace

bool AM_ViewMan::saveSetup(bool withStyles)
{
    if (!AM_ViewSkinSetupSave::saveSetup(*this, withStyles, skinBackup ? skinBackup : renameToBackup)) return false;
    // The steps before the save would undo into a skin that is no longer the file's.
    if (undoHistory.getFirstStep())
    {
        undoHistory.clearCommitted();
        updateUndoButtons();
    }
    updateTimerChain();
    return true;
}

bool AM_ViewMan::saveControlSetup(AM_ViewControl* container)
{
    if (!container) return false;
    return AM_ViewSkinFileSave::saveControlSetup(*this, *container, skinBackup ? skinBackup : renameToBackup);
}
