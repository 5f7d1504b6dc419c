// The game's plug-in call over a synthetic plug-in whose entry makes the
// imports of a conversion in their usual order, and over small variants that
// end the call in each of its failure ways.
#include "session/plugin_invoke.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "guest/core/guest_memory.h"
#include "guest/music/plugin_address_map.h"
#include "guest/music/plugin_graph.h"
#include "tests/kit/catalog_test_folder.h"
#include "tests/kit/ppc_encoder.h"
#include "toolbox/files/volume_directory.h"

namespace {

using namespace ppc_asm;

constexpr uint32_t kGameStack = 0x1004E000u;
constexpr uint32_t kGameReturn = 0x10004567u;  // low bits set on purpose
constexpr uint32_t kNameAddress = 0x10050000u;
constexpr uint32_t kOutput = 0x10051000u;
constexpr uint32_t kSettings = 0x10052000u;
constexpr uint32_t kSongSize = 300;
constexpr uint32_t kSongBytesOffset = 0x10201DBCu;

using Words = std::vector<uint32_t>;

// Code placed from the entry on, with a branch to each of the 16 stubs in
// routine 1 so that every slot is served as in the real plug-in.
std::vector<uint8_t> plugin_block(const std::function<Words(uint32_t)>& entry_code) {
    ProgramImage image(kPluginCodeAddress, 0x2600);
    for (uint32_t slot = 0; slot < kPluginStubCount; ++slot)
        image.put(kPluginCodeAddress + 4 * slot, bl(kPluginCodeAddress + 4 * slot, plugin_stub(slot)));
    image.put(kPluginEntry, entry_code(kPluginEntry));
    return image.bytes();
}

// Appends a call of plug-in stub `slot` and the TOC reload after it.
void call_stub(Words& code, uint32_t at, uint32_t slot) {
    const uint32_t here = at + 4 * static_cast<uint32_t>(code.size());
    code.push_back(bl(here, plugin_stub(slot)));
    code.push_back(lwz(2, 20, 1));
}

// Opens the song, reads it into a new pointer, copies it to the output
// record, disposes the pointers and closes the file: the imports of 'IMPL'.
Words conversion(uint32_t at) {
    Words c;
    c.insert(c.end(), {mflr(0), stw(0, 8, 1), stwu(1, -96, 1), mr(31, 4), mr(30, 5)});
    c.push_back(mr(3, 31));
    call_stub(c, at, 0);  // c2pstr(name)
    c.insert(c.end(), {mr(3, 31), li(4, 0), addi(5, 1, 56)});
    call_stub(c, at, 1);  // FSOpen(name, 0, &ref)
    c.push_back(mr(3, 31));
    call_stub(c, at, 2);  // p2cstr(name)
    c.insert(c.end(), {lha(3, 56, 1), addi(4, 1, 60)});
    call_stub(c, at, 3);  // GetEOF(ref, &length)
    c.push_back(lwz(3, 60, 1));
    call_stub(c, at, 4);  // NewPtr(length)
    c.push_back(mr(29, 3));
    c.push_back(lwz(3, 60, 1));
    call_stub(c, at, 9);  // NewPtrClear(length)
    c.push_back(mr(28, 3));
    c.insert(c.end(), {lha(3, 56, 1), addi(4, 1, 60), mr(5, 29)});
    call_stub(c, at, 7);  // FSRead(ref, &count, buffer)
    c.insert(c.end(), {mr(3, 29), mr(4, 30), lwz(5, 60, 1)});
    call_stub(c, at, 10);  // BlockMove(buffer, output, count)
    c.push_back(mr(3, 29));
    call_stub(c, at, 6);  // DisposePtr
    c.push_back(mr(3, 28));
    call_stub(c, at, 6);
    c.push_back(lha(3, 56, 1));
    call_stub(c, at, 11);  // FSClose(ref)
    c.insert(c.end(), {li(3, 0), addi(1, 1, 96), lwz(0, 8, 1), mtlr(0), blr()});
    return c;
}

std::vector<uint8_t> song() {
    std::vector<uint8_t> bytes(kSongSize);
    for (uint32_t i = 0; i < kSongSize; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

class PluginInvokeTest : public TempFolderTest {
  public:
    void SetUp() override {
        TempFolderTest::SetUp();
        folder_.make_folder("Music");
        add_with_sidecar(folder_, "Music/Song.mod", "MODF", "XMaz", false, song());
        music_fd_ = folder_.open_folder("Music");
        ASSERT_GE(music_fd_, 0);
        ASSERT_EQ(0, macos_level_catalog_open(&catalog_, music_fd_));
        node_ = {folder_.fd(), kWorkingDirRefNum, kVolumeRefNum,
                 kRootDirID,   kGameFolderDirID,  kGameFolderName};
        directory_ = {&node_, music_fd_, kMusicDirID, kMusicDirID};
        for (OpenFileSlot& slot : slots_) slot = {-1, 0, 0};
        zone_ = std::make_unique<ClassicHeap>();
        ASSERT_EQ(0, classic_heap_init(zone_.get(), &memory_.state(), kZoneBStart, kZoneBSize));

        GuestState& g = memory_.state();
        for (uint32_t i = 0; i < 32; ++i) g.r[i] = 0xC0DE0000u + i;
        g.r[1] = kGameStack;
        g.r[2] = kGameToc;
        g.r[3] = 0x10060000u;  // the plug-in's code handle; compared by the dispatcher, not here
        g.r[4] = kPluginCallSelector;
        g.r[5] = kPluginMessageImport;
        g.r[6] = kNameAddress;
        g.r[7] = kOutput;
        g.r[8] = 0x10053000u;
        g.r[9] = kSettings;
        g.lr = kGameReturn;
        g.ctr = 0x55u;
        g.cr = 0x48000000u;
        g.fpr[31] = 0x0123456789ABCDEFull;
        const char name[] = "Song.mod";
        for (uint32_t i = 0; i < sizeof name; ++i)
            memory_.write8(kNameAddress + i, static_cast<uint8_t>(name[i]));
        load(conversion);
    }

    void TearDown() override {
        classic_level_files_close(slots_);
        classic_level_catalog_close(&catalog_);
        close(music_fd_);
        TempFolderTest::TearDown();
    }

    void load(const std::function<Words(uint32_t)>& entry_code) {
        const std::vector<uint8_t> block = plugin_block(entry_code);
        std::string error;
        ASSERT_EQ(0, mod_plugin_load_code(&memory_.state(), block.data(), block.size(), &error)) << error;
    }

    int invoke() {
        pc_ = game_stubs::PluginCall;
        return mod_exploration_invoke(zone_.get(), slots_, &catalog_, &directory_, &memory_.state(), &pc_,
                                      &imports_);
    }

    // The call as it stands (pc_ unchanged), with argument `missing` null.
    int invoke_raw(int missing) {
        return mod_exploration_invoke(missing == 0 ? nullptr : zone_.get(), missing == 1 ? nullptr : slots_,
                                      missing == 2 ? nullptr : &catalog_,
                                      missing == 3 ? nullptr : &directory_,
                                      missing == 4 ? nullptr : &memory_.state(),
                                      missing == 5 ? nullptr : &pc_, missing == 6 ? nullptr : &imports_);
    }

    int invoke_capturing(std::string* text) {
        ::testing::internal::CaptureStderr();
        const int status = invoke();
        *text = ::testing::internal::GetCapturedStderr();
        return status;
    }

    bool every_slot_closed() const {
        for (const OpenFileSlot& slot : slots_)
            if (slot.isOpen) return false;
        return true;
    }

    uint32_t live_pointer_blocks() const {
        uint32_t live = 0;
        for (const HeapBlock& block : zone_->pointerBlocks) live += block.live;
        return live;
    }

    GuestMemoryFixture memory_;
    int music_fd_ = -1;
    Catalog catalog_{};
    VolumeNode node_{};
    DirectoryState directory_{};
    OpenFileSlot slots_[kOpenFileSlots];
    std::unique_ptr<ClassicHeap> zone_;
    uint32_t pc_ = 0;
    uint32_t imports_ = 0xFFFFFFFFu;
};

TEST_F(PluginInvokeTest, ConversionMakesEveryImportAndReturnsToTheGame) {
    GuestState before = memory_.state();
    uint32_t largest_before = 0;
    ASSERT_EQ(0, classic_heap_largest_free(zone_.get(), &memory_.state(), &largest_before));

    std::string errors;
    ASSERT_EQ(0, invoke_capturing(&errors)) << errors;
    EXPECT_EQ("", errors);
    EXPECT_EQ(kGameReturn & ~3u, pc_);
    EXPECT_EQ(0u, memory_.state().r[3]);
    EXPECT_EQ(11u, imports_);

    // Only r3 of the game changed; its TOC was saved at r1 + 20.
    GuestState after = memory_.state();
    after.r[3] = before.r[3];
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before)) << "a game register other than r3 changed";
    EXPECT_EQ(kGameToc, memory_.read32(kGameStack + 20));

    const std::vector<uint8_t> expected = song();
    for (uint32_t i = 0; i < kSongSize; ++i)
        ASSERT_EQ(expected[i], memory_.read8(kOutput + i)) << "output byte " << i;
    EXPECT_EQ(std::string("Song.mod"),
              std::string(reinterpret_cast<const char*>(guest_range(&memory_.state(), kNameAddress, 9))));
    EXPECT_TRUE(every_slot_closed());
    EXPECT_EQ(0u, live_pointer_blocks());
    uint32_t largest_after = 0;
    ASSERT_EQ(0, classic_heap_largest_free(zone_.get(), &memory_.state(), &largest_after));
    EXPECT_EQ(largest_before, largest_after);
    EXPECT_EQ(0, zone_->memError);
}

TEST_F(PluginInvokeTest, RefusalsChangeNothing) {
    struct Refusal {
        const char* name;
        int missing;          // the null argument, or -1
        uint32_t r4, r5, pc;  // the game's r4, r5 and pc
        int32_t current_dir;
    };
    const uint32_t impl = kPluginMessageImport, call = game_stubs::PluginCall;
    const Refusal refusals[] = {
        {"zone", 0, 0xFFE1u, impl, call, kMusicDirID},
        {"open files", 1, 0xFFE1u, impl, call, kMusicDirID},
        {"catalog", 2, 0xFFE1u, impl, call, kMusicDirID},
        {"directory", 3, 0xFFE1u, impl, call, kMusicDirID},
        {"game state", 4, 0xFFE1u, impl, call, kMusicDirID},
        {"pc", 5, 0xFFE1u, impl, call, kMusicDirID},
        {"import counter", 6, 0xFFE1u, impl, call, kMusicDirID},
        {"wrong stub", -1, 0xFFE1u, impl, call + 24, kMusicDirID},
        {"r4", -1, 0xFFE2u, impl, call, kMusicDirID},
        {"r5 'TEST'", -1, 0xFFE1u, 0x54455354u, call, kMusicDirID},
        {"Levels current", -1, 0xFFE1u, impl, call, kLevelsDirID},
        {"game folder current", -1, 0xFFE1u, impl, call, kGameFolderDirID},
    };
    const GuestState original = memory_.state();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        memory_.state() = original;
        memory_.state().r[4] = r.r4;
        memory_.state().r[5] = r.r5;
        directory_.currentDirID = r.current_dir;
        const GuestState before = memory_.state();
        const uint32_t stack_word = memory_.read32(kGameStack + 20);
        imports_ = 0xFFFFFFFFu;
        pc_ = r.pc;
        EXPECT_EQ(2, invoke_raw(r.missing));
        EXPECT_EQ(0, std::memcmp(&before, &memory_.state(), sizeof before));
        EXPECT_EQ(r.pc, pc_);
        EXPECT_EQ(stack_word, memory_.read32(kGameStack + 20)) << "the TOC word was written";
        EXPECT_EQ(0xFFFFFFFFu, imports_);
        EXPECT_EQ(0u, live_pointer_blocks());
    }
}

// A routine with a frame, so it can return after its calls: `body` makes the
// calls and leaves the plug-in's result in r3.
Words framed(uint32_t at, const std::function<void(Words&, uint32_t)>& body) {
    Words c{mflr(0), stw(0, 8, 1), stwu(1, -96, 1)};
    body(c, at);
    c.insert(c.end(), {addi(1, 1, 96), lwz(0, 8, 1), mtlr(0), blr()});
    return c;
}

// Opens the name the game passed; a failed open gives the plug-in's -2.
Words open_or_minus_2(uint32_t at) {
    return framed(at, [](Words& c, uint32_t here) {
        c.insert(c.end(), {mr(31, 4), mr(3, 31)});
        call_stub(c, here, 0);  // c2pstr(name)
        c.insert(c.end(), {mr(3, 31), li(4, 0), addi(5, 1, 56)});
        call_stub(c, here, 1);  // FSOpen(name, 0, &ref)
        c.push_back(cmpwi(3, 0));
        const uint32_t branch_at = here + 4 * static_cast<uint32_t>(c.size());
        c.push_back(beq(branch_at, branch_at + 12));
        c.push_back(li(3, -2));
        c.push_back(b(branch_at + 8, branch_at + 16));
        c.push_back(li(3, 0));
    });
}

// Asks for a pointer larger than any zone can give and returns what it got.
Words oversized_new_ptr(uint32_t at) {
    return framed(at, [](Words& c, uint32_t here) {
        c.push_back(li(3, -3));  // 0xFFFFFFFD: above the largest size a pointer may have
        call_stub(c, here, 8);
    });
}

// Toolbox errors the plug-in sees in r3 are its own business: the call
// itself succeeds and the plug-in's answer goes back to the game.
TEST_F(PluginInvokeTest, ToolboxErrorsReachThePlugInAndTheCallSucceeds) {
    const char missing[] = "Missing.mod";
    for (uint32_t i = 0; i < sizeof missing; ++i)
        memory_.write8(kNameAddress + i, static_cast<uint8_t>(missing[i]));
    load(open_or_minus_2);
    std::string errors;
    ASSERT_EQ(0, invoke_capturing(&errors)) << errors;
    EXPECT_EQ("", errors);
    EXPECT_EQ(0xFFFFFFFEu, memory_.state().r[3]) << "the open got -43 and the plug-in answered -2";
    EXPECT_EQ(kGameReturn & ~3u, pc_);
    EXPECT_EQ(2u, imports_);
    EXPECT_TRUE(every_slot_closed());

    load(oversized_new_ptr);
    memory_.state().r[3] = 0x1234u;
    ASSERT_EQ(0, invoke_capturing(&errors)) << errors;
    EXPECT_EQ("", errors);
    EXPECT_EQ(0u, memory_.state().r[3]) << "no block for an oversized request";
    EXPECT_EQ(kMemFullErr, zone_->memError);
    EXPECT_EQ(1u, imports_);
    EXPECT_EQ(0u, live_pointer_blocks());
}

// Both members of each allocation pair are served alike: slots 4 and 5 give
// a block as it lies, slots 8 and 9 a zero-filled one, all in zone B.
TEST_F(PluginInvokeTest, EachAllocationSlotServesItsKind) {
    struct AllocationCase {
        uint32_t slot;
        bool cleared;
    };
    constexpr uint32_t kSize = 64;
    constexpr uint32_t kBlockArea = 0x1000;
    for (const AllocationCase c : {AllocationCase{4, false}, AllocationCase{5, false},
                                   AllocationCase{8, true}, AllocationCase{9, true}}) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        // Stale bytes where the zone's blocks go, after its master pointer area.
        for (uint32_t i = 0; i < kBlockArea; ++i)
            memory_.write8(kZoneBStart + kHeapMasterAreaBytes + i, 0xAA);
        load([&](uint32_t at) {
            return framed(at, [&](Words& code, uint32_t here) {
                code.push_back(li(3, kSize));
                call_stub(code, here, c.slot);
            });
        });
        std::string errors;
        ASSERT_EQ(0, invoke_capturing(&errors)) << errors;
        const uint32_t block = memory_.state().r[3];
        ASSERT_GE(block, kZoneBStart + kHeapMasterAreaBytes) << std::hex << block;
        ASSERT_LE(block, kZoneBStart + kHeapMasterAreaBytes + kBlockArea - kSize) << std::hex << block;
        EXPECT_EQ(1u, live_pointer_blocks());
        for (uint32_t i = 0; i < kSize; ++i)
            ASSERT_EQ(c.cleared ? 0u : 0xAAu, memory_.read8(block + i)) << "byte " << i;
        ASSERT_EQ(0, classic_dispose_ptr(zone_.get(), &memory_.state(), block));
    }
}

TEST_F(PluginInvokeTest, CToPascalOfTooLongATextFailsTheCall) {
    // 256 characters and no zero among them: longer than a Pascal string may be.
    for (uint32_t i = 0; i < 300; ++i) memory_.write8(kNameAddress + i, 'x');
    load([](uint32_t at) {
        Words c{mr(3, 4)};
        call_stub(c, at, 0);
        c.push_back(blr());
        return c;
    });
    const GuestState before = memory_.state();
    std::string errors;
    EXPECT_EQ(1, invoke_capturing(&errors));
    EXPECT_EQ("MOD import 102023c0 failed 1\n", errors);
    EXPECT_EQ(0, std::memcmp(&before, &memory_.state(), sizeof before));
    EXPECT_EQ(game_stubs::PluginCall, pc_);
    EXPECT_EQ(uint32_t{'x'}, memory_.read8(kNameAddress)) << "the text was not moved";
}

TEST_F(PluginInvokeTest, ThePlugInsResultGoesBackWholeInR3) {
    load([](uint32_t) { return Words{li(3, -2), blr()}; });
    ASSERT_EQ(0, invoke());
    EXPECT_EQ(0xFFFFFFFEu, memory_.state().r[3]);
    EXPECT_EQ(0u, imports_);
}

// Each way a call can fail: its status, its one line on standard error, and
// the game's registers and pc left as they were.
struct FailureCase {
    const char* name;
    std::function<Words(uint32_t)> code;
    int status;
    const char* message;
    uint32_t imports;
};

Words endless(uint32_t at) {
    return Words{b(at, at)};
}

Words import_loop(uint32_t at) {
    // BlockMove with count 0, 2,000 times: four steps a round (bl, the stub, lwz, bdnz).
    Words c{li(9, 2000), mtctr(9), li(5, 0)};
    const uint32_t loop = at + 4 * static_cast<uint32_t>(c.size());
    call_stub(c, at, 10);
    c.push_back(bdnz(at + 4 * static_cast<uint32_t>(c.size()), loop));
    c.insert(c.end(), {li(3, 0), blr()});
    return c;
}

Words long_name_open(uint32_t at) {
    // A Pascal name of 32 characters, longer than a file name may be.
    Words c{lis(3, static_cast<int32_t>(kNameAddress >> 16)), li(4, 32), stb(4, 0, 3), li(4, 0),
            addi(5, 1, -8)};
    call_stub(c, at, 1);
    c.push_back(blr());
    return c;
}

Words dispose_unknown(uint32_t at) {
    Words c{lis(3, static_cast<int32_t>(kOutput >> 16))};
    call_stub(c, at, 6);
    c.push_back(blr());
    return c;
}

Words call_slot(uint32_t slot) {
    Words c;
    call_stub(c, kPluginEntry, slot);
    c.push_back(blr());
    return c;
}

Words fault_in_code(uint32_t) {
    return Words{li(9, 0), ori(9, 9, 0x10), lwz(3, 0, 9), blr()};
}

Words negative_block_move(uint32_t at) {
    // A count of 0x80000000 is a negative 32-bit count.
    Words c{lis(5, -32768), li(3, 0), li(4, 0)};
    call_stub(c, at, 10);
    c.push_back(blr());
    return c;
}

Words toc_store_fault(uint32_t at) {
    // The plug-in moves its stack pointer out of guest memory before a call.
    Words c{lis(1, 0x2000)};
    call_stub(c, at, 10);
    c.push_back(blr());
    return c;
}

class PluginInvokeFailureTest : public PluginInvokeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PluginInvokeFailureTest, EndsWithItsStatusAndMessage) {
    const FailureCase& c = GetParam();
    load(c.code);
    const GuestState before = memory_.state();
    std::string errors;
    EXPECT_EQ(c.status, invoke_capturing(&errors));
    EXPECT_EQ(std::string(c.message), errors);
    EXPECT_EQ(c.imports, imports_);
    EXPECT_EQ(game_stubs::PluginCall, pc_);
    EXPECT_EQ(0, std::memcmp(&before, &memory_.state(), sizeof before)) << "the game's registers changed";
    EXPECT_TRUE(every_slot_closed());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PluginInvokeFailureTest,
    ::testing::Values(
        FailureCase{"ImportLimit", import_loop, 2, "MOD graph stop 4 pc=102024b0 steps=4005\n", 1001},
        FailureCase{"Budget", endless, 2, "MOD graph stop 3 pc=10201dbc steps=5000000\n", 0},
        FailureCase{"FileCall", long_name_open, 2, "MOD file bridge failed 2 at 10029bf0\n", 1},
        FailureCase{"MemoryCall", dispose_unknown, 2, "MOD import 10202450 failed 2\n", 1},
        FailureCase{"NegativeBlockMove", negative_block_move, 1, "MOD import 102024b0 failed 1\n", 1},
        FailureCase{"Slot12", [](uint32_t) { return call_slot(12); }, 2, "MOD unsupported import 102024e0\n",
                    1},
        FailureCase{"Slot15", [](uint32_t) { return call_slot(15); }, 2, "MOD unsupported import 10202528\n",
                    1},
        FailureCase{"FaultInPluginCode", fault_in_code, 2, "MOD graph stop 1 pc=10201dc4 steps=3\n", 0},
        FailureCase{"PluginTocStore", toc_store_fault, 1, "", 1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(PluginInvokeTest, GameTocStoreFaultAnswers1BeforeAnyRun) {
    memory_.state().r[1] = 0x10FFFFF0u;  // r1 + 20 lies past the end of guest memory
    const GuestState before = memory_.state();
    EXPECT_EQ(1, invoke());
    EXPECT_EQ(0, std::memcmp(&before, &memory_.state(), sizeof before));
    EXPECT_EQ(game_stubs::PluginCall, pc_);
    EXPECT_EQ(0xFFFFFFFFu, imports_) << "the import count is reset only after the save";
}

}  // namespace
