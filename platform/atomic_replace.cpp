/*
 * Writes whole files through a temporary name in the target's folder. create_temporary opens a
 * fresh name exclusively and fill_temporary writes and synchronises it. Then renameat (replace) or
 * linkat (create) gives the bytes their final name, and the folder is synchronised. A failure
 * before the name changes goes through discard_temporary, which closes and unlinks the temporary.
 * Names come from a TemporaryNameSource, and temporary_name_matches accepts exactly what
 * temporary_name_format produces.
 */
#include "platform/atomic_replace.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_system_seam.h"
#include "platform/host_files.h"

namespace {

uint32_t host_random(void*) {
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        // getrandom only fails before the kernel pool is ready or on a signal;
        // the number only has to be unlikely to repeat, not secret.
        static uint32_t fallback = 0x9E3779B9u;
        // The fallback steps a static value by multiply-and-add, so repeated failing calls still
        // return different numbers; the context argument is ignored.
        fallback = fallback * 1664525u + 1013904223u;
        value = fallback;
    }
    return value;
}

struct TemporaryFile {
    int fd = -1;
    char name[kTemporaryNameBytes] = {};
};

// Creates a fresh temporary file, trying up to kTemporaryNameTries names.
int create_temporary(int dirFd, mode_t mode, const TemporaryNameSource& names, TemporaryFile* temp) {
    if (names.next == nullptr) return kAtomicFailed;
    // O_EXCL makes an existing name fail with EEXIST, which moves on to the next number; any other
    // error ends at once, and kTemporaryNameTries collisions in a row give kAtomicNoTemporaryName.
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temporary_name_format(names.next(names.context), temp->name);
        int fd =
            host_fs().openat(dirFd, temp->name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp->fd = fd;
            return kAtomicWritten;
        }
        if (errno != EEXIST) return kAtomicFailed;
    }
    return kAtomicNoTemporaryName;
}

// Writes and synchronises the temporary file.
bool fill_temporary(const TemporaryFile& temp, const uint8_t* bytes, size_t size) {
    return host_write_all(temp.fd, bytes, size) && host_fs().fsync(temp.fd) == 0;
}

void discard_temporary(int dirFd, TemporaryFile* temp) {
    host_close(temp->fd);
    temp->fd = -1;
    host_fs().unlinkat(dirFd, temp->name, 0);
}

}  // namespace

TemporaryNameSource temporary_names_random() {
    return {host_random, nullptr};
}

void temporary_name_format(uint32_t value, char out[kTemporaryNameBytes]) {
    // %08x always gives exactly 8 hex digits of a 32-bit value, so the name is 20 characters plus
    // the NUL, within kTemporaryNameBytes.
    std::snprintf(out, kTemporaryNameBytes, ".mazzle-%08x.tmp", value);
}

bool temporary_name_matches(const char* name) {
    static constexpr char kPrefix[] = ".mazzle-";
    static constexpr char kSuffix[] = ".tmp";
    constexpr size_t kDigits = 8;
    // The length must be exactly 8 + 8 + 4 = 20 before any compare, as in ".mazzle-0000001f.tmp";
    // only lowercase hex passes, as %08x writes it, so ".mazzle-0000001F.tmp" is refused.
    if (name == nullptr || std::strlen(name) != sizeof kPrefix - 1 + kDigits + sizeof kSuffix - 1)
        return false;
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* digits = name + sizeof kPrefix - 1;
    for (size_t i = 0; i < kDigits; ++i) {
        const char c = digits[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return std::strcmp(digits + kDigits, kSuffix) == 0;
}

int atomic_replace_at(int dirFd, const char* name, const uint8_t* bytes, size_t size, mode_t mode,
                      const TemporaryNameSource& names, int* keptFd) {
    if (dirFd < 0 || name == nullptr || (bytes == nullptr && size > 0)) return kAtomicFailed;
    TemporaryFile temp;
    int created = create_temporary(dirFd, mode, names, &temp);
    if (created != kAtomicWritten) return created;
    // The descriptor stays open across renameat, so afterwards temp.fd refers to the file now
    // carrying `name`; the temporary name no longer exists and needs no unlink.
    if (!fill_temporary(temp, bytes, size) || host_fs().renameat(dirFd, temp.name, dirFd, name) != 0) {
        discard_temporary(dirFd, &temp);
        return kAtomicFailed;
    }
    int result = host_fs().fsync(dirFd) == 0 ? kAtomicWritten : kAtomicFolderSyncFailed;
    // The descriptor is handed back even when the folder sync failed, since the new contents
    // already hold the name.
    if (keptFd != nullptr) {
        *keptFd = temp.fd;
    } else {
        host_close(temp.fd);
    }
    return result;
}

int atomic_create_at(int dirFd, const char* name, const uint8_t* bytes, size_t size, mode_t mode,
                     const TemporaryNameSource& names) {
    if (dirFd < 0 || name == nullptr || (bytes == nullptr && size > 0)) return kAtomicFailed;
    TemporaryFile temp;
    int created = create_temporary(dirFd, mode, names, &temp);
    if (created != kAtomicWritten) return created;
    if (!fill_temporary(temp, bytes, size)) {
        discard_temporary(dirFd, &temp);
        return kAtomicFailed;
    }
    // linkat never replaces an existing name, unlike renameat.
    if (host_fs().linkat(dirFd, temp.name, dirFd, name, 0) != 0) {
        // errno is saved first because the close and unlink inside discard_temporary may overwrite
        // it.
        int error = errno;
        discard_temporary(dirFd, &temp);
        return error == EEXIST ? kAtomicTargetExists : kAtomicFailed;
    }
    host_close(temp.fd);
    // The temporary name is dropped only after the link succeeds; an unlink failure leaves that
    // name in the folder and is reported as kAtomicFolderSyncFailed although the target is
    // complete.
    bool unlinked = host_fs().unlinkat(dirFd, temp.name, 0) == 0;
    bool synced = host_fs().fsync(dirFd) == 0;
    return unlinked && synced ? kAtomicWritten : kAtomicFolderSyncFailed;
}
