/*
 * Exercises the host file helpers against a scratch folder. The open helpers must accept only a
 * regular file or only a real folder, and refuse links, FIFOs and missing names with distinct
 * result codes. A look-up record taken earlier lets an open refuse an object that has been
 * replaced under the same name. A status failure after opening must give back the descriptor just
 * opened. The read and write loops must retry an interrupted call and report short or stalled
 * transfers. FaultInjection objects drive the failure paths by making a chosen call fail with a
 * chosen error.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/kit/temp_folder.h"
#include "tests/platform/fault_injection.h"

namespace {

// Fixture providing folder_, the scratch folder whose descriptor fd() is the base for every *_at
// call in this file.
class HostFilesTest : public TempFolderTest {};

// One row of the open table: the name inside the folder, the access mode passed to the file open,
// whether to open it as a folder, and the result code expected.
struct OpenCase {
    const char* name;
    int accessMode;
    bool directory;
    int expected;
};

// Symlinks are refused even when they point at the right kind, so a link to a file fails as a file
// and a link to a folder fails as a folder. A FIFO is refused for both reading and writing, and a
// missing name gets its own code rather than the wrong-kind one.
TEST_F(HostFilesTest, OpensOnlyTheKindAsked) {
    folder_.write_text("file", "abc");
    folder_.make_folder("dir");
    folder_.make_symlink("file", "link-to-file");
    folder_.make_symlink("dir", "link-to-dir");
    folder_.make_fifo("fifo");
    const OpenCase cases[] = {
        {"file", O_RDONLY, false, kHostOpened},     {"file", O_RDWR, false, kHostOpened},
        {"dir", O_RDONLY, false, kHostWrongKind},   {"link-to-file", O_RDONLY, false, kHostWrongKind},
        {"fifo", O_RDONLY, false, kHostWrongKind},  {"fifo", O_WRONLY, false, kHostWrongKind},
        {"missing", O_RDONLY, false, kHostMissing}, {"dir", O_RDONLY, true, kHostOpened},
        {"file", O_RDONLY, true, kHostWrongKind},   {"link-to-dir", O_RDONLY, true, kHostWrongKind},
        {"missing", O_RDONLY, true, kHostMissing},
    };
    // The access mode only matters for file rows; the nullptr in the expected-status slot skips
    // the identity check that ObjectReplacedSinceTheFirstLookIsRefused exercises.
    for (const OpenCase& c : cases) {
        int fd = -1;
        struct stat status {};
        int result = c.directory
                         ? host_open_directory_at(folder_.fd(), c.name, nullptr, &fd, &status)
                         : host_open_file_at(folder_.fd(), c.name, c.accessMode, nullptr, &fd, &status);
        EXPECT_EQ(result, c.expected) << c.name << (c.directory ? " as folder" : " as file");
        if (result == kHostOpened) {
            EXPECT_GE(fd, 0);
            // Every descriptor handed out must carry FD_CLOEXEC so that a program started later by
            // exec does not inherit it.
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.name << " is not close-on-exec";
            host_close(fd);
        } else {
            // On any refusal the out descriptor must stay at -1, never a closed or stale number.
            EXPECT_EQ(fd, -1) << c.name;
        }
    }
}

// Opening and reading a FIFO in a child with an alarm: a blocking open would
// hang until the alarm kills the child.
TEST_F(HostFilesTest, FifoInAFilesPlaceDoesNotHang) {
    // A plain open of a FIFO for reading blocks until some writer opens it, so the helper must
    // refuse the FIFO without waiting for one.
    folder_.make_fifo("Level 1");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        int fd = -1;
        int result = host_open_file_at(folder_.fd(), "Level 1", O_RDONLY, nullptr, &fd, nullptr);
        // _exit leaves the forked copy without running the test framework's exit handlers; status
        // 0 means the FIFO was refused and fd was left untouched.
        _exit(result == kHostWrongKind && fd == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the open hung (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// host_lookup_at records the status of the name as listed. Passing that record to
// host_open_file_at makes it refuse, with the wrong-kind code, an object that is no longer the
// same one, here a file renamed over the name.
TEST_F(HostFilesTest, ObjectReplacedSinceTheFirstLookIsRefused) {
    folder_.write_text("Level 1", "first");
    struct stat listed {};
    ASSERT_EQ(host_lookup_at(folder_.fd(), "Level 1", &listed), kHostOpened);
    folder_.write_text("other", "second");
    ASSERT_EQ(renameat(folder_.fd(), "other", folder_.fd(), "Level 1"), 0);
    int fd = -1;
    EXPECT_EQ(host_open_file_at(folder_.fd(), "Level 1", O_RDONLY, &listed, &fd, nullptr), kHostWrongKind);
    EXPECT_EQ(fd, -1);
    // The same object is accepted.
    ASSERT_EQ(host_lookup_at(folder_.fd(), "Level 1", &listed), kHostOpened);
    ASSERT_EQ(host_open_file_at(folder_.fd(), "Level 1", O_RDONLY, &listed, &fd, nullptr), kHostOpened);
    // host_fd_matches_name compares the open descriptor with whatever the name refers to now, so
    // it turns false once another file is renamed over the name, while fd stays open on the old
    // file.
    EXPECT_TRUE(host_fd_matches_name(fd, folder_.fd(), "Level 1"));
    folder_.write_text("other", "third");
    ASSERT_EQ(renameat(folder_.fd(), "other", folder_.fd(), "Level 1"), 0);
    EXPECT_FALSE(host_fd_matches_name(fd, folder_.fd(), "Level 1"));
    host_close(fd);
}

// After an injected EIO from fstat, the helper must close the descriptor it had just opened
// (exactly one close), report kHostFailed and leave fd at -1.
TEST_F(HostFilesTest, StatusFailureAfterOpenClosesTheDescriptor) {
    folder_.write_text("file", "abc");
    FaultInjection faults;
    faults.fail(FsOp::Fstat, 1, EIO);
    int fd = -1;
    EXPECT_EQ(host_open_file_at(folder_.fd(), "file", O_RDONLY, nullptr, &fd, nullptr), kHostFailed);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(faults.calls(FsOp::Close), 1);
}

// A dangling symlink is still found, because the lookup reports the link itself (S_ISLNK) rather
// than following it. Only a truly absent name gives kHostMissing, and an injected fstatat error
// gives kHostFailed.
TEST_F(HostFilesTest, LookupReportsMissingAndFailures) {
    struct stat status {};
    EXPECT_EQ(host_lookup_at(folder_.fd(), "missing", &status), kHostMissing);
    folder_.make_symlink("missing", "dangling");
    ASSERT_EQ(host_lookup_at(folder_.fd(), "dangling", &status), kHostOpened);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    FaultInjection faults;
    faults.fail(FsOp::Fstatat, 1, EIO);
    EXPECT_EQ(host_lookup_at(folder_.fd(), "dangling", &status), kHostFailed);
}

TEST_F(HostFilesTest, ReadsAndWritesRetryAndDetectShortness) {
    folder_.write_text("file", "0123456789");
    int fd = -1;
    ASSERT_EQ(host_open_file_at(folder_.fd(), "file", O_RDWR, nullptr, &fd, nullptr), kHostOpened);
    uint8_t buffer[16] = {};
    {
        FaultInjection faults;
        // An EINTR on the first read is retried, so two read calls deliver the four bytes "0123".
        faults.fail(FsOp::Read, 1, EINTR);
        EXPECT_TRUE(host_read_exact(fd, buffer, 4));
        EXPECT_EQ(faults.calls(FsOp::Read), 2);
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");
    // Ten bytes minus the four already read leaves six, so asking for exactly seven must report
    // failure rather than a partial read.
    EXPECT_FALSE(host_read_exact(fd, buffer, 7)) << "only six bytes are left";
    // pread_upto reads at an absolute offset: from offset 8 of a 10-byte file it returns 2, at
    // offset 10 it returns 0 for end of file, and it returns -1 only on an error.
    EXPECT_EQ(host_pread_upto(fd, buffer, 16, 8), 2);
    EXPECT_EQ(host_pread_upto(fd, buffer, 16, 10), 0);
    {
        FaultInjection faults;
        // With each write capped at three bytes, eight bytes take writes of 3, 3 and 2, so
        // host_write_all keeps looping until everything is written.
        faults.limit_writes(3);
        const uint8_t data[] = "abcdefgh";
        EXPECT_TRUE(host_write_all(fd, data, 8));
        EXPECT_EQ(faults.calls(FsOp::Write), 3);
        // A write that returns 0 without an error would be retried endlessly, so host_write_all
        // must treat it as a failure.
        faults.fail(FsOp::Write, 1, 0, 0);
        EXPECT_FALSE(host_write_all(fd, data, 8)) << "a write that makes no progress fails";
        faults.fail(FsOp::Pread, 1, EIO);
        EXPECT_EQ(host_pread_upto(fd, buffer, 4, 0), -1);
    }
    host_close(fd);
    // host_is_directory takes a descriptor and answers false for -1 instead of failing in some
    // other way.
    EXPECT_TRUE(host_is_directory(folder_.fd()));
    EXPECT_FALSE(host_is_directory(-1));
}

}  // namespace
