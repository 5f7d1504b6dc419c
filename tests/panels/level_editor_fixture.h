// A level editor over synthetic sources in a fresh data folder, presented
// without a parent window, recording its `saved` and `closed` calls in order.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "panels/level_editor.h"
#include "panels/tile_grid.h"
#include "tests/kit/temp_folder.h"
#include "tests/panels/level_document_fixture.h"
#include "tests/panels/tile_grid_fixture.h"

// Copies the vector's bytes into a QByteArray so that make_level_file output can become a
// LevelSource's data.
inline QByteArray level_bytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
// The inverse of level_bytes, so that the data handed to the host can be compared with what
// read_file returns.
inline std::vector<uint8_t> to_vector(const QByteArray& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// With no url the source counts as built in: its copy name gains " Edit", and a save under its
// name in any letter case is refused. The same count is passed as both make_level_file arguments.
inline LevelSource built_in(const char* name, uint16_t levels = 3) {
    return LevelSource{QString::fromUtf8(name), level_bytes(make_level_file(levels, levels)), std::nullopt};
}

// One record for each call of the saved callback, holding the arguments the callback was given.
struct SavedCall {
    QByteArray data;
    QString name;
    uint64_t level = 0;
    bool play = false;
};

struct EditorHarness {
    TempFolder data;
    // Initialised from data, which works only because data is declared, and so constructed, first.
    QString levels = QString::fromStdString(data.at("Levels"));
    std::unique_ptr<MazzleLevelEditor> editor;
    std::vector<SavedCall> saves;
    std::vector<std::string> calls;  // "saved" and "closed", in order
    // What the saved callback returns. When it is false, the callback also fills the editor's
    // error with refusal.
    bool acceptSaves = true;
    std::string refusal = "O jogo já tem arquivos de níveis demais.";

    explicit EditorHarness(const QList<LevelSource>& sources = {built_in("Fácil")}) { open(sources); }

    // Replaces any earlier editor. initWithSources returns null for empty sources, an empty folder
    // path or a null atlas; editor then stays null and nothing is presented. Both callbacks
    // capture this, so the harness must outlive the editor it presents.
    void open(const QList<LevelSource>& sources) {
        editor = MazzleLevelEditor::initWithSources(sources, levels, synthetic_atlas());
        if (!editor) return;
        editor->presentInWindow(
            nullptr,
            [this](const QByteArray& bytes, const QString& name, uint64_t level, bool play,
                   EditorError* error) {
                // Logged before the answer is known, so a refused save is recorded too.
                calls.push_back("saved");
                saves.push_back({bytes, name, level, play});
                if (!acceptSaves) *error = editorError(refusal);
                return acceptSaves;
            },
            [this] { calls.push_back("closed"); });
    }

    // Null while the loaded source is not a valid level file.
    MazzleLevelDocument* document() const { return editor->document(); }
    QString status() const { return editor->status()->text(); }
    // The colour the status is drawn in, read from the label's WindowText palette role.
    QColor statusColour() const { return editor->status()->palette().color(QPalette::WindowText); }
    std::string statusText() const { return status().toStdString(); }

    // The editor's push button titled `title`.
    QPushButton* button(const char* title) const {
        // Searches every descendant of the panel for an exact text match and returns the first
        // one. With no match the test fails and null comes back, so click then does nothing.
        for (QPushButton* button : editor->panel()->findChildren<QPushButton*>()) {
            if (button->text() == QString::fromUtf8(title)) return button;
        }
        ADD_FAILURE() << "no button " << title;
        return nullptr;
    }
    void click(const char* title) const {
        if (QPushButton* target = button(title)) target->click();
    }
    // One stroke on the canvas at cell (column, row).
    void stroke(int column, int row, Qt::MouseButton button = Qt::LeftButton) const {
        // Cells are 32 pixels square, so this is the centre of the cell: column 3, row 2 gives
        // (112, 80).
        const QPointF point(32 * column + 16, 32 * row + 16);
        // A press and a release at one point make a stroke that covers a single cell.
        press(editor->canvas(), point, button);
        release(editor->canvas(), point, button);
    }
    // Chooses pop-up item `index` as the user would.
    void choose(int index) const {
        editor->source()->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
        // emitted here to reach the editor's handler.
        emit editor->source()->activated(index);
    }
    // Answers the open alert with its button titled `title`.
    void answer(const char* title) const {
        QMessageBox* alert = editor->alert();
        // A fatal assertion in a void function returns only from answer, not from the calling
        // test.
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* candidate : alert->buttons()) {
            if (candidate->text() == QString::fromUtf8(title)) {
                candidate->click();
                return;
            }
        }
        ADD_FAILURE() << "no alert button " << title;
    }
    void saveAs(const char* name) const {
        // save reads the copy's name from this field, so the text must be set first.
        editor->fileNameField()->setText(QString::fromUtf8(name));
        editor->save();
    }
};
