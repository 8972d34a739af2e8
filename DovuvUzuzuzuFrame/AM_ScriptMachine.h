#pragma once

#include "DovuvUzuzuzuFrame/AM_PScript.h"

#include <cstdint>

struct AM_FunctionRecord;

// One row of the opcode table. The compiler picks an operation as its float-float row plus
// 1 (int-int), 2 (float-int) or 3 (int-float).
struct AM_OpcodeRow
{
    int32_t opcode;
    int32_t cls;        // 0 control and moves, 1 operation or load, 2 store/assign, 3 compound, 4 inc/dec
    int32_t twoOperand; // 1 for binary operators
    int32_t level;      // operator level used when a statement is written out
    AM_ScriptHandler handler;
    char name[32];
};

namespace AM_ScriptMachine
{
constexpr int kOpcodeCount = 174;

const AM_OpcodeRow& opcode(int number);
// Built-in functions, in lookup order; the row after the last has no handler.
const AM_FunctionRecord* builtinFunctions();
// The routine that calls a script function ("JSR").
AM_ScriptHandler callHandler();
// The empty routine that ends a chain.
AM_ScriptHandler chainEndHandler();

// Runs the ByteCodes from `start` until execution reaches `end`, the chain limit or a
// ByteCode without routine.
void run(AM_PScript& machine, int32_t start, int32_t end);

// Float to int as the machine converts: truncation toward zero; not a number or a value
// outside the int range gives the most negative int.
int32_t toInt(float value);
} // namespace AM_ScriptMachine

// The process-wide pseudo-random step shared by scripts and the rest of the program.
// Returns the new A word. Unsynchronised by design: concurrent callers only perturb the
// sequence.
uint32_t quickRandom();
void getQuickRandomState(uint32_t* a, uint32_t* b);
void setQuickRandomState(uint32_t a, uint32_t b);
