#pragma once

#include <cstdint>
#include <string>

// Code text for the binary section of a preset.
//
// All binary chunks of a preset are laid end to end into one block and stored at the end
// of the preset text as printable code: "?", a table of ten reference longs and 26
// reference bytes, "!", a body of one-letter and two-letter tokens with decimal repeat
// counts, and "=" with a checksum. Lines are cut after every 64th code character.
// The parameter manager's encodeBinary/decodeBinary are these two functions; they keep no
// state and may run on any thread.
namespace AM_ChunkCodec
{
// Room the encoder may need for a block of `length` bytes, line feeds included.
std::size_t maxEncodedSize(int length);

// Writes the code text of `data` into `out` (not terminated) and returns the number of
// characters written. `out` must hold maxEncodedSize(length) characters.
int encode(char* out, const std::uint8_t* data, int length);
std::string encode(const std::uint8_t* data, int length);

// Decodes the code text (zero-terminated; text before the "?" is ignored) into `out`,
// producing at most `maxBytes` bytes. With `out` null it only walks the text. Failures
// write their message to the log and return false. `produced`, when given,
// receives the number of bytes the text expanded to.
bool decode(std::uint8_t* out, const char* text, std::int64_t maxBytes, std::int64_t* produced = nullptr);
} // namespace AM_ChunkCodec
