#pragma once

#include <cstdint>
#include <string>

// What watches preset folders reports, in batches: beginEvents, any number of single
// events, endEvents. Paths are file-system paths; isDirectory is 0 for a file and 1 for a
// folder (other values mean nothing to the listeners).
class AM_FilesystemObserver
{
public:
    class Listener
    {
    public:
        virtual void created(const std::u16string& path, std::int32_t isDirectory) = 0;
        virtual void removed(const std::u16string& path, std::int32_t isDirectory) = 0;
        virtual void modified(const std::u16string& path, std::int32_t isDirectory) = 0;
        virtual void nameChanged(const std::u16string& oldPath, const std::u16string& newPath,
                                 std::int32_t isDirectory) = 0;
        virtual void moved(const std::u16string& oldPath, const std::u16string& newPath,
                           std::int32_t isDirectory) = 0;
        virtual void beginEvents() = 0;
        // inconclusive: the observer lost track (an overflow); only a rescan can tell.
        virtual void endEvents(bool inconclusive) = 0;

    protected:
        ~Listener() = default;
    };

    virtual ~AM_FilesystemObserver() = default;

    // A listener hands back the end of a batch it could not act on (its library was closed
    // or busy), so the observer can report those folders again once someone can.
    virtual void endEvents(bool inconclusive) = 0;
};
