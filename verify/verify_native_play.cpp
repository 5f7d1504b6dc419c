// The level editor and play stages of the native-panels check: paint a pill
// of the first level to floor, save the file as a copy, switch files and
// back, duplicate a level, save and play, then check the game plays the
// edited copy with its timer, effects and audio while the built-in file
// stays as it was.
#include <QComboBox>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <optional>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "panels/level_editor.h"
#include "panels/tile_grid.h"
#include "session/level_catalog.h"
#include "verify/verify_native_controls.h"
#include "verify/verify_native_panels.h"
#include "verify/verify_native_script.h"
#include "verify/verify_report.h"

namespace {

namespace ns = native_stage;

constexpr uint8_t kPill = 47;
constexpr uint8_t kPaintedTile = 0;  // the editor's selected tile when it opens
constexpr double kCellPoints = 32;
constexpr uint8_t kDownArrow = 125;
constexpr uint64_t kPlayUS = 1500000;
constexpr uint32_t kTimerRuns = 10;
constexpr uint32_t kMovementEffect = 8, kCollectionEffect = 9;
constexpr uint64_t kAudioBlocks = 50;
constexpr const char* kCopyName = "NATIVE-TEST";

uint8_t painted_cell(const MazzleLevelEditor& editor, uint32_t cell) {
    const MazzleLevelDocument* document = editor.document();
    require(document != nullptr && document->count() > 0,
            QStringLiteral("A pintura não alterou a célula selecionada"));
    return document->tileAtColumn(cell % kBoardColumns, cell / kBoardColumns);
}

// The first pill of the file's first level.
uint32_t first_pill(const QByteArray& file) {
    for (uint32_t cell = 0; cell < kLevelRecordLength; ++cell) {
        const qsizetype at = kLevelFileHeaderLength + cell;
        if (at < file.size() && static_cast<uint8_t>(file[at]) == kPill) return cell;
    }
    require(false, QStringLiteral("O modelo de teste não contém pílulas"));
    return 0;
}

void check_original_file_is_kept(VerifyHost& host, const QByteArray& original) {
    uint8_t name[32] = {};
    const bool named = host.levelName(0, name);
    require(named && host.publishLevel(name, original) != 0,
            QStringLiteral("O editor permitiu substituir um arquivo original"));
}

// Every pop-up among the sheet's own controls: to the first file and back.
void switch_files(QWidget* panel) {
    for (QComboBox* popUp : panel->findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int chosen = popUp->currentIndex();
        require(chosen > 0, QStringLiteral("A cópia salva não apareceu no seletor de arquivos"));
        set_control_value(popUp, 0);
        send_control_action(popUp);
        set_control_value(popUp, chosen);
        send_control_action(popUp);
    }
}

// What the editor's last save wrote: the source it adopted, named after
// the copy. A refused save adopts nothing.
std::optional<QByteArray> saved_copy(const MazzleLevelEditor& editor) {
    const std::optional<QString>& url = editor.savedURL();
    if (!url || QFileInfo(*url).fileName() != QLatin1String(kCopyName)) return std::nullopt;
    for (const LevelSource& source : editor.sources())
        if (source.url == url) return source.data;
    return std::nullopt;
}

// The counts the edited level must grow: the timer, the movement and
// collection effects, the audio blocks played.
std::array<uint64_t, 3> play_counts(const VerifyCounters& counters) {
    return {counters.callbacks,
            uint64_t(counters.effectRequests[kMovementEffect]) + counters.effectRequests[kCollectionEffect],
            counters.audioBlocks};
}

void duplicate_level(MazzleLevelEditor& editor) {
    const uint64_t before = editor.document() ? editor.document()->count() : 0;
    for (QPushButton* button :
         editor.panel()->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->text() == QStringLiteral("Duplicar labirinto")) button->click();
    const uint64_t after = editor.document() ? editor.document()->count() : 0;
    require(after == before + 1, QStringLiteral("Duplicar labirinto não funcionou"));
}

}  // namespace

void native_edit_stage(NativeScript& s) {
    MazzleLevelEditor& editor = *s.host.levelEditor();
    require(editor.document() != nullptr, QStringLiteral("A pintura não alterou a célula selecionada"));
    QByteArray& original = *s.host.state().nativeOriginalLevel;
    const std::vector<uint8_t>& opened = editor.document()->data();
    original =
        QByteArray(reinterpret_cast<const char*>(opened.data()), static_cast<qsizetype>(opened.size()));
    const uint32_t cell = first_pill(original);
    *s.host.state().nativeTestTile = cell;

    QWidget* canvas = native_control(QStringLiteral("level-canvas"), editor.panel());
    press_control_mouse(canvas, QPointF((cell % kBoardColumns + 0.5) * kCellPoints,
                                        (cell / kBoardColumns + 0.5) * kCellPoints));
    require(painted_cell(editor, cell) == kPaintedTile,
            QStringLiteral("A pintura não alterou a célula selecionada"));

    check_original_file_is_kept(s.host, original);

    editor.fileNameField()->setText(QString::fromLatin1(kCopyName));
    editor.save();
    // The file must hold what this save wrote: a copy an earlier run left,
    // over which the save was refused, does not count.
    const std::optional<QByteArray> saved = saved_copy(editor);
    QByteArray copy;
    require(saved && s.host.readLevelCopy(kCopyName, &copy) && copy == *saved,
            QStringLiteral("A cópia não foi salva"));

    switch_files(editor.panel());
    require(painted_cell(editor, cell) == kPaintedTile,
            QStringLiteral("Trocar de arquivo perdeu a edição salva"));
    duplicate_level(editor);

    capture_native_panel(s.host, editor.panel(), QStringLiteral("editor-native.png"));
    editor.saveAndPlay();
    s.stage = ns::kPlaying;
}

void native_playing_stage(NativeScript& s) {
    const GuestState& guest = s.host.guest();
    uint32_t screen = 0, inPlay = 0;
    if (ppc_load16_signed(&guest, game_globals::screen.address, &screen) != 0 ||
        static_cast<int16_t>(screen) != game_screen::kGameplay ||
        ppc_load8(&guest, game_globals::inPlay.address, &inPlay) != 0 || inPlay == 0)
        return;
    uint32_t tile = 0;
    require(ppc_load8(&guest, game_globals::board.address + *s.host.state().nativeTestTile, &tile) == 0 &&
                tile == kPaintedTile,
            QStringLiteral("O jogo não carregou a célula editada"));
    QByteArray catalogued;
    require(s.host.levelData(0, &catalogued) && catalogued == *s.host.state().nativeOriginalLevel,
            QStringLiteral("O catálogo original foi alterado"));
    verify_post_test_key(s.host, kDownArrow, false, false);
    *s.host.state().nativeCountsAtPlay = play_counts(s.host.counters());
    s.mark();
    s.stage = ns::kPlayed;
}

void native_played_stage(NativeScript& s) {
    if (s.sinceMark() <= kPlayUS) return;
    // Only what the edited level itself ran counts: the counts since it
    // started, waited for up to the check's limit.
    const VerifyCounters counters = s.host.counters();
    const std::array<uint64_t, 3> now = play_counts(counters);
    const std::array<uint64_t, 3>& atPlay = *s.host.state().nativeCountsAtPlay;
    const auto grown = [&](NativeCount count) { return now[count] - std::min(now[count], atPlay[count]); };
    const uint64_t effects = grown(kNativeEffects);
    const bool timed = grown(kNativeTimer) > kTimerRuns;
    const bool sounded = effects > 0 && grown(kNativeAudio) > kAudioBlocks;
    if (!(timed && sounded) && !s.late) return;
    require(timed, QStringLiteral("O nível editado não executou o temporizador original"));
    require(sounded, QStringLiteral("A partida sem música não executou os efeitos e a saída de áudio"));
    s.host.captureNamed(QStringLiteral("edited-level-playing.png"));
    const QJsonObject report{
        {"cancel_preserved_preferences", true},
        {"keys_volume_speed_applied", true},
        {"records_preserved", true},
        {"paint_saved_and_played", true},
        {"original_catalog_preserved", true},
        {"editor_hover_red_and_cleared", true},
        {"movement_collection_effect_requests", static_cast<qint64>(effects)},
        {"audio_blocks", static_cast<qint64>(counters.audioBlocks)},
        {"original_set_sha256", native_hash(*s.host.state().nativeOriginalLevel)},
    };
    write_json_report(s.host, QStringLiteral("native-panels-written.json"), report);
    s.host.terminate();
}
