// The frame timer's schedule: 120 ticks a second on the monotonic clock.
// Qt's timer counts whole milliseconds from when it is started again, and a
// tick starts a little after its time; so each tick asks for the interval
// that brings the next one nearest its own time on a fixed grid of 1/120 s.
// Late starts then do not add up, and a frame due every second tick comes
// 60 times a second.
#pragma once

#include <cstdint>

class ProbePulseSchedule {
  public:
    static constexpr uint64_t kTicksPerSecond = 120;
    // Fallen this far behind (a stall), the grid starts again from now
    // rather than hurrying through the ticks it missed.
    static constexpr uint64_t kResyncUS = 100000;

    // The first tick is due one interval after `now`; its interval in ms.
    int start(uint64_t now) {
        origin_ = now;
        ticks_ = 0;
        return nextInterval(now, 0);
    }
    // A tick that started at `now`: the interval in ms to ask for the next.
    int tick(uint64_t now) { return nextInterval(now, ++ticks_); }

  private:
    uint64_t dueUS(uint64_t tick) const { return origin_ + tick * 1000000 / kTicksPerSecond; }
    int nextInterval(uint64_t now, uint64_t tick) {
        if (now > dueUS(tick) + kResyncUS) {
            origin_ = now;
            ticks_ = tick = 0;
        }
        const uint64_t next = dueUS(tick + 1);
        const uint64_t ms = next > now ? (next - now + 500) / 1000 : 0;
        return ms < 1 ? 1 : static_cast<int>(ms);
    }

    uint64_t origin_ = 0;
    uint64_t ticks_ = 0;
};
