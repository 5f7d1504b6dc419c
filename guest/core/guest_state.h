// The guest machine's register file, run control and run results: the state
// every run of PowerPC code works on. Everything a run needs lives here and in
// guest memory, so a run can stop after any instruction and resume exactly.
#pragma once

#include <cstdint>

struct GuestState {
    uint32_t r[32];        // r1 stack, r2 TOC, r3..r10 arguments, r3 result, r12 vector of a pointer call
    uint32_t lr;           // link register
    uint32_t base;         // guest address of guest memory byte 0
    uint32_t size;         // guest memory size in bytes
    uint8_t* bytes;        // host block holding guest memory
    uint32_t ctr;          // count register
    uint32_t cr;           // condition register, cr0 in the top nibble
    uint32_t xer;          // SO bit 31, CA bit 29; OV is never set
    int16_t current_vref;  // current volume reference of the file services; never touched by guest code
    uint64_t fpr[32];      // floating-point registers as raw bit patterns
};

struct RunControl {
    uint32_t pc;      // next instruction to run
    uint32_t stop;    // a run returns 0 before executing this address
    uint32_t budget;  // a run returns 3 once steps has reached this
    uint32_t steps;   // instructions dispatched so far; only ever increased by a run
};

// What a run returns.
enum GuestRunResult : int {
    kRunStopped = 0,      // pc reached stop (or a live-play hook)
    kRunMemoryFault = 1,  // an accessor refused a load or store
    kRunNoCode = 2,       // no code at pc, unsupported instruction or undefined division
    kRunBudgetUsed = 3,   // steps reached budget
    kRunImportStub = 4,   // an import stub was reached; lr holds the return address
};

// Condition register and XER bits the translated code uses.
inline constexpr uint32_t kCrLt = 0x80000000u;
inline constexpr uint32_t kCrGt = 0x40000000u;
inline constexpr uint32_t kCrEq = 0x20000000u;
inline constexpr uint32_t kCrSo = 0x10000000u;
inline constexpr uint32_t kXerSo = 0x80000000u;
inline constexpr uint32_t kXerCa = 0x20000000u;

// The stop value that switches a run into live play, where the program's
// hook addresses also end the run. It is never an instruction address.
inline constexpr uint32_t kLivePlayStop = 0xFACE0001u;
