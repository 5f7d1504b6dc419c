// SndPlayDoubleBuffer: the stream is started and bound, the session accepts
// it, and the service completes the import call itself.
#include <gtest/gtest.h>

#include "tests/toolbox/sound/double_buffer_test_support.h"

namespace {

using namespace sound_test;

// Acceptance callback for the start bridge. It counts calls, keeps the pointers it was given, and
// records the stream's active flag at call time. It answers whatever status the test sets.
struct AcceptRecorder {
    int answer = 0;
    int calls = 0;
    GuestState* state = nullptr;
    DoubleBufferStream* stream = nullptr;
    uint32_t active_seen = 0;

    // Static with a void* context so it fits the plain function pointer and context pair that
    // classic_sound_start_bridge takes.
    static int accept(void* context, GuestState* state, DoubleBufferStream* stream) {
        auto* self = static_cast<AcceptRecorder*>(context);
        ++self->calls;
        self->state = state;
        self->stream = stream;
        self->active_seen = stream->active;
        return self->answer;
    }
};

class SoundStartBridge : public ::testing::Test {
  protected:
    // SndPlayDoubleBuffer's arguments: the channel in r3 and the double-buffer header in r4.
    void SetUp() override {
        GuestState& s = guest.state();
        s.r[3] = kChannel;
        s.r[4] = kHeader;
    }
    int call(uint32_t* pc) {
        return classic_sound_start_bridge(&guest.binding, guest.table, &guest.stream, &guest.state(), pc,
                                          kSoundCallbackStack, kSoundCallbackBudget, &AcceptRecorder::accept,
                                          &recorder);
    }

    StreamGuest guest;
    AcceptRecorder recorder;
};

// On acceptance the TOC is saved, pc becomes the aligned return address and r3 becomes 0. The
// session sees an already active stream bound to the channel, starting at buffer 0. The header's
// descriptor is pinned once.
TEST_F(SoundStartBridge, AcceptedPlaybackCompletesTheCall) {
    uint32_t pc = kSndPlayDoubleBufferStub;
    ASSERT_EQ(0, call(&pc));
    EXPECT_EQ(kGameToc, guest.memory.read32(kCallerStack + 20));
    EXPECT_EQ(kReturnAddress & ~3u, pc) << hex(pc);
    EXPECT_EQ(0u, guest.state().r[3]);
    EXPECT_EQ(1, recorder.calls);
    EXPECT_EQ(&guest.state(), recorder.state);
    EXPECT_EQ(&guest.stream, recorder.stream);
    EXPECT_EQ(1u, recorder.active_seen) << "the stream is started before the session sees it";
    EXPECT_EQ(1u, guest.binding.active);
    EXPECT_EQ(kChannel, guest.stream.channel);
    EXPECT_EQ(0u, guest.stream.selected);
    EXPECT_EQ(1, guest.table[0].useCount);
}

// A refusal from the session becomes the bridge's status, leaving pc and r3 untouched. Binding and
// stream are undone and the pin is released, so a second attempt starts clean.
TEST_F(SoundStartBridge, RefusedAcceptanceUnbindsAgain) {
    recorder.answer = 2;
    uint32_t pc = kSndPlayDoubleBufferStub;
    EXPECT_EQ(2, call(&pc));
    EXPECT_EQ(kSndPlayDoubleBufferStub, pc);
    EXPECT_EQ(kChannel, guest.state().r[3]);
    EXPECT_EQ(1, recorder.calls);
    EXPECT_EQ(0u, guest.binding.active);
    EXPECT_EQ(0u, guest.stream.active);
    EXPECT_EQ(0, guest.table[0].useCount);
    // The game may try again; this time the session accepts.
    recorder.answer = 0;
    EXPECT_EQ(0, call(&pc));
    EXPECT_EQ(1, guest.table[0].useCount);
}

// Checks before the session is asked: stub address, TOC store, then header and binding. Writing 3
// into the header's channel field makes it refused. A header below guest memory faults with 1. A
// 24-byte header at 0xFFFFFFF0 would run past the top of the 32-bit space and is refused with 2.
TEST_F(SoundStartBridge, RefusalsBeforeTheAcceptance) {
    struct Case {
        const char* name;
        uint32_t pc;
        uint32_t r1;
        uint32_t header;
        bool damage_header;
        bool bound_already;
        int status;
        bool toc_stored;
    };
    const Case cases[] = {
        {"another stub", kSndPlayDoubleBufferStub + 24, kCallerStack, kHeader, false, false, 2, false},
        {"TOC store faults", kSndPlayDoubleBufferStub, 0x0FFFFF00u, kHeader, false, false, 1, false},
        {"header refused", kSndPlayDoubleBufferStub, kCallerStack, kHeader, true, false, 2, true},
        {"header outside memory", kSndPlayDoubleBufferStub, kCallerStack, 0x0FFFFF00u, false, false, 1, true},
        {"header at the top of the address space", kSndPlayDoubleBufferStub, kCallerStack, 0xFFFFFFF0u, false,
         false, 2, true},
        {"already bound", kSndPlayDoubleBufferStub, kCallerStack, kHeader, false, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamGuest fresh;
        AcceptRecorder rec;
        if (c.bound_already) fresh.binding.active = 1;
        if (c.damage_header) fresh.memory.write16(kHeader, 3);
        GuestState& s = fresh.state();
        s.r[1] = c.r1;
        s.r[3] = kChannel;
        s.r[4] = c.header;
        uint32_t pc = c.pc;
        EXPECT_EQ(c.status, classic_sound_start_bridge(&fresh.binding, fresh.table, &fresh.stream, &s, &pc,
                                                       kSoundCallbackStack, kSoundCallbackBudget,
                                                       &AcceptRecorder::accept, &rec));
        EXPECT_EQ(c.pc, pc);
        EXPECT_EQ(kChannel, s.r[3]);
        EXPECT_EQ(0, rec.calls);
        EXPECT_EQ(0u, fresh.stream.active);
        EXPECT_EQ(0, fresh.table[0].useCount);
        EXPECT_EQ(c.toc_stored ? kGameToc : 0u, fresh.memory.read32(kCallerStack + 20));
    }
    // With no acceptance callback the call is refused before the TOC store, so the save slot stays
    // 0.
    uint32_t pc = kSndPlayDoubleBufferStub;
    EXPECT_EQ(2, classic_sound_start_bridge(&guest.binding, guest.table, &guest.stream, &guest.state(), &pc,
                                            kSoundCallbackStack, kSoundCallbackBudget, nullptr, nullptr));
    EXPECT_EQ(0u, guest.memory.read32(kCallerStack + 20));
}

// After one buffer is consumed the stream has moved to buffer 1. Stopping and starting again
// resets it to buffer 0. The descriptor ends with one pin, not two.
TEST_F(SoundStartBridge, RestartAfterUnbindingBeginsAtBufferZero) {
    uint32_t pc = kSndPlayDoubleBufferStub;
    ASSERT_EQ(0, call(&pc));
    BufferEntry entry{};
    RunControl refill{};
    ASSERT_EQ(0, classic_audio_stream_next(&guest.stream, &guest.state(), &entry));
    ASSERT_EQ(0, classic_audio_stream_consumed(&guest.stream, &guest.state(), &refill, refill_program()));
    ASSERT_EQ(1u, guest.stream.selected);
    ASSERT_EQ(0, classic_audio_upp_stop(&guest.binding));
    pc = kSndPlayDoubleBufferStub;
    guest.state().r[3] = kChannel;
    ASSERT_EQ(0, call(&pc));
    EXPECT_EQ(0u, guest.stream.selected);
    EXPECT_EQ(1u, guest.stream.active);
    EXPECT_EQ(2, recorder.calls);
    EXPECT_EQ(1, guest.table[0].useCount);
}

}  // namespace
