// The two accepted images of the preferences file.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "guest/core/big_endian.h"
#include "platform/host_files.h"
#include "toolbox/files/preferences_file.h"

namespace {

// Offset of the resource data in both images, and the first field of every header.
constexpr uint32_t kDataStart = 256;

// Header (and its copy at the start of the map): data offset, map offset,
// data length, map length.
void put_header(uint8_t* at, uint32_t mapOffset, uint32_t dataLength, uint32_t mapLength) {
    write_be32(at, kDataStart);
    write_be32(at + 4, mapOffset);
    write_be32(at + 8, dataLength);
    write_be32(at + 12, mapLength);
}

}  // namespace

void preferences_image_build(uint8_t* out, size_t size, const uint8_t* data) {
    std::memset(out, 0, size);
    // The empty image has no data and a 30-byte map at 256. The map repeats the header, then gives
    // its type list at 28 and its name list at 30, relative to the map. The type count is stored
    // minus one, so 0xFFFF means none.
    if (size == kPreferencesEmptyImageBytes) {
        put_header(out, 256, 0, 30);
        put_header(out + 256, 256, 0, 30);
        write_be16(out + 280, 28);      // type list
        write_be16(out + 282, 30);      // name list
        write_be16(out + 284, 0xFFFF);  // no types
        return;
    }
    // The data is a 4-byte length plus the record: 256 + 1572 = 1828 puts the map right after it.
    // The reference list sits 10 bytes past the type list (28 + 10 = 38). The name list offset 50
    // equals the map length, so it is empty.
    const uint32_t map = 1828;
    put_header(out, map, 1572, 50);
    write_be32(out + kDataStart, kPrefRecordBytes);
    // With null data the record stays zero, which is how the checker builds the empty image.
    if (data != nullptr) std::memcpy(out + kPreferencesDataOffset, data, kPrefRecordBytes);
    put_header(out + map, map, 1572, 50);
    write_be16(out + map + 24, 28);  // type list
    write_be16(out + map + 26, 50);  // name list (empty)
    write_be16(out + map + 28, 0);   // one type
    write_be32(out + map + 30, kPrefResourceType);
    write_be16(out + map + 34, 0);   // one resource of it
    write_be16(out + map + 36, 10);  // its reference list
    write_be16(out + map + 38, static_cast<uint16_t>(kPrefResourceID));
    write_be16(out + map + 40, 0xFFFF);  // no name
}

// Validity is checked by rebuilding. For the full size, the file's own record bytes are copied
// into the rebuilt image, so any record content passes but every other byte must match. The empty
// image must match in every byte.
bool preferences_image_valid(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || (size != kPreferencesEmptyImageBytes && size != kPreferencesFullImageBytes))
        return false;
    // One buffer of the larger size serves both sizes.
    uint8_t expected[kPreferencesFullImageBytes];
    preferences_image_build(expected, size,
                            size == kPreferencesFullImageBytes ? bytes + kPreferencesDataOffset : nullptr);
    return std::memcmp(expected, bytes, size) == 0;
}

// Missing only when the name is absent. A failed open, a wrong size, a short read or any mismatch
// gives kUnrecognised.
PreferencesFileKind preferences_file_kind(int dirFd) {
    int fd = -1;
    struct stat status {};
    const int opened = host_open_file_at(dirFd, kPreferencesFileName, O_RDONLY, nullptr, &fd, &status);
    if (opened == kHostMissing) return PreferencesFileKind::kMissing;
    if (opened != kHostOpened) return PreferencesFileKind::kUnrecognised;
    uint8_t bytes[kPreferencesFullImageBytes];
    const size_t size = static_cast<size_t>(status.st_size);
    // The size is checked before reading, so the read never goes past the buffer.
    const bool known = (size == kPreferencesEmptyImageBytes || size == kPreferencesFullImageBytes) &&
                       host_read_exact(fd, bytes, size) && preferences_image_valid(bytes, size);
    // The descriptor is closed on every path once the open has succeeded.
    host_close(fd);
    if (!known) return PreferencesFileKind::kUnrecognised;
    return size == kPreferencesEmptyImageBytes ? PreferencesFileKind::kEmptyImage
                                               : PreferencesFileKind::kFullImage;
}

bool preferences_file_is_empty_image(int dirFd) {
    return preferences_file_kind(dirFd) == PreferencesFileKind::kEmptyImage;
}
