// Themes: which skin an editor opens with, switching while it is open, making the
// current one the default, the message skin shown when no skin can load, and the
// module performance meter every skin gets unless it brings its own.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewSelectSkin.h"
#include "AM_View/skin/AM_ViewSkinFile.h"
#include "AM_View/control/AM_View_ActionButton.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Places in the folder table that getPath and setPath use. The first holds a folder, the second
// the full path of a skin file.
constexpr std::int32_t kScriptsFolder = 3;
constexpr std::int32_t kMainScript = 6;
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// Theme paths are compared with names from the default theme file in this form, which is also the
// form those names are written in.
std::string narrow(const std::wstring& path)
{
    return std::filesystem::path(path).string();
}

std::wstring wide(const std::filesystem::path& path)
{
    return path.wstring();
}

std::string productFileName(const AM_ProcessDescription& d)
{
    return std::string(d.pluginName, strnlen(d.pluginName, sizeof d.pluginName));
}

// The default theme file is rewritten whole: a partial line would name no theme.
bool writeLine(const std::filesystem::path& file, const std::string& line)
{
    // Opening this way empties an existing file or creates a new one, and binary mode keeps the
    // line end a single byte on each platform.
    std::FILE* f = std::fopen(file.string().c_str(), "wb+");
    if (!f) return false;
    const bool written = std::fputs(line.c_str(), f) >= 0;
    // The close stands first so that it runs even when the write failed. Its result counts as
    // well, because buffered text may reach the disk only now and a full disk shows up here.
    return std::fclose(f) == 0 && written;
}

// Accepts null, so it can be called straight on getSkinRoot while no skin is loaded.
AM_ViewControl* firstChildOf(AM_ViewControl* control)
{
    return control ? control->firstChildControl() : nullptr;
}

void resizeTo(AM_ViewControl* control, float width, float height)
{
    if (!control) return;
    const AM_Rect& b = control->getBounds();
    // The control takes changes, not sizes: going from 600 to 720 wide passes 120. The two leading
    // zeros leave the position alone.
    control->resizeBy(0.0f, 0.0f, width - b.width, height - b.height, false);
}

// Kept in the program so that a message can be shown when no skin file can be read. The pane comes
// before the labels that name it as their parent. Its size of 600 by 400 is repeated in the
// centring sum of showErrorMessage, so the two must change together.
constexpr const char kMessageSkin[] =
    "COLOUR name='defaultBackground' rgba='c0c0c0ff'\n"
    "COLOUR name='defaultBorder' rgba='000000ff'\n"
    "COLOUR name='defaultText' rgba='000000ff'\n"
    "CONTROL type='Pane' name='MsgPane' bounds='0.00 0.00 600.00 400.00' parent='root' layerMask='ffffffff'\n"
    "PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'\n"
    "PROPERTY control='MsgPane' name='colours' id='1' value='defaultBorder'\n"
    "PROPERTY control='MsgPane' name='colours' id='2' value='none'\n"
    "PROPERTY control='MsgPane' name='colours' id='3' value='none'\n"
    "PROPERTY control='MsgPane' name='layer' id='0' value='Layer 1'\n"
    "CONTROL type='Label' name='Message3' bounds='000.00 000.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message' bounds='000.00 100.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message2' bounds='000.00 200.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message4' bounds='000.00 250.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'\n";

// Parsed separately after kMessageSkin, because its parent MsgPane has to exist by then.
constexpr const char kMessageLink[] = "CONTROL type='Button On-Off' name='link' bounds='000.00 250.00 600.00 50.00' "
                                      "parent='MsgPane' layerMask='ffffffff'\n";

// The module performance meter: a hidden, movable pane of ten rows, each a meter and the
// name of the module it measures, with a run switch, a close button and two info panes.
std::string backPanelScript()
{
    // The panel is written as skin text, so the parser that reads skins builds it. Lines are added
    // in the order they depend on each other: a parent before its children, and a control before
    // its properties and parameters.
    std::string s = "// ---------------- Controls ----------------\n";
    const auto control = [&s](const char* type, const std::string& name, float x, float y, float w, float h,
                              const std::string& parent, const char* mask)
    {
        char bounds[96];
        // Two decimals, as in a skin file: 13, 44, 694 and 369 become "13.00 44.00 694.00 369.00".
        std::snprintf(bounds, sizeof bounds, "%.2f %.2f %.2f %.2f", static_cast<double>(x), static_cast<double>(y),
                      static_cast<double>(w), static_cast<double>(h));
        s += std::string("CONTROL type='") + type + "' name='" + name + "' bounds='" + bounds + "' parent='" +
             parent + "' layerMask='" + mask + "'\n";
    };
    const auto property = [&s](const std::string& name, const char* property, std::int32_t id, const char* value)
    {
        s += "PROPERTY control='" + name + "' name='" + property + "' id='" + std::to_string(id) + "' value='" +
             value + "'\n";
    };
    // Every control here has a fill and a border colour; a pane also has its highlight and
    // tint, which stay empty. Only slots a type declares are set.
    const auto colours = [&](const std::string& name, const char* fill, const char* border, bool pane = false)
    {
        property(name, "colours", 0, fill);
        property(name, "colours", 1, border);
        if (pane)
        {
            property(name, "colours", 2, "none");
            property(name, "colours", 3, "none");
        }
        property(name, "graphics", 0, "none");
        property(name, "layer", 0, "Layer 1");
    };
    // The module name is fixed here, so the whole panel shows values of that one module; callers
    // give the port and the parameter.
    const auto parameter = [&s](const std::string& name, const char* port, const std::string& parameter)
    {
        s += "PARAMETER control='" + name + "' port='" + port + "' module='CPU Rep' parameter='" + parameter +
             "' valuestring='generic'\n";
    };
    const auto label = [&](const std::string& name, float x, float y, float w, float h, const std::string& parent,
                           const char* text)
    {
        // The control line must come first, as the properties below refer to it by name. Labels
        // that get their text from a parameter are made with an empty text and bound afterwards.
        control("Label", name, x, y, w, h, parent, "ffffffff");
        colours(name, "none", "none");
        property(name, "labeltext", 0, text);
        property(name, "user edit", 0, "NO");
    };

    // getBackPanel and addBackPanelIfMissing search for exactly this name, so a change here has to
    // be made there too.
    const std::string panel = "*mpm* Back Panel";
    control("Pane", panel, 13, 44, 694, 369, "root", "1");
    colours(panel, "greyA0", "trans black", true);
    property(panel, "hideOnInit", 0, "YES");
    property(panel, "movable", 0, "YES");
    label("*mpm* Title", 8, 6, 400, 24, panel, "Module Performance Meter");
    control("Button On-Off", "*mpm* Run Stop", 8, 32, 90, 22, panel, "ffffffff");
    colours("*mpm* Run Stop", "greyC0", "trans black");
    parameter("*mpm* Run Stop", "Button Value", "Status");
    label("*mpm* Run Stop Label", 0, 0, 90, 22, "*mpm* Run Stop", "Run/Stop");
    control("Button On-Off", "*MPM* Close Button", 661, 3, 26, 21, panel, "ffffffff");
    colours("*MPM* Close Button", "greyC0", "trans black");
    // Ties the close button to the panel by name.
    property("*MPM* Close Button", "clientpane", 1, panel.c_str());
    label("*MPM* Close Label", 0, 0, 26, 21, "*MPM* Close Button", "X");
    for (std::int32_t row = 0; row < 10; ++row)
    {
        // Rows are 30 apart and 25 high: the first starts at 60, the tenth at 330 and ends at 355,
        // inside the panel's height of 369.
        const auto y = static_cast<float>(60 + 30 * row);
        // Control names count from 1 and parameters from 0: the first row is "*mpm* Panel 1" and
        // shows Meter0 and Module0.
        const std::string n = std::to_string(row + 1);
        const std::string rowPane = "*mpm* Panel " + n;
        control("Pane", rowPane, 8, y, 333, 25, panel, "ffffffff");
        colours(rowPane, row % 2 ? "trans grey" : "greyC0", "none", true);
        control("Meter", "*mpm* M" + n, 14, y + 5, 103, 16, rowPane, "ffffffff");
        colours("*mpm* M" + n, "trans black", "none");
        parameter("*mpm* M" + n, "Meter Value", "Meter" + std::to_string(row));
        label("*mpm* T" + n, 122, y + 3, 211, 20, rowPane, "");
        parameter("*mpm* T" + n, "Text", "Module" + std::to_string(row));
    }
    control("Pane", "*mpm* Suggestions", 350, 60, 336, 120, panel, "ffffffff");
    colours("*mpm* Suggestions", "trans grey", "none", true);
    label("*mpm* Suggestions Title", 356, 62, 320, 20, "*mpm* Suggestions", "Suggestions");
    label("*mpm* Suggest", 356, 84, 320, 90, "*mpm* Suggestions", "");
    parameter("*mpm* Suggest", "Text", "Suggest");
    control("Pane", "*mpm* Info", 350, 190, 336, 170, panel, "ffffffff");
    colours("*mpm* Info", "trans grey", "none", true);
    label("*mpm* Info Title", 356, 192, 320, 20, "*mpm* Info", "Info");
    // Each word serves twice, as the end of the label's name and as the parameter it shows, so it
    // must match the module's own spelling.
    static constexpr const char* kInfo[] = {"CPUMake", "Cores", "GHz", "CPUFeat", "SampleR"};
    for (std::int32_t i = 0; i < 5; ++i)
    {
        const std::string name = std::string("*mpm* ") + kInfo[i];
        // Steps of 28 place the five labels at 216, 244, 272, 300 and 328.
        label(name, 356, static_cast<float>(216 + 28 * i), 320, 24, "*mpm* Info", "");
        parameter(name, "Text", kInfo[i]);
    }
    return s;
}
} // namespace

// Takes a place in the list, which is not the same as the theme's own index. The pointer leads
// into the list and may dangle once a theme is added; switchTheme copies the theme for that
// reason.
const AM_ViewMan::Theme* AM_ViewMan::getTheme(std::int32_t position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= themes.size()) return nullptr;
    return &themes[static_cast<std::size_t>(position)];
}

const AM_ViewMan::Theme* AM_ViewMan::findThemeByPath() const
{
    const std::filesystem::path last(lastScriptPath);
    for (const Theme& t : themes)
    {
        // A theme with an index is matched by its whole path. One with index 0 is matched by file
        // name alone, since switchTheme puts the scripts folder in front of its path: "Blue.txt"
        // matches a last path ending in "skins/Blue.txt".
        if (t.index != 0 ? std::filesystem::path(t.path) == last
                         : std::filesystem::path(t.path).filename() == last.filename())
            return &t;
    }
    return nullptr;
}

std::string AM_ViewMan::getDefaultThemeFileName() const
{
    // Joined without a separator: a product called "Foo" gives "Foodefault.txt".
    // makeCurrentSkinDefault writes this file and resolveDefaultSkinName reads it.
    return productFileName(pluginDescription) + "default.txt";
}

// Three sources are asked in order: the skin named by the state, the user's preference, then the
// default theme file. A name that no theme bears falls through to the next source. The result is
// the theme's index, and the path is set on each way out.
std::int32_t AM_ViewMan::getDefaultSkin(std::wstring& path)
{
    if (!stateSkinName.empty())
        for (const Theme& t : themes)
            if (t.name == stateSkinName)
            {
                AM_STD::logPrintf("!AM_STD::Strcmp( G_File, AScript->name ) %s", t.name.c_str());
                path = t.path;
                return t.index;
            }
    const std::optional<std::string> preferred = getPreference("AllViews", "DefaultSkin", 0);
    if (preferred && !themes.empty())
        for (const Theme& t : themes)
            if (t.name == *preferred)
            {
                path = t.path;
                AM_STD::logPrintf("will load %s, because it's set as user preference default skin", t.name.c_str());
                return t.index;
            }
    // The last resort is a bare file name without its folder, and it is not checked here for
    // existence.
    path = wide(getDefaultThemeFileName());
    return 0;
}

// Turns the one line written by makeCurrentSkinDefault back into a theme name. The line either
// names a theme or includes a file. On failure the caller's name is left as it was.
bool AM_ViewMan::resolveDefaultSkinName(std::string& name)
{
    const std::optional<std::wstring> scripts = getPath(kScriptsFolder);
    if (!scripts) return false;
    const std::filesystem::path file = std::filesystem::path(*scripts) / getDefaultThemeFileName();
    if (!AM_ReadableSkinFile(file)) return false;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    // The buffer below has 256 bytes, so a line cut to 255 characters leaves room for the closing
    // zero whatever part of it is scanned.
    if (line.size() > 255) line.resize(255);
    // getline removes the line feed only, so a file saved with two-character line ends still has
    // the carriage return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    char read[256] = {};
    const bool themeLine = line.compare(0, 5, "THEME") == 0;
    if (themeLine)
        AM_STD::SScanf(line.c_str(), "THEME name='%s'", read);
    else
        AM_STD::SScanf(line.c_str(), "INCLUDE filename='%s'", read);
    if (!read[0]) return false;
    // A THEME line may match by name or by path, an INCLUDE line by path alone. The path is
    // compared as whole text: "Blue.txt" does not match a theme stored as "skins/Blue.txt". The
    // caller gets the theme's name in either case.
    for (const Theme& t : themes)
        if ((themeLine && t.name == read) || narrow(t.path) == read)
        {
            name = t.name;
            return true;
        }
    return false;
}

// Records the choice in two places: the default theme file and the user preference that
// getDefaultSkin asks before that file. A scanned theme is written by name, a skin opened from the
// main script by its file name.
bool AM_ViewMan::makeCurrentSkinDefault()
{
    const std::optional<std::wstring> scripts = getPath(kScriptsFolder);
    if (!scripts)
    {
        AM_STD::logText("Not a valid script path, can't make default");
        return false;
    }
    const std::filesystem::path folder(*scripts);
    const std::filesystem::path file = folder / getDefaultThemeFileName();
    if (themeIndex != 0)
    {
        // The theme in use is the scanned one of that index; its list position differs
        // once scripts declared themes before the scan or the scan skipped a folder.
        const Theme* theme = nullptr;
        for (const Theme& t : themes)
            if (t.index == themeIndex)
            {
                theme = &t;
                break;
            }
        if (!theme)
        {
            AM_STD::logText("Not a valid script, can't make default");
            return false;
        }
        const std::string name = theme->name;
        // The file goes first and the preference follows once it is written, so a failed write
        // leaves the old preference standing.
        if (!writeLine(file, "THEME name='" + name + "'\n"))
        {
            AM_STD::logPrintf("couldn't write: '%s'", file.string().c_str());
            return false;
        }
        AM_STD::logPrintf("new default theme: '%s'", name.c_str());
        setPreferenceQuiet("AllViews", "DefaultSkin", name.c_str(), 0, 1, true);
        return true;
    }
    const std::optional<std::wstring> main = getPath(kMainScript);
    // A product "Foo" opened on "Foo.txt" in the scripts folder is already on its standard skin,
    // so there is nothing to record.
    if (!main || std::filesystem::path(*main) == folder / (productFileName(pluginDescription) + ".txt"))
    {
        AM_STD::logText("Couldn't make default: Editor opened on default theme...");
        return false;
    }
    const std::filesystem::path mainPath(*main);
    // Without this test the default file would be made to include itself.
    if (mainPath == file) return false;
    const std::string mainName = mainPath.filename().string();
    if (!writeLine(file, "INCLUDE filename='" + mainName + "'\n"))
    {
        AM_STD::logPrintf("couldn't write: '%s'", file.string().c_str());
        return false;
    }
    AM_STD::logPrintf("new default: '%s'", mainName.c_str());
    // The default file is already written, so finding no theme of that name still counts as
    // success; the preference is then left alone.
    for (const Theme& t : themes)
        if (narrow(t.path) == mainName)
        {
            const std::string name = t.name; // the preference's listeners may change the list
            setPreferenceQuiet("AllViews", "DefaultSkin", name.c_str(), 0, 1, true);
            break;
        }
    return true;
}

// Moves the skin's first child to the editor's position and sizes the roots around it. From the
// rectangle passed in just the position is read; width and height are results. When the skin has
// no child, false comes back and the rectangle is untouched.
bool AM_ViewMan::fitEditorToSkin(AM_Rect& editorRect)
{
    AM_ViewControl* root = getSkinRoot();
    AM_ViewControl* first = firstChildOf(root);
    if (!first) return false;
    AM_Rect r;
    first->getEnclosingBounds(r, false);
    // Moves by the difference: contents starting at (-10, 5) in an editor at (0, 0) shift by (10,
    // -5), so parts that stick out to the left or above are brought in.
    first->moveBy(editorRect.x - r.x, editorRect.y - r.y, true, false);
    resizeTo(root, r.width, r.height);
    // The skin may hang below the top control and not be it; then both need the new size.
    if (rootControl != root) resizeTo(rootControl, r.width, r.height);
    // Controls keep unscaled sizes while the editor's rectangle is scaled: a skin 720 wide at a
    // scale of 1.5 gives 1080.
    editorRect.width = r.width * guiScale;
    editorRect.height = r.height * guiScale;
    // Areas marked for redrawing were measured on the old layout, so they are dropped.
    for (AM_Rect& dirty : dirtyRects)
        dirty = {};
    return true;
}

// Leaves the position with the view manager and does not switch here, so the controls are still
// alive when this call returns to its caller.
void AM_ViewThemes::selectSkin(AM_ViewMan& viewMan, std::int32_t position)
{
    viewMan.setTimedSetupIndex(position);
    // The old controls stop listening to preferences now, while they still exist; switchTheme
    // makes no such call itself.
    if (AM_ViewControl* root = viewMan.getRootControl()) root->unregisterPreferences(false);
}

void AM_ViewMan::switchTheme(std::int32_t position)
{
    // Looked up before drawing is switched off: a position past the end must not leave
    // the editor refusing to draw and to take the pointer for good.
    const Theme* found = getTheme(position);
    if (!found) return;
    const Theme theme = *found; // reading the theme may register more
    // The hovered control is about to go.
    input.hoverControl = nullptr;
    input.hoverPoint = vec2{-1.0f, -1.0f};
    // From here until the display chain is rebuilt there may be links to controls that are gone,
    // so drawing stays off for the whole exchange.
    input.absolutelyNoDrawing = true;
    clearSetup();
    if (theme.index != 0)
    {
        // A theme with an index brings a path that is loaded as it stands; the other branch needs
        // the scripts folder in front.
        themeIndex = theme.index;
        loadSetup(theme.path, 0, nullptr);
    }
    else
    {
        themeIndex = 0;
        if (const std::optional<std::wstring> scripts = getPath(kScriptsFolder))
        {
            // The joined path is also recorded as the main script, which makeCurrentSkinDefault
            // reads later to write its INCLUDE line. Without a scripts folder nothing is loaded,
            // and the steps below cope with a missing root.
            setPath(kMainScript, wide(std::filesystem::path(*scripts) / std::filesystem::path(theme.path)));
            loadSetup(*getPath(kMainScript), 0, nullptr);
        }
    }
    // The old position is kept so that the new skin appears in the same place; the size stays zero
    // because fitEditorToSkin fills it in.
    AM_Rect editor{0.0f, 0.0f, 0.0f, 0.0f};
    if (AM_ViewControl* root = getSkinRoot()) editor = {root->getBounds().x, root->getBounds().y, 0.0f, 0.0f};
    fitEditorToSkin(editor);
    if (AM_ViewControl* root = getSkinRoot())
    {
        root->setVisibleInLayers(true, kAllLayers, false);
        // The new skin's controls read their preferences as on a fresh open.
        root->receiveMessage(this, kMsg_SkinSetUp, uiOpenCount, nullptr);
    }
    const std::optional<std::wstring> main = getPath(kMainScript);
    AM_STD::logPrintf("done loading '%s'", main ? narrow(*main).c_str() : "");
    // Both chains are rebuilt before drawing is allowed again, since they have to lead to the new
    // controls.
    updateDisplayChain();
    updateTimerChain();
    input.absolutelyNoDrawing = false;
    // The new skin has its own size: the user's scale is fitted to it again.
    setUserScale(getUserScale(), false);
    // The new skin's switches learn which modulators are in use on the next tick.
    requestInterfaceSync(true, 0);
    drawAll();
}

bool AM_ViewMan::rereadSkinForEditing()
{
    // Cleared before anything can fail, so a reread that finds no path is not asked for again by
    // the same flag.
    editableRereadPending = false;
    // Copied, because the member may change while the skin is cleared and loaded.
    const std::wstring path = currentSetupPath;
    if (path.empty()) return false;
    // The hovered control is about to go, and so are the old skin's preference listeners.
    input.hoverControl = nullptr;
    input.hoverPoint = vec2{-1.0f, -1.0f};
    input.absolutelyNoDrawing = true;
    AM_Rect place{0.0f, 0.0f, 0.0f, 0.0f};
    if (AM_ViewControl* root = getSkinRoot())
    {
        // Has to come before clearSetup: afterwards the controls that would take themselves off
        // the preference lists are gone.
        root->unregisterPreferences(false);
        place = {root->getBounds().x, root->getBounds().y, 0.0f, 0.0f};
    }
    clearSetup();
    // The 1 brings the controls in ready for editing, where switchTheme passes 0.
    loadSetup(path, 1, nullptr);
    fitEditorToSkin(place);
    if (AM_ViewControl* root = getSkinRoot())
    {
        root->setVisibleInLayers(true, kAllLayers, false);
        // The editor's own panel went with the old skin; it comes back as it was, hidden
        // and no part of what a save writes.
        addBackPanelIfMissing(false);
        // Done after the back panel is added, so its controls are registered along with those of
        // the skin.
        root->registerPreferences(false, nullptr);
        root->receiveMessage(this, kMsg_SkinSetUp, uiOpenCount, nullptr);
    }
    updateDisplayChain();
    input.absolutelyNoDrawing = false;
    requestInterfaceSync(true, 0);
    // The controls came in edit mode; the editor's switch follows them.
    editModeOn = true;
    if (AM_ViewControl* first = firstChildOf(getSkinRoot())) first->setEditMode(true);
    updateTimerChain();
    drawAll();
    return true;
}

void AM_ViewMan::addBackPanelIfMissing(bool editable)
{
    // A skin saved by the skin editor holds the meter itself; it waits hidden as well.
    if (!rootControl || !rootControl->findByName("*mpm* Back Panel"))
    {
        // A missing root also leads here, and the root is tested again after the parse. The length
        // passed is that of the text without its closing zero.
        const std::string script = backPanelScript();
        parseSetupLine(script.c_str(), static_cast<std::int32_t>(script.size()), editable);
    }
    // The meter opens on request only; until panes read "hideOnInit" it is hidden here.
    if (rootControl)
        if (auto* panel = dynamic_cast<AM_ViewControl*>(rootControl->findByName("*mpm* Back Panel")))
            panel->setVisibleInLayers(false, kAllLayers, false);
}

// To be called before showErrorMessage, which copies both texts into its controls; a message
// already on screen does not follow a later change.
void AM_ViewMan::setSupportAddresses(const std::string& faq, const std::string& mail)
{
    faqAddress = faq;
    supportMail = mail;
}

void AM_ViewMan::showErrorMessage(const char* text, bool centre)
{
    // A null or empty text is replaced, so the message pane is not shown blank.
    const char* shown = text && text[0] ? text : "unspecified error";
    // Without the label type the message would reach no one: the log has it always.
    AM_STD::logPrintf("(AM_ViewMan::showErrorMessage) %s", shown);
    // The size of the array includes its closing zero, which is no part of the script, hence the
    // minus one.
    parseSetupLine(kMessageSkin, static_cast<std::int32_t>(sizeof kMessageSkin - 1), false);
    // Read after the parse, which may be what creates the root. The lookups below use this copy.
    AM_ViewControl* root = rootControl;
    const auto find = [root](const char* name) -> AM_ViewControl*
    { return root ? dynamic_cast<AM_ViewControl*>(root->findByName(name)) : nullptr; };
    const auto setLabel = [&find](const char* name, const char* value, const char* size)
    {
        // A label that was not created is passed over, so a message that can be shown only in part
        // does not stop the rest.
        if (AM_ViewControl* label = find(name))
        {
            AM_ViewControl::setLabelText(label, value);
            label->setProperty("displayTextSize", 0, size);
        }
    };
    setLabel("Message", shown, "20");
    setLabel("Message2", "click link below to open FAQ in web browser", "20");
    parseSetupLine(kMessageLink, static_cast<std::int32_t>(sizeof kMessageLink - 1), false);
    // The link is a button that opens its caption, the address, with the system's handler.
    AM_ViewControl* linkControl = find("link");
    // The cast gives null both when the link was not created and when it is another type of
    // control; the message then stands without a working link.
    if (auto* link = dynamic_cast<AM_View_ActionButton*>(linkControl))
    {
        link->configure(AM_View_ActionButton::kLinkAction, faqAddress.c_str(), false);
        link->setTextSize(15.0f);
        if (AM_Colour* text = findColour("defaultText")) linkControl->setColour(text, 2);
    }
    AM_STD::logText("BUTTON!");
    std::string support = "If the page does not open, please write to " + supportMail + " for help.";
    // The fixed words take 53 characters, so an address of up to 201 fits whole. A longer one
    // pushes the end of the sentence off.
    if (support.size() > 254) support.resize(254);
    setLabel("Message4", support.c_str(), "12");
    const std::string product = productFileName(pluginDescription);
    setLabel("Message3", product.c_str(), "20");
    // Remembers the label that carries the product's name; null when the message skin could not
    // build it.
    errorMessageControl = find("Message3");
    if (centre)
        if (AM_ViewControl* pane = find("MsgPane"))
        {
            // The pane's 600 by 400 are taken from the skin root's size: a root of 1000 by 700
            // puts it at (200, 150). A root narrower than the pane gives a negative position, so
            // it sticks out equally on both sides: 500 wide gives -50.
            const AM_ViewControl* top = getSkinRoot();
            const float width = top ? top->getBounds().width : 0.0f;
            const float height = top ? top->getBounds().height : 0.0f;
            pane->moveTo(vec2{(width - 600.0f) * 0.5f, (height - 400.0f) * 0.5f}, false);
        }
}
