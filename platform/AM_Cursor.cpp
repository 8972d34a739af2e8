/*
 * Builds cursors either from a drawable graphic, rendered into a bitmap the cursor owns, or from a
 * numbered system type that points at a shared handle. In both cases handle_ is a plain pointer to
 * the handle in use, while ownedHandle_ is filled only for rendered bitmaps. A size change
 * replaces the whole object through rebuild, which renders the graphic again.
 */
#include "platform/AM_Cursor.h"

#include <algorithm>
#include <array>

namespace
{

struct SystemCursorType
{
    const char* name;
    // Empty where no system shape is assigned; such a cursor gets its name but no shared handle.
    std::optional<AM_SystemCursorShape> shape;
};

// The index is the type number passed to createSystemCursor, so type 5 is ResizeLeftRight and the
// order must stay fixed.
constexpr std::array<SystemCursorType, 12> kSystemCursors = {{
    {"Arrow", AM_SystemCursorShape::Arrow},
    {"DragMove", std::nullopt},
    {"DragCopy", std::nullopt},
    {"DragLink", std::nullopt},
    {"NotAllowed", AM_SystemCursorShape::NotAllowed},
    {"ResizeLeftRight", AM_SystemCursorShape::SizeLeftRight},
    {"ResizeUpDown", AM_SystemCursorShape::SizeUpDown},
    {"PointingHand", AM_SystemCursorShape::PointingHand},
    {"Crosshair", AM_SystemCursorShape::Crosshair},
    {"ContextualMenu", std::nullopt},
    {"ClosedHand", AM_SystemCursorShape::ClosedHand},
    {"OpenHand", AM_SystemCursorShape::OpenHand},
}};

// The shared handles of the system shapes; they are never destroyed.
const AM_CursorHandle* systemHandle(AM_SystemCursorShape shape)
{
    // Filled once so that each handle sits at the index of its shape's enum value. A ninth shape
    // would need a larger array, as the lookup below has no range check.
    static const auto handles = []
    {
        std::array<AM_CursorHandle, 8> h;
        for (std::size_t i = 0; i < h.size(); ++i)
            h[i].systemShape = static_cast<AM_SystemCursorShape>(i);
        return h;
    }();
    return &handles[static_cast<std::size_t>(shape)];
}

} // namespace

std::optional<AM_CursorCanvas> renderCursorBitmap(const AM_CursorGraphic* graphic, const AM_CursorSize& size)
{
    if (!graphic) return std::nullopt;
    // A set size overrides the graphic's own. Fractions are cut off, so a width of 0.5 becomes 0
    // and yields no bitmap.
    const int width = static_cast<int>(size.isSet ? size.width : graphic->getWidth());
    const int height = static_cast<int>(size.isSet ? size.height : graphic->getHeight());
    if (width <= 0 || height <= 0) return std::nullopt;

    AM_CursorCanvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.rowLength = width;
    // Starts from all-zero pixels, so whatever the graphic leaves undrawn stays zero.
    canvas.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    graphic->draw(canvas, 0.0f, 0.0f, 1.0f);

    // The graphic may have resized the canvas; only a consistent one is copied.
    if (canvas.width <= 0 || canvas.height <= 0 || canvas.rowLength < canvas.width ||
        canvas.pixels.size() <
            static_cast<std::size_t>(canvas.rowLength) * static_cast<std::size_t>(canvas.height))
        return std::nullopt;
    // Repacks the rows without padding: with a width of 30 and a row length of 32, row 2 moves
    // from pixel 64 to pixel 60.
    AM_CursorCanvas bitmap;
    bitmap.width = canvas.width;
    bitmap.height = canvas.height;
    bitmap.rowLength = canvas.width;
    bitmap.pixels.resize(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height));
    for (int y = 0; y < canvas.height; ++y)
        std::copy_n(canvas.pixels.begin() + static_cast<std::ptrdiff_t>(y) * canvas.rowLength, canvas.width,
                    bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * canvas.width);
    return bitmap;
}

AM_Cursor::AM_Cursor(std::string name, const AM_CursorGraphic* graphic, float hotX, float hotY,
                     AM_CursorSize size)
    : graphic_(graphic), name_(std::move(name)), hotX_(hotX), hotY_(hotY), size_(size)
{
    // Without a graphic or a usable bitmap the cursor still keeps its name, hot spot and size, but
    // owns no handle.
    if (!graphic_) return;
    auto bitmap = renderCursorBitmap(graphic_, size_);
    if (!bitmap) return;
    ownedHandle_ = std::make_unique<AM_CursorHandle>();
    ownedHandle_->width = bitmap->width;
    ownedHandle_->height = bitmap->height;
    // The handle takes whole pixels, 7.8 becoming 7; the members keep the fractions for a later
    // rebuild.
    ownedHandle_->hotX = static_cast<int>(hotX_);
    ownedHandle_->hotY = static_cast<int>(hotY_);
    ownedHandle_->pixels = std::move(bitmap->pixels);
    handle_ = ownedHandle_.get();
}

// Frees an owned handle only; shared system handles are merely pointed at and survive.
AM_Cursor::~AM_Cursor() = default;

AM_Cursor* AM_Cursor::createSystemCursor(int type)
{
    auto* cursor = new AM_Cursor();
    cursor->name_ = "System.";
    // An unknown type still returns a cursor, named just "System.". The caller receives ownership
    // and releases it with destroy.
    if (type >= 0 && type < static_cast<int>(kSystemCursors.size()))
    {
        cursor->name_ += kSystemCursors[static_cast<std::size_t>(type)].name;
        if (const auto shape = kSystemCursors[static_cast<std::size_t>(type)].shape)
            cursor->handle_ = systemHandle(*shape);
    }
    return cursor;
}

void AM_Cursor::rebuild(AM_Cursor*& holder, const AM_CursorSize& size)
{
    // System cursors with a shape have a handle but nothing to redraw, so they are left alone.
    if (!holder || (!holder->graphic_ && holder->handle_)) return;
    // The replacement copies its fields from the old cursor, so it must exist before that one is
    // destroyed. Other pointers to the old cursor dangle afterwards; only holder is updated.
    AM_Cursor* fresh = new AM_Cursor(holder->name_, holder->graphic_, holder->hotX_, holder->hotY_, size);
    destroy(holder);
    holder = fresh;
}

std::string AM_Cursor::getName(const AM_Cursor* holder)
{
    return holder ? holder->name_ : std::string();
}

void AM_Cursor::destroy(AM_Cursor* cursor)
{
    // Null is allowed, and the caller's own pointer is not cleared.
    delete cursor;
}
