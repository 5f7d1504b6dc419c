// Guest memory with zone C, the game's two double-back vectors and a register
// file full of recognisable values, shared by the sound channel, descriptor
// and double-buffer tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tests/kit/guest_memory_fixture.h"
#include "toolbox/memory/heap.h"
#include "toolbox/sound/routine_descriptor.h"

namespace sound_test {

inline constexpr uint32_t kZoneCBase = 0x10100000u;
inline constexpr uint32_t kZoneCLength = 0x10000u;
inline constexpr uint32_t kCallerStack = 0x10080000u;    // r1 of the calling game code
inline constexpr uint32_t kReturnAddress = 0x10003457u;  // lr with its low bits set

inline std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Field-by-field text of a register file, for failure messages.
inline std::string registers_text(const GuestState& s) {
    std::string text;
    for (int i = 0; i < 32; ++i) text += " r" + std::to_string(i) + "=" + hex(s.r[i]);
    text += " lr=" + hex(s.lr) + " ctr=" + hex(s.ctr) + " cr=" + hex(s.cr) + " xer=" + hex(s.xer);
    return text;
}

inline bool same_registers(const GuestState& a, const GuestState& b) {
    return std::memcmp(a.r, b.r, sizeof a.r) == 0 && a.lr == b.lr && a.base == b.base && a.size == b.size &&
           a.bytes == b.bytes && a.ctr == b.ctr && a.cr == b.cr && a.xer == b.xer &&
           a.current_vref == b.current_vref && std::memcmp(a.fpr, b.fpr, sizeof a.fpr) == 0;
}

struct SoundGuest {
    explicit SoundGuest(uint32_t zone_length = kZoneCLength) : zoneC(std::make_unique<ClassicHeap>()) {
        GuestState& s = state();
        for (uint32_t i = 0; i < 32; ++i) s.r[i] = 0xA0000000u + i;
        for (uint32_t i = 0; i < 32; ++i) s.fpr[i] = 0x4000000000000000ull + i;
        s.r[1] = kCallerStack;
        s.r[2] = kGameToc;
        s.lr = kReturnAddress;
        s.ctr = 0xC0C0C0C0u;
        s.cr = 0x28000000u;
        s.xer = 0x20000000u;
        zone_status = classic_heap_init(zoneC.get(), &s, kZoneCBase, zone_length);
        memory.write32(kDoubleBackVectorA, kDoubleBackCodeA);
        memory.write32(kDoubleBackVectorA + 4, kGameToc);
        memory.write32(kDoubleBackVectorB, kDoubleBackCodeB);
        memory.write32(kDoubleBackVectorB + 4, kGameToc);
    }

    GuestState& state() { return memory.state(); }

    // Live pointer blocks of zone C.
    int live_pointer_blocks() const {
        int count = 0;
        for (const HeapBlock& block : zoneC->pointerBlocks) count += block.live ? 1 : 0;
        return count;
    }

    // Calls NewRoutineDescriptor(vector, 0x3C0, 1) and answers the descriptor.
    uint32_t new_descriptor(RoutineDescriptorEntry* table, uint32_t vector) {
        GuestState& s = state();
        s.r[3] = vector;
        s.r[4] = kDoubleBackProcInfo;
        s.r[5] = kInstructionSetPowerPC;
        if (classic_upp_new_audio(table, zoneC.get(), &s) != 0) return 0;
        return s.r[3];
    }

    GuestMemoryFixture memory;
    std::unique_ptr<ClassicHeap> zoneC;
    int zone_status = -1;
};

}  // namespace sound_test
