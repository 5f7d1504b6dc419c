/*
 * Maps each verification option to its mode and flags, and reads the argument list into a
 * CommandLine. kVerifyOptions is the single table that both verify_flags and parse_command_line
 * scan, so an option, its mode and its flags stay together. Parsing fills a local CommandLine and
 * copies it out only when every argument was accepted.
 */
#include "app/host/probe_command_line.h"

#include <utility>

namespace {

// Every table row goes through here, so each check also sets `verify`.
VerifyFlags verifying(VerifyFlags flags) {
    flags.verify = true;
    return flags;
}

}  // namespace

// Row i holds mode i + 1, so mode 0 matches no row, and verify_flags gives it default flags.
const VerifyOption kVerifyOptions[kVerifyModeCount - 1] = {
    {"--verify", 1, verifying({})},
    {"--verify-storage-write", 2, verifying({.storageCheck = 2})},
    {"--verify-storage-read", 3, verifying({.storageCheck = 3})},
    {"--verify-keyboard", 4, verifying({.keyboardCheck = true})},
    {"--verify-help", 5, verifying({.helpCheck = true})},
    {"--verify-long-play", 6, verifying({.longCheck = true})},
    {"--verify-quit", 7, verifying({.quitCheck = true})},
    {"--verify-quit-after-play", 8, verifying({.quitCheck = true, .quitAfterPlay = true})},
    {"--verify-native-panels", 9, verifying({.nativePanelsCheck = 1})},
    {"--verify-native-panels-read", 10, verifying({.nativePanelsCheck = 2})},
    {"--verify-parameters", 11, verifying({.parameterCheck = true})},
};

VerifyFlags verify_flags(VerifyMode mode) {
    for (const VerifyOption& row : kVerifyOptions)
        if (row.mode == mode) return row.flags;
    return {};
}

bool parse_command_line(const std::vector<std::string>& arguments, CommandLine* out) {
    CommandLine line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool data = argument == "--data";
        if (data || argument == "--reports") {
            // The folder is the next argument as it is, even one that looks like an option.
            if (i + 1 >= arguments.size()) return false;
            (data ? line.data : line.reports) = arguments[++i];
            continue;
        }
        // A later option overwrites line.mode, so the last one wins: "--verify --verify-help"
        // gives mode 5.
        bool known = false;
        for (const VerifyOption& row : kVerifyOptions) {
            if (argument == row.option) {
                line.mode = row.mode;
                known = true;
                break;
            }
        }
        // Any unknown argument refuses the whole line, and *out is then left as it was.
        if (!known) return false;
    }
    *out = std::move(line);
    return true;
}
