// The level-copy glue on the kit game: publishing under a name and its three
// refusals, the copies published at start-up, and the editor's sources and
// callbacks.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <algorithm>

#include "session/level_catalog.h"
#include "tests/app/native/native_glue_fixture.h"

namespace {

namespace sg = synthetic_game;

// The kit's built-in level file `file` as bytes; by default the second one.
QByteArray level_bytes(uint32_t file = 1) {
    const std::vector<uint8_t> bytes = sg::builtin_level_file(file);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The session's catalog names in order; each name comes as a length byte then up to 31 characters
// in a 32-byte buffer.
std::vector<std::string> catalog(ProbeHost& probe) {
    std::vector<std::string> names;
    const uint32_t count = exploration_session_level_count(probe._exploration, &probe._state);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t name[32] = {};
        EXPECT_EQ(exploration_session_level_name(probe._exploration, &probe._state, i, name), 0);
        names.emplace_back(reinterpret_cast<char*>(name + 1), name[0]);
    }
    return names;
}

// `code` is the error code expected, and `texts[code - 1]` its message for codes 1 and 2.
struct PublishRow {
    const char* name;
    const char* text;  // UTF-8
    int code;          // 0 published
};

// The 31-byte limit holds after conversion to Mac Roman: 62 UTF-8 bytes of "é" become 31 bytes and
// pass, while 32 ASCII bytes fail with code 1.
TEST_F(NativeGlueTest, PublishingRefusesNamesTheGameCannotHold) {
    auto probe = start();
    const PublishRow rows[] = {
        {"31 bytes", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", 0},
        {"31 Mac Roman bytes from 62 UTF-8 bytes", "ééééééééééééééééééééééééééééééé", 0},
        {"32 bytes", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", 1},
        {"empty", "", 1},
        {"a character Mac Roman lacks", "Level \xE6\x97\xA5", 1},
        {"a game file's name", sg::kLevelFiles[0].name, 2},
        {"a colon", "a:b", 2},
    };
    const QString texts[] = {
        QStringLiteral("Nome de arquivo incompatível."),
        QStringLiteral("Não foi possível carregar a cópia. Use um nome diferente dos arquivos "
                       "originais.")};
    for (const PublishRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Sentinels that show a successful publish leaves `error` untouched.
        uint32_t index = 99;
        EditorError error{"untouched", 0, ""};
        const bool published =
            probe->publishNativeLevel(level_bytes(), QString::fromUtf8(row.text), &index, &error);
        EXPECT_EQ(published, row.code == 0);
        if (row.code == 0) {
            EXPECT_EQ(error.domain, "untouched");
            // Both accepted names are stored at their full 31 bytes.
            EXPECT_EQ(catalog(*probe).at(index).size(), 31u);
            continue;
        }
        EXPECT_EQ(error.domain, "Mazzle");
        EXPECT_EQ(error.code, row.code);
        EXPECT_EQ(QString::fromStdString(error.message), texts[row.code - 1]);
    }
}

TEST_F(NativeGlueTest, TheThirtySecondFileIsRefusedButAUserCopyCanStillBeReplaced) {
    auto probe = start();
    // Fills the catalog to 31; the copies start after the two built-ins, so "copy i" lands at
    // index i.
    uint32_t index = 0;
    for (uint32_t i = static_cast<uint32_t>(catalog(*probe).size()); i < 31; ++i)
        ASSERT_TRUE(
            probe->publishNativeLevel(level_bytes(), QStringLiteral("copy %1").arg(i), &index, nullptr));
    EditorError error;
    // The 32nd file is refused with code 3.
    EXPECT_FALSE(probe->publishNativeLevel(level_bytes(), QStringLiteral("one more"), &index, &error));
    EXPECT_EQ(error.code, 3);
    EXPECT_EQ(error.message,
              "O catálogo atingiu o limite de 31 arquivos. Use mais labirintos num arquivo existente.");
    // A refusal with no error location is still a plain false.
    EXPECT_FALSE(
        probe->publishNativeLevel(level_bytes(), QStringLiteral("no error location"), &index, nullptr));
    // A name already published replaces that copy even when the catalog is full: "copy 5" stays at
    // index 5 and the count stays 31.
    ASSERT_TRUE(probe->publishNativeLevel(level_bytes(0), QStringLiteral("copy 5"), &index, nullptr));
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(catalog(*probe).size(), 31u);
}

TEST_F(NativeGlueTest, StartUpPublishesValidCopiesInNaturalOrderAndSkipsTheRest) {
    folder_.make_folder("data");
    folder_.make_folder("data/Levels");
    // Only "b", "a10" and "a2" should be published: the hidden file, the link, the short file, the
    // fifo, the folder and the huge file are each skipped.
    const std::vector<uint8_t> valid = sg::builtin_level_file(1);
    for (const char* name : {"b", "a10", "a2", ".hidden"})
        folder_.write_file(std::string("data/Levels/") + name, valid);
    folder_.make_symlink(folder_.at("data/Levels/a2"), "data/Levels/link");
    folder_.write_file("data/Levels/short", std::vector<uint8_t>(347, 0));
    folder_.make_fifo("data/Levels/fifo");
    folder_.make_folder("data/Levels/folder");
    // Ten megabytes that are never read: the size is checked first.
    folder_.write_file("data/Levels/huge", valid);
    // Grown to ten megabytes, so reading it would be costly.
    ASSERT_EQ(truncate(folder_.at("data/Levels/huge").c_str(), 10 * 1024 * 1024), 0);

    auto probe = start();
    const std::vector<std::string> names = catalog(*probe);
    ASSERT_EQ(names.size(), sg::kLevelFileCount + 3);
    // Natural order compares digits by value: "a2" before "a10".
    EXPECT_EQ(std::vector<std::string>(names.begin() + sg::kLevelFileCount, names.end()),
              (std::vector<std::string>{"a2", "a10", "b"}));
    // Only copies from "Levels" are marked as the user's.
    EXPECT_EQ(exploration_session_level_is_user(probe->_exploration, sg::kLevelFileCount), 1u);
    EXPECT_EQ(exploration_session_level_is_user(probe->_exploration, 0), 0u);
}

TEST_F(NativeGlueTest, TheEditorsSourcesAreTheCatalogWithPathsForUserCopiesOnly) {
    folder_.make_folder("data");
    folder_.make_folder("data/Levels");
    const std::vector<uint8_t> valid = sg::builtin_level_file(1);
    folder_.write_file("data/Levels/kept", valid);
    folder_.write_file("data/Levels/removed", valid);
    // The name is stored on disk with "e" and a combining accent.
    folder_.write_file("data/Levels/Cafe\xCC\x81", valid);  // stored decomposed
    auto probe = start();
    // Removed after start-up, so the catalog still lists it but its file is gone.
    folder_.remove("data/Levels/removed");

    probe->openNativeEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(probe->_nativePanelPaused);
    EXPECT_EQ(probe->_levelEditor, editor);
    EXPECT_EQ(editor->directory.toStdString(), folder_.at("data/Levels"));
    EXPECT_TRUE(editor->atlas);
    std::vector<std::string> names;
    for (const LevelSource& source : editor->sources) names.push_back(source.name.toStdString());
    // The catalog shows the decomposed file name in composed form, "Café".
    EXPECT_EQ(names, (std::vector<std::string>{sg::kLevelFiles[0].name, sg::kLevelFiles[1].name, "Café",
                                               "kept", "removed"}));
    ASSERT_EQ(editor->sources.size(), 5);
    EXPECT_EQ(editor->sources[0].data, level_bytes(0));
    EXPECT_FALSE(editor->sources[0].url) << "a built-in file";
    EXPECT_FALSE(editor->sources[1].url);
    ASSERT_TRUE(editor->sources[2].url);
    // The path keeps the spelling that is on disk.
    EXPECT_EQ(editor->sources[2].url->toStdString(), folder_.at("data/Levels/Cafe\xCC\x81"));
    ASSERT_TRUE(editor->sources[3].url);
    EXPECT_EQ(editor->sources[3].url->toStdString(), folder_.at("data/Levels/kept"));
    EXPECT_FALSE(editor->sources[4].url) << "its file is gone";
}

// With both spellings of a copy in "Levels" (decomposed, as copied from a
// Mac, and composed), the editor's path for the copy is the file whose bytes
// the game published, so that a save goes to the file the game reads.
TEST_F(NativeGlueTest, TheEditorsPathForACopyIsTheSpellingTheGamePublished) {
    // Each row puts both spellings of "Café" in a fresh data folder and names the one expected as
    // the copy's path.
    struct Row {
        const char* what;
        std::vector<uint8_t> decomposed;
        std::vector<uint8_t> composed;
        const char* expected;
    };
    const std::vector<uint8_t> first = sg::builtin_level_file(0);
    const std::vector<uint8_t> second = sg::builtin_level_file(1);
    const Row rows[] = {
        {"both valid: the later in natural order", first, second, "Caf\xC3\xA9"},
        {"the later one invalid: the one published", first, std::vector<uint8_t>(347, 0), "Cafe\xCC\x81"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // One data folder per row, numbered by the row's index.
        const std::string data = std::string("data-") + std::to_string(&row - rows);
        folder_.make_folder(data);
        folder_.make_folder(data + "/Levels");
        folder_.write_file(data + "/Levels/Cafe\xCC\x81", row.decomposed);
        folder_.write_file(data + "/Levels/Caf\xC3\xA9", row.composed);
        auto made = std::make_unique<KitServices>(bundle());
        auto probe = std::make_unique<ProbeHost>(0, QString::fromStdString(folder_.at(data)), std::nullopt,
                                                 std::move(made), std::make_unique<RecordingPrompter>());
        // Prepared without `start()`, so runs are not wrapped and the editor factory below takes
        // any atlas.
        ASSERT_EQ(prepared(*probe), "");
        probe->_panels.editor = [this](const QList<LevelSource>& sources, const QString& directory,
                                       const QImage&) -> ProbeEditorSheet* {
            auto* sheet = new FakeEditorSheet;
            sheet->sources = sources;
            sheet->directory = directory;
            editor = sheet;
            return sheet;
        };
        probe->_window = std::make_unique<ProbeWindow>([] {});
        probe->openNativeEditor();
        ASSERT_NE(editor, nullptr);
        const auto copy = std::find_if(editor->sources.begin(), editor->sources.end(),
                                       [](const LevelSource& source) { return source.name == "Café"; });
        ASSERT_NE(copy, editor->sources.end());
        ASSERT_TRUE(copy->url);
        EXPECT_EQ(copy->url->toStdString(), folder_.at(data + "/Levels/" + row.expected));
        // The source's bytes must be the file at that path, so both point at what the game
        // published.
        const std::vector<uint8_t> published = folder_.read_file(data + "/Levels/" + row.expected);
        EXPECT_EQ(copy->data, QByteArray(reinterpret_cast<const char*>(published.data()),
                                         static_cast<qsizetype>(published.size())));
        // Reset so the next row's check cannot see this row's editor.
        editor = nullptr;
    }
}

// A factory that gives no editor makes opening fail with the catalog's size: the two built-in
// files here.
TEST_F(NativeGlueTest, AnEditorThatCannotBeMadeFailsNamingTheCatalogsSize) {
    auto probe = start();
    probe->_panels.editor = [](const QList<LevelSource>&, const QString&,
                               const QImage&) -> ProbeEditorSheet* { return nullptr; };
    try {
        probe->openNativeEditor();
        ADD_FAILURE() << "opened";
    } catch (const MazzleProbe& failure) {
        EXPECT_EQ(failure.reason(),
                  QStringLiteral("Não foi possível abrir o catálogo do editor (2 arquivos)"));
    }
    // Before preparation the catalog cannot be read: no source, so no editor.
    ProbeHost early(0, QString::fromStdString(folder_.at("early")), std::nullopt,
                    std::make_unique<KitServices>(bundle()), std::make_unique<RecordingPrompter>());
    // The unprepared host gets the same factory; with no catalog it reports 0 files.
    early._panels = probe->_panels;
    try {
        early.openNativeEditor();
        ADD_FAILURE() << "opened";
    } catch (const MazzleProbe& failure) {
        EXPECT_EQ(failure.reason(),
                  QStringLiteral("Não foi possível abrir o catálogo do editor (0 arquivos)"));
    }
    // A failed open leaves the game unpaused.
    EXPECT_FALSE(probe->_nativePanelPaused);
}

TEST_F(NativeGlueTest, SaveAndPlayPointsTheGameAtTheCopyAndTheNextWaitGetsOnlyTheClick) {
    auto probe = start();
    uint32_t index = 0;
    // Copies "c2" to "c6" at indices 2 to 6, so the next copy, "c7", gets index 7.
    for (int i = 2; i < 7; ++i)
        ASSERT_TRUE(probe->publishNativeLevel(level_bytes(), QStringLiteral("c%1").arg(i), &index, nullptr));
    tick(*probe, 3);
    probe->openNativeEditor();
    ASSERT_NE(editor, nullptr);
    const QPointer<FakeEditorSheet> sheet(editor);
    saveRuns = 0;
    // Set so the save is seen to run anyway and clear the flag afterwards.
    probe->_saved = true;
    EditorError error;
    // Saved as "c7" with level 2 and play set: the game is pointed at file 7, level 2.
    ASSERT_TRUE(editor->saved(level_bytes(), QStringLiteral("c7"), 2, true, &error)) << error.message;
    const uint32_t record = probe->nativePreferencesAddress();
    EXPECT_EQ(load16(*probe, record + 20), 1u);
    EXPECT_EQ(load16(*probe, game_globals::playFileIndex.address), 7u);
    EXPECT_EQ(load16(*probe, game_globals::playLevelIndex.address), 2u);
    EXPECT_TRUE(probe->_playAfterEditor);
    EXPECT_EQ(saveRuns, 1u);
    EXPECT_FALSE(probe->_saved);

    // A key queued before the editor closes must not reach the game.
    pressKey(*probe, 'x');
    editor->closed();
    EXPECT_FALSE(probe->_nativePanelPaused);
    EXPECT_EQ(probe->_levelEditor, nullptr);
    // The sheet is released by a deferred delete, not inside its own callback.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull()) << "released after its own callback";

    queued.clear();
    // The first tick after the close consumes the play request.
    tick(*probe);
    EXPECT_FALSE(probe->_playAfterEditor);
    tick(*probe, 4);  // one record for each wait
    ASSERT_FALSE(queued.empty());
    // Type 3 is the key-down that `pressKey` queued.
    for (const auto& handed : queued) EXPECT_NE(handed[1], 3) << "the key queued before is gone";
    const auto press = std::find_if(queued.begin(), queued.end(), [](const auto& r) { return r[1] == 1; });
    ASSERT_NE(press, queued.end());
    // The click of type 1 carries two big-endian 16-bit fields at bytes 10 and 12: 215 and 320.
    EXPECT_EQ(((*press)[10] << 8) | (*press)[11], 215);
    EXPECT_EQ(((*press)[12] << 8) | (*press)[13], 320);
}

TEST_F(NativeGlueTest, SaveCopyPublishesAndSavesButLeavesPlayAlone) {
    auto probe = start();
    probe->openNativeEditor();
    ASSERT_NE(editor, nullptr);
    const uint32_t record = probe->nativePreferencesAddress();
    const uint32_t mode = load16(*probe, record + 20);
    const uint32_t file = load16(*probe, game_globals::playFileIndex.address);
    saveRuns = 0;
    // Without play, the copy is published and saved once, while the mode, the file index and the
    // play flag stay as they were.
    ASSERT_TRUE(editor->saved(level_bytes(), QStringLiteral("copy"), 0, false, nullptr));
    EXPECT_EQ(catalog(*probe).back(), "copy");
    EXPECT_EQ(load16(*probe, record + 20), mode);
    EXPECT_EQ(load16(*probe, game_globals::playFileIndex.address), file);
    EXPECT_FALSE(probe->_playAfterEditor);
    EXPECT_EQ(saveRuns, 1u);

    EditorError error;
    EXPECT_FALSE(editor->saved(level_bytes(), QStringLiteral("a:b"), 0, false, &error));
    EXPECT_EQ(error.code, 2);
    // A refused name is rejected before any save runs.
    EXPECT_EQ(saveRuns, 1u) << "a refused copy saves nothing";
}

TEST_F(NativeGlueTest, ASaveWhoseRecordCannotBeFoundFailsAndAnswersWithTheReason) {
    auto probe = start();
    probe->openNativeEditor();
    ASSERT_NE(editor, nullptr);
    // Adding 2 makes the handle unaligned, so the record cannot be found.
    store32(*probe, game_globals::preferencesHandle.address,
            load32(*probe, game_globals::preferencesHandle.address) + 2);
    EditorError error;
    EXPECT_FALSE(editor->saved(level_bytes(), QStringLiteral("copy"), 0, true, &error));
    EXPECT_EQ(error.domain, "Mazzle");
    EXPECT_EQ(error.code, 2);
    EXPECT_EQ(error.message, "Preferências indisponíveis");
    // The failure also fails the host and shows the same reason in its alert.
    EXPECT_TRUE(probe->_failed);
    EXPECT_EQ(failure(), "Preferências indisponíveis");
    EXPECT_FALSE(probe->_playAfterEditor);
}

}  // namespace

namespace {

// The application's own sheets: the game's commands open them through the
// tick, and closing them lets the game go on.
TEST_F(NativeGlueTest, TheRealSheetsOpenFromTheGamesCommandsAndCloseBackIntoTheGame) {
    auto probe = start();
    // Shown, since the real sheets open as window-modal dialogs of this window.
    probe->_window->show();
    const ProbeNativePanels real = probe_native_panels();
    probe->_panels.preferences = real.preferences;
    probe->_panels.editor = real.editor;
    tick(*probe, 5);
    // 'e' opens the level editor, 'p' the preferences.
    for (const char command : {'e', 'p'}) {
        SCOPED_TRACE(command);
        pressKey(*probe, command);
        // The game may need some ticks to read the key and open its sheet.
        for (int i = 0; i < 20 && !probe->_nativePanelPaused; ++i) tick(*probe);
        ASSERT_TRUE(probe->_nativePanelPaused) << failure();
        EXPECT_EQ(probe->_levelEditor != nullptr, command == 'e');
        EXPECT_EQ(!probe->_preferencesPanel.isNull(), command == 'p');
        QDialog* sheet = nullptr;
        // The last visible dialog under the window is the sheet just opened.
        for (QDialog* dialog : probe->_window->findChildren<QDialog*>())
            if (dialog->isVisible()) sheet = dialog;
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // Cancelling closes the sheet; processing events and deferred deletes then runs its close
        // callbacks and frees it.
        sheet->reject();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(probe->_nativePanelPaused);
        EXPECT_EQ(probe->_levelEditor, nullptr);
        EXPECT_TRUE(probe->_preferencesPanel.isNull());
        // After the close the game must keep running without failing.
        tick(*probe, 3);
        EXPECT_FALSE(probe->_failed) << failure();
    }
}

}  // namespace
