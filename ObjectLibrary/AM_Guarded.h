#pragma once

// The boundary of a call a host or an installer makes into the plug-in: no exception passes
// it. One that reaches it is logged through the debug log as "ERROR(<where>): <what>" and
// the call answers the failure value it was given.
//
//   return AM_Guarded::call("CLAP call", false, [&] { ... });
//   AM_Guarded::run("installer Function1", [&] { ... });
//
// or, around a whole function body (a function-try-block),
//
//   tresult X::setState(IBStream* s)
//   try { ... }
//   catch (...) { return AM_Guarded::caught("VST3 setState", kInternalError); }

#include <exception>
#include <type_traits>

#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_Guarded
{
// Logs the exception being handled; call it only inside a catch handler.
inline void logCurrent(const char* where) noexcept
{
    try
    {
        try
        {
            throw;
        }
        catch (const std::exception& e)
        {
            AM_STD::logPrintf("ERROR(%s): %s", where, e.what());
        }
        catch (...)
        {
            AM_STD::logPrintf("ERROR(%s): unknown exception", where);
        }
    }
    catch (...)
    {
        // The log itself failed: the boundary still holds.
    }
}

// Logs the exception being handled and answers failure; only inside a catch handler.
template <typename R>
R caught(const char* where, R failure) noexcept
{
    logCurrent(where);
    return failure;
}

template <typename F>
auto call(const char* where, std::type_identity_t<std::invoke_result_t<F&>> failure, F&& f) noexcept
    -> std::invoke_result_t<F&>
{
    try
    {
        return f();
    }
    catch (...)
    {
        logCurrent(where);
    }
    return failure;
}

template <typename F>
void run(const char* where, F&& f) noexcept
{
    try
    {
        f();
    }
    catch (...)
    {
        logCurrent(where);
    }
}
} // namespace AM_Guarded
