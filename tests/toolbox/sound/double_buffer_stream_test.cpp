// The stream's start and binding, its stop, and the host's hand-over of each
// buffer (next, then consumed) with the game's refill routine run on the real
// interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/toolbox/sound/double_buffer_test_support.h"

namespace {

using namespace sound_test;

// Formats the stream's progress fields in hex for failure messages.
std::string stream_text(const DoubleBufferStream& s) {
    return " header=" + hex(s.header) + " selected=" + hex(s.selected) + " handedOut=" + hex(s.handedOut) +
           " active=" + hex(s.active) + " failed=" + hex(s.failed) +
           " pendingFrames=" + hex(s.pendingFrames) + " pendingFlags=" + hex(s.pendingFlags);
}

// guest supplies the memory, the descriptor table, the binding and the stream. next hands a buffer
// to the host, and consumed gives it back and runs the refill.
class DoubleBufferStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(nullptr, refill_program());
        ASSERT_NE(0u, guest.upp);
    }

    // The handed-out buffer's description is written to entry.
    int next() { return classic_audio_stream_next(&guest.stream, &guest.state(), &entry); }

    // Consumes and checks that the game's register file came back unchanged.
    int consumed() {
        GuestState before = guest.state();
        // The 0xDEAD preset shows whether consumed wrote the run control at all.
        // TheLastBufferEndsTheStream relies on this.
        refill = RunControl{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
        const int status =
            classic_audio_stream_consumed(&guest.stream, &guest.state(), &refill, refill_program());
        EXPECT_TRUE(same_registers(before, guest.state()))
            << "before:" << registers_text(before) << "\nafter:" << registers_text(guest.state());
        return status;
    }

    uint32_t refills() const { return guest.memory.read32(kRefillCount); }

    StreamGuest guest;
    BufferEntry entry{};
    RunControl refill{};
};

// The 0x5A fill shows that start overwrites every field. active must be cleared first, because a
// stream that is still active is refused. The default header is mono and 8-bit, and start pins
// table[0] once.
TEST_F(DoubleBufferStreamTest, StartBindsThePinnedDescriptorAndFillsTheRecord) {
    std::memset(&guest.stream, 0x5A, sizeof guest.stream);  // stale values from an earlier stream
    guest.stream.active = 0;
    ASSERT_EQ(0, guest.start());
    const DoubleBufferStream& s = guest.stream;
    EXPECT_EQ(kHeader, s.header);
    EXPECT_EQ(kChannel, s.channel);
    EXPECT_EQ(kSoundCallbackStack, s.callbackStack);
    EXPECT_EQ(kDoubleBackVectorA, s.procedure);
    EXPECT_EQ(guest.upp, s.upp);
    EXPECT_EQ(kSoundCallbackBudget, s.callbackBudget);
    EXPECT_EQ(0u, s.selected);
    EXPECT_EQ(0u, s.handedOut);
    EXPECT_EQ(1u, s.active);
    EXPECT_EQ(0u, s.failed);
    EXPECT_EQ(kBuffer0, s.buffers[0]);
    EXPECT_EQ(kBuffer1, s.buffers[1]);
    EXPECT_EQ(kRate, s.sampleRate);
    EXPECT_EQ(0u, s.pendingFrames);
    EXPECT_EQ(0u, s.pendingFlags);
    EXPECT_EQ(1u, s.channels);
    EXPECT_EQ(8u, s.sampleSize);
    EXPECT_EQ(1, guest.table[0].useCount);
    EXPECT_EQ(1u, guest.binding.active);
    EXPECT_EQ(&guest.stream, guest.binding.boundStream);
    EXPECT_EQ(guest.table, guest.binding.descriptors);
    EXPECT_EQ(guest.upp, guest.binding.upp);
    // Only one stream at a time.
    EXPECT_EQ(2, guest.start());
    // The refused second start does not pin the descriptor a second time.
    EXPECT_EQ(1, guest.table[0].useCount);
}

// Every refusal leaves the descriptor unpinned, the binding inactive, and the stream record
// byte-for-byte identical to before, which memcmp checks.
TEST_F(DoubleBufferStreamTest, RefusedStartsLeaveTheDescriptorUnpinnedAndNothingBound) {
    struct Case {
        const char* name;
        std::function<void(StreamGuest&)> damage;
        int status;
    };
    const Case cases[] = {
        {"three channels", [](StreamGuest& g) { g.memory.write16(kHeader, 3); }, 2},
        {"12-bit samples", [](StreamGuest& g) { g.memory.write16(kHeader + 2, 12); }, 2},
        {"compressed", [](StreamGuest& g) { g.memory.write16(kHeader + 4, 3); }, 2},
        {"rate 0", [](StreamGuest& g) { g.memory.write32(kHeader + 8, 0); }, 2},
        {"rate 1/65,536 Hz", [](StreamGuest& g) { g.memory.write32(kHeader + 8, 1); }, 2},
        {"same buffer twice", [](StreamGuest& g) { g.memory.write32(kHeader + 16, kBuffer0); }, 2},
        {"descriptor not in the table", [](StreamGuest& g) { g.memory.write32(kHeader + 20, g.upp + 4); }, 2},
        {"no descriptor", [](StreamGuest& g) { g.memory.write32(kHeader + 20, 0); }, 2},
        {"only one buffer ready", [](StreamGuest& g) { g.write_buffer(kBuffer1, kFrames, 0); }, 2},
        {"stream already active", [](StreamGuest& g) { g.stream.active = 1; }, 2},
        {"descriptor of another kind", [](StreamGuest& g) { g.table[0].procInfo = 0xB802; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamGuest fresh;
        c.damage(fresh);
        const DoubleBufferStream before = fresh.stream;
        EXPECT_EQ(c.status, fresh.start());
        EXPECT_EQ(0, fresh.table[0].useCount);
        EXPECT_EQ(0u, fresh.binding.active);
        EXPECT_EQ(nullptr, fresh.binding.boundStream);
        EXPECT_EQ(0, std::memcmp(&before, &fresh.stream, sizeof before)) << stream_text(fresh.stream);
    }
}

TEST_F(DoubleBufferStreamTest, StartArgumentRefusals) {
    GuestState& s = guest.state();
    // A header so high that its descriptor field would wrap.
    EXPECT_EQ(2, classic_audio_upp_start(&guest.binding, guest.table, &guest.stream, &s, 0xFFFFFFECu,
                                         kChannel, kSoundCallbackStack, kSoundCallbackBudget));
    // A descriptor field outside guest memory is a fault.
    EXPECT_EQ(1, classic_audio_upp_start(&guest.binding, guest.table, &guest.stream, &s, 0x0FFFFF00u,
                                         kChannel, kSoundCallbackStack, kSoundCallbackBudget));
    // Unlike the refill call-in, which answers a zero budget with 1, upp_start refuses it with 2.
    EXPECT_EQ(2, classic_audio_upp_start(&guest.binding, guest.table, &guest.stream, &s, kHeader, kChannel,
                                         kSoundCallbackStack, 0));
    EXPECT_EQ(0, guest.table[0].useCount);
    // The stream start on its own refuses a procedure that is not a double-back vector.
    EXPECT_EQ(2, classic_audio_stream_start(&guest.stream, &s, kHeader, kChannel, kSoundCallbackStack,
                                            guest.upp, 0x1002AF40u, kSoundCallbackBudget));
    EXPECT_EQ(0u, guest.stream.active);
}

// Stop before any start is refused. After a start and one hand-out, stop clears active, unpins the
// descriptor and clears the binding, but leaves the header and handedOut as they were. A second
// stop is refused.
TEST_F(DoubleBufferStreamTest, StopUnpinsAndUnbindsKeepingTheLastValues) {
    EXPECT_EQ(2, classic_audio_upp_stop(&guest.binding));
    ASSERT_EQ(0, guest.start());
    ASSERT_EQ(0, next());
    ASSERT_EQ(0, classic_audio_upp_stop(&guest.binding));
    EXPECT_EQ(0u, guest.stream.active);
    EXPECT_EQ(1u, guest.stream.handedOut) << "the host's stop clears this, not the unbinding";
    EXPECT_EQ(kHeader, guest.stream.header);
    EXPECT_EQ(0, guest.table[0].useCount);
    EXPECT_EQ(0u, guest.binding.active);
    EXPECT_EQ(nullptr, guest.binding.boundStream);
    EXPECT_EQ(0u, guest.binding.upp);
    EXPECT_EQ(2, classic_audio_upp_stop(&guest.binding));
    // A fresh start begins again from buffer 0.
    guest.stream.handedOut = 0;
    ASSERT_EQ(0, guest.start());
    EXPECT_EQ(0u, guest.stream.selected);
    EXPECT_EQ(1, guest.table[0].useCount);
}

// If the use count is already 0, stop answers 2 but still deactivates the stream.
TEST_F(DoubleBufferStreamTest, StopIsRefusedWhenThePinHasGone) {
    ASSERT_EQ(0, guest.start());
    guest.table[0].useCount = 0;  // someone else released the pin
    EXPECT_EQ(2, classic_audio_upp_stop(&guest.binding));
    EXPECT_EQ(0u, guest.stream.active) << "the stream stops even so";
    EXPECT_EQ(0, guest.table[0].useCount);
}

// Six rounds alternate between buffer 0 and buffer 1. next sets handedOut and records
// pendingFrames and pendingFlags. consumed runs the refill on the played buffer, switches selected
// and clears handedOut. byteLength equals kFrames because the stream is mono and 8-bit.
TEST_F(DoubleBufferStreamTest, FullCycleWithRefillsOnTheRealInterpreter) {
    ASSERT_EQ(0, guest.start());
    const uint8_t* bytes = guest.state().bytes;
    for (uint32_t round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t selected = round & 1u;
        const uint32_t address = selected == 0 ? kBuffer0 : kBuffer1;
        ASSERT_EQ(0, next()) << stream_text(guest.stream);
        EXPECT_EQ(address, entry.address);
        EXPECT_EQ(kFrames, entry.frames);
        EXPECT_EQ(kBufferReady, entry.flags);
        EXPECT_EQ(kFrames, entry.byteLength);
        EXPECT_EQ(bytes + (address + 16 - kGuestBase), entry.samples);
        EXPECT_EQ(1u, guest.stream.handedOut);
        EXPECT_EQ(kFrames, guest.stream.pendingFrames);
        EXPECT_EQ(kBufferReady, guest.stream.pendingFlags);

        ASSERT_EQ(0, consumed()) << stream_text(guest.stream);
        EXPECT_EQ(round + 1, refills());
        EXPECT_EQ(selected ^ 1u, guest.stream.selected);
        EXPECT_EQ(0u, guest.stream.handedOut);
        // The routine refilled the buffer it was given and marked it ready.
        EXPECT_EQ(kBufferReady, guest.flags_of(address));
        // The refill writes the current refill count into the first sample and 0x80 + i into each
        // later sample i. So round 0 gives 1, then 0x81 at index 1, and 0x80 + kFrames - 1 at the
        // last index.
        EXPECT_EQ(round + 1, guest.memory.read8(address + 16));
        EXPECT_EQ(0x81u, guest.memory.read8(address + 17));
        EXPECT_EQ(0x80u + kFrames - 1, guest.memory.read8(address + 16 + kFrames - 1));
        EXPECT_EQ(kSoundCallbackSentinel, refill.pc);
        EXPECT_EQ(kSoundCallbackSentinel, refill.stop);
        EXPECT_EQ(kSoundCallbackBudget, refill.budget);
        EXPECT_GT(refill.steps, 20u);
        EXPECT_LT(refill.steps, 40u);
    }
    // The routine's BlockMove stored its TOC in its own frame on the refill stack.
    EXPECT_EQ(kGameToc, guest.memory.read32(kSoundCallbackStack - 64 + 20));
}

// Out-of-turn calls are refused with 2 but never set failed. After such refusals, and after a next
// with a null entry, the stream still hands out normally.
TEST_F(DoubleBufferStreamTest, HandOutAndTakeBackOutOfTurnAreRefusedWithoutFailing) {
    EXPECT_EQ(2, next()) << "not started";
    ASSERT_EQ(0, guest.start());
    EXPECT_EQ(2, consumed()) << "nothing handed out";
    ASSERT_EQ(0, next());
    EXPECT_EQ(2, next()) << "already handed out";
    EXPECT_EQ(0u, guest.stream.failed);
    EXPECT_EQ(0, consumed());
    EXPECT_EQ(2, classic_audio_stream_next(&guest.stream, &guest.state(), nullptr));
    EXPECT_EQ(0u, guest.stream.failed);
    EXPECT_EQ(0, next());
}

// Buffer 1 is flagged last. Consuming buffer 0 clears its flags to 0 and switches to buffer 1
// without a refill. Consuming the last buffer answers 1, drops its ready flag but keeps last, and
// deactivates the stream without marking it failed.
TEST_F(DoubleBufferStreamTest, TheLastBufferEndsTheStream) {
    guest.write_buffer(kBuffer1, kFrames, kBufferReady | kBufferLast);
    ASSERT_EQ(0, guest.start());
    ASSERT_EQ(0, next());
    // The other buffer is the last one: no refill, just switch.
    ASSERT_EQ(0, consumed());
    EXPECT_EQ(0u, refills());
    EXPECT_EQ(0u, guest.flags_of(kBuffer0));
    EXPECT_EQ(1u, guest.stream.selected);
    EXPECT_EQ(0xDEADu, refill.pc) << "no refill run was made";

    ASSERT_EQ(0, next());
    EXPECT_EQ(kBufferReady | kBufferLast, entry.flags);
    EXPECT_EQ(1, consumed());
    EXPECT_EQ(kBufferLast, guest.flags_of(kBuffer1));
    EXPECT_EQ(0u, guest.stream.active);
    EXPECT_EQ(0u, guest.stream.handedOut);
    EXPECT_EQ(0u, guest.stream.failed);
    EXPECT_EQ(0u, refills());
    EXPECT_EQ(2, next());
    // Still bound until the game quiets or restarts it.
    EXPECT_EQ(1u, guest.binding.active);
}

// consumed checks the held buffer and the header against what next recorded, including the frame
// count, flags, rate and buffer pointer. Any change answers 2 and marks the stream failed without
// a refill, and every later call is refused.
TEST_F(DoubleBufferStreamTest, ABufferChangedWhileTheHostHoldsItKillsTheStream) {
    struct Case {
        const char* name;
        std::function<void(StreamGuest&)> change;
    };
    const Case cases[] = {
        {"frame count", [](StreamGuest& g) { g.write_buffer(kBuffer0, kFrames - 1, kBufferReady); }},
        {"flagged last",
         [](StreamGuest& g) { g.write_buffer(kBuffer0, kFrames, kBufferReady | kBufferLast); }},
        {"no longer ready", [](StreamGuest& g) { g.write_buffer(kBuffer0, kFrames, 0); }},
        {"rate", [](StreamGuest& g) { g.memory.write32(kHeader + 8, kRate / 2); }},
        {"buffer pointer", [](StreamGuest& g) { g.memory.write32(kHeader + 16, kBuffer1 + 0x100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamGuest fresh;
        ASSERT_EQ(0, fresh.start());
        ASSERT_EQ(0, classic_audio_stream_next(&fresh.stream, &fresh.state(), &entry));
        c.change(fresh);
        const uint32_t flags = fresh.flags_of(kBuffer0);
        EXPECT_EQ(2, classic_audio_stream_consumed(&fresh.stream, &fresh.state(), &refill, refill_program()));
        EXPECT_EQ(1u, fresh.stream.failed);
        EXPECT_EQ(flags, fresh.flags_of(kBuffer0)) << "the ready flag is left alone";
        EXPECT_EQ(0u, fresh.memory.read32(kRefillCount));
        EXPECT_EQ(2, classic_audio_stream_next(&fresh.stream, &fresh.state(), &entry));
        EXPECT_EQ(2, classic_audio_stream_consumed(&fresh.stream, &fresh.state(), &refill, refill_program()));
    }
}

// Unknown flag bits make next fail the stream. Restoring the flags afterwards does not bring it
// back.
TEST_F(DoubleBufferStreamTest, ABufferWithUnknownFlagsFailsTheHandOut) {
    ASSERT_EQ(0, guest.start());
    guest.write_buffer(kBuffer0, kFrames, 0x2);
    EXPECT_EQ(2, next());
    EXPECT_EQ(1u, guest.stream.failed);
    EXPECT_EQ(0u, guest.stream.handedOut);
    guest.write_buffer(kBuffer0, kFrames, kBufferReady);
    EXPECT_EQ(2, next()) << "a failed stream stays dead";
}

// Each RefillMode makes routine B misbehave in one way. consumed answers 3, restores the
// registers, marks the stream failed and does not switch buffers. Routine B is installed by
// writing a second descriptor into header +20.
TEST_F(DoubleBufferStreamTest, RefillFailuresAnswer3AndKillTheStream) {
    struct Case {
        const char* name;
        RefillMode mode;
        int run_result;
    };
    const Case cases[] = {
        {"loops beyond its budget", kRefillLoopsForever, kRunBudgetUsed},
        {"calls another import", kRefillCallsAnotherImport, kRunImportStub},
        {"faults", kRefillFaults, kRunMemoryFault},
        {"BlockMove with a negative count", kRefillMovesANegativeCount, kRunMemoryFault},
        {"runs into an address without code", kRefillReturnsIntoNoCode, kRunNoCode},
        {"leaves its buffer not ready", kRefillLeavesBufferNotReady, kRunStopped},
        {"changes the header's rate", kRefillChangesTheRate, kRunStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamGuest fresh;
        const uint32_t upp_b = fresh.new_descriptor(fresh.table, kDoubleBackVectorB);
        fresh.memory.write32(kHeader + 20, upp_b);
        fresh.memory.write32(kRefillMode, c.mode);
        ASSERT_EQ(0, fresh.start());
        ASSERT_EQ(kDoubleBackVectorB, fresh.stream.procedure);
        ASSERT_EQ(0, classic_audio_stream_next(&fresh.stream, &fresh.state(), &entry));
        const GuestState before = fresh.state();
        RunControl control{};
        EXPECT_EQ(3,
                  classic_audio_stream_consumed(&fresh.stream, &fresh.state(), &control, refill_program()));
        EXPECT_TRUE(same_registers(before, fresh.state())) << registers_text(fresh.state());
        EXPECT_EQ(1u, fresh.stream.failed);
        EXPECT_EQ(0u, fresh.stream.handedOut);
        EXPECT_EQ(0u, fresh.stream.selected) << "no switch after a failed refill";
        // The played buffer was given back before the refill; only the rate
        // changer went on to refill it.
        const uint32_t ready_after = c.mode == kRefillChangesTheRate ? kBufferReady : 0u;
        EXPECT_EQ(ready_after, fresh.flags_of(kBuffer0) & kBufferReady);
        if (c.mode == kRefillLoopsForever) {
            EXPECT_EQ(kSoundCallbackBudget, control.steps);
        }
        if (c.mode == kRefillCallsAnotherImport) {
            EXPECT_EQ(kOtherStub, control.pc);
        }
        if (c.run_result == kRunStopped) {
            EXPECT_EQ(kSoundCallbackSentinel, control.pc);
        }
        EXPECT_EQ(2, classic_audio_stream_next(&fresh.stream, &fresh.state(), &entry));
    }
}

// kRefillMode is left at 0. start pins only the descriptor the header names, so table[1] is used
// once and table[0] is never pinned.
TEST_F(DoubleBufferStreamTest, RoutineBInModeZeroRefillsLikeA) {
    const uint32_t upp_b = guest.new_descriptor(guest.table, kDoubleBackVectorB);
    guest.memory.write32(kHeader + 20, upp_b);
    ASSERT_EQ(0, guest.start());
    ASSERT_EQ(0, next());
    ASSERT_EQ(0, consumed());
    EXPECT_EQ(1u, refills());
    EXPECT_EQ(1, guest.table[1].useCount);
    EXPECT_EQ(0, guest.table[0].useCount);
}

// With no program to run, the refill cannot happen, so consumed answers 3 and the stream fails.
TEST_F(DoubleBufferStreamTest, ConsumedWithoutAProgramFailsTheRefill) {
    ASSERT_EQ(0, guest.start());
    ASSERT_EQ(0, next());
    EXPECT_EQ(3, classic_audio_stream_consumed(&guest.stream, &guest.state(), &refill, nullptr));
    EXPECT_EQ(1u, guest.stream.failed);
}

}  // namespace
