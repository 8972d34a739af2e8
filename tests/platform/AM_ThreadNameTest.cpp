/*
 * Tests naming a thread from within and through its handle, reading the name back from the system.
 * Linux keeps 15 bytes plus a terminator, so longer names must be cut, and never inside a UTF-8
 * character.
 */
#include "platform/AM_ThreadName.h"

#include <gtest/gtest.h>

#include <future>
#include <pthread.h>
#include <string>

namespace
{

std::string nameOf(pthread_t thread)
{
    char name[64] = {};
    pthread_getname_np(thread, name, sizeof name);
    return name;
}

TEST(ThreadName, NamesAreKeptToFifteenBytesOfWholeCharacters)
{
    const struct
    {
        std::string given, kept;
    } cases[] = {
        {"ostra preset scan", "ostra preset sc"},
        {"com.ostra.SarvoPro.image-loader", "com.ostra.Sarvo"},
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"twelve bytes\xC3\xBC\xC3\xBC", "twelve bytes\xC3\xBC"}, // byte 15 would split the second ü
    };
    for (const auto& c : cases)
    {
        std::string seen;
        // Naming a worker leaves the test's own thread alone. The join makes seen readable without
        // a lock.
        std::thread worker(
            [&]
            {
                setThreadName(c.given);
                seen = nameOf(pthread_self());
            });
        worker.join();
        EXPECT_EQ(seen, c.kept) << c.given;
    }

    // Holds the second thread in its wait until its name has been set and read, so the handle
    // refers to a running thread.
    std::promise<void> named;
    std::thread other([done = named.get_future()]() mutable { done.wait(); });
    setThreadName(other.native_handle(), "by handle");
    const std::string byHandle = nameOf(other.native_handle());
    named.set_value();
    other.join();
    EXPECT_EQ(byHandle, "by handle");
}

} // namespace
