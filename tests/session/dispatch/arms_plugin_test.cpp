// The music plug-in: the game's call of it run against a small fake
// plug-in that opens a song through the Music folder's file view, the call's
// preconditions, and the plug-in's resource file (1 MiB at most) opened,
// read, detached from and closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest/music/plugin_address_map.h"
#include "guest/music/plugin_graph.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/session/dispatch/arms_test_support.h"

namespace {

using namespace dispatch_test;
using namespace ppc_asm;
namespace st = dispatch_stubs;

// ready_for_call copies the plug-in image here, and plugin_call passes this address in r3 as the
// game's code.
constexpr uint32_t kCodeCopy = 0x10D00000u;  // where the game's plug-in code handle points
constexpr uint32_t kSongName = kScratch + 0x100;
constexpr uint32_t kBlock = kScratch + 0x200;
constexpr uint32_t kBlockName = kScratch + 0x300;
constexpr uint32_t kFileSpec = kScratch + 0x400;
// Passed in r7. The session records it as the output slot once the call is reached.
constexpr uint32_t kOutputSlot = 0x10D10000u;
// The limit is inclusive: a fork of exactly this many bytes opens, and one byte more is refused.
constexpr uint64_t kPluginForkLimit = 1024u * 1024u;

// The fake plug-in: FSOpen of "Song" with permission 0, then answers the
// file's reference number. Every stub slot is branched to, as in the real one.
std::vector<uint8_t> fake_plugin() {
    // Each of the image's first kPluginStubCount words is a bl to the matching plugin stub, so
    // every slot is branched to once.
    ProgramImage image(kPluginCodeAddress, 0x2600);
    for (uint32_t slot = 0; slot < kPluginStubCount; ++slot)
        image.put(kPluginCodeAddress + 4 * slot, bl(kPluginCodeAddress + 4 * slot, plugin_stub(slot)));
    const uint32_t at = kPluginEntry;
    // Prologue: LR is saved at 8(r1) and a 96-byte frame is pushed. r3 gets kSongName's address
    // from its high and low halves, r4 is permission 0, and r5 points at 56(r1) for the reference
    // number.
    image.put(at, {mflr(0), stw(0, 8, 1), stwu(1, -96, 1), lis(3, static_cast<int32_t>(kSongName >> 16)),
                   ori(3, 3, kSongName & 0xFFFFu), li(4, 0), addi(5, 1, 56)});
    image.put(at + 28, bl(at + 28, plugin_stub(1)));  // FSOpen
    // r2 is restored from 20(r1), the caller's TOC slot. lha sign-extends the 16-bit reference
    // number into r3 before the frame is popped and the routine returns.
    image.put(at + 32, {lwz(2, 20, 1), lha(3, 56, 1), addi(1, 1, 96), lwz(0, 8, 1), mtlr(0), blr()});
    return image.bytes();
}

// A 'STR ' 128 holding "Plug" and a 'PCOD' 1 of 24 bytes. The tests check that 24-byte size after
// Get1Resource.
ResourceFork plugin_fork() {
    ResourceForkBuilder builder;
    builder.add(fork_type("STR "), 128, pascal_bytes("Plug"));
    builder.add(fork_type("PCOD"), 1, std::vector<uint8_t>(24, 0xC3));
    return builder.build();
}

// Zero bytes are appended to the built fork to reach the asked size, so the large forks differ
// from plugin_fork only in length.
std::vector<uint8_t> fork_of_size(uint64_t size) {
    std::vector<uint8_t> bytes = plugin_fork().bytes;
    bytes.resize(static_cast<size_t>(size), 0);
    return bytes;
}

class PluginTest : public ArmsTest {
  public:
    void SetUp() override {
        ArmsTest::SetUp();
        // The plug-in file is written before any folder is opened. gworld follows because code
        // handles and plug-in resources live in zone C.
        write_plugin_file("Plug", "IMPL", plugin_fork().bytes);
        continuation();
        window();
        gworld();
        window_created();
        std::string error;
        const std::vector<uint8_t> block = fake_plugin();
        ASSERT_EQ(mod_plugin_load_code(&g(), block.data(), block.size(), &error), 0) << error;
        write_pascal(kSongName, "Song");
    }

    void write_plugin_file(const std::string& name, const std::string& type,
                           const std::vector<uint8_t>& fork) {
        // The data fork is a single byte. The AppleDouble "._" file carries the Finder type, the
        // creator and the resource fork.
        ground.gameFolder.write_file("Music Plugs/" + name, {'p'});
        ground.gameFolder.write_file(
            "Music Plugs/._" + name,
            AppleDoubleWriter().finder_info(finder_info_bytes(type, "XMaz")).resource_fork(fork).build());
    }

    // PBGetCatInfo of the first entry of Music (5) or Music Plugs (6): opens that folder.
    Outcome open_folder(uint32_t dirID) {
        // These are catalog parameter block fields: name pointer at 18, volume at 22, index 1 at
        // 28 for the first entry, and directory ID at 48.
        mem().write32(kBlock + 18, kBlockName);
        mem().write16(kBlock + 22, 0xFFF7u);  // the volume
        mem().write16(kBlock + 28, 1);
        mem().write32(kBlock + 48, dirID);
        return call(st::PBGetCatInfo, {{3, kBlock}});
    }

    // The game's state at its plug-in call: Music open and current, the code locked and copied.
    void ready_for_call() {
        ASSERT_EQ(open_folder(5).status, 0u);
        // HSetVol with dirID 5 makes Music the current directory, which the plug-in's FSOpen of
        // "Song" relies on.
        ASSERT_EQ(call(st::HSetVol, {{3, 0}, {4, 0xFFF7u}, {5, 5}}).status, 0u);
        ASSERT_EQ(session->currentDirectory.currentDirID, 5);
        const std::vector<uint8_t>& image = plugin_image();
        // The copy must match plugin_image byte for byte, since one changed byte at offset 5000 is
        // enough for the call to be refused.
        for (size_t i = 0; i < image.size(); ++i)
            mem().write8(kCodeCopy + static_cast<uint32_t>(i), image[i]);
        session->pluginCodeHandle = new_handle(session->zoneC, 16);
    }

    Outcome plugin_call(uint32_t code = kCodeCopy) {
        // r4 is the volume, r5 the resource type 'IMPL' and r7 the output slot. r6 is left as the
        // caller's.
        return call(st::PluginCall, {{3, code}, {4, 0xFFE1u}, {5, resource_type("IMPL")}, {7, kOutputSlot}});
    }

    // An FSSpec at kFileSpec: vRefNum, parID (at offset 2), the name.
    void write_file_spec(const std::string& name, uint32_t vRefNum = 0xFFF7u, uint32_t parID = 6) {
        // parID is stored as two halfwords, high first, at offsets 2 and 4; the Pascal name starts
        // at offset 6.
        mem().write16(kFileSpec, vRefNum);
        mem().write16(kFileSpec + 2, parID >> 16);
        mem().write16(kFileSpec + 4, parID & 0xFFFFu);
        write_pascal(kFileSpec + 6, name);
    }
    Outcome open_plugin(const std::string& name) {
        write_file_spec(name);
        return call(st::FSpOpenResFile, {{3, kFileSpec}, {4, 0}});
    }
};

TEST_F(PluginTest, CallRunsThePluginOverTheMusicFolder) {
    ready_for_call();
    const Outcome out = plugin_call();
    expect_completed("plug-in call", out);
    // The first file slot answers reference number 256, which the fake plug-in hands back through
    // r3.
    EXPECT_EQ(g().r[3], 256u) << "the song opened in the first file slot";
    EXPECT_EQ(session->openFiles[0].isOpen, 1u);
    EXPECT_EQ(exploration_mod_calls(session), 1u);
    EXPECT_EQ(exploration_mod_imports(session), 1u);
    EXPECT_EQ(exploration_mod_output_slot(session), kOutputSlot);
}

// Refused by the arm's checks, nothing changes; refused by the plug-in call
// itself, only the output slot has taken the game's r7, which is set before
// the call so that a failure report names this call's slot.
TEST_F(PluginTest, PreconditionsRefuseAndChangeNothing) {
    ready_for_call();
    constexpr uint32_t kPreviousSlot = 0x10D20000u;
    // A slot value the call must not touch unless it gets past the arm's own checks.
    session->pluginOutputSlot = kPreviousSlot;
    struct Case {
        const char* what;
        void (*spoil)(PluginTest& t);
        uint32_t code;
        bool reachesTheCall;
    };
    const Case cases[] = {
        {"one byte of the code differs", [](PluginTest& t) { t.mem().write8(kCodeCopy + 5000, 0); },
         kCodeCopy, false},
        {"the code runs past guest memory", nullptr, kGuestBase + kGuestSize - 100, false},
        {"the code is shifted by one byte", nullptr, kCodeCopy + 1, false},
        {"Music not open", [](PluginTest& t) { t.session->musicOpen = 0; }, kCodeCopy, false},
        {"Music not current", [](PluginTest& t) { t.session->currentDirectory.currentDirID = 3; }, kCodeCopy,
         true},
    };
    for (const Case& c : cases) {
        // The byte at offset 5000 is saved first, so the case that zeroes it can be undone after
        // the call.
        const uint8_t byte = static_cast<uint8_t>(mem().read8(kCodeCopy + 5000));
        if (c.spoil != nullptr) c.spoil(*this);
        const Outcome out = call_after_snapshot(
            st::PluginCall, {{3, c.code}, {4, 0xFFE1u}, {5, resource_type("IMPL")}, {7, kOutputSlot}});
        // Only "Music not current" gets past the arm's checks to the plug-in call, so only that
        // case sets the slot to kOutputSlot.
        EXPECT_EQ(exploration_mod_output_slot(session), c.reachesTheCall ? kOutputSlot : kPreviousSlot)
            << c.what;
        // The slot, the byte, musicOpen and the current directory are all put back, so each case
        // spoils only its own precondition.
        session->pluginOutputSlot = kPreviousSlot;
        expect_unchanged(c.what, out, st::PluginCall, 2);
        mem().write8(kCodeCopy + 5000, byte);
        session->musicOpen = 1;
        session->currentDirectory.currentDirID = 5;
    }
    EXPECT_EQ(plugin_call().status, 0u) << "the call is accepted once everything is back";
}

TEST_F(PluginTest, BeforeTheLiveStageOnlyTheFirstCallIsAccepted) {
    ready_for_call();
    ASSERT_EQ(plugin_call().status, 0u);
    // Before live(), a second call is refused with 2 and leaves the session unchanged; from the
    // live stage on, every call is accepted.
    expect_unchanged("second call", call_after_snapshot(st::PluginCall), st::PluginCall, 2);
    live();
    EXPECT_EQ(plugin_call().status, 0u);
    EXPECT_EQ(plugin_call().status, 0u);
    // The count is the first call plus the two live ones; the refused call is not counted.
    EXPECT_EQ(exploration_mod_calls(session), 3u);
}

TEST_F(PluginTest, PluginFileOpensReadsAndCloses) {
    ASSERT_EQ(open_folder(6).status, 0u);
    ASSERT_EQ(session->pluginsOpen, 1u);
    const Outcome out = open_plugin("Plug");
    expect_completed("FSpOpenResFile", out);
    // The plug-in's resource file gets reference number 3.
    EXPECT_EQ(g().r[3], 3u);
    ASSERT_NE(session->pluginFork, nullptr);
    EXPECT_EQ(session->resErrorValid, 1u);
    EXPECT_EQ(exploration_resource_matches(session, 3, plugin_fork().data(), plugin_fork().size()), 1u);
    expect_unchanged("a second open", call_after_snapshot(st::FSpOpenResFile, {{3, kFileSpec}, {4, 0}}),
                     st::FSpOpenResFile, 2);

    // Get1Resource on the plug-in's file loads into zone C; a miss is nil.
    expect_completed("Get1Resource 'PCOD' 1", call(st::Get1Resource, {{3, resource_type("PCOD")}, {4, 1}}));
    const uint32_t code = g().r[3];
    uint32_t address = 0, size = 0;
    // The 'PCOD' handle resolves in zone C to 24 bytes, the size plugin_fork gave it.
    ASSERT_EQ(classic_heap_resolve(&session->zoneC, &g(), code, &address, &size), 0);
    EXPECT_EQ(size, 24u);
    expect_completed("Get1Resource miss", call(st::Get1Resource, {{3, resource_type("PCOD")}, {4, 2}}));
    EXPECT_EQ(g().r[3], 0u);

    // Closing is refused while a resource of it is loaded; detaching frees it.
    expect_unchanged("close with a loaded resource", call_after_snapshot(st::CloseResFile, {{3, 3}}),
                     st::CloseResFile, 2);
    // The code handle still passes through PluginHandleCall before it is detached.
    expect_completed("0x10029EF0", call(st::PluginHandleCall, {{3, code}}));
    expect_completed("DetachResource", call(st::DetachResource, {{3, code}}));
    // Closing removes the newest file, so the count drops by one and the current file becomes the
    // last one left, index files - 2.
    const uint32_t files = session->resources.fileCount;
    expect_completed("CloseResFile 3", call(st::CloseResFile, {{3, 3}}));
    EXPECT_EQ(session->pluginFork, nullptr);
    EXPECT_EQ(session->resources.fileCount, files - 1);
    EXPECT_EQ(session->resources.currentFile, files - 2);
    // Open again once closed.
    EXPECT_EQ(open_plugin("Plug").status, 0u);
}

TEST_F(PluginTest, CloseOnlyWhenItIsTheNewestFile) {
    ASSERT_EQ(open_folder(6).status, 0u);
    ASSERT_EQ(open_plugin("Plug").status, 0u);
    // Once file 1 is current, file 3 cannot be closed; refusal leaves the session unchanged with
    // 2.
    ASSERT_EQ(call(st::UseResFile, {{3, 1}}).status, 0u);
    expect_unchanged("not current", call_after_snapshot(st::CloseResFile, {{3, 3}}), st::CloseResFile, 2);
}

struct FileSpecCase {
    const char* what;
    std::string name;
    uint32_t vRefNum;
    uint32_t parID;
    uint32_t status;
};

class PluginFileSpecTest : public PluginTest, public ::testing::WithParamInterface<FileSpecCase> {};

TEST_P(PluginFileSpecTest, RefusedFileSpecsChangeNothing) {
    // A 'TEXT' file and a folder with an 'IMPL' sidecar exist, so the type and folder cases are
    // refused for what they are and not because nothing is found.
    write_plugin_file("Text", "TEXT", plugin_fork().bytes);
    ground.gameFolder.make_folder("Music Plugs/Sub");
    ground.gameFolder.write_file("Music Plugs/._Sub", session_test::SessionGround::sidecar("IMPL"));
    ASSERT_EQ(open_folder(6).status, 0u);
    const FileSpecCase& c = GetParam();
    write_file_spec(c.name, c.vRefNum, c.parID);
    expect_unchanged(c.what, call_after_snapshot(st::FSpOpenResFile, {{3, kFileSpec}, {4, 0}}),
                     st::FSpOpenResFile, c.status);
}

// Every case except the name length keeps the valid volume 0xFFF7 or folder 6 so that only one
// field is wrong; the Music folder is parID 5.
const FileSpecCase kFileSpecCases[] = {
    {"another volume", "Plug", 0xFFD6u, 6, 2},
    {"the Music folder", "Plug", 0xFFF7u, 5, 2},
    {"a name of 32 characters", std::string(32, 'P'), 0xFFF7u, 6, 2},
    {"no such file", "Plugs", 0xFFF7u, 6, 2},
    {"a file of another type", "Text", 0xFFF7u, 6, 2},
    {"a folder", "Sub", 0xFFF7u, 6, 2},
};

INSTANTIATE_TEST_SUITE_P(FileSpecs, PluginFileSpecTest, ::testing::ValuesIn(kFileSpecCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

TEST_F(PluginTest, FileSpecPastGuestMemoryAnswersOne) {
    ASSERT_EQ(open_folder(6).status, 0u);
    // The FSSpec starts 30 bytes before the end of guest memory, so reading it fails and the arm
    // answers 1 with nothing changed.
    expect_unchanged("fileSpec at the end",
                     call_after_snapshot(st::FSpOpenResFile, {{3, kGuestBase + kGuestSize - 30}, {4, 0}}),
                     st::FSpOpenResFile, 1);
}

struct PluginForkCase {
    const char* what;
    uint64_t size;
    uint32_t status;
};

class PluginForkTest : public PluginTest, public ::testing::WithParamInterface<PluginForkCase> {};

TEST_P(PluginForkTest, ForkLimitIsOneMebibyte) {
    const PluginForkCase& c = GetParam();
    write_plugin_file("Big", "IMPL", fork_of_size(c.size));
    ASSERT_EQ(open_folder(6).status, 0u);
    write_file_spec("Big");
    if (c.status != 0) {
        expect_unchanged(c.what, call_after_snapshot(st::FSpOpenResFile, {{3, kFileSpec}, {4, 0}}),
                         st::FSpOpenResFile, c.status);
        return;
    }
    expect_completed(c.what, call(st::FSpOpenResFile, {{3, kFileSpec}, {4, 0}}));
    // The opened file's recorded fork length equals the full size, padding included.
    EXPECT_EQ(session->resources.files[session->resources.currentFile].forkLength, c.size);
}

const PluginForkCase kPluginForkCases[] = {
    {"exactly 1 MiB", kPluginForkLimit, 0},
    {"one byte more", kPluginForkLimit + 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Forks, PluginForkTest, ::testing::ValuesIn(kPluginForkCases),
                         [](const auto& info) { return case_name(info.param.what, info.index); });

}  // namespace
