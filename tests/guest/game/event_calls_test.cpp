// Which queued input record the game's event calls may take.
#include "guest/game/event_calls.h"

#include <gtest/gtest.h>

namespace {

namespace gs = game_stubs;

// The three event stubs are accepted. Another import stub, the word four bytes past WaitNextEvent,
// and zero are refused. The import-stub range includes both kStubAreaStart and kStubLast and
// excludes the word just outside each end.
TEST(GameEventCalls, OnlyTheThreeEventCallsTakeRecords) {
    for (uint32_t pc : {gs::WaitNextEvent, gs::EventAvail, gs::GetNextEvent})
        EXPECT_TRUE(game_is_event_call(pc));
    for (uint32_t pc : {gs::FSpOpenResFile, gs::WaitNextEvent + 4, 0u}) EXPECT_FALSE(game_is_event_call(pc));
    EXPECT_TRUE(game_is_import_stub(kStubAreaStart));
    EXPECT_TRUE(game_is_import_stub(kStubLast));
    EXPECT_FALSE(game_is_import_stub(kStubAreaStart - 4));
    EXPECT_FALSE(game_is_import_stub(kStubLast + 4));
}

TEST(GameEventCalls, ARecordGoesWhereTheMaskAsksForIt) {
    // Only bits 1 and 3 are set, so kinds 1 and 3 pass this mask and kind 5 does not.
    constexpr uint32_t kKeysAndClicks = (1u << 1) | (1u << 3);
    struct Case {
        const char* what;
        uint32_t kind, pc, mask;
        bool eligible;
    } const cases[] = {
        {"null at the main loop's wait", 0, gs::WaitNextEvent, 0, true},
        {"null at a peek", 0, gs::EventAvail, 0xFFFFFFFFu, false},
        {"null at GetNextEvent", 0, gs::GetNextEvent, 0xFFFFFFFFu, false},
        {"key down in the mask", 3, gs::GetNextEvent, kKeysAndClicks, true},
        {"mouse down in the mask", 1, gs::EventAvail, kKeysAndClicks, true},
        {"auto-key not in the mask", 5, gs::WaitNextEvent, kKeysAndClicks, false},
        {"kind 31 with every bit", 31, gs::WaitNextEvent, 0xFFFFFFFFu, true},
        {"kind 32 has no bit", 32, gs::WaitNextEvent, 0xFFFFFFFFu, false},
        {"kind 255 has no bit", 255, gs::WaitNextEvent, 0xFFFFFFFFu, false},
    };
    // A null record (kind 0) goes only to WaitNextEvent, and only with mask 0. It is refused at
    // EventAvail and GetNextEvent even with every bit set. Kinds 32 and above have no bit in a
    // 32-bit mask, so they fail even against 0xFFFFFFFF.
    for (const Case& c : cases) EXPECT_EQ(game_event_eligible(c.kind, c.pc, c.mask), c.eligible) << c.what;
}

}  // namespace
