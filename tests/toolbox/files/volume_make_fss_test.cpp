/*
 * Tests MakeFSSpec over the game folder. The call reads the volume, directory ID, name address and
 * result address from r3 to r6. It writes a specification made of a 16-bit volume, a 32-bit parent
 * ID and a Pascal name at +6. A name found in the folder gets 0 in r3; a missing one gets -43, and
 * its specification is still written. Refused forms and bad guest addresses must leave the result
 * untouched.
 */
#include "toolbox/files/volume_make_fss.h"

#include "tests/kit/catalog_test_folder.h"
#include "tests/platform/fault_injection.h"

namespace {

constexpr uint32_t kName = kGuestBase + 0x100;
constexpr uint32_t kSpec = kGuestBase + 0x200;

class MakeFSSpecTest : public TempFolderTest {
  protected:
    MakeFSSpecTest() : guest_(kGuestBase, kSmallGuestSize) {}
    void SetUp() override {
        TempFolderTest::SetUp();
        node_ = {folder_.fd(), kWorkingDirRefNum, kVolumeRefNum,
                 kRootDirID,   kGameFolderDirID,  kGameFolderName};
    }
    // The defaults are volume -42 as 16 bits, directory 0 and the specification at kSpec; the name
    // always goes to kName.
    int make(const std::string& name, uint32_t vRef = 0xFFD6u, uint32_t dirID = 0, uint32_t spec = kSpec) {
        put_pascal(guest_, kName, name);
        GuestState& s = guest_.state();
        s.r[3] = vRef, s.r[4] = dirID, s.r[5] = kName, s.r[6] = spec;
        return classic_make_fsspec(&s, &node_);
    }
    GuestMemoryFixture guest_;
    VolumeNode node_{};
};

// The empty name describes the folder itself: volume -9, parent 2 and the folder's own name.
TEST_F(MakeFSSpecTest, EmptyNameNamesTheFolderItself) {
    ASSERT_EQ(make(""), kFileServiced);
    EXPECT_EQ(guest_.state().r[3], 0u);
    EXPECT_EQ(guest_.read16(kSpec), 0xFFF7u);
    EXPECT_EQ(guest_.read32(kSpec + 2), 2u);
    EXPECT_EQ(get_pascal(guest_, kSpec + 6), "Mazzle Dorudo");
}

TEST_F(MakeFSSpecTest, NamesInsideTheFolderExistOrAnswerFnfErr) {
    folder_.write_text("Read Me", "x");
    folder_.make_folder("Levels");
    ASSERT_EQ(make("Read Me"), kFileServiced);
    EXPECT_EQ(guest_.state().r[3], 0u);
    // Items inside the folder get parent 3, the folder's own directory ID.
    EXPECT_EQ(guest_.read32(kSpec + 2), 3u);
    EXPECT_EQ(get_pascal(guest_, kSpec + 6), "Read Me");
    ASSERT_EQ(make("Levels"), kFileServiced);
    EXPECT_EQ(guest_.state().r[3], 0u);
    // A marker sits past the 12-character name, which ends at +18, to check that only the name's
    // bytes get written.
    guest_.write32(kSpec + 40, 0xA5A5A5A5u);
    ASSERT_EQ(make("Nothing Here"), kFileServiced);
    EXPECT_EQ(guest_.state().r[3], 0xFFFFFFD5u);
    EXPECT_EQ(guest_.read16(kSpec), 0xFFF7u);
    EXPECT_EQ(guest_.read32(kSpec + 2), 3u);
    EXPECT_EQ(get_pascal(guest_, kSpec + 6), "Nothing Here");
    EXPECT_EQ(guest_.read32(kSpec + 40), 0xA5A5A5A5u) << "bytes after the name are not touched";
}

struct SpecCase {
    const char* what;
    std::string name;
    uint32_t vRef;
    uint32_t dirID;
    uint32_t spec;
    int expected;
};

TEST_F(MakeFSSpecTest, RefusedForms) {
    folder_.write_text("target", "x");
    folder_.make_symlink("target", "link");
    const SpecCase cases[] = {
        {"symbolic link", "link", 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"volume -9", "target", 0xFFF7u, 0, kSpec, kFileUnsupported},
        {"directory 3", "target", 0xFFD6u, 3, kSpec, kFileUnsupported},
        {"colon", "a:b", 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"slash", "a/b", 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"dot", ".", 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"dot dot", "..", 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"control byte", "a\tb", 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"non-ASCII byte", "caf\x8E", 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"64-byte name", std::string(64, 'n'), 0xFFD6u, 0, kSpec, kFileUnsupported},
        {"odd specification", "target", 0xFFD6u, 0, kSpec + 1, kFileGuestFault},
        {"specification past the end", "target", 0xFFD6u, 0, kGuestEnd - 68, kFileGuestFault},
    };
    for (const SpecCase& c : cases) {
        // Putting the marker back before each case lets every case check that nothing was written
        // before the refusal.
        guest_.write16(kSpec, 0x1234);
        EXPECT_EQ(make(c.name, c.vRef, c.dirID, c.spec), c.expected) << c.what;
        EXPECT_EQ(guest_.read16(kSpec), 0x1234u) << c.what << ": wrote before refusing";
    }
}

TEST_F(MakeFSSpecTest, HostFailuresAreFaults) {
    folder_.write_text("target", "x");
    FaultInjection faults;
    // A failing host lookup of the name, and below it a failing check on the folder descriptor,
    // both become guest faults.
    faults.fail(FsOp::Fstatat, 1, EIO);
    EXPECT_EQ(make("target"), kFileGuestFault);
    faults.fail(FsOp::Fstat, 1, EIO);
    EXPECT_EQ(make("target"), kFileGuestFault) << "the folder descriptor must be a directory";
}

}  // namespace
