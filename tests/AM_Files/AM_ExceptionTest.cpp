/*
 * Checks that exceptions keep their message when copied, and that the five thrown subclasses can
 * be caught by value as AM_Exception and by reference as std::exception. Each thrower runs twice,
 * once for each kind of handler.
 */
#include "AM_Files/AM_Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Callers may catch by value; this file checks that the copy keeps the text.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wcatch-value"
#endif

namespace
{
TEST(AM_Exception, MessageSurvivesCopiesAndEmptyStaysEmpty)
{
    EXPECT_STREQ(AM_Exception("").what(), "");
    auto original = std::make_unique<FormatException>("Not a NKS file");
    const FormatException copy(*original);
    // Destroying the original before the comparison shows that the copy owns its text; a copy that
    // shared the original's buffer would read freed memory here.
    original.reset();
    EXPECT_STREQ(copy.what(), "Not a NKS file");
}

TEST(AM_Exception, EverySubclassIsCaughtAsTheBaseAndAsStdException)
{
    const std::function<void()> throwers[] = {
        [] { throw ValueTypeException("a"); },   [] { throw IndexOutOfBoundsException("b"); },
        [] { throw ValueNotSetException("c"); }, [] { throw NotStandardConformException("d"); },
        [] { throw FormatException("e"); },
    };
    // Index i pairs each text with its thrower, so both arrays must keep the same order and
    // length.
    const char* texts[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
    {
        try
        {
            throwers[i]();
            FAIL();
        }
        catch (AM_Exception e) // by value, through the copy constructor
        {
            EXPECT_STREQ(e.what(), texts[i]);
        }
        try
        {
            throwers[i]();
            FAIL();
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), texts[i]);
        }
    }
}
} // namespace
