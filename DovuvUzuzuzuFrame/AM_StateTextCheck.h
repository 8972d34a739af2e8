#pragma once

// Whether a host's state text can be read whole, decided before anything is changed.
//
// The reader is lenient by design (it skips what it does not know, so presets of older
// versions and other products load), which means a cut-off or foreign text would
// otherwise "load" as a partial change and be reported as success. A state the writer
// produced is printable text with a "#AM=" header or a "#cm=" module section, every
// line ended, and, where it has a chunk section, code text whose checksum holds. A text
// cut exactly at the end of a settings line, before the chunk section, still reads as
// a shorter state: the format carries no length or end mark for its settings. Whether
// a chunk section belongs at the end depends only on the product's parameter kinds, so
// the engine compares with its own save (hasChunkSection) to refuse such a cut.

#include <cstdint>
#include <string>

namespace AM_StateTextCheck
{
// True when `text` (up to `length` bytes or its first zero byte) reads whole; otherwise
// false with the reason in `reason` when given.
bool readsWhole(const char* text, std::int64_t length, std::string* reason = nullptr);

// True when `text` (up to `length` bytes or its first zero byte) has a line that opens a
// chunk section.
bool hasChunkSection(const char* text, std::int64_t length);
} // namespace AM_StateTextCheck
