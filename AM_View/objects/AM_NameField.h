#pragma once

#include <cstddef>

// Fixed-size name fields of the editor's objects (32 bytes: at most 31 characters and a
// terminating zero). Names come from skin files, user input and formats such as
// "Copy of %s", so a text longer than its field is cut, and cut only between whole UTF-8
// characters: a field never ends in half a character.
namespace AM_NameField
{

// The length of the longest prefix of text that has at most `limit` bytes and ends on a
// character boundary.
std::size_t wholeCharacterLength(const char* text, std::size_t limit);

// Copies text (null counts as empty) into a field of `capacity` bytes, terminated and
// zero-filled behind the name.
void copy(char* field, std::size_t capacity, const char* text);

// Formats with the framework's formatter (the conversions of AM_STD::sprint) into a field
// of `capacity` bytes, cut like copy. Whatever the arguments, nothing is written past the
// field.
void format(char* field, std::size_t capacity, const char* format, ...);

} // namespace AM_NameField
