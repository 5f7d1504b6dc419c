// The command line of mazzle-ridazo: at most one verification option (the
// last one wins) and the data and reports folders. Read before any display
// is opened, so a refused command line shows nothing at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// 0 normal play; 1 to 11 the verification checks.
using VerifyMode = uint32_t;

// The flags of ProbeHost that a mode sets once, at creation.
struct VerifyFlags {
    bool verify = false;
    uint32_t storageCheck = 0;  // 0, 2 writing, 3 reading back
    bool keyboardCheck = false;
    bool helpCheck = false;
    bool longCheck = false;
    bool quitCheck = false;
    bool quitAfterPlay = false;
    uint32_t nativePanelsCheck = 0;  // 0, 1 writing, 2 reading back
    bool parameterCheck = false;
};

struct VerifyOption {
    const char* option;
    VerifyMode mode;
    VerifyFlags flags;
};

inline constexpr VerifyMode kVerifyModeCount = 12;

// One row per verification mode, in mode order (mode 0 has no option).
extern const VerifyOption kVerifyOptions[kVerifyModeCount - 1];

// The flags of `mode`; a mode outside 0..11 sets none.
VerifyFlags verify_flags(VerifyMode mode);

struct CommandLine {
    VerifyMode mode = 0;
    std::optional<std::string> data;     // UTF-8, taken unchanged
    std::optional<std::string> reports;  // UTF-8, taken unchanged
};

// Reads the arguments after the program name. False for anything but the
// options byte for byte, or a "--data"/"--reports" with nothing after it.
bool parse_command_line(const std::vector<std::string>& arguments, CommandLine* out);

// The exit status of a refused command line.
inline constexpr int kRefusedCommandLineStatus = 2;
