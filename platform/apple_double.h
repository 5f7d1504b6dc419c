// AppleDouble sidecars: a file's resource fork (entry 2) and Finder
// information (entry 9) kept in "._<name>" beside it, the form archives made
// on macOS carry. A sidecar is read with the same care as any host file: only
// as a regular file, never through a link, with every offset and length bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kAppleDoubleMagic = 0x00051607u;
inline constexpr uint32_t kAppleDoubleVersion = 0x00020000u;
inline constexpr uint32_t kAppleDoubleResourceForkId = 2;
inline constexpr uint32_t kAppleDoubleFinderInfoId = 9;
inline constexpr size_t kAppleDoubleHeaderBytes = 26;  // magic, version, 16 filler bytes, entry count
inline constexpr size_t kAppleDoubleEntryBytes = 12;   // id, offset, length
inline constexpr size_t kFinderInfoBytes = 32;         // what counts of entry 9; macOS may store more
// Classic resource forks stay below 16 MiB; a sidecar may add its header and
// Finder information (and the extended attributes macOS appends) on top.
inline constexpr size_t kResourceForkMaxBytes = 16u * 1024u * 1024u;
inline constexpr size_t kAppleDoubleMaxBytes = kResourceForkMaxBytes + 1024u * 1024u;
inline constexpr size_t kAppleDoubleMaxEntries = 64;

enum SidecarResult : int {
    kSidecarOk = 0,
    kSidecarMissing = 1,  // no sidecar beside the file
    kSidecarNoEntry = 2,  // the sidecar lacks the entry (or entry 9 is under 32 bytes)
    kSidecarDamaged = 3,  // bad magic or version, an entry out of bounds, overlapping or oversized
    kSidecarFailed = 4,   // a host failure, a name too long, or a sidecar that is not a regular file
};

struct AppleDoubleSpan {
    uint32_t offset;
    uint32_t length;
    bool present;
};

struct AppleDoubleView {
    AppleDoubleSpan resourceFork;
    AppleDoubleSpan finderInfo;
};

// Checks a whole sidecar image and locates entries 2 and 9. kSidecarOk or kSidecarDamaged.
int apple_double_parse(const uint8_t* bytes, size_t size, AppleDoubleView* view);

// The first 32 bytes of entry 9 of the sidecar of `name` in `dirFd`, read
// alone with the header and the entry table (not the whole sidecar).
int sidecar_read_finder_info(int dirFd, const char* name, uint8_t finderInfo[kFinderInfoBytes]);

// Entry 2 of the sidecar of `name` in `dirFd`, copied into `fork`.
int sidecar_read_resource_fork(int dirFd, const char* name, std::vector<uint8_t>* fork);

// Builds a sidecar image holding Finder information (32 bytes, or zeros when
// null) and, when `forkBytes` is not null, a resource fork.
std::vector<uint8_t> apple_double_build(const uint8_t* finderInfo, const uint8_t* forkBytes, size_t forkSize);

// Forms "._<name>" into `out` (capacity `capacity`); false when it does not fit
// or the name is empty or holds a '/'.
bool sidecar_name(const char* name, char* out, size_t capacity);

struct TemporaryNameSource;

// Writes the sidecar of `name` in `dirFd` atomically (see atomic_replace.h).
// Returns an AtomicWriteResult, or kAtomicFailed when the name is unusable.
int sidecar_write(int dirFd, const char* name, const uint8_t* finderInfo, const uint8_t* forkBytes,
                  size_t forkSize, const TemporaryNameSource& names);
