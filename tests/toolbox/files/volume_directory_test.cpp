/*
 * Tests the directory state that follows the current directory of the game's volume:
 * initialisation, HGetVol, HSetVol into and out of the Levels folder, and close. Each test starts
 * from a state built over the temporary folder, with current directory 3 and no Levels descriptor
 * open. Calls read their arguments from guest registers r3 to r5 and return kFileServiced,
 * kFileUnsupported or kFileGuestFault. A serviced call leaves its guest result in r3, either 0 or
 * 0xFFFFFFD5 (-43). Refused calls are checked to leave guest memory and the state as they were.
 */
#include "toolbox/files/volume_directory.h"

#include "tests/kit/catalog_test_folder.h"
#include "toolbox/files/volume_make_fss.h"

namespace {

class VolumeTest : public TempFolderTest {
  protected:
    VolumeTest() : guest_(kGuestBase, kSmallGuestSize) {}
    void SetUp() override {
        TempFolderTest::SetUp();
        node_ = {folder_.fd(), kWorkingDirRefNum, kVolumeRefNum,
                 kRootDirID,   kGameFolderDirID,  kGameFolderName};
        // Levels gets directory ID kLevelsDirID here, and entering :Levels: later sets
        // currentDirID to it; these tests expect 4.
        ASSERT_EQ(classic_directory_init(&directory_, &node_, kLevelsDirID), kFileServiced);
    }
    void TearDown() override {
        // Close also runs after a test has closed the state itself;
        // CloseReleasesTheLevelsDescriptor shows that a second close is accepted.
        classic_directory_close(&directory_);
        TempFolderTest::TearDown();
    }
    // A null name puts 0 in r3, meaning no name. Otherwise the Pascal string goes to kGuestBase +
    // 0x100 and that address is passed.
    int hsetvol(const char* name, uint32_t vRef, uint32_t dirID) {
        uint32_t nameAt = 0;
        if (name != nullptr) {
            nameAt = kGuestBase + 0x100;
            put_pascal(guest_, nameAt, name);
        }
        guest_.state().r[3] = nameAt;
        guest_.state().r[4] = vRef;
        guest_.state().r[5] = dirID;
        return classic_directory_hsetvol(&directory_, &guest_.state());
    }

    GuestMemoryFixture guest_;
    VolumeNode node_{};
    DirectoryState directory_{};
};

TEST_F(VolumeTest, InitRefusesBadArgumentsAndASecondCall) {
    DirectoryState other{};
    VolumeNode bad = node_;
    // directory_ was already initialised in SetUp, so this is the second call.
    EXPECT_EQ(classic_directory_init(&directory_, &node_, kLevelsDirID), kFileUnsupported) << "second call";
    EXPECT_EQ(classic_directory_init(&other, &node_, kGameFolderDirID), kFileUnsupported)
        << "Levels = folder";
    EXPECT_EQ(classic_directory_init(&other, &node_, 0), kFileUnsupported);
    EXPECT_EQ(classic_directory_init(&other, nullptr, 4), kFileUnsupported);
    bad.dirFd = -1;
    EXPECT_EQ(classic_directory_init(&other, &bad, 4), kFileUnsupported);
    bad = node_;
    bad.wdRefNum = 0;
    EXPECT_EQ(classic_directory_init(&other, &bad, 4), kFileUnsupported);
    // The refusals touched neither state: other has no volume, and directory_ still has no Levels
    // descriptor and is at directory 3.
    EXPECT_EQ(other.volume, nullptr);
    EXPECT_EQ(directory_.levelsFd, -1);
    EXPECT_EQ(directory_.currentDirID, 3);
}

TEST_F(VolumeTest, HGetVolWritesNameNumbersAndCurrentDirectory) {
    GuestState& s = guest_.state();
    s.r[3] = kGuestBase + 0x200;
    s.r[4] = kGuestBase + 0x302;
    s.r[5] = kGuestBase + 0x306;  // two-byte alignment is enough
    ASSERT_EQ(classic_directory_hgetvol(&directory_, &s, kVolumeName), kFileServiced);
    EXPECT_EQ(get_pascal(guest_, kGuestBase + 0x200), "OldenVolume");
    // This is -42 as 16 bits.
    EXPECT_EQ(guest_.read16(kGuestBase + 0x302), 0xFFD6u);
    EXPECT_EQ(guest_.read16(kGuestBase + 0x306), 0u);
    // The 32-bit directory ID at 0x306 reads as a high half of 0 and a low half of 3.
    EXPECT_EQ(guest_.read16(kGuestBase + 0x308), 3u);
    EXPECT_EQ(s.r[3], 0u);
}

TEST_F(VolumeTest, HGetVolWithoutNameWritesOnlyTheNumbers) {
    GuestState& s = guest_.state();
    std::vector<uint8_t> before = guest_.memory();
    s.r[3] = 0;
    s.r[4] = kGuestBase + 0x10;
    s.r[5] = kGuestBase + 0x20;
    ASSERT_EQ(classic_directory_hgetvol(&directory_, &s, kVolumeName), kFileServiced);
    std::vector<uint8_t> after = guest_.memory();
    for (size_t i = 0; i < after.size(); ++i) {
        // Only the 2-byte volume number at 0x10 and the 4-byte directory ID at 0x20 may change;
        // the indexes are offsets from kGuestBase.
        bool written = (i >= 0x10 && i < 0x12) || (i >= 0x20 && i < 0x24);
        if (!written) {
            ASSERT_EQ(after[i], before[i]) << "byte at offset 0x" << std::hex << i;
        }
    }
    EXPECT_EQ(guest_.read32(kGuestBase + 0x20), 3u);
}

struct HGetVolFault {
    const char* what;
    uint32_t r3, r4, r5;
    const char* volumeName;
    int expected;
};

TEST_F(VolumeTest, HGetVolRefusals) {
    const HGetVolFault cases[] = {
        {"odd vRefNum pointer", 0, kGuestBase + 0x11, kGuestBase + 0x20, kVolumeName, kFileGuestFault},
        {"odd dirID pointer", 0, kGuestBase + 0x10, kGuestBase + 0x21, kVolumeName, kFileGuestFault},
        {"dirID past the end", 0, kGuestBase + 0x10, kGuestEnd - 2, kVolumeName, kFileGuestFault},
        {"name past the end", kGuestEnd - 5, kGuestBase + 0x10, kGuestBase + 0x20, kVolumeName,
         kFileGuestFault},
        {"name with a colon", 0, kGuestBase + 0x10, kGuestBase + 0x20, "Olden:", kFileUnsupported},
        {"empty name", 0, kGuestBase + 0x10, kGuestBase + 0x20, "", kFileUnsupported},
        {"28-byte name", 0, kGuestBase + 0x10, kGuestBase + 0x20, "abcdefghijklmnopqrstuvwxyz12",
         kFileUnsupported},
    };
    for (const HGetVolFault& c : cases) {
        GuestState& s = guest_.state();
        s.r[3] = c.r3, s.r[4] = c.r4, s.r[5] = c.r5;
        EXPECT_EQ(classic_directory_hgetvol(&directory_, &s, c.volumeName), c.expected) << c.what;
        // The volume slot at kGuestBase + 0x10 must still read 0 after every case, so no case may
        // write before it refuses.
        EXPECT_EQ(guest_.read32(kGuestBase + 0x10), 0u) << c.what << ": wrote before refusing";
    }
    // A state that was never initialised is refused.
    DirectoryState none{};
    EXPECT_EQ(classic_directory_hgetvol(&none, &guest_.state(), kVolumeName), kFileUnsupported);
}

TEST_F(VolumeTest, HSetVolWithoutLevelsFolderAnswersFnfErr) {
    // Here the volume is -42 as a 32-bit value. With no Levels folder the call is still serviced,
    // with -43 in r3 and the directory unchanged.
    ASSERT_EQ(hsetvol(":Levels:", 0xFFFFFFD6u, 3), kFileServiced);
    EXPECT_EQ(guest_.state().r[3], 0xFFFFFFD5u);
    EXPECT_EQ(directory_.currentDirID, 3);
    EXPECT_EQ(directory_.levelsFd, -1);
}

TEST_F(VolumeTest, HSetVolEntersLevelsOnceAndReturns) {
    folder_.make_folder("Levels");
    int before = count_open_descriptors();
    ASSERT_EQ(hsetvol(":Levels:", 0xFFD6u, 3), kFileServiced);
    EXPECT_EQ(guest_.state().r[3], 0u);
    EXPECT_EQ(directory_.currentDirID, 4);
    int levelsFd = directory_.levelsFd;
    ASSERT_GE(levelsFd, 0);
    // An empty name with directory 3, and below it a null name, returns to the game folder.
    ASSERT_EQ(hsetvol("", 0xFFD6u, 3), kFileServiced);
    EXPECT_EQ(directory_.currentDirID, 3);
    ASSERT_EQ(hsetvol(nullptr, 0xFFD6u, 3), kFileServiced);
    ASSERT_EQ(hsetvol(":Levels:", 0xFFD6u, 3), kFileServiced);
    EXPECT_EQ(directory_.levelsFd, levelsFd) << "the Levels descriptor is opened once";
    // Entering Levels twice leaves exactly one more open descriptor than before the first entry.
    EXPECT_EQ(count_open_descriptors(), before + 1);
}

TEST_F(VolumeTest, HSetVolLinkedLevelsFolderIsUnsupported) {
    folder_.make_folder("Elsewhere");
    // A symbolic link named Levels is refused, and no descriptor is kept.
    folder_.make_symlink("Elsewhere", "Levels");
    EXPECT_EQ(hsetvol(":Levels:", 0xFFD6u, 3), kFileUnsupported);
    EXPECT_EQ(directory_.levelsFd, -1);
}

struct HSetVolCase {
    const char* what;
    const char* name;
    uint32_t vRef;
    uint32_t dirID;
};

TEST_F(VolumeTest, HSetVolUnsupportedForms) {
    folder_.make_folder("Levels");
    const HSetVolCase cases[] = {
        {"folder name alone", "Levels", 0xFFD6u, 3},
        {"path without final colon", ":Levels", 0xFFD6u, 3},
        {"empty name with directory 4", "", 0xFFD6u, 4},
        {"Levels with directory 4", ":Levels:", 0xFFD6u, 4},
        {"volume -9", "", 0xFFF7u, 3},
        {"lower-case path", ":levels:", 0xFFD6u, 3},
    };
    for (const HSetVolCase& c : cases) {
        // Every refused form must leave the current directory at 3.
        EXPECT_EQ(hsetvol(c.name, c.vRef, c.dirID), kFileUnsupported) << c.what;
        EXPECT_EQ(directory_.currentDirID, 3) << c.what;
    }
    // The name pointer sits on the last guest byte and holds length byte 8, so its 8 characters
    // would lie past the end. That is a guest fault, not a refusal.
    guest_.state().r[3] = kGuestEnd - 1;
    guest_.write8(kGuestEnd - 1, 8);
    guest_.state().r[4] = 0xFFD6u;
    EXPECT_EQ(classic_directory_hsetvol(&directory_, &guest_.state()), kFileGuestFault)
        << "name past the end";
}

TEST_F(VolumeTest, CloseReleasesTheLevelsDescriptor) {
    folder_.make_folder("Levels");
    int before = count_open_descriptors();
    ASSERT_EQ(hsetvol(":Levels:", 0xFFD6u, 3), kFileServiced);
    // Close releases the descriptor that entering Levels opened, which brings the count back to
    // where it was.
    classic_directory_close(&directory_);
    EXPECT_EQ(count_open_descriptors(), before);
    EXPECT_EQ(directory_.volume, nullptr);
    EXPECT_EQ(directory_.levelsFd, -1);
    classic_directory_close(&directory_);  // a closed state is left alone
}

}  // namespace
