// A double-buffer stream over synthetic guest memory: a header with two 8-bit
// mono buffers, a descriptor made for doubleBackVectorA, and the game's two
// double-back routines hand-assembled at their real addresses and decoded by
// the real interpreter.
//
// Routine A is an ordinary refill: it counts its calls in a global, copies 64
// sample bytes from a source block into the buffer with BlockMove, writes the
// call count into the first sample, sets 64 frames, marks the buffer ready,
// clobbers r0, r3..r10, cr and ctr and returns. Routine B misbehaves in the
// way the mode global selects, or refills like A in mode 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "guest/core/guest_program.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/toolbox/sound/sound_test_support.h"
#include "toolbox/sound/double_buffer_stream.h"

namespace sound_test {

inline constexpr uint32_t kHeader = 0x10060000u;
inline constexpr uint32_t kBuffer0 = 0x10061000u;
inline constexpr uint32_t kBuffer1 = 0x10062000u;
inline constexpr uint32_t kFrames = 64;
inline constexpr uint32_t kRate = 0x56220000u;  // 22,050 Hz
inline constexpr uint32_t kChannel = 0x10104000u;
inline constexpr uint32_t kSampleSource = 0x10070000u;
inline constexpr uint32_t kRefillCount = 0x1002B000u;  // TOC + 0xC60
inline constexpr uint32_t kRefillMode = 0x1002B004u;   // TOC + 0xC64
inline constexpr uint32_t kOtherStub = 0x10028348u;    // the slot after BlockMove

enum RefillMode : uint32_t {
    kRefillNormally = 0,
    kRefillLoopsForever = 1,
    kRefillCallsAnotherImport = 2,
    kRefillFaults = 3,
    kRefillLeavesBufferNotReady = 4,
    kRefillMovesANegativeCount = 5,
    kRefillChangesTheRate = 6,
    kRefillReturnsIntoNoCode = 7,
};

struct RefillProgram {
    std::unique_ptr<const GuestProgram> program;
    std::vector<CodeRun> runs;
    std::string error;
};

inline RefillProgram build_refill_program() {
    using namespace ppc_asm;
    constexpr uint32_t kBlock = 0x10016000u;
    constexpr uint32_t kStubFirst = 0x100281B0u;
    constexpr uint32_t kStubCount = 337;
    ProgramImage image(kBlock, kStubFirst + 24 * kStubCount - kBlock);
    RefillProgram built;
    auto place = [&](uint32_t at, const std::vector<uint32_t>& words) {
        image.put(at, words);
        built.runs.push_back({at, at + 4 * static_cast<uint32_t>(words.size()) - 4});
    };
    const uint32_t ra = kDoubleBackCodeA;
    const uint32_t rb = kDoubleBackCodeB;

    // Routine B (placed first: runs ascend). It reads the mode global and
    // branches to the misbehaviour at rb + 0x100 x mode; mode 0 goes on to A.
    std::vector<uint32_t> dispatch = {lwz(9, 0xC64, 2)};
    for (uint32_t mode = 1; mode <= 7; ++mode) {
        dispatch.push_back(cmpwi(9, static_cast<int32_t>(mode)));
        dispatch.push_back(beq(rb + 4 * static_cast<uint32_t>(dispatch.size()), rb + 0x100 * mode));
    }
    dispatch.push_back(b(rb + 4 * static_cast<uint32_t>(dispatch.size()), ra));
    place(rb, dispatch);
    // 1: loops until the budget ends.
    place(rb + 0x100, {addi(10, 10, 1), b(rb + 0x104, rb + 0x100)});
    // 2: calls another import (the stub slot after BlockMove).
    place(rb + 0x200, {mflr(0), stw(0, 8, 1), stwu(1, -64, 1), bl(rb + 0x20C, kOtherStub), addi(1, 1, 64),
                       lwz(0, 8, 1), mtlr(0), blr()});
    // 3: loads from below guest memory.
    place(rb + 0x300, {lis(9, 0x0FFF), lwz(3, 0, 9), blr()});
    // 4: clears its buffer's flags and returns.
    place(rb + 0x400, {li(6, 0), stw(6, 4, 4), blr()});
    // 5: BlockMove with a count of -1.
    place(rb + 0x500, {mflr(0), stw(0, 8, 1), stwu(1, -64, 1), li(5, -1), bl(rb + 0x510, kBlockMoveStub),
                       addi(1, 1, 64), lwz(0, 8, 1), mtlr(0), blr()});
    // 6: changes the header's sample rate, then refills like A.
    place(rb + 0x600, {lis(9, kHeader >> 16), li(10, 0x5622), stw(10, 8, 9), b(rb + 0x60C, ra)});
    // 7: jumps to an address without code.
    place(rb + 0x700, {lis(9, 0x1000), mtctr(9), bctr()});

    // Routine A: the ordinary refill.
    place(ra, {mflr(0),
               stw(0, 8, 1),
               stwu(1, -64, 1),
               stw(4, 56, 1),
               lwz(9, 0xC60, 2),
               addi(9, 9, 1),
               stw(9, 0xC60, 2),
               lis(3, kSampleSource >> 16),
               addi(4, 4, 16),
               li(5, kFrames),
               bl(ra + 40, kBlockMoveStub),
               lwz(2, 20, 1),
               lwz(4, 56, 1),
               lwz(9, 0xC60, 2),
               stb(9, 16, 4),
               li(5, kFrames),
               stw(5, 0, 4),
               li(6, 1),
               stw(6, 4, 4),
               cmpwi(9, 0),
               mtctr(9),
               li(7, 0x77),
               li(8, 0x88),
               addi(1, 1, 64),
               lwz(0, 8, 1),
               mtlr(0),
               blr()});

    CodeSetLayout layout;
    layout.block_address = kBlock;
    layout.runs = built.runs;
    layout.stub_first = kStubFirst;
    layout.stub_stride = 24;
    layout.stub_count = kStubCount;
    GuestProgramBuild build = guest_program_build(layout, image.bytes().data(), image.bytes().size());
    built.program = std::move(build.program);
    built.error = build.error;
    return built;
}

// Decoded once for the whole test executable.
inline const GuestProgram* refill_program() {
    static const RefillProgram built = build_refill_program();
    return built.program.get();
}

// Guest memory with the header, both buffers ready, a descriptor and an
// unbound stream.
struct StreamGuest : SoundGuest {
    StreamGuest() {
        upp = new_descriptor(table, kDoubleBackVectorA);
        for (uint32_t i = 0; i < kFrames; ++i) memory.write8(kSampleSource + i, 0x80 + i);
        write_header(1, 8, 0, kRate, kBuffer0, kBuffer1, upp);
        write_buffer(kBuffer0, kFrames, kBufferReady);
        write_buffer(kBuffer1, kFrames, kBufferReady);
    }

    void write_header(uint32_t channels, uint32_t sample_size, uint32_t compression, uint32_t rate,
                      uint32_t buffer0, uint32_t buffer1, uint32_t descriptor) {
        memory.write16(kHeader, channels);
        memory.write16(kHeader + 2, sample_size);
        memory.write16(kHeader + 4, compression);
        memory.write16(kHeader + 6, 0);
        memory.write32(kHeader + 8, rate);
        memory.write32(kHeader + 12, buffer0);
        memory.write32(kHeader + 16, buffer1);
        memory.write32(kHeader + 20, descriptor);
    }

    void write_buffer(uint32_t address, uint32_t frames, uint32_t flags) {
        memory.write32(address, frames);
        memory.write32(address + 4, flags);
    }

    uint32_t flags_of(uint32_t address) const { return memory.read32(address + 4); }

    int start() {
        return classic_audio_upp_start(&binding, table, &stream, &state(), kHeader, kChannel,
                                       kSoundCallbackStack, kSoundCallbackBudget);
    }

    RoutineDescriptorEntry table[kRoutineDescriptorCount] = {};
    uint32_t upp = 0;
    StreamBinding binding{};
    DoubleBufferStream stream{};
};

}  // namespace sound_test
