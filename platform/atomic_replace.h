// Writing a whole file so that its name always holds either the complete old
// contents or the complete new ones. The new bytes go to a temporary name in
// the same folder (".mazzle-%08x.tmp", opened exclusively), are synchronised,
// and then take the name in one step; the folder is synchronised after every
// rename or link, so the change survives a power loss.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

// Where temporary names come from: a 32-bit number per try. Tests inject
// their own sequence; production uses the host's random source.
struct TemporaryNameSource {
    uint32_t (*next)(void* context);
    void* context;
};

// The host random source.
TemporaryNameSource temporary_names_random();

inline constexpr int kTemporaryNameTries = 16;
inline constexpr size_t kTemporaryNameBytes = 22;  // ".mazzle-" + 8 hex digits + ".tmp" + NUL

// Forms ".mazzle-%08x.tmp" for `value`.
void temporary_name_format(uint32_t value, char out[kTemporaryNameBytes]);

// True for exactly the names temporary_name_format forms.
bool temporary_name_matches(const char* name);

enum AtomicWriteResult : int {
    kAtomicWritten = 0,
    // The new file holds the name, but synchronising the folder failed: the
    // change is made (and the new descriptor handed back) yet may not survive a
    // power loss, so callers report a failure while taking the new state.
    kAtomicFolderSyncFailed = 1,
    kAtomicFailed = 2,           // nothing changed; no temporary file is left behind
    kAtomicNoTemporaryName = 3,  // all tries hit existing names; nothing changed
    kAtomicTargetExists = 4,     // create only: the name already exists; nothing changed
};

// Replaces `name` in `dirFd` by `size` bytes, created with `mode`. When
// `keptFd` is given, it receives the new file's descriptor (read-write) after
// a rename (results 0 and 1); otherwise the descriptor is closed.
int atomic_replace_at(int dirFd, const char* name, const uint8_t* bytes, size_t size, mode_t mode,
                      const TemporaryNameSource& names, int* keptFd);

// Creates `name` in `dirFd` holding `size` bytes without ever replacing an
// existing file: the complete, synchronised temporary file is linked to the
// name, so a partial file never carries it. kAtomicTargetExists when it exists.
int atomic_create_at(int dirFd, const char* name, const uint8_t* bytes, size_t size, mode_t mode,
                     const TemporaryNameSource& names);
