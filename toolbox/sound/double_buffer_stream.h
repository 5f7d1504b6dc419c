// The double-buffer sound stream: SndPlayDoubleBuffer turned into a pull
// stream for the host's audio output.
//
// The game fills two sample buffers, marks them ready and names a double-back
// procedure that refills a buffer once it has been played. The host's audio
// output, on the main thread, takes the selected ready buffer (next), copies
// its samples, and gives it back at once (consumed), which clears the ready
// flag, runs the game's refill routine on it and switches to the other
// buffer. A buffer flagged last ends the stream.
//
// The stream record is shared by address with the host's stream driver,
// which reads header, selected, handedOut, active and failed directly, so its
// layout is fixed and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "guest/core/guest_program.h"
#include "guest/core/guest_state.h"
#include "guest/game/import_stubs.h"
#include "toolbox/sound/routine_descriptor.h"

struct DoubleBufferStream {
    uint32_t header;          // guest address of the SndDoubleBufferHeader
    uint32_t channel;         // guest sound channel the stream plays on
    uint32_t callbackStack;   // guest stack top of the refill call-in
    uint32_t procedure;       // transition vector of the double-back procedure
    uint32_t upp;             // the routine descriptor named in the header
    uint32_t callbackBudget;  // step budget of one refill run
    uint32_t selected;        // buffer (0 or 1) to hand out next
    uint32_t handedOut;       // 1 while the selected buffer is with the host
    uint32_t active;          // 1 while the stream plays
    uint32_t failed;          // 1 after a failed hand-out or refill; the stream is then dead
    uint32_t buffers[2];      // guest addresses of the two buffers, as at the start
    uint32_t sampleRate;      // 16.16 fixed point, as in the header
    uint32_t pendingFrames;   // frame count of the buffer handed out
    uint32_t pendingFlags;    // flags of the buffer handed out
    uint16_t channels;        // 1 or 2
    uint16_t sampleSize;      // bits per sample: 8 or 16
};

// One buffer of a header, as the host sees it.
struct BufferEntry {
    uint32_t address;        // guest address of the SndDoubleBuffer
    uint32_t frames;         // dbNumFrames
    uint32_t flags;          // dbFlags
    uint32_t byteLength;     // frames x channels x sampleSize / 8; 0 for a buffer that is not ready
    const uint8_t* samples;  // first sample byte in guest memory; null for a buffer that is not ready
};

// A header read from guest memory; zero-filled before it is filled.
struct DoubleBufferSummary {
    uint16_t channels;
    uint16_t sampleSize;
    uint32_t sampleRate;
    uint32_t doubleBack;  // the header's routine descriptor
    BufferEntry buffers[2];
};

struct StreamBinding {
    RoutineDescriptorEntry* descriptors;  // the session's descriptor table
    DoubleBufferStream* boundStream;
    uint32_t upp;     // the pinned descriptor
    uint32_t active;  // 1 while bound
};

// The host driver reads the stream by address.
static_assert(offsetof(DoubleBufferStream, header) == 0);
static_assert(offsetof(DoubleBufferStream, selected) == 24);
static_assert(offsetof(DoubleBufferStream, handedOut) == 28);
static_assert(offsetof(DoubleBufferStream, active) == 32);
static_assert(offsetof(DoubleBufferStream, failed) == 36);
static_assert(offsetof(DoubleBufferStream, buffers) == 40);
static_assert(offsetof(DoubleBufferStream, channels) == 60);
static_assert(offsetof(DoubleBufferStream, sampleSize) == 62);
static_assert(sizeof(DoubleBufferStream) == 64);
static_assert(sizeof(BufferEntry) == 24);
static_assert(offsetof(BufferEntry, samples) == 16);

// dbFlags bits.
inline constexpr uint32_t kBufferReady = 1u;
inline constexpr uint32_t kBufferLast = 4u;

inline constexpr uint32_t kDoubleBufferHeaderSize = 24;
inline constexpr uint32_t kDoubleBufferHeadSize = 16;  // dbNumFrames, dbFlags, dbUserInfo

// What the session passes for every stream.
inline constexpr uint32_t kSoundCallbackStack = 0x101F0000u;
inline constexpr uint32_t kSoundCallbackBudget = 100000u;
inline constexpr uint32_t kSndPlayDoubleBufferStub = game_stubs::SndPlayDoubleBuffer;
inline constexpr uint32_t kBlockMoveStub = game_stubs::BlockMove;
inline constexpr uint32_t kSoundCallbackSentinel = 0xFFFFFFFCu;

// ---- Reading a header ----

// Reads the header requiring both buffers ready. 1 for a missing out record,
// an odd header or buffer, a header, buffer head or sample range outside
// guest memory, a zero rate or descriptor, unknown flag bits, a ready buffer
// without frames, or a buffer that is not ready; 2 for channels other than 1
// or 2, a sample size other than 8 or 16, a compressed format, or a rate
// below 1 kHz.
int classic_double_buffer_read(const GuestState* state, uint32_t header, DoubleBufferSummary* out);

// As above, but only buffer `selected` (0 or 1, else 1) must be ready; the
// other one, when not ready, is recorded without length or samples unless
// it carries the last-buffer flag (then 1).
int classic_double_buffer_read_selected(const GuestState* state, uint32_t header, uint32_t selected,
                                        DoubleBufferSummary* out);

// True when the summary still describes the stream: descriptor, rate,
// channels, sample size and both buffer addresses.
bool classic_double_buffer_matches(const DoubleBufferSummary& summary, const DoubleBufferStream& stream);

// ---- Start and stop ----

// Fills the whole stream for a header whose buffers are both ready and whose
// descriptor is `upp`. 2 for an active stream, a zero budget, a procedure
// that is not a double-back vector, a zero upp, a header that does not read,
// names another descriptor or gives the same buffer twice.
int classic_audio_stream_start(DoubleBufferStream* stream, const GuestState* state, uint32_t header,
                               uint32_t channel, uint32_t stack, uint32_t upp, uint32_t procedure,
                               uint32_t budget);

// Pins the header's descriptor, starts the stream and binds it. 2 while
// bound, for a header too high to hold its descriptor field, a descriptor
// that does not pin, or a failed stream start (the pin is released again);
// 1 when the descriptor field cannot be read.
int classic_audio_upp_start(StreamBinding* binding, RoutineDescriptorEntry* table, DoubleBufferStream* stream,
                            const GuestState* state, uint32_t header, uint32_t channel, uint32_t stack,
                            uint32_t budget);

// Unbinds: the stream stops, the descriptor is unpinned and the binding
// cleared; the stream's other fields keep their last values. 2 when not
// bound or the unpin is refused.
int classic_audio_upp_stop(StreamBinding* binding);

// Whatever the session does when a playback starts (it starts host audio).
// Answers 0 to accept the stream.
using AudioAcceptCallback = int (*)(void* context, GuestState* state, DoubleBufferStream* stream);

// SndPlayDoubleBuffer(chan r3, header r4) at its stub, completed by the
// service itself: 2 for another pc or a missing argument; stores r2 at
// r1 + 20 (1 on a fault); starts the stream; asks `accept`. Accepted: r3 = 0,
// the caller resumes at lr & ~3, 0. Refused: the stream is unbound again, 2.
int classic_sound_start_bridge(StreamBinding* binding, RoutineDescriptorEntry* table,
                               DoubleBufferStream* stream, GuestState* state, uint32_t* pc, uint32_t stack,
                               uint32_t budget, AudioAcceptCallback accept, void* context);

// ---- The host's handshake (main thread) ----

// Hands out the selected buffer: 0 with its entry; 2 when the stream is not
// active, has failed or already has a buffer out, or (setting failed) when
// the header no longer reads with that buffer ready or no longer matches.
int classic_audio_stream_next(DoubleBufferStream* stream, const GuestState* state, BufferEntry* out);

// Takes the handed-out buffer back. 0: consumed and refilled (or no refill
// was needed) and the other buffer selected; 1: it was the last buffer and
// the stream has ended; 2: refused, or (setting failed) the header or the
// buffer changed while the host held it, or its flags could not be written;
// 3: the refill routine failed or left the header inconsistent (failed set).
// `refill` receives the refill run's control when one was made. The refill
// runs on `program`, the game's decoded code.
int classic_audio_stream_consumed(DoubleBufferStream* stream, GuestState* state, RunControl* refill,
                                  const GuestProgram* program);

// ---- The refill call-in ----

// Runs the double-back procedure `procedure` (r3 = channel, r4 = buffer) on
// its own stack with the game's register file untouched; only BlockMove is
// serviced. Answers the last run result (0 returned, 1 fault, 2 no code,
// 3 budget used, 4 another import), or 1 / 2 for refused arguments: 1 for
// missing memory, program or out record, a zero budget, or a stack that is
// not 16-aligned, lies within 4,096 bytes of the memory's base or has fewer
// than 16 bytes above it; 2 for another procedure or a vector whose words
// are not the game's (1 when they cannot be read).
int classic_audio_callback_run(const GuestProgram* program, const GuestState* state, uint32_t procedure,
                               uint32_t channel, uint32_t buffer, uint32_t stack, uint32_t budget,
                               RunControl* out);
