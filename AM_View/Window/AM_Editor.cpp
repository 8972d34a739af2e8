#include "AM_View/Window/AM_Editor.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewManAdapter.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/skin/AM_ViewSkinFile.h"
#include "AM_View/viewman/AM_ViewStartScale.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_EditorLocale.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_ImageFolder.h"
#include "AM_View/Window/AM_PopupMenuWindow.h"
#include "AM_View/Window/AM_RendererChoice.h"
#include "AM_View/Window/AM_TextFieldWindow.h"
#include "AM_View/Window/AM_X11ViewClipboard.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/presets/AM_EditorPresetLists.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_DirectoryFinder.h"
#include "platform/linux/AM_CurlServiceImpl.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_X11DataFormats.h"
#include "platform/x11/AM_X11DragSource.h"
#include "platform/x11/AM_X11DropRouting.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "platform/x11/AM_XcbConnection.h"
#include "presets/SoundSets/AM_ArchivePresetLinks.h"
#include "presets/manager/AM_PresetFileType.h"

#include <xcb/xcb.h>

namespace
{
std::string nameOf(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

std::wstring widePath(const std::filesystem::path& p)
{
    return p.wstring();
}
} // namespace

AM_Editor::AM_Editor(const Options& options) : loader(options.loaderTiming) {}

float AM_Editor::displayScale(const Options& options, xcb_connection_t* display)
{
    if (options.dpiScale > 0.0f) return options.dpiScale;
    const float desktop = display ? AM_RendererChoice::queryDisplayDpi(display).scale : 1.0f;
    return desktop > 0.0f ? desktop : 1.0f;
}

std::unique_ptr<AM_Editor> AM_Editor::open(AM_View_Interface* viewInterface,
                                           const AM_ProcessDescription& description,
                                           std::uint32_t parentWindow, const Options& options,
                                           std::string& error)
{
    try
    {
        std::unique_ptr<AM_Editor> self(new AM_Editor(options));
        self->display =
            AM_XcbConnection::open(options.display.empty() ? nullptr : options.display.c_str(), error);
        if (!self->display) return nullptr;
        if (options.forceSoftware)
            self->vm =
                AM_RendererChoice::build(AM_RendererChoice::decide(AM_RendererChoice::kSoftware, false),
                                         viewInterface, nullptr, self->display.get(), parentWindow);
        else if (options.renderer >= 0)
            self->vm = AM_RendererChoice::buildRequested(options.renderer, viewInterface, nullptr,
                                                         self->display.get(), parentWindow);
        else
            self->vm = CreateWindowsViewMan(viewInterface, nullptr, self->display.get(), parentWindow);
        if (!self->vm)
        {
            error = "no view manager for the editor";
            return nullptr;
        }
        // Without the selection the editor still runs: copies stay inside it.
        std::string clipboardError;
        self->selection = AM_X11Clipboard::open(options.display.empty() ? nullptr : options.display.c_str(),
                                                clipboardError);
        if (self->selection)
        {
            self->clipboard = std::make_unique<AM_X11ViewClipboard>(*self->selection);
            self->vm->setClipboard(self->clipboard.get());
        }
        else
            AM_STD::logPrintf("ERROR(AM_Editor): no system clipboard: %s", clipboardError.c_str());
        self->startUp(description, options);
        // The start-up took its scale (the desktop's DPI, the user's size step) before the
        // skin had a root view, so the drawing context has not been sized by it yet.
        self->vm->getScaleState().setSuppressHostResize(true);
        self->vm->applyGuiScale(self->vm->getGuiScale());
        self->vm->getScaleState().setSuppressHostResize(false);
        const float fittedScale = self->vm->getGuiScale();
        // The view manager started with the desktop's factor; a host's scale takes its
        // place. The host asks for the editor's size once it attached the window, so no
        // resize request goes back to it now.
        if (const float factor = displayScale(options, self->display->raw());
            factor != self->vm->getDpiScale())
        {
            self->vm->getScaleState().setSuppressHostResize(true);
            self->vm->setDpiScale(factor);
            self->vm->getScaleState().setSuppressHostResize(false);
        }
        // The editor was fitted to its skin at the scale before the host's.
        if (fittedScale > 0.0f)
        {
            const float rescale = self->vm->getGuiScale() / fittedScale;
            self->rect.width *= rescale;
            self->rect.height *= rescale;
        }
        const auto width = static_cast<std::int32_t>(self->rect.width);
        const auto height = static_cast<std::int32_t>(self->rect.height);
        self->editorWindow =
            AM_EditorWindow::open(*self->vm, *self->display, parentWindow, width, height, error);
        if (!self->editorWindow) return nullptr; // the destructor shuts the view manager down
        AM_EditorWindow* window = self->editorWindow.get();
        self->dropRouter = std::make_unique<AM_X11DropRouting>(
            *self->vm, [window] { return window->window().getModifierState(); });
        std::string dropError;
        self->dropTarget =
            AM_X11DropTarget::attach(options.display.empty() ? nullptr : options.display.c_str(),
                                     self->editorWindow->id(), *self->dropRouter, dropError);
        if (!self->dropTarget) AM_STD::logPrintf("ERROR(AM_Editor): drops are off: %s", dropError.c_str());
        self->openDrags(options.display);
        AM_Editor* editor = self.get();
        const std::string displayName = options.display;
        // Dialogs and message boxes: transient windows centred on the editor, run while
        // the editor timer goes on.
        AM_EditorDialogs::Host dialogHost;
        dialogHost.runner.display = displayName;
        dialogHost.runner.place = [editor](AM_DialogWindow::Options& o)
        {
            AM_X11Window& w = editor->window().window();
            if (!w.originOnScreen(o.areaX, o.areaY)) return false;
            o.areaWidth = w.width();
            o.areaHeight = w.height();
            o.transientFor = AM_X11Window::topLevelOf(editor->connection(), w.id());
            return true;
        };
        dialogHost.runner.area = [editor] {
            return AM_Dialog::Rect{0.0f, 0.0f, editor->rect.width, editor->rect.height};
        };
        dialogHost.runner.tick = [editor] { editor->modalTick(); };
        dialogHost.runner.periodMs = self->timerPeriodMs();
        dialogHost.locale = [editor] { return editor->vm->getRuntime().locale.get(); };
        dialogHost.onEditorThread = [editor] { return editor->vm->getRuntime().onGuiThread(); };
        dialogHost.viewMan = self->vm.get();
        self->dialogService = std::make_unique<AM_EditorDialogs>(std::move(dialogHost));
        self->vm->setDialogService(self->dialogService.get());
        // Menus open where the pointer is, on a connection of their own.
        self->vm->setPopupRunner(
            [editor, displayName](AM_PopupMenuPages&& pages)
            {
                std::int32_t x = 0;
                std::int32_t y = 0;
                editor->window().window().pointerPosition(x, y);
                std::string reason;
                auto popup = AM_PopupMenuWindow::open(displayName, std::move(pages), x, y, reason);
                if (!popup)
                {
                    AM_STD::logPrintf("ERROR(AM_Editor): the menu could not open: %s", reason.c_str());
                    return 0;
                }
                // The editor goes on painting under the menu: a sub-menu that closes leaves
                // no picture of itself over the editor.
                return popup->run([editor] { editor->menuTick(); }, editor->timerPeriodMs());
            });
        // The text field is a child of the editor window on a connection of its own.
        self->vm->setTextField(
            [editor, displayName](const AM_Win_ViewMan::TextFieldRequest& request)
            {
                AM_TextFieldWindow::Style style;
                style.background = request.background;
                style.fontSize = request.fontHeight;
                style.alignment = request.alignment;
                const AM_Rect& r = request.deviceRect;
                std::string reason;
                editor->textField = AM_TextFieldWindow::open(
                    displayName, editor->editorWindow->id(), static_cast<std::int32_t>(r.x),
                    static_cast<std::int32_t>(r.y), std::max(1, static_cast<std::int32_t>(r.width)),
                    std::max(1, static_cast<std::int32_t>(r.height)), request.text, style, reason);
                if (!editor->textField)
                    AM_STD::logPrintf("ERROR(AM_Editor): the text field could not open: %s", reason.c_str());
                return editor->textField != nullptr;
            },
            [editor]
            {
                std::string text;
                if (editor->textField) text = editor->textField->text();
                editor->textField.reset();
                return text;
            });
        self->vm->setTextFieldKeys(
            [editor](bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers)
            {
                if (editor->textField) editor->textField->typeKey(down, virtualKey, character, modifiers);
            });
        return self;
    }
    catch (const std::exception& e)
    {
        error = std::string("the editor could not open: ") + e.what();
        AM_STD::logPrintf("ERROR(AM_Editor::open): %s", error.c_str());
        return nullptr;
    }
}

void AM_Editor::startUp(const AM_ProcessDescription& description, const Options& options)
{
    const auto started = std::chrono::steady_clock::now();
    AM_Win_ViewMan& v = *vm;
    v.setPluginDescription(description);
    const std::string product = nameOf(description.productName, sizeof description.productName);
    const std::string fileName = nameOf(description.pluginName, sizeof description.pluginName);

    std::filesystem::path data = options.dataFolder;
    if (data.empty())
        if (const auto found = findDataFolder(product)) data = *found;
    if (!data.empty())
    {
        v.setPath(3, widePath(data / "Scripts"));
        v.setPath(4, widePath(data / "Images"));
        v.setPath(5, widePath(data / "Fonts"));
    }
    // The help menu's documentation folder, asked for at each use: the user may create it
    // while the editor is open.
    AM_ViewMan::HelpServices help;
    help.documentationFolder = [maker = nameOf(description.maker, sizeof description.maker), product]
    {
        return SFindDirectory(DirectoryType::Documentation, DirectoryDomain::User, maker, product, product,
                              DirectoryCreateMode::MustExist);
    };
    help.installSoundSet = [this]
    {
        if (!adapter || (archiveReceiver && archiveReceiver->taskRunning())) return;
        dropSoundSetReceiver();
        AM_ArchiveReceiver::Links links = soundSetLinks();
        archiveReceiver = AM_ArchiveReceiver::checkSoundsetFile(*adapter, std::move(links));
        // The running install is the view manager's archive operation until the next drag.
        vm->setGlobalDropReceiver(archiveReceiver.get());
    };
    v.setHelpServices(std::move(help));

    // The editor's texts and dialogs come from the locale archive of the same data folder
    // as its skin.
    AM_EditorLocale::Host localeHost;
    localeHost.names = description.toPluginNames();
    localeHost.dataFolder = data;
    localeHost.mousePresses = [&v] { return static_cast<std::int64_t>(v.getInputState().mouseDownCount); };
    localeHost.dialog = [&v](const std::string& name, const std::map<std::string, std::string>& values)
    {
        if (AM_ViewDialogService* dialogs = v.getDialogService())
            dialogs->showDialog(name, values, {});
        else
            AM_STD::logPrintf("ERROR(AM_Locale): no dialogs to show '%s' in.", name.c_str());
    };
    localeOwner = std::make_unique<AM_EditorLocale>(std::move(localeHost));
    AM_InstallEditorLocale(v, *localeOwner);

    AM_ViewInstanceRecord* record = v.getInstanceRecord();
    const std::int32_t instances = record ? ++record->useCount : 0;
    AM_STD::logPrintf("numInstances %d", instances);
    v.registerControlTypesAndColours();
    v.setPreferenceUIInf();
    if (instances == 1) v.loadPreferences();
    v.tellCurrentPresetFile();
    connectLists(description, options.productVersion);
    connectSoundSets(nameOf(description.maker, sizeof description.maker), product);

    static constexpr const char* kGammaNames[] = {"brighter", "bright", "neutral", "dark", "darker"};
    const std::string gamma = v.getPreference("AllViews", "Graphics Gamma", 0).value_or("neutral");
    for (std::int32_t i = 0; i < 5; ++i)
        if (gamma == kGammaNames[i])
        {
            v.setGraphicsGamma(i);
            break;
        }

    AM_ApplyStartScale(v);

    if (const auto images = v.getPath(4))
        graphicsScanned = AM_ScanImageFolder(v, std::filesystem::path(*images), 0, product);
    else
        AM_STD::logText("ERROR(AM_ViewMan::initialize): image path not set.");
    if (!data.empty()) scanThemes(data / AM_FolderNames::kThemes, fileName);

    // The build that opens its skin editor takes the editor's size from the core module.
    rect = options.rect;
    AM_View_Interface* vi = v.getViewInterface();
    if (description.defaultGraphics && vi)
    {
        if (const AM_ParamInfo* h = vi->findParameter("PCore", "EditorH"))
            rect.height =
                static_cast<float>(static_cast<std::int32_t>(vi->getParameterValue(h->ParamID, false)));
        if (const AM_ParamInfo* w = vi->findParameter("PCore", "EditorW"))
            rect.width =
                static_cast<float>(static_cast<std::int32_t>(vi->getParameterValue(w->ParamID, false)));
    }
    AM_ViewControl* editRoot = v.createEditRootPane(rect);
    if (description.defaultGraphics)
    {
        // The skin editor's own panes come from the editor-setup script and wait hidden
        // until the editor asks for them.
        v.setEditModeAtStart(true);
        v.setEditModeOn(true);
        if (!v.getPath(7))
            if (const auto scripts = v.getPath(3))
                v.setPath(7, widePath(std::filesystem::path(*scripts) / "EditorSetup.txt"));
        if (const auto setup = v.getPath(7)) v.loadSetup(*setup, 0, nullptr);
        editRoot->setVisibleInLayers(true, 0xFFFFFFFFu, true);
        if (AM_ViewControl* first = editRoot->firstChildControl())
            first->setVisibleInLayers(false, 0xFFFFFFFFu, true);
    }

    // The scripts default to the product's own in the scripts folder; a main skin the
    // creator set stays.
    const bool creatorSetSkin = v.getPath(6).has_value();
    if (const auto scripts = v.getPath(3))
    {
        const std::filesystem::path folder(*scripts);
        const std::pair<std::int32_t, std::string> defaults[] = {
            {8, "PreferencesMenu.txt"}, {9, "Inject.txt"}, {6, fileName + ".txt"}};
        for (const auto& [slot, file] : defaults)
            if (!v.getPath(slot)) v.setPath(slot, widePath(folder / file));
    }

    const std::optional<std::string> fonts =
        v.getPath(5) ? std::optional<std::string>(std::filesystem::path(*v.getPath(5)).string())
                     : std::nullopt;
    if (AM_Win_Context* context = v.getWinContext())
    {
        context->setBounds(options.rect);
        if (fonts) context->setFontFolder(*fonts);
    }
    // The popup menus and dialogs draw with the software renderer whichever renderer draws
    // the editor: they find their text font in the same folder.
    if (fonts) AM_AGG_Context::setSharedFontFolder(*fonts);
    v.setStateSkinName(options.stateSkinName);
    loadMainSkin(creatorSetSkin);
    if (!v.isEditModeAtStart())
        AM_STD::logPrintf(
            "AM_ViewMan::initialize after loadSetup %f",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    // The process's only editor reads the preference files again now that its skin is
    // up, and the UI preference records are registered once more.
    if (AM_ViewMan::getViewManagerCount() == 1) v.loadPreferences();
    v.setPreferenceUIInf();
    // The skin's controls listen to their preferences from now on, every object reads
    // the stored values as on a fresh open, and the engine learns the editor is up.
    if (AM_ViewControl* root = v.getRootControl()) root->registerPreferences(true, nullptr);
    v.notifyBoss(kMsgToAnyKind, kMsg_SkinSetUp, v.getUiOpenCount(), nullptr);
    if (vi) vi->sendInterComMessage("AudioMan", "COM_VIEW_INITIALIZED", "");
    // The undo buttons of the new skin show whether the history holds a step, and every
    // object adds its memory use to the editor's size.
    v.updateUndoButtons();
    std::int32_t uiSize = 0;
    v.notifyBoss(AM_ViewControl::kKindControl, kMsg_AddClassSize, 0, &uiSize);
    AM_STD::logPrintf("size of UI: %d", uiSize);

    // The modulator switches of the skin learn which modulators are in use.
    v.requestInterfaceSync(true, 0);

    // The view manager's tick starts the loader over this editor's graphics; it asks for
    // that only when it is the process's one editor.
    AM_Win_ViewMan* editorVm = vm.get();
    loader.shareRunFlag(v.imageLoaderRunFlag());
    loader.setFinished(
        [editorVm]
        {
            if (!editorVm->takeRedrawAfterImages()) return;
            if (AM_ViewControl* root = editorVm->getRootControl())
                editorVm->invalidateRect(root->getBounds());
        });
    v.setImageLoaderStart([this, editorVm]
                          { return loader.launch([editorVm] { return editorVm->getFirstGraphic(); }); });
    v.requestImageLoadIfOnlyEditor();

    // The check runs over the web-service state of the editor's runtime record.
    AM_ViewWebState& web = v.getRuntime().web;
    AM::Web::Detail::CurlSettings curl;
    curl.caFile = options.updateCaFile;
    web.service = std::make_unique<AM::Web::Service>(
        std::make_unique<AM::Web::Detail::CurlServiceImpl>(web.completions, curl));
    updates = std::make_unique<AM_UpdateCheck::Checker>(web, options.update);
    // Now, and again whenever the user switches the check on; the checker asks once.
    v.setUpdateCheckStarter(
        [this, product, version = options.productVersion]
        {
            const std::optional<std::string> allowed = vm->getPreference("AllViews", "Update Check", 0);
            std::weak_ptr<std::string> page = announcedPage;
            // The outcome arrives on this editor's timer, while the editor and its view
            // manager live (closing drops it); the info displays show the page's link.
            updates->start(allowed ? allowed->c_str() : nullptr, product, version,
                           [page, editorVm = vm.get()](const AM_UpdateCheck::Outcome& outcome)
                           {
                               const auto p = page.lock();
                               if (!p || !outcome.newer) return;
                               *p = outcome.page;
                               AM_View_InfoDisplay::announceUpdatePage(*editorVm, outcome.page);
                           });
        });
    v.startUpdateCheck();

    v.setEditMode(v.isEditModeAtStart());

    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    AM_STD::logPrintf("AM_ViewMan::initialize total %.2fms", total);
}

// Each folder of the themes folder that holds "Scripts/<product file name>.txt" is a
// theme, numbered from 1 in the order the folder lists them, with its own images. The
// scan only reads: a folder that is no theme is left as the user made it.
void AM_Editor::scanThemes(const std::filesystem::path& folder, const std::string& fileName)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error)) entries.push_back(it->path());
    std::int32_t index = 1;
    for (const std::filesystem::path& theme : entries)
    {
        const std::filesystem::path script = theme / "Scripts" / (fileName + ".txt");
        if (!std::filesystem::is_regular_file(script, error)) continue;
        const bool editorSetup = std::filesystem::exists(theme / "EditorSetup.txt", error);
        vm->addTheme(widePath(script), theme.filename().string().c_str(), index, editorSetup);
        const AM_ProcessDescription& d = vm->getPluginDescription();
        graphicsScanned +=
            AM_ScanImageFolder(*vm, theme / "Images", index, nameOf(d.productName, sizeof d.productName));
        ++index;
    }
}

// The skin the state or the user's default names, else the default theme file's, else
// the product's own; then the editor takes the skin's size and the performance meter
// joins it. Controls of the main skin are not in edit mode when the editor opens.
void AM_Editor::loadMainSkin(bool creatorSetSkin)
{
    AM_Win_ViewMan& v = *vm;
    v.clearSetup();
    // The skin root spans the editor until a skin gives it its own size: a message skin
    // is centred in it.
    if (AM_ViewControl* root = v.getSkinRoot())
    {
        const AM_Rect& b = root->getBounds();
        root->resizeBy(0.0f, 0.0f, rect.width - b.width, rect.height - b.height, false);
    }
    if (v.isEditModeAtStart())
    {
        // The skin editor reads the product's skin as editable and keeps the size the
        // core module gave; its controls stay in edit mode.
        if (const auto own = v.getPath(6)) v.loadSetup(*own, 1, nullptr);
        v.addBackPanelIfMissing(true);
        logControlCount();
        return;
    }
    const std::optional<std::wstring> scripts = v.getPath(3);
    std::optional<std::wstring> skin = v.getPath(6);
    if (!creatorSetSkin && scripts)
    {
        std::wstring chosen;
        const std::int32_t index = v.getDefaultSkin(chosen);
        const std::filesystem::path path =
            index != 0 ? std::filesystem::path(chosen) : std::filesystem::path(*scripts) / chosen;
        if (AM_ReadableSkinFile(path))
        {
            v.setThemeIndex(index);
            if (index == 0 && chosen != widePath(v.getDefaultThemeFileName())) v.setPath(6, widePath(path));
            skin = widePath(path);
        }
    }
    if (skin)
        v.loadSetup(*skin, 0, nullptr);
    else
        v.showErrorMessage("Installation Issue: No GUI resources", true);
    // A default file that names nothing usable leaves an empty editor; the product's own
    // skin is better than that.
    const std::optional<std::wstring> own = v.getPath(6);
    const AM_ViewControl* skinRoot = v.getSkinRoot();
    if (own && skin != own && (!skinRoot || !skinRoot->firstChildControl()))
    {
        v.clearSetup();
        v.setThemeIndex(0);
        v.loadSetup(*own, 0, nullptr);
    }
    // The message skin sits in the middle of the editor the host asked for; only a real
    // skin decides the editor's size.
    std::int32_t messageShown = 0;
    v.receiveMessage(nullptr, kMsg_QueryErrorShown, 0, &messageShown);
    // The editor's size is in pixels from here on, as a fitted skin gives it.
    if (messageShown)
    {
        const float scale = v.getGuiScale() > 0.0f ? v.getGuiScale() : 1.0f;
        rect.width *= scale;
        rect.height *= scale;
    }
    if (!messageShown && v.fitEditorToSkin(rect))
        if (AM_Win_Context* context = v.getWinContext())
        {
            const float scale = v.getGuiScale() > 0.0f ? v.getGuiScale() : 1.0f;
            context->setBounds({0.0f, 0.0f, rect.width / scale, rect.height / scale});
        }

    AM_ViewControl* root = v.getRootControl();
    if (root) root->setVisibleInLayers(true, 0xFFFFFFFFu, true);
    std::vector<AM_ViewControl*> stack{root};
    while (!stack.empty())
    {
        AM_ViewControl* c = stack.back();
        stack.pop_back();
        if (!c) continue;
        c->setFlags(c->getFlags() & ~AM_ViewControl::kEditMode);
        if (c->isEditMode()) AM_STD::logPrintf("EDITABLE: %s", c->getName());
        stack.push_back(c->nextControl());
        stack.push_back(c->firstChildControl());
    }
    v.addBackPanelIfMissing(false);
    logControlCount();
}

void AM_Editor::logControlCount()
{
    AM_Win_ViewMan& v = *vm;
    std::int32_t count = 0;
    std::int32_t bytes = 0;
    std::vector<AM_ViewControl*> stack{v.getRootControl()};
    const AM_View_ControlsRegistrar* registrar = v.getRegistrar();
    while (!stack.empty())
    {
        AM_ViewControl* c = stack.back();
        stack.pop_back();
        if (!c) continue;
        ++count;
        const AM_ControlTypeEntry* type = c->getTypeName();
        const AM_ControlTypeEntry* entry =
            registrar && type ? registrar->findTypeEntry(type->typeName) : nullptr;
        bytes += entry ? entry->instanceSize : 0;
        stack.push_back(c->nextControl());
        stack.push_back(c->firstChildControl());
    }
    AM_STD::logPrintf("Controls: %d / %d", bytes, count);
}

void AM_Editor::tick()
{
    if (editorWindow) editorWindow->tick();
    if (textField)
    {
        textField->pump();
        if (textField->isDone())
        {
            // The field goes before the view manager hears of it: the client's answer may
            // open the next one.
            const std::unique_ptr<AM_TextFieldWindow> ended = std::move(textField);
            vm->endTextInputInplace(ended->isCommitted(), ended->text());
        }
    }
    // Other programs get our copies while the editor idles.
    if (selection) selection->pump();
    if (dropTarget) dropTarget->pump();
    loader.tick();
    if (updates) updates->poll();
}

void AM_Editor::modalTick()
{
    // The editor paints and ticks under the dialog; its input waits for the dialog to end,
    // when only the releases of what was pressed before it (the press that opened it) go on.
    AM_X11Window* x11 = editorWindow ? &editorWindow->window() : nullptr;
    const bool outer = x11 && x11->isInputHeldModally();
    if (x11) x11->holdInputModally(true);
    tick();
    if (x11) x11->holdInputModally(outer);
}

void AM_Editor::menuTick()
{
    if (!editorWindow) return;
    struct Hold
    {
        AM_X11Window& window;
        explicit Hold(AM_X11Window& w) : window(w) { window.holdInput(true); }
        ~Hold() { window.holdInput(false); }
    } hold(editorWindow->window());
    editorWindow->pump();
}

std::int32_t AM_Editor::timerPeriodMs() const
{
    return editorWindow ? editorWindow->timerPeriodMs() : 40;
}

// The interface makes its preset lists over this editor from now on, with the product's
// preference table; files that arrive without our source texts (a file manager's copy,
// a drop) are typed by their contents for this product.
void AM_Editor::connectLists(const AM_ProcessDescription& description, std::int32_t productVersion)
{
    const std::string product = nameOf(description.productName, sizeof description.productName);
    // Files from other programs and preset files dragged out are typed by their contents.
    const auto typeOf = [product](const std::filesystem::path& path)
    { return AM_Parser::determinteTypeFromFile(path, product); };
    AM_X11DataFormats::setFileTyper(
        [typeOf](const std::filesystem::path& path)
        {
            const AM_Parser::TypeScanResult found = typeOf(path);
            return AM_X11DataFormats::FileGuess{found.type, found.product, found.module};
        });
    vm->setPresetFileTyper(
        [typeOf](const std::filesystem::path& path)
        {
            const AM_Parser::TypeScanResult found = typeOf(path);
            return AM_ViewMan::PresetFileType{found.type, found.product, found.module};
        });
    viewInterface = vm->getViewInterface();
    if (!viewInterface) return;
    listNames = description.toPluginNames();
    adapter = std::make_unique<AM_ViewManAdapter>(*vm, static_cast<std::uint32_t>(productVersion));
    connectPresetLists(*viewInterface, *adapter, PreferencesOwner{vm->getSharedPreferenceView(), &listNames});
    // The main list, over the product's library, exists from the start when the engine keeps
    // a preset file name; its names may be as long as that text parameter holds.
    if (const AM_ParamInfo* file = viewInterface->findParameter("PCore", "GFile");
        file && !viewInterface->findModulePresetList("Presets"))
        viewInterface->createModulePresetList(
            {"Presets", "main", 0, static_cast<std::int32_t>(std::max(file->maxValue, 0.0f)), std::nullopt});
}

void AM_Editor::connectSoundSets(const std::string& maker, const std::string& product)
{
    backupFolder = [maker, product]
    {
        return SFindDirectory(DirectoryType::Backups, DirectoryDomain::User, maker, product, product,
                              DirectoryCreateMode::Create);
    };
    // A drag that carries a sound set, or folders of one, gets a receiver of its own; while
    // an install runs, the running receiver answers every such drag (and refuses its drop).
    vm->setDropSessionHook(
        [this](AM_DragDrop::Session& session) -> AM_DragDrop::Receiver*
        {
            if (!AM_ArchiveReceiver::canReceive(session)) return nullptr;
            if (archiveReceiver && archiveReceiver->taskRunning()) return archiveReceiver.get();
            AM_ArchiveReceiver* receiver = newSoundSetReceiver();
            if (receiver) receiver->examine(session);
            return receiver;
        });
}

AM_ArchiveReceiver* AM_Editor::newSoundSetReceiver()
{
    if (!adapter) return nullptr;
    dropSoundSetReceiver();
    AM_ArchiveReceiver::Links links = soundSetLinks();
    archiveReceiver = std::make_unique<AM_ArchiveReceiver>(*adapter, std::move(links));
    return archiveReceiver.get();
}

// The receiver being replaced is idle; the view manager forgets it, and it goes before the
// links it uses.
void AM_Editor::dropSoundSetReceiver()
{
    if (archiveReceiver && vm->getGlobalDropReceiver() == archiveReceiver.get())
        vm->setGlobalDropReceiver(nullptr);
    archiveReceiver.reset();
}

AM_ArchiveReceiver::Links AM_Editor::soundSetLinks()
{
    archiveLinks.reset();
    AM_ArchiveReceiver::Links links;
    if (viewInterface)
        if (ModulePresetList* list = viewInterface->findModulePresetList("Presets"))
        {
            archiveLinks = std::make_unique<AM_ArchivePresetLinks>(*list);
            links = archiveLinks->links();
        }
    links.backupFolder = backupFolder;
    return links;
}

// Drags out run on a connection of their own. The press that started one holds the
// pointer on the editor's connection; it is given up so the drag can take it. While the
// drag runs, our own drop target answers (a drag over the editor itself), and it reads
// the dragged data from the drag's selection, in this same thread.
void AM_Editor::openDrags(const std::string& displayName)
{
    std::string error;
    dragOut = AM_X11DragSource::open(displayName.empty() ? nullptr : displayName.c_str(), error);
    if (!dragOut)
    {
        AM_STD::logPrintf("ERROR(AM_Editor): drags out are off: %s", error.c_str());
        return;
    }
    AM_Editor* editor = this;
    if (dropTarget) dropTarget->selection().setWaitHook([editor] { editor->dragOut->selection().pump(); });
    // The editor's timer keeps ticking meanwhile, so the drop description shows.
    auto lastTick = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    dragOut->setIdleHook(
        [editor, lastTick]
        {
            if (editor->dropTarget) editor->dropTarget->pump();
            const auto now = std::chrono::steady_clock::now();
            if (now - *lastTick >= std::chrono::milliseconds(editor->timerPeriodMs()))
            {
                *lastTick = now;
                editor->vm->handleTimer();
            }
        });
    vm->setDragRunner(
        [editor](const AM_Clipboard::Items& items, std::uint32_t allowed)
        {
            xcb_connection_t* c = editor->display->raw();
            xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
            xcb_flush(c);
            return editor->dragOut->run(items, allowed);
        });
}

void AM_Editor::shutDown()
{
    if (!vm) return;
    vm->setDragRunner({});
    if (dropTarget) dropTarget->selection().setWaitHook({});
    dragOut.reset();
    // A running install is stopped and joined before the lists and the adapter it uses go.
    vm->setDropSessionHook({});
    dropSoundSetReceiver();
    archiveLinks.reset();
    // The lists hold the adapter; they go first, and no list is made over this editor again.
    if (viewInterface && adapter)
    {
        viewInterface->resetModulePresetLists();
        viewInterface->setPresetListFactory({});
        viewInterface->setPresetListAccess({});
    }
    adapter.reset();
    // An open field ends unsaved before the editor it belongs to.
    if (vm->isTextFieldOpen()) vm->abortTextInput(true);
    vm->setTextField({}, {});
    vm->setDialogService(nullptr);
    dialogService.reset();
    vm->setTextFieldKeys({});
    AM_STD::logText("AM_ViewMan::beforeDelete()");
    vm->setUpdateCheckStarter({});
    vm->setPresetFileTyper({});
    vm->releaseDialogDelegate();
    // A late answer must find the editor gone: the queue closes, the client stops.
    if (updates) updates->close();
    loader.stop();
    loader.useOwnRunFlag();
    vm->setImageLoaderStart({});
    if (AM_ViewControl* root = vm->getRootControl()) root->unregisterPreferences(true);
    if (AM_ViewInstanceRecord* record = vm->getInstanceRecord())
    {
        if (--record->useCount > 0)
            AM_STD::logPrintf("Records Still existing: %d", record->useCount);
        else if (record->view)
        {
            // The product's last editor closes: its UI preferences go to their file.
            const AM_PluginNames names = vm->getPluginDescription().toPluginNames();
            record->view->storePreferences(&names, AM_PreferencesView::authorText());
        }
    }
    else
        AM_STD::logText("NO RECORD");
    editorWindow.reset();
    updates.reset();
    vm.reset();
}

AM_Editor::~AM_Editor()
{
    shutDown();
    if (vm) vm->setClipboard(nullptr);
}
