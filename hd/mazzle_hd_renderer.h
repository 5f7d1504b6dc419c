// The HD renderer: redraws the game's screens as vector art from a frame
// model, a snapshot of the game's variables read out of guest memory once per
// presented frame. A frame is supported when the renderer can draw it
// completely from the model; otherwise the game's own picture is shown. Main
// thread only. The drawing entries paint into the QPainter they are given, in
// 640 x 480 picture units with y growing downward.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "guest/core/guest_state.h"
#include "guest/game/game_globals.h"
#include "hd/art_cache.h"
#include "hd/maze_trace.h"

class QPainter;

// A moving figure of the frame model.
struct HDActor {
    int32_t x = 0;  // top left of the figure's cell, picture units
    int32_t y = 0;
    int32_t direction = 0;  // 1 left, 2 right, 3 down, 4 up
    int32_t dead = 0;
    int32_t flag = 0;
    int32_t base = 0;      // the sprite set's base number: 3000 the player, 128 score pop-ups
    int32_t frame = 0;     // sprite code, -1 when the figure has no valid sprite
    int32_t eyeFrame = 0;  // eye code, -1 likewise
};

// One Hall Of Fame entry, in the order of the game's ten records.
struct HDHighScore {
    QString name;
    uint32_t score = 0;
    int16_t levels = 0;
    uint32_t date = 0;  // seconds since 1904
    int16_t mode = 0;
};

// The shaded drop at the end of a wall stub.
struct HDWallCap {
    QPointF point;  // the stub cell's centre
    int angle = 0;  // degrees: 90 from the right edge, -90 left, 180 bottom, 0 top
};

// One subpath of the wall path, with the box of its control points.
struct HDWallPiece {
    QPainterPath path;
    QRectF bounds;
};

// What the tracer's polyline callback needs to place points in the picture.
struct MazePathContext {
    QPainterPath* path = nullptr;
    double originX = 0;
    double originY = 0;
    double scale = 0;  // tileSize / 28: tracer units to picture units
};

// The game's screens the renderer draws in their own way.
namespace hd_screen = game_screen;

class MazzleHDRenderer {
  public:
    static constexpr int kPictureWidth = 640;
    static constexpr int kPictureHeight = 480;
    static constexpr int kBoardCells = 300;
    static constexpr uint8_t kMaxTileCode = 80;  // a higher board code is bad input
    static constexpr qsizetype kTileMaskBytes = kMazeTraceMaskBytes;
    static constexpr qint64 kMaxGeometryFileBytes = 4 * 1024 * 1024;
    // The editor's board space: 20 x 15 cells of 28 units.
    static constexpr double kEditorCell = 28;
    static constexpr double kEditorBoardWidth = 20 * kEditorCell;   // 560
    static constexpr double kEditorBoardHeight = 15 * kEditorCell;  // 420

    // Creation from the geometry asset ("HDGeometry.json"): the JSON text, or
    // the file `name` in the folder `folderFd`. Null, with a reason for the
    // log in *reason, when the asset is unusable.
    static std::unique_ptr<MazzleHDRenderer> withGeometry(const QByteArray& json, QString* reason);
    static std::unique_ptr<MazzleHDRenderer> withGeometryFile(int folderFd, const char* name,
                                                              QString* reason);

    MazzleHDRenderer(const MazzleHDRenderer&) = delete;
    MazzleHDRenderer& operator=(const MazzleHDRenderer&) = delete;
    ~MazzleHDRenderer();

    // Fills the frame model from guest memory (read only) and decides whether
    // the frame is supported.
    void updateWithState(const GuestState* state);
    // Keeps the game's own pixels of transient effects over empty cells; the
    // bitmap is the game view's 640 x 480 RGBA8888 picture. Null does nothing.
    void preserveTransientArtFromBitmap(const QImage* bitmap);

    bool supportedFrame() const { return supportedFrame_; }
    // One of "unsupported", "menu", "ready", "game-over", "name-entry",
    // "completed", "paused", "death", "gameplay".
    QString presentationState() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    QPointF pointer() const { return pointer_; }
    void setPointer(QPointF pointer) { pointer_ = pointer; }

    // Rebuilds walls_ and caps_ from board_ and the board geometry.
    bool rebuildWalls();
    // Paints the black background, the walls and the caps into `painter`.
    void paintWalls(QPainter& painter) const;

    // Painters of the menus, figures, items, the death sequence and the
    // message box. Each draws with the painter it is given, from the model,
    // keeps no state and accepts any value: menus and the box in 640 x 480
    // units, figures and items in a 28 x 28 cell.
    void drawMenuInBounds(QPainter& painter, const QRectF& bounds) const;
    void menuButton(QPainter& painter, const QString& text, double y, double size) const;
    void paintMusicAtY(QPainter& painter, double y) const;
    void paintActor(QPainter& painter, int slot, int phase) const;
    void paintTile(QPainter& painter, int code) const;
    void paintBonus(QPainter& painter, int kind, int frame) const;
    void paintDeathFrame(QPainter& painter, int deathFrame) const;
    void paintSequenceEyes(QPainter& painter, int eyeCode) const;
    void paintTransition(QPainter& painter) const;

    // Scene composition. The view draws the game's own picture into `bounds`
    // and then calls drawInBounds, which draws the current scene over it and
    // fades out the snapshot of the previous one. drawSceneInBounds draws the
    // scene alone: the menus, or the gameplay layers composited from raster
    // caches at the target's pixel density. Neither draws anything while HD
    // drawing is off or the frame is unsupported.
    void drawInBounds(QPainter& painter, const QRectF& bounds);
    void drawSceneInBounds(QPainter& painter, const QRectF& bounds);
    static constexpr double kCrossFadeSeconds = 0.18;
    // How long the snapshot is held whole over unsupported gameplay frames
    // before it is dropped and the game's own picture shows.
    static constexpr double kUnsupportedHoldSeconds = 1.0;

    // Editor drawing, in the editor's own renderers: a whole 20 x 15 board in
    // 560 x 420 units, or one tile code in a 28 x 28 cell, each drawn into
    // `bounds` from a cached image at the view's pixel density.
    int64_t editorResolution(const QPainter& painter, const QRectF& bounds, double logicalWidth) const;
    void paintEditorBoard(QPainter& painter) const;
    // Null, or 300 tile codes.
    void drawEditorBoard(QPainter& painter, const uint8_t* board, const QRectF& bounds);
    // The first half of drawEditorBoard: brings editorImage() up to date for
    // the board at the raster scale, false when the board cannot be drawn
    // (null, a code above 80, a failed trace; the cache then stays).
    bool prepareEditorBoard(const uint8_t* board, int64_t scale);
    void drawEditorTile(QPainter& painter, uint32_t code, const QRectF& bounds);

    // The clock of the cross-fade, in seconds; the monotonic clock unless a
    // test sets its own.
    using SceneClock = std::function<double()>;
    void setClock(SceneClock clock) { clock_ = std::move(clock); }

    // The tracer's polyline callback (context: a MazePathContext).
    static void appendMazePath(void* context, const float* points, int32_t count);
    static QPointF located(const MazePathContext& context, float x, float y);

    // Read-only views of the model, for the painters and the tests.
    const QByteArray& tileMasks() const { return tileMasks_; }
    const QStringList& helpPages() const { return helpPages_; }
    const QStringList& helpTitles() const { return helpTitles_; }
    const std::vector<HDHighScore>& records() const { return records_; }
    const QString& hudLevel() const { return hudLevel_; }
    const QString& hudFood() const { return hudFood_; }
    const QString& hudLives() const { return hudLives_; }
    const QString& hudScore() const { return hudScore_; }
    const QString& music() const { return music_; }
    int32_t screen() const { return screen_; }
    int32_t page() const { return page_; }
    bool ready() const { return ready_; }
    bool gameOver() const { return gameOver_; }
    bool nameEntry() const { return nameEntry_; }
    bool paused() const { return paused_; }
    bool completed() const { return completed_; }
    int32_t level() const { return level_; }
    const QString& transitionText() const { return transitionText_; }
    const QString& playerName() const { return playerName_; }
    double originX() const { return originX_; }
    double originY() const { return originY_; }
    double tileSize() const { return tileSize_; }
    bool mazeReady() const { return mazeReady_; }
    const QPainterPath& walls() const { return walls_; }
    const std::vector<HDWallCap>& caps() const { return caps_; }
    const std::array<uint8_t, kBoardCells>& board() const { return board_; }
    const std::array<HDActor, 6>& actors() const { return actors_; }
    int32_t lives() const { return lives_; }
    int32_t food() const { return food_; }
    uint32_t score() const { return score_; }
    const QImage& transientArt() const { return transientArt_; }
    const QImage& wallImage() const { return wallImage_; }
    const HDArtCache& artCache() const { return artCache_; }
    int64_t rasterScale() const { return rasterScale_; }
    int64_t presentationScale() const { return presentationScale_; }
    const QImage& transitionImage() const { return transitionImage_; }
    double transitionStart() const { return transitionStart_; }
    const QImage& editorImage() const { return editorImage_; }
    int64_t editorScale() const { return editorScale_; }
    const std::optional<std::array<uint8_t, kBoardCells>>& editorBoard() const { return editorBoard_; }
    const QHash<QString, QImage>& editorTiles() const { return editorTiles_; }
    // The device pixels of editorImage() that the last board drawing painted
    // anew: all of it after a whole render, none when the cache was reused.
    const QRegion& editorRepainted() const { return editorRepainted_; }
    // The gameplay board layer and the pixels of it the last frame painted
    // anew: all of it after a whole render, the changed cells after items
    // changed, none when it was reused.
    const QImage& boardLayer() const { return boardLayer_; }
    const QRegion& boardRepainted() const { return boardRepainted_; }

    // Tests replace the tracer to count retraces or inject failures.
    void setMazeTracer(MazeTraceFunction tracer) { mazeTracer_ = tracer; }

  private:
    MazzleHDRenderer() = default;

    // After a supported frame, a change of screen (or of level in gameplay)
    // keeps the previous scene as the cross-fade's snapshot.
    void snapshotPreviousScene(int32_t screen, int32_t levelNumber);
    // The scene into the snapshot's 640 x 480 picture at `scale`.
    void drawSnapshotScene(QPainter& painter, int64_t scale);
    // Steps of the update; the bool ones answer false for an unsupported frame.
    void readHighScores(const GuestState* state);
    void readGameplayFlags(const GuestState* state);
    bool readBoard(const GuestState* state);
    bool readActors(const GuestState* state);

    QByteArray tileMasks_;
    QStringList helpPages_;
    QStringList helpTitles_;
    std::vector<HDHighScore> records_;
    QString hudLevel_;
    QString hudFood_;
    QString hudLives_;
    QString hudFoodAndLives_;  // "food lives", as the status line shows it
    QString hudScore_;
    QString music_;
    int32_t screen_ = 0;
    int32_t page_ = 0;
    bool ready_ = false;
    bool gameOver_ = false;
    bool nameEntry_ = false;
    bool paused_ = false;
    bool completed_ = false;
    int32_t level_ = 0;
    QImage transitionImage_;
    double transitionStart_ = 0;
    int64_t presentationScale_ = 0;
    QString transitionText_;
    QString playerName_;
    QImage editorImage_;
    std::optional<std::array<uint8_t, kBoardCells>> editorBoard_;
    int64_t editorScale_ = 0;
    QHash<QString, QImage> editorTiles_;
    // The editor board's picture (editor_board.cpp). It is kept up to date
    // by repainting only where the wall pieces or the cells of the new board
    // differ from those of the cached picture, with item tiles and wall-end
    // drops composited from images painted once per scale.
    void paintEditorLayers(QPainter& painter, int64_t scale, const QRectF* near);
    std::vector<HDWallPiece> editorPieces_;  // the wall pieces of editorImage_
    QHash<QString, QImage> editorArt_;       // "item:%d:%ld" and "drop:%d:%ld" with the scale
    QRegion editorRepainted_;
    double originX_ = 0;
    double originY_ = 0;
    double tileSize_ = 0;
    std::array<uint8_t, kBoardCells> wallKey_{};
    bool mazeReady_ = false;
    // The walls of the stored key and geometry failed to trace: retried at the
    // next update instead of showing the walls of an earlier board.
    bool wallsFailed_ = false;
    QPainterPath walls_;
    std::vector<HDWallCap> caps_;
    std::array<uint8_t, kBoardCells> board_{};
    std::array<HDActor, 6> actors_{};
    int32_t lives_ = 0;
    int32_t food_ = 0;
    uint32_t score_ = 0;
    bool supportedFrame_ = false;
    QImage transientArt_;
    QImage wallImage_;
    HDArtCache artCache_;
    int64_t rasterScale_ = 0;
    bool enabled_ = false;
    QPointF pointer_;
    MazeTraceFunction mazeTracer_ = hd_maze_trace;

    // Scene composition: the gameplay scene with its caches at a raster
    // scale, the walls' image at that scale, the board (walls and item tiles)
    // in picture units, only the cells that reach into `near` when it is set,
    // the layers above the board, one cached cell image per key, and the
    // actor cell's picture.
    void drawGameplay(QPainter& painter, const QRectF& bounds, int64_t scale);
    void prepareWallImage(int64_t scale);
    void paintBoard(QPainter& painter, int64_t scale, const QRectF* near);
    void drawGameplayLayers(QPainter& painter, int64_t scale);
    const QImage& cachedArt(const HDArtKey& key, int64_t scale, const std::function<void(QPainter&)>& paint);
    void paintActorCell(QPainter& painter, int slot, int phase) const;
    SceneClock clock_ = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    // The board layer (board_layer.cpp): the board at the exact device size
    // of the picture's rectangle, copied to the screen opaque. False, with
    // nothing drawn, when that rectangle does not lie on whole device pixels.
    bool drawBoardLayer(QPainter& painter, const QRectF& bounds, int64_t scale);
    QImage boardLayer_;
    QTransform boardLayerTransform_;  // picture units to the layer's pixels
    qint64 boardLayerWalls_ = 0;      // the wall image it was painted from
    std::array<uint8_t, kBoardCells> boardLayerCells_{};
    QRegion boardRepainted_;
    // When the snapshot began to be held over unsupported gameplay frames.
    std::optional<double> holdStart_;
    // The cells the last transient-art copy kept pixels in: only they are
    // drawn, and an empty overlay is skipped.
    QRect transientArtBox_;
};
