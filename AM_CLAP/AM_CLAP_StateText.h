#pragma once

// What a plug-in state and a preset file must look like before anything hands them on:
// the engine's preset text, optionally behind the "#pgm=" program-name line. The reader
// itself is lenient (it skips what it does not know), so a foreign blob or random bytes
// would "load" as an empty change; callers that must answer failure for such input ask
// here first.

#include <cstddef>

namespace AM_CLAP_StateText
{
// Printable text (tabs and line ends allowed) up to the end or a terminating zero, with
// at least one "name=value" line. The encoded chunk section is printable text as well.
bool looksLikeState(const char* data, std::size_t length);
} // namespace AM_CLAP_StateText
