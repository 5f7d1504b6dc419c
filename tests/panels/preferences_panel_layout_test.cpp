// The sheet's controls: every one a direct child at its frame, in reading
// order, with its text and identifier; and the values a record shows as.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "panels/key_button.h"
#include "tests/panels/preferences_panel_fixture.h"

namespace {

// One expected direct child of the sheet: its class name, frame, object name and text. Frames are
// written with the origin at the bottom left of the 520-high sheet, so the test flips them to Qt's
// top-left geometry.
struct ControlRow {
    const char* kind;
    QRect bottomLeftFrame;  // as laid out, origin at the bottom left
    const char* identifier;
    const char* text;  // labels, buttons and the checkbox; null for others
};

// Reads the text of a label or of any button, the checkbox included. Other controls give an empty
// string, and their rows never compare it because their text is null.
QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return {};
}

TEST(PreferencesPanelLayout, EveryControlAtItsFrame) {
    QByteArray bytes = preferences_bytes();
    // Stored volume 21 makes the volume label read 33% in the table.
    set_word(&bytes, 10, 21);
    auto panel = MazzlePreferencesPanel::initWithData(bytes, kMusicNames);
    ASSERT_NE(panel, nullptr);
    // The rows must match the sheet's direct children one for one and in the same order. An empty
    // identifier means the control has no object name, as with every label and the three song
    // boxes.
    const ControlRow rows[] = {
        {"QLabel", {24, 478, 200, 22}, "", "Teclas do jogo"},
        {"QLabel", {24, 443, 100, 22}, "", "Esquerda"},
        {"MazzleKeyButton", {130, 438, 190, 28}, "binding-0", "←"},
        {"QLabel", {24, 411, 100, 22}, "", "Direita"},
        {"MazzleKeyButton", {130, 406, 190, 28}, "binding-1", "→"},
        {"QLabel", {24, 379, 100, 22}, "", "Para baixo"},
        {"MazzleKeyButton", {130, 374, 190, 28}, "binding-2", "↓"},
        {"QLabel", {24, 347, 100, 22}, "", "Para cima"},
        {"MazzleKeyButton", {130, 342, 190, 28}, "binding-3", "↑"},
        {"QLabel", {24, 315, 100, 22}, "", "Pausar"},
        {"MazzleKeyButton", {130, 310, 190, 28}, "binding-4", "P"},
        {"QLabel",
         {345, 400, 280, 54},
         "",
         "Clique numa tecla para alterá-la.\nEspaço, Return, Enter e Esc são reservados."},
        {"QLabel", {24, 264, 180, 22}, "", "Modo da música"},
        {"QComboBox", {200, 260, 220, 28}, "music-mode", nullptr},
        {"QLabel", {24, 225, 180, 22}, "", "Menu inicial"},
        {"QComboBox", {200, 220, 390, 28}, "", nullptr},
        {"QLabel", {24, 193, 180, 22}, "", "Durante a partida"},
        {"QComboBox", {200, 188, 390, 28}, "", nullptr},
        {"QLabel", {24, 161, 180, 22}, "", "Hall of Fame"},
        {"QComboBox", {200, 156, 390, 28}, "", nullptr},
        {"QLabel", {24, 124, 160, 22}, "", "Volume do jogo"},
        {"QSlider", {200, 124, 320, 22}, "game-volume", nullptr},
        {"QLabel", {540, 124, 70, 22}, "", "33%"},
        {"QLabel", {24, 90, 160, 22}, "", "Velocidade"},
        {"QSlider", {200, 86, 320, 28}, "game-speed", nullptr},
        {"QLabel", {540, 90, 90, 22}, "", "50 fps"},
        {"QCheckBox", {24, 52, 180, 24}, "", "Efeitos sonoros"},
        {"QLabel", {24, 16, 370, 24}, "", ""},
        {"QPushButton", {440, 14, 90, 30}, "", "Cancelar"},
        {"QPushButton", {534, 14, 90, 30}, "", "Salvar"},
    };
    QDialog* sheet = panel->panel();
    EXPECT_EQ(sheet->windowTitle(), "Set Preferences");
    EXPECT_EQ(sheet->size(), QSize(650, 520));
    EXPECT_FALSE(sheet->isVisible());
    // Only direct children count, so the parts inside a combo box or slider are not matched
    // against the rows. An extra or missing control fails the size check first.
    const QList<QWidget*> children = sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ControlRow& row = rows[i];
        QWidget* control = children[static_cast<qsizetype>(i)];
        SCOPED_TRACE(testing::Message() << "control " << i << " " << row.kind);
        EXPECT_STREQ(control->metaObject()->className(), row.kind);
        const QRect& f = row.bottomLeftFrame;
        // For the first row, top = 520 - 478 - 22 = 20, so the title label must sit at (24, 20,
        // 200, 22).
        EXPECT_EQ(control->geometry(), QRect(f.x(), 520 - f.y() - f.height(), f.width(), f.height()));
        EXPECT_EQ(control->objectName(), QString::fromUtf8(row.identifier));
        if (row.text != nullptr) {
            EXPECT_EQ(text_of(control), QString::fromUtf8(row.text));
        }
    }
    QComboBox* mode = panel->mode();
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), QString::fromUtf8("Sem música"));
    EXPECT_EQ(mode->itemText(1), QString::fromUtf8("Aleatória"));
    EXPECT_EQ(mode->itemText(2), QString::fromUtf8("Selecionada"));
    const QSlider* speed = panel->speed();
    EXPECT_EQ(speed->tickInterval(), 5);
    // A tick interval of 5 over a range of 25 to 100 gives (100 - 25) / 5 + 1 = 16 tick positions.
    EXPECT_EQ((speed->maximum() - speed->minimum()) / speed->tickInterval() + 1, 16);
    // The error label's text colour must read as red: strong red and weak green.
    const QColor red = panel->errorLabel()->palette().color(QPalette::WindowText);
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 80);
    EXPECT_EQ(panel->keys().size(), 5);
    EXPECT_EQ(panel->songs().size(), 3);
}

TEST(PreferencesPanelLayout, OnlyAWholeRecordMakesAPanel) {
    // Any length but 1568 bytes gives null. A zero-filled record of the right length is accepted
    // even with an empty music list.
    for (qsizetype size : {0, 1567, 1569}) {
        EXPECT_EQ(MazzlePreferencesPanel::initWithData(QByteArray(size, 0), kMusicNames), nullptr) << size;
    }
    EXPECT_NE(MazzlePreferencesPanel::initWithData(QByteArray(1568, 0), {}), nullptr);
}

TEST(PreferencesPanelLayout, StoredValuesAsShown) {
    // Each row overwrites one big-endian word of the default record and checks how a fresh panel
    // shows it. The word at 22 shows that a nonzero high byte alone checks the effects box.
    const struct {
        int offset;
        uint16_t stored;
        std::function<void(MazzlePreferencesPanel&)> check;
    } rows[] = {
        {10, 200,
         [](MazzlePreferencesPanel& p) {
             // The volume slider runs from 0 to 64, and the label shows value / 64 as a rounded
             // percentage. Stored 200 is clamped to 64 and reads 100%; 21 gives 32.8 and reads
             // 33%; 1 gives 1.6 and reads 2%.
             EXPECT_EQ(p.volume()->value(), 64);
             EXPECT_EQ(p.volumeLabel()->text(), "100%");
         }},
        {10, 21, [](MazzlePreferencesPanel& p) { EXPECT_EQ(p.volumeLabel()->text(), "33%"); }},
        {10, 1, [](MazzlePreferencesPanel& p) { EXPECT_EQ(p.volumeLabel()->text(), "2%"); }},
        {10, 0, [](MazzlePreferencesPanel& p) { EXPECT_EQ(p.volumeLabel()->text(), "0%"); }},
        {16, 10,
         [](MazzlePreferencesPanel& p) {
             // Speed is clamped into 25 to 100: stored 10 shows as 25 fps and 150 as 100 fps.
             EXPECT_EQ(p.speed()->value(), 25);
             EXPECT_EQ(p.speedLabel()->text(), "25 fps");
         }},
        {16, 150,
         [](MazzlePreferencesPanel& p) {
             EXPECT_EQ(p.speed()->value(), 100);
             EXPECT_EQ(p.speedLabel()->text(), "100 fps");
         }},
        {16, 33,
         [](MazzlePreferencesPanel& p) {
             // Stored 33 lies between two ticks and is shown unchanged, not snapped.
             EXPECT_EQ(p.speed()->value(), 33);
             EXPECT_EQ(p.speedLabel()->text(), "33 fps");
         }},
        {18, 7,
         [](MazzlePreferencesPanel& p) {
             // A mode above 2 shows as the last choice. Only that choice enables the song boxes.
             EXPECT_EQ(p.mode()->currentText(), QString::fromUtf8("Selecionada"));
             EXPECT_TRUE(p.songs()[0]->isEnabled());
         }},
        {18, 1,
         [](MazzlePreferencesPanel& p) {
             EXPECT_EQ(p.mode()->currentIndex(), 1);
             EXPECT_FALSE(p.songs()[2]->isEnabled());
         }},
        {18, 0,
         [](MazzlePreferencesPanel& p) {
             EXPECT_EQ(p.mode()->currentIndex(), 0);
             EXPECT_FALSE(p.songs()[1]->isEnabled());
         }},
        {22, 0x0100, [](MazzlePreferencesPanel& p) { EXPECT_TRUE(p.effects()->isChecked()); }},
        {22, 0, [](MazzlePreferencesPanel& p) { EXPECT_FALSE(p.effects()->isChecked()); }},
        {8, 0x0141,
         [](MazzlePreferencesPanel& p) {
             // The whole word, high byte included, becomes the binding, while the button still
             // labels it A.
             EXPECT_EQ(p.keys()[4]->text(), "A");
             EXPECT_EQ(p.keys()[4]->binding(), 0x0141u);
         }},
    };
    // Each row starts again from the default record, so each panel differs from it in one field
    // only.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "offset " << row.offset << " stored " << row.stored);
        QByteArray bytes = preferences_bytes();
        set_word(&bytes, row.offset, row.stored);
        auto panel = MazzlePreferencesPanel::initWithData(bytes, kMusicNames);
        ASSERT_NE(panel, nullptr);
        row.check(*panel);
    }
}

TEST(PreferencesPanelLayout, ValueLabelsFollowTheControls) {
    auto panel = MazzlePreferencesPanel::initWithData(preferences_bytes(), kMusicNames);
    ASSERT_NE(panel, nullptr);
    // 48 of 64 is 75%. The label follows the slider as it moves, not only when the panel loads.
    panel->volume()->setValue(48);
    EXPECT_EQ(panel->volumeLabel()->text(), "75%");
    // Mode 0 disables all three song boxes and mode 2 enables them, live as the choice changes.
    panel->mode()->setCurrentIndex(0);
    for (QComboBox* songs : panel->songs()) EXPECT_FALSE(songs->isEnabled());
    panel->mode()->setCurrentIndex(2);
    for (QComboBox* songs : panel->songs()) EXPECT_TRUE(songs->isEnabled());
    // A user's move snaps to the ticks 25, 30, ..., 100.
    QByteArray bytes = preferences_bytes();
    set_word(&bytes, 16, 33);
    panel = MazzlePreferencesPanel::initWithData(bytes, kMusicNames);
    // From the stored 33, which lies between ticks, one step up lands on the tick 40 and not on
    // 38.
    panel->speed()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(panel->speed()->value(), 40);
    EXPECT_EQ(panel->speedLabel()->text(), "40 fps");
    panel->speed()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(panel->speed()->value(), 100);
}

}  // namespace
