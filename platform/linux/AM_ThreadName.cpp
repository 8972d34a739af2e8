/*
 * Names a thread, cutting the name to the 15 bytes Linux allows besides the terminator.
 */
#include "platform/AM_ThreadName.h"

#include <algorithm>
#include <pthread.h>
#include <string>

void setThreadName(std::thread::native_handle_type thread, std::string_view name)
{
    constexpr std::size_t kKept = 15;
    // If byte 15 continues a UTF-8 character begun at 14, the cut moves back to 14.
    std::size_t n = std::min(name.size(), kKept);
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    ::pthread_setname_np(thread, std::string(name.substr(0, n)).c_str());
}

void setThreadName(std::string_view name)
{
    setThreadName(::pthread_self(), name);
}
