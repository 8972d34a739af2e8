/*
 * Runs the plug-in's editor inside a window the host supplies and carries keys, sizes and
 * parameter changes between the two. attached opens the editor and registers this object with the
 * run loop of the frame given to setFrame; from there onFDIsSet and onTimer drive the editor.
 * extern_setParameter does its work only while open is true, and tellHost carries edits the other
 * way. removed undoes all this and also runs from the destructor, so it has to cope with a view
 * that is already closed.
 */
#include "AM_VST3/AM_VST3_ViewInterface.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "AM_VST3/OstraParameter.h"
#include "AM_View/control/AM_KeyCode.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

using namespace Steinberg;

namespace
{
// The editor's keys of VST3's virtual key codes below 76; 0: none.
constexpr std::int32_t kBack = AM_KeyCode::Backspace, kRet = AM_KeyCode::Return, kEsc = AM_KeyCode::Escape;
constexpr std::int32_t kLeft = AM_KeyCode::Left, kUp = AM_KeyCode::Up, kRight = AM_KeyCode::Right,
                       kDown = AM_KeyCode::Down;
// Indexed directly by the key code: 4 gives Return and 11 to 14 the arrows. Code 7 stays 0 here
// because editorKey answers it before it reaches the table.
constexpr std::int32_t kKeyTable[76] = {
    0, kBack, 0,   0,  kRet, 0,   kEsc, 0, 0, 0, 0, kLeft, kUp, kRight, kDown, 0, 0, 0, 0,
    0, 0,     0,   kBack, 0, 0,   0,    0, 0, 0, 0, 0,     0,   0,      0,     0, 0, 0, 0,
    0, 0,     103, 99, 115,  105, 104,  0, 0, 0, 0, 0,     0,   0,      0,     0, 0, 0, 0,
    0, 0,     0,   0,  0,    0,   0,    0, 0, 0, 0, 0,     0,   0,      0,     0, 0, 0, 0};
constexpr std::int32_t kKeyAlt = 56;
} // namespace

AM_VST3_ViewInterface::AM_VST3_ViewInterface(AM_VST3_Processor& p)
    : processor(p), editor(std::make_unique<AM_HostedEditor>())
{
    editor->setViewInterface(this);
}

AM_VST3_ViewInterface::~AM_VST3_ViewInterface()
{
    AM_STD::logText("AM_VST3_ViewInterface::~AM_VST3_ViewInterface()");
    // The last reference can go while the run loop still holds this handler, so the teardown runs
    // here too.
    removed();
}

tresult AM_VST3_ViewInterface::queryInterface(const TUID iid, void** obj)
{
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // FUnknown is a base of several of these interfaces; answering it by way of IPlugView gives
    // the same pointer on each query.
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPlugView::iid))
        *obj = static_cast<IPlugView*>(this);
    else if (iidEqual(iid, IPlugViewContentScaleSupport::iid))
        *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else if (iidEqual(iid, Linux::IEventHandler::iid))
        *obj = static_cast<Linux::IEventHandler*>(this);
    else if (iidEqual(iid, Linux::ITimerHandler::iid))
        *obj = static_cast<Linux::ITimerHandler*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 AM_VST3_ViewInterface::addRef()
{
    return ++refCount;
}

uint32 AM_VST3_ViewInterface::release()
{
    const uint32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

tresult AM_VST3_ViewInterface::isPlatformTypeSupported(FIDString type)
{
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult AM_VST3_ViewInterface::attached(void* parent, FIDString type)
try
{
    if (isPlatformTypeSupported(type) != kResultTrue)
    {
        AM_STD::logPrintf("AM_VST3_ViewInterface::attached refused the platform type %s",
                          type ? type : "(null)");
        return kResultFalse;
    }
    SarvoPro_AudioMan* engine = processor.getEngine();
    if (!engine) return kResultFalse;
    // The host passes the window id itself in the pointer's value, not the address of one, and X
    // ids fit in 32 bits.
    const auto window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent));
    if (editor->isOpen()) removed();
    std::string error;
    // Set before attach because extern_setParameter answers 0 while open is false, even for calls
    // made during the attach. A failure takes it back.
    open = true;
    if (!editor->attach(this, *engine->getProcessDescription(), window, error))
    {
        open = false;
        AM_STD::logPrintf("AM_VST3_ViewInterface::attached failed: %s", error.c_str());
        return kResultFalse;
    }
    presentPresetChanged();
    // The frame's run loop reads the connection and runs the editor timer.
    if (frame &&
        frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) == kResultOk &&
        runLoop)
    {
        // A negative descriptor is not registered. Each registration has its own flag, so
        // stopRunLoop takes back just what the loop accepted.
        const int fd = editor->fileDescriptor();
        fdRegistered = fd >= 0 && runLoop->registerEventHandler(static_cast<Linux::IEventHandler*>(this),
                                                                fd) == kResultOk;
        timerRegistered =
            runLoop->registerTimer(static_cast<Linux::ITimerHandler*>(this),
                                   static_cast<Linux::TimerInterval>(editor->timerPeriodMs())) == kResultOk;
        processor.startTimerOnFrame(frame);
    }
    else
    {
        runLoop = nullptr;
        AM_STD::logText(
            "AM_VST3_ViewInterface::attached: the plug frame offers no run loop; the editor will not redraw");
    }
    if (frame)
    {
        ViewRect wanted{};
        getSize(&wanted);
        frame->resizeView(this, &wanted);
    }
    return kResultOk;
}
catch (...)
{
    open = false;
    return AM_Guarded::caught("VST3 attached", kInternalError);
}

// Takes back what attached registered. The query for IRunLoop gave this view a reference of its
// own, so the release comes after the last call on the loop, and the null pointer makes a second
// call do nothing.
void AM_VST3_ViewInterface::stopRunLoop()
{
    if (!runLoop) return;
    processor.stopTimerOnFrame();
    if (fdRegistered) runLoop->unregisterEventHandler(static_cast<Linux::IEventHandler*>(this));
    if (timerRegistered) runLoop->unregisterTimer(static_cast<Linux::ITimerHandler*>(this));
    fdRegistered = timerRegistered = false;
    runLoop->release();
    runLoop = nullptr;
}

tresult AM_VST3_ViewInterface::removed()
try
{
    // A gesture the closing editor left open ends for the host, and the engine's values are
    // the ones shown from here.
    closeEditorDoor();
    if (!open && !editor->isOpen() && !frame && !runLoop) return kResultOk;
    AM_STD::logText("AM_VST3_ViewInterface::removed (win)");
    AM_STD::logPrintf("AM_VST3_ViewInterface::setFrame. frame == nullptr %d", 1);
    // The loop goes first: the timer and the descriptor have to be unregistered before the editor
    // they serve is closed below.
    stopRunLoop();
    if (frame) frame->release();
    frame = nullptr;
    open = false;
    heldKeys.clear();
    if (editor->isOpen())
    {
        resetModulePresetLists();
        editor->close();
    }
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 removed", kInternalError);
}

// Character keys are shifted down by 80, so 128 gives 48 and 145 gives 65, the letter A. Code 7 is
// the space, and codes below 76 come from the table. Negative codes and 76 to 127 give 0, which
// sends onKeyDown to the character instead.
std::int32_t AM_VST3_ViewInterface::editorKey(std::int32_t k)
{
    if (k >= 128) return k - 80; // VST3's character keys: 128 stands for '0'
    if (k == 7) return ' ';
    if (k >= 0 && k < 76) return kKeyTable[k];
    return 0;
}

std::uint32_t AM_VST3_ViewInterface::editorModifiers(std::int32_t m)
{
    // The editor's own modifier word, as its window delivers it; the command key is the
    // Super (Windows) key here, which the editor reads as its secondary bit.
    std::uint32_t out = 0;
    if (m & kShiftKey) out |= AM_Modifier::Shift;
    if (m & kControlKey) out |= AM_Modifier::Control;
    if (m & kAlternateKey) out |= AM_Modifier::Alt;
    if (m & kCommandKey) out |= AM_Modifier::Secondary;
    return out;
}

// A function set by setKeyOffer replaces the view manager entirely, even when it refuses the key.
// Without one, the answer is false as long as there is no editor.
bool AM_VST3_ViewInterface::offerKey(std::int32_t key, std::uint32_t modifiers)
{
    if (keyOffer) return keyOffer(key, modifiers);
    AM_Editor* e = editor->getEditor();
    return e && e->viewMan().handleKeyEvent(key, modifiers, nullptr);
}

tresult AM_VST3_ViewInterface::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
try
{
    AM_STD::logPrintf("Steinberg::tresult PLUGIN_API AM_VST3_ViewInterface::onKeyDown %d modifier %d",
                      keyCode, modifiers);
    const std::uint32_t mods = editorModifiers(modifiers);
    // The key code has precedence: a mapped code the editor refuses is not offered again as a
    // character. With code 0 and character 97, the second branch offers 97. A taken key is
    // remembered as the host named it, by code or by character, for onKeyUp to find.
    if (const std::int32_t k = editorKey(keyCode))
    {
        if (offerKey(k, mods))
        {
            heldKeys.insert(keyCode);
            return kResultOk;
        }
    }
    else if (key != 0 && key < 256 && offerKey(static_cast<std::int32_t>(key), mods))
    {
        heldKeys.insert(static_cast<std::int32_t>(key));
        return kResultOk;
    }
    // Alt is reported as handled even when the editor did not take it, but it is not added to
    // heldKeys.
    return keyCode == kKeyAlt ? kResultOk : kResultFalse;
}
catch (...)
{
    return AM_Guarded::caught("VST3 onKeyDown", kResultFalse);
}

// The character is looked up only when the code has no editor key, which mirrors the two cases
// onKeyDown stores. erase both tests and forgets the key, so a further release without a new press
// answers kResultFalse.
tresult AM_VST3_ViewInterface::onKeyUp(char16 key, int16 keyCode, int16)
{
    // A key the editor took is answered once, on its own release.
    if (heldKeys.erase(keyCode) ||
        (editorKey(keyCode) == 0 && heldKeys.erase(static_cast<std::int32_t>(key))))
        return kResultOk;
    return kResultFalse;
}

tresult AM_VST3_ViewInterface::getSize(ViewRect* size)
{
    if (!size) return kInvalidArgument;
    std::uint32_t width = 0, height = 0;
    editor->getSize(width, height);
    *size = ViewRect{0, 0, static_cast<int32>(width), static_cast<int32>(height)};
    return kResultOk;
}

// The proposal keeps its corner and gets the editor's extent: with an editor of 800 by 600, a
// rectangle that starts at 10, 20 ends at 810, 620.
tresult AM_VST3_ViewInterface::checkSizeConstraint(ViewRect* proposed)
{
    if (!proposed) return kInvalidArgument;
    ViewRect own{};
    getSize(&own);
    proposed->right = proposed->left + own.right;
    proposed->bottom = proposed->top + own.bottom;
    return kResultOk;
}

tresult AM_VST3_ViewInterface::onSize(ViewRect* newSize)
{
    if (!newSize) return kInvalidArgument;
    // Only the extent counts, not the position. An empty or inverted rectangle is answered with
    // success and changes nothing.
    const std::int32_t width = newSize->right - newSize->left;
    const std::int32_t height = newSize->bottom - newSize->top;
    if (width > 0 && height > 0)
        editor->setSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    return kResultOk;
}

void AM_VST3_ViewInterface::sizeWindow(std::int32_t width, std::int32_t height)
{
    if (editor->isOpen() && width > 0 && height > 0)
        editor->setSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

tresult AM_VST3_ViewInterface::setFrame(IPlugFrame* newFrame)
{
    AM_STD::logPrintf("AM_VST3_ViewInterface::setFrame. frame == nullptr %d", newFrame == nullptr);
    if (newFrame == frame) return kResultOk;
    // The new frame is referenced before the old one is released. This view's reference lasts
    // until removed or the next change of frame.
    if (newFrame) newFrame->addRef();
    if (frame) frame->release();
    frame = newFrame;
    return kResultOk;
}

tresult AM_VST3_ViewInterface::setContentScaleFactor(ScaleFactor factor)
{
    // Written as a negation so that a NaN is refused along with zero and negative factors.
    if (!(factor > 0.0f)) return kInvalidArgument;
    editor->setScale(factor);
    return kResultOk;
}

void AM_VST3_ViewInterface::onFDIsSet(Linux::FileDescriptor)
{
    AM_Guarded::run("VST3 editor connection", [&] { editor->onReadable(); });
}

void AM_VST3_ViewInterface::onTimer()
{
    AM_Guarded::run("VST3 editor timer", [&] { editor->tick(); });
}

AM_AudioMan* AM_VST3_ViewInterface::getAudioMan()
{
    return processor.getEngine();
}

void* AM_VST3_ViewInterface::getParentWindow()
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(editor->windowId()));
}

void AM_VST3_ViewInterface::requestResize(float width, float height)
{
    if (!frame) return;
    // The cast drops fractions, so 640.9 becomes 640. The frame hears of the size first, then the
    // editor is sized from the same rectangle whatever the frame answered.
    ViewRect wanted{0, 0, static_cast<int32>(width), static_cast<int32>(height)};
    frame->resizeView(this, &wanted);
    sizeWindow(wanted.right, wanted.bottom);
}

std::int32_t AM_VST3_ViewInterface::extern_setParameter(std::int32_t position, const void* value,
                                                        bool automatable, bool show)
{
    return open ? AM_View_Interface::extern_setParameter(position, value, automatable, show) : 0;
}

AM_EditorDoor* AM_VST3_ViewInterface::editorDoor()
{
    SarvoPro_AudioMan* engine = processor.getEngine();
    return engine ? &engine->getEditorDoor() : nullptr;
}

// The host knows a parameter by its hostIndex and expects a normalized value, so both the id and
// the value are translated. Messages are dropped silently while no component handler is set, and
// for parameters that are unknown, not automatable or without a host index.
void AM_VST3_ViewInterface::tellHost(const AM_EditorMessage& message) noexcept
{
    using Kind = AM_EditorMessage::Kind;
    Vst::IComponentHandler* handler = processor.getComponentHandler();
    const AM_ParamInfo* info = getParamInfo(message.id, false);
    if (!handler || !info || !(info->flags & kParam_Automatable) || info->hostIndex < 0) return;
    const auto id = static_cast<Vst::ParamID>(info->hostIndex);
    if (message.kind == Kind::Value)
        handler->performEdit(id, OstraParameter::normalize(*info, message.value));
    else if (message.kind == Kind::GestureBegin)
        handler->beginEdit(id);
    else if (message.kind == Kind::GestureEnd)
        handler->endEdit(id);
}

void AM_VST3_ViewInterface::Link::extern_setParameter(std::int32_t index, float plainValue,
                                                      bool byEngineIndex)
{
    // The base takes false for an engine index, hence the negation. The value travels by address
    // and is valid only during this call.
    owner.AM_VST3_ViewInterface::extern_setParameter(index, &plainValue, !byEngineIndex, true);
}

void AM_VST3_ViewInterface::Link::extern_setParameterText(std::int32_t engineIndex, const char* text)
{
    owner.AM_VST3_ViewInterface::extern_setParameter(engineIndex, text, false, true);
}

void AM_VST3_ViewInterface::nativePresetChanged()
{
    AM_STD::logText("AM_VST3_ViewInterface::nativePresetChanged");
    presentPresetChanged();
}

AM_Base_View_Interface::SplitName AM_VST3_ViewInterface::splitProgramName(const std::string& text)
{
    // With 3 as the shortest extension, Lead.abc is split, while Bass 1.2 stays one name.
    ProgramName split = AM_View_Interface::splitProgramName(text, 3);
    return {std::move(split.name), std::move(split.extension)};
}

void AM_VST3_ViewInterface::presentPresetChanged()
{
    ModulePresetList* list = findModulePresetList("Presets");
    if (presetFileParameter() < 0 || !list) return;
    const SplitName split = splitProgramName(presetFileText());
    if (!split.name.empty()) selectPendingPreset(*list, split.name, split.extension);
}

void AM_VST3_ViewInterface::setStateInfo(const char* state, std::int32_t size, const char* moduleName,
                                         std::int32_t)
{
    AM_STD::logPrintf("AM_VST3_ViewInterface::setStateInfo called! inModuleName %s",
                      moduleName ? moduleName : "");
    SarvoPro_AudioMan* engine = processor.getEngine();
    if (!engine) return;
    ignoreNextPresetNotification();
    // A module preset goes into its module alone.
    const bool selected = getNumModules() > 0 && selectModuleForState(moduleName);
    loadThroughDoor(state, size, 0);
    // Only a selection made above is undone, so it spans just the load.
    if (selected) deselectModuleForState(moduleName);
    // Every control shows the loaded value.
    constexpr std::uint32_t kNotShown = kParam_Hidden | kParam_DisplayOnly | kParam_Internal;
    // open is tested on each pass, so the loop stops if the view closes meanwhile. Complex
    // parameters hand over the engine's own pointer, the others the address of a float.
    for (std::int32_t p = 0; p < getNumParameters() && open; ++p)
    {
        const AM_ParamInfo* info = getParamInfo(p, false);
        if (!info || info->kindLow() == kParamKind_Meter || (info->flags & kNotShown)) continue;
        if (info->kindLow() == kParamKind_Complex)
            extern_setParameter(p, engine->getParameterValueComplex(p), false, true);
        else
        {
            const float v = fetchParameterValue(p, false);
            extern_setParameter(p, &v, false, true);
        }
    }
}
