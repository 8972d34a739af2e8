#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ObjectLibrary/AM_Clipboard.h"

class AM_ViewClipboard;

namespace AM_Clipboard
{

// The editor's own clipboard (the module clipboard): the items of the last copy with the
// tag and flags word kept beside them, and a change count raised by every item added.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    void add(Item item)
    {
        items.add(std::move(item));
        ++changes;
    }
    std::uint64_t changeCount() const { return changes; }

    Items items;
    std::uint64_t tag = 0;
    std::uint32_t flags = 0;

private:
    friend class ClipboardCopier;
    std::uint64_t changes = 0;
};

} // namespace AM_Clipboard

namespace AM::Copy
{

// Shared write access to a clipboard. Writers add to the session's own clipboard; the
// last holder's release commits everything added in one step, so several writers of one
// user action make one copy. A session to which nothing was added changes nothing.
class Session
{
public:
    explicit Session(AM_Clipboard::Clipboard& target) : target(target) {}
    virtual ~Session() { commit(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    AM_Clipboard::Clipboard& clipboard() { return own; }
    void add(AM_Clipboard::Item item) { own.add(std::move(item)); }
    // Replaces the target's items with the session's, when any were added since the last
    // commit, and passes them on (writeToPlatform). A derived session commits in its own
    // destructor, while its part still exists.
    void commit();

protected:
    virtual void writeToPlatform() {}
    AM_Clipboard::Clipboard& committed() { return target; }

private:
    AM_Clipboard::Clipboard& target;
    AM_Clipboard::Clipboard own;
    std::uint64_t lastCommitted = 0;
};

} // namespace AM::Copy

namespace AM::Paste
{

// Read access to a clipboard; a derived session refills it from the system first (that
// derived session is the system's PasteSession, here the X clipboard's).
class Session
{
public:
    explicit Session(AM_Clipboard::Clipboard& source) : source(source) {}
    virtual ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    virtual void readFromPlatform() {}
    const AM_Clipboard::Clipboard& clipboard() const { return source; }

protected:
    AM_Clipboard::Clipboard& refilled() { return source; }

private:
    AM_Clipboard::Clipboard& source;
};

} // namespace AM::Paste

// The editor's module clipboard and the sessions on it. Sessions are shared: while some
// holder keeps one, every request answers the same; the next request after the last
// holder let go starts a new one. With a system clipboard, a commit is published there
// and a paste session reads it back when another program copied since (the system
// clipboard's own check).
//
// GUI thread only.
class AM_ClipboardSessions
{
public:
    // system: not owned; null keeps copies inside the editor.
    explicit AM_ClipboardSessions(AM_ViewClipboard* system = nullptr) : system(system) {}
    void setSystemClipboard(AM_ViewClipboard* c) { system = c; }

    std::shared_ptr<AM::Copy::Session> getCopySession();
    std::shared_ptr<AM::Paste::Session> getPasteSession();
    AM_Clipboard::Clipboard& moduleClipboard() { return module; }
    // Every format key of every entry of every item of the module clipboard.
    std::vector<std::int32_t> formats() const;

private:
    AM_ViewClipboard* system;
    AM_Clipboard::Clipboard module;
    std::weak_ptr<AM::Copy::Session> copying;
    std::weak_ptr<AM::Paste::Session> pasting;
};
