/*
 * Checks the AppleDouble parser and the sidecar reader and writer built on it. Images from
 * AppleDoubleWriter go to apple_double_parse, which must accept well-formed ones and refuse a bad
 * header, entry table or entry bounds. The sidecar calls work on the "._" + name file beside a
 * name in a folder descriptor and return Ok, Missing, NoEntry, Damaged or Failed. A counting
 * host_fs seam and FaultInjection check which reads happen and how many bytes they take. The
 * writer is checked by reading back what it wrote, and sidecar_name by the names it forms and
 * refuses.
 */
#include "platform/apple_double.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/atomic_replace.h"
#include "tests/kit/apple_double_writer.h"
#include "tests/kit/temp_folder.h"
#include "tests/platform/fault_injection.h"

namespace {

// Gives n bytes counting up from start and wrapping past 255; for example, sequence(3, 254) is
// 254, 255, 0.
std::vector<uint8_t> sequence(size_t n, uint8_t start) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(start + i);
    return out;
}

struct ParseCase {
    const char* what;
    std::vector<uint8_t> image;
    int expected;
};

// The header is 26 bytes and each table row is 12, so a one-row table ends at 38. raw_entry(9, 38,
// 32) with no data after it runs past the end, and offset 20 falls inside the table. 0xFFFFFFF0 +
// 0x20 wraps to 0x10 in 32 bits. With a two-row table ending at 50, entry 9 at 50 to 82 overlaps
// entry 2 at 70 to 80.
TEST(AppleDoubleParse, RefusesDamagedImagesAndAcceptsGoodOnes) {
    const auto info = finder_info_bytes("TEXT", "ttxt");
    const auto header = AppleDoubleWriter().build();
    AppleDoubleWriter many;
    // 65 empty entries with ids 100 to 164.
    for (int i = 0; i < 65; ++i) many.entry(100 + i, {});
    const ParseCase cases[] = {
        {"finder info only", AppleDoubleWriter().finder_info(info).build(), kSidecarOk},
        {"fork and finder info",
         AppleDoubleWriter().finder_info(info).resource_fork(sequence(300, 1)).build(), kSidecarOk},
        {"unknown entries beside them", AppleDoubleWriter().entry(3, {1, 2}).finder_info(info).build(),
         kSidecarOk},
        {"entry 9 of 50 bytes", AppleDoubleWriter().finder_info(sequence(50, 0)).build(), kSidecarOk},
        {"no entries at all", AppleDoubleWriter().build(), kSidecarOk},
        {"bad magic", AppleDoubleWriter().magic(0x00051600u).finder_info(info).build(), kSidecarDamaged},
        {"AppleSingle magic", AppleDoubleWriter().magic(0x00051600u).build(), kSidecarDamaged},
        {"version 1", AppleDoubleWriter().version(0x00010000u).finder_info(info).build(), kSidecarDamaged},
        {"shorter than the header", std::vector<uint8_t>(header.begin(), header.begin() + 25),
         kSidecarDamaged},
        {"entry past the end", AppleDoubleWriter().raw_entry(9, 38, 32).build(), kSidecarDamaged},
        {"entry one byte past the end", AppleDoubleWriter().raw_entry(9, 38, 1).trailing(0).build(),
         kSidecarDamaged},
        {"entry inside the table", AppleDoubleWriter().raw_entry(9, 20, 32).trailing(64).build(),
         kSidecarDamaged},
        {"offset plus length wraps 32 bits",
         AppleDoubleWriter().raw_entry(2, 0xFFFFFFF0u, 0x20).trailing(64).build(), kSidecarDamaged},
        {"overlapping entries",
         AppleDoubleWriter().raw_entry(9, 50, 32).raw_entry(2, 70, 10).trailing(64).build(), kSidecarDamaged},
        {"the same entry twice", AppleDoubleWriter().finder_info(info).finder_info(info).build(),
         kSidecarDamaged},
        {"oversized resource fork", AppleDoubleWriter().raw_entry(2, 38, 16u * 1024u * 1024u + 1).build(),
         kSidecarDamaged},
        {"65 entries", many.build(), kSidecarDamaged},
    };
    TempFolder folder;
    for (const ParseCase& c : cases) {
        AppleDoubleView view{};
        EXPECT_EQ(apple_double_parse(c.image.data(), c.image.size(), &view), c.expected)
            << c.what << " (" << c.image.size() << " bytes)";
        // The sidecar reader sees only the header and entry 9, under the same bounds.
        folder.write_file("._file", c.image);
        // A scratch output whose contents the test does not check.
        uint8_t info[32];
        // Only damaged images are sent through the reader: a good image may have no entry 9, and
        // the reader reports that as NoEntry rather than Ok.
        if (c.expected == kSidecarDamaged) {
            EXPECT_EQ(sidecar_read_finder_info(folder.fd(), "file", info), kSidecarDamaged) << c.what;
        }
    }
}

// Bytes 24 and 25 hold the entry count, high byte first. Five rows need 26 + 5 * 12 = 86 bytes,
// more than the 74 bytes passed, so the table is refused.
TEST(AppleDoubleParse, EntryCountBeyondTheFileIsRefused) {
    auto image = AppleDoubleWriter().finder_info(finder_info_bytes("TEXT", "ttxt")).build();
    image[24] = 0x00;
    image[25] = 0x05;  // five rows claimed, one present: the table runs past the data
    AppleDoubleView view{};
    EXPECT_EQ(apple_double_parse(image.data(), 26 + 12 * 4, &view), kSidecarDamaged);
}

// Entry data follows the table in the order it was added: the table ends at 26 + 24 = 50, the
// 100-byte fork takes 50 to 150, and the Finder information starts at 150.
TEST(AppleDoubleParse, LocatesBothEntries) {
    auto fork = sequence(100, 7);
    auto image =
        AppleDoubleWriter().resource_fork(fork).finder_info(finder_info_bytes("APPL", "XMaz")).build();
    AppleDoubleView view{};
    ASSERT_EQ(apple_double_parse(image.data(), image.size(), &view), kSidecarOk);
    ASSERT_TRUE(view.resourceFork.present);
    ASSERT_TRUE(view.finderInfo.present);
    EXPECT_EQ(view.resourceFork.offset, 26u + 24u);
    EXPECT_EQ(view.resourceFork.length, 100u);
    EXPECT_EQ(view.finderInfo.offset, 26u + 24u + 100u);
    EXPECT_EQ(view.finderInfo.length, 32u);
}

class SidecarTest : public TempFolderTest {};

// The data file "song" has its sidecar "._song" beside it; both entries must come back byte for
// byte.
TEST_F(SidecarTest, ReadsFinderInfoAndForkFromTheSidecarBeside) {
    auto info = finder_info_bytes("MOD ", "Mzd ", 0x0100, 0x5A);
    auto fork = sequence(700, 3);
    folder_.write_text("song", "data");
    folder_.write_file("._song", AppleDoubleWriter().finder_info(info).resource_fork(fork).build());
    uint8_t read[32] = {};
    ASSERT_EQ(sidecar_read_finder_info(folder_.fd(), "song", read), kSidecarOk);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 32), info);
    std::vector<uint8_t> forkRead;
    ASSERT_EQ(sidecar_read_resource_fork(folder_.fd(), "song", &forkRead), kSidecarOk);
    EXPECT_EQ(forkRead, fork);
}

// Bytes read through the seam, for the test below.
size_t gBytesRead = 0;

// Only positive results are added, so an error (-1) or end of file (0) adds nothing; the result
// passes through unchanged.
ssize_t counted(ssize_t got) {
    if (got > 0) gBytesRead += static_cast<size_t>(got);
    return got;
}

// The Finder information takes the header, the entry table and its own 32
// bytes, not the resource fork that the sidecar also carries.
TEST_F(SidecarTest, FinderInfoReadsOnlyTheHeaderAndEntry9) {
    // The sidecar carries a 4 MiB fork (4 << 20 bytes); the reader must take 26 + 24 + 32 = 82
    // bytes, not the fork.
    const auto info = finder_info_bytes("MOD ", "Mzd ", 0x0100, 0x5A);
    folder_.write_file("._song",
                       AppleDoubleWriter().resource_fork(sequence(4u << 20, 3)).finder_info(info).build());
    FileSystemCalls counting = host_fs_posix();
    // The lambdas capture nothing, so they count through the global gBytesRead, which is reset
    // just before the call.
    counting.read = [](int fd, void* b, size_t n) { return counted(host_fs_posix().read(fd, b, n)); };
    counting.pread = [](int fd, void* b, size_t n, off_t at) {
        return counted(host_fs_posix().pread(fd, b, n, at));
    };
    gBytesRead = 0;
    host_fs_install(&counting);
    uint8_t read[32] = {};
    const int result = sidecar_read_finder_info(folder_.fd(), "song", read);
    // The seam is removed before any ASSERT, so a failing check that returns early cannot leave it
    // installed for later tests.
    host_fs_install(nullptr);
    ASSERT_EQ(result, kSidecarOk);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 32), info);
    EXPECT_EQ(gBytesRead, 26u + 2u * 12u + 32u);
}

// An entry 9 of 60 bytes is accepted, and only its first 32 bytes are copied out.
TEST_F(SidecarTest, LongerFinderInfoCountsOnlyItsFirst32Bytes) {
    auto longInfo = sequence(60, 0x40);
    folder_.write_file("._a", AppleDoubleWriter().finder_info(longInfo).build());
    uint8_t read[32] = {};
    ASSERT_EQ(sidecar_read_finder_info(folder_.fd(), "a", read), kSidecarOk);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 32),
              std::vector<uint8_t>(longInfo.begin(), longInfo.begin() + 32));
}

// No sidecar gives Missing. A 31-byte entry 9, or a sidecar holding only the other entry, gives
// NoEntry. An entry 9 running past the end gives Damaged.
TEST_F(SidecarTest, MissingOrShortEntriesAreReported) {
    uint8_t read[32] = {};
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "none", read), kSidecarMissing);
    folder_.write_file("._short", AppleDoubleWriter().finder_info(sequence(31, 1)).build());
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "short", read), kSidecarNoEntry);
    folder_.write_file("._forkonly", AppleDoubleWriter().resource_fork(sequence(10, 1)).build());
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "forkonly", read), kSidecarNoEntry);
    std::vector<uint8_t> fork;
    folder_.write_file("._infoonly", AppleDoubleWriter().finder_info(sequence(32, 1)).build());
    EXPECT_EQ(sidecar_read_resource_fork(folder_.fd(), "infoonly", &fork), kSidecarNoEntry);
    folder_.write_file("._bad", AppleDoubleWriter().raw_entry(9, 38, 32).build());
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "bad", read), kSidecarDamaged);
}

// The output starts zeroed, so any byte copied from the linked file would show.
TEST_F(SidecarTest, SidecarThroughALinkIsNeverRead) {
    folder_.write_file("real", AppleDoubleWriter().finder_info(sequence(32, 1)).build());
    folder_.make_symlink("real", "._linked");
    uint8_t read[32] = {};
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "linked", read), kSidecarFailed);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 32), std::vector<uint8_t>(32, 0)) << "nothing may be copied";
}

// Both cases must return Failed; a reader that blocked on the FIFO would hang the test instead.
TEST_F(SidecarTest, SidecarThatIsAFolderOrFifoIsRefusedWithoutHanging) {
    folder_.make_folder("._dir");
    folder_.make_fifo("._pipe");
    uint8_t read[32] = {};
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "dir", read), kSidecarFailed);
    // A FIFO without a writer would block a blocking open or read forever.
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "pipe", read), kSidecarFailed);
}

// ftruncate makes the file one byte over kAppleDoubleMaxBytes without writing data. Damaged with
// zero Read calls shows that the size is checked before any read.
TEST_F(SidecarTest, OversizedSidecarIsRefusedBeforeReading) {
    int fd = openat(folder_.fd(), "._huge", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kAppleDoubleMaxBytes + 1)), 0);
    close(fd);
    FaultInjection faults;
    uint8_t read[32] = {};
    EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "huge", read), kSidecarDamaged);
    EXPECT_EQ(faults.calls(FsOp::Read), 0);
}

// A fresh FaultInjection on each pass fails only the nth pread with EIO, so each of the three
// reads is shown to fail the call.
TEST_F(SidecarTest, ReadFailureIsAFailure) {
    folder_.write_file("._a", AppleDoubleWriter().finder_info(sequence(32, 1)).build());
    // The header, the entry table and the Finder information are three reads.
    for (int nth = 1; nth <= 3; ++nth) {
        FaultInjection faults;
        faults.fail(FsOp::Pread, nth, EIO);
        uint8_t read[32] = {};
        EXPECT_EQ(sidecar_read_finder_info(folder_.fd(), "a", read), kSidecarFailed) << "read " << nth;
    }
}

// Returns 1, 2, 3 and so on across calls through the counter passed as context.
uint32_t counting_names(void* context) {
    return ++*static_cast<uint32_t*>(context);
}

TEST_F(SidecarTest, WriterRoundTripsThroughTheReader) {
    auto info = finder_info_bytes("rsrc", "RSED");
    auto fork = sequence(5000, 9);
    uint32_t counter = 0;
    ASSERT_EQ(sidecar_write(folder_.fd(), "file", info.data(), fork.data(), fork.size(),
                            {counting_names, &counter}),
              kAtomicWritten);
    // Only the sidecar is left in the folder: sidecar_write creates no "file" and leaves no other
    // name behind.
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"._file"});
    uint8_t read[32] = {};
    std::vector<uint8_t> forkRead;
    ASSERT_EQ(sidecar_read_finder_info(folder_.fd(), "file", read), kSidecarOk);
    ASSERT_EQ(sidecar_read_resource_fork(folder_.fd(), "file", &forkRead), kSidecarOk);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 32), info);
    EXPECT_EQ(forkRead, fork);
}

// 253 x's become a 255-character name that fits the 256-byte buffer with its terminator, while 254
// would need 257 bytes. "._abc" needs 6 bytes, so a 5-byte buffer is refused.
TEST(SidecarName, FormsAndBoundsTheName) {
    char out[256];
    ASSERT_TRUE(sidecar_name("Levels", out, sizeof out));
    EXPECT_STREQ(out, "._Levels");
    EXPECT_FALSE(sidecar_name("", out, sizeof out));
    EXPECT_FALSE(sidecar_name("a/b", out, sizeof out));
    EXPECT_FALSE(sidecar_name(std::string(254, 'x').c_str(), out, sizeof out));
    EXPECT_TRUE(sidecar_name(std::string(253, 'x').c_str(), out, sizeof out));
    EXPECT_FALSE(sidecar_name("abc", out, 5));
}

}  // namespace
