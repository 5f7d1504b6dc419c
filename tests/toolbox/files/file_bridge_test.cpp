/*
 * Tests the bridge that serves guest FSOpen, FSRead, FSClose, SetFPos and GetEOF calls, chosen by
 * the stub address in the program counter. The calls are served from a catalog snapshot of the
 * Levels folder and a fixed table of open-file slots. SetUp builds the folder, makes Levels
 * current with classic_directory_hsetvol and snapshots it. call() then loads the registers a guest
 * call would have and runs classic_level_file_bridge. A served call returns 0, stores the TOC and
 * jumps to the return address, while a refused one returns 1 or 2 and leaves the program counter
 * on the stub. Reference numbers are 256 plus the slot index.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/kit/catalog_test_folder.h"
#include "tests/platform/fault_injection.h"
#include "toolbox/files/file_slots.h"
#include "toolbox/files/volume_directory.h"

namespace {

// Guest stack pointer loaded into r1; a served call stores the TOC 20 bytes above it.
constexpr uint32_t kStack = kGuestBase + 0x8000;
constexpr uint32_t kToc = 0x1002A3A0u;
// The low two bits are set so the test sees the bridge clear them: the expected new program
// counter is 0x10001234.
constexpr uint32_t kReturn = 0x10001237u;
constexpr uint32_t kName = kGuestBase + 0x100;
constexpr uint32_t kRefOut = kGuestBase + 0x200;
constexpr uint32_t kCount = kGuestBase + 0x301;  // unaligned on purpose
constexpr uint32_t kBuffer = kGuestBase + 0x1000;

// Byte i is i*13+1 truncated to eight bits, so offsets can be told apart: byte 20 is 261 & 0xFF =
// 5.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + 1);
    return v;
}

class FileBridgeTest : public TempFolderTest {
  protected:
    FileBridgeTest() : guest_(kGuestBase, kSmallGuestSize) {}
    void SetUp() override {
        TempFolderTest::SetUp();
        folder_.make_folder("Levels");
        add_with_sidecar(folder_, "Levels/Sixty", "LEVL", "XMaz", false, pattern(60));
        add_with_sidecar(folder_, "Levels/Big", "LEVL", "XMaz", false, pattern(1500));
        add_with_sidecar(folder_, "Levels/Gone", "LEVL", "XMaz", false, pattern(5));
        node_ = {folder_.fd(), kWorkingDirRefNum, kVolumeRefNum,
                 kRootDirID,   kGameFolderDirID,  kGameFolderName};
        ASSERT_EQ(classic_directory_init(&directory_, &node_, kLevelsDirID), kFileServiced);
        // r3 points at ":Levels:", and this call makes Levels the current folder, which the opens
        // below need; OpenRefusals undoes it with r3 = 0, and opens are then refused.
        put_pascal(guest_, kName, ":Levels:");
        GuestState& s = guest_.state();
        s.r[3] = kName, s.r[4] = 0xFFD6u, s.r[5] = 3;
        ASSERT_EQ(classic_directory_hsetvol(&directory_, &s), kFileServiced);
        // The catalog is read through the directory's Levels descriptor, so lookups use the names
        // as they stood at SetUp.
        ASSERT_EQ(macos_level_catalog_open(&levels_, directory_.levelsFd), 0);
    }
    void TearDown() override {
        // Slots are closed before the catalog and the directory they were opened from.
        classic_level_files_close(slots_);
        classic_level_catalog_close(&levels_);
        classic_directory_close(&directory_);
        TempFolderTest::TearDown();
    }
    // Sets r1, r2 and lr as a guest caller would, and clears the TOC slot first so a served call's
    // store of kToc can be observed.
    int call(uint32_t stub, uint32_t r3, uint32_t r4 = 0, uint32_t r5 = 0) {
        GuestState& s = guest_.state();
        s.r[1] = kStack, s.r[2] = kToc, s.lr = kReturn;
        s.r[3] = r3, s.r[4] = r4, s.r[5] = r5;
        guest_.write32(kStack + 20, 0);
        pc_ = stub;
        int status = classic_level_file_bridge(slots_, &levels_, &directory_, &s, &pc_);
        if (status == 0) {
            EXPECT_EQ(pc_, kReturn & ~3u);
            EXPECT_EQ(guest_.read32(kStack + 20), kToc) << "TOC not stored";
        } else {
            EXPECT_EQ(pc_, stub) << "a refused call must not move the program counter";
        }
        return status;
    }
    int open(const std::string& name) {
        put_pascal(guest_, kName, name);
        return call(kStubFSOpen, kName, 0, kRefOut);
    }
    int read(uint32_t refNum, uint32_t count) {
        // The count is written big-endian, byte by byte, at an unaligned address; FSRead writes
        // the number actually read back there, and count_out reads it.
        guest_.write8(kCount, count >> 24);
        guest_.write8(kCount + 1, (count >> 16) & 0xFF);
        guest_.write8(kCount + 2, (count >> 8) & 0xFF);
        guest_.write8(kCount + 3, count & 0xFF);
        return call(kStubFSRead, refNum, kCount, kBuffer);
    }
    uint32_t count_out() const {
        return (guest_.read8(kCount) << 24) | (guest_.read8(kCount + 1) << 16) |
               (guest_.read8(kCount + 2) << 8) | guest_.read8(kCount + 3);
    }
    uint32_t r3() const { return guest_.state().r[3]; }
    // Returns the first n bytes at kBuffer, indexed from the start of guest memory.
    std::vector<uint8_t> buffer(size_t n) const {
        auto begin = guest_.memory().begin() + (kBuffer - kGuestBase);
        return {begin, begin + static_cast<long>(n)};
    }

    GuestMemoryFixture guest_;
    VolumeNode node_{};
    DirectoryState directory_{};
    Catalog levels_{};
    OpenFileSlot slots_[kOpenFileSlots] = {};
    uint32_t pc_ = 0;
};

TEST_F(FileBridgeTest, OpensTakeTheLowestFreeSlot) {
    ASSERT_EQ(open("Sixty"), 0);
    EXPECT_EQ(r3(), 0u);
    // The first open gets slot 0, reference 256; a second open of the same file gets a new slot,
    // 257, instead of sharing one.
    EXPECT_EQ(guest_.read16(kRefOut), 256u);
    ASSERT_EQ(open("Sixty"), 0);
    EXPECT_EQ(guest_.read16(kRefOut), 257u);
    // Filling the remaining slots ends at reference 287, slot 31.
    for (int i = 2; i < kOpenFileSlots; ++i) ASSERT_EQ(open("Big"), 0) << i;
    EXPECT_EQ(guest_.read16(kRefOut), 287u);
    int before = count_open_descriptors();
    // With every slot in use, the open is refused and leaves no host descriptor behind.
    EXPECT_EQ(open("Big"), 2) << "33rd open";
    EXPECT_EQ(count_open_descriptors(), before);
    // Closing 256 frees slot 0, and the next open reuses it instead of taking a higher slot.
    ASSERT_EQ(call(kStubFSClose, 256), 0);
    EXPECT_EQ(r3(), 0u);
    ASSERT_EQ(open("Big"), 0);
    EXPECT_EQ(guest_.read16(kRefOut), 256u);
}

TEST_F(FileBridgeTest, UnknownNameAnswersFnfErr) {
    guest_.write16(kRefOut, 0xBEEF);
    // An unknown name is served, with the error from the test name in r3 and the reference word
    // left unchanged.
    ASSERT_EQ(open("Level 9"), 0);
    EXPECT_EQ(r3(), 0xFFFFFFD5u);
    EXPECT_EQ(guest_.read16(kRefOut), 0xBEEFu);
    EXPECT_EQ(open("sixty"), 0) << "lookups are case-sensitive";
    EXPECT_EQ(r3(), 0xFFFFFFD5u);
}

TEST_F(FileBridgeTest, ReadsStopAtTheEndWithEofErr) {
    ASSERT_EQ(open("Sixty"), 0);
    // Asking for 100 bytes of a 60-byte file reads 60, moves the mark to 60 and answers the
    // end-of-file error; a further read at the end reads 0 and gives the same error.
    ASSERT_EQ(read(256, 100), 0);
    EXPECT_EQ(r3(), 0xFFFFFFD9u);
    EXPECT_EQ(count_out(), 60u);
    EXPECT_EQ(slots_[0].position, 60u);
    EXPECT_EQ(buffer(60), pattern(60));
    ASSERT_EQ(read(256, 10), 0);
    EXPECT_EQ(r3(), 0xFFFFFFD9u);
    EXPECT_EQ(count_out(), 0u);
    // Mode 1 sets the mark to offset 20, so the 10 bytes come from offsets 20 to 29 and the mark
    // ends at 30.
    ASSERT_EQ(call(kStubSetFPos, 256, 1, 20), 0);
    ASSERT_EQ(read(256, 10), 0);
    EXPECT_EQ(r3(), 0u);
    EXPECT_EQ(count_out(), 10u);
    const auto whole = pattern(60);
    EXPECT_EQ(buffer(10), std::vector<uint8_t>(whole.begin() + 20, whole.begin() + 30));
    EXPECT_EQ(slots_[0].position, 30u);
    // A zero count is served with no error and reads nothing.
    ASSERT_EQ(read(256, 0), 0);
    EXPECT_EQ(r3(), 0u);
    EXPECT_EQ(count_out(), 0u);
}

TEST_F(FileBridgeTest, TwoOpensHaveIndependentMarks) {
    ASSERT_EQ(open("Big"), 0);
    ASSERT_EQ(open("Big"), 0);
    // Each slot keeps its own mark: slot 1 still starts at offset 0 after slot 0 has read 100
    // bytes.
    ASSERT_EQ(read(256, 100), 0);
    ASSERT_EQ(read(257, 7), 0);
    EXPECT_EQ(buffer(7), std::vector<uint8_t>(pattern(7)));
    EXPECT_EQ(slots_[0].position, 100u);
    EXPECT_EQ(slots_[1].position, 7u);
}

struct CallCase {
    const char* what;
    uint32_t stub;
    uint32_t r3, r4, r5;
    int status;
    uint32_t result;
};

TEST_F(FileBridgeTest, PositionSizeAndReferenceTable) {
    ASSERT_EQ(open("Big"), 0);
    const uint32_t eofOut = kGuestBase + 0x401;
    // References outside 256 to 287, or naming a closed slot, are refused with 2, and only the low
    // 16 bits of r3 count, so 0xFFFF0100 is 256. SetFPos accepts a mark equal to the size but not
    // one past it, 0xFFFFFFFF is past it, and mode 3 is refused. A GetEOF output word that crosses
    // the end of guest memory is refused with 1.
    const CallCase cases[] = {
        {"GetEOF", kStubGetEOF, 256, eofOut, 0, 0, 0},
        {"SetFPos to the size", kStubSetFPos, 256, 1, 1500, 0, 0},
        {"SetFPos past the size", kStubSetFPos, 256, 1, 1501, 2, 0},
        {"SetFPos negative", kStubSetFPos, 256, 1, 0xFFFFFFFFu, 2, 0},
        {"SetFPos from the mark", kStubSetFPos, 256, 3, 0, 2, 0},
        {"reference 255", kStubGetEOF, 255, eofOut, 0, 2, 0},
        {"reference 288", kStubGetEOF, 288, eofOut, 0, 2, 0},
        {"closed slot 260", kStubGetEOF, 260, eofOut, 0, 2, 0},
        {"high bits ignored", kStubGetEOF, 0xFFFF0100u, eofOut, 0, 0, 0},
        {"GetEOF past the end", kStubGetEOF, 256, kGuestEnd - 3, 0, 1, 0},
        {"FSClose of a closed slot", kStubFSClose, 300, 0, 0, 2, 0},
        {"unknown stub", 0x10029B78u, 256, 0, 0, 2, 0},
    };
    for (const CallCase& c : cases) {
        // r3 is preset to 0x77, so each served call is seen to write its own result.
        guest_.state().r[3] = 0x77;
        int status = call(c.stub, c.r3, c.r4, c.r5);
        EXPECT_EQ(status, c.status) << c.what;
        if (status == 0) {
            EXPECT_EQ(r3(), c.result) << c.what;
        }
    }
    // GetEOF wrote the size 1500 big-endian at an unaligned address, and the last accepted SetFPos
    // left the mark at 1500.
    EXPECT_EQ((guest_.read8(eofOut) << 24) | (guest_.read8(eofOut + 1) << 16) |
                  (guest_.read8(eofOut + 2) << 8) | guest_.read8(eofOut + 3),
              1500u);
    EXPECT_EQ(slots_[0].position, 1500u);
}

TEST_F(FileBridgeTest, ReadArgumentsAreChecked) {
    ASSERT_EQ(open("Big"), 0);
    // A count above 0x7FFFFFFF is refused with 1 before anything is read.
    EXPECT_EQ(read(256, 0x80000000u), 1) << "count above 0x7FFFFFFF";
    guest_.write8(kCount, 0), guest_.write8(kCount + 1, 0), guest_.write8(kCount + 2, 0),
        guest_.write8(kCount + 3, 100);
    // Both are refused with 1: a 100-byte buffer that starts 99 bytes before the end of guest
    // memory, and a count word that crosses that end.
    EXPECT_EQ(call(kStubFSRead, 256, kCount, kGuestEnd - 99), 1) << "buffer past the end";
    EXPECT_EQ(call(kStubFSRead, 256, kGuestEnd - 3, kBuffer), 1) << "count outside guest memory";
    // A mark of 0x7FFFFFF0 plus 0x20 exceeds 0x7FFFFFFF and is refused with 2.
    slots_[0].position = 0x7FFFFFF0u;
    EXPECT_EQ(read(256, 0x20), 2) << "mark plus count beyond 0x7FFFFFFF";
    slots_[0].position = 0;
    FaultInjection faults;
    faults.fail(FsOp::Pread, 1, EIO);
    // The buffer is pre-filled with 0xAB, so after the failed pread the check shows nothing was
    // copied and the mark did not move.
    for (uint32_t i = 0; i < 16; ++i) guest_.write8(kBuffer + i, 0xAB);
    EXPECT_EQ(read(256, 16), 2);
    EXPECT_EQ(buffer(16), std::vector<uint8_t>(16, 0xAB)) << "a failed read leaves guest memory alone";
    EXPECT_EQ(slots_[0].position, 0u);
}

TEST_F(FileBridgeTest, OpenRefusals) {
    put_pascal(guest_, kName, "Sixty");
    // 0xFFD6 in r4 is volume -42 as a 16-bit value; FSOpen refuses it with 2, while volume 0 is
    // accepted in the other tests.
    EXPECT_EQ(call(kStubFSOpen, kName, 0xFFD6u, kRefOut), 2) << "volume -42";
    // Bad guest pointers are refused with 1, and an empty name is refused with 2.
    EXPECT_EQ(call(kStubFSOpen, kName, 0, kRefOut + 1), 1) << "odd reference pointer";
    EXPECT_EQ(call(kStubFSOpen, kGuestEnd, 0, kRefOut), 1) << "name outside memory";
    put_pascal(guest_, kName, "");
    EXPECT_EQ(call(kStubFSOpen, kName, 0, kRefOut), 2) << "empty name";
    put_pascal(guest_, kName, ":Levels:");
    GuestState& s = guest_.state();
    s.r[3] = 0, s.r[4] = 0xFFD6u, s.r[5] = 3;
    // r3 = 0 makes the game folder current again, and FSOpen then refuses even a catalogued name.
    ASSERT_EQ(classic_directory_hsetvol(&directory_, &s), 0);
    EXPECT_EQ(open("Sixty"), 2) << "the game folder is current";
    // None of the refused opens left a slot in use.
    for (const OpenFileSlot& slot : slots_) EXPECT_EQ(slot.isOpen, 0);
}

TEST_F(FileBridgeTest, StackSlotIsCheckedBeforeServing) {
    put_pascal(guest_, kName, "Sixty");
    int before = count_open_descriptors();
    GuestState& s = guest_.state();
    // 0xFFFFFFEC plus 20 wraps to 0, and kGuestEnd-20 plus 20 is kGuestEnd. Each value is refused
    // with 1 before FSOpen opens anything, as the descriptor count and slot 0 show.
    for (uint32_t r1 : {0xFFFFFFECu, kGuestEnd - 20, kGuestBase + 2}) {
        s.r[1] = r1, s.r[3] = kName, s.r[4] = 0, s.r[5] = kRefOut;
        pc_ = kStubFSOpen;
        EXPECT_EQ(classic_level_file_bridge(slots_, &levels_, &directory_, &s, &pc_), 1) << std::hex << r1;
    }
    EXPECT_EQ(count_open_descriptors(), before);
    EXPECT_EQ(slots_[0].isOpen, 0);
}

TEST_F(FileBridgeTest, FileReplacedSinceTheSnapshotIsRefused) {
    // After the snapshot, "Gone" is replaced by a different file under the same name, so FSOpen
    // refuses it with 2 and keeps no descriptor.
    folder_.write_text("Levels/new", "other bytes");
    ASSERT_EQ(rename(folder_.at("Levels/new").c_str(), folder_.at("Levels/Gone").c_str()), 0);
    int before = count_open_descriptors();
    EXPECT_EQ(open("Gone"), 2);
    EXPECT_EQ(count_open_descriptors(), before);
    EXPECT_EQ(slots_[0].isOpen, 0);
}

TEST_F(FileBridgeTest, FifoInAFilesPlaceDoesNotHang) {
    folder_.remove("Levels/Gone");
    // A FIFO now sits where the snapshot saw a regular file; a blocking open of it would wait for
    // a writer.
    folder_.make_fifo("Levels/Gone");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child runs the open under a five-second alarm: a hang ends in SIGALRM, which the parent
    // sees as WIFSIGNALED, and otherwise the exit code carries the result.
    if (child == 0) {
        alarm(5);
        _exit(open("Gone") == 2 && slots_[0].isOpen == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "FSOpen hung on a FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileBridgeTest, FailingCloseStillFreesTheSlot) {
    ASSERT_EQ(open("Sixty"), 0);
    int before = count_open_descriptors();
    {
        FaultInjection faults;
        faults.fail(FsOp::Close, 1, EIO);
        // The injected close failure is reported with 2, yet the slot is freed and the descriptor
        // count drops by one, so a second FSClose of 256 finds the slot closed.
        EXPECT_EQ(call(kStubFSClose, 256), 2);
    }
    EXPECT_EQ(slots_[0].isOpen, 0);
    EXPECT_EQ(count_open_descriptors(), before - 1);
    EXPECT_EQ(call(kStubFSClose, 256), 2) << "the slot is not closed twice";
}

TEST_F(FileBridgeTest, CloseAllLeavesUnopenedSlotsAlone) {
    ASSERT_EQ(open("Sixty"), 0);
    int keep = dup(folder_.fd());
    // Slot 5 holds a live descriptor but is not marked open; closing all slots must leave that
    // descriptor alone, as fcntl on keep shows.
    slots_[5] = {keep, 0, 0};  // a stale number in a closed slot
    classic_level_files_close(slots_);
    EXPECT_NE(fcntl(keep, F_GETFD), -1) << "a closed slot's descriptor field is never closed";
    for (const OpenFileSlot& slot : slots_) EXPECT_EQ(slot.isOpen, 0);
    close(keep);
}

}  // namespace
