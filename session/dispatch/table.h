// The service table: 81 arms in the order they are tried. Each row reads
// like a line of the table it implements: the stubs it serves, its gate (a
// stage switch or session state), its selection test on lr, arguments, type
// or handle zone, the checks that answer at once, where the caller's TOC
// word is stored, the service, and what becomes of a failing service status.
//
// A failing gate, stub or selection passes the call to the next arm; once an
// arm is selected, its answer is final. Selection only reads (the one
// exception: arm 32 answers 1 when HandToHand's handle variable is unreadable).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// The gate: the stage switch or state that must be on. Gets the stub so
// that arm 37 can gate its three groups of stubs differently.
using ArmGate = bool (*)(const Exploration& session, uint32_t stub);

enum class Selection : uint8_t {
    kNext,      // not this arm: try the next one
    kSelected,  // this arm answers
    kFault,     // the selection itself could not read guest memory: answer 1
};
using ArmSelect = Selection (*)(const Exploration& session, const GuestState& state, uint32_t stub);

// Checks made before the TOC store; a non-zero answer is final and changes nothing.
using ArmChecks = uint32_t (*)(const Exploration& session, const GuestState& state, uint32_t stub);

// The arm's work. Gets the program-counter word only for arms that complete
// the call themselves; the others leave it alone.
using ArmService = uint32_t (*)(Exploration& session, GuestState& state, uint32_t stub, uint32_t* pc);

// Where the caller's TOC word (r2 at r1 + 20) is stored.
enum class TocStore : uint8_t {
    kBeforeService,            // after the checks, before the service; a fault answers 1
    kBeforeServiceFaultIsTwo,  // the same, but a fault answers 2 (arms 7, 80, 81)
    kAfterService,             // once the service's work is done; a fault answers 1
    kInsideService,            // the service stores it between its own steps
    kOwnCompletion,            // the service completes the whole call (TOC, pc, status)
};

// What becomes of a non-zero service status.
enum class StatusPolicy : uint8_t {
    kPass,   // returned unchanged
    kAsOne,  // replaced by 1
    kAsTwo,  // replaced by 2
};

struct StubList {
    const uint32_t* first;
    uint32_t count;
};

template <size_t N>
constexpr StubList stub_list(const std::array<uint32_t, N>& stubs) {
    return StubList{stubs.data(), static_cast<uint32_t>(N)};
}

struct DispatchArm {
    uint32_t number;     // 1..81, the order of the walk
    const char* name;    // the Toolbox call or calls, for messages
    StubList stubs;      // the stubs it serves
    ArmGate gate;        // null: no gate
    ArmSelect select;    // null: every call at its stubs
    ArmChecks checks;    // null: none before the TOC store
    TocStore toc;        //
    ArmService service;  // every arm of the table has one; a row without answers 2
    StatusPolicy status;
};

inline constexpr size_t kDispatchArmCount = 81;
extern const std::array<DispatchArm, kDispatchArmCount> kDispatchArms;

// Arm 37's stubs, one list in three gate groups: [0, kWindowGroup2) needs
// windowEnabled alone, [kWindowGroup2, kWindowGroup3) also windowCreated,
// [kWindowGroup3, end) also the live stage.
inline constexpr size_t kWindowStubCount = 42;
inline constexpr size_t kWindowGroup2 = 1;
inline constexpr size_t kWindowGroup3 = 19;
extern const std::array<uint32_t, kWindowStubCount> kWindowStubs;

// The first arm whose stub, gate and selection match, or null.
// *fault is set when that arm's selection answered kFault.
const DispatchArm* dispatch_find_arm(const Exploration& session, const GuestState& state, uint32_t stub,
                                     bool* fault);

// Runs a selected arm: checks, TOC store, service, status policy, completion.
uint32_t dispatch_run_arm(const DispatchArm& arm, Exploration& session, GuestState& state, uint32_t* pc);
