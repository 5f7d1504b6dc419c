// How a message marks a line to be copied or read whole.
#pragma once

// A line of a message that starts with this is something to copy or to find
// (a folder, a command, a file's path): the alert shows it whole, never
// wrapped, widening to fit it.
inline constexpr const char* kWholeLineIndent = "    ";
