#pragma once

// Every function the host calls goes through Guarded<&f>::call: no exception leaves the
// plug-in (the host is C); one that reaches it is logged and the call answers false, zero
// or null.

#include <type_traits>

#include "ObjectLibrary/AM_Guarded.h"

template <auto F>
struct Guarded;
template <typename R, typename... A, R (*F)(A...)>
struct Guarded<F>
{
    static R call(A... a) noexcept
    {
        if constexpr (std::is_void_v<R>)
            AM_Guarded::run("CLAP call", [&] { F(a...); });
        else
            return AM_Guarded::call("CLAP call", R{}, [&]() -> R { return F(a...); });
    }
};
