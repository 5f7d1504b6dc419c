// The level editor and play stages of the native-panels check: paint a pill
// of the first level to floor, save the file as a copy, switch files and
// back, duplicate a level, save and play, then check the game plays the
// edited copy with its timer, effects and audio while the built-in file
// stays as it was.
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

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
    require(s.host.levelCopyExists(kCopyName), QStringLiteral("A cópia não foi salva"));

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
    s.mark();
    s.stage = ns::kPlayed;
}

void native_played_stage(NativeScript& s) {
    if (s.sinceMark() <= kPlayUS) return;
    const VerifyCounters counters = s.host.counters();
    require(counters.callbacks > kTimerRuns,
            QStringLiteral("O nível editado não executou o temporizador original"));
    const uint32_t effects =
        counters.effectRequests[kMovementEffect] + counters.effectRequests[kCollectionEffect];
    require(effects > 0 && counters.audioBlocks > kAudioBlocks,
            QStringLiteral("A partida sem música não executou os efeitos e a saída de áudio"));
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
