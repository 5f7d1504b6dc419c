// The editor sheet's 21 controls: each a direct child at its frame, in
// reading order, with its text and identifier.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/panels/level_editor_fixture.h"

namespace {

// One expected control, matched by position against the panel's direct children.
struct ControlRow {
    const char* kind;
    QRect bottomLeftFrame;  // as laid out, origin at the bottom left
    const char* identifier;
    const char* text;  // labels and buttons; null for the others
};

// The text the rows are checked against: a QLabel's text, any QAbstractButton's text, or empty for
// other widgets.
QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return {};
}

TEST(LevelEditorLayout, EveryControlAtItsFrame) {
    // Two sources, so that the pop-up's item count and its second item can be checked.
    EditorHarness harness({built_in("Fácil"), built_in("Difícil")});
    // The rows follow the order of the panel's direct children, which is the order in which the
    // editor adds them. Creating a control earlier or later reorders this table.
    const ControlRow rows[] = {
        {"QLabel", {20, 654, 140, 22}, "", "Arquivo de origem"},
        {"QComboBox", {154, 650, 340, 28}, "", nullptr},
        {"QPushButton", {520, 650, 90, 28}, "", "Anterior"},
        {"QPushButton", {612, 650, 90, 28}, "", "Próximo"},
        {"QLabel", {720, 652, 310, 22}, "", "Labirinto 1 de 3"},
        {"MazzleTileGrid", {20, 160, 640, 480}, "level-canvas", nullptr},
        {"MazzleTileGrid", {710, 352, 320, 288}, "tile-palette", nullptr},
        {"QLabel", {710, 320, 330, 22}, "", "Peça 0 — botão direito apaga"},
        {"QLabel",
         {710, 232, 320, 80},
         "",
         "Escolha uma peça e pinte no labirinto. Arraste para desenhar. Os arquivos originais permanecem "
         "preservados; as cópias ficam na pasta Levels dos dados do app."},
        {"QPushButton", {710, 194, 158, 30}, "", "Duplicar labirinto"},
        {"QPushButton", {880, 194, 150, 30}, "", "Remover"},
        {"QPushButton", {710, 158, 158, 30}, "", "Desfazer"},
        {"QPushButton", {880, 158, 150, 30}, "", "Novo arquivo"},
        {"QLabel", {20, 118, 128, 22}, "", "Nome da cópia"},
        {"QLineEdit", {154, 116, 360, 26}, "level-file-name", nullptr},
        {"QLabel", {546, 118, 70, 22}, "", "Autor"},
        {"QLineEdit", {610, 116, 420, 26}, "", nullptr},
        {"QLabel", {20, 70, 1010, 30}, "", "Edite uma cópia ou crie um novo arquivo a partir deste modelo."},
        {"QPushButton", {670, 20, 110, 32}, "", "Cancelar"},
        {"QPushButton", {788, 20, 120, 32}, "", "Salvar cópia"},
        {"QPushButton", {916, 20, 120, 32}, "", "Salvar e jogar"},
    };
    QDialog* panel = harness.editor->panel();
    EXPECT_EQ(panel->windowTitle().toStdString(), "Level Editor");
    EXPECT_EQ(panel->size(), QSize(1060, 690));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    const QList<QWidget*> children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Exactly 21 direct child widgets. Any extra or missing widget fails here, before the per-row
    // checks.
    ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ControlRow& row = rows[i];
        QWidget* control = children[static_cast<qsizetype>(i)];
        SCOPED_TRACE(i);
        // className gives the most derived class, so a subclass of the expected kind fails as
        // well.
        EXPECT_STREQ(control->metaObject()->className(), row.kind);
        const QRect& frame = row.bottomLeftFrame;
        // Frames are flipped from bottom-left to top-left using the panel's height of 690. For
        // example, the first label at y 654 with height 22 must have its top at 690 − 654 − 22 =
        // 14.
        EXPECT_EQ(control->geometry(),
                  QRect(frame.x(), 690 - frame.y() - frame.height(), frame.width(), frame.height()));
        // An empty identifier requires an empty objectName.
        EXPECT_EQ(control->objectName().toStdString(), row.identifier);
        if (row.text != nullptr) {
            EXPECT_EQ(text_of(control).toStdString(), row.text);
        }
    }
    // The pop-up lists the sources by name and shows the first.
    QComboBox* source = harness.editor->source();
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->itemText(1).toStdString(), "Difícil");
    EXPECT_EQ(source->currentIndex(), 0);
    // The first source is built in, so the copy name is its name plus " Edit".
    EXPECT_EQ(harness.editor->fileNameField()->text().toStdString(), "Fácil Edit");
    // Child 8 is the long instruction label from the table.
    EXPECT_TRUE(qobject_cast<QLabel*>(children[8])->wordWrap());
}

}  // namespace
