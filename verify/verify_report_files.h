// The reports of each verification mode: its success report, whose presence
// is the run's verdict, and every other file it writes (captures, progress
// and failure reports), so a run can remove what an earlier run of the same
// mode left before it checks anything. The second run of a two-run mode
// keeps what the first one wrote for it.
#pragma once

#include <QString>

#include "verify/verify_host.h"

// The success report of the mode `host` runs (for long play, of the variant
// its environment selects).
QString verify_verdict_report(const VerifyHost& host);

// True when the mode `host` runs writes a report of that name, its failure
// files included.
bool verify_writes_report(const VerifyHost& host, const QString& name);
