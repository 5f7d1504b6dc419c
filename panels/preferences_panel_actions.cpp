// Presenting the preferences sheet and its three actions: refresh, Save and
// Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <cstring>
#include <utility>

#include "panels/key_button.h"
#include "panels/preferences_panel.h"
#include "panels/slot_guard.h"
#include "platform/mac_roman.h"

namespace {

namespace f = preferences_fields;

constexpr std::array<PrefS16, 5> kKeyFields = {f::leftKey, f::rightKey, f::downKey, f::upKey, f::pauseKey};
constexpr std::array<PrefPascal, 3> kSongFields = {f::songMenu, f::songGame, f::songHallOfFame};
constexpr int kSelectedSongsMode = 2;

const char* const kDuplicateKeys = "Escolha uma tecla diferente para cada ação.";
const char* const kSongNotMacRoman = "Nome da música incompatível com o jogo.";

// Writes `title` into a song slot when it differs from the stored name;
// false when it has no Mac Roman form of at most 255 bytes.
bool write_song(PreferencesRecord* record, PrefPascal field, const QString& title) {
    const QByteArray utf8 = title.toUtf8();
    uint8_t name[255];
    size_t length = 0;
    if (mac_roman_from_utf8(utf8.constData(), static_cast<size_t>(utf8.size()), name, sizeof name, &length) !=
        kMacRomanOk) {
        return false;
    }
    uint8_t* slot = record->bytes.data() + field.offset;
    // An unchanged name keeps the whole slot, bytes past the name included.
    if (slot[0] == length && std::memcmp(slot + 1, name, length) == 0) return true;
    std::memset(slot, 0, kPascalFieldSize);
    slot[0] = static_cast<uint8_t>(length);
    std::memcpy(slot + 1, name, length);
    return true;
}

}  // namespace

bool MazzlePreferencesPanel::presentInWindow(QWidget* parent, Completion completion) {
    if (presented_ || panel_.isNull()) return false;
    presented_ = true;
    completion_ = std::move(completion);
    // A child of the parent's window, so open() makes it modal to that
    // window alone.
    if (parent != nullptr) panel_->setParent(parent->window(), panel_->windowFlags());
    panel_->open();
    return true;
}

void MazzlePreferencesPanel::refresh() {
    run_guarded("preferences refresh", [&] {
        // value × 100 / 64, halves rounded away from zero (21 shows 33%).
        const long percent = (static_cast<long>(volume_->value()) * 100 + 32) / 64;
        volumeLabel_->setText(QString::asprintf("%ld%%", percent));
        speedLabel_->setText(QString::asprintf("%ld fps", static_cast<long>(speed_->value())));
        const bool selected = mode_->currentIndex() == kSelectedSongsMode;
        for (QComboBox* songs : songs_) songs->setEnabled(selected);
    });
}

bool MazzlePreferencesPanel::keysDistinct() const {
    for (int i = 0; i < keys_.size(); ++i) {
        for (int j = 0; j < i; ++j) {
            if (keys_[j]->binding() == keys_[i]->binding()) return false;
        }
    }
    return true;
}

void MazzlePreferencesPanel::keysChanged() {
    run_guarded("preferences keys", [&] {
        // Only the refusal the keys caused; a song's stays until Save.
        if (errorLabel_ != nullptr && errorLabel_->text() == QString::fromUtf8(kDuplicateKeys) &&
            keysDistinct())
            errorLabel_->clear();
    });
}

std::optional<QString> MazzlePreferencesPanel::edited(PreferencesRecord* record) const {
    if (!keysDistinct()) return QString::fromUtf8(kDuplicateKeys);
    for (int i = 0; i < keys_.size(); ++i)
        put(record, kKeyFields[i].offset, static_cast<uint16_t>(keys_[i]->binding()));
    put(record, f::gameVolume.offset, static_cast<uint16_t>(volume_->value()));
    put(record, f::gameSpeed.offset, static_cast<uint16_t>(speed_->value()));
    put(record, f::musicMode.offset, static_cast<uint16_t>(mode_->currentIndex()));
    put(record, f::soundEffects.offset, effects_->isChecked() ? 1 : 0);
    // Disabled pop-ups still count: their names are checked and written.
    for (int slot = 0; slot < songs_.size(); ++slot) {
        QComboBox* songs = songs_[slot];
        if (songs->currentIndex() < 0 || !write_song(record, kSongFields[slot], songs->currentText())) {
            return QString::fromUtf8(kSongNotMacRoman);
        }
    }
    return std::nullopt;
}

void MazzlePreferencesPanel::apply() {
    run_guarded("preferences save", [&] {
        // Edits land in a scratch copy, kept only when every check passed, so
        // a refused Save changes nothing of the record.
        PreferencesRecord record = workingData_;
        if (const std::optional<QString> refusal = edited(&record)) {
            errorLabel_->setText(*refusal);
            return;
        }
        workingData_ = record;
        finish(workingData());
    });
}

void MazzlePreferencesPanel::cancel() {
    run_guarded("preferences cancel", [&] { finish(std::nullopt); });
}

void MazzlePreferencesPanel::finish(std::optional<QByteArray> result) {
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (!panel_.isNull()) panel_->hide();
    // Last: the owner may drop the panel inside its completion.
    if (completion) completion(std::move(result));
}
