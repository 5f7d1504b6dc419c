/*
 * Tests atomic_replace_at and atomic_create_at against a real temporary folder. Temporary names
 * come from a fixed Sequence instead of random values, so tests can plant files under the names it
 * will produce. Judging by the fault counts the cases rely on, replacement opens a hidden
 * temporary, writes the bytes, syncs it, renames it over the target and then syncs the folder,
 * while creation links the temporary into place. FaultInjection swaps the host file-system seam
 * for its lifetime and fails one chosen call, so each path can be checked for what it leaves
 * behind.
 */
#include "platform/atomic_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/kit/temp_folder.h"
#include "tests/platform/fault_injection.h"

namespace {

// A name source that repeats a fixed list of values; used counts every draw, so tests can assert
// how many names were tried.
struct Sequence {
    std::vector<uint32_t> values;
    size_t used = 0;
};

// Wraps with modulo: with three values the fourth draw (used 3) returns values[0] again, and a
// one-value list returns the same value forever.
uint32_t next_in_sequence(void* context) {
    auto* s = static_cast<Sequence*>(context);
    return s->values[s->used++ % s->values.size()];
}

const std::vector<uint8_t> kOld(300, 0x11);
// 1878 bytes of i*7 cut to a byte, so byte 37 is 259 mod 256 = 3; its length differs from kOld's
// 300, so a partial or stale result shows.
const std::vector<uint8_t> kNew = [] {
    std::vector<uint8_t> v(1878);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 7);
    return v;
}();

class AtomicReplaceTest : public TempFolderTest {
  protected:
    // The first value formats to .mazzle-0000abcd.tmp, the name the collision and link tests plant
    // beforehand.
    Sequence names_{{0x0000ABCDu, 0xDEADBEEFu, 0x12345678u}};
    // Every call binds the same names_, so draws add up across calls within one test.
    TemporaryNameSource source() { return {next_in_sequence, &names_}; }
};

TEST_F(AtomicReplaceTest, ReplacesAndHandsBackTheNewDescriptor) {
    folder_.write_file("Mazzle Data", kOld);
    int kept = -1;
    ASSERT_EQ(atomic_replace_at(folder_.fd(), "Mazzle Data", kNew.data(), kNew.size(), 0600, source(), &kept),
              kAtomicWritten);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), kNew);
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});
    struct stat named {};
    struct stat open {};
    // lstat looks at the name itself, so the inode compared is the entry's own and not a link
    // target's.
    ASSERT_EQ(lstat(folder_.at("Mazzle Data").c_str(), &named), 0);
    ASSERT_EQ(fstat(kept, &open), 0);
    EXPECT_EQ(named.st_ino, open.st_ino) << "the kept descriptor is the file that now holds the name";
    EXPECT_EQ(named.st_mode & 0777, 0600u);
    close(kept);
}

TEST_F(AtomicReplaceTest, TemporaryNameFormat) {
    char name[kTemporaryNameBytes];
    // Both cases show eight lowercase hex digits, zero-padded.
    temporary_name_format(0x0000ABCDu, name);
    EXPECT_STREQ(name, ".mazzle-0000abcd.tmp");
    temporary_name_format(0xFFFFFFFFu, name);
    EXPECT_STREQ(name, ".mazzle-ffffffff.tmp");
}

// One injected failure: the nth call of op fails with errno error and returns result; expected is
// the code the function must return.
struct StepFailure {
    const char* what;
    FsOp op;
    int nth;
    int error;
    long result;
    int expected;
};

// A failure at each step of the rewrite leaves the old file whole and no
// temporary file behind.
TEST_F(AtomicReplaceTest, FailureAtEachStepLeavesTheOldFileWhole) {
    // With writes capped at 1000 bytes the 1878-byte payload needs two writes, so failing write 2
    // strikes after 1000 bytes are already in the temporary; a write returning 0 with errno 0 must
    // fail rather than loop.
    const StepFailure cases[] = {
        {"temporary create", FsOp::Openat, 1, EIO, -1, kAtomicFailed},
        {"write error", FsOp::Write, 1, ENOSPC, -1, kAtomicFailed},
        {"write making no progress", FsOp::Write, 1, 0, 0, kAtomicFailed},
        {"short write then error", FsOp::Write, 2, ENOSPC, -1, kAtomicFailed},
        {"file fsync", FsOp::Fsync, 1, EIO, -1, kAtomicFailed},
        {"rename", FsOp::Renameat, 1, EXDEV, -1, kAtomicFailed},
    };
    for (const StepFailure& c : cases) {
        folder_.write_file("Mazzle Data", kOld);
        int kept = -1;
        // Counted before the call, so a descriptor leaked on any failure path shows as a
        // difference afterwards.
        int before = count_open_descriptors();
        {
            // Scoped so the real calls are back before the folder is inspected.
            FaultInjection faults;
            faults.limit_writes(1000);  // so the second write exists
            faults.fail(c.op, c.nth, c.error, c.result);
            EXPECT_EQ(atomic_replace_at(folder_.fd(), "Mazzle Data", kNew.data(), kNew.size(), 0600, source(),
                                        &kept),
                      c.expected)
                << c.what;
            // Proves the fault actually fired, so a case cannot pass because the step was never
            // reached.
            EXPECT_EQ(faults.calls(c.op), c.nth) << c.what << ": the step was not reached";
        }
        // On failure no descriptor may be handed back.
        EXPECT_EQ(kept, -1) << c.what;
        EXPECT_EQ(count_open_descriptors(), before) << c.what;
        EXPECT_EQ(folder_.read_file("Mazzle Data"), kOld) << c.what;
        EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"}) << c.what;
    }
}

// The rename has already happened when the folder sync fails, so the new content is in place and
// the descriptor is handed back; only the return code tells the caller the new name may not yet be
// durable.
TEST_F(AtomicReplaceTest, FolderSyncFailureAfterRenameStillHandsBackTheNewFile) {
    folder_.write_file("Mazzle Data", kOld);
    FaultInjection faults;
    faults.fail(FsOp::Fsync, 2, EIO);  // the first is the file's, the second the folder's
    int kept = -1;
    EXPECT_EQ(atomic_replace_at(folder_.fd(), "Mazzle Data", kNew.data(), kNew.size(), 0600, source(), &kept),
              kAtomicFolderSyncFailed);
    EXPECT_GE(kept, 0);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), kNew);
    // The caller owns the kept descriptor and must close it.
    if (kept >= 0) close(kept);
}

TEST_F(AtomicReplaceTest, ExistingTemporaryNamesAreSkipped) {
    folder_.write_file("Mazzle Data", kOld);
    folder_.write_text(".mazzle-0000abcd.tmp", "someone else's");
    ASSERT_EQ(
        atomic_replace_at(folder_.fd(), "Mazzle Data", kNew.data(), kNew.size(), 0600, source(), nullptr),
        kAtomicWritten);
    // Two draws: 0000abcd was taken and skipped, and deadbeef was used; the planted file keeps its
    // content.
    EXPECT_EQ(names_.used, 2u);
    EXPECT_EQ(folder_.read_file(".mazzle-0000abcd.tmp"),
              std::vector<uint8_t>({'s', 'o', 'm', 'e', 'o', 'n', 'e', ' ', 'e', 'l', 's', 'e', '\'', 's'}));
    EXPECT_EQ(folder_.read_file("Mazzle Data"), kNew);
}

TEST_F(AtomicReplaceTest, SixteenTakenNamesGiveUp) {
    folder_.write_file("Mazzle Data", kOld);
    Sequence one{{0x77777777u}};
    folder_.write_text(".mazzle-77777777.tmp", "x");
    EXPECT_EQ(atomic_replace_at(folder_.fd(), "Mazzle Data", kNew.data(), kNew.size(), 0600,
                                {next_in_sequence, &one}, nullptr),
              kAtomicNoTemporaryName);
    // Every draw collides, and the count shows exactly sixteen names are tried before giving up
    // without touching the target.
    EXPECT_EQ(one.used, 16u);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), kOld);
}

TEST_F(AtomicReplaceTest, ALinkAtTheTemporaryNameIsNotFollowed) {
    folder_.write_file("Mazzle Data", kOld);
    folder_.make_folder("elsewhere");
    // The link points at a file that does not exist yet; opening the temporary through it would
    // create elsewhere/victim.
    folder_.make_symlink("elsewhere/victim", ".mazzle-0000abcd.tmp");
    ASSERT_EQ(
        atomic_replace_at(folder_.fd(), "Mazzle Data", kNew.data(), kNew.size(), 0600, source(), nullptr),
        kAtomicWritten);
    EXPECT_FALSE(folder_.exists("elsewhere/victim"));
}

TEST_F(AtomicReplaceTest, CreateLinksACompleteFileIntoPlace) {
    // Only a 286-byte prefix of kNew is written, so the check compares just that prefix.
    ASSERT_EQ(atomic_create_at(folder_.fd(), "Mazzle Data", kNew.data(), 286, 0600, source()),
              kAtomicWritten);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), std::vector<uint8_t>(kNew.begin(), kNew.begin() + 286));
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});
}

TEST_F(AtomicReplaceTest, CreateNeverReplaces) {
    folder_.write_file("Mazzle Data", kOld);
    EXPECT_EQ(atomic_create_at(folder_.fd(), "Mazzle Data", kNew.data(), 286, 0600, source()),
              kAtomicTargetExists);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), kOld);
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});
    folder_.remove("Mazzle Data");
    // A dangling link under the target name also counts as existing.
    folder_.make_symlink("nowhere", "Mazzle Data");
    EXPECT_EQ(atomic_create_at(folder_.fd(), "Mazzle Data", kNew.data(), 286, 0600, source()),
              kAtomicTargetExists);
}

// The folder starts empty, and every failure must remove the temporary, so nothing may remain
// afterwards.
TEST_F(AtomicReplaceTest, CreateFailuresLeaveNothingBehind) {
    const StepFailure cases[] = {
        {"temporary create", FsOp::Openat, 1, EIO, -1, kAtomicFailed},
        {"write", FsOp::Write, 1, ENOSPC, -1, kAtomicFailed},
        {"file fsync", FsOp::Fsync, 1, EIO, -1, kAtomicFailed},
        {"link", FsOp::Linkat, 1, EIO, -1, kAtomicFailed},
    };
    for (const StepFailure& c : cases) {
        {
            FaultInjection faults;
            faults.fail(c.op, c.nth, c.error, c.result);
            EXPECT_EQ(atomic_create_at(folder_.fd(), "Mazzle Data", kNew.data(), 286, 0600, source()),
                      c.expected)
                << c.what;
        }
        EXPECT_TRUE(folder_.names().empty()) << c.what << ": left " << folder_.names().size() << " names";
    }
}

TEST_F(AtomicReplaceTest, CreateFolderSyncFailureKeepsTheCompleteFile) {
    FaultInjection faults;
    // The second fsync is the folder's, after the link; the complete file stays and the temporary
    // is gone.
    faults.fail(FsOp::Fsync, 2, EIO);
    EXPECT_EQ(atomic_create_at(folder_.fd(), "Mazzle Data", kNew.data(), 286, 0600, source()),
              kAtomicFolderSyncFailed);
    EXPECT_EQ(folder_.read_file("Mazzle Data").size(), 286u);
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});
}

}  // namespace
