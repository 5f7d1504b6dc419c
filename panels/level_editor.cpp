// Building the level editor sheet: every control a direct child of the sheet,
// created in reading order (so Tab follows it), at fixed frames.
#include "panels/level_editor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "panels/panel_sheet.h"
#include "panels/slot_guard.h"
#include "panels/tile_grid.h"

namespace {

const char* const kHelpText =
    "Escolha uma peça e pinte no labirinto. Arraste para desenhar. Os arquivos originais permanecem "
    "preservados; as cópias ficam na pasta Levels dos dados do app.";

// One push button: its title, its frame and the slot its click calls. build() walks arrays of
// these in order, and that order is also the Tab order.
struct ButtonRow {
    const char* title;
    QRect rect;
    void (MazzleLevelEditor::*action)();
};

}  // namespace

// A fixed RGB colour for ordinary status text. updateStatus() applies it on every refresh, which
// replaces the red left by a failed load or save.
QColor MazzleLevelEditor::secondaryColour() {
    return QColor(0x6E, 0x6E, 0x73);
}

QColor MazzleLevelEditor::redColour() {
    return panel_red();
}

// Returns null before any widget exists when there is no source, no folder path or no atlas. The
// steps run in this order because build() creates the grids that take the atlas and the fields
// that loadSource() fills. A source whose bytes do not load still yields an editor, with a red
// status.
std::unique_ptr<MazzleLevelEditor> MazzleLevelEditor::initWithSources(
    const QList<LevelSource>& sources, const QString& directory, const QImage& atlas,
    const TileGridRendererFactory& renderers) {
    if (sources.isEmpty() || directory.isEmpty() || atlas.isNull()) return nullptr;
    std::unique_ptr<MazzleLevelEditor> editor(new MazzleLevelEditor());
    editor->sources_ = sources;
    editor->directory_ = directory;
    editor->build(renderers);
    editor->canvas_->setAtlas(atlas);
    editor->palette_->setAtlas(atlas);
    editor->loadSource(0);
    // Choosing the row in code emits no activated signal, so changeSource() is not reached here.
    editor->source_->setCurrentIndex(0);
    return editor;
}

// panel_ is a QPointer: if the sheet was already destroyed elsewhere, data() is null and the
// delete does nothing.
MazzleLevelEditor::~MazzleLevelEditor() {
    // The grids go with the sheet before the document they point at.
    delete panel_.data();
}

// Frames count from the bottom left of the content area, so on the 690-high sheet a row at y 650
// sits near the top and one at y 20 sits at the bottom.
template <typename Control>
Control* MazzleLevelEditor::place(Control* control, QRect rect) {
    return place_on_sheet(panel_, kHeight, control, rect);
}

QLabel* MazzleLevelEditor::label(const QString& text, QRect rect) {
    return sheet_label(panel_, kHeight, text, rect);
}

QPushButton* MazzleLevelEditor::button(const QString& title, QRect rect,
                                       void (MazzleLevelEditor::*action)()) {
    QPushButton* button = place(new QPushButton(title), rect);
    // Return in a text field must not press a button behind the user's back.
    button->setAutoDefault(false);
    // With the editor as context, the connection drops when the editor is destroyed, even if the
    // sheet survives it.
    QObject::connect(button, &QPushButton::clicked, this, action);
    return button;
}

void MazzleLevelEditor::build(const TileGridRendererFactory& renderers) {
    auto* sheet = new PanelSheet();
    // Escape and the close button go through dismiss(), which asks before throwing unsaved edits
    // away.
    sheet->onReject = [this] { dismiss(); };
    panel_ = sheet;
    panel_->setWindowTitle(QStringLiteral("Level Editor"));
    panel_->setFixedSize(kWidth, kHeight);

    label(QStringLiteral("Arquivo de origem"), QRect(20, 654, 140, 22));
    source_ = place(new QComboBox(), QRect(154, 650, 340, 28));
    // Items are added in list order, so a combo index is also an index into sources_;
    // changeSource(), loadSource() and adoptSavedCopy() rely on that.
    for (const LevelSource& entry : sources_) source_->addItem(entry.name);
    // activated fires only on a user's choice, so the setCurrentIndex calls made elsewhere never
    // re-enter changeSource().
    QObject::connect(source_, &QComboBox::activated, this, &MazzleLevelEditor::changeSource);
    button(QStringLiteral("Anterior"), QRect(520, 650, 90, 28), &MazzleLevelEditor::previous);
    button(QString::fromUtf8("Próximo"), QRect(612, 650, 90, 28), &MazzleLevelEditor::next);
    levelLabel_ = label(QString(), QRect(720, 652, 310, 22));

    canvas_ = place(new MazzleTileGrid(false), QRect(20, 160, 640, 480));
    canvas_->setObjectName(QStringLiteral("level-canvas"));
    palette_ = place(new MazzleTileGrid(true), QRect(710, 352, 320, 288));
    palette_->setObjectName(QStringLiteral("tile-palette"));
    // The factory is called once for each grid, so each grid holds the result of its own call.
    if (renderers) {
        canvas_->setHdRenderer(renderers());
        palette_->setHdRenderer(renderers());
    }
    // Matches the text that the palette's selection callback writes, for piece 0.
    pieceLabel_ = label(QString::fromUtf8("Peça 0 — botão direito apaga"), QRect(710, 320, 330, 22));
    QLabel* help = label(QString::fromUtf8(kHelpText), QRect(710, 232, 320, 80));
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const ButtonRow editing[] = {
        {"Duplicar labirinto", QRect(710, 194, 158, 30), &MazzleLevelEditor::duplicate},
        {"Remover", QRect(880, 194, 150, 30), &MazzleLevelEditor::remove},
        {"Desfazer", QRect(710, 158, 158, 30), &MazzleLevelEditor::undo},
        {"Novo arquivo", QRect(880, 158, 150, 30), &MazzleLevelEditor::newFile},
    };
    for (const ButtonRow& row : editing) button(QString::fromUtf8(row.title), row.rect, row.action);

    label(QString::fromUtf8("Nome da cópia"), QRect(20, 118, 128, 22));
    fileNameField_ = place(new QLineEdit(), QRect(154, 116, 360, 26));
    fileNameField_->setObjectName(QStringLiteral("level-file-name"));
    label(QStringLiteral("Autor"), QRect(546, 118, 70, 22));
    authorField_ = place(new QLineEdit(), QRect(610, 116, 420, 26));
    status_ = label(QString(), QRect(20, 70, 1010, 30));

    const ButtonRow closing[] = {
        {"Cancelar", QRect(670, 20, 110, 32), &MazzleLevelEditor::cancel},
        {"Salvar cópia", QRect(788, 20, 120, 32), &MazzleLevelEditor::save},
        {"Salvar e jogar", QRect(916, 20, 120, 32), &MazzleLevelEditor::saveAndPlay},
    };
    for (const ButtonRow& row : closing) button(QString::fromUtf8(row.title), row.rect, row.action);

    // The grids reach the editor weakly: they live on the sheet, which may
    // outlast a callback's editor only while it is being torn down.
    QPointer<MazzleLevelEditor> self(this);
    // Snapshots the document as an edit begins, so one undo step restores the state from before
    // the whole drag.
    canvas_->setBeginEdit([self] {
        if (self) self->checkpoint();
    });
    canvas_->setChanged([self] {
        if (!self) return;
        self->dirty_ = true;
        self->updateStatus();
    });
    // The palette only picks a piece: the canvas paints with it, and the label shows its number.
    palette_->setSelected([self](uint32_t code) {
        if (!self) return;
        self->canvas_->setSelection(code);
        self->pieceLabel_->setText(QString::asprintf("Peça %u — botão direito apaga", code));
    });
}

// Both callbacks are kept until finish() moves them out.
void MazzleLevelEditor::presentInWindow(QWidget* parent, Saved saved, Closed closed) {
    saved_ = std::move(saved);
    closed_ = std::move(closed);
    // A child of the parent's window, so open() makes it modal to that
    // window alone.
    if (parent != nullptr) panel_->setParent(parent->window(), panel_->windowFlags());
    panel_->open();
}

// Without a document nothing counts as unsaved, so after a failed load changing source or closing
// goes ahead unasked. Typing a new copy name alone, such as "Y" over a loaded "X", already counts
// as unsaved.
bool MazzleLevelEditor::hasUnsavedChanges() const {
    if (!document_) return false;
    return dirty_ || authorField_->text() != QString::fromStdString(document_->author()) ||
           fileNameField_->text() != loadedName_;
}
