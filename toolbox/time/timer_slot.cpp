// Install, PrimeTime, RmvTime and the virtual clock's advance.
#include "toolbox/time/timer_slot.h"

#include "guest/core/guest_memory.h"

namespace {

// TMTask field offsets.
constexpr uint32_t kQLink = 0;
// Each offset is the end of the field before it: qLink is 4 bytes, qType 2, then four 4-byte
// fields ending at 22.
constexpr uint32_t kQType = 4;
constexpr uint32_t kTmAddr = 6;
constexpr uint32_t kTmCount = 10;
constexpr uint32_t kTmWakeUp = 14;
constexpr uint32_t kTmReserved = 18;

// This is the largest remaining time RmvTime writes as negated microseconds. Anything longer is
// written as milliseconds.
constexpr uint64_t kMaxMicrosecondsInCount = 0x7FFFFFFFu;

// The whole 22-byte record must lie in guest memory, not just its first byte.
bool record_in_memory(const GuestState* state, uint32_t task) {
    return guest_range(state, task, kTmTaskSize) != nullptr;
}

// PrimeTime and RmvTime act only on the installed task.
bool is_installed_task(const ClassicTimerSlot* slot, const GuestState* state, uint32_t task) {
    return slot->installed == 1 && task == slot->task && record_in_memory(state, task);
}

}  // namespace

// At most one task can be installed at a time.
int classic_timer_install(ClassicTimerSlot* slot, GuestState* state, uint32_t task, uint32_t routine) {
    if (slot == nullptr || state == nullptr) return 2;
    if (slot->installed == 1 || routine == 0 || !record_in_memory(state, task)) return 2;

    uint32_t tmAddr = 0;
    uint32_t wakeUp = 0;
    uint32_t reserved = 0;
    if (ppc_load32_unaligned(state, task + kTmAddr, &tmAddr) != 0 ||
        ppc_load32_unaligned(state, task + kTmWakeUp, &wakeUp) != 0 ||
        ppc_load32_unaligned(state, task + kTmReserved, &reserved) != 0) {
        return 1;
    }
    // The record must already carry the routine in tmAddr and zeros in tmWakeUp and tmReserved. It
    // is refused rather than corrected.
    if (tmAddr != routine || wakeUp != 0 || reserved != 0) return 2;

    // qType needs an even record; an odd one faults here after qLink was cleared.
    if (ppc_store32_unaligned(state, task + kQLink, 0) != 0) return 1;
    if (ppc_store16(state, task + kQType, 0) != 0) return 1;
    if (ppc_store32_unaligned(state, task + kTmCount, 0) != 0) return 1;

    // The slot changes only after all three writes succeed. The new task starts unarmed until
    // PrimeTime.
    slot->task = task;
    slot->routine = routine;
    slot->installed = 1;
    slot->armed = 0;
    return 0;
}

int classic_timer_prime(ClassicTimerSlot* slot, GuestState* state, uint32_t task, int32_t count) {
    if (slot == nullptr || state == nullptr || !is_installed_task(slot, state, task)) return 2;
    // Negative counts are microseconds, others milliseconds.
    const uint64_t delay = count < 0 ? static_cast<uint64_t>(-int64_t{count}) : uint64_t(count) * 1000u;
    // This refuses a deadline past 2^64 - 1 before the addition could wrap.
    if (delay > UINT64_MAX - slot->nowUS) return 2;

    if (ppc_store16(state, task + kQType, kTmTaskPrimed) != 0) return 1;
    slot->deadlineUS = slot->nowUS + delay;
    slot->armed = 1;
    return 0;
}

int classic_timer_remove(ClassicTimerSlot* slot, GuestState* state, uint32_t task) {
    if (slot == nullptr || state == nullptr || !is_installed_task(slot, state, task)) return 2;
    // Remaining time is 0 when the task is unarmed or its deadline has passed. For example, 1500
    // µs left gives tmCount 0xFFFFFA24 (-1500), while 0x80000000 µs left gives (2,147,483,648 +
    // 999) / 1000 = 2,147,484 ms.
    const uint64_t remaining =
        (slot->armed == 1 && slot->nowUS < slot->deadlineUS) ? slot->deadlineUS - slot->nowUS : 0;
    // Like the extended Time Manager: negative microseconds while they fit,
    // positive milliseconds beyond that.
    const uint32_t tmCount = remaining <= kMaxMicrosecondsInCount
                                 ? static_cast<uint32_t>(-static_cast<int64_t>(remaining))
                                 : static_cast<uint32_t>((remaining + 999u) / 1000u);

    if (ppc_store16(state, task + kQType, 0) != 0) return 1;
    if (ppc_store32_unaligned(state, task + kTmCount, tmCount) != 0) return 1;
    // The slot is emptied only after both writes succeed, so a fault leaves the task installed.
    slot->installed = 0;
    slot->armed = 0;
    return 0;
}

// The clock never goes backward; an equal time is allowed and can still fire a due task.
int classic_timer_advance(ClassicTimerSlot* slot, GuestState* state, uint64_t newTimeUS, uint32_t* routine) {
    if (slot == nullptr || state == nullptr || routine == nullptr || newTimeUS < slot->nowUS) return 2;
    // The record is checked before the clock moves, so a missing record leaves nowUS unchanged.
    if (slot->installed == 1 && !record_in_memory(state, slot->task)) return 2;

    slot->nowUS = newTimeUS;
    *routine = 0;
    if (slot->installed != 1 || slot->armed != 1 || newTimeUS < slot->deadlineUS) return 0;

    // If clearing qType faults, the clock has already moved but the task stays armed, so a later
    // call can fire it.
    if (ppc_store16(state, slot->task + kQType, 0) != 0) return 2;
    slot->armed = 0;
    // Disarming means one call fires at most once. The routine then has to re-prime the task to
    // fire again.
    slot->firedCount += 1;
    *routine = slot->routine;
    return 1;
}
