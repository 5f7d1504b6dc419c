// The host's frame protocol with the Toolbox's event services: a record
// queued at the main-loop wait reaches the game's event record with the tick
// count in `when`, and the delivery counters the host reads move with it.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "session/input_event_record.h"
#include "session/input_mailbox.h"
#include "session/virtual_time.h"
#include "tests/kit/guest_memory_fixture.h"
#include "toolbox/events/calls.h"

namespace {

// Guest addresses: the record the game passes to its event calls, and the caller address that
// wait_next_event puts in lr.
constexpr uint32_t kGameRecord = 0x1002CBC8u;  // the game's event record (mainEvent)
constexpr uint32_t kEveryEvent = 0xFFFFu;
constexpr uint32_t kMainLoopWaitCaller = 0x100033FCu;  // return address of the main-loop wait

class InputDeliveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session = std::make_unique<Exploration>();
        // The window state starts at 600 ticks; the 50000 advance in the key test adds 3, which
        // gives the 603 expected in when.
        session->windowState.liveStage = 1;
        session->windowState.ticks = 600;
    }

    // The game at its main-loop wait: WaitNextEvent(everyEvent, &mainEvent, sleep 1, no region).
    int wait_next_event() {
        GuestState& s = memory.state();
        s.lr = kMainLoopWaitCaller;
        s.r[3] = kEveryEvent;
        s.r[4] = kGameRecord;
        s.r[5] = 1;
        s.r[6] = 0;
        // The int result is the call's status; the event-found answer comes back in r3.
        return classic_wait_next_event(&session->windowState, &s);
    }
    // EventAvail is given the same mask and record as the wait, but neither sleep nor region.
    int event_avail() {
        GuestState& s = memory.state();
        s.r[3] = kEveryEvent;
        s.r[4] = kGameRecord;
        return classic_event_avail(&session->windowState, &s);
    }
    int queue(const classic_event::Fields& fields) {
        std::array<uint8_t, 16> record{};
        // pack lays the fields out in the 16-byte event record before they go to the session's
        // queue.
        classic_event::pack(fields, record.data());
        return exploration_queue_event(session.get(), record.data(), record.size());
    }
    classic_event::Fields delivered() const {
        std::array<uint8_t, 16> bytes{};
        for (uint32_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(memory.read8(kGameRecord + i));
        return classic_event::unpack(bytes.data());
    }

    GuestMemoryFixture memory;
    std::unique_ptr<Exploration> session;
};

TEST_F(InputDeliveryTest, AKeyReachesTheGameWithTheTickCount) {
    ASSERT_EQ(exploration_advance_time(session.get(), &memory.state(), 50000), 0);  // 603 ticks
    // when is queued as 0, so the 603 read back can only come from the service that delivered the
    // event; key_message(0x7B, 0x1C) makes message 0x7B1C.
    ASSERT_EQ(queue({classic_event::kKeyDown, classic_event::key_message(0x7B, 0x1C), 0, 40, 50, 0}), 0);
    ASSERT_EQ(wait_next_event(), 0);

    // r3 is 1 when an event was delivered into the record.
    EXPECT_EQ(memory.state().r[3], 1u);
    const classic_event::Fields got = delivered();
    EXPECT_EQ(got.what, classic_event::kKeyDown);
    EXPECT_EQ(got.message, 0x7B1Cu);
    EXPECT_EQ(got.when, 603u) << "the delivering service writes the tick count";
    EXPECT_EQ(got.whereV, 40);
    EXPECT_EQ(got.whereH, 50);
    EXPECT_EQ(exploration_event_pending(session.get()), 0u);
    EXPECT_EQ(exploration_events_delivered(session.get()), 1u);
    EXPECT_EQ(exploration_input_events_delivered(session.get()), 1u);
    EXPECT_EQ(exploration_input_direction_mask(session.get()), 0x1u) << "left arrow";
}

TEST_F(InputDeliveryTest, ANullRecordIsCountedButIsNoInput) {
    ASSERT_EQ(queue({classic_event::kNull, 0, 0, 100, 200, 0}), 0);
    // The mouse position is taken from the record when it is queued, before any event call.
    EXPECT_EQ(session->windowState.mouseV, 100);
    EXPECT_EQ(session->windowState.mouseH, 200);
    ASSERT_EQ(wait_next_event(), 0);
    // A null record reaches the game with r3 0; it counts as delivered but not as an input event.
    EXPECT_EQ(memory.state().r[3], 0u);
    EXPECT_EQ(exploration_events_delivered(session.get()), 1u);
    EXPECT_EQ(exploration_input_events_delivered(session.get()), 0u);
    EXPECT_EQ(exploration_event_pending(session.get()), 0u);
}

TEST_F(InputDeliveryTest, APeekIsCancelledByTheHostAndNothingIsCounted) {
    ASSERT_EQ(queue({classic_event::kMouseDown, 0, 0, 1, 2, 0}), 0);
    ASSERT_EQ(event_avail(), 0);
    EXPECT_EQ(memory.state().r[3], 1u);
    // The peek copies the record into the game's event record yet leaves it pending.
    EXPECT_EQ(delivered().what, classic_event::kMouseDown);
    EXPECT_EQ(exploration_event_pending(session.get()), 1u) << "a peek does not take the record";
    // Cancelling drops the pending record without counting it as delivered, so the same record can
    // be queued again.
    exploration_cancel_queued_event(session.get());
    EXPECT_EQ(exploration_event_pending(session.get()), 0u);
    EXPECT_EQ(exploration_events_delivered(session.get()), 0u);
    // The host queues its kept copy again for the next event call.
    EXPECT_EQ(queue({classic_event::kMouseDown, 0, 0, 1, 2, 0}), 0);
}

}  // namespace
