/*
 * Hands out shared copy and paste sessions over one module clipboard and carries items between it
 * and an optional system clipboard. Writers fill a copy session's private clipboard; its commit
 * replaces the module contents and then passes them on to the system. Pasting runs the other way:
 * reading from the platform empties the module clipboard and refills it. The factory keeps only
 * weak pointers, so the callers' shared pointers decide how long a session lives.
 */
#include "AM_View/viewman/AM_ClipboardSessions.h"

#include <algorithm>

#include "AM_View/viewman/AM_ViewClipboard.h"
#include <optional>
#include <utility>

namespace AM_Clipboard
{
// Copies a clipboard's items with all their entries, and its tag, flags and change count.
class ClipboardCopier
{
public:
    static void copy(const Clipboard& from, Clipboard& to)
    {
        to.items.clear();
        for (const Item& item : from.items.items())
        {
            Item copied = item;
            to.items.add(copied);
        }
        to.tag = from.tag;
        to.flags = from.flags;
        // The items went in through Items::add, which leaves the change count alone, so the count
        // is carried over here.
        to.changes = from.changes;
    }
};
} // namespace AM_Clipboard

namespace
{

class SystemCopySession final : public AM::Copy::Session
{
public:
    SystemCopySession(AM_Clipboard::Clipboard& target, AM_ViewClipboard& system)
        : AM::Copy::Session(target), system(system)
    {
    }
    // Once the base destructor runs, writeToPlatform() resolves to the empty base version, so the
    // commit has to happen here. The base's own commit then finds nothing new.
    ~SystemCopySession() override { commit(); }

private:
    void writeToPlatform() override
    {
        // A separate list is built because it is moved away, while the committed items must stay
        // for pastes inside the editor.
        AM_Clipboard::Items items;
        for (const AM_Clipboard::Item& item : committed().items.items())
        {
            AM_Clipboard::Item copied = item;
            items.add(copied);
        }
        system.copy(std::move(items));
    }
    AM_ViewClipboard& system;
};

class SystemPasteSession final : public AM::Paste::Session
{
public:
    SystemPasteSession(AM_Clipboard::Clipboard& source, AM_ViewClipboard& system)
        : AM::Paste::Session(source), system(system)
    {
    }

    void readFromPlatform() override
    {
        // What the editor copied before is gone from the system clipboard: a paste must not
        // bring it back when the new owner offers nothing the editor reads.
        AM_Clipboard::Clipboard& target = refilled();
        target.items.clear();
        std::optional<AM_Clipboard::Items> items = system.paste();
        // Without a value the module clipboard stays empty.
        if (!items) return;
        for (const AM_Clipboard::Item& item : items->items())
            target.add(item);
    }

private:
    AM_ViewClipboard& system;
};

} // namespace

void AM::Copy::Session::commit()
{
    // After two adds the count is 2 against 0, so the commit runs; a second call sees 2 against 2
    // and returns.
    if (own.changeCount() == lastCommitted) return;
    // Copying a clipboard onto itself would clear the items before they are read.
    if (&target != &own) AM_Clipboard::ClipboardCopier::copy(own, target);
    // Must follow the copy, because a derived session reads the target through committed().
    writeToPlatform();
    lastCommitted = own.changeCount();
}

std::shared_ptr<AM::Copy::Session> AM_ClipboardSessions::getCopySession()
{
    if (std::shared_ptr<AM::Copy::Session> current = copying.lock()) return current;
    // The session keeps references to the module clipboard and the system clipboard, so both must
    // outlive it. A live session keeps the system clipboard it was made with.
    std::shared_ptr<AM::Copy::Session> made = system ? std::make_shared<SystemCopySession>(module, *system)
                                                     : std::make_shared<AM::Copy::Session>(module);
    copying = made;
    return made;
}

std::shared_ptr<AM::Paste::Session> AM_ClipboardSessions::getPasteSession()
{
    if (std::shared_ptr<AM::Paste::Session> current = pasting.lock()) return current;
    // Nothing is read yet: the holder calls readFromPlatform() to refill the clipboard.
    std::shared_ptr<AM::Paste::Session> made = system ? std::make_shared<SystemPasteSession>(module, *system)
                                                      : std::make_shared<AM::Paste::Session>(module);
    pasting = made;
    return made;
}

std::vector<std::int32_t> AM_ClipboardSessions::formats() const
{
    // Keys keep the order in which they are first met, without repeats: items holding 20, 24 and
    // 24, 21 give 20, 24, 21.
    std::vector<std::int32_t> keys;
    for (const AM_Clipboard::Item& item : module.items.items())
        for (const AM_Clipboard::Entry& entry : item.entries())
            if (std::find(keys.begin(), keys.end(), entry.formatKey) == keys.end())
                keys.push_back(entry.formatKey);
    return keys;
}
