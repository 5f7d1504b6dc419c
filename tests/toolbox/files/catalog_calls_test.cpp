/*
 * Tests the calls that answer the game's catalog queries (PBGetCatInfo, PBGetFInfo, MakeFSSpec,
 * ResolveAliasFile, FSpGetFInfo) from catalogs of a temporary game folder, its Music and Music
 * Plugs folders, and its Levels folder once HSetVol has entered it. Every file and folder gets
 * sidecar Finder info. The tests fill parameter blocks, name buffers and specifications with 0xEE,
 * call a service and compare every byte against the expected answer, so a stray write fails the
 * test. Refusals are checked to return 2 for an unsupported request and 1 for an address that is
 * out of range or misaligned, and they leave guest memory unchanged.
 */
#include "toolbox/files/catalog_calls.h"

#include <unistd.h>

#include "tests/kit/catalog_test_folder.h"
#include "toolbox/files/volume_directory.h"

namespace {

// Guest addresses for the parameter block, the name buffer it points at, and the FSSpec; the
// offsets keep the three apart.
constexpr uint32_t kBlock = kGuestBase + 0x400;
constexpr uint32_t kNameBuffer = kGuestBase + 0x500;
constexpr uint32_t kSpec = kGuestBase + 0x600;
// The fill byte that marks memory a call should not have touched.
constexpr uint8_t kFill = 0xEE;

// Keeps the first 16 bytes of the Finder info built for type and creator, the part the answers
// write at block + 32 and FSpGetFInfo writes at its destination.
std::vector<uint8_t> info16(const std::string& type, const std::string& creator = "XMaz") {
    auto full = finder_info_bytes(type, creator, 0, 0x33);
    return {full.begin(), full.begin() + 16};
}

// A game folder with Levels, Music and Music Plugs, snapshotted as the
// dispatcher does before it calls the services.
class CatalogCallsTest : public TempFolderTest {
  protected:
    // Guest memory of kSmallGuestSize bytes from kGuestBase; tests use kGuestEnd as its end.
    CatalogCallsTest() : guest_(kGuestBase, kSmallGuestSize) {}
    void SetUp() override {
        TempFolderTest::SetUp();
        // The tables show entries ordered by name, not by order of adding: Data A, Data B, Levels,
        // Music, Music Plugs, Read Me. Files answer 100 plus their position (101, 102, 106), and
        // the folders answer 4, 5 and 6.
        add_with_sidecar(folder_, "Data A", "DATA");
        add_with_sidecar(folder_, "Data B", "DATB");
        add_with_sidecar(folder_, "Read Me", "ttro");
        add_with_sidecar(folder_, "Levels", "fldr", "MACS", true);
        add_with_sidecar(folder_, "Music", "fldm", "MACS", true);
        add_with_sidecar(folder_, "Music Plugs", "fldp", "MACS", true);
        // Added out of order, yet Levels index 1 answers Level 1 and index 3 answers Level 3.
        for (const char* n : {"Level 3", "Level 1", "Level 2"})
            add_with_sidecar(folder_, std::string("Levels/") + n, "LEVL");
        add_with_sidecar(folder_, "Music/Song B", "MODB");
        add_with_sidecar(folder_, "Music/Song A", "MODA");
        add_with_sidecar(folder_, "Music Plugs/Plug", "PLUG");
        // The game folder's volume node; the braces follow VolumeNode's field order.
        node_ = {folder_.fd(), kWorkingDirRefNum, kVolumeRefNum,
                 kRootDirID,   kGameFolderDirID,  kGameFolderName};
        // The directory state comes first, then the game catalog; the two child catalogs open
        // through the game catalog, which must list them (see ChildFolderMustBeTheListedObject).
        ASSERT_EQ(classic_directory_init(&directory_, &node_, kLevelsDirID), kFileServiced);
        ASSERT_EQ(macos_game_catalog_open(&game_, folder_.fd()), 0);
        ASSERT_EQ(catalog_open_child_folder(&game_, folder_.fd(), "Music", &music_, &musicFd_),
                  kFileServiced);
        ASSERT_EQ(catalog_open_child_folder(&game_, folder_.fd(), "Music Plugs", &plugins_, &pluginsFd_),
                  kFileServiced);
    }
    // The child folder descriptors are closed only when they were opened (>= 0); the base class
    // tears down the folder last.
    void TearDown() override {
        classic_level_catalog_close(&game_);
        classic_level_catalog_close(&music_);
        classic_level_catalog_close(&plugins_);
        classic_level_catalog_close(&levels_);
        if (musicFd_ >= 0) close(musicFd_);
        if (pluginsFd_ >= 0) close(pluginsFd_);
        classic_directory_close(&directory_);
        TempFolderTest::TearDown();
    }
    // HSetVol with pathname ":Levels:", r4 = 0xFFD6 (-42 as a 16-bit value) and r5 = 3; the levels
    // catalog then opens on the descriptor that call left in directory_.levelsFd.
    void enter_levels() {
        guest_.state().r[3] = kGuestBase + 0x100;
        put_pascal(guest_, kGuestBase + 0x100, ":Levels:");
        guest_.state().r[4] = 0xFFD6u;
        guest_.state().r[5] = 3;
        ASSERT_EQ(classic_directory_hsetvol(&directory_, &guest_.state()), kFileServiced);
        ASSERT_EQ(macos_level_catalog_open(&levels_, directory_.levelsFd), 0);
    }
    // A parameter block full of kFill with the input fields set.
    void prepare_block(int16_t vRef, int16_t index, int32_t dirID, uint32_t namePtr = kNameBuffer) {
        // Fills all 64 block bytes and 40 name bytes so untouched bytes stay recognisable.
        for (uint32_t i = 0; i < 64; ++i) guest_.write8(kBlock + i, kFill);
        for (uint32_t i = 0; i < 40; ++i) guest_.write8(kNameBuffer + i, kFill);
        // Big-endian fields: ioNamePtr in two halves at 18 and 20, vRef at 22, index at 28, dirID
        // at 48 and 50. r3 is set to 0x5A5A5A5A so the call's result visibly replaces it.
        guest_.write16(kBlock + 18, namePtr >> 16);
        guest_.write16(kBlock + 20, namePtr & 0xFFFF);
        guest_.write16(kBlock + 22, static_cast<uint16_t>(vRef));
        guest_.write16(kBlock + 28, static_cast<uint16_t>(index));
        guest_.write16(kBlock + 48, static_cast<uint32_t>(dirID) >> 16);
        guest_.write16(kBlock + 50, static_cast<uint32_t>(dirID) & 0xFFFF);
        guest_.state().r[3] = 0x5A5A5A5Au;
    }
    // Copies n bytes at a guest address; the range must lie inside guest memory.
    std::vector<uint8_t> bytes(uint32_t at, uint32_t n) const {
        return {guest_.memory().begin() + (at - kGuestBase), guest_.memory().begin() + (at - kGuestBase + n)};
    }
    // The game node with the working-directory refnum replaced by the volume refnum and the
    // child's directory ID, used for Music (5) and Music Plugs (6).
    VolumeNode child_node(int32_t dirID) const {
        VolumeNode copy = node_;
        copy.wdRefNum = copy.vRefNum;
        copy.dirID = dirID;
        return copy;
    }

    GuestMemoryFixture guest_;
    VolumeNode node_{};
    DirectoryState directory_{};
    Catalog game_{}, music_{}, plugins_{}, levels_{};
    int32_t musicFd_ = -1, pluginsFd_ = -1;
};

// What one catalog answer must leave in guest memory: the block of 64 bytes
// and the 40-byte name buffer, compared byte for byte.
struct Answer {
    std::string name;             // written at ioNamePtr ("" = untouched)
    std::vector<uint8_t> finder;  // 16 bytes at +32 (empty = untouched)
    int attrib;                   // -1 = untouched
    int64_t number;               // -1 = untouched (written at +48)
    // Written big-endian at +16 and compared with r3 sign-extended: -43 is FF D5 in the block and
    // 0xFFFFFFD5 in r3.
    int16_t result;               // ioResult and r3
};

// Builds the expected block and name from the snapshots taken before the call, changing only the
// fields the answer names, so any other changed byte fails.
void expect_answer(const CatalogCallsTest* t, const std::vector<uint8_t>& blockBefore,
                   const std::vector<uint8_t>& nameBefore, const std::vector<uint8_t>& block,
                   const std::vector<uint8_t>& name, const Answer& a, const char* what) {
    std::vector<uint8_t> wantBlock = blockBefore, wantName = nameBefore;
    (void)t;
    // ioResult is always checked: -43 becomes 0xFFD5, giving bytes FF D5, and 0 gives 00 00.
    wantBlock[16] = static_cast<uint8_t>(static_cast<uint16_t>(a.result) >> 8);
    wantBlock[17] = static_cast<uint8_t>(a.result);
    if (!a.finder.empty()) std::copy(a.finder.begin(), a.finder.end(), wantBlock.begin() + 32);
    // The tables expect 0x10 for folders and 0 for files.
    if (a.attrib >= 0) wantBlock[30] = static_cast<uint8_t>(a.attrib);
    // Big-endian at +48: 101 gives 00 00 00 65.
    if (a.number >= 0) {
        for (int i = 0; i < 4; ++i) wantBlock[48 + i] = static_cast<uint8_t>(a.number >> (24 - 8 * i));
    }
    // A Pascal string, a length byte and then the characters; the rest of the buffer keeps its
    // fill.
    if (!a.name.empty()) {
        wantName[0] = static_cast<uint8_t>(a.name.size());
        std::copy(a.name.begin(), a.name.end(), wantName.begin() + 1);
    }
    EXPECT_TRUE(block == wantBlock) << what << "\n got block  " << hex_bytes(block) << "\n want block "
                                    << hex_bytes(wantBlock);
    EXPECT_TRUE(name == wantName) << what << "\n got name  " << hex_bytes(name) << "\n want name "
                                  << hex_bytes(wantName);
}

// One call's inputs and expected answer; a non-empty byName is placed in the name buffer before
// the call.
struct CatCase {
    const char* what;
    int16_t vRef;
    int16_t index;
    int32_t dirID;
    std::string byName;
    int status;
    Answer answer;
};

// Index lookups use vRef -42 and name lookups vRef -9, both in directory 3. An index past the
// sixth entry, an unknown name and a name in the wrong case all return status 0 with -43 in
// ioResult and r3 and nothing else written.
TEST_F(CatalogCallsTest, GameFolderPBGetCatInfoTable) {
    const CatCase cases[] = {
        {"index 1", -42, 1, 3, "", 0, {"Data A", info16("DATA"), 0, 101, 0}},
        {"index 2", -42, 2, 3, "", 0, {"Data B", info16("DATB"), 0, 102, 0}},
        {"index 3 is Levels", -42, 3, 3, "", 0, {"Levels", info16("fldr", "MACS"), 0x10, 4, 0}},
        {"index 5 is Music Plugs", -42, 5, 3, "", 0, {"Music Plugs", info16("fldp", "MACS"), 0x10, 6, 0}},
        {"position 5 is number 106", -42, 6, 3, "", 0, {"Read Me", info16("ttro"), 0, 106, 0}},
        {"index beyond the end", -42, 7, 3, "", 0, {"", {}, -1, -1, -43}},
        {"by name Music", -9, 0, 3, "Music", 0, {"Music", info16("fldm", "MACS"), 0x10, 5, 0}},
        {"by name, file", -9, 0, 3, "Data B", 0, {"Data B", info16("DATB"), 0, 102, 0}},
        {"by name not found", -9, 0, 3, "Nothing", 0, {"", {}, -1, -1, -43}},
        {"by name is case-sensitive", -9, 0, 3, "music", 0, {"", {}, -1, -1, -43}},
    };
    for (const CatCase& c : cases) {
        prepare_block(c.vRef, c.index, c.dirID);
        if (!c.byName.empty()) put_pascal(guest_, kNameBuffer, c.byName);
        auto blockBefore = bytes(kBlock, 64), nameBefore = bytes(kNameBuffer, 40);
        // Status is 0 even for a miss; the error reaches the game through the block and r3.
        ASSERT_EQ(classic_game_catalog_pbcatinfo(&game_, &directory_, &guest_.state(), kBlock), c.status)
            << c.what;
        EXPECT_EQ(guest_.state().r[3], static_cast<uint32_t>(static_cast<int32_t>(c.answer.result)))
            << c.what;
        expect_answer(this, blockBefore, nameBefore, bytes(kBlock, 64), bytes(kNameBuffer, 40), c.answer,
                      c.what);
    }
}

// A request that must be refused before anything is written.
struct Refusal {
    const char* what;
    int16_t vRef;
    int16_t index;
    int32_t dirID;
    uint32_t block;
    uint32_t namePtr;
    int status;
};

// Mismatched vRef and lookup kind, a directory other than 3 and a negative index give 2; an odd
// block, a block with only 50 bytes left, a zero name pointer and a name only 3 bytes from the end
// give 1.
TEST_F(CatalogCallsTest, GameFolderPBGetCatInfoRefusals) {
    const Refusal cases[] = {
        {"by name with -42", -42, 0, 3, kBlock, kNameBuffer, 2},
        {"by index with -9", -9, 1, 3, kBlock, kNameBuffer, 2},
        {"directory 4", -42, 1, 4, kBlock, kNameBuffer, 2},
        {"negative index", -42, -1, 3, kBlock, kNameBuffer, 2},
        {"odd block", -42, 1, 3, kBlock + 1, kNameBuffer, 1},
        {"block past the end", -42, 1, 3, kGuestEnd - 50, kNameBuffer, 1},
        {"zero name pointer", -42, 1, 3, kBlock, 0, 1},
        {"name past the end", -42, 1, 3, kBlock, kGuestEnd - 3, 1},
    };
    for (const Refusal& c : cases) {
        prepare_block(c.vRef, c.index, c.dirID, c.namePtr);
        // Copies the first 52 prepared bytes to the other block address so only the address
        // differs; skipped when 52 bytes do not fit there.
        if (c.block != kBlock && c.block + 52 <= kGuestEnd) {
            for (uint32_t i = 0; i < 52; ++i) guest_.write8(c.block + i, guest_.read8(kBlock + i));
        }
        // Snapshot of all guest memory, so any write anywhere fails the case.
        auto memoryBefore = guest_.memory();
        EXPECT_EQ(classic_game_catalog_pbcatinfo(&game_, &directory_, &guest_.state(), c.block), c.status)
            << c.what;
        EXPECT_TRUE(guest_.memory() == memoryBefore) << c.what << ": guest memory changed";
    }
    // A by-name block whose name is empty is unsupported.
    prepare_block(-9, 0, 3);
    // A by-name request whose name is empty is refused with 2.
    put_pascal(guest_, kNameBuffer, "");
    EXPECT_EQ(classic_game_catalog_pbcatinfo(&game_, &directory_, &guest_.state(), kBlock), 2);
}

// The catalog is reopened with a folder of an unknown type: "Extra" sorts between Data B and
// Levels, so index 3 is refused with 2 before the name is written, while index 4 still answers
// Levels.
TEST_F(CatalogCallsTest, UnknownSubfolderIsUnsupportedOnlyAtItsIndex) {
    classic_level_catalog_close(&game_);
    add_with_sidecar(folder_, "Extra", "fldx", "MACS", true);
    ASSERT_EQ(macos_game_catalog_open(&game_, folder_.fd()), 0);
    prepare_block(-42, 3, 3);  // Data A, Data B, Extra
    EXPECT_EQ(classic_game_catalog_pbcatinfo(&game_, &directory_, &guest_.state(), kBlock), 2);
    EXPECT_EQ(guest_.read8(kNameBuffer), kFill) << "nothing written before the refusal";
    prepare_block(-42, 4, 3);
    EXPECT_EQ(classic_game_catalog_pbcatinfo(&game_, &directory_, &guest_.state(), kBlock), 0);
    EXPECT_EQ(get_pascal(guest_, kNameBuffer), "Levels");
}

// Music answers in directory 5 and Music Plugs in directory 6, both with vRef -9, numbering
// entries 300 and 200 plus their position. An index past the end answers -43; vRef -42, the other
// folder's ID or index 0 gives 2.
TEST_F(CatalogCallsTest, ChildFoldersPBGetCatInfoTable) {
    struct ChildCase {
        const char* what;
        bool plugins;
        int16_t vRef;
        int16_t index;
        int32_t dirID;
        int status;
        Answer answer;
    };
    const ChildCase cases[] = {
        {"Music index 1", false, -9, 1, 5, 0, {"Song A", info16("MODA"), 0, 301, 0}},
        {"Music index 2", false, -9, 2, 5, 0, {"Song B", info16("MODB"), 0, 302, 0}},
        {"Music index 3", false, -9, 3, 5, 0, {"", {}, -1, -1, -43}},
        {"Plugs index 1", true, -9, 1, 6, 0, {"Plug", info16("PLUG"), 0, 201, 0}},
        {"Music with -42", false, -42, 1, 5, 2, {"", {}, -1, -1, 0}},
        {"Music with folder 6", false, -9, 1, 6, 2, {"", {}, -1, -1, 0}},
        {"Music index 0", false, -9, 0, 5, 2, {"", {}, -1, -1, 0}},
    };
    for (const ChildCase& c : cases) {
        prepare_block(c.vRef, c.index, c.dirID);
        auto blockBefore = bytes(kBlock, 64), nameBefore = bytes(kNameBuffer, 40);
        int status = c.plugins
                         ? classic_plugin_catalog_pbcatinfo(&plugins_, &directory_, &guest_.state(), kBlock)
                         : classic_music_catalog_pbcatinfo(&music_, &directory_, &guest_.state(), kBlock);
        ASSERT_EQ(status, c.status) << c.what;
        // On a refusal only the block is compared with its snapshot.
        if (status != 0) {
            EXPECT_EQ(bytes(kBlock, 64), blockBefore) << c.what;
            continue;
        }
        expect_answer(this, blockBefore, nameBefore, bytes(kBlock, 64), bytes(kNameBuffer, 40), c.answer,
                      c.what);
    }
}

// The level catalog refuses while the game folder is current. After entering Levels it answers
// name and Finder info only, leaving attrib at +30 and the field at +48 untouched.
TEST_F(CatalogCallsTest, LevelsPBGetFInfoTable) {
    prepare_block(0, 1, 0);
    EXPECT_EQ(classic_level_catalog_pbinfo(&levels_, &directory_, &guest_.state(), kBlock), 2)
        << "the game folder is current";
    enter_levels();
    const CatCase cases[] = {
        {"index 1", 0, 1, 0, "", 0, {"Level 1", info16("LEVL"), -1, -1, 0}},
        {"index 3", 0, 3, 0, "", 0, {"Level 3", info16("LEVL"), -1, -1, 0}},
        {"index 4", 0, 4, 0, "", 0, {"", {}, -1, -1, -43}},
    };
    for (const CatCase& c : cases) {
        // 0x11223344 at +48 makes it visible that the level answers leave that field alone.
        prepare_block(c.vRef, c.index, 0x11223344);
        auto blockBefore = bytes(kBlock, 64), nameBefore = bytes(kNameBuffer, 40);
        ASSERT_EQ(classic_level_catalog_pbinfo(&levels_, &directory_, &guest_.state(), kBlock), c.status)
            << c.what;
        EXPECT_EQ(guest_.state().r[3], static_cast<uint32_t>(static_cast<int32_t>(c.answer.result)))
            << c.what;
        expect_answer(this, blockBefore, nameBefore, bytes(kBlock, 64), bytes(kNameBuffer, 40), c.answer,
                      c.what);
    }
    const Refusal refusals[] = {
        {"volume -42", -42, 1, 0, kBlock, kNameBuffer, 2},
        {"index 0", 0, 0, 0, kBlock, kNameBuffer, 2},
        {"odd block", 0, 1, 0, kBlock + 1, kNameBuffer, 1},
        {"zero name pointer", 0, 1, 0, kBlock, 0, 1},
    };
    for (const Refusal& c : refusals) {
        prepare_block(c.vRef, c.index, 0, c.namePtr);
        auto memoryBefore = guest_.memory();
        EXPECT_EQ(classic_level_catalog_pbinfo(&levels_, &directory_, &guest_.state(), c.block), c.status)
            << c.what;
        EXPECT_TRUE(guest_.memory() == memoryBefore) << c.what;
    }
}

// MakeFSSpec takes vRef in r3, the directory in r4, the name in r5 and the specification in r6.
// Success writes vRef FF F7 (-9) even when called with 0xFFD6, then the 32-bit parent ID and the
// name as a Pascal string at +6. A name missing from that folder's catalog, the game folder with
// 0xFFF7 or an empty name gives 2; an odd or too-late specification gives 1.
TEST_F(CatalogCallsTest, MakeFSSpecByName) {
    struct SpecCase {
        const char* what;
        int32_t dirID;
        uint32_t vRef;
        std::string name;
        uint32_t spec;
        int status;
    };
    const SpecCase cases[] = {
        {"game folder file", 3, 0xFFD6u, "Read Me", kSpec, 0},
        {"game folder subfolder", 3, 0xFFD6u, "Levels", kSpec, 0},
        {"song", 5, 0xFFF7u, "Song B", kSpec, 0},
        {"plug", 6, 0xFFF7u, "Plug", kSpec, 0},
        {"name the catalog lacks", 3, 0xFFD6u, "Nothing", kSpec, 2},
        {"song name in the game folder", 3, 0xFFD6u, "Song B", kSpec, 2},
        {"game folder with -9", 3, 0xFFF7u, "Read Me", kSpec, 2},
        {"empty name", 3, 0xFFD6u, "", kSpec, 2},
        {"odd specification", 3, 0xFFD6u, "Read Me", kSpec + 1, 1},
        {"specification past the end", 3, 0xFFD6u, "Read Me", kGuestEnd - 60, 1},
    };
    for (const SpecCase& c : cases) {
        VolumeNode copy = child_node(c.dirID);
        // Directory 3 uses the game node and catalog, 5 the Music ones, and anything else Music
        // Plugs.
        const VolumeNode* node = c.dirID == 3 ? &node_ : &copy;
        const Catalog* catalog = c.dirID == 3 ? &game_ : c.dirID == 5 ? &music_ : &plugins_;
        // 70 bytes cover the specification and some room past it, so an overlong write shows.
        for (uint32_t i = 0; i < 70; ++i) guest_.write8(kSpec + i, kFill);
        put_pascal(guest_, kNameBuffer, c.name);
        GuestState& s = guest_.state();
        s.r[3] = c.vRef, s.r[4] = static_cast<uint32_t>(c.dirID), s.r[5] = kNameBuffer, s.r[6] = c.spec;
        ASSERT_EQ(classic_game_catalog_fsspec(catalog, node, &s), c.status) << c.what;
        std::vector<uint8_t> want(70, kFill);
        if (c.status == 0) {
            want[0] = 0xFF, want[1] = 0xF7;
            want[2] = 0, want[3] = 0, want[4] = 0, want[5] = static_cast<uint8_t>(c.dirID);
            want[6] = static_cast<uint8_t>(c.name.size());
            std::copy(c.name.begin(), c.name.end(), want.begin() + 7);
            EXPECT_EQ(s.r[3], 0u) << c.what;
        }
        EXPECT_EQ(bytes(kSpec, 70), want) << c.what << ": got " << hex_bytes(bytes(kSpec, 70));
    }
}

// FSSpec layout: vRef at 0, the parent ID as two halves at 2 and 4, the Pascal name at 6.
void write_spec(GuestMemoryFixture& g, uint32_t at, uint16_t vRef, uint32_t parent, const std::string& name) {
    g.write16(at, vRef);
    g.write16(at + 2, parent >> 16);
    g.write16(at + 4, parent & 0xFFFF);
    put_pascal(g, at + 6, name);
}

// ResolveAliasFile takes the spec in r3, the chain flag in r4 and two flag byte addresses in r5
// and r6. The two bytes read together as 0x0100: 1 then 0, matching the existing note. A chain
// flag of 0 is refused with 2.
TEST_F(CatalogCallsTest, ResolveAliasFileAndFSpGetFInfo) {
    GuestState& s = guest_.state();
    write_spec(guest_, kSpec, 0xFFF7u, 3, "Levels");
    s.r[3] = kSpec, s.r[4] = 1, s.r[5] = kGuestBase + 0x700, s.r[6] = kGuestBase + 0x701;
    guest_.write16(kGuestBase + 0x700, 0xEEEE);
    ASSERT_EQ(classic_game_catalog_resolve(&game_, &node_, &s), 0);
    EXPECT_EQ(guest_.read16(kGuestBase + 0x700), 0x0100u) << "is a folder, was not aliased";
    EXPECT_EQ(s.r[3], 0u);
    s.r[3] = kSpec, s.r[4] = 0;
    EXPECT_EQ(classic_game_catalog_resolve(&game_, &node_, &s), 2) << "resolve chains must be 1";

    write_spec(guest_, kSpec, 0xFFF7u, 5, "Song A");
    VolumeNode musicNode = child_node(5);
    // FSpGetFInfo copies the 16 bytes to r4 without needing alignment; a destination 15 bytes from
    // the end gives 1.
    s.r[3] = kSpec, s.r[4] = kGuestBase + 0x711;  // no alignment needed
    ASSERT_EQ(classic_game_catalog_finfo(&music_, &musicNode, &s), 0);
    EXPECT_EQ(bytes(kGuestBase + 0x711, 16), info16("MODA"));
    s.r[3] = kSpec, s.r[4] = kGuestEnd - 15;
    EXPECT_EQ(classic_game_catalog_finfo(&music_, &musicNode, &s), 1);

    struct RootCase {
        const char* what;
        uint16_t vRef;
        uint32_t parent;
        std::string name;
        uint32_t at;
    };
    // Each of these specs makes root_spec answer nullptr and FSpGetFInfo answer 2: wrong volume,
    // wrong parent, unknown or empty name, odd address.
    const RootCase none[] = {
        {"wrong volume", 0xFFD6u, 5, "Song A", kSpec},    {"wrong parent", 0xFFF7u, 3, "Song A", kSpec},
        {"unknown name", 0xFFF7u, 5, "Song C", kSpec},    {"empty name", 0xFFF7u, 5, "", kSpec},
        {"odd address", 0xFFF7u, 5, "Song A", kSpec + 1},
    };
    for (const RootCase& c : none) {
        write_spec(guest_, c.at, c.vRef, c.parent, c.name);
        EXPECT_EQ(root_spec(&music_, &musicNode, &s, c.at), nullptr) << c.what;
        s.r[3] = c.at, s.r[4] = kGuestBase + 0x720;
        EXPECT_EQ(classic_game_catalog_finfo(&music_, &musicNode, &s), 2) << c.what;
    }
}

// A file whose sidecar carries the flags value 0x8000 is refused by ResolveAliasFile with 2
// instead of being answered as a plain file.
TEST_F(CatalogCallsTest, AliasesAreNotResolved) {
    classic_level_catalog_close(&game_);
    add_with_sidecar(folder_, "Alias", "TEXT", "XMaz", false, {'x'}, 0x8000);
    ASSERT_EQ(macos_game_catalog_open(&game_, folder_.fd()), 0);
    write_spec(guest_, kSpec, 0xFFF7u, 3, "Alias");
    GuestState& s = guest_.state();
    s.r[3] = kSpec, s.r[4] = 1, s.r[5] = kGuestBase + 0x700, s.r[6] = kGuestBase + 0x701;
    EXPECT_EQ(classic_game_catalog_resolve(&game_, &node_, &s), 2);
}

// Opening a child folder fails with 2 for a file, for a name the snapshot does not list, and for a
// folder that has been replaced on disk since the snapshot; after each failure fd stays -1 and the
// catalog has no entries.
TEST_F(CatalogCallsTest, ChildFolderMustBeTheListedObject) {
    Catalog other{};
    int32_t fd = -1;
    EXPECT_EQ(catalog_open_child_folder(&game_, folder_.fd(), "Read Me", &other, &fd), 2) << "a file";
    EXPECT_EQ(catalog_open_child_folder(&game_, folder_.fd(), "Extra", &other, &fd), 2) << "not listed";
    // The folder that now has the name Music is not the one the game catalog's snapshot listed
    // under that name.
    ASSERT_EQ(rename(folder_.at("Music").c_str(), folder_.at("Old Music").c_str()), 0);
    add_with_sidecar(folder_, "Music", "fldm", "MACS", true);
    EXPECT_EQ(catalog_open_child_folder(&game_, folder_.fd(), "Music", &other, &fd), 2) << "replaced";
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(other.entryCount, 0u);
}

}  // namespace
