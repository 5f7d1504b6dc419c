// What the session keeps by handle and must forget when a handle is disposed
// of: the lock slot of a zone B handle (HLock), the single locks of 'vers' 1
// and of the music plug-in's code, and the loaded-resource entry that holds
// it. The next new handle reuses a disposed handle's master
// pointer, so a stale entry would make it read as locked, or make GetResource
// answer with, and CloseResFile dispose of, a block something else now owns.
// Every disposal passes through the zones' watch, whoever makes it.
#pragma once

#include "session/exploration_record.h"

// Makes the session watch the disposals of its three zones (made or not yet).
void session_watch_disposals(Exploration& session);
