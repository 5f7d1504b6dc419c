// hd_review: renders every HD state of the kit's presets as PNGs for a person
// to look at, at 640 x 480 and 960 x 720 on a 1x display and at 1,280 x 960 on a 2x display
// (raster scale 4), over a stand-in for the game's own picture, so an
// unsupported frame shows that stand-in as the player would. Headless.
//   hd_review <folder>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <vector>

#include "hd/mazzle_hd_renderer.h"
#include "tests/hd/review/review_sheets.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/hd_guest_frame.h"
#include "tests/kit/qt/kit_hd_renderer.h"

namespace {

struct Picture {
    QString name;
    KitHdFrame frame;
    const char* presentationState;
    QPointF pointer;
};

struct Display {
    const char* suffix;
    double width, height, ratio;
};

// 960 x 720 is not a whole multiple of the picture: the board layer is
// painted from scaled raster caches there.
constexpr Display kDisplays[] = {
    {"640x480", 640, 480, 1}, {"960x720", 960, 720, 1}, {"1280x960@2x", 1280, 960, 2}};

// The kit's gameplay frame moved to another board geometry: tile size 20,
// the board centred, the figures placed in the same cells.
KitHdFrame smaller_board(KitHdFrame frame) {
    constexpr int16_t kTile = 20, kLeft = 120, kTop = 60;
    for (KitHdActor& actor : frame.actors) {
        actor.x = static_cast<int16_t>(kLeft + (actor.x - frame.originX) * kTile / frame.tileSize);
        actor.y = static_cast<int16_t>(kTop + (actor.y - frame.originY) * kTile / frame.tileSize);
    }
    frame.tileSize = kTile;
    frame.originX = kLeft;
    frame.originY = kTop;
    return frame;
}

std::vector<Picture> pictures() {
    std::vector<Picture> all;
    for (const KitHdPreset& preset : kit_hd_presets())
        all.push_back(
            {QLatin1String(preset.name), preset.make(), preset.presentationState, QPointF(-100, -100)});
    // The title with the pointer on its second label, "Hall Of Fame" at y 253.
    all.push_back({QStringLiteral("title-menu-hover"), kit_hd_title_menu(), "menu", QPointF(320, 253)});
    all.push_back({QStringLiteral("help-past-last"), kit_hd_help_page(40), "menu", QPointF(-100, -100)});
    all.push_back({QStringLiteral("gameplay-tile-20"), smaller_board(kit_hd_gameplay()), "gameplay",
                   QPointF(-100, -100)});
    return all;
}

// What the view shows under the HD picture: the game's own frame.
void paint_game_picture(QPainter& painter, const QRectF& bounds) {
    painter.fillRect(bounds, QColor(70, 20, 70));
    painter.setPen(QColor(230, 200, 230));
    QFont font = painter.font();
    font.setPixelSize(static_cast<int>(bounds.height() / 20));
    painter.setFont(font);
    painter.drawText(bounds, Qt::AlignCenter, QStringLiteral("game's own picture"));
}

bool save(const QImage& image, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "hd_review: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Renders one picture on both displays; false on a wrong state or a failed write.
bool review(const Picture& picture, const QDir& folder) {
    auto renderer = kit_hd_renderer();
    GuestMemoryFixture memory;
    kit_write_hd_frame(memory, picture.frame);
    renderer->updateWithState(&memory.state());
    const QString state = renderer->presentationState();
    bool ok = true;
    if (state != QLatin1String(picture.presentationState) ||
        renderer->supportedFrame() != (state != QLatin1String("unsupported"))) {
        std::fprintf(stderr, "hd_review: %s is drawn as \"%s\", expected \"%s\"\n", qPrintable(picture.name),
                     qPrintable(state), picture.presentationState);
        ok = false;
    }
    renderer->setPointer(picture.pointer);
    for (const Display& display : kDisplays) {
        QImage image(static_cast<int>(display.width * display.ratio),
                     static_cast<int>(display.height * display.ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(display.ratio);
        QPainter painter(&image);
        const QRectF bounds(0, 0, display.width, display.height);
        paint_game_picture(painter, bounds);
        renderer->drawInBounds(painter, bounds);
        painter.end();
        ok &= save(image, folder,
                   QStringLiteral("screen-%1-%2").arg(picture.name, QLatin1String(display.suffix)));
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hd_review <folder for the PNGs>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "hd_review: cannot make %s\n", argv[1]);
        return 1;
    }
    if (kit_hd_renderer() == nullptr) {
        std::fprintf(stderr, "hd_review: the kit's geometry asset is unusable\n");
        return 1;
    }
    bool ok = true;
    int written = 0;
    for (const Picture& picture : pictures()) {
        ok &= review(picture, folder);
        written += 2;
    }
    ok &= save(editor_tile_sheet(), folder, QStringLiteral("sheet-editor-tiles"));
    ok &= save(editor_board_sheet(), folder, QStringLiteral("sheet-editor-board"));
    ok &= save(bonus_frame_sheet(), folder, QStringLiteral("sheet-bonus-frames"));
    ok &= save(death_frame_sheet(), folder, QStringLiteral("sheet-death-frames"));
    std::printf("hd_review: %d screens and 4 sheets in %s%s\n", written, qPrintable(folder.absolutePath()),
                ok ? "" : " (with failures)");
    return ok ? 0 : 1;
}
