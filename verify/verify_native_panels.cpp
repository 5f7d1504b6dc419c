#include "verify/verify_native_panels.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QJsonObject>
#include <QString>
#include <cstring>

#include "app/host/probe_host.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "guest/game/game_records.h"
#include "guest/game/preferences_record.h"
#include "panels/preferences_panel.h"
#include "verify/verify_native_controls.h"
#include "verify/verify_native_script.h"
#include "verify/verify_report.h"

namespace {

namespace np = native_points;
namespace ns = native_stage;

constexpr uint64_t kLimitUS = 20000000;
constexpr uint64_t kStartUS = 200000;
constexpr uint64_t kCancelledUS = 800000;
constexpr uint64_t kReopenUS = 1100000;
constexpr uint64_t kAppliedUS = 1300000;
constexpr uint64_t kSettleUS = 100000;  // at the least, after the pointer left the menu
constexpr uint64_t kHoverUS = 150000;

// The Level Editor item's bar in the 640 x 480 picture.
constexpr int kHoverTop = 314, kHoverRows = 30, kHoverLeft = 235, kHoverColumns = 170;
constexpr int kEnoughRed = 20;
constexpr uint32_t kLevelEditorItem = 3;

// The fields the stages check: the low bytes of big-endian 16-bit fields,
// and the high scores with the rest of the record.
namespace pf = preferences_fields;
constexpr int kLeftKeyLow = pf::leftKey.offset + 1, kVolumeLow = pf::gameVolume.offset + 1,
              kSpeedLow = pf::gameSpeed.offset + 1, kMusicModeLow = pf::musicMode.offset + 1;
constexpr int kRecordsStart = kHighScoresOffset;
constexpr uint8_t kKeyD = 68, kVolume = 32, kSpeed = 35;

constexpr uint8_t kBindingKeyCode = 2;  // the D key

uint8_t byte_at(const QByteArray& bytes, int offset) {
    return static_cast<uint8_t>(bytes[offset]);
}

// ---- The title menu's hover ----

// The pixels of the Level Editor bar that read as red.
int red_pixels(const QImage& bitmap) {
    int count = 0;
    for (int row = kHoverTop; row < kHoverTop + kHoverRows; ++row) {
        const uchar* pixel = bitmap.constScanLine(row) + kHoverLeft * 4;
        for (int column = 0; column < kHoverColumns; ++column, pixel += 4) {
            const int red = pixel[0], green = pixel[1], blue = pixel[2];
            if (red > 120 && red > 2 * green && red > 2 * blue) ++count;
        }
    }
    return count;
}

bool hover_rows_equal(const QImage& bitmap, const QByteArray& frame) {
    constexpr int kRowBytes = kHoverColumns * 4;
    for (int row = kHoverTop; row < kHoverTop + kHoverRows; ++row) {
        const qsizetype offset = (qsizetype(row) * 640 + kHoverLeft) * 4;
        if (frame.size() < offset + kRowBytes || std::memcmp(bitmap.constScanLine(row) + kHoverLeft * 4,
                                                             frame.constData() + offset, kRowBytes) != 0)
            return false;
    }
    return true;
}

QByteArray picture_bytes(const QImage& bitmap) {
    QByteArray bytes;
    bytes.reserve(640 * 480 * 4);
    for (int row = 0; row < 480; ++row)
        bytes.append(reinterpret_cast<const char*>(bitmap.constScanLine(row)), 640 * 4);
    return bytes;
}

bool on_title_menu(const GuestState& guest) {
    uint32_t screen = 0;
    return ppc_load16_signed(&guest, game_globals::screen.address, &screen) == 0 &&
           static_cast<int16_t>(screen) == game_screen::kTitleMenu;
}

struct TitleMenu {
    uint32_t record;  // guest address of the game's menu record
    int16_t hovered;  // the item under the pointer, -1 for none
};

TitleMenu title_menu(const GuestState& guest) {
    uint32_t menu = 0, hovered = 0;
    require(ppc_load32(&guest, game_globals::mainMenu.address, &menu) == 0 &&
                ppc_load16_signed(&guest, menu, &hovered) == 0,
            QStringLiteral("Estado de hover indisponível"));
    return {menu, static_cast<int16_t>(hovered)};
}

// The picture the cleared hover must match later. Its time having come is
// not enough: a loaded machine may not yet have handed the move to the game,
// drawn the title or presented it. So it is taken once the game has taken
// the move (nothing left in the view's queue or the session's mailbox) and
// has nothing on the Level Editor item, from a presented frame whose bar is
// the same as in the frame presented before it.
void hover_away_stage(NativeScript& s) {
    VerifyHost& host = s.host;
    QByteArray& reference = *host.state().frame;
    const bool away = host.queuedEvents() == 0 && host.eventPending() == 0 &&
                      title_menu(host.guest()).hovered != int16_t(kLevelEditorItem);
    if (!away) reference.clear();
    if (!away || !host.presentedThisTick()) return;
    const bool steady = hover_rows_equal(host.viewBitmap(), reference);
    reference = picture_bytes(host.viewBitmap());
    if (!steady || s.sinceMark() <= kSettleUS) return;
    host.postTestMouseMove(np::kLevelEditor);
    s.mark();
    s.stage = ns::kHoverLit;
}

void hover_lit_stage(NativeScript& s) {
    const GuestState& guest = s.host.guest();
    const TitleMenu menu = title_menu(guest);
    const uint32_t item = menu.record + kTitleMenuHeaderSize + kTitleMenuItemSize * kLevelEditorItem;
    uint32_t x = 0, y = 0, enabled = 0;
    ppc_load16_signed(&guest, item, &x);
    ppc_load16_signed(&guest, item + 2, &y);
    ppc_load8(&guest, item + kTitleMenuItemEnabledOffset, &enabled);
    const int16_t index = menu.hovered;

    const int red = red_pixels(s.host.viewBitmap());
    // A loaded machine may take long to draw the highlight: wait for it up
    // to the check's limit.
    const bool lit = index == int16_t(kLevelEditorItem) && red > kEnoughRed;
    if (!lit && !s.late) return;
    const QPointF pointer = s.host.viewPointer();
    require(index == int16_t(kLevelEditorItem),
            QStringLiteral("O hover não selecionou Level Editor (índice %1, posição %2/%3, habilitado %4, "
                           "mouse %5/%6)")
                .arg(index)
                .arg(static_cast<uint16_t>(x))
                .arg(static_cast<uint16_t>(y))
                .arg(enabled)
                .arg(pointer.x(), 0, 'f', 0)
                .arg(pointer.y(), 0, 'f', 0));
    require(red > kEnoughRed, QStringLiteral("O hover de Level Editor não ficou vermelho"));
    s.host.captureNamed(QStringLiteral("level-editor-hover.png"));
    s.host.postTestMouseMove(np::kAway);
    s.mark();
    s.stage = ns::kHoverCleared;
}

void hover_cleared_stage(NativeScript& s) {
    const bool cleared = hover_rows_equal(s.host.viewBitmap(), *s.host.state().frame);
    if (!cleared && !s.late) return;
    require(cleared, QStringLiteral("Level Editor manteve o destaque após a saída do mouse"));
    s.host.captureNamed(QStringLiteral("level-editor-hover-cleared.png"));
    s.host.postTestClick(np::kPreferences);
    s.stage = ns::kCancel;
}

// ---- The preferences sheet ----

void cancel_stage(NativeScript& s, MazzlePreferencesPanel& sheet) {
    set_control_value(native_control(QStringLiteral("game-volume"), sheet.panel()), 0);
    sheet.cancel();
    s.stage = ns::kCancelled;
}

void cancelled_stage(NativeScript& s) {
    require(s.preferences() == *s.host.state().nativeInitialPreferences,
            QStringLiteral("Cancelar alterou as preferências"));
    s.host.postTestMouseMove(np::kAway);
    s.stage = ns::kReopen;
}

void apply_stage(NativeScript& s, MazzlePreferencesPanel& sheet) {
    QWidget* panel = sheet.panel();
    auto* volume = native_control_as<QAbstractSlider>(QStringLiteral("game-volume"), panel);
    auto* speed = native_control_as<QAbstractSlider>(QStringLiteral("game-speed"), panel);
    set_control_value(volume, kVolume);
    set_control_value(speed, kSpeed);
    send_control_action(volume);
    send_control_action(speed);
    auto* mode = native_control_as<QComboBox>(QStringLiteral("music-mode"), panel);
    set_control_value(mode, 0);
    send_control_action(mode);
    press_control_key(native_control(QStringLiteral("binding-0"), panel), kBindingKeyCode,
                      QStringLiteral("d"));
    capture_native_panel(s.host, panel, QStringLiteral("preferences-native.png"));
    sheet.apply();
    s.stage = ns::kApplied;
}

void applied_stage(NativeScript& s) {
    const QByteArray now = s.preferences();
    require(byte_at(now, kLeftKeyLow) == kKeyD && byte_at(now, kVolumeLow) == kVolume &&
                byte_at(now, kSpeedLow) == kSpeed && byte_at(now, kMusicModeLow) == 0,
            QStringLiteral("Os controles não atualizaram o recurso Pref"));
    require(now.mid(kRecordsStart) == s.host.state().nativeInitialPreferences->mid(kRecordsStart),
            QStringLiteral("Preferências alteraram os recordes"));
    s.host.postTestClick(np::kLevelEditor);
    s.stage = ns::kEdit;
}

// One stage of the writing run, when its condition holds.
void write_step(NativeScript& s) {
    VerifyHost& host = s.host;
    const bool closed = !host.nativePanelPaused();
    switch (s.stage) {
        case ns::kStart:
            // The script starts from the title menu, the game's preferences loaded.
            if (s.elapsedUS <= kStartUS || !on_title_menu(host.guest())) return;
            *host.state().nativeInitialPreferences = s.preferences();
            host.postTestMouseMove(np::kAway);
            s.mark();
            s.stage = ns::kHoverAway;
            return;
        case ns::kHoverAway:
            hover_away_stage(s);
            return;
        case ns::kHoverLit:
            if (s.sinceMark() > kHoverUS) hover_lit_stage(s);
            return;
        case ns::kHoverCleared:
            if (s.sinceMark() > kHoverUS) hover_cleared_stage(s);
            return;
        case ns::kCancel:
            if (MazzlePreferencesPanel* sheet = host.preferencesPanel()) cancel_stage(s, *sheet);
            return;
        case ns::kCancelled:
            if (closed && s.elapsedUS > kCancelledUS) cancelled_stage(s);
            return;
        case ns::kReopen:
            if (!closed || s.elapsedUS <= kReopenUS) return;
            host.postTestClick(np::kPreferences);
            s.stage = ns::kApply;
            return;
        case ns::kApply:
            if (MazzlePreferencesPanel* sheet = host.preferencesPanel()) apply_stage(s, *sheet);
            return;
        case ns::kApplied:
            if (closed && s.elapsedUS > kAppliedUS) applied_stage(s);
            return;
        case ns::kEdit:
            if (host.levelEditor() != nullptr) native_edit_stage(s);
            return;
        case ns::kPlaying:
            if (closed) native_playing_stage(s);
            return;
        case ns::kPlayed:
            native_played_stage(s);
            return;
        default:
            return;
    }
}

// ---- The reading run ----

void read_back(NativeScript& s) {
    const QByteArray now = s.preferences();
    require(byte_at(now, kLeftKeyLow - 1) == 0 && byte_at(now, kLeftKeyLow) == kKeyD &&
                byte_at(now, kVolumeLow - 1) == 0 && byte_at(now, kVolumeLow) == kVolume &&
                byte_at(now, kSpeedLow - 1) == 0 && byte_at(now, kSpeedLow) == kSpeed &&
                byte_at(now, kMusicModeLow) == 0,
            QStringLiteral("Preferências não restauradas"));
    bool found = false;
    const uint32_t count = s.host.levelCount();
    for (uint32_t i = 0; i < count && !found; ++i) {
        uint8_t name[32] = {};
        found = s.host.levelName(i, name) && name[0] == 11 && std::memcmp(name + 1, "NATIVE-TEST", 11) == 0;
    }
    require(found, QStringLiteral("A cópia do nível não foi restaurada no catálogo original"));
    // What the data folder holds counts only when the writing run passed:
    // a writing run that failed after saving must not be read back as good.
    require(s.host.reportPresent(QStringLiteral("native-panels-written.json")),
            QStringLiteral("Falta o relatório da execução de escrita: native-panels-written.json"));
    write_json_report(s.host, QStringLiteral("native-panels-restored.json"),
                      QJsonObject{{"preferences_restored", true}, {"level_restored", true}},
                      VerifyJson::kCompact);
    s.host.terminate();
}

}  // namespace

QByteArray NativeScript::preferences() const {
    const uint8_t* bytes = guest_range(&host.guest(), record, kPreferencesRecordSize);
    require(bytes != nullptr, QStringLiteral("Preferências indisponíveis"));
    return QByteArray(reinterpret_cast<const char*>(bytes), kPreferencesRecordSize);
}

namespace {

[[noreturn]] void fail_late(VerifyHost& host) {
    const QPointF pointer = host.viewPointer();
    const QSizeF area = host.viewSize();
    throw MazzleProbe(QStringLiteral("Os painéis nativos não concluíram a verificação (etapa %1, pausa %2, "
                                     "ponto %3/%4, área %5/%6)")
                          .arg(*host.state().stage)
                          .arg(host.nativePanelPaused() ? 1 : 0)
                          .arg(pointer.x(), 0, 'f', 0)
                          .arg(pointer.y(), 0, 'f', 0)
                          .arg(area.width(), 0, 'f', 0)
                          .arg(area.height(), 0, 'f', 0));
}

}  // namespace

void verify_native_panels(VerifyHost& host, uint64_t elapsedUS) {
    const VerifyState state = host.state();
    const bool late = elapsedUS >= kLimitUS;
    const bool readBack = host.flags().nativePanelsCheck == 2;
    if (late && readBack) fail_late(host);
    NativeScript script{host, elapsedUS, host.nativePreferencesAddress(), *state.stage, *state.nativeTestUS};
    if (readBack) return read_back(script);
    // At the limit the stage under way has its last look: one still waiting
    // for its state fails with its own message, any other with the limit's.
    script.late = late;
    write_step(script);
    if (late && !host.terminating()) fail_late(host);
}
