// The event calls over the one-slot mailbox: the loading-time rule, the
// mailbox rule, peek and take, flush, and the tick and mouse calls.
#include "toolbox/events/calls.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/kit/guest_memory_fixture.h"

namespace {

// The event record address passed in r4; SetUp fills its 16 bytes with 0xEE, so a byte the call
// leaves alone reads EE and a byte it writes, zero included, shows as written.
constexpr uint32_t kRecord = 0x10002000u;
// A return address matching neither kLoadingWaitReturn nor kMainLoopWaitReturn; MailboxRuleTable
// shows a call from such a site is refused with 2 until liveInput is set.
constexpr uint32_t kOtherReturn = 0x10005678u;
// All 16 mask bits set, so every event kind matches.
constexpr uint32_t kFullMask = 0xFFFFu;

using Bytes = std::array<uint8_t, 16>;

// Renders 16 bytes as space-led two-digit hex, e.g. bytes 00 03 become " 00 03", so a failed
// record comparison prints expected and actual aligned; the pointer must reach 16 readable bytes.
std::string bytes_text(const uint8_t* bytes) {
    std::string text;
    // Room for a space, two hex digits and the terminator; snprintf with sizeof part cannot write
    // past it.
    char part[4];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(part, sizeof part, " %02X", bytes[i]);
        text += part;
    }
    return text;
}

// what, message, when, where.v, where.h, modifiers.
Bytes event_bytes(uint16_t what, uint32_t message, uint32_t when, int16_t v, int16_t h, uint16_t modifiers) {
    // Value-initialised, so every byte not set below is zero.
    Bytes b{};
    // Big-endian layout: what at 0-1, message at 2-5, when at 6-9, where.v at 10-11, where.h at
    // 12-13, modifiers at 14-15.
    b[0] = what >> 8;
    b[1] = what & 0xFF;
    // Most significant byte first: message 0x7E1E gives bytes 00 00 7E 1E.
    for (int i = 0; i < 4; ++i) b[2 + i] = static_cast<uint8_t>(message >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) b[6 + i] = static_cast<uint8_t>(when >> (24 - 8 * i));
    // Cast to uint16 first so a negative coordinate keeps its two's complement bits: v = -7 gives
    // FF F9.
    b[10] = static_cast<uint16_t>(v) >> 8;
    b[11] = static_cast<uint16_t>(v) & 0xFF;
    b[12] = static_cast<uint16_t>(h) >> 8;
    b[13] = static_cast<uint16_t>(h) & 0xFF;
    b[14] = modifiers >> 8;
    b[15] = modifiers & 0xFF;
    return b;
}

// Same bytes with `when` replaced.
Bytes with_when(Bytes b, uint32_t when) {
    // Only bytes 6-9 change; calls stamp the current tick count into when, so an expected record
    // is the queued one with when set to window.ticks.
    for (int i = 0; i < 4; ++i) b[6 + i] = static_cast<uint8_t>(when >> (24 - 8 * i));
    return b;
}

// Each test starts at stage 1 with a window, ticks 1000 and the mouse at h 321, v -7, with the
// mailbox empty.
class EventCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        window.liveStage = 1;
        window.windowCreated = 1;
        window.ticks = 1000;
        window.mouseH = 321;
        window.mouseV = -7;
        // The 0xEE fill is what lets expect_record tell written bytes from untouched ones.
        for (uint32_t i = 0; i < 16; ++i) memory.write8(kRecord + i, 0xEE);
    }

    // Fills the one-slot mailbox and marks it pending; a second call replaces the first record
    // rather than queueing behind it.
    void queue(const Bytes& record) {
        std::memcpy(window.queuedEvent, record.data(), 16);
        window.eventPending = 1;
    }

    // lr picks the calling site the rules look at, r3 is the mask, r4 the record, r5 the sleep and
    // r6 the mouse region; the zero defaults mean no sleep and no region.
    void args(uint32_t lr, uint32_t mask, uint32_t record, uint32_t sleep = 0, uint32_t region = 0) {
        GuestState& s = memory.state();
        s.lr = lr;
        s.r[3] = mask;
        s.r[4] = record;
        s.r[5] = sleep;
        s.r[6] = region;
    }

    // Reads a byte at a time, so odd addresses such as kRecord + 1 work.
    Bytes record_at(uint32_t address) const {
        Bytes b{};
        for (uint32_t i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(memory.read8(address + i));
        return b;
    }

    void expect_record(const Bytes& expected, uint32_t address = kRecord) const {
        const Bytes actual = record_at(address);
        EXPECT_EQ(expected, actual) << "expected" << bytes_text(expected.data()) << "\nactual  "
                                    << bytes_text(actual.data());
    }

    // Compares the whole state byte for byte against a snapshot, showing a refused call changed
    // nothing.
    bool window_unchanged(const ClassicWindowState& before) const {
        return std::memcmp(&before, &window, sizeof before) == 0;
    }

    GuestMemoryFixture memory;
    ClassicWindowState window{};
};

// From the loading site with the loading mask, sleep 5 moves ticks 1000 to 1005, r3 answers 0 and
// the record is all zero except when = 1005; the pending mailbox and both delivery counters are
// left alone.
TEST_F(EventCalls, LoadingRuleSleepsAndClearsTheRecord) {
    window.eventPending = 1;  // the mailbox is not looked at
    args(kLoadingWaitReturn, kLoadingEventMask, kRecord, 5);
    ASSERT_EQ(0, classic_wait_next_event(&window, &memory.state()));
    EXPECT_EQ(1005u, window.ticks);
    EXPECT_EQ(0u, memory.state().r[3]);
    expect_record(event_bytes(0, 0, 1005, 0, 0, 0));
    EXPECT_EQ(1u, window.eventPending);
    EXPECT_EQ(0u, window.eventsDelivered);
    EXPECT_EQ(0u, window.inputEventsDelivered);
}

// Each refusal keeps the window state and leaves the mask in r3: 2 for an argument shape the rule
// does not take, 1 for a record not wholly in guest memory.
TEST_F(EventCalls, LoadingRuleRefusals) {
    struct Case {
        const char* name;
        uint32_t ticks;
        uint32_t mask;
        uint32_t record;
        uint32_t sleep;
        uint32_t region;
        int status;
    };
    // The accepted sleep runs from 1 to 60. Ticks 0xFFFFFFFE plus 2 would wrap past 0xFFFFFFFF, so
    // it is refused. kGuestBase + kGuestSize - 15 leaves 15 bytes for a 16-byte record, and
    // kGuestBase - 1 starts below memory.
    const Case cases[] = {
        {"sleep 61", 1000, kLoadingEventMask, kRecord, 61, 0, 2},
        {"sleep 0", 1000, kLoadingEventMask, kRecord, 0, 0, 2},
        {"mask 0xFFFF", 1000, 0xFFFF, kRecord, 1, 0, 2},
        {"mouse region", 1000, kLoadingEventMask, kRecord, 1, 0x10003000u, 2},
        {"ticks would pass the top", 0xFFFFFFFEu, kLoadingEventMask, kRecord, 2, 0, 2},
        {"record past the end", 1000, kLoadingEventMask, kGuestBase + kGuestSize - 15, 1, 0, 1},
        {"record below memory", 1000, kLoadingEventMask, kGuestBase - 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.ticks = c.ticks;
        args(kLoadingWaitReturn, c.mask, c.record, c.sleep, c.region);
        const ClassicWindowState before = window;
        EXPECT_EQ(c.status, classic_wait_next_event(&window, &memory.state()));
        EXPECT_TRUE(window_unchanged(before));
        EXPECT_EQ(c.mask, memory.state().r[3]);
    }
    // One below the top, a sleep of 1 still fits.
    window.ticks = 0xFFFFFFFEu;
    // 0xFFFFFFFE + 1 = 0xFFFFFFFF lands exactly on the top, so it is served.
    args(kLoadingWaitReturn, kLoadingEventMask, kRecord, 1);
    EXPECT_EQ(0, classic_wait_next_event(&window, &memory.state()));
    EXPECT_EQ(0xFFFFFFFFu, window.ticks);
}

// A served case copies the queued record with when set to 777, clears pending, counts one delivery
// and answers r3 = 1 for key and mouse events and 0 for a queued null record; inputEventsDelivered
// follows r3. A refused case returns 2, keeps the mask in r3 and leaves the state and the EE
// record as they were.
TEST_F(EventCalls, MailboxRuleTable) {
    struct Case {
        const char* name;
        uint32_t lr;
        uint32_t live_input;
        bool pending;
        Bytes queued;
        uint32_t mask;
        uint32_t region;
        int status;
        uint32_t r3;
        uint32_t direction;  // directionMask afterwards
    };
    // The message's low byte is the character: 30 (0x1E) is expected to set direction bit 0x4, and
    // 31 (0x1F) bit 0x8.
    const Bytes key_up = event_bytes(kKeyDown, 0x7E1E, 0, 5, 6, 0x0180);   // character 30: up
    const Bytes auto_down = event_bytes(kAutoKey, 0x7D1F, 0, 5, 6, 0);     // character 31: down
    // Same character byte 30 under kind mouse-down: the direction mask stays 0, so only key kinds
    // set direction bits.
    const Bytes mouse_30 = event_bytes(kMouseDown, 0x1E, 0, 100, 200, 0);  // character byte 30, but a click
    // A queued null record with mask 0 is still delivered at the main loop, with r3 = 0.
    const Bytes queued_null = event_bytes(kNullEvent, 0, 0, 40, 50, 0x0100);  // delivered as queued
    const Case cases[] = {
        {"main loop, key-down", kMainLoopWaitReturn, 0, true, key_up, kFullMask, 0, 0, 1, 0x4},
        {"other site with live input", kOtherReturn, 1, true, auto_down, kFullMask, 0, 0, 1, 0x8},
        {"mouse-down sets no direction", kMainLoopWaitReturn, 0, true, mouse_30, 0x0002, 0, 0, 1, 0},
        {"pending null record", kMainLoopWaitReturn, 0, true, queued_null, 0, 0, 0, 0, 0},
        {"main loop, nothing pending", kMainLoopWaitReturn, 0, false, {}, kFullMask, 0, 2, kFullMask, 0},
        {"other site before live input", kOtherReturn, 0, true, key_up, kFullMask, 0, 2, kFullMask, 0},
        {"kind outside the mask", kMainLoopWaitReturn, 0, true, key_up, 0x0002, 0, 2, 0x0002, 0},
        {"mouse region", kMainLoopWaitReturn, 0, true, key_up, kFullMask, 0x10003000u, 2, kFullMask, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state per case keeps counters and pending flags from earlier cases out.
        ClassicWindowState fresh{};
        fresh.ticks = 777;
        fresh.liveInput = c.live_input;
        if (c.pending) {
            std::memcpy(fresh.queuedEvent, c.queued.data(), 16);
            fresh.eventPending = 1;
        }
        // Refilled per case so a refused case can show no record byte was written.
        for (uint32_t i = 0; i < 16; ++i) memory.write8(kRecord + i, 0xEE);
        args(c.lr, c.mask, kRecord, 0, c.region);
        const ClassicWindowState before = fresh;
        EXPECT_EQ(c.status, classic_wait_next_event(&fresh, &memory.state()));
        EXPECT_EQ(c.r3, memory.state().r[3]);
        EXPECT_EQ(c.direction, fresh.directionMask);
        // A refusal leaves every state byte and all 16 EE bytes as they were.
        if (c.status != 0) {
            EXPECT_EQ(0, std::memcmp(&before, &fresh, sizeof before));
            expect_record(Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                0xEE, 0xEE, 0xEE});
            continue;
        }
        expect_record(with_when(c.queued, 777));
        EXPECT_EQ(0u, fresh.eventPending);
        EXPECT_EQ(1u, fresh.eventsDelivered);
        EXPECT_EQ(c.r3, fresh.inputEventsDelivered);
        EXPECT_EQ(777u, fresh.ticks) << "the sleep is not used";
    }
}

// With live input and an empty mailbox the call writes a null record carrying ticks 1000, v -7, h
// 321 and kButtonUpModifier, answers r3 = 0, counts a delivery but no input delivery, and ignores
// sleep 30.
TEST_F(EventCalls, LiveInputWithNothingPendingWritesTheNullRecord) {
    window.liveInput = 1;
    args(kOtherReturn, kFullMask, kRecord, 30);
    ASSERT_EQ(0, classic_wait_next_event(&window, &memory.state()));
    EXPECT_EQ(0u, memory.state().r[3]);
    expect_record(event_bytes(0, 0, 1000, -7, 321, kButtonUpModifier));
    EXPECT_EQ(1u, window.eventsDelivered);
    EXPECT_EQ(0u, window.inputEventsDelivered);
    EXPECT_EQ(1000u, window.ticks);
}

// The null-record path clears all 16 bytes at the odd address first and then returns fault 1, with
// the window state unchanged.
TEST_F(EventCalls, NullRecordAtAnOddAddressIsAFaultAfterClearing) {
    window.liveInput = 1;
    args(kOtherReturn, kFullMask, kRecord + 1);
    const ClassicWindowState before = window;
    EXPECT_EQ(1, classic_wait_next_event(&window, &memory.state()));
    EXPECT_TRUE(window_unchanged(before));
    Bytes cleared{};
    expect_record(cleared, kRecord + 1);
    // The byte just before the record keeps EE, so the clearing starts exactly at the given
    // address.
    EXPECT_EQ(0xEEu, memory.read8(kRecord));
    // A pending record is copied as bytes and needs no alignment.
    queue(event_bytes(kKeyDown, 0x61, 0, 1, 2, 0));
    args(kOtherReturn, kFullMask, kRecord + 1);
    // The pending record is copied to the odd address and stamped with when = 1000.
    EXPECT_EQ(0, classic_wait_next_event(&window, &memory.state()));
    expect_record(event_bytes(kKeyDown, 0x61, 1000, 1, 2, 0), kRecord + 1);
}

// Mask 0x0008 matches the pending key-down: on both rounds it is copied with when = 1000 and r3 =
// 1, but it stays pending, nothing is counted and no direction bit is set.
TEST_F(EventCalls, EventAvailPeeksWithoutTaking) {
    const Bytes key = event_bytes(kKeyDown, 0x1C, 0, 3, 4, 0);
    queue(key);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        args(kOtherReturn, 0x0008, kRecord);
        ASSERT_EQ(0, classic_event_avail(&window, &memory.state()));
        EXPECT_EQ(1u, memory.state().r[3]);
        expect_record(with_when(key, 1000));
        EXPECT_EQ(1u, window.eventPending);
        EXPECT_EQ(0u, window.eventsDelivered);
        EXPECT_EQ(0u, window.directionMask);
    }
    // Outside the mask: a cleared record with the time only.
    args(kOtherReturn, 0x0002, kRecord);
    // Mask 0x0002 excludes the key-down: r3 = 0, a zeroed record with when = 1000, and the record
    // stays pending.
    ASSERT_EQ(0, classic_event_avail(&window, &memory.state()));
    EXPECT_EQ(0u, memory.state().r[3]);
    expect_record(event_bytes(0, 0, 1000, 0, 0, 0));
    EXPECT_EQ(1u, window.eventPending);
}

// With nothing pending and no live input the peek is refused with 2; with live input it writes the
// zeroed record, and a record only 8 bytes from the end of memory gives 1.
TEST_F(EventCalls, EventAvailNeedsARecordOrLiveInput) {
    args(kOtherReturn, kFullMask, kRecord);
    EXPECT_EQ(2, classic_event_avail(&window, &memory.state()));
    window.liveInput = 1;
    ASSERT_EQ(0, classic_event_avail(&window, &memory.state()));
    expect_record(event_bytes(0, 0, 1000, 0, 0, 0));
    args(kOtherReturn, kFullMask, kGuestBase + kGuestSize - 8);
    EXPECT_EQ(1, classic_event_avail(&window, &memory.state()));
}

TEST_F(EventCalls, GetNextEventTakesOnlyAMatchingNonNullRecord) {
    // A pending mouse-down and a mask without bit 1: nothing is taken.
    const Bytes click = event_bytes(kMouseDown, 0, 0, 10, 20, 0);
    queue(click);
    args(kOtherReturn, 0x0008, kRecord);
    // Mask 0x0008 excludes mouse-down, so the call answers 0 with a zeroed record and leaves the
    // click pending.
    ASSERT_EQ(0, classic_get_next_event(&window, &memory.state()));
    EXPECT_EQ(0u, memory.state().r[3]);
    expect_record(event_bytes(0, 0, 1000, 0, 0, 0));
    EXPECT_EQ(1u, window.eventPending);
    EXPECT_EQ(0u, window.eventsDelivered);

    // Mask 0x0002 includes mouse-down: the click is taken, stamped 1000, and counted both as a
    // delivery and as an input delivery.
    args(kOtherReturn, 0x0002, kRecord);
    ASSERT_EQ(0, classic_get_next_event(&window, &memory.state()));
    EXPECT_EQ(1u, memory.state().r[3]);
    expect_record(with_when(click, 1000));
    EXPECT_EQ(0u, window.eventPending);
    EXPECT_EQ(1u, window.eventsDelivered);
    EXPECT_EQ(1u, window.inputEventsDelivered);

    // A pending null record stays pending.
    queue(event_bytes(kNullEvent, 0, 0, 1, 1, 0));
    // Even under the full mask a pending null record is not taken: r3 = 0 and it stays pending.
    args(kOtherReturn, kFullMask, kRecord);
    ASSERT_EQ(0, classic_get_next_event(&window, &memory.state()));
    EXPECT_EQ(0u, memory.state().r[3]);
    EXPECT_EQ(1u, window.eventPending);

    // An auto-key arrow sets its direction bit.
    queue(event_bytes(kAutoKey, 0x1D, 0, 1, 1, 0));
    // Character 0x1D (29) from an auto-key event sets direction bit 0x2.
    args(kOtherReturn, kFullMask, kRecord);
    ASSERT_EQ(0, classic_get_next_event(&window, &memory.state()));
    EXPECT_EQ(0x2u, window.directionMask);

    // kGuestBase - 16 lies below guest memory: fault 1 before any state change.
    const ClassicWindowState before = window;
    args(kOtherReturn, kFullMask, kGuestBase - 16);
    EXPECT_EQ(1, classic_get_next_event(&window, &memory.state()));
    EXPECT_TRUE(window_unchanged(before));
}

// r3 is the event mask and r4 the stop mask. The pending record is dropped only when its kind is
// in the mask; the null record is dropped under mask 1; a nonzero stop mask is refused with 2 and
// the record kept. No case counts a delivery.
TEST_F(EventCalls, FlushEventsDropsOnlyKindsOfItsMask) {
    struct Case {
        const char* name;
        uint16_t kind;
        uint32_t mask;
        uint32_t stop;
        int status;
        uint32_t pending_after;
    };
    const Case cases[] = {
        {"key-down with mask 0x0008", kKeyDown, 0x0008, 0, 0, 0},
        {"mouse-down with mask 0x0008", kMouseDown, 0x0008, 0, 0, 1},
        {"null record with mask 1", kNullEvent, 0x0001, 0, 0, 0},
        {"stop mask 1", kKeyDown, 0xFFFF, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own state holding one pending record of the case's kind.
        ClassicWindowState fresh{};
        const Bytes record = event_bytes(c.kind, 0, 0, 0, 0, 0);
        std::memcpy(fresh.queuedEvent, record.data(), 16);
        fresh.eventPending = 1;
        memory.state().r[3] = c.mask;
        memory.state().r[4] = c.stop;
        EXPECT_EQ(c.status, classic_flush_events(&fresh, &memory.state()));
        EXPECT_EQ(c.pending_after, fresh.eventPending);
        EXPECT_EQ(0u, fresh.eventsDelivered);
    }
}

// TickCount answers the tick count and GetDblTime a fixed 30. Delay takes the tick count in r3 and
// a final-count address in r4; success adds the delay to ticks and stores the new count there.
TEST_F(EventCalls, TickCountDelayAndDoubleClickTime) {
    ASSERT_EQ(0, classic_tick_count(&window, &memory.state()));
    EXPECT_EQ(1000u, memory.state().r[3]);
    ASSERT_EQ(0, classic_get_dbl_time(&window, &memory.state()));
    EXPECT_EQ(30u, memory.state().r[3]);

    struct Case {
        const char* name;
        uint32_t ticks;
        uint32_t delay;
        uint32_t final_address;
        int status;
        uint32_t ticks_after;
    };
    // Delays up to 3600 are served and 3601 is refused; address 0 is refused with 2; 0xFFFFFFF0 +
    // 16 would wrap, while + 15 reaches 0xFFFFFFFF exactly; an address below memory gives 1.
    // 0x10002102 is not word-aligned and is still served. Each refusal leaves ticks unchanged.
    const Case cases[] = {
        {"60 ticks", 1000, 60, 0x10002100u, 0, 1060},
        {"a minute", 1000, 3600, 0x10002102u, 0, 4600},
        {"3,601 ticks", 1000, 3601, 0x10002100u, 2, 1000},
        {"no final-count address", 1000, 60, 0, 2, 1000},
        {"would pass the top", 0xFFFFFFF0u, 16, 0x10002100u, 2, 0xFFFFFFF0u},
        {"up to the top", 0xFFFFFFF0u, 15, 0x10002100u, 0, 0xFFFFFFFFu},
        {"final count outside memory", 1000, 60, 0x0FFFFFF0u, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory.write32(0x10002100u, 0);
        memory.write32(0x10002104u, 0);
        window.ticks = c.ticks;
        memory.state().r[3] = c.delay;
        memory.state().r[4] = c.final_address;
        EXPECT_EQ(c.status, classic_delay(&window, &memory.state()));
        EXPECT_EQ(c.ticks_after, window.ticks);
        if (c.status == 0) {
            uint32_t stored = 0;
            // Reassembles the stored count big-endian a byte at a time, since the address may be
            // misaligned.
            for (uint32_t i = 0; i < 4; ++i) stored = stored << 8 | memory.read8(c.final_address + i);
            EXPECT_EQ(c.ticks_after, stored);
        }
    }
}

// GetMouse is refused with 2 until live input is set; it then writes v and h as 16-bit values at
// r3, so v -7 reads back as 0xFFF9. An odd address, or one with only 2 bytes left, gives 1.
TEST_F(EventCalls, GetMouseNeedsLiveInput) {
    memory.state().r[3] = 0x10002200u;
    EXPECT_EQ(2, classic_get_mouse(&window, &memory.state()));
    window.liveInput = 1;
    ASSERT_EQ(0, classic_get_mouse(&window, &memory.state()));
    EXPECT_EQ(0xFFF9u, memory.read16(0x10002200u));
    EXPECT_EQ(321u, memory.read16(0x10002202u));
    for (const uint32_t bad : {0x10002201u, kGuestBase + kGuestSize - 2}) {
        memory.state().r[3] = bad;
        EXPECT_EQ(1, classic_get_mouse(&window, &memory.state())) << bad;
    }
    // The refused call writes neither half, so the last two bytes of memory still read 0.
    EXPECT_EQ(0u, memory.read16(kGuestBase + kGuestSize - 2));
}

}  // namespace
