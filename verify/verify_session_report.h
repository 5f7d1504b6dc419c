// The long-play session: its checked guest reads, the recording switch and
// the session report every long-play ending writes (progress, verified,
// failed, and the HD variant's verdict).
#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <cstdint>

#include "verify/verify_host.h"

// What the long-play checks know of the game's controls.
namespace session_play {
inline constexpr QPointF kStartGameItem{320, 215};  // the title menu's item that starts a game
inline constexpr uint8_t kReturnKey = 36;
inline constexpr uint8_t kArrowKeys[5] = {0, 123, 124, 125, 126};  // none, left, right, down, up
}  // namespace session_play

// A signed 16-bit (even address) or 32-bit guest value; a failed read fails
// the run with "Estado da sessão indisponível".
int32_t session_short(VerifyHost& host, uint32_t address);
uint32_t session_word(VerifyHost& host, uint32_t address);

// Long play steers along the recorded route instead of the autopilot.
bool is_gameplay_recording(VerifyHost& host);

// The report's members as they stand now.
QJsonObject session_report(VerifyHost& host, uint64_t elapsedUS);
// Writes it as `name`; a failed write fails the run.
void write_session_report(VerifyHost& host, const QString& name, uint64_t elapsedUS);
