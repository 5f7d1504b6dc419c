// The HD transition check (MAZZLE_VERIFY_HD_TRANSITIONS "1" in long play):
// a two-level test file published into the running game is played with
// ordinary keys through a level change, the deaths, the name entry and the
// game over, and the HD renderer must keep drawing every one of those
// screens, each captured as a PNG that must not be black.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

#include "verify/verify_host.h"

inline constexpr uint64_t kHDTransitionsLimitUS = 180000000;
inline constexpr qsizetype kTransitionSourceBytes = 348;  // header and first level of a level file
inline constexpr qsizetype kTransitionFileBytes = 648;

// The test file from the first 348 bytes of the built-in level file: two
// levels, the first cleared of food but for one item at column 7, row 9,
// the second as it was. Empty when `source` is shorter than 348 bytes.
QByteArray transition_test_file(const QByteArray& source);

// The first 348 bytes (or fewer) of the built-in level file under `root`;
// empty when it is missing, a link or not a regular file.
QByteArray transition_source(const QString& root);

// Samples taken every 8th pixel both ways whose largest sRGB component exceeds 0.1.
int lit_samples(const QImage& picture);

// Captures the view as `name` and requires the picture read back not to be black.
void capture_hd_transition(VerifyHost& host, const QString& name);

// One step of the check.
void verify_hd_transitions(VerifyHost& host, uint64_t elapsedUS);
