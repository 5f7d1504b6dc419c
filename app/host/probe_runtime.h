// The runtime calls of the frame loop, behind one seam so the loop's rules
// run over a scripted double in tests; the application binds the real ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

struct ProbeRuntime {
    std::function<int(GuestState*, RunControl*)> run;
    std::function<uint32_t(Exploration*, GuestState*, uint32_t*)> dispatch;
    std::function<int(Exploration*, const uint8_t*, uint64_t)> queueEvent;
    std::function<uint32_t(const Exploration*)> eventPending;
    std::function<void(Exploration*)> cancelQueuedEvent;
    std::function<int(Exploration*, GuestState*, uint32_t)> advanceTime;
    std::function<int(Exploration*, GuestState*, uint8_t*, size_t)> frameRgba;
    std::function<int(Exploration*, GuestState*, uint8_t*, size_t)> frameSourceChanged;
};

// mazzle_graph_run, exploration_dispatch, exploration_queue_event,
// exploration_event_pending, exploration_cancel_queued_event,
// exploration_advance_time, exploration_frame_rgba and
// exploration_frame_source_changed.
ProbeRuntime probe_real_runtime();
