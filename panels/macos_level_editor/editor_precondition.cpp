/*
 * Reports a broken precondition on standard error, flushes it, then aborts the program.
 */
#include "panels/macos_level_editor/editor_precondition.h"

#include <cstdio>
#include <cstdlib>

void editor_precondition_failed(const char* condition) {
    std::fprintf(stderr, "macos_level_editor: precondition failed: %s\n", condition);
    std::fflush(stderr);
    std::abort();
}
