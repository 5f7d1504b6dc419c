// The level editor's actions: copy names, moving between levels, the undo
// history, duplicate and remove, a new file, choosing sources and closing.
#include <QTest>

#include "panels/level_copy_name.h"
#include "panels/macos_level_editor/level_file.h"
#include "tests/panels/level_editor_fixture.h"

namespace {

// The status shown once the level data has been edited.
const char* const kUnsaved = "Alterações ainda não salvas.";
// The status for a freshly loaded built-in source with nothing unsaved.
const char* const kTemplate = "Edite uma cópia ou crie um novo arquivo a partir deste modelo.";

// Returns one level's bytes: kSlotLength bytes starting at slot_offset(level) in the document's
// data. level must be below the document's count, or the range runs past the data.
std::vector<uint8_t> level_of(const MazzleLevelDocument& document, uint64_t level) {
    const auto* start = document.data().data() + level_file::slot_offset(level);
    return std::vector<uint8_t>(start, start + level_file::kSlotLength);
}

// A built-in source's copy name is its name plus " Edit", with the name cut so the whole fits in
// 31 Mac Roman bytes. A user copy keeps its own name unchanged.
TEST(LevelEditorSources, CopyNames) {
    struct Row {
        const char* name;
        bool userCopy;
        const char* copyName;
    };
    // In the first row, 30 letters plus " Edit" would be 35 bytes, so 26 letters stay: 26 + 5 =
    // 31. In the second row, 26 of the 30 accented letters stay for the same reason, even though
    // they take 52 bytes in UTF-8.
    const Row rows[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ Edit"},
        // One Mac Roman byte per accented letter, two UTF-8 bytes each.
        {"ÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕÇáéíóúàèìòùâê", false, "ÁÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕÇáéíóúàèì Edit"},
        {"Fácil", false, "Fácil Edit"},
        {"Nível com nome de cópia longa demais", true, "Nível com nome de cópia longa demais"},
        // Mac Roman cannot hold it: counts as 0 bytes and stays whole.
        {"迷路の名前がとても長いファイルです迷路の名前がとても長い", false,
         "迷路の名前がとても長いファイルです迷路の名前がとても長い Edit"},
    };
    for (const Row& row : rows) {
        LevelSource source = built_in(row.name);
        // Any url makes the source a user copy, and the status then shows that url instead of the
        // template message.
        if (row.userCopy) source.url = QStringLiteral("/data/Levels/x");
        EditorHarness harness({source});
        ASSERT_NE(harness.editor, nullptr);
        EXPECT_EQ(harness.editor->fileNameField()->text().toStdString(), row.copyName);
        // loadedName equals the field, so a freshly opened source has nothing unsaved.
        EXPECT_EQ(harness.editor->loadedName().toStdString(), row.copyName);
        EXPECT_FALSE(harness.editor->hasUnsavedChanges()) << row.name;
        EXPECT_EQ(harness.statusText(), row.userCopy ? "/data/Levels/x" : kTemplate);
        if (!row.userCopy) {
            // value_or(0) lets the row that Mac Roman cannot encode pass, because its length is
            // absent.
            EXPECT_LE(mac_roman_length(QString::fromUtf8(row.copyName)).value_or(0), 31u);
        }
    }
}

// initWithSources refuses each missing input on its own: no sources, an empty folder path, or a
// null atlas.
TEST(LevelEditorSources, NoneWithoutSourcesFolderOrAtlas) {
    const QList<LevelSource> one = {built_in("Fácil")};
    EXPECT_EQ(MazzleLevelEditor::initWithSources({}, "/tmp/Levels", synthetic_atlas()), nullptr);
    EXPECT_EQ(MazzleLevelEditor::initWithSources(one, QString(), synthetic_atlas()), nullptr);
    EXPECT_EQ(MazzleLevelEditor::initWithSources(one, "/tmp/Levels", QImage()), nullptr);
    EXPECT_NE(MazzleLevelEditor::initWithSources(one, "/tmp/Levels", synthetic_atlas()), nullptr);
}

// From level 0, Anterior wraps to the last level, 2, and Próximo from there wraps back to 0. The
// label counts from 1.
TEST(LevelEditorLevels, PreviousAndNextWrap) {
    EditorHarness harness({built_in("Três", 3)});
    EXPECT_EQ(harness.editor->levelLabel()->text().toStdString(), "Labirinto 1 de 3");
    harness.click("Anterior");
    EXPECT_EQ(harness.document()->level(), 2u);
    EXPECT_EQ(harness.editor->levelLabel()->text().toStdString(), "Labirinto 3 de 3");
    harness.click("Próximo");
    EXPECT_EQ(harness.document()->level(), 0u);
    EXPECT_EQ(harness.editor->levelLabel()->text().toStdString(), "Labirinto 1 de 3");
    // Moving between levels is no edit: the editor stays clean and no undo entry is pushed.
    EXPECT_FALSE(harness.editor->dirty());
    EXPECT_TRUE(harness.editor->history().empty());
}

// Cell (stroke % 20, stroke / 20) walks the first 20 columns row by row, so the 70 strokes land on
// 70 different cells. after[k] holds the data after k strokes.
TEST(LevelEditorUndo, SixtyFourStrokesComeBack) {
    EditorHarness harness;
    harness.editor->canvas()->setSelection(5);
    std::vector<std::vector<uint8_t>> after{harness.document()->data()};
    for (int stroke = 0; stroke < 70; ++stroke) {
        harness.stroke(stroke % 20, stroke / 20);
        after.push_back(harness.document()->data());
    }
    // The history keeps only the newest 64 entries, so the first 6 strokes can no longer be
    // undone.
    EXPECT_EQ(harness.editor->history().size(), 64u);
    EXPECT_TRUE(harness.editor->dirty());
    for (int i = 0; i < 64; ++i) harness.click("Desfazer");
    // 64 undos lead back to the state after stroke 6, not to the original.
    EXPECT_EQ(harness.document()->data(), after[6]);
    // Undo on an empty history changes nothing.
    for (int i = 0; i < 6; ++i) harness.click("Desfazer");
    EXPECT_EQ(harness.document()->data(), after[6]);
    EXPECT_TRUE(harness.editor->history().empty());
}

// Anterior selects the last level, 2. Removing it leaves 2 levels with level 1 current. Undo
// restores the slot's bytes and the count but keeps level 1 selected, so the label reads 2 of 3.
TEST(LevelEditorUndo, RemovingTheLastLevelComesBack) {
    EditorHarness harness({built_in("Três", 3)});
    harness.click("Anterior");
    const std::vector<uint8_t> removed = level_of(*harness.document(), 2);
    harness.click("Remover");
    EXPECT_EQ(harness.document()->count(), 2u);
    EXPECT_EQ(harness.document()->level(), 1u);
    harness.click("Desfazer");
    EXPECT_EQ(harness.document()->count(), 3u);
    EXPECT_EQ(harness.document()->level(), 1u);
    EXPECT_EQ(level_of(*harness.document(), 2), removed);
    EXPECT_EQ(harness.editor->levelLabel()->text().toStdString(), "Labirinto 2 de 3");
}

// With 99 levels, Duplicar leaves the data unchanged and the editor not dirty, yet it still pushes
// one history entry. Undoing that entry marks the editor dirty and shows the unsaved status,
// although the bytes equal the original.
TEST(LevelEditorUndo, RefusedDuplicateThenUndoMarksUnsaved) {
    EditorHarness harness({built_in("Cheio", 99)});
    const std::vector<uint8_t> before = harness.document()->data();
    harness.click("Duplicar labirinto");
    EXPECT_EQ(harness.document()->data(), before);
    EXPECT_FALSE(harness.editor->dirty());
    EXPECT_EQ(harness.editor->history().size(), 1u);
    harness.click("Desfazer");
    EXPECT_EQ(harness.document()->data(), before);
    EXPECT_TRUE(harness.editor->dirty());
    EXPECT_TRUE(harness.editor->hasUnsavedChanges());
    EXPECT_EQ(harness.statusText(), kUnsaved);
}

// From level 0 of 3, the duplicate becomes level 3, the last one, and is selected.
TEST(LevelEditorUndo, AcceptedDuplicateIsUnsaved) {
    EditorHarness harness({built_in("Três", 3)});
    harness.click("Duplicar labirinto");
    EXPECT_EQ(harness.document()->count(), 4u);
    EXPECT_EQ(harness.document()->level(), 3u);
    EXPECT_TRUE(harness.editor->dirty());
    EXPECT_EQ(harness.editor->levelLabel()->text().toStdString(), "Labirinto 4 de 4");
}

// Edits to the text fields count as unsaved changes without making the document dirty, and the
// status keeps the template message. Clearing the author brings back "no unsaved changes", so the
// fields are compared with their loaded values rather than setting a flag.
TEST(LevelEditorChanges, AuthorOrNameAloneIsUnsavedButNotDirty) {
    EditorHarness harness;
    harness.editor->authorField()->setText(QStringLiteral("Ana"));
    EXPECT_TRUE(harness.editor->hasUnsavedChanges());
    EXPECT_FALSE(harness.editor->dirty());
    EXPECT_EQ(harness.statusText(), kTemplate);
    harness.editor->authorField()->setText(QString());
    EXPECT_FALSE(harness.editor->hasUnsavedChanges());
    harness.editor->fileNameField()->setText(QStringLiteral("Outro"));
    EXPECT_TRUE(harness.editor->hasUnsavedChanges());
}

// The palette is 320 pixels wide, which is ten 32-pixel columns. A press at column 6, row 4
// therefore picks piece 4 × 10 + 6 = 46.
TEST(LevelEditorChanges, PaletteChoosesThePiece) {
    EditorHarness harness;
    press(harness.editor->palette(), QPointF(6 * 32 + 5, 4 * 32 + 5));
    EXPECT_EQ(harness.editor->canvas()->selection(), 46u);
    EXPECT_EQ(harness.editor->pieceLabel()->text().toStdString(), "Peça 46 — botão direito apaga");
    harness.stroke(3, 3);
    EXPECT_EQ(harness.document()->tileAtColumn(3, 3), 46);
    EXPECT_EQ(harness.statusText(), kUnsaved);
    // An edit's status uses the secondary colour, not the red used for refusals.
    EXPECT_EQ(harness.statusColour(), MazzleLevelEditor::secondaryColour());
}

TEST(LevelEditorSources, KeepEditingRestoresThePopUp) {
    EditorHarness harness({built_in("Um"), built_in("Dois", 5)});
    // Right-button strokes, each of which adds its own history entry; that gives the 2 entries
    // checked below.
    harness.stroke(1, 1, Qt::RightButton);
    harness.stroke(2, 1, Qt::RightButton);
    const std::vector<uint8_t> edited = harness.document()->data();
    // With edits pending, choosing another source asks before discarding them.
    harness.choose(1);
    ASSERT_NE(harness.editor->alert(), nullptr);
    EXPECT_EQ(harness.editor->alert()->text().toStdString(), "Descartar as alterações deste labirinto?");
    harness.answer("Continuar editando");
    // Keep editing puts the pop-up back on the loaded source and leaves the document, the history
    // and the dirty flag as they were.
    EXPECT_EQ(harness.editor->source()->currentIndex(), 0);
    EXPECT_EQ(harness.document()->data(), edited);
    EXPECT_EQ(harness.editor->history().size(), 2u);
    EXPECT_TRUE(harness.editor->dirty());

    harness.choose(1);
    // Discarding loads source 1: its 5 levels, an empty history, nothing unsaved, and a copy name
    // built from its own name.
    harness.answer("Descartar");
    EXPECT_EQ(harness.document()->count(), 5u);
    EXPECT_EQ(harness.editor->loadedSource(), 1u);
    EXPECT_TRUE(harness.editor->history().empty());
    EXPECT_FALSE(harness.editor->hasUnsavedChanges());
    EXPECT_EQ(harness.editor->fileNameField()->text().toStdString(), "Dois Edit");
}

// The alert belongs to the editor's sheet, so destroying the editor destroys the alert too. A
// QPointer becomes null when its object is deleted.
TEST(LevelEditorSources, TheOpenAlertGoesWithTheEditor) {
    EditorHarness harness({built_in("Um"), built_in("Dois", 5)});
    harness.stroke(1, 1);
    harness.choose(1);
    QPointer<QMessageBox> alert = harness.editor->alert();
    ASSERT_FALSE(alert.isNull());
    harness.editor.reset();
    EXPECT_TRUE(alert.isNull());  // it went with the sheet
}

TEST(LevelEditorNewFile, KeepsTheCurrentLevelAlone) {
    EditorHarness harness({built_in("Dez", 10)});
    // Four Próximo clicks select level 4, which is the fifth level.
    for (int i = 0; i < 4; ++i) harness.click("Próximo");
    const std::vector<uint8_t> fifth = level_of(*harness.document(), 4);
    const std::vector<uint8_t> header(harness.document()->data().begin(),
                                      harness.document()->data().begin() + level_file::kHeaderLength);
    // Novo arquivo keeps only the current level, as level 0 of a one-level file. The header from
    // byte 6 onward is unchanged; bytes 0 to 5 may change.
    harness.click("Novo arquivo");
    ASSERT_EQ(harness.document()->data().size(), level_file::slot_offset(1));
    EXPECT_EQ(harness.document()->count(), 1u);
    EXPECT_EQ(harness.document()->level(), 0u);
    EXPECT_EQ(level_of(*harness.document(), 0), fifth);
    EXPECT_TRUE(std::equal(header.begin() + 6, header.end(), harness.document()->data().begin() + 6));
    // The new file gets a fixed default name while loadedName still holds the previous copy name.
    // With no saved url, the file counts as unsaved, and the change is a single undo entry.
    EXPECT_EQ(harness.editor->fileNameField()->text().toStdString(), "Meus Níveis");
    EXPECT_EQ(harness.editor->loadedName().toStdString(), "Dez Edit");
    EXPECT_FALSE(harness.editor->savedURL().has_value());
    EXPECT_EQ(harness.statusText(), kUnsaved);
    EXPECT_EQ(harness.editor->levelLabel()->text().toStdString(), "Labirinto 1 de 1");
    EXPECT_EQ(harness.editor->history().size(), 1u);
}

// Cancelar closes at once even with edits, calling closed exactly once and hiding the sheet.
// Unlike Escape, it asks no question.
TEST(LevelEditorClosing, CancelWithEditsClosesOnce) {
    EditorHarness harness;
    harness.stroke(4, 4);
    ASSERT_TRUE(harness.editor->hasUnsavedChanges());
    ASSERT_TRUE(harness.editor->panel()->isVisible());
    harness.click("Cancelar");
    EXPECT_EQ(harness.calls, std::vector<std::string>{"closed"});
    EXPECT_FALSE(harness.editor->panel()->isVisible());
    // Both callbacks are dropped: a later close or save reaches nobody.
    harness.editor->finish();
    // This save and the finish above both come after the close, and calls must still hold a single
    // closed.
    harness.editor->fileNameField()->setText(QStringLiteral("Depois"));
    harness.editor->save();
    EXPECT_EQ(harness.calls, std::vector<std::string>{"closed"});
}

// Escape (in a text field too) and the window's close button close the
// sheet as "Cancelar" when nothing is unsaved, and otherwise ask first.
TEST(LevelEditorClosing, EscapeMeansCancel) {
    // Which edit comes before the trigger: none, a canvas stroke, or only a change to the author.
    enum class Change { None, Stroke, Author };
    enum class Trigger { Escape, EscapeInNameField, CloseButton };
    struct Row {
        const char* what;
        Change change;
        Trigger trigger;
        const char* answer;  // null: no question is asked
        bool closes;
    };
    // The author-only row shows that the question follows hasUnsavedChanges, not the dirty flag.
    const Row rows[] = {
        {"nothing unsaved, Escape", Change::None, Trigger::Escape, nullptr, true},
        {"nothing unsaved, close button", Change::None, Trigger::CloseButton, nullptr, true},
        {"a stroke, Escape, keep editing", Change::Stroke, Trigger::Escape, "Continuar editando", false},
        {"a stroke, Escape in the name, discard", Change::Stroke, Trigger::EscapeInNameField, "Descartar",
         true},
        {"a stroke, close button, keep editing", Change::Stroke, Trigger::CloseButton, "Continuar editando",
         false},
        {"a stroke, close button, discard", Change::Stroke, Trigger::CloseButton, "Descartar", true},
        {"the author only, Escape, keep editing", Change::Author, Trigger::Escape, "Continuar editando",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EditorHarness harness;
        if (row.change == Change::Stroke) harness.stroke(4, 4);
        if (row.change == Change::Author) harness.editor->authorField()->setText(QStringLiteral("Outro"));
        // Taken after the edit, so that a sheet kept open can be checked for an unchanged
        // document.
        const std::vector<uint8_t> edited = harness.document()->data();
        switch (row.trigger) {
            case Trigger::Escape:
                // keyClick sends a press and a release of Escape to the given widget.
                QTest::keyClick(harness.editor->panel(), Qt::Key_Escape);
                break;
            case Trigger::EscapeInNameField:
                QTest::keyClick(harness.editor->fileNameField(), Qt::Key_Escape);
                break;
            case Trigger::CloseButton:
                // close() sends the same close event that the window's close button sends.
                harness.editor->panel()->close();
                break;
        }
        if (row.answer != nullptr) {
            // Asked, and nothing closed or dropped before the answer.
            ASSERT_NE(harness.editor->alert(), nullptr);
            EXPECT_EQ(harness.editor->alert()->text().toStdString(),
                      "Descartar as alterações deste labirinto?");
            EXPECT_TRUE(harness.calls.empty());
            EXPECT_TRUE(harness.editor->panel()->isVisible());
            harness.answer(row.answer);
        } else {
            // With nothing unsaved, the sheet closes without an alert.
            EXPECT_EQ(harness.editor->alert(), nullptr);
        }
        EXPECT_EQ(harness.calls,
                  row.closes ? std::vector<std::string>{"closed"} : std::vector<std::string>{});
        EXPECT_EQ(harness.editor->panel()->isVisible(), !row.closes);
        // When editing continues, the document and the unsaved state survive the question.
        if (!row.closes) {
            EXPECT_EQ(harness.document()->data(), edited);
            EXPECT_TRUE(harness.editor->hasUnsavedChanges());
        }
    }
}

// The closed callback may release the editor and schedule deleteLater from inside itself.
// Presenting again with a null saved callback replaces the harness's callbacks. Sending the
// DeferredDelete events then deletes the editor within this test.
TEST(LevelEditorClosing, HostMayDropTheEditorInClosed) {
    EditorHarness harness;
    harness.editor->presentInWindow(nullptr, nullptr,
                                    [&harness] { harness.editor.release()->deleteLater(); });
    harness.click("Cancelar");
    // The closed callback ran, so the unique_ptr has been released.
    EXPECT_EQ(harness.editor, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 100 zero bytes are not a valid level file, yet the editor is still made, with no document and a
// red status.
TEST(LevelEditorSources, InvalidSourceHoldsNoDocument) {
    LevelSource broken{QStringLiteral("Quebrado"), QByteArray(100, 0), std::nullopt};
    EditorHarness harness({broken, built_in("Bom")});
    EXPECT_EQ(harness.document(), nullptr);
    EXPECT_EQ(harness.statusText(), "Arquivo de níveis inválido.");
    EXPECT_EQ(harness.statusColour(), MazzleLevelEditor::redColour());
    // Every button, and the canvas stroke after them, is ignored: no history, no callback, and the
    // status is unchanged.
    for (const char* action : {"Anterior", "Próximo", "Duplicar labirinto", "Remover", "Desfazer",
                               "Novo arquivo", "Salvar cópia", "Salvar e jogar"}) {
        harness.click(action);
    }
    harness.stroke(1, 1);
    EXPECT_EQ(harness.document(), nullptr);
    EXPECT_TRUE(harness.editor->history().empty());
    EXPECT_TRUE(harness.calls.empty());
    EXPECT_EQ(harness.statusText(), "Arquivo de níveis inválido.");
    EXPECT_FALSE(harness.editor->hasUnsavedChanges());

    // With nothing unsaved, choosing the valid source loads it without an alert.
    harness.choose(1);
    EXPECT_EQ(harness.editor->alert(), nullptr);
    ASSERT_NE(harness.document(), nullptr);
    EXPECT_EQ(harness.statusText(), kTemplate);
}

}  // namespace
