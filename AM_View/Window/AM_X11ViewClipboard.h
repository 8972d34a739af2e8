#pragma once

#include <cstdint>
#include <optional>

#include "AM_View/viewman/AM_ViewClipboard.h"

class AM_X11Clipboard;

// The view manager's clipboard on the X CLIPBOARD selection. A copy publishes the items
// and keeps them, so that pasting our own copy gives back every entry (promises and
// entries no other program reads included); another program's data are read once per
// owner change and kept until the selection changes hands again.
//
// GUI thread only. The selection outlives this object.
class AM_X11ViewClipboard final : public AM_ViewClipboard
{
public:
    explicit AM_X11ViewClipboard(AM_X11Clipboard& selection) : selection(selection) {}

    std::optional<AM_Clipboard::Items> paste() override;
    void copy(AM_Clipboard::Items items) override;
    // The selection's owner changes as XFixes reports them (the X form of the system's
    // clipboard sequence number); without XFixes every question counts as a change.
    std::uint64_t sequenceNumber() override;

private:
    AM_X11Clipboard& selection;
    AM_Clipboard::Items written;
    std::optional<AM_Clipboard::Items> read;
    std::uint64_t readAt = 0;
    std::uint64_t unknownSequence = 0;
};
