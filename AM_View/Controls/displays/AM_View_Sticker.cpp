/*
 * Shows a note: a picture chosen from a set of frames with text over it, which can be dragged
 * about its pane. Text, picture name and position arrive from the engine through
 * setParameterValue, while the menu, the wheel, the text dialog and the drag send theirs through
 * setAndSendParameterValue. The picture travels by name and is held here as imageIndex, where -1
 * means that none was found. A movable sticker stays hidden outside edit mode until timerTick has
 * fetched a position and placed it. Menu and dialog callbacks hold a weak reference to alive, so
 * they do nothing once the sticker is gone.
 */
#include "AM_View/Controls/displays/AM_View_Sticker.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_DialogEntries.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
const std::int32_t kTextKinds[] = {static_cast<std::int32_t>(kParamKind_Text)};
const std::int32_t kPositionKinds[] = {static_cast<std::int32_t>(kParamKind_Float)};
const AM_ViewPortDefinition kStickerPorts[] = {{0, "Text", 1, kTextKinds},
                                               {1, "Sticker Image Name", 1, kTextKinds},
                                               {2, "Sticker Position X", 1, kPositionKinds},
                                               {3, "Sticker Position Y", 1, kPositionKinds}};
const AM_Name32 kStickerColours[] = {AM_Name32("Text")};
const AM_Name32 kStickerGraphics[] = {AM_Name32("Sticker Background Ani"),
                                      AM_Name32("Custom Image Missing FB")};

// Marks the sticker's own entries in the edit menu: it fills the low 16 bits of an entry's id,
// with the command number above it.
constexpr std::int32_t kOwnEntries = 5;

// The press of the drag in progress: only one sticker is dragged at a time.
struct StickerPress
{
    vec2 point{};
    AM_Rect bounds{};
};
StickerPress& sharedPress()
{
    static StickerPress press;
    return press;
}

// The comparison is exact, so null, "yes" and "1" all count as no.
bool isYes(const char* value)
{
    return value && std::strcmp(value, "YES") == 0;
}

// The record points at the caller's buffer, which must outlive it. Its maximum is the longest text
// without the terminator, 63 for a buffer of 64.
AM_View_Property textRecord(const char* name, char* buffer, std::size_t capacity)
{
    AM_View_Property r;
    r.kind = AM_View_Property::kText;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.value = buffer;
    r.maximum = static_cast<float>(capacity - 1);
    return r;
}

// An entry that is off still carries kCheckable; just the tick is left out.
std::uint32_t checkMark(bool on)
{
    return on ? (AM_Menu::Action::kCheckable | AM_Menu::Action::kChecked) : AM_Menu::Action::kCheckable;
}

// Copies at most capacity - 1 bytes, cut at the length wholeCharacterLength allows, and ends them
// with a zero. A null source empties the target. The two buffers must not overlap, since memcpy
// moves the bytes.
void copyCut(char* target, std::size_t capacity, const char* source)
{
    if (capacity == 0) return;
    const std::size_t n = AM_NameField::wholeCharacterLength(source ? source : "", capacity - 1);
    std::memcpy(target, source ? source : "", n);
    target[n] = 0;
}
} // namespace

AM_View_Sticker::AM_View_Sticker(AM_ViewMan* vm, const AM_Rect& b) : AM_ControlClass(vm, b)
{
    declareResources(0, 4, kStickerPorts, 0, nullptr, 1, kStickerColours, 2, kStickerGraphics, true);
    setDefaultName(getObjectId());
    // A new sticker shows its own name as text, so this has to follow setDefaultName.
    stickerText.setShort(name, kShortTextBytes - 1);
    // Black is a fallback for a control that has no text colour yet; a colour already assigned
    // stays.
    if (!getColour(0) && vm)
        if (AM_Colour* black = vm->findColour("black")) setColour(black, 0);
    // The timer waits for the stored position; timerTick turns it off once that is applied or the
    // sticker turns out not to be movable.
    setTimerActive(true);
}

AM_View_Sticker::~AM_View_Sticker() = default;

// A text parameter's maxValue gives the capacity of its text. The storage is set up before the
// base class connects the port, and a maximum of 0 or less is passed on as 0.
bool AM_View_Sticker::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kTextPort && parameter)
    {
        stickerText.connect(parameter->maxValue > 0.0f ? static_cast<std::int32_t>(parameter->maxValue) : 0);
    }
    return AM_FontControl::connectParameterPort(port, parameter);
}

AM_Graphic* AM_View_Sticker::pictureSet() const
{
    return getGraphic(0);
}

// Any graphic that is not a multi frame one counts as having no pictures, so callers need no type
// check of their own.
std::int32_t AM_View_Sticker::pictureCount() const
{
    auto* set = dynamic_cast<AM_MultiFrameGraphic*>(pictureSet());
    return set ? set->getNumFrames() : 0;
}

// Null stands for a missing set, an index outside it, and a frame that is not a PNG alike.
AM_PngGraphic* AM_View_Sticker::picture(std::int32_t index) const
{
    auto* set = dynamic_cast<AM_MultiFrameGraphic*>(pictureSet());
    return set && index >= 0 && index < set->getNumFrames()
               ? dynamic_cast<AM_PngGraphic*>(set->getFrame(index))
               : nullptr;
}

bool AM_View_Sticker::pictureLoads(std::int32_t index) const
{
    AM_PngGraphic* png = picture(index);
    return png && png->ensureLoaded();
}

// Sends the name and not the index, because setParameterValue finds the picture again by comparing
// names.
void AM_View_Sticker::sendPictureName(std::int32_t index)
{
    AM_PngGraphic* png = picture(index);
    if (!png) return;
    char name[AM_GuiObject::kNameCapacity + 1] = {};
    copyCut(name, sizeof name, png->getName());
    setAndSendParameterValue(kImagePort, name);
}

// What value points at depends on the port: characters for the text and the image name, a float
// for the two positions.
std::int32_t AM_View_Sticker::setParameterValue(std::int32_t port, const void* value)
{
    const auto* text = static_cast<const char*>(value);
    if (port == kTextPort)
    {
        // This compares addresses, not contents. When the sticker sends its own buffer the text is
        // already in place, and copying it onto itself is skipped.
        if (text && text != stickerText.current())
        {
            const std::int32_t capacity = stickerText.getCapacity();
            if (stickerText.isLong())
            {
                stickerText.setLong(text, stickerText.longSize());
                AM_STD::logPrintf("%s new paramLongText: '%s'\n", getName(), stickerText.longBuffer());
            }
            else
            {
                // A capacity of 0 means that no limit is known, so the whole short buffer may be
                // used. Otherwise the smaller of the two holds, less one byte for the terminator:
                // a capacity of 32 leaves at most 31 bytes of text.
                const std::size_t limit =
                    capacity > 0 ? std::min<std::size_t>(static_cast<std::size_t>(capacity), kShortTextBytes)
                                 : kShortTextBytes;
                stickerText.setShort(text, limit - 1);
            }
        }
    }
    else if (port == kImagePort)
    {
        if (auto* set = dynamic_cast<AM_MultiFrameGraphic*>(pictureSet());
            set && std::strcmp(set->typeName(), "multi") == 0)
        {
            // A null name or one that no frame bears leaves -1, and draw() then paints the
            // fallback graphic.
            imageIndex = -1;
            for (std::int32_t i = 0; text && i < set->getNumFrames(); ++i)
                if (AM_Graphic* child = set->getFrame(i); child && std::strcmp(child->getName(), text) == 0)
                {
                    imageIndex = i;
                    break;
                }
            // An empty name chooses the first picture that can be loaded; if none can, the index
            // stays at -1.
            if (imageIndex < 0 && text && !text[0])
                for (std::int32_t i = 0; i < set->getNumFrames(); ++i)
                {
                    if (pictureLoads(i))
                    {
                        imageIndex = i;
                        break;
                    }
                    if (AM_Graphic* child = set->getFrame(i))
                        AM_STD::logPrintf(
                            "Background Image %s can not be loaded, will skip this one and try next image\n",
                            child->getName());
                }
        }
    }
    else if (port == kPositionXPort || port == kPositionYPort)
    {
        const float v = value ? *static_cast<const float*>(value) : -1.0f;
        // -1 stands for a position that was never set, and null is treated the same. Leaving here
        // keeps the sticker in place and skips the redraw.
        if (v == -1.0f || !std::isfinite(v)) return 0;
        const AM_Rect area = parentArea();
        const bool pane = dynamic_cast<AM_View_Pane*>(parentControl()) != nullptr;
        // Inside a pane the value counts from the pane's corner, elsewhere it is used as it
        // stands. With the pane at 100, a value of 30 and the sticker at 90, the move is 130 - 90
        // = 40.
        if (port == kPositionXPort)
            moveBy((pane ? v + area.x : v) - bounds.x, 0.0f, false, false);
        else
            moveBy(0.0f, (pane ? v + area.y : v) - bounds.y, false, false);
    }
    invalidate();
    return 0;
}

// Without a parent the area is an empty rectangle at the origin.
AM_Rect AM_View_Sticker::parentArea() const
{
    AM_ViewControl* parent = parentControl();
    return parent ? parent->getBounds() : AM_Rect{};
}

std::int32_t AM_View_Sticker::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                             void* data)
{
    if (message == kMsg_TextInputDone)
    {
        // In edit mode the new text belongs to the layout and is not sent to the engine; the
        // sticker is just drawn again.
        if (isEditMode())
            invalidate();
        else if (const AM_ParameterPort* p = getPort(kTextPort); p && p->parameter >= 0)
        {
            // The long buffer is the sticker's own text; the entry buffer goes out only
            // when an entry filled it, so a stray end of entry never clears the note.
            if (stickerText.isLong())
                setAndSendParameterValue(kTextPort, stickerText.longBuffer());
            else if (entryText[0])
            {
                // The capacity is raised to 1 before the cast, since a negative number would turn
                // into a huge unsigned one. The terminator then falls inside both the parameter's
                // capacity and entryText: 32 puts it at byte 31.
                const std::size_t capacity = std::clamp<std::size_t>(
                    static_cast<std::size_t>(std::max(stickerText.getCapacity(), 1)), 1, sizeof entryText);
                entryText[capacity - 1] = 0;
                setAndSendParameterValue(kTextPort, entryText);
            }
        }
    }
    if (message == kMsg_PresetChanged) invalidate();
    return AM_FontControl::receiveMessage(sender, message, argument, data);
}

// Plus and minus change the font size by one in edit mode; other keys are reported as not handled.
// The lower limit is tested before the step, so 4 goes to 3 and stays there, while 3.5 still goes
// to 2.5.
bool AM_View_Sticker::handleKeyEvent(std::int32_t code, std::uint32_t)
{
    if (!isEditMode() || (code != '+' && code != '-')) return false;
    if (code == '+')
        setFontSize(getFontSize() + 1.0f);
    else if (getFontSize() > 3.0f)
        setFontSize(getFontSize() - 1.0f);
    invalidate();
    return true;
}

bool AM_View_Sticker::mouseDown(const vec2& point, std::uint32_t modifiers)
{
    // The right button opens the picture menu whether or not the sticker is movable. With nothing
    // to show, the press is reported as not handled.
    if (modifiers & kRightButton)
    {
        AM_Menu::Menu menu = buildPictureMenu();
        if (menu.empty() || !viewMan) return false;
        viewMan->showMenuAt(point, 0, menu);
        return true;
    }
    if (movable)
    {
        // mouseDrag measures from this point and these bounds, so they must be stored before the
        // first drag step.
        sharedPress() = {point, bounds};
        invalidate();
    }
    return true;
}

AM_DragResult AM_View_Sticker::mouseDrag(const vec2& point)
{
    if (!movable) return AM_DragResult::KeepPointer;
    const StickerPress& press = sharedPress();
    // The distance is taken from the press and not from the last step, so rounding to whole pixels
    // never adds up. Halves go upwards: 2.5 becomes 3 and -2.5 becomes -2.
    const float dx = std::floor(point.x - press.point.x + 0.5f);
    const float dy = std::floor(point.y - press.point.y + 0.5f);
    float x = press.bounds.x + dx;
    float y = press.bounds.y + dy;
    AM_ViewControl* parent = parentControl();
    if (parent)
    {
        // The near edges are applied first and the far ones after them. In a pane from 0 to 100 a
        // sticker 120 wide ends at -20, its right edge on the pane's.
        const AM_Rect area = parent->getBounds();
        x = std::max(x, area.x);
        y = std::max(y, area.y);
        // The far edges win over a sticker larger than its pane.
        x = std::min(x, area.x + area.width - bounds.width);
        y = std::min(y, area.y + area.height - bounds.height);
    }
    // The old place is needed after the move, to redraw what the sticker uncovers.
    const AM_Rect before = bounds;
    moveBy(x - bounds.x, y - bounds.y, false, false);
    if (viewMan)
    {
        const float grow = 50.0f * viewMan->getGuiScale();
        const float left = std::min(before.x, bounds.x), top = std::min(before.y, bounds.y);
        // The smallest rectangle around both places; the size does not change during a drag. Going
        // from 10 to 30 with a width of 40 it covers 10 to 70.
        const AM_Rect all{left, top, std::max(before.x, bounds.x) + bounds.width - left,
                          std::max(before.y, bounds.y) + bounds.height - top};
        viewMan->invalidateRect({all.x - grow, all.y - grow, all.width + 2 * grow, all.height + 2 * grow});
    }
    float relX = bounds.x;
    float relY = bounds.y;
    // Sent relative to the pane, because setParameterValue and timerTick add the pane's corner
    // again.
    if (auto* pane = dynamic_cast<AM_View_Pane*>(parent))
    {
        relX -= pane->getBounds().x;
        relY -= pane->getBounds().y;
    }
    else
        AM_STD::logPrintf("AM_View_Sticker::mouseDrag: NOOO parent pane??? :-o?");
    setAndSendParameterValue(kPositionXPort, &relX);
    setAndSendParameterValue(kPositionYPort, &relY);
    return AM_DragResult::KeepPointer; // the pointer stays shown: the sticker follows it
}

// Runs until a position is known. Both values must be there: a -1 or a number that is not finite
// in either one leaves the sticker where it is, and a movable one tries again at the next tick.
void AM_View_Sticker::timerTick()
{
    if (viewMan)
        viewMan->invalidateRect({bounds.x - 20, bounds.y - 20, bounds.width + 40, bounds.height + 40});
    const AM_ParameterPort* px = getPort(kPositionXPort);
    const AM_ParameterPort* py = getPort(kPositionYPort);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (vi && px && py && px->parameter >= 0 && py->parameter >= 0)
    {
        const float x = vi->fetchParameterValue(px->parameter, false);
        const float y = vi->fetchParameterValue(py->parameter, false);
        if (x != -1.0f && y != -1.0f && std::isfinite(x) && std::isfinite(y))
        {
            AM_STD::logPrintf("AM_View_Sticker::timer x: %f, y: %f offset", static_cast<double>(x),
                              static_cast<double>(y));
            auto* pane = dynamic_cast<AM_View_Pane*>(parentControl());
            const AM_Rect area = pane ? pane->getBounds() : AM_Rect{};
            float nx = x + area.x;
            float ny = y + area.y;
            if (pane)
            {
                AM_STD::logPrintf("parentBounds %f, %f absoluteBounds %f, %f", static_cast<double>(area.x),
                                  static_cast<double>(area.y), static_cast<double>(nx),
                                  static_cast<double>(ny));
                // Here the near edges are applied last, so a sticker larger than its pane starts
                // at the pane's top left corner.
                nx = std::max(std::min(nx, area.x + area.width - bounds.width), area.x);
                ny = std::max(std::min(ny, area.y + area.height - bounds.height), area.y);
            }
            moveBy(nx - bounds.x, ny - bounds.y, false, false);
            // Must be set before the sticker is shown: visibilitySetInLayers hides a movable
            // sticker again as long as this flag is false.
            positioned = true;
            setVisibleInLayers(true, getLayerMask(), false);
            setTimerActive(false);
        }
    }
    // A fixed sticker gets a single try at a stored position and then stops ticking.
    if (!movable) setTimerActive(false);
}

// Keeps a movable sticker from appearing at its layout position before the stored one has arrived.
// Edit mode is left out, so that it can still be seen and arranged there.
void AM_View_Sticker::visibilitySetInLayers(bool shown, std::uint32_t layers)
{
    if (!shown || !movable || positioned || isEditMode() || !(layers & getLayerMask())) return;
    visible = false;
    controlFlags &= ~kSelected;
    invalidate();
}

// Turns a file name into a menu label by dropping a leading order number and everything from the
// first dot: "03_Cat.png" becomes "Cat", "a_b.png" becomes "a_b" and "7_a.b.png" becomes "a". A
// null name gives an empty label.
std::string AM_View_Sticker::pictureLabel(const char* fileName)
{
    std::string label = fileName ? fileName : "";
    const std::size_t underscore = label.find('_');
    const std::size_t stem = label.find('.');
    // Only a number followed by a name is dropped: "12_.png" keeps its number.
    if (underscore != std::string::npos && underscore > 0 && underscore + 1 < std::min(label.size(), stem) &&
        std::all_of(label.begin(), label.begin() + static_cast<std::ptrdiff_t>(underscore),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        label.erase(0, underscore + 1);
    // The dot is looked up again because erasing the number has moved it.
    if (const std::size_t dot = label.find('.'); dot != std::string::npos) label.resize(dot);
    return label;
}

// Without a multi frame set the menu comes back empty, and mouseDown then shows none.
AM_Menu::Menu AM_View_Sticker::buildPictureMenu()
{
    AM_Menu::Menu menu(viewMan);
    auto* set = dynamic_cast<AM_MultiFrameGraphic*>(pictureSet());
    if (!set) return menu;
    char current[AM_GuiObject::kNameCapacity + 1] = {};
    if (set->getNumFrames() > 0) set->getFrameName(std::min(imageIndex, set->getNumFrames() - 1), current);
    // imageLabels is indexed by the same i, so the count may not pass kMaxPictures.
    const std::int32_t count = std::min(set->getNumFrames(), kMaxPictures);
    std::weak_ptr<bool> stickerAlive = alive;
    for (std::int32_t i = 0; i < count; ++i)
    {
        AM_Graphic* child = set->getFrame(i);
        auto* png = dynamic_cast<AM_PngGraphic*>(child);
        if (!png)
        {
            AM_STD::logPrintf("not a png? how did %s get here?", child ? child->getName() : "");
            // Skipped frames leave a gap in the menu but not in the numbering: i remains the
            // frame's index, which selectPicture expects.
            continue;
        }
        std::string label = pictureLabel(png->getName());
        // A picture that cannot be loaded is still listed, with the reason beside it. Choosing it
        // changes nothing, since selectPicture returns after logging.
        if (!png->ensureLoaded()) label += " (Format Error)";
        copyCut(imageLabels[i], 95, label.c_str());
        AM_Menu::Action* action = menu.addAction(imageLabels[i], true,
                                                 [this, stickerAlive, i]
                                                 {
                                                     if (!stickerAlive.expired()) selectPicture(i);
                                                 });
        // The tick goes by name, so two frames of the same name are both marked.
        action->setFlags(checkMark(std::strcmp(png->getName(), current) == 0));
    }
    if (imageCustomizable)
    {
        menu.addSeparator();
        menu.addAction("Open custom folder.. ",
                       [this, stickerAlive]
                       {
                           if (!stickerAlive.expired()) openPictureFolder();
                       });
    }
    return menu;
}

void AM_View_Sticker::selectPicture(std::int32_t index)
{
    const std::int32_t count = pictureCount();
    if (count <= 0) return;
    // An index past either end picks the nearest picture instead of failing.
    const std::int32_t i = std::clamp(index, 0, count - 1);
    AM_PngGraphic* png = picture(i);
    if (!png) return;
    if (!png->ensureLoaded())
    {
        AM_STD::logPrintf("the image %s has failed to load. we should do something about it.",
                          png->getName());
        return;
    }
    sendPictureName(i);
    // Set after the send, so the index chosen here stands even where a lookup by name would find
    // an earlier frame of the same name.
    imageIndex = i;
    invalidate();
}

void AM_View_Sticker::openPictureFolder()
{
    AM_Graphic* set = pictureSet();
    if (!set || !viewMan || std::strcmp(set->typeName(), "multi") != 0) return;
    const std::optional<std::wstring> images = viewMan->getPath(4);
    if (!images) return;
    std::filesystem::path folder(*images);
    // The folder is built from the images path, the skin's folder if there is one, and the set's
    // name. Without the skin part the set's folder is looked for directly under the images path.
    if (const char* skinFolder = AM_ViewMan::getGraphicFolderName(set->getPath());
        skinFolder && skinFolder[0])
        folder /= skinFolder;
    folder /= set->getName();
    // The path string is a temporary that lives until this call returns, so the pointer is good
    // for the length of the call.
    viewMan->executeGuiAction(AM_PluginDefinitions::fourCC("_dir"), folder.string().c_str(), 0);
}

void AM_View_Sticker::mouseWheel(std::int32_t, std::int32_t dy, std::uint32_t, const vec2&, bool)
{
    const AM_ParameterPort* p = getPort(kImagePort);
    if (!p || p->parameter < 0) return;
    if (viewMan) viewMan->setWheelUndoPending(true);
    // One picture per wheel event, however large dy is.
    std::int32_t step = std::clamp(dy, -1, 1);
    if (step == 0) return;
    const std::int32_t upper = std::clamp(pictureCount() - 1, 0, kMaxPictures);
    std::int32_t candidate = std::clamp(imageIndex, 0, upper);
    // Skips pictures that fail to load and turns round at either end. With pictures 0 to 3, 1
    // showing and both 2 and 3 failing, a step up tries 2, 3 and 2 again, then meets 1 and stops
    // without sending. There is no wrap: at the last picture a step up ends at once.
    for (std::int32_t steps = 0; steps < kMaxPictures + 1; ++steps)
    {
        const std::int32_t next = std::clamp(candidate + step, 0, upper);
        if (next == imageIndex || next == candidate) break;
        candidate = next;
        if (!picture(candidate)) continue;
        if (pictureLoads(candidate))
        {
            sendPictureName(candidate);
            return;
        }
        if (candidate == upper) step = -1;
        if (candidate == 0) step = 1;
    }
}

// In edit mode the short buffer is edited whether or not a parameter is connected. Otherwise the
// sticker must be textEditable with a connected text parameter, and the long buffer is used when
// the text is long.
void AM_View_Sticker::doubleClick(const vec2&, std::uint32_t modifiers)
{
    std::int32_t limit = kLongTextThreshold;
    char* text = stickerText.shortBuffer();
    std::size_t capacity = kShortTextBytes;
    if (!isEditMode())
    {
        const AM_ParameterPort* p = getPort(kTextPort);
        if (!p || p->parameter < 0 || (modifiers & kRightButton) || !textEditable) return;
        const std::int32_t textCapacity = stickerText.getCapacity();
        limit = std::max(kLongTextThreshold, textCapacity);
        if (stickerText.isLong())
        {
            text = stickerText.longBuffer();
            capacity = stickerText.longSize();
        }
        else if (textCapacity > 0)
            capacity = std::min(capacity, static_cast<std::size_t>(textCapacity));
    }
    AM_ViewDialogService* service = viewMan ? viewMan->getDialogService() : nullptr;
    if (!service) return;
    AM_ViewDialogService::Values values;
    values.insert(makeTextEntry("Title", editDialogName[0] ? editDialogName : "Sticker Name"));
    values.insert(makeTextEntry("Name", std::string(text, strnlen(text, capacity))));
    values.insert(makeSizeEntry("Name", static_cast<std::uint32_t>(limit)));
    std::weak_ptr<bool> stickerAlive = alive;
    // The long dialog appears when the parameter allows more than kLongTextThreshold. In edit mode
    // limit equals the threshold, which leads to the short one.
    service->showDialog(limit > kLongTextThreshold ? "AM_View_Sticker.editLong" : "AM_View_Sticker.edit",
                        values,
                        [this, stickerAlive, text, capacity](const std::string& button,
                                                             const AM_ViewDialogService::Values& result)
                        {
                            // text points into the sticker's own storage, so alive has to be
                            // tested before anything else is touched. Any button but "Edit" leaves
                            // the text as it was.
                            if (stickerAlive.expired() || button != "Edit") return;
                            const auto entered = result.find("NameText");
                            if (entered == result.end()) return;
                            // The text is written before it is sent; setParameterValue recognises
                            // its own buffer by the address and does not copy it again.
                            copyCut(text, capacity, entered->second.c_str());
                            invalidate();
                            if (const AM_ParameterPort* p = getPort(kTextPort); p && p->parameter >= 0)
                                setAndSendParameterValue(kTextPort, text);
                        });
}

void AM_View_Sticker::draw(AM_Context& context)
{
    context.setFont(getFont());
    context.setFontSize(getFontSize());
    AM_Graphic* set = pictureSet();
    AM_Graphic* fallback = getGraphic(1);
    if (set && imageIndex != -1)
    {
        // The type and the number of pictures are looked up again when a different set is
        // assigned, not at each draw.
        if (set != cachedSet)
        {
            cachedSet = set;
            if (std::strcmp(set->typeName(), "multi") == 0)
                cachedCount = pictureCount();
            else
            {
                AM_STD::logPrintf("that's totally the wrong graphic type (%s)!", set->typeName());
                cachedCount = 0;
            }
        }
        // A smaller set can leave the index past its end. The last picture is taken instead, and
        // its name is sent so that the parameter agrees with what is shown.
        if (cachedCount > 0 && imageIndex >= cachedCount)
        {
            imageIndex = cachedCount - 1;
            sendPictureName(imageIndex);
        }
        // A set without usable frames shows the fallback graphic alone; the return comes before
        // the text is drawn.
        if (cachedCount == 0)
        {
            if (fallback) fallback->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
            return;
        }
        // The set takes a position from 0 to 1 and not an index: picture 2 of 5 is 2 / 4 = 0.5. A
        // single picture uses 0, which avoids dividing by zero.
        const float position =
            cachedCount > 1 ? static_cast<float>(imageIndex) / static_cast<float>(cachedCount - 1) : 0.0f;
        set->paint(context, bounds, position, 0.0f, 1.0f, nullptr, nullptr);
    }
    else if (fallback)
        fallback->paint(context, bounds, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* colour = getColour(0))
        context.setColour(colour);
    else
        context.setColourRGBA32(0x000000FFu);
    // The offsets shift the text's rectangle without shrinking it, so shifted text can reach past
    // the sticker.
    const AM_Rect textRect{bounds.x + textOffsetX, bounds.y + textOffsetY + getFontVOffset(), bounds.width,
                           bounds.height};
    // Long text is set as a block with lines one and a half font sizes apart, cut to whole pixels:
    // size 13 gives 19.
    if (stickerText.isLong())
        context.drawTextBlock(stickerText.longBuffer(), textRect, getFontAlignment(),
                              static_cast<float>(static_cast<std::int32_t>(getFontSize() * 1.5f)));
    else
        context.drawText(stickerText.shortBuffer(), textRect, getFontAlignment(),
                         getFontVAlignment() == 1 ? 1 : 0);
}

// Flags that are off and offsets of 0 are not written, so a property absent from the file stands
// for its default. The names must stay those that setProperty compares with.
void AM_View_Sticker::outputProperties(std::FILE* file)
{
    if (file)
    {
        if (movable)
            std::fprintf(file, "\nPROPERTY control='%s' name='movable' id='0' value='%s'", getName(), "YES");
        if (textEditable)
            std::fprintf(file, "\nPROPERTY control='%s' name='textEditable' id='0' value='%s'", getName(),
                         "YES");
        if (textOffsetX != 0.0f)
            std::fprintf(file, "\nPROPERTY control='%s' name='textOffsetX' id='0' value='%f'", getName(),
                         static_cast<double>(textOffsetX));
        if (textOffsetY != 0.0f)
            std::fprintf(file, "\nPROPERTY control='%s' name='textOffsetY' id='0' value='%f'", getName(),
                         static_cast<double>(textOffsetY));
        if (imageCustomizable)
            std::fprintf(file, "\nPROPERTY control='%s' name='imageCustomizable' id='0' value='%s'",
                         getName(), "YES");
    }
    AM_FontControl::outputProperties(file);
}

void AM_View_Sticker::setProperty(const char* name, std::int32_t id, const char* value)
{
    AM_FontControl::setProperty(name, id, value);
    if (!name) return;
    const std::string key = name;
    // The three flags are read before the null check, so a null value switches them off; the
    // numeric properties below keep theirs.
    if (key == "movable") movable = isYes(value);
    if (key == "textEditable") textEditable = isYes(value);
    if (key == "imageCustomizable") imageCustomizable = isYes(value);
    if (!value) return;
    if (key == "textOffsetX") AM_STD::SScanf(value, "%f", &textOffsetX);
    if (key == "textOffsetY") AM_STD::SScanf(value, "%f", &textOffsetY);
    if (key == "stickerTextAlignment" || key == "stickerTextVAlignment")
    {
        // v starts from the current setting, so a value that holds no number leaves it unchanged.
        // These names act on the font control's own alignment and have no field here.
        std::int32_t v = key == "stickerTextAlignment" ? getFontAlignment() : getFontVAlignment();
        AM_STD::SScanf(value, "%d", &v);
        key == "stickerTextAlignment" ? setFontAlignment(v) : setFontVAlignment(v);
    }
    if (key == "displayTextSize" || key == "displayTextVOffset")
    {
        float v = key == "displayTextSize" ? getFontSize() : getFontVOffset();
        AM_STD::SScanf(value, "%f", &v);
        key == "displayTextSize" ? setFontSize(v) : setFontVOffset(v);
    }
}

std::int32_t AM_View_Sticker::describeProperties(AM_View_Property* records)
{
    std::int32_t n = AM_FontControl::describeProperties(records);
    records[n++] = floatProperty("Text Offset X", &textOffsetX, -100.0f, 100.0f, 0.0f, 1.0f);
    records[n++] = floatProperty("Text Offset Y", &textOffsetY, -100.0f, 100.0f, 0.0f, 1.0f);
    records[n++] = yesNoProperty("Text Editable", &textEditable, false);
    records[n++] = yesNoProperty("Movable", &movable, false);
    records[n++] = yesNoProperty("Image Customizable", &imageCustomizable, false);
    records[n++] = textRecord("edit dialog name", editDialogName, sizeof editDialogName);
    return n;
}

// The record is recognised by the address of its buffer; records of other buffers are left to the
// font control.
std::size_t AM_View_Sticker::textPropertyCapacity(const AM_View_Property& record) const
{
    return record.value == editDialogName ? sizeof editDialogName
                                          : AM_FontControl::textPropertyCapacity(record);
}

bool AM_View_Sticker::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!topLevel || !viewMan) return true;
    AM_ViewMan& vm = *viewMan;
    AM_PopupEntries::beginNamedMenu(vm, *this, point, kEditMenuKind);
    // Passing false for topLevel adds the font entries to the menu just begun; the sticker's
    // entries follow, and the whole menu is run once at the end.
    AM_FontControl::buildEditMenu(point, false);
    // Packs the command above the marker: own(4) is 4 * 65536 + 5 = 262149, which
    // executeMenuCommand takes apart again.
    const auto own = [](std::int32_t item) { return (item << 16) | kOwnEntries; };
    const std::int32_t alignment = getFontAlignment();
    vm.addPopupItem(0, own(1), "movable", nullptr, checkMark(movable), nullptr);
    vm.addPopupItem(0, own(2), "text editable", nullptr, checkMark(textEditable), nullptr);
    vm.addPopupItem(0, own(3), "show open folder", nullptr, checkMark(imageCustomizable), nullptr);
    vm.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    // Commands 4, 5 and 6 stand for the alignments 0, 1 and 2; executeMenuCommand subtracts 4, so
    // the three must stay consecutive.
    vm.addPopupItem(0, own(4), "align left", nullptr, checkMark(alignment == 0), nullptr);
    vm.addPopupItem(0, own(5), "align center", nullptr, checkMark(alignment == 1), nullptr);
    vm.addPopupItem(0, own(6), "align right", nullptr, checkMark(alignment == 2), nullptr);
    return vm.runMenu(0);
}

bool AM_View_Sticker::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                         const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    // Unsigned, so that the shift below brings in zeros and the command lies between 0 and 65535.
    const auto word = static_cast<std::uint32_t>(entry.id);
    // Entries of another menu or without the sticker's marker belong to the font control, which
    // added its own to the same menu.
    if (kind != kEditMenuKind || (word & 0xFFFFu) != static_cast<std::uint32_t>(kOwnEntries))
        return AM_FontControl::executeMenuCommand(point, kind, entryNumber, entry);
    const std::int32_t command = static_cast<std::int32_t>(word >> 16);
    switch (command)
    {
    case 2:
        textEditable = !textEditable;
        break;
    case 3:
        imageCustomizable = !imageCustomizable;
        break;
    case 4:
    case 5:
    case 6:
        setFontAlignment(command - 4);
        break;
    case 7:
        openPictureFolder();
        break;
    default:
        if (command >= 8)
        {
            // Pictures count from command 9, so 12 selects picture 3, while 8 falls below the
            // range and does nothing.
            if (command - 9 >= 0 && command - 9 < pictureCount()) selectPicture(command - 9);
        }
        else
            movable = !movable;
        break;
    }
    return true;
}
