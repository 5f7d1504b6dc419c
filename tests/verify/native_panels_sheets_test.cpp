// The native-panels check driving the real preferences sheet and level
// editor offscreen. The test plays the host's glue: a click on a title item
// opens its sheet, an applied record is written back into the game's
// record, every saved copy is published into the catalog (a built-in file
// is never replaced), and closing a sheet resumes the game.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>

#include "panels/level_editor.h"
#include "panels/macos_level_editor/level_document.h"
#include "panels/preferences_panel.h"
#include "tests/kit/temp_folder.h"
#include "tests/panels/level_document_fixture.h"
#include "tests/panels/tile_grid_fixture.h"
#include "tests/verify/native_panels_fixture.h"

namespace {

namespace ns = native_stage;

struct SavedCopy {
    QString name;
    uint64_t levels = 0;
    bool play = false;
};

struct SheetsFixture : NativePanelsFixture {
    SheetsFixture() {
        window.resize(640, 480);
        host.levelsFolder = QString::fromStdString(data.at("Levels"));
    }

    // The clicks the script sent since the last call, as the view's title-menu hook takes them.
    void takeClicks() {
        for (; taken < host.inputs.size(); ++taken) {
            if (host.inputs[taken].point == QPointF(320, 295)) openPreferences();
            if (host.inputs[taken].point == QPointF(320, 330)) openEditor();
        }
    }

    void openPreferences() {
        preferencesSheet = MazzlePreferencesPanel::initWithData(record(), {QStringLiteral("Song")});
        ASSERT_NE(preferencesSheet, nullptr);
        host.preferences = preferencesSheet.get();
        preferencesSheet->presentInWindow(&window, [this](std::optional<QByteArray> edited) {
            if (edited) {
                if (scoresChangedOnApply) (*edited)[1100] = static_cast<char>((*edited)[1100] ^ 1);
                if (!keepsOldRecordOnApply) writeRecord(*edited);
            }
            host.preferences = nullptr;
        });
    }

    void openEditor() {
        QList<LevelSource> sources;
        for (const auto& [name, bytes] : host.levels) sources.append({QString::fromUtf8(name), bytes, {}});
        editorSheet = MazzleLevelEditor::initWithSources(sources, host.levelsFolder, synthetic_atlas());
        ASSERT_NE(editorSheet, nullptr);
        host.editor = editorSheet.get();
        editorSheet->presentInWindow(
            &window,
            [this](const QByteArray& bytes, const QString& name, uint64_t, bool play, EditorError*) {
                const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                    size_t(bytes.size()));
                const auto document = MazzleLevelDocument::initWithData(view, nullptr);
                saves.push_back({name, document ? document->count() : 0, play});
                return publish(name.toUtf8(), bytes);
            },
            [this] { host.editor = nullptr; });
    }

    // A copy replaces an earlier copy of its name; the built-in files stay.
    bool publish(const QByteArray& name, const QByteArray& bytes) {
        for (size_t i = 0; i < host.levels.size(); ++i) {
            if (host.levels[i].first != name) continue;
            if (i < kBuiltIn) return false;
            host.levels[i].second = bytes;
            return true;
        }
        host.levels.emplace_back(name, bytes);
        return true;
    }

    // The script every 10 ms, the game playing and the glue taking clicks between calls.
    std::string script(uint64_t fromUS, uint64_t toUS, uint32_t untilStage) {
        return failure_of([&] {
            for (uint64_t t = fromUS; t <= toUS && host.terminations == 0 && host.stage != untilStage;
                 t += 10000) {
                play(t);
                takeClicks();
                verify_native_panels(host, t);
            }
        });
    }

    static constexpr size_t kBuiltIn = 2;
    TempFolder data;
    QWidget window;
    std::unique_ptr<MazzlePreferencesPanel> preferencesSheet;
    std::unique_ptr<MazzleLevelEditor> editorSheet;
    std::vector<SavedCopy> saves;
    size_t taken = 0;
    bool scoresChangedOnApply = false;
    bool keepsOldRecordOnApply = false;
};

uint8_t byte_of(const QByteArray& bytes, int offset) {
    return static_cast<uint8_t>(bytes[offset]);
}

TEST(NativePanelsSheets, CancelKeepsTheRecordAndSaveWritesTheControls) {
    SheetsFixture f;
    const QByteArray before = f.record();
    ASSERT_EQ(f.script(10000, 5000000, ns::kReopen), "");
    // Cancelled after the volume moved: not one byte changed.
    EXPECT_EQ(f.record(), before);
    EXPECT_EQ(f.host.preferences, nullptr);

    ASSERT_EQ(f.script(f.host.nativeTestUS + 10000, 5000000, ns::kEdit), "");
    const QByteArray after = f.record();
    EXPECT_EQ(byte_of(after, 0), 0);
    EXPECT_EQ(byte_of(after, 1), 68);   // leftKey: "D"
    EXPECT_EQ(byte_of(after, 11), 32);  // gameVolume
    EXPECT_EQ(byte_of(after, 17), 35);  // gameSpeed
    EXPECT_EQ(byte_of(after, 19), 0);   // musicMode: none
    EXPECT_EQ(after.mid(1058), before.mid(1058));
    // The other keys stay.
    EXPECT_EQ(after.mid(2, 8), before.mid(2, 8));
    const QImage sheet = QImage::fromData(f.host.reports.at("preferences-native.png"), "PNG");
    EXPECT_EQ(sheet.size(), QSize(MazzlePreferencesPanel::kWidth, MazzlePreferencesPanel::kHeight));
    // The editor's item was clicked last.
    EXPECT_EQ(f.host.inputs.back().point, QPointF(320, 330));
}

struct AppliedRow {
    const char* label;
    bool scoresChanged, recordKept;
    const char* failure;
};

TEST(NativePanelsSheets, AnApplyThatMissesOrTouchesTheScoresFails) {
    const AppliedRow rows[] = {
        {"record not written", false, true, "Os controles não atualizaram o recurso Pref"},
        {"scores changed", true, false, "Preferências alteraram os recordes"},
    };
    for (const AppliedRow& row : rows) {
        SheetsFixture f;
        f.scoresChangedOnApply = row.scoresChanged;
        f.keepsOldRecordOnApply = row.recordKept;
        EXPECT_EQ(f.script(10000, 5000000, ns::kEdit), row.failure) << row.label;
    }
}

// The first pill of the kit's first built-in level, and its file's level count.
uint32_t first_pill(const QByteArray& file) {
    for (uint32_t cell = 0; cell < 300; ++cell)
        if (static_cast<uint8_t>(file[48 + cell]) == 47) return cell;
    ADD_FAILURE() << "the kit level has no pill";
    return 0;
}

TEST(NativePanelsSheets, TheEditorPaintsSavesSwitchesDuplicatesAndPlays) {
    SheetsFixture f;
    const QByteArray original = f.host.levels[0].second;
    const uint32_t pill = first_pill(original);
    f.host.stage = ns::kEdit;
    f.openEditor();
    const uint64_t levels = f.editorSheet->document()->count();

    EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 2000000); }), "");
    EXPECT_EQ(f.host.stage, ns::kPlaying);
    EXPECT_EQ(f.host.nativeTestTile, pill);
    EXPECT_EQ(f.host.nativeOriginalLevel, original);
    // Saved as a copy, then saved again with the duplicate and played.
    ASSERT_EQ(f.saves.size(), 2u);
    EXPECT_EQ(f.saves[0].name, QStringLiteral("NATIVE-TEST"));
    EXPECT_EQ(f.saves[0].levels, levels);
    EXPECT_FALSE(f.saves[0].play);
    EXPECT_EQ(f.saves[1].name, QStringLiteral("NATIVE-TEST"));
    EXPECT_EQ(f.saves[1].levels, levels + 1);
    EXPECT_TRUE(f.saves[1].play);
    EXPECT_EQ(f.host.editor, nullptr) << "save and play closes the editor";

    // The copy on disk holds the painted cell; the built-in file is as it was.
    QFile copy(f.host.levelsFolder + QStringLiteral("/NATIVE-TEST"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray written = copy.readAll();
    EXPECT_EQ(byte_of(written, 48 + int(pill)), 0);
    EXPECT_EQ(f.host.levels[0].second, original);
    ASSERT_EQ(f.host.levels.size(), 3u);
    EXPECT_EQ(f.host.levels[2].first, "NATIVE-TEST");
    EXPECT_EQ(f.host.levels[2].second, written);
    EXPECT_FALSE(QImage::fromData(f.host.reports.at("editor-native.png"), "PNG").isNull());
}

struct EditRow {
    const char* label;
    bool beforeOpening;  // a fault of the sources the editor opens with
    std::function<void(SheetsFixture&)> fault;
    const char* failure;
};

TEST(NativePanelsSheets, EditorFaultsFailStageFive) {
    const EditRow rows[] = {
        {"food but no pill", true,
         [](SheetsFixture& f) { f.host.levels[0].second = to_bytes(make_level_file(3, 3)); },
         "O modelo de teste não contém pílulas"},
        {"a built-in file replaced", false, [](SheetsFixture& f) { f.host.publishStatus = 0; },
         "O editor permitiu substituir um arquivo original"},
        {"file 0's name unreadable", false,
         [](SheetsFixture& f) { f.host.levels[0].first = QByteArray(40, 'x'); },
         "O editor permitiu substituir um arquivo original"},
        {"the editor's capture not written", false, [](SheetsFixture& f) { f.host.refuseWrites = true; },
         "Relatório de verificação não gravado: editor-native.png"},
        {"the copy not on disk", false,
         [](SheetsFixture& f) { f.host.levelsFolder += QStringLiteral("-elsewhere"); },
         "A cópia não foi salva"},
        // An earlier run's copy: the editor refuses to save over it.
        {"an earlier run's copy", true,
         [](SheetsFixture& f) {
             f.data.make_folder("Levels");
             f.data.write_file("Levels/NATIVE-TEST", {1, 2, 3});
         },
         "A cópia não foi salva"},
        {"an earlier run's copy of the same edit", true,
         [](SheetsFixture& f) {
             SheetsFixture earlier;
             earlier.host.stage = ns::kEdit;
             earlier.openEditor();
             verify_native_panels(earlier.host, 2000000);
             f.data.make_folder("Levels");
             f.data.write_file("Levels/NATIVE-TEST", earlier.data.read_file("Levels/NATIVE-TEST"));
         },
         "A cópia não foi salva"},
    };
    for (const EditRow& row : rows) {
        SheetsFixture f;
        if (row.beforeOpening) row.fault(f);
        f.host.stage = ns::kEdit;
        f.openEditor();
        if (!row.beforeOpening) row.fault(f);
        EXPECT_EQ(failure_of([&] { verify_native_panels(f.host, 2000000); }), row.failure) << row.label;
        EXPECT_EQ(f.host.stage, ns::kEdit) << row.label;
    }
}

}  // namespace
