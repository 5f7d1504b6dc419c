/*
 * Binds the runtime seam to the real graph and session calls; brace initialization fills
 * ProbeRuntime's fields in order, so this list must follow their declared order.
 */
#include "app/host/probe_runtime.h"

#include "guest/game/game_graph.h"
#include "session/dispatch/dispatch.h"
#include "session/exploration.h"
#include "session/input_mailbox.h"
#include "session/virtual_time.h"

ProbeRuntime probe_real_runtime() {
    return {&mazzle_graph_run,
            &exploration_dispatch,
            &exploration_queue_event,
            &exploration_event_pending,
            &exploration_cancel_queued_event,
            &exploration_advance_time,
            &exploration_frame_rgba,
            &exploration_frame_source_changed};
}
