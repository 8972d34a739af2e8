#include "DovuvUzuzuzuFrame/AM_PScriptLog.h"

#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <cstdarg>

namespace
{
std::function<void(const std::string&)>& observerSlot()
{
    static std::function<void(const std::string&)> slot;
    return slot;
}
} // namespace

namespace AM_PScriptLog
{
void log(const char* format, ...)
{
    AM_STD::ArgList args;
    va_list list;
    va_start(list, format);
    args.collect(format, list, false);
    va_end(list);
    try
    {
        if (auto& observer = observerSlot())
        {
            // Script messages carry at most one name of 127 characters besides their numbers.
            char text[1024];
            AM_STD::ArgList copy = args;
            AM_STD::sprintv(text, format, copy);
            observer(text);
        }
        AM_STD::logWrite(format, args);
    }
    catch (...)
    {
        // A message must never stop a preset load.
    }
}

void setObserver(std::function<void(const std::string&)> observer)
{
    observerSlot() = std::move(observer);
}
} // namespace AM_PScriptLog
