// Boot phase 1 of a small synthetic game through the real interpreter, with
// the dispatcher as its service: the game makes the start-up calls a first
// run makes (QuickDraw, sound, traps, Gestalt, the device, Apple events, the
// menu bar, the preferences file, the clock) and stops at NewGWorld.
#include <gtest/gtest.h>

#include <vector>

#include "guest/game/address_map.h"
#include "guest/game/game_boot.h"
#include "guest/game/game_graph.h"
#include "guest/game/game_image.h"
#include "guest/game/import_stubs.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/session/dispatch/test_support.h"

namespace {

using namespace dispatch_test;
namespace asm_ = ppc_asm;
namespace st = dispatch_stubs;

// Entry address of the game; the image puts a single branch there to kBody, so the interpreter
// starts at the entry and runs the script laid out from kBody.
constexpr uint32_t kGameEntry = game_routines::gameEntry;
constexpr uint32_t kCodeBlockSize = kUnusedAfterGlue - kGameCodeStart;  // every run and the glue
constexpr uint32_t kNewGWorld = game_stubs::NewGWorld;
constexpr uint32_t kBody = 0x10005A24u;  // a long run of code the entry branches to
// InitGraf gets this address in r3; the session keeps it as qdGlobals, and Random's seed is read
// back at kThePort - 126.
constexpr uint32_t kThePort = kQdThePort;
// The scratch buffers are spaced so no output overlaps another: a version word at +0, Gestalt's
// answer at +8, an 8-byte rect at +16, two vector words at +32, the found vRef and dirID at +48
// and +52, a 12-byte Pascal name at +64, the spec at +128, then the clock and trap answer words.
constexpr uint32_t kVersion = kScratch;
constexpr uint32_t kSysv = kScratch + 8;
constexpr uint32_t kRect = kScratch + 16;
constexpr uint32_t kVector = kScratch + 32;
constexpr uint32_t kFoundVRef = kScratch + 48;
constexpr uint32_t kFoundDirID = kScratch + 52;
constexpr uint32_t kName = kScratch + 64;
constexpr uint32_t kSpec = kScratch + 128;
constexpr uint32_t kClock = kScratch + 200;
constexpr uint32_t kTrapAnswer = kScratch + 204;

// Straight-line guest code: argument registers, then a call of a stub.
class Script {
  public:
    // The cursor starts at kBody, where the entry branch lands, so every emitted word follows the
    // previous one in run order.
    explicit Script(asm_::ProgramImage& image) : at_(image, kBody) {}

    // Builds a 32-bit constant with lis then ori; ori does not sign-extend its immediate, so
    // 0xFFFF8000 becomes lis 0xFFFF giving 0xFFFF0000, then ori 0x8000 giving 0xFFFF8000.
    Script& set(uint32_t reg, uint32_t value) {
        at_.emit(asm_::lis(reg, static_cast<int16_t>(value >> 16)));
        at_.emit(asm_::ori(reg, reg, value & 0xFFFFu));
        return *this;
    }
    Script& emit(uint32_t word) {
        at_.emit(word);
        return *this;
    }
    // A relative bl from the cursor's current pc; every call is counted, including the final one
    // to NewGWorld.
    Script& call(uint32_t stub) {
        at_.emit(asm_::bl(at_.pc(), stub));
        ++calls_;
        return *this;
    }
    uint32_t calls() const { return calls_; }

  private:
    asm_::CodeCursor at_;
    uint32_t calls_ = 0;
};

class BootThroughDispatchTest : public ::testing::Test {
  protected:
    void TearDown() override { mazzle_graph_install(nullptr); }

    GuestState& g() { return ground.state(); }

    // The game: InitGraf and the calls after it, the start-up queries, the
    // first run's preferences file, then NewGWorld. Returns the calls made before it.
    uint32_t load_game() {
        asm_::ProgramImage image(0x10000000u, kCodeBlockSize);
        // Fills every word of the block with addi r0,0,0, so words the script never writes still
        // hold a defined instruction.
        for (uint32_t a = 0x10000000u; a < 0x10000000u + kCodeBlockSize; a += 4)
            image.put(a, asm_::addi(0, 0, 0));
        image.put(kGameEntry, asm_::b(kGameEntry, kBody));
        Script s(image);
        s.set(3, kThePort).call(st::InitGraf);
        for (uint32_t stub : {0x10028228u, 0x10028240u, 0x10028258u, 0x10028270u, 0x10028288u, 0x100282A0u})
            s.call(stub);
        s.call(st::Random);
        s.set(3, kVersion).call(st::SndSoundManagerVersion);
        s.set(3, 0x00800080u).call(st::SetDefaultOutputVolume);
        // The answer comes back in r3; the next line only reloads r4, so the stw stores that
        // answer at kTrapAnswer.
        s.set(3, 0xA1ADu).set(4, 1).call(st::NGetTrapAddress);
        s.set(4, kTrapAnswer).emit(asm_::stw(3, 0, 4));
        s.set(3, resource_type("sysv")).set(4, kSysv).call(st::Gestalt);
        s.call(st::GetMainDevice);
        // SetRect with left 1, top 2, right 3, bottom 4; the test's first word 0x00020001 is top
        // then left as big-endian halves.
        s.set(3, kRect).set(4, 1).set(5, 2).set(6, 3).set(7, 4).call(st::SetRect);
        s.set(3, kVector).set(4, 0xFE0).set(5, 1).call(st::NewRoutineDescriptor);
        s.set(5, kVector).set(3, resource_type("aevt")).set(4, resource_type("oapp"));
        s.set(6, 0).set(7, 0).call(st::AEInstallEventHandler);
        s.call(st::DrawMenuBar);
        // The preferences file of a first run.
        s.set(3, 0xFFFF8000u).set(4, resource_type("pref")).set(5, 0).set(6, kFoundVRef).set(7, kFoundDirID);
        s.call(st::FindFolder);
        s.set(3, 0xFFFFFFF7u).set(4, 4).set(5, kName).set(6, kSpec).call(st::FSMakeFSSpec);
        // On a first run the file is missing, so this open fails and the ResError after it reads
        // the failure.
        s.set(3, kSpec).set(4, 1).call(st::FSpOpenResFile);
        s.call(st::ResError);
        s.set(3, kSpec).set(4, resource_type("XMaz")).set(5, resource_type("pref")).set(6, 0);
        s.call(st::FSpCreateResFile);
        // The refnum 2 that UpdateResFile and CloseResFile use below is the refnum this open is
        // expected to return.
        s.set(3, kSpec).set(4, 2).call(st::FSpOpenResFile);
        s.set(3, 1568).call(st::NewHandleClear);
        // r3 keeps the handle after the copy to r31, and AddResource takes it from r3 because the
        // next set only reloads r4 to r6.
        s.emit(asm_::mr(31, 3));
        s.set(4, resource_type("Pref")).set(5, 128).set(6, 0).call(st::AddResource);
        s.set(3, 2).call(st::UpdateResFile);
        s.set(3, 2).call(st::CloseResFile);
        s.set(3, kClock).call(st::GetDateTime);
        s.call(kNewGWorld);
        const GameCodeLoad load = game_load_code_block(&g(), image.bytes().data(), image.bytes().size());
        EXPECT_EQ(load.status, kImagePlaced) << load.error;
        // The last counted call is NewGWorld, where phase 1 stops without serving it, so the count
        // excludes it.
        return s.calls() - 1;
    }

    session_test::SessionGround ground;
};

TEST_F(BootThroughDispatchTest, Phase1ServesTheStartUpCallsUpToNewGWorld) {
    const uint32_t calls = load_game();
    Exploration* session = ground.create();
    ASSERT_NE(session, nullptr);
    // Points the session at the data folder, which is where the preferences file is created and
    // written.
    exploration_configure_startup(session, ground.dataFolder.fd());
    GuestMemoryFixture& mem = ground.memory;
    // The two words NewRoutineDescriptor reads from the vector at kVector.
    mem.write32(kVector, 0x10004000u);
    mem.write32(kVector + 4, 0x1002A3A0u);
    // A Pascal string: a length byte of 11, then the 11 characters of the file name.
    mem.write8(kName, 11);
    for (uint32_t i = 0; i < 11; ++i) mem.write8(kName + 1 + i, static_cast<uint8_t>("Mazzle Data"[i]));

    RunControl control{};
    game_boot_prepare(&g(), &control);
    const GameBootOutcome outcome =
        game_boot_phase1(&g(), &control, BootDispatcher{&exploration_boot_service, session});
    ASSERT_EQ(outcome.status, kBootPhaseDone)
        << game_boot_status_text(outcome.status) << " service " << outcome.service_status << " pc "
        << hex(outcome.pc) << " lr " << hex(outcome.lr) << " after " << outcome.calls << " calls";
    EXPECT_EQ(outcome.calls, calls);
    // Phase 1 ends with pc still at the NewGWorld stub, not past it.
    EXPECT_EQ(control.pc, kNewGWorld);

    EXPECT_EQ(session->qdGlobals, kThePort);
    EXPECT_EQ(mem.read32(kThePort - 126), 16807u) << "Random stepped the seed once";
    EXPECT_EQ(mem.read32(kVersion), 0x03008000u);
    EXPECT_EQ(session->outputVolumes.firstVolume, 0x00800080u);
    EXPECT_EQ(mem.read32(kTrapAnswer), 0xFEED0002u);
    EXPECT_EQ(mem.read32(kSysv), 0x755u);
    EXPECT_EQ(mem.read16(0x1004B01Cu), 0xA801u) << "the device list's flags";
    EXPECT_EQ(mem.read32(kRect), 0x00020001u);
    EXPECT_EQ(exploration_event_count(session), 1u);
    EXPECT_EQ(session->resErrorValid, 1u);
    EXPECT_EQ(mem.read32(kClock), 0xE0000000u);
    // 1878 bytes is the full file with one record: a 256-byte header area, a 4-byte length, the
    // 1568-byte record, then a 50-byte map.
    EXPECT_EQ(ground.dataFolder.read_file("Mazzle Data").size(), 1878u);
    EXPECT_EQ(session->preferencesFile.isOpen, 0u);
}

}  // namespace
