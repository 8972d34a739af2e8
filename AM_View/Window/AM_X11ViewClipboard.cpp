/*
 * Answers a paste from our kept copy or from a cached read, as the selection's ownership allows.
 */
#include "AM_View/Window/AM_X11ViewClipboard.h"

#include <utility>

#include "platform/x11/AM_X11Clipboard.h"

std::optional<AM_Clipboard::Items> AM_X11ViewClipboard::paste()
{
    if (selection.stillOwns()) return written;
    // When read holds nothing, the selection is asked again even if the owner has not changed.
    if (read && selection.followsOwner() && readAt == selection.ownerChanges()) return read;
    read = selection.read();
    readAt = selection.ownerChanges();
    return read;
}

void AM_X11ViewClipboard::copy(AM_Clipboard::Items items)
{
    written = std::move(items);
    read.reset();
    selection.publish(written);
}

std::uint64_t AM_X11ViewClipboard::sequenceNumber()
{
    return selection.followsOwner() ? selection.ownerChanges() : ++unknownSequence;
}
