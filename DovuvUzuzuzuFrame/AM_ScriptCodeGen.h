#pragma once

#include "DovuvUzuzuzuFrame/AM_PScript.h"

// Turns the PreCode entries of one statement or sub-expression into ByteCodes: loads the
// operands, applies prefix operators, reduces the operators level by level (tightest first,
// left to right within a level), applies postfix operators, places results where the caller
// asked and stores assigned values back.
namespace AM_ScriptCodeGen
{
// ByteCodes the compiler may write; the last two places of the code array are kept for the
// end of line and the stop sentinel that close every section.
constexpr int kCodeReserve = 2;

// Appends a ByteCode with the opcode table's routine. Returns its position, or -1 when the
// code array is full (the machine's codeFull flag is then set).
int emit(AM_PScript& m, int kind, int destination, int source, int opcode);
int emitInt(AM_PScript& m, int kind, int destination, int source, int opcode, int32_t operand);
int emitFloat(AM_PScript& m, int kind, int destination, int source, int opcode, float operand);
int emitPtr(AM_PScript& m, int kind, int destination, int source, int opcode, const void* operand,
            AM_ScriptHandler handler);

// Emits the entries startPointer .. PrePointer and sets PrePointer back to startPointer.
void writeLine(AM_PScript& m, int startPointer, AM_ResultRecord* result);
} // namespace AM_ScriptCodeGen
