/*
 * Draws a clickable five-octave keyboard and holds the port table, key bitmap reader and menu
 * helpers that the V2 keyboard uses too. layoutKeys turns the bounds into key widths and edges,
 * which hitAt and draw then share, so it has to run again when the bounds change. A click goes
 * from hitAt through playMouseDown to sendNote, which sends a key and then its velocity. In the
 * other direction timerTick polls the engine's meters and held keys, stores them and asks for a
 * redraw only when something differs.
 */
#include "AM_View/Controls/values/AM_View_Keyboard.h"

#include <cmath>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_SharedCell.h"
#include "ObjectLibrary/AM_Name32.h"

namespace AM_KeyboardShared
{
namespace
{
const std::int32_t kMeterKinds[] = {kParamKind_Meter};
const std::int32_t kValueKinds[] = {kParamKind_Int, kParamKind_Float};
const std::int32_t kBlockKinds[] = {kParamKind_DataBlock, kParamKind_Complex};
// The row order matches the Port enum. This keyboard declares the first five rows and so stops at
// KeyPressed; the V2 keyboard declares all seven. The number before each kind list has to equal
// that list's length.
const AM_ViewPortDefinition kPorts[] = {
    {0, "KeyMeter", 1, kMeterKinds},     {1, "VelMeter", 1, kMeterKinds},
    {2, "InternalKey", 2, kValueKinds},  {3, "InternalVel", 2, kValueKinds},
    {4, "KeyPressed", 2, kBlockKinds},   {5, "QuantizeBits", 2, kValueKinds},
    {6, "ParameterMode", 2, kValueKinds}};
// The index is the Graphic slot, so the order is fixed: the top C's picture is slot 3 and semitone
// s is slot 4 + s. Semitone 3, for instance, is slot 7, key_dsp.
const AM_Name32 kGraphics[kNumGraphics] = {AM_Name32("KeyboardBackground"),
                                           AM_Name32("KeyboardValue"),
                                           AM_Name32("KeyboardHandle"),
                                           AM_Name32("key_wp"),
                                           AM_Name32("key_cp"),
                                           AM_Name32("key_csp"),
                                           AM_Name32("key_dp"),
                                           AM_Name32("key_dsp"),
                                           AM_Name32("key_ep"),
                                           AM_Name32("key_fp"),
                                           AM_Name32("key_fsp"),
                                           AM_Name32("key_gp"),
                                           AM_Name32("key_gsp"),
                                           AM_Name32("key_ap"),
                                           AM_Name32("key_asp"),
                                           AM_Name32("key_hp")};
} // namespace

const AM_ViewPortDefinition* keyboardPorts()
{
    return kPorts;
}
const AM_Name32* graphicNames()
{
    return kGraphics;
}

// The size test also lets layoutKeys of the V2 keyboard divide by a picture's width or height
// without a check of its own.
AM_Graphic* usableGraphic(const AM_ViewControl& control, std::int32_t slot)
{
    AM_Graphic* g = control.getGraphic(slot);
    return g && g->getWidth() > 0.0f && g->getHeight() > 0.0f ? g : nullptr;
}

bool readKeyBits(AM_ViewControl& control, std::int32_t port, KeyBits& out)
{
    const AM_ParameterPort* p = control.getPort(port);
    AM_ViewMan* vm = control.getViewMan();
    AM_View_Interface* vi = vm ? vm->getViewInterface() : nullptr;
    // On a false return the caller's array keeps what it held, so callers must test the result
    // before using the bits.
    if (!p || p->parameter < 0 || !vi) return false;
    const auto* block = static_cast<const std::uint8_t*>(vi->getParameterValueComplex(p->parameter, false));
    if (!block) return false;
    // The engine rewrites the held keys on the audio thread as notes start and end.
    AM_SharedCell::copyBlock(out.data(), block, out.size());
    return true;
}

// For 61 keys the loop runs five times, giving 35 whites and 25 blacks, and the one key left adds
// a white: 36 and 25.
KeyCounts countKeys(std::int32_t keys)
{
    // Entry n counts the keys among the first n semitones from C. Five keys, C to E, hold 3 whites
    // and 2 blacks.
    static const std::int32_t whites[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    static const std::int32_t blacks[12] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5};
    KeyCounts c;
    while (keys > 11 && c.octaves < 12)
    {
        ++c.octaves;
        c.whites += 7;
        c.blacks += 5;
        keys -= 12;
    }
    // After twelve octaves more than eleven keys can be left; this test drops them, and it keeps a
    // negative count from indexing the tables.
    if (keys >= 0 && keys < 12)
    {
        c.whites += whites[keys];
        c.blacks += blacks[keys];
    }
    return c;
}

std::array<char, 32> typeBlock()
{
    std::array<char, 32> block{};
    // Only the eight letters are copied, without a terminator; the zeroed rest of the block ends
    // the string.
    std::memcpy(block.data(), "Keyboard", 8);
    return block;
}

bool readMeters(AM_ViewControl& control, float& keyMeter, float& velMeter)
{
    bool changed = false;
    for (std::int32_t port : {kPortKeyMeter, kPortVelMeter})
    {
        const AM_ParameterPort* p = control.getPort(port);
        // An unconnected meter keeps its last value and does not count as a change.
        if (!p || p->parameter < 0) continue;
        const float v = control.getValue(port);
        float& field = port == kPortKeyMeter ? keyMeter : velMeter;
        // The result is accumulated rather than returned at once, so both meters are stored in the
        // same call.
        changed |= v != field;
        field = v;
    }
    return changed;
}

void beginEditMenu(AM_ViewControl& control, AM_ViewMan& viewMan, const vec2& point, bool topLevel)
{
    if (topLevel) AM_PopupEntries::beginNamedMenu(viewMan, control, point, AM_ViewControl::kEditMenuKind);
    // The qualified name bypasses virtual dispatch. A plain call would reach the keyboard's own
    // override, which calls this function again without end.
    control.AM_ViewControl::buildEditMenu(point, false);
    viewMan.addPopupItem(0, 0, "-", nullptr, AM_MenuEntry::kSeparator, nullptr);
    viewMan.addPopupItem(0, static_cast<std::int32_t>(kVerticalCommand), "vertical", nullptr,
                         AM_Menu::Action::kCheckable, nullptr);
}
} // namespace AM_KeyboardShared

using namespace AM_KeyboardShared;

namespace
{
const AM_Name32 kKeyboardColours[] = {AM_Name32("Background"), AM_Name32("Border"), AM_Name32("Value")};
// The eighth entry keeps a white index of 7, reached at the octave's right edge, inside the table.
const std::int32_t kWhiteSemitones[8] = {0, 2, 4, 5, 7, 9, 11, 0};
} // namespace

AM_View_Keyboard::AM_View_Keyboard(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    declareResources(0, 5, keyboardPorts(), 0, nullptr, 3, kKeyboardColours, kNumGraphics, graphicNames(),
                     true);
    setDefaultName(getObjectId());
    layoutKeys();
}

// At 720 by 108 with 61 keys a white key is 20 wide, an octave 140 and a black key 13. The left
// edges within an octave then run 0, 13, 26, 35, 48, 60, 72 and so on, and the black keys end at
// floor(70.2) = 70. The edges must ascend, because hitAt counts them.
void AM_View_Keyboard::layoutKeys()
{
    counts = countKeys(numKeys);
    whiteWidth = counts.whites > 0 ? bounds.width / static_cast<float>(counts.whites) : 0.0f;
    octaveWidth = 7.0f * whiteWidth;
    blackWidth = octaveWidth * 7.85714f * 0.01f + 2.0f;
    keyEdges[0] = 0.0f;
    keyEdges[1] = octaveWidth * 0.09285714f;
    keyEdges[3] = octaveWidth * 0.25f;
    // F has no black key on its left, so its edge comes from three white widths and not from the
    // end of a black key.
    keyEdges[5] = 3.0f * whiteWidth;
    keyEdges[6] = octaveWidth * 0.5142857f;
    keyEdges[8] = octaveWidth * 0.67142856f;
    keyEdges[10] = octaveWidth * 0.8214286f;
    for (std::size_t i : {1u, 3u, 6u, 8u, 10u})
        keyEdges[i + 1] = keyEdges[i] + blackWidth;
    blackKeyHeight = std::floor(bounds.height * 0.65f);
}

// Octave 3 is the start because the first key is note 36. Below the black keys the white width
// alone decides the key; above that line keyEdges does. Velocity falls from top to bottom, and the
// bottom edge of a key still gives 128 - 127 = 1, so a click on the keyboard does not produce the
// 0 that ends a note.
AM_View_Keyboard::Hit AM_View_Keyboard::hitAt(const vec2& point) const
{
    float x = point.x - bounds.x;
    const float y = point.y - bounds.y;
    const float h = bounds.height;
    std::int32_t octave = 3;
    // The loop ends for any width: a zero-wide keyboard has no octaves to walk.
    while (octaveWidth > 0.0f && x > octaveWidth && octave < 16)
    {
        x -= octaveWidth;
        ++octave;
    }
    Hit hit;
    std::int32_t semitone = 0;
    if (y > blackKeyHeight)
    {
        const auto index = static_cast<std::int32_t>(whiteWidth > 0.0f ? x / whiteWidth : 0.0f);
        semitone = kWhiteSemitones[index >= 0 && index < 8 ? index : 0];
        // With a height of 108, a click at y = 90 gives 128 - 105 = 23.
        hit.velocity = 128 - static_cast<std::int32_t>(y * 127.0f / h);
    }
    else
    {
        // The number of edges at or left of x is the semitone. With an octave of 140, x = 30
        // passes the edges 13 and 26 but not 35, which gives 2, the D.
        for (std::size_t i = 1; i < 12; ++i)
            if (keyEdges[i] <= x) ++semitone;
        // A black key spreads the velocity range over its own shorter length, a white key over the
        // full height.
        const float l = isBlack(semitone) ? blackKeyHeight : h;
        hit.velocity = 128 - static_cast<std::int32_t>(y * 127.0f / l);
    }
    hit.note = octave * 12 + semitone;
    return hit;
}

// The key goes out before the velocity, so whoever acts on the velocity already has the key it
// belongs to.
void AM_View_Keyboard::sendNote(float note, float velocity)
{
    setAndSendParameterValue(kPortInternalKey, &note);
    setAndSendParameterValue(kPortInternalVel, &velocity);
}

bool AM_View_Keyboard::playMouseDown(const vec2& point, std::uint32_t)
{
    Hit hit = hitAt(point);
    // pressedKeys is what the last timer tick read, so a key counts as held only once a tick has
    // seen it.
    if (isHeld(pressedKeys, hit.note))
        hit.velocity = 0;
    else if (internalVel > 0.5f)
    {
        // The note this keyboard still sounds ends before the next one starts.
        internalVel = 0.0f;
        sendNote(internalKey, 0.0f);
    }
    sendNote(static_cast<float>(hit.note), static_cast<float>(hit.velocity));
    return false;
}

std::int32_t AM_View_Keyboard::setParameterValue(std::int32_t port, const void* value)
{
    // Only ports 0 to 3 are read as a float, and the port number indexes the field list directly.
    // The KeyPressed port carries a block and goes to the base class alone.
    if (value && port >= kPortKeyMeter && port <= kPortInternalVel)
    {
        float* fields[] = {&keyMeter, &velMeter, &internalKey, &internalVel};
        *fields[port] = *static_cast<const float*>(value);
    }
    return AM_ViewControl::setParameterValue(port, value);
}

void* AM_View_Keyboard::getPortComplexData(std::int32_t)
{
    return &internalKey;
}

void AM_View_Keyboard::timerTick()
{
    // A hidden keyboard skips polling, so its held keys stay as they were until the first tick
    // after it is shown.
    if (!isVisible(false)) return;
    bool changed = readMeters(*this, keyMeter, velMeter);
    KeyBits bits{};
    if (readKeyBits(*this, kPortKeyPressed, bits) && bits != pressedKeys)
    {
        pressedKeys = bits;
        changed = true;
    }
    if (changed) invalidate();
}

// Later layers cover earlier ones: background picture, background colour, key outlines, pictures
// of held keys, and the value picture on top. The outlines appear only if the border colour
// exists.
void AM_View_Keyboard::draw(AM_Context& context)
{
    const AM_Rect& b = bounds;
    if (AM_Graphic* g = usableGraphic(*this, kGraphicBackground))
        g->paint(context, b, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(0))
    {
        context.setColour(c);
        context.fillRect(b);
    }
    const auto meterNote = static_cast<std::int32_t>(keyMeter);
    if (AM_Colour* border = getColour(1))
    {
        context.setColour(border);
        const float bottom = b.y + b.height - 1.5f;
        for (std::int32_t k = 0; k < counts.whites; ++k)
        {
            // The seven whites repeat per octave. The last one, k = 35, gives semitone 0 in octave
            // 5: 0 + 60 + 36 = 96.
            const std::int32_t semitone = kWhiteSemitones[k % 7];
            const std::int32_t note = semitone + 12 * (k / 7) + kFirstNote;
            const float x = b.x + static_cast<float>(k) * whiteWidth + 0.5f;
            // C and F have no black key on their left, so their dividing line runs the full
            // height; the others start below the black keys.
            const float f = semitone == 0 || semitone == 5 ? 0.0f : 0.65f;
            context.drawLine({x, b.y + std::floor(b.height * f) + 0.5f}, {x, bottom}, 1.0f);
            context.drawLine({x + whiteWidth - 2.0f, bottom}, {x, bottom}, note == meterNote ? 4.0f : 1.0f);
        }
        static const std::int32_t blackSemitones[5] = {1, 3, 6, 8, 10};
        static const float positions[5] = {9.285714f, 25.0f, 51.42857f, 67.14286f, 82.14286f};
        const float lower = b.y + std::floor(b.height * 0.65f) - 0.5f;
        for (std::int32_t k = 0; k < counts.blacks; ++k)
        {
            // Five blacks repeat per octave: k = 6 is the second black of the second octave, 3 +
            // 12 + 36 = 51.
            const std::int32_t note = blackSemitones[k % 5] + 12 * (k / 5) + kFirstNote;
            const float x =
                b.x + static_cast<float>(k / 5) * octaveWidth + octaveWidth * positions[k % 5] * 0.01f - 0.5f;
            context.drawLine({x, b.y + 0.5f}, {x, lower}, 1.0f);
            context.drawLine({x + octaveWidth * 7.85714f * 0.01f - 2.0f, lower}, {x, lower},
                             note == meterNote ? 4.0f : 1.0f);
        }
    }
    for (std::int32_t note = kFirstNote; note <= kFirstNote + numKeys - 1; ++note)
    {
        if (!isHeld(pressedKeys, note)) continue;
        const std::int32_t semitone = note % 12;
        // The closing C has a picture of its own, and its left edge is the octave start, so it
        // needs no offset below.
        const bool top = note == kFirstNote + numKeys - 1;
        AM_Graphic* g = usableGraphic(*this, top ? kGraphicTopC : kGraphicFirstKey + semitone);
        if (!g) continue;
        float x = b.x + static_cast<float>(note / 12 - 3) * octaveWidth;
        if (!top)
        {
            if (isBlack(semitone))
                x += keyEdges[static_cast<std::size_t>(semitone)] - 1.0f;
            else
                for (std::int32_t i = 0; i < 7; ++i)
                    if (kWhiteSemitones[i] == semitone) x += static_cast<float>(i) * whiteWidth;
        }
        g->paint(context, {x, b.y, g->getWidth(), g->getHeight()}, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    }
    if (AM_Graphic* g = usableGraphic(*this, kGraphicValue))
        g->paint(context, b, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
}

bool AM_View_Keyboard::buildEditMenu(const vec2& point, bool topLevel)
{
    // beginEditMenu takes the view manager by reference, so it has to exist here. A nested call
    // only adds entries and leaves running the menu to its caller.
    if (!viewMan) return false;
    beginEditMenu(*this, *viewMan, point, topLevel);
    return topLevel ? viewMan->runMenu(0) : true;
}

bool AM_View_Keyboard::executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                                          const AM_MenuEntry& entry)
{
    if (entryNumber == 0) return true;
    const auto word = static_cast<std::uint32_t>(entry.id);
    // The low half of the id marks the command group, 5, and the high half selects the command.
    // Going through unsigned keeps the shift free of sign bits.
    if (kind == kEditMenuKind && (word & 0xFFFFu) == 5)
    {
        if ((word >> 16) == 22)
        {
            // The block lives only in this scope, so a receiver has to read it during the call.
            std::array<char, 32> block = typeBlock();
            notifyBoss(kBossChannel, kMsg_TypeBlock, 0, block.data());
        }
        return true;
    }
    return AM_ViewControl::executeMenuCommand(point, kind, entryNumber, entry);
}
