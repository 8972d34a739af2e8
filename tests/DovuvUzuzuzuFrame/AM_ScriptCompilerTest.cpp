#include "AM_ScriptTestRig.h"

#include <gtest/gtest.h>

TEST(AM_ScriptCompiler, Smoke)
{
    ScriptRig rig;
    rig.section("float x = 1.5; int i = 3; x = x * 2 + i; ?>");
    EXPECT_EQ(rig.lastError(), 0);
    EXPECT_FLOAT_EQ(rig.f("x"), 6.0f);
}
