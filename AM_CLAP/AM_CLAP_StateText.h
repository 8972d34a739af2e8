#pragma once

// Whether a file found under a preset's name holds preset text, for indexing: the
// engine's preset text, optionally behind the "#pgm=" program-name line. This is a look
// at the text's shape, enough to keep stray files out of a host's preset list; whatever
// is loaded (a state, a preset file, a conversion) is checked by the engine's own
// reading of a whole state (AM_StateTextCheck) instead.

#include <cstddef>

namespace AM_CLAP_StateText
{
// Printable text (tabs and line ends allowed) up to the end or a terminating zero, with
// at least one "name=value" line. The encoded chunk section is printable text as well.
bool looksLikeState(const char* data, std::size_t length);
} // namespace AM_CLAP_StateText
