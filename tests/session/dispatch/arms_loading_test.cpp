// The game's resource loading: its data files opened from their sidecar
// resource forks (with the size limit and the checks against links and
// replaced files), resources fetched at the loader's call sites and held
// until their follow-up calls end them, and the files closed again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/dispatch/arms_test_support.h"

namespace {

using namespace dispatch_test;
namespace st = dispatch_stubs;

constexpr uint32_t kName = kScratch + 0x800;
constexpr uint32_t kBlock = kScratch + 0x900;
constexpr uint32_t kBlockName = kScratch + 0xA00;
// 8 × 1024 × 1024 = 8,388,608 bytes. A fork of exactly this size opens, and one byte more is
// refused.
constexpr uint64_t kDataForkLimit = 8u * 1024u * 1024u;

// Loader call sites.
constexpr uint32_t kLoadMaze = 0x10000E70u;
// Each site address is passed as lr, and the same stub accepts or refuses a call depending on
// which site it comes from.
constexpr uint32_t kLoadSprite = 0x100015BCu;
constexpr uint32_t kLoadSheet = 0x10000F28u;
constexpr uint32_t kLoadEffect = 0x10016E60u;
constexpr uint32_t kCloseSprites = 0x10000FA4u;
constexpr uint32_t kCloseSounds = 0x10001010u;

// 64 distinct bytes, 0x40 to 0x7F, so the fetched handle has a known size of 64.
std::vector<uint8_t> maze_bytes() {
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x40 + i);
    return bytes;
}

// 'Maze' 4000 and 4079 sit at both ends of the range the maze site accepts. 'Spra' 7 and 'XSht'
// 201 give the sprite and sheet sites one resource each.
ResourceFork sprites_fork() {
    ResourceForkBuilder builder;
    builder.add(fork_type("Maze"), 4000, maze_bytes());
    builder.add(fork_type("Maze"), 4079, {1, 2});
    builder.add(fork_type("Spra"), 7, {3, 4, 5, 6});
    builder.add(fork_type("XSht"), 201, {7});
    return builder.build();
}

// One 40-byte 'snd ' 128; the same fork also serves Zub Titles.
ResourceFork sounds_fork() {
    ResourceForkBuilder builder;
    builder.add(fork_type("snd "), 128, std::vector<uint8_t>(40, 0x80));
    return builder.build();
}

// A well-formed fork of exactly `size` bytes: one resource, then filler after the map.
std::vector<uint8_t> fork_of_size(uint64_t size) {
    // Growing the built fork pads it with zeros after its map, so accepted and refused sizes
    // differ only in length, not in content.
    std::vector<uint8_t> bytes = ResourceForkBuilder().add(fork_type("Maze"), 4000, {9}).build().bytes;
    bytes.resize(static_cast<size_t>(size), 0);
    return bytes;
}

class LoadingTest : public ArmsTest {
  public:
    void SetUp() override {
        ArmsTest::SetUp();
        write_data_file("Zub Sprites", sprites_fork().bytes);
        write_data_file("Zub Sounds", sounds_fork().bytes);
        write_data_file("Zub Titles", sounds_fork().bytes);
        all_stages();
        session->windowState.progressControl = 0x10403000u;  // the loading bar exists
    }

    void write_data_file(const std::string& name, const std::vector<uint8_t>& fork) {
        // The data fork is four bytes of text. The resource fork lives only in the AppleDouble
        // "._" sidecar, with Finder type 'rsrc' and creator 'XMaz'.
        ground.gameFolder.write_file(name, {'d', 'a', 't', 'a'});
        ground.gameFolder.write_file(
            "._" + name,
            AppleDoubleWriter().finder_info(finder_info_bytes("rsrc", "XMaz")).resource_fork(fork).build());
    }

    // PBGetCatInfo of the game folder's first entry: fills the game catalog.
    Outcome open_game_catalog() {
        mem().write32(kBlock + 18, kBlockName);  // ioNamePtr
        mem().write16(kBlock + 22, 0xFFD6u);     // ioVRefNum: the working directory
        mem().write16(kBlock + 28, 1);           // ioFDirIndex
        mem().write32(kBlock + 48, 3);           // ioDirID: the game folder
        return call(st::PBGetCatInfo, {{3, kBlock}});
    }

    Outcome open_res_file(const std::string& name) {
        write_pascal(kName, name);
        return call(st::OpenResFile, {{3, kName}});
    }

    // The refNum of whichever file resources.currentFile indexes; each successful OpenResFile
    // makes the new file current.
    int16_t current_ref() const { return session->resources.files[session->resources.currentFile].refNum; }

    uint32_t handle_size(uint32_t handle) {
        uint32_t address = 0, size = 0;
        // 0xFFFFFFFF marks a handle zone B cannot resolve, so a dead handle never passes for size
        // 0.
        return classic_heap_resolve(&session->zoneB, &g(), handle, &address, &size) == 0 ? size : 0xFFFFFFFFu;
    }
};

TEST_F(LoadingTest, DataFileBeforeTheGameCatalogIsRefused) {
    write_pascal(kName, "Zub Titles");
    g().r[3] = kName;
    // The snapshot lets expect_unchanged check that the refusal with status 2 changed nothing the
    // snapshot recorded.
    snapshot();
    expect_unchanged("OpenResFile before PBGetCatInfo", call(st::OpenResFile), st::OpenResFile, 2);
}

// The whole life of a loading-time resource, from opening its file to closing it.
TEST_F(LoadingTest, LifecycleFromOpenToClose) {
    ASSERT_EQ(open_game_catalog().status, 0u);
    ASSERT_EQ(session->gameCatalogOpen, 1u);

    const Outcome sprites = open_res_file("Zub Sprites");
    expect_completed("OpenResFile sprites", sprites);
    // Sprites opens as refNum 5, sounds below as 4, and titles elsewhere as 6; each newly opened
    // file becomes the current one.
    EXPECT_EQ(g().r[3], 5u);
    ASSERT_NE(session->spritesFork, nullptr);
    EXPECT_EQ(current_ref(), 5);
    EXPECT_EQ(session->resErrorValid, 1u);
    EXPECT_EQ(session->resError, 0);
    EXPECT_EQ(exploration_resource_matches(session, 5, sprites_fork().data(), sprites_fork().size()), 1u);

    ASSERT_EQ(open_res_file("Zub Sounds").status, 0u);
    EXPECT_EQ(g().r[3], 4u);
    EXPECT_EQ(current_ref(), 4);
    // Sprites is made current again because the maze site takes 'Maze' only from that file.
    ASSERT_EQ(call(st::UseResFile, {{3, 5}}).status, 0u);

    // A 'Maze' is fetched at its site and held.
    const Outcome got = call(st::GetResource, {{3, resource_type("Maze")}, {4, 4000}}, kLoadMaze);
    expect_completed("GetResource 'Maze' 4000", got);
    const uint32_t maze = g().r[3];
    ASSERT_NE(maze, 0u);
    EXPECT_EQ(session->heldResource, maze);
    EXPECT_EQ(handle_size(maze), 64u);

    // A second load is refused while one is held.
    g().r[3] = resource_type("Maze");
    g().r[4] = 4079;
    g().lr = kLoadMaze;
    snapshot();
    expect_unchanged("second GetResource", call(st::GetResource, {}, kLoadMaze), st::GetResource, 2);

    // Growing is refused, shrinking done, all at the follow-up sites.
    EXPECT_EQ(call(st::SetHandleSize, {{3, maze}, {4, 65}}, 0x10000E9Cu).status, 2u);
    EXPECT_EQ(handle_size(maze), 64u);
    expect_completed("SetHandleSize 16", call(st::SetHandleSize, {{3, maze}, {4, 16}}, 0x10000E9Cu));
    EXPECT_EQ(handle_size(maze), 16u);
    EXPECT_EQ(g().r[3], maze) << "r3 stays the handle";
    EXPECT_EQ(call(st::DetachResource, {{3, maze + 4}}, 0x10000E84u).status, 2u) << "not the held handle";
    expect_completed("DetachResource", call(st::DetachResource, {{3, maze}}, 0x10000E84u));
    // -108 is planted in zone B and cleared again afterwards, so only this MemError sees it;
    // 0xFFFFFF94 is -108 in 32 bits.
    session->zoneB.memError = -108;
    expect_completed("MemError", call(st::MemError, {}, 0x10000EA4u));
    EXPECT_EQ(g().r[3], 0xFFFFFF94u) << "zone B's memError, sign-extended";
    session->zoneB.memError = 0;
    EXPECT_EQ(session->heldResource, maze);

    // The call at 0x10029968 ends it.
    expect_completed("end of the held resource", call(st::HeldResourceEnd, {{3, maze}}, 0x10000EC0u));
    EXPECT_EQ(session->heldResource, 0u);
    EXPECT_EQ(handle_size(maze), 16u) << "the detached handle is the game's";

    // CloseResFile refused while current, done once another file is current.
    g().r[3] = 5;
    g().lr = kCloseSprites;
    snapshot();
    expect_unchanged("CloseResFile while current", call(st::CloseResFile, {}, kCloseSprites),
                     st::CloseResFile, 2);
    ASSERT_EQ(call(st::UseResFile, {{3, 4}}).status, 0u);
    const uint32_t filesBefore = session->resources.fileCount;
    expect_completed("CloseResFile 5", call(st::CloseResFile, {{3, 5}}, kCloseSprites));
    EXPECT_EQ(session->resources.fileCount, filesBefore - 1);
    EXPECT_EQ(classic_res_file_index(&session->resources, 5), -1);
    EXPECT_EQ(current_ref(), 4);
    EXPECT_NE(session->spritesFork, nullptr) << "the fork stays with the session";

    // The same file cannot be opened a second time.
    write_pascal(kName, "Zub Sprites");
    g().r[3] = kName;
    snapshot();
    expect_unchanged("reopen", call(st::OpenResFile), st::OpenResFile, 2);
}

// Each call site's type, ID range and file.
TEST_F(LoadingTest, CallSitesTakeOnlyTheirTypesAndFiles) {
    ASSERT_EQ(open_game_catalog().status, 0u);
    ASSERT_EQ(open_res_file("Zub Sounds").status, 0u);
    ASSERT_EQ(open_res_file("Zub Sprites").status, 0u);
    // current is the refNum made current before the call. Status 0 means the call completed, and
    // any other value is the expected refusal.
    struct Case {
        const char* what;
        uint32_t lr;
        uint32_t type;
        uint32_t id;
        int16_t current;
        uint32_t status;
    };
    // The maze site takes only IDs 4000 to 4079, as 3999 and 4080 failing shows, and 0xFFFFFFFF
    // checks that -1 does not slip under the lower bound. 'XSht' takes only 201, and 'snd ' takes
    // only 128 from the sounds file.
    const Case cases[] = {
        {"'Maze' 4000", kLoadMaze, resource_type("Maze"), 4000, 5, 0},
        {"'Maze' 4079", kLoadMaze, resource_type("Maze"), 4079, 5, 0},
        {"'Maze' 3999", kLoadMaze, resource_type("Maze"), 3999, 5, 2},
        {"'Maze' 4080", kLoadMaze, resource_type("Maze"), 4080, 5, 2},
        {"'Maze' -1 as unsigned", kLoadMaze, resource_type("Maze"), 0xFFFFFFFFu, 5, 2},
        {"'Spra' at the maze site", kLoadMaze, resource_type("Spra"), 4000, 5, 2},
        {"'Maze' from the sounds file", kLoadMaze, resource_type("Maze"), 4000, 4, 2},
        {"'Spra' any ID", kLoadSprite, resource_type("Spra"), 7, 5, 0},
        {"'Sprb' missing", kLoadSprite, resource_type("Sprb"), 7, 5, 2},
        {"'XSht' 201", kLoadSheet, resource_type("XSht"), 201, 5, 0},
        {"'XSht' 202", kLoadSheet, resource_type("XSht"), 202, 5, 2},
        {"'snd ' 128 from sounds", kLoadEffect, resource_type("snd "), 128, 4, 0},
        {"'snd ' 128 from sprites", kLoadEffect, resource_type("snd "), 128, 5, 2},
        {"'snd ' 140", kLoadEffect, resource_type("snd "), 140, 4, 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call(st::UseResFile, {{3, static_cast<uint32_t>(c.current)}}).status, 0u);
        const Outcome out = call(st::GetResource, {{3, c.type}, {4, c.id}}, c.lr);
        EXPECT_EQ(out.status, c.status) << c.what;
        // After a success the resource is released and heldResource is cleared by hand; otherwise
        // the next case would be refused as a second load while one is held.
        if (out.status == 0) {
            EXPECT_EQ(session->heldResource, g().r[3]) << c.what;
            ASSERT_EQ(call(st::ReleaseResource, {{3, g().r[3]}}).status, 0u) << c.what;
            session->heldResource = 0;
        } else {
            EXPECT_EQ(session->heldResource, 0u) << c.what;
        }
    }
}

TEST_F(LoadingTest, CloseChecksTheSiteAndItsFile) {
    ASSERT_EQ(open_game_catalog().status, 0u);
    ASSERT_EQ(open_res_file("Zub Sounds").status, 0u);
    ASSERT_EQ(open_res_file("Zub Sprites").status, 0u);
    // Sounds at the sprites' site, and a file not open, are refused.
    expect_unchanged("wrong file for the site",
                     call_after_snapshot(st::CloseResFile, {{3, 4}}, kCloseSprites), st::CloseResFile, 2);
    ASSERT_EQ(call(st::GetResource, {{3, resource_type("Maze")}, {4, 4000}}, kLoadMaze).status, 0u);
    const uint32_t maze = g().r[3];
    // Ending the held resource is not enough: the 'Maze' handle is still loaded from file 5, so
    // closing that file stays refused until ReleaseResource.
    ASSERT_EQ(call(st::HeldResourceEnd, {{3, maze}}, 0x10000EC0u).status, 0u);
    ASSERT_EQ(call(st::UseResFile, {{3, 4}}).status, 0u);
    g().r[3] = 5;
    snapshot();
    expect_unchanged("a loaded resource of the file", call(st::CloseResFile, {}, kCloseSprites),
                     st::CloseResFile, 2);
    ASSERT_EQ(call(st::ReleaseResource, {{3, maze}}).status, 0u);
    EXPECT_EQ(call(st::CloseResFile, {{3, 5}}, kCloseSprites).status, 0u);
    EXPECT_EQ(call(st::CloseResFile, {{3, 4}}, kCloseSounds).status, 2u) << "sounds is the current file";
}

// Fork sizes and host objects the data file's open refuses or accepts.
struct ForkCase {
    const char* what;
    uint64_t forkSize;  // 0: the sidecar has no fork entry
    // Runs after the game catalog has been read and before the snapshot, to change the host files
    // under it; nullptr leaves them alone.
    void (*spoil)(const TempFolder& folder);
    // Expected dispatch status: 0 opens the file, 2 refuses it.
    uint32_t status;
};

// Swaps the data file for a symbolic link to another regular file.
void link_in_place(const TempFolder& folder) {
    folder.write_file("Elsewhere", {'d'});
    folder.remove("Zub Titles");
    folder.make_symlink("Elsewhere", "Zub Titles");
}
// Renames a new file over the data file, so the name now leads to a different file than the
// catalog saw.
void replace_file(const TempFolder& folder) {
    folder.write_file("Zub Titles.new", {'n', 'e', 'w'});
    ASSERT_EQ(std::rename(folder.at("Zub Titles.new").c_str(), folder.at("Zub Titles").c_str()), 0);
}
void remove_sidecar(const TempFolder& folder) {
    folder.remove("._Zub Titles");
}
// The sidecar name now leads to a FIFO rather than a regular file.
void fifo_sidecar(const TempFolder& folder) {
    folder.remove("._Zub Titles");
    folder.make_fifo("._Zub Titles");
}

class ForkLimitTest : public LoadingTest, public ::testing::WithParamInterface<ForkCase> {};

TEST_P(ForkLimitTest, OpensOrRefusesLeavingNothing) {
    const ForkCase& c = GetParam();
    // A zero size writes a sidecar with Finder info but no resource-fork entry at all.
    if (c.forkSize == 0) {
        ground.gameFolder.write_file(
            "._Zub Titles", AppleDoubleWriter().finder_info(finder_info_bytes("rsrc", "XMaz")).build());
    } else {
        write_data_file("Zub Titles", fork_of_size(c.forkSize));
    }
    ASSERT_EQ(open_game_catalog().status, 0u);
    if (c.spoil != nullptr) c.spoil(ground.gameFolder);
    write_pascal(kName, "Zub Titles");
    g().r[3] = kName;
    snapshot();
    // Descriptors are counted around the open, so accepted and refused cases alike must show
    // nothing left open.
    const int descriptors = count_open_descriptors();
    const Outcome out = call(st::OpenResFile);
    EXPECT_EQ(count_open_descriptors(), descriptors) << c.what;
    if (c.status != 0) {
        expect_unchanged(c.what, out, st::OpenResFile, c.status);
        return;
    }
    expect_completed(c.what, out);
    // Titles opens as refNum 6, and the current file's forkLength equals the whole sidecar fork
    // size, 8,388,608 bytes in the largest accepted case.
    EXPECT_EQ(g().r[3], 6u);
    ASSERT_NE(session->titlesFork, nullptr);
    EXPECT_EQ(session->resources.files[session->resources.currentFile].forkLength, c.forkSize);
}

const ForkCase kForkCases[] = {
    {"small fork", 1000, nullptr, 0},
    {"fork of exactly 8 MiB", kDataForkLimit, nullptr, 0},
    {"fork one byte above 8 MiB", kDataForkLimit + 1, nullptr, 2},
    {"no fork entry", 0, nullptr, 2},
    {"no sidecar", 300, remove_sidecar, 2},
    {"a FIFO as sidecar", 300, fifo_sidecar, 2},
    {"a link in the file's place", 300, link_in_place, 2},
    {"a file replaced after the snapshot", 300, replace_file, 2},
};

INSTANTIATE_TEST_SUITE_P(Forks, ForkLimitTest, ::testing::ValuesIn(kForkCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(LoadingTest, NamesOtherThanTheDataFilesAreRefused) {
    ASSERT_EQ(open_game_catalog().status, 0u);
    // One character short, one extra, a different case, a folder's name and the empty name are all
    // refused.
    const char* names[] = {"Zub Sprite", "Zub Spritesx", "zub sprites", "Levels", ""};
    for (const char* name : names) {
        write_pascal(kName, name);
        g().r[3] = kName;
        snapshot();
        expect_unchanged(name, call(st::OpenResFile), st::OpenResFile, 2);
    }
    g().r[3] = kGuestBase + kGuestSize - 4;  // the length byte reads, the name does not
    // The 11 name bytes after the length byte run 8 bytes past the end of guest memory, and such a
    // read answers 1 rather than the name refusal 2.
    mem().write8(g().r[3], 11);
    snapshot();
    expect_unchanged("name past guest memory", call(st::OpenResFile), st::OpenResFile, 1);
}

// An empty fork entry is no fork.
TEST_F(LoadingTest, EmptyForkIsRefused) {
    // The sidecar has a resource-fork entry of length 0, unlike the no-fork case, and it is
    // refused all the same.
    ground.gameFolder.write_file(
        "._Zub Titles",
        AppleDoubleWriter().finder_info(finder_info_bytes("rsrc", "XMaz")).resource_fork({}).build());
    ASSERT_EQ(open_game_catalog().status, 0u);
    write_pascal(kName, "Zub Titles");
    g().r[3] = kName;
    snapshot();
    expect_unchanged("empty fork", call(st::OpenResFile), st::OpenResFile, 2);
}

}  // namespace
