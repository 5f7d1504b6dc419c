/*
 * Exercises the rewrite performed by UpdateResFile and by a dirty close, and also the create path,
 * under injected host failures. After a failure, the name must hold either the old file or a
 * complete new one, never a partial file or a leftover temporary. A failure before the replacement
 * leaves the session untouched, so the same change can still be saved. Other tests cover the cap
 * on temporary names, a file swapped in behind the session, first runs cut short after each step,
 * and what the missing-file form accepts.
 */
#include <unistd.h>

#include <functional>

#include "platform/host_files.h"
#include "tests/toolbox/files/preferences_file_test_fixture.h"

namespace {

// open_changed leaves seed 0x10 on disk and seed 0x60 pending in memory, so any completed write
// shows up as full_image(0x60).
class PreferencesRewriteTest : public PreferencesFileTest {
  protected:
    // An open, writable file holding record 0x10 whose record was changed to 0x60.
    void open_changed() {
        folder_.write_file("Mazzle Data", full_image(0x10));
        ASSERT_EQ(open(2), 0);
        ASSERT_EQ(classic_res_get(chain_.get(), zone_.get(), &s(), kPrefResourceType, 128, 0), 0);
        uint32_t handle = s().r[3];
        uint32_t address = guest_.read32(handle);
        for (uint32_t i = 0; i < kPrefRecordBytes; ++i)
            guest_.write8(address + i, static_cast<uint8_t>(0x60 + i * 3));
        ASSERT_EQ(changed(handle), 0);
    }
};

// One injected failure: the host operation, which of its calls fails (1 for the first), the errno
// to set and the value the call returns.
struct StepFailure {
    const char* what;
    FsOp op;
    int nth;
    int error;
    long result;
};

// A failure at each step of the rewrite: status 1, the old file whole, no
// temporary file behind, and the record exactly as it was.
TEST_F(PreferencesRewriteTest, FailureAtEachStepKeepsTheOldFile) {
    // A short write returns 0 with errno 0. The partial-write case fails the second write, after
    // the first has succeeded.
    const StepFailure cases[] = {
        {"temporary create", FsOp::Openat, 1, EIO, -1},
        {"write error", FsOp::Write, 1, ENOSPC, -1},
        {"short write", FsOp::Write, 1, 0, 0},
        {"write after a partial one", FsOp::Write, 2, EIO, -1},
        {"fsync", FsOp::Fsync, 1, EIO, -1},
        {"rename", FsOp::Renameat, 1, EIO, -1},
    };
    // One session serves every case; this works only because each failure leaves the dirty change
    // in place for the next case.
    open_changed();
    for (const StepFailure& c : cases) {
        const PreferencesFile before = file_;
        const ResourceFileEntry entryBefore = chain_->files[0];
        int descriptors = count_open_descriptors();
        {
            FaultInjection faults;
            // The 'write after a partial one' case needs the image to go out in more than one
            // write call.
            faults.limit_writes(1000);
            faults.fail(c.op, c.nth, c.error, c.result);
            EXPECT_EQ(update(), 1) << c.what;
            // The call count shows the sequence stopped at the failed call and went no further.
            EXPECT_EQ(faults.calls(c.op), c.nth) << c.what;
        }
        // The descriptor count, the folder listing and the session's fd are all unchanged.
        // Together they show the temporary was closed and removed, and the session still holds the
        // original file.
        EXPECT_EQ(count_open_descriptors(), descriptors) << c.what;
        EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x10)) << c.what;
        EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"}) << c.what;
        EXPECT_EQ(file_.fd, before.fd) << c.what;
        EXPECT_EQ(file_.image, before.image) << c.what;
        EXPECT_EQ(file_.dirty, 1u) << c.what;
        EXPECT_EQ(chain_->files[0].forkBytes, entryBefore.forkBytes) << c.what;
        EXPECT_TRUE(host_fd_matches_name(file_.fd, folder_.fd(), "Mazzle Data")) << c.what;
    }
    // After every failure the change is still pending, so a clean run writes it.
    ASSERT_EQ(update(), 0) << "the same change is written once the host recovers";
    EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x60));
}

TEST_F(PreferencesRewriteTest, FolderSyncFailureAfterRenameKeepsTheNewFile) {
    open_changed();
    {
        FaultInjection faults;
        faults.fail(FsOp::Fsync, 2, EIO);  // the file's fsync succeeds, the folder's fails
        // Once the rename has happened the new file is in place, so the session adopts it and
        // clears dirty even though update reports 1.
        EXPECT_EQ(update(), 1);
    }
    EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x60));
    EXPECT_EQ(file_.imageSize, 1878u);
    EXPECT_EQ(file_.dirty, 0u);
    EXPECT_EQ(chain_->files[0].forkBytes, file_.image);
    EXPECT_TRUE(host_fd_matches_name(file_.fd, folder_.fd(), "Mazzle Data"))
        << "the record follows the new file";
    EXPECT_EQ(std::vector<uint8_t>(file_.image, file_.image + 1878), full_image(0x60));
}

TEST_F(PreferencesRewriteTest, SixteenTakenTemporaryNamesFail) {
    open_changed();
    // Takes the 16 names the rewrite would try, starting at 0x1000. With all of them in use,
    // update gives up with 1 and adds no entry beyond these 16 and the file.
    for (uint32_t i = 0; i < 16; ++i) {
        char name[kTemporaryNameBytes];
        temporary_name_format(0x1000u + i, name);
        folder_.write_text(name, "taken");
    }
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x10));
    EXPECT_EQ(folder_.names().size(), 17u);
    EXPECT_EQ(file_.dirty, 1u);
}

TEST_F(PreferencesRewriteTest, FileReplacedBehindTheSessionIsNotOverwritten) {
    open_changed();
    folder_.write_file("intruder", full_image(0x33));
    // Renaming another file over the name makes the session's fd no longer match it. The rewrite
    // therefore refuses with 2 and keeps the intruder's bytes, and the dirty close refuses as well
    // and the file stays open.
    ASSERT_EQ(rename(folder_.at("intruder").c_str(), folder_.at("Mazzle Data").c_str()), 0);
    EXPECT_EQ(update(), 2);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x33));
    EXPECT_EQ(close_file(), 2) << "closing a dirty file writes first, and that is refused";
    EXPECT_EQ(file_.isOpen, 1u);
}

// The first run stopped after each of its steps, then started again: every
// restart reaches the full record, and no start-up is refused.
TEST_F(PreferencesRewriteTest, FirstRunInterruptedAfterEachStepRecovers) {
    // Each pass stops the first run after one step more than the last pass, ends the session, then
    // starts twice more.
    enum Step { kAfterMissing, kAfterCreate, kAfterOpen, kAfterAdd, kAfterUpdate };
    for (int stopAfter = kAfterMissing; stopAfter <= kAfterUpdate; ++stopAfter) {
        folder_.remove("Mazzle Data");
        // The game's first-run path: read-only open; when missing, create,
        // open for writing, name the record and save it.
        auto run = [&](int lastStep) -> bool {
            EXPECT_EQ(open(1), 0) << "stop " << stopAfter;
            // r3 of 2 from the read-only open means a saved record was found; any other answer is
            // treated as missing.
            if (s().r[3] == 2u) return true;  // a saved record exists
            EXPECT_EQ(resError_, -43) << "stop " << stopAfter;
            if (lastStep == kAfterMissing) return false;
            EXPECT_EQ(create(), 0);
            EXPECT_EQ(resError_, 0) << "stop " << stopAfter << ": create must not answer dupFNErr";
            if (lastStep == kAfterCreate) return false;
            EXPECT_EQ(open(2), 0);
            EXPECT_EQ(s().r[3], 2u);
            if (lastStep == kAfterOpen) return false;
            EXPECT_EQ(add(new_record(0x70)), 0);
            if (lastStep == kAfterAdd) return false;
            EXPECT_EQ(update(), 0);
            return false;
        };
        run(stopAfter);
        end_session();
        // The second start may find a record only if the first run got through UpdateResFile.
        // Otherwise whatever an earlier stop left must read as missing, so the full path runs
        // again.
        EXPECT_FALSE(run(kAfterUpdate) && stopAfter != kAfterUpdate) << "stop " << stopAfter;
        end_session();
        EXPECT_TRUE(run(kAfterUpdate)) << "stop " << stopAfter << ": the third start must find the record";
        end_session();
        EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x70)) << "stop " << stopAfter;
        EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"}) << "stop " << stopAfter;
    }
}

TEST_F(PreferencesRewriteTest, CreateFailuresLeaveNoFileOrAUsableOne) {
    // A failure at any step of create before the name exists leaves no entry in the folder, and
    // the file still reads as missing.
    const StepFailure cases[] = {
        {"temporary create", FsOp::Openat, 1, EIO, -1},
        {"write", FsOp::Write, 1, ENOSPC, -1},
        {"fsync", FsOp::Fsync, 1, EIO, -1},
        {"link", FsOp::Linkat, 1, EIO, -1},
    };
    for (const StepFailure& c : cases) {
        {
            FaultInjection faults;
            faults.fail(c.op, c.nth, c.error, c.result);
            EXPECT_EQ(create(), 1) << c.what;
        }
        EXPECT_TRUE(folder_.names().empty()) << c.what << ": a partial file carries a name";
        ASSERT_EQ(missing_open(), 0) << c.what;
        EXPECT_EQ(resError_, -43) << c.what;
    }
    {
        FaultInjection faults;
        faults.fail(FsOp::Fsync, 2, EIO);  // the folder's fsync after the link
        // After the link, a failure leaves a complete empty image under the name. It still reads
        // as missing, and a second create succeeds with resError_ 0 rather than refusing.
        EXPECT_EQ(create(), 1);
    }
    EXPECT_EQ(folder_.read_file("Mazzle Data"), empty_image());
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});
    ASSERT_EQ(missing_open(), 0) << "the complete empty image still counts as not yet made";
    EXPECT_EQ(resError_, -43);
    ASSERT_EQ(create(), 0);
    EXPECT_EQ(resError_, 0);
}

// The missing form succeeds with -43 both for no file and for the empty image. It refuses with 2 a
// full image, or an empty image with byte 20 changed in its reserved header.
TEST_F(PreferencesRewriteTest, MissingFormAnswersOnlyForAFileNotYetMade) {
    ASSERT_EQ(missing_open(), 0);
    EXPECT_EQ(resError_, -43);
    folder_.write_file("Mazzle Data", empty_image());
    ASSERT_EQ(missing_open(), 0);
    EXPECT_EQ(resError_, -43);
    folder_.write_file("Mazzle Data", full_image(1));
    EXPECT_EQ(missing_open(), 2);
    std::vector<uint8_t> damaged = empty_image();
    damaged[20] = 1;
    folder_.write_file("Mazzle Data", damaged);
    EXPECT_EQ(missing_open(), 2);
    // Create over a damaged file returns status 0 with resError_ -48 and keeps the damaged bytes.
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(resError_, -48) << "a damaged file is never replaced silently";
    EXPECT_EQ(folder_.read_file("Mazzle Data"), damaged);
    // The missing form refuses permission 2, and create refuses the type labelled 'text'; both
    // calls return 2.
    s().r[3] = kPrefsSpec, s().r[4] = 2;
    EXPECT_EQ(classic_preferences_missing_open(&s(), &folder_record_, &resError_), 2) << "permission 2";
    s().r[3] = kPrefsSpec, s().r[4] = 0x584D617Au, s().r[5] = 0x74657874u, s().r[6] = 0;
    EXPECT_EQ(classic_preferences_create(&s(), &folder_record_, &resError_), 2) << "type 'text'";
}

}  // namespace
