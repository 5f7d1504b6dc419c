/*
 * Drives the preferences file through whole sessions using the fixture's helpers: the missing-file
 * answer, creating the empty image, a writable open, naming the record with AddResource, the
 * rewrite on UpdateResFile and the close, then a read-only reopen. Calls return 0 when they run
 * and 2 when they refuse. A refusal leaves the file on disk as it was. Results are read from guest
 * register r3, from resError_ and from the fixture's file record. The naming tests reach the
 * fixture's protected helpers through a subclass that only forwards them.
 */
#include <unistd.h>

#include "platform/host_files.h"
#include "tests/toolbox/files/preferences_file_test_fixture.h"

namespace {

// The whole first run: missing file, creation, opening for writing, naming the
// record and the first write; then a later run reopening it.
TEST_F(PreferencesFileTest, FirstRunFromMissingFileToTheOneResourceImage) {
    // Whether or not the file exists, a missing file answers status 0 with r3 set to -1 as the
    // reference number and resError_ set to -43.
    ASSERT_EQ(missing_open(), 0);
    EXPECT_EQ(s().r[3], 0xFFFFFFFFu);
    EXPECT_EQ(resError_, -43);
    ASSERT_EQ(open(1), 0) << "the full form answers a missing file the same way";
    EXPECT_EQ(s().r[3], 0xFFFFFFFFu);
    EXPECT_EQ(resError_, -43);

    // Seeded with a nonzero value, so the check below proves that create writes resError_ rather
    // than leaving it alone.
    resError_ = 0x7777;
    ASSERT_EQ(create(), 0);
    EXPECT_EQ(resError_, 0);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), empty_image());
    // The created file must carry mode bits 0600. lstat is used so that a link under the name
    // would not be followed.
    struct stat status {};
    ASSERT_EQ(lstat(folder_.at("Mazzle Data").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});

    ASSERT_EQ(open(2), 0);
    EXPECT_EQ(s().r[3], 2u);
    // 286 bytes is the empty image, which holds no resource.
    EXPECT_EQ(file_.imageSize, 286u);
    uint32_t handle = new_record(0x40);
    ASSERT_EQ(add(handle), 0);
    EXPECT_EQ(file_.dirty, 1u);
    EXPECT_EQ(file_.prefHandle, handle);
    // AddResource puts the handle in the first loaded-resource slot under ID 128 and reference
    // number 2. It marks the file dirty but writes nothing yet.
    const LoadedResource& loaded = chain_->loaded[0];
    EXPECT_EQ(loaded.live, 1);
    EXPECT_EQ(loaded.type, kPrefResourceType);
    EXPECT_EQ(loaded.id, 128);
    EXPECT_EQ(loaded.refNum, 2);
    EXPECT_EQ(loaded.handle, handle);

    // UpdateResFile writes the 1878-byte one-resource image and points the chain's fork at the
    // session's new image. The fd check shows the session now holds the replacement file.
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x40));
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});
    EXPECT_EQ(file_.dirty, 0u);
    EXPECT_EQ(file_.imageSize, 1878u);
    EXPECT_EQ(chain_->files[0].forkBytes, file_.image);
    EXPECT_EQ(chain_->files[0].forkLength, 1878u);
    EXPECT_TRUE(host_fd_matches_name(file_.fd, folder_.fd(), "Mazzle Data"))
        << "the record holds the new file";

    // Closing drops the file from the chain and marks its loaded entries dead, so the reopen below
    // starts from the disk alone.
    ASSERT_EQ(close_file(), 0);
    EXPECT_EQ(file_.isOpen, 0u);
    EXPECT_EQ(chain_->fileCount, 0u);
    EXPECT_EQ(chain_->loaded[0].live, 0);

    ASSERT_EQ(open(1), 0) << "a later run reopens the written file";
    EXPECT_EQ(s().r[3], 2u);
    ASSERT_EQ(classic_res_get(chain_.get(), zone_.get(), &s(), kPrefResourceType, 128, 0), 0);
    uint32_t address = guest_.read32(s().r[3]);
    // Sampling every 97th byte checks the pattern 0x40 + 3*i across the whole record; byte 97, for
    // example, must be (0x40 + 291) & 0xFF = 0x63.
    for (uint32_t i = 0; i < kPrefRecordBytes; i += 97) {
        EXPECT_EQ(guest_.read8(address + i), static_cast<uint8_t>(0x40 + i * 3)) << "record byte " << i;
    }
    ASSERT_EQ(close_file(), 0);
    // With a saved record present, create still returns 0 but reports -48 and leaves the file's
    // bytes untouched.
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(resError_, -48) << "a saved file is never created over";
    EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x40));
}

TEST_F(PreferencesFileTest, ChangedResourceThenCloseWritesOnceThroughATemporaryName) {
    folder_.write_file("Mazzle Data", full_image(0x10));
    ASSERT_EQ(open(2), 0);
    ASSERT_EQ(classic_res_get(chain_.get(), zone_.get(), &s(), kPrefResourceType, 128, 0), 0);
    uint32_t handle = s().r[3];
    uint32_t address = guest_.read32(handle);
    // ChangedResource only marks the record in guest memory; the new bytes reach the disk when the
    // file closes.
    for (uint32_t i = 0; i < kPrefRecordBytes; ++i)
        guest_.write8(address + i, static_cast<uint8_t>(0x99 + i * 3));
    ASSERT_EQ(changed(handle), 0);
    // FaultInjection is used here only to count host calls. Exactly one renameat shows that the
    // close replaced the file through a temporary name in a single step.
    FaultInjection faults;
    ASSERT_EQ(close_file(), 0);
    EXPECT_EQ(faults.calls(FsOp::Renameat), 1);
    EXPECT_EQ(folder_.read_file("Mazzle Data"), full_image(0x99));
    EXPECT_EQ(folder_.names(), std::vector<std::string>{"Mazzle Data"});
    EXPECT_EQ(chain_->fileCount, 0u);
}

TEST_F(PreferencesFileTest, CleanCloseWritesNothing) {
    folder_.write_file("Mazzle Data", full_image(0x10));
    ASSERT_EQ(open(2), 0);
    // With no change pending, UpdateResFile refuses with 2, and the close afterwards performs no
    // write and no rename.
    EXPECT_EQ(update(), 2) << "nothing changed";
    FaultInjection faults;
    ASSERT_EQ(close_file(), 0);
    EXPECT_EQ(faults.calls(FsOp::Renameat), 0);
    EXPECT_EQ(faults.calls(FsOp::Write), 0);
    EXPECT_EQ(resError_, 0);
}

// Forwards the fixture's protected helpers under public names and adds no state of its own.
class PreferencesNamingTest : public PreferencesFileTest {
  public:
    int call_add(uint32_t handle) { return add(handle); }
    int call_changed(uint32_t handle) { return changed(handle); }
    int call_update() { return update(); }
    uint32_t call_new_record(uint8_t seed, uint32_t size) { return new_record(seed, size); }
    int call_open(uint32_t permission) { return open(permission); }
    std::vector<uint8_t> image(uint8_t seed) { return full_image(seed); }
    TempFolder& folder() { return folder_; }
    ClassicResources& chain() { return *chain_; }
    GuestState& state() { return s(); }
    ClassicHeap& zone() { return *zone_; }
};

TEST_F(PreferencesNamingTest, AddResourceRefusals) {
    folder().write_file("Mazzle Data", empty_image());
    ASSERT_EQ(call_open(2), 0);
    // A handle one byte short of the record is refused, and so is an address that is not a handle
    // at all.
    EXPECT_EQ(call_add(call_new_record(1, 1567)), 2) << "1,567-byte handle";
    EXPECT_EQ(call_add(0x10000004u), 2) << "not a handle";
    uint32_t handle = call_new_record(1, kPrefRecordBytes);
    ASSERT_EQ(call_add(handle), 0);
    // Only one record can be named per file. A second AddResource, or a ChangedResource on any
    // handle other than the named one, is refused.
    EXPECT_EQ(call_add(call_new_record(2, kPrefRecordBytes)), 2) << "second AddResource";
    EXPECT_EQ(call_changed(call_new_record(3, kPrefRecordBytes)), 2) << "ChangedResource of another handle";
}

TEST_F(PreferencesNamingTest, AddResourceRefusesAHandleAlreadyLoaded) {
    folder().write_file("Mazzle Data", empty_image());
    ASSERT_EQ(call_open(2), 0);
    uint32_t handle = call_new_record(1, kPrefRecordBytes);
    // Slot 7 already holds this handle under another type, so AddResource refuses to register it a
    // second time.
    chain().loaded[7] = {0x53545223u, handle, 5, 1, 1};
    EXPECT_EQ(call_add(handle), 2);
    // With every slot taken there is no room for a new entry. The table is emptied again before
    // the test ends.
    for (LoadedResource& r : chain().loaded) r = {0x53545223u, 0x10000000u, 5, 1, 1};
    EXPECT_EQ(call_add(call_new_record(2, kPrefRecordBytes)), 2) << "loaded table full";
    for (LoadedResource& r : chain().loaded) r = {};
}

TEST_F(PreferencesNamingTest, ReadOnlyFileRefusesEveryChange) {
    folder().write_file("Mazzle Data", image(0x20));
    // Opened with permission 1, the file refuses ChangedResource, AddResource and UpdateResFile,
    // and its bytes stay as they were written.
    ASSERT_EQ(call_open(1), 0);
    ASSERT_EQ(classic_res_get(&chain(), &zone(), &state(), kPrefResourceType, 128, 0), 0);
    uint32_t handle = state().r[3];
    EXPECT_EQ(call_changed(handle), 2);
    EXPECT_EQ(call_add(call_new_record(1, kPrefRecordBytes)), 2);
    EXPECT_EQ(call_update(), 2);
    EXPECT_EQ(folder().read_file("Mazzle Data"), image(0x20));
}

TEST_F(PreferencesNamingTest, AddResourceNeedsTheFileToBeCurrent) {
    folder().write_file("Mazzle Data", empty_image());
    ASSERT_EQ(call_open(2), 0);
    static const std::vector<uint8_t> other = empty_image();
    // Opening a second image as reference number 3 makes it the current file, so AddResource aimed
    // at the preferences is refused. The vector is static so its bytes stay alive while the chain
    // refers to them.
    ASSERT_EQ(classic_res_open(&chain(), other.data(), other.size(), 3), 0);
    EXPECT_EQ(call_add(call_new_record(1, kPrefRecordBytes)), 2);
    classic_res_remove_file(&chain(), 3);
}

}  // namespace
