/*
 * Implements a keyboard that either plays notes or, when only its quantize port is connected in
 * place of the meter and held-key ports, edits a one-octave scale. layoutKeys derives the geometry
 * from the bounds, pictures, position properties and connected ports; hit testing and drawing both
 * depend on it. Presses and drags become key and velocity pairs, and timerTick reads back what the
 * engine holds, masked by keys stopped here. quantizeBits holds the scale, one bit per semitone,
 * changed by clicks or by the step patterns of the context menu. draw also stores the mark
 * rectangles that later clicks and the lock badge use.
 */
#include "AM_View/Controls/values/AM_View_KeyboardV2.h"
#include "AM_View/control/AM_Modifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Log.h"

using namespace AM_KeyboardShared;

namespace
{
const AM_Name32 kColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value"),
                              AM_Name32("Quantize")};
// This is the position of "Quantize" in kColours and must move with it.
constexpr std::int32_t kColourQuantize = 3;
const std::int32_t kWhiteSemitones[8] = {0, 2, 4, 5, 7, 9, 11, 0};
// Low half 5 is the command group and high half 2 the command, which is how executeMenuCommand
// takes it apart.
constexpr std::uint32_t kNoteOffCommand = 0x20005;

// A black semitone falls through to 0, the place of C. draw relies on this when it positions the
// top key.
std::int32_t whiteIndex(std::int32_t semitone)
{
    for (std::int32_t i = 0; i < 7; ++i)
        if (kWhiteSemitones[i] == semitone) return i;
    return 0;
}

// All four edges count as inside, so a point on a shared edge belongs to two marks and the first
// one tested wins.
bool inside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}
} // namespace

// H is one semitone, W is two, and a digit multiplies the step after it, so 3H is three. The steps
// of each row add up to 12: Blues is 3 + 2 + 1 + 1 + 3 + 2. setScaleFromPattern logs an alert for
// a row that does not land on 12. Menu actions keep references to these rows, which static storage
// keeps valid.
const AM_View_KeyboardV2::Scale AM_View_KeyboardV2::scales[kNumScales] = {
    {"Chromatic", "H-H-H-H-H-H-H-H-H-H-H-H"},
    {"Minor", "W-H-W-W-H-W-W"},
    {"Melodic Minor", "W-H-W-W-W-W-H "},
    {"Harmonic Minor", "W-H-W-W-H-3H-H"},
    {"Minor Pentatonic", "3H-W-W-3H-W"},
    {"Blues", "3H-W-H-H-3H-W"},
    {"Major", "W-W-H-W-W-W-H"},
    {"Major Pentatonic", "W-W-3H-W-3H"},
    {"Phrygian Dominant", "H-3H-H-W-H-W-W"},
    {"Diminished", "H-W-H-W-H-W-H-W"},
    {"Dorian", "W-H-W-W-W-H-W"},
    {"Locrian", "H-W-W-H-W-W-W"},
    {"Lydian", "W-W-W-H-W-W-H"},
    {"Lydian Augmented", "W-W-W-W-H-W-H"},
    {"Mixolydian", "W-W-H-W-W-H-W"},
};

AM_View_KeyboardV2::AM_View_KeyboardV2(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    // The resources come before layoutKeys, which looks up both pictures and ports.
    declareResources(0, 7, keyboardPorts(), 0, nullptr, 4, kColours, kNumGraphics, graphicNames(), true);
    allKeysMask.fill(0xFF);
    setDefaultName(getObjectId());
    layoutKeys();
}

// --- model ----------------------------------------------------------------------------------

bool AM_View_KeyboardV2::portConnected(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    return p && p->parameter >= 0;
}

// The mode is worked out from the ports at each call and not stored, so connecting a meter port
// turns a scale editor into a playing keyboard. The two internal note ports have no say in it.
bool AM_View_KeyboardV2::isScaleMode()
{
    return portConnected(kPortQuantizeBits) && !portConnected(kPortKeyMeter) &&
           !portConnected(kPortVelMeter) && !portConnected(kPortKeyPressed);
}

// Three layouts exist: a single octave in scale mode, one sized by the top key's picture, and one
// that divides the bounds evenly. All of them set whiteWidth, from which the octave and the key
// edges below follow.
void AM_View_KeyboardV2::layoutKeys()
{
    float w = bounds.width;
    const float h = bounds.height;
    AM_Graphic* topC = usableGraphic(*this, kGraphicTopC);
    graphicScale = 1.0f;
    if (isScaleMode())
    {
        whiteCount = 7;
        displayedKeys = 12;
        whiteWidth = w / 7.0f;
    }
    else if (topC)
    {
        if (AM_Graphic* background = usableGraphic(*this, kGraphicBackground)) w = background->getWidth();
        // The keys are counted at the pictures' own size and scaled afterwards. A background 720
        // wide and a key picture of 20 by 216 in a control 108 high give scale 0.5, 36 whites, 5 *
        // 12 + 1 = 61 keys and a white width of 10.
        graphicScale = h / topC->getHeight();
        whiteCount = static_cast<std::int32_t>(w / topC->getWidth());
        displayedKeys = (whiteCount / 7) * 12 + 1;
        whiteWidth = topC->getWidth() * graphicScale;
    }
    else
    {
        displayedKeys = numKeys;
        // Multiplying before the integer division matters: 61 keys give 1 + 420 / 12 = 36 whites,
        // the 1 being the closing C.
        whiteCount = 1 + 7 * (numKeys - 1) / 12;
        whiteWidth = whiteCount > 0 ? w / static_cast<float>(whiteCount) : 0.0f;
    }
    octaveWidth = 7.0f * whiteWidth;
    AM_Graphic* csp = usableGraphic(*this, kGraphicFirstKey + 1);
    blackWidth = csp ? csp->getWidth() * graphicScale : whiteWidth / 2.0f;
    for (std::int32_t s = 0; s < 12; ++s)
        if (!isBlack(s))
            keyLeft[static_cast<std::size_t>(s)] = static_cast<float>(whiteIndex(s)) * whiteWidth;
    const float positions[5] = {csPosNorm, dsPosNorm, fsPosNorm, gsPosNorm, asPosNorm};
    const std::int32_t blacks[5] = {1, 3, 6, 8, 10};
    // The positions are the centres of the black keys as fractions of an octave. With an octave of
    // 140, a black width of 10 and position 0.13, the left edge is 18.2 - 5 = 13.2.
    for (std::size_t i = 0; i < 5; ++i)
        keyLeft[static_cast<std::size_t>(blacks[i])] = octaveWidth * positions[i] - blackWidth / 2.0f;
    // A share of 0 or less, or of 1 or more, counts as not set and falls back to 0.65.
    const float share =
        relHeightSeparation > 0.0f && relHeightSeparation < 1.0f ? relHeightSeparation : 0.65f;
    blackKeyHeight = std::floor(share * h);
    loggedCounts = countKeys(numKeys);
}

std::int32_t AM_View_KeyboardV2::keyAtPoint(const vec2& point) const
{
    float x = point.x - bounds.x;
    const float y = point.y - bounds.y;
    std::int32_t octave = 3;
    // A point exactly on an octave boundary belongs to the next octave. The test on octaveWidth
    // ends the loop at once when the layout has no width.
    while (octaveWidth > 0.0f && x >= octaveWidth && octave < 16)
    {
        x -= octaveWidth;
        ++octave;
    }
    // The closing C has no black key over it, so its full height is tested as white. With 36
    // whites it lies in octave 36 / 7 = 5 above the first.
    if (y > blackKeyHeight || (x < whiteWidth && octave - 3 == whiteCount / 7))
    {
        const auto index = static_cast<std::int32_t>(whiteWidth > 0.0f ? x / whiteWidth : 0.0f);
        return octave * 12 + kWhiteSemitones[index >= 0 && index < 8 ? index : 0];
    }
    std::int32_t semitone = 11;
    // Keys are tried from left to right, so a black key claims its area before the white key it
    // overlaps on the right, and a white key gives way to the next key's left edge. With whites 20
    // wide and C sharp from 13.2 to 23.2, x = 15 fails for C and lands on 1. Whatever matches
    // nothing is B.
    for (std::int32_t s = 0; s <= 10; ++s)
    {
        const float left = keyLeft[static_cast<std::size_t>(s)];
        const float width = isBlack(s) ? blackWidth : whiteWidth;
        if (x < left || x > left + width) continue;
        if (!isBlack(s) && !(x < keyLeft[static_cast<std::size_t>(s + 1)])) continue;
        semitone = s;
        break;
    }
    return octave * 12 + semitone;
}

// Velocity grows towards the lower end of the key: y = 54 on a white key 108 high gives 63. The
// clamp matters for drags, which may run above or below the keyboard.
std::int32_t AM_View_KeyboardV2::velocityAtPoint(std::int32_t note, float y) const
{
    // Adding 12 before the second modulo keeps a negative note within 0 to 11.
    const float l = isBlack(((note % 12) + 12) % 12) ? blackKeyHeight : bounds.height;
    if (l <= 0.0f) return 0;
    const float v = (y - bounds.y) * 127.0f / l;
    return std::clamp(static_cast<std::int32_t>(v), 0, 127);
}

// Notes count from octave 3, so the note must be 36 or higher to lie within the bounds. The left
// edge comes from keyLeft, which layoutKeys must have filled.
AM_Rect AM_View_KeyboardV2::keyRect(std::int32_t note) const
{
    const std::int32_t semitone = note % 12;
    AM_Rect r{bounds.x + static_cast<float>(note / 12 - 3) * octaveWidth +
                  keyLeft[static_cast<std::size_t>(semitone)],
              bounds.y, whiteWidth, bounds.height};
    if (isBlack(semitone))
    {
        r.width = blackWidth;
        r.height = 0.6f * bounds.height;
    }
    // A picture's scaled height replaces the default, while the width stays that of the layout.
    if (AM_Graphic* g = usableGraphic(*this, kGraphicFirstKey + semitone))
        r.height = g->getHeight() * graphicScale;
    return r;
}

float AM_View_KeyboardV2::heldAlpha(std::int32_t note) const
{
    return velocityEffectOnAlpha * keyVelocities[static_cast<std::size_t>(note & 127)] +
           (1.0f - velocityEffectOnAlpha);
}

// --- ports and polling -----------------------------------------------------------------------

bool AM_View_KeyboardV2::connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter)
{
    if (port == kPortQuantizeBits && parameter) hasQuantizePort = true;
    const bool connected = AM_ViewControl::connectParameterPort(port, parameter);
    // A new connection can switch between scale editing and playing, which changes the number and
    // width of the keys, so the layout follows the base call.
    layoutKeys();
    return connected;
}

std::int32_t AM_View_KeyboardV2::setParameterValue(std::int32_t port, const void* value)
{
    if (value)
    {
        const float v = *static_cast<const float*>(value);
        // A velocity arrives without its key and is filed, scaled to 0..1, under the key received
        // last on the matching port. The key therefore has to be set before the velocity, the
        // order sendNote keeps.
        auto remember = [this](float note, float velocity)
        {
            const auto n = static_cast<std::int32_t>(note);
            if (n >= 0 && n < 128) keyVelocities[static_cast<std::size_t>(n)] = velocity / 127.0f;
        };
        switch (port)
        {
        case kPortKeyMeter:
            keyMeter = v;
            break;
        case kPortVelMeter:
            velMeter = v;
            remember(keyMeter, v);
            break;
        case kPortInternalKey:
            internalKey = v;
            break;
        case kPortInternalVel:
            internalVel = v;
            remember(internalKey, v);
            break;
        case kPortQuantizeBits:
            // The mask travels as a float. Twelve bits reach 4095 at most, which a float holds
            // exactly, and rounding recovers the integer.
            quantizeBits = static_cast<std::int32_t>(std::lround(v));
            invalidate();
            break;
        default:
            break;
        }
    }
    return AM_ViewControl::setParameterValue(port, value);
}

void* AM_View_KeyboardV2::getPortComplexData(std::int32_t)
{
    return &internalKey;
}

// Both the meters and the held keys are read before a single redraw is requested, and only if
// something changed. Nothing is polled while the control is hidden.
void AM_View_KeyboardV2::timerTick()
{
    if (!isVisible(false)) return;
    bool changed = readMeters(*this, keyMeter, velMeter);
    KeyBits engine{};
    if (readKeyBits(*this, kPortKeyPressed, engine))
        for (std::size_t i = 0; i < engine.size(); ++i)
        {
            // A key stopped here stays shown released until the engine lets it go too.
            const auto mask = static_cast<std::uint8_t>(engine[i] & releaseMask[i]);
            // With engine bits 0x05 and release bits 0x01 the mask is 0x01 and 0x04 is shown. Once
            // the engine reports 0x04 the mask drops to 0, so pressing the first key again shows
            // it as held.
            const auto shown = static_cast<std::uint8_t>(engine[i] & ~mask);
            changed |= mask != releaseMask[i] || shown != pressedKeys[i];
            releaseMask[i] = mask;
            pressedKeys[i] = shown;
        }
    if (changed) invalidate();
}

// --- playing ---------------------------------------------------------------------------------

float AM_View_KeyboardV2::engineValue(std::int32_t port)
{
    const AM_ParameterPort* p = getPort(port);
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    return p && p->parameter >= 0 && vi ? vi->getParameterValue(p->parameter, false) : 0.0f;
}

// In mode 1 a second 100 goes out as 101, and a third 100 then differs from it and passes
// unchanged. 127 steps down to 126 to stay in range, and 0 is left alone because it ends a note.
float AM_View_KeyboardV2::nudged(float v)
{
    // Plain parameters only hear a change: equal velocities in a row are moved apart.
    if (engineValue(kPortParameterMode) == 1.0f && v == internalVel && v > 0.0f)
        return v >= 127.0f ? v - 1.0f : v + 1.0f;
    return v;
}

void AM_View_KeyboardV2::sendNote(float note, float velocity)
{
    setAndSendParameterValue(kPortInternalKey, &note);
    setAndSendParameterValue(kPortInternalVel, &velocity);
}

// The key is passed by value, so sendNote works on a copy and not on the field that the send may
// write.
void AM_View_KeyboardV2::releaseCurrent()
{
    sendNote(internalKey, 0.0f);
}

void AM_View_KeyboardV2::sendQuantizeBits()
{
    const auto v = static_cast<float>(quantizeBits);
    setAndSendParameterValue(kPortQuantizeBits, &v);
    invalidate();
}

// A click that picks a semitone edits the scale; any other click plays. scaleRoot is reset first
// because it outlives the click: drags test it to stay silent, and the context menu uses it as the
// root of a scale.
bool AM_View_KeyboardV2::playMouseDown(const vec2& point, std::uint32_t modifiers)
{
    scaleRoot = -1;
    if (isScaleMode())
        scaleRoot = keyAtPoint(point) % 12;
    else if (hasQuantizePort)
        for (std::int32_t s = 0; s < 12; ++s)
            if (inside(quantizeMarks[static_cast<std::size_t>(s)], point))
            {
                scaleRoot = s;
                break;
            }
    // This comes after the root is found, since the menu offers scales for it, and before the
    // toggle, so that opening the menu leaves the mask as it is.
    if (modifiers & AM_Modifier::Secondary) return showContextMenu(point, modifiers);
    if (scaleRoot >= 0)
    {
        // Exclusive or flips one semitone: with C, E and G set the mask is 145, and a click on E
        // leaves 129.
        quantizeBits ^= 1 << scaleRoot;
        sendQuantizeBits();
        return false;
    }
    if (!portConnected(kPortInternalKey) || !portConnected(kPortInternalVel)) return true;
    const std::int32_t n = keyAtPoint(point);
    const float v = static_cast<float>(velocityAtPoint(n, point.y));
    if (!isHeld(pressedKeys, n))
    {
        // In mode 0 the keyboard plays one note at a time and ends its sounding note first. In
        // other modes the earlier note is left on.
        if (engineValue(kPortParameterMode) == 0.0f && internalVel > 0.5f) releaseCurrent();
        sendNote(static_cast<float>(n), nudged(v));
    }
    else if (static_cast<float>(n) == internalKey)
        sendNote(static_cast<float>(n), 0.0f);
    return true;
}

// Sliding onto another key plays it, unless the press picked a scale root. Outside the left and
// right edges nothing is sent.
AM_DragResult AM_View_KeyboardV2::playMouseDrag(const vec2& point)
{
    if (!(point.x > bounds.x && point.x < bounds.x + bounds.width)) return AM_DragResult::KeepPointer;
    if (!portConnected(kPortInternalKey) || !portConnected(kPortInternalVel) || scaleRoot >= 0)
        return AM_DragResult::KeepPointer;
    const std::int32_t n = keyAtPoint(point);
    // pressedKeys lags until the next tick, so the comparison with internalKey is what stops
    // repeated sends while the pointer moves within one key.
    if (isHeld(pressedKeys, n) || static_cast<float>(n) == internalKey) return AM_DragResult::KeepPointer;
    if (!(engineValue(kPortParameterMode) > 0.0f) && internalVel > 0.5f) releaseCurrent();
    sendNote(static_cast<float>(n), nudged(static_cast<float>(velocityAtPoint(n, point.y))));
    return AM_DragResult::KeepPointer;
}

// Outside controlMode 1 a note goes on sounding after the button is up, and the last position
// counts as one more drag, so a key reached only at release still plays.
void AM_View_KeyboardV2::playMouseUp(const vec2& point)
{
    if (controlMode == 1 && internalVel > 0.5f && portConnected(kPortInternalKey) &&
        portConnected(kPortInternalVel))
        releaseCurrent();
    if (controlMode == 1) return; // the release above ends the gesture; a last drag would start a note
    playMouseDrag(point);
}

void AM_View_KeyboardV2::stopAllNotes()
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi) return;
    vi->sendInterComMessage("AudioObject", "StopAllNotes", "all");
    // pressedKeys is still needed here and in the loop that sends the releases, so it is cleared
    // only afterwards. The bits collected here keep timerTick from showing these keys again while
    // the engine still reports them.
    for (std::size_t i = 0; i < releaseMask.size(); ++i)
        releaseMask[i] = static_cast<std::uint8_t>(releaseMask[i] | pressedKeys[i]);
    if (portConnected(kPortInternalKey) && portConnected(kPortInternalVel))
        for (std::int32_t note = 0; note < 128; ++note)
            if (isHeld(pressedKeys, note)) sendNote(static_cast<float>(note), 0.0f);
    keyVelocities.fill(0.0f);
    pressedKeys.fill(0);
    // Without this the next press or drag would take the stopped note for a sounding one and
    // release it again.
    internalVel = 0.0f;
    invalidate();
}

// --- scales ----------------------------------------------------------------------------------

void AM_View_KeyboardV2::setScaleFromPattern(const Scale& scale)
{
    // Only the first entry is set by this initialiser, so the root belongs to every scale. Entry
    // 12 is the octave and serves as a check.
    bool set[13] = {true};
    std::int32_t p = 0, m = 1;
    for (const char* c = scale.pattern; *c; ++c)
    {
        if (p > 12)
        {
            AM_STD::logPrintf("current > 12");
            break;
        }
        if (*c >= '2' && *c <= '9')
        {
            // The digit is kept for the next step letter and falls back to 1 after it. Dashes and
            // spaces are skipped by the test below.
            m = *c - '0';
            continue;
        }
        if (*c != 'H' && *c != 'W') continue;
        p += *c == 'H' ? m : 2 * m;
        // One step can carry p past 12 before the check at the top of the loop sees it, so the
        // write needs its own limit.
        if (p <= 12) set[p] = true;
        m = 1;
    }
    if (!set[12]) AM_STD::logPrintf("ALERT! NotesSet[ 12 ] != 1");
    const std::int32_t root = ((scaleRoot % 12) + 12) % 12;
    std::int32_t mask = 0;
    // The octave at 12 is left out, as it would only set the root's bit again.
    for (std::int32_t k = 0; k < 12; ++k)
        if (set[k]) mask |= 1 << ((root + k) % 12);
    quantizeBits = mask;
    sendQuantizeBits();
}

// --- menus -----------------------------------------------------------------------------------

void AM_View_KeyboardV2::buildContextMenu(AM_Menu::Menu& menu)
{
    if (!isScaleMode()) menu.addAction("Stop All Notes", true, [this] { stopAllNotes(); });
    // The scale entries need a root, so they appear only if the click that opened the menu hit a
    // semitone. The actions read scaleRoot when chosen and not when built, so it must keep its
    // value while the menu is open.
    if (scaleRoot >= 0)
    {
        menu.addSeparator();
        for (const Scale& scale : scales)
            menu.addAction(scale.name, true,
                           [this, &scale]
                           {
                               AM_STD::logPrintf("Setting key %d to %s - %s", scaleRoot, scale.name,
                                                 scale.pattern);
                               setScaleFromPattern(scale);
                           });
        menu.addSeparator();
        menu.addAction("Clear", true,
                       [this]
                       {
                           quantizeBits = 0;
                           sendQuantizeBits();
                       });
    }
    addMidiLearnMenuEntries(menu);
    addControlMenuItems(menu);
}

bool AM_View_KeyboardV2::showContextMenu(const vec2& point, std::uint32_t)
{
    if (!viewMan) return false;
    // The menu is a local object and ends with this call, as do the entries added to it.
    AM_Menu::Menu menu(viewMan);
    buildContextMenu(menu);
    return viewMan->showMenuAt(point, 0, menu);
}

void AM_View_KeyboardV2::addControlMenuItems(AM_Menu::Menu& menu)
{
    menu.addSeparator();
    AM_Menu::Action* action =
        menu.addAction("NoteOffOnMouseUp", true, [this] { controlMode = controlMode == 1 ? 0 : 1; });
    // The checkable flag is added to the existing flags so that those set by addAction survive.
    action->setFlags(action->getFlags() | AM_Menu::Action::kCheckable);
    action->setChecked(controlMode == 1);
}

bool AM_View_KeyboardV2::buildEditMenu(const vec2& point, bool topLevel)
{
    if (!viewMan) return false;
    beginEditMenu(*this, *viewMan, point, topLevel);
    // The check mark is fixed when the entry is added, so it shows the mode at the time the menu
    // is built.
    viewMan->addPopupItem(0, static_cast<std::int32_t>(kNoteOffCommand), "NoteOffOnMouseUp", nullptr,
                          AM_Menu::Action::kCheckable | (controlMode == 1 ? AM_Menu::Action::kChecked : 0u),
                          nullptr);
    return topLevel ? viewMan->runMenu(0) : true;
}

bool AM_View_KeyboardV2::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                            const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    const auto word = static_cast<std::uint32_t>(entry.id);
    if (kind == kEditMenuKind && (word & 0xFFFFu) == 5)
    {
        if ((word >> 16) == 2)
        {
            controlMode = controlMode == 1 ? 0 : 1;
            AM_STD::logPrintf("controlMode = %d", controlMode);
        }
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}

// --- skin text -------------------------------------------------------------------------------

void AM_View_KeyboardV2::setProperty(const char* name, std::int32_t id, const char* value)
{
    if (name && value)
    {
        struct
        {
            const char* key;
            float* field;
        } const floats[] = {{"cs_pos_norm", &csPosNorm},
                            {"ds_pos_norm", &dsPosNorm},
                            {"fs_pos_norm", &fsPosNorm},
                            {"gs_pos_norm", &gsPosNorm},
                            {"as_pos_norm", &asPosNorm},
                            {"velocityEffectOnAlpha", &velocityEffectOnAlpha},
                            {"RelHeightSeparation", &relHeightSeparation}};
        bool mine = false;
        for (const auto& f : floats)
            if (std::strcmp(name, f.key) == 0)
            {
                float v = 0.0f;
                if (std::sscanf(value, "%f", &v) == 1) *f.field = v;
                mine = true;
            }
        if (std::strcmp(name, "controlMode") == 0)
        {
            int v = 0;
            if (std::sscanf(value, "%d", &v) == 1) controlMode = v;
            mine = true;
        }
        if (mine)
        {
            // The position and height properties feed the key edges, so the layout must be renewed
            // before the redraw.
            layoutKeys();
            invalidate();
        }
    }
    AM_ViewControl::setProperty(name, id, value);
}

// The keys written here are those setProperty reads back, so the two lists have to change
// together.
void AM_View_KeyboardV2::outputControl(std::FILE* file)
{
    AM_ViewControl::outputControl(file);
    if (!file) return;
    const std::pair<const char*, float> positions[] = {{"cs_pos_norm", csPosNorm},
                                                       {"ds_pos_norm", dsPosNorm},
                                                       {"fs_pos_norm", fsPosNorm},
                                                       {"gs_pos_norm", gsPosNorm},
                                                       {"as_pos_norm", asPosNorm}};
    for (const auto& [key, v] : positions)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", getName(), key,
                     static_cast<double>(v));
    std::fprintf(file, "\nPROPERTY control='%s' name='controlMode' id='0' value='%d'", getName(),
                 controlMode);
    // The same range test as in layoutKeys: a value that would give way to 0.65 there is not
    // written.
    if (relHeightSeparation > 0.0f && relHeightSeparation < 1.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='RelHeightSeparation' id='0' value='%f'", getName(),
                     static_cast<double>(relHeightSeparation));
}

// The records are appended after those of the base class, so the caller's array needs room for six
// more. They receive the addresses of the fields, which ties them to the lifetime of this control.
std::int32_t AM_View_KeyboardV2::describeProperties(AM_View_Property* records)
{
    // The positions are written by outputControl every time; the inspector records carry
    // "velocityEffectOnAlpha" into a saved skin whenever it is not 0.
    std::int32_t n = AM_ViewControl::describeProperties(records);
    records[n++] = floatProperty("cs_pos_norm", &csPosNorm, 0.0f, 1.0f, 0.13f, 0.001f);
    records[n++] = floatProperty("ds_pos_norm", &dsPosNorm, 0.0f, 1.0f, 0.3f, 0.001f);
    records[n++] = floatProperty("fs_pos_norm", &fsPosNorm, 0.0f, 1.0f, 0.55f, 0.001f);
    records[n++] = floatProperty("gs_pos_norm", &gsPosNorm, 0.0f, 1.0f, 0.71f, 0.001f);
    records[n++] = floatProperty("as_pos_norm", &asPosNorm, 0.0f, 1.0f, 0.87f, 0.001f);
    records[n++] = floatProperty("velocityEffectOnAlpha", &velocityEffectOnAlpha, 0.0f, 1.0f, 0.0f, 0.01f);
    return n;
}

// --- drawing ---------------------------------------------------------------------------------

void AM_View_KeyboardV2::drawPicture(AM_Context& context, std::int32_t slot, const AM_Rect& rect, float alpha)
{
    if (AM_Graphic* g = usableGraphic(*this, slot))
        g->paint(context, rect, 1.0f, 0.0f, alpha, nullptr, nullptr);
}

// Stands in for a missing key picture. A white key is drawn as one outline with its upper part cut
// back beside the black keys, because the fill is half transparent when not held and overlapping
// areas would show through.
void AM_View_KeyboardV2::drawKeyShape(AM_Context& context, std::int32_t note, bool held)
{
    const std::int32_t s = note % 12;
    const AM_Rect r = keyRect(note);
    const float a = held ? 1.0f : 0.5f;
    if (isBlack(s))
    {
        context.setColourRGBAf(0.0f, 0.0f, 0.0f, a);
        context.fillRect({r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 1.0f});
        return;
    }
    context.setColourRGBAf(1.0f, 1.0f, 1.0f, a);
    const std::int32_t octave = note / 12;
    // C and F have no black key on the left, E and B none on the right. The last test also denies
    // a right neighbour to a key directly below the top one.
    const bool hasLeft = s != 0 && s != 5;
    const bool hasRight = s != 4 && s != 11 && note + 1 < 36 + displayedKeys - 1;
    const float base = bounds.x + static_cast<float>(octave - 3) * octaveWidth;
    const float upperLeft = hasLeft ? base + keyLeft[static_cast<std::size_t>(s - 1)] + blackWidth : r.x;
    const float upperRight = hasRight ? base + keyLeft[static_cast<std::size_t>(s + 1)] : r.x + r.width;
    // The cut ends at the height of a neighbouring black key, taken from the left if there is one
    // and otherwise from the right.
    const float lowerTop = r.y + (hasLeft || hasRight ? keyRect(note + (hasLeft ? -1 : 1)).height : 0.0f);
    const float left = r.x + 1.0f, right = r.x + r.width - 1.0f, bottom = r.y + r.height;
    // If the black keys leave 2 units or less between them, only the part below them is filled.
    if (upperRight - upperLeft <= 2.0f)
    {
        context.fillRect({left, lowerTop, r.width - 2.0f, bottom - lowerTop});
        return;
    }
    // With whites 20 wide, blacks 10 wide and black centres at 0.13 and 0.3 of an octave, the D
    // spans 21 to 39 below the cut and 23.2 to 37 above it.
    std::vector<vec2> path{{std::max(left, upperLeft), r.y},
                           {std::min(right, upperRight), r.y},
                           {std::min(right, upperRight), lowerTop},
                           {right, lowerTop},
                           {right, bottom},
                           {left, bottom},
                           {left, lowerTop},
                           {std::max(left, upperLeft), lowerTop}};
    context.fillPath(path);
}

void AM_View_KeyboardV2::draw(AM_Context& context)
{
    const bool edit = isEditMode();
    // Edit mode lays the keys out again at each draw, so changed positions or pictures show at
    // once. All keys are then drawn as held, which makes their pictures visible.
    if (edit) layoutKeys();
    const KeyBits& shown = edit ? allKeysMask : pressedKeys;
    if (AM_Graphic* background = usableGraphic(*this, kGraphicBackground))
        background->paint(context, bounds, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    AM_Colour* mark = getColour(kColourQuantize);
    const float mr = mark ? mark->getRed() : 1.0f, mg = mark ? mark->getGreen() : 0.0f,
                mb = mark ? mark->getBlue() : 0.0f, ma = mark ? mark->getAlpha() : 1.0f;
    if (isScaleMode())
    {
        for (std::int32_t n = kFirstNote; n < kFirstNote + 12; ++n)
        {
            // Notes 36 to 47 cover semitones 0 to 11, the bit numbers of the mask. A semitone that
            // is off but has a picture draws nothing and leaves the background visible.
            const bool on = (quantizeBits >> (n % 12)) & 1;
            const bool picture = usableGraphic(*this, kGraphicFirstKey + n % 12) != nullptr;
            if (on && picture)
                drawPicture(context, kGraphicFirstKey + n % 12, keyRect(n), 1.0f);
            else if (!picture)
                drawKeyShape(context, n, on);
        }
        return;
    }
    // White keys first, so the black ones lie on top of them.
    for (bool black : {false, true})
        for (std::int32_t n = kFirstNote; n <= kFirstNote + displayedKeys - 2; ++n)
        {
            if (isBlack(n % 12) != black) continue;
            const bool held = isHeld(shown, n);
            const std::int32_t slot = kGraphicFirstKey + n % 12;
            if (usableGraphic(*this, slot))
            {
                if (held) drawPicture(context, slot, keyRect(n), heldAlpha(n));
            }
            else
                drawKeyShape(context, n, held);
        }
    for (std::int32_t n = kFirstNote; n < kFirstNote + 12 && n <= kFirstNote + displayedKeys - 2; ++n)
    {
        const AM_Rect r = keyRect(n);
        AM_Rect& m = quantizeMarks[static_cast<std::size_t>(n % 12)];
        // The mark is a square as wide as the key at its lower end: a white key of 20 by 108 has
        // it from 88 to 108. It is stored before the port test, so the rectangles exist even when
        // no circles are drawn.
        m = {r.x, r.y + r.height - r.width, r.width, r.width};
        if (!hasQuantizePort) continue;
        const vec2 centre{m.x + m.width / 2.0f, m.y + m.height / 2.0f};
        if ((quantizeBits >> (n % 12)) & 1)
        {
            context.setColourRGBAf(mr, mg, mb, ma);
            context.fillCircle(centre, 5.0f);
        }
        else
        {
            context.setColourRGBAf(mr, mg, mb, ma * 0.5f);
            context.strokeCircle(centre, 4.0f, 2.0f);
        }
    }
    // The closing C lies one past the loops above: 35 + 61 = 96.
    const std::int32_t top = 35 + displayedKeys;
    const bool topHeld = isHeld(shown, top);
    if (AM_Graphic* topC = usableGraphic(*this, kGraphicTopC))
    {
        if (topHeld)
        {
            // Under the picture layout displayedKeys is a multiple of 12 plus 1, so the remainder
            // is 1, whiteIndex gives 0 and the key starts at the octave's left edge.
            const float x = bounds.x + static_cast<float>(top / 12 - 3) * octaveWidth +
                            static_cast<float>(whiteIndex(displayedKeys % 12)) * whiteWidth;
            topC->paint(context,
                        {x, bounds.y, topC->getWidth() * graphicScale, topC->getHeight() * graphicScale},
                        1.0f, 0.0f, heldAlpha(top), nullptr, nullptr);
        }
    }
    else
    {
        context.setColourRGBAf(1.0f, 1.0f, 1.0f, topHeld ? 1.0f : 0.5f);
        context.fillRect(
            {bounds.x + bounds.width - whiteWidth + 1.0f, bounds.y, whiteWidth - 2.0f, bounds.height});
    }
}

// On a playing keyboard the badge ignores the given rectangle and takes the band between the marks
// of the black and the white keys, from C to B. Without pictures, at a height of 108 and a white
// width of 20, it runs from 64.8 to 88. It needs the marks of an earlier draw.
void AM_View_KeyboardV2::drawLockBadge(AM_Context& context, const AM_Rect& rect)
{
    if (isScaleMode())
    {
        AM_ViewControl::drawLockBadge(context, rect);
        return;
    }
    if (!hasQuantizePort) return;
    const AM_Rect& c = quantizeMarks[0];
    const AM_Rect& b = quantizeMarks[11];
    const AM_Rect& cs = quantizeMarks[1];
    const float top = cs.y + cs.height;
    // The height is held at 0 in case the black keys reach down to the white keys' marks.
    AM_ViewControl::drawLockBadge(context, {c.x, top, b.x + b.width - c.x, std::max(0.0f, b.y - top)});
}
