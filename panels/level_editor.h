// The level editor sheet: picks a level file among the sources, paints its
// levels tile by tile, duplicates, removes and undoes, starts a one-level
// file, and saves the edited file as a copy in the "Levels" folder (never
// over the game's own files), handing each saved copy to the host through
// `saved` and its closing through `closed`. Main thread only.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "panels/macos_level_editor/editor_error.h"
#include "panels/macos_level_editor/level_document.h"
#include "panels/tile_grid_renderer.h"

class MazzleTileGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One entry of the source list: a built-in level file of the game, or a
// user copy in the "Levels" folder (with its path in `url`).
struct LevelSource {
    QString name;
    QByteArray data;
    std::optional<QString> url;
};

class MazzleLevelEditor : public QObject {
    Q_OBJECT

  public:
    // The saved copy (file bytes, copy name, current level, play asked):
    // true when the host took it, else false with *error's message to show.
    using Saved = std::function<bool(const QByteArray& data, const QString& name, uint64_t level, bool play,
                                     EditorError* error)>;
    using Closed = std::function<void()>;

    static constexpr int kWidth = 1060;
    static constexpr int kHeight = 690;
    static constexpr size_t kHistoryLimit = 64;

    // Builds the sheet over `sources` for the "Levels" folder at `directory`
    // and loads source 0; null without a source, a folder or an atlas. Each
    // grid draws through a renderer of `renderers` when it makes one.
    static std::unique_ptr<MazzleLevelEditor> initWithSources(const QList<LevelSource>& sources,
                                                              const QString& directory, const QImage& atlas,
                                                              const TileGridRendererFactory& renderers = {});
    ~MazzleLevelEditor() override;

    // Opens the sheet window-modal over `parent` (open(), returns at once).
    // `closed` runs once, last, when the sheet has ended; an owner that drops
    // the editor there uses deleteLater.
    void presentInWindow(QWidget* parent, Saved saved, Closed closed);

    // Unsaved edits: the document changed, or either text field differs
    // from what was loaded or saved.
    bool hasUnsavedChanges() const;

    // Internal steps, public for the host and the tests.
    void loadSource(uint64_t index);
    void checkpoint();
    void updateStatus();
    void finish();
    // A label or push button on the sheet; `rect` has its origin at the
    // bottom left of the content area.
    QLabel* label(const QString& text, QRect rect);
    QPushButton* button(const QString& title, QRect rect, void (MazzleLevelEditor::*action)());

    bool dirty() const { return dirty_; }
    QDialog* panel() const { return panel_; }
    MazzleLevelDocument* document() const { return document_.get(); }
    QLineEdit* fileNameField() const { return fileNameField_; }
    QLineEdit* authorField() const { return authorField_; }
    QLabel* status() const { return status_; }
    QLabel* levelLabel() const { return levelLabel_; }
    QLabel* pieceLabel() const { return pieceLabel_; }
    QComboBox* source() const { return source_; }
    MazzleTileGrid* canvas() const { return canvas_; }
    MazzleTileGrid* palette() const { return palette_; }
    const QList<LevelSource>& sources() const { return sources_; }
    const std::deque<std::vector<uint8_t>>& history() const { return history_; }
    const std::optional<QString>& savedURL() const { return savedURL_; }
    const QString& loadedName() const { return loadedName_; }
    uint64_t loadedSource() const { return loadedSource_; }
    // The alert shown on the sheet, while it is open.
    QMessageBox* alert() const { return alert_; }

    // Status colours: the secondary label colour and the system red.
    static QColor secondaryColour();
    static QColor redColour();

  public slots:
    void changeSource();
    void previous();
    void next();
    void duplicate();
    void remove();
    void undo();
    void newFile();
    void cancel();
    // Escape or the window's close button: closes as "Cancelar" when nothing
    // is unsaved, else asks first whether to discard the changes.
    void dismiss();
    void save();
    void saveAndPlay();

  private:
    MazzleLevelEditor() = default;
    void build(const TileGridRendererFactory& renderers);
    template <typename Control>
    Control* place(Control* control, QRect rect);
    void showStatus(const QString& text, std::optional<QColor> colour);
    // A message box on the sheet, opened window-modal; `answered` gets the
    // clicked button's index (0 the first) while the editor still exists.
    void showAlert(const QString& message, const QString& informative, const QStringList& buttons,
                   std::function<void(int)> answered);
    // "Duplicar labirinto" and "Remover": a checkpoint, then the change.
    void changeLevels(const char* where, bool (MazzleLevelDocument::*change)());
    void performSave(bool play);
    // The folder checks and the write of a save; false when refused.
    // *target gets the copy's path, *replaced the "url" of the source entry
    // the copy takes over (the loaded copy's, when the name written reached
    // its file under another spelling; else *target), and *unsynced the
    // errno of a folder sync that failed after the copy took its name
    // (else 0).
    bool writeCopy(const QString& name, const QByteArray& bytes, QString* target, QString* replaced,
                   int* unsynced);
    // The saved copy becomes the current source: it replaces the first entry
    // whose "url" is `replaced`, or joins the list.
    void adoptSavedCopy(const QString& name, const QByteArray& bytes, const QString& target,
                        const QString& replaced);

    bool dirty_ = false;
    QPointer<QDialog> panel_;
    std::unique_ptr<MazzleLevelDocument> document_;
    QLineEdit* fileNameField_ = nullptr;
    QLineEdit* authorField_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* levelLabel_ = nullptr;
    QLabel* pieceLabel_ = nullptr;
    QComboBox* source_ = nullptr;
    MazzleTileGrid* canvas_ = nullptr;
    MazzleTileGrid* palette_ = nullptr;
    QList<LevelSource> sources_;
    std::deque<std::vector<uint8_t>> history_;
    QString directory_;
    std::optional<QString> savedURL_;
    QString loadedName_;
    uint64_t loadedSource_ = 0;
    Saved saved_;
    Closed closed_;
    QPointer<QMessageBox> alert_;
};
