// The native-panels check's stages, shared by its two files: the title menu
// and preferences stages (verify_native_panels.cpp) and the editor and play
// stages (verify_native_play.cpp).
#pragma once

#include <QByteArray>
#include <QPointF>
#include <cstdint>

#include "verify/verify_host.h"

struct NativeScript {
    VerifyHost& host;
    uint64_t elapsedUS;
    uint32_t record;  // guest address of the preferences record
    uint32_t& stage;
    uint64_t& testUS;
    // The check's time limit has come: a stage still waiting for the state it
    // expects fails with its own message instead of waiting on.
    bool late = false;

    // The record's 1,568 bytes as they are now.
    QByteArray preferences() const;
    // Remembers now as the time of the last timed action.
    void mark() { testUS = elapsedUS; }
    uint64_t sinceMark() const { return elapsedUS - testUS; }
};

// The title menu's items and a point off the menu, in game units.
namespace native_points {
inline constexpr QPointF kPreferences(320, 295);
inline constexpr QPointF kLevelEditor(320, 330);
inline constexpr QPointF kAway(10, 10);
}  // namespace native_points

void native_edit_stage(NativeScript& script);
void native_playing_stage(NativeScript& script);
void native_played_stage(NativeScript& script);
