// The session forgets a disposed handle, whoever disposes of it: its lock
// slot and its loaded-resource entry go, every other one stays.
#include "session/handle_disposals.h"

#include <gtest/gtest.h>

#include <memory>

#include "guest/game/address_map.h"
#include "tests/kit/guest_memory_fixture.h"
#include "toolbox/memory/heap.h"
#include "toolbox/resources/resources.h"

namespace {

class HandleDisposalsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session = std::make_unique<Exploration>();
        session_watch_disposals(*session);
        // Made after the watch was set: a zone keeps its watch when it is made.
        ASSERT_EQ(0, classic_heap_init(&session->zoneB, &memory.state(), kZoneBStart, kZoneBSize));
        for (uint32_t& handle : handles) {
            ASSERT_EQ(0, classic_new_handle(&session->zoneB, &memory.state(), 16, 0));
            handle = memory.state().r[3];
        }
        for (size_t i = 0; i < std::size(handles); ++i) {
            session->lockedHandles[2 * i] = handles[i];
            session->resources.loaded[i] =
                LoadedResource{resource_type("PICT"), handles[i], static_cast<int16_t>(i), kResRefGame, 1};
        }
    }

    GuestMemoryFixture memory;
    std::unique_ptr<Exploration> session;
    uint32_t handles[3] = {};
};

TEST_F(HandleDisposalsTest, DisposalForgetsOnlyThatHandle) {
    ASSERT_EQ(0, classic_dispose_handle(&session->zoneB, &memory.state(), handles[1]));
    EXPECT_EQ(handles[0], session->lockedHandles[0]);
    EXPECT_EQ(0u, session->lockedHandles[2]);
    EXPECT_EQ(handles[2], session->lockedHandles[4]);
    EXPECT_EQ(1u, session->resources.loaded[0].live);
    EXPECT_EQ(0u, session->resources.loaded[1].live);
    EXPECT_EQ(1u, session->resources.loaded[2].live);

    // An invalid handle (0 included) disposes of nothing and forgets nothing.
    ASSERT_EQ(0, classic_dispose_handle(&session->zoneB, &memory.state(), 0));
    EXPECT_EQ(handles[0], session->lockedHandles[0]);
    EXPECT_EQ(1u, session->resources.loaded[0].live);

    // The next new handle reuses the lowest free master pointer, and is unlocked.
    ASSERT_EQ(0, classic_new_handle(&session->zoneB, &memory.state(), 16, 0));
    EXPECT_EQ(handles[1], memory.state().r[3]);
    for (uint32_t slot : session->lockedHandles) EXPECT_NE(handles[1], slot);
}

}  // namespace
