#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/values/AM_View_Keyboard.h"

namespace AM_Menu
{
class Menu;
}

// The second on-screen keyboard ("KeyboardV2"). Its key sizes come from the skin's key
// pictures or from adjustable black-key positions; held keys can fade with their
// velocity; "Stop All Notes" shows every key released at once; a drag plays key after
// key. It also edits the engine's scale mask "QuantizeBits" (bit s allows semitone s):
// twelve marks under the lowest octave toggle its bits, and with only that port connected
// the control is a one-octave keyboard of the mask (scale mode). Notes go out as
// "InternalKey" then "InternalVel" (0 releases). GUI thread only.
class AM_View_KeyboardV2 : public AM_ControlClass<AM_View_KeyboardV2, AM_ViewControl>
{
public:
    struct Scale
    {
        const char* name;
        const char* pattern;
    };
    static constexpr std::int32_t kNumScales = 15;
    static const Scale scales[kNumScales];

    AM_View_KeyboardV2(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "KeyboardV2", .width = 720.0f, .height = 108.0f, .labelPlacement = kLabel_BelowCentred};

    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void* getPortComplexData(std::int32_t port) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override
    {
        playMouseDown(point, modifiers);
    }
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    void drawLockBadge(AM_Context& context, const AM_Rect& rect) override;
    void boundsChanged() override { layoutKeys(); }
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    void outputControl(std::FILE* file) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // --- model --------------------------------------------------------------------------
    // Scale mode: only "QuantizeBits" is connected of the mask and the engine's keys.
    bool isScaleMode();
    void layoutKeys();
    // The note under a point in editor coordinates.
    std::int32_t keyAtPoint(const vec2& point) const;
    // 0..127 from the height in the key (y in editor coordinates): soft high, loud low.
    std::int32_t velocityAtPoint(std::int32_t note, float y) const;
    // The key's area in editor coordinates.
    AM_Rect keyRect(std::int32_t note) const;
    // The mask of a step pattern from scaleRoot, sent on "QuantizeBits".
    void setScaleFromPattern(const Scale& scale);
    void stopAllNotes();
    // The context menu: "Stop All Notes" (keyboard mode), the scales and "Clear" when a
    // mark (or a key in scale mode) was pressed, the parameter entries.
    void buildContextMenu(AM_Menu::Menu& menu);
    // Whether an entry was chosen.
    bool showContextMenu(const vec2& point, std::uint32_t modifiers);
    // The control's own entries for a menu another part of the editor builds.
    void addControlMenuItems(AM_Menu::Menu& menu);

    float getWhiteWidth() const { return whiteWidth; }
    float getBlackWidth() const { return blackWidth; }
    float getOctaveWidth() const { return octaveWidth; }
    float getBlackKeyHeight() const { return blackKeyHeight; }
    float getKeyLeft(std::int32_t semitone) const { return keyLeft[static_cast<std::size_t>(semitone % 12)]; }
    std::int32_t getWhiteCount() const { return whiteCount; }
    std::int32_t getDisplayedKeys() const { return displayedKeys; }
    std::int32_t getQuantizeBits() const { return quantizeBits; }
    std::int32_t getScaleRoot() const { return scaleRoot; }
    void setScaleRoot(std::int32_t root) { scaleRoot = root; }
    std::int32_t getControlMode() const { return controlMode; }
    float getInternalKey() const { return internalKey; }
    float getInternalVel() const { return internalVel; }
    float getKeyVelocity(std::int32_t note) const
    {
        return keyVelocities[static_cast<std::size_t>(note & 127)];
    }
    const AM_KeyboardShared::KeyBits& getPressedKeys() const { return pressedKeys; }
    const AM_Rect& getQuantizeMark(std::int32_t semitone) const
    {
        return quantizeMarks[static_cast<std::size_t>(semitone % 12)];
    }
    // The opacity a held key's picture is drawn at.
    float heldAlpha(std::int32_t note) const;

private:
    bool portConnected(std::int32_t port);
    float engineValue(std::int32_t port);
    float nudged(float velocity);
    void sendNote(float note, float velocity);
    void releaseCurrent();
    void sendQuantizeBits();
    void drawKeyShape(AM_Context& context, std::int32_t note, bool held);
    void drawPicture(AM_Context& context, std::int32_t slot, const AM_Rect& rect, float alpha);

    float keyMeter = 60.0f, velMeter = 64.0f, internalKey = 0.0f, internalVel = 0.0f;
    std::int32_t numKeys = 61;
    AM_KeyboardShared::KeyBits pressedKeys{};
    AM_KeyboardShared::KeyBits allKeysMask{};
    AM_KeyboardShared::KeyBits releaseMask{};
    std::array<float, 128> keyVelocities{};
    float velocityEffectOnAlpha = 0.0f;
    float csPosNorm = 0.13f, dsPosNorm = 0.3f, fsPosNorm = 0.55f, gsPosNorm = 0.71f, asPosNorm = 0.87f;
    std::int32_t controlMode = 1;
    float relHeightSeparation = 0.0f;
    std::int32_t quantizeBits = 4085;
    bool hasQuantizePort = false;
    std::array<AM_Rect, 12> quantizeMarks{};
    std::int32_t scaleRoot = -1;
    float whiteWidth = 0.0f, blackWidth = 0.0f, octaveWidth = 0.0f, blackKeyHeight = 0.0f,
          graphicScale = 1.0f;
    std::array<float, 12> keyLeft{};
    std::int32_t whiteCount = 0, displayedKeys = 61;
    AM_KeyboardShared::KeyCounts loggedCounts;
};
