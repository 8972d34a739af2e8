#pragma once

#include <cstdint>

// The editor's shared noise source, one per process, on the editor thread only: two 32-bit
// words, both 0 at start. Each draw adds 0x3336a4c3 to the second word, sets the first to
// (first XOR 0x8C52F) + second, and answers the low 23 bits of the first as the mantissa of
// a float in [1, 2), minus 1: a value in [0, 1). The same sequence in every process, so
// the controls that fill themselves with it start the same way each time.
float guiNoise();
// Back to the start of the sequence (tests).
void resetGuiNoise();
