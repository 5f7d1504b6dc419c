// The harness bound to the application's ProbeHost: the host interface the
// checks work through, over the host's fields, window and view.
#pragma once

#include <memory>

#include "app/host/probe_services.h"

class ProbeHost;

// The harness of a verification run, owning its binding to `host`.
std::unique_ptr<ProbeHarness> make_probe_harness(ProbeHost& host);

// Installs it in `host` (the application's main does this for every run).
void install_verify_harness(ProbeHost& host);
