// End to end: the synthetic game boots through both phases on the real
// interpreter with exploration_dispatch serving every call, with the host's
// own steps between the phases, to the main loop's wait. Then live play as
// the host starts it: a level published, audio connected and one buffer
// refilled by the game's own refill routine, a key through the mailbox that
// starts a game, and virtual time until the frame timer has fired.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "guest/game/game_boot.h"
#include "guest/game/game_graph.h"
#include "guest/game/game_image.h"
#include "session/dispatch/dispatch.h"
#include "session/exploration.h"
#include "session/input_event_record.h"
#include "session/input_mailbox.h"
#include "session/level_catalog.h"
#include "session/virtual_time.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/synthetic_game_session.h"
#include "tests/kit/temp_folder.h"
#include "toolbox/sound/double_buffer_stream.h"

namespace {

namespace game = synthetic_game;

constexpr uint32_t kLiveSliceBudget = 50000;
constexpr uint32_t kNestedSentinel = 0xFFFFFFFCu;

using game::KitSession;
std::string hex(uint64_t value) {
    return KitSession::hex(value);
}

// "same", or where two byte strings first differ, in hex.
std::string compare_bytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    if (actual == expected) return "same";
    if (actual.size() != expected.size())
        return "length " + std::to_string(actual.size()) + ", expected " + std::to_string(expected.size());
    size_t i = 0;
    while (actual[i] == expected[i]) ++i;
    return "byte " + std::to_string(i) + " is " + hex(actual[i]) + ", expected " + hex(expected[i]);
}

// The host's audio output as far as the session sees it: counts the calls.
struct FakeAudio {
    uint32_t launches = 0;
    uint32_t stops = 0;
    DoubleBufferStream* stream = nullptr;

    static int32_t launch(void* context, GuestState*, DoubleBufferStream* stream) {
        auto* self = static_cast<FakeAudio*>(context);
        ++self->launches;
        self->stream = stream;
        return 0;
    }
    static void stop(void* context) { ++static_cast<FakeAudio*>(context)->stops; }
};

class EndToEndTest : public ::testing::Test, protected game::KitSession {
  protected:
    void SetUp() override { ASSERT_TRUE(open()); }
    // The session goes before the fake output its stop hook points at.
    void TearDown() override { close(); }

    void boot() { ASSERT_TRUE(KitSession::boot()); }

    // The kit session's live steps, then audio connected to a fake output.
    void go_live() {
        ASSERT_TRUE(KitSession::go_live());
        ASSERT_EQ(exploration_connect_audio(session, &g(), &FakeAudio::launch, &FakeAudio::stop, &audio), 0);
    }

    bool at_a_wait() const { return control.pc == game::kWaitNextEvent; }

    // Live play as the frame loop does it: serve the call standing at pc,
    // run a slice, until the game is back at a WaitNextEvent call (its main
    // loop's, or the play loop's once a game runs). The call that stands
    // there first is served; a slice that used its budget goes on unserved.
    uint32_t play_to_wait(uint32_t* passes) {
        *passes = 0;
        bool serve = true;
        do {
            if (serve) {
                const uint32_t served = exploration_dispatch(session, &g(), &control.pc);
                if (served != 0) return served;
            }
            control.steps = 0;
            control.budget = kLiveSliceBudget;
            const int result = mazzle_graph_run(&g(), &control);
            if (result != 3 && result != 4) return 100 + static_cast<uint32_t>(result);
            serve = result == 4;
            ++*passes;
        } while (!(serve && at_a_wait()) && *passes < 1000);
        return at_a_wait() ? 0 : 99;
    }

    // Serves `kind` at the wait and plays until the game waits again.
    void deliver(uint16_t kind, uint32_t message, int16_t h, int16_t v) {
        classic_event::Fields fields;
        fields.what = kind;
        fields.message = message;
        fields.whereV = v;
        fields.whereH = h;
        uint8_t record[classic_event::kRecordLength];
        classic_event::pack(fields, record);
        ASSERT_EQ(exploration_queue_event(session, record, sizeof record), 0);
        uint32_t passes = 0;
        const uint32_t played = play_to_wait(&passes);
        ASSERT_EQ(played, 0u) << "live play stopped with " << played << " at pc " << hex(control.pc) << " lr "
                              << hex(g().lr) << " ("
                              << dispatch_route_name(dispatch_select(session, &g(), control.pc)) << ") after "
                              << passes << " passes";
    }

    // One buffer through the host's handshake: handed out, its samples
    // copied, given back (which runs the game's refill routine).
    struct Taken {
        uint32_t address = 0;
        std::vector<uint8_t> samples;
        RunControl refill{};
        int consumed = -1;
    };
    Taken take_buffer() {
        Taken taken;
        BufferEntry entry{};
        EXPECT_EQ(classic_audio_stream_next(&session->stream, &g(), &entry), 0);
        if (entry.samples == nullptr) return taken;
        taken.address = entry.address;
        taken.samples.assign(entry.samples, entry.samples + entry.byteLength);
        taken.consumed =
            classic_audio_stream_consumed(&session->stream, &g(), &taken.refill, mazzle_graph_program());
        return taken;
    }

    FakeAudio audio;
};

TEST_F(EndToEndTest, BootsThroughBothPhasesToTheMainLoopWait) {
    boot();
    if (HasFatalFailure()) return;
    EXPECT_EQ(phase1.calls, image.phase1Calls);
    EXPECT_EQ(phase2.passes, image.phase2Calls);

    // Phase 1: Toolbox initialisation, machine queries, preferences, clock.
    EXPECT_EQ(session->qdGlobals, game::kThePort);
    EXPECT_EQ(memory.read32(game::kSoundVersion), 0x03008000u);
    EXPECT_EQ(memory.read32(game::kTrapAnswer), 0xFEED0002u);
    EXPECT_EQ(memory.read32(game::kSystemVersion), 0x755u);
    EXPECT_EQ(memory.read32(game::kMainDevice), 0x1004B000u);
    EXPECT_EQ(hex(memory.read32(game::kBoundsRect)), hex(0)) << "top, left";
    EXPECT_EQ(hex(memory.read32(game::kBoundsRect + 4)), hex((480u << 16) | 640u)) << "bottom, right";
    EXPECT_EQ(exploration_event_count(session), 1u) << "the 'oapp' handler";
    EXPECT_NE(memory.read32(game::kPreferencesHandle), 0u);
    EXPECT_TRUE(dataFolder.exists("Mazzle Data")) << "the preferences file of a first run";
    EXPECT_EQ(hex(memory.read32(game::kRandSeed)), hex(0xE0000000u)) << "the fixed clock";

    // Phase 2: the offscreen world, the window and its palette.
    EXPECT_NE(exploration_gworld_port(session), 0u);
    EXPECT_EQ(hex(memory.read32(game::kGWorld)), hex(exploration_gworld_port(session)));
    EXPECT_NE(exploration_window_port(session), 0u);
    EXPECT_EQ(hex(memory.read32(game::kWindow)), hex(exploration_window_port(session)));
    for (uint32_t index : {0u, 1u, 10u, 40u, 200u, 255u}) {
        const game::Rgb colour = game::palette_colour(index);
        EXPECT_EQ(exploration_display_palette_byte(session, 4 * index + 0), colour.red) << "red of " << index;
        EXPECT_EQ(exploration_display_palette_byte(session, 4 * index + 1), colour.green) << index;
        EXPECT_EQ(exploration_display_palette_byte(session, 4 * index + 2), colour.blue) << index;
    }
    // The Levels folder, the catalog and the level menu.
    EXPECT_EQ(hex(memory.read32(game::kListingEnd)), hex(0xFFFFFFD5u)) << "fnfErr past the last file";
    ASSERT_EQ(exploration_session_level_count(session, &g()), game::kLevelFileCount);
    for (uint32_t i = 0; i < game::kLevelFileCount; ++i) {
        const game::LevelFileSpec& spec = game::kLevelFiles[i];
        uint8_t name[32] = {};
        ASSERT_EQ(exploration_session_level_name(session, &g(), i, name), 0) << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), spec.name);
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(exploration_session_level_data(session, &g(), i, &bytes, &length), 0) << i;
        EXPECT_EQ(compare_bytes({bytes, bytes + length}, game::builtin_level_file(i)), "same") << i;
        EXPECT_EQ(exploration_session_level_is_user(session, i), 0u) << i;
    }
    const uint32_t catalog = memory.read32(memory.read32(game::kLevelCatalog));
    EXPECT_EQ(memory.read16(catalog + 12), game::kLevelTotal);
    EXPECT_NE(memory.read32(game::kLevelPlayed), 0u);
    // The music folders, listed by index.
    EXPECT_EQ(compare_bytes(guest_bytes(game::kSongName, 5), {4, 'S', 'o', 'n', 'g'}), "same");
    EXPECT_EQ(compare_bytes(guest_bytes(game::kPluginName, 4), {3, 'M', 'O', 'D'}), "same");
    // Sound: one stream on the channel, both buffers ready with the boot pattern.
    EXPECT_EQ(session->stream.active, 1u);
    EXPECT_EQ(hex(session->stream.header), hex(game::kHeader));
    EXPECT_EQ(hex(session->stream.channel), hex(memory.read32(game::kChannel)));
    EXPECT_EQ(session->stream.selected, 0u);
    EXPECT_EQ(exploration_audio_launches(session), 1u);
    for (uint32_t buffer : {game::kBuffer0, game::kBuffer1}) {
        const uint32_t at = memory.read32(buffer);
        EXPECT_EQ(memory.read32(at + 4), 1u) << "ready";
        EXPECT_EQ(compare_bytes(guest_bytes(at + 16, game::kPatternLength), game::boot_pattern()), "same");
    }
    // The loading waits moved the tick count; no timer exists before a game.
    EXPECT_EQ(exploration_window_ticks(session), game::kLoadingWaits * game::kLoadingSleep);
    EXPECT_EQ(exploration_events_delivered(session), 0u) << "loading waits deliver nothing";
    EXPECT_EQ(session->timerRoutine, 0u);
    EXPECT_EQ(memory.read8(game::kGameRunning), 1u);
}

// The road the host takes in CI: boot, live play, a published level, audio
// with one refill, a key that starts a game, time until the timer fires.
TEST_F(EndToEndTest, PlaysLiveWithAPublishedLevelAudioAKeyAndTheFrameTimer) {
    boot();
    if (HasFatalFailure()) return;
    go_live();
    if (HasFatalFailure()) return;

    // The user's copy came after the game's own files.
    EXPECT_EQ(publishedIndex, game::kLevelFileCount);
    EXPECT_EQ(exploration_session_level_count(session, &g()), game::kLevelFileCount + 1);
    EXPECT_EQ(exploration_session_level_is_user(session, game::kLevelFileCount - 1), 0u);
    EXPECT_EQ(exploration_session_level_is_user(session, game::kLevelFileCount), 1u);
    EXPECT_EQ(exploration_level_menu_has(session, game::kUserLevelName), 1u);
    EXPECT_TRUE(at_main_loop_wait()) << "publishing leaves the registers as they were";

    // Audio: launched once on the session's stream; one buffer refilled by the game.
    EXPECT_EQ(audio.launches, 1u);
    ASSERT_EQ(audio.stream, &session->stream);
    const GuestState before = g();
    const Taken first = take_buffer();
    EXPECT_EQ(hex(first.address), hex(memory.read32(game::kBuffer0)));
    EXPECT_EQ(compare_bytes(first.samples, game::boot_pattern()), "same");
    ASSERT_EQ(first.consumed, 0) << "refill stopped at " << hex(first.refill.pc) << " after "
                                 << first.refill.steps << " steps";
    EXPECT_EQ(hex(first.refill.pc), hex(kNestedSentinel));
    EXPECT_EQ(memory.read32(game::kRefills), 1u);
    EXPECT_EQ(compare_bytes(guest_bytes(first.address + 16, game::kPatternLength), game::refill_pattern()),
              "same");
    EXPECT_EQ(memory.read32(first.address + 4), 1u) << "ready again";
    for (int r = 0; r < 32; ++r) EXPECT_EQ(hex(g().r[r]), hex(before.r[r])) << "r" << r;
    EXPECT_EQ(hex(g().lr), hex(before.lr));

    // A click on the title menu's first item starts a game.
    deliver(classic_event::kMouseDown, 0, 320, 215);
    if (HasFatalFailure()) return;
    EXPECT_EQ(exploration_input_events_delivered(session), 1u);
    EXPECT_EQ(exploration_event_pending(session), 0u);
    EXPECT_EQ(memory.read16(game::kMainEvent), classic_event::kMouseDown);
    EXPECT_TRUE(at_a_wait()) << "the play loop waits";
    EXPECT_EQ(hex(g().lr & ~3u), hex(game::kPlayLoopWaitReturn)) << "in the play loop";
    EXPECT_NE(session->timerRoutine, 0u);
    EXPECT_EQ(hex(memory.read32(game::kTimerDescriptor)), hex(session->timerRoutine));
    EXPECT_EQ(hex(session->timer.task), hex(game::kFrameTimerTask));
    EXPECT_EQ(session->timer.installed, 1u);
    EXPECT_EQ(session->timer.armed, 1u);
    EXPECT_EQ(memory.read8(game::kInPlay), 1u);
    EXPECT_EQ(memory.read8(game::kFrameTick), 0u);
    EXPECT_EQ(exploration_timer_fired(session), 0u);

    // Time until the frame timer fires: its routine sets frameTick and primes again.
    const GuestState live = g();
    uint32_t advances = 0;
    while (exploration_timer_fired(session) == 0 && advances < 10) {
        ASSERT_EQ(exploration_advance_time(session, &g(), 10000), 0) << "advance " << advances;
        ++advances;
    }
    ASSERT_EQ(exploration_timer_fired(session), 1u) << "after " << advances << " advances of 10 ms";
    EXPECT_EQ(advances, 4u) << "a 33 ms period fires on the fourth 10 ms step";
    EXPECT_EQ(memory.read8(game::kFrameTick), 1u);
    EXPECT_EQ(session->timer.armed, 1u) << "the routine primed the task again";
    for (int r = 0; r < 32; ++r) EXPECT_EQ(hex(g().r[r]), hex(live.r[r])) << "r" << r;
    EXPECT_TRUE(at_a_wait());

    // The next period fires again.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(exploration_advance_time(session, &g(), 10000), 0);
    EXPECT_EQ(exploration_timer_fired(session), 2u);
}

// Only a click on the title's first item starts a game: a key-down and a
// click off the menu are taken and the game waits on at its main loop, with
// no timer to fire however long it waits.
TEST_F(EndToEndTest, AKeyOrAClickOffTheMenuStartsNoGameAndNoTimerFires) {
    boot();
    if (HasFatalFailure()) return;
    go_live();
    if (HasFatalFailure()) return;
    deliver(classic_event::kKeyDown, classic_event::key_message(0x31, ' '), 300, 200);
    if (HasFatalFailure()) return;
    deliver(classic_event::kMouseDown, 0, 10, 10);
    if (HasFatalFailure()) return;
    EXPECT_EQ(exploration_input_events_delivered(session), 2u);
    EXPECT_EQ(memory.read16(game::kMainEvent), classic_event::kMouseDown);
    EXPECT_TRUE(at_main_loop_wait());
    EXPECT_EQ(session->timerRoutine, 0u);
    EXPECT_EQ(session->timer.installed, 0u);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(exploration_advance_time(session, &g(), 10000), 0);
    EXPECT_EQ(exploration_timer_fired(session), 0u);
    EXPECT_EQ(memory.read8(game::kFrameTick), 0u);
    EXPECT_EQ(memory.read8(game::kInPlay), 0u);
}

// The handshake alternates the two buffers; each given-back buffer is
// refilled by the game, so the third one handed out holds the refill pattern.
TEST_F(EndToEndTest, AudioHandshakeAlternatesTheBuffersAndRefillsEach) {
    boot();
    if (HasFatalFailure()) return;
    go_live();
    if (HasFatalFailure()) return;
    const uint32_t buffer0 = memory.read32(game::kBuffer0);
    const uint32_t buffer1 = memory.read32(game::kBuffer1);
    struct Expected {
        uint32_t address;
        std::vector<uint8_t> samples;
    };
    const Expected expected[] = {{buffer0, game::boot_pattern()},
                                 {buffer1, game::boot_pattern()},
                                 {buffer0, game::refill_pattern()},
                                 {buffer1, game::refill_pattern()}};
    uint32_t round = 0;
    for (const Expected& e : expected) {
        const Taken taken = take_buffer();
        EXPECT_EQ(hex(taken.address), hex(e.address)) << "round " << round;
        EXPECT_EQ(compare_bytes(taken.samples, e.samples), "same") << "round " << round;
        ASSERT_EQ(taken.consumed, 0) << "round " << round << ", refill at " << hex(taken.refill.pc);
        ++round;
        EXPECT_EQ(memory.read32(game::kRefills), round);
    }
    EXPECT_EQ(session->stream.failed, 0u);
    EXPECT_EQ(session->stream.active, 1u);
}

}  // namespace
