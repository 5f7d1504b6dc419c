/*
 * Reads and writes the "._" sidecar of a file, which holds a big-endian header, an entry table and
 * the entries it points at. Readers go through open_sidecar, which opens the sidecar and bounds
 * its size. Finder info is then read from the header and table alone, while the resource fork is
 * read from the whole loaded image. parse_table checks both kinds of input against the same rules.
 * apple_double_build lays out a new image with the Finder info first and the fork after it, and
 * sidecar_write swaps that image in through atomic_replace_at.
 */
#include "platform/apple_double.h"

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <cstring>

#include "guest/core/big_endian.h"
#include "platform/atomic_replace.h"
#include "platform/file_system_seam.h"
#include "platform/host_files.h"

namespace {

// A half-open byte span [begin, end) of one entry, kept so that overlapping entries can be
// detected.
struct Range {
    uint64_t begin;
    uint64_t end;
};

// Opens the sidecar of `name` and takes its size, bounded by kAppleDoubleMaxBytes.
int open_sidecar(int dirFd, const char* name, int* fd, size_t* size) {
    char sidecar[NAME_MAX + 1];
    // sidecar_name refuses a null, empty or slash-containing name, and one whose "._" form would
    // not fit.
    if (!sidecar_name(name, sidecar, sizeof sidecar)) return kSidecarFailed;
    struct stat status {};
    int opened = host_open_file_at(dirFd, sidecar, O_RDONLY, nullptr, fd, &status);
    if (opened == kHostMissing) return kSidecarMissing;
    if (opened != kHostOpened) return kSidecarFailed;
    // On this refusal the descriptor is closed here, so callers close fd only after kSidecarOk.
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > kAppleDoubleMaxBytes) {
        host_close(*fd);
        return kSidecarDamaged;
    }
    *size = static_cast<size_t>(status.st_size);
    return kSidecarOk;
}

// Loads the whole sidecar of `name`.
int load_sidecar(int dirFd, const char* name, std::vector<uint8_t>* bytes) {
    int fd = -1;
    size_t size = 0;
    // When the open fails there is nothing open to close.
    if (const int opened = open_sidecar(dirFd, name, &fd, &size); opened != kSidecarOk) return opened;
    bytes->assign(size, 0);
    // The descriptor is closed whether or not the read succeeded, and only then is the result
    // reported.
    bool read = host_read_exact(fd, bytes->data(), bytes->size());
    host_close(fd);
    return read ? kSidecarOk : kSidecarFailed;
}

bool read_at(int fd, size_t offset, uint8_t* buffer, size_t size) {
    // A short read, such as one at the end of the file, counts as failure, so callers never see
    // partial data.
    return host_pread_upto(fd, buffer, size, static_cast<long long>(offset)) == static_cast<long long>(size);
}

// Checks the header and the entry table (the first `headSize` bytes) of a
// sidecar of `fileSize` bytes and locates entries 2 and 9. Every check needs
// only the table and the size, so a whole image and a header read alone
// meet the same bounds.
int parse_table(const uint8_t* head, size_t headSize, size_t fileSize, AppleDoubleView* view) {
    if (head == nullptr || view == nullptr) return kSidecarDamaged;
    *view = {};
    if (headSize < kAppleDoubleHeaderBytes || fileSize > kAppleDoubleMaxBytes) return kSidecarDamaged;
    if (read_be32(head) != kAppleDoubleMagic || read_be32(head + 4) != kAppleDoubleVersion)
        return kSidecarDamaged;
    // The entry count is the big-endian 16-bit value in bytes 24 and 25. For example, 0x00 and
    // 0x02 give 2 entries.
    size_t count = (size_t{head[24]} << 8) | head[25];
    // count is at most 65535, so this product cannot wrap a size_t.
    size_t tableEnd = kAppleDoubleHeaderBytes + count * kAppleDoubleEntryBytes;
    if (count > kAppleDoubleMaxEntries || tableEnd > headSize) return kSidecarDamaged;

    // Every entry must lie after the entry table and inside the file, and no
    // two entries may share a byte: a damaged or hostile sidecar is refused
    // rather than read in part.
    Range used[kAppleDoubleMaxEntries];
    size_t usedCount = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = head + kAppleDoubleHeaderBytes + i * kAppleDoubleEntryBytes;
        uint32_t id = read_be32(entry);
        uint64_t offset = read_be32(entry + 4);
        uint64_t length = read_be32(entry + 8);
        // The 32-bit offset and length are summed in 64 bits, so a huge length cannot wrap past
        // fileSize.
        if (offset < tableEnd || offset + length > fileSize) return kSidecarDamaged;
        // Empty entries skip the overlap test and are not recorded, so they may sit at any offset
        // past the table.
        if (length > 0) {
            for (size_t k = 0; k < usedCount; ++k) {
                if (offset < used[k].end && used[k].begin < offset + length) return kSidecarDamaged;
            }
            // usedCount never exceeds count, which was bounded by kAppleDoubleMaxEntries, so this
            // stays inside used.
            used[usedCount++] = {offset, offset + length};
        }
        AppleDoubleSpan* span = nullptr;
        if (id == kAppleDoubleResourceForkId) span = &view->resourceFork;
        if (id == kAppleDoubleFinderInfoId) span = &view->finderInfo;
        if (span == nullptr) continue;
        if (span->present) return kSidecarDamaged;  // the same entry twice
        if (id == kAppleDoubleResourceForkId && length > kResourceForkMaxBytes) return kSidecarDamaged;
        *span = {static_cast<uint32_t>(offset), static_cast<uint32_t>(length), true};
    }
    return kSidecarOk;
}

// The header, the entry table and entry 9's first 32 bytes, nothing else:
// the resource fork beside them may run to megabytes.
int read_finder_info(int fd, size_t size, uint8_t* finderInfo) {
    uint8_t head[kAppleDoubleHeaderBytes + kAppleDoubleMaxEntries * kAppleDoubleEntryBytes];
    if (size < kAppleDoubleHeaderBytes) return kSidecarDamaged;
    // The fixed header is read first, because the table's length depends on the count stored in
    // it.
    if (!read_at(fd, 0, head, kAppleDoubleHeaderBytes)) return kSidecarFailed;
    const size_t count = (size_t{head[24]} << 8) | head[25];
    const size_t tableBytes = count * kAppleDoubleEntryBytes;
    // The count is bounded before the table is read, so the read cannot run past the head buffer.
    if (count > kAppleDoubleMaxEntries || kAppleDoubleHeaderBytes + tableBytes > size) return kSidecarDamaged;
    if (!read_at(fd, kAppleDoubleHeaderBytes, head + kAppleDoubleHeaderBytes, tableBytes))
        return kSidecarFailed;
    AppleDoubleView view{};
    // Passing the real file size checks the entries against the whole sidecar even though only its
    // head was read.
    if (parse_table(head, kAppleDoubleHeaderBytes + tableBytes, size, &view) != kSidecarOk)
        return kSidecarDamaged;
    // A missing Finder info entry, or one shorter than kFinderInfoBytes, is reported as
    // kSidecarNoEntry rather than as damage.
    if (!view.finderInfo.present || view.finderInfo.length < kFinderInfoBytes) return kSidecarNoEntry;
    uint8_t bytes[kFinderInfoBytes];
    if (!read_at(fd, view.finderInfo.offset, bytes, sizeof bytes)) return kSidecarFailed;
    std::memcpy(finderInfo, bytes, sizeof bytes);
    return kSidecarOk;
}

}  // namespace

bool sidecar_name(const char* name, char* out, size_t capacity) {
    if (name == nullptr || out == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr)
        return false;
    size_t length = std::strlen(name);
    // Room is needed for ".", "_", the name and its terminator. For example, a 6-byte name needs 9
    // bytes, and the "._" name must also stay within NAME_MAX.
    if (length + 3 > capacity || length + 2 > NAME_MAX) return false;
    out[0] = '.';
    out[1] = '_';
    std::memcpy(out + 2, name, length + 1);
    return true;
}

int apple_double_parse(const uint8_t* bytes, size_t size, AppleDoubleView* view) {
    // A whole image in memory is both the head and the file, so both sizes are the same.
    return parse_table(bytes, size, size, view);
}

int sidecar_read_finder_info(int dirFd, const char* name, uint8_t finderInfo[kFinderInfoBytes]) {
    int fd = -1;
    size_t size = 0;
    if (const int opened = open_sidecar(dirFd, name, &fd, &size); opened != kSidecarOk) return opened;
    const int read = read_finder_info(fd, size, finderInfo);
    host_close(fd);
    return read;
}

int sidecar_read_resource_fork(int dirFd, const char* name, std::vector<uint8_t>* fork) {
    if (fork == nullptr) return kSidecarFailed;
    std::vector<uint8_t> bytes;
    int loaded = load_sidecar(dirFd, name, &bytes);
    if (loaded != kSidecarOk) return loaded;
    AppleDoubleView view{};
    if (apple_double_parse(bytes.data(), bytes.size(), &view) != kSidecarOk) return kSidecarDamaged;
    if (!view.resourceFork.present) return kSidecarNoEntry;
    // parse_table has already placed the fork inside bytes, so this range is in bounds.
    const uint8_t* begin = bytes.data() + view.resourceFork.offset;
    fork->assign(begin, begin + view.resourceFork.length);
    return kSidecarOk;
}

std::vector<uint8_t> apple_double_build(const uint8_t* finderInfo, const uint8_t* forkBytes,
                                        size_t forkSize) {
    // A null forkBytes writes the Finder info entry alone and ignores forkSize, while a non-null
    // pointer with a size of 0 writes an empty fork entry.
    const bool withFork = forkBytes != nullptr;
    const uint32_t count = withFork ? 2 : 1;
    const size_t finderOffset = kAppleDoubleHeaderBytes + count * kAppleDoubleEntryBytes;
    const size_t forkOffset = finderOffset + kFinderInfoBytes;
    std::vector<uint8_t> out(forkOffset + (withFork ? forkSize : 0), 0);
    write_be32(out.data(), kAppleDoubleMagic);
    write_be32(out.data() + 4, kAppleDoubleVersion);
    // Only the low byte of the count is written, which is enough for 1 or 2. Every header byte not
    // written here stays zero.
    out[25] = static_cast<uint8_t>(count);
    uint8_t* entry = out.data() + kAppleDoubleHeaderBytes;
    write_be32(entry, kAppleDoubleFinderInfoId);
    write_be32(entry + 4, static_cast<uint32_t>(finderOffset));
    write_be32(entry + 8, kFinderInfoBytes);
    // A null finderInfo leaves 32 zero bytes in the Finder info entry.
    if (finderInfo != nullptr) std::memcpy(out.data() + finderOffset, finderInfo, kFinderInfoBytes);
    if (withFork) {
        entry += kAppleDoubleEntryBytes;
        write_be32(entry, kAppleDoubleResourceForkId);
        write_be32(entry + 4, static_cast<uint32_t>(forkOffset));
        write_be32(entry + 8, static_cast<uint32_t>(forkSize));
        std::copy(forkBytes, forkBytes + forkSize, out.begin() + static_cast<ptrdiff_t>(forkOffset));
    }
    return out;
}

int sidecar_write(int dirFd, const char* name, const uint8_t* finderInfo, const uint8_t* forkBytes,
                  size_t forkSize, const TemporaryNameSource& names) {
    char sidecar[NAME_MAX + 1];
    // A fork larger than kResourceForkMaxBytes is refused here, which is the same limit
    // parse_table applies when reading.
    if (!sidecar_name(name, sidecar, sizeof sidecar) || forkSize > kResourceForkMaxBytes)
        return kAtomicFailed;
    std::vector<uint8_t> image = apple_double_build(finderInfo, forkBytes, forkSize);
    // The sidecar is written with mode 0644 under the "._" name, and atomic_replace_at's result is
    // returned as it stands.
    return atomic_replace_at(dirFd, sidecar, image.data(), image.size(), 0644, names, nullptr);
}
