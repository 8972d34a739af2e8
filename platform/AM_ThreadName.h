#pragma once

#include <string_view>
#include <thread>

// Names a thread for debuggers, profilers and the system's process lists; no other
// effect. The system keeps 15 bytes of a name: a longer one is cut there, at the start of
// a UTF-8 character, so the name stays valid text. Failures are ignored.
void setThreadName(std::thread::native_handle_type thread, std::string_view name);
// The calling thread.
void setThreadName(std::string_view name);
