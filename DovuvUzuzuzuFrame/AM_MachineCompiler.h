#pragma once

#include "DovuvUzuzuzuFrame/AM_PScript.h"

// The one-pass compiler of preset script sections. A section starts after "<?" and ends at
// "?>" (or the end of the text); it is compiled into the machine's code array and run at
// once. Failures are negative codes, logged as "Error in Line %d: Code %d\n"; a section that
// fails to compile does not run, and the preset load goes on.
class AM_MachineCompiler
{
public:
    enum Mode
    {
        kSection = 0,
        Compile_Scope = 1,
        Compile_FunctionArgs = 2,
        kIndex = 3,
        Compile_Parenthesis = 4,
        kInitialiserList = 6,
        kArgumentList = 7
    };

    // Codes beyond those of the language: nesting deeper than kMaxNesting, and a preset
    // whose sections need more ByteCodes than the code array holds.
    static constexpr int kErrNestingTooDeep = -80;
    static constexpr int kErrCodeFull = -81;
    static constexpr int kMaxNesting = 64;

    // Returns the number of characters of `text` the section used.
    static int32_t compileAndRun(AM_PScript* machine, const char* text, int32_t line);

    // Characters consumed (0 or more), or a negative error code. `result` is a result
    // record, an argument list or null, by mode.
    static int32_t compile(AM_PScript* machine, const char* text, int32_t mode, AM_ResultRecord* result);
};
