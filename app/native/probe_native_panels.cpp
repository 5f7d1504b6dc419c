// The real sheets behind the glue's factories: MazzlePreferencesPanel and
// MazzleLevelEditor, each held by the sheet the host owns.
#include "app/native/probe_native_panels.h"

#include <fcntl.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <memory>

#include "app/runtime_root/bundle.h"
#include "panels/preferences_panel.h"
#include "panels/tile_grid_hd_renderer.h"

namespace {

// Adapts a preferences panel to the sheet interface; the sheet owns the panel, so deleting the
// sheet deletes the panel too.
class PreferencesSheet : public ProbePreferencesSheet {
  public:
    explicit PreferencesSheet(std::unique_ptr<MazzlePreferencesPanel> panel) : panel_(std::move(panel)) {}
    void present(QWidget* window, Completion completion) override {
        panel_->presentInWindow(window, std::move(completion));
    }
    MazzlePreferencesPanel* panel() override { return panel_.get(); }

  private:
    std::unique_ptr<MazzlePreferencesPanel> panel_;
};

// Same ownership for the editor; the unsaved-changes check and save are passed straight through to
// it.
class EditorSheet : public ProbeEditorSheet {
  public:
    explicit EditorSheet(std::unique_ptr<MazzleLevelEditor> editor) : editor_(std::move(editor)) {}
    void present(QWidget* window, Saved saved, Closed closed) override {
        editor_->presentInWindow(window, std::move(saved), std::move(closed));
    }
    bool hasUnsavedChanges() const override { return editor_->hasUnsavedChanges(); }
    void save() override { editor_->save(); }
    MazzleLevelEditor* editor() override { return editor_.get(); }

  private:
    std::unique_ptr<MazzleLevelEditor> editor_;
};

// The editor's grids draw through HD renderers of their own over the bundle's
// geometry; without a usable asset they draw from the atlas.
TileGridRendererFactory editor_renderers() {
    // The bundle folder is opened as a directory descriptor so the geometry file is named relative
    // to it; when the folder cannot be opened the factory is empty.
    const QByteArray folder = Bundle::main_bundle().folder().toUtf8();
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    TileGridRendererFactory factory = tileGridHDRenderersFromFile(fd, "HDGeometry.json");
    close(fd);
    return factory;
}

}  // namespace

ProbeNativePanels probe_native_panels() {
    ProbeNativePanels panels;
    // Each factory answers null when the panel's own init answers none, so the host's require
    // reports the failure.
    panels.preferences = [](const QByteArray& record, const QStringList& names) -> ProbePreferencesSheet* {
        auto panel = MazzlePreferencesPanel::initWithData(record, names);
        return panel ? new PreferencesSheet(std::move(panel)) : nullptr;
    };
    panels.editor = [](const QList<LevelSource>& sources, const QString& directory,
                       const QImage& atlas) -> ProbeEditorSheet* {
        auto editor = MazzleLevelEditor::initWithSources(sources, directory, atlas, editor_renderers());
        return editor ? new EditorSheet(std::move(editor)) : nullptr;
    };
    // Callers pass a positive count: randomSongName refuses an empty song list before drawing.
    panels.draw = [](uint32_t count) { return QRandomGenerator::global()->bounded(count); };
    return panels;
}
