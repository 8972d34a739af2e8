#pragma once

// Every function the host calls goes through Guarded<&f>::call: no exception leaves the
// plug-in (the host is C); one that reaches it is logged and the call answers false, zero
// or null.

#include <exception>
#include <type_traits>

#include "ObjectLibrary/AM_STD_Log.h"

template <auto F>
struct Guarded;
template <typename R, typename... A, R (*F)(A...)>
struct Guarded<F>
{
    static R call(A... a) noexcept
    {
        try
        {
            return F(a...);
        }
        catch (const std::exception& e)
        {
            AM_STD::logPrintf("ERROR(CLAP call): %s", e.what());
        }
        catch (...)
        {
            AM_STD::logPrintf("ERROR(CLAP call): unknown exception");
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }
};
