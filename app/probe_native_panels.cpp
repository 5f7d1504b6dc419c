// The real sheets behind the glue's factories. The preferences sheet wraps
// MazzlePreferencesPanel. The level editor has no binding yet: its factory
// answers none, so opening it fails with the glue's own message.
#include "app/probe_native_panels.h"

#include <QRandomGenerator>
#include <memory>

#include "panels/preferences_panel.h"

namespace {

class PreferencesSheet : public ProbePreferencesSheet {
  public:
    explicit PreferencesSheet(std::unique_ptr<MazzlePreferencesPanel> panel) : panel_(std::move(panel)) {}
    void present(QWidget* window, Completion completion) override {
        panel_->presentInWindow(window, std::move(completion));
    }

  private:
    std::unique_ptr<MazzlePreferencesPanel> panel_;
};

}  // namespace

ProbeNativePanels probe_native_panels() {
    ProbeNativePanels panels;
    panels.preferences = [](const QByteArray& record, const QStringList& names) -> ProbePreferencesSheet* {
        auto panel = MazzlePreferencesPanel::initWithData(record, names);
        return panel ? new PreferencesSheet(std::move(panel)) : nullptr;
    };
    panels.editor = [](const QList<ProbeLevelSource>&, const QString&, const QImage&) -> ProbeEditorSheet* {
        return nullptr;
    };
    panels.draw = [](uint32_t count) { return QRandomGenerator::global()->bounded(count); };
    return panels;
}
