// The level editor's actions: loading and choosing sources, moving between
// levels, the undo history, duplicate, remove, a new one-level file, the
// status line and closing.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "panels/level_copy_name.h"
#include "panels/level_editor.h"
#include "panels/macos_level_editor/level_file.h"
#include "panels/panel_sheet.h"
#include "panels/slot_guard.h"
#include "panels/tile_grid.h"

namespace {

// Shown by updateStatus(): the unsaved notice, and the text for a source with no saved path (a
// built-in file or a new one).
const char* const kUnsavedStatus = "Alterações ainda não salvas.";
const char* const kTemplateStatus = "Edite uma cópia ou crie um novo arquivo a partir deste modelo.";
// The name newFile() puts in the field; as it differs from loadedName_, the new file counts as
// unsaved even before a stroke.
const char* const kNewFileName = "Meus Níveis";
const char* const kDiscardQuestion = "Descartar as alterações deste labirinto?";

}  // namespace

// Without a colour the previous one stays: a folder refusal shown after a red status is still red.
void MazzleLevelEditor::showStatus(const QString& text, std::optional<QColor> colour) {
    if (colour) set_text_colour(status_, *colour);
    status_->setText(text);
}

// The box is a child of the sheet and is deleted when it closes. open() returns at once, so the
// answer arrives later through buttonClicked.
void MazzleLevelEditor::showAlert(const QString& message, const QString& informative,
                                  const QStringList& buttons, std::function<void(int)> answered) {
    auto* box = new QMessageBox(panel_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(message);
    box->setInformativeText(informative);
    QList<QAbstractButton*> made;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // The first button is the default; the last of several answers Escape.
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        made.append(box->addButton(buttons[i], role));
    }
    // With no titles given, a single OK button is added, so made is never empty and its answer is
    // 0.
    if (buttons.isEmpty()) made.append(box->addButton(QMessageBox::Ok));
    box->setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    // Connected with the editor as context: an answer given after the editor
    // is gone applies to nothing.
    QObject::connect(box, &QMessageBox::buttonClicked, this,
                     [this, made, answered = std::move(answered)](QAbstractButton* clicked) {
                         // The index comes from made, so a click reports the button's place in the
                         // titles list.
                         run_guarded("level editor alert", [&] {
                             if (answered) answered(static_cast<int>(made.indexOf(clicked)));
                         });
                     });
    // A QPointer: it turns null once the box has closed and deleted itself, which lets dismiss()
    // tell whether an alert is open.
    alert_ = box;
    box->open();
}

// An index past the list is ignored. The history is cleared and the dirty flag reset even when the
// bytes fail to load, since snapshots of another file must never be restored into this one.
void MazzleLevelEditor::loadSource(uint64_t index) {
    if (index >= static_cast<uint64_t>(sources_.size())) return;
    const LevelSource& entry = sources_[static_cast<qsizetype>(index)];
    EditorError error;
    std::unique_ptr<MazzleLevelDocument> loaded =
        MazzleLevelDocument::initWithData(std::span(reinterpret_cast<const uint8_t*>(entry.data.constData()),
                                                    static_cast<size_t>(entry.data.size())),
                                          &error);
    history_.clear();
    dirty_ = false;
    loadedSource_ = index;
    // The canvas lets go of the old document before it is released.
    canvas_->setDocument(loaded.get());
    document_ = std::move(loaded);
    if (!document_) {
        // No document for this source: the canvas stays black and every
        // action but choosing a source and "Cancelar" does nothing.
        savedURL_.reset();
        levelLabel_->clear();
        canvas_->update();
        showStatus(QString::fromStdString(error.message), redColour());
        return;
    }
    // The fields take the loaded values, so hasUnsavedChanges() starts out false.
    authorField_->setText(QString::fromStdString(document_->author()));
    // A built-in source has no url, so its status shows the template advice rather than a path.
    savedURL_ = entry.url;
    loadedName_ = copy_name_for_source(entry);
    fileNameField_->setText(loadedName_);
    updateStatus();
}

void MazzleLevelEditor::changeSource() {
    run_guarded("level editor source", [&] {
        const int chosen = source_->currentIndex();
        // -1 means the combo has no current row.
        if (chosen < 0) return;
        if (!hasUnsavedChanges()) {
            loadSource(static_cast<uint64_t>(chosen));
            return;
        }
        showAlert(QString::fromUtf8(kDiscardQuestion), QString(),
                  {QStringLiteral("Descartar"), QStringLiteral("Continuar editando")},
                  [this, chosen](int answer) {
                      if (answer == 0) {
                          loadSource(static_cast<uint64_t>(chosen));
                      } else {
                          // Any answer but "Descartar" puts the combo back on the file that is
                          // still loaded.
                          source_->setCurrentIndex(static_cast<int>(loadedSource_));
                      }
                  });
    });
}

void MazzleLevelEditor::previous() {
    run_guarded("level editor previous", [&] {
        if (!document_) return;
        const uint64_t count = document_->count();
        // Wraps around: with 5 levels, level 0 goes to (5 + 0 − 1) % 5 = 4.
        document_->setLevel((count + document_->level() - 1) % count);
        updateStatus();
    });
}

void MazzleLevelEditor::next() {
    run_guarded("level editor next", [&] {
        if (!document_) return;
        // Wraps around: with 5 levels, level 4 goes to 0.
        document_->setLevel((document_->level() + 1) % document_->count());
        updateStatus();
    });
}

// Stores a full copy of the file's bytes. Once there are more than 64, the oldest are dropped, so
// at most 64 steps can be undone.
void MazzleLevelEditor::checkpoint() {
    if (!document_) return;
    history_.push_back(document_->data());
    while (history_.size() > kHistoryLimit) history_.pop_front();
}

void MazzleLevelEditor::undo() {
    run_guarded("level editor undo", [&] {
        if (!document_ || history_.empty()) return;
        document_->setData(std::move(history_.back()));
        history_.pop_back();
        // The restored bytes may hold fewer levels: at level 2 of 3, undoing a duplicate back to 2
        // levels clamps to min(2, 1) = 1.
        document_->setLevel(std::min(document_->level(), document_->count() - 1));
        // Marked unsaved even when the restored bytes equal the saved file.
        dirty_ = true;
        updateStatus();
    });
}

void MazzleLevelEditor::changeLevels(const char* where, bool (MazzleLevelDocument::*change)()) {
    run_guarded(where, [&] {
        if (!document_) return;
        // Checkpointed even when the document refuses: undo then marks the
        // file unsaved without changing it.
        checkpoint();
        // Only a change the document reports as made marks the file unsaved.
        if (((*document_).*change)()) dirty_ = true;
        updateStatus();
    });
}

void MazzleLevelEditor::duplicate() {
    changeLevels("level editor duplicate", &MazzleLevelDocument::duplicateLevel);
}

void MazzleLevelEditor::remove() {
    changeLevels("level editor remove", &MazzleLevelDocument::removeLevel);
}

// Builds a one-slot file from the old header and the current level's slot. The saved path is
// dropped, so writeCopy() no longer treats the loaded copy's file as its own.
void MazzleLevelEditor::newFile() {
    run_guarded("level editor new file", [&] {
        if (!document_) return;
        checkpoint();
        const std::vector<uint8_t>& old = document_->data();
        std::vector<uint8_t> single(level_file::slot_offset(1));
        std::memcpy(single.data(), old.data(), level_file::kHeaderLength);
        std::memcpy(single.data() + level_file::kHeaderLength,
                    old.data() + level_file::slot_offset(document_->level()), level_file::kSlotLength);
        // The copied header still carries the old level count; it is set to 1 to match the single
        // slot.
        documentPut(single.data(), level_file::kLevelCountOffset, 1);
        document_->setData(std::move(single));
        document_->setLevel(0);
        savedURL_.reset();
        fileNameField_->setText(QString::fromUtf8(kNewFileName));
        dirty_ = true;
        updateStatus();
    });
}

// The canvas repaints even without a document, so a failed load shows it blank. Levels are shown
// counting from 1: level 0 of 3 reads "Labirinto 1 de 3". Unsaved edits take priority over the
// saved path, which takes priority over the template advice.
void MazzleLevelEditor::updateStatus() {
    canvas_->update();
    if (!document_) return;
    levelLabel_->setText(QString::asprintf("Labirinto %lu de %lu",
                                           static_cast<unsigned long>(document_->level() + 1),
                                           static_cast<unsigned long>(document_->count())));
    QString text;
    if (dirty_) {
        text = QString::fromUtf8(kUnsavedStatus);
    } else if (savedURL_) {
        text = *savedURL_;
    } else {
        text = QString::fromUtf8(kTemplateStatus);
    }
    showStatus(text, secondaryColour());
}

void MazzleLevelEditor::cancel() {
    // "Cancelar" closes without asking, unlike dismiss().
    run_guarded("level editor cancel", [&] { finish(); });
}

void MazzleLevelEditor::dismiss() {
    run_guarded("level editor dismiss", [&] {
        // One question at a time: the open alert already holds the sheet.
        if (alert_) return;
        if (!hasUnsavedChanges()) {
            finish();
            return;
        }
        // A stray Escape or close must not throw the user's strokes away: ask
        // as changing the source does.
        showAlert(QString::fromUtf8(kDiscardQuestion), QString(),
                  {QStringLiteral("Descartar"), QStringLiteral("Continuar editando")}, [this](int answer) {
                      if (answer == 0) finish();
                  });
    });
}

// Hides the sheet without deleting it; the destructor does that. Clearing both callbacks means a
// second finish() calls nothing, and a save can no longer reach the host.
void MazzleLevelEditor::finish() {
    if (alert_) alert_->close();
    if (panel_) panel_->hide();
    // Moved into a local first, so calling it never reads a member of an editor the host may
    // destroy inside the call.
    Closed closed = std::move(closed_);
    closed_ = nullptr;
    saved_ = nullptr;
    // Last: the host may drop the editor inside it.
    if (closed) closed();
}
