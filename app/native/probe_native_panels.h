// The two native sheets as the host's glue drives them, behind factories so
// the glue's rules run over fake sheets in tests; probe_native_panels()
// binds the real panels. A factory answers none when it cannot make its
// sheet, and the glue then fails with its own message.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/host/probe_services.h"
#include "panels/level_editor.h"
#include "panels/macos_level_editor/editor_error.h"

class MazzlePreferencesPanel;
class QWidget;

// The preferences sheet: answers once with the edited 1,568-byte record, or
// none when cancelled.
class ProbePreferencesSheet : public QObject {
    Q_OBJECT

  public:
    using Completion = std::function<void(std::optional<QByteArray>)>;
    virtual void present(QWidget* window, Completion completion) = 0;
    // The real panel behind the sheet, for the checks that drive its
    // controls; null for a sheet that has none.
    virtual MazzlePreferencesPanel* panel() { return nullptr; }
};

// The level editor sheet over LevelSource entries (a catalog file's name and
// bytes, and for a user copy still in the "Levels" folder, its path):
// `saved` for every copy it writes, `closed` once at its end.
class ProbeEditorSheet : public QObject, public ProbeLevelEditor {
    Q_OBJECT

  public:
    using Saved = std::function<bool(const QByteArray& data, const QString& name, uint64_t level, bool play,
                                     EditorError* error)>;
    using Closed = std::function<void()>;
    virtual void present(QWidget* window, Saved saved, Closed closed) = 0;
    // The real editor behind the sheet, for the checks; null for a sheet that has none.
    virtual MazzleLevelEditor* editor() { return nullptr; }
};

struct ProbeNativePanels {
    std::function<ProbePreferencesSheet*(const QByteArray& record, const QStringList& musicNames)>
        preferences;
    std::function<ProbeEditorSheet*(const QList<LevelSource>& sources, const QString& directory,
                                    const QImage& atlas)>
        editor;
    // A uniform draw in [0, count), count > 0: the random song.
    std::function<uint32_t(uint32_t count)> draw;
};

ProbeNativePanels probe_native_panels();
