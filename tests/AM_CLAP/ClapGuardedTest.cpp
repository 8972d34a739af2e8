// No exception leaves a function the host calls: it is logged and the call answers false,
// zero or null.

#include <gtest/gtest.h>

#include <stdexcept>

#include "AM_CLAP/AM_CLAP_Guarded.h"

namespace
{
int calls = 0;
bool refuses(int v)
{
    ++calls;
    if (v < 0) throw std::runtime_error("no");
    return true;
}
const void* lookup(const char* id)
{
    ++calls;
    if (!id) throw 7; // not even an exception class
    return id;
}
void acts(bool fail)
{
    ++calls;
    if (fail) throw std::logic_error("bad");
}
} // namespace

TEST(ClapGuarded, ExceptionsStopAtTheBoundaryAndTheCallAnswersNothing)
{
    calls = 0;
    static_assert(noexcept(Guarded<&refuses>::call(0)));
    EXPECT_TRUE(Guarded<&refuses>::call(1));
    EXPECT_FALSE(Guarded<&refuses>::call(-1));
    EXPECT_STREQ(static_cast<const char*>(Guarded<&lookup>::call("x")), "x");
    EXPECT_EQ(Guarded<&lookup>::call(nullptr), nullptr);
    Guarded<&acts>::call(true);
    Guarded<&acts>::call(false);
    EXPECT_EQ(calls, 6);
}
