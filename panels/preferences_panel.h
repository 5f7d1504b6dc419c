// The preferences sheet: edits a copy of the game's 1,568-byte preferences
// record (the five keys, the music mode and songs, volume, speed and sound
// effects) and answers once, through its completion, with the edited record
// or with none when the user cancels. Writing the record back into the game
// is the owner's work. Main thread only.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "guest/game/preferences_record.h"

class MazzleKeyButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

class MazzlePreferencesPanel : public QObject {
    Q_OBJECT

  public:
    // The edited record (1,568 bytes) after Save, none after Cancel.
    using Completion = std::function<void(std::optional<QByteArray>)>;

    static constexpr int kWidth = 650;
    static constexpr int kHeight = 520;

    // Builds the sheet for `data` and the names of the game's music files,
    // without showing it; null unless the record is exactly 1,568 bytes.
    static std::unique_ptr<MazzlePreferencesPanel> initWithData(const QByteArray& data,
                                                                const QStringList& musicNames);
    ~MazzlePreferencesPanel() override;

    // Opens the sheet window-modal over `parent` (open(), returns at once).
    // The completion runs at most once, after the sheet is hidden; the panel
    // touches nothing of itself after calling it, so an owner that drops the
    // panel there uses deleteLater. False, with nothing stored, when the
    // panel was presented before.
    bool presentInWindow(QWidget* parent, Completion completion);

    QDialog* panel() const { return panel_; }
    QByteArray workingData() const;
    const QList<MazzleKeyButton*>& keys() const { return keys_; }
    const QList<QComboBox*>& songs() const { return songs_; }
    QSlider* volume() const { return volume_; }
    QSlider* speed() const { return speed_; }
    QLabel* volumeLabel() const { return volumeLabel_; }
    QLabel* speedLabel() const { return speedLabel_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QComboBox* mode() const { return mode_; }
    QCheckBox* effects() const { return effects_; }

    // A plain label on the sheet; `rect` has its origin at the bottom left.
    QLabel* label(const QString& text, QRect rect);

    // Big-endian 16-bit fields of the record.
    static uint16_t word(const PreferencesRecord& record, uint16_t offset);
    static void put(PreferencesRecord* record, uint16_t offset, uint16_t value);

  public slots:
    // Save: checks the keys and songs and answers with the edited record, or
    // shows why not and stays open.
    void apply();
    // Cancel, Escape or the window's close button: answers with none.
    void cancel();
    // The two value labels and whether the song pop-ups can be used.
    void refresh();
    // A key binding changed: a refusal for equal keys goes once they differ.
    void keysChanged();

  private:
    MazzlePreferencesPanel() = default;
    void build(const QStringList& musicNames);
    void buildSongRow(int slot, const QStringList& musicNames);
    template <typename Control>
    Control* place(Control* control, QRect rect);
    bool keysDistinct() const;
    // The record Save would answer with, or the refusal message.
    std::optional<QString> edited(PreferencesRecord* record) const;
    void finish(std::optional<QByteArray> result);

    QPointer<QDialog> panel_;
    PreferencesRecord workingData_;
    QList<MazzleKeyButton*> keys_;
    QList<QComboBox*> songs_;
    QSlider* volume_ = nullptr;
    QSlider* speed_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QLabel* speedLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QComboBox* mode_ = nullptr;
    QCheckBox* effects_ = nullptr;
    Completion completion_;
    bool presented_ = false;
};
