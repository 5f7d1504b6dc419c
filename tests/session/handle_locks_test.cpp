// The lock table forgets disposed handles: one by one, or by a sweep after a
// path that disposed of several at once.
#include "session/handle_locks.h"

#include <gtest/gtest.h>

#include <memory>

#include "guest/game/address_map.h"
#include "tests/kit/guest_memory_fixture.h"
#include "toolbox/memory/heap.h"

namespace {

class HandleLocksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session = std::make_unique<Exploration>();
        ASSERT_EQ(0, classic_heap_init(&session->zoneB, &memory.state(), kZoneBStart, kZoneBSize));
        for (uint32_t& handle : handles) {
            ASSERT_EQ(0, classic_new_handle(&session->zoneB, &memory.state(), 16, 0));
            handle = memory.state().r[3];
        }
        for (size_t i = 0; i < std::size(handles); ++i) session->lockedHandles[2 * i] = handles[i];
    }

    GuestMemoryFixture memory;
    std::unique_ptr<Exploration> session;
    uint32_t handles[3] = {};
};

TEST_F(HandleLocksTest, ForgettingOneHandleFreesOnlyItsSlot) {
    session_forget_locked_handle(*session, handles[1]);
    EXPECT_EQ(handles[0], session->lockedHandles[0]);
    EXPECT_EQ(0u, session->lockedHandles[2]);
    EXPECT_EQ(handles[2], session->lockedHandles[4]);
    session_forget_locked_handle(*session, 0);  // nothing: 0 marks a free slot
    EXPECT_EQ(handles[0], session->lockedHandles[0]);
}

TEST_F(HandleLocksTest, SweepFreesTheSlotsOfDisposedHandlesAndKeepsLiveOnes) {
    ASSERT_EQ(0, classic_dispose_handle(&session->zoneB, &memory.state(), handles[0]));
    ASSERT_EQ(0, classic_dispose_handle(&session->zoneB, &memory.state(), handles[2]));
    session_forget_released_locks(*session, memory.state());
    EXPECT_EQ(0u, session->lockedHandles[0]);
    EXPECT_EQ(handles[1], session->lockedHandles[2]);
    EXPECT_EQ(0u, session->lockedHandles[4]);

    // The next new handle reuses the lowest free master pointer, and reads as unlocked.
    ASSERT_EQ(0, classic_new_handle(&session->zoneB, &memory.state(), 16, 0));
    EXPECT_EQ(handles[0], memory.state().r[3]);
    for (uint32_t slot : session->lockedHandles) EXPECT_NE(handles[0], slot);
}

}  // namespace
