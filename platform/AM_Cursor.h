#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Mouse cursors: the system's shapes and cursors drawn from skin graphics. A cursor
// drawn from a graphic is a pixel record with its hot spot; the editor window turns the
// record into the windowing system's cursor when it shows it.

// A 32-bit pixel buffer: alpha in the top byte, then red, green and blue; rows top to
// bottom, rowLength pixels apart.
struct AM_CursorCanvas
{
    int width = 0;
    int height = 0;
    int rowLength = 0;
    std::vector<std::uint32_t> pixels;
};

// What a cursor needs of a graphic: its size in pixels and drawing itself into a
// canvas at a position with an opacity.
class AM_CursorGraphic
{
public:
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
    virtual void draw(AM_CursorCanvas& canvas, float x, float y, float opacity) const = 0;

protected:
    ~AM_CursorGraphic() = default;
};

struct AM_CursorSize
{
    float width = 0.0f;
    float height = 0.0f;
    bool isSet = false;
};

enum class AM_SystemCursorShape
{
    Arrow,
    NotAllowed,    // slashed circle
    SizeLeftRight, // west-east arrow
    SizeUpDown,    // north-south arrow
    PointingHand,
    Crosshair,
    OpenHand,   // a hand ready to grab
    ClosedHand, // a hand holding what it drags
};

// The shape a cursor shows: one of the system's shared shapes, or an image drawn from
// a graphic with its hot spot in whole pixels.
struct AM_CursorHandle
{
    std::optional<AM_SystemCursorShape> systemShape;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels; // width * height, top row first
};

// Draws a graphic at the size option (or its own size) into a canvas and copies it into
// a bitmap, upright. No value for a size that is not positive or a canvas that the
// graphic left unusable.
std::optional<AM_CursorCanvas> renderCursorBitmap(const AM_CursorGraphic* graphic, const AM_CursorSize& size);

class AM_Cursor
{
public:
    // A cursor from a graphic (not owned); without a graphic, or when drawing fails, it
    // has no handle but keeps its name.
    AM_Cursor(std::string name, const AM_CursorGraphic* graphic, float hotX, float hotY, AM_CursorSize size);
    ~AM_Cursor();
    AM_Cursor(const AM_Cursor&) = delete;
    AM_Cursor& operator=(const AM_Cursor&) = delete;

    // "System." followed by the shape name of the type (0 to 11); the shared system
    // handle when the type has a system shape. Owned by the caller.
    static AM_Cursor* createSystemCursor(int type);
    // Replaces a graphic cursor (or one without a handle) by one drawn at the new size;
    // a system cursor with a handle is kept.
    static void rebuild(AM_Cursor*& holder, const AM_CursorSize& size);
    // The name, or an empty text for an empty holder.
    static std::string getName(const AM_Cursor* holder);
    static void destroy(AM_Cursor* cursor);

    const std::string& name() const { return name_; }
    const AM_CursorGraphic* graphic() const { return graphic_; }
    float hotSpotX() const { return hotX_; }
    float hotSpotY() const { return hotY_; }
    const AM_CursorSize& size() const { return size_; }
    // Null when the cursor has no shape.
    const AM_CursorHandle* handle() const { return handle_; }

private:
    AM_Cursor() = default;

    const AM_CursorGraphic* graphic_ = nullptr;
    std::string name_;
    float hotX_ = 0.0f;
    float hotY_ = 0.0f;
    AM_CursorSize size_;
    const AM_CursorHandle* handle_ = nullptr;
    std::unique_ptr<AM_CursorHandle> ownedHandle_; // set for cursors drawn from a graphic
};
