/*
 * Drives the HD transitions check. Once the title menu has been up for 0.3 s, it publishes a
 * two-level test file built from a level set in the assets, points the game at it and starts a
 * game. During play it updates the renderer from the guest, captures the ready, new death-frame,
 * name-entry and game-over presentations, and answers prompts with keys. Progress lives in the
 * host's verify state: stage becomes 1 once the file is installed, hdObserved collects the names
 * seen, and hdActionUS times the waits. The run ends when a game over follows the second level's
 * ready screen, and fails unless eight distinct death frames and a level change were seen.
 */
#include "verify/verify_hd_transitions.h"

#include <unistd.h>

#include <QColorSpace>
#include <QJsonObject>
#include <algorithm>

#include "app/host/probe_host.h"
#include "app/runtime_root/whole_file.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "platform/host_files.h"
#include "verify/verify_report.h"
#include "verify/verify_session_report.h"

namespace {

namespace g = game_globals;
using namespace session_play;

// Waits in microseconds: 0.3 s on the title menu before installing, 0.4 s on a ready screen before
// pressing a key, and 0.5 s on name entry before pressing Return.
constexpr uint64_t kInstallAfterUS = 300000;
constexpr uint64_t kReadyWaitUS = 400000;
constexpr uint64_t kNameEntryWaitUS = 500000;
constexpr uint8_t kDownKey = kArrowKeys[3];
constexpr uint32_t kPlayModeOffset = 20;
constexpr uint16_t kLinearPlay = 1;
// The file's level count is two bytes at offset 4, written high byte first (0, then 2).
constexpr qsizetype kCountOffset = 4;
constexpr qsizetype kHeaderBytes = 48;
// 48 + 9 × 20 + 7 = 235, the byte of column 7, row 9 in the first level's 20-byte rows.
constexpr qsizetype kSingleFood = kHeaderBytes + 9 * 20 + 7;  // column 7, row 9 of the first level
constexpr char kSingleFoodTile = 47;
constexpr uint32_t kFrameIndexOffset = 38, kSpriteSetOffset = 88, kFrameTableOffset = 28;
// Number of distinct "death-NN" names the finish step requires.
constexpr uint32_t kDeathNamesNeeded = 8;
const QString kSourcePath = QStringLiteral("/extracted/Mazzle Dorudo/Levels/Zub Levels");

// The sprite frame of the player's current picture, through its sprite set's handle.
int32_t player_picture(VerifyHost& host) {
    // The player is the actor in the first slot of the actors table. Its frame index is at +38,
    // and its sprite set handle at +88 leads to a block whose frame table begins at +28, with
    // 4-byte entries: frame index 3 reads the short at block + 40.
    const uint32_t actor = session_word(host, g::actors.address);
    const int32_t frameIndex = session_short(host, actor + kFrameIndexOffset);
    const uint32_t block = session_word(host, session_word(host, actor + kSpriteSetOffset));
    return session_short(host, block + kFrameTableOffset + 4 * uint32_t(frameIndex));
}

// Fails the run when the source is missing or too short, since transition_test_file then returns
// an empty array. Setting stage to 1 keeps the install from running again, and hdActionUS starts
// the first ready wait.
void install_test_file(VerifyHost& host, uint64_t elapsedUS) {
    const QByteArray file = transition_test_file(transition_source(host.assetsRoot()));
    require(!file.isEmpty(), QStringLiteral("Modelo de transições indisponível"));
    uint32_t index = 0;
    QString error;
    require(host.publishNativeLevel(file, QStringLiteral("HD-TRANSITIONS"), &index, &error),
            QStringLiteral("O nível de teste não foi publicado"));
    GuestState* guest = &host.guest();
    // Play mode, file index and level 0 are stored before the Start Game click, so the game that
    // click starts uses the published file from its first level.
    ppc_store16(guest, host.nativePreferencesAddress() + kPlayModeOffset, kLinearPlay);
    ppc_store16(guest, g::playFileIndex.address, index);
    ppc_store16(guest, g::playLevelIndex.address, 0);
    host.postTestClick(kStartGameItem);
    *host.state().stage = 1;
    *host.state().hdActionUS = elapsedUS;
}

void observe_gameplay(VerifyHost& host, uint64_t elapsedUS) {
    QSet<QString>& seen = *host.state().hdObserved;
    uint64_t& actionUS = *host.state().hdActionUS;
    ProbeRenderer* renderer = host.hdRenderer();
    // The renderer is updated before its state is read, so the presentation checked here is this
    // tick's.
    if (renderer != nullptr) renderer->updateWithState(&host.guest());
    require(renderer != nullptr && renderer->supportedFrame(),
            QStringLiteral("A morte ou transição retornou aos gráficos clássicos"));
    const QString state = renderer->presentationState();
    // The level the renderer now holds: the game's, read right after the update.
    const int32_t level = session_short(host, g::levelNumber.address);
    // Any level number above 0 means play has gone past the first level.
    if (level > 0) seen.insert(QStringLiteral("level-change"));

    if (state == u"ready") {
        // Each ready screen is captured after the 0.4 s wait. The first (level 0) is answered with
        // Down, the next with Return, and resetting actionUS starts a new wait.
        if (elapsedUS - actionUS <= kReadyWaitUS) return;
        const bool next = level != 0;
        capture_hd_transition(host, next ? QStringLiteral("transition-next-level.png")
                                         : QStringLiteral("transition-ready.png"));
        seen.insert(next ? QStringLiteral("ready-next") : QStringLiteral("ready-first"));
        verify_post_test_key(host, next ? kReturnKey : kDownKey, false, false);
        actionUS = elapsedUS;
    } else if (state == u"death") {
        // Named by the two-digit sprite frame, so each frame is captured and counted once;
        // actionUS is reset on every death tick.
        const QString name = QString::asprintf("death-%02d", player_picture(host));
        if (!seen.contains(name)) {
            seen.insert(name);
            capture_hd_transition(host, name + QStringLiteral(".png"));
        }
        actionUS = elapsedUS;
    } else if (state == u"name-entry") {
        capture_hd_transition(host, QStringLiteral("transition-name-entry.png"));
        seen.insert(QStringLiteral("name-entry"));
        // The capture repeats on every name-entry tick, but Return is sent only 0.5 s after the
        // last action.
        if (elapsedUS - actionUS > kNameEntryWaitUS) {
            verify_post_test_key(host, kReturnKey, false, false);
            actionUS = elapsedUS;
        }
    } else if (state == u"game-over" && seen.contains(QStringLiteral("ready-next"))) {
        // A game over before the second level is not the one the check plays for.
        capture_hd_transition(host, QStringLiteral("transition-game-over.png"));
        seen.insert(QStringLiteral("game-over"));
    }
}

void finish(VerifyHost& host, uint64_t elapsedUS) {
    const QSet<QString>& seen = *host.state().hdObserved;
    // Counts the distinct death frames captured so far.
    const auto deaths = uint32_t(std::count_if(
        seen.begin(), seen.end(), [](const QString& name) { return name.startsWith(u"death-"); }));
    require(deaths >= kDeathNamesNeeded && seen.contains(QStringLiteral("level-change")) &&
                seen.contains(QStringLiteral("ready-next")),
            QStringLiteral("Cobertura insuficiente de mortes ou troca de nível"));
    write_json_report(
        host, QStringLiteral("transitions-verified.json"),
        QJsonObject{
            {"original_level_transition", true},
            {"original_game_over", true},
            {"death_sequence_indices", qint64(deaths)},
            {"hd_remained_active", true},
            {"elapsed_seconds", double(elapsedUS) / 1e6},
            {"scenario",
             "Isolated two-level fixture; gameplay uses ordinary keys, no live game-state patches."},
        });
    host.terminate();
}

}  // namespace

// Builds the test file from the header plus the first level of source, duplicated. The level count
// is set to 2, and the loop clears food and bonus tiles only from the first copy, since it stops
// at kTransitionSourceBytes. The one food put back at kSingleFood lets the first level end after a
// single pickup, while the second copy keeps all its tiles. A source shorter than
// kTransitionSourceBytes gives an empty array.
QByteArray transition_test_file(const QByteArray& source) {
    if (source.size() < kTransitionSourceBytes) return {};
    const QByteArray header = source.left(kHeaderBytes);
    const QByteArray level = source.mid(kHeaderBytes, kTransitionSourceBytes - kHeaderBytes);
    QByteArray file = header + level + level;
    file[kCountOffset] = 0;
    file[kCountOffset + 1] = 2;
    for (qsizetype i = kHeaderBytes; i < kTransitionSourceBytes; ++i) {
        const uint8_t tile = uint8_t(file[i]);
        if ((tile >= 46 && tile <= 48) || tile >= 76) file[i] = 0;  // every food and bonus tile
    }
    file[kSingleFood] = kSingleFoodTile;
    return file;
}

// Reads at most kTransitionSourceBytes from the start of the source level file. A shorter file
// gives a shorter array, and a failed open or read gives an empty one; the descriptor is closed
// before returning either way.
QByteArray transition_source(const QString& root) {
    int fd = -1;
    struct stat status {};
    QString error;
    if (!open_file_by_path(root + kSourcePath, &fd, &status, &error)) return {};
    QByteArray bytes(kTransitionSourceBytes, '\0');
    const long long read =
        host_pread_upto(fd, reinterpret_cast<uint8_t*>(bytes.data()), size_t(bytes.size()), 0);
    host_close(fd);
    return read < 0 ? QByteArray() : bytes.left(qsizetype(read));
}

// Converts to sRGB and float RGBA, then samples every eighth pixel in both directions, counting
// samples whose brightest colour channel exceeds 0.1. A 640 × 480 picture, for instance, gives 80
// × 60 = 4,800 samples.
int lit_samples(const QImage& picture) {
    QImage srgb = picture;
    if (srgb.colorSpace().isValid() && srgb.colorSpace() != QColorSpace(QColorSpace::SRgb))
        srgb.convertToColorSpace(QColorSpace::SRgb);
    // Float components hold 8-bit values exactly, and a stored 0.1 stays 0.1,
    // which is not above the threshold.
    srgb = srgb.convertToFormat(QImage::Format_RGBA32FPx4);
    int lit = 0;
    for (int y = 0; y < srgb.height(); y += 8) {
        const auto* row = reinterpret_cast<const float*>(srgb.constScanLine(y));
        for (int x = 0; x < srgb.width(); x += 8)
            if (std::max({row[4 * x], row[4 * x + 1], row[4 * x + 2]}) > 0.1f) ++lit;
    }
    return lit;
}

// Fails the run unless the capture read back has more than 100 lit samples; a capture that cannot
// be read back yields a null image and fails too.
void capture_hd_transition(VerifyHost& host, const QString& name) {
    host.captureNamed(name);
    require(lit_samples(host.readCapture(name)) > 100,
            QStringLiteral("O quadro HD ficou preto durante a transição"));
}

// The install happens only while stage is 0 on the title menu after 0.3 s; gameplay is observed on
// every gameplay tick; and the check finishes on the tick when game-over is first recorded.
void verify_hd_transitions(VerifyHost& host, uint64_t elapsedUS) {
    require(elapsedUS < kHDTransitionsLimitUS,
            QStringLiteral("A verificação de mortes e transições excedeu 180 segundos"));
    const int32_t screen = session_short(host, g::screen.address);
    const uint32_t stage = *host.state().stage;
    if (stage == 0 && screen == game_screen::kTitleMenu && elapsedUS > kInstallAfterUS)
        return install_test_file(host, elapsedUS);
    if (screen == game_screen::kGameplay) observe_gameplay(host, elapsedUS);
    if (*host.state().stage != 0 && host.state().hdObserved->contains(QStringLiteral("game-over")))
        finish(host, elapsedUS);
}
