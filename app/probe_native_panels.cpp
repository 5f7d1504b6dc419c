// The real sheets behind the glue's factories: MazzlePreferencesPanel and
// MazzleLevelEditor, each held by the sheet the host owns.
#include "app/probe_native_panels.h"

#include <QRandomGenerator>
#include <memory>

#include "panels/preferences_panel.h"

namespace {

// Adapts the preferences panel to the host's sheet interface; the sheet owns the panel, so the
// panel lives exactly as long as the sheet.
class PreferencesSheet : public ProbePreferencesSheet {
  public:
    explicit PreferencesSheet(std::unique_ptr<MazzlePreferencesPanel> panel) : panel_(std::move(panel)) {}
    void present(QWidget* window, Completion completion) override {
        panel_->presentInWindow(window, std::move(completion));
    }

  private:
    std::unique_ptr<MazzlePreferencesPanel> panel_;
};

class EditorSheet : public ProbeEditorSheet {
  public:
    explicit EditorSheet(std::unique_ptr<MazzleLevelEditor> editor) : editor_(std::move(editor)) {}
    // Both callbacks are moved on unchanged, so the editor alone decides when saved or closed
    // runs.
    void present(QWidget* window, Saved saved, Closed closed) override {
        editor_->presentInWindow(window, std::move(saved), std::move(closed));
    }
    // Answers from the wrapped editor, so the host can ask before closing whether to call save.
    bool hasUnsavedChanges() const override { return editor_->hasUnsavedChanges(); }
    void save() override { editor_->save(); }

  private:
    std::unique_ptr<MazzleLevelEditor> editor_;
};

}  // namespace

ProbeNativePanels probe_native_panels() {
    ProbeNativePanels panels;
    // The caller receives a raw pointer it must take over. When initWithData gives no panel, the
    // factory returns null instead of an empty wrapper, so the host never calls present on a
    // missing panel.
    panels.preferences = [](const QByteArray& record, const QStringList& names) -> ProbePreferencesSheet* {
        auto panel = MazzlePreferencesPanel::initWithData(record, names);
        return panel ? new PreferencesSheet(std::move(panel)) : nullptr;
    };
    panels.editor = [](const QList<LevelSource>& sources, const QString& directory,
                       const QImage& atlas) -> ProbeEditorSheet* {
        // As with preferences, a failed initWithSources yields null rather than a sheet holding no
        // editor.
        auto editor = MazzleLevelEditor::initWithSources(sources, directory, atlas);
        return editor ? new EditorSheet(std::move(editor)) : nullptr;
    };
    // Draws a uniform value below count from the shared global generator, e.g. count 6 gives 0 to
    // 5.
    panels.draw = [](uint32_t count) { return QRandomGenerator::global()->bounded(count); };
    return panels;
}
