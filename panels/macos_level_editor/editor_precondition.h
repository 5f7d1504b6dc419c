// A broken precondition of the level editor is a programming error, not an
// error value: it names the source and the condition and stops the program.
#pragma once

[[noreturn]] void editor_precondition_failed(const char* condition);

#define MAZZLE_EDITOR_REQUIRE(condition, text)              \
    do {                                                    \
        if (!(condition)) editor_precondition_failed(text); \
    } while (false)
