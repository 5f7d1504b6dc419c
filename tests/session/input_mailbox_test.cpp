// The one-slot input mailbox: which records it takes, what a refusal leaves,
// and what queueing and cancelling change.
#include "session/input_mailbox.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "session/input_event_record.h"

namespace {

using Record = std::array<uint8_t, classic_event::kRecordLength>;

// Starts from a zeroed array so every byte of the kRecordLength record is defined, then lets
// classic_event::pack lay the fields out; tests then compare whole records with ==.
Record record_of(const classic_event::Fields& fields) {
    Record record{};
    classic_event::pack(fields, record.data());
    return record;
}

// Builds a key-down record whose message has 0x7B in the high byte and the character in the low
// byte, as PacksBigEndianAtTheGameOffsets shows with 0x7B1C; when is 0, the point defaults to v
// 10, h 20, and the modifiers are kButtonUp.
Record key_down(uint8_t character, int16_t v = 10, int16_t h = 20) {
    return record_of({classic_event::kKeyDown, classic_event::key_message(0x7B, character), 0, v, h,
                      classic_event::kButtonUp});
}

// Renders the queued bytes as hex, then the pending flag and the pointer, so a failed snapshot
// comparison prints the whole mailbox rather than a bare false.
std::string dump(const ClassicWindowState& w) {
    std::string text = "queued:";
    char part[64];
    for (uint8_t byte : w.queuedEvent) {
        // Each " %02X" piece is three characters, well inside the 64-byte part buffer.
        std::snprintf(part, sizeof part, " %02X", byte);
        text += part;
    }
    std::snprintf(part, sizeof part, " pending=%u mouseV=%d mouseH=%d", w.eventPending, w.mouseV, w.mouseH);
    return text + part;
}

// Everything the mailbox may touch, for before/after comparisons.
struct MailboxSnapshot {
    // Holds a copy of the queued record bytes rather than a pointer, so a later write to
    // queuedEvent cannot change the before picture.
    Record queued{};
    uint32_t pending = 0;
    int16_t mouseH = 0;
    int16_t mouseV = 0;
    uint32_t delivered = 0;
    uint32_t inputDelivered = 0;
    uint32_t directions = 0;
    uint32_t ticks = 0;

    // Copies every field a queue or cancel might write; because == compares all of them, any
    // change outside the expected ones fails the test.
    static MailboxSnapshot of(const ClassicWindowState& w) {
        MailboxSnapshot s;
        // Copies exactly s.queued.size() bytes, that is kRecordLength, from the window's
        // queuedEvent.
        std::memcpy(s.queued.data(), w.queuedEvent, s.queued.size());
        s.pending = w.eventPending;
        s.mouseH = w.mouseH;
        s.mouseV = w.mouseV;
        s.delivered = w.eventsDelivered;
        s.inputDelivered = w.inputEventsDelivered;
        s.directions = w.directionMask;
        s.ticks = w.ticks;
        return s;
    }
    // The defaulted comparison checks each member, so a field added here joins every before/after
    // check.
    bool operator==(const MailboxSnapshot&) const = default;
};

class MailboxTest : public ::testing::Test {
  protected:
    // Gives each watched field a distinctive non-zero value so a stray clear or overwrite shows
    // up; liveStage 1 is what the refusal table's last case sets back to 0, where queueing is
    // refused.
    void SetUp() override {
        session = std::make_unique<Exploration>();
        ClassicWindowState& w = session->windowState;
        w.liveStage = 1;
        w.ticks = 600;
        w.mouseH = 7;
        w.mouseV = 9;
        // These three are the values ReadersShowTheWindowStateAndZeroForNoSession expects back: 3,
        // 2 and 0x5.
        w.eventsDelivered = 3;
        w.inputEventsDelivered = 2;
        w.directionMask = 0x5;
    }
    ClassicWindowState& window() { return session->windowState; }

    std::unique_ptr<Exploration> session;
};

// The record is 16 big-endian bytes: what at 0, message at 2, when at 6, whereV at 10, whereH at
// 12 and modifiers at 14; for example, whereV −2 packs as FF FE and whereH 300 as 01 2C.
TEST(ClassicEventRecordTest, PacksBigEndianAtTheGameOffsets) {
    const Record record =
        record_of({classic_event::kKeyDown, classic_event::key_message(0x7B, 0x1C), 0x01020304, -2, 300,
                   classic_event::kShiftKey | classic_event::kButtonUp});
    const Record expected = {0x00, 0x03, 0x00, 0x00, 0x7B, 0x1C, 0x01, 0x02,
                             0x03, 0x04, 0xFF, 0xFE, 0x01, 0x2C, 0x02, 0x80};
    EXPECT_EQ(record, expected);
    EXPECT_EQ(record[5], 0x1C) << "byte 5 is the character code";

    // Unpacking the same bytes must give back each field, including the sign of −2 and the
    // combined modifiers 0x0280.
    const classic_event::Fields back = classic_event::unpack(record.data());
    EXPECT_EQ(back.what, classic_event::kKeyDown);
    EXPECT_EQ(back.message, 0x7B1Cu);
    EXPECT_EQ(back.when, 0x01020304u);
    EXPECT_EQ(back.whereV, -2);
    EXPECT_EQ(back.whereH, 300);
    EXPECT_EQ(back.modifiers, 0x0280u);
}

// length is what gets passed to exploration_queue_event, liveStage is set before the call, and
// pendingAlready queues an accepted key-down first.
struct RefusedCase {
    const char* what;
    Record record;
    uint64_t length;
    uint32_t liveStage;
    bool pendingAlready;
};

// Lets gtest print each case by its description instead of dumping the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.what;
}

class MailboxRefusalTest : public MailboxTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MailboxRefusalTest, RefusesAndChangesNothing) {
    const RefusedCase& c = GetParam();
    window().liveStage = c.liveStage;
    // The first record must be taken (status 0), and the snapshot is taken after it, so only the
    // refusal of the second record is checked.
    if (c.pendingAlready) {
        ASSERT_EQ(exploration_queue_event(session.get(), key_down('a').data(), 16), 0);
    }
    const MailboxSnapshot before = MailboxSnapshot::of(window());

    // The record lives in a larger buffer so that a 17-byte length stays in bounds.
    std::array<uint8_t, 32> buffer{};
    // Only the 16 record bytes are copied and the rest stays zero, so the 17-byte case hands over
    // one extra zero byte.
    std::memcpy(buffer.data(), c.record.data(), c.record.size());
    // A refusal is reported as 2, and the snapshot must show that no field changed, not even the
    // pointer.
    EXPECT_EQ(exploration_queue_event(session.get(), buffer.data(), c.length), 2) << c.what;
    EXPECT_TRUE(MailboxSnapshot::of(window()) == before) << c.what << "\n" << dump(window());
}

// A mouse-down at v 100, h 200; mouse down is a kind the accept table takes, so each refusal below
// comes from length, state or kind alone.
const Record kMouseAt100_200 = record_of({classic_event::kMouseDown, 0, 0, 100, 200, 0});

// Refused here: lengths 0, 15 and 17; kinds 2, 4, 6 and 0x0103; a record while one waits; and live
// stage 0. The kinds MailboxAcceptTest takes are null, mouse down, key down (3) and auto key.
INSTANTIATE_TEST_SUITE_P(
    Table, MailboxRefusalTest,
    ::testing::Values(RefusedCase{"15 bytes", kMouseAt100_200, 15, 1, false},
                      RefusedCase{"17 bytes", kMouseAt100_200, 17, 1, false},
                      RefusedCase{"0 bytes", kMouseAt100_200, 0, 1, false},
                      RefusedCase{"mouse up (2)", record_of({2, 0, 0, 100, 200, 0}), 16, 1, false},
                      RefusedCase{"key up (4)", record_of({4, 0x7B61, 0, 100, 200, 0}), 16, 1, false},
                      RefusedCase{"disk event (6)", record_of({6, 0, 0, 100, 200, 0}), 16, 1, false},
                      RefusedCase{"high kind 0x0103", record_of({0x0103, 0, 0, 100, 200, 0}), 16, 1, false},
                      RefusedCase{"a second record while one waits", kMouseAt100_200, 16, 1, true},
                      RefusedCase{"before the live stage", kMouseAt100_200, 16, 0, false}));

// A null session or a null record returns 2 without touching the window; cancel with a null
// session only has to return.
TEST_F(MailboxTest, NullArgumentsAreRefused) {
    const MailboxSnapshot before = MailboxSnapshot::of(window());
    EXPECT_EQ(exploration_queue_event(nullptr, kMouseAt100_200.data(), 16), 2);
    EXPECT_EQ(exploration_queue_event(session.get(), nullptr, 16), 2);
    EXPECT_TRUE(MailboxSnapshot::of(window()) == before) << dump(window());
    exploration_cancel_queued_event(nullptr);  // ignored
}

// The pointer position the window should show once the record is taken, given separately from the
// record.
struct AcceptedCase {
    const char* what;
    Record record;
    int16_t mouseV;
    int16_t mouseH;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.what;
}

class MailboxAcceptTest : public MailboxTest, public ::testing::WithParamInterface<AcceptedCase> {};

// Acceptance returns 0, stores the 16 bytes as given, sets pending to 1 and copies whereV and
// whereH into mouseV and mouseH; the delivered counts, direction mask and ticks keep their SetUp
// values.
TEST_P(MailboxAcceptTest, StoresTheRecordUnchangedAndMovesThePointer) {
    const AcceptedCase& c = GetParam();
    const MailboxSnapshot before = MailboxSnapshot::of(window());
    ASSERT_EQ(exploration_queue_event(session.get(), c.record.data(), 16), 0) << c.what;

    MailboxSnapshot expected = before;
    expected.queued = c.record;
    expected.pending = 1;
    expected.mouseV = c.mouseV;
    expected.mouseH = c.mouseH;
    EXPECT_TRUE(MailboxSnapshot::of(window()) == expected) << c.what << "\n" << dump(window());
    EXPECT_EQ(exploration_event_pending(session.get()), 1u);
}

// Covers a null record that still moves the pointer, a when of 0x55 kept as given, and −1, −32768,
// which must be stored without clamping.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MailboxAcceptTest,
    ::testing::Values(
        AcceptedCase{"null record at (100, 200)", record_of({classic_event::kNull, 0, 0, 100, 200, 0}), 100,
                     200},
        AcceptedCase{"mouse down", record_of({classic_event::kMouseDown, 0, 0, 479, 639, 0}), 479, 639},
        AcceptedCase{"key down with a when the host left set", record_of({3, 0x7B1E, 0x55, 1, 2, 0x0100}), 1,
                     2},
        AcceptedCase{"auto key", record_of({classic_event::kAutoKey, 0x7C1D, 0, 0, 0, 0}), 0, 0},
        AcceptedCase{"pointer off the top left", record_of({classic_event::kMouseDown, 0, 0, -1, -32768, 0}),
                     -1, -32768}));

// Cancelling sets pending to 0 and leaves the queued bytes and the pointer as the queue left them.
TEST_F(MailboxTest, CancelClearsOnlyThePendingFlag) {
    const Record record = key_down(0x1F, 33, 44);
    ASSERT_EQ(exploration_queue_event(session.get(), record.data(), 16), 0);
    MailboxSnapshot expected = MailboxSnapshot::of(window());
    exploration_cancel_queued_event(session.get());
    expected.pending = 0;
    EXPECT_TRUE(MailboxSnapshot::of(window()) == expected) << dump(window());

    // The slot is free again: the next record replaces the kept bytes.
    const Record next = record_of({classic_event::kNull, 0, 0, 5, 6, 0});
    // Queueing succeeds again after the cancel, and the new record overwrites all 16 kept bytes.
    ASSERT_EQ(exploration_queue_event(session.get(), next.data(), 16), 0);
    EXPECT_EQ(0, std::memcmp(window().queuedEvent, next.data(), 16)) << dump(window());
}

// Each reader returns its windowState field: window_ticks gives 0x12345678 from windowState.ticks,
// not the timer's firedCount of 4. A null session reads as 0 everywhere.
TEST_F(MailboxTest, ReadersShowTheWindowStateAndZeroForNoSession) {
    window().eventPending = 1;
    window().ticks = 0x12345678u;
    session->timer.firedCount = 4;
    EXPECT_EQ(exploration_event_pending(session.get()), 1u);
    EXPECT_EQ(exploration_events_delivered(session.get()), 3u);
    EXPECT_EQ(exploration_input_events_delivered(session.get()), 2u);
    EXPECT_EQ(exploration_input_direction_mask(session.get()), 0x5u);
    EXPECT_EQ(exploration_window_ticks(session.get()), 0x12345678u);

    EXPECT_EQ(exploration_event_pending(nullptr), 0u);
    EXPECT_EQ(exploration_events_delivered(nullptr), 0u);
    EXPECT_EQ(exploration_input_events_delivered(nullptr), 0u);
    EXPECT_EQ(exploration_input_direction_mask(nullptr), 0u);
    EXPECT_EQ(exploration_window_ticks(nullptr), 0u);
}

}  // namespace
