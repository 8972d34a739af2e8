#pragma once

#include <array>
#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

// What both on-screen keyboards share: their ports, their key pictures and the engine's
// held-keys bitmap (16 bytes, note n is bit n mod 8 of byte n / 8).
namespace AM_KeyboardShared
{
enum Port : std::int32_t
{
    kPortKeyMeter = 0,
    kPortVelMeter = 1,
    kPortInternalKey = 2,
    kPortInternalVel = 3,
    kPortKeyPressed = 4,
    kPortQuantizeBits = 5,
    kPortParameterMode = 6,
};
enum Graphic : std::int32_t
{
    kGraphicBackground = 0,
    kGraphicValue = 1,
    kGraphicHandle = 2,
    kGraphicTopC = 3,
    kGraphicFirstKey = 4, // then one pressed picture per semitone, C to B
};
constexpr std::int32_t kNumGraphics = 16;
constexpr std::int32_t kFirstNote = 36;
using KeyBits = std::array<std::uint8_t, 16>;

const AM_ViewPortDefinition* keyboardPorts();
const AM_Name32* graphicNames();
inline bool isHeld(const KeyBits& bits, std::int32_t note)
{
    return note >= 0 && note < 128 && ((bits[static_cast<std::size_t>(note / 8)] >> (note % 8)) & 1u) != 0;
}
inline void setHeld(KeyBits& bits, std::int32_t note, bool on)
{
    if (note < 0 || note >= 128) return;
    const auto bit = static_cast<std::uint8_t>(1u << (note % 8));
    auto& byte = bits[static_cast<std::size_t>(note / 8)];
    byte = on ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}
inline bool isBlack(std::int32_t semitone)
{
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}
// A picture of zero size counts as missing.
AM_Graphic* usableGraphic(const AM_ViewControl& control, std::int32_t slot);
// The engine's block of the port's parameter, when it has one.
bool readKeyBits(AM_ViewControl& control, std::int32_t port, KeyBits& out);
// The white and black keys among `keys` keys from C, counted by whole octaves (at most
// twelve) and the white and black keys of the rest.
struct KeyCounts
{
    std::int32_t whites = 0, blacks = 0, octaves = 0;
};
KeyCounts countKeys(std::int32_t keys);
// The fixed 32-byte block of command 22 (kMsg_ReplyRequest): the type name, zero-padded.
std::array<char, 32> typeBlock();
// The engine's key and velocity meters from the meter ports that are connected; true when
// either changed.
bool readMeters(AM_ViewControl& control, float& keyMeter, float& velMeter);
// The edit menu's first entries: the named menu at the top level, the control's own, a
// separator and "vertical" under its command.
void beginEditMenu(AM_ViewControl& control, AM_ViewMan& viewMan, const vec2& point, bool topLevel);
// The command of the edit menu's "vertical".
constexpr std::uint32_t kVerticalCommand = 0x10005;
} // namespace AM_KeyboardShared

// The first on-screen keyboard ("Keyboard"): five octaves from C (note 36) to C (96). It
// shows the keys the engine holds and its current note; a click sends a note and a
// velocity from the click height on "InternalKey" and "InternalVel" (a held key is
// released: velocity 0). GUI thread only.
class AM_View_Keyboard : public AM_ControlClass<AM_View_Keyboard, AM_ViewControl>
{
public:
    // The keyboard's type block goes out on a channel of its own, under the number the
    // reply request has in the editor's table; nothing in the editor answers it.
    static constexpr std::uint32_t kMsg_TypeBlock = kMsg_ReplyRequest;
    static constexpr std::uint32_t kBossChannel = 4096;

    AM_View_Keyboard(AM_ViewMan* viewMan, const AM_Rect& bounds);
    // Flag bytes 0x00 and 0x17, as the knob's.
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "Keyboard", .width = 720.0f, .height = 108.0f, .labelPlacement = kLabel_BelowCentred};

    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void* getPortComplexData(std::int32_t port) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override
    {
        playMouseDown(point, modifiers);
    }
    void timerTick() override;
    void draw(AM_Context& context) override;
    void boundsChanged() override { layoutKeys(); }
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // The note and velocity a click at the point (editor coordinates) sends.
    struct Hit
    {
        std::int32_t note = 0;
        std::int32_t velocity = 0;
    };
    Hit hitAt(const vec2& point) const;
    void layoutKeys();
    float getWhiteWidth() const { return whiteWidth; }
    float getOctaveWidth() const { return octaveWidth; }
    float getBlackKeyHeight() const { return blackKeyHeight; }
    std::int32_t getWhiteCount() const { return counts.whites; }
    std::int32_t getBlackCount() const { return counts.blacks; }
    const AM_KeyboardShared::KeyBits& getPressedKeys() const { return pressedKeys; }

private:
    void sendNote(float note, float velocity);

    float keyMeter = 60.0f, velMeter = 64.0f, internalKey = 0.0f, internalVel = 0.0f;
    std::int32_t numKeys = 61;
    AM_KeyboardShared::KeyBits pressedKeys{};
    AM_KeyboardShared::KeyCounts counts;
    float whiteWidth = 0.0f, blackWidth = 0.0f, octaveWidth = 0.0f, blackKeyHeight = 0.0f;
    std::array<float, 12> keyEdges{};
};
