#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ObjectLibrary/AM_Clipboard.h"

// The system clipboard as the view manager uses it: the editor window's platform layer
// implements it (on X11 the CLIPBOARD selection), tests script it. Editor thread only.
class AM_ViewClipboard
{
public:
    // The format key of plain text in clipboard items.
    static constexpr std::int32_t kTextKey = 24;

    virtual ~AM_ViewClipboard() = default;
    // The clipboard's items now; none when it holds nothing the editor can read.
    virtual std::optional<AM_Clipboard::Items> paste() = 0;
    // Replaces the clipboard's contents with the items (this editor owns them from then on).
    virtual void copy(AM_Clipboard::Items items) = 0;
    // A number that changes whenever the clipboard's contents change hands (our own copies
    // included); a reader compares it with the one it saw last to know whether to read again.
    // A clipboard that cannot tell answers a new number every time.
    virtual std::uint64_t sequenceNumber() { return 0; }

    // Replaces the clipboard's contents with one item of plain text: what a text field or
    // an engine object copies.
    void copyText(const std::string& text)
    {
        AM_Clipboard::Item item;
        item.setString(text, kTextKey);
        AM_Clipboard::Items items;
        items.add(std::move(item));
        copy(std::move(items));
    }
    // The clipboard's plain text; none when it holds none.
    std::optional<std::string> pasteText()
    {
        std::optional<AM_Clipboard::Items> items = paste();
        if (!items) return std::nullopt;
        return items->getText(kTextKey);
    }
};
