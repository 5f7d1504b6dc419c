// Volume, folder, catalog and file arms: HGetVol, the three HSetVol arms,
// the catalogs opened on first use, FSMakeFSSpec, FSpGetFInfo and
// ResolveAliasFile in the Music folder, and the file calls on Levels or on
// the Music folder's view.
#include <gtest/gtest.h>

#include <string>

#include "tests/session/dispatch/arms_test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

// Every guest area gets its own offset in the scratch region, so one call's outputs never
// overwrite another's inputs. kRef and kCount sit four bytes apart, and FSOpen's reference number
// is read back from the top half of the word at kRef.
constexpr uint32_t kBlock = kScratch + 0x100;
constexpr uint32_t kName = kScratch + 0x200;
constexpr uint32_t kFileSpec = kScratch + 0x300;  // 4-aligned: its parID lies at 2 mod 4
constexpr uint32_t kInfo = kScratch + 0x400;
constexpr uint32_t kRef = kScratch + 0x500;
constexpr uint32_t kCount = kScratch + 0x504;
constexpr uint32_t kData = kScratch + 0x600;
constexpr uint32_t kVolume = 0xFFF7u;      // -9
constexpr uint32_t kWorkingDir = 0xFFD6u;  // -42

// Each test starts with the continuation, window and GWorld stages of the shared support already
// run.
class FilesTest : public ArmsTest {
  public:
    void SetUp() override {
        ArmsTest::SetUp();
        continuation();
        window();
        gworld();
    }
    // Fills ioNamePtr at 18, ioVRefNum at 22, ioFDirIndex at 28 and ioDirID at 48, then calls
    // PBGetCatInfo with the block in r3. For example, cat_info(5, 1, kVolume) asks for the first
    // entry of directory 5 on volume -9, which the tests use as the Music folder.
    Outcome cat_info(uint32_t dirID, uint32_t index, uint32_t vRefNum) {
        mem().write32(kBlock + 18, kName);
        mem().write16(kBlock + 22, vRefNum);
        mem().write16(kBlock + 28, index);
        mem().write32(kBlock + 48, dirID);
        return call(st::PBGetCatInfo, {{3, kBlock}});
    }
    // The length byte is read from guest memory on every pass, so a zero length gives an empty
    // string and at most 255 characters are read.
    std::string pascal_at(uint32_t address) {
        std::string text;
        for (uint32_t i = 0; i < mem().read8(address); ++i)
            text += static_cast<char>(mem().read8(address + 1 + i));
        return text;
    }
    // FSOpen, then FSRead of up to 16 bytes; the bytes read.
    std::string open_and_read(const std::string& name) {
        // r4 = 0 passes volume reference 0. The open counts as failed when either the dispatch
        // status or the OSErr left in r3 is non-zero.
        write_pascal(kName, name);
        const Outcome opened = call(st::FSOpen, {{3, kName}, {4, 0}, {5, kRef}});
        if (opened.status != 0 || g().r[3] != 0) return "open failed";
        // The reference number is a big-endian 16-bit value at kRef, so it is the top half of the
        // 32-bit read.
        const uint32_t ref = mem().read32(kRef) >> 16;
        // kCount carries the request going in and the number of bytes actually read coming out.
        // Each byte becomes a digit, so a file holding 1, 2, 3 reads back as "123".
        mem().write32(kCount, 16);
        call(st::FSRead, {{3, ref}, {4, kCount}, {5, kData}});
        std::string bytes;
        for (uint32_t i = 0; i < mem().read32(kCount); ++i)
            bytes += static_cast<char>('0' + mem().read8(kData + i));
        call(st::FSClose, {{3, ref}});
        return bytes;
    }
};

TEST_F(FilesTest, HSetVolArms) {
    expect_completed("HSetVol with no arguments", call(st::HSetVol, {{3, 0}, {4, 0}, {5, 0}}));
    EXPECT_EQ(g().r[3], 0u);
    EXPECT_EQ(session->currentDirectory.currentDirID, 3);
    // To Music once its catalog is open.
    EXPECT_TRUE(same_route(route(st::HSetVol, {{3, 0}, {4, kVolume}, {5, 5}}), arm(16)));
    // Until this PBGetCatInfo opens Music's catalog, HSetVol to directory 5 goes to arm 16;
    // afterwards the same call completes.
    ASSERT_EQ(cat_info(5, 1, kVolume).status, 0u);
    expect_completed("HSetVol to Music", call(st::HSetVol, {{3, 0}, {4, kVolume}, {5, 5}}));
    EXPECT_EQ(session->currentDirectory.currentDirID, 5);
    // Into Levels through the directory service.
    write_pascal(kName, ":Levels:");
    expect_completed("HSetVol to Levels", call(st::HSetVol, {{3, kName}, {4, kWorkingDir}, {5, 3}}));
    EXPECT_EQ(session->currentDirectory.currentDirID, 4);
    // HGetVol stores the current directory through its third argument, here the word at kCount.
    expect_completed("HGetVol", call(st::HGetVol, {{3, kName}, {4, kRef}, {5, kCount}}));
    EXPECT_EQ(mem().read32(kCount), 4u) << "the current directory";
}

TEST_F(FilesTest, CatalogsOpenOnFirstUse) {
    EXPECT_EQ(session->gameCatalogOpen, 0u);
    expect_completed("PBGetCatInfo in the game folder", cat_info(3, 1, kWorkingDir));
    EXPECT_EQ(session->gameCatalogOpen, 1u);
    EXPECT_EQ(session->musicOpen, 0u);
    expect_completed("PBGetCatInfo in Music", cat_info(5, 1, kVolume));
    EXPECT_EQ(session->musicOpen, 1u);
    EXPECT_GE(session->musicFolderFd, 0);
    EXPECT_EQ(pascal_at(kName), "Song");
    const int32_t fd = session->musicFolderFd;
    ASSERT_EQ(cat_info(5, 1, kVolume).status, 0u);
    EXPECT_EQ(session->musicFolderFd, fd) << "opened once";
    expect_completed("PBGetCatInfo in Music Plugs", cat_info(6, 1, kVolume));
    EXPECT_EQ(session->pluginsOpen, 1u);
    EXPECT_EQ(mem().read16(kBlock + 16), static_cast<uint16_t>(-43)) << "the folder is empty";
    // A parameter block whose ioDirID does not read: the TOC word is stored first.
    mem().write32(kStack + 20, kTocUntouched);
    // The block starts 40 bytes below the end of guest memory, so ioDirID at +48 lies 8 bytes past
    // the end and the call answers 1.
    EXPECT_EQ(call(st::PBGetCatInfo, {{3, kGuestBase + kGuestSize - 40}}).status, 1u);
    EXPECT_EQ(mem().read32(kStack + 20), kCallerToc);
}

// A plain file named Music, with the sidecar a file needs, is refused as the Music folder, and the
// session keeps neither an open flag nor a descriptor for it.
TEST_F(FilesTest, MusicFolderThatIsNoFolderIsRefused) {
    ground.gameFolder.remove("Music/Song");
    ground.gameFolder.remove("Music/._Song");
    ground.gameFolder.remove("Music");
    ground.gameFolder.write_file("Music", {'x'});
    ground.gameFolder.write_file("._Music",
                                 session_test::SessionGround::sidecar("TEXT"));  // a file needs one
    ASSERT_EQ(cat_info(3, 1, kWorkingDir).status, 0u);
    EXPECT_EQ(cat_info(5, 1, kVolume).status, 2u);
    EXPECT_EQ(session->musicOpen, 0u);
    EXPECT_EQ(session->musicFolderFd, -1);
}

TEST_F(FilesTest, LevelsInfoNeedsTheLevelsFolder) {
    mem().write32(kBlock + 18, kName);
    // ioVRefNum 0 with ioFDirIndex 1 asks for the first entry of the current directory, which has
    // to be Levels here.
    mem().write16(kBlock + 22, 0);
    mem().write16(kBlock + 28, 1);
    mem().write32(kStack + 20, kTocUntouched);
    EXPECT_EQ(call(st::PBGetFInfo, {{3, kBlock}}).status, 2u) << "Levels was never entered";
    EXPECT_EQ(mem().read32(kStack + 20), kTocUntouched) << "refused before the TOC store";
    write_pascal(kScratch + 0x700, ":Levels:");
    ASSERT_EQ(call(st::HSetVol, {{3, kScratch + 0x700}, {4, kWorkingDir}, {5, 3}}).status, 0u);
    expect_completed("PBGetFInfo", call(st::PBGetFInfo, {{3, kBlock}}));
    EXPECT_EQ(session->levelsCatalogOpen, 1u);
    EXPECT_EQ(pascal_at(kName), "Level 1");
}

TEST_F(FilesTest, SpecsAndInformationInTheMusicFolder) {
    ASSERT_EQ(cat_info(5, 1, kVolume).status, 0u);
    write_pascal(kName, "Song");
    expect_completed("FSMakeFSSpec in Music",
                     call(st::FSMakeFSSpec, {{3, kVolume}, {4, 5}, {5, kName}, {6, kFileSpec}}));
    EXPECT_EQ(mem().read16(kFileSpec), kVolume);
    // The parID sits at 2 mod 4, so it is checked as two 16-bit halves: 0 and 5.
    EXPECT_EQ((mem().read16(kFileSpec + 2) << 16) | mem().read16(kFileSpec + 4), 5u);
    EXPECT_EQ(pascal_at(kFileSpec + 6), "Song");
    // FSpGetFInfo reads the parID at 2 mod 4 and finds the Music folder's file.
    expect_completed("FSpGetFInfo", call(st::FSpGetFInfo, {{3, kFileSpec}, {4, kInfo}}));
    EXPECT_EQ(mem().read32(kInfo), resource_type("MODf"));
    // ResolveAliasFile gets 1 in r4 and its two output flags point at kRef and kCount; only
    // completion is checked.
    expect_completed("ResolveAliasFile",
                     call(st::ResolveAliasFile, {{3, kFileSpec}, {4, 1}, {5, kRef}, {6, kCount}}));
    // A specification at the very top of memory answers 1 after the TOC store.
    EXPECT_EQ(call(st::FSpGetFInfo, {{3, 0xFFFFFFFEu}, {4, kInfo}}).status, 1u);
    // Four bytes below the end hold the vRefNum, but the parID at offset 2 runs two bytes past the
    // end, so this also answers 1.
    EXPECT_EQ(call(st::FSpGetFInfo, {{3, kGuestBase + kGuestSize - 4}, {4, kInfo}}).status, 1u);
}

// The file calls read the Music folder only while music restarts with Music current.
TEST_F(FilesTest, FileCallsChooseMusicOrLevels) {
    write_pascal(kScratch + 0x700, ":Levels:");
    ASSERT_EQ(call(st::HSetVol, {{3, kScratch + 0x700}, {4, kWorkingDir}, {5, 3}}).status, 0u);
    mem().write32(kBlock + 18, kName);
    mem().write16(kBlock + 22, 0);
    mem().write16(kBlock + 28, 1);
    ASSERT_EQ(call(st::PBGetFInfo, {{3, kBlock}}).status, 0u);  // opens the Levels catalog
    EXPECT_EQ(open_and_read("Level 1"), "123");
    ASSERT_EQ(cat_info(5, 1, kVolume).status, 0u);
    // Music's catalog is opened first and then made current, so with music restarts the file calls
    // read the Music folder's view: Song reads and Level 1 is not found.
    ASSERT_EQ(call(st::HSetVol, {{3, 0}, {4, kVolume}, {5, 5}}).status, 0u);
    EXPECT_EQ(open_and_read("Song"), "456");
    EXPECT_EQ(open_and_read("Level 1"), "open failed") << "not in the Music folder";
    // The flag alone switches the view back: Music stays current, yet Song is no longer found.
    session->audioRestartEnabled = 0;
    EXPECT_EQ(open_and_read("Song"), "open failed") << "without music restarts the Levels view is used";
}

}  // namespace
