// The storage check: the writing run ("--verify-storage-write") has the game
// enter "TEST" with 12,345 points through its own Hall Of Fame entry routine
// and keyboard path, then quits so the shutdown saves the table; the reading
// run ("--verify-storage-read") opens the Hall Of Fame of a fresh start and
// finds the same entry again.
#pragma once

#include <cstdint>

#include "verify/verify_host.h"

// One step of the script of the run, from the end of a frame tick.
void verify_storage_script(VerifyHost& host, uint64_t elapsedUS);

// Checks the best Hall Of Fame record, writes the report and a capture, quits.
void verify_storage(VerifyHost& host);

// The name typed in the writing run: 24 backspaces, "TEST", Return.
struct VerifyTypedKey {
    uint8_t keyCode;
    char16_t text;
};
inline constexpr int kStorageTypedKeys = 29;
extern const VerifyTypedKey kStorageNameKeys[kStorageTypedKeys];
