/*
 * Serves the game's five classic file calls on files of the Levels folder by catching their import
 * stubs, with the stub address in *pc choosing FSOpen, GetEOF, SetFPos, FSRead or FSClose. FSOpen
 * looks a name up in the Levels catalog snapshot, opens the matching host file read-only, and
 * hands out reference number 256 plus the index of a free slot. The other four calls map their
 * reference number back to that slot and work on its descriptor and its own file mark. A served
 * call stores the caller's TOC and returns to the link register. A call that is unsupported or
 * faulted leaves *pc unchanged.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "platform/file_system_seam.h"
#include "platform/host_files.h"
#include "toolbox/files/file_slots.h"

namespace {

// The largest offset that a classic signed 32-bit file position can hold.
constexpr uint32_t kMaxFileOffset = 0x7FFFFFFFu;
// The fsFromStart positioning mode, the only one served.
constexpr uint32_t kSetFPosFromStart = 1;

// Sign-extends a 16-bit result code into the 32-bit r3 word. For example, -1 becomes 0xFFFFFFFF.
uint32_t result_word(int16_t value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// The slot of a reference number, or null when it names no open slot.
OpenFileSlot* slot_of(OpenFileSlot* slots, uint32_t refNumRegister) {
    // For example, 257 maps to slot 1, while 288 (256 + 32) or anything below 256 names no slot.
    int16_t refNum = static_cast<int16_t>(refNumRegister & 0xFFFFu);
    if (refNum < kFirstFileRefNum || refNum >= kFirstFileRefNum + kOpenFileSlots) return nullptr;
    OpenFileSlot* slot = &slots[refNum - kFirstFileRefNum];
    return slot->isOpen ? slot : nullptr;
}

// The host size of an open file, or -1 when unknown or beyond a classic offset.
long long file_size(const OpenFileSlot& slot) {
    struct stat status {};
    // The size is read from the host on every call, so it follows the file as it is now.
    if (host_fs().fstat(slot.fd, &status) != 0 || status.st_size < 0 || status.st_size > kMaxFileOffset)
        return -1;
    return status.st_size;
}

// FSOpen with the name in r3, vRefNum in r4 and the reference-number address in r5. It is served
// only for vRefNum 0 while the current directory is the open Levels folder. A name missing from
// the snapshot is answered with fnfErr rather than left unsupported.
int fs_open(OpenFileSlot* slots, const Catalog* catalog, const DirectoryState* directory, GuestState* state) {
    if (directory->currentDirID != directory->levelsDirID || directory->levelsFd < 0 ||
        (state->r[4] & 0xFFFFu) != 0) {
        return kFileUnsupported;
    }
    const uint32_t namePtr = state->r[3], refPtr = state->r[5];
    const uint8_t* lengthByte = guest_range(state, namePtr, 1);
    if (lengthByte == nullptr || guest_range(state, refPtr, 2) == nullptr || (refPtr & 1u) != 0) {
        return kFileGuestFault;
    }
    const uint8_t* name = guest_range(state, namePtr, lengthByte[0] + 1u);
    // Names of 0 or more than 31 characters are not classic file names.
    if (lengthByte[0] < 1 || lengthByte[0] > 31 || name == nullptr) return kFileUnsupported;
    const CatalogEntry* entry = catalog_find(catalog, name, nullptr);
    if (entry == nullptr) {
        state->r[3] = result_word(kFnfErr);
        return kFileServiced;
    }
    int free = -1;
    // Takes the lowest free slot, so the lowest reference number is reused first.
    for (int i = 0; i < kOpenFileSlots && free < 0; ++i) {
        if (!slots[i].isOpen) free = i;
    }
    if (free < 0) return kFileUnsupported;
    // The file must still be the object the snapshot saw.
    struct stat expected {};
    expected.st_dev = static_cast<dev_t>(entry->device);
    expected.st_ino = static_cast<ino_t>(entry->inode);
    int fd = -1;
    if (host_open_file_at(directory->levelsFd, entry->hostName, O_RDONLY, &expected, &fd, nullptr) !=
        kHostOpened) {
        return kFileUnsupported;
    }
    // The reference number is stored before the slot is filled. If that store faults, the
    // descriptor is closed so no slot or descriptor is left behind.
    if (ppc_store16(state, refPtr, static_cast<uint32_t>(kFirstFileRefNum + free)) != 0) {
        host_close(fd);
        return kFileGuestFault;
    }
    slots[free] = {fd, 0, 1};
    state->r[3] = 0;
    return kFileServiced;
}

// GetEOF with the reference number in r3 and the logical-end address in r4.
int get_eof(OpenFileSlot& slot, GuestState* state) {
    long long size = file_size(slot);
    if (size < 0) return kFileUnsupported;
    if (ppc_store32_unaligned(state, state->r[4], static_cast<uint32_t>(size)) != 0) return kFileGuestFault;
    state->r[3] = 0;
    return kFileServiced;
}

// SetFPos with posMode in r4 and the offset in r5. Only fsFromStart with 0 ≤ offset ≤ size is
// served. For a 100-byte file, offset 100 puts the mark at the end, while 101 is refused.
int set_fpos(OpenFileSlot& slot, GuestState* state) {
    const int32_t offset = static_cast<int32_t>(state->r[5]);
    if ((state->r[4] & 0xFFFFu) != kSetFPosFromStart || offset < 0) return kFileUnsupported;
    long long size = file_size(slot);
    // Positioning beyond the end is refused rather than answered with eofErr.
    if (size < 0 || size < offset) return kFileUnsupported;
    slot.position = static_cast<uint32_t>(offset);
    state->r[3] = 0;
    return kFileServiced;
}

// FSRead with the count address in r4 and the buffer in r5. The count is read in, then replaced by
// the number of bytes actually read.
int fs_read(OpenFileSlot& slot, GuestState* state) {
    const uint32_t countPtr = state->r[4], bufferPtr = state->r[5];
    uint32_t count = 0;
    if (ppc_load32_unaligned(state, countPtr, &count) != 0) return kFileGuestFault;
    if (count > kMaxFileOffset) return kFileGuestFault;
    uint8_t* destination = guest_range(state, bufferPtr, count);
    if (count > 0 && destination == nullptr) return kFileGuestFault;
    // The mark plus the count must stay within 31 bits. For example, position 0x7FFFFFF0 with a
    // count of 0x20 is refused.
    if (slot.position > kMaxFileOffset || count > kMaxFileOffset - slot.position) return kFileUnsupported;
    long long got = 0;
    if (count > 0) {
        // Through a host buffer, so a failed read leaves guest memory as it was.
        uint8_t* buffer = static_cast<uint8_t*>(std::malloc(count));
        if (buffer == nullptr) return kFileUnsupported;
        got = host_pread_upto(slot.fd, buffer, count, slot.position);
        if (got < 0) {
            std::free(buffer);
            return kFileUnsupported;
        }
        std::memcpy(destination, buffer, static_cast<size_t>(got));
        std::free(buffer);
    }
    // A short read still succeeds. With 10 bytes left and a count of 16, the count becomes 10, the
    // mark moves by 10, and r3 is eofErr. A count of 0 reads nothing and answers 0.
    if (ppc_store32_unaligned(state, countPtr, static_cast<uint32_t>(got)) != 0) return kFileGuestFault;
    slot.position += static_cast<uint32_t>(got);
    state->r[3] = static_cast<uint64_t>(got) < count ? result_word(kEofErr) : 0u;
    return kFileServiced;
}

// FSClose; the reference number has already been mapped to this slot.
int fs_close(OpenFileSlot& slot, GuestState* state) {
    // Linux releases the descriptor even when close fails, so the slot is
    // freed either way: keeping it would later close whatever file then holds
    // that number. The failure is still reported.
    int closed = host_close(slot.fd);
    slot = {0, 0, 0};
    if (closed != 0) return kFileUnsupported;
    state->r[3] = 0;
    return kFileServiced;
}

}  // namespace

int classic_level_file_bridge(OpenFileSlot* slots, const Catalog* catalog, const DirectoryState* directory,
                              GuestState* state, uint32_t* pc) {
    if (slots == nullptr || catalog == nullptr || directory == nullptr || directory->volume == nullptr ||
        state == nullptr || state->bytes == nullptr || pc == nullptr ||
        (catalog->entryCount > 0 && catalog->entries == nullptr)) {
        return kFileUnsupported;
    }
    // Only the five known stub addresses are dispatched; any other pc is left to other handlers.
    const uint32_t stub = *pc;
    if (stub != kStubFSOpen && stub != kStubGetEOF && stub != kStubSetFPos && stub != kStubFSRead &&
        stub != kStubFSClose) {
        return kFileUnsupported;
    }
    // The TOC slot is checked before the call is served, so the final store
    // cannot fail after a file was opened or read.
    uint32_t tocWord = 0;
    // Keeps the 32-bit sum r1 + 20 from wrapping. For example, r1 = 0xFFFFFFEC would wrap to
    // address 0.
    if (state->r[1] > 0xFFFFFFEBu || ppc_load32(state, state->r[1] + 20u, &tocWord) != 0)
        return kFileGuestFault;

    int status = kFileUnsupported;
    if (stub == kStubFSOpen) {
        status = fs_open(slots, catalog, directory, state);
    } else {
        OpenFileSlot* slot = slot_of(slots, state->r[3]);
        // A reference number with no open slot is unsupported rather than answered with an error
        // code.
        if (slot == nullptr) return kFileUnsupported;
        if (stub == kStubGetEOF) status = get_eof(*slot, state);
        if (stub == kStubSetFPos) status = set_fpos(*slot, state);
        if (stub == kStubFSRead) status = fs_read(*slot, state);
        if (stub == kStubFSClose) status = fs_close(*slot, state);
    }
    // Only a served call completes the call; any other status leaves pc at the stub.
    if (status != kFileServiced) return status;
    if (ppc_store_caller_toc(state) != 0) return kFileGuestFault;
    ppc_return_to_caller(state, pc);
    return kFileServiced;
}

// Close failures are ignored here, and every slot ends zeroed.
void classic_level_files_close(OpenFileSlot* slots) {
    if (slots == nullptr) return;
    for (int i = 0; i < kOpenFileSlots; ++i) {
        if (slots[i].isOpen) host_close(slots[i].fd);
        slots[i] = {0, 0, 0};
    }
}
