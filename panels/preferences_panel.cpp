// Building the preferences sheet: every control a direct child of the sheet,
// created in reading order (so Tab follows it), at fixed frames.
#include "panels/preferences_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <array>

#include "panels/key_button.h"
#include "panels/panel_sheet.h"
#include "panels/slot_guard.h"
#include "platform/mac_roman.h"

namespace {

namespace f = preferences_fields;

// Paired with kKeyFields by index; this order sets the row order and the binding-N object names.
constexpr std::array<const char*, 5> kKeyNames = {"Esquerda", "Direita", "Para baixo", "Para cima", "Pausar"};
constexpr std::array<PrefS16, 5> kKeyFields = {f::leftKey, f::rightKey, f::downKey, f::upKey, f::pauseKey};
// The stored mode word is used as the pop-up's index.
constexpr std::array<const char*, 3> kModeNames = {"Sem música", "Aleatória", "Selecionada"};
constexpr std::array<const char*, 3> kSongNames = {"Menu inicial", "Durante a partida", "Hall of Fame"};
// Paired with kSongNames by index, one pop-up row per field.
constexpr std::array<PrefPascal, 3> kSongFields = {f::songMenu, f::songGame, f::songHallOfFame};

// The speed slider runs from 25 to 100; moves snap to steps of 5.
constexpr int kSpeedMinimum = 25;
constexpr int kSpeedMaximum = 100;
constexpr int kSpeedTick = 5;
// Stored volumes above 64 show as 64.
constexpr int kVolumeMaximum = 64;

// A stored Pascal song name as text; none when it cannot be decoded.
QString stored_song(const PreferencesRecord& record, PrefPascal field) {
    // A Pascal string: byte 0 is the length and the text follows. The buffer fits 255 bytes at up
    // to four UTF-8 bytes each.
    const uint8_t* slot = record.bytes.data() + field.offset;
    char text[255 * 4 + 1];
    size_t length = 0;
    // A failed decode gives an empty string, which buildSongRow treats as no stored song.
    if (mac_roman_to_utf8(slot + 1, slot[0], text, sizeof text, &length) != kMacRomanOk) return {};
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

}  // namespace

uint16_t MazzlePreferencesPanel::word(const PreferencesRecord& record, uint16_t offset) {
    // Reads the signed 16-bit field and reinterprets it as unsigned, so stored -1 reads as 65535.
    return static_cast<uint16_t>(preferences_get(record, PrefS16{offset}));
}

void MazzlePreferencesPanel::put(PreferencesRecord* record, uint16_t offset, uint16_t value) {
    preferences_set(record, PrefS16{offset}, static_cast<int16_t>(value));
}

std::unique_ptr<MazzlePreferencesPanel> MazzlePreferencesPanel::initWithData(const QByteArray& data,
                                                                             const QStringList& musicNames) {
    // Any other size is refused before anything is built.
    if (data.size() != static_cast<qsizetype>(kPreferencesRecordSize)) return nullptr;
    std::unique_ptr<MazzlePreferencesPanel> panel(new MazzlePreferencesPanel());
    std::copy(data.begin(), data.end(), panel->workingData_.bytes.begin());
    panel->build(musicNames);
    return panel;
}

MazzlePreferencesPanel::~MazzlePreferencesPanel() {
    // panel_ is a QPointer, so if the sheet was already destroyed it reads null and the delete
    // does nothing.
    delete panel_.data();
}

QByteArray MazzlePreferencesPanel::workingData() const {
    // A copy of workingData_, not of the controls' current values.
    return QByteArray(reinterpret_cast<const char*>(workingData_.bytes.data()),
                      static_cast<qsizetype>(workingData_.bytes.size()));
}

template <typename Control>
Control* MazzlePreferencesPanel::place(Control* control, QRect rect) {
    // Frames are written from the bottom left; kHeight flips them into Qt's top-left coordinates.
    return place_on_sheet(panel_, kHeight, control, rect);
}

QLabel* MazzlePreferencesPanel::label(const QString& text, QRect rect) {
    return sheet_label(panel_, kHeight, text, rect);
}

void MazzlePreferencesPanel::build(const QStringList& musicNames) {
    auto* sheet = new PanelSheet();
    // PanelSheet::reject calls this instead of hiding the dialog, so Escape and the close button
    // go through cancel().
    sheet->onReject = [this] { cancel(); };
    panel_ = sheet;
    panel_->setWindowTitle(QStringLiteral("Set Preferences"));
    panel_->setFixedSize(kWidth, kHeight);

    label(QStringLiteral("Teclas do jogo"), QRect(24, 478, 200, 22));
    for (int i = 0; i < static_cast<int>(kKeyFields.size()); ++i) {
        // Rows go down the sheet: row 0 sits at Qt y 520 - 443 - 22 = 55, and row 4 at 183.
        label(QString::fromUtf8(kKeyNames[i]), QRect(24, 443 - 32 * i, 100, 22));
        auto* key = place(new MazzleKeyButton(), QRect(130, 438 - 32 * i, 190, 28));
        // Each button starts from the key code stored in the record.
        key->setBinding(word(workingData_, kKeyFields[i].offset));
        key->setObjectName(QStringLiteral("binding-%1").arg(i));
        // Every binding change reaches keysChanged, which can clear an equal-keys refusal.
        QObject::connect(key, &MazzleKeyButton::bindingChanged, this, &MazzlePreferencesPanel::keysChanged);
        keys_.append(key);
    }
    QLabel* help = label(QString::fromUtf8("Clique numa tecla para alterá-la.\n"
                                           "Espaço, Return, Enter e Esc são reservados."),
                         QRect(345, 400, 280, 54));
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    label(QString::fromUtf8("Modo da música"), QRect(24, 264, 180, 22));
    mode_ = place(new QComboBox(), QRect(200, 260, 220, 28));
    mode_->setObjectName(QStringLiteral("music-mode"));
    for (const char* name : kModeNames) mode_->addItem(QString::fromUtf8(name));
    // Any stored mode above 2 shows as the third item.
    mode_->setCurrentIndex(std::min<int>(word(workingData_, f::musicMode.offset), 2));

    // Song rows are made here so that creation order, and with it Tab order, follows the sheet
    // from top to bottom.
    for (int slot = 0; slot < static_cast<int>(kSongFields.size()); ++slot) buildSongRow(slot, musicNames);

    label(QStringLiteral("Volume do jogo"), QRect(24, 124, 160, 22));
    volume_ = place(new QSlider(Qt::Horizontal), QRect(200, 124, 320, 22));
    volume_->setObjectName(QStringLiteral("game-volume"));
    volume_->setRange(0, kVolumeMaximum);
    volume_->setValue(std::min<int>(word(workingData_, f::gameVolume.offset), kVolumeMaximum));
    // Made after the slider's setValue; refresh is connected only later, so the slider never fires
    // it into a missing label.
    volumeLabel_ = label(QString(), QRect(540, 124, 70, 22));

    label(QStringLiteral("Velocidade"), QRect(24, 90, 160, 22));
    speed_ = place(new QSlider(Qt::Horizontal), QRect(200, 86, 320, 28));
    speed_->setObjectName(QStringLiteral("game-speed"));
    speed_->setRange(kSpeedMinimum, kSpeedMaximum);
    speed_->setTickPosition(QSlider::TicksBelow);
    speed_->setTickInterval(kSpeedTick);
    speed_->setSingleStep(kSpeedTick);
    speed_->setPageStep(kSpeedTick);
    // A stored speed shows as it is; only the user's moves snap to the ticks.
    speed_->setValue(std::clamp<int>(word(workingData_, f::gameSpeed.offset), kSpeedMinimum, kSpeedMaximum));
    QObject::connect(speed_, &QSlider::actionTriggered, this, [this](int) {
        const int position = speed_->sliderPosition();
        const int snapped =
            kSpeedMinimum + (position - kSpeedMinimum + kSpeedTick / 2) / kSpeedTick * kSpeedTick;
        // When actionTriggered fires, the position is set but the value is not yet applied, so
        // this changes where the move lands.
        speed_->setSliderPosition(snapped);
    });
    // The text for the volume and speed labels comes from refresh().
    speedLabel_ = label(QString(), QRect(540, 90, 90, 22));

    effects_ = place(new QCheckBox(QStringLiteral("Efeitos sonoros")), QRect(24, 52, 180, 24));
    // Any nonzero stored word turns the effects on.
    effects_->setChecked(word(workingData_, f::soundEffects.offset) != 0);

    // Stays empty until apply shows a refusal.
    errorLabel_ = label(QString(), QRect(24, 16, 370, 24));
    set_text_colour(errorLabel_, panel_red());

    auto* cancelButton = place(new QPushButton(QStringLiteral("Cancelar")), QRect(440, 14, 90, 30));
    // With autoDefault off, a focused button does not take over Return; only Save is the default.
    cancelButton->setAutoDefault(false);
    auto* saveButton = place(new QPushButton(QStringLiteral("Salvar")), QRect(534, 14, 90, 30));
    saveButton->setAutoDefault(false);
    saveButton->setDefault(true);  // Return, while no key button has the focus
    QObject::connect(cancelButton, &QPushButton::clicked, this, &MazzlePreferencesPanel::cancel);
    QObject::connect(saveButton, &QPushButton::clicked, this, &MazzlePreferencesPanel::apply);

    // Connected only after every control holds its stored value, so refresh never runs on a
    // half-built sheet.
    QObject::connect(mode_, &QComboBox::currentIndexChanged, this, &MazzlePreferencesPanel::refresh);
    QObject::connect(volume_, &QSlider::valueChanged, this, &MazzlePreferencesPanel::refresh);
    QObject::connect(speed_, &QSlider::valueChanged, this, &MazzlePreferencesPanel::refresh);
    // The sheet opens with the focus away from the key buttons, so Return and
    // Escape mean Save and Cancel until the user picks a key to change.
    mode_->setFocus(Qt::OtherFocusReason);
    // Fills the value labels once, since no change signal has fired yet.
    refresh();
}

void MazzlePreferencesPanel::buildSongRow(int slot, const QStringList& musicNames) {
    label(QString::fromUtf8(kSongNames[slot]), QRect(24, 225 - 32 * slot, 180, 22));
    // Rows sit 32 points apart: 220, 188, then 156.
    auto* songs = place(new QComboBox(), QRect(200, 220 - 32 * slot, 390, 28));
    songs->addItems(musicNames);
    // Names are compared composed, as the game's Music catalog composes the
    // file names it lists.
    const QString stored = stored_song(workingData_, kSongFields[slot]);
    // With no stored name, the pop-up keeps whatever addItems left selected.
    if (!stored.isEmpty()) {
        int index = -1;
        for (int i = 0; i < musicNames.size() && index < 0; ++i) {
            // Only the catalog names are normalized; the stored name is compared exactly as it was
            // decoded.
            if (musicNames[i].normalized(QString::NormalizationForm_C) == stored) index = i;
        }
        if (index < 0) {
            // A stored song missing from the catalog is appended as its own item, so saving does
            // not lose it.
            songs->addItem(stored);
            index = songs->count() - 1;
        }
        songs->setCurrentIndex(index);
    }
    songs_.append(songs);
}
